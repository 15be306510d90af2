/*
 * Runs the DataFile commands against real files in a fresh user folder and checks what they leave
 * in the table, the navigator, the caption, the messages and the bytes on disk. A test builds a
 * Session, usually writes its input with a separate data module, queues file names and answers in
 * the scripted prompter, and then calls the command. The queues must be filled first, because the
 * command asks the prompter while it runs. Edits go through the data module's commit, and the file
 * is then read back or compared with a full DataPacket::write of the table.
 */
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/FileLock.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

// One program's worth of core objects on a fresh user data folder.
struct Session {
    // The order of these members matters: file is built from data, prompter and the folder's path,
    // so it must come after them. Destruction runs the other way, so file goes while the table and
    // the folder still exist.
    UserDir dir;
    TDataModuleDorvo data;
    ScriptedPrompter prompter;
    DataFile file{data, prompter, dir.path()};
    Table &t = data.ClientDataSetDorvo;

    // A data file on disk with the given tests (project, wall, test).
    QString makeFile(const QString &name, const std::vector<std::array<QString, 3>> &tests)
    {
        // The rows are built in a module of their own, so a test can make another file while the
        // session has one open without disturbing its table or connection.
        TDataModuleDorvo other;
        for (const auto &r : tests)
            addTest(other.ClientDataSetDorvo, r[0], r[1], r[2]);
        const QString path = dir.file(name);
        DataPacket::writeFile(other.ClientDataSetDorvo, path);
        return path;
    }
    void open(const QString &path)
    {
        // The open dialog takes its answer from this queue. Calling a command with nothing queued
        // stands for a cancelled dialog, as newCancelled does.
        prompter.files.push_back(path);
        file.fileOpen();
    }
    // What the data file reports, in order.
    QStringList events;
    // Call this after the setup, just before the command under test, or the events of the setup
    // are logged as well. The slots hold a pointer to this Session, so it must stay in place while
    // file can emit.
    void recordEvents()
    {
        // Builds one slot per event name. Each returned lambda carries its own copy of the text,
        // so it stays valid after log itself has gone out of scope.
        auto log = [this](const QString &e) { return [this, e] { events << e; }; };
        QObject::connect(&file, &DataFile::opened, log("opened"));
        QObject::connect(&file, &DataFile::reconnected, log("reconnected"));
        QObject::connect(&file, &DataFile::closed, log("closed"));
        QObject::connect(&file, &DataFile::listsRebuilt, log("lists"));
        QObject::connect(&file, &DataFile::commandFinished, log("finished"));
        QObject::connect(&file, &DataFile::readOnlyChanged,
                         [this](bool on) { events << QStringLiteral("read-only %1").arg(on ? "on" : "off"); });
        QObject::connect(&file, &DataFile::captionChanged, [this](const QString &c) { events << "caption " + c; });
    }
};

// Qt Test runs the private slots as tests. A slot ending in _data only supplies the rows for the
// slot of the same name without that ending, so the two must be renamed together.
class TestDataFile : public QObject {
    Q_OBJECT
private slots:
    void newCreatesEmptyFile();
    void newCancelled();
    void newFailure();
    void postRewritesWholeFile();
    void openSetsNavigatorAndOrder();
    void openDispatchByExtension_data();
    void openDispatchByExtension();
    void openMissingFile();
    void openCancelledLeavesTheOpenFile_data();
    void openCancelledLeavesTheOpenFile();
    void openBadFileLeavesItUntouched();
    void startupOpenIsQuiet();
    void closeKeepsFile();
    void saveAsReconnects();
    void saveAsFailureKeepsConnection();
    void saveAsEndsWorkingCopy();
    void clean();
    void cleanCancelled_data();
    void cleanCancelled();
    void saveCurrentProjectCopiesAtMost500();
    void saveCurrentWallWithoutWalls();
    void endOfProgramRemovesWorkingCopy();
    void eventsOfCommands_data();
    void eventsOfCommands();
    void workingOrderReachesOpen();
    void writerOrderAfterOpen_data();
    void writerOrderAfterOpen();
    void openListsStoredValuesOnly();
    void postsAfterOpenKeepTheFileWhole_data();
    void postsAfterOpenKeepTheFileWhole();
};

// The name chosen for the new file is that of the file already open, so the command has to let go
// of its own file, replace it and drop the loaded record.
void TestDataFile::newCreatesEmptyFile()
{
    Session s;
    const QString path = s.makeFile("old.dorvo", {{"P", "W", "T1"}});
    s.open(path);
    QCOMPARE(s.t.recordCount(), 1);
    s.prompter.files.push_back(path);
    s.file.fileNew();
    const FileDialogSpec &spec = s.prompter.dialogs.back();
    QCOMPARE(spec.title, QString("Create New Data File and Connect to Dorvo"));
    QCOMPARE(spec.okButton, QString("Create File"));
    QCOMPARE(spec.filters, QStringList{"Dorvo (*.dorvo)"});
    QVERIFY(spec.confirmOverwrite);
    QCOMPARE(s.t.recordCount(), 0);
    QCOMPARE(s.file.connection(), DataFile::Connection::Connected);
    QCOMPARE(s.file.caption(), QString("Dorvo - old.dorvo"));
    QVERIFY(s.data.evaluation());
    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.contains("<ROWDATA>"));
    // The space after ROW matters: it matches a record element but not the opening ROWDATA tag,
    // which an empty file still has.
    QVERIFY(!bytes.contains("<ROW "));
}

