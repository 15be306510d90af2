// settings.ini as text: reading, the keys and defaults, the order of writing, keys kept,
// windows brought back onto a screen, the recent-files list.
#include "model/Common.h"
#include "storage/IniFile.h"
#include "support/TestSupport.h"
#include "ui/shell/SettingsIni.h"

#include <QFile>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// Passed to readLayoutSettings as the plot option keys to look for. The order counts:
// floatingSample gives each key its index as value, so the written section has to begin with
// LoadMovementMaximum=0 and end with ComboBoxCreepRateLineThickness=7.
const QStringList kPlotKeys = {"LoadMovementMaximum", "LoadMovementStep", "LoadLineThickness",
                               "CreepMovementMinimum", "CreepMovementMaximum", "CreepMovementStep",
                               "CreepLineThickness", "ComboBoxCreepRateLineThickness"};

// Text that does not parse gives a warning here, not a failure; the caller goes on with an empty
// IniFile, and the fault shows in its own comparisons.
IniFile parsed(const QByteArray &text)
{
    IniFile ini;
    if (!ini.parse(text))
        qWarning("not parsed: %s", text.constData());
    return ini;
}

// The lines of a section as written, "Key=Value" each.
QStringList sectionLines(const QByteArray &bytes, const QString &section)
{
    // Works on the raw bytes rather than through IniFile, so that the tests see the order and
    // spelling of the file itself. The header has to match exactly, case included, and a carriage
    // return at its end would prevent the match. A section that occurs twice gives the lines of
    // both parts; a missing one gives an empty list.
    QStringList out;
    bool in = false;
    for (const QString &line : QString::fromUtf8(bytes).split('\n')) {
        if (line.startsWith('[')) {
            in = line == '[' + section + ']';
            continue;
        }
        if (in && !line.isEmpty())
            out << line;
    }
    return out;
}

QStringList sectionOrder(const QByteArray &bytes)
{
    // Each header loses its first and last character: [Main] has six, so mid(1, 4) gives Main. A
    // section written twice would be listed twice.
    QStringList out;
    for (const QString &line : QString::fromUtf8(bytes).split('\n'))
        if (line.startsWith('['))
            out << line.mid(1, line.size() - 2);
    return out;
}

// A state with the floating windows in use, because the single-window view leaves their sections
// unwritten. No two windows share a place, so a section read into the wrong window shows in the
// comparisons.
LayoutSettings floatingSample()
{
    LayoutSettings s;
    s.lastOpenFile = "/data/walls/route 7.dorvo";
    s.toolBarVisible = false;
    s.buttonSize = "&Small";
    s.viewStateSingle = false;
    // A place is given as top, left, height, width: this one is written as Top=12, Left=34,
    // Height=150, Width=1000.
    s.main = {12, 34, 150, 1000};
    s.page = 3;
    s.unitsThou = true;
    // The two flags are ViewNormal and Visible, and the number after the place is the page:
    // ViewNormal=0, Visible=1, Page=2.
    s.navigator = {false, true, {100, 20, 640, 480}, 2};
    s.settings = {true, false, {110, 30, 700, 900}, 1};
    s.measurements = {false, true, {120, 40, 710, 910}, 0};
    s.summary = {true, true, {130, 50, 720, 920}, 1};
    // The plot has a WindowState number where the panels have ViewNormal, and it has no page.
    s.plot = {2, true, {140, 60, 400, 640}};
    s.plotToolBarVisible = false;
    s.plotButtonSize = "&Large";
    // The index serves as the value, so the first key holds 0: a stored zero has to come back as
    // zero and not as a missing value.
    for (int i = 0; i < kPlotKeys.size(); ++i)
        s.plotOptions.emplace_back(kPlotKeys[i], i);
    // Not written while the calibration editor is unknown: read back as missing.
    for (const QString &k : kCalibrationsPlotOptionKeys)
        s.calibrationsPlotOptions.emplace_back(k, std::nullopt);
    s.recentFiles = {"/a/one.dorvo", "/b/two.dorvo"};
    return s;
}

} // namespace

