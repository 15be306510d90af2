// Keyboard-only work in the main window: number entry through the real edits (nothing
// typed changes a value's magnitude unnoticed), Tab leaving the grids, unique access
// keys in every menu, Enter on a focused button, and the "···" buttons' names.
#include "../dialogs/DialogFixture.h"
#include "model/Common.h"
#include "storage/DataPacket.h"
#include "ui/navigation/Navigator.h"
#include "ui/navigation/NavigatorAllRecords.h"
#include "ui/navigation/NavigatorTest.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/report/ReportScope.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QComboBox>
#include <QTest>
#include <QWheelEvent>
#include <QTimer>
#include <QToolButton>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// The wall of all the tests visited here. Together with a test's ID it picks out one record.
const QString kWall = QStringLiteral("01E-0021");

// Runs the whole program on a private copy of the sample file. The prompter and the path are
// declared before the program because it is built from them, and so they also outlive it.
struct Harness {
    UserDir dir;
    ScriptedPrompter prompter;
    QString path = dir.file(QStringLiteral("demo.dorvo"));
    std::unique_ptr<DorvoProgram> program;

    Harness()
    {
        QFile::copy(QStringLiteral(DORVO_SAMPLES "/demo.dorvo"), path);
        // QFile::copy takes over the permissions of the source. If the samples are read-only the
        // copy would be too, and the saves the tests look for could not happen.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        program = std::make_unique<DorvoProgram>(QStringList{path}, &prompter);
        main().show();
        // The timer is stopped before the wait below turns the event loop, so that it cannot fire
        // in the middle of a test.
        main().TimerStartup->stop();
        QVERIFY(QTest::qWaitForWindowActive(&main()));
    }
    TFormDorvoMain &main() { return program->main(); }
    Table &table() { return program->data().ClientDataSetDorvo; }
    // Runs a menu command by its action's object name without opening the menu, then lets queued
    // work such as focus changes finish. An unknown name fails with that name as the message.
    void trigger(const char *name)
    {
        auto *a = main().findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(a, name);
        a->trigger();
        QApplication::processEvents();
    }
    void goToTest(const QString &test)
    {
        // Both fields are needed to locate the record, as a test ID is looked for within its wall.
        // The refresh then brings the windows to the new record.
        QVERIFY(table().locate({QStringLiteral("WallID"), QStringLiteral("TestID")}, {kWall, test}));
        main().refresh();
    }
    // Loads the file into a data module of its own, apart from the running program, so only saved
    // values count.
    QString onDisk(const QString &test, const QString &field)
    {
        TDataModuleDorvo back;
        back.setEvaluation(false);
        DataPacket::readFile(back.ClientDataSetDorvo, path);
        Table &t = back.ClientDataSetDorvo;
        // The marker keeps a record that is missing from the file apart from a field that is
        // empty.
        if (!t.locate({QStringLiteral("WallID"), QStringLiteral("TestID")}, {kWall, test}))
            return QStringLiteral("<missing>");
        return t.asString(field);
    }
};

// Every menu below a menu bar or menu, the menu itself first.
void collectMenus(QMenu *menu, QList<QMenu *> &out)
{
    // Adding the menu before its submenus gives the order top to bottom, each submenu following
    // the menu that opens it.
    out << menu;
    for (QAction *a : menu->actions())
        if (a->menu())
            collectMenus(a->menu(), out);
}

// The access keys used twice among the actions: "R: Open &Recent / &Report...".
QStringList duplicateAccessKeys(const QList<QAction *> &actions)
{
    // Keyed by the upper-case letter, so "&r" and "&R" count as the same key. The map also keeps
    // the report in alphabetical order.
    QMap<QChar, QStringList> byKey;
    for (const QAction *a : actions) {
        if (a->isSeparator())
            continue;
        const QString text = a->text();
        // Stopping one short of the end keeps text[i + 1] valid and ignores an ampersand at the
        // very end of a caption.
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'&')
                continue;
            // A double ampersand is a literal "&" in the caption, not an access key, so both
            // characters are skipped. In "A && &B" the scan passes the pair and finds B.
            if (text[i + 1] == u'&') {
                ++i;
                continue;
            }
            byKey[text[i + 1].toUpper()] << text;
            // Only the first access key of a caption is counted, so one action adds one entry and
            // cannot clash with itself.
            break;
        }
    }
    QStringList out;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it->size() > 1)
            out << QString(it.key()) + QStringLiteral(": ") + it->join(QStringLiteral(" / "));
    return out;
}

} // namespace

