/*
 * Arranges tool bars in rows and tells a panel's owner when to arrange them again. flowToolBars()
 * carries a position (x and row) through the widgets and wraps when the next one would pass the
 * limit; onWidthChange() hangs an event filter on the panel that calls back.
 */
#include "ui/commands/ToolBarFlow.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace Dorvo {

int flowToolBars(const QList<QWidget *> &bars, int left, int width, int rowHeight, QWidget *trailing, int gap)
{
    const int limit = width > 0 ? width : std::numeric_limits<int>::max();
    int x = left, row = 0;
    bool rowEmpty = true;
    const auto place = [&](QWidget *w, int extra, bool centred) {
        // A row's first widget is placed even when it is too wide, since wrapping would not help
        // it. With left 0 and limit 200, a bar of 100 after one of 120 wraps, as 220 is over 200.
        if (!rowEmpty && x + extra + w->width() > limit) {
            ++row;
            x = left;
            rowEmpty = true;
        }
        x += rowEmpty ? 0 : extra;
        w->move(x, row * rowHeight + (centred ? (rowHeight - w->height()) / 2 : 0));
        x += w->width();
        rowEmpty = false;
    };
    for (QWidget *b : bars) {
        b->adjustSize();
        // A hidden bar is moved to the current position but does not advance it, so it takes up no
        // room.
        if (b->isHidden())
            b->move(x, row * rowHeight);
        else
            place(b, 0, false);
    }
    if (trailing && !trailing->isHidden()) {
        trailing->adjustSize();
        place(trailing, gap, true);
    }
    return row + 1;
}

namespace {

class WidthWatcher : public QObject {
public:
    WidthWatcher(QWidget *panel, std::function<void()> arrange) : QObject(panel), arrange_(std::move(arrange))
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Only the width decides the rows; the height the rows need is set by the arrangement itself.
        if (e->type() == QEvent::Show ||
            (e->type() == QEvent::Resize &&
             static_cast<QResizeEvent *>(e)->size().width() != static_cast<QResizeEvent *>(e)->oldSize().width()))
            arrange_();
        return false;
    }

private:
    std::function<void()> arrange_;
};

} // namespace

void onWidthChange(QWidget *panel, std::function<void()> arrange)
{
    // No pointer is kept: the panel is the watcher's parent and deletes it.
    new WidthWatcher(panel, std::move(arrange));
}

} // namespace Dorvo