// Qt Test runs the slots in the order declared here. A slot whose name ends in _data fills a
// table, and the slot of the same name without the ending then runs once for each row. The tests
// go from text to keys, from keys to LayoutSettings and back, then through the value rules, the
// window geometry and the recent list, and end with real files in a directory made for each test.
class TestSettingsIni : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void lookupIgnoresCase();
    void defaultsOfAnEmptyFile();
    void floatingRoundTrip();
    void writtenInOrderWithItsValueForms();
    void singleViewLeavesFloatingSectionsAlone();
    void unknownKeysKept();
    void booleans_data();
    void booleans();
    void buttonSizeCaption_data();
    void buttonSizeCaption();
    void placeOnScreens_data();
    void placeOnScreens();
    void placeClampedToScreen_data();
    void placeClampedToScreen();
    void recentFiles_data();
    void recentFiles();
    void recentKeysBeyondTheListGo();
    void readFromDisk_data();
    void readFromDisk();
    void failedWriteKeepsTheOldFile();
    void setAsideKeepsTheBytes();
};

// In the rows with ok false the value column stays empty and is not compared; parse() checks the
// reason and the emptied IniFile instead.
void TestSettingsIni::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QByteArray("[Main]\nPage=2\n") << true << "Main" << "Page" << "2";
    // Spaces around the key and the value are dropped, so "  Page = 3 " gives Page and 3, and
    // lines that begin with ; or # count as comments.
    QTest::newRow("CR LF, blanks, comments") << QByteArray("; note\r\n\r\n[Main]\r\n  Page = 3 \r\n# x\r\n") << true
                                             << "Main" << "Page" << "3";
    // The three leading bytes have to be skipped, otherwise the first line would not begin with a
    // bracket.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[Main]\nPage=1\n") << true << "Main" << "Page"
                                     << "1";
    // The first equals sign alone divides key and value; the later one belongs to the address.
    QTest::newRow("equals in the value") << QByteArray("[Help]\nHomePage=https://x.org/?a=b\n") << true << "Help"
                                         << "HomePage" << "https://x.org/?a=b";
    QTest::newRow("UTF-8 path") << QByteArray("[Main]\nLastOpenFile=/d/M\xC3\xBCller.dorvo\n") << true << "Main"
                                << "LastOpenFile" << QString::fromUtf8("/d/M\xC3\xBCller.dorvo");
    // The second [Main] continues the first one, and its Page replaces the earlier 1.
    QTest::newRow("later key wins") << QByteArray("[Main]\nPage=1\n[Main]\nPage=2\n") << true << "Main" << "Page"
                                    << "2";
    QTest::newRow("not UTF-8") << QByteArray("[Main]\nPage=\xFF\xFE\n") << false << "Main" << "Page" << "";
    // The length is given because the constructor would otherwise stop at the first NUL and the
    // row would hold valid text: 14 characters and three NULs make 17.
    QTest::newRow("NUL byte") << QByteArray("[Main]\nPage=1\n\0\0\0", 17) << false << "Main" << "Page" << "";
    QTest::newRow("line without equals") << QByteArray("[Main]\nPage 1\n") << false << "Main" << "Page" << "";
    QTest::newRow("unclosed section") << QByteArray("[Main\nPage=1\n") << false << "Main" << "Page" << "";
    QTest::newRow("empty key") << QByteArray("[Main]\n=1\n") << false << "Main" << "Page" << "";
}

void TestSettingsIni::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    IniFile ini;
    QString reason;
    QCOMPARE(ini.parse(text, &reason), ok);
    if (ok) {
        QCOMPARE(ini.value(section, key).value_or("<missing>"), value);
    } else {
        QVERIFY(!reason.isEmpty());
        // Nothing read before the bad line may stay: in the row without an equals sign, [Main] was
        // already accepted when the fault was met.
        QVERIFY(ini.isEmpty());
    }
}

