// The calibration editor driven offscreen on a library in a fresh user data folder:
// the identity dialog's modes and refusals, readings, the best fit, lock, import and
// export, the plot commands and the button size kept in settings.ini.
#include "../UiTestSupport.h"
#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "support/TestSupport.h"
#include "../../libraries/LibraryTestUtil.h"
#include "ui/editors/Calibrations.h"
#include "ui/editors/CalibrationsID.h"
#include "ui/editors/CalibrationsPlotOptions.h"
#include "ui/navigation/NavigatorDialogs.h"
#include "ui/panels/Settings.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cmath>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// Compared character for character with the help bar, four leading spaces included, by the empty
// library test and by the test that opens the editor from the main window.
const QString kHelp = QStringLiteral("    There are no Calibration Data Sheets stored on this computer. Select Import Data "
                                     "Sheets on the File menu, or select New on the Data Sheet menu.");

// A library file, the store opened on it and the editor shown.
struct Editor {
    // Members are built in this order and destroyed in reverse. The path needs the folder, and the
    // form is given the store and the prompter, so it stands after both and is gone before either
    // of them.
    UserDir dir;
    QString path = dir.file(QStringLiteral("calibrations.xml"));
    TDataModuleCalibrations store;
    ScriptedPrompter prompter;
    std::unique_ptr<TFormCalibrations> form;
    // A shorthand bound to the store's table, so tests can look at the records in memory while
    // onDisk looks at the saved file.
    Table &t = store.ClientDataSetCalibrations;

    // Each element of sheets becomes one record. With no argument the library is created empty,
    // which is the state the help bar tests need.
    explicit Editor(const std::vector<Fields> &sheets = {})
    {
        {
            // A store of its own fills the file and is destroyed at the end of this block, before
            // the tested store opens the same path. The editor therefore starts from what was
            // saved, not from records left in memory.
            TDataModuleCalibrations writer;
            writer.open(path);
            for (const Fields &f : sheets)
                addRecord(writer.ClientDataSetCalibrations, f);
        }
        store.open(path);
        form = std::make_unique<TFormCalibrations>(store, prompter);
        form->show();
        form->resize(1280, 800);
        // The typing helpers depend on keyboard focus, and Qt gives a widget real focus just while
        // its window is active. Hence the activation and the wait before any test body runs.
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
        QApplication::processEvents();
    }

    // One field of every sheet in the library file, in file order.
    QStringList onDisk(const QString &field) const
    {
        // A new table is filled from the file at each call, so a value seen here was really
        // written. A change still held by the edit or by the store's table would not show up.
        Table file(calibrationSchema());
        file.createDataSet();
        DataPacket::readFile(file, path);
        QStringList out;
        for (const Row *row : file.rowsInOrder())
            out << file.recordOf(row).asString(file.fieldIndex(field));
        return out;
    }

    // Runs a command that opens the identity dialog; act works in it, and a dialog
    // still open afterwards is cancelled. Returns whether it stayed open.
    bool identity(const std::function<void()> &command, const std::function<void(TFormCalibrationsID *)> &act)
    {
        // Stays false when act closes the dialog itself, for example by an OK that was accepted. A
        // refused OK leaves the dialog visible and gives true.
        bool stayed = false;
        // The command blocks while its modal dialog is open, so the work is queued first and runs
        // inside the dialog's event loop. The lambda refers to locals of this function, so the
        // command must run an event loop before it returns.
        QTimer::singleShot(0, [&] {
            auto *d = form->identityDialog();
            QVERIFY(d->isVisible());
            act(d);
            stayed = d->isVisible();
            if (stayed)
                d->reject();
        });
        // Returns once the dialog has closed, either through act or through the reject above; by
        // then stayed has its final value.
        command();
        return stayed;
    }
    // True means that OK was refused and the dialog was still open, so a test of a successful
    // command expects false.
    bool typeAndOk(const std::function<void()> &command, const QString &text)
    {
        return identity(command, [&](TFormCalibrationsID *d) {
            d->EditID->setText(text);
            d->ButtonOKClick();
        });
    }

    // Types a text into an edit and leaves it.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QApplication::processEvents();
        // Selecting everything and inserting replaces the old text the way typing does.
        // QLineEdit::setText would instead reset the edit's modified flag.
        edit->selectAll();
        edit->insert(text);
        // Moving the focus to an unrelated button makes the edit lose it, which is the moment a
        // typed value is taken over. The second processEvents lets that finish before the caller
        // reads the file.
        form->ButtonCalibrationID->setFocus();
        QApplication::processEvents();
    }
};

// Reading fields are named by run and row: Y201 is run 2 of row 01. The rows have three, two and
// one runs, with averages 21, 41 and 60. The stored line, 0.02 and 0.5, differs from the best fit
// of these readings, whose slope is 0.0195.
const Fields kSheetA{{"CalibrationID", "A"},
                     {"TestMethod", kRamForceOfGaugePressure},
                     {"X01", "1000"}, {"Y101", "20"}, {"Y201", "21"}, {"Y301", "22"},
                     {"X02", "2000"}, {"Y102", "41"}, {"Y202", "41"},
                     {"X03", "3000"}, {"Y103", "60"},
                     {"SlopeForce", "0.02"}, {"InterceptForce", "0.5"}};
// Locked and without readings. It serves as the second sheet, to see which one is selected after a
// command and whether a locked sheet is treated differently.
const Fields kSheetB{{"CalibrationID", "B"}, {"Locked", "True"}};

// Sheet A with its date and equipment: nothing is missing for a lock.
Fields completeA()
{
    Fields f = kSheetA;
    // Sheet A names no Locked value of its own, so it is added here together with the date and the
    // four equipment fields that the lock command looks for.
    f.insert(f.end(), {{"Locked", "False"}, {"CalibrationDate", "05/17/2024"}, {"Pump", "P-7"}, {"LoadCell", "LC 12"},
                       {"Gauge", "G 3"}, {"Ram", "R 60"}});
    return f;
}

} // namespace

// Lets QTest carry Fields through addColumn and QFETCH. The macro has to stand outside any
// namespace and before the first use as a column type.
Q_DECLARE_METATYPE(Fields)

class TestCalibrationsEditor : public QObject {
    Q_OBJECT
private slots:
    // QTest runs the private slots in the order declared here. A slot ending in _data is not a
    // test itself: it fills the rows for the slot of the same name, which then runs once for each
    // row.
    void emptyLibraryShowsHelpAndNewMakesOneSheet();
    void identityModes_data();
    void identityModes();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deleteAllAsksTwice_data();
    void deleteAllAsksTwice();
    void lockShowsLockedSheet();
    void lockAsksWhenSheetLacksData_data();
    void lockAsksWhenSheetLacksData();
    void readingClearsFitAndBadNumberKeepsValue();
    void bestFit_data();
    void bestFit();
    void testMethodChange_data();
    void testMethodChange();
    void exportThenImportRoundTrip();
    void importCancelLeavesEditorWorking();
    void plotMenuFollowsPoints();
    void scaleAndZoomLimits();
    void buttonSizeSetting_data();
    void buttonSizeSetting();
    void screenshots();
    void openedFromToolsAndSettingsPanel();
    void typingAfterDialogsReachesFile_data();
    void typingAfterDialogsReachesFile();
    void accessKeysUniqueInEveryMenu();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void choosersSayWhatTheyChoose();
    void nothingCutOffWhenZoomed_data();
    void nothingCutOffWhenZoomed();
};

