// The settings, measurements and summary panels with their pickers, driven
// offscreen on a copy of the demo file.
#include "../dialogs/DialogFixture.h"
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "libraries/LibraryCopies.h"
#include "model/Common.h"
#include "session/Session.h"
#include "ui/navigation/NavigatorDialogs.h"
#include "ui/navigation/ResultColours.h"
#include "ui/panels/Date.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/MeasurementsLoadSchedules.h"
#include "ui/panels/Settings.h"
#include "ui/panels/SettingsCalibration.h"
#include "ui/panels/SettingsStation.h"
#include "ui/panels/Summary.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// go() picks one of these two projects from the start of the wall number, so a wall added under a
// third project would need its own branch there.
const QString kSoilNailProject = QStringLiteral("04-2A115");
const QString kAnchorProject = QStringLiteral("04-3C870");

// The demo file opened in a data module, the two sample libraries and the three panels.
struct Panels {
    // The order of these members matters. The session, the libraries and the panels are handed
    // fx.data, the libraries or the prompter, and C++ destroys members in reverse, so the panels
    // go first and the fixture they refer to goes last.
    DialogFixture fx;
    Session session{fx.data}; // the calculation pass with the county table
    TDataModuleCalibrations calibrations;
    TDataModuleLoads loads;
    std::unique_ptr<TFormSettings> settings;
    std::unique_ptr<TFormMeasurements> measurements;
    std::unique_ptr<TFormSummary> summary;
    Table &t = fx.data.ClientDataSetDorvo;

    // With libraries set to false no sample library is copied, which leaves both library modules
    // open on paths where nothing was placed. emptyLibrariesSayHowToImport() needs that state.
    explicit Panels(bool libraries = true)
    {
        // QFile::copy() refuses to overwrite, so a file already at this path has to go before the
        // demo is copied there.
        QFile::remove(fx.path);
        QFile::copy(QStringLiteral(DORVO_SAMPLES "/demo.dorvo"), fx.path);
        // A copy can take over read-only permissions from the samples directory. The tests post
        // into this file and then read it back, so the owner needs write access.
        QFile::setPermissions(fx.path, QFile::ReadOwner | QFile::WriteOwner);
        fx.file->openDataFile(fx.path, true);
        if (libraries) {
            const QString c = fx.dir.file(QStringLiteral("calibrations.xml"));
            const QString l = fx.dir.file(QStringLiteral("loadschedules.xml"));
            QFile::copy(QStringLiteral(DORVO_SAMPLES "/calibrations-sample.xml"), c);
            QFile::copy(QStringLiteral(DORVO_SAMPLES "/loadschedules-sample.xml"), l);
            // The library copies need write access for the same reason as the data file: some
            // tests edit and post library records.
            QFile::setPermissions(c, QFile::ReadOwner | QFile::WriteOwner);
            QFile::setPermissions(l, QFile::ReadOwner | QFile::WriteOwner);
            calibrations.open(c);
            loads.open(l);
        } else {
            // The file names match those of the other branch, but no sample has been copied to
            // them, so there is nothing to list or choose.
            calibrations.open(fx.dir.file(QStringLiteral("calibrations.xml")));
            loads.open(fx.dir.file(QStringLiteral("loadschedules.xml")));
        }
        // The panels come last, when the data file and the libraries are open. They share one
        // prompter, so a test finds the messages of the panels together in its errors and infos
        // lists, in the order they were raised.
        settings = std::make_unique<TFormSettings>(fx.data, &calibrations, &fx.prompter);
        measurements = std::make_unique<TFormMeasurements>(fx.data, &loads, &fx.prompter);
        summary = std::make_unique<TFormSummary>(fx.data, &fx.prompter);
    }

    // Makes a test of a wall current (the walls of the demo: 01E-0021, 01E-0022, 01E-0105, 01E-0106).
    void go(const QString &wall, const QString &test)
    {
        // Walls 01E-0105 and 01E-0106 match the prefix and go to the anchor project; any other
        // wall is looked up in the soil nail project. The project has to be right because the wall
        // is selected within it.
        const QString project = wall.startsWith(QLatin1String("01E-01")) ? kAnchorProject : kSoilNailProject;
        fx.select(project, wall);
        // An empty test name keeps the record that select() made current, which is how a wall
        // without tests is reached. A failing QVERIFY here returns from this helper and not from
        // the calling test, which runs on with the failure already recorded.
        if (!test.isEmpty())
            QVERIFY(t.locate({QStringLiteral("TestID")}, {test}));
    }

