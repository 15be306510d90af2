// What the PDF documents (the test report and the field sheet) share: ink and shade
// colours, and their fonts.
#pragma once

#include <QColor>
#include <QFont>

namespace Dorvo::PdfStyle {

inline const QColor kInk(0, 0, 0);
inline const QColor kMuted(80, 80, 80);
inline const QColor kRule(150, 150, 150);
inline const QColor kShade(236, 236, 236);
inline const QColor kHeaderShade(220, 225, 232);
inline const QColor kMaroon(128, 0, 0);

// The plots' family at a size in points; no ligatures, so "fi" stays two letters and the
// text searches and copies as typed.
QFont font(double size, bool bold);

} // namespace Dorvo::PdfStyle