void TestDataFile::newCancelled()
{
    // The first open used up the only queued name, so the dialog of fileNew returns nothing and
    // the open file must stay connected with its record.
    Session s;
    const QString path = s.makeFile("old.dorvo", {{"P", "W", "T1"}});
    s.open(path);
    s.file.fileNew(); // no file chosen
    QCOMPARE(s.t.recordCount(), 1);
    QCOMPARE(s.file.fileName(), path);
}

void TestDataFile::newFailure()
{
    Session s;
    // The parent folders do not exist, so creating the file fails whatever rights the user running
    // the test has.
    const QString path = s.dir.file("no/such/folder/new.dorvo");
    s.prompter.files.push_back(path);
    s.file.fileNew();
    // The program's message, then the platform's reason.
    QCOMPARE(s.prompter.errors, QStringList{"Could not create " + path + "\n\rCannot create file \"" + path +
                                            "\". No such file or directory"});
    // Nothing was open before, so a failed creation must end with no connection, an inactive table
    // and the bare caption, not with a half-created data set.
    QCOMPARE(s.file.connection(), DataFile::Connection::NotConnected);
    QVERIFY(!s.t.active());
    QCOMPARE(s.file.caption(), QString("Dorvo"));
}

void TestDataFile::postRewritesWholeFile()
{
    Session s;
    const QString path = s.makeFile("a.dorvo", {{"P", "W", "T1"}, {"P", "W", "T2"}});
    s.open(path);
    // The working order starts with TestID, so the first record is T1. The check further down
    // looks for the new wall name on that record.
    s.t.first();
    QVERIFY(s.data.commit([&] {
        s.t.edit();
        s.t.setString("WallName", "North wall");
        s.t.post();
    }).ok);
    // Reading the file into a second module shows what is really on disk. Both records must be
    // there, although only one of them was edited.
    TDataModuleDorvo check;
    DataPacket::readFile(check.ClientDataSetDorvo, path);
    QCOMPARE(check.ClientDataSetDorvo.recordCount(), 2);
    // A successful locate also makes T1 the current record, which the next line reads from.
    QVERIFY(check.ClientDataSetDorvo.locate({"TestID"}, {"T1"}));
    QCOMPARE(check.ClientDataSetDorvo.asString("WallName"), QString("North wall"));
    // The edited row must be stored like any other row, with no trace of its change state in the
    // file.
    QVERIFY(!readAll(path).contains("RowState"));
}

// The four records are stored out of order. Opening sorts the lists and selects the first project
// and its first wall, so 04-AAAAA and 53E-0001 become the filter. That leaves C_001 and A_002,
// which the working order then turns round to A_002, C_001.
void TestDataFile::openSetsNavigatorAndOrder()
{
    Session s;
    const QString path = s.makeFile("two.dorvo", {{"04-BBBBB", "53E-0003", "A_001"},
                                                  {"04-AAAAA", "53E-0002", "B_001"},
                                                  {"04-AAAAA", "53E-0001", "C_001"},
                                                  {"04-AAAAA", "53E-0001", "A_002"}});
    s.open(path);
    QCOMPARE(s.prompter.dialogs.back().title, QString("Open File"));
    QCOMPARE(s.prompter.dialogs.back().filters,
             (QStringList{"Dorvo Files (*.dorvo)", "JSON Files (*.json)", "CSV Files (*.csv)"}));
    QCOMPARE(s.file.navigator().projects(), (QStringList{"04-AAAAA", "04-BBBBB"}));
    // The walls listed are those of the selected project only; both belong to 04-AAAAA.
    QCOMPARE(s.file.navigator().walls(), (QStringList{"53E-0001", "53E-0002"}));
    QCOMPARE(s.t.filter(), QString("ProjectShortName = '04-AAAAA' and WallID = '53E-0001'"));
    QVERIFY(s.t.filtered());
    QCOMPARE(s.t.indexFieldNames(), QString("TestID;TestSubject;TestType;"));
    QCOMPARE(identities(s.t), (QStringList{"04-AAAAA/53E-0001/A_002", "04-AAAAA/53E-0001/C_001"}));
    QCOMPARE(s.t.recNo(), 1);
    QCOMPARE(s.file.caption(), QString("Dorvo - two.dorvo"));
    QCOMPARE(s.file.rememberedPath(), path);
}

void TestDataFile::openDispatchByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("lower") << "a.dorvo" << true;
    QTest::newRow("capitals") << "B.DORVO" << true;
    QTest::newRow("mixed") << "c.DoRvO" << true;
    // makeFile writes a valid packet under this name too, so only the extension can be the reason
    // that it does not open.
    QTest::newRow("text file") << "d.txt" << false;
}

