/*
 * Builds fonts from plotFont()'s family alone, so its own size and weight don't carry over.
 */
#include "drawing/PdfStyle.h"
#include "drawing/TestPlots.h"

namespace Dorvo::PdfStyle {

QFont font(double size, bool bold)
{
    QFont f(plotFont().family());
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace Dorvo::PdfStyle