// Each test, and each data row, starts its own Harness, so changes to the record or the units do
// not carry over.
class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void numberEntryThroughTheEdits_data();
    void numberEntryThroughTheEdits();
    void dialogEditsRefuseKeysVisibly();
    void tabLeavesTheGrids();
    void measurementsMenuFocusesFirstEmptyReading();
    void accessKeysAreUniquePerMenu();
    void wheelOverAChoiceScrollsThePage();
    void enterPressesTheFocusedButton();
    void enterPressesTheReportScopeButtons();
    void dotsButtonsSayWhatTheyChoose_data();
    void dotsButtonsSayWhatTheyChoose();
};

// Typed through the real edit and left with Tab: what the record and the file hold,
// and the rule the help bar shows when a key was refused.
void TestKeyboard::numberEntryThroughTheEdits_data()
{
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QString>("page");  // the Panels menu item that shows the edit
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("hint"); // part of the help bar text; empty: no key refused

    const QString meas = QStringLiteral("MenuItemPanelsMeasurements");
    const QString settings = QStringLiteral("MenuItemPanelsSettings");
    // Thousandths are stored as inches: 262.5 typed becomes 0.2625. With inches chosen, the same
    // field takes 0.2625 unchanged.
    QTest::newRow("thou with a decimal") << true << meas << "DM05" << "MeasurementLoad05" << "262.5" << "0.2625" << "";
    QTest::newRow("thou whole") << true << meas << "DM05" << "MeasurementLoad05" << "125" << "0.125" << "";
    // Dividing in floating point can leave stray digits at the end; the stored text has to be
    // exactly "0.1503".
    QTest::newRow("thou not exact by division") << true << meas << "DM05" << "MeasurementLoad05" << "150.3"
                                                << "0.1503" << "";
    // Half a thousandth is 0.0005, and the table's text for it is "5e-04". The expected value is
    // that text, not just an equal number.
    QTest::newRow("thou below one") << true << meas << "DM05" << "MeasurementLoad05" << ".5" << "5e-04" << "";
    QTest::newRow("thou creep reading") << true << meas << "CM102" << "MeasurementCreep102" << "526.5" << "0.5265"
                                        << "";
    QTest::newRow("inches") << false << meas << "DM05" << "MeasurementLoad05" << "0.2625" << "0.2625" << "";
    // Only the refused key is dropped and the others still go in: "-0.3" leaves "0.3", and in the
    // next row "12a" leaves 12, stored as 0.012.
    QTest::newRow("inches, minus refused") << false << meas << "DM05" << "MeasurementLoad05" << "-0.3" << "0.3"
                                           << "takes positive numbers";
    QTest::newRow("thou, letter refused") << true << meas << "DM05" << "MeasurementLoad05" << "12a" << "0.012"
                                          << "The movement of load step 05 takes positive numbers";
    QTest::newRow("failure pressure holds fractions") << false << meas << "DGFL" << "MeasurementLoadFailurePressure"
                                                      << "150.5" << "150.5" << "";
    QTest::newRow("whole-number field refuses the point")
        << false << settings << "DBEditSoilNailGrout" << "SoilNailGroutPressure" << "150." << "150"
        << "Post Grout Pressure takes whole numbers";
    QTest::newRow("positive number refuses minus")
        << false << settings << "DBEditTestElevation" << "TestElevation" << "-12.5" << "12.5"
        << "Elevation takes positive numbers";
}