void TestSettingsIni::lookupIgnoresCase()
{
    IniFile ini = parsed("[main]\ntoolbarvisible=0\n");
    QCOMPARE(ini.value("Main", "ToolBarVisible").value_or("?"), QString("0"));
    // Setting a key under another spelling has to change the entry that is there. The list of keys
    // below shows that no second entry was added and that the spelling of the file was kept.
    ini.setValue("MAIN", "TOOLBARVISIBLE", "1");
    QCOMPARE(ini.keys("Main"), QStringList{"toolbarvisible"});
    QCOMPARE(ini.value("main", "ToolBarVisible").value_or("?"), QString("1"));
}

// What a first start gets when there is no settings file. The two button sizes stay missing rather
// than being filled in, so each caller brings its own default: Large for the main tool bar and
// Medium for the plot's.
void TestSettingsIni::defaultsOfAnEmptyFile()
{
    const LayoutSettings s = readLayoutSettings(IniFile(), kPlotKeys);
    QCOMPARE(s.lastOpenFile, QString());
    QVERIFY(s.toolBarVisible);
    QCOMPARE(buttonSizeFromCaption(s.buttonSize, ButtonSizeChoice::Large), ButtonSizeChoice::Large);
    QVERIFY(s.viewStateSingle);
    QCOMPARE(s.main, WindowPlace{});
    QCOMPARE(s.page, 0);
    QVERIFY(!s.unitsThou);
    QCOMPARE(s.navigator, PanelWindowSettings{});
    QVERIFY(s.navigator.viewNormal);
    QVERIFY(!s.plot.visible && !s.plot.windowState);
    QVERIFY(s.plotToolBarVisible);
    QCOMPARE(buttonSizeFromCaption(s.plotButtonSize, ButtonSizeChoice::Medium), ButtonSizeChoice::Medium);
    // Each key asked for has an entry even if the file lacks it, so the list can be walked without
    // looking for gaps.
    QCOMPARE(static_cast<int>(s.plotOptions.size()), kPlotKeys.size());
    // This tests whether a value is present, not whether it is zero; an entry holding 0 would fail
    // here.
    for (const auto &[key, index] : s.plotOptions)
        QVERIFY2(!index, qPrintable(key));
    QVERIFY(s.recentFiles.isEmpty());
}

void TestSettingsIni::floatingRoundTrip()
{
    const LayoutSettings s = floatingSample();
    IniFile ini;
    writeLayoutSettings(ini, s);
    // The settings go through the bytes and a second IniFile, so that a value which does not
    // survive as text is noticed. Reading from the first object would test the memory alone.
    IniFile back;
    QVERIFY(back.parse(ini.toBytes()));
    LayoutSettings read = readLayoutSettings(back, kPlotKeys);
    QCOMPARE(read.lastOpenFile, s.lastOpenFile);
    QCOMPARE(read.navigator, s.navigator);
    QCOMPARE(read.settings, s.settings);
    QCOMPARE(read.measurements, s.measurements);
    QCOMPARE(read.summary, s.summary);
    QCOMPARE(read.plot, s.plot);
    QCOMPARE(read.main, s.main);
    QVERIFY(read.plotOptions == s.plotOptions);
    QCOMPARE(read.recentFiles, s.recentFiles);
    // The comparisons above name the part that differs; this one covers the remaining fields, such
    // as the page, the units and the button sizes.
    QVERIFY(read == s);
}