    // Values typed elsewhere, as one action.
    void set(const std::vector<std::pair<QString, QString>> &values)
    {
        // One edit and one post enclose the assignments, so fields that depend on one another are
        // posted together. They are applied in list order, so when a name occurs twice the later
        // value wins; keyboardPathTypesWholeTest() relies on that. With no active record nothing
        // is written and a default result is checked.
        const EditResult r = t.active() ? fx.data.commit([&] {
            t.edit();
            for (const auto &[name, value] : values)
                t.setString(name, value);
            t.post();
        }) : EditResult();
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    // Tests compare against this instead of the table in memory, which proves that a change was
    // posted and saved, not merely shown.
    QString onDisk(const QString &field) const
    {
        // The current record's value in the file on disk.
        const QStringList ids = fx.onDisk();
        // The test name alone is not enough: A_001 exists under both 01E-0021 and 01E-0022. The
        // key is therefore project, wall and test, for example 04-2A115/01E-0021/A_001.
        const QString me = t.asString(QStringLiteral("ProjectShortName")) + u'/' +
                           t.asString(QStringLiteral("WallID")) + u'/' + t.asString(QStringLiteral("TestID"));
        const int i = static_cast<int>(ids.indexOf(me));
        // The list of keys and the list of field values run in parallel, so the position found in
        // one is used in the other. The marker text keeps a record that is not in the file apart
        // from a field that is stored empty.
        return i < 0 ? QStringLiteral("<missing>") : fx.onDisk(field).at(i);
    }
};

// Types into an edit that has the focus and leaves it with Tab.
void typeAndLeave(QWidget *edit, const QString &text)
{
    // The focus event has to be delivered before the keys. Ctrl+A then selects the old text so
    // that typing replaces it, and Tab takes the focus away, which is the moment the edit hands
    // its text on.
    edit->setFocus();
    QApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents();
}

bool shown(QWidget *w, QWidget *root)
{
    // isVisible() is false for everything inside a window that has not been shown. isVisibleTo()
    // tells whether the widget would appear if root were shown, so most tests can check the layout
    // without opening a window.
    return w->isVisibleTo(root);
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which runs once per row.
// The slots build their own data objects, so an edit made in one row or test does not reach the
// next.
class TestPanels : public QObject {
    Q_OBJECT
private slots:
    void subjectChangeClearsTypeAndSchedule_data();
    void subjectChangeClearsTypeAndSchedule();
    void barDiameterNotInList();
    void equipmentHeaderByTestMethod_data();
    void equipmentHeaderByTestMethod();
    void emptyFileHidesPanels();
    void measurementsRowsFollowSchedule_data();
    void measurementsRowsFollowSchedule();
    void noteLabels();
    void movementEntry_data();
    void movementEntry();
    void leavingUnchangedEditKeepsStoredValue();
    void textThatIsNotANumberIsRefused();
    void enterAndEscape();
    void keyboardPathTypesWholeTest();
    void calibrationPickerCopiesLockedSheet();
    void emptyLibrariesSayHowToImport();
    void scheduleChooserFiltersAndCopies();
    void scheduleCopyCounts();
    void stationDialog_data();
    void stationDialog();
    void dateDialog();
    void summaryWordsAndColours_data();
    void summaryWordsAndColours();
    void summaryCommentsEnterMovesOn();
    void calibrationAge_data();
    void calibrationAge();
    void readOnlyDisablesEntry();
    void screenshots();
};

void TestPanels::subjectChangeClearsTypeAndSchedule_data()
{
    // The item is the index in the subject combo: 0 stores Soil Nail, 1 stores Ground Anchor. The
    // second row picks the subject the test already has and still expects the type and the
    // schedule name to be cleared.
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("soilNail");
    QTest::newRow("to ground anchor") << 1 << false;
    QTest::newRow("same subject again") << 0 << true;
}

void TestPanels::subjectChangeClearsTypeAndSchedule()
{
    QFETCH(int, item);
    QFETCH(bool, soilNail);
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_001"));
    TFormSettings &s = *p.settings;
    // The test must start with a type, or finding it empty afterwards would prove nothing.
    QVERIFY(!s.ComboBoxTestTypeSN->currentText().isEmpty());
    s.ComboBoxTestSubject->setCurrentIndex(item);
    // setCurrentIndex() called from code does not emit activated(), which Qt reserves for a choice
    // by the user. Emitting it by hand runs the same path as a click in the list.
    emit s.ComboBoxTestSubject->activated(item);
    QCOMPARE(p.onDisk(QStringLiteral("TestSubject")), soilNail ? QStringLiteral("Soil Nail") : QStringLiteral("Ground Anchor"));
    QCOMPARE(p.onDisk(QStringLiteral("TestType")), QString());
    QCOMPARE(p.onDisk(QStringLiteral("LoadScheduleName")), QString());
    QCOMPARE(p.onDisk(QStringLiteral("LoadScheduleSource")), QString());
    // The copied schedule values stay until another schedule is chosen.
    QCOMPARE(p.onDisk(QStringLiteral("LoadScheduleLoadCount")), QStringLiteral("10"));
    // The group boxes and the type combos of the two subjects exist side by side, and one of each
    // pair is hidden. Both members of a pair are checked, since showing both or neither would also
    // be wrong.
    QCOMPARE(shown(s.GroupBoxSoilNail, s.PanelSettings), soilNail);
    QCOMPARE(shown(s.GroupBoxGroundAnchor, s.PanelSettings), !soilNail);
    QCOMPARE(shown(s.ComboBoxTestTypeSN, s.PanelSettings), soilNail);
    QCOMPARE(shown(s.ComboBoxTestTypeGA, s.PanelSettings), !soilNail);
    // Both combos are checked, including the hidden one, so that an old choice cannot reappear
    // when the subject is switched back.
    QCOMPARE(s.ComboBoxTestTypeSN->currentIndex(), -1);
    QCOMPARE(s.ComboBoxTestTypeGA->currentIndex(), -1);
    QCOMPARE(s.PageControlSettings->tabText(1), soilNail ? QStringLiteral("Construction and Soil Nail Data")
                                                         : QStringLiteral("Construction and Ground Anchor Data"));
    // Without a type the measurements and the summary have nothing to show.
    QVERIFY(p.measurements->PanelMeasurements->isHidden());
    // The view menu goes with its panel; otherwise it would offer view commands for a panel that
    // is not there.
    QVERIFY(!p.measurements->view.MenuItemView->menuAction()->isVisible());
    QVERIFY(p.summary->PanelSummary->isHidden());
}

void TestPanels::barDiameterNotInList()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    // The stored diameter is in the list at first, so the index of -1 below comes from the new
    // text and not from a combo that was empty all along.
    QVERIFY(p.settings->ComboBoxSoilNailBar->currentIndex() >= 0);
    p.set({{QStringLiteral("SoilNailBarDiameter"), QStringLiteral("0.9 in bar")}});
    QCOMPARE(p.settings->ComboBoxSoilNailBar->currentIndex(), -1);
    QCOMPARE(p.settings->ComboBoxSoilNailBar->currentText(), QString());
    // The combo now shows an empty text while the record still holds one. Refreshing must read
    // from the record and not write the combo's empty text back, or a diameter from another source
    // would be lost by just looking at it.
    p.settings->refresh();
    QCOMPARE(p.onDisk(QStringLiteral("SoilNailBarDiameter")), QStringLiteral("0.9 in bar"));
    // Choosing an item stores the whole item text.
    p.settings->ComboBoxSoilNailBar->setCurrentIndex(8);
    emit p.settings->ComboBoxSoilNailBar->activated(8);
    // The item at index 8 is stored as its complete text, neither as the index nor as the number
    // 1.693 by itself.
    QCOMPARE(p.onDisk(QStringLiteral("SoilNailBarDiameter")), QStringLiteral("1.693 inches - #14"));
}

void TestPanels::equipmentHeaderByTestMethod_data()
{
    // The rows store the same two numbers, 1000 in EquipmentX01 and 13.01 in EquipmentY101, and
    // differ in how these are shown. Pressures appear as whole numbers and forces with two
    // decimals, so exchanging the axes turns 1000 into 1000.00 and 13.01 into 13.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("headerX");
    QTest::addColumn<QString>("x01");
    QTest::addColumn<QString>("y101");
    QTest::newRow("force of pressure") << kRamForceOfGaugePressure << QStringLiteral("Gauge\nPressure\npsi")
                                       << QStringLiteral("1000") << QStringLiteral("13.01");
    QTest::newRow("pressure of force") << kGaugePressureOfRamForce << QStringLiteral("Ram\nForce\nkips")
                                       << QStringLiteral("1000.00") << QStringLiteral("13");
    // A method that is neither of the two known texts gets no column header, but its numbers are
    // formatted as in the first row.
    QTest::newRow("other") << QStringLiteral("By hand") << QString() << QStringLiteral("1000")
                           << QStringLiteral("13.01");
}

void TestPanels::equipmentHeaderByTestMethod()
{
    QFETCH(QString, method);
    QFETCH(QString, headerX);
    QFETCH(QString, x01);
    QFETCH(QString, y101);
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_001"));
    // The method and both readings are set in one action, so the texts read below belong to this
    // method and these values together.
    p.set({{QStringLiteral("EquipmentTestMethod"), method},
           {QStringLiteral("EquipmentX01"), QStringLiteral("1000")},
           {QStringLiteral("EquipmentY101"), QStringLiteral("13.01")}});
    TFormSettings &s = *p.settings;
    // An empty expected header means that the whole header panel is hidden, so there is no label
    // text to compare.
    QCOMPARE(shown(s.PanelDataHeader, s.TabSheetReadings), !headerX.isEmpty());
    if (!headerX.isEmpty())
        QCOMPARE(s.LabelHeaderX->text(), headerX);
    const QList<TDBText *> texts = s.TabSheetReadings->findChildren<TDBText *>();
    auto textOf = [&](const QString &field) {
        // The text widgets are found by the field they are bound to instead of by widget name. If
        // no widget shows the field, the marker text makes the comparison fail with a readable
        // reason.
        const int f = p.t.fieldIndex(field);
        for (TDBText *t : texts)
            if (t->field() == f)
                return t->text();
        return QStringLiteral("<none>");
    };
    QCOMPARE(textOf(QStringLiteral("EquipmentX01")), x01);
    QCOMPARE(textOf(QStringLiteral("EquipmentY101")), y101);
}

void TestPanels::emptyFileHidesPanels()
{
    Panels p;
    p.fx.file->closeFile();
    // The settings panel is refreshed by hand here. The other two get no such call and are
    // expected to be hidden as a result of closing the file.
    p.settings->refresh();
    QVERIFY(p.settings->PanelSettings->isHidden());
    QVERIFY(!p.settings->view.MenuItemView->menuAction()->isVisible());
    QVERIFY(p.measurements->PanelMeasurements->isHidden());
    QVERIFY(p.summary->PanelSummary->isHidden());
    // A wall without tests: its placeholder has no subject.
    Panels q;
    q.go(QStringLiteral("01E-0106"), QString());
    // The settings stay visible for the placeholder because this is where a subject can be chosen.
    // The measurements depend on a subject and a type, so they stay hidden.
    QVERIFY(!q.settings->PanelSettings->isHidden());
    QVERIFY(q.measurements->PanelMeasurements->isHidden());
}

void TestPanels::measurementsRowsFollowSchedule_data()
{
    QTest::addColumn<QString>("loadCount");
    QTest::addColumn<QString>("creep1Count");
    QTest::addColumn<int>("loadRows");
    QTest::addColumn<int>("creepRows");
    QTest::newRow("nine steps") << QStringLiteral("9") << QStringLiteral("6") << 9 << 6;
    QTest::newRow("creep hold without readings") << QStringLiteral("8") << QStringLiteral("0") << 8 << 0;
    // Counts above the number of rows in the panel are cut to 21 load rows and 16 creep rows; used
    // directly they would run past the widget arrays. Negative counts, in the next row, show no
    // rows at all.
    QTest::newRow("counts beyond the rows") << QStringLiteral("30") << QStringLiteral("40") << 21 << 16;
    QTest::newRow("negative counts") << QStringLiteral("-3") << QStringLiteral("-1") << 0 << 0;
}

void TestPanels::measurementsRowsFollowSchedule()
{
    QFETCH(QString, loadCount);
    QFETCH(QString, creep1Count);
    QFETCH(int, loadRows);
    QFETCH(int, creepRows);
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    // The counts are written straight to the record instead of being copied from a library
    // schedule, which makes values possible that a count of real steps would not give.
    p.set({{QStringLiteral("LoadScheduleLoadCount"), loadCount},
           {QStringLiteral("LoadScheduleCreep1Count"), creep1Count}});
    TFormMeasurements &m = *p.measurements;
    // The widget arrays are used from index 1 to match the row numbers in the field names. The
    // cast keeps the comparison between two signed numbers.
    for (size_t i = 1; i <= 21; ++i) {
        QCOMPARE(shown(m.DM[i], m.PanelMeasurements), int(i) <= loadRows);
        QCOMPARE(shown(m.DA[i], m.PanelMeasurements), int(i) <= loadRows);
        QVERIFY(shown(m.DL[i], m.PanelMeasurements)); // the other columns stay
    }
    // With a count of 6 the creep rows 1 to 6 are shown and 7 to 16 are hidden. The movement and
    // time cells of a row have to agree, so both are checked.
    for (size_t i = 1; i <= 16; ++i) {
        QCOMPARE(shown(m.CM[1][i], m.PanelMeasurements), int(i) <= creepRows);
        QCOMPARE(shown(m.CT[1][i], m.PanelMeasurements), int(i) <= creepRows);
    }
    // Without a schedule only the load schedule line is left.
    p.set({{QStringLiteral("LoadScheduleName"), QString()}});
    QVERIFY(shown(m.PanelLoadSchedule, m.PanelMeasurements));
    QVERIFY(!shown(m.PanelLoadTest, m.PanelMeasurements));
    QVERIFY(!shown(m.PanelCreepTest, m.PanelMeasurements));
    // The summary needs a schedule as well as a type, so clearing the schedule name is enough to
    // hide it.
    QVERIFY(p.summary->PanelSummary->isHidden());
}

void TestPanels::noteLabels()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_001"));
    // A note field holds the two-digit number of the load row it refers to: 07 puts the letter a
    // on row 7 and 09 puts c on row 9. Note B is left empty, so no row gets its letter.
    p.set({{QStringLiteral("LoadScheduleNoteA"), QStringLiteral("07")},
           {QStringLiteral("LoadScheduleNoteB"), QString()},
           {QStringLiteral("LoadScheduleNoteC"), QStringLiteral("09")},
           {QStringLiteral("LoadScheduleLoadIncrement01"), QStringLiteral("AL")},
           {QStringLiteral("LoadScheduleLoadIncrement07"), QStringLiteral("1.50")},
           {QStringLiteral("LoadScheduleLoadIncrement09"), QStringLiteral("2.00")},
           {QStringLiteral("LoadScheduleAlignmentLoad"), QStringLiteral("0.10")}});
    TFormMeasurements &m = *p.measurements;
    // Row 1 carries AL, the alignment load, which is not a multiple of the test load and therefore
    // gets no T.
    QCOMPARE(m.LabelType[1]->text(), QString());
    QCOMPARE(m.LabelType[7]->text(), QStringLiteral("T a"));
    QCOMPARE(m.LabelType[9]->text(), QStringLiteral("T c"));
    // Row 8 has no note, so its label is the T and the blank with no letter after it. The blank is
    // part of the text and has to match.
    QCOMPARE(m.LabelType[8]->text(), QStringLiteral("T "));
    // The footnote for b is still written although no row refers to it; an empty note field
    // affects the row letters and not the footnotes.
    QCOMPARE(m.LabelNoteBSN->text(), QStringLiteral("b  Acceptance test for verification test"));
    QCOMPARE(m.LabelNoteCSN->text(), QStringLiteral("c  Maximum test load for verification test"));
    QCOMPARE(m.LabelNoteALSN->text(), QStringLiteral("AL = Alignment load = 0.10 T"));
    QVERIFY(shown(m.PanelLoadTestNotesSN, m.PanelMeasurements));
    QVERIFY(!shown(m.PanelLoadTestNotesGA, m.PanelMeasurements));