void TestKeyboard::numberEntryThroughTheEdits()
{
    QFETCH(bool, thou);
    QFETCH(QString, page);
    QFETCH(QString, edit);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, hint);
    Harness h;
    h.goToTest(QStringLiteral("B_001"));
    // The unit is chosen before anything is typed, since it decides how the typed number is scaled
    // when it is stored.
    h.trigger(thou ? "MenuItemUnitsThou" : "MenuItemUnitsInches");
    h.trigger(page.toLatin1().constData());
    auto *e = h.main().findChild<TDBEdit *>(edit);
    QVERIFY(e);
    QVERIFY(e->isVisible());
    // Emptied first, so that whatever text is found after typing was put there by the keys.
    h.main().PanelHelpBar->clear();
    e->setFocus(Qt::TabFocusReason);
    QVERIFY(e->hasFocus());
    QTest::keyClicks(e, typed);
    // A refused key is told in the help bar while the user types; the refresh after
    // the post gives the state's text back.
    const QString bar = h.main().PanelHelpBar->text();
    if (hint.isEmpty())
        QCOMPARE(bar, QString());
    else
        QVERIFY2(bar.contains(hint), qPrintable(bar));
    // A real Tab key leaves the edit here, the way a user would, and that leaving posts and saves
    // the number.
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
    QVERIFY(!e->hasFocus());
    QVERIFY2(h.prompter.errors.isEmpty(), qPrintable(h.prompter.errors.join(u'|')));
    // Checked twice, in the open table and in the saved file, so a value that was posted but not
    // saved fails as well.
    QCOMPARE(h.table().asString(field), stored);
    QCOMPARE(h.onDisk(QStringLiteral("B_001"), field), stored);
}

void TestKeyboard::dialogEditsRefuseKeysVisibly()
{
    Harness h;
    // The dialog is looked for among the application's top-level windows. The lambda returns null
    // if there is none, and the QVERIFY below then stops the test.
    auto *dialog = qobject_cast<TFormNavigatorTest *>(
        [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TFormNavigatorTest *>(w))
                    return w;
            return static_cast<QWidget *>(nullptr);
        }());
    QVERIFY(dialog);
    // Prepared before it is shown, as a new test. It is shown without a modal loop, so the test
    // can go on sending keys.
    QVERIFY(dialog->prepare(QStringLiteral("New Test")));
    QVERIFY(showActive(dialog));
    h.main().PanelHelpBar->clear();
    TDialogEdit *e = dialog->EditIdentificationNumber;
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("1.5"));
    // The point is refused and told; "1.5" does not pass for 15 unnoticed.
    QCOMPARE(e->text(), QStringLiteral("15"));
    QVERIFY2(h.main().PanelHelpBar->text().contains(QStringLiteral("takes the digits 0-9 only")),
             qPrintable(h.main().PanelHelpBar->text()));
    dialog->reject();
}

void TestKeyboard::tabLeavesTheGrids()
{
    Harness h;
    TFormNavigator *nav = h.main().navigator();
    QAbstractItemView *grid = nav->DBGridTest;
    QVERIFY(grid->isVisible());
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        grid->setFocus(Qt::TabFocusReason);
        QVERIFY(grid->hasFocus());
        // The row is noted before the key press, because Tab should leave the grid without moving
        // the selection on its way out.
        const int row = grid->currentIndex().row();
        // Shift+Tab arrives as Key_Backtab with the Shift modifier, so both are sent together.
        QTest::keyClick(grid, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        QVERIFY2(!grid->hasFocus(), key == Qt::Key_Tab ? "Tab stayed in the grid" : "Shift+Tab stayed in the grid");
        QCOMPARE(grid->currentIndex().row(), row);
    }
    // The all-records view's grids let Tab through as well.
    h.main().MenuItemDataShowAllRecordsClick();
    QApplication::processEvents();
    const auto grids = h.main().allRecords()->findChildren<QAbstractItemView *>();
    // Without this check, a view with no grids would pass the loop below without testing anything.
    QVERIFY(!grids.isEmpty());
    for (QAbstractItemView *g : grids)
        QVERIFY2(!g->tabKeyNavigation(), qPrintable(g->objectName()));
    h.main().allRecords()->close();
}

