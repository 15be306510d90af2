// What the calibration and load schedule libraries do alike with files: the import
// dialog, files that are not a library of their kind, a save that fails part way, and
// the editor's refresh after the file is written.
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "LibraryTestUtil.h"

#include <QRegularExpression>
#include <QtTest>
#include <array>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// One library as the suite drives it, opened on its side file.
class Store {
public:
    // Tests hold a library as std::unique_ptr<Store>, so the destructor has to be virtual for the
    // derived object, and the data module inside it, to be destroyed.
    virtual ~Store() = default;
    virtual Table &table() = 0;
    virtual ImportResult import(Prompter &p) = 0;
    virtual QString fileName() const = 0;
    // The switches as the library's editor leaves them, and whether they still stand.
    virtual void editorSwitches() = 0;
    virtual bool switchesStand() const = 0;
    // The editor's refresh (the calibration editor's change listener).
    virtual Subscription listen(std::function<void()> f) = 0;
};

// The library is opened in the constructor and its file lies in the test's user directory, so a
// test creates its UserDir before it makes a Store.
class Calibrations final : public Store {
public:
    Calibrations() { m.open(); }
    Table &table() override { return m.ClientDataSetCalibrations; }
    ImportResult import(Prompter &p) override { return m.importDataSheets(p); }
    QString fileName() const override { return m.fileName(); }
    void editorSwitches() override
    {
        m.setCalculation(true);
        m.setScrollRefresh(true);
    }
    // Both switches were turned on together, so an import that restores just one of them is caught
    // here.
    bool switchesStand() const override { return m.calculation() && m.scrollRefresh(); }
    Subscription listen(std::function<void()> f) override { return m.addChangeListener(std::move(f)); }

private:
    TDataModuleCalibrations m;
};

class LoadSchedules final : public Store {
public:
    LoadSchedules() { m.open(); }
    Table &table() override { return m.ClientDataSetLoads; }
    ImportResult import(Prompter &p) override { return m.importLoadSchedules(p); }
    QString fileName() const override { return m.fileName(); }
    void editorSwitches() override { m.setRefreshEnabled(true); }
    bool switchesStand() const override { return m.refreshEnabled(); }
    Subscription listen(std::function<void()> f) override { return m.addRefreshListener(std::move(f)); }

private:
    TDataModuleLoads m;
};

// What differs between the two libraries, so that one test body serves both. The schema and the
// factory are function pointers: nothing is built until a test calls them.
struct Library {
    const Schema &(*schema)();
    std::unique_ptr<Store> (*make)();
    QString key;         // the name of a record
    QString text;        // a text field
    QString number;      // a float field
    QString importTitle; // of the file dialog
    // The two messages differ at the end: one stops right after the path, the other adds a full
    // stop.
    QString transferEnd; // after the path in the transfer error
};

// The order is shared with kLibraryNames, and the tests use the index directly: 0 is calibrations,
// 1 is load schedules. Row loops stop at 2 and "the other library" is 1 - lib, so a third entry
// needs changes there too.
const Library kLibraries[] = {
    {calibrationSchema, [] { return std::unique_ptr<Store>(new Calibrations); }, "CalibrationID", "Pump",
     "JackingLength", "Import Data Sheets", ""},
    {loadScheduleSchema, [] { return std::unique_ptr<Store>(new LoadSchedules); }, "Name", "Source", "AcceptCreep1",
     "Import Load Schedules", "."},
};
const char *const kLibraryNames[] = {"calibrations", "load schedules"};

// The index is not checked; the data functions pass 0 or 1.
const Library &library(int i)
{
    return kLibraries[i];
}

} // namespace

// Qt Test runs each private slot and takes its rows from the slot of the same name ending in
// _data, so the two must be renamed together.
class TestLibraryFiles : public QObject {
    Q_OBJECT
private slots:
    void importDialogCancelledOrFileMissing_data();
    void importDialogCancelledOrFileMissing();
    void importBadFile_data();
    void importBadFile();
    void importFailurePartWayKeepsPosted_data();
    void importFailurePartWayKeepsPosted();
    void refreshFindsTheFileWritten_data();
    void refreshFindsTheFileWritten();
    void refreshEndedWhileHeard_data();
    void refreshEndedWhileHeard();
};