    // The same panel object is reused after moving to an anchor test, so this also checks that the
    // soil nail notes and labels are replaced and do not linger.
    p.go(QStringLiteral("01E-0105"), QStringLiteral("A_002"));
    QVERIFY(shown(m.PanelLoadTestNotesGA, m.PanelMeasurements));
    QVERIFY(!shown(m.PanelLoadTestNotesSN, m.PanelMeasurements));
    // The alignment load of this record comes from the demo and is not set here, so only the fixed
    // text around the number is compared.
    QVERIFY(m.LabelNoteALGA->text().startsWith(QLatin1String("AL = Alignment load = ")));
    QVERIFY(m.LabelNoteALGA->text().endsWith(QLatin1String(" PTL")));
    QVERIFY(m.LabelType[2]->text().startsWith(QLatin1String("PTL ")));
}

void TestPanels::movementEntry_data()
{
    // Stored values are in inches in either unit. Each row follows one entry from the typed keys
    // through the stored text to what the edit shows once it has been left; 125 typed as thou is
    // stored as 0.125 and shown as 125 again.
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("stored");
    QTest::newRow("thou") << true << QStringLiteral("125") << QStringLiteral("125") << QStringLiteral("0.125");
    // Thou with a fraction keep it: dropping the point would store ten times the reading.
    QTest::newRow("thou takes the point") << true << QStringLiteral("1.5") << QStringLiteral("2")
                                          << QStringLiteral("0.0015");
    // The stored text keeps the digits as typed, while the display pads to three decimals: 0.25 on
    // disk, 0.250 in the edit.
    QTest::newRow("inches") << false << QStringLiteral("0.25") << QStringLiteral("0.250") << QStringLiteral("0.25");
    // Characters that are not accepted are dropped one by one as they are typed, and the rest goes
    // in. So -0.5 becomes 0.5, and 1x2 in the next row becomes 12, without a message.
    QTest::newRow("no minus") << false << QStringLiteral("-0.5") << QStringLiteral("0.500") << QStringLiteral("0.5");
    QTest::newRow("letters") << false << QStringLiteral("1x2") << QStringLiteral("12.000") << QStringLiteral("12");
    // An emptied edit stores an empty value, which means no reading. It must not turn into 0,
    // which would be a measured movement.
    QTest::newRow("empty clears") << false << QString() << QString() << QString();
}

void TestPanels::movementEntry()
{
    QFETCH(bool, thou);
    QFETCH(QString, typed);
    QFETCH(QString, shownText);
    QFETCH(QString, stored);
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    p.fx.data.setThou(thou);
    // setThou() changes the unit in the data module; the panel redraws its labels and numbers when
    // unitChanged() is called, so the call has to follow.
    p.measurements->unitChanged();
    QCOMPARE(p.measurements->LabelMovement[1]->text().endsWith(thou ? QLatin1String("thou") : QLatin1String("inches")),
             true);
    // Setting the focus takes effect only in the active window, so the panel has to be shown and
    // activated before any test that types.
    QVERIFY(showActive(p.measurements.get()));
    // The schedule of this test has 8 steps, so row 5 is visible and can take the focus.
    TDBEdit *dm = p.measurements->DM[5];
    dm->setFocus();
    QApplication::processEvents();
    QTest::keyClick(dm, Qt::Key_A, Qt::ControlModifier);
    // keyClicks() with an empty text sends no keys and would leave the selected old reading in
    // place. Backspace deletes the selection.
    if (typed.isEmpty())
        QTest::keyClick(dm, Qt::Key_Backspace);
    else
        QTest::keyClicks(dm, typed);
    QTest::keyClick(dm, Qt::Key_Tab);
    QApplication::processEvents();
    QCOMPARE(p.onDisk(QStringLiteral("MeasurementLoad05")), stored);
    QCOMPARE(dm->text(), shownText);
    // Dropped characters are not errors: the filter works while typing, and what is left in these
    // rows is a valid number or empty.
    QVERIFY(p.fx.prompter.errors.isEmpty());
}

