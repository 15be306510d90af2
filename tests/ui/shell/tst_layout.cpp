// The main window's layout through settings.ini and its commands: what a first start
// looks like, what a closed program leaves in settings.ini and the next start brings back,
// the two views, zoom, standard size and position, File > Open Recent.
#include "UiTestSupport.h"
#include "model/DataDorvo.h"
#include "support/TestSupport.h"
#include "drawing/CalibrationPlot.h"
#include "ui/editors/Calibrations.h"
#include "ui/navigation/Navigator.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/panels/Summary.h"
#include "ui/plots/Plot.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"

#include <QGroupBox>
#include <QMenu>
#include <QHeaderView>
#include <QLayout>
#include <QTableView>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

#include <memory>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// Builds one test record as a list of field name and value. The project, subject and type are the
// same for each record, so records differ by wall and id alone, and a caller that writes several
// to one wall must give each its own id.
Fields test(const QString &wall, const QString &id)
{
    return {{"ProjectShortName", "04-AB123"}, {"ProjectID", "0412345678"}, {"WallID", wall},
            {"TestID", id}, {"TestSubject", "Soil Nail"}, {"TestType", "Verification"}};
}

// Runs the whole program inside a test, with scripted answers in place of dialogs. Members are
// built in the order they are declared, so the prompter exists before the program that is given
// its address, and it is destroyed after it. Keep that order.
struct Harness {
    explicit Harness(const QStringList &args = {}) : program(args, &prompter)
    {
        main().show();
        // A stopped timer sends no more timeouts, so what hangs on it cannot start while a test
        // runs the event loop.
        main().TimerStartup->stop();
    }
    TFormDorvoMain &main() { return program.main(); }
    // The program ends as File > Exit ends it.
    void close() { main().close(); }

    ScriptedPrompter prompter;
    DorvoProgram program;
};

// Gives empty bytes for a file that cannot be opened as well as for an empty one, so a caller that
// must tell the two apart has to check for the file itself.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. A failing QVERIFY in here marks the test as failed but returns
// from this helper alone, so the calling test still runs on. Settings have to be written before
// the Harness is built, because the program reads them as it starts.
void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that does not parse gives a warning rather than a failure here; the key comparisons that
// follow then work on whatever the parse left in the object.
IniFile iniAt(const QString &path)
{
    IniFile ini;
    if (!ini.parse(readFile(path)))
        qWarning("settings.ini not readable");
    return ini;
}

// The marker separates a key that is absent from one written with an empty value: comparing
// LastOpenFile with QString() passes only if the key is there and empty. Callers that turn the
// result into a number get 0 for a missing key.
QString key(const IniFile &ini, const char *section, const char *name)
{
    return ini.value(section, name).value_or("<missing>");
}

// The index counts the panels as contentOf does: 0 navigator, 1 settings, 2 measurements, 3
// summary, 4 plot. It is not range checked, so keep to 0 to 4.
QMainWindow *windowOf(TFormDorvoMain &m, int i)
{
    return m.panelWindows()[static_cast<size_t>(i)];
}

// The widget that moves between a panel's own window and the main window when the view changes. It
// is reached through the panel's member, so the same index finds it in either view. Any index
// other than 0 to 3 gives the plot.
QWidget *contentOf(TFormDorvoMain &m, int i)
{
    switch (i) {
    case 0: return m.navigator()->PanelNavigator;
    case 1: return m.settingsPanel()->PanelSettings;
    case 2: return m.measurementsPanel()->PanelMeasurements;
    case 3: return m.summaryPanel()->PanelSummary;
    default: return m.plot()->PanelPlot;
    }
}

} // namespace

// Most tests here follow one pattern: prepare settings.ini, run a Harness, close it, then read the
// file or start a second Harness on it. The second start sees what the first left because both use
// the same directory.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function and each data row, so every row
    // starts with a directory of its own and no settings.ini. A test's Harness is a local variable
    // and is gone before cleanup releases the directory.
    void init() { dir = std::make_unique<UserDir>(); }
    void cleanup() { dir.reset(); }

    void firstStartWithoutSettings();
    void floatingViewRoundTrip();
    void singleViewRoundTrip();
    void keysNotWrittenAreKept();
    void calibrationEditorKeys_data();
    void calibrationEditorKeys();
    void garbledSettingsSetAside_data();
    void garbledSettingsSetAside();
    void buttonSize_data();
    void buttonSize();
    void plotOptionIndex_data();
    void plotOptionIndex();
    void pageOutsideList();
    void windowOffEveryScreenComesBack();
    void lastOpenFileOpensAtStart();
    void standardLayoutWhateverIsOpen_data();
    void standardLayoutWhateverIsOpen();
    void closedWhileABigFileIsRead();
    void zoomLimitsAndStandardSize();
    void ctrlWheelZooms();
    void wheelOverLeftAreaScrollsIt();
    void viewSwitchingMovesEveryPanel();
    void floatingMainWindowIsOnlyAStrip();
    void panelsCommandsInFloatingView();
    void allPanelsCascade();
    void toolWindowInFloatingView();
    void openRecent();
    void openRecentMissingFile();
    void pagesFitTheWindow_data();
    void pagesFitTheWindow();
    void pageSwitchStartsAtTheTop();
    void newFileReopensAtNextStart();
    void floatingViewWithoutFileShowsHelp();

private:
    QString file(const QString &name) const { return dir->file(name); }
    QString settingsPath() const { return file("settings.ini"); }
    std::unique_ptr<UserDir> dir;
};

// Checks the defaults twice: in the running window, then as the first close writes them to
// settings.ini.
void TestLayout::firstStartWithoutSettings()
{
    {
        Harness h;
        TFormDorvoMain &m = h.main();
        QVERIFY(m.MenuItemViewSingleWindow->isChecked());
        QVERIFY(m.PanelToolBar->isVisibleTo(&m));
        QVERIFY(m.PanelHelpBar->isVisibleTo(&m));
        QCOMPARE(m.MenuItemViewToolBar->text(), QString("Hide &Tool Bar"));
        QVERIFY(m.MenuItemViewButtonSizeLarge->isChecked());
        QCOMPARE(m.ToolBarMain->iconSize(), QSize(64, 64));
        QCOMPARE(m.PageControlMain->currentIndex(), 0);
        QVERIFY(m.MenuItemUnitsInches->isChecked());
        // Level 8 is the standard size: fonts are scaled by level / 8, so at 8 they have the size
        // they were designed with.
        QCOMPARE(m.zoomLevel(), 8);
        // Starting alone writes nothing; the file appears when the program is closed. The next
        // check adds that a missing file is no error, unlike an unreadable one, which is reported.
        QVERIFY(!QFile::exists(settingsPath()));
        QVERIFY(h.prompter.errors.isEmpty());
        screenshot(&m, "layout-first-start");
        h.close();
    }
    // Read after the block has ended, when the program is closed and destroyed and the file has
    // its final content.
    const IniFile ini = iniAt(settingsPath());
    QCOMPARE(key(ini, "Main", "LastOpenFile"), QString());
    QCOMPARE(key(ini, "Main", "ToolBarVisible"), QString("1"));
    // The menu caption is stored with its ampersand, and that exact text is looked up again at the
    // next start.
    QCOMPARE(key(ini, "Main", "ButtonSize"), QString("&Large"));
    QCOMPARE(key(ini, "Main", "ViewStateSingle"), QString("1"));
    QCOMPARE(key(ini, "Main", "Page"), QString("0"));
    QCOMPARE(key(ini, "Main", "UnitsThou"), QString("0"));
    QVERIFY(key(ini, "Main", "Width").toInt() > 0);
    // The default selection is the last item, so a list of n items gives n - 1. A missing key
    // would read as 0 and fail as long as the list has more than one item.
    QCOMPARE(key(ini, "PlotOptions", "LoadMovementMaximum").toInt(),
             PlotOptions::items(PlotOption::LoadMovementMaximum, false).size() - 1);
    // The single-window view writes none of the panel windows' sections.
    QVERIFY(!ini.sections().contains("Navigator"));
    QVERIFY(!ini.sections().contains("Plot"));
    // Written through a temporary file that does not stay behind.
    QCOMPARE(QDir(dir->path()).entryList({"settings*"}, QDir::Files), QStringList{"settings.ini"});
}