void TestSettingsIni::writtenInOrderWithItsValueForms()
{
    IniFile ini;
    writeLayoutSettings(ini, floatingSample());
    const QByteArray bytes = ini.toBytes();
    // Plot comes before Summary, and the calibration editor has no section here because nothing is
    // written for it.
    QCOMPARE(sectionOrder(bytes), (QStringList{"Main", "Navigator", "Settings", "Measurements", "Plot", "Summary",
                                               "PlotOptions", "Recent"}));
    QCOMPARE(sectionLines(bytes, "Main"),
             (QStringList{"LastOpenFile=/data/walls/route 7.dorvo", "ToolBarVisible=0", "ButtonSize=&Small",
                          "ViewStateSingle=0", "Top=12", "Left=34", "Height=150", "Width=1000", "Page=3",
                          "UnitsThou=1"}));
    QCOMPARE(sectionLines(bytes, "Navigator"), (QStringList{"ViewNormal=0", "Visible=1", "Top=100", "Left=20",
                                                            "Height=640", "Width=480", "Page=2"}));
    // The plot's tool bar and button size have no section of their own; they follow the window's
    // keys in [Plot].
    QCOMPARE(sectionLines(bytes, "Plot"),
             (QStringList{"WindowState=2", "Visible=1", "Top=140", "Left=60", "Height=400", "Width=640",
                          "ToolBarVisible=0", "ButtonSize=&Large"}));
    QCOMPARE(sectionLines(bytes, "PlotOptions").first(), QString("LoadMovementMaximum=0"));
    QCOMPARE(sectionLines(bytes, "PlotOptions").last(), QString("ComboBoxCreepRateLineThickness=7"));
    // The numbering of the recent files starts at 1, with the newest file first.
    QCOMPARE(sectionLines(bytes, "Recent"), (QStringList{"File1=/a/one.dorvo", "File2=/b/two.dorvo"}));
}

void TestSettingsIni::singleViewLeavesFloatingSectionsAlone()
{
    // The values differ from those of floatingSample, which has a Top of 100 and a plot button
    // size of &Large, so any writing into these sections would show.
    IniFile ini = parsed("[Navigator]\nViewNormal=0\nTop=5\n[Plot]\nButtonSize=&Small\nToolBarVisible=0\n");
    LayoutSettings s = floatingSample();
    s.viewStateSingle = true;
    writeLayoutSettings(ini, s);
    QCOMPARE(sectionLines(ini.toBytes(), "Navigator"), (QStringList{"ViewNormal=0", "Top=5"}));
    QCOMPARE(sectionLines(ini.toBytes(), "Plot"), (QStringList{"ButtonSize=&Small", "ToolBarVisible=0"}));
    // A section that the file did not have is not created either.
    QVERIFY(!ini.sections().contains("Settings"));
    // Read in the single-window view, the plot's tool bar and button size still apply.
    const LayoutSettings read = readLayoutSettings(ini, kPlotKeys);
    QVERIFY(!read.plotToolBarVisible);
    QCOMPARE(read.plotButtonSize.value_or("?"), QString("&Small"));
}

// Writing changes an IniFile in place rather than building a new one, which is why a caller has to
// parse the existing file first: keys that writeLayoutSettings does not know stay with their
// values.
void TestSettingsIni::unknownKeysKept()
{
    IniFile ini = parsed("[Help]\nHomePage=https://roads.example.org/\nSupportMail=a@b.org\n"
                         "[Main]\nPage=1\nWindowsTheme=dark\n[Calibrations]\nButtonSize=&Small\n"
                         "[CalibrationsPlotOptions]\nMaximumRam=3\n");
    writeLayoutSettings(ini, floatingSample());
    const QByteArray bytes = ini.toBytes();
    // Sections already in the file keep their places, so Help stays ahead of Main; the new ones
    // follow.
    QCOMPARE(sectionOrder(bytes).mid(0, 2), (QStringList{"Help", "Main"}));
    QCOMPARE(sectionLines(bytes, "Help"),
             (QStringList{"HomePage=https://roads.example.org/", "SupportMail=a@b.org"}));
    QVERIFY(sectionLines(bytes, "Main").contains("WindowsTheme=dark"));
    // A known key next to an unknown one is still replaced: Page goes from 1 to 3.
    QVERIFY(sectionLines(bytes, "Main").contains("Page=3"));
    // The calibration editor's keys stay as they were while the program does not write them.
    QCOMPARE(sectionLines(bytes, "Calibrations"), QStringList{"ButtonSize=&Small"});
    QCOMPARE(sectionLines(bytes, "CalibrationsPlotOptions"), QStringList{"MaximumRam=3"});
}