void TestDataFile::openDispatchByExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    Session s;
    // This file holds one record and the next one two, so the record count tells which of them is
    // loaded.
    const QString current = s.makeFile("current.dorvo", {{"P", "W", "T1"}});
    s.open(current);
    const QString path = s.makeFile(name, {{"Q", "W", "T1"}, {"Q", "W", "T2"}});
    s.open(path);
    if (opens) {
        QCOMPARE(s.t.recordCount(), 2);
        QCOMPARE(s.file.fileName(), path);
    } else {
        // The current file was closed and nothing else opened.
        QVERIFY(!s.t.active());
        QCOMPARE(s.file.connection(), DataFile::Connection::NotConnected);
    }
    // An unsupported extension is passed over without a message, so this holds for all four rows.
    QVERIFY(s.prompter.errors.isEmpty());
}

void TestDataFile::openMissingFile()
{
    Session s;
    // The name is never created in the folder, so the open fails on the missing file and not on
    // its contents.
    const QString path = s.dir.file("gone.dorvo");
    s.open(path);
    QCOMPARE(s.prompter.errors, QStringList{"Could not open \n\r" + path + "\n\rFile does not exist."});
    QCOMPARE(s.file.connection(), DataFile::Connection::NotConnected);
}

void TestDataFile::openBadFileLeavesItUntouched()
{
    Session s;
    const QString path = s.dir.file("bad.dorvo");
    // The packet is well-formed XML but declares a single field. The open therefore fails on the
    // missing columns, not on the syntax, and the first one missed is ProjectID.
    const QByteArray bytes = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                             "<FIELD attrname=\"ProjectShortName\" fieldtype=\"string\" WIDTH=\"8\"/>"
                             "</FIELDS></METADATA><ROWDATA><ROW ProjectShortName=\"P\"/></ROWDATA></DATAPACKET>";
    writeAll(path, bytes);
    s.open(path);
    QCOMPARE(s.prompter.errors, QStringList{"Could not open " + path + "."});
    // The reason comes with it, apart from the message.
    QCOMPARE(s.prompter.details, QStringList{"Field 'ProjectID' is missing."});
    QCOMPARE(s.file.connection(), DataFile::Connection::NotConnected);
    QVERIFY(!s.t.active());
    QCOMPARE(s.file.caption(), QString("Dorvo"));
    // A failed open must not write anything back, so the file the user tried to open keeps its
    // exact bytes.
    QCOMPARE(readAll(path), bytes);
}

// openAtStartup reports failure only by its result. It is tried with unreadable contents, a
// missing file and a valid packet under the wrong extension, then with a good file whose extension
// is in capitals. The error list is checked after all four calls.
void TestDataFile::startupOpenIsQuiet()
{
    Session s;
    const QString bad = s.dir.file("bad.dorvo");
    writeAll(bad, "not a packet");
    QVERIFY(!s.file.openAtStartup(bad));
    QVERIFY(!s.file.openAtStartup(s.dir.file("missing.dorvo")));
    const QString good = s.makeFile("GOOD.DORVO", {{"P", "W", "T1"}});
    const QString other = s.makeFile("other.xml", {{"P", "W", "T1"}});
    QVERIFY(!s.file.openAtStartup(other));
    QVERIFY(s.file.openAtStartup(good));
    QVERIFY(s.prompter.errors.isEmpty());
    QCOMPARE(s.t.recordCount(), 1);
}

void TestDataFile::closeKeepsFile()
{
    Session s;
    const QString path = s.makeFile("a.dorvo", {{"P", "W", "T1"}, {"P", "W", "T2"}});
    // Closing after an open without edits must not rewrite the file, so the bytes are taken before
    // the open and compared after the close.
    const QByteArray before = readAll(path);
    s.open(path);
    s.file.closeFile();
    QVERIFY(!s.t.active());
    // rowCountAll counts the rows whatever the filter shows, so zero means the records are gone
    // and not just hidden.
    QCOMPARE(s.t.rowCountAll(), 0);
    QVERIFY(!s.data.evaluation());
    QCOMPARE(s.file.caption(), QString("Dorvo"));
    QCOMPARE(readAll(path), before);
}

void TestDataFile::saveAsReconnects()
{
    Session s;
    const QString a = s.makeFile("a.dorvo", {{"P", "W", "T1"}});
    // The target already exists with two records of another project. Finding one record in it
    // afterwards shows that it was replaced and not added to.
    const QString b = s.makeFile("b.dorvo", {{"X", "Y", "Z1"}, {"X", "Y", "Z2"}});
    s.open(a);
    // Taken after the open and before the save, these bytes must still match once the later post
    // has gone to b.
    const QByteArray aBefore = readAll(a);
    s.prompter.files.push_back(b);
    s.file.saveAs();
    QCOMPARE(s.prompter.dialogs.back().title, QString("Save File As"));
    QCOMPARE(s.file.fileName(), b);
    QCOMPARE(s.file.rememberedPath(), b);
    QCOMPARE(s.file.caption(), QString("Dorvo - b.dorvo"));
    TDataModuleDorvo check;
    DataPacket::readFile(check.ClientDataSetDorvo, b);
    QCOMPARE(check.ClientDataSetDorvo.recordCount(), 1);
    // Later posts go to the new file only.
    QVERIFY(s.data.commit([&] {
        s.t.edit();
        s.t.setString("WallName", "changed");
        s.t.post();
    }).ok);
    QVERIFY(readAll(b).contains("changed"));
    QCOMPARE(readAll(a), aBefore);
}

