// The plot options window: the scales and line widths of the three test plots, shown
// without blocking; a choice takes effect at once.
#pragma once

#include "drawing/PlotOptions.h"
#include "drawing/TestPlots.h"

#include <QDialog>
#include <functional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace Dorvo {

class TFormPlotOptions : public QDialog {
    Q_OBJECT
public:
    // The view whose groups are shown.
    enum class View { LoadTest, CreepTest, CreepRate, Both };

    // options: the one options object of the program; changed: a choice was made for a plot.
    TFormPlotOptions(PlotOptions &options, std::function<void(PlotKind)> changed, QWidget *parent = nullptr);

    // Shows the groups of a view from the top and focuses its first box.
    void arrange(View view);
    // The lists of the movement boxes in the unit, keeping each selected index.
    void setUnit(bool thou);
    // Shows the options' selections (after the scale commands moved one).
    void refresh();

    QGroupBox *GroupBoxLoadTest = nullptr, *GroupBoxCreepTest = nullptr, *GroupBoxCreepRate = nullptr;
    QComboBox *ComboBoxLoadMovementMaximum = nullptr, *ComboBoxLoadMovementStep = nullptr,
              *ComboBoxLoadLineThickness = nullptr, *ComboBoxCreepMovementMinimum = nullptr,
              *ComboBoxCreepMovementMaximum = nullptr, *ComboBoxCreepMovementStep = nullptr,
              *ComboBoxCreepLineThickness = nullptr, *ComboBoxCreepRateLineThickness = nullptr;
    QLabel *LabelUnits1 = nullptr, *LabelUnits2 = nullptr, *LabelUnits3 = nullptr, *LabelUnits4 = nullptr,
           *LabelUnits5 = nullptr;
    QPushButton *ButtonCancel = nullptr;

    QComboBox *box(PlotOption option) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();

    std::vector<QLabel *> captions_;
    PlotOptions &options_;
    std::function<void(PlotKind)> changed_;
    bool thou_ = false;
};

} // namespace Dorvo
