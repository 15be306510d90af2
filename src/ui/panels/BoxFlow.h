// The normal view of a panel on a surface narrower than its design: the boxes keep
// their design places while the surface is wide enough; otherwise the columns that do
// not fit move below the others, so the panel grows down instead of past the right edge.
#pragma once

#include <QLayout>
#include <vector>

namespace Dorvo {

class BoxFlowLayout : public QLayout {
public:
    // gap: around and between the boxes.
    explicit BoxFlowLayout(QWidget *parent, int gap);
    ~BoxFlowLayout() override;

    // A box in column, row of the design. Boxes sharing a place (only one shown) are
    // allowed. The last box of a column reaches down past the rows of the columns beside it.
    // designWidth (when given) is the box's width where there is room for it.
    void addBox(QWidget *box, int column, int row, int designWidth = 0);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect &rect) override;

private:
    struct Box {
        QLayoutItem *item;
        int column;
        int row;
        int designWidth;
    };
    // Places the boxes in rect (when apply) and returns the height they need.
    int arrange(const QRect &rect, bool apply) const;

    std::vector<Box> boxes_;
};

} // namespace Dorvo