// Checks both states of the window: without a sheet just the commands that can create one are
// offered, and the first new sheet brings the editing panel and the remaining commands back.
void TestCalibrationsEditor::emptyLibraryShowsHelpAndNewMakesOneSheet()
{
    Editor e;
    TFormCalibrations &f = *e.form;
    QCOMPARE(f.PanelHelpBar->text(), kHelp);
    QVERIFY(f.PanelHelpBar->isVisible());
    QVERIFY(!f.PanelEditing->isVisible());
    QVERIFY(!f.MenuItemFileExport->isVisible());
    QVERIFY(!f.MenuPlot->menuAction()->isVisible());
    QVERIFY(!f.MenuView->menuAction()->isVisible());
    QVERIFY(f.MenuItemDataSheetNew->isVisible());
    QVERIFY(!f.MenuItemDataSheetEdit->isVisible());
    QCOMPARE(f.ComboBoxCalibrationID->currentText(), QStringLiteral("Database is empty"));

    // The new sheet must be in the file as soon as OK is accepted, with Locked written as False
    // and not left empty.
    QVERIFY(!e.typeAndOk([&] { f.MenuItemDataSheetNewClick(); }, QStringLiteral("Ram 4 2024")));
    QCOMPARE(e.onDisk("CalibrationID"), QStringList{"Ram 4 2024"});
    QCOMPARE(e.onDisk("Locked"), QStringList{"False"});
    QCOMPARE(f.ComboBoxCalibrationID->currentText(), QStringLiteral("Ram 4 2024"));
    QVERIFY(!f.PanelHelpBar->isVisible());
    QVERIFY(f.PanelEditing->isVisible());
    QVERIFY(f.MenuItemDataSheetDeleteAll->isVisible());
}

// The message column is empty when OK is accepted. The ids column lists the library afterwards in
// sorted order, so a refused row repeats A and B.
void TestCalibrationsEditor::identityModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<QStringList>("ids");
    const QString n = TFormCalibrationsID::kNew, ed = TFormCalibrationsID::kEdit;
    // Two spaces count as no text, so the dialog has to trim before it tests for empty.
    QTest::newRow("new without text") << n << "  " << "Enter Calibration ID." << true << QStringList{"A", "B"};
    QTest::newRow("new with a taken ID") << n << "B" << "B is already in the database." << true
                                         << QStringList{"A", "B"};
    // IDs are compared with regard to case: "a" is accepted beside "A". In the sorted list it
    // comes last, since capitals sort before small letters.
    QTest::newRow("new differing in case") << n << "a" << "" << false << QStringList{"A", "B", "a"};
    QTest::newRow("rename to the same text") << ed << "A" << "Data has not changed." << true << QStringList{"A", "B"};
    // The wording differs from the one for a new sheet with a taken ID, so both modes need a row
    // of their own.
    QTest::newRow("rename to another sheet's ID") << ed << "B" << "Calibration ID B is already in the database."
                                                  << true << QStringList{"A", "B"};
    QTest::newRow("rename without text") << ed << "" << "Enter Calibration ID." << true << QStringList{"A", "B"};
    QTest::newRow("rename") << ed << "C 2025" << "" << false << QStringList{"B", "C 2025"};
}

void TestCalibrationsEditor::identityModes()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(bool, stays);
    QFETCH(QStringList, ids);
    Editor e({kSheetA, kSheetB});
    TFormCalibrations &f = *e.form;
    // Filled inside the dialog callback, because the mark has to be read directly after OK is
    // pressed.
    bool framed = false;
    const bool stayed = e.identity(
        [&] { mode == TFormCalibrationsID::kNew ? f.MenuItemDataSheetNewClick() : f.MenuItemDataSheetEditClick(); },
        [&](TFormCalibrationsID *d) {
            QCOMPARE(d->windowTitle(), mode);
            // New starts with an empty edit, while Edit starts with the ID of the current sheet,
            // which is A after opening.
            QCOMPARE(d->EditID->text(), mode == TFormCalibrationsID::kNew ? QString() : QStringLiteral("A"));
            d->EditID->setText(text);
            d->ButtonOKClick();
            framed = d->PaintBoxNewEdit->marked(d->EditID);
        });
    QCOMPARE(stayed, stays);
    QCOMPARE(e.prompter.infos, message.isEmpty() ? QStringList() : QStringList{message});
    // The frame around the edit marks a missing entry. A taken or unchanged ID gives a message but
    // no frame.
    QCOMPARE(framed, message == QLatin1String("Enter Calibration ID."));
    QStringList disk = e.onDisk("CalibrationID");
    // File order is not part of this check; sorting lets one expected list serve both new and
    // renamed sheets.
    disk.sort();
    QCOMPARE(disk, ids);
    if (!stays) // the new or renamed sheet is selected
        QCOMPARE(f.ComboBoxCalibrationID->currentText(), text);
    else // the current sheet stayed
        QCOMPARE(e.t.asString("CalibrationID"), QStringLiteral("A"));
}

void TestCalibrationsEditor::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("OK") << true << QStringList{"B"};
    QTest::newRow("Cancel") << false << QStringList{"A", "B"};
}

// The dialog's OK is not the last word: the prompter asks once more, and its scripted answer
// decides. After a refusal the dialog may still be open, in which case identity cancels it.
void TestCalibrationsEditor::deleteAsksFirst()
{
    QFETCH(bool, answer);
    QFETCH(QStringList, ids);
    Editor e({kSheetA, kSheetB});
    e.prompter.answers = {answer};
    e.identity([&] { e.form->MenuItemDataSheetDeleteClick(); },
               [&](TFormCalibrationsID *d) {
                   QCOMPARE(d->LabelID->text(), QStringLiteral("A"));
                   QVERIFY(!d->EditID->isVisible());
                   d->ButtonOKClick();
               });
    QCOMPARE(e.prompter.questions, QStringList{"Delete Data Sheet A?"});
    QCOMPARE(e.onDisk("CalibrationID"), ids);
    // The first remaining ID is also the selected one: B after A is deleted, and still A after
    // Cancel.
    QCOMPARE(e.form->ComboBoxCalibrationID->currentText(), ids.first());
}

// The number of answers equals the number of questions expected. Cancelling the first question
// must prevent the second from being asked.
void TestCalibrationsEditor::deleteAllAsksTwice_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("left");
    QTest::newRow("cancel first") << QList<bool>{false} << 1 << 2;
    QTest::newRow("cancel second") << QList<bool>{true, false} << 2 << 2;
    QTest::newRow("OK twice") << QList<bool>{true, true} << 2 << 0;
}

