/*
 * Drives the main window as a user would, through menus, tool buttons, grids and edits, and checks
 * what the windows, the record table and the files hold afterwards. Tests write a data file into a
 * user folder made anew for each data row, start a Harness on it and trigger actions. A Harness
 * sends questions, errors and file choices to a ScriptedPrompter, so paths and answers have to be
 * queued before the command that asks for them. Real dialogs block the command that opens them, so
 * a polling timer is armed beforehand to inspect and close them. Two tests use QtPrompter without
 * a main window to check its own message boxes and file dialogs.
 */
#include "UiTestSupport.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "support/TestSupport.h"
#include "ui/navigation/Navigator.h"
#include "ui/navigation/NavigatorAllRecords.h"
#include "ui/navigation/RoutesManager.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/panels/Summary.h"
#include "ui/shell/About.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"
#include "ui/shell/QtPrompter.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStyle>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>
#include "storage/DataFile.h"
#include "storage/DataPacket.h"

#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// One record of a data file. The wall name is derived from the wall ID, so "53E-0012" gives "Wall
// 53E-0012", which the navigator test expects in its label.
Fields test(const QString &project, const QString &wall, const QString &id, const QString &subject,
            const QString &type, const QString &comments = QString())
{
    Fields f{{"ProjectShortName", project}, {"WallID", wall}, {"TestID", id}, {"TestSubject", subject},
             {"TestType", type}, {"WallName", "Wall " + wall}, {"TestComments", comments}};
    // Chosen by prefix, so that all records of a project carry the same ID: "04-AB123" gets
    // 0412345678 and any other prefix gets 0700000001.
    f.push_back({"ProjectID", project.startsWith("04") ? "0412345678" : "0700000001"});
    return f;
}

// Two projects: the first with a wall of three tests and a wall without tests,
// the second without walls. The second project comes first in the file.
std::vector<Fields> twoProjects()
{
    // A project without walls or a wall without tests is a record that leaves the later fields
    // out, so five records hold two projects, two walls and three tests. The tests stand as B_001,
    // A_002, A_001, so a list that begins with A_001 proves that the program has sorted them.
    return {
        {{"ProjectShortName", "07-CD456"}, {"ProjectID", "0700000001"}, {"ProjectDescription", "Route 7 widening"}},
        test("04-AB123", "53E-0012", "B_001", "Ground Anchor", "Performance"),
        test("04-AB123", "53E-0012", "A_002", "Soil Nail", "Proof"),
        test("04-AB123", "53E-0012", "A_001", "Soil Nail", "Verification"),
        {{"ProjectShortName", "04-AB123"}, {"ProjectID", "0412345678"}, {"WallID", "53E-0013"}, {"WallName", "North"}},
    };
}

// The program with a scripted prompter in a fresh user data folder.
struct Harness {
    // By default the start-up timer is stopped, because with no routes database installed it opens
    // a modal window. The tests of the start-up itself pass true.
    explicit Harness(const QStringList &args = {}, bool startupTimer = false)
        : program(args, &prompter)
    {
        main().show();
        if (!startupTimer)
            main().TimerStartup->stop();
    }
    TFormDorvoMain &main() { return program.main(); }
    Table &table() { return program.data().ClientDataSetDorvo; }
    TFormNavigator &nav() { return *main().navigator(); }
    // Read from the table's cursor and not from a widget, so a test can compare what is displayed
    // with the record really selected.
    QString currentTest() { return table().asString(testFields().TestID); }

    // Declared ahead of `program` because the program's constructor is handed its address; the
    // reverse order of destruction keeps it alive until the program has ended.
    ScriptedPrompter prompter;
    DorvoProgram program;
};

// Searches by Qt object name at any depth below `root`. A name that matches nothing is printed and
// gives null.
QAction *action(QObject *root, const char *name)
{
    auto *a = root->findChild<QAction *>(QString::fromLatin1(name));
    if (!a)
        qWarning("no action %s", name);
    return a;
}

} // namespace

// One object serves all tests, so what they share is limited to the user folder and the list of
// opened addresses, and init() renews both before every data row.
class TestShell : public QObject {
    Q_OBJECT
public slots:
    // QDesktopServices calls its handler by name through the meta-object system, which is why this
    // has to be a slot.
    void openedUrl(const QUrl &url) { openedUrls << url; }

private slots:
    void init()
    {
        dir = std::make_unique<UserDir>();
        openedUrls.clear();
    }
    void cleanup() { dir.reset(); }

    void startupWithEmptyUserFolder();
    void userFolderCreatedWhole();
    void states_data();
    void states();
    void navigatorMirrorsDataMenu();
    void captionAfterOpen();
    void readingProgressShowsTheNameAsPlainText();
    void startupArgument_data();
    void startupArgument();
    void navigatorListsAndFilter();
    void gridColours_data();
    void gridColours();
    void columnDragResorts();
    void creepHoldClock();
    void findingsShowWhereTheInspectorLooks();
    void undoFromTheEditMenu();
    void gridAfterAPost_data();
    void gridAfterAPost();
    void navigation();
    void unitsSwitchRecalculatesWithoutWriting();
    void failedSaveIsReportedAndProgramGoesOn();
    void readOnlyMode();
    void allRecordsOrderAndCount();
    void helpHomePage();
    void toolBarsAndButtonSizes();
    void demoFile();
    void routesWindowShowsInstalledDatabase();
    void routesImport();
    void aboutBoxMailsSupport();
    void fileCommandsFromMenus();
    void compactNavigator();
    void visualStyleFallsBackToFusion();
    void qtPrompterMessageBoxes();
    void dataCommandsReachTheNavigator();
    void dataMenuRunsTheDialogs();
    void panelsPagesAndSplitter();
    void qtPrompterFileDialogs();
    void panelPlacedInPageGoesBackToItsWindow();
    void panelEventsFollowCommands();
    void menusOfBothWindowsFromOneTable();
    void plotToolButtonsTriggerPlotItems();

private:
    QString file(const QString &name) const { return dir->file(name); }
    std::unique_ptr<UserDir> dir;
    QList<QUrl> openedUrls;
};

// Start-up in a folder with nothing in it: the libraries are created empty, then the routes window
// opens by itself and says that no database is installed.
void TestShell::startupWithEmptyUserFolder()
{
    QString title, message;
    bool dataShown = true;
    QTimer poll;
    poll.setInterval(20);
    // The timer ticks inside the dialog's own event loop. What the test needs is copied out before
    // reject(), as the window is only examined while it is open.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            title = w->windowTitle();
            if (auto *r = qobject_cast<TFormRoutesManager *>(w)) {
                message = r->LabelMessage->text();
                dataShown = r->PanelData->isVisibleTo(r);
                screenshot(r, "routes-window-not-installed");
            }
            w->reject();
        }
    });
    poll.start();
    // The polling has to be running by now, since the start-up timer opens a dialog that waits for
    // an answer.
    Harness h({}, true);
    // Spins the event loop for up to five seconds; a title that is no longer empty means that the
    // dialog was met and closed.
    QTRY_VERIFY_WITH_TIMEOUT(!title.isEmpty(), 5000);
    QCOMPARE(title, QString("Update Routes Database"));
    QVERIFY(message.contains("This database is not installed on this computer. "));
    QVERIFY(!dataShown);
    // The libraries were opened (created empty) before the routes window.
    QVERIFY(QFile::exists(file("calibrations.xml")));
    QVERIFY(QFile::exists(file("loadschedules.xml")));
    QCOMPARE(h.main().state(), TFormDorvoMain::State::NoFile);
    QVERIFY(h.prompter.errors.isEmpty());
}

// Several folder levels are missing, one of them with a space in its name, and the program has to
// create them all.
void TestShell::userFolderCreatedWhole()
{
    const QString nested = dir->path() + "/Westmarch DOT/Dorvo/deeper";
    // Set before the Harness is built, so that the program finds the new folder when it starts.
    qputenv("DORVO_USER_DATA_DIR", nested.toUtf8());
    Harness h;
    QVERIFY(QFileInfo(nested).isDir());
    // Compared as absolute paths, so that a different spelling of the same folder does not matter.
    QCOMPARE(QDir(h.main().userDataFolder()).absolutePath(), QDir(nested).absolutePath());
}

// Elements of the state table, in this order.
static const char *const kElements[] = {
    "SaveAs", "Export", "Close", "FileS2", "Data", "Project", "ProjectNew", "ProjectEdit", "ProjectDelete",
    "ProjectSep", "ProjectSave", "Wall", "WallNew", "WallEdit", "WallDelete", "WallSep", "WallSave", "Test",
    "TestNew", "TestSep", "TestImport", "TestEdit", "TestDelete", "TestCopies", "DataSep", "ShowAll", "Clean",
    "Navigation", "NavigationBar", "Bottom", "Pages", "Navigator", "NavProject", "NavWall", "NavTest", "Panels",
    "Splitter", "PanelsBar"};

// Tells whether one named element of the state table is offered. Menus are asked through their
// menu action, since that is what shows or hides them. Widgets are asked with isVisibleTo(), which
// depends on the hidden flags between the widget and the main window and not on the window itself
// being on screen.
static bool shown(Harness &h, const QString &e)
{
    TFormDorvoMain &m = h.main();
    auto act = [&](const char *name) { return action(&m, name)->isVisible(); };
    // Submenu entries are found by position, so their order matters here: New, Edit, Delete,
    // separator and Save for projects and walls, while the Test menu has Create Multiple Copies at
    // 4 and the import at 5.
    auto sub = [&](QMenu *menu, int i) { return menu->actions().at(i)->isVisible(); };
    if (e == "SaveAs") return m.MenuItemFileSaveAs->isVisible();
    if (e == "Export") return m.MenuItemExport->isVisible();
    if (e == "Close") return m.MenuItemFileClose->isVisible();
    if (e == "FileS2") return m.MenuItemFileS2->isVisible();
    if (e == "Data") return m.MenuData->menuAction()->isVisible();
    if (e == "Project") return m.MenuItemDataProject->menuAction()->isVisible();
    if (e == "ProjectNew") return sub(m.MenuItemDataProject, 0);
    if (e == "ProjectEdit") return sub(m.MenuItemDataProject, 1);
    if (e == "ProjectDelete") return sub(m.MenuItemDataProject, 2);
    if (e == "ProjectSep") return sub(m.MenuItemDataProject, 3);
    if (e == "ProjectSave") return sub(m.MenuItemDataProject, 4);
    if (e == "Wall") return m.MenuItemDataWall->menuAction()->isVisible();
    if (e == "WallNew") return sub(m.MenuItemDataWall, 0);
    if (e == "WallEdit") return sub(m.MenuItemDataWall, 1);
    if (e == "WallDelete") return sub(m.MenuItemDataWall, 2);
    if (e == "WallSep") return sub(m.MenuItemDataWall, 3);
    if (e == "WallSave") return sub(m.MenuItemDataWall, 4);
    if (e == "Test") return m.MenuItemDataTest->menuAction()->isVisible();
    if (e == "TestNew") return sub(m.MenuItemDataTest, 0);
    if (e == "TestSep") return sub(m.MenuItemDataTest, 3);
    if (e == "TestImport") return sub(m.MenuItemDataTest, 5);
    if (e == "TestEdit") return sub(m.MenuItemDataTest, 1);
    if (e == "TestDelete") return sub(m.MenuItemDataTest, 2);
    if (e == "TestCopies") return sub(m.MenuItemDataTest, 4);
    if (e == "DataSep") return m.MenuItemDataSeparator->isVisible();
    if (e == "ShowAll") return act("MenuItemDataShowAllRecords");
    if (e == "Clean") return act("MenuItemDataCleanDorvoFile");
    if (e == "Navigation") return m.MenuNavigation->menuAction()->isVisible();
    if (e == "NavigationBar") return m.ToolBarNavigation->isVisibleTo(&m);
    if (e == "Bottom") return m.PanelBottom->isVisibleTo(&m);
    if (e == "Pages") return m.PageControlMain->isVisibleTo(&m);
    if (e == "Navigator") return h.nav().PanelNavigator->isVisibleTo(&m);
    if (e == "NavProject") return h.nav().PanelNavigatorProject->isVisibleTo(&m);
    if (e == "NavWall") return h.nav().PanelNavigatorWall->isVisibleTo(&m);
    if (e == "NavTest") return h.nav().PanelNavigatorTest->isVisibleTo(&m);
    if (e == "Panels") return m.MenuPanels->menuAction()->isVisible();
    if (e == "Splitter") return m.MenuSplitter->menuAction()->isVisible();
    if (e == "PanelsBar") return m.ToolBarPanels->isVisibleTo(&m);
    // Ends the run, as a name in kElements without a branch above is a mistake in the table and
    // not a result of the test.
    qFatal("unknown element");
}