// Changes something in each kind of stored state, closes, checks the keys, then starts again
// without an argument and checks that the windows match. A new layout key needs a line in all
// three parts.
void TestLayout::floatingViewRoundTrip()
{
    const QString data = writeDataFile(file("walls.dorvo"), {test("53E-0012", "A_001")});
    QRect navigatorPlace, plotPlace;
    {
        Harness h({data});
        TFormDorvoMain &m = h.main();
        m.MenuItemViewButtonSizeSmall->trigger();
        m.MenuItemViewFloatingWindows->trigger();
        QVERIFY(m.MenuItemViewFloatingWindows->isChecked());
        m.MenuItemUnitsThou->trigger();
        m.navigator()->MenuItemViewCompact->trigger();
        m.navigator()->PageControlNavigator->setCurrentIndex(2);
        m.settingsPanel()->compactView();
        m.settingsPanel()->PageControlSettings->setCurrentIndex(1);
        // setGeometry places the area inside the window frame, while settings.ini holds the
        // frame's place. The expected values are therefore read back with frameGeometry further
        // down instead of being taken from these numbers.
        m.navigator()->setGeometry(30, 60, 500, 420);
        m.plot()->show();
        m.plot()->setGeometry(250, 200, 520, 360);
        m.plot()->MenuItemViewButtonSizeSmall->trigger();
        // The call toggles: the plot window's tool bar was shown, so it is now hidden and has to
        // come back hidden.
        m.plot()->MenuItemViewToolBarClick();
        m.summaryPanel()->hide();
        m.plot()->options().setIndex(PlotOption::CreepMovementStep, 1);
        // Taken after the last change and before the close, so they are the places the program is
        // about to store.
        navigatorPlace = m.navigator()->frameGeometry();
        plotPlace = m.plot()->frameGeometry();
        h.close();
        // The program ends with its main window: no panel window stays open.
        for (QMainWindow *w : m.panelWindows())
            QVERIFY(!w->isVisible());
    }
    const IniFile ini = iniAt(settingsPath());
    QCOMPARE(key(ini, "Main", "ViewStateSingle"), QString("0"));
    QCOMPARE(key(ini, "Main", "ButtonSize"), QString("&Small"));
    QCOMPARE(key(ini, "Main", "UnitsThou"), QString("1"));
    QCOMPARE(key(ini, "Main", "LastOpenFile"), data);
    QCOMPARE(key(ini, "Navigator", "ViewNormal"), QString("0"));
    QCOMPARE(key(ini, "Navigator", "Page"), QString("2"));
    QCOMPARE(key(ini, "Navigator", "Left"), QString::number(navigatorPlace.left()));
    QCOMPARE(key(ini, "Navigator", "Width"), QString::number(navigatorPlace.width()));
    QCOMPARE(key(ini, "Settings", "ViewNormal"), QString("0"));
    QCOMPARE(key(ini, "Settings", "Page"), QString("1"));
    // The measurements panel was left alone. Its normal view shows that the compact setting of its
    // neighbours is kept for each panel separately.
    QCOMPARE(key(ini, "Measurements", "ViewNormal"), QString("1"));
    QCOMPARE(key(ini, "Summary", "Visible"), QString("0"));
    QCOMPARE(key(ini, "Plot", "Visible"), QString("1"));
    QCOMPARE(key(ini, "Plot", "WindowState"), QString("0"));
    QCOMPARE(key(ini, "Plot", "Top"), QString::number(plotPlace.top()));
    QCOMPARE(key(ini, "Plot", "ToolBarVisible"), QString("0"));
    QCOMPARE(key(ini, "Plot", "ButtonSize"), QString("&Small"));
    QCOMPARE(key(ini, "PlotOptions", "CreepMovementStep"), QString("1"));
    // A file given as an argument enters the recent list just like one opened from the menu.
    QCOMPARE(key(ini, "Recent", "File1"), data);

    // The next start (the file of the last run, no argument) comes back as it was left.
    Harness h;
    TFormDorvoMain &m = h.main();
    QCOMPARE(m.windowTitle(), QString("Dorvo - walls.dorvo"));
    QVERIFY(m.MenuItemViewFloatingWindows->isChecked());
    QVERIFY(m.MenuItemViewButtonSizeSmall->isChecked());
    QVERIFY(m.MenuItemUnitsThou->isChecked());
    // The unit has to reach the data as well as the check mark in the menu.
    QVERIFY(h.program.data().thou());
    QVERIFY(m.navigator()->MenuItemViewCompact->isChecked());
    QCOMPARE(m.navigator()->PageControlNavigator->currentIndex(), 2);
    QCOMPARE(m.navigator()->frameGeometry(), navigatorPlace);
    QVERIFY(m.settingsPanel()->compact());
    QCOMPARE(m.settingsPanel()->PageControlSettings->currentIndex(), 1);
    QVERIFY(!m.measurementsPanel()->compact());
    QVERIFY(!m.summaryPanel()->isVisible());
    QVERIFY(m.plot()->isVisible());
    QCOMPARE(m.plot()->frameGeometry(), plotPlace);
    QVERIFY(!m.plot()->toolBarShown());
    QCOMPARE(m.plot()->buttonSize(), TFormPlot::ButtonSize::Small);
    QCOMPARE(m.plot()->options().index(PlotOption::CreepMovementStep), 1);
    QVERIFY(h.prompter.errors.isEmpty());
}

// Starts from a file with panel sections already in it, to show which of their keys the
// single-window view reads and that closing leaves the navigator's section as it was.
void TestLayout::singleViewRoundTrip()
{
    // There is no Main section, so the view and the main tool bar start with their defaults.
    // ViewNormal=0 would mean the compact view if the navigator's section were applied.
    writeText(settingsPath(), "[Navigator]\nViewNormal=0\nTop=7\n[Plot]\nToolBarVisible=0\nButtonSize=&Large\n");
    {
        Harness h({writeDataFile(file("w.dorvo"), {test("53E-0012", "A_001")})});
        TFormDorvoMain &m = h.main();
        QVERIFY(m.MenuItemViewSingleWindow->isChecked());
        // Read in either view: the plot window's tool bar and button size.
        QVERIFY(!m.plot()->toolBarShown());
        QCOMPARE(m.plot()->buttonSize(), TFormPlot::ButtonSize::Large);
        // Not in the single-window view: the navigator's own view.
        QVERIFY(m.navigator()->MenuItemViewNormal->isChecked());
        // The tool bar is shown by default, so one trigger hides it.
        m.MenuItemViewToolBar->trigger();
        m.MenuItemViewButtonSizeMedium->trigger();
        m.PageControlMain->setCurrentIndex(2);
        h.close();
    }
    const IniFile ini = iniAt(settingsPath());
    QCOMPARE(key(ini, "Main", "ToolBarVisible"), QString("0"));
    QCOMPARE(key(ini, "Main", "ButtonSize"), QString("&Medium"));
    QCOMPARE(key(ini, "Main", "Page"), QString("2"));
    // Exactly the two keys written above, in the same order: closing in this view neither adds
    // Left, Width or Page to the section nor drops what it does not use.
    QCOMPARE(ini.keys("Navigator"), (QStringList{"ViewNormal", "Top"}));
    QCOMPARE(key(ini, "Navigator", "Top"), QString("7"));

    Harness h;
    TFormDorvoMain &m = h.main();
    QVERIFY(!m.PanelToolBar->isVisibleTo(&m));
    QCOMPARE(m.MenuItemViewToolBar->text(), QString("Show &Tool Bar"));
    // The button size menu goes away with the tool bar, but the chosen size is still remembered
    // for when the bar is shown again.
    QVERIFY(!m.MenuItemViewButtonSize->menuAction()->isVisible());
    QVERIFY(m.MenuItemViewButtonSizeMedium->isChecked());
    QCOMPARE(m.PageControlMain->currentIndex(), 2);
    // The help bar is shown at every start.
    QVERIFY(m.PanelHelpBar->isVisibleTo(&m));
}