void TestCalibrationsEditor::deleteAllAsksTwice()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(int, left);
    Editor e({kSheetA, kSheetB});
    e.prompter.answers.assign(answers.begin(), answers.end());
    e.form->MenuItemDataSheetDeleteAllClick();
    const QStringList asked{"Delete All Calibration Data Sheets?", "Confirm: Delete All Calibration Data Sheets."};
    // Takes the first one or two texts: with answers {false} just the opening question is
    // expected, with {true, false} or {true, true} both in this order.
    QCOMPARE(e.prompter.questions, asked.mid(0, questions));
    QCOMPARE(e.onDisk("CalibrationID").size(), left);
    QCOMPARE(e.form->PanelHelpBar->isVisible(), left == 0);
    if (left == 0) {
        // A restart finds the empty library.
        TDataModuleCalibrations again;
        again.open(e.path);
        QCOMPARE(again.ClientDataSetCalibrations.rowCountAll(), 0);
    }
}

// A complete sheet is locked without a question. Afterwards the commands and edits that could
// change its data must be gone or read-only, while the identity command still works.
void TestCalibrationsEditor::lockShowsLockedSheet()
{
    Editor e({completeA(), kSheetB});
    TFormCalibrations &f = *e.form;
    QCOMPARE(f.DBTextLocked->text(), QStringLiteral("Not Locked"));
    QVERIFY(f.ButtonLock->isVisible());
    e.identity([&] { f.ButtonLockClick(); },
               [&](TFormCalibrationsID *d) {
                   QCOMPARE(d->windowTitle(), QStringLiteral("Lock Data Sheet"));
                   QCOMPARE(d->LabelDataSheet->text(), QStringLiteral("Lock Data Sheet:"));
                   d->ButtonOKClick();
               });
    QVERIFY(e.prompter.questions.isEmpty());
    // Both values are True because B was locked from the start. The parentheses around the list
    // keep its comma from splitting the arguments of the QCOMPARE macro.
    QCOMPARE(e.onDisk("Locked"), (QStringList{"True", "True"}));
    QCOMPARE(f.DBTextLocked->text(), QStringLiteral("Locked"));
    QVERIFY(!f.ButtonLock->isVisible());
    QVERIFY(!f.PanelBestFit->isVisible());
    // Widgets on a hidden tab page are not visible, so the readings page has to be in front;
    // otherwise the check on the combo box would pass for the wrong reason.
    f.PageControlData->setCurrentIndex(1);
    QVERIFY(!f.ComboBoxTestMethod->isVisible());
    // On a locked sheet a plain label takes the place of the test method combo box and must show
    // the same text.
    QCOMPARE(f.LabelTestMethod->text(), kRamForceOfGaugePressure);
    QVERIFY(f.DBEditX[1]->isReadOnly());
    QVERIFY(f.DBEditPump->isReadOnly());
    // The ID of a locked sheet can still change.
    QVERIFY(!e.typeAndOk([&] { f.MenuItemDataSheetEditClick(); }, QStringLiteral("A2")));
    QCOMPARE(e.onDisk("CalibrationID"), (QStringList{"A2", "B"}));
}

// Each row removes or changes fields of the complete sheet and lists the gaps in the order the
// question names them: date, equipment, readings.
void TestCalibrationsEditor::lockAsksWhenSheetLacksData_data()
{
    QTest::addColumn<Fields>("cleared"); // fields of the complete sheet A left empty
    QTest::addColumn<QStringList>("gaps");
    QTest::addColumn<bool>("answer");
    const QString date = QStringLiteral("the calibration date");
    const QString pressures = QStringLiteral("complete readings at two or more different gauge pressures");
    QTest::newRow("no date, Cancel") << Fields{{"CalibrationDate", ""}} << QStringList{date} << false;
    QTest::newRow("no date, OK") << Fields{{"CalibrationDate", ""}} << QStringList{date} << true;
    QTest::newRow("no pump and gauge")
        << Fields{{"Pump", ""}, {"Gauge", ""}} << QStringList{"the equipment: Pump, Gauge"} << false;
    // Clearing both runs of row 02 leaves row 01 with three runs and row 03 with a single one. The
    // row expects this to fall short of two complete pressures.
    QTest::newRow("one pressure: row 02 without runs")
        << Fields{{"Y102", ""}, {"Y202", ""}} << QStringList{pressures} << false;
    // All three rows now have X at 1000. Their readings are still there, but different pressures
    // are counted, not rows, and that gives one.
    QTest::newRow("three rows at the same pressure")
        << Fields{{"X02", "1000"}, {"X03", "1000"}} << QStringList{pressures} << false;
    // The readings stay in the sheet, yet they are reported as missing too: without a test method
    // they do not count as readings at a gauge pressure.
    QTest::newRow("no method, nothing else")
        << Fields{{"TestMethod", ""}, {"CalibrationDate", ""}, {"Pump", ""}, {"LoadCell", ""}, {"Gauge", ""},
                  {"Ram", ""}}
        << QStringList{date, "the equipment: Pump, Load Cell, Gauge, Ram", pressures} << false;
}

void TestCalibrationsEditor::lockAsksWhenSheetLacksData()
{
    QFETCH(Fields, cleared);
    QFETCH(QStringList, gaps);
    QFETCH(bool, answer);
    Fields sheet;
    // Builds the sheet from completeA. An empty override leaves the field out altogether, as with
    // Pump; a filled one replaces the value, so X02 changes from 2000 to 1000. Fields not named in
    // cleared pass through.
    for (const auto &[name, value] : completeA()) {
        const auto other = std::find_if(cleared.begin(), cleared.end(), [&](const auto &c) { return c.first == name; });
        if (other == cleared.end())
            sheet.push_back({name, value});
        else if (!other->second.isEmpty())
            sheet.push_back({name, other->second});
    }
    Editor e({sheet});
    e.prompter.answers = {answer};
    e.identity([&] { e.form->ButtonLockClick(); }, [&](TFormCalibrationsID *d) { d->ButtonOKClick(); });
    // The line break is a line feed followed by a carriage return, in this order. The comparison
    // below is exact, so the reversed pair would not match.
    const QString nl = QStringLiteral("\n\r");
    // Gaps are joined one to a line, each indented by four spaces, with a single full stop after
    // the last and an empty line before the closing question.
    QCOMPARE(e.prompter.questions, QStringList{"Data Sheet A lacks" + nl + "    " + gaps.join(nl + "    ") + "." + nl +
                                               nl + "A locked Data Sheet cannot be changed. Lock it anyway?"});
    QCOMPARE(e.onDisk("Locked"), QStringList{answer ? "True" : "False"});
    QCOMPARE(e.form->DBTextLocked->text(), answer ? QStringLiteral("Locked") : QStringLiteral("Not Locked"));
    QCOMPARE(e.form->ButtonLock->isVisible(), !answer);
}

