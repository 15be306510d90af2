// Tool bars laid side by side in a panel, wrapping to a new row when the next one
// would pass the panel's right edge, so no button is ever out of reach.
#pragma once

#include <QList>
#include <functional>

class QObject;
class QWidget;

namespace Dorvo {

// Places the shown widgets of `bars` from (left, 0) in rows `rowHeight` pixels apart and
// no wider than `width` (no limit when width <= 0), then `trailing` (if any) `gap` pixels
// after the last one, centred on its row, or at the start of a new row when it does not
// fit. Returns the number of rows (at least 1).
int flowToolBars(const QList<QWidget *> &bars, int left, int width, int rowHeight, QWidget *trailing = nullptr,
                 int gap = 0);

// Calls `arrange` whenever `panel` is shown or changes width.
void onWidthChange(QWidget *panel, std::function<void()> arrange);

} // namespace Dorvo