// Closing updates the keys the program owns inside the file as it was read, instead of writing a
// new one. Foreign sections, and foreign keys inside a section the program does write, must
// survive.
void TestLayout::keysNotWrittenAreKept()
{
    // Main mixes a key the program rewrites, Page, with one it does not know, Theme. A writer that
    // replaced whole sections would lose Theme.
    writeText(settingsPath(), "[Help]\nHomePage=https://roads.example.org/dorvo\nSupportMail=help@roads.example.org\n"
                              "[Main]\nPage=1\nTheme=dark\n[Custom]\nA=b\n");
    {
        Harness h;
        QCOMPARE(h.main().homePageUrl(), QString("https://roads.example.org/dorvo"));
        h.close();
    }
    const IniFile ini = iniAt(settingsPath());
    QCOMPARE(key(ini, "Help", "HomePage"), QString("https://roads.example.org/dorvo"));
    QCOMPARE(key(ini, "Help", "SupportMail"), QString("help@roads.example.org"));
    QCOMPARE(key(ini, "Main", "Theme"), QString("dark"));
    QCOMPARE(key(ini, "Custom", "A"), QString("b"));
    // Help stood first and still does, so the order of the sections is kept too.
    QCOMPARE(ini.sections().first(), QString("Help"));
}

void TestLayout::calibrationEditorKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("buttonSize");
    QTest::addColumn<int>("maximumRam"); // -1: the last item
    // Here the file exists but is empty. A missing caption gives Large, while the last row shows
    // that a caption which matches none gives Medium: two different fallbacks. A missing index and
    // one outside the list both give the last item.
    QTest::newRow("missing") << QByteArray() << "&Large" << -1;
    QTest::newRow("stored") << QByteArray("[Calibrations]\nButtonSize=&Small\n[CalibrationsPlotOptions]\nMaximumRam=1\n")
                            << "&Small" << 1;
    QTest::newRow("none of the captions, index outside the list")
        << QByteArray("[Calibrations]\nButtonSize=big\n[CalibrationsPlotOptions]\nMaximumRam=40\n") << "&Medium"
        << -1;
}

void TestLayout::calibrationEditorKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, buttonSize);
    QFETCH(int, maximumRam);
    writeText(settingsPath(), text);
    // Taken from the list itself, so the test stays valid when items are added to it.
    const int last = CalibrationPlotOptions::items(CalibrationPlotOption::MaximumRam).size() - 1;
    const int expected = maximumRam < 0 ? last : maximumRam;
    {
        Harness h;
        // The editor is found among the main window's children right after the start, without
        // being opened, so it has already taken its settings by then.
        auto *editor = h.main().findChild<TFormCalibrations *>();
        QVERIFY(editor);
        QCOMPARE(editor->buttonSizeCaption(), buttonSize);
        QCOMPARE(editor->plotOptions().index(CalibrationPlotOption::MaximumRam), expected);
        h.close();
    }
    const IniFile ini = iniAt(settingsPath());
    // What was in force is written, not what was read: the text big is replaced by &Medium, and
    // index 40 by that of the last item.
    QCOMPARE(key(ini, "Calibrations", "ButtonSize"), buttonSize);
    QCOMPARE(key(ini, "CalibrationsPlotOptions", "MaximumRam"), QString::number(expected));
}

void TestLayout::garbledSettingsSetAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the bytes contain zeros; without it the array would end at the
    // first of them, after 8 bytes instead of 16.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The byte 0xFC cannot occur in UTF-8, although the line is otherwise a well-formed key and
    // value.
    QTest::newRow("not UTF-8") << QByteArray("[Main]\nLastOpenFile=C:\\M\xFCller.dorvo\n");
    // The first two lines could be read, and they hide the tool bar. The test expects it shown, so
    // no part of a damaged file may be applied.
    QTest::newRow("cut short inside a section name") << QByteArray("[Main]\nToolBarVisible=0\n[Navig");
}

// An unreadable settings file must not stop the start or be lost: the program reports it once,
// runs with the defaults, and keeps the old bytes under another name.
void TestLayout::garbledSettingsSetAside()
{
    QFETCH(QByteArray, bytes);
    writeText(settingsPath(), bytes);
    {
        Harness h;
        TFormDorvoMain &m = h.main();
        QCOMPARE(h.prompter.errors.size(), 1);
        const QString message = h.prompter.errors.first();
        // Only the beginning is compared, up to the bracket, because the reason that follows
        // differs between the rows.
        QVERIFY2(message.startsWith("The settings file " + settingsPath() + " could not be read ("),
                 qPrintable(message));
        // Defaults in force.
        QVERIFY(m.PanelToolBar->isVisibleTo(&m));
        QVERIFY(m.MenuItemViewButtonSizeLarge->isChecked());
        QVERIFY(m.MenuItemViewSingleWindow->isChecked());
        h.close();
    }
    const QStringList aside = QDir(dir->path()).entryList({"settings.unreadable-*.ini"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The kept file holds the same bytes, damaged part included, so nothing of it is lost when the
    // new settings.ini is written.
    QCOMPARE(readFile(dir->file(aside.first())), bytes);
    // This run's layout is written to a new file beside the kept one.
    QCOMPARE(key(iniAt(settingsPath()), "Main", "ToolBarVisible"), QString("1"));
}

// In each row the button is 6 pixels higher than its icon: 64 gives 70, 48 gives 54, 32 gives 38.
// A missing key means Large but an unknown caption means Medium, and the ampersand belongs to the
// caption, so Large without it is unknown.
void TestLayout::buttonSize_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttonHeight");
    QTest::newRow("missing: large") << QByteArray() << 64 << 70;
    QTest::newRow("&Small") << QByteArray("ButtonSize=&Small\n") << 32 << 38;
    QTest::newRow("&Medium") << QByteArray("ButtonSize=&Medium\n") << 48 << 54;
    QTest::newRow("none of the captions: medium") << QByteArray("ButtonSize=Huge\n") << 48 << 54;
    QTest::newRow("without the access key: medium") << QByteArray("ButtonSize=Large\n") << 48 << 54;
}

void TestLayout::buttonSize()
{
    QFETCH(QByteArray, line);
    QFETCH(int, icon);
    QFETCH(int, buttonHeight);
    writeText(settingsPath(), "[Main]\n" + line);
    Harness h;
    TFormDorvoMain &m = h.main();
    // One setting drives all four tool bars of the main window, so a new bar should be added to
    // this list.
    for (QToolBar *bar : {m.ToolBarMain, m.ToolBarPanels, m.ToolBarNavigation, m.ToolBarPlot})
        QCOMPARE(bar->iconSize(), QSize(icon, icon));
    QCOMPARE(m.ToolBarMain->widgetForAction(m.ToolBarMain->actions().first())->height(), buttonHeight);
}

// Whatever is not the index of an item, be it too high, negative, empty or no number, selects the
// last item and not the first. An empty value must not be taken for 0.
void TestLayout::plotOptionIndex_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected"); // -1: the last item
    QTest::newRow("first item") << QByteArray("0") << 0;
    QTest::newRow("second item") << QByteArray("1") << 1;
    QTest::newRow("past the end") << QByteArray("99") << -1;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("not a number") << QByteArray("two") << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
}