// ToolBarVisible is true by default, so the last two rows show that text which is no number falls
// back to the default instead of reading as 0, which would hide the tool bar.
void TestSettingsIni::booleans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("2 reads as true") << "2" << true;
    QTest::newRow("-1 reads as true") << "-1" << true;
    QTest::newRow("not a number: default") << "no" << true;
    QTest::newRow("empty: default") << "" << true;
}

void TestSettingsIni::booleans()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    const LayoutSettings s = readLayoutSettings(parsed(("[Main]\nToolBarVisible=" + text + "\n").toUtf8()), kPlotKeys);
    QCOMPARE(s.toolBarVisible, expected);
}

// The caption has to match exactly, with its ampersand and its case. Other text gives Medium
// whatever the fallback is; the fallback counts only when the key is missing.
void TestSettingsIni::buttonSizeCaption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("expected");
    QTest::newRow("&Small") << "&Small" << true << int(ButtonSizeChoice::Small);
    QTest::newRow("&Medium") << "&Medium" << true << int(ButtonSizeChoice::Medium);
    QTest::newRow("&Large") << "&Large" << true << int(ButtonSizeChoice::Large);
    QTest::newRow("without access key") << "Large" << true << int(ButtonSizeChoice::Medium);
    QTest::newRow("other case") << "&large" << true << int(ButtonSizeChoice::Medium);
    QTest::newRow("empty") << "" << true << int(ButtonSizeChoice::Medium);
    // The text is not used in this row, since present is false.
    QTest::newRow("missing") << "" << false << int(ButtonSizeChoice::Large);
}

void TestSettingsIni::buttonSizeCaption()
{
    QFETCH(QString, text);
    QFETCH(bool, present);
    QFETCH(int, expected);
    const std::optional<QString> caption = present ? std::optional<QString>(text) : std::nullopt;
    // The fallback is Large, so that a Medium in the result can't have come from it.
    QCOMPARE(int(buttonSizeFromCaption(caption, ButtonSizeChoice::Large)), expected);
    // A second fallback shows that the result follows the argument and is not a fixed Large.
    if (!present)
        QCOMPARE(buttonSizeFromCaption(caption, ButtonSizeChoice::Medium), ButtonSizeChoice::Medium);
}

// A window that can still be reached keeps its place. One that can't is centred on the primary
// work area: (1920 - 800) / 2 = 560 across and (1040 - 600) / 2 = 220 down.
void TestSettingsIni::placeOnScreens_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("expected");
    const QRect primaryWork(0, 0, 1920, 1040);
    QTest::newRow("on the primary screen") << QRect(100, 50, 800, 600) << QRect(100, 50, 800, 600);
    QTest::newRow("on the second screen") << QRect(2000, 100, 800, 600) << QRect(2000, 100, 800, 600);
    // The window covers 1500 to 2300, so 420 pixels lie on the first screen and 380 on the second.
    QTest::newRow("half off the right edge") << QRect(1500, 100, 800, 600) << QRect(1500, 100, 800, 600);
    QTest::newRow("where a lost third screen was") << QRect(4000, 100, 800, 600) << QRect(560, 220, 800, 600);
    // The bottom edge is at -700 + 600 = -100, above both screens.
    QTest::newRow("above every screen") << QRect(100, -700, 800, 600) << QRect(560, 220, 800, 600);
    // Ten of the 800 pixels remain on the screen, too few to take hold of, so the window counts as
    // lost.
    QTest::newRow("title bar a sliver on screen") << QRect(-790, 100, 800, 600) << QRect(560, 220, 800, 600);
    // The size is cut to the work area as well, since centring alone would leave the edges
    // outside.
    QTest::newRow("larger than the work area") << QRect(9000, 9000, 3000, 2000) << primaryWork;
}

