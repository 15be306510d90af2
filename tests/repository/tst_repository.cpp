// The department repository against a throwaway PostgreSQL cluster (started once per test
// run by the pg_cluster fixture; its socket folder is in DORVO_TEST_PGHOST).
#include "model/TestRecord.h"
#include "repository/Repository.h"
#include "repository/Schema.h"
#include "storage/CsvExport.h"
#include "storage/CsvSplit.h"
#include "storage/DataPacket.h"
#include "support/DataWithPass.h"
#include "support/TestSupport.h"
#include "RepoTestSupport.h"

#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <csignal>

using namespace Dorvo;
using namespace Dorvo::Test;
using namespace Dorvo::Repo;

// The slots drive the command line through runCli and then look at the result by SQL or in the
// written file. Databases are separate, but the temporary folder and the state file are shared by
// the slots, so file names matter. The exit codes checked are 0 for success, 1 for an unknown
// test, 2 for a failed connection, a missing right or an unknown role, and 3 for a conflict.
class TestRepository : public QObject {
    Q_OBJECT

    UserDir *user_ = nullptr;
    // One folder serves all slots and goes away with the object. A slot reusing a name, as the
    // data-driven ones do, overwrites the file of the row before.
    QTemporaryDir files_;
    // Counts the databases made so far. largeCopyMeetingAKnownTestLate also puts it into its file
    // names.
    int databases_ = 0;

    // The counter is raised before use, so the names run t1, t2 and so on. With init false the
    // database stays empty, which the upgrade tests need to start from an older schema.
    QString newDatabase(bool init = true) { return freshDatabase(QStringLiteral("t%1").arg(++databases_), init); }
    QString file(const QString &name) const { return files_.filePath(name); }

private slots:
    // A failed check here returns at once, and Qt Test then runs none of the test slots. A missing
    // cluster is so reported once instead of by every slot.
    void initTestCase()
    {
        QVERIFY2(!socketDir().isEmpty(), "DORVO_TEST_PGHOST names the test cluster's socket folder");
        user_ = new UserDir;
        createLogins();
    }
    // Deleting a null pointer does nothing, so this also holds when initTestCase stopped before
    // user_ was set.
    void cleanupTestCase() { delete user_; }