void TestLayout::plotOptionIndex()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    // The same text is stored under two keys, since the rule has to hold for each option and not
    // for one list alone.
    writeText(settingsPath(), "[PlotOptions]\nLoadMovementStep=" + value + "\nCreepLineThickness=" + value + "\n");
    Harness h;
    PlotOptions &o = h.main().plot()->options();
    for (PlotOption option : {PlotOption::LoadMovementStep, PlotOption::CreepLineThickness}) {
        const int last = PlotOptions::items(option, false).size() - 1;
        QCOMPARE(o.index(option), expected < 0 ? last : expected);
        // A selection is always there to draw with.
        QVERIFY(!o.text(option, false).isEmpty());
    }
    // This key is not in the file at all, and it ends at the last item as well.
    QCOMPARE(o.index(PlotOption::LoadLineThickness), PlotOptions::items(PlotOption::LoadLineThickness, false).size() - 1);
}

void TestLayout::pageOutsideList()
{
    // A page outside the list falls back to the first page, unlike an option index, which falls
    // back to the last item.
    writeText(settingsPath(), "[Main]\nPage=9\n");
    Harness h;
    QCOMPARE(h.main().PageControlMain->currentIndex(), 0);
}

// A window stored for a screen that is no longer there must come back within reach, with its size
// kept where that fits.
void TestLayout::windowOffEveryScreenComesBack()
{
    writeText(settingsPath(), "[Main]\nLeft=6000\nTop=4000\nWidth=700\nHeight=500\n");
    Harness h;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect g = h.main().frameGeometry();
    QVERIFY2(work.contains(g.topLeft()), qPrintable(QString("%1,%2").arg(g.x()).arg(g.y())));
    // boundedTo takes the smaller value for each side: 700x500 stays as it is on a large screen,
    // but a work area of 1024x460 would give 700x460.
    QCOMPARE(g.size(), QSize(700, 500).boundedTo(work.size()));
}

void TestLayout::lastOpenFileOpensAtStart()
{
    const QString data = writeDataFile(file("last.dorvo"), {test("53E-0012", "A_001")});
    // Written as UTF-8, because a settings file in another encoding is set aside as unreadable
    // when the path has letters beyond ASCII.
    writeText(settingsPath(), ("[Main]\nLastOpenFile=" + data + "\n").toUtf8());
    Harness h;
    QCOMPARE(h.main().windowTitle(), QString("Dorvo - last.dorvo"));
    QCOMPARE(h.main().dataFile().rememberedPath(), data);
}

void TestLayout::standardLayoutWhateverIsOpen_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("no file") << "none";
    QTest::newRow("opened with File > Open") << "open";
    QTest::newRow("big file read after the first paint") << "big";
}

// Measures the left area and the window in a start with a small file, then starts again in one of
// three ways and expects the same sizes, so that the placement does not depend on when, or
// whether, data arrives.
void TestLayout::standardLayoutWhateverIsOpen()
{
    // The left area and the window are as wide as when a file is opened before the first show.
    QFETCH(QString, how);
    const QString small = writeDataFile(file("small.dorvo"), {test("53E-0012", "A_001")});
    int left = 0;
    QSize window;
    {
        Harness h({small});
        QCOMPARE(h.main().windowTitle(), QString("Dorvo - small.dorvo"));
        left = h.main().Splitter1->sizes().at(0);
        window = h.main().size();
    }
    // The navigator's sections decide the width, not whether they are shown. Without
    // settings every start below has the standard placement.
    QVERIFY(left > 300);
    // The removal has to succeed, which also shows that the first program left a settings.ini
    // without an explicit close. If the file stayed, the next start would open small.dorvo again
    // and the row without a file would not test what it says.
    QVERIFY(QFile::remove(settingsPath()));
    // Held by pointer because each branch starts the program in its own way, while the comparisons
    // after the branches need it still running.
    std::unique_ptr<Harness> h;
    if (how == "big") {
        // Past the size read with its progress shown once the window is up.
        std::vector<Fields> many;
        // 450 comments of 10000 characters make at least 4,500,000 bytes, above the 4,194,304 of 4
        // << 20. The number is padded to three digits, so the ids run from A_000 to A_449 and none
        // occurs twice.
        for (int i = 0; i < 450; ++i) {
            Fields f = test("53E-0012", QStringLiteral("A_%1").arg(i, 3, 10, QChar(u'0')));
            f.push_back({"TestComments", QString(10000, QChar(u'c'))});
            many.push_back(f);
        }
        const QString big = writeDataFile(file("big.dorvo"), many);
        // Guards the row itself: with a smaller file the program would read it the ordinary way
        // and the comparison would pass without testing the late read.
        QVERIFY(QFileInfo(big).size() >= 4 << 20);
        h = std::make_unique<Harness>(QStringList{big});
        // The read happens in the event loop after the constructor has returned, so the title has
        // to be waited for. In the open case below, the command has finished when trigger returns.
        QTRY_COMPARE(h->main().windowTitle(), QString("Dorvo - big.dorvo"));
    } else {
        h = std::make_unique<Harness>();
        if (how == "open") {
            // The prompter hands out its files in answer to the file dialog, so the path must be
            // queued before the command is triggered.
            h->prompter.files.push_back(small);
            h->main().MenuItemFileOpen->trigger();
            QCOMPARE(h->main().windowTitle(), QString("Dorvo - small.dorvo"));
        }
    }
    QCOMPARE(h->main().Splitter1->sizes().at(0), left);
    QCOMPARE(h->main().size(), window);
}

void TestLayout::closedWhileABigFileIsRead()
{
    // The window repaints and hears the window system while a big file is read: a close
    // then ends the program without touching the file, and the next start opens it again.
    std::vector<Fields> many;
    for (int i = 0; i < 450; ++i) {
        Fields f = test("53E-0012", QStringLiteral("A_%1").arg(i, 3, 10, QChar(u'0')));
        f.push_back({"TestComments", QString(10000, QChar(u'c'))});
        many.push_back(f);
    }
    const QString big = writeDataFile(file("big.dorvo"), many);
    const QByteArray before = readFile(big);
    {
        // The constructor returns before the big file has been read, which leaves time to connect
        // to its progress.
        Harness h({big});
        bool closed = false;
        // The close comes from inside the read, on its first progress signal. Further signals may
        // follow, so the flag keeps an accepted close from being repeated, while a refused one,
        // for which close() returns false, is tried again at the next signal.
        QObject::connect(&h.main().dataFile(), &DataFile::readProgress, &h.main(), [&] {
            if (!closed)
                closed = h.main().close();
        });
        // Runs the event loop, and with it the read, until the close has been accepted or the wait
        // times out.
        QTRY_VERIFY(closed);
        QVERIFY(!h.main().isVisible());
    }
    QCOMPARE(readFile(big), before);
    // The path is remembered although the read was cut off, which is what lets the next start try
    // the same file again.
    QCOMPARE(key(iniAt(settingsPath()), "Main", "LastOpenFile"), big);
}