// A failed save must leave the old connection working, not just the old name in place. The post at
// the end proves it by reaching a.dorvo.
void TestDataFile::saveAsFailureKeepsConnection()
{
    Session s;
    const QString a = s.makeFile("a.dorvo", {{"P", "W", "T1"}});
    s.open(a);
    // The missing parent folders make the save fail without depending on permissions.
    const QString b = s.dir.file("missing/folder/b.dorvo");
    s.prompter.files.push_back(b);
    s.file.saveAs();
    QCOMPARE(s.prompter.errors, QStringList{"Error saving Dorvo file, the file may in use by another program.\n\r"
                                            "Cannot create file \"" + b + "\". No such file or directory"});
    QCOMPARE(s.file.fileName(), a);
    QVERIFY(s.data.commit([&] {
        s.t.edit();
        s.t.setString("WallName", "still saved");
        s.t.post();
    }).ok);
    QVERIFY(readAll(a).contains("still saved"));
}

// A working copy holds records that have no data file of their own yet. It is kept as
// temporary.xml in the user folder and the table refuses edits until Save As gives it a real file.
void TestDataFile::saveAsEndsWorkingCopy()
{
    Session s;
    // The table is filled directly, without any open, so there is no connection before
    // connectWorkingCopy is called.
    s.t.createDataSet();
    addTest(s.t, "P", "W", "T1");
    s.file.connectWorkingCopy();
    QCOMPARE(s.file.connection(), DataFile::Connection::WorkingCopy);
    QVERIFY(s.t.readOnly());
    QVERIFY(QFile::exists(s.dir.file("temporary.xml")));
    // The lock on editing is in the table itself: edit throws before any field can be set.
    QVERIFY_THROWS_EXCEPTION(DorvoError, s.t.edit());
    const QString out = s.dir.file("saved.dorvo");
    s.prompter.files.push_back(out);
    s.file.saveAs();
    QCOMPARE(s.file.connection(), DataFile::Connection::Connected);
    QVERIFY(!s.file.readOnly());
    // Both the state in DataFile and the table have to become writable again. This commit covers
    // the table, since edit would throw if it were still read-only.
    QVERIFY(s.data.commit([&] {
        s.t.edit();
        s.t.setString("WallName", "editable");
        s.t.post();
    }).ok);
    QVERIFY(readAll(out).contains("editable"));
}

// Of the four records only the first has project, wall and test. The second lacks the test, the
// third lacks wall and test, and the fourth lacks the project, so one row must remain.
void TestDataFile::clean()
{
    Session s;
    TDataModuleDorvo src;
    addTest(src.ClientDataSetDorvo, "04-AAAAA", "53E-0001", "A_001");
    addRecord(src.ClientDataSetDorvo, {{"ProjectShortName", "04-AAAAA"}, {"WallID", "53E-0002"}});
    addRecord(src.ClientDataSetDorvo, {{"ProjectShortName", "04-BBBBB"}});
    addRecord(src.ClientDataSetDorvo, {{"WallID", "53E-0003"}, {"TestID", "B_001"}});
    const QString path = s.dir.file("c.dorvo");
    DataPacket::writeFile(src.ClientDataSetDorvo, path);
    s.open(path);
    // One yes for each of the two questions. They have to be queued before clean runs.
    s.prompter.answers = {true, true};
    s.file.clean();
    QCOMPARE(s.prompter.questions,
             (QStringList{"This will remove records that contain incomplete identification fields\n\r"
                          "(Project ID, Wall ID, and TestID).",
                          "Confirm: Remove incomplete records from file."}));
    // Counted without the filter on purpose: recordCount would leave out incomplete records that
    // the selected project and wall hide.
    QCOMPARE(s.t.rowCountAll(), 1);
    QCOMPARE(s.t.asString("TestID"), QString("A_001"));
    QCOMPARE(s.t.indexFieldNames(), QString("TestID;TestSubject;TestType;"));
    // 04-BBBBB had only an incomplete record, so the project must leave the list together with it.
    // This shows that the lists are rebuilt after the removal.
    QCOMPARE(s.file.navigator().projects(), QStringList{"04-AAAAA"});
    TDataModuleDorvo check;
    DataPacket::readFile(check.ClientDataSetDorvo, path);
    QCOMPARE(check.ClientDataSetDorvo.recordCount(), 1);
}

void TestDataFile::cleanCancelled_data()
{
    QTest::addColumn<QList<bool>>("answers");
    // Saying no to either question must stop the command. The second row says yes first, so it
    // catches a removal that starts before the final confirmation.
    QTest::newRow("first question") << QList<bool>{false};
    QTest::newRow("second question") << QList<bool>{true, false};
}

