/*
 * Builds a modal dialog with one combo box per plot option and works directly on the options
 * object it was given by reference, which must therefore outlive the dialog. A user's pick goes
 * through options_.setIndex and then the changed_ callback, if one was supplied. refresh goes the
 * other way and copies the stored indexes into the boxes with their signals blocked. execute
 * refreshes first, so a dialog kept between uses opens on the present values, and closing it
 * reverts nothing.
 */
#include "ui/editors/CalibrationsPlotOptions.h"

#include "ui/commands/Keyboard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace Dorvo {

namespace {
constexpr int kGap = 14;
} // namespace

TFormCalibrationsPlotOptions::TFormCalibrationsPlotOptions(CalibrationPlotOptions &options,
                                                           std::function<void()> changed, QWidget *parent)
    : QDialog(parent), options_(options), changed_(std::move(changed))
{
    setObjectName(QStringLiteral("FormCalibrationsPlotOptions"));
    setWindowTitle(QStringLiteral("Equipment Calibration Sheets Plot Options"));
    setModal(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(kGap, kGap, kGap, kGap);
    grid->setHorizontalSpacing(kGap / 2);
    grid->setVerticalSpacing(kGap / 2);
    struct Row {
        CalibrationPlotOption option;
        const char *name;
        QString label, unit;
        QComboBox **box;
    };
    // Each row carries the address of a box member, so the loop fills the pointers that box()
    // later hands out.
    const Row rows[] = {
        {CalibrationPlotOption::MaximumGauge, "ComboBoxMaximumGauge", QStringLiteral("Gauge Pressure Maximum Value"),
         QStringLiteral("psi"), &ComboBoxMaximumGauge},
        {CalibrationPlotOption::MaximumRam, "ComboBoxMaximumRam", QStringLiteral("Ram Maximum Value"),
         QStringLiteral("kips"), &ComboBoxMaximumRam},
        {CalibrationPlotOption::LineThickness, "ComboBoxLineThickness", QStringLiteral("Line Thickness"),
         QStringLiteral("pixels"), &ComboBoxLineThickness},
    };
    int r = 0;
    for (const Row &row : rows) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(row.name));
        combo->addItems(CalibrationPlotOptions::items(row.option));
        combo->installEventFilter(this);
        *row.box = combo;
        grid->addWidget(new QLabel(row.label, this), r, 0);
        grid->addWidget(combo, r, 1);
        grid->addWidget(new QLabel(row.unit, this), r, 2);
        const CalibrationPlotOption option = row.option;
        // option is captured by value because rows is gone once the constructor returns. activated
        // fires for a user's pick, even of the item already shown, but not for setCurrentIndex.
        connect(combo, &QComboBox::activated, this, [this, option](int index) {
            options_.setIndex(option, index);
            if (changed_)
                changed_();
        });
        ++r;
    }
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(ButtonCancel, r, 1, 1, 2, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Has to follow the loop: until then box() returns null and refresh would dereference it.
    refresh();
    enterPressesButtons(this);
    regainFocusAfterModal(this);
}

// refresh uses the result without a null test, so a new option needs its own case here.
QComboBox *TFormCalibrationsPlotOptions::box(CalibrationPlotOption option) const
{
    switch (option) {
    case CalibrationPlotOption::MaximumGauge: return ComboBoxMaximumGauge;
    case CalibrationPlotOption::MaximumRam: return ComboBoxMaximumRam;
    case CalibrationPlotOption::LineThickness: return ComboBoxLineThickness;
    }
    return nullptr;
}

void TFormCalibrationsPlotOptions::refresh()
{
    // The cast relies on the options being numbered from 0 without gaps.
    for (int i = 0; i < kCalibrationPlotOptionCount; ++i) {
        const auto option = static_cast<CalibrationPlotOption>(i);
        const QSignalBlocker block(box(option));
        box(option)->setCurrentIndex(options_.index(option));
    }
}

void TFormCalibrationsPlotOptions::execute()
{
    refresh();
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    ComboBoxMaximumGauge->setFocus();
    exec();
}

bool TFormCalibrationsPlotOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a box moves on to the next one.
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // After the last box the focus lands on the Cancel button. Returning true swallows the
            // key, so the box does not handle it as well.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Dorvo
