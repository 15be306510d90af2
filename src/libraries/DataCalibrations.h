// The calibration library: calibration data sheets of the test equipment,
// held for the whole run in ClientDataSetCalibrations and kept in
// calibrations.xml in the user data folder, rewritten after every post and delete.
#pragma once

#include "libraries/LibraryStore.h"

#include <QDate>
#include <array>
#include <functional>

namespace Dorvo {

// The calibration data sheet: stored fields in file order, then the calculated ones.
const Schema &calibrationSchema();

// Field indexes of the sheet; arrays are indexed by point (1..12) and run (1..3).
struct CalibrationFields {
    int CalibrationID, CalibrationDate, NameOfTester, LoadCell, Gauge, Ram, JackingLength, TestMethod,
        InterceptForce, SlopeForce, TestingCompany, Locked, Pump;
    std::array<int, 13> X;
    std::array<std::array<int, 13>, 4> Y; // [run][point]
    int CalcSlopePressure, CalcInterceptPressure;
    std::array<int, 13> CalcYaverage;
};
const CalibrationFields &calibrationFields();

// Derived values of one sheet: the averages of the runs at each point and the
// pressure line, the inverse of the force line (empty when SlopeForce is 0 or empty).
void calculateCalibration(Record &sheet);

// Text of the Locked flag.
QString lockedText(bool locked); // "Locked" / "Not Locked"

class TDataModuleCalibrations : public LibraryStore {
public:
    TDataModuleCalibrations();
    ~TDataModuleCalibrations();

    Table &ClientDataSetCalibrations = table_;

    // Derived values are computed only while the calculation switch is on; the
    // editor is told of a change of the current sheet only while the scroll-refresh
    // switch is on. Both are off at creation; the calibration editor turns them on.
    bool calculation() const { return ClientDataSetCalibrations.calculationEnabled(); }
    void setCalculation(bool on) { ClientDataSetCalibrations.setCalculationEnabled(on); }
    bool scrollRefresh() const { return followScroll_; }
    void setScrollRefresh(bool on) { followScroll_ = on; }

    // Only locked sheets are visible while on (the equipment calibration picker).
    void setLockedOnly(bool on);
    bool lockedOnly() const { return ClientDataSetCalibrations.filtered(); }

    // Makes the sheet with exactly this ID current; false (cursor unchanged) when none.
    bool findCalibrationID(const QString &id);

    // Change notifications for the editor, heard while the subscription is held: change
    // listeners are called after an edit begins, after a cancel, post or delete, after
    // an import, and after the current sheet changes while scroll refresh is on;
    // calculated listeners after the derived values of a sheet were computed (a repaint
    // of the plot; the listener is called during a read of the table and should only
    // schedule work). Neither is called while the table's controls are disabled.
    [[nodiscard]] Subscription addChangeListener(std::function<void()> f) { return subscribeRefresh(std::move(f)); }
    [[nodiscard]] Subscription addCalculatedListener(std::function<void()> f) { return listen(calculated_, std::move(f)); }

    // Formats of the point families for the current test method ({X, runs and averages}).
    void setPointFormats(const QString &testMethod);
    QString displayFormat(int field) const;

    // Bulk changes of the editor's identity dialog and Delete All. Each works with
    // the order and filter off, writes the library file once at its end, restores
    // the order and filter, and notifies once. They return how many sheets changed.
    int renameCalibrationID(const QString &oldId, const QString &newId); // the renamed sheet becomes current
    int deleteCalibrationID(const QString &id);
    int deleteAllSheets();

    // File > Import Data Sheets of the calibration editor: asks for a file, asks
    // before adding to a library that holds sheets, replaces sheets of the same
    // CalibrationID (Locked included) and reports failures with the program's messages.
    ImportResult importDataSheets(Prompter &prompter);
    // File > Export Data Sheets: writes every sheet to a chosen file, a valid import
    // file and a valid calibrations.xml.
    ExportResult exportDataSheets(Prompter &prompter);
    static QString exportFileName(const QDate &today); // "Dorvo Calibration Data Sheets yyyy-mm-dd"

private:
    template <typename Walk> int bulk(Walk walk);

    Notifier<Heard> calculated_;
    QString xFormat_, yFormat_;
};

} // namespace Dorvo