// Each state is one string of 38 characters, one for each name in kElements and in the same order,
// with 1 for shown. An element added to the list needs a character at the same place in every row.
void TestShell::states_data()
{
    QTest::addColumn<int>("records"); // which file: -1 none
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("visible"); // one character per element of kElements
    QTest::addColumn<QString>("help");
    //                                           SaveAs ........................................ PanelsBar
    QTest::newRow("no file") << -1 << 0 << "00000000000000000000000000000000000000"
                             << "    Dorvo is not connected to a database file ( *.dorvo ). On the File menu, select "
                                "New to create and connect to a new file, or Open/Open Recent to connect to an "
                                "existing file.";
    // The seven leading ones run from SaveAs to ProjectNew, so of the Project commands only New is
    // offered. The other ones stand at places 30, 32 and 33: Bottom, Navigator and NavProject.
    QTest::newRow("empty file") << 0 << 1 << "11111110000000000000000000000101100000"
                                << "    This database is empty. On the Data menu, select Project > New to create a "
                                   "new Project.";
    QTest::newRow("project without walls")
        << 1 << 2 << "11111111111110001000000000000101110000"
        << "    This Project has no Walls assigned to it. On the Data menu, select Wall > New to create a new Wall.";
    // 21 ones reach from SaveAs to TestImport, so a test can be created or imported here; the
    // three zeros after them hide TestEdit, TestDelete and TestCopies, which need an existing
    // test.
    QTest::newRow("wall without tests")
        << 2 << 3 << "11111111111111111111100011100101111000"
        << "    This Wall has no Tests assigned to it. On the Data menu, select Test > New to create a new Test.";
    QTest::newRow("test") << 3 << 4 << "11111111111111111111111111111111111111" << "";
}

// Opens a file that leads to one state, then compares the state, the help text and every element
// of the table. At the end it checks what depends on the page as well.
void TestShell::states()
{
    QFETCH(int, records);
    QFETCH(int, state);
    QFETCH(QString, visible);
    QFETCH(QString, help);
    // Indexed by `records`: an empty file, a project alone, a project with a wall, and a complete
    // test. For -1 no file is passed at all.
    const std::vector<Fields> files[4] = {
        {},
        {{{"ProjectShortName", "04-AB123"}, {"ProjectID", "0412345678"}}},
        {{{"ProjectShortName", "04-AB123"}, {"ProjectID", "0412345678"}, {"WallID", "53E-0012"}}},
        {test("04-AB123", "53E-0012", "A_001", "Soil Nail", "Verification")},
    };
    QStringList args;
    if (records >= 0)
        args << writeDataFile(file("state.dorvo"), files[records]);
    Harness h(args);
    QCOMPARE(int(h.main().state()), state);
    QCOMPARE(h.main().PanelHelpBar->text(), help);
    const int n = int(sizeof(kElements) / sizeof(kElements[0]));
    // The string must match the list in length before the loop uses one index for both.
    QCOMPARE(visible.size(), n);
    // The element's name is the failure message, so a failing row says which element differs.
    for (int i = 0; i < n; ++i)
        QVERIFY2(shown(h, kElements[i]) == (visible[i] == u'1'), kElements[i]);
    // Menus that every state offers.
    for (QMenu *m : {h.main().MenuFile, h.main().MenuView, h.main().MenuUnits, h.main().MenuTools, h.main().MenuHelp})
        QVERIFY(m->menuAction()->isVisible());
    QVERIFY(h.main().MenuItemFileNew->isVisible());
    QVERIFY(h.main().MenuItemFileOpen->isVisible());
    QVERIFY(h.main().MenuItemFileExit->isVisible());
    // The Plot menu follows the Plot page, and only with a test.
    QVERIFY(!h.main().MenuPlot->menuAction()->isVisible());
    // Page 3 is the Plot page. Selecting it must bring the Plot menu and tool bar in state 4, the
    // one with a test, and in no other.
    h.main().PageControlMain->setCurrentIndex(3);
    QCOMPARE(h.main().MenuPlot->menuAction()->isVisible(), state == 4);
    QCOMPARE(h.main().ToolBarPlot->isVisibleTo(&h.main()), state == 4);
    h.main().PageControlMain->setCurrentIndex(0);
    // The row's name becomes part of the picture's name, with hyphens for its spaces.
    screenshot(&h.main(), QString("state-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
}

// In a file with a project but no wall, the navigator's own Data menu and its pop-up must offer
// the commands that suit that state: New and Save for walls, no Edit or Delete, and no Test menu.
void TestShell::navigatorMirrorsDataMenu()
{
    const QString path = writeDataFile(
        file("p.dorvo"), {{{"ProjectShortName", "04-AB123"}, {"ProjectID", "0412345678"}}});
    Harness h({path});
    QCOMPARE(h.main().state(), TFormDorvoMain::State::ProjectWithoutWalls);
    TFormNavigator &n = h.nav();
    QVERIFY(n.MenuDataProject->menuAction()->isVisible());
    QVERIFY(n.MenuDataWall->menuAction()->isVisible());
    QVERIFY(!n.MenuDataTest->menuAction()->isVisible());
    const QList<QAction *> wall = n.MenuDataWall->actions();
    QVERIFY(wall[0]->isVisible());  // New
    QVERIFY(!wall[1]->isVisible()); // Edit
    QVERIFY(!wall[2]->isVisible()); // Delete
    QVERIFY(wall[4]->isVisible());  // Save Current Wall in New FIle
    // The pop-up is a menu of its own, so its entries are checked apart from those of the menu.
    const QList<QAction *> popup = n.PopupMenuDataWall->actions();
    QVERIFY(popup[0]->isVisible());
    QVERIFY(!popup[1]->isVisible());
    // Compared letter for letter, with the ampersand and the capitals as they are shown.
    QCOMPARE(wall[4]->text(), QString("Save Current &Wall in New FIle"));
}

// Follows the caption through opening and closing. The file lies two folders deep, yet only its
// name appears in the caption.
void TestShell::captionAfterOpen()
{
    QDir().mkpath(file("deep/er"));
    const QString path = writeDataFile(file("deep/er/My Tests.dorvo"), twoProjects());
    Harness h;
    QCOMPARE(h.main().windowTitle(), QString("Dorvo"));
    // The queued path is what the prompter hands back when the command asks for a file; no dialog
    // appears.
    h.prompter.files.push_back(path);
    h.main().MenuItemFileOpen->trigger();
    QCOMPARE(h.main().windowTitle(), QString("Dorvo - My Tests.dorvo"));
    // The prompter keeps the description of each dialog it was asked for, so the title can be
    // checked afterwards.
    QCOMPARE(h.prompter.dialogs.back().title, QString("Open File"));
    QCOMPARE(h.main().state(), TFormDorvoMain::State::Test);
    screenshot(&h.main(), "open-two-projects");
    h.main().MenuItemFileClose->trigger();
    QCOMPARE(h.main().windowTitle(), QString("Dorvo"));
    QCOMPARE(h.main().state(), TFormDorvoMain::State::NoFile);
    // Closing has to empty the lists and the test ID as well; otherwise they would go on showing
    // records of a file no longer connected.
    QCOMPARE(h.nav().ComboBoxProject->count(), 0);
    QCOMPARE(h.nav().ComboBoxWall->count(), 0);
    QCOMPARE(h.main().DBTextTestID->text(), QString());
}

// The name in "Reading <name> ... NN %" is the file's, shown as it stands: a name that
// looks like markup is never drawn as rich text.
void TestShell::readingProgressShowsTheNameAsPlainText()
{
    // Progress shows only while a file is being read, so the file is made large: 450 records with
    // comments of 10,000 characters come to more than 4.5 million, over the 4,194,304 bytes
    // demanded below.
    std::vector<Fields> many;
    for (int i = 0; i < 450; ++i) {
        Fields f = test("04-AB123", "53E-0012", QStringLiteral("A_%1").arg(i, 3, 10, QChar(u'0')), "Soil Nail", "Proof");
        f.push_back({"TestComments", QString(10000, QChar(u'c'))});
        many.push_back(f);
    }
    // Contains unclosed tags and an entity; read as markup the entity would turn into a plain
    // ampersand.
    const QString name = "<b>big<i> &amp; tests.dorvo";
    const QString path = writeDataFile(file(name), many);
    QVERIFY(QFileInfo(path).size() >= 4 << 20);
    Harness h;
    QLabel *bar = h.main().PanelHelpBar;
    QStringList shown;
    bool plain = true;
    // Heard after the main window has set the text.
    QObject::connect(&h.main().dataFile(), &DataFile::readProgress, &h.main(), [&] {
        // Taken at the first report only, since the signal can come many times while reading.
        if (shown.isEmpty())
            screenshot(&h.main(), "reading-progress");
        shown << bar->text();
        // Stays false once a single report has found another format, so a brief change in the
        // middle is noticed too.
        plain = plain && bar->textFormat() == Qt::PlainText;
    });
    h.prompter.files.push_back(path);
    h.main().MenuItemFileOpen->trigger();
    QCOMPARE(h.main().windowTitle(), "Dorvo - " + name);
    // Without a single report the checks of the text would have nothing to look at.
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.first().startsWith("    Reading " + name + " ... "), qPrintable(shown.first()));
    QVERIFY(shown.first().endsWith(" %"));
    QVERIFY(plain);
}

// `fromSettings` decides whether the path comes from the settings or from the command line, and
// `speaks` whether an error is expected. The same missing or broken file is reported when given on
// the command line and passed over in silence when it is merely the last file used.
void TestShell::startupArgument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("fromSettings");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("speaks");
    // The extension counts in any mixture of capitals, while "packet.txt" is left alone without a
    // message although its content is a proper data file.
    QTest::newRow("capital extension") << "UPPER.DORVO" << true << false << "Dorvo - UPPER.DORVO" << false;
    QTest::newRow("mixed case") << "Mixed.Dorvo" << true << false << "Dorvo - Mixed.Dorvo" << false;
    QTest::newRow("other extension") << "packet.txt" << true << false << "Dorvo" << false;
    QTest::newRow("missing file") << "missing.dorvo" << false << false << "Dorvo" << true;
    QTest::newRow("not a data file") << "broken.dorvo" << false << false << "Dorvo" << true;
    QTest::newRow("last file") << "last.dorvo" << true << true << "Dorvo - last.dorvo" << false;
    QTest::newRow("last file missing") << "missing.dorvo" << false << true << "Dorvo" << false;
    QTest::newRow("last file broken") << "broken.dorvo" << false << true << "Dorvo" << false;
}