// A fit belongs to the readings it was made from. Changing one must clear slope, intercept and
// both correlation labels, so that a stale line is not kept with new data.
void TestCalibrationsEditor::readingClearsFitAndBadNumberKeepsValue()
{
    Editor e({kSheetA});
    TFormCalibrations &f = *e.form;
    // An edit on a hidden page cannot take the focus, so typing into the readings needs this page
    // in front.
    f.PageControlData->setCurrentIndex(1);
    f.ButtonBestFitClick();
    QVERIFY(!f.LabelR->text().isEmpty());
    QVERIFY(!e.onDisk("SlopeForce").first().isEmpty());

    e.type(f.DBEditX[3], QStringLiteral("3100"));
    QCOMPARE(e.onDisk("X03"), QStringList{"3100"});
    QCOMPARE(e.onDisk("SlopeForce"), QStringList{""});
    QCOMPARE(e.onDisk("InterceptForce"), QStringList{""});
    QVERIFY(f.LabelR->text().isEmpty());
    QVERIFY(f.LabelRR->text().isEmpty());

    // Average of a typed run, shown in the readings' format.
    e.type(f.DBEditY[2][3], QStringLiteral("62"));
    QCOMPARE(f.DBTextYaverage[3]->text(), QStringLiteral("61.00"));

    // The text is made of characters a number may contain but is no number. It fails when the edit
    // is left: one error is shown, the file keeps 41 and the edit goes back to it in its display
    // format.
    e.type(f.DBEditY[1][2], QStringLiteral("4.1.2"));
    QCOMPARE(e.prompter.errors, QStringList{"'4.1.2' is not a valid floating point value"});
    QCOMPARE(e.onDisk("Y102"), QStringList{"41"});
    QCOMPARE(f.DBEditY[1][2]->text(), QStringLiteral("41.00"));

    // Letters never reach a number edit.
    f.DBEditJackingLength->setFocus();
    QApplication::processEvents();
    f.DBEditJackingLength->selectAll();
    // Real key events are needed here, since the filter works on single keys. Of "1x2.5-" the x
    // and the minus are dropped, which leaves 12.5.
    QTest::keyClicks(f.DBEditJackingLength, QStringLiteral("1x2.5-"));
    QCOMPARE(f.DBEditJackingLength->text(), QStringLiteral("12.5"));
}

// An empty problem column stands for a fit that succeeds. The others name the message expected
// when no line can be drawn through the readings.
void TestCalibrationsEditor::bestFit_data()
{
    QTest::addColumn<Fields>("readings");
    QTest::addColumn<QString>("problem");
    const QString f = kRamForceOfGaugePressure;
    // Row 03 has two runs, 61.3 and 61.9, so its point lies at their average, 61.6.
    QTest::newRow("force of pressure")
        << Fields{{"TestMethod", f}, {"X01", "1000"}, {"Y101", "20.4"}, {"X02", "2000"}, {"Y102", "41.1"},
                  {"X03", "3000"}, {"Y103", "61.3"}, {"Y203", "61.9"}}
        << "";
    // Here X is the ram force and the runs are gauge pressures. The result is still checked as
    // force on pressure, so the points must have their two values swapped when they are collected.
    QTest::newRow("pressure of force")
        << Fields{{"TestMethod", kGaugePressureOfRamForce}, {"X01", "20"}, {"Y101", "1010"}, {"X02", "40"},
                  {"Y102", "1990"}, {"X03", "60"}, {"Y103", "3020"}}
        << "";
    QTest::newRow("one point") << Fields{{"TestMethod", f}, {"X01", "1000"}, {"Y101", "20"}}
                               << fitTooFewPressuresMessage();
    QTest::newRow("no point") << Fields{{"TestMethod", f}} << fitTooFewPressuresMessage();
    // Two pressures with the same force of 20 give a line of slope zero. It has no inverse for the
    // pressure line, and the correlation would divide by zero.
    QTest::newRow("one force") << Fields{{"TestMethod", f}, {"X01", "1000"}, {"Y101", "20"}, {"X02", "2000"},
                                         {"Y102", "20"}}
                               << fitFlatLineMessage();
}

void TestCalibrationsEditor::bestFit()
{
    QFETCH(Fields, readings);
    QFETCH(QString, problem);
    // Every sheet starts with a false line of slope 9 and intercept 9. A value found later was
    // therefore written by the command, and an empty one was cleared by it.
    readings.insert(readings.begin(), {{"CalibrationID", "S"}, {"SlopeForce", "9"}, {"InterceptForce", "9"}});
    Editor e({readings});
    TFormCalibrations &f = *e.form;
    f.ButtonBestFitClick();
    const std::vector<FitPoint> points = collectFitPoints(e.t.currentRecord());
    // The form must hold the same points that are collected from the record itself, as the
    // expected line below is computed from these.
    QCOMPARE(f.fitPoints(), points);
    if (!problem.isEmpty()) {
        QCOMPARE(e.prompter.infos, QStringList{problem});
        // A failed fit does not keep the old line: the 9s are gone from the file and the plot
        // draws no line.
        QCOMPARE(e.onDisk("SlopeForce"), QStringList{""});
        QCOMPARE(e.onDisk("InterceptForce"), QStringList{""});
        QVERIFY(f.LabelR->text().isEmpty());
        QVERIFY(!f.PaintBoxPlot->frame().line);
        return;
    }
    // The line of ram force on gauge pressure, by the deviations from the means.
    double mx = 0, my = 0;
    for (const FitPoint &p : points) {
        mx += p.pressure / double(points.size());
        my += p.force / double(points.size());
    }
    double sxy = 0, sxx = 0, syy = 0;
    for (const FitPoint &p : points) {
        sxy += (p.pressure - mx) * (p.force - my);
        sxx += (p.pressure - mx) * (p.pressure - mx);
        syy += (p.force - my) * (p.force - my);
    }
    const double slope = sxy / sxx, intercept = my - slope * mx, r = sxy / std::sqrt(sxx * syy);
    // The file holds text, so it must carry enough digits to give the slope back to 1e-12. The
    // intercept is compared more loosely because it is a difference of two much larger numbers.
    QVERIFY(std::abs(e.onDisk("SlopeForce").first().toDouble() - slope) < 1e-12);
    QVERIFY(std::abs(e.onDisk("InterceptForce").first().toDouble() - intercept) < 1e-9);
    QCOMPARE(f.LabelR->text(), formatFloat(r, QStringLiteral("0.0000")));
    QCOMPARE(f.LabelRR->text(), formatFloat(r * r, QStringLiteral("0.0000")));
    QVERIFY(e.prompter.infos.isEmpty());
    QVERIFY(f.PaintBoxPlot->frame().line);
    // The pressure line is the force line's inverse.
    QVERIFY(std::abs(e.t.asFloat(e.t.fieldIndex("Calculated-SlopePressure")) * slope - 1) < 1e-9);
}