void TestPanels::leavingUnchangedEditKeepsStoredValue()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    // Both values have more decimals than their edits show. Writing the displayed text back on
    // leaving would turn 0.0126 into 0.013, so the stored value would lose digits just because
    // somebody passed through the edit.
    p.set({{QStringLiteral("MeasurementLoad05"), QStringLiteral("0.0126")},
           {QStringLiteral("TestElevation"), QStringLiteral("101.126")}});
    QVERIFY(showActive(p.measurements.get()));
    TDBEdit *dm = p.measurements->DM[5];
    QCOMPARE(dm->text(), QStringLiteral("0.013"));
    dm->setFocus();
    QApplication::processEvents();
    QTest::keyClick(dm, Qt::Key_Tab);
    QVERIFY(showActive(p.settings.get()));
    p.settings->DBEditTestElevation->setFocus();
    // The movement edit is left with Tab and the elevation with Enter. Neither way out may store
    // text that the user did not change.
    QTest::keyClick(p.settings->DBEditTestElevation, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(p.onDisk(QStringLiteral("MeasurementLoad05")), QStringLiteral("0.0126"));
    QCOMPARE(p.onDisk(QStringLiteral("TestElevation")), QStringLiteral("101.126"));
}

void TestPanels::textThatIsNotANumberIsRefused()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    // A known value is stored first, so that the refusal can be shown to leave it alone.
    p.set({{QStringLiteral("TestElevation"), QStringLiteral("250.5")}});
    QVERIFY(showActive(p.settings.get()));
    // The filter looks at single characters and lets more than one point through. The text 1.2.3
    // therefore gets into the edit and is refused when it is converted to a number on leaving.
    typeAndLeave(p.settings->DBEditTestElevation, QStringLiteral("1.2.3"));
    QCOMPARE(p.fx.prompter.errors.size(), 1);
    QVERIFY(p.fx.prompter.errors.first().contains(QLatin1String("Elevation")));
    QCOMPARE(p.onDisk(QStringLiteral("TestElevation")), QStringLiteral("250.5"));
    // A refused value must not leave the table in edit state, or the next action would find a
    // half-finished edit.
    QCOMPARE(p.t.state(), Table::State::Browse);
    // The edit falls back to the stored 250.5, formatted with the two decimals of this field.
    QCOMPARE(p.settings->DBEditTestElevation->text(), QStringLiteral("250.50"));
    // The filters: letters and minus never reach the PTL edit; a second point does.
    p.go(QStringLiteral("01E-0105"), QStringLiteral("A_002"));
    TDBEdit *ftl = p.settings->DBEditFTL;
    QVERIFY(!ftl->accepts(u'-'));
    QVERIFY(!ftl->accepts(u'x'));
    QVERIFY(ftl->accepts(u'.'));
    // The skew edit takes no decimal point, unlike the PTL edit. The name edit in the next line
    // has letters accepted, so the number filter does not apply to text fields.
    QVERIFY(!p.settings->DBEditSkew->accepts(u'.'));
    QVERIFY(p.settings->DBEditTestFirstName->accepts(u'x'));
}

void TestPanels::enterAndEscape()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    QVERIFY(showActive(p.settings.get()));
    TFormSettings &s = *p.settings;
    // The demo's name is read from disk and not written out here, so the test does not depend on
    // who is entered in the file.
    const QString before = p.onDisk(QStringLiteral("TestFirstName"));
    s.DBEditTestFirstName->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(s.DBEditTestFirstName, QStringLiteral("Zed"));
    // Escape throws away the typed letters and restores the stored name while the focus stays in
    // the edit, which lets the next keys go to the same place.
    QTest::keyClick(s.DBEditTestFirstName, Qt::Key_Escape);
    QCOMPARE(s.DBEditTestFirstName->text(), before.trimmed());
    QTest::keyClick(s.DBEditTestFirstName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(s.DBEditTestFirstName, QStringLiteral("Rosa"));
    QTest::keyClick(s.DBEditTestFirstName, Qt::Key_Return);
    // Enter in the settings panel posts at once and moves on.
    QCOMPARE(p.onDisk(QStringLiteral("TestFirstName")), QStringLiteral("Rosa"));
    QCOMPARE(QApplication::focusWidget(), s.DBEditTestLastName);

    QVERIFY(showActive(p.measurements.get()));
    TFormMeasurements &m = *p.measurements;
    // Row 8 is the last movement edit in use. Enter has to skip the hidden rows 9 to 21 instead of
    // stopping at the next one in number.
    m.DM[8]->setFocus();
    QApplication::processEvents();
    QTest::keyClick(m.DM[8], Qt::Key_Return);
    // Row 9 and later have no movement edit with a schedule of 8 steps: the failure pressure is next.
    QCOMPARE(QApplication::focusWidget(), m.DGFL);
    // The failure pressure is stored with its fraction: the point is not dropped.
    QTest::keyClicks(m.DGFL, QStringLiteral("1.5"));
    // This is checked before the edit is left, so it shows what the key filter let in; the value
    // on disk is compared after Enter.
    QCOMPARE(m.DGFL->text(), QStringLiteral("1.5"));
    QTest::keyClick(m.DGFL, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), m.CM[1][1]);
    QCOMPARE(p.onDisk(QStringLiteral("MeasurementLoadFailurePressure")), QStringLiteral("1.5"));
}