void TestKeyboard::measurementsMenuFocusesFirstEmptyReading()
{
    Harness h;
    h.goToTest(QStringLiteral("B_001"));
    // From the navigator's grid, by the keyboard: Alt+P opens Panels, M chooses Measurements.
    h.main().navigator()->DBGridTest->setFocus(Qt::TabFocusReason);
    QTest::keyClick(&h.main(), Qt::Key_P, Qt::AltModifier);
    QApplication::processEvents();
    QMenu *panels = h.main().findChild<QMenu *>(QStringLiteral("MenuPanels"));
    QVERIFY(panels);
    // The menu may open and close a little later than the key press, so both states are waited
    // for.
    QTRY_VERIFY(panels->isVisible());
    QTest::keyClick(panels, Qt::Key_M);
    QTRY_VERIFY(!panels->isVisible());
    QApplication::processEvents();
    auto *edit = qobject_cast<TDBEdit *>(QApplication::focusWidget());
    QVERIFY2(edit, QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "no focus");
    QCOMPARE(edit->objectName(), QStringLiteral("DM05"));
    // Besides the name, the field itself is checked: DM05 is the right edit only as long as its
    // reading is empty in this record.
    QVERIFY(h.table().isNull(edit->field()));

    // A test without a load schedule has no readings to type: the schedule's button takes the focus.
    h.table().edit();
    // The record has to be put into edit state before the change and posted after it; the refresh
    // then lets the panel follow the missing schedule.
    h.table().setString(QStringLiteral("LoadScheduleName"), QString());
    h.table().post();
    h.main().refresh();
    // The focus goes back to the grid first, so the button can only have it because of the menu
    // command.
    h.main().navigator()->DBGridTest->setFocus(Qt::TabFocusReason);
    h.trigger("MenuItemPanelsMeasurements");
    QCOMPARE(QApplication::focusWidget(), h.main().measurementsPanel()->ButtonLoadScheduleName);

    // In the floating-windows view the command brings the measurements window up with the focus on
    // the reading, whatever had the focus in that window before.
    h.goToTest(QStringLiteral("A_002"));
    h.trigger("MenuItemViewFloatingWindows");
    h.trigger("MenuItemPanelsMeasurements");
    TFormMeasurements *panel = h.main().measurementsPanel();
    QTRY_VERIFY(panel->DM[3]->isVisible());
    // Falls back to the first reading when no shown reading is empty.
    TDBEdit *expected = panel->DM[1];
    // Counting down makes the lowest match win: with readings 7 and 9 empty, 9 is taken first and
    // then replaced by 7. isHidden() tells whether the edit itself was hidden, whatever the state
    // of its window.
    for (int i = 21; i >= 1; --i)
        if (!panel->DM[size_t(i)]->isHidden() && h.table().isNull(panel->DM[size_t(i)]->field()))
            expected = panel->DM[size_t(i)];
    panel->DM[3]->setFocus(Qt::OtherFocusReason);
    // Changing the active window can take a few turns of the event loop, so each focus change is
    // waited for before the next step builds on it.
    QTRY_COMPARE(QApplication::focusWidget(), panel->DM[3]);
    h.main().navigator()->activateWindow();
    h.main().navigator()->DBGridTest->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), h.main().navigator()->DBGridTest);
    h.trigger("MenuItemPanelsMeasurements");
    QTRY_COMPARE(QApplication::focusWidget(), expected);
}

void TestKeyboard::wheelOverAChoiceScrollsThePage()
{
    Harness h;
    h.goToTest(QStringLiteral("A_001"));
    h.trigger("MenuItemPanelsSettings");
    QComboBox *combo = h.main().settingsPanel()->ComboBoxConstructionMethod;
    QVERIFY(combo);
    // The saved value is noted as well as the index, because a choice made by accident could reach
    // the file.
    const QString before = h.onDisk(QStringLiteral("A_001"), QStringLiteral("TestDrillingMethod"));
    const int index = combo->currentIndex();
    QVERIFY(!combo->hasFocus());
    // A turn of the wheel while the pointer passes over the list on its way down the page.
    const QPoint at = combo->rect().center();
    // One notch of the wheel is 120. Two notches down and one up do not cancel out from the top of
    // a longer list: index 0 would go to 1, 2 and back to 1.
    for (int turn : {-120, -120, 120}) {
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The event is handed straight to the list, so the result does not depend on where the
        // real pointer is.
        QApplication::sendEvent(combo, &wheel);
    }
    QApplication::processEvents();
    QCOMPARE(combo->currentIndex(), index);
    QCOMPARE(h.onDisk(QStringLiteral("A_001"), QStringLiteral("TestDrillingMethod")), before);
    // With the focus, the wheel chooses as usual.
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    // A notch down chooses the next entry, which needs the record's present choice not to be the
    // last in the list.
    QVERIFY(combo->currentIndex() != index);
}