void TestCalibrationsEditor::testMethodChange_data()
{
    QTest::addColumn<Fields>("sheet");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("x01");
    const Fields readings{{"CalibrationID", "A"}, {"TestMethod", kRamForceOfGaugePressure}, {"X01", "1000"},
                          {"Y101", "20"}, {"SlopeForce", "0.02"}};
    QTest::newRow("readings, Cancel") << readings << false << 1 << kRamForceOfGaugePressure << "1000";
    QTest::newRow("readings, OK") << readings << true << 1 << kGaugePressureOfRamForce << "";
    // The scripted answer is false, yet the method changes. This proves that nothing is asked when
    // there are no readings to lose.
    QTest::newRow("no readings") << Fields{{"CalibrationID", "A"}, {"TestMethod", kRamForceOfGaugePressure}} << false
                                 << 0 << kGaugePressureOfRamForce << "";
}

void TestCalibrationsEditor::testMethodChange()
{
    QFETCH(Fields, sheet);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(QString, method);
    QFETCH(QString, x01);
    Editor e({sheet});
    TFormCalibrations &f = *e.form;
    e.prompter.answers = {answer};
    // Setting the index in code does not emit the signal for a choice made by the user, so the
    // handler is called directly on the next line. Index 1 is the gauge pressure method.
    f.ComboBoxTestMethod->setCurrentIndex(1);
    f.ComboBoxTestMethodChange();
    QCOMPARE(e.prompter.questions.size(), questions);
    if (questions)
        QCOMPARE(e.prompter.questions.first(),
                 QStringLiteral("Changing the Test Method will delete all of the collected measurements. Continue?"));
    QCOMPARE(e.onDisk("TestMethod"), QStringList{method});
    // After Cancel the combo box has to return to the method in the file, although index 1 was
    // already showing.
    QCOMPARE(f.ComboBoxTestMethod->currentText(), method);
    QCOMPARE(e.onDisk("X01"), QStringList{x01});
    // X01 and Y101 are kept or deleted together, so one expectation covers both.
    QCOMPARE(e.onDisk("Y101").first().isEmpty(), x01.isEmpty());
    // The first column is headed by the quantity that is set, which is the gauge for force of
    // pressure and the ram for the reverse.
    QCOMPARE(f.LabelA->text(), method == kRamForceOfGaugePressure ? QStringLiteral("Gauge") : QStringLiteral("Ram"));
}

void TestCalibrationsEditor::exportThenImportRoundTrip()
{
    Editor e({kSheetA, kSheetB});
    const QString exported = e.dir.file(QStringLiteral("out.xml"));
    e.prompter.files = {exported};
    e.form->MenuItemFileExportClick();
    QCOMPARE(e.prompter.dialogs.back().title, QStringLiteral("Export Data Sheets"));
    // Taken before anything is deleted and then sorted, because an import may store the sheets in
    // a different order. The library lambda sorts the file's dump in the same way.
    QStringList before = dump(e.t);
    before.sort();
    const auto library = [&] {
        QStringList l = dumpFile(calibrationSchema(), e.path);
        l.sort();
        return l;
    };

    // One answer for each of the two questions that deleting all sheets asks.
    e.prompter.answers = {true, true};
    e.form->MenuItemDataSheetDeleteAllClick();
    QVERIFY(e.onDisk("CalibrationID").isEmpty());

    e.prompter.files = {exported};
    e.form->MenuItemFileImportClick();
    QCOMPARE(e.prompter.dialogs.back().title, QStringLiteral("Import Data Sheets"));
    QCOMPARE(library(), before);
    QCOMPARE(e.form->ComboBoxCalibrationID->count(), 2);
    QCOMPARE(e.form->ComboBoxCalibrationID->currentText(), QStringLiteral("A"));
    QVERIFY(e.form->PanelEditing->isVisible());
    // Import into a library that holds sheets asks first; the locked B is replaced by the file's.
    e.prompter.files = {exported};
    e.prompter.answers = {true};
    e.form->MenuItemFileImportClick();
    // The prompter keeps the questions of the whole test: two for deleting all, none for the
    // import into the empty library, and one for this import.
    QCOMPARE(e.prompter.questions.size(), 3);
    QCOMPARE(library(), before);
}

// Cancelling must leave more than the file intact: the form has to stay connected to the library,
// which is shown by typing a reading afterwards.
void TestCalibrationsEditor::importCancelLeavesEditorWorking()
{
    Editor e({kSheetA});
    const QString other = e.dir.file(QStringLiteral("other.xml"));
    {
        // The block ends the life of this store before the editor is asked to import the file it
        // wrote.
        TDataModuleCalibrations w;
        w.open(other);
        addRecord(w.ClientDataSetCalibrations, {{"CalibrationID", "Z"}});
    }
    e.prompter.files = {other};
    e.prompter.answers = {false};
    e.form->MenuItemFileImportClick();
    QCOMPARE(e.onDisk("CalibrationID"), QStringList{"A"});
    e.form->PageControlData->setCurrentIndex(1);
    // Sheet A has 60 in run 1 of row 03, so a second run of 64 gives an average of 62.
    e.type(e.form->DBEditY[2][3], QStringLiteral("64"));
    QCOMPARE(e.form->DBTextYaverage[3]->text(), QStringLiteral("62.00"));
}

void TestCalibrationsEditor::plotMenuFollowsPoints()
{
    // Sheet A has a run but no X value and so yields no point. Sheet B has exactly one point, and
    // a slope without an intercept.
    Editor e({{{"CalibrationID", "A"}, {"TestMethod", kRamForceOfGaugePressure}, {"Y101", "20"}},
              {{"CalibrationID", "B"}, {"TestMethod", kRamForceOfGaugePressure}, {"X01", "2500"}, {"Y101", "101.25"},
               {"SlopeForce", "0.04"}}});
    TFormCalibrations &f = *e.form;
    QVERIFY(!f.MenuPlot->menuAction()->isVisible());
    QVERIFY(!f.PanelToolBar->isVisible());
    QVERIFY(!f.PaintBoxPlot->frame().valid);
    f.ComboBoxCalibrationID->setCurrentIndex(1);
    f.ComboBoxCalibrationIDChange();
    QVERIFY(f.MenuPlot->menuAction()->isVisible());
    QVERIFY(f.PanelToolBar->isVisible());
    const CalibrationPlotFrame &frame = f.PaintBoxPlot->frame();
    QVERIFY(frame.valid);
    QCOMPARE(frame.title, QStringLiteral("B"));
    // One point is too few for a new fit, but the stored slope is enough to draw a line.
    QVERIFY(frame.line);
    // The line ends at the horizontal position of the only point, so it does not run on beyond the
    // readings.
    QCOMPARE(frame.lineTo.x(), frame.points.front().x);
    // The point's own plot coordinates are used, so the mouse is exactly on it and the readout has
    // to show its values, not a position between them.
    f.PaintBoxPlot->mouseAt(QPoint(frame.points.front().x, frame.points.front().y));
    QCOMPARE(f.PaintBoxPlot->readout()->text, QStringLiteral("2500 psi  101.25 kips"));
    // Hiding the tool bar hides the button size commands too.
    f.MenuItemViewToolbarClick();
    QVERIFY(!f.PanelToolBar->isVisible());
    QVERIFY(!f.MenuItemViewButtonSize->menuAction()->isVisible());
    // Captions name what the next click will do, so once the toolbar is hidden the command offers
    // to show it. The grid command follows the same rule, and its button's tool tip drops the
    // ampersand.
    QCOMPARE(f.MenuItemViewToolbar->text(), QStringLiteral("&Show Toolbar"));
    f.MenuItemPlotShowGridClick();
    QCOMPARE(f.MenuItemPlotShowGrid->text(), QStringLiteral("&Show Grid Lines"));
    QCOMPARE(f.ToolButtonPlotShowGrid->toolTip(), QStringLiteral("Show Grid Lines"));
    QVERIFY(!f.PaintBoxPlot->frame().grid);
}

