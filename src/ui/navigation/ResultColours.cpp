/*
 * Converts a result word to its cell's two colours as QColor values, passing the current inactive
 * caption gradient to resultColourPair as the second input.
 */
#include "ui/navigation/ResultColours.h"
#include "evaluation/ResultWords.h"
#include "ui/navigation/Navigator.h"

namespace Dorvo {

namespace {
QColor toColor(const Rgb &c)
{
    return QColor(c.red, c.green, c.blue);
}
} // namespace

ResultCellColours resultCellColours(const QString &word)
{
    const QColor n = inactiveCaptionGradient();
    const ResultColourPair pair = resultColourPair(word, Rgb{n.red(), n.green(), n.blue()});
    return {toColor(pair.background), toColor(pair.text)};
}

} // namespace Dorvo