void TestDataFile::cleanCancelled()
{
    QFETCH(QList<bool>, answers);
    Session s;
    TDataModuleDorvo src;
    addTest(src.ClientDataSetDorvo, "04-AAAAA", "53E-0001", "A_001");
    addRecord(src.ClientDataSetDorvo, {{"ProjectShortName", "04-BBBBB"}});
    const QString path = s.dir.file("c.dorvo");
    DataPacket::writeFile(src.ClientDataSetDorvo, path);
    const QByteArray before = readAll(path);
    s.open(path);
    // The column is a QList, while the prompter keeps its answers in a container of its own, so
    // the values are copied over one by one.
    s.prompter.answers.assign(answers.begin(), answers.end());
    s.file.clean();
    // The incomplete 04-BBBBB record is still there, in the table and in the unchanged file.
    QCOMPARE(s.t.rowCountAll(), 2);
    QCOMPARE(readAll(path), before);
}

void TestDataFile::saveCurrentProjectCopiesAtMost500()
{
    Session s;
    TDataModuleDorvo src;
    // The loop writes A_600 down to A_001 and alternates the walls: odd numbers go to 53E-0002 and
    // even ones to 53E-0001. The copy must therefore span both walls although the open shows only
    // one. Taking the first 500 in file order would give A_600 to A_101 instead of A_001 to A_500.
    src.ClientDataSetDorvo.disableControls();
    // Written in reverse so the working order differs from the file order.
    for (int i = 600; i >= 1; --i)
        addRecord(src.ClientDataSetDorvo, {{"ProjectShortName", "04-AAAAA"},
                                           {"WallID", QStringLiteral("53E-%1").arg(i % 2 + 1, 4, 10, QChar(u'0'))},
                                           {"TestID", QStringLiteral("A_%1").arg(i, 3, 10, QChar(u'0'))},
                                           {"WallBegNorthing", "2187504.0930884667"},
                                           {"TestDate", "03/07/2024"}});
    // A record of a second project, which must not get into the copy.
    addTest(src.ClientDataSetDorvo, "04-BBBBB", "53E-0009", "A_001");
    const QString path = s.dir.file("big.dorvo");
    DataPacket::writeFile(src.ClientDataSetDorvo, path);
    const QByteArray before = readAll(path);
    s.open(path);
    const QString out = s.dir.file("project.dorvo");
    s.prompter.files.push_back(out);
    s.file.saveCurrentProjectInNewFile();
    QCOMPARE(s.prompter.dialogs.back().title, QString("Open Current Project in New File"));
    QCOMPARE(s.prompter.dialogs.back().okButton, QString("Open Current Project in New File"));
    QCOMPARE(s.file.fileName(), out);
    // The session is now connected to the new file, so the table itself holds the 500 copied rows
    // and no longer the 601 of the source.
    QCOMPARE(s.t.rowCountAll(), 500);
    TDataModuleDorvo check;
    DataPacket::readFile(check.ClientDataSetDorvo, out);
    Table &c = check.ClientDataSetDorvo;
    QCOMPARE(c.recordCount(), 500);
    // The first 500 in the working order: A_001 ... A_500.
    c.setIndexFieldNames("TestID;");
    // After sorting by TestID alone, the first and last records show the ends of the copied range;
    // with the count of 500 they rule out a wrong selection.
    c.first();
    QCOMPARE(c.asString("TestID"), QString("A_001"));
    c.last();
    QCOMPARE(c.asString("TestID"), QString("A_500"));
    QVERIFY(!c.locate({"ProjectShortName"}, {"04-BBBBB"}));
    // QCOMPARE allows doubles a relative difference of about 1e-12, here some 0.000002, so a
    // coordinate shortened while being copied would still fail.
    QCOMPARE(c.asFloat(c.fieldIndex("WallBegNorthing")), 2187504.0930884667);
    // The text 03/07/2024 is read month first, so it means 7 March.
    QCOMPARE(c.asDate(c.fieldIndex("TestDate")), QDate(2024, 3, 7));
    QCOMPARE(readAll(path), before);
    QCOMPARE(s.file.caption(), QString("Dorvo - project.dorvo"));
}

// The first project has one record with neither wall nor test. With no wall to select, saving the
// current wall must copy that placeholder record, not an empty file and not the 04-BBBBB record.
void TestDataFile::saveCurrentWallWithoutWalls()
{
    Session s;
    TDataModuleDorvo src;
    addRecord(src.ClientDataSetDorvo, {{"ProjectShortName", "04-AAAAA"}, {"ProjectDescription", "Only project"}});
    addTest(src.ClientDataSetDorvo, "04-BBBBB", "53E-0001", "A_001");
    const QString path = s.dir.file("p.dorvo");
    DataPacket::writeFile(src.ClientDataSetDorvo, path);
    s.open(path);
    QCOMPARE(s.file.navigator().project(), QString("04-AAAAA"));
    QCOMPARE(s.file.navigator().walls(), QStringList{});
    QCOMPARE(s.t.recordCount(), 1); // the project placeholder
    const QString out = s.dir.file("wall.dorvo");
    s.prompter.files.push_back(out);
    s.file.saveCurrentWallInNewFile();
    QCOMPARE(s.prompter.dialogs.back().title, QString("Open Current Wall in New File"));
    // One row, checked by its description below, since the other project's record would also give
    // a count of one.
    QCOMPARE(s.t.rowCountAll(), 1);
    s.t.first();
    QCOMPARE(s.t.asString("ProjectDescription"), QString("Only project"));
    QCOMPARE(s.t.asString("WallID"), QString());
}