void TestKeyboard::accessKeysAreUniquePerMenu()
{
    Harness h;
    TFormDorvoMain &m = h.main();
    // Every window with a menu bar: the main window, the navigator and the panels.
    QList<QMenuBar *> bars{m.menuBar()};
    // Entries of panelWindows() that are null are passed over.
    for (QMainWindow *w : m.panelWindows())
        if (w && w->menuBar())
            bars << w->menuBar();
    // Clashes are gathered and reported together at the end, so one run shows them all.
    QStringList problems;
    for (QMenuBar *bar : bars) {
        // The titles on the bar are compared with each other, and each menu below is compared
        // within itself. The same letter may therefore be used in two different menus.
        for (const QString &d : duplicateAccessKeys(bar->actions()))
            problems << bar->window()->objectName() + QStringLiteral(" menu bar ") + d;
        for (QAction *top : bar->actions()) {
            if (!top->menu())
                continue;
            QList<QMenu *> menus;
            collectMenus(top->menu(), menus);
            for (QMenu *menu : menus)
                for (const QString &d : duplicateAccessKeys(menu->actions()))
                    problems << menu->title() + QStringLiteral(" menu ") + d;
        }
    }
    // The navigator's pop-up menus of its "···" buttons.
    for (QMenu *menu : {m.navigator()->PopupMenuDataProject, m.navigator()->PopupMenuDataWall,
                        m.navigator()->PopupMenuDataTest})
        for (const QString &d : duplicateAccessKeys(menu->actions()))
            problems << menu->objectName() + QStringLiteral(" ") + d;
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    // The captions the program keeps: the File menu's own items stay as they are.
    QMenu *file = m.findChild<QMenu *>(QStringLiteral("MenuFile"));
    QVERIFY(file);
    QStringList captions;
    for (QAction *a : file->actions())
        if (!a->isSeparator())
            captions << a->text();
    // The ampersand is part of the comparison, so moving an access key to another letter fails
    // even if the visible words stay the same.
    QVERIFY(captions.contains(QStringLiteral("Open &Recent")));
    QVERIFY(captions.contains(QStringLiteral("&Export")));
    QVERIFY(captions.contains(QStringLiteral("E&xit")));
}

// Each dialog of the main window, shown; Enter on each of its buttons in turn presses it.
void TestKeyboard::enterPressesTheFocusedButton()
{
    Harness h;
    h.goToTest(QStringLiteral("A_001"));
    QList<QDialog *> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            dialogs << d;
    // Dialogs are gathered from the top-level windows and from the main window's children; the
    // contains() check keeps one found both ways from being tested twice.
    for (QDialog *d : h.main().findChildren<QDialog *>())
        if (!dialogs.contains(d))
            dialogs << d;
    QStringList names;
    for (QDialog *d : dialogs)
        names << d->objectName();
    // These dialogs must be there from the start. Otherwise a dialog that no longer exists at this
    // point would simply drop out of the loop unnoticed.
    for (const char *expected : {"FormNavigatorProject", "FormNavigatorWall", "FormNavigatorTest",
                                 "FormNavigatorTestDuplicate", "FormDate", "FormSettingsStation", "FormAbout"})
        QVERIFY2(names.contains(QLatin1String(expected)), qPrintable(names.join(u',')));
    int pressed = 0;
    for (QDialog *d : dialogs) {
        // The library editors' dialogs are tested with their editors.
        if (d->objectName().startsWith(QLatin1String("FormCalibrations")) ||
            d->objectName().startsWith(QLatin1String("FormLoadSchedules")))
            continue;
        const auto buttons = d->findChildren<QAbstractButton *>();
        // The dialog is hidden between buttons, so isVisible() would be false for all of them.
        // isVisibleTo(d) asks whether a button would show once its dialog does.
        for (QAbstractButton *b : buttons) {
            // Check boxes and radio buttons are abstract buttons too, but Enter is tested on push
            // buttons and tool buttons only.
            if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b))
                continue;
            // Email would start the desktop's mail program.
            if (!b->isVisibleTo(d) || !b->isEnabled() || b->objectName() == QLatin1String("ButtonEmail"))
                continue;
            // Key events go to the focus widget; the test hands Enter to the button as
            // the window would, without waiting on the platform's activation.
            d->show();
            b->setFocus(Qt::TabFocusReason);
            // The button's own slots stay connected and run as well; the spy only counts, and one
            // Return must give exactly one click.
            QSignalSpy clicked(b, &QAbstractButton::clicked);
            QTest::keyClick(b, Qt::Key_Return);
            QVERIFY2(clicked.count() == 1, qPrintable(d->objectName() + u' ' + b->objectName()));
            ++pressed;
            // A press may or may not have closed the dialog. Hiding it in either case gives the
            // next button the same starting point.
            d->hide();
            QApplication::processEvents();
        }
    }
    // A lower limit, so the test cannot pass because the conditions above skipped nearly every
    // button.
    QVERIFY(pressed >= 10);
}