    // Takes an empty database to version 1, then lets the command line upgrade it to 4 and run
    // once more with nothing to do. The repository's identity has to survive both runs.
    void initCreatesAndUpgradesOnce()
    {
        const QString db = newDatabase(false);
        {
            Connection c(conninfo(db, QStringLiteral("postgres")));
            // migrate returns the version it found, here 0 for an empty database. The second
            // argument is the version to stop at; without it the upgrade goes to the newest.
            QCOMPARE(migrate(c, 1), 0);
            // A program needing the newer schema refuses the old one, naming server and reason.
            try {
                // This call has to throw. If it returns, QFAIL ends the slot as failed, so the
                // catch block is the only way on.
                checkSchema(c);
                QFAIL("an old schema was accepted");
            } catch (const RepositoryError &e) {
                QVERIFY(e.message().contains(socketDir()));
                QVERIFY(e.message().contains(QStringLiteral("too old")));
            }
        }
        // The id is read before the upgrade and compared after two init runs. An upgrade that made
        // the repository row anew would change the id, and one that added a second row would fail
        // the count.
        const QString id = [&] {
            Connection c(conninfo(db, QStringLiteral("postgres")));
            return c.exec("SELECT id::text FROM dorvo.repository").text(0, 0);
        }();
        CliRun r = runCli({QStringLiteral("repo"), QStringLiteral("init"), QStringLiteral("--db"),
                           conninfo(db, QStringLiteral("postgres"))});
        QCOMPARE(r.exitCode, 0);
        // One run covers the steps from version 1 to 4, and the message names both ends.
        QVERIFY2(r.out.contains("now has schema version 4 (it had 1)"), r.out);
        r = runCli({QStringLiteral("repo"), QStringLiteral("init"), QStringLiteral("--db"),
                    conninfo(db, QStringLiteral("postgres"))});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("is up to date (schema version 4)"), r.out);
        Connection c(conninfo(db, QStringLiteral("postgres")));
        QCOMPARE(c.exec("SELECT id::text FROM dorvo.repository").text(0, 0), id);
        QCOMPARE(c.exec("SELECT count(*) FROM dorvo.repository").integer(0, 0), 1LL);
        // An inspector may not change the schema.
        r = runCli({QStringLiteral("repo"), QStringLiteral("init"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice"))});
        QCOMPARE(r.exitCode, 0); // nothing to do: up to date
    }

    // Alice publishes, bob pulls, and the two files must be equal in every byte. Then bob
    // publishes what he pulled, which may write nothing, and vera reads author, hash and a single
    // wall.
    void publishPullRoundTripIsByteForByte()
    {
        const QString db = newDatabase();
        const QString ref = file(QStringLiteral("ref.dorvo")), pulled = file(QStringLiteral("pulled.dorvo"));
        writeReference(ref);
        CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), ref});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("Published 9 test(s)"), r.out);
        r = runCli({QStringLiteral("pull"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), pulled});
        QCOMPARE(r.exitCode, 0);
        // This holds as long as writeReference and the pull agree on the row order, the rows left
        // out and the packet's layout. A change to one of them needs the same change in the other.
        QCOMPARE(readAll(pulled), readAll(ref));
        // Unchanged tests are no revisions.
        r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), pulled});
        QCOMPARE(r.exitCode, 0);
        // Nothing differs from what was pulled, so all 9 tests count as unchanged and the table
        // keeps its 9 revisions. Since alice is the author found below, bob's publish left no
        // trace.
        QVERIFY2(r.out.contains("Published 0 test(s)") && r.out.contains("9 unchanged"), r.out);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 9);
        // Who wrote a revision is the login, and its hash is the fingerprint's full form.
        Connection c(conninfo(db, QStringLiteral("vera")));
        QCOMPARE(c.exec("SELECT DISTINCT author FROM dorvo.revision").text(0, 0), QStringLiteral("alice"));
        const CliRun fp = runCli({QStringLiteral("fingerprint"), QStringLiteral("--wall"), QStringLiteral("01E-0021"),
                                  QStringLiteral("--test"), QStringLiteral("A_001"), ref});
        // The hash is taken from the server and the fingerprint from the file, so their agreement
        // shows that both are computed over the same content. The stored form has 64 characters,
        // and the command prints the first 16 of them.
        const QString hash = c.exec("SELECT r.content_hash FROM dorvo.revision r JOIN dorvo.test s ON s.id = r.test "
                                    "WHERE s.wall_id = '01E-0021' AND s.test_id = 'A_001'")
                                 .text(0, 0);
        QCOMPARE(hash.size(), 64);
        QVERIFY2(fp.out.trimmed().endsWith(hash.left(16).toUtf8()), fp.out);
        // One wall only.
        const QString wall = file(QStringLiteral("wall.dorvo"));
        r = runCli({QStringLiteral("pull"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")),
                    QStringLiteral("--wall"), QStringLiteral("01E-0021"), wall});
        QCOMPARE(r.exitCode, 0);
        TDataModuleDorvo data;
        DataPacket::readFile(data.ClientDataSetDorvo, wall);
        // Without this check an empty pull would pass the next comparison as 0 equal to 0.
        QVERIFY(data.ClientDataSetDorvo.recordCount() > 0);
        // An identity carries the wall between two slashes. When as many identities match as there
        // are records, no test of another wall came along.
        QCOMPARE(identities(data.ClientDataSetDorvo).filter(QStringLiteral("/01E-0021/")).size(),
                 data.ClientDataSetDorvo.recordCount());
    }

    // The rows pick texts that mean something to SQL, to PostgreSQL's COPY format or to string
    // formatting on the way. None of them may be changed, cut or executed.
    void hostileTextsComeBackExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\" ''");
        QTest::newRow("drop table") << QStringLiteral("x'; DROP TABLE dorvo.revision; --");
        // In COPY's text format \N stands for NULL and \. for the end of the data, so a backslash
        // sent without escaping would lose the value or the rest of the rows.
        QTest::newRow("backslashes") << QStringLiteral("C:\\data\\N \\. \\\\");
        QTest::newRow("copy markers") << QStringLiteral("\\.");
        // COPY separates columns by tabs and rows by line breaks. The text mixes all three kinds
        // of line break, so turning one into another would show.
        QTest::newRow("tabs and breaks") << QStringLiteral("a\tb\n\rc\r\nd");
        // Here $$ could close a dollar-quoted string, $1 could pass for a statement parameter, and
        // %1 would be replaced if the text went through a later QString::arg.
        QTest::newRow("markup and dollars") << QStringLiteral("<b>&amp;</b> $$ $1 %1 ${x}");
        // The last character lies outside the basic plane and takes two UTF-16 units in a QString
        // but four bytes in UTF-8.
        QTest::newRow("unicode") << QStringLiteral("Ünïcødé – 東京 😀");
    }
    // The text is put into a comment and, cut to five characters, into a TestID. So it passes once
    // as a plain field and once as part of the identity by which tests are found.
    void hostileTextsComeBackExactly()
    {
        QFETCH(QString, text);
        const QString db = newDatabase();
        // The cut keeps the awkward part in several rows: the first gives it's with a trailing
        // blank, the second x'; D, and the tabs row ends in a carriage return.
        const QString key = text.left(5); // a TestID holds five characters
        const QString ref = file(QStringLiteral("hostile.dorvo")), pulled = file(QStringLiteral("hostile-pulled.dorvo"));
        writeReference(ref);
        editFile(ref, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), text);
        // A_002 is renamed before the first publish, so it counts as one of the nine tests and
        // leaves no second entry behind.
        editFile(ref, QStringLiteral("01E-0021"), QStringLiteral("A_002"), QStringLiteral("TestID"), key);
        CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), ref});
        QVERIFY2(r.exitCode == 0, r.err);
        r = runCli({QStringLiteral("pull"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), pulled});
        QVERIFY2(r.exitCode == 0, r.err);
        QCOMPARE(fieldOf(pulled, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments")), text);
        // fieldOf looks the test up by the key itself, so a key altered on the way would give the
        // text for a missing test instead.
        QCOMPARE(fieldOf(pulled, QStringLiteral("01E-0021"), key, QStringLiteral("TestID")), key);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 9);
        // The same text is found by an equality on the server.
        Connection c(conninfo(db, QStringLiteral("vera")));
        // The text travels as a parameter in UTF-8, apart from the statement, so no quoting is
        // involved. A count of 1 means the stored value equals it exactly.
        QCOMPARE(c.exec("SELECT count(*) FROM dorvo.revision WHERE \"TestComments\" = $1", {text.toUtf8()}).integer(0, 0), 1LL);
        // And history names the test it was given.
        r = runCli({QStringLiteral("history"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")),
                    QStringLiteral("--wall"), QStringLiteral("01E-0021"), QStringLiteral("--test"), key});
        QVERIFY2(r.exitCode == 0, r.err);
        QVERIFY(r.out.contains("revision 1\t"));
    }

    // A copy never published here holds tests the repository has: what went to the server
    // for them while the file was read is taken back, and only real changes stay.
    void copyNeverPublishedHereWritesOnlyItsChanges()
    {
        // The copies below have the bytes of a published file but a path of their own, and so no
        // bases from an earlier publish or pull.
        const QString db = newDatabase();
        const QString a = file(QStringLiteral("first.dorvo")), copy = file(QStringLiteral("copy.dorvo"));
        writeReference(a);
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), a}).exitCode, 0);
        QVERIFY(QFile::copy(a, copy));
        CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), copy});
        QCOMPARE(r.exitCode, 0);
        // Equal content is enough to count as unchanged, even where no base is known for the file.
        // Bob's publish therefore succeeds and adds neither revisions nor tests.
        QVERIFY2(r.out.contains("Published 0 test(s)") && r.out.contains("9 unchanged"), r.out);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 9);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.test"), 9);
        // A changed test and a new one in another fresh copy, forced past the unknown base.
        const QString other = file(QStringLiteral("other.dorvo"));
        QVERIFY(QFile::copy(a, other));
        editFile(other, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), QStringLiteral("changed"));
        editFile(other, QStringLiteral("01E-0021"), QStringLiteral("A_002"), QStringLiteral("TestID"), QStringLiteral("N_001"));
        r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), other});
        // A_001 differs from the repository and the file has no base to show which revision it
        // started from, so it is a conflict. The new test N_001 is held back with it, as the
        // unchanged count of 9 shows.
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 9);
        r = runCli({QStringLiteral("publish"), QStringLiteral("--force"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), other});
        QVERIFY2(r.exitCode == 0, r.err);
        // The two are the changed A_001, which gets revision 2, and N_001, which is new. That
        // makes 9 + 2 = 11 revisions but 9 + 1 = 10 tests.
        QVERIFY2(r.out.contains("Published 2 test(s)") && r.out.contains("7 unchanged"), r.out);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 11);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.test"), 10);
        // Every test row names its current revision, whose hash it keeps.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.test s JOIN dorvo.revision r ON r.test = s.id AND "
                             "r.revision = s.current_revision AND r.content_hash = s.content_hash"),
                 10);
        const QString pulled = file(QStringLiteral("pulled-other.dorvo"));
        QCOMPARE(runCli({QStringLiteral("pull"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")), pulled}).exitCode, 0);
        QCOMPARE(fieldOf(pulled, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments")),
                 QStringLiteral("changed"));
        QCOMPARE(fieldOf(pulled, QStringLiteral("01E-0021"), QStringLiteral("N_001"), QStringLiteral("TestID")),
                 QStringLiteral("N_001"));
        // The test renamed away stays: a publish never removes a test.
        QCOMPARE(fieldOf(pulled, QStringLiteral("01E-0021"), QStringLiteral("A_002"), QStringLiteral("TestID")),
                 QStringLiteral("A_002"));
        // Published again unchanged, nothing is written.
        r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), other});
        // The forced publish left bases for this file, so no force is needed now. The file holds 9
        // tests; the tenth in the repository is A_002, which was renamed here.
        QVERIFY2(r.out.contains("Published 0 test(s)") && r.out.contains("9 unchanged"), r.out);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 11);
    }

    // A large file never published here whose last test the repository has: all that
    // went to the server before that test is taken back, whichever way the publish ends.
    void largeCopyMeetingAKnownTestLate_data()
    {
        // An empty comment leaves the known test as it is, so the first row is a publish that
        // succeeds and the second one that ends in a conflict.
        QTest::addColumn<QString>("comment"); // the known test's comment in the large file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said");
        QTest::addColumn<int>("revisions");
        // Of the 2,700 tests one is already there, so 2,699 are published and the total comes to
        // 2,700. In the second row the conflict names project 07-00299 and alice's single revision
        // is all that remains.
        QTest::addRow("the same test") << QString() << 0 << QByteArray("Published 2699 test(s)") << 2700;
        QTest::addRow("a changed test") << QStringLiteral("changed") << 3 << QByteArray("07-00299\t") << 1;
    }
    void largeCopyMeetingAKnownTestLate()
    {
        QFETCH(QString, comment);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        QFETCH(int, revisions);
        const QString db = newDatabase();
        // The counter keeps the two data rows apart. With a shared name the second row would find
        // the state stored for the first row's file.
        const QString big = file(QStringLiteral("late-%1.dorvo").arg(databases_));
        const QString last = file(QStringLiteral("last-%1.dorvo").arg(databases_));
        writeReference(big, 300); // 2,700 tests, many megabytes of revisions
        QString wall, test;
        {
            DataWithPass data;
            Table &t = data.ClientDataSetDorvo;
            DataPacket::readFile(t, big);
            // Makes a file of just the last test. The row's values are copied into a new row
            // before loadRows puts the new list in place of the 2,700 rows read.
            std::vector<std::unique_ptr<Row>> rows;
            rows.push_back(t.newRow());
            rows.back()->writable() = t.rowsInOrder(std::vector<int>{}).back()->stored();
            t.loadRows(std::move(rows));
            wall = t.asString(QStringLiteral("WallID"));
            test = t.asString(QStringLiteral("TestID"));
            // writeReference sorts by project first, so the last row must come from the last copy.
            // If that order changed, the known test would no longer be met late and the slot would
            // miss its purpose.
            QCOMPARE(t.asString(QStringLiteral("ProjectShortName")), QStringLiteral("07-00299"));
            DataPacket::writeFile(t, last);
        }
        if (!comment.isEmpty())
            editFile(last, wall, test, QStringLiteral("TestComments"), comment);
        // Alice's file makes the one test known to the repository. Bob's big file has no bases,
        // and meets that test after the other 2,699.
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), last}).exitCode, 0);
        const CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), big});
        QVERIFY2(r.exitCode == exitCode, r.out + r.err);
        QVERIFY2(r.out.contains(said), r.out);
        // Revisions and tests are compared with the same number, because every test has exactly
        // one revision in both outcomes.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), revisions);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.test"), revisions);
        // The known test keeps its one revision by alice; every test row names its current revision.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision WHERE author = 'alice'"), 1);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.test s JOIN dorvo.revision r ON r.test = s.id AND "
                             "r.revision = s.current_revision AND r.content_hash = s.content_hash"),
                 revisions);
    }

    // The bases kept for a data file come back as they were stored, whatever the texts,
    // beside other files' entries, and also from a state file laid out by hand.
    void stateFileKeepsEveryBase_data()
    {
        // The last column is what stateNamesFile should answer. It is true just for the plain row;
        // for escaped texts or another layout false is expected although loadFileState still finds
        // the entry.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text"); // in keys, hashes, server and signatures
        QTest::addColumn<bool>("indented");
        QTest::addColumn<bool>("namedAtAGlance");
        QTest::addRow("plain") << QStringLiteral("plain.dorvo") << QStringLiteral("A_001") << false << true;
        QTest::addRow("quotes and backslashes") << QStringLiteral("q\"uo\\te.dorvo")
                                                << QStringLiteral("\"; DROP TABLE x; --\\ \\\"") << false << false;
        // The text holds a tab, a line break, a control character, a character outside the basic
        // plane and U+2028, which JSON allows unescaped but which some readers take for a line
        // end.
        QTest::addRow("control and other scripts") << QStringLiteral("Prüfung €.dorvo")
                                                   << QStringLiteral("t\tl\nr\x01 é 😀 \u2028") << false << false;
        QTest::addRow("laid out by hand") << QStringLiteral("indented.dorvo") << QStringLiteral("x \"y\" 😀") << true
                                          << false;
    }
    // Stores the state of two files, lays the state file out anew in one row, and loads both back.
    // Keys, hashes, server and signatures all carry the row's text, so an escaping mistake in any
    // of these places shows.
    void stateFileKeepsEveryBase()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        QFETCH(bool, indented);
        QFETCH(bool, namedAtAGlance);
        // The state file is shared with the other slots, so its bytes are kept here and put back
        // at the end.
        const QByteArray before = QFile::exists(stateFilePath()) ? readAll(stateFilePath()) : QByteArray();
        // A failing QVERIFY returns from the slot, so the restoring is tied to the scope and
        // happens on that path too. A state file that did not exist before comes back as an empty
        // one.
        const auto restore = qScopeGuard([&] {
            QFile f(stateFilePath());
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(before);
        });
        const auto same = [](const FileState &a, const FileState &b) {
            return a.repository == b.repository && a.server == b.server && a.tests == b.tests;
        };
        const QString path = file(fileName), other = file(QStringLiteral("other.dorvo"));
        // Both data files stay empty, since storing and loading a state take just their paths.
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        QVERIFY(QFile(other).open(QIODevice::WriteOnly));
        FileState state{QStringLiteral("0b5c3f1e-1111-4222-8333-944445555666"), QStringLiteral("host:5432/") + text, {}};
        // The text is the TestID in this key and the project in the next one, so it stands at
        // either end of a key. The first base also has a signature and the second has none, which
        // covers the empty list.
        state.tests.insert(testKey(QStringLiteral("P"), QStringLiteral("01E-0021"), text),
                           Base{3, text + QStringLiteral("hash"), {{QStringLiteral("tester"), text, QStringLiteral("2026-01-02 03:04:05 UTC")}}, true});
        state.tests.insert(testKey(text, QStringLiteral("W"), QStringLiteral("T")), Base{1, QStringLiteral("abc"), {}, false});
        // The other file gets one test more than the first. If the entries of the two files were
        // mixed up or merged, one of the comparisons below would fail.
        FileState otherState = state;
        otherState.tests.insert(testKey(QStringLiteral("O"), QStringLiteral("W"), QStringLiteral("T")), Base{7, QStringLiteral("d"), {}, false});
        storeFileState(other, otherState);
        // Stored second, so this write has to keep the entry already there for the other file.
        storeFileState(path, state);
        if (indented) {
            QFile f(stateFilePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Parsing and writing with Qt's own JSON classes keeps the meaning but changes blanks,
            // line breaks and possibly the order of the keys. A loader that relied on the compact
            // layout would fail here.
            const QByteArray laidOut = QJsonDocument::fromJson(f.readAll()).toJson(QJsonDocument::Indented);
            f.close();
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(laidOut);
        }
        QVERIFY(same(loadFileState(path), state));
        QVERIFY(same(loadFileState(other), otherState));
        // A file without an entry gives an empty state, not an error. That is how a publish can
        // start from a file it has not met before.
        QVERIFY(loadFileState(file(QStringLiteral("never.dorvo"))).tests.isEmpty());
        QCOMPARE(stateNamesFile(path, state.repository), namedAtAGlance);
        // The id differs from the stored one in its second group alone, so the entry has to be
        // matched on the whole repository id as well as on the path.
        QVERIFY(!stateNamesFile(path, QStringLiteral("0b5c3f1e-0000-4222-8333-944445555666")));
    }

    // Alice and bob both start from revision 1 and change the same test. Alice publishes first, so
    // bob is refused until he forces his copy, after which alice is the one behind.
    void conflictingCopiesAreNotOverwritten()
    {
        const QString db = newDatabase();
        const QString a = file(QStringLiteral("a.dorvo")), b = file(QStringLiteral("b.dorvo"));
        writeReference(a);
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), a}).exitCode, 0);
        // Bob's pull stores revision 1 as the base of each test in b. This is what the later
        // publish compares with the repository.
        QCOMPARE(runCli({QStringLiteral("pull"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), b}).exitCode, 0);
        // A file never published or pulled holding the same tests conflicts with all of them.
        const QString stranger = file(QStringLiteral("stranger.dorvo"));
        writeReference(stranger);
        editFile(stranger, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), QStringLiteral("mine"));
        CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), stranger});
        QCOMPARE(r.exitCode, 3);

        editFile(a, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), QStringLiteral("alice was here"));
        // Alice's base is still the current revision, so her change passes and becomes revision 2
        // of A_001. The repository now has 10 revisions.
        r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), a});
        QCOMPARE(r.exitCode, 0);
        editFile(b, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), QStringLiteral("bob was here"));
        // A second change without a conflict, to show that a publish is written whole or not at
        // all.
        editFile(b, QStringLiteral("01E-0021"), QStringLiteral("A_002"), QStringLiteral("TestComments"), QStringLiteral("no conflict"));
        const QByteArray bBefore = readAll(b);
        r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), b});
        QCOMPARE(r.exitCode, 3);
        // A conflict line names wall, test, the revision now current and who wrote it. The time
        // follows the last blank and is left out of the check.
        QVERIFY2(r.out.contains("01E-0021\tA_001\trevision 2 by alice at "), r.out);
        QVERIFY2(!r.out.contains("A_002"), r.out);
        // Nothing written, not even the test that did not conflict; the file is as it was.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 10);
        QCOMPARE(readAll(b), bBefore);
        const QString check = file(QStringLiteral("check.dorvo"));
        QCOMPARE(runCli({QStringLiteral("pull"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), check}).exitCode, 0);
        QCOMPARE(fieldOf(check, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments")),
                 QStringLiteral("alice was here"));
        // Asked for, bob's copy wins as a new revision.
        r = runCli({QStringLiteral("publish"), QStringLiteral("--force"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), b});
        QCOMPARE(r.exitCode, 0);
        // Forcing writes both of bob's changes: A_001 gets revision 3 and A_002 revision 2, so 10
        // becomes 12.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 12);
        // Alice's copy is now behind: her next change to that test conflicts.
        editFile(a, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), QStringLiteral("again"));
        // Alice's file still has revision 2 as its base for A_001, while the repository is at 3.
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), a}).exitCode, 3);
    }

    // Breaks a publish off in two ways, by an exception inside the process and by killing the
    // program. Both must leave no rows, and the same file must go in whole afterwards.
    void publishStoppedHalfWayWritesNothing()
    {
        const QString db = newDatabase();
        const QString big = file(QStringLiteral("big.dorvo"));
        writeReference(big, 300); // 2,700 tests
        DataWithPass data;
        DataPacket::readFile(data.ClientDataSetDorvo, big);
        const QByteArray stateBefore = QFile::exists(stateFilePath()) ? readAll(stateFilePath()) : QByteArray();
        {
            // The block ends this session before the second half, which waits until no session of
            // alice is left.
            Connection c(conninfo(db, QStringLiteral("alice")));
            bool stopped = false;
            try {
                // publish is called directly because the command line gives no way to stop it at a
                // chosen point. The progress callback throws once more than half is done, so a
                // good part of the work has already been handed over.
                publish(c, data.ClientDataSetDorvo, big, false, [&](qint64 done, qint64 total) {
                    if (done > total / 2) {
                        // The catch below takes any DorvoError, also one raised before the
                        // callback got this far. The flag tells the two apart.
                        stopped = true;
                        throw DorvoError(QStringLiteral("stopped"));
                    }
                });
            } catch (const DorvoError &) {
            }
            QVERIFY(stopped);
            // The connection is usable again afterwards.
            QCOMPARE(c.exec("SELECT 1").integer(0, 0), 1LL);
        }
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 0);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.test"), 0);
        // A stopped publish may not record bases either, or the file would claim revisions that
        // the repository does not have.
        QCOMPARE(QFile::exists(stateFilePath()) ? readAll(stateFilePath()) : QByteArray(), stateBefore);

        // dorvo-cli killed while it sends the rows.
        QProcess p;
        p.start(QStringLiteral(DORVO_CLI), {QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), big});
        QVERIFY(p.waitForStarted());
        // PostgreSQL shows the query text of other users' sessions to a superuser but hides it
        // from ordinary logins, so the watcher connects as postgres.
        Connection watch(conninfo(db, QStringLiteral("postgres")));
        bool copying = false;
        // Polls every 2 ms, up to 4,000 times, and gives up early when the program has ended. The
        // pattern is anchored at the start, so the watcher's own SELECT does not match it.
        for (int i = 0; i < 4000 && !copying && p.state() == QProcess::Running; ++i) {
            copying = watch.exec("SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'COPY dorvo.revision%'").integer(0, 0) > 0;
            if (!copying)
                QTest::qWait(2);
        }
        // SIGKILL cannot be caught, so the program gets no chance to roll back or to close its
        // connection. What is left has to be cleared up by the server.
        if (copying)
            ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        // If the publish ended before it was seen copying, nothing was interrupted and the checks
        // below would prove nothing. The check comes after waitForFinished, so a failure leaves no
        // running process behind.
        QVERIFY2(copying, "the publish was caught while sending its rows");
        // The server notices the lost client and rolls its transaction back.
        for (int i = 0; i < 500 && watch.exec("SELECT count(*) FROM pg_stat_activity WHERE usename = 'alice'").integer(0, 0) > 0; ++i)
            QTest::qWait(10);
        // Uncommitted rows are invisible to this count in any case. Waiting for alice's sessions
        // to end first makes it count after the transaction was rolled back, not while it was
        // still open.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 0);
        // Published whole afterwards.
        const CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), big});
        QVERIFY2(r.exitCode == 0, r.err);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 2700);
    }

    // Changes two fields in one publish and checks the listing line by line: the test, its first
    // revision, then the second revision with one line for each changed field.
    void historyListsChangedFields()
    {
        const QString db = newDatabase();
        const QString f = file(QStringLiteral("h.dorvo"));
        writeReference(f);
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f}).exitCode, 0);
        // Read before the edit, since the listing has to show the old value beside the new one.
        const QString before = fieldOf(f, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"));
        editFile(f, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), QStringLiteral("said \"hi\""));
        // Two edits of the file but one publish, so both changes belong to revision 2.
        editFile(f, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("MeasurementLoad05"), QStringLiteral("0.125"));
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), f}).exitCode, 0);
        const CliRun r = runCli({QStringLiteral("history"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")),
                                 QStringLiteral("--wall"), QStringLiteral("01E-0021"), QStringLiteral("--test"), QStringLiteral("A_001")});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 4, r.out);
        QVERIFY2(lines[0].startsWith(QStringLiteral("04-2A115\t01E-0021\tA_001")), r.out);
        QVERIFY2(lines[1].startsWith(QStringLiteral("revision 1\t")) && lines[1].contains(QStringLiteral("\talice\t")), r.out);
        // The pattern is tied to both ends of the line: the number comes first, then the author
        // bob, and the full hash of 64 hexadecimal digits is last.
        const qsizetype second = lines.indexOf(QRegularExpression(QStringLiteral("^revision 2\t.*\tbob\t[0-9a-f]{64}$")));
        QVERIFY2(second > 1, r.out);
        const QStringList changes = lines.mid(second + 1);
        // Values stand between double quotes, and a quote inside one is printed with a backslash
        // before it, so said "hi" appears as "said \"hi\"".
        QVERIFY2(changes.contains(QStringLiteral("  TestComments: \"%1\" -> \"said \\\"hi\\\"\"").arg(before)), r.out);
        // The old load is whatever the demo holds, so it is matched by a pattern, while the new
        // value is checked exactly.
        QVERIFY2(changes.filter(QRegularExpression(QStringLiteral("^  MeasurementLoad05: \".*\" -> \"0.125\"$"))).size() == 1, r.out);
        // Exactly two lines mean that no unchanged or calculated field is reported as a change.
        QCOMPARE(changes.size(), 2);
        // Unknown test.
        const CliRun none = runCli({QStringLiteral("history"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")),
                                    QStringLiteral("--wall"), QStringLiteral("01E-0021"), QStringLiteral("--test"), QStringLiteral("Z_999")});
        QCOMPARE(none.exitCode, 1);
        QVERIFY(none.err.contains("is not in the repository"));
    }

    // Follows one test through two signatures, a change that makes them outdated, and signing
    // again. Along the way it checks who may sign, where the old signatures stay and what a pull
    // brings along.
    void signOffAndChangedAfterSigning()
    {
        const QString db = newDatabase();
        const QString f = file(QStringLiteral("s.dorvo"));
        writeReference(f);
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f}).exitCode, 0);
        // Signs the same test under the given login, so calls differ just in user and role. The
        // caller checks the exit code.
        const auto signAs = [&](const QString &user, const QString &role) {
            return runCli({QStringLiteral("sign"), QStringLiteral("--db"), conninfo(db, user), QStringLiteral("--wall"),
                           QStringLiteral("01E-0021"), QStringLiteral("--test"), QStringLiteral("A_001"), QStringLiteral("--role"), role});
        };
        // The listing is read anew at each call, because the mark on its first line depends on the
        // signatures and revisions present at that moment.
        const auto historyText = [&] {
            return QString::fromUtf8(runCli({QStringLiteral("history"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")),
                                             QStringLiteral("--wall"), QStringLiteral("01E-0021"), QStringLiteral("--test"),
                                             QStringLiteral("A_001")}).out);
        };
        CliRun r = signAs(QStringLiteral("alice"), QStringLiteral("tester"));
        QVERIFY2(r.exitCode == 0, r.err);
        QVERIFY2(r.out.contains("revision 1\tsigned as tester by alice at "), r.out);
        QCOMPARE(signAs(QStringLiteral("bob"), QStringLiteral("reviewer")).exitCode, 0);
        // An unknown role ends with 2, the same code as the missing right in the next line.
        QCOMPARE(signAs(QStringLiteral("bob"), QStringLiteral("boss")).exitCode, 2);
        QCOMPARE(signAs(QStringLiteral("vera"), QStringLiteral("tester")).exitCode, 2); // viewers do not sign
        QString h = historyText();
        QVERIFY2(h.contains(QStringLiteral("  signed as tester by alice at ")) && h.contains(QStringLiteral("  signed as reviewer by bob at ")), qPrintable(h));
        QVERIFY2(!h.contains(QStringLiteral("changed after signing")), qPrintable(h));

        editFile(f, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), QStringLiteral("later"));
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f}).exitCode, 0);
        h = historyText();
        // The mark stands at the end of the first line, which names the test. It is about the test
        // as a whole, whereas signatures are listed under their revision.
        QVERIFY2(h.section(u'\n', 0, 0).endsWith(QStringLiteral("\tchanged after signing")), qPrintable(h));
        // The old signatures stay on revision 1.
        const QString rev1 = h.section(QStringLiteral("revision 1\t"), 1).section(QStringLiteral("revision 2\t"), 0, 0);
        // The inner text runs from the first revision's line up to the second's, so signatures
        // found in it belong to revision 1. Both must still be there after the change.
        QVERIFY2(rev1.contains(QStringLiteral("signed as tester by alice")) && rev1.contains(QStringLiteral("signed as reviewer by bob")), qPrintable(h));
        QCOMPARE(signAs(QStringLiteral("alice"), QStringLiteral("tester")).exitCode, 0);
        QVERIFY(historyText().section(u'\n', 0, 0).endsWith(QStringLiteral("\tchanged after signing"))); // the reviewer is still to sign
        QCOMPARE(signAs(QStringLiteral("bob"), QStringLiteral("reviewer")).exitCode, 0);
        // Tester and reviewer had both signed revision 1, so the mark goes away once both have
        // signed revision 2. After alice alone it was still shown.
        QVERIFY(!historyText().contains(QStringLiteral("changed after signing")));
        // The pulled file's state keeps revision, hash and signatures for the report.
        const QString pulled = file(QStringLiteral("signed.dorvo"));
        QCOMPARE(runCli({QStringLiteral("pull"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")), pulled}).exitCode, 0);
        const FileState state = loadFileState(pulled);
        // A key that is not in the state gives a default Base, and the revision check in the next
        // line would then fail.
        const Base base = state.tests.value(testKey(QStringLiteral("04-2A115"), QStringLiteral("01E-0021"), QStringLiteral("A_001")));
        QCOMPARE(base.revision, 2);
        // Four signatures exist by now, two on each revision. The state holds the two of the
        // current revision.
        QCOMPARE(base.signatures.size(), size_t(2));
        QCOMPARE(base.signatures[0].signer, QStringLiteral("alice"));
        // A client cannot claim another signer or author: the server stamps its login.
        Connection c(conninfo(db, QStringLiteral("bob")));
        // Bob writes to the table directly and names another signer. The row is accepted, but the
        // stored signer is the login of the session.
        c.exec("INSERT INTO dorvo.signature (test, revision, role, signer) SELECT id, current_revision, 'tester', 'mallory' "
               "FROM dorvo.test WHERE wall_id = '01E-0021' AND test_id = 'A_002'");
        QCOMPARE(c.exec("SELECT signer FROM dorvo.signature g JOIN dorvo.test s ON s.id = g.test WHERE s.test_id = 'A_002'").text(0, 0),
                 QStringLiteral("bob"));
    }

    // The report takes its repository lines from the state stored by the pull. It prints them
    // while the file still matches, replaces them once the test is edited, and leaves them out for
    // a file without a state.
    void reportOfPulledTestPrintsRevisionHashAndSignatures()
    {
        const QString db = newDatabase();
        const QString f = file(QStringLiteral("r.dorvo")), pulled = file(QStringLiteral("r-pulled.dorvo"));
        writeReference(f);
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f}).exitCode, 0);
        QCOMPARE(runCli({QStringLiteral("sign"), QStringLiteral("--db"), conninfo(db, QStringLiteral("bob")), QStringLiteral("--wall"),
                         QStringLiteral("01E-0021"), QStringLiteral("--test"), QStringLiteral("A_001"), QStringLiteral("--role"),
                         QStringLiteral("reviewer")}).exitCode, 0);
        QCOMPARE(runCli({QStringLiteral("pull"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")), pulled}).exitCode, 0);
        Connection c(conninfo(db, QStringLiteral("vera")));
        // The expected hash comes from the server, so the check does not depend on the state file
        // the report reads.
        const QString hash = c.exec("SELECT r.content_hash FROM dorvo.revision r JOIN dorvo.test s ON s.id = r.test "
                                    "WHERE s.wall_id = '01E-0021' AND s.test_id = 'A_001'").text(0, 0);
        // A failed run gives back its error text in place of the report, so the checks that look
        // for a line fail and print the reason. The same PDF name serves all three calls and is
        // read before the next one writes it.
        const auto report = [&](const QString &in) {
            const QString pdf = file(QStringLiteral("report.pdf"));
            const CliRun r = runCli({QStringLiteral("report"), QStringLiteral("--wall"), QStringLiteral("01E-0021"),
                                     QStringLiteral("--test"), QStringLiteral("A_001"), in, pdf});
            return r.exitCode == 0 ? squeezed(pdfText(pdf)) : QStringLiteral("failed: ") + QString::fromUtf8(r.err);
        };
        QString text = report(pulled);
        QVERIFY2(text.contains(QStringLiteral("Revision 1 of the repository at %1").arg(socketDir())), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Content hash: ") + hash), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Signed as reviewer by bob at ")), qPrintable(text));
        // Changed in the file since: the report says so instead of vouching for it.
        editFile(pulled, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), QStringLiteral("edited"));
        text = report(pulled);
        QVERIFY2(text.contains(QStringLiteral("Changed since revision 1 of the repository")), qPrintable(text));
        // The signature was given to the published content, so it may not appear beside edited
        // values.
        QVERIFY(!text.contains(QStringLiteral("Signed as reviewer")));
        // A file the repository never gave out prints no such lines.
        QVERIFY(!report(QStringLiteral(DORVO_SAMPLES "/demo.dorvo")).contains(QStringLiteral("Repository")));
    }

    // Vera may query but not publish, and alice may publish but not alter or delete what is there.
    // These rights are the server's, so they hold for plain SQL as well.
    void viewerMayReadButNotPublish()
    {
        const QString db = newDatabase();
        const QString f = file(QStringLiteral("v.dorvo"));
        writeReference(f);
        const CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")), f});
        QCOMPARE(r.exitCode, 2);
        // The message has to carry both the server's address and PostgreSQL's own reason.
        QVERIFY2(r.err.contains(socketDir().toUtf8()) && r.err.contains("permission denied"), r.err);
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 0);
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f}).exitCode, 0);
        const CliRun q = runCli({QStringLiteral("query"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera"))});
        QCOMPARE(q.exitCode, 0);
        // One header line and nine tests, each ending in CR LF.
        QCOMPARE(q.out.count("\r\n"), 10);
        // An inspector may not rewrite history.
        Connection c(conninfo(db, QStringLiteral("alice")));
        // The statement is sent straight through alice's connection, without the command line, so
        // the refusal comes from the database.
        QVERIFY_THROWS_EXCEPTION(RepositoryError, c.exec("UPDATE dorvo.revision SET author = 'x'"));
        QVERIFY_THROWS_EXCEPTION(RepositoryError, c.exec("DELETE FROM dorvo.test"));
    }

    // The rows fail at three stages: reaching the server, logging in and finding the schema. Each
    // gives a password, once inside a URI and twice as a key and value, which may not show up in
    // the messages.
    void failuresNameServerAndReasonWithoutPassword_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("reason");
        // In a URI a socket folder is given as the host parameter after the question mark. The
        // folder does not exist, so the system's own reason has to come through.
        QTest::newRow("no server") << QStringLiteral("postgresql://alice:s3cret@/t1?host=/nonexistent/socket")
                                   << QStringLiteral("/nonexistent/socket") << QStringLiteral("No such file or directory");
        QTest::newRow("unknown login") << QStringLiteral("host=%1 dbname=t1 user=nobody_here password=s3cret").arg(socketDir())
                                       << socketDir() << QStringLiteral("nobody_here");
        // The postgres database exists and alice can log in, but it has no repository schema. The
        // message has to point to the command that creates one.
        QTest::newRow("no schema") << QStringLiteral("host=%1 dbname=postgres user=alice password=s3cret").arg(socketDir())
                                   << socketDir() << QStringLiteral("repo init");
    }
    void failuresNameServerAndReasonWithoutPassword()
    {
        QFETCH(QString, db);
        QFETCH(QString, named);
        QFETCH(QString, reason);
        const QString f = file(QStringLiteral("fail.dorvo"));
        writeReference(f);
        const QByteArray before = readAll(f);
        const CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), db, f});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(named.toUtf8()) && r.err.contains(reason.toUtf8()), r.err);
        // Both streams are searched, as a connection string could be echoed in either.
        QVERIFY2(!r.err.contains("s3cret") && !r.out.contains("s3cret"), r.err);
        // A failed publish leaves the data file as it was, down to the byte.
        QCOMPARE(readAll(f), before);
    }

    // Fills a version 2 database by hand and upgrades it. Afterwards each test row must have the
    // hash of its current revision.
    void upgradeKeepsHashesOfEarlierRevisions()
    {
        const QString db = newDatabase(false);
        Connection c(conninfo(db, QStringLiteral("postgres")));
        QCOMPARE(migrate(c, 2), 0);
        // The rows are written without a hash on the test, which the upgrade has to supply. A_001
        // is at revision 2 and A_002 at 1, so taking the same revision number for both would give
        // a wrong hash for one of them.
        c.exec("INSERT INTO dorvo.test (project_short_name, wall_id, test_id, current_revision) "
               "VALUES ('P', '01E-0001', 'A_001', 2), ('P', '01E-0001', 'A_002', 1)");
        // The hashes are made up to name their source: h1-A_002 is revision 1 of A_002. A wrong
        // choice can be read from the failed comparison.
        c.exec("INSERT INTO dorvo.revision (test, revision, content_hash) SELECT id, 1, 'h1-' || test_id FROM dorvo.test");
        c.exec("INSERT INTO dorvo.revision (test, revision, content_hash) SELECT id, 2, 'h2-' || test_id "
               "FROM dorvo.test WHERE test_id = 'A_001'");
        // Returns 2, the version found before the upgrade to the newest.
        QCOMPARE(migrate(c), 2);
        const Result r = c.exec("SELECT test_id, content_hash FROM dorvo.test ORDER BY test_id");
        QCOMPARE(r.rows(), 2);
        QCOMPARE(r.text(0, 1), QStringLiteral("h2-A_001"));
        // A_002 has no second revision, so its first is the current one. A_001 gives h2-A_001 by
        // the same rule.
        QCOMPARE(r.text(1, 1), QStringLiteral("h1-A_002"));
    }

    // An upgrade files the current revisions' lines the way a publish does.
    void upgradeFilesCurrentLines()
    {
        const QString db = newDatabase();
        const QString f = file(QStringLiteral("up.dorvo"));
        // Two copies make 18 tests in which the same wall and TestID occur under different
        // projects. Only then does the last sort key have something to decide.
        writeReference(f, 2);
        CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f});
        QVERIFY2(r.exitCode == 0, r.err);
        const QStringList query{QStringLiteral("query"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera")),
                                QStringLiteral("--county"), QStringLiteral("1")};
        const CliRun before = runCli(query);
        QVERIFY2(before.exitCode == 0, before.err);
        // More than ten line ends mean at least ten tests under the header, more than the nine a
        // single copy could give. The order check so sees tests of both projects.
        QVERIFY(before.out.count("\r\n") > 10);
        // In ProjectID, WallID, TestID order as their bytes compare, a test without ProjectID
        // last; the same test of the two projects by ProjectShortName.
        const QList<QStringList> cells = splitCsv(QString::fromUtf8(before.out));
        // Columns are found by their heading, so the check does not depend on their position in
        // the export.
        const QStringList &head = cells[0];
        const qsizetype keys[] = {head.indexOf(QStringLiteral("ProjectID")), head.indexOf(QStringLiteral("WallID")),
                                  head.indexOf(QStringLiteral("TestID")), head.indexOf(QStringLiteral("ProjectShortName"))};
        QStringList seen, sorted;
        for (const QStringList &line : cells.mid(1)) {
            // The leading digit puts tests without a ProjectID behind all others, which an empty
            // text would otherwise sort to the front.
            QString key = line[keys[0]].isEmpty() ? QStringLiteral("1") : QStringLiteral("0"); // none last
            // The separator is lower than any printable character, so a value sorts before a
            // longer one that begins with it: AB followed by the separator comes before ABC.
            for (const qsizetype k : keys)
                key += line[k] + u'\x1f';
            seen << key;
        }
        sorted = seen;
        // Comparing QStrings goes by UTF-16 units, which can order characters outside the basic
        // plane differently from their UTF-8 bytes. The conversion gives the byte order that the
        // query promises.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        QCOMPARE(seen, sorted);
        Connection c(conninfo(db, QStringLiteral("postgres")));
        // What the publish filed is kept in memory, because the table is dropped next and rebuilt
        // by the upgrade.
        const Result filed = c.exec("SELECT bucket, test, revision, line FROM dorvo.current_line ORDER BY test");
        // The repository as the previous version kept it: the line in the revision.
        c.run(QStringLiteral("UPDATE dorvo.revision r SET csv_line = l.line FROM dorvo.current_line l "
                             "WHERE l.test = r.test AND l.revision = r.revision; "
                             "DROP TABLE dorvo.current_line; DROP FUNCTION dorvo.line_bucket(integer, text); "
                             "UPDATE dorvo.repository SET schema_version = 3"));
        // The version was set back by hand, so the upgrade finds 3 and runs its last step again.
        QCOMPARE(migrate(c), 3);
        const Result moved = c.exec("SELECT bucket, test, revision, line FROM dorvo.current_line ORDER BY test");
        QCOMPARE(moved.rows(), filed.rows());
        // Compared cell by cell as bytes, the bucket included. The upgrade and the publish must
        // compute it alike, or lines filed by one would be missed by a query made for the other.
        for (int i = 0; i < filed.rows(); ++i)
            for (int col = 0; col < 4; ++col)
                QCOMPARE(QByteArray(moved.value(i, col)), QByteArray(filed.value(i, col)));
        const CliRun after = runCli(query);
        QVERIFY2(after.exitCode == 0, after.err);
        // Equal bytes cover the order and the header as well as the lines.
        QCOMPARE(after.out, before.out);
        // Publishing goes on from there.
        editFile(f, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"),
                 QStringLiteral("after the upgrade"));
        r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f});
        QVERIFY2(r.exitCode == 0, r.err);
        // One line for each test means that the new revision's line took the place of the old one
        // instead of being added beside it.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.current_line"), countOf(db, "SELECT count(*) FROM dorvo.test"));
        // editFile changes one test of the two that share this wall and TestID, so the new comment
        // is found once.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.current_line WHERE line LIKE '%after the upgrade%'"), 1);
    }

    // The rows choose comments that a CSV writer has to treat with care or that could be altered
    // between the database and the output.
    void queryPrintsTheExportLines_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::newRow("plain") << QStringLiteral("grout returned");
        // Comma, quotes and line break need quoting in CSV, while the tab and \N have a meaning in
        // COPY. One comment tests both formats.
        QTest::newRow("quoted") << QStringLiteral("a,\"b\"\nc\t\\N");
        // A spreadsheet would take a cell beginning with an equals sign for a formula. Query and
        // export have to write it in the same way.
        QTest::newRow("formula") << QStringLiteral("=1+2");
        QTest::newRow("unicode") << QStringLiteral("Ünïcødé – 東京 😀");
    }
    // Builds the expected lines in this process with the export's own functions and compares them
    // with what the query prints. Then half the stored lines are removed, and the output may not
    // change.
    void queryPrintsTheExportLines()
    {
        QFETCH(QString, comment);
        const QString db = newDatabase();
        const QString f = file(QStringLiteral("lines.dorvo"));
        writeReference(f);
        editFile(f, QStringLiteral("01E-0021"), QStringLiteral("A_001"), QStringLiteral("TestComments"), comment);
        CliRun r = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f});
        QVERIFY2(r.exitCode == 0, r.err);
        // What the export writes for each test of the file, with its conclusion.
        DataWithPass data;
        DataPacket::readFile(data.ClientDataSetDorvo, f);
        const Schema &schema = data.ClientDataSetDorvo.schema();
        QStringList expected;
        for (const Row *row : data.ClientDataSetDorvo.rowsInOrder(std::vector<int>{})) {
            QString line;
            // The finished line ends in CR LF. These two characters are cut off so that the
            // conclusion can follow as one more cell.
            appendCsvLine(schema, row->stored(), line);
            line.chop(2);
            expected << line + u',' +
                            csvCell(data.ClientDataSetDorvo.recordOf(row).asString(testFields().CalcSummaryConclusion));
        }
        // Both sides are sorted because this slot compares the content of the lines, not their
        // order.
        expected.sort();
        QCOMPARE(expected.size(), 9);
        const QStringList query{QStringLiteral("query"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera"))};
        r = runCli(query);
        QVERIFY2(r.exitCode == 0, r.err);
        // Splitting at CR LF leaves the single line feed inside a quoted comment alone, so each
        // piece is still one whole record.
        QStringList lines = QString::fromUtf8(r.out).split(QStringLiteral("\r\n"));
        // The output ends with a line break, so the last piece is empty. It is taken off here,
        // which also checks that the final line was complete.
        QCOMPARE(lines.takeLast(), QString());
        lines.removeFirst(); // the header
        lines.sort();
        QCOMPARE(lines, expected);
        // Revisions written before their lines were kept print the same bytes.
        Connection c(conninfo(db, QStringLiteral("postgres")));
        // Clears the line of every test with an even id, so one query has to mix stored lines with
        // lines made from the revision.
        c.exec("UPDATE dorvo.current_line SET line = NULL WHERE test % 2 = 0");
        // If no id were even, the second query would repeat the first and prove nothing.
        QVERIFY(countOf(db, "SELECT count(*) FROM dorvo.current_line WHERE line IS NULL") > 0);
        const CliRun again = runCli(query);
        QVERIFY2(again.exitCode == 0, again.err);
        QCOMPARE(again.out, r.out);
    }

    // A test republished with another conclusion is found under the new one only.
    void queryByCountyResultAndDate_data()
    {
        // An empty field name stands for no second publish. The other rows change one value so
        // that the calculated conclusion of A_001 turns from OK to NG, or to none at all.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("conclusion"); // of 01E-0021/A_001 after the change
        QTest::newRow("as published") << QString() << QString() << QStringLiteral("OK");
        QTest::newRow("republished NG") << QStringLiteral("SoilNailBondedLengthLb") << QStringLiteral("1")
                                        << QStringLiteral("NG");
        QTest::newRow("republished without one") << QStringLiteral("TestSubject") << QStringLiteral("Ground Anchor")
                                                 << QString();
    }
    // The file is the yardstick: the same filter is applied to its rows here and to the repository
    // by the query, and both lists must agree. An index still holding the old conclusion would put
    // A_001 into the wrong list.
    void queryByCountyResultAndDate()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, conclusion);
        const QString db = newDatabase();
        const QString f = file(QStringLiteral("q.dorvo"));
        writeReference(f);
        QCOMPARE(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f}).exitCode, 0);
        if (!field.isEmpty()) {
            editFile(f, QStringLiteral("01E-0021"), QStringLiteral("A_001"), field, value);
            const CliRun again = runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo(db, QStringLiteral("alice")), f});
            QVERIFY2(again.exitCode == 0, again.err);
        }
        // What the file itself says: county, conclusion and date of each test.
        DataWithPass data;
        DataPacket::readFile(data.ClientDataSetDorvo, f);
        Table &t = data.ClientDataSetDorvo;
        // One test of the file, reduced to what the filters look at and what the lists show.
        struct Seen {
            QString id;
            int county;
            QString conclusion;
            QDate date;
        };
        std::vector<Seen> all;
        // The county is the number made of the first two characters of the wall, so 01E-0021
        // belongs to county 1. The conclusion is calculated from the row, not stored with the test
        // by this slot.
        for (t.first(); !t.eof(); t.next())
            all.push_back({t.asString(QStringLiteral("WallID")) + u'/' + t.asString(QStringLiteral("TestID")),
                           t.asString(QStringLiteral("WallID")).left(2).toInt(), t.asString(QStringLiteral("Calculated-SummaryConclusion")),
                           t.asDate(t.fieldIndex(QStringLiteral("TestDate")))});
        // Runs a query and turns each line into an entry such as 01E-0021/A_001 OK. A failed run
        // becomes a list with its error text, so it cannot pass for an empty result.
        const auto run = [&](const QStringList &filter) {
            const CliRun r = runCli(QStringList{QStringLiteral("query"), QStringLiteral("--db"), conninfo(db, QStringLiteral("vera"))} + filter);
            QStringList ids;
            const QList<QStringList> lines = splitCsv(QString::fromUtf8(r.out));
            if (r.exitCode != 0 || lines.isEmpty())
                return QStringList{QStringLiteral("failed: ") + QString::fromUtf8(r.err)};
            const QStringList &head = lines[0];
            const qsizetype wall = head.indexOf(QStringLiteral("WallID")), test = head.indexOf(QStringLiteral("TestID"));
            // The entries below take the last cell as the conclusion, so its heading is checked
            // first.
            if (head.last() != QLatin1String("Calculated-SummaryConclusion"))
                return QStringList{QStringLiteral("no conclusion column")};
            for (const QStringList &cells : lines.mid(1)) {
                ids << cells[wall] + u'/' + cells[test] + u' ' + cells.last();
            }
            ids.sort();
            return ids;
        };
        // Makes entries of the same form from the file's rows that match, sorted like those of
        // run, so the two lists can be compared directly.
        const auto expect = [&](const std::function<bool(const Seen &)> &match) {
            QStringList ids;
            for (const Seen &s : all)
                if (match(s))
                    ids << s.id + u' ' + s.conclusion;
            ids.sort();
            return ids;
        };
        const auto changed = std::find_if(all.begin(), all.end(), [](const Seen &s) { return s.id == QLatin1String("01E-0021/A_001"); });
        QVERIFY(changed != all.end());
        // Checks that the edit really had the intended effect in the file. Otherwise file and
        // query could agree while the conclusion had not changed at all.
        QCOMPARE(changed->conclusion, conclusion);
        QCOMPARE(run({}), expect([](const Seen &) { return true; }));
        const int county = all[0].county;
        QCOMPARE(run({QStringLiteral("--county"), QString::number(county)}), expect([&](const Seen &s) { return s.county == county; }));
        // County and result together, for all three results. A result that no test has compares
        // two empty lists, so the query must then print just its header.
        for (const QString result : {QStringLiteral("OK"), QStringLiteral("NG"), QStringLiteral("WARNING")})
            QCOMPARE(run({QStringLiteral("--county"), QString::number(county), QStringLiteral("--result"), result}),
                     expect([&](const Seen &s) { return s.county == county && s.conclusion == result; }));
        // The result without a county, so the tests have to be found across all of them.
        QCOMPARE(run({QStringLiteral("--result"), QStringLiteral("NG")}), expect([&](const Seen &s) { return s.conclusion == QLatin1String("NG"); }));
        QDate mid = all[0].date;
        // The first test's date serves as the limit for both searches, so it has to be a real one.
        QVERIFY(mid.isValid());
        // The limit itself is included, and a test without a date is left out rather than treated
        // as early or late.
        QCOMPARE(run({QStringLiteral("--from"), mid.toString(Qt::ISODate)}),
                 expect([&](const Seen &s) { return s.date.isValid() && s.date >= mid; }));
        // The same day written with the month first, so the options accept this form as well as
        // the ISO one. Tests of that day appear in both searches.
        QCOMPARE(run({QStringLiteral("--to"), mid.toString(QStringLiteral("MM/dd/yyyy"))}),
                 expect([&](const Seen &s) { return s.date.isValid() && s.date <= mid; }));
        // No test lies in this county. Finding nothing is a success with a header alone, since a
        // failed run would give a list with an error text.
        QCOMPARE(run({QStringLiteral("--county"), QStringLiteral("99")}), QStringList{});
        QCOMPARE(runCli({QStringLiteral("query"), QStringLiteral("--result"), QStringLiteral("FINE")}).exitCode, 1);
    }
};

// The slots need a QCoreApplication but no windows. It exists before initTestCase runs, where
// createLogins takes the application's name for its database.
QTEST_GUILESS_MAIN(TestRepository)
#include "tst_repository.moc"
