/*
 * Lays out boxes in numbered columns and rows, and moves columns that do not fit the width into a
 * new band below. arrange does all the work: heightForWidth and sizeHint call it just to measure,
 * and setGeometry calls it to place the boxes. Sharing one calculation keeps the reported height
 * equal to the space the boxes take.
 */
#include "ui/panels/BoxFlow.h"

#include <QWidget>
#include <algorithm>
#include <map>

namespace Dorvo {

BoxFlowLayout::BoxFlowLayout(QWidget *parent, int gap) : QLayout(parent)
{
    setContentsMargins(gap, gap, gap, gap);
    setSpacing(gap);
}

// Deletes the layout items; the widgets they wrap belong to their parent widget.
BoxFlowLayout::~BoxFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// The row must not be negative, as arrange uses it as an index. Two boxes with the same column and
// row would be placed at the same spot.
void BoxFlowLayout::addBox(QWidget *box, int column, int row, int designWidth)
{
    addChildWidget(box);
    boxes_.push_back({new QWidgetItem(box), column, row, designWidth});
    invalidate();
}

void BoxFlowLayout::addItem(QLayoutItem *item)
{
    // Items added without a place go into a column of their own at the right.
    int column = 0;
    for (const Box &b : boxes_)
        column = std::max(column, b.column + 1);
    boxes_.push_back({item, column, 0, 0});
}

QLayoutItem *BoxFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? boxes_[static_cast<size_t>(index)].item : nullptr;
}

QLayoutItem *BoxFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem *item = boxes_[static_cast<size_t>(index)].item;
    boxes_.erase(boxes_.begin() + index);
    invalidate();
    return item;
}

int BoxFlowLayout::count() const
{
    return static_cast<int>(boxes_.size());
}

QSize BoxFlowLayout::sizeHint() const
{
    // The design: every column beside the one before it.
    const QMargins m = contentsMargins();
    // The huge width keeps all columns in one band. Two columns designed 300 and 200 wide, with
    // gap and margins of 10, give a width of 300 + 200 + 10 + 20 = 530.
    const int height = arrange(QRect(0, 0, QWIDGETSIZE_MAX / 2, 0), false);
    int width = 0;
    std::map<int, int> columns;
    for (const Box &b : boxes_)
        if (!b.item->isEmpty())
            columns[b.column] = std::max(columns[b.column], b.designWidth > 0 ? b.designWidth : b.item->sizeHint().width());
    for (const auto &[column, w] : columns)
        width += w;
    width += std::max(0, static_cast<int>(columns.size()) - 1) * spacing() + m.left() + m.right();
    return {width, height};
}

QSize BoxFlowLayout::minimumSize() const
{
    // One column under the other: as wide as the widest box.
    const QMargins m = contentsMargins();
    int width = 0;
    for (const Box &b : boxes_)
        if (!b.item->isEmpty())
            width = std::max(width, b.item->minimumSize().width());
    return {width + m.left() + m.right(), m.top() + m.bottom()};
}

int BoxFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void BoxFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the height used, margins included, and moves the boxes only when apply is true. With no
// visible boxes the height is the two margins.
int BoxFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const int gap = spacing();
    const int left = rect.x() + m.left();
    const int room = std::max(1, rect.width() - m.left() - m.right());

    struct Column {
        int width = 0;
        int lastRow = -1;
        std::vector<const Box *> boxes;
    };
    // The map orders columns by number, whatever order the boxes were added in. Empty items, such
    // as hidden widgets, are skipped, so a column without visible boxes takes no space.
    std::map<int, Column> columns;
    for (const Box &b : boxes_) {
        if (b.item->isEmpty())
            continue;
        Column &c = columns[b.column];
        c.boxes.push_back(&b);
        c.lastRow = std::max(c.lastRow, b.row);
    }
    // A box gets its design width, cut to the room but not below its minimum. With a design of 300
    // and room for 200, a minimum of 120 gives 200 and a minimum of 250 gives 250.
    auto boxWidth = [room](const Box *b) {
        const int design = b->designWidth > 0 ? b->designWidth : b->item->sizeHint().width();
        return std::max(b->item->minimumSize().width(), std::min(design, room));
    };
    auto boxHeight = [](const Box *b, int width) {
        return b->item->hasHeightForWidth() ? b->item->heightForWidth(width) : b->item->sizeHint().height();
    };
    for (auto &[index, c] : columns)
        for (const Box *b : c.boxes)
            c.width = std::max(c.width, boxWidth(b));

    // Bands of columns side by side, each band below the one before.
    std::vector<std::vector<Column *>> bands;
    int x = 0;
    for (auto &[index, c] : columns) {
        // With room for 500, a gap of 10 and three columns of 200, x reaches 420 after two; 420 +
        // 200 is too much, so the third starts a new band. The first column is placed even if it
        // is too wide.
        if (bands.empty() || x + c.width > room) {
            bands.emplace_back();
            x = 0;
        }
        bands.back().push_back(&c);
        x += c.width + gap;
    }

    int y = rect.y() + m.top();
    for (const std::vector<Column *> &band : bands) {
        int rows = 0;
        for (const Column *c : band)
            rows = std::max(rows, c->lastRow + 1);
        // Rows line up across the band; the last box of a shorter column reaches down past them.
        std::vector<int> rowHeight(static_cast<size_t>(rows), 0);
        // If one column has rows 0 and 1 and its neighbour a single tall box in row 0, that box is
        // left out of the height of row 0. Otherwise it would push the first column's row 1 down.
        for (const Column *c : band)
            for (const Box *b : c->boxes)
                if (b->row < c->lastRow || b->row == rows - 1)
                    rowHeight[static_cast<size_t>(b->row)] =
                        std::max(rowHeight[static_cast<size_t>(b->row)], boxHeight(b, boxWidth(b)));
        std::vector<int> rowTop(static_cast<size_t>(rows), 0);
        int bottom = 0;
        for (int r = 0; r < rows; ++r) {
            rowTop[static_cast<size_t>(r)] = r == 0 ? 0 : rowTop[static_cast<size_t>(r - 1)] +
                                                              rowHeight[static_cast<size_t>(r - 1)] + gap;
            if (rowHeight[static_cast<size_t>(r)] > 0)
                bottom = rowTop[static_cast<size_t>(r)] + rowHeight[static_cast<size_t>(r)];
        }
        int cx = left;
        for (const Column *c : band) {
            for (const Box *b : c->boxes) {
                const int w = boxWidth(b);
                const int h = boxHeight(b, w);
                const int top = rowTop[static_cast<size_t>(b->row)];
                // Boxes left out of the row heights still count here, so the next band starts
                // below them.
                bottom = std::max(bottom, top + h);
                if (apply)
                    b->item->setGeometry(QRect(cx, y + top, w, h));
            }
            cx += c->width + gap;
        }
        y += bottom + gap;
    }
    // Takes back the gap added after the last band.
    if (!bands.empty())
        y -= gap;
    return y - rect.y() + m.bottom();
}

} // namespace Dorvo
