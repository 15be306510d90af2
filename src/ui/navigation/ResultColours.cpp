#include "ui/navigation/ResultColours.h"
#include "ui/navigation/Navigator.h"

namespace Dorvo {

ResultCellColours resultCellColours(const QString &word)
{
    if (word == QLatin1String("OK"))
        return {QColor(0, 153, 0), Qt::white};
    if (word == QLatin1String("NG"))
        return {QColor(255, 0, 0), Qt::white};
    if (word == QLatin1String("WARNING"))
        return {QColor(255, 204, 0), Qt::black};
    // Not evaluated: text in the background's colour, so nothing shows.
    return {inactiveCaptionGradient(), inactiveCaptionGradient()};
}

} // namespace Dorvo
