// Library files the program may not read, and libraries reached through links.
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "libraries/Libraries.h"
#include "libraries/Routes.h"
#include "model/Common.h"
#include "storage/Unprivileged.h"
#include "LibraryTestUtil.h"

#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// Hidden and system entries are listed as well, so a leftover whose name starts with a dot also
// shows up when a test looks for stray files.
QStringList allEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A date line, a title line and one data row, so a successful read gives a row count of 1.
const QByteArray kRoutes = "20240115\n"
                           "District County Abbreviation County Name     Route\n"
                           "04       ALA                 Alameda         880\n";

} // namespace

// The permission tests run their checks inside runUnprivileged, in a lambda that returns a text.
// QVERIFY and QCOMPARE leave a function without a value, so they cannot be used there; the lambda
// returns a short description of the first failed check instead.
class TestLibraryAccess : public QObject {
    Q_OBJECT
private slots:
    void libraryThatCannotBeReadStaysAndIsNeverWritten_data();
    void libraryThatCannotBeReadStaysAndIsNeverWritten();
    void routesThatCannotBeReadOpenTheRoutesWindow_data();
    void routesThatCannotBeReadOpenTheRoutesWindow();
    void libraryBehindALink_data();
    void libraryBehindALink();
    void controlCharactersReadAsTheyAreSaved_data();
    void controlCharactersReadAsTheyAreSaved();
};

// Two libraries times two kinds gives four rows, named for instance "calibrations.xml, a folder".
void TestLibraryAccess::libraryThatCannotBeReadStaysAndIsNeverWritten_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("kind");
    for (const char *lib : {"calibrations.xml", "loadschedules.xml"})
        for (const char *kind : {"no read permission", "a folder"})
            QTest::addRow("%s, %s", lib, kind) << QString::fromLatin1(lib) << QString::fromLatin1(kind);
}

void TestLibraryAccess::libraryThatCannotBeReadStaysAndIsNeverWritten()
{
    QFETCH(QString, library);
    QFETCH(QString, kind);
    UserDir dir;
    const bool isCal = library == "calibrations.xml";
    const Schema &schema = isCal ? calibrationSchema() : loadScheduleSchema();
    const QString key = isCal ? "CalibrationID" : "Name";
    const QString path = dir.file(library);
    // A folder with the library's name exists but cannot be read as a file, which gives a failure
    // that does not come from permissions.
    if (kind == "a folder") {
        QVERIFY(QDir(dir.path()).mkdir(library));
    } else {
        // One known record goes in before the permissions are taken away with mode 0, so the byte
        // comparison at the end has real content to protect.
        writePacket(schema, path, {{{key, "Mine"}}});
        handOver(path, 0);
    }
    const QByteArray before = kind == "a folder" ? QByteArray() : readAll(path);
    // The folder is handed over after its content is made. Mode 0700 leaves its owner able to
    // create and replace files in it, so a save that does not happen was held back by the program
    // and not by the folder.
    handOver(dir.path(), 0700);
    const QString reason = kind == "a folder" ? QString() : QStringLiteral("Permission denied");

    // Root reads anything: the program runs with an ordinary user's rights.
    const QString failure = runUnprivileged([&]() -> QString {
        TDataModuleCalibrations cal;
        TDataModuleLoads loads;
        RoutesTable routes;
        ScriptedPrompter p;
        openLibraries(cal, loads, routes, p);
        // Exactly one message is allowed: the second library and routes.txt do not exist in this
        // folder, and neither may add a message of its own.
        if (p.errors.size() != 1)
            return "messages: " + p.errors.join(" / ");
        const QString &m = p.errors[0];
        if (!m.startsWith(QStringLiteral("The %1 library %2 cannot be read (")
                              .arg(isCal ? "calibration" : "load schedule", path)) ||
            !m.contains(reason) || !m.contains("will not be saved"))
            return "message: " + m;
        Table &t = isCal ? cal.ClientDataSetCalibrations : loads.ClientDataSetLoads;
        if (!t.active() || !t.isEmpty())
            return "the library in memory is not empty";
        // Kept where it is, and never written over while the program runs.
        if (!allEntries(dir.path()).filter(".unreadable-").isEmpty())
            return "set aside";
        // The post has to throw. Reaching the return after addRecord means that the library
        // accepted a save over a file it never managed to read.
        try {
            addRecord(t, {{key, "New"}});
            return "the post was saved";
        } catch (const DorvoError &e) {
            // The exact text is compared, so a DorvoError from some other cause, such as a write
            // that was tried and failed, does not pass for the block.
            if (e.message() != LibraryFile::writeBlockedMessage(path))
                return "post: " + e.message();
        }
        // The exception concerns the file alone: the new record stays in the table and can still
        // be worked with.
        if (column(t, key) != QStringList{"New"})
            return "the post is not in memory";
        // The other library opened as usual.
        if ((isCal ? loads.ClientDataSetLoads : cal.ClientDataSetCalibrations).active() == false)
            return "the other library is closed";
        // An empty text means that every check passed. Any other text ends up in the QCOMPARE
        // after the run, which prints it.
        return {};
    });
    if (failure == kNoUnprivilegedUser)
        QSKIP("runs as root and cannot switch to an ordinary user: read permissions cannot be checked");
    QCOMPARE(failure, QString());
    if (kind == "a folder") {
        QVERIFY(QFileInfo(path).isDir());
    } else {
        // Reading is allowed again only now, after the run, so that the bytes can be compared with
        // those from before.
        handOver(path, 0644);
        QCOMPARE(readAll(path), before);
    }
    // Whatever the kind, no entry starting with a dot may be left behind in the folder.
    QCOMPARE(allEntries(dir.path()).filter(QRegularExpression("^\\.")), QStringList());
}

