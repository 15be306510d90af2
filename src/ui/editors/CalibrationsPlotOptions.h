// The calibration plot's options: the axis maxima and the line width. A choice takes
// effect at once; the only button closes the dialog.
#pragma once

#include "drawing/CalibrationPlot.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

namespace Dorvo {

class TFormCalibrationsPlotOptions : public QDialog {
    Q_OBJECT
public:
    // options: the editor's options object; changed: a choice was made.
    TFormCalibrationsPlotOptions(CalibrationPlotOptions &options, std::function<void()> changed,
                                 QWidget *parent = nullptr);

    // Shows the options' selections (after a scale command moved one).
    void refresh();
    // Modal, centred on the screen.
    void execute();

    QComboBox *ComboBoxMaximumGauge = nullptr, *ComboBoxMaximumRam = nullptr, *ComboBoxLineThickness = nullptr;
    QPushButton *ButtonCancel = nullptr;

    QComboBox *box(CalibrationPlotOption option) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CalibrationPlotOptions &options_;
    std::function<void()> changed_;
};

} // namespace Dorvo