// Goes through levels 8 to 11 and back, and compares each size with the one measured before the
// first zoom.
void TestLayout::zoomLimitsAndStandardSize()
{
    Harness h;
    TFormDorvoMain &m = h.main();
    QWidget *label = m.PanelHelpBar;
    // These values are taken at level 8 and are the base of every expected size below, so nothing
    // may zoom before them.
    const double helpBarPoints = label->font().pointSizeF();
    QHeaderView *rows = m.navigator()->DBGridTest->verticalHeader();
    const int row = rows->defaultSectionSize();
    const QSize button = m.ToolBarMain->widgetForAction(m.ToolBarMain->actions().first())->size();
    const double windowPoints = m.font().pointSizeF();
    QVERIFY(!m.MenuItemViewZoomOut->isEnabled());
    for (int level = 9; level <= 11; ++level) {
        QVERIFY(m.MenuItemViewZoomIn->isEnabled());
        m.MenuItemViewZoomIn->trigger();
        QCOMPARE(m.zoomLevel(), level);
        QVERIFY(m.MenuItemViewZoomOut->isEnabled());
    }
    QVERIFY(!m.MenuItemViewZoomIn->isEnabled());
    // Triggering a disabled action does nothing, so the level has to stay at 11.
    m.MenuItemViewZoomIn->trigger();
    QCOMPARE(m.zoomLevel(), 11);
    // Every font, its own or inherited, at 11/8 of its standard size.
    QCOMPARE(label->font().pointSizeF(), helpBarPoints * 11 / 8);
    // The size is a double, so multiplying first and then dividing by 8 loses nothing: 8 points
    // become 11.
    QCOMPARE(m.font().pointSizeF(), windowPoints * 11 / 8);
    QCOMPARE(m.navigator()->ComboBoxProject->font().pointSizeF(), windowPoints * 11 / 8);
    // Fixed sizes and grid rows grow with the text; the tool buttons keep their button size.
    QCOMPARE(label->height(), 41);
    // Rows are rounded to the nearest pixel: 20 gives 27.5 and so 28. The help bar above goes from
    // 30 to 41.25 and is expected at 41.
    QCOMPARE(rows->defaultSectionSize(), static_cast<int>(row * 11.0 / 8 + 0.5));
    QCOMPARE(m.ToolBarMain->widgetForAction(m.ToolBarMain->actions().first())->size(), button);
    screenshot(&m, "layout-zoom-11");
    m.MenuItemViewZoomOut->trigger();
    QCOMPARE(m.zoomLevel(), 10);
    // Sizes are worked out from the standard size and not from the previous level. Scaling step by
    // step would let rounding build up and the values at level 8 would no longer match the first
    // ones.
    QCOMPARE(label->font().pointSizeF(), helpBarPoints * 10 / 8);
    m.MenuItemViewStandardSizeAndPosition->trigger();
    QCOMPARE(m.zoomLevel(), 8);
    QVERIFY(m.MenuItemViewZoomIn->isEnabled());
    QVERIFY(!m.MenuItemViewZoomOut->isEnabled());
    QCOMPARE(label->font().pointSizeF(), helpBarPoints);
    QCOMPARE(m.font().pointSizeF(), windowPoints);
    QCOMPARE(label->height(), 30);
    QCOMPARE(rows->defaultSectionSize(), row);
    // Standard placement: centred on the screen, within it.
    const QRect screen = m.screen()->geometry();
    const QRect g = m.frameGeometry();
    // One pixel of difference is allowed, because the centre of a rectangle is rounded to a whole
    // pixel when its width is even.
    QVERIFY(qAbs(g.center().x() - screen.center().x()) <= 1);
    QVERIFY(screen.contains(g));
}

void TestLayout::ctrlWheelZooms()
{
    Harness h;
    TFormDorvoMain &m = h.main();
    QWidget *over = m.PanelHelpBar;
    // A wheel event sent straight to the help bar, which has nothing to scroll itself. sendEvent
    // returns once the event has been handled, so the level can be read at once. The first empty
    // point is the pixel delta; the turn is given as an angle, 120 for one notch.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &e);
        return e.isAccepted();
    };
    QVERIFY(wheel(120, Qt::ControlModifier));
    QCOMPARE(m.zoomLevel(), 9);
    wheel(120, Qt::ControlModifier);
    QCOMPARE(m.zoomLevel(), 10);
    wheel(-120, Qt::ControlModifier);
    QCOMPARE(m.zoomLevel(), 9);
    // Without Ctrl the same turn must leave the level alone.
    wheel(120, Qt::NoModifier);
    QCOMPARE(m.zoomLevel(), 9);
}

void TestLayout::wheelOverLeftAreaScrollsIt()
{
    Harness h({writeDataFile(file("w.dorvo"), {test("53E-0012", "A_001")})});
    TFormDorvoMain &m = h.main();
    // Low enough that the left area cannot show all of its content and has something to scroll.
    m.resize(700, 320);
    QApplication::processEvents();
    QScrollBar *bar = m.ScrollBoxLeft->verticalScrollBar();
    // More than two steps of room are needed; with less, the second turn would stop at the maximum
    // and the comparison would fail for the wrong reason.
    QVERIFY(bar->maximum() > 2 * bar->singleStep());
    auto wheel = [&](int delta) {
        QWidget *over = m.ScrollBoxLeft->viewport();
        QWheelEvent e(QPointF(2, 2), over->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &e);
    };
    // One notch moves the area by exactly one single step of its bar, whatever number of lines the
    // desktop sets for the wheel.
    wheel(-120); // towards the user: down one step
    QCOMPARE(bar->value(), bar->singleStep());
    wheel(-120);
    QCOMPARE(bar->value(), 2 * bar->singleStep());
    wheel(120);
    QCOMPARE(bar->value(), bar->singleStep());
    QCOMPARE(m.zoomLevel(), 8);
}