void TestPanels::keyboardPathTypesWholeTest()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    // A fresh copy of the test without readings, on its own wall record.
    std::vector<std::pair<QString, QString>> clear;
    // The list empties 21 load readings and twice 16 creep readings. It covers every row and not
    // just the rows in use, so no old reading is left to mislead the search for the first empty
    // edit.
    for (int i = 1; i <= 21; ++i)
        clear.emplace_back(familyName(QStringLiteral("MeasurementLoad"), i), QString());
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            clear.emplace_back(familyName(QStringLiteral("MeasurementCreep") + QString::number(h), i), QString());
    // Rows 1 and 2 are already in the list with an empty value. These later entries overwrite
    // them, because set() applies the pairs in order.
    clear.emplace_back(QStringLiteral("MeasurementLoad01"), QStringLiteral("0"));
    clear.emplace_back(QStringLiteral("MeasurementLoad02"), QStringLiteral("0.01"));
    p.set(clear);
    TFormMeasurements &m = *p.measurements;
    QVERIFY(showActive(&m));
    m.focusFirstEdit();
    QApplication::processEvents();
    // focusFirstEdit() goes to the first empty reading. Rows 1 and 2 are filled, so it lands on
    // row 3.
    QCOMPARE(QApplication::focusWidget(), m.DM[3]);
    // Load steps 3..8, the failure pressure left empty, then creep hold 1 (6) and 2 (4), in thou.
    p.fx.data.setThou(true);
    m.unitChanged();
    // The list holds 17 entries in the order in which Enter is expected to travel: 6 load steps
    // (60, 80 up to 160), one empty text for the failure pressure, then 201 to 206 and 301 to 304.
    QStringList typed;
    for (int i = 3; i <= 8; ++i)
        typed << QString::number(i * 20);
    // An empty entry types nothing, so Enter passes over the failure pressure and leaves it empty.
    typed << QString();
    for (int i = 1; i <= 6; ++i)
        typed << QString::number(200 + i);
    for (int i = 1; i <= 4; ++i)
        typed << QString::number(300 + i);
    for (const QString &value : typed) {
        // The value goes to whichever widget has the focus instead of to a named edit. A wrong
        // step in the path would put this value and those after it in the wrong fields, which the
        // checks on disk below would show.
        QWidget *w = QApplication::focusWidget();
        QVERIFY(w);
        QTest::keyClicks(w, value);
        QTest::keyClick(w, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The typed thou come back in inches: step 3 is 60 thou, stored as 0.06, and the first reading
    // of creep hold 1 is 201 thou, stored as 0.201. The expected text is made by floatToText(), so
    // its form does not have to be repeated here.
    for (int i = 3; i <= 8; ++i)
        QCOMPARE(p.onDisk(familyName(QStringLiteral("MeasurementLoad"), i)), floatToText(i * 20 / 1000.0));
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(p.onDisk(familyName(QStringLiteral("MeasurementCreep1"), i)), floatToText((200 + i) / 1000.0));
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(p.onDisk(familyName(QStringLiteral("MeasurementCreep2"), i)), floatToText((300 + i) / 1000.0));
    QCOMPARE(p.onDisk(QStringLiteral("MeasurementLoadFailurePressure")), QString());
    // All filled: the path starts at DM01 again.
    m.focusFirstEdit();
    // The failure pressure is still empty but does not count as a missing reading; otherwise the
    // focus would go there.
    QCOMPARE(QApplication::focusWidget(), m.DM[1]);
    // The summary follows the new readings.
    QVERIFY2(!p.summary->DM[1]->text().isEmpty(), qPrintable(p.summary->DBTextPulloutError->text()));
}

void TestPanels::calibrationPickerCopiesLockedSheet()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    TFormSettingsCalibration *picker = p.settings->calibrationDialog();
    QVERIFY(picker);
    // prepare() filters the library and fills the grid. The tests call it and the OK handler
    // directly, so no dialog has to be run.
    picker->prepare();
    // The library holds three sheets, and the filter leaves one of them out.
    QCOMPARE(picker->DBGridCalibrations->rowCount(), 2);
    QCOMPARE(picker->DBGridCalibrations->item(0, 0)->text(), QStringLiteral("Ram 100T HR-10010 / Gauge G-4471"));
    QCOMPARE(picker->DBGridCalibrations->item(1, 0)->text(), QStringLiteral("Ram 60T HR-6010 / Gauge G-2553"));
    QCOMPARE(picker->DBGridCalibrations->item(1, 1)->text(), QStringLiteral("03/12/2024"));
    picker->DBGridCalibrations->selectRow(1);
    // The handler returns true when the selected sheet was copied into the current test. It also
    // lifts the filter, as the record count in the next line shows.
    QVERIFY(picker->ButtonOKClick());
    QCOMPARE(p.calibrations.ClientDataSetCalibrations.recordCount(), 3); // the filter is off again
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentCalibrationID")), QStringLiteral("Ram 60T HR-6010 / Gauge G-2553"));
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentCalibrationDate")), QStringLiteral("03/12/2024"));
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentTestMethod")), kRamForceOfGaugePressure);
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentSlopeForce")), QStringLiteral("0.01254"));
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentY309")), QStringLiteral("113.36"));
    // Rows that the sheet does not use end up empty in the test as well.
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentX11")), QString());
    // Averages and the pressure line are the sheet's derived values.
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentYAverage01")).toDouble(), (13.01 + 13.04 + 12.84) / 3);
    // The sheet gives force as a line over pressure, and turning the line round gives the
    // reciprocal slope: 1 / 0.01254 is about 79.745. It is compared with a tolerance because the
    // value has been through text.
    QVERIFY(qAbs(p.onDisk(QStringLiteral("EquipmentSlopePressure")).toDouble() - 1 / 0.01254) < 1e-6);
    QCOMPARE(p.settings->DBTextDataSheet->text(), QStringLiteral("Ram 60T HR-6010 / Gauge G-2553"));

    // A sheet without a force line leaves the pressure line empty.
    Table &lib = p.calibrations.ClientDataSetCalibrations;
    QVERIFY(p.calibrations.findCalibrationID(QStringLiteral("Ram 100T HR-10010 / Gauge G-4471")));
    // The lookup above has made the sheet the current record of the library, and the edit applies
    // to that record.
    lib.edit();
    lib.clear(lib.fieldIndex(QStringLiteral("SlopeForce")));
    lib.post();
    // The first OK lifted the filter, and the library has changed since, so the picker has to be
    // prepared again before a row is selected.
    picker->prepare();
    picker->DBGridCalibrations->selectRow(0);
    QVERIFY(picker->ButtonOKClick());
    // The test still holds 0.01254 from the first sheet. Copying has to overwrite it with an empty
    // value, and the pressure line must be emptied too, since no slope is left to take the
    // reciprocal of. Keeping the old numbers would mix two sheets.
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentSlopeForce")), QString());
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentSlopePressure")), QString());
    QCOMPARE(p.onDisk(QStringLiteral("EquipmentInterceptPressure")), QString());
}

void TestPanels::emptyLibrariesSayHowToImport()
{
    // The sample libraries are left out, so both buttons find nothing to choose from.
    Panels p(false);
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    p.settings->ButtonEquipmentIdentification->click();
    p.measurements->ButtonLoadScheduleName->click();
    // One message for each button, in the order of the clicks; the indexes below depend on that
    // order.
    QCOMPARE(p.fx.prompter.infos.size(), 2);
    QVERIFY(p.fx.prompter.infos[0].contains(QLatin1String("calibration library")));
    QVERIFY(p.fx.prompter.infos[0].contains(QLatin1String("Import Data Sheets")));
    QVERIFY(p.fx.prompter.infos[1].contains(QLatin1String("load schedule library")));
    QVERIFY(p.fx.prompter.infos[1].contains(QLatin1String("Import Load Schedules")));
    // With an editor the button opens it instead.
    int opened = 0;
    // Once an editor callback is set, the button calls it even though the library is still empty.
    // The number of messages therefore stays at 2.
    p.settings->setCalibrationEditor([&] { ++opened; });
    p.settings->ButtonEquipmentIdentification->click();
    QCOMPARE(opened, 1);
    QCOMPARE(p.fx.prompter.infos.size(), 2);
}

void TestPanels::scheduleChooserFiltersAndCopies()
{
    Panels p;
    // A subject with an apostrophe (from an imported file) selects only its own schedules.
    Table &lib = p.loads.ClientDataSetLoads;
    // The first record of the library is changed, and the last part of this test goes back to it
    // with first() to read its type.
    lib.first();
    lib.edit();
    lib.setString(QStringLiteral("Subject"), QStringLiteral("O'Nail"));
    lib.post();
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    TFormMeasurementsLoadSchedule *chooser = p.measurements->chooser();
    chooser->prepare();
    QCOMPARE(chooser->windowTitle(), QStringLiteral("Load Schedules Available for Soil Nail Proof Tests"));
    // Of the four schedules in the library one fits both the subject and the type of the current
    // test.
    QCOMPARE(chooser->DBGridSchedules->rowCount(), 1);
    QCOMPARE(chooser->DBGridSchedules->item(0, 1)->text(), QStringLiteral("Soil Nail Proof 1.50 T"));
    QVERIFY(chooser->ButtonOKClick());
    QCOMPARE(p.onDisk(QStringLiteral("LoadScheduleName")), QStringLiteral("Soil Nail Proof 1.50 T"));
    QCOMPARE(p.onDisk(QStringLiteral("LoadScheduleSource")), QStringLiteral("Belmarch Std Specs"));
    // finish() ends the use of the filtered library. Without the filter the count is back at four
    // records.
    chooser->finish();
    QCOMPARE(lib.recordCount(), 4);

    lib.first();
    const QString type = lib.asString(QStringLiteral("Type"));
    // The type is taken from the changed schedule itself, so the test record matches that schedule
    // in both fields the chooser filters by.
    p.set({{QStringLiteral("TestSubject"), QStringLiteral("O'Nail")}, {QStringLiteral("TestType"), type}});
    chooser->prepare();
    QCOMPARE(chooser->DBGridSchedules->rowCount(), 1);
    // With the filter on, the current library record is the one match, so its fields can be read
    // directly from the table.
    QCOMPARE(lib.asString(QStringLiteral("Subject")), QStringLiteral("O'Nail"));
    QCOMPARE(lib.asString(QStringLiteral("Type")), type);
    chooser->finish();
}