void TestDataFile::endOfProgramRemovesWorkingCopy()
{
    Session s;
    s.t.createDataSet();
    addTest(s.t, "P", "W", "T1");
    s.file.connectWorkingCopy();
    // Checked before the end as well, or the later check would also pass if the file had never
    // been written.
    QVERIFY(QFile::exists(s.dir.file("temporary.xml")));
    s.file.endOfProgram();
    QVERIFY(!QFile::exists(s.dir.file("temporary.xml")));
    QVERIFY(!s.t.active());
}

// The windows follow the file through these events; their order is the order the windows refresh in.
void TestDataFile::eventsOfCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("events");
    // The sequence of a plain close. Opening a file runs it in full first, so the same list serves
    // as the beginning of other rows.
    const QStringList close = {"closed", "caption Dorvo", "finished", "read-only off"};
    // The plus binds tighter than the stream operator, so the joined lists go in as one column
    // value. The finished event comes twice, once for the close and once for the open.
    QTest::newRow("open") << "open"
                          << close + QStringList{"read-only off", "lists", "opened", "caption Dorvo - b.dorvo", "finished"};
    // The file open before is closed before the missing one is noticed, so the events are exactly
    // those of a close.
    QTest::newRow("open missing file") << "open missing" << close;
    // Here the old file goes without the bare caption in between, and finished comes before
    // opened, unlike in the open row.
    QTest::newRow("new") << "new"
                         << QStringList{"closed", "read-only off", "lists", "finished", "opened", "caption Dorvo - n.dorvo"};
    // The records stay in the table, so there is no closed event and the lists are not rebuilt.
    QTest::newRow("save as") << "save as"
                             << QStringList{"reconnected", "caption Dorvo - s.dorvo", "read-only off", "finished"};
    QTest::newRow("close") << "close" << close;
    QTest::newRow("clean") << "clean" << QStringList{"lists", "finished"};
    QTest::newRow("save wall in new file")
        << "save wall" << QStringList{"closed", "read-only off", "lists", "finished", "opened", "caption Dorvo - w.dorvo"};
    QTest::newRow("working copy") << "working copy" << QStringList{"read-only on"};
    QTest::newRow("end of program") << "end" << QStringList{"closed"};
}

void TestDataFile::eventsOfCommands()
{
    QFETCH(QString, command);
    QFETCH(QStringList, events);
    Session s;
    s.open(s.makeFile("a.dorvo", {{"P", "W", "T1"}, {"P", "W", "T2"}}));
    // Recording starts after a.dorvo is open, so only the events of the command itself are
    // compared.
    s.recordEvents();
    if (command == "open") {
        s.open(s.makeFile("b.dorvo", {{"Q", "W", "T1"}}));
    } else if (command == "open missing") {
        s.open(s.dir.file("missing.dorvo"));
    } else if (command == "new") {
        s.prompter.files.push_back(s.dir.file("n.dorvo"));
        s.file.fileNew();
    } else if (command == "save as") {
        s.prompter.files.push_back(s.dir.file("s.dorvo"));
        s.file.saveAs();
    } else if (command == "close") {
        s.file.closeFile();
    } else if (command == "clean") {
        s.prompter.answers = {true, true};
        s.file.clean();
    } else if (command == "save wall") {
        s.prompter.files.push_back(s.dir.file("w.dorvo"));
        s.file.saveCurrentWallInNewFile();
    } else if (command == "working copy") {
        s.file.connectWorkingCopy();
    } else if (command == "end") {
        s.file.endOfProgram();
    }
    // The whole list is compared, so a missing, extra or repeated event fails as much as a changed
    // order.
    QCOMPARE(s.events, events);
}

// The order is set while no file is open, and the next open must use it instead of the default
// that begins with TestID.
void TestDataFile::workingOrderReachesOpen()
{
    Session s;
    const QString path = s.makeFile("o.dorvo", {{"P", "W", "B_001"}, {"P", "W", "A_002"}, {"P", "W", "A_001"}});
    // The navigator's grid with its Type column dragged to the front.
    s.file.setWorkingOrder({"TestType", "TestID", "TestSubject"});
    s.open(path);
    QCOMPARE(s.t.indexFieldNames(), QString("TestType;TestID;TestSubject;"));
    QCOMPARE(identities(s.t), (QStringList{"P/W/A_001", "P/W/A_002", "P/W/B_001"}));
}