// Switches to floating windows and back, and follows the five content widgets: each becomes the
// central widget of its own window, then returns to its place in the main window. The windows
// themselves are hidden afterwards, not destroyed.
void TestLayout::viewSwitchingMovesEveryPanel()
{
    Harness h({writeDataFile(file("v.dorvo"), {test("53E-0012", "A_001")})});
    TFormDorvoMain &m = h.main();
    m.MenuItemViewFloatingWindows->trigger();
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(windowOf(m, i)->centralWidget(), contentOf(m, i));
        // Having the right parent is not enough: the widget's top-level window must also be
        // another one than the main window.
        QVERIFY(contentOf(m, i)->window() != &m);
    }
    QVERIFY(m.navigator()->isVisible());
    QVERIFY(m.MenuItemPanelsNavigator->isVisible());
    QVERIFY(m.MenuItemPanelsAll->isVisible());
    QVERIFY(!m.MenuPlot->menuAction()->isVisible());
    QVERIFY(m.plot()->PanelToolBar->isVisibleTo(m.plot()));
    screenshot(&m, "layout-floating-main");
    screenshot(m.navigator(), "layout-floating-navigator");
    // These compact views and the zoom are set so that the way back has something to undo: the
    // single-window view expects level 8 and normal views again.
    m.navigator()->compactView();
    m.settingsPanel()->compactView();
    m.measurementsPanel()->compactView();
    m.summaryPanel()->compactView();
    m.MenuItemViewZoomIn->trigger();

    m.MenuItemViewSingleWindow->trigger();
    QVERIFY(m.MenuItemViewSingleWindow->isChecked());
    QCOMPARE(m.zoomLevel(), 8);
    QCOMPARE(m.ScrollBoxLeft->widget(), m.navigator()->PanelNavigator);
    // The navigator goes to the left area and has no page, so panel i from 1 to 4 belongs to
    // pages[i - 1].
    const MainPage pages[] = {MainPage::Settings, MainPage::Measurements, MainPage::Summary, MainPage::Plot};
    for (int i = 1; i < 5; ++i)
        QCOMPARE(contentOf(m, i)->parentWidget(), m.page(pages[i - 1]));
    for (int i = 0; i < 5; ++i)
        QVERIFY(!windowOf(m, i)->isVisible());
    QVERIFY(m.navigator()->MenuItemViewNormal->isChecked());
    QVERIFY(!m.settingsPanel()->compact());
    QVERIFY(!m.measurementsPanel()->compact());
    QVERIFY(!m.summaryPanel()->compact());
    QVERIFY(!m.MenuItemPanelsNavigator->isVisible());
    QVERIFY(!m.MenuItemPanelsAll->isVisible());
    QVERIFY(!m.plot()->PanelToolBar->isVisibleTo(m.plot()));
    QCOMPARE(m.PageControlMain->currentIndex(), 0);
    QVERIFY(m.navigator()->PanelNavigator->isVisibleTo(&m));
    screenshot(&m, "layout-single-again");
}

void TestLayout::floatingMainWindowIsOnlyAStrip()
{
    Harness h({writeDataFile(file("s.dorvo"), {test("53E-0012", "A_001")})});
    TFormDorvoMain &m = h.main();
    m.MenuItemViewFloatingWindows->trigger();
    // The floating main window has no central area, so its height is the sum of menu bar, tool bar
    // and help bar. Measured after the switch, since the view decides what is shown.
    const int strip = m.menuBar()->sizeHint().height() + m.PanelToolBar->height() + m.PanelHelpBar->height();
    QCOMPARE(m.height(), strip);
    // Width: 0.8 of the screen, centred.
    const QRect screen = m.screen()->geometry();
    // The cast drops the fraction: a screen 1366 wide gives 1092.8 and so 1092.
    QCOMPARE(m.frameGeometry().width(), static_cast<int>(0.8 * screen.width()));
    QVERIFY(qAbs(m.frameGeometry().center().x() - screen.center().x()) <= 1);
    // The height asked for is refused and stays at the strip, while a user may still drag the
    // width.
    m.resize(900, 700);
    QCOMPARE(m.height(), strip);
    m.MenuItemViewHelpBar->trigger();
    // 30 is the help bar's height at the standard zoom level, so hiding it must shorten the window
    // by just that much instead of leaving a gap.
    QCOMPARE(m.height(), strip - 30);
}

void TestLayout::panelsCommandsInFloatingView()
{
    Harness h({writeDataFile(file("p.dorvo"), {test("53E-0012", "A_001")})});
    TFormDorvoMain &m = h.main();
    m.MenuItemViewFloatingWindows->trigger();
    // The plot is not among the windows shown by default in this view, so the command that follows
    // really has to open it.
    QVERIFY(!m.plot()->isVisible());
    m.MenuItemPanelsPlot->trigger();
    QVERIFY(m.plot()->isVisible());
    m.MenuItemPanelsSummary->trigger();
    QVERIFY(m.summaryPanel()->isVisible());
    // Already shown: stays shown (brought forward).
    m.MenuItemPanelsPlot->trigger();
    QVERIFY(m.plot()->isVisible());
    m.navigator()->hide();
    m.MenuItemPanelsNavigator->trigger();
    QVERIFY(m.navigator()->isVisible());
    // The pages of the single-window view are not touched in this view.
    QCOMPARE(m.PageControlMain->currentIndex(), 0);
}

void TestLayout::allPanelsCascade()
{
    Harness h({writeDataFile(file("c.dorvo"), {test("53E-0012", "A_001")})});
    TFormDorvoMain &m = h.main();
    m.MenuItemViewFloatingWindows->trigger();
    m.MenuItemPanelsAll->trigger();
    const QFontMetrics fm(m.font());
    // The sideways step is twice the width of the word in the main window's font, the upward step
    // 2.4 lines with the fraction dropped: a line height of 16 gives 38.
    const int a = 2 * fm.horizontalAdvance("Measurements");
    const int b = static_cast<int>(2.4 * fm.height());
    const QRect g = m.frameGeometry();
    // Panel 0 stands lowest at the left, and each further one is a to the right and b higher, down
    // to the plot right under the main window. With a = 160, b = 38 and the main window ending at
    // y = 200, panel 0 is 152 lower, at y = 352, and the plot is at y = 200.
    const QPoint expected[] = {{g.x(), g.y() + g.height() + 4 * b},
                               {g.x() + a, g.y() + g.height() + 3 * b},
                               {g.x() + 2 * a, g.y() + g.height() + 2 * b},
                               {g.x() + 3 * a, g.y() + g.height() + b},
                               {g.x() + 4 * a, g.y() + g.height()}};
    // The cascade keeps its steps where the screen has room and never leaves a window out of reach.
    const QRect work = m.screen()->availableGeometry();
    for (int i = 0; i < 5; ++i) {
        QVERIFY(windowOf(m, i)->isVisible());
        const QRect placed = windowOf(m, i)->frameGeometry();
        QVERIFY2(work.contains(placed), qPrintable(windowOf(m, i)->objectName()));
        // Moves the wanted corner just far enough that the whole window lies in the work area.
        // QRect::right() is the last pixel inside, hence the + 1: with pixels 0 to 1279 and a
        // window 500 wide, x may be at most 780.
        const QPoint inside(qBound(work.left(), expected[i].x(), work.right() + 1 - placed.width()),
                            qBound(work.top(), expected[i].y(), work.bottom() + 1 - placed.height()));
        QCOMPARE(placed.topLeft(), inside);
    }
    const QRect screen = m.screen()->geometry();
    // A quarter of the screen wide and half as high, unless its tool bar and menus need more.
    const QSize plotSize(static_cast<int>(0.25 * screen.width()), static_cast<int>(0.5 * screen.height()));
    // The minimum size is applied before the limit of the work area, so on a small screen the
    // screen wins.
    QCOMPARE(m.plot()->size(), plotSize.expandedTo(m.plot()->minimumSize()).boundedTo(work.size()));
    QVERIFY(m.plot()->height() == qMin(plotSize.height(), work.height()));
}

// The tool window is modal, so trigger does not return until it is closed. A timer looks at the
// panels in the meantime and then closes the dialog.
void TestLayout::toolWindowInFloatingView()
{
    Harness h({writeDataFile(file("t.dorvo"), {test("53E-0012", "A_001")})});
    TFormDorvoMain &m = h.main();
    m.MenuItemViewFloatingWindows->trigger();
    m.MenuItemPanelsPlot->trigger();
    QVERIFY(m.navigator()->isVisible() && m.plot()->isVisible() && !m.summaryPanel()->isVisible());
    // Starts as true so that the test fails if the timer never finds the dialog, instead of
    // passing on a value nobody set.
    bool seen = false, panelsShownMeanwhile = true;
    QTimer poll;
    poll.setInterval(20);
    // The ticks arrive through the dialog's own event loop, so the timer has to be running before
    // the command is triggered. Without the reject the test would hang in trigger.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = true;
            panelsShownMeanwhile = m.navigator()->isVisible() || m.plot()->isVisible();
            d->reject();
        }
    });
    poll.start();
    m.MenuItemToolsRoutesDatabase->trigger();
    QVERIFY(seen);
    // The panel windows step aside while the tool window is open and come back as they were.
    QVERIFY(!panelsShownMeanwhile);
    QVERIFY(m.navigator()->isVisible());
    QVERIFY(m.plot()->isVisible());
    QVERIFY(!m.summaryPanel()->isVisible());
}