void TestKeyboard::enterPressesTheReportScopeButtons()
{
    Harness h;
    for (const char *name : {"OK", "Cancel"}) {
        bool seen = false;
        // askReportScope() does not return until its dialog is closed, so the key press is queued
        // beforehand and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(d);
            for (QPushButton *b : d->findChildren<QPushButton *>()) {
                // The access key mark is removed before comparing, so "&OK" and "OK" both match.
                if (b->text().remove(u'&') != QLatin1String(name))
                    continue;
                b->setFocus(Qt::TabFocusReason);
                seen = true;
                // Key_Enter is the key on the number pad; the other button tests send Key_Return.
                QTest::keyClick(b, Qt::Key_Enter);
                return;
            }
            // Reached when no button has the wanted caption. Closing the dialog lets the call
            // below return, and seen, still false, then fails the test.
            d->reject();
        });
        const auto scope = askReportScope(&h.main(), kWall, QStringLiteral("A_001"), 4);
        QVERIFY(seen);
        // OK must give a scope and Cancel none. The names are wrapped in QLatin1String so that
        // their text is compared and not their addresses.
        QCOMPARE(scope.has_value(), QLatin1String(name) == QLatin1String("OK"));
    }
}

void TestKeyboard::dotsButtonsSayWhatTheyChoose_data()
{
    QTest::addColumn<QString>("page"); // the Panels menu item that shows the button
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("test date") << "MenuItemPanelsSettings" << "ButtonTestDate" << "Select Test Date" << "Select Test Date";
    QTest::newRow("station") << "MenuItemPanelsSettings" << "ButtonTestStation" << "Select RW LOL Station" << "Select RW LOL Station";
    QTest::newRow("calibration") << "MenuItemPanelsSettings" << "ButtonEquipmentIdentification" << "Select Calibration ID"
                                 << "Select Calibration ID";
    // From this row on the tool tip and the accessible name differ: the tip stays short, while the
    // name for screen readers also says what the button does.
    QTest::newRow("load schedule") << "MenuItemPanelsMeasurements" << "ButtonLoadScheduleName" << "Load Schedule" << "Select Load Schedule";
    QTest::newRow("project") << "MenuItemPanelsNavigator" << "ButtonProject" << "Project" << "Project: New, Edit, Delete";
    QTest::newRow("wall") << "MenuItemPanelsNavigator" << "ButtonWall" << "Wall" << "Wall: New, Edit, Delete";
    QTest::newRow("test") << "MenuItemPanelsNavigator" << "ButtonTest" << "Test" << "Test: New, Edit, Delete";
}

void TestKeyboard::dotsButtonsSayWhatTheyChoose()
{
    QFETCH(QString, page);
    QFETCH(QString, button);
    QFETCH(QString, toolTip);
    QFETCH(QString, accessibleName);
    Harness h;
    h.trigger(page.toLatin1().constData());
    auto *b = h.main().findChild<QToolButton *>(button);
    // The navigator is searched separately when the button is not found below the main window.
    if (!b)
        b = h.main().navigator()->findChild<QToolButton *>(button);
    QVERIFY(b);
    QVERIFY(b->isVisible());
    QCOMPARE(b->text(), QStringLiteral("\u00B7\u00B7\u00B7"));
    QCOMPARE(b->toolTip(), toolTip);
    QCOMPARE(b->accessibleName(), accessibleName);
    // Enter on the focused button presses it, as Space does.
    // The button's own command (a dialog or a pop-up menu) is not run here.
    QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
    // The spy has to be made after the disconnect, which removes all connections of clicked and
    // would remove the spy's as well.
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    b->setFocus(Qt::TabFocusReason);
    QTest::keyClick(b, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