void TestSettingsIni::placeOnScreens()
{
    QFETCH(QRect, window);
    QFETCH(QRect, expected);
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // The namespace is needed: inside this slot the bare name would find the slot itself. The work
    // area is 40 pixels lower than the first screen, so the centred rows show which of the two was
    // used.
    QCOMPARE(Dorvo::placeOnScreens(window, screens, QRect(0, 0, 1920, 1040)), expected);
}

// A window that is on a screen but too large or partly outside is first cut to the size of that
// screen and then moved by the least amount that brings it inside.
void TestSettingsIni::placeClampedToScreen_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("expected");
    const QList<QRect> small{QRect(0, 0, 1280, 760)};
    const QList<QRect> two{QRect(0, 0, 1280, 760), QRect(1280, 0, 1600, 960)};
    QTest::newRow("fits") << small << QRect(10, 20, 1000, 700) << QRect(10, 20, 1000, 700);
    QTest::newRow("from a larger screen") << small << QRect(0, 0, 1600, 966) << QRect(0, 0, 1280, 760);
    QTest::newRow("centred on a larger screen") << small << QRect(160, 17, 1600, 966) << QRect(0, 0, 1280, 760);
    // The right edge would be at 1500, so the window moves left to 1280 - 900 = 380; its top
    // stays.
    QTest::newRow("right part off") << small << QRect(600, 100, 900, 500) << QRect(380, 100, 900, 500);
    // The bottom edge would be at 1000, so the window moves up to 760 - 500 = 260.
    QTest::newRow("bottom part off") << small << QRect(100, 500, 900, 500) << QRect(100, 260, 900, 500);
    // Reaching over the edge between two screens is allowed, as no part of the window is out of
    // sight.
    QTest::newRow("across two screens") << two << QRect(1000, 100, 800, 600) << QRect(1000, 100, 800, 600);
    // The height of the second screen applies here: 960 - 600 = 360.
    QTest::newRow("second screen, bottom off") << two << QRect(1400, 800, 800, 600) << QRect(1400, 360, 800, 600);
    // The window lies wholly over the first screen across its width, so it is cut to 760 although
    // the second screen would have room for 900.
    QTest::newRow("taller than the first screen") << two << QRect(100, 0, 800, 900) << QRect(100, 0, 800, 760);
}

void TestSettingsIni::placeClampedToScreen()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, window);
    QFETCH(QRect, expected);
    QCOMPARE(Dorvo::placeOnScreens(window, screens, screens.first()), expected);
}

void TestSettingsIni::recentFiles_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first") << QStringList{} << "/d/a.dorvo" << QStringList{"/d/a.dorvo"};
    QTest::newRow("newest first") << QStringList{"/d/a.dorvo"} << "/d/b.dorvo"
                                  << QStringList{"/d/b.dorvo", "/d/a.dorvo"};
    QTest::newRow("again moves to the front") << QStringList{"/d/a.dorvo", "/d/b.dorvo", "/d/c.dorvo"}
                                              << "/d/c.dorvo"
                                              << QStringList{"/d/c.dorvo", "/d/a.dorvo", "/d/b.dorvo"};
    // Paths are compared and stored in their cleaned form, so /d/x/../b.dorvo moves the existing
    // entry to the front instead of adding a second one.
    QTest::newRow("same file by another path") << QStringList{"/d/a.dorvo", "/d/b.dorvo"} << "/d/x/../b.dorvo"
                                               << QStringList{"/d/b.dorvo", "/d/a.dorvo"};
    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight << QString("/d/%1.dorvo").arg(i);
    // The list is full, so adding 9 drops the oldest entry, 8, and leaves 9 followed by 1 to 7.
    QStringList ninth = eight.mid(0, 7);
    ninth.prepend("/d/9.dorvo");
    QTest::newRow("eight at most") << eight << "/d/9.dorvo" << ninth;
}