// Gives one row per library. Two other data functions call this one, so a column added here
// reaches their tests as well.
void TestLibraryFiles::importDialogCancelledOrFileMissing_data()
{
    QTest::addColumn<int>("lib");
    for (int i = 0; i < 2; ++i)
        QTest::newRow(kLibraryNames[i]) << i;
}

void TestLibraryFiles::importDialogCancelledOrFileMissing()
{
    QFETCH(int, lib);
    const Library &l = library(lib);
    UserDir dir;
    auto store = l.make();
    // With a record in the table, an import that cleared the library before it gave up would show
    // in the final comparison.
    addRecord(store->table(), {{l.key, "A"}});
    const QStringList before = dump(store->table());

    ScriptedPrompter p;
    // An empty path is how the prompter plays a dialog that the user cancels.
    p.files = {QString()};
    QCOMPARE(store->import(p), ImportResult::Cancelled);
    QCOMPARE(p.dialogs.size(), size_t(1));
    QCOMPARE(p.dialogs[0].title, l.importTitle);
    QCOMPARE(p.dialogs[0].okButton, l.importTitle);
    QCOMPARE(p.dialogs[0].filters, QStringList{"XML Files (*.xml)"});
    QCOMPARE(p.dialogs[0].defaultSuffix, QStringLiteral("xml"));
    // Cancelling is silent: neither an error nor the question about replacing records may appear.
    QVERIFY(p.errors.isEmpty() && p.questions.isEmpty());

    // The path lies in the test's own directory and nothing creates it, so the file is sure to be
    // missing.
    const QString missing = dir.file("nothing here.xml");
    p.files = {missing};
    QCOMPARE(store->import(p), ImportResult::FileMissing);
    QCOMPARE(p.errors, QStringList{"Could not open \n\r" + missing + "\n\rFile does not exist."});
    // Checked after both attempts, so it covers the cancelled import as well as the missing file.
    QCOMPARE(dump(store->table()), before);
}

// Crosses seven kinds of bad file with two libraries, 14 rows in all, named like "calibrations:
// plain text". The second string of a pair is the word that the test branches on.
void TestLibraryFiles::importBadFile_data()
{
    QTest::addColumn<int>("lib");
    QTest::addColumn<QString>("kind");
    const char *const kinds[][2] = {{"xml but not a data packet", "fixture"},
                                    {"plain text", "text"},
                                    {"the other library's file", "other"},
                                    {"a field missing", "missing"},
                                    {"a field of another type", "mistyped"},
                                    {"a value that is not a number", "value"},
                                    {"not utf-8", "latin1"}};
    for (int i = 0; i < 2; ++i)
        for (const auto &k : kinds)
            QTest::addRow("%s: %s", kLibraryNames[i], k[0]) << i << QString::fromLatin1(k[1]);
}