void TestCalibrationsEditor::scaleAndZoomLimits()
{
    Editor e({kSheetA});
    TFormCalibrations &f = *e.form;
    f.MenuItemPlotScaleHorDownClick();
    QCOMPARE(f.plotOptions().text(CalibrationPlotOption::MaximumGauge), QStringLiteral("10000"));
    for (int i = 0; i < 12; ++i)
        f.MenuItemPlotScaleVerUpClick();
    // Repeated steps end at 100. The stored option, the frame that is drawn and the combo box of
    // the options dialog have to agree on it.
    QCOMPARE(f.plotOptions().text(CalibrationPlotOption::MaximumRam), QStringLiteral("100"));
    QCOMPARE(f.PaintBoxPlot->frame().yMaximum, 100.0);
    QCOMPARE(f.plotOptionsDialog()->ComboBoxMaximumRam->currentText(), QStringLiteral("100"));

    // Sixty steps of 0.9 would shrink the plot to about 0.2 percent of its size, so the lower
    // limit is surely reached.
    for (int i = 0; i < 60; ++i)
        f.MenuItemPlotZoomOutClick();
    const QSize small = f.plotSurfaceSize();
    QVERIFY(small.width() >= f.minimumPlotSurface().width() && small.height() >= f.minimumPlotSurface().height());
    // The limit must not stop too early either: one more step of 0.9 would bring at least one side
    // below the minimum.
    QVERIFY(int(small.width() * 0.9) < f.minimumPlotSurface().width() ||
            int(small.height() * 0.9) < f.minimumPlotSurface().height());
    // Eighty steps of 1.1 would enlarge the plot about two thousand times. As at the lower end,
    // the result may not exceed the limit, and one further step would.
    for (int i = 0; i < 80; ++i)
        f.MenuItemPlotZoomInClick();
    const QSize big = f.plotSurfaceSize();
    QVERIFY(big.width() <= TFormCalibrations::kMaxSide && big.height() <= TFormCalibrations::kMaxSide);
    QVERIFY(int(big.width() * 1.1) > TFormCalibrations::kMaxSide ||
            int(big.height() * 1.1) > TFormCalibrations::kMaxSide);
    f.MenuItemPlotFitClick();
    // Fit leaves 50 pixels free in each direction of the largest viewport, the one without scroll
    // bars.
    QCOMPARE(f.plotSurfaceSize(), f.ScrollBoxPlot->maximumViewportSize() - QSize(50, 50));
}

void TestCalibrationsEditor::buttonSizeSetting_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<int>("height");
    QTest::newRow("small") << "&Small" << "&Small" << 38;
    QTest::newRow("medium") << "&Medium" << "&Medium" << 54;
    QTest::newRow("large") << "&Large" << "&Large" << 70;
    // The setting is matched with its ampersand. "Large" without it is not recognised and falls
    // back to medium, 54 pixels high.
    QTest::newRow("anything else") << "Large" << "&Medium" << 54;
}

void TestCalibrationsEditor::buttonSizeSetting()
{
    QFETCH(QString, caption);
    QFETCH(QString, marked);
    QFETCH(int, height);
    Editor e({kSheetA});
    // A fresh user folder holds no setting, so this is the default. The medium rows thus show a
    // real change.
    QCOMPARE(e.form->buttonSizeCaption(), QStringLiteral("&Large"));
    e.form->applyButtonSize(caption);
    QCOMPARE(e.form->buttonSizeCaption(), marked);
    QCOMPARE(e.form->ToolBarPlot->widgetForAction(e.form->ToolButtonPlotZoomIn)->height(), height);
}

// Besides saving pictures this checks the layout: the sheet side is at least as wide as its
// content asks for, and the last reading row ends inside the window.
void TestCalibrationsEditor::screenshots()
{
    Editor e({kSheetA, kSheetB});
    TFormCalibrations &f = *e.form;
    f.ButtonBestFitClick();
    QVERIFY(f.PaintBoxPlot->frame().valid);
    screenshot(&f, QStringLiteral("calibrations-equipment"));
    f.PageControlData->setCurrentIndex(1);
    screenshot(&f, QStringLiteral("calibrations-readings"));
    f.plotOptionsDialog()->adjustSize();
    screenshot(f.plotOptionsDialog(), QStringLiteral("calibrations-plot-options"));
    // Nothing of the readings page is cut off at 1280x800.
    QVERIFY(f.ScrollBoxData->widget()->width() >= f.ScrollBoxData->widget()->sizeHint().width());
    // The lower edge of row 12 is translated into window coordinates before it is compared with
    // the height of the window.
    QVERIFY(f.DBEditX[12]->mapTo(&f, QPoint(0, f.DBEditX[12]->height())).y() <= f.height());
}

void TestCalibrationsEditor::openedFromToolsAndSettingsPanel()
{
    UserDir dir;
    ScriptedPrompter prompter;
    DorvoProgram program({}, &prompter);
    program.main().show();
    // Keeps the work tied to this timer from starting while the test drives the main window.
    program.main().TimerStartup->stop();
    // The library is placed in the temporary folder and is empty, which is the condition under
    // which the equipment button leads to the editor.
    program.calibrations().open(dir.file(QStringLiteral("calibrations.xml")));
    auto *editor = program.main().findChild<TFormCalibrations *>();
    QVERIFY(editor);
    QVERIFY(program.calibrations().calculation());
    QVERIFY(program.calibrations().scrollRefresh());
    // Tools opens it; so does the settings panel's equipment button while the library is empty.
    int shown = 0;
    // Has to be called before each command, because the editor blocks until it is closed. The
    // queued lambda closes it from inside and counts that it was really shown.
    const auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            if (!editor->isVisible())
                return;
            ++shown;
            QCOMPARE(editor->PanelHelpBar->text(), kHelp);
            editor->reject();
        });
    };
    closeWhenShown();
    program.main().runAction(ActionId::ToolsCalibrations);
    closeWhenShown();
    program.main().settingsPanel()->ButtonEquipmentIdentificationClick();
    // One for the Tools command and one for the settings button. A command that did not show the
    // editor would leave the count short.
    QCOMPARE(shown, 2);
    QVERIFY(prompter.infos.isEmpty());
}