// Opens nine files and one of them twice, to cover the limit of eight, the order with the newest
// first, and a reopened file that moves to the front instead of being listed again.
void TestLayout::openRecent()
{
    QStringList paths;
    for (int i = 1; i <= 9; ++i)
        paths << writeDataFile(file(QString("f%1.dorvo").arg(i)), {test("53E-0012", "A_001")});
    {
        Harness h;
        TFormDorvoMain &m = h.main();
        QVERIFY(!m.MenuItemFileOpenRecent->isEnabled());
        // The submenu stands right after Open.
        const QList<QAction *> file = m.MenuFile->actions();
        QCOMPARE(file.at(file.indexOf(m.MenuItemFileOpen) + 1), m.MenuItemFileOpenRecent->menuAction());
        QCOMPARE(m.MenuItemFileOpenRecent->title(), QString("Open &Recent"));
        for (const QString &p : paths) {
            h.prompter.files.push_back(p);
            m.MenuItemFileOpen->trigger();
        }
        // Reopened: to the front again.
        h.prompter.files.push_back(paths.at(4));
        m.MenuItemFileOpen->trigger();
        h.close();
    }
    // After nine files the list is f9 down to f2, f1 having dropped out. Opening f5 again moves it
    // to the front: f5, f9, f8, f7, f6, f4, f3, f2. The indexes are one lower, as paths starts at
    // 0.
    const QStringList expected{paths[4], paths[8], paths[7], paths[6], paths[5], paths[3], paths[2], paths[1]};
    const IniFile ini = iniAt(settingsPath());
    for (int i = 0; i < 8; ++i)
        QCOMPARE(key(ini, "Recent", qPrintable(QString("File%1").arg(i + 1))), expected[i]);
    QCOMPARE(key(ini, "Recent", "File9"), QString("<missing>"));

    Harness h;
    TFormDorvoMain &m = h.main();
    QCOMPARE(m.recentFiles(), expected);
    const QList<QAction *> items = m.MenuItemFileOpenRecent->actions();
    QCOMPARE(items.size(), 8);
    // The digit after the ampersand is the item's access key. The menu shows the path with the
    // platform's separators, while the list keeps it as it was stored.
    QCOMPARE(items.at(0)->text(), "&1 " + QDir::toNativeSeparators(expected[0]));
    QCOMPARE(items.at(7)->text(), "&8 " + QDir::toNativeSeparators(expected[7]));
    // Item 2 is expected[2], which is paths[7] or f8. Opening it from here has to move it to the
    // front just as File > Open does.
    items.at(2)->trigger();
    QCOMPARE(m.windowTitle(), QString("Dorvo - f8.dorvo"));
    QCOMPARE(m.recentFiles().first(), paths[7]);
    QCOMPARE(m.dataFile().rememberedPath(), paths[7]);
}

// A file that has gone is shown disabled but stays in the list, so it can be used again if it
// comes back, for example with a network drive.
void TestLayout::openRecentMissingFile()
{
    const QString kept = writeDataFile(file("kept.dorvo"), {test("53E-0012", "A_001")});
    const QString gone = writeDataFile(file("gone & back.dorvo"), {test("53E-0012", "A_001")});
    writeText(settingsPath(), ("[Recent]\nFile1=" + gone + "\nFile2=" + kept + "\n").toUtf8());
    // Removed before the start, because the item is expected to be disabled as soon as the menu is
    // there.
    QVERIFY(QFile::remove(gone));
    Harness h;
    TFormDorvoMain &m = h.main();
    const QList<QAction *> items = m.MenuItemFileOpenRecent->actions();
    QCOMPARE(items.size(), 2);
    QVERIFY(!items.at(0)->isEnabled());
    QVERIFY(items.at(1)->isEnabled());
    // An ampersand of the name is shown, not taken as an access key.
    QVERIFY(items.at(0)->text().endsWith("gone && back.dorvo"));
    items.at(1)->trigger();
    QCOMPARE(m.windowTitle(), QString("Dorvo - kept.dorvo"));
    // Opening the second file moves it to the front and the missing one down, without dropping it.
    QCOMPARE(m.recentFiles(), (QStringList{kept, gone}));
}

void TestLayout::pagesFitTheWindow_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("wall");
    QTest::addColumn<bool>("thou");
    // Two screens with two walls each make four rows. The size is part of the row's name, so that
    // a failure tells which window was too small.
    for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
        const QByteArray size = QByteArray::number(screen.width()) + "x" + QByteArray::number(screen.height());
        QTest::newRow("soil nail in inches at " + size) << screen << "01E-0021" << false;
        QTest::newRow("ground anchor in thou at " + size) << screen << "01E-0105" << true;
    }
}