// The records are sorted in the working order while the file is read; the order the
// saves write in must be exactly a stable sort of the file order, also after posts and
// when another file was open and filtered before.
void TestDataFile::writerOrderAfterOpen_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<int>("posts");
    QTest::newRow("first open") << QStringList{"TestID", "TestSubject", "TestType"} << false << 0;
    QTest::newRow("after another file") << QStringList{"TestID", "TestSubject", "TestType"} << true << 0;
    QTest::newRow("wall first, posts") << QStringList{"WallID", "TestID"} << true << 5;
    // The expected order is built from whatever columnSortFields returns for this name, so the row
    // does not assume which stored fields stand behind a calculated column.
    QTest::newRow("only a calculated column") << QStringList{"Calculated-SummaryConclusion"} << false << 2;
}

void TestDataFile::writerOrderAfterOpen()
{
    QFETCH(QStringList, order);
    QFETCH(bool, openBefore);
    QFETCH(int, posts);
    Session s;
    // The two formulas repeat together every 20 records: numbers 0 and 20 are both W0 and T0. Ten
    // such pairs are equal in wall and test, so only a stable sort keeps them in file order.
    std::vector<std::array<QString, 3>> tests;
    // Ties on every field but the last, in a scattered file order.
    for (int i = 0; i < 30; ++i)
        tests.push_back({"P", QStringLiteral("W%1").arg((i * 7) % 4), QStringLiteral("T%1").arg((i * 13) % 10)});
    const QString path = s.makeFile("order.dorvo", tests);
    if (openBefore) {
        s.open(s.makeFile("before.dorvo", {{"Q", "V2", "X2"}, {"Q", "V1", "X1"}, {"R", "V3", "X3"}}));
        // Makes sure the row really tests what it claims: the table must carry a filter from the
        // earlier file when the next one is read.
        QVERIFY(s.t.filtered());
    }
    s.file.setWorkingOrder(order);
    QVERIFY(s.file.openDataFile(path, true));
    // Each post changes TestID, a sort field in most rows, so the record may have to move. With
    // the 8 records of W0 showing, five posts go to positions 0, 5, 2, 7 and 4 and write T0, T3,
    // T6, T9 and T2.
    for (int i = 0; i < posts; ++i) {
        s.t.moveTo((i * 5) % s.t.recordCount());
        QVERIFY(s.data.commit([&] {
            s.t.edit();
            s.t.setString("TestID", QStringLiteral("T%1").arg((i * 3) % 10));
            s.t.post();
        }).ok);
    }
    const std::vector<int> fields = s.t.columnSortFields(order);
    // An empty field list gives the rows in file order, which is the starting point for the
    // reference sort below.
    std::vector<const Row *> expected = s.t.rowsInOrder(std::vector<int>());
    std::stable_sort(expected.begin(), expected.end(), [&](const Row *a, const Row *b) {
        for (int f : fields) {
            const QString x = s.t.recordOf(a).asString(f), y = s.t.recordOf(b).asString(f);
            if (x != y)
                return x < y;
        }
        return false;
    });
    // This compares row pointers, not values, so two records with equal fields in swapped places
    // still fail.
    QVERIFY(s.t.rowsInOrder() == expected);
    QCOMPARE(s.t.rowCountAll(), 30);
    // Without a post nothing has been saved since the open, and the file still has the order
    // makeFile wrote, so there is nothing to compare.
    if (posts > 0)
        QCOMPARE(readAll(path), QByteArray::fromStdString(DataPacket::write(s.t)));
}

// Listing projects and walls reads stored values: no record nobody looks at is evaluated,
// and no listener hears of each row.
void TestDataFile::openListsStoredValuesOnly()
{
    // With 300 records, the 7 project and 11 wall numbers meet in all 77 combinations, so
    // whichever project is selected lists all 11 walls.
    Session s;
    std::vector<std::array<QString, 3>> tests;
    for (int i = 0; i < 300; ++i)
        tests.push_back({QStringLiteral("04-%1").arg(i % 7), QStringLiteral("53E-%1").arg(i % 11), QString::number(i)});
    const QString path = s.makeFile("many.dorvo", tests);
    // Both counters must be hooked up before the open, since it is the reading and listing that
    // they measure.
    int evaluated = 0, scrolls = 0;
    s.data.setCalculationPass([&](Record &, bool) { ++evaluated; });
    const Subscription sub = s.t.subscribe([&](const TableChange &c) { scrolls += c.event == TableEvent::AfterScroll; });
    QVERIFY(s.file.openDataFile(path, false));
    QCOMPARE(s.file.navigator().projects().size(), 7);
    QCOMPARE(s.file.navigator().walls().size(), 11);
    // The limits leave room for the record that becomes current, but fail at once if the work
    // grows with the 300 rows. The count is printed on failure.
    QVERIFY2(evaluated <= 1, qPrintable(QString::number(evaluated)));
    QVERIFY2(scrolls <= 2, qPrintable(QString::number(scrolls)));
}

// The first post after an open and the ones after it (only changed rows written) leave
// exactly what a full write gives.
void TestDataFile::postsAfterOpenKeepTheFileWhole_data()
{
    QTest::addColumn<bool>("idle"); // the window was idle between the open and the first post
    QTest::newRow("post at once") << false;
    QTest::newRow("post after idle time") << true;
}