// Most kinds start from a packet the library would accept and spoil one thing in it, so the
// failure can be put down to that one thing.
void TestLibraryFiles::importBadFile()
{
    QFETCH(int, lib);
    QFETCH(QString, kind);
    const Library &l = library(lib);
    UserDir dir;
    QString in = dir.file("in.xml");
    // Each field serves some of the cases below: the text has a two-byte UTF-8 letter for the
    // encoding case, and the number 12 is there to be turned into a word.
    writePacket(l.schema(), in, {{{l.key, "NEW"}, {l.text, "P\xc3\xa9"}, {l.number, "12"}}});
    const QByteArray original = readAll(in);
    QByteArray bytes = original;
    // Decodes, edits and encodes again, so the result is still valid UTF-8. The encoding case
    // can't use it and works on the raw bytes.
    const auto replace = [&bytes](const QString &pattern, const QString &with) {
        bytes = QString::fromUtf8(bytes).replace(QRegularExpression(pattern), with).toUtf8();
    };
    // This file belongs to the source tree and is imported where it lies; the write further down
    // leaves it out so that it is not overwritten.
    if (kind == "fixture") {
        in = QStringLiteral(DORVO_FIXTURES "/libraries/not-a-packet.xml");
    } else if (kind == "text") {
        bytes = (l.key + "," + l.text + "\nNEW,x\n").toUtf8();
    } else if (kind == "other") {
        const Library &other = library(1 - lib);
        writePacket(other.schema(), dir.file("other.xml"), {{{other.key, "NEW"}}});
        bytes = readAll(dir.file("other.xml"));
    } else if (kind == "missing") {
        // Takes out just the field's declaration: [^>]* can't run past the end of the tag, so the
        // declarations around it stay.
        replace("<FIELD attrname=\"" + l.text + "\"[^>]*/>", "");
    } else if (kind == "mistyped") {
        replace("attrname=\"" + l.number + "\" fieldtype=\"r8\"",
                "attrname=\"" + l.number + "\" fieldtype=\"string\" WIDTH=\"5\"");
    } else if (kind == "value") {
        // For calibrations this turns JackingLength="12" into JackingLength="twelve", while the
        // field is still declared as a float.
        replace(l.number + "=\"12\"", l.number + "=\"twelve\"");
    } else if (kind == "latin1") {
        // E9 alone is the letter in Latin-1, but in UTF-8 it opens a three-byte sequence, and the
        // bytes to complete it are not there.
        bytes.replace("P\xc3\xa9", "P\xe9");
    }
    if (kind != "fixture") {
        // If the packet writer changes its layout, a pattern may match nothing and the test would
        // import a good file. This stops it with a clear cause.
        QVERIFY(bytes != original);
        writeAll(in, bytes);
    }

    auto store = l.make();
    store->editorSwitches();
    Table &t = store->table();
    addRecord(t, {{l.key, "OLD"}});
    const QStringList before = dump(t);
    ScriptedPrompter p;
    p.files = {in};
    // A yes stands ready, yet no question may be asked: the file has to be rejected before the
    // user is asked about replacing records.
    p.answers = {true};
    QCOMPARE(store->import(p), ImportResult::Failed);
    QCOMPARE(p.errors, QStringList{"Could not transfer data from " + in + l.transferEnd});
    QVERIFY(p.questions.isEmpty());
    QCOMPARE(dump(t), before);
    // The file on disk must be untouched too, not just the table in memory.
    QCOMPARE(dumpFile(l.schema(), store->fileName()), before);
    QVERIFY(store->switchesStand());
    // A failed import must not leave the views switched off or a record half edited, or the editor
    // would be stuck after the error message.
    QVERIFY(!t.controlsDisabled());
    QVERIFY(!t.editing());
}

void TestLibraryFiles::importFailurePartWayKeepsPosted_data()
{
    importDialogCancelledOrFileMissing_data();
}

// Unlike a bad file, this import fails after it has begun to post. What was posted stays, and
// nothing is rolled back.
void TestLibraryFiles::importFailurePartWayKeepsPosted()
{
    QFETCH(int, lib);
    const Library &l = library(lib);
    UserDir dir;
    const QString in = dir.file("in.xml");
    writePacket(l.schema(), in, {{{l.key, "S1"}}, {{l.key, "S2"}}, {{l.key, "S3"}}});
    auto store = l.make();
    store->editorSwitches();
    Table &t = store->table();
    ScriptedPrompter p;
    p.files = {in};
    {
        // The disk fills up: the save after the second post fails, the record stays posted.
        FailingSaves full(100, 1);
        // The failure is limited to this block: the save at the end of the test needs the disk to
        // work again.
        QCOMPARE(store->import(p), ImportResult::Failed);
    }
    QCOMPARE(p.errors, QStringList{"Could not transfer data from " + in + l.transferEnd});
    // S1 was posted and saved, S2 was posted but its save failed, and S3 was never reached.
    QCOMPARE(column(t, l.key), (QStringList{"S1", "S2"}));
    QVERIFY(!t.editing());
    QVERIFY(!t.controlsDisabled());
    QVERIFY(store->switchesStand());
    // The library goes on working and saving.
    addRecord(t, {{l.key, "S4"}});
    // A save writes the whole table, so the file now holds S1 and S4 and also S2, whose own save
    // had failed.
    QCOMPARE(dumpFile(l.schema(), store->fileName()), dump(t));
}