void TestPanels::scheduleCopyCounts()
{
    // Increments AL, 0.25 .. 1.50, AL; creep-1 times 1, 2, 3, 5, 6 ending at 10; no creep-2 times.
    TDataModuleLoads loads;
    UserDir dir;
    // The file does not exist yet, so the library starts empty and the schedule built below is its
    // only record.
    loads.open(dir.file(QStringLiteral("loadschedules.xml")));
    Table &lib = loads.ClientDataSetLoads;
    lib.append();
    lib.setString(QStringLiteral("Name"), QStringLiteral("Gap"));
    const QStringList incs{QStringLiteral("AL"), QStringLiteral("0.25"), QStringLiteral("0.50"), QStringLiteral("0.75"),
                           QStringLiteral("1.00"), QStringLiteral("1.25"), QStringLiteral("1.50"), QStringLiteral("AL")};
    // List positions start at 0 and field numbers at 1. The eight increments go to LoadIncrement01
    // to LoadIncrement08.
    for (int i = 0; i < incs.size(); ++i)
        lib.setString(familyName(QStringLiteral("LoadIncrement"), i + 1), incs[i]);
    const QStringList times{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5"),
                            QStringLiteral("6")};
    for (int i = 0; i < times.size(); ++i)
        lib.setString(familyName(QStringLiteral("Creep1Time"), i + 1), times[i]);
    lib.setString(QStringLiteral("AcceptCreep1TimeEnd"), QStringLiteral("10"));
    // Number 10 is filled while number 9 stays empty. The gap must end the count of steps,
    // although the value behind it is still copied.
    lib.setString(familyName(QStringLiteral("LoadIncrement"), 10), QStringLiteral("1.75"));
    lib.post();

    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    addTest(t, QStringLiteral("04-1A234"), QStringLiteral("53E-0012"), QStringLiteral("A_001"));
    t.edit();
    // Two values are placed in the test before copying: a reading, which has to survive, and an
    // old creep time, which has to be replaced by the empty one of the schedule.
    t.setString(QStringLiteral("MeasurementLoad03"), QStringLiteral("0.1"));
    t.setString(QStringLiteral("LoadScheduleCreep2Time05"), QStringLiteral("9"));
    // copyLoadSchedule() writes into the record that is being edited, so the caller puts it
    // between edit() and post().
    copyLoadSchedule(lib.currentRecord(), t);
    t.post();
    // The count runs up to the first empty increment, number 9, and includes both AL steps: 8.
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleLoadCount")), QStringLiteral("8"));
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleLoadIncrement10")), QStringLiteral("1.75"));
    // The five listed times are followed by the end time of the hold. That gives six readings,
    // with 10 in the sixth place.
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleCreep1Count")), QStringLiteral("6"));
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleCreep1Time06")), QStringLiteral("10"));
    // Without any times the place for the end time is still counted, so the count is 1 and that
    // time is empty.
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleCreep2Count")), QStringLiteral("1"));
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleCreep2Time01")), QString());
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleCreep2Time05")), QString());
    QCOMPARE(t.asString(QStringLiteral("MeasurementLoad03")), QStringLiteral("0.1"));

    // An increment gap ends the count; a full list of creep times keeps 16.
    lib.edit();
    // Clearing increment 5 leaves 1 to 4 in an unbroken run, so the count drops from 8 to 4 even
    // though increments 6 to 8 are still filled.
    lib.clear(lib.fieldIndex(familyName(QStringLiteral("LoadIncrement"), 5)));
    for (int i = 1; i <= 16; ++i)
        lib.setString(familyName(QStringLiteral("Creep2Time"), i), QString::number(i));
    // Sixteen times already take up the available places, so the end time of 60 has nowhere to go.
    // The last time stays 16 and the count stays 16.
    lib.setString(QStringLiteral("AcceptCreep2TimeEnd"), QStringLiteral("60"));
    lib.post();
    t.edit();
    copyLoadSchedule(lib.currentRecord(), t);
    t.post();
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleLoadCount")), QStringLiteral("4"));
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleCreep2Count")), QStringLiteral("16"));
    QCOMPARE(t.asString(QStringLiteral("LoadScheduleCreep2Time16")), QStringLiteral("16"));
}

void TestPanels::stationDialog_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::addColumn<int>("framed");     // 1 or 2: the edit framed and focused
    QTest::newRow("123 and 45.67") << QStringLiteral("123") << QStringLiteral("45.67") << QStringLiteral("123+45.67") << 0;
    QTest::newRow("zeros") << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0+00.00") << 0;
    // Leading zeros are dropped from the hundreds, and the feet are brought to two digits and two
    // decimals: 007 and 5 become 7+05.00.
    QTest::newRow("short parts") << QStringLiteral("007") << QStringLiteral("5") << QStringLiteral("7+05.00") << 0;
    QTest::newRow("half") << QStringLiteral("12") << QStringLiteral("5.5") << QStringLiteral("12+05.50") << 0;
    QTest::newRow("no feet") << QStringLiteral("12") << QString() << QString() << 2;
    QTest::newRow("no hundreds") << QString() << QStringLiteral("5") << QString() << 1;
    // The part after the plus has to stay below 100, because a full hundred belongs in the first
    // part. 150 is refused and not carried over into 13+50.
    QTest::newRow("feet of a hundred and more") << QStringLiteral("12") << QStringLiteral("150") << QString() << 2;
    QTest::newRow("feet not a number") << QStringLiteral("12") << QStringLiteral("1.2.3") << QString() << 2;
}

void TestPanels::stationDialog()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, stored);
    QFETCH(int, framed);
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    // A known station is stored first, to check how it is split into the two edits and that a
    // refusal leaves it unchanged.
    p.set({{QStringLiteral("TestStation"), QStringLiteral("5+10.00")}});
    TFormSettingsStation *d = p.settings->stationDialog();
    d->prepare();
    QCOMPARE(d->EditStation1->text(), QStringLiteral("5"));
    QCOMPARE(d->EditStation2->text(), QStringLiteral("10.00"));
    QVERIFY(showActive(d));
    // setText() does not pass through the keyboard, so a text like 1.2.3 reaches the check in the
    // OK handler whatever the edit would accept while typing.
    d->EditStation1->setText(first);
    d->EditStation2->setText(second);
    const bool ok = d->ButtonOKClick();
    QCOMPARE(ok, !stored.isEmpty());
    if (ok) {
        QCOMPARE(p.onDisk(QStringLiteral("TestStation")), stored);
        // Reopened, the dialog shows the two parts.
        d->prepare();
        // The stored text is split again on reopening, and joining the two parts with a plus must
        // give back exactly what was stored.
        QCOMPARE(d->EditStation1->text() + u'+' + d->EditStation2->text(), stored);
        QVERIFY(p.fx.prompter.infos.isEmpty());
    } else {
        QCOMPARE(p.onDisk(QStringLiteral("TestStation")), QStringLiteral("5+10.00"));
        // The same single message serves every refused row. The frame and the focus tell which of
        // the two edits is meant.
        QCOMPARE(p.fx.prompter.infos, QStringList{QStringLiteral("Enter Station.")});
        QWidget *edit = framed == 1 ? d->EditStation1 : d->EditStation2;
        QVERIFY(d->PaintBoxStation->marked(edit));
        QCOMPARE(QApplication::focusWidget(), edit);
        // A refusal leaves the dialog open for correction, so the test has to close it itself.
        d->reject();
    }
}