void TestLibraryAccess::routesThatCannotBeReadOpenTheRoutesWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("window");
    QTest::newRow("readable") << "readable" << false;
    QTest::newRow("no read permission") << "no read permission" << true;
    QTest::newRow("a folder") << "a folder" << true;
    QTest::newRow("no header") << "no header" << true;
}

// The routes file exists in every row, so routesMissing has to stay false even when the file is
// unreadable. Trouble with the routes shows as a request for the window, not as a message from the
// prompter.
void TestLibraryAccess::routesThatCannotBeReadOpenTheRoutesWindow()
{
    QFETCH(QString, kind);
    QFETCH(bool, window);
    UserDir dir;
    const QString path = dir.file("routes.txt");
    if (kind == "a folder")
        QVERIFY(QDir(dir.path()).mkdir("routes.txt"));
    else
        writeAll(path, kind == "no header" ? QByteArray("20240115\n04 ALA Alameda 880\n") : kRoutes);
    if (kind == "no read permission")
        handOver(path, 0);
    handOver(dir.path(), 0700);
    const QString failure = runUnprivileged([&]() -> QString {
        TDataModuleCalibrations cal;
        TDataModuleLoads loads;
        RoutesTable routes;
        ScriptedPrompter p;
        const LibrariesStartup s = openLibraries(cal, loads, routes, p);
        if (!p.errors.isEmpty())
            return "messages: " + p.errors.join(" / ");
        // routesLoaded must be the opposite of window: a readable file is loaded and asks for no
        // window, while the other three rows ask for the window and load nothing.
        if (s.routesWindow() != window || s.routesMissing || s.routesLoaded == window)
            return "start-up flags";
        if (routes.count() != (window ? 0 : 1))
            return "rows";
        // The text is made within the unprivileged run, so it meets the file under the same rights
        // as the start-up did.
        const RoutesWindowText text = routesWindowText(path);
        if (!text.showData)
            return "no data panel";
        const bool errors = text.message.contains("The installed database contains errors and cannot be read. ");
        // A file with a date but no titles shows its date; the others say they cannot be read.
        if (errors != (kind == "no read permission" || kind == "a folder"))
            return "window text: " + text.message;
        // value(0) gives an empty text when there are no lines, so a missing memo fails the check
        // instead of reading past the list.
        if (errors && !text.lines.value(0).startsWith("Could not open " + path))
            return "memo: " + text.lines.join(" / ");
        return {};
    });
    if (failure == kNoUnprivilegedUser)
        QSKIP("runs as root and cannot switch to an ordinary user: read permissions cannot be checked");
    QCOMPARE(failure, QString());
}

void TestLibraryAccess::libraryBehindALink_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("link to a library") << true;
    QTest::newRow("link to a library not yet made") << false;
}