void TestDataFile::postsAfterOpenKeepTheFileWhole()
{
    QFETCH(bool, idle);
    Session s;
    // The file runs from T39 down to T00, the reverse of the working order. The first save
    // therefore has to put rows in another order and not just replace the edited one.
    std::vector<std::array<QString, 3>> tests;
    for (int i = 0; i < 40; ++i)
        tests.push_back({"P", "W" + QString::number(i % 3), QStringLiteral("T%1").arg(39 - i, 2, 10, QChar(u'0'))});
    const QString path = s.makeFile("posts.dorvo", tests);
    QVERIFY(s.file.openDataFile(path, true));
    // The rows are checked on another thread from the open on: a post at once may find
    // any part of them checked.
    if (idle)
        QTRY_VERIFY(!s.file.checkingRows());
    // The same current record is posted three times, and the file is checked after each one, so an
    // error in a partial save cannot be covered up by the next.
    for (const char *value : {"first", "second", "third"}) {
        QVERIFY(s.data.commit([&] {
            s.t.edit();
            s.t.setString("WallName", value);
            s.t.post();
        }).ok);
        // A partial save has to give the same bytes as a full write of the table.
        QCOMPARE(readAll(path), QByteArray::fromStdString(DataPacket::write(s.t)));
        // Rows read are copied once checked; every later save copies.
        if (idle || qstrcmp(value, "first") != 0)
            QVERIFY(s.file.lastSaveWasPartial());
    }
    // Holds without waiting in both rows: once the saves are done, no check of the rows may still
    // be running.
    QVERIFY(!s.file.checkingRows());
    // The record is deleted outside commit, so the test calls save itself. A removed row must
    // disappear from the file just as a changed one is replaced.
    s.t.deleteRecord();
    s.file.save();
    QCOMPARE(readAll(path), QByteArray::fromStdString(DataPacket::write(s.t)));
}

// The file is read on a thread of its own while the prompter waits; a Cancel then leaves
// the file open before as it was: records, name, caption, lock and no event.
void TestDataFile::openCancelledLeavesTheOpenFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("another file") << "b.dorvo";
    // Reopening the open file is the harder case: a cancel must not release its lock or lose the
    // records already loaded.
    QTest::newRow("the same file again") << "a.dorvo";
}

void TestDataFile::openCancelledLeavesTheOpenFile()
{
    QFETCH(QString, name);
    Session s;
    const QString a = s.makeFile("a.dorvo", {{"P", "W", "T1"}, {"P", "W", "T2"}});
    const QString b = s.makeFile("b.dorvo", {{"Q", "V", "X1"}});
    s.open(a);
    // T2 is not the first record, so a cancel that reloaded or reset the table would show up as a
    // change of the current record.
    QVERIFY(s.t.locate({"TestID"}, {"T2"}));
    QVERIFY(s.data.commit([&] {
        s.t.edit();
        s.t.setString("TestComments", "kept");
        s.t.post();
    }).ok);
    const QByteArray onDisk = readAll(a);
    // The prompter noted one wait, for the first open. The list is cleared so that the next check
    // sees only the cancelled one.
    QCOMPARE(s.prompter.waits, QStringList{"Reading a.dorvo ..."});
    s.prompter.waits.clear();
    s.recordEvents();
    s.prompter.cancelWork = true;
    s.open(s.dir.file(name));
    // Shows that the cancel came during the reading and that the command did not stop earlier, for
    // instance at the dialog.
    QCOMPARE(s.prompter.waits, QStringList{"Reading " + name + " ..."});
    QCOMPARE(s.events, QStringList());
    QCOMPARE(s.file.fileName(), a);
    QCOMPARE(s.file.caption(), QString("Dorvo - a.dorvo"));
    QCOMPARE(s.t.recordCount(), 2);
    QCOMPARE(s.t.asString("TestID"), QString("T2"));
    QCOMPARE(s.t.asString("TestComments"), QString("kept"));
    QVERIFY(QFile::exists(FileLock::lockFilePath(a)));
    // The cancelled open must leave no lock behind on the file it did not take.
    QVERIFY(!QFile::exists(FileLock::lockFilePath(b)));
    QVERIFY(s.prompter.errors.isEmpty());
    // The file still open takes actions as before.
    QVERIFY(s.data.commit([&] {
        s.t.edit();
        s.t.setString("TestComments", "after");
        s.t.post();
    }).ok);
    // The two checks belong together: the first shows that the post reached the disk, the second
    // that the file is complete.
    QVERIFY(readAll(a) != onDisk);
    QCOMPARE(readAll(a), QByteArray::fromStdString(DataPacket::write(s.t)));
    // Not cancelled, the other file opens.
    s.prompter.cancelWork = false;
    s.open(b);
    QCOMPARE(s.file.fileName(), b);
    QCOMPARE(s.t.recordCount(), 1);
    // Moving on to b releases the lock on a, which the cancel had to keep.
    QVERIFY(!QFile::exists(FileLock::lockFilePath(a)));
}

// Runs with a QCoreApplication and no windows. The application object is needed for the event
// handling that QTRY_VERIFY does while it waits.
QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