namespace {

// Keys as the window system delivers them: to the window, which hands them to its focus.
void keys(QWidget *window, const QString &text)
{
    // Each character goes through Latin-1, so the texts typed by these tests have to stay within
    // that set.
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
    QApplication::processEvents();
}
void key(QWidget *window, Qt::Key k)
{
    QTest::keyClick(window->windowHandle(), k);
    QApplication::processEvents();
}

// Runs work in the next modal dialog that opens while command runs.
void inModal(const std::function<void()> &command, const std::function<void(QDialog *)> &work)
{
    // Guards against a command that opens no dialog: work would then not run, and its checks would
    // be skipped without notice.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        // The dialog is found as the active modal widget and not by name, so the same helper
        // serves the identity, date and plot options dialogs.
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        (void)QTest::qWaitForWindowActive(d);
        ran = true;
        work(d);
    });
    // Blocks until the dialog is closed, so work has to close it.
    command();
    QVERIFY(ran);
}

} // namespace

void TestCalibrationsEditor::typingAfterDialogsReachesFile_data()
{
    QTest::addColumn<QString>("dateButton"); // the date dialog's button pressed, none for no date dialog
    QTest::newRow("no date dialog") << QString();
    QTest::newRow("date dialog Today") << QStringLiteral("BitBtnToday");
    QTest::newRow("date dialog OK") << QStringLiteral("ButtonOK");
    QTest::newRow("date dialog Cancel") << QStringLiteral("ButtonCancel");
}

// Plays a whole session by keyboard: a new sheet, optionally a date, the equipment, the method and
// two rows of readings. After each entry the file is read, so a lost focus or an unsaved edit
// shows at once.
void TestCalibrationsEditor::typingAfterDialogsReachesFile()
{
    QFETCH(QString, dateButton);
    Editor e;
    TFormCalibrations &f = *e.form;
    // Data Sheet > New, the ID typed and OK pressed by Enter.
    inModal([&] { f.MenuItemDataSheetNew->trigger(); }, [&](QDialog *d) {
        keys(d, QStringLiteral("Ram 7"));
        key(d, Qt::Key_Return); // to OK
        key(d, Qt::Key_Return); // presses it
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(e.onDisk("CalibrationID"), QStringList{"Ram 7"});
    // The editor has the keyboard again after every dialog.
    QVERIFY(QTest::qWaitForWindowActive(&f));

    if (!dateButton.isEmpty()) {
        inModal([&] { QTest::mouseClick(f.ButtonCalibrationDate, Qt::LeftButton); }, [&](QDialog *d) {
            QTest::mouseClick(d->findChild<QPushButton *>(dateButton), Qt::LeftButton);
        });
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The new sheet has no date. Today and OK write one, while Cancel must leave the field
        // empty.
        QCOMPARE(e.onDisk("CalibrationDate").first().isEmpty(), dateButton == QLatin1String("ButtonCancel"));
    }
    // After the date dialog the focus is on the company already; otherwise it is clicked.
    if (dateButton.isEmpty())
        QTest::mouseClick(f.DBEditTestingCompany, Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), f.DBEditTestingCompany);
    // The order is that in which Enter moves from edit to edit. The loop does not set the focus
    // itself, so a changed order would put a text into the wrong field.
    const std::pair<const char *, const char *> texts[] = {{"TestingCompany", "Acme"}, {"NameOfTester", "Jo"},
                                                          {"Pump", "P1"},           {"LoadCell", "LC2"},
                                                          {"Gauge", "G3"},          {"Ram", "R4"},
                                                          {"JackingLength", "12.5"}};
    for (const auto &[field, text] : texts) {
        keys(&f, QString::fromLatin1(text));
        key(&f, Qt::Key_Return);
        QCOMPARE(e.onDisk(QString::fromLatin1(field)).first(), QString::fromLatin1(text));
    }
    // Enter in Jack Length leads to the test method.
    QCOMPARE(QApplication::focusWidget(), f.ComboBoxTestMethod);
    // On a sheet without a method the Down key selects the first entry. As a real key press it
    // also runs the change handler, so the file is already updated.
    QTest::keyClick(f.windowHandle(), Qt::Key_Down);
    QApplication::processEvents();
    QCOMPARE(e.onDisk("TestMethod").first(), kRamForceOfGaugePressure);
    key(&f, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.DBEditX[1]);
    const char *row1[] = {"1000", "20", "21", "22"};
    const char *row2[] = {"2000", "40", "41", "42"};
    // Enter passes through X and the three runs and then on to X of the next row, so both rows are
    // typed without touching the mouse.
    for (const auto *row : {row1, row2})
        for (int i = 0; i < 4; ++i) {
            keys(&f, QString::fromLatin1(row[i]));
            key(&f, Qt::Key_Return);
        }
    QCOMPARE(e.onDisk("X02").first(), QStringLiteral("2000"));
    QCOMPARE(e.onDisk("Y302").first(), QStringLiteral("42"));
    QCOMPARE(f.DBEditY[1][1]->text(), QStringLiteral("20.00"));
    QCOMPARE(f.DBTextYaverage[1]->text(), QStringLiteral("21.00"));
    QCOMPARE(f.DBTextYaverage[2]->text(), QStringLiteral("41.00"));
    // A later refresh keeps them all.
    QTest::mouseClick(f.ButtonBestFit, Qt::LeftButton);
    QApplication::processEvents();
    for (const auto &[field, text] : texts)
        QCOMPARE(e.onDisk(QString::fromLatin1(field)).first(), QString::fromLatin1(text));
    // The file keeps the text as typed, 20, although the edit shows 20.00.
    QCOMPARE(e.onDisk("Y101").first(), QStringLiteral("20"));
    // From the row averages 21 at 1000 and 41 at 2000: (41 - 21) / 1000 = 0.02.
    QCOMPARE(e.onDisk("SlopeForce").first(), QStringLiteral("0.02"));
    QCOMPARE(f.DBEditX[2]->text(), QStringLiteral("2000"));
    QCOMPARE(f.DBEditPump->text(), QStringLiteral("P1"));
}

namespace {

// The access key of a caption ("Zoom &In" gives I), none for a caption without one.
QChar accessKey(const QString &caption)
{
    // Stops one short of the end, because an ampersand in last place has no letter after it.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        // The letter is returned as a capital, so "&Show" and "&show" count as the same key.
        if (caption[i + 1] != u'&')
            return caption[i + 1].toUpper();
        // A double ampersand stands for a printed one. Skipping its second half keeps "A && &B"
        // from being read wrongly: the result is B.
        ++i;
    }
    return {};
}

// Captions of a menu (or menu bar) that share an access key with another, menus below included.
QStringList sharedAccessKeys(QWidget *menu)
{
    QStringList shared;
    // Belongs to one menu. Each submenu gets a new table through the recursion, so the same key in
    // two different menus is no conflict.
    QHash<QChar, QString> seen;
    // Hidden commands are checked too, since their visibility changes with the sheet and a clash
    // could otherwise appear later.
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QChar k = accessKey(a->text());
        if (!k.isNull()) {
            if (seen.contains(k))
                shared << seen[k] + QStringLiteral(" / ") + a->text();
            // Replaces the earlier caption, so with three captions on one key the third is
            // reported together with the second.
            seen.insert(k, a->text());
        }
        if (a->menu())
            shared << sharedAccessKeys(a->menu());
    }
    return shared;
}

} // namespace

