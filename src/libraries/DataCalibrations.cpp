/*
 * Defines the fields of a calibration sheet, computes its derived values and carries out bulk
 * changes, import and export on the table of its LibraryStore. The schema and its field indexes
 * are built together once and shared by reference. The table reaches calculateCalibration through
 * a handler set in the constructor, and the calculated listeners are told afterwards. Renaming and
 * deleting go through bulk, which lifts filter, order and calculation and puts them back even when
 * the walk throws.
 */
#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "model/Paths.h"
#include "model/TestRecord.h"
#include "storage/DataPacket.h"

#include <QDate>

namespace Dorvo {

namespace {

using CalibrationDef = SchemaDef<CalibrationFields>;

CalibrationDef build()
{
    CalibrationFields c{};
    // The loops below start at 1, so slot 0 of each family, and run 0 of Y, never gets a field
    // index.
    unsetFamilies(c.X, c.Y, c.CalcYaverage);
    SchemaBuilder b;
    b.text(c.CalibrationID, QStringLiteral("CalibrationID"), 40);
    b.date(c.CalibrationDate, QStringLiteral("CalibrationDate"));
    b.text(c.NameOfTester, QStringLiteral("NameOfTester"), 55);
    b.text(c.LoadCell, QStringLiteral("LoadCell"), 55);
    b.text(c.Gauge, QStringLiteral("Gauge"), 55);
    b.text(c.Ram, QStringLiteral("Ram"), 55);
    b.number(c.JackingLength, QStringLiteral("JackingLength"), QStringLiteral("0.000"));
    b.text(c.TestMethod, QStringLiteral("TestMethod"), 55);
    b.number(c.InterceptForce, QStringLiteral("InterceptForce"), QStringLiteral("0.00"));
    b.number(c.SlopeForce, QStringLiteral("SlopeForce"), QStringLiteral("0.000000"));
    b.text(c.TestingCompany, QStringLiteral("TestingCompany"), 55);
    b.boolean(c.Locked, QStringLiteral("Locked"), QStringLiteral("Locked"));
    b.text(c.Pump, QStringLiteral("Pump"), 55);
    // Point families take their formats from the test method at run time.
    for (int i = 1; i <= 12; ++i)
        b.number(c.X[i], familyName(QStringLiteral("X"), i));
    for (int r = 1; r <= 3; ++r)
        for (int i = 1; i <= 12; ++i)
            b.number(c.Y[r][i], familyName(QStringLiteral("Y%1").arg(r), i));
    // Everything added from here on is calculated: copyStoredFields skips such fields, and
    // calculateCalibration fills them.
    b.beginCalculated();
    b.number(c.CalcSlopePressure, QStringLiteral("Calculated-SlopePressure"), QStringLiteral("0.000000"));
    b.number(c.CalcInterceptPressure, QStringLiteral("Calculated-InterceptPressure"), QStringLiteral("0.00"));
    for (int i = 1; i <= 12; ++i)
        b.number(c.CalcYaverage[i], familyName(QStringLiteral("Calculated-Yaverage"), i));
    return {b.finish(), c};
}

const CalibrationDef &calibrationDef()
{
    static const CalibrationDef def = build();
    return def;
}

const QString kTitleImport = QStringLiteral("Import Data Sheets");
const QString kTitleExport = QStringLiteral("Export Data Sheets");

} // namespace

const Schema &calibrationSchema()
{
    return calibrationDef().schema;
}

const CalibrationFields &calibrationFields()
{
    return calibrationDef().fields;
}

// Fills the calculated fields from the stored ones and leaves the stored ones alone. Each result
// is either set or cleared, so no value of an earlier calculation survives when its inputs go
// empty.
void calculateCalibration(Record &sheet)
{
    const CalibrationFields &c = calibrationFields();
    sheet.clear(c.CalcSlopePressure);
    sheet.clear(c.CalcInterceptPressure);
    for (int i = 1; i <= 12; ++i) {
        double sum = 0;
        int n = 0;
        for (int run = 1; run <= 3; ++run) {
            // An empty run is left out of both the sum and the count: runs of 10, empty and 14
            // average 12, not 8.
            if (!sheet.isNull(c.Y[run][i])) {
                sum += sheet.asFloat(c.Y[run][i]);
                ++n;
            }
        }
        if (n > 0)
            sheet.setFloat(c.CalcYaverage[i], sum / n);
        else
            sheet.clear(c.CalcYaverage[i]);
    }
    // asFloat reads an empty field as 0, so an empty slope gives no pressure line.
    const double slope = sheet.asFloat(c.SlopeForce);
    // Solves force = intercept + slope * pressure for the pressure. With a slope of 2 and an
    // intercept of 10 the line becomes 0.5 * force - 5.
    if (slope != 0) {
        sheet.setFloat(c.CalcSlopePressure, 1.0 / slope);
        sheet.setFloat(c.CalcInterceptPressure, -sheet.asFloat(c.InterceptForce) / slope);
    }
}

QString lockedText(bool locked)
{
    return locked ? QStringLiteral("Locked") : QStringLiteral("Not Locked");
}

TDataModuleCalibrations::TDataModuleCalibrations()
    : LibraryStore(calibrationSchema(), {kCalibrationsFile, QStringLiteral("CalibrationID"),
                                         QStringLiteral("calibration library"), QStringLiteral("sheets"), true})
{
    ClientDataSetCalibrations.setCalculationEnabled(false);
    // The values are computed before the listeners are told, so a listener finds them ready. The
    // handler captures this, which is why the destructor removes it.
    ClientDataSetCalibrations.setCalcHandler([this](Record &rec) {
        calculateCalibration(rec);
        notify(calculated_);
    });
}

TDataModuleCalibrations::~TDataModuleCalibrations()
{
    // The table outlives this part of the store; its calculations no longer notify.
    ClientDataSetCalibrations.setCalcHandler({});
}

void TDataModuleCalibrations::setLockedOnly(bool on)
{
    if (on)
        ClientDataSetCalibrations.setFilter(QStringLiteral("Locked = 'true'"));
    ClientDataSetCalibrations.setFiltered(on);
}

bool TDataModuleCalibrations::findCalibrationID(const QString &id)
{
    return ClientDataSetCalibrations.locate({QStringLiteral("CalibrationID")}, {id});
}

// Both formats are empty until the first call, and a change of test method needs a new call before
// displayFormat follows it.
void TDataModuleCalibrations::setPointFormats(const QString &testMethod)
{
    const auto formats = equipmentFormats(testMethod);
    xFormat_ = formats.first;
    yFormat_ = formats.second;
}

QString TDataModuleCalibrations::displayFormat(int field) const
{
    const CalibrationFields &c = calibrationFields();
    // The point families are checked first, since build gave them no format of their own; the
    // averages share the format of the runs.
    for (int i = 1; i <= 12; ++i) {
        if (field == c.X[i])
            return xFormat_;
        if (field == c.CalcYaverage[i] || field == c.Y[1][i] || field == c.Y[2][i] || field == c.Y[3][i])
            return yFormat_;
    }
    return calibrationSchema().field(field).format;
}

// Runs walk over the whole table, unsorted and unfiltered, and returns the count it reports. The
// order, filter and calculation switch are noted before anything changes, so that restore can put
// them back on the failing path too.
template <typename Walk> int TDataModuleCalibrations::bulk(Walk walk)
{
    Table &t = ClientDataSetCalibrations;
    t.checkBrowseMode();
    const QString order = t.indexFieldNames();
    const bool filtered = t.filtered();
    const bool calc = calculation();
    setCalculation(false);
    t.disableControls();
    bulk_ = true;
    int changed = 0;
    // An edit left open by a walk that threw is cancelled before the order and filter come back.
    auto restore = [&] {
        bulk_ = false;
        if (t.editing())
            t.cancel();
        // File order while walking: a changed record then keeps its place.
        t.setIndexFieldNames(order);
        t.setFiltered(filtered);
        t.enableControls();
        setCalculation(calc);
    };
    try {
        t.setFiltered(false);
        t.setIndexFieldNames(QString());
        changed = walk(t);
    } catch (...) {
        // Changes made before the failure stay in the table, so they are saved too before the
        // exception goes on to the caller.
        restore();
        save();
        throw;
    }
    restore();
    save();
    notifyRefresh();
    return changed;
}

int TDataModuleCalibrations::renameCalibrationID(const QString &oldId, const QString &newId)
{
    const int id = calibrationFields().CalibrationID;
    const int n = bulk([&](Table &t) {
        int changed = 0;
        for (t.first(); !t.eof(); t.next()) {
            if (t.asString(id) != oldId)
                continue;
            t.edit();
            t.setString(id, newId);
            t.post();
            ++changed;
        }
        return changed;
    });
    findCalibrationID(newId);
    return n;
}

int TDataModuleCalibrations::deleteCalibrationID(const QString &id)
{
    const int f = calibrationFields().CalibrationID;
    const int n = bulk([&](Table &t) {
        int changed = 0;
        t.first();
        // Steps on only when nothing was deleted, as the next sheet takes the place of a deleted
        // one. With A, B, B, C and the ID B, the second B is then tested too, and the result is 2.
        while (!t.eof() && !t.isEmpty()) {
            if (t.asString(f) == id) {
                t.deleteRecord();
                ++changed;
            } else {
                t.next();
            }
        }
        return changed;
    });
    ClientDataSetCalibrations.first();
    return n;
}

int TDataModuleCalibrations::deleteAllSheets()
{
    return bulk([](Table &t) {
        int changed = 0;
        while (!t.isEmpty()) {
            t.first();
            t.deleteRecord();
            ++changed;
        }
        return changed;
    });
}

ImportResult TDataModuleCalibrations::importDataSheets(Prompter &prompter)
{
    LibraryFile::ImportSpec spec;
    spec.title = kTitleImport;
    spec.question = QStringLiteral("The new Calibration will be added to the existing list of Calibrations.") +
                    kLineBreak + kLineBreak +
                    QStringLiteral("If a new and existing Calibration have the same name, the existing Calibration ") +
                    QStringLiteral("will be replaced by the new one.") + kLineBreak;
    // The calculation switch is restored as it was, as the store restores the refresh.
    const bool calc = calculation();
    // Calculation is off while records are copied; the value captured before the import is put
    // back, so it stays off if it was off.
    spec.suspend = [this] { setCalculation(false); };
    spec.resume = [this, calc] { setCalculation(calc); };
    return importLibrary(prompter, std::move(spec));
}

ExportResult TDataModuleCalibrations::exportDataSheets(Prompter &prompter)
{
    return exportLibrary(prompter, kTitleExport, exportFileName(QDate::currentDate()));
}

QString TDataModuleCalibrations::exportFileName(const QDate &today)
{
    return LibraryFile::exportFileName(QStringLiteral("Dorvo Calibration Data Sheets"), today);
}

} // namespace Dorvo