// Starts the program once per row and reads the outcome from the caption, the state and the
// recorded errors.
void TestShell::startupArgument()
{
    QFETCH(QString, name);
    QFETCH(bool, write);
    QFETCH(bool, fromSettings);
    QFETCH(QString, caption);
    QFETCH(bool, speaks);
    const QString path = file(name);
    if (write)
        writeDataFile(path, twoProjects());
    else if (name.startsWith("broken"))
        writeAll(path, "this is not a data packet");
    // Must be written before the Harness is built, since the program opens the last file while it
    // starts.
    if (fromSettings)
        writeAll(file("settings.ini"), ("[Main]\nLastOpenFile=" + path + "\n").toUtf8());
    Harness h(fromSettings ? QStringList{} : QStringList{path});
    QCOMPARE(h.main().windowTitle(), caption);
    // A bare "Dorvo" means that nothing was opened; any other caption goes with a test being
    // shown.
    QCOMPARE(h.main().state() == TFormDorvoMain::State::Test, caption != "Dorvo");
    // A file the user named that cannot be read says why; the last file opened stays quiet.
    if (!speaks) {
        QVERIFY(h.prompter.errors.isEmpty());
        return;
    }
    QCOMPARE(h.prompter.errors.size(), 1);
    if (write || name.startsWith("missing")) {
        QCOMPARE(h.prompter.errors.first(), "Could not open \n\r" + path + "\n\rFile does not exist.");
    } else {
        QCOMPARE(h.prompter.errors.first(), "Could not open " + path + ".");
        // The short message goes to `errors` and the parser's reason to `details`, so the two are
        // checked apart.
        QVERIFY2(h.prompter.details.first().startsWith("The file is not well-formed XML: "),
                 qPrintable(h.prompter.details.first()));
    }
}

// Goes from the wall with tests to the wall without and on to the project without walls, and at
// each stop compares the lists, the table's filter, the grid and the state.
void TestShell::navigatorListsAndFilter()
{
    Harness h({writeDataFile(file("two.dorvo"), twoProjects())});
    TFormNavigator &n = h.nav();
    auto items = [](QComboBox *c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    };
    // Sorted by name, although the file has 07-CD456 first.
    QCOMPARE(items(n.ComboBoxProject), (QStringList{"04-AB123", "07-CD456"}));
    QCOMPARE(n.ComboBoxProject->currentText(), QString("04-AB123"));
    QCOMPARE(items(n.ComboBoxWall), (QStringList{"53E-0012", "53E-0013"}));
    // Project and wall both stand in the filter, so the table holds the records of the chosen wall
    // alone.
    QCOMPARE(h.table().filter(), QString("ProjectShortName = '04-AB123' and WallID = '53E-0012'"));
    QVERIFY(h.table().filtered());
    QCOMPARE(n.DBGridTest->model()->rowCount(), 3);
    // The stored digits 0412345678 are shown in groups of two, four and four.
    QCOMPARE(n.LabelProjectID->text(), QString("04 1234 5678"));
    QCOMPARE(n.LabelWallName->text(), QString("Wall 53E-0012"));

    // The wall without tests: one row with an empty ID.
    n.ComboBoxWall->setCurrentIndex(1);
    // setCurrentIndex() does not send activated(), which Qt sends only for a choice by the user,
    // so the test sends it itself.
    emit n.ComboBoxWall->activated(1);
    QCOMPARE(h.table().filter(), QString("ProjectShortName = '04-AB123' and WallID = '53E-0013'"));
    // The record that stands for the wall passes the filter, so the grid has one row and not none.
    QCOMPARE(n.DBGridTest->model()->rowCount(), 1);
    QCOMPARE(n.DBGridTest->model()->index(0, 0).data().toString(), QString());
    QCOMPARE(h.main().state(), TFormDorvoMain::State::WallWithoutTests);
    screenshot(&h.main(), "navigator-wall-without-tests");

    // The project without walls: empty wall list, the placeholder selected, no test section.
    n.ComboBoxProject->setCurrentIndex(1);
    emit n.ComboBoxProject->activated(1);
    QCOMPARE(n.ComboBoxWall->count(), 0);
    QCOMPARE(h.table().filter(), QString("ProjectShortName = '07-CD456' and WallID = ''"));
    // The project's own record is found through its empty wall ID, which keeps the project's data
    // readable.
    QCOMPARE(h.table().recordCount(), 1);
    QCOMPARE(h.main().state(), TFormDorvoMain::State::ProjectWithoutWalls);
    QVERIFY(n.PanelNavigatorWall->isVisibleTo(&h.main()));
    QVERIFY(!n.PanelNavigatorTest->isVisibleTo(&h.main()));
    QCOMPARE(n.LabelProjectDescription->text(), QString("Route 7 widening"));
    screenshot(&h.main(), "navigator-project-without-walls");
}

// Each result word has its own pair of colours. For an empty result text and background are the
// same neutral colour.
void TestShell::gridColours_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("OK") << "OK" << QColor(0, 153, 0) << QColor(Qt::white);
    QTest::newRow("NG") << "NG" << QColor(255, 0, 0) << QColor(Qt::white);
    QTest::newRow("WARNING") << "WARNING" << QColor(255, 204, 0) << QColor(Qt::black);
    QTest::newRow("empty") << "" << inactiveCaptionGradient() << inactiveCaptionGradient();
}

// Replaces the calculation so that any result word can be put into the grid without measurements
// that would lead to it.
void TestShell::gridColours()
{
    QFETCH(QString, word);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    Harness h({writeDataFile(file("c.dorvo"), {test("04-AB123", "53E-0012", "A_001", "Soil Nail", "Proof", word)})});
    // A pass that writes the word of the test's comments into every result.
    const TestFields &t = testFields();
    // The file is already open at this point. The grid must show the words of the new pass, so the
    // values from the first calculation must not linger.
    h.program.data().setCalculationPass([&t](Record &rec, bool) {
        const QString w = rec.asString(t.TestComments);
        for (int f : {t.CalcSummaryPulloutResult, t.CalcSummaryCreepResult, t.CalcSummaryElongationResult,
                      t.CalcSummaryConclusion})
            rec.setString(f, w);
    });
    QAbstractItemModel *m = h.nav().DBGridTest->model();
    // Columns 3 to 6 are the four results the pass has filled: pullout, creep, elongation and
    // summary.
    for (int col = 3; col <= 6; ++col) {
        const QModelIndex i = m->index(0, col);
        QCOMPARE(i.data().toString(), word);
        QCOMPARE(i.data(Qt::BackgroundRole).value<QColor>(), background);
        QCOMPARE(i.data(Qt::ForegroundRole).value<QColor>(), text);
    }
    // Subject and type on the neutral colour.
    QCOMPARE(m->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), inactiveCaptionGradient());
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QString("Pullout"));
    QCOMPARE(m->headerData(6, Qt::Horizontal).toString(), QString("Summary"));
    screenshot(&h.main(), "grid-" + (word.isEmpty() ? QString("empty") : word));
}

// Dragging a column title changes the sort order: the order of the stored columns from left to
// right becomes the order of the index fields.
void TestShell::columnDragResorts()
{
    Harness h({writeDataFile(file("d.dorvo"), {test("04-AB123", "53E-0012", "A_001", "Soil Nail", "Verification"),
                                               test("04-AB123", "53E-0012", "B_001", "Ground Anchor", "Proof"),
                                               test("04-AB123", "53E-0012", "A_002", "Soil Nail", "Proof"),
                                               test("04-AB123", "53E-0012", "A_003", "Ground Anchor", "Performance")})});
    // Read from the model by row, so this is the order in which the grid lists the tests.
    auto ids = [&] {
        QStringList l;
        QAbstractItemModel *m = h.nav().DBGridTest->model();
        for (int r = 0; r < m->rowCount(); ++r)
            l << m->index(r, 0).data().toString();
        return l;
    };
    QCOMPARE(ids(), (QStringList{"A_001", "A_002", "A_003", "B_001"}));
    QHeaderView *header = h.nav().DBGridTest->horizontalHeader();
    // Puts the cursor on the last record, so that the jump to the first one after sorting can be
    // seen.
    h.table().last();
    // Summary in front of ID: calculated columns do not count, the order stays.
    header->moveSection(6, 0);
    QCOMPARE(h.table().indexFieldNames(), QString("TestID;TestSubject;TestType;"));
    QCOMPARE(ids(), (QStringList{"A_001", "A_002", "A_003", "B_001"}));
    // Type in front: by type, then ID, then subject; the cursor goes to the first record.
    header->moveSection(header->visualIndex(2), 0);
    // After the first move the columns stand as 6, 0, 1, 2 and so on, which puts Type at place 3
    // instead of 2. The section to move is therefore looked up with visualIndex().
    QCOMPARE(h.table().indexFieldNames(), QString("TestType;TestID;TestSubject;"));
    // Performance comes before Proof and Proof before Verification; the two Proof tests are then
    // ordered by ID, A_002 ahead of B_001.
    QCOMPARE(ids(), (QStringList{"A_003", "A_002", "B_001", "A_001"}));
    QCOMPARE(h.currentTest(), QString("A_003"));
    QCOMPARE(h.main().DBTextTestID->text(), QString("A_003"));
}