// The target lies in a second temporary folder, so a save that lands beside the link cannot be
// mistaken for one that reached the target. In the second row the link points at a file that does
// not exist yet, and opening must still give no message.
void TestLibraryAccess::libraryBehindALink()
{
    QFETCH(bool, exists);
    UserDir dir;
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath("shared-loads.xml");
    if (exists)
        writePacket(loadScheduleSchema(), real, {{{"Name", "b"}}, {{"Name", "a"}}});
    const QString link = dir.file("loadschedules.xml");
    QVERIFY(QFile::link(real, link));
    TDataModuleLoads loads;
    const LibraryFile::Opened r = loads.open();
    QVERIFY2(r.message.isEmpty(), qPrintable(r.message));
    // The file holds b before a, and the table shows a before b: the records are sorted by name on
    // opening.
    const QStringList read = exists ? QStringList{"a", "b"} : QStringList();
    QCOMPARE(column(loads.ClientDataSetLoads, "Name"), read);
    addRecord(loads.ClientDataSetLoads, {{"Name", "c"}});
    // Saves reach the file behind the link; the link stays.
    QVERIFY(QFileInfo(link).isSymLink());
    // The target is read by its own path. Had the save replaced the link with an ordinary file,
    // the target would lack c and this comparison would fail.
    const QStringList saved = exists ? QStringList{"Name=a", "Name=b", "Name=c"} : QStringList{"Name=c"};
    QCOMPARE(dumpFile(loadScheduleSchema(), real), saved);
}

void TestLibraryAccess::controlCharactersReadAsTheyAreSaved_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("rows");     // ROW elements of the file as found
    QTest::addColumn<QStringList>("expected"); // keys in start-up order, as read
    // Characters 1 and 31 both read as a blank. Sorting comes after that replacement: "B a" stands
    // before "B x", although by the raw characters 1 would come before 31. The blank also sorts
    // before the exclamation mark.
    QTest::newRow("calibrations, references")
        << "calibrations.xml"
        << QByteArray(R"(<ROW CalibrationID="B&#1;x"/><ROW CalibrationID="B!y"/><ROW CalibrationID="B&#x1F;a"/>)")
        << QStringList{"B a", "B x", "B!y"};
    // Character 2 becomes a blank, which is kept at the end of the key; 0x7F, which XML 1.0
    // permits, stays as it is.
    QTest::newRow("calibrations, raw characters")
        << "calibrations.xml" << QByteArray("<ROW CalibrationID=\"C\x02\"/><ROW CalibrationID=\"C\x7f\"/>")
        << QStringList{"C ", "C\x7f"};
    // Tab, carriage return and line feed are kept, and character 8 becomes a blank. The keys then
    // sort by code: tab 9, carriage return 13, blank 32.
    QTest::newRow("load schedules, names and kept breaks")
        << "loadschedules.xml" << QByteArray(R"(<ROW Name="a&#8;b"/><ROW Name="a&#013;&#010;c"/><ROW Name="a&#9;d"/>)")
        << QStringList{"a\td", "a\r\nc", "a b"};
}

void TestLibraryAccess::controlCharactersReadAsTheyAreSaved()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, rows);
    QFETCH(QStringList, expected);
    UserDir dir;
    const bool isCal = library == "calibrations.xml";
    const Schema &schema = isCal ? calibrationSchema() : loadScheduleSchema();
    const QString key = isCal ? "CalibrationID" : "Name";
    const QString path = dir.file(library);
    // An empty library supplies the frame of the file, and the rows are put in as raw bytes, so
    // the control characters reach the reader exactly as written in the test data.
    writePacket(schema, path, {});
    QByteArray bytes = readAll(path);
    // The tag is 9 characters long, so the rows go right after it. If it is not found, indexOf
    // gives -1 and the sum is 8, which the next check catches.
    const qsizetype at = bytes.indexOf("<ROWDATA>") + 9;
    QVERIFY(at > 9);
    bytes.insert(at, rows);
    writeAll(path, bytes);

    TDataModuleCalibrations cal;
    TDataModuleLoads loads;
    RoutesTable routes;
    ScriptedPrompter p;
    openLibraries(cal, loads, routes, p);
    QCOMPARE(p.errors, QStringList());
    Table &t = isCal ? cal.ClientDataSetCalibrations : loads.ClientDataSetLoads;
    QCOMPARE(column(t, key), expected);
    // A save and the next start change nothing.
    const QStringList first = dump(t);
    // The first reading is saved and opened again in fresh modules. The full dump is compared as
    // well as the keys, so a change in another field would also show.
    isCal ? cal.save() : loads.save();
    TDataModuleCalibrations cal2;
    TDataModuleLoads loads2;
    openLibraries(cal2, loads2, routes, p);
    Table &again = isCal ? cal2.ClientDataSetCalibrations : loads2.ClientDataSetLoads;
    QCOMPARE(dump(again), first);
    QCOMPARE(column(again, key), expected);
}

// This main function starts an application without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestLibraryAccess)
#include "tst_library_access.moc"