void TestSettingsIni::recentFiles()
{
    QFETCH(QStringList, list);
    QFETCH(QString, added);
    QFETCH(QStringList, expected);
    QCOMPARE(withRecentFile(list, added), expected);
}

// A shorter list has to remove the numbered keys it no longer fills. If File2 and File3 stayed,
// the next start would read the old files back into the list.
void TestSettingsIni::recentKeysBeyondTheListGo()
{
    IniFile ini = parsed("[Recent]\nFile1=/a.dorvo\nFile2=/b.dorvo\nFile3=/c.dorvo\n");
    LayoutSettings s;
    s.recentFiles = {"/c.dorvo"};
    writeLayoutSettings(ini, s);
    QCOMPARE(sectionLines(ini.toBytes(), "Recent"), QStringList{"File1=/c.dorvo"});
    QCOMPARE(readLayoutSettings(ini, kPlotKeys).recentFiles, QStringList{"/c.dorvo"});
}

// A missing file and an empty one are both normal, but they have different statuses; neither gives
// a reason.
void TestSettingsIni::readFromDisk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("status");
    QTest::newRow("missing") << QByteArray() << false << int(IniRead::Status::Missing);
    QTest::newRow("read") << QByteArray("[Main]\nPage=2\n") << true << int(IniRead::Status::Read);
    QTest::newRow("empty file") << QByteArray() << true << int(IniRead::Status::Read);
    // The length is given because of the NUL bytes, at which the text would otherwise end.
    QTest::newRow("garbled") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true
                             << int(IniRead::Status::Unreadable);
}

void TestSettingsIni::readFromDisk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(int, status);
    UserDir dir;
    const QString path = dir.file("settings.ini");
    // The file is closed at the end of this block, so its bytes are on disk before readIniFile
    // opens it.
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    IniFile ini;
    const IniRead r = readIniFile(path, ini);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.reason.isEmpty(), status != int(IniRead::Status::Unreadable));
    // The empty file has status Read too, but no Page to compare.
    if (status == int(IniRead::Status::Read) && !bytes.isEmpty())
        QCOMPARE(ini.value("Main", "Page").value_or("?"), QString("2"));
}

void TestSettingsIni::failedWriteKeepsTheOldFile()
{
    UserDir dir;
    const QString path = dir.file("settings.ini");
    IniFile old = parsed("[Main]\nPage=1\n");
    writeIniFile(path, old);
    IniFile changed = old;
    writeLayoutSettings(changed, floatingSample());
    {
        // The block limits the failure to this one write; the object is gone before the file is
        // examined.
        FailingSaves failing(10);
        QVERIFY_THROWS_EXCEPTION(DorvoError, writeIniFile(path, changed));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old bytes have to be there in full: a write that cut the file short before failing would
    // lose the user's settings.
    QCOMPARE(f.readAll(), QByteArray("[Main]\nPage=1\n"));
    // The failed write may not leave a partly written file beside the real one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.ini"});
}

void TestSettingsIni::setAsideKeepsTheBytes()
{
    UserDir dir;
    const QString path = dir.file("settings.ini");
    const QByteArray garbage("\xFF\xFE\x00junk", 7);
    {
        // The block closes the file before it is renamed, which some systems refuse while a file
        // is open.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    // The unreadable file gets a new name that keeps the .ini ending, and its old name becomes
    // free for new settings. The bytes are compared at the end because the user may still want to
    // recover something from them.
    const QString kept = setFileAside(path);
    QVERIFY(!kept.isEmpty());
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFileInfo(kept).fileName().startsWith("settings.unreadable-"));
    QVERIFY(kept.endsWith(".ini"));
    QFile f(kept);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), garbage);
}

// These tests need no windows, as QRect belongs to the core library, so they run without a
// display.
QTEST_GUILESS_MAIN(TestSettingsIni)
#include "tst_settingsini.moc"