// A post of one field redraws only its row unless the field orders the records; either
// way the grid shows what the table holds.
void TestShell::gridAfterAPost_data()
{
    // `reset` tells whether the whole model is rebuilt. Test type belongs to the sort order, so
    // changing it causes a reset even though the rows end up where they were.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("reset");
    QTest::newRow("comment") << "TestComments" << "Rain" << QStringList{"A_001", "A_002", "A_003"} << false;
    QTest::newRow("type, one of the order's fields") << "TestType" << "Proof" << QStringList{"A_001", "A_002", "A_003"}
                                                     << true;
    // The second test, A_002, becomes Z_009 and moves behind A_003.
    QTest::newRow("ID, orders the records") << "TestID" << "Z_009" << QStringList{"A_001", "A_003", "Z_009"} << true;
}

// Changes one field of the second test and watches the grid's model through two signal spies: one
// row redrawn, or a complete reset.
void TestShell::gridAfterAPost()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, ids);
    QFETCH(bool, reset);
    Harness h({writeDataFile(file("g.dorvo"), {test("04-AB123", "53E-0012", "A_001", "Soil Nail", "Verification"),
                                               test("04-AB123", "53E-0012", "A_002", "Soil Nail", "Verification"),
                                               test("04-AB123", "53E-0012", "A_003", "Soil Nail", "Verification")})});
    h.main().MenuItemNavigationNext->trigger();
    QAbstractItemModel *m = h.nav().DBGridTest->model();
    // The spies start after the file is open and the cursor has moved, so only signals of the post
    // are counted.
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    // The edit runs through commit(), which reports in `ok` whether it went through.
    QVERIFY(h.program.data().commit([&] {
        h.table().edit();
        h.table().setString(field, value);
        h.table().post();
    }).ok);
    QCOMPARE(resets.isEmpty(), !reset);
    if (!reset) {
        QCOMPARE(changed.size(), 1);
        // The first argument of dataChanged is the top left index, so the redrawing begins at row
        // 1, the row of A_002.
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    }
    QStringList shown;
    for (int r = 0; r < m->rowCount(); ++r)
        shown << m->index(r, 0).data().toString();
    QCOMPARE(shown, ids);
    const int col = field == "TestType" ? 2 : -1;
    if (col >= 0)
        QCOMPARE(m->index(1, col).data().toString(), value);
    // The grid must still stand on the table's current record, wherever it went: for Z_009 that is
    // row 2.
    QCOMPARE(h.nav().DBGridTest->currentIndex().row(), static_cast<int>(ids.indexOf(h.currentTest())));
}

// Uses menu items and tool buttons in turn and checks that table, test ID label and grid row move
// together.
void TestShell::navigation()
{
    Harness h({writeDataFile(file("n.dorvo"), twoProjects())});
    TFormDorvoMain &m = h.main();
    QCOMPARE(h.currentTest(), QString("A_001"));
    m.MenuItemNavigationNext->trigger();
    QCOMPARE(h.currentTest(), QString("A_002"));
    QCOMPARE(m.DBTextTestID->text(), QString("A_002"));
    QCOMPARE(h.nav().DBGridTest->currentIndex().row(), 1);
    m.MenuItemNavigationLast->trigger();
    QCOMPARE(h.currentTest(), QString("B_001"));
    // Stepping stays within the wall.
    m.MenuItemNavigationNext->trigger();
    // At the last test Next does nothing, although the file has further records for another wall
    // and another project.
    QCOMPARE(h.currentTest(), QString("B_001"));
    action(&m, "ToolButtonNavigatorPrior")->trigger();
    QCOMPARE(h.currentTest(), QString("A_002"));
    action(&m, "ToolButtonNavigatorFirst")->trigger();
    QCOMPARE(h.currentTest(), QString("A_001"));
    m.MenuItemNavigationPrior->trigger();
    QCOMPARE(h.currentTest(), QString("A_001"));
    // Choosing a grid row moves the table.
    h.nav().DBGridTest->selectRow(2);
    // The link works both ways: here the grid leads and the table follows.
    QCOMPARE(h.currentTest(), QString("B_001"));
    QCOMPARE(m.DBTextTestID->text(), QString("B_001"));
}

// A stand-alone pass writes the name of the unit into a calculated field, which makes every
// recalculation visible.
void TestShell::unitsSwitchRecalculatesWithoutWriting()
{
    const QString path = writeDataFile(file("u.dorvo"), twoProjects());
    Harness h({path});
    const int eq = testFields().CalcSummaryPulloutEquation;
    h.program.data().setCalculationPass([eq](Record &rec, bool thou) { rec.setString(eq, thou ? "thou" : "inches"); });
    QCOMPARE(h.table().asString(eq), QString("inches"));
    // With the file deleted, any write would create it again, so its absence later proves that
    // nothing was saved.
    QVERIFY(QFile::remove(path));
    h.main().MenuItemUnitsThou->trigger();
    QVERIFY(h.program.data().thou());
    QCOMPARE(h.table().asString(eq), QString("thou"));
    // Only the display changed: no stored field did, so nothing was written.
    QVERIFY(!QFile::exists(path));
    // The table must not be left in the middle of an edit by the recalculation.
    QCOMPARE(h.table().state(), Table::State::Browse);
    h.main().MenuItemUnitsInches->trigger();
    QVERIFY(!h.program.data().thou());
    QCOMPARE(h.table().asString(eq), QString("inches"));
    // Without a file only the unit changes.
    h.main().MenuItemFileClose->trigger();
    h.main().MenuItemUnitsThou->trigger();
    QVERIFY(h.program.data().thou());
    // Switching the unit with no file connected must not lead to an attempt to post.
    QVERIFY(h.prompter.errors.isEmpty());
}

// When the data folder disappears under an open file, the next post cannot be saved. The value
// must stay in the program, the user must be told once, and work must go on.
void TestShell::failedSaveIsReportedAndProgramGoesOn()
{
    QDir().mkpath(file("gone"));
    const QString path = writeDataFile(file("gone/f.dorvo"), twoProjects());
    Harness h({path});
    // Removed after the file has been opened, so that opening succeeds and only the saving fails.
    QVERIFY(QDir(file("gone")).removeRecursively());
    // A name typed into the settings panel and left.
    TDBEdit *name = h.main().settingsPanel()->DBEditTestFirstName;
    name->setText("Maria");
    // setText() clears the edit's modified flag, so it is set by hand to make the text count as
    // typed.
    name->setModified(true);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason); // leaving writes and posts
    // Sent directly to the edit, so the test does not depend on the window having the keyboard
    // focus.
    QCoreApplication::sendEvent(name, &out);
    QCOMPARE(h.prompter.errors.size(), 1);
    QVERIFY2(h.prompter.errors.first().startsWith("Cannot create file \"" + path + "\". No such file or directory"),
             qPrintable(h.prompter.errors.first()));
    // Every view shows the value; the caption says the file does not hold it.
    QCOMPARE(h.table().asString("TestFirstName"), QString("Maria"));
    // The edit must not fall back to its former text because of the failed save.
    QCOMPARE(name->text(), QString("Maria"));
    QCOMPARE(h.main().windowTitle(), QString("Dorvo - f.dorvo (not saved)"));
    // The program goes on: navigation still works.
    h.main().MenuItemNavigationNext->trigger();
    QCOMPARE(h.currentTest(), QString("A_002"));
}

// Takes the program into read-only mode, checks which commands vanish and which remain, and leaves
// the mode once by Save As and once by closing the program.
void TestShell::readOnlyMode()
{
    Harness h({writeDataFile(file("r.dorvo"), twoProjects())});
    TFormDorvoMain &m = h.main();
    // Connects the program to a copy named temporary.xml in the user folder, which puts it into
    // read-only mode.
    m.dataFile().connectWorkingCopy();
    QVERIFY(m.readOnly());
    QVERIFY(QFile::exists(file("temporary.xml")));
    QCOMPARE(m.PanelHelpBar->text(), QString("    This file is read only.  To edit the file, select File > Save As "
                                             "to save it as a Dorvo file."));
    // Data keeps only Show All Records.
    QVERIFY(m.MenuData->menuAction()->isVisible());
    QVERIFY(!m.MenuItemDataProject->menuAction()->isVisible());
    QVERIFY(!m.MenuItemDataWall->menuAction()->isVisible());
    QVERIFY(!m.MenuItemDataTest->menuAction()->isVisible());
    QVERIFY(!m.MenuItemDataSeparator->isVisible());
    QVERIFY(!m.MenuItemDataCleanDorvoFile->isVisible());
    QVERIFY(m.MenuItemDataShowAllRecords->isVisible());
    // The navigator hides its Data menu and the three buttons; lists and grid still work.
    TFormNavigator &n = h.nav();
    QVERIFY(!n.MenuData->menuAction()->isVisible());
    // Asked relative to the main window, into which the navigator is built.
    for (QToolButton *b : {n.ButtonProject, n.ButtonWall, n.ButtonTest})
        QVERIFY(!b->isVisibleTo(&m));
    n.DBGridTest->selectRow(1);
    QCOMPARE(h.currentTest(), QString("A_002"));
    // The lock is in the table as well as in the menus, so code that skips the menus is stopped
    // too.
    QVERIFY_THROWS_EXCEPTION(DorvoError, h.table().edit());
    // Units on a read-only file: no post, no error.
    m.MenuItemUnitsThou->trigger();
    QVERIFY(h.prompter.errors.isEmpty());
    screenshot(&m, "read-only");
    // Save As ends read-only mode.
    h.prompter.files.push_back(file("saved.dorvo"));
    // The records move to a file the user has chosen, and with it the editing commands come back.
    m.MenuItemFileSaveAs->trigger();
    QVERIFY(!m.readOnly());
    QVERIFY(n.MenuData->menuAction()->isVisible());
    QVERIFY(n.ButtonProject->isVisibleTo(&m));
    QVERIFY(m.MenuItemDataProject->menuAction()->isVisible());
    // Closing the program removes the working copy.
    m.dataFile().connectWorkingCopy();
    // Closing while the working copy is connected has to delete it; the line before had connected
    // it again after Save As ended the mode.
    m.close();
    QVERIFY(!QFile::exists(file("temporary.xml")));
}