void TestPanels::dateDialog()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_002"));
    const QString before = p.onDisk(QStringLiteral("TestDate"));
    TFormSettings &s = *p.settings;
    TFormDate *d = s.dateDialog();
    // Cancel changes nothing; the picker opens on today, not on the test's date.
    QDate opened;
    QWidget *focused = nullptr;
    // The button handler runs the dialog and returns when it is closed. The steps inside are
    // therefore queued beforehand and run from the dialog's own event loop. The captured locals
    // outlive that loop because the handler is called from this same function.
    QTimer::singleShot(0, d, [&] {
        (void)QTest::qWaitForWindowActive(d); // the focus checks tell what went wrong
        // The values are recorded here and compared after the dialog has closed. A failing
        // comparison in the lambda would return before the click on Cancel and leave the dialog
        // open.
        opened = d->date();
        focused = QApplication::focusWidget();
        d->ButtonCancel->click();
    });
    s.ButtonTestDateClick();
    QCOMPARE(opened, QDate::currentDate());
    // Cancel has the focus when the dialog opens, so a key pressed by accident does not change the
    // date.
    QCOMPARE(focused, d->ButtonCancel);
    QCOMPARE(p.onDisk(QStringLiteral("TestDate")), before);
    // OK with a chosen date.
    QTimer::singleShot(0, d, [d] {
        d->DatePicker1->setDate(QDate(2023, 2, 28));
        d->ButtonOK->click();
    });
    s.ButtonTestDateClick();
    QCOMPARE(p.onDisk(QStringLiteral("TestDate")), QStringLiteral("02/28/2023"));
    QCOMPARE(s.DBTextTestDate->text(), QStringLiteral("02/28/2023"));
    // Escape is Today.
    QTimer::singleShot(0, d, [d] {
        (void)QTest::qWaitForWindowActive(d); // the focus checks tell what went wrong
        d->DatePicker1->setDate(QDate(2020, 1, 1));
        // The key goes to the widget that has the focus, as it would for a user. The picker is set
        // to 2020 first, so a stored date of today shows that its value was ignored.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    s.ButtonTestDateClick();
    QCOMPARE(p.onDisk(QStringLiteral("TestDate")), formatDate(QDate::currentDate()));
    // By the keyboard alone: a date typed into the picker and Enter takes that date.
    QTimer::singleShot(0, d, [d] {
        (void)QTest::qWaitForWindowActive(d); // the focus checks tell what went wrong
        d->DatePicker1->setFocus();
        d->DatePicker1->setDate(QDate(2022, 7, 4));
        QTest::keyClick(d->DatePicker1, Qt::Key_Return);
        // If Enter did not close the dialog, its event loop would go on and the test would hang.
        // Rejecting it lets the comparison below fail instead.
        if (d->isVisible())
            d->reject();
    });
    s.ButtonTestDateClick();
    QCOMPARE(p.onDisk(QStringLiteral("TestDate")), QStringLiteral("07/04/2022"));
}

void TestPanels::summaryWordsAndColours_data()
{
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("test");
    QTest::addColumn<QStringList>("words"); // pullout, creep, elongation, conclusion
    QTest::addColumn<bool>("checksShown");
    QTest::addColumn<bool>("pulloutError");
    // The words are in the order of the four evaluation panels. An empty word means that no
    // verdict is shown for that criterion.
    QTest::newRow("all OK") << QStringLiteral("01E-0021") << QStringLiteral("A_001")
                            << QStringList{"OK", "OK", "OK", "OK"} << true << false;
    QTest::newRow("creep NG") << QStringLiteral("01E-0021") << QStringLiteral("A_003")
                              << QStringList{"OK", "NG", "OK", "NG"} << true << false;
    // A pullout failure settles the conclusion as NG. Creep and elongation then have no word and
    // their group boxes are hidden.
    QTest::newRow("pullout failure") << QStringLiteral("01E-0022") << QStringLiteral("A_001")
                                     << QStringList{"NG", "", "", "NG"} << false << false;
    // A warning for elongation is neither OK nor NG, so the conclusion is left empty instead of
    // being decided.
    QTest::newRow("elongation warning") << QStringLiteral("01E-0022") << QStringLiteral("A_002")
                                        << QStringList{"OK", "OK", "WARNING", ""} << true << false;
    // Missing readings stop the pullout check but not the creep check. The error text takes the
    // place of the pullout equation, and no conclusion is drawn.
    QTest::newRow("missing movement data") << QStringLiteral("01E-0021") << QStringLiteral("B_001")
                                           << QStringList{"", "OK", "", ""} << true << true;
    QTest::newRow("ground anchor") << QStringLiteral("01E-0105") << QStringLiteral("A_003")
                                   << QStringList{"OK", "OK", "NG", "NG"} << true << false;
}

void TestPanels::summaryWordsAndColours()
{
    QFETCH(QString, wall);
    QFETCH(QString, test);
    QFETCH(QStringList, words);
    QFETCH(bool, checksShown);
    QFETCH(bool, pulloutError);
    Panels p;
    p.go(wall, test);
    TFormSummary &s = *p.summary;
    QVERIFY(!s.PanelSummary->isHidden());
    for (size_t i = 1; i <= 4; ++i) {
        // The widgets count from 1 and the words from 0, so panel 3, elongation, is compared with
        // words[2].
        const QString word = words[static_cast<int>(i) - 1];
        QCOMPARE(s.DM[i]->text(), word);
        // The expected colours come from resultCellColours(), which ties the panel to that table
        // of colours. The fixed RGB values further down check the table itself for NG and WARNING.
        const ResultCellColours c = resultCellColours(word);
        QCOMPARE(s.PanelEvaluation[i]->palette().color(QPalette::Window), c.background);
        QCOMPARE(s.DM[i]->palette().color(QPalette::WindowText), c.text);
    }
    if (words[0] == QLatin1String("NG"))
        QCOMPARE(s.PanelEvaluation[1]->palette().color(QPalette::Window), QColor(255, 0, 0));
    if (words[2] == QLatin1String("WARNING")) {
        QCOMPARE(s.PanelEvaluation[3]->palette().color(QPalette::Window), QColor(255, 204, 0));
        QCOMPARE(s.DM[3]->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    QCOMPARE(shown(s.GroupBoxCreep, s.PanelSummary), checksShown);
    QCOMPARE(shown(s.GroupBoxReinforcement, s.PanelSummary), checksShown);
    QCOMPARE(shown(s.DBTextPulloutError, s.PanelSummary), pulloutError);
    // The error text and the pullout panel exclude each other, so exactly one of them has to be
    // visible.
    QCOMPARE(shown(s.PanelPullout, s.PanelSummary), !pulloutError);
    if (pulloutError)
        QVERIFY(s.DBTextPulloutError->text().contains(QLatin1String("Missing Load Test Movement data.")));
    else
        QVERIFY(!s.DBTextPulloutEquation->text().isEmpty());
    // Creep criteria: each word in its single colour, the button face for none.
    for (size_t i = 1; i <= 3; ++i) {
        // The word shown in the panel decides which colour is expected, so this loop checks that
        // word and colour fit together and not which word is right.
        const QString w = s.DT[i]->text();
        const QColor expected = w == QLatin1String("OK")   ? QColor(0, 153, 0)
                                : w == QLatin1String("NG") ? QColor(255, 0, 0)
                                                           : s.palette().color(QPalette::Button);
        QCOMPARE(s.DT[i]->palette().color(QPalette::WindowText), expected);
    }
}

void TestPanels::summaryCommentsEnterMovesOn()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_001"));
    TFormSummary &s = *p.summary;
    QVERIFY(showActive(&s));
    s.focusFirstEdit();
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), s.DBMemoComments);
    QTest::keyClicks(s.DBMemoComments, QStringLiteral("Dial bumped"));
    // After Escape the memo is selected as a whole and typed over, so what is stored must come
    // from the second text alone.
    QTest::keyClick(s.DBMemoComments, Qt::Key_Escape);
    QTest::keyClick(s.DBMemoComments, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(s.DBMemoComments, QStringLiteral("Grout ok"));
    QTest::keyClick(s.DBMemoComments, Qt::Key_Return);
    // Enter must not add a line break to the comment, which a plain text edit would do by default.
    QCOMPARE(s.DBMemoComments->toPlainText(), QStringLiteral("Grout ok"));
    // The memo is the panel's only control: leaving it for another window posts.
    s.DBMemoComments->clearFocus();
    QApplication::processEvents();
    QCOMPARE(p.onDisk(QStringLiteral("TestComments")), QStringLiteral("Grout ok"));
}

void TestPanels::calibrationAge_data()
{
    QTest::addColumn<QString>("calibrated");
    QTest::addColumn<QString>("tested");
    QTest::addColumn<QString>("line");
    // From 06/04/2024 to 06/04/2025 is 365 days, as the leap day of 2024 lies before the start.
    // That is still within the year; one day later makes 366 and brings up the line.
    QTest::newRow("within the year") << QStringLiteral("06/04/2024") << QStringLiteral("06/04/2025") << QString();
    QTest::newRow("a day beyond") << QStringLiteral("06/04/2024") << QStringLiteral("06/05/2025")
                                  << QStringLiteral("Calibration is 366 days older than the test.");
    QTest::newRow("after the test") << QStringLiteral("06/05/2024") << QStringLiteral("06/04/2024")
                                    << QStringLiteral("Calibration date is after the test date.");
    // Without both dates there is no age to work out, so nothing is shown, however old the one
    // date is.
    QTest::newRow("no test date") << QStringLiteral("06/04/2020") << QString() << QString();
    QTest::newRow("no calibration date") << QString() << QStringLiteral("06/04/2024") << QString();
}

void TestPanels::calibrationAge()
{
    QFETCH(QString, calibrated);
    QFETCH(QString, tested);
    QFETCH(QString, line);
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_001"));
    // The conclusion is read before the dates are changed, so it can be compared at the end.
    const QString conclusion = p.t.asString(QStringLiteral("Calculated-SummaryConclusion"));
    p.set({{QStringLiteral("EquipmentCalibrationDate"), calibrated}, {QStringLiteral("TestDate"), tested}});
    QCOMPARE(p.settings->LabelCalibrationAge->text(), line);
    QCOMPARE(p.summary->LabelCalibrationAge->text(), line);
    // With nothing to say the label has to be hidden and not just empty, so that it takes up no
    // room in the layout.
    QCOMPARE(shown(p.settings->LabelCalibrationAge, p.settings->TabSheetInformation), !line.isEmpty());
    QCOMPARE(shown(p.summary->LabelCalibrationAge, p.summary->PanelSummary), !line.isEmpty());
    if (!line.isEmpty()) {
        QVERIFY(p.summary->LabelCalibrationAge->font().bold());
        QCOMPARE(p.summary->LabelCalibrationAge->palette().color(QPalette::WindowText), warningColour());
    }
    // A display only: the evaluation does not change.
    QCOMPARE(p.t.asString(QStringLiteral("Calculated-SummaryConclusion")), conclusion);
}

void TestPanels::readOnlyDisablesEntry()
{
    Panels p;
    p.go(QStringLiteral("01E-0021"), QStringLiteral("A_001"));
    p.settings->setReadOnly(true);
    p.measurements->setReadOnly(true);
    p.summary->setReadOnly(true);
    // The casts give the braced list a single element type, which the loop needs to work out the
    // type of the list. A child counts as disabled when its parent is, so checking the group boxes
    // covers the edits inside them.
    for (QWidget *w : {static_cast<QWidget *>(p.settings->GroupBoxTest), static_cast<QWidget *>(p.settings->GroupBoxLocation),
                       static_cast<QWidget *>(p.settings->GroupBoxConstruction),
                       static_cast<QWidget *>(p.settings->GroupBoxSoilNail), p.settings->PanelDataSheet,
                       static_cast<QWidget *>(p.settings->DBEditFTL), static_cast<QWidget *>(p.measurements->DM[1]),
                       static_cast<QWidget *>(p.measurements->ButtonLoadScheduleName),
                       static_cast<QWidget *>(p.measurements->CM[2][1]),
                       static_cast<QWidget *>(p.summary->DBMemoComments)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // The equipment page control can still be browsed.
    QVERIFY(p.settings->PageControlTestEquipment->isEnabled());
    // Switching back has to restore entry in all three panels, or a panel would stay locked after
    // a read-only file.
    p.settings->setReadOnly(false);
    p.measurements->setReadOnly(false);
    p.summary->setReadOnly(false);
    QVERIFY(p.settings->DBEditTestFirstName->isEnabled());
    QVERIFY(p.measurements->DM[1]->isEnabled());
    QVERIFY(p.summary->DBMemoComments->isEnabled());
}

void TestPanels::screenshots()
{
    // The pictures are for looking at and contain no checks, so an ordinary run skips them.
    if (qEnvironmentVariable("DORVO_SCREENSHOTS") != QLatin1String("1"))
        QSKIP("pictures only with DORVO_SCREENSHOTS=1");
    Panels p;
    const std::pair<QString, QString> tests[] = {{QStringLiteral("01E-0021"), QStringLiteral("A_001")},
                                                 {QStringLiteral("01E-0105"), QStringLiteral("A_001")}};
    for (const auto &[wall, test] : tests) {
        p.go(wall, test);
        const QString tag = wall == QLatin1String("01E-0021") ? QStringLiteral("soilnail") : QStringLiteral("anchor");
        for (bool compact : {false, true}) {
            const QString view = compact ? QStringLiteral("compact") : QStringLiteral("normal");
            // This array and the names below it share one index, so their order must stay the
            // same.
            QMainWindow *windows[] = {p.settings.get(), p.measurements.get(), p.summary.get()};
            const char *names[] = {"settings", "measurements", "summary"};
            for (int i = 0; i < 3; ++i) {
                // QMainWindow has no view functions, so the switch has to go through the panel's
                // own type, picked by the index.
                if (i == 0)
                    compact ? p.settings->compactView() : p.settings->normalView();
                if (i == 1)
                    compact ? p.measurements->compactView() : p.measurements->normalView();
                if (i == 2)
                    compact ? p.summary->compactView() : p.summary->normalView();
                windows[i]->show();
                for (QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
                    windows[i]->resize(size.width() - 40, size.height() - 80);
                    QApplication::processEvents();
                    // The file name carries the nominal width and not the reduced one: a window
                    // resized to 1240 by 720 is saved under 1280.
                    dialogScreenshot(windows[i], QStringLiteral("panel-%1-%2-%3-%4")
                                                     .arg(QString::fromLatin1(names[i]), tag, view)
                                                     .arg(size.width()));
                }
                if (compact && i == 0) {
                    // Page 0 is already in the pictures taken above, so this starts at page 1.
                    for (int page = 1; page < 3; ++page) {
                        p.settings->PageControlSettings->setCurrentIndex(page);
                        dialogScreenshot(windows[i], QStringLiteral("panel-settings-%1-compact-page%2").arg(tag).arg(page));
                    }
                    p.settings->PageControlTestEquipment->setCurrentIndex(1);
                    p.settings->PageControlSettings->setCurrentIndex(2);
                    dialogScreenshot(windows[i], QStringLiteral("panel-settings-%1-readings").arg(tag));
                    // The equipment pages go back to the first one, so that the next round starts
                    // from the same page as this one.
                    p.settings->PageControlTestEquipment->setCurrentIndex(0);
                }
                if (compact && i == 1) {
                    p.measurements->PageControlMeasurements->setCurrentIndex(1);
                    dialogScreenshot(windows[i], QStringLiteral("panel-measurements-%1-compact-creep").arg(tag));
                }
                windows[i]->hide();
            }
        }
    }
    // The dialogs are filled by prepare(), so without this call the picture would not show the
    // values of the current test.
    p.settings->stationDialog()->prepare();
    dialogScreenshot(p.settings->stationDialog(), QStringLiteral("panel-station"));
    p.settings->dateDialog()->prepare();
    dialogScreenshot(p.settings->dateDialog(), QStringLiteral("panel-date"));
    p.settings->calibrationDialog()->prepare();
    dialogScreenshot(p.settings->calibrationDialog(), QStringLiteral("panel-calibration-picker"));
    // The picker is closed off with finish() after the picture, since no OK handler runs here to
    // release the library.
    p.settings->calibrationDialog()->finish();
    p.measurements->chooser()->prepare();
    dialogScreenshot(p.measurements->chooser(), QStringLiteral("panel-schedule-chooser"));
    p.measurements->chooser()->finish();
}

// Generates main() with an application object and runs the slots above. The class with Q_OBJECT is
// defined in a source file, so its moc output has to be included at the end.
QTEST_MAIN(TestPanels)
#include "tst_panels.moc"