void TestCalibrationsEditor::accessKeysUniqueInEveryMenu()
{
    Editor e({kSheetA});
    QCOMPARE(sharedAccessKeys(e.form->MainMenu), QStringList());
    QCOMPARE(sharedAccessKeys(e.form->PopupMenuDataSheet), QStringList());
    // The captions of the design stay; Exit takes the x, as in the main window.
    QCOMPARE(e.form->MenuItemFileExport->text(), QStringLiteral("&Export Data Sheets"));
    // Export has the E already, so Exit needs a different letter in the same menu.
    QCOMPARE(e.form->MenuItemFileExit->text(), QStringLiteral("E&xit"));
}

void TestCalibrationsEditor::enterPressesFocusedButton_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("New Data Sheet: Cancel") << QStringLiteral("new");
    QTest::newRow("date dialog: Today") << QStringLiteral("date");
    QTest::newRow("plot options: Cancel") << QStringLiteral("options");
    QTest::newRow("editor: Generate Best Fit Line") << QStringLiteral("bestfit");
}

void TestCalibrationsEditor::enterPressesFocusedButton()
{
    QFETCH(QString, where);
    Editor e({kSheetA});
    TFormCalibrations &f = *e.form;
    // Puts the focus on the named button, confirms it and presses Enter. The dialog must then be
    // closed, which shows that the focused button was pressed and Enter did not just move the
    // focus on.
    const auto enterOn = [](QDialog *d, const char *button) {
        auto *b = d->findChild<QPushButton *>(QLatin1String(button));
        QVERIFY(b);
        b->setFocus();
        QApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), b);
        key(d, Qt::Key_Return);
        QVERIFY(!d->isVisible());
    };
    if (where == QLatin1String("new")) {
        inModal([&] { f.MenuItemDataSheetNew->trigger(); }, [&](QDialog *d) { enterOn(d, "ButtonCancel"); });
        // Cancel was the focused button, so no sheet may have been added, as it would be if Enter
        // went to OK.
        QCOMPARE(e.onDisk("CalibrationID"), QStringList{"A"});
    } else if (where == QLatin1String("date")) {
        inModal([&] { f.ButtonCalibrationDate->click(); }, [&](QDialog *d) { enterOn(d, "BitBtnToday"); });
        QVERIFY(!e.onDisk("CalibrationDate").first().isEmpty());
    } else if (where == QLatin1String("options")) {
        inModal([&] { f.MenuItemPlotOptions->trigger(); }, [&](QDialog *d) { enterOn(d, "ButtonCancel"); });
    } else {
        f.PageControlData->setCurrentIndex(1);
        f.ButtonBestFit->setFocus();
        QApplication::processEvents();
        key(&f, Qt::Key_Return);
        // The line goes through the row averages 21, 41 and 60: (60 - 21) / 2000 = 0.0195. Fitting
        // the six single runs instead would give 0.0196.
        QCOMPARE(e.onDisk("SlopeForce").first(), QStringLiteral("0.0195"));
        QVERIFY(!f.LabelR->text().isEmpty());
    }
}

void TestCalibrationsEditor::choosersSayWhatTheyChoose()
{
    Editor e({kSheetA});
    const std::pair<QPushButton *, QString> choosers[] = {
        {e.form->ButtonCalibrationID, QStringLiteral("Data Sheet")},
        {e.form->ButtonCalibrationDate, QStringLiteral("Select Calibration Date")}};
    for (const auto &[button, what] : choosers) {
        // Three dots tell neither a mouse user nor a screen reader what is chosen, so the tool tip
        // and the accessible name both have to say it.
        QCOMPARE(button->text(), QStringLiteral("···"));
        QCOMPARE(button->toolTip(), what);
        QCOMPARE(button->accessibleName(), what);
    }
}

void TestCalibrationsEditor::nothingCutOffWhenZoomed_data()
{
    // Counts presses of Zoom In on the main window. Without any the level is 8, so three presses
    // give 11.
    QTest::addColumn<int>("zoomIns");
    QTest::newRow("level 8") << 0;
    QTest::newRow("level 11") << 3;
}

void TestCalibrationsEditor::nothingCutOffWhenZoomed()
{
    QFETCH(int, zoomIns);
    UserDir dir;
    const QString path = dir.file(QStringLiteral("calibrations.xml"));
    {
        TDataModuleCalibrations writer;
        writer.open(path);
        addRecord(writer.ClientDataSetCalibrations, completeA());
    }
    ScriptedPrompter prompter;
    DorvoProgram program({}, &prompter);
    program.main().show();
    program.main().resize(1280, 800);
    program.main().TimerStartup->stop();
    program.calibrations().open(path);
    // The zoom is changed in the main window before the editor is opened, so the editor has to
    // come up in the enlarged size.
    for (int i = 0; i < zoomIns; ++i)
        program.main().MenuItemViewZoomInClick();
    auto *editor = program.main().findChild<TFormCalibrations *>();
    QVERIFY(editor);
    // Set at the end of the queued lambda, so the test fails if the editor did not open or a check
    // inside left the lambda early.
    bool checked = false;
    QTimer::singleShot(0, [&] {
        TFormCalibrations &f = *editor;
        f.resize(1280, 800); // the smaller screen it is made for
        f.PageControlData->setCurrentIndex(1);
        QApplication::processEvents();
        // The viewport is the visible part of the scroll area. Anything outside its rectangle
        // would need scrolling to be seen.
        QWidget *view = f.ScrollBoxData->viewport();
        // Every reading column and the data sheet button lie inside the sheet side...
        for (QWidget *w : std::initializer_list<QWidget *>{f.DBTextYaverage[1], f.DBEditY[3][12], f.ButtonCalibrationID,
                                                           f.DBTextInterceptPressure, f.ButtonLock}) {
            // The widgets have different parents, so each position is first translated to the
            // viewport before the whole rectangle is tested.
            const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
            QVERIFY2(view->rect().contains(r), qPrintable(w->objectName()));
        }
        // ...and each heading stands over its column.
        const auto centreX = [&](QWidget *w) { return w->mapTo(&f, QPoint(w->width() / 2, 0)).x(); };
        const auto average = f.PanelDataHeader->findChildren<QLabel *>();
        for (QLabel *l : average)
            if (l->text() == QLatin1String("Average"))
                QVERIFY(std::abs(centreX(l) - centreX(f.DBTextYaverage[1])) <= 2);
        screenshot(&f, QStringLiteral("calibrations-readings-zoom-%1").arg(8 + zoomIns));
        checked = true;
        // Ends the modal editor, so that runAction below can return.
        f.reject();
    });
    program.main().runAction(ActionId::ToolsCalibrations);
    QVERIFY(checked);
}

// Supplies main with a QApplication, which the widgets need. As the test class is declared in a
// .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestCalibrationsEditor)
#include "tst_calibrations_editor.moc"