// Follows the All Records window through its whole life: the order of its rows, its own position,
// a change in the main table, and closing and reopening the file.
void TestShell::allRecordsOrderAndCount()
{
    Harness h({writeDataFile(file("a.dorvo"), twoProjects())});
    TFormNavigatorAllRecords &w = *h.main().allRecords();
    // Moves off the first record, so that a window opening at its start instead of on the current
    // record would be noticed.
    h.main().MenuItemNavigationNext->trigger(); // A_002
    h.main().MenuItemDataShowAllRecords->trigger();
    QVERIFY(w.isVisible());
    // Three tests and the two records that stand for an empty wall and an empty project.
    QCOMPARE(w.recordCount(), 5);
    QCOMPARE(w.Label1->text(), QString("Record Count: 5"));
    QAbstractItemModel *left = w.DBGridLeft->model();
    // Project ID, wall and test joined by slashes. The empty wall ends in a slash and the empty
    // project in two, and both stay in the order by project, wall and test.
    QStringList rows;
    for (int r = 0; r < left->rowCount(); ++r)
        rows << left->index(r, 1).data().toString() + "/" + left->index(r, 3).data().toString() + "/" +
                    left->index(r, 5).data().toString();
    QCOMPARE(rows, (QStringList{"0412345678/53E-0012/A_001", "0412345678/53E-0012/A_002", "0412345678/53E-0012/B_001",
                                "0412345678/53E-0013/", "0700000001//"}));
    // On the main window's record.
    QCOMPARE(w.position(), 1);
    // The window reads stored values only: no calculation pass runs for its rows.
    int passes = 0;
    // A counting pass replaces the real one, so that any calculation caused by reading the
    // window's cells shows in the counter.
    h.program.data().setCalculationPass([&passes](Record &, bool) { ++passes; });
    w.refresh();
    // Setting the pass and refreshing may run it; from here only the cells read below are counted.
    passes = 0;
    // Every 25th column is read in every row, a sample spread over the whole width of the record.
    for (int r = 0; r < w.DBGridRight->model()->rowCount(); ++r)
        for (int c = 0; c < w.DBGridRight->model()->columnCount(); c += 25)
            w.DBGridRight->model()->index(r, c).data();
    QCOMPARE(passes, 0);
    QCOMPARE(w.DBGridRight->currentIndex().row(), 1);
    QCOMPARE(w.DBGridRight->model()->headerData(0, Qt::Horizontal).toString(), QString("TestSubject"));
    QCOMPARE(left->headerData(0, Qt::Horizontal).toString(), QString("Short Name"));
    // Moving through it leaves the main record alone; both grids follow.
    w.setPosition(4);
    // The window keeps a position of its own, apart from the cursor of the main table.
    QCOMPARE(w.position(), 4);
    QCOMPARE(w.DBGridLeft->currentIndex().row(), 4);
    QCOMPARE(h.currentTest(), QString("A_002"));
    screenshot(&w, "all-records");
    // A posted change shows at once.
    h.table().edit();
    h.table().setString("TestType", "Changed");
    h.table().post();
    // Row 1 is the main window's record A_002, and column 1 of the right grid is the test type.
    QCOMPARE(w.DBGridRight->model()->index(1, 1).data().toString(), QString("Changed"));
    // Closing the file empties the window.
    h.main().MenuItemFileClose->trigger();
    // The window stays open while the file is closed, so it has to drop its rows itself.
    QCOMPARE(w.recordCount(), 0);
    QCOMPARE(w.Label1->text(), QString("Record Count: 0"));
    // Refreshed after a file is opened while it is shown.
    h.prompter.files.push_back(file("a.dorvo"));
    h.main().MenuItemFileOpen->trigger();
    QCOMPARE(w.recordCount(), 5);
    // With a newly opened file the window begins at the first record again and not at its former
    // position 4.
    QCOMPARE(w.position(), 0);
}

// The address is caught by openedUrl, so no browser starts while the test runs.
void TestShell::helpHomePage()
{
    QDesktopServices::setUrlHandler("https", this, "openedUrl");
    Harness h;
    h.main().MenuItemHelpHomePage->trigger();
    QCOMPARE(openedUrls.size(), 1);
    QCOMPARE(openedUrls.last().host(), QString("dorvo.example.org"));
    // The address is a setting of the program.
    {
        // The braces matter: the settings object writes the file when it is destroyed, before the
        // command reads it.
        QSettings s(file("settings.ini"), QSettings::IniFormat);
        s.setValue("Help/HomePage", "https://roads.example.org/dorvo");
    }
    h.main().MenuItemHelpHomePage->trigger();
    // The program was already running when the setting changed, so the address is looked up at
    // each click.
    QCOMPARE(openedUrls.last(), QUrl("https://roads.example.org/dorvo"));
    // The handler is registered for the whole process, so it is taken back before other tests run.
    QDesktopServices::unsetUrlHandler("https");
}

// Checks exact sizes and positions of the tool bars for large and small buttons, then the commands
// that hide the help bar and the tool bar.
void TestShell::toolBarsAndButtonSizes()
{
    Harness h({writeDataFile(file("t.dorvo"), twoProjects())});
    TFormDorvoMain &m = h.main();
    // Wide enough for every bar in one row (narrower windows wrap them).
    m.resize(1920, 900);
    QApplication::processEvents();
    // Large by default.
    QVERIFY(m.MenuItemViewButtonSizeLarge->isChecked());
    QCOMPARE(m.ToolBarMain->iconSize(), QSize(64, 64));
    // A button is 7 pixels wider and 6 higher than its icon: 64 gives 71 by 70 here, and 32 gives
    // 39 by 38 for the small size.
    QCOMPARE(m.ToolBarMain->widgetForAction(action(&m, "ToolButtonFileNew"))->size(), QSize(71, 70));
    // One row of buttons and 4 pixels more: 70 + 4 = 74 here, 38 + 4 = 42 with small buttons.
    QCOMPARE(m.PanelToolBar->height(), 74);
    m.MenuItemViewButtonSizeSmall->trigger();
    QCOMPARE(m.ToolBarNavigation->iconSize(), QSize(32, 32));
    QCOMPARE(m.ToolBarNavigation->widgetForAction(action(&m, "ToolButtonNavigatorFirst"))->size(), QSize(39, 38));
    QCOMPARE(m.PanelToolBar->height(), 42);
    // Tool bars side by side from the left, the test ID 20 pixels after the last one shown.
    QCOMPARE(m.ToolBarMain->x(), 4);
    // Each bar begins where the one before it ends, without a gap.
    QCOMPARE(m.ToolBarPanels->x(), m.ToolBarMain->x() + m.ToolBarMain->width());
    QCOMPARE(m.DBTextTestID->x(), m.ToolBarNavigation->x() + m.ToolBarNavigation->width() + 20);
    // Object names are matched with capitals and small letters kept apart, hence the small n in
    // this one.
    QCOMPARE(action(&m, "ToolButtonnavigatorNext")->toolTip(), QString("Next Test"));
    m.MenuItemViewButtonSizeMedium->trigger();
    screenshot(&m, "medium-buttons");
    // Help bar and tool bar toggles.
    QCOMPARE(m.MenuItemViewHelpBar->text(), QString("Hide &Help Bar"));
    m.MenuItemViewHelpBar->trigger();
    QVERIFY(!m.PanelHelpBar->isVisibleTo(&m));
    // The caption names what the next click will do, so it changes together with the bar.
    QCOMPARE(m.MenuItemViewHelpBar->text(), QString("Show &Help Bar"));
    m.MenuItemViewToolBar->trigger();
    QVERIFY(!m.PanelToolBar->isVisibleTo(&m));
    QCOMPARE(m.MenuItemViewToolBar->text(), QString("Show &Tool Bar"));
    // With the tool bar hidden there is nothing whose size could be chosen, so that submenu goes
    // as well.
    QVERIFY(!m.MenuItemViewButtonSize->menuAction()->isVisible());
    QCOMPARE(m.MenuItemSplitterMoveLeft->shortcut(), QKeySequence("Ctrl+Alt+Left"));
}