// Opens a sample with real contents, makes the window as large as the screen allows and visits
// each page, to find anything that is cut off or needs sideways scrolling.
void TestLayout::pagesFitTheWindow()
{
    QFETCH(QSize, screen);
    QFETCH(QString, wall);
    QFETCH(bool, thou);
    // Works on a copy in the test's own directory, so the program cannot change the sample.
    QVERIFY(QFile::copy(DORVO_SAMPLES "/demo.dorvo", file("demo.dorvo")));
    Harness h({file("demo.dorvo")});
    TFormDorvoMain &m = h.main();
    TFormNavigator &n = *m.navigator();
    // The wall list holds the walls of the chosen project, so the projects are tried in turn until
    // the wall turns up. If none has it, the check on w below fails.
    for (int i = 0; i < n.ComboBoxProject->count() && n.ComboBoxWall->findText(wall) < 0; ++i) {
        n.ComboBoxProject->setCurrentIndex(i);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user.
        // Without this line the wall list would not follow the project.
        emit n.ComboBoxProject->activated(i);
    }
    const int w = n.ComboBoxWall->findText(wall);
    QVERIFY(w >= 0);
    n.ComboBoxWall->setCurrentIndex(w);
    emit n.ComboBoxWall->activated(w);
    if (thou)
        m.MenuItemUnitsThou->trigger();
    // The window as large as the screen less a task bar.
    const QSize window(screen.width(), screen.height() - 40);
    m.resize(window);
    QApplication::processEvents();
    // Checked before the size itself: a window whose minimum is larger than asked for would refuse
    // the resize, and this message tells by how much.
    QVERIFY2(m.minimumSizeHint().width() <= window.width() && m.minimumSizeHint().height() <= window.height(),
             qPrintable(QString("%1x%2").arg(m.minimumSizeHint().width()).arg(m.minimumSizeHint().height())));
    QCOMPARE(m.size(), window);
    // The navigator's grid shows every column.
    QCOMPARE(n.DBGridTest->horizontalScrollBar()->maximum(), 0);

    const std::pair<MainPage, QAction *> pages[] = {{MainPage::Settings, m.MenuItemPanelsSettings},
                                                   {MainPage::Measurements, m.MenuItemPanelsMeasurements},
                                                   {MainPage::Summary, m.MenuItemPanelsSummary},
                                                   {MainPage::Plot, m.MenuItemPanelsPlot}};
    for (const auto &[page, item] : pages) {
        item->trigger();
        // Layouts and scroll ranges settle in queued events, so without this the checks could see
        // the sizes of the page before.
        QApplication::processEvents();
        QScrollArea *area = m.pageArea(page);
        const QString name = m.PageControlMain->tabText(static_cast<int>(page));
        screenshot(&m, QString("layout-page-%1-%2-%3").arg(name, wall).arg(screen.width()));
        QVERIFY2(area->isVisible(), qPrintable(name));
        // Nothing to scroll sideways, and the page lies in the window.
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(m.ScrollBoxRight->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(m.ScrollBoxRight->verticalScrollBar()->maximum(), 0);
        const QRect inWindow(area->mapTo(&m, QPoint(0, 0)), area->size());
        QVERIFY2(m.rect().contains(inWindow), qPrintable(name));
        // Every box shown lies inside the width of the visible page.
        const int room = area->viewport()->width();
        // The group boxes are gathered by type, the three named panels by name because they are of
        // another type. findChild gives null on a page without them, and then nothing is added.
        QList<QWidget *> boxes;
        for (QGroupBox *b : area->widget()->findChildren<QGroupBox *>())
            boxes << b;
        for (const char *part : {"PanelLoadTest", "PanelCreepTest1", "PanelCreepTest2"})
            if (QWidget *p = area->widget()->findChild<QWidget *>(part))
                boxes << p;
        if (page == MainPage::Plot)
            boxes << m.plot()->PanelPlot;
        // Counts the boxes really measured; a page where all were hidden would otherwise pass
        // without a single check.
        int shown = 0;
        for (QWidget *b : boxes) {
            if (!b->isVisibleTo(&m) || b->width() == 0)
                continue;
            ++shown;
            // The x just past the box, seen from the visible part of the page. A box at 10 that is
            // 500 wide ends at 510, which still fits a room of 510.
            const int right = b->mapTo(area->viewport(), QPoint(b->width(), 0)).x();
            QVERIFY2(right <= room, qPrintable(QString("%1 %2: %3 > %4").arg(name, b->objectName()).arg(right).arg(room)));
        }
        QVERIFY2(shown > 0, qPrintable(name));
    }
    // A step held until stable shows its whole hold time.
    for (int i = 1; i <= 21; ++i)
        if (QLabel *hold = m.measurementsPanel()->DH[static_cast<size_t>(i)])
            QVERIFY2(hold->contentsRect().width() >= hold->fontMetrics().horizontalAdvance("Until Stable"),
                     qPrintable(hold->objectName()));
    // Zoom Fit fills the plot's visible area, and no more.
    m.plot()->MenuItemPlotFitClick();
    // Lets the scroll bars take up the new plot size before their ranges are read.
    QApplication::processEvents();
    QCOMPARE(m.plot()->ScrollBoxPlot->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(m.plot()->ScrollBoxPlot->verticalScrollBar()->maximum(), 0);
    const QRect plotArea(m.plot()->ScrollBoxPlot->viewport()->mapTo(&m, QPoint(0, 0)),
                         m.plot()->ScrollBoxPlot->viewport()->size());
    QVERIFY(m.rect().contains(plotArea));
}

// Scrolls a page to its end, leaves it and comes back: the page has to start at the top again and
// must not keep the old position.
void TestLayout::pageSwitchStartsAtTheTop()
{
    QVERIFY(QFile::copy(DORVO_SAMPLES "/demo.dorvo", file("demo.dorvo")));
    Harness h({file("demo.dorvo")});
    TFormDorvoMain &m = h.main();
    // Low enough that the measurements page needs its vertical scroll bar, which is checked below
    // before it is used.
    m.resize(1000, 500);
    m.MenuItemPanelsMeasurements->trigger();
    QApplication::processEvents();
    QScrollBar *bar = m.pageArea(MainPage::Measurements)->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    m.MenuItemPanelsSummary->trigger();
    // Comes back by changing the tab directly and not through the menu command, so the return to
    // the top has to hang on the page change itself.
    m.PageControlMain->setCurrentIndex(static_cast<int>(MainPage::Measurements));
    QApplication::processEvents();
    QCOMPARE(bar->value(), 0);
    QCOMPARE(m.ScrollBoxRight->horizontalScrollBar()->value(), 0);
}

// A file made with File > New has to be remembered like an opened one, both when nothing was open
// before and when it takes the place of another file.
void TestLayout::newFileReopensAtNextStart()
{
    const QString opened = writeDataFile(file("old.dorvo"), {test("53E-0012", "A_001")});
    const QString created = file("new.dorvo");
    for (const QString &before : {QString(), opened}) {
        // The second round would otherwise find the file of the first one. In the first round
        // there is nothing to remove, and the result is ignored.
        QFile::remove(created);
        {
            Harness h(before.isEmpty() ? QStringList() : QStringList{before});
            h.prompter.files.push_back(created);
            h.main().MenuItemFileNew->trigger();
            QCOMPARE(h.main().windowTitle(), QString("Dorvo - new.dorvo"));
            h.close();
        }
        QCOMPARE(key(iniAt(settingsPath()), "Main", "LastOpenFile"), created);
        // Started without an argument, so the path can come from settings.ini alone.
        Harness next;
        QCOMPARE(next.main().windowTitle(), QString("Dorvo - new.dorvo"));
        next.close();
    }
}

// Follows the panel windows through a start without a file, an open and a close of the file. What
// the settings call visible is a wish that is carried out while a file is open.
void TestLayout::floatingViewWithoutFileShowsHelp()
{
    // The navigator has no section here, yet it appears with the file further down and is written
    // as visible, so visible is its default.
    writeText(settingsPath(), "[Main]\nViewStateSingle=0\n[Settings]\nVisible=1\n[Plot]\nVisible=1\n");
    const QString data = writeDataFile(file("f.dorvo"), {test("53E-0012", "A_001")});
    {
        Harness h;
        TFormDorvoMain &m = h.main();
        QVERIFY(m.MenuItemViewFloatingWindows->isChecked());
        // No blank panel windows: the help bar says how to open or create a file.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(!windowOf(m, i)->isVisible(), qPrintable(windowOf(m, i)->objectName()));
        QVERIFY(m.PanelHelpBar->isVisible());
        QCOMPARE(m.PanelHelpBar->text(), m.helpBarText());
        QVERIFY(m.PanelHelpBar->text().contains("select New to create"));
        QVERIFY(!m.MenuData->menuAction()->isVisible());
        // A file brings the windows back.
        h.prompter.files.push_back(data);
        m.MenuItemFileOpen->trigger();
        QVERIFY(m.navigator()->isVisible());
        QVERIFY(m.settingsPanel()->isVisible());
        QVERIFY(m.plot()->isVisible());
        QVERIFY(m.MenuData->menuAction()->isVisible());
        // Closing the file hides the windows again, so the program ends with all of them hidden,
        // and the keys checked below cannot come from what was on the screen.
        m.MenuItemFileClose->trigger();
        QVERIFY(!m.navigator()->isVisible());
        h.close();
    }
    // Windows stepped aside are still written as shown.
    const IniFile ini = iniAt(settingsPath());
    QCOMPARE(key(ini, "Navigator", "Visible"), QString("1"));
    QCOMPARE(key(ini, "Settings", "Visible"), QString("1"));
    QCOMPARE(key(ini, "Plot", "Visible"), QString("1"));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
