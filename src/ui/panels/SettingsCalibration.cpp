#include "ui/panels/SettingsCalibration.h"
#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/Prompter.h"
#include "ui/navigation/NavigatorDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

void copyValue(const Record &from, int f, Table &to, int t)
{
    if (from.isNull(f)) {
        to.clear(t);
        return;
    }
    const FieldType ft = from.schema().field(f).type;
    const FieldType tt = to.schema().field(t).type;
    if (ft == FieldType::Date && tt == FieldType::Date)
        to.setDate(t, from.asDate(f));
    else if ((ft == FieldType::Float || ft == FieldType::Integer) && tt == FieldType::Float)
        to.setFloat(t, from.asFloat(f));
    else
        to.setString(t, from.asString(f));
}

} // namespace

void copyCalibration(const Record &sheet, Table &test)
{
    const CalibrationFields &c = calibrationFields();
    const TestFields &e = testFields();
    const std::pair<int, int> pairs[] = {
        {c.CalibrationID, e.EquipmentCalibrationID},
        {c.CalibrationDate, e.EquipmentCalibrationDate},
        {c.TestingCompany, e.EquipmentTestingCompany},
        {c.NameOfTester, e.EquipmentNameOfTester},
        {c.Pump, e.EquipmentPump},
        {c.LoadCell, e.EquipmentLoadCell},
        {c.Gauge, e.EquipmentGauge},
        {c.Ram, e.EquipmentRam},
        {c.TestMethod, e.EquipmentTestMethod},
        {c.JackingLength, e.EquipmentJackingLength},
        {c.InterceptForce, e.EquipmentInterceptForce},
        {c.SlopeForce, e.EquipmentSlopeForce},
        {c.CalcInterceptPressure, e.EquipmentInterceptPressure},
        {c.CalcSlopePressure, e.EquipmentSlopePressure},
    };
    for (const auto &[from, to] : pairs)
        copyValue(sheet, from, test, to);
    for (int i = 1; i <= 12; ++i) {
        copyValue(sheet, c.X[i], test, e.EquipmentX[i]);
        for (int r = 1; r <= 3; ++r)
            copyValue(sheet, c.Y[r][i], test, e.EquipmentY[r][i]);
        copyValue(sheet, c.CalcYaverage[i], test, e.EquipmentYAverage[i]);
    }
}

TFormSettingsCalibration::TFormSettingsCalibration(TDataModuleDorvo &data, TDataModuleCalibrations &calibrations,
                                                   Prompter &prompter, QWidget *parent)
    : QDialog(parent), data_(data), calibrations_(calibrations), prompter_(prompter)
{
    setObjectName(QStringLiteral("FormSettingsCalibration"));
    setWindowTitle(QStringLiteral("Select Calibration Data Sheet"));
    DBGridCalibrations = new QTableWidget(0, 2);
    DBGridCalibrations->setObjectName(QStringLiteral("DBGridCalibrations"));
    DBGridCalibrations->setHorizontalHeaderLabels({QStringLiteral("Calibration ID"), QStringLiteral("Date")});
    DBGridCalibrations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridCalibrations->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridCalibrations->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridCalibrations->verticalHeader()->hide();
    DBGridCalibrations->setTabKeyNavigation(false);
    DBGridCalibrations->setColumnWidth(0, 220);
    DBGridCalibrations->horizontalHeader()->setStretchLastSection(true);
    DBGridCalibrations->setFixedSize(360, 260);
    ButtonOK = new QPushButton(QStringLiteral("&OK"));
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("Locked Calibration Data Sheets:")));
    outer->addWidget(DBGridCalibrations);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridCalibrations, &QTableWidget::cellDoubleClicked, this, [this] { ButtonOKClick(); });
}

void TFormSettingsCalibration::prepare()
{
    copied_ = false;
    calibrations_.setLockedOnly(true);
    Table &lib = calibrations_.ClientDataSetCalibrations;
    const CalibrationFields &c = calibrationFields();
    const int n = lib.recordCount();
    DBGridCalibrations->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const Record rec = lib.visibleRecord(i);
        DBGridCalibrations->setItem(i, 0, new QTableWidgetItem(rec.asString(c.CalibrationID)));
        DBGridCalibrations->setItem(i, 1, new QTableWidgetItem(formatDate(rec.asDate(c.CalibrationDate))));
    }
    if (n > 0) {
        lib.first();
        DBGridCalibrations->selectRow(0);
    }
    ButtonOK->setEnabled(n > 0);
    DBGridCalibrations->setFocus();
}

bool TFormSettingsCalibration::execute()
{
    prepare();
    centreOnScreen(this);
    exec();
    return copied_;
}

bool TFormSettingsCalibration::ButtonOKClick()
{
    Table &lib = calibrations_.ClientDataSetCalibrations;
    const int row = DBGridCalibrations->currentRow();
    if (row < 0 || row >= lib.recordCount())
        return false; // no sheet listed: nothing to copy
    lib.moveTo(row);
    Table &test = data_.ClientDataSetDorvo;
    // The pressure line and the averages are derived values of the sheet.
    const bool calc = calibrations_.calculation();
    calibrations_.setCalculation(true);
    try {
        if (!test.editing())
            test.edit();
        copyCalibration(lib.currentRecord(), test);
        calibrations_.setCalculation(calc);
        test.post();
    } catch (const DorvoError &e) {
        calibrations_.setCalculation(calc);
        if (test.editing())
            test.cancel();
        prompter_.error(e.message());
        return false;
    }
    copied_ = true;
    accept();
    return true;
}

void TFormSettingsCalibration::finish()
{
    calibrations_.setLockedOnly(false);
}

void TFormSettingsCalibration::done(int r)
{
    finish();
    QDialog::done(r);
}

} // namespace Dorvo