// A creep hold started from the Tools menu on a hand-set clock: the reading falling due is
// marked and takes the focus, the clock shows on the panel and in the help bar, a late
// reading says by how much, and closing the file asks first.
void TestShell::creepHoldClock()
{
    // Copied, because the reading typed below is saved to the connected file.
    QVERIFY(QFile::copy(DORVO_SAMPLES "/demo.dorvo", file("hold.dorvo")));
    Harness h({file("hold.dorvo")});
    qint64 now = 5'000'000;
    // The clock is read through this function in milliseconds, so the test moves time by changing
    // `now` and never waits.
    h.main().creepHolds().setNow([&] { return now; });
    // Taken from the program's own schedule for hold 1, so the test keeps working if the sample's
    // reading times change.
    const std::vector<ScheduledReading> schedule = creepHoldSchedule(h.table().currentRecord(), 1);
    QVERIFY(schedule.size() >= 2);
    const ScheduledReading first = schedule[0];
    TFormMeasurements &m = *h.main().measurementsPanel();
    h.main().PageControlMain->setCurrentIndex(1);
    h.main().MenuItemToolsStartHold1->trigger();
    QVERIFY(h.main().creepHolds().anyRunning());
    // The label's index is the number of the hold; 2 was not started and has to stay empty.
    QVERIFY2(m.LabelHoldClock[1]->text().startsWith("Hold 1: 00:00 elapsed; reading at "), qPrintable(m.LabelHoldClock[1]->text()));
    QVERIFY(m.LabelHoldClock[2]->text().isEmpty());
    QVERIFY(h.main().PanelHelpBar->text().contains(h.currentTest() + " Hold 1: 00:00 elapsed"));
    // The first reading falls due.
    now += static_cast<qint64>(first.minutes * 60'000);
    // Called directly in place of the program's periodic tick, so the display follows the new time
    // at once.
    h.main().holdTick();
    TDBEdit *due = m.CM[1][static_cast<size_t>(first.index)];
    QVERIFY(TFormMeasurements::markedDue(due));
    // Only the reading that has fallen due is marked; the second one on the schedule is still to
    // come.
    QVERIFY(!TFormMeasurements::markedDue(m.CM[1][static_cast<size_t>(schedule[1].index)]));
    // Typed two minutes late: the panel says so and the mark goes.
    now += 2 * 60'000;
    due->setText("0.4321");
    // Makes the text count as typed by the user, as leaving an edit without typing is not meant to
    // post anything.
    due->setModified(true);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(due, &out);
    QVERIFY(!TFormMeasurements::markedDue(due));
    // The lateness counts from the moment the reading fell due. The clock stood exactly there
    // before two minutes were added, so it reads 02:00.
    QVERIFY2(m.LabelHoldClock[1]->text().endsWith(QString("; reading %1 typed 02:00 late").arg(first.index)),
             qPrintable(m.LabelHoldClock[1]->text()));
    // Closing the file asks first; Cancel keeps file and hold.
    h.prompter.answers = {false};
    h.main().MenuItemFileClose->trigger();
    QCOMPARE(h.prompter.questions.size(), 1);
    // The question names the wall, the test and the hold, so the user can tell which measurement
    // would be lost.
    QVERIFY(h.prompter.questions[0].startsWith("A creep hold is running (01E-0021 " + h.currentTest() + " hold 1)"));
    QCOMPARE(h.main().state(), TFormDorvoMain::State::Test);
    QVERIFY(h.main().creepHolds().anyRunning());
    // The list of answers is replaced as a whole, so this yes is the one used for the second
    // attempt.
    h.prompter.answers = {true};
    h.main().MenuItemFileClose->trigger();
    QCOMPARE(h.main().state(), TFormDorvoMain::State::NoFile);
    QVERIFY(!h.main().creepHolds().anyRunning());
}

// The demo's one finding (a load reading left out) frames its edit with the sentence as
// the tool tip and is listed under the verdict; a test without findings shows none.
void TestShell::findingsShowWhereTheInspectorLooks()
{
    // A copy in the user folder, since a reading is filled in below and saved.
    QVERIFY(QFile::copy(DORVO_SAMPLES "/demo.dorvo", file("checks.dorvo")));
    Harness h({file("checks.dorvo")});
    TFormMeasurements &m = *h.main().measurementsPanel();
    TFormSummary &s = *h.main().summaryPanel();
    QCOMPARE(h.currentTest(), QString("A_001"));
    QVERIFY(!editMarked(m.DM[5], EditMark::Finding));
    // isHidden() asks for the label's own flag. The Summary page is not the one on top, so
    // isVisible() would be false with or without a finding.
    QVERIFY(s.LabelChecks->isHidden());
    h.main().MenuItemNavigationLast->trigger();
    QCOMPARE(h.currentTest(), QString("B_001"));
    const QString sentence = "Load step 05 (1.00 T) has no reading although the steps before and after it have one, so "
                             "the readings after it are left out of the evaluation.";
    // The demo leaves out load step 5 while 4 and 6 have readings, so the mark belongs to edit 5
    // and not to its neighbour.
    QVERIFY(editMarked(m.DM[5], EditMark::Finding));
    QCOMPARE(m.DM[5]->toolTip(), sentence);
    QVERIFY(!editMarked(m.DM[4], EditMark::Finding));
    // The summary lists the same sentence as the tool tip, under a heading and behind a bullet.
    QCOMPARE(s.LabelChecks->text(), "Checks\n\u2022 " + sentence);
    QVERIFY(!s.LabelChecks->isHidden());
    // Typed in, the finding goes.
    const double between = (h.table().asFloat(h.table().fieldIndex("MeasurementLoad04")) +
                            h.table().asFloat(h.table().fieldIndex("MeasurementLoad06"))) / 2;
    // The missing load is filled with the mean of steps 4 and 6, a value that lies between its
    // neighbours, so that it does not give rise to a finding itself.
    QVERIFY(h.program.data().commit([&] {
        h.table().edit();
        h.table().setFloat(h.table().fieldIndex("MeasurementLoad05"), between);
        h.table().post();
    }).ok);
    QVERIFY(!editMarked(m.DM[5], EditMark::Finding));
    // The tool tip has to go along with the frame, or it would explain a finding that no longer
    // exists.
    QVERIFY(m.DM[5]->toolTip().isEmpty());
    QVERIFY(s.LabelChecks->isHidden());
}

// A reading typed and left is one step of Edit > Undo, named after its edit; Ctrl+Z in an
// edit with nothing typed reaches the menu, in one with typing the edit keeps it.
void TestShell::undoFromTheEditMenu()
{
    QVERIFY(QFile::copy(DORVO_SAMPLES "/demo.dorvo", file("undo.dorvo")));
    // The records on disk, whatever their order (the program writes its working order).
    const auto rows = [this] {
        // One entry for each line of the file, sorted, so that two states of the file are equal
        // when they hold the same records in a different order.
        QList<QByteArray> lines = readAll(file("undo.dorvo")).split('\n');
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // Read before the program opens the file, so that undoing has to bring back the content the
    // file had at first.
    const QList<QByteArray> before = rows();
    Harness h({file("undo.dorvo")});
    QAction *undo = h.main().MenuItemEditUndo, *redo = h.main().MenuItemEditRedo;
    QCOMPARE(undo->text(), QString("&Undo"));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    // Redo can be reached by two key combinations, while only one text is shown for it in the
    // menu.
    QCOMPARE(redo->shortcuts().size(), 2);
    // The Edit menu stands right after the File menu.
    const QList<QAction *> bar = h.main().menuBar()->actions();
    QCOMPARE(bar.at(1)->text(), QString("&Edit"));

    TFormMeasurements &m = *h.main().measurementsPanel();
    const QString was = m.DM[5]->text();
    m.DM[5]->setText("0.5");
    m.DM[5]->setModified(true);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(m.DM[5], &out);
    // The reading is on disk as soon as the edit is left, which means that undoing has to change
    // the file as well as the screen.
    QVERIFY(rows() != before);
    QCOMPARE(undo->text(), QString("&Undo Reading DM05"));
    QVERIFY(undo->isEnabled());

    const auto overrideTaken = [](QWidget *w) {
        // Qt sends this event to a widget before it looks for a menu shortcut. A widget that
        // accepts it keeps the key for itself; otherwise Ctrl+Z goes to the menu.
        QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
        // Key events start out as accepted, so the flag is cleared first. If it is set afterwards,
        // the widget has set it.
        key.ignore();
        QCoreApplication::sendEvent(w, &key);
        return key.isAccepted();
    };
    QVERIFY(!overrideTaken(m.DM[6]));
    // Real key clicks, as the edit must have typing of its own to take back.
    QTest::keyClicks(m.DM[6], "7");
    QVERIFY(overrideTaken(m.DM[6]));
    // Takes the typing back and clears the flag, so that the edit has nothing to post and adds no
    // step of its own to the history.
    m.DM[6]->undo();
    m.DM[6]->setModified(false);

    undo->trigger();
    // The file has its original records again, which shows that undoing was saved too.
    QCOMPARE(rows(), before);
    QCOMPARE(m.DM[5]->text(), was);
    QCOMPARE(redo->text(), QString("&Redo Reading DM05"));
    QVERIFY(!undo->isEnabled());
    redo->trigger();
    // Typed as 0.5 and shown with three decimals, because the edit now displays the stored number
    // and no longer the typed text.
    QCOMPARE(m.DM[5]->text(), QString("0.500"));
    QVERIFY(undo->isEnabled());
    // Another file: the steps go with the records.
    h.main().MenuItemFileClose->trigger();
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->text(), QString("&Undo"));
}

// Opens the sample file with the real evaluation and compares known results: a test that passes,
// one that fails on creep, and the number of records.
void TestShell::demoFile()
{
    // Opened on a copy: every post rewrites the connected file.
    QVERIFY(QFile::copy(DORVO_SAMPLES "/demo.dorvo", file("demo.dorvo")));
    Harness h({file("demo.dorvo")});
    QCOMPARE(h.main().windowTitle(), QString("Dorvo - demo.dorvo"));
    QCOMPARE(h.main().state(), TFormDorvoMain::State::Test);
    QCOMPARE(h.nav().ComboBoxProject->count(), 2);
    QAbstractItemModel *m = h.nav().DBGridTest->model();
    QCOMPARE(m->rowCount(), 4);
    // The evaluation runs in the window: the first test passes, the third fails on creep.
    QCOMPARE(m->index(0, 6).data().toString(), QString("OK"));
    // Column 4 is the creep result and column 6 the summary: the failure in one has to turn the
    // other red as well.
    QCOMPARE(m->index(2, 4).data().toString(), QString("NG"));
    QCOMPARE(m->index(2, 6).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    screenshot(&h.main(), "demo");
    h.main().MenuItemDataShowAllRecords->trigger();
    // The window lists the records of all walls and projects, while the grid of the navigator had
    // only the four tests of the current wall.
    QCOMPARE(h.main().allRecords()->recordCount(), 10);
    screenshot(h.main().allRecords(), "demo-all-records");
}

// Runs f on the first modal dialog that shows, then closes it.
static void onModal(QTimer &poll, QObject *context, const std::function<void(QDialog *)> &f)
{
    poll.setInterval(20);
    // `poll` is captured by reference and must live until the dialog has been handled, while the
    // function is copied into the lambda. The caller arms this before the command that opens the
    // dialog, because that command returns only when the dialog is closed.
    QObject::connect(&poll, &QTimer::timeout, context, [&poll, f] {
        if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            // Stopped before f runs, so that an event loop started by f cannot bring the same
            // handler in again.
            poll.stop();
            f(w);
            // f may have closed the dialog already, for example by clicking OK; only a dialog
            // still open is rejected.
            if (w->isVisible())
                w->reject();
        }
    });
    poll.start();
}

void TestShell::routesWindowShowsInstalledDatabase()
{
    // A file of this name in the user folder is what the program takes for the installed database.
    QVERIFY(QFile::copy(DORVO_SAMPLES "/routes-sample.txt", file("routes.txt")));
    QString firstLine;
    {
        QFile f(file("routes.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Kept to compare with the window's text later, with the line end removed.
        firstLine = QString::fromUtf8(f.readLine()).trimmed();
    }
    // Here the start-up timer is left running, since loading the database is its work.
    Harness h({}, true);
    // The start-up timer reads the installed database and opens no window.
    QTRY_VERIFY_WITH_TIMEOUT(h.main().routesWindow()->routes().count() > 0, 5000);
    QVERIFY(!h.main().startupTimerActive());
    QVERIFY(!QApplication::activeModalWidget());

    QString title, message, memo;
    bool dataShown = false;
    QTimer poll;
    onModal(poll, this, [&](QDialog *w) {
        auto *r = qobject_cast<TFormRoutesManager *>(w);
        // A failed check leaves only this function; onModal still rejects the window afterwards,
        // so the test does not hang.
        QVERIFY(r);
        title = r->windowTitle();
        message = r->LabelMessage->text();
        dataShown = r->PanelData->isVisibleTo(r);
        memo = r->Memo1->toPlainText();
        screenshot(r, "routes-window-installed");
    });
    // Returns only when the window has been closed, so the values collected above are complete on
    // the next line.
    h.main().MenuItemToolsRoutesDatabase->trigger();
    QCOMPARE(title, QString("Update Routes Database"));
    QVERIFY(message.contains("The installed database was created on "));
    QVERIFY(dataShown);
    QCOMPARE(memo.section('\n', 0, 0).trimmed(), firstLine);
}

// First chooses a file that is not there, then the sample, and checks the user folder and the
// loaded routes each time.
void TestShell::routesImport()
{
    Harness h;
    TFormRoutesManager &r = *h.main().routesWindow();
    // A file that does not exist changes nothing.
    h.prompter.files.push_back(file("none.txt"));
    r.MenuItemImportClick();
    QCOMPARE(h.prompter.errors.size(), 1);
    QCOMPARE(h.prompter.errors.first(), "Could not open \n\r" + file("none.txt") + "\n\rFile does not exist.");
    // A failed import must not leave an empty or half-written database in the user folder.
    QVERIFY(!QFile::exists(file("routes.txt")));
    QCOMPARE(r.routes().count(), 0);
    // A routes database is installed and read; the window closes.
    h.prompter.files.push_back(DORVO_SAMPLES "/routes-sample.txt");
    r.MenuItemImportClick();
    QCOMPARE(h.prompter.dialogs.back().title, QString("Import District County Route Database"));
    QVERIFY(QFile::exists(file("routes.txt")));
    QVERIFY(r.routes().count() > 0);
    // The window closes as accepted after a successful import, although it was never shown in this
    // test.
    QCOMPARE(r.result(), int(QDialog::Accepted));
}

// Opens the About box, clicks its e-mail button and examines the address that would go to the mail
// program.
void TestShell::aboutBoxMailsSupport()
{
    // Sends mail links to openedUrl, so no mail program starts.
    QDesktopServices::setUrlHandler("mailto", this, "openedUrl");
    Harness h;
    QString title, version;
    QTimer poll;
    onModal(poll, this, [&](QDialog *w) {
        title = w->windowTitle();
        version = w->findChild<QLabel *>("LabelVersion")->text();
        // The dialog's own focus, whether or not the window is active yet when the poll finds it.
        QCOMPARE(w->focusWidget(), w->findChild<QPushButton *>("ButtonCancel"));
        screenshot(w, "about");
        // Clicked while the dialog is open; the link is opened through the handler set above and
        // recorded.
        w->findChild<QPushButton *>("ButtonEmail")->click();
    });
    h.main().MenuItemHelpAbout->trigger();
    QDesktopServices::unsetUrlHandler("mailto");
    QCOMPARE(title, QString("About Dorvo"));
    QCOMPARE(version, QString("2.0"));
    QCOMPARE(openedUrls.size(), 1);
    QCOMPARE(openedUrls.first().scheme(), QString("mailto"));
    QCOMPARE(openedUrls.first().path(), QString("support@dorvo.example.org"));
    // Read from the query part of the address, which is where a mail link carries its subject.
    QCOMPARE(QUrlQuery(openedUrls.first()).queryItemValue("subject"), QString("Dorvo"));
    QVERIFY(h.prompter.errors.isEmpty());
}

// Runs New, Open, Clean and Save Current Wall one after the other in the same window, so each
// command starts from the file the last one left connected.
void TestShell::fileCommandsFromMenus()
{
    Harness h;
    TFormDorvoMain &m = h.main();
    TFormNavigator &n = h.nav();
    // New: an empty file, connected.
    h.prompter.files.push_back(file("new.dorvo"));
    action(&m, "ToolButtonFileNew")->trigger();
    QCOMPARE(h.prompter.dialogs.back().title, QString("Create New Data File and Connect to Dorvo"));
    QCOMPARE(m.windowTitle(), QString("Dorvo - new.dorvo"));
    QCOMPARE(m.state(), TFormDorvoMain::State::EmptyFile);
    QVERIFY(QFile::exists(file("new.dorvo")));

    // Clean drops both placeholders; the lists follow.
    writeDataFile(file("two.dorvo"), twoProjects());
    h.prompter.files.push_back(file("two.dorvo"));
    m.MenuItemFileOpen->trigger();
    // One yes for each of the two questions counted below.
    h.prompter.answers = {true, true};
    m.MenuItemDataCleanDorvoFile->trigger();
    QCOMPARE(h.prompter.questions.size(), 2);
    // Project 07-CD456 had nothing but its placeholder and disappears with it, and so does wall
    // 53E-0013; one project with one wall is left.
    QCOMPARE(n.ComboBoxProject->count(), 1);
    QCOMPARE(n.ComboBoxWall->count(), 1);
    QCOMPARE(n.ComboBoxWall->currentText(), QString("53E-0012"));

    // Save Current Wall in New FIle: connected to the copy, which holds the wall's tests.
    h.prompter.files.push_back(file("wall.dorvo"));
    m.findChild<QAction *>("MenuItemDataWallSaveCurrent")->trigger();
    QCOMPARE(h.prompter.dialogs.back().title, QString("Open Current Wall in New File"));
    // After saving, the program works on the new file and no longer on the one it came from.
    QCOMPARE(m.windowTitle(), QString("Dorvo - wall.dorvo"));
    QCOMPARE(n.ComboBoxProject->currentText(), QString("04-AB123"));
    // The new file must contain all three tests of the wall, not only the one that was selected.
    QCOMPARE(n.DBGridTest->model()->rowCount(), 3);
    QVERIFY(h.prompter.errors.isEmpty());
}

// Switches the navigator to tabs and back. The same grid is used in both views and is moved
// between parents, which the test follows with isAncestorOf().
void TestShell::compactNavigator()
{
    Harness h({writeDataFile(file("c.dorvo"), twoProjects())});
    TFormNavigator &n = h.nav();
    n.MenuItemViewCompact->trigger();
    QVERIFY(n.MenuItemViewCompact->isChecked());
    QVERIFY(n.PageControlNavigator->isVisibleTo(&h.main()));
    QCOMPARE(n.PageControlNavigator->count(), 3);
    QCOMPARE(n.PageControlNavigator->tabText(2), QString("Test"));
    QVERIFY(n.PageControlNavigator->widget(2)->isAncestorOf(n.DBGridTest));
    screenshot(&h.main(), "navigator-compact");
    n.MenuItemViewNormal->trigger();
    QVERIFY(!n.PageControlNavigator->isVisibleTo(&h.main()));
    // The grid has to leave the tab page, or it would stay hidden together with the tabs.
    QVERIFY(!n.PageControlNavigator->isAncestorOf(n.DBGridTest));
    QVERIFY(n.PanelNavigatorTest->isVisibleTo(&h.main()));
}

void TestShell::visualStyleFallsBackToFusion()
{
    // Changes the style of the whole application, not of one window.
    applyVisualStyle(*qApp);
    QCOMPARE(QApplication::style()->name().toLower(), QString("fusion"));
}

// Checks title, icon, buttons and default button of the real message boxes, with a helper that is
// armed anew for each box.
void TestShell::qtPrompterMessageBoxes()
{
    QtPrompter prompter;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButtons buttons;
    QTimer poll;
    // With pressOk false the box is only read, and onModal then rejects it, which counts as
    // Cancel.
    auto inspect = [&](bool pressOk) {
        // onModal adds a connection at each call, so the one from the box before is removed first;
        // otherwise both handlers would run.
        poll.disconnect();
        onModal(poll, this, [&, pressOk](QDialog *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            defaultButton = box->standardButton(box->defaultButton());
            if (pressOk)
                box->button(QMessageBox::Ok)->click();
        });
    };
    inspect(false);
    QVERIFY(!prompter.askOkCancel("Delete it?"));
    QCOMPARE(title, QString("Dorvo"));
    QCOMPARE(text, QString("Delete it?"));
    QCOMPARE(buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel is the default, so pressing Enter without reading does not delete anything.
    QCOMPARE(defaultButton, QMessageBox::Cancel);
    inspect(true);
    QVERIFY(prompter.askOkCancel("Delete it?"));
    inspect(false);
    prompter.error("Could not open x.");
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    inspect(false);
    prompter.information("Data has not changed.");
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(title, QString("Dorvo"));
}

// Opens the save dialog with every field of its description set, reads them back from the dialog
// and accepts the proposed name.
void TestShell::qtPrompterFileDialogs()
{
    QtPrompter prompter;
    FileDialogSpec spec;
    spec.title = "Save File As";
    spec.okButton = "Save File As";
    spec.filters = {"Dorvo Files (*.dorvo)", "JSON Files (*.json)"};
    // Counted from 0, so the second filter, JSON, is the one selected at first.
    spec.selectedFilter = 1;
    spec.defaultSuffix = "dorvo";
    spec.fileName = "proposed 2024-07-09";
    QString title, ok, filter, proposed;
    QStringList filters;
    QTimer poll;
    onModal(poll, this, [&](QDialog *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        QVERIFY(d);
        // The checks read Qt's own dialog as a widget, so it must not be handed over to the
        // system's dialog.
        QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
        title = d->windowTitle();
        ok = d->labelText(QFileDialog::Accept);
        filters = d->nameFilters();
        filter = d->selectedNameFilter();
        proposed = QFileInfo(d->selectedFiles().value(0)).fileName();
        // The proposed name is bare, so the folder set here decides where the chosen path lies.
        d->setDirectory(dir->path());
        QMetaObject::invokeMethod(d, "accept");
    });
    const QString path = prompter.saveFileName(spec);
    QCOMPARE(title, QString("Save File As"));
    QCOMPARE(ok, QString("Save File As"));
    QCOMPARE(filters, spec.filters);
    QCOMPARE(filter, QString("JSON Files (*.json)"));
    // Only the beginning is compared, since the dialog may already have added an extension to the
    // name.
    QVERIFY2(proposed.startsWith("proposed 2024-07-09"), qPrintable(proposed));
    // The default extension is added to the proposed bare name.
    QCOMPARE(QFileInfo(path).fileName(), QString("proposed 2024-07-09.dorvo"));
    // Once the command has written the chosen file, the next dialog opens in its folder.
    QFile written(path);
    // The prompter takes the folder over only when the chosen file exists, so it has to be created
    // before directory() is asked.
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.close();
    QCOMPARE(QDir(prompter.directory()), QDir(dir->path()));
}

// Puts recorders in place of the dialogs to see which mode each command asks for, whether it comes
// from the main menu, the navigator's menu or its pop-up.
void TestShell::dataCommandsReachTheNavigator()
{
    Harness h({writeDataFile(file("d.dorvo"), twoProjects())});
    TFormDorvoMain &m = h.main();
    TFormNavigator &n = h.nav();
    QStringList modes;
    int copies = 0;
    // Called with the name of the mode in place of opening a dialog, so nothing blocks and no
    // record changes.
    n.setDialogRunner([&](const QString &mode) { modes << mode; });
    n.setDuplicateRunner([&] { ++copies; });
    action(&m, "MenuItemDataWallEdit")->trigger();
    action(&m, "MenuItemDataProjectNew")->trigger();
    action(&m, "MenuItemDataTestDelete")->trigger();
    n.PopupMenuDataTest->actions().at(0)->trigger();
    n.MenuDataProject->actions().at(2)->trigger();
    action(&m, "MenuItemDataTestCreateCopies")->trigger();
    // In the order of the triggers: three from the main window, then New Test from the pop-up and
    // Delete Project from the navigator's menu.
    QCOMPARE(modes, (QStringList{"Edit Wall", "New Project", "Delete Test", "New Test", "Delete Project"}));
    QCOMPARE(copies, 1);
    // Compact view: a wall command shows the Wall page, a test command the Test page.
    n.compactView();
    action(&m, "MenuItemDataWallNew")->trigger();
    // The command itself brings its page to the front; pages 1 and 2 are Wall and Test.
    QCOMPARE(n.PageControlNavigator->currentIndex(), 1);
    action(&m, "MenuItemDataTestEdit")->trigger();
    QCOMPARE(n.PageControlNavigator->currentIndex(), 2);
    // Without dialogs the commands change nothing.
    n.setDialogRunner(nullptr);
    action(&m, "MenuItemDataProjectDelete")->trigger();
    // All five records are still there, counted without regard to the filter.
    QCOMPARE(h.table().rowCountAll(), 5);
}

// Carries one command through with the real dialog, from the menu to the file, and then opens the
// dialog for copies.
void TestShell::dataMenuRunsTheDialogs()
{
    const QString path = writeDataFile(file("w.dorvo"), twoProjects());
    Harness h({path});
    QCOMPARE(h.currentTest(), QString("A_001"));
    // Data > Test > Delete opens the test dialog in its Delete mode; OK and the question delete the test.
    QString title;
    QTimer poll;
    onModal(poll, this, [&](QDialog *w) {
        title = w->windowTitle();
        // A click on OK closes the dialog if the deletion goes through; if there is no such
        // button, onModal rejects it.
        if (auto *ok = w->findChild<QPushButton *>(QStringLiteral("ButtonOK")))
            ok->click();
    });
    // Has to be queued before the trigger, since the question comes while the command is still
    // running.
    h.prompter.answers = {true};
    action(&h.main(), "MenuItemDataTestDelete")->trigger();
    QCOMPARE(title, QString("Delete Test"));
    QVERIFY(!h.table().locate({"TestID"}, {"A_001"}));
    QCOMPARE(h.table().rowCountAll(), 4);
    // The deletion reached the file.
    TDataModuleDorvo check;
    // The file is read into a data module of its own, so the count comes from the disk and not
    // from the open window.
    DataPacket::readFile(check.ClientDataSetDorvo, path);
    QCOMPARE(check.ClientDataSetDorvo.recordCount(), 4);
    // Create Multiple Copies opens the duplication dialog.
    QString dupTitle;
    // A second timer, as the first is still connected to the handler for the Delete dialog.
    QTimer poll2;
    onModal(poll2, this, [&](QDialog *w) { dupTitle = w->windowTitle(); });
    action(&h.main(), "MenuItemDataTestCreateCopies")->trigger();
    QVERIFY(!dupTitle.isEmpty());
}

// Switches between the pages, then checks what belongs to the Plot page alone and how the splitter
// moves.
void TestShell::panelsPagesAndSplitter()
{
    Harness h({writeDataFile(file("p.dorvo"), twoProjects())});
    TFormDorvoMain &m = h.main();
    // Panels > Plot activates the Plot page, which brings the Plot menu and tool bar.
    action(&m, "ToolButtonPanelsPlot")->trigger();
    QCOMPARE(m.PageControlMain->currentIndex(), 3);
    QVERIFY(m.MenuPlot->menuAction()->isVisible());
    QVERIFY(m.ToolBarPlot->isVisibleTo(&m));
    // This separator and the Plot bar exclude each other: it comes back below when the Plot page
    // is left.
    QVERIFY(!m.ToolButtonNavigatorEndSeparator->isVisible());
    // The test ID keeps its distance of 20 pixels from the last bar shown, which now is the Plot
    // bar.
    QCOMPARE(m.DBTextTestID->x(), m.ToolBarPlot->x() + m.ToolBarPlot->width() + 20);
    QCOMPARE(m.MenuPlot->actions().at(0)->shortcut(), QKeySequence(Qt::Key_F1));
    screenshot(&m, "plot-page");
    m.MenuItemPanelsSummary->trigger();
    QCOMPARE(m.PageControlMain->currentIndex(), 2);
    QVERIFY(!m.MenuPlot->menuAction()->isVisible());
    QVERIFY(!m.ToolBarPlot->isVisibleTo(&m));
    QVERIFY(m.ToolButtonNavigatorEndSeparator->isVisible());
    // The ID panel and All Panels belong to the floating-windows view.
    QVERIFY(!m.MenuItemPanelsNavigator->isVisible());
    QVERIFY(!m.MenuItemPanelsAll->isVisible());
    QVERIFY(!action(&m, "ToolButtonPanelsNavigator")->isVisible());

    // The splitter moves by 5 pixels and keeps the left area at least 125 wide.
    const int left = m.ScrollBoxLeft->width();
    m.MenuItemSplitterMoveRight->trigger();
    QCOMPARE(m.Splitter1->sizes().at(0), left + 5);
    m.MenuItemSplitterMoveLeft->trigger();
    m.MenuItemSplitterMoveLeft->trigger();
    // One step to the right and two to the left make 5 - 10, so the area ends 5 pixels narrower
    // than at the start.
    QCOMPARE(m.Splitter1->sizes().at(0), left - 5);
    // Sets the left area to 127 and gives the rest to the right, keeping the total. A full step
    // would lead to 122, so the next move has to stop at 125.
    m.Splitter1->setSizes({127, m.Splitter1->sizes().at(0) + m.Splitter1->sizes().at(1) - 127});
    m.MenuItemSplitterMoveLeft->trigger();
    QCOMPARE(m.Splitter1->sizes().at(0), 125);
}

// A panel's content is lent to a page of the main window and must return to its own window when
// the main window ends.
void TestShell::panelPlacedInPageGoesBackToItsWindow()
{
    QMainWindow panel;
    // A QPointer turns null when its object is deleted, so the check after the inner block can
    // tell whether the label survived.
    QPointer<QLabel> content = new QLabel("content");
    panel.setCentralWidget(content);
    {
        // The Harness lives in this block only, so that its end happens in the middle of the test.
        Harness h({writeDataFile(file("p.dorvo"), twoProjects())});
        h.main().placeInPage(MainPage::Measurements, content);
        QCOMPARE(content->parentWidget(), h.main().page(MainPage::Measurements));
        QCOMPARE(h.main().PageControlMain->tabText(1), QString("Measurements"));
        h.main().MenuItemPanelsMeasurements->trigger();
        QVERIFY(content->isVisible());
        // The content fills the page and does not keep the size it had in its own window.
        QCOMPARE(content->width(), h.main().page(MainPage::Measurements)->width());
    }
    // The main window ended; the panel's content is its own again.
    QVERIFY(content);
    // It is the central widget again, not merely a child of the window.
    QCOMPARE(panel.centralWidget(), content.data());
}

// Records the main window's signals by name and compares their order, on which panels that listen
// to them can depend.
void TestShell::panelEventsFollowCommands()
{
    const QString path = writeDataFile(file("e.dorvo"), twoProjects());
    QStringList events; // outlives the window, which reports its end too
    Harness h;
    TFormDorvoMain &m = h.main();
    connect(&m, &TFormDorvoMain::refreshed, this, [&] { events << "refreshed"; });
    connect(&m, &TFormDorvoMain::recordChanged, this, [&] { events << "record"; });
    connect(&m, &TFormDorvoMain::fileOpened, this, [&] { events << "opened"; });
    connect(&m, &TFormDorvoMain::fileClosed, this, [&] { events << "closed"; });
    connect(&m, &TFormDorvoMain::readOnlyChanged, this, [&](bool on) { events << (on ? "read-only" : "writable"); });
    connect(&m, &TFormDorvoMain::unitsChanged, this, [&](bool thou) { events << (thou ? "thou" : "inches"); });
    h.prompter.files.push_back(path);
    m.MenuItemFileOpen->trigger();
    QVERIFY(events.contains("opened"));
    QCOMPARE(events.last(), QString("refreshed"));
    events.clear();
    m.MenuItemNavigationNext->trigger();
    // Exact and complete: the record is announced first and the refresh follows, each of them
    // once.
    QCOMPARE(events, (QStringList{"record", "refreshed"}));
    events.clear();
    m.MenuItemUnitsThou->trigger();
    // The unit first, then the re-posted record in it.
    QCOMPARE(events.first(), QString("thou"));
    // Only its presence is checked here, as other signals may stand between it and the unit.
    QVERIFY(events.contains("record"));
    events.clear();
    m.dataFile().connectWorkingCopy();
    QCOMPARE(events, (QStringList{"read-only", "refreshed"}));
    events.clear();
    m.MenuItemFileClose->trigger();
    // The closing is announced first. Leaving read-only mode belongs to it and must be reported
    // too, so that panels can be edited again with the next file.
    QCOMPARE(events.first(), QString("closed"));
    QVERIFY(events.contains("writable"));
}

// Compares the three Data submenus of the main window with the navigator's menus and pop-ups,
// entry by entry, so that they cannot drift apart.
void TestShell::menusOfBothWindowsFromOneTable()
{
    Harness h({writeDataFile(file("m.dorvo"), twoProjects())});
    TFormDorvoMain &m = h.main();
    TFormNavigator &n = h.nav();
    // A separator has no caption of its own and is listed as "-", so its place in the menu is
    // compared as well.
    auto captions = [](const QMenu *menu) {
        QStringList l;
        for (const QAction *a : menu->actions())
            l << (a->isSeparator() ? QString("-") : a->text());
        return l;
    };
    const QMenu *main[3] = {m.MenuItemDataProject, m.MenuItemDataWall, m.MenuItemDataTest};
    const QMenu *own[3] = {n.MenuDataProject, n.MenuDataWall, n.MenuDataTest};
    const QMenu *popups[3] = {n.PopupMenuDataProject, n.PopupMenuDataWall, n.PopupMenuDataTest};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(captions(own[k]), captions(main[k]));
        QCOMPARE(captions(popups[k]), captions(main[k]));
        QCOMPARE(own[k]->title(), main[k]->title());
    }
    QCOMPARE(captions(m.MenuItemDataTest),
             (QStringList{"&New", "&Edit", "&Delete", "-", "&Create Multiple Copies of Current Test",
                          "&Import Test Data From BIM File", "Si&gn in Repository..."}));
    // The navigator's Save Current Project item runs the main window's command.
    h.prompter.files.push_back(file("copy.dorvo"));
    // Entry 4 is the save command, behind New, Edit, Delete and the separator.
    n.MenuDataProject->actions().at(4)->trigger();
    QCOMPARE(h.prompter.dialogs.back().title, QString("Open Current Project in New File"));
    QCOMPARE(m.windowTitle(), QString("Dorvo - copy.dorvo"));
}

// A tool button of the Plot bar has to trigger the menu item that belongs to it, exactly once,
// even with no file open.
void TestShell::plotToolButtonsTriggerPlotItems()
{
    Harness h;
    TFormDorvoMain &m = h.main();
    const char *pairs[][2] = {{"ToolButtonPlotSettings", "MenuItemPlotOptions"},
                              {"ToolButtonPlotZoomIn", "MenuItemPlotZoomIn"},
                              {"ToolButtonPlotZoomFit", "MenuItemPlotZoomFit"},
                              {"ToolButtonPlotShowGrid", "MenuItemPlotShowGrid"},
                              {"ToolButtonPlotScaleVerDown", "MenuItemPlotScaleVerDown"}};
    for (const auto &[button, item] : pairs) {
        // The spy listens to the menu item while the button is the one triggered, so a count of 1
        // proves the link, and a count of 2 would mean a double connection.
        QSignalSpy spy(action(&m, item), &QAction::triggered);
        action(&m, button)->trigger();
        QVERIFY2(spy.count() == 1, button);
    }
    // The pop-up's plot kinds are the Plot menu's.
    const QList<QAction *> kinds = m.PopupMenuPlot->actions();
    QCOMPARE(kinds.size(), 4);
    QCOMPARE(kinds.at(3)->text(), QString("Creep Test &And Creep Rate"));
    // The first kind of plot is the one chosen when the program starts.
    QVERIFY(kinds.at(0)->isChecked());
    QCOMPARE(findActions(&m, ActionId::PlotCreepRate).size(), 2);
}

// Creates the QApplication these widgets need and runs the private slots of the class as tests.
// The moc include after it is required, since the class with Q_OBJECT is declared in a source
// file.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