void TestLibraryFiles::refreshFindsTheFileWritten_data()
{
    importDialogCancelledOrFileMissing_data();
}

// The editor refreshes from a library whose file already holds the change.
void TestLibraryFiles::refreshFindsTheFileWritten()
{
    QFETCH(int, lib);
    const Library &l = library(lib);
    UserDir dir;
    auto store = l.make();
    Table &t = store->table();
    QStringList onDisk, inTable;
    // Takes the file and the table at the same moment, one entry per refresh. The subscription is
    // declared after the lists it writes to, so it is destroyed before them.
    const Subscription listening = store->listen([&] {
        if (t.editing())
            return; // an edit beginning or cancelled: nothing to write yet
        onDisk << dumpFile(l.schema(), store->fileName()).join(u'/');
        inTable << dump(t).join(u'/');
    });
    addRecord(t, {{l.key, "A"}});
    addRecord(t, {{l.key, "B"}});
    t.first();
    t.edit();
    t.setString(l.text, QStringLiteral("changed"));
    t.post();
    t.deleteRecord();
    // Two adds, one changed record and one delete make four. Moving to the first record must add
    // none.
    QCOMPARE(inTable.size(), 4);
    // Compared entry by entry: a refresh sent before the save would pair the new table with the
    // file as it was one step earlier.
    QCOMPARE(onDisk, inTable);
    // The cursor was on A when it was deleted, so B alone is left, with no field set but its key.
    QCOMPARE(inTable.last(), l.key + QStringLiteral("=B"));
}

void TestLibraryFiles::refreshEndedWhileHeard_data()
{
    // Two editors' refreshes; while hearing, `ender` ends the subscription of `ended`.
    // The expected counts: -1 for every refresh (as many as an untouched third hears).
    QTest::addColumn<int>("lib");
    QTest::addColumn<int>("ender");
    QTest::addColumn<int>("ended");
    QTest::addColumn<int>("firstHears");
    QTest::addColumn<int>("secondHears");
    for (int i = 0; i < 2; ++i) {
        const QByteArray n = kLibraryNames[i];
        // The first listener ends the second during the first refresh, before its turn comes, so
        // the second hears nothing at all.
        QTest::newRow(n + ": the later ended by the earlier") << i << 0 << 1 << -1 << 0;
        // Here the first has already been called when the second ends it, so it has heard exactly
        // one refresh.
        QTest::newRow(n + ": the earlier ended by the later") << i << 1 << 0 << 1 << -1;
        // A listener that removes itself must not make the round skip the next one, which still
        // hears every refresh.
        QTest::newRow(n + ": one ends its own") << i << 0 << 0 << 1 << -1;
    }
}

void TestLibraryFiles::refreshEndedWhileHeard()
{
    QFETCH(int, lib);
    QFETCH(int, ender);
    QFETCH(int, ended);
    QFETCH(int, firstHears);
    QFETCH(int, secondHears);
    const Library &l = library(lib);
    UserDir dir;
    auto store = l.make();
    Table &t = store->table();
    // The subscriptions sit in an array outside the listeners so that either one can end the
    // other, or itself, from inside its call.
    std::array<Subscription, 2> subs;
    std::array<int, 2> heard{};
    int third = 0;
    for (int i = 0; i < 2; ++i)
        subs[static_cast<size_t>(i)] = store->listen([&, i] {
            ++heard[static_cast<size_t>(i)];
            // The ender may be called again at later refreshes and then resets an already ended
            // subscription, which has to do no harm.
            if (i == ender)
                subs[static_cast<size_t>(ended)].reset();
        });
    const Subscription untouched = store->listen([&] { ++third; });
    addRecord(t, {{l.key, "A"}});
    addRecord(t, {{l.key, "B"}});
    // The count per post is not fixed here, as a library may also report the start of an edit. At
    // least two are needed, or "once" and "every time" could not be told apart.
    QVERIFY(third >= 2);
    QCOMPARE(heard[0], firstHears < 0 ? third : firstHears);
    QCOMPARE(heard[1], secondHears < 0 ? third : secondHears);
}

// Runs without a GUI application, so no display is needed. The include after it is required
// because a class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestLibraryFiles)
#include "tst_library_files.moc"
