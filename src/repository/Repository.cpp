/*
 * Moves test records between a local table or data file and a PostgreSQL repository: it publishes
 * them as numbered revisions, pulls the current ones back, and reports on, signs or lists what is
 * stored. Each operation checks the schema and then works in one transaction, which is rolled back
 * before an exception is passed on. Publishing and pulling share the file state: for each test a
 * base, the revision number and content hash the local copy was last in step with. Publishing
 * compares that base with the repository's current revision, so a test someone else has changed is
 * reported as a conflict and not overwritten. Publishing also files a ready CSV line per current
 * revision, which the query later prints without rebuilding it from the columns.
 */
#include "repository/Repository.h"
#include "repository/ContentHash.h"

#include "model/TestRecord.h"
#include "repository/Schema.h"
#include "storage/CsvExport.h"
#include "storage/DataPacket.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <string_view>

#include <sys/mman.h>

namespace Dorvo::Repo {

namespace {

// The field must be one stored as text, since its slot is used as an index into the text vector.
// The reference is into the row's own data and ends with it.
const QString &textOf(const Schema &schema, const RowData &stored, int field)
{
    return stored.text[static_cast<size_t>(schema.field(field).slot)];
}

// The three texts go in the order project, wall, test, which keyOf and the error messages rely on.
TestId idOf(const Schema &schema, const RowData &stored)
{
    const TestFields &t = testFields();
    return {textOf(schema, stored, t.ProjectShortName), textOf(schema, stored, t.WallID),
            textOf(schema, stored, t.TestID)};
}

// The one form of a test's identity used both to find duplicates while reading and to look up
// bases in the file state, so the two must keep going through here.
QString keyOf(const TestId &id)
{
    return testKey(id.project, id.wall, id.test);
}

// The county number at the head of a WallID ("53E-0012" is county 53).
std::optional<int> countyOf(const QString &wall)
{
    // Both leading characters must be digits: "5E-0012" has a letter in second place and so has no
    // county, which is stored as NULL.
    if (wall.size() < 2 || !wall[0].isDigit() || !wall[1].isDigit())
        return std::nullopt;
    return wall.left(2).toInt();
}

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

// An absent text becomes an empty parameter, which the queries meet with "$n::text IS NULL OR
// ...", so a filter that is not given lets all rows through.
Param optionalText(const std::optional<QString> &s)
{
    return s ? Param(s->toUtf8()) : Param();
}

// Rows of (test, revision) -> signatures, and whether a role signed an earlier revision
// of the test but not this one.
const char *kSignaturesOfCurrent =
    "SELECT s.id, g.role, g.signer, to_char(g.signed_at, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' "
    "FROM dorvo.test s JOIN dorvo.signature g ON g.test = s.id AND g.revision = s.current_revision ";
// Has to be put into a query that names dorvo.test as s. It goes role by role: if a tester and a
// reviewer signed revision 2 and only the reviewer signed the current revision 3, the tester's
// missing signature makes it true.
const char *kChangedAfterSigning =
    "EXISTS (SELECT 1 FROM dorvo.signature old WHERE old.test = s.id AND old.revision < s.current_revision "
    "AND NOT EXISTS (SELECT 1 FROM dorvo.signature cur WHERE cur.test = s.id AND cur.revision = s.current_revision "
    "AND cur.role = old.role))";

} // namespace

namespace {

// One COPY text value: \N for an empty text.
void appendCopyTextOrNull(QByteArray &buf, const QString &text)
{
    if (text.isEmpty())
        appendCopyNull(buf);
    else
        appendCopyText(buf, utf8(text));
}

// Thrown when a second reading of the records does not give what the first gave.
const char *kChangedFile = "The file changed while it was read.";

// The columns stand in the order in which RevisionRows::append writes testRow for a test the
// repository does not have; change both together.
const char *kCopyTests = "COPY dorvo.test (id, project_short_name, wall_id, test_id, current_revision, content_hash, "
                         "conclusion, county, test_date) FROM STDIN";

} // namespace


namespace {

// One test of the file being published.
struct PublishItem {
    TestId id;
    // Hash of the record's canonical fields. Equality with the repository's content_hash is what
    // makes a test count as unchanged.
    QString hash;
    qlonglong test = 0;      // the test's row in the repository
    // Otherwise 1 for a new test, or the current revision plus one for a changed test.
    int newRevision = 0;     // 0: nothing to write
    // Stays 0 for a test the repository does not have; for an unchanged test it becomes the
    // revision of the new base.
    int currentRevision = 0;
    bool known = false;      // the repository has the test
    bool sent = false;       // its revision went with the first reading
    QByteArray testRow;      // what the test table keeps of the revision written (COPY text)
};

// The revisions of a publish in COPY's binary form, and what the test table keeps of each.
class RevisionRows {
public:
    // Keeps references to the table and the columns, so both must outlive this object. The column
    // list is put into the statement here, and append writes its values in the same order.
    RevisionRows(const Table &table, const Columns &columns) : table_(table), columns_(columns)
    {
        copy_ = QStringLiteral("COPY dorvo.revision (test, revision, content_hash, conclusion, %1) FROM STDIN "
                               "WITH (FORMAT binary)")
                    .arg(columns.list())
                    .toUtf8();
    }
    const char *copyStatement() const { return copy_.constData(); }

    // The lines of the revisions appended since the last call, as the data of kCopyLines;
    // empty when there are none.
    QByteArray takeLines()
    {
        if (lines_.isEmpty())
            return {};
        // A binary COPY stream needs its end marker, and it is added only when the lines are
        // handed out, because more may be appended until then.
        appendBinaryCopyEnd(lines_);
        // Leaves lines_ empty, which is the sign for append to begin the next stream with a new
        // head.
        return std::exchange(lines_, QByteArray());
    }
    // For a reading that is taken back: its lines must not go out with those of the revisions
    // written later.
    void dropLines() { lines_.clear(); }

    // Writes one revision in three forms: its row into buf, its export line into lines_, and the
    // test table's row into item.testRow. The item's test, newRevision and known must be set
    // before. The caller puts the head and end on buf, while those of lines_ are handled in this
    // class.
    void append(QByteArray &buf, PublishItem &item, const Row &row)
    {
        const Schema &schema = table_.schema();
        const TestFields &t = testFields();
        // The conclusion is asked of the table's record and not taken from the stored texts as the
        // identity is.
        const QString conclusion = table_.recordOf(&row).asString(t.CalcSummaryConclusion);
        const QByteArray hash = item.hash.toLatin1();
        const QByteArray conclusionUtf8 = utf8(conclusion);
        // Each binary row starts with its number of values: test, revision, hash and conclusion,
        // then the data columns. A count that disagrees with the values that follow makes the
        // server reject the COPY.
        appendBinaryFieldCount(buf, 4 + static_cast<int>(columns_.fields.size()));
        appendBinaryInt64(buf, item.test);
        appendBinaryInt32(buf, item.newRevision);
        appendBinaryText(buf, hash);
        if (conclusion.isEmpty())
            appendBinaryNull(buf);
        else
            appendBinaryText(buf, conclusionUtf8);
        appendBinaryValues(buf, schema, columns_.fields, row.stored());
        // Its line of the export, filed by county and conclusion.
        const std::optional<int> county = countyOf(item.id.wall);
        // One head per stream, so it is written before the first line after a take or a drop and
        // not again.
        if (lines_.isEmpty())
            appendBinaryCopyHead(lines_);
        // Eleven values in the order of kCopyLines: five written singly, two from lineFields_,
        // then wall, test, project and the CSV line.
        appendBinaryFieldCount(lines_, 11);
        // The bucket is worked out from county and conclusion by the same function that query and
        // the deletion of replaced lines use; a line filed any other way would not be found again.
        appendBinaryInt32(lines_, lineBucket(county, conclusionUtf8));
        appendBinaryInt64(lines_, item.test);
        appendBinaryInt32(lines_, item.newRevision);
        if (county)
            appendBinaryInt32(lines_, *county);
        else
            appendBinaryNull(lines_);
        if (conclusion.isEmpty())
            appendBinaryNull(lines_);
        else
            appendBinaryText(lines_, conclusionUtf8);
        appendBinaryValues(lines_, schema, lineFields_, row.stored());
        appendBinaryText(lines_, utf8(item.id.wall));
        appendBinaryText(lines_, utf8(item.id.test));
        appendBinaryText(lines_, utf8(item.id.project));
        // The CSV text is appended, so the buffer has to be emptied first. Resizing to 0 keeps its
        // memory for the next row.
        line_.resize(0);
        appendCsvLineUtf8(schema, row.stored(), line_);
        appendBinaryText(lines_, line_);
        // A new test's row in full; a known one's changes (see the UPDATE below).
        QByteArray &out = item.testRow;
        out.clear();
        out += QByteArray::number(item.test);
        out += '\t';
        // The two layouts differ. A new test gets nine values, as kCopyTests lists them; a known
        // one gets six, as pub_tests has them, because its project, wall and test texts do not
        // change. Test 7 going to revision 3 thus starts with 7, a tab and 3.
        if (!item.known) {
            appendCopyText(out, utf8(item.id.project));
            out += '\t';
            appendCopyText(out, utf8(item.id.wall));
            out += '\t';
            appendCopyText(out, utf8(item.id.test));
            out += '\t';
        }
        out += QByteArray::number(item.newRevision);
        out += '\t';
        // The hash is hexadecimal text, so it needs none of the escaping the other texts get.
        out += hash;
        out += '\t';
        // An empty conclusion is stored as NULL here, as in the revision and the line above.
        appendCopyTextOrNull(out, conclusion);
        out += '\t';
        if (const auto county = countyOf(item.id.wall))
            out += QByteArray::number(*county);
        else
            appendCopyNull(out);
        out += '\t';
        appendCopyValue(out, schema.field(t.TestDate), row.stored());
        // Each row brings its own line end, so the rows of many items can simply be joined into
        // one COPY.
        out += '\n';
    }

private:
    const Table &table_;
    const Columns &columns_;
    // Must stay in the order test_date, project_id of kCopyLines, as appendBinaryValues writes
    // them one after the other.
    const std::vector<int> lineFields_{testFields().TestDate, testFields().ProjectID};
    // copy_ is the revision statement, line_ a buffer reused for each CSV line, and lines_ the
    // stream of lines not yet taken.
    QByteArray copy_, line_, lines_;
};

// The column order is the order of the values append writes into lines_. The format is binary, so
// a wrong order would not be put right by the server.
const char *kCopyLines = "COPY dorvo.current_line (bucket, test, revision, county, conclusion, test_date, project_id, "
                         "wall_id, test_id, project_short_name, line) FROM STDIN WITH (FORMAT binary)";

// Builds PostgreSQL's text form of an array: 4 and 9 become {4,9}, and no values become {}, which
// matches nothing under = ANY.
QByteArray arrayOf(const std::vector<qlonglong> &values)
{
    QByteArray out = "{";
    for (size_t k = 0; k < values.size(); ++k) {
        if (k > 0)
            out += ',';
        out += QByteArray::number(values[k]);
    }
    return out + '}';
}

// recordsStay: the records handed on live as long as the publish (a table's rows).
PublishResult publishRecords(Connection &db, const Table &table, const RecordReader &records, bool recordsStay,
                             const QString &dataFile, bool force, const Progress &progress)
{
    // The order of work: read the records once and hash them, compare them with the repository,
    // stop at conflicts, write revisions, then lines, then the test table's rows, commit, and last
    // store the file state. A file that seems new here takes a shorter way and sends its tests
    // during the reading; if that is refused it falls back to the ordinary way.
    const Schema &schema = table.schema();
    const Columns columns = columnsOf(schema);
    // The state file is read beside the rest.
    std::future<FileState> stateLoad =
        std::async(std::launch::async, [dataFile] { return loadFileState(dataFile); });
    const RepositoryInfo info = checkSchema(db);
    DataPacket::CanonicalFields form;
    Sha256 sha;
    RevisionRows revisions(table, columns);

    // In the order of reading. An item's index is its number in pub_keys, its place in kept, and
    // the position by which a second reading finds it, so items are never reordered.
    std::vector<PublishItem> items;
    // Serves to notice a test that comes twice in one reading.
    QHash<QString, size_t> byKey;
    // One text row of pub_keys. The index n goes along because the join with the repository
    // returns rows in no set order, and n leads back to the item.
    const auto appendKey = [&](QByteArray &buf, size_t n) {
        const PublishItem &item = items[n];
        buf += QByteArray::number(qulonglong(n));
        buf += '\t';
        appendCopyText(buf, utf8(item.id.project));
        buf += '\t';
        appendCopyText(buf, utf8(item.id.wall));
        buf += '\t';
        appendCopyText(buf, utf8(item.id.test));
        buf += '\t';
        buf += item.hash.toLatin1();
        buf += '\n';
    };
    PublishResult result;
    FileState next{info.id, db.server(), {}};
    // The rows of tests that will likely get a new revision are kept from the first
    // reading, so that most publishes read the file once: the tests this file has not
    // published to this repository with these contents.
    std::vector<const Row *> kept; // by item; null: read again when needed
    // Holds the copies that kept points to. Each is allocated on its own, so the pointers stay
    // good when the vector grows.
    std::vector<std::unique_ptr<Row>> owned;
    FileState state;
    // Bases of another repository are of no use, since revision numbers mean nothing there; while
    // this is false, each test is treated as having no base.
    bool sameRepository = false;
    try {
        // The table lock taken next is held until the transaction ends. It shuts out other writers
        // but not plain readers, so the current revisions compared below are still current when
        // their successors are written.
        db.run(QStringLiteral("BEGIN"));
        // Publishes one at a time; a role that may not publish is refused here.
        db.run(QStringLiteral("LOCK TABLE dorvo.test IN SHARE ROW EXCLUSIVE MODE"));
        // Dropped at the commit and undone by a rollback, so the same connection can publish
        // again.
        db.run(QStringLiteral("CREATE TEMP TABLE pub_keys (n integer, p text, w text, t text, hash text) ON COMMIT DROP"));
        // The state file is read whole beside the first reading: the reading is chosen from
        // a glance at it, and a row is kept until the state tells it is unchanged.
        bool stateRead = false;
        // With wait false this only looks whether the loading has finished; with wait true it
        // blocks until then. A future gives its value once, hence stateRead. An error in loading
        // comes out of get here, inside the try, and so rolls the transaction back.
        const auto readState = [&](bool wait) {
            if (!stateRead && (wait || stateLoad.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
                state = stateLoad.get();
                sameRepository = state.repository == info.id;
                stateRead = true;
            }
            return stateRead;
        };
        // Whether the file holds a test as it was when this copy last published or pulled it.
        const auto asBase = [&](const PublishItem &item) {
            // This is a hint about which rows to keep, not the decision: whether a test is
            // unchanged is settled by comparing hashes in the repository.
            const auto base = sameRepository ? state.tests.constFind(keyOf(item.id)) : state.tests.constEnd();
            return base != state.tests.constEnd() && base->hash == item.hash;
        };
        // A test of the first reading; -1 for a project or wall without tests.
        const auto itemOf = [&](const Row &row) -> qsizetype {
            TestId id = idOf(schema, row.stored());
            if (id.test.isEmpty())
                return -1;
            const QString key = keyOf(id);
            // Two items for one test would both claim the same next revision, so the publish ends
            // here.
            if (byKey.contains(key))
                throw RepositoryError(db.server(), QStringLiteral("The file holds test %1 of wall %2 of project %3 twice.")
                                                       .arg(id.test, id.wall, id.project));
            // Done before the item is added, while the size is still the index it will get: 0 for
            // the first test.
            byKey.insert(key, items.size());
            PublishItem &item = items.emplace_back();
            item.id = std::move(id);
            item.hash = sha.hex(form(schema, row.stored()));
            // kept grows together with items, so kept[n] can be read for any item, and null means
            // its row is not at hand.
            kept.push_back(nullptr);
            return static_cast<qsizetype>(items.size()) - 1;
        };
        // Rows that outlive the publish are only pointed to. A row from a streaming reader may be
        // gone after the callback, so its stored values are copied.
        const auto keep = [&](size_t n, const Row &row) {
            if (recordsStay) {
                kept[n] = &row;
            } else {
                owned.push_back(std::make_unique<Row>());
                owned.back()->writable() = row.stored();
                kept[n] = owned.back().get();
            }
        };
        bool restarted = false;
        // Called when the reader starts over. The containers are cleared together because they
        // share their indexes. restarted stays true for good, which keeps the second run from
        // being sent early.
        const auto forget = [&] {
            items.clear();
            byKey.clear();
            kept.clear();
            owned.clear();
            restarted = true;
        };
        // Reading a file never published here, its tests go to the server as new tests
        // while it is read, the tests' rows before their revisions so that the revisions'
        // key is checked batch by batch as the reading goes on, not all at the commit.
        // When the repository has any of them after all, the whole is taken back and the
        // file is published as any other. A file published here before sends its keys
        // instead, to be compared as they come; a table's rows are at hand and are sent
        // once the repository has been asked.
        const bool early = !recordsStay && !stateNamesFile(dataFile, info.id);
        std::vector<size_t> unsure; // rows kept before the state was read
        bool allNew = false; // every test went with the reading as a new test
        if (early) {
            // Going back to this point undoes the tests sent early but keeps the table lock and
            // pub_keys, which were made before it.
            db.run(QStringLiteral("SAVEPOINT first_reading"));
            // Only the first id is asked for; the following ones are counted up here to save a
            // round trip per test. That they really were free is checked after the reading.
            const qlonglong firstId = db.exec("SELECT nextval('dorvo.test_id_seq')").integer(0, 0);
            qlonglong nextId = firstId;
            bool refused = false;
            {
                // The pipeline lives just in this block, so it is gone before plain commands use
                // the connection again.
                CopyPipeline pipe(db);
                QByteArray revisionRows, testRows;
                // Sends one batch in the order tests, revisions, lines. Empty testRows mean that
                // no revision is waiting either, since both grow by one row at a time.
                const auto send = [&] {
                    if (testRows.isEmpty())
                        return;
                    appendBinaryCopyEnd(revisionRows);
                    // The filled buffer is given to the pipeline and one of its spare buffers
                    // takes its place. The spare must be empty, because an empty revisionRows is
                    // what causes a new head to be written.
                    pipe.copy(kCopyTests, std::exchange(testRows, pipe.spare()));
                    pipe.copy(revisions.copyStatement(), std::exchange(revisionRows, pipe.spare()));
                    pipe.copy(kCopyLines, revisions.takeLines());
                };
                records(
                    [&](const Row &row) {
                        const qsizetype n = itemOf(row);
                        if (n < 0)
                            return;
                        PublishItem &item = items[static_cast<size_t>(n)];
                        // After a restart or a failed batch, sending more is pointless because all
                        // of it will be taken back. The remaining rows are kept for the ordinary
                        // way.
                        if (restarted || pipe.failed()) {
                            keep(static_cast<size_t>(n), row);
                            return;
                        }
                        if (revisionRows.isEmpty())
                            appendBinaryCopyHead(revisionRows);
                        // known is still false here, so append makes a new test's full row for
                        // kCopyTests.
                        item.test = nextId++;
                        item.newRevision = 1;
                        item.sent = true;
                        revisions.append(revisionRows, item, row);
                        testRows += item.testRow;
                        // About 4 MiB of revisions make a batch. The size is looked at after a row
                        // is added, so a batch may exceed it by up to one row.
                        if (revisionRows.size() >= (4 << 20))
                            send();
                    },
                    [&] {
                        // Drops what is still waiting on this side; batches already sent are
                        // undone by the rollback to the savepoint.
                        forget();
                        revisionRows.clear();
                        testRows.clear();
                        revisions.dropLines();
                    });
                // The last batch, which is usually smaller than the limit. After a restart there
                // is nothing to send.
                if (!restarted)
                    send();
                // Errors of batches sent earlier come out here at the latest, so success is known
                // only after this call.
                try {
                    pipe.finish();
                } catch (const RepositoryError &e) {
                    if (e.sqlState() != "23505") // unique_violation: a test the repository has
                        throw;
                    refused = true;
                }
            }
            if (restarted || refused) {
                // Besides undoing the batches, this is needed after an error because PostgreSQL
                // refuses further commands in a failed transaction until it is rolled back to a
                // savepoint.
                db.run(QStringLiteral("ROLLBACK TO SAVEPOINT first_reading"));
                // Lines appended but not sent belong to revisions that no longer exist.
                revisions.dropLines();
                // Items that were sent become ordinary again: without id, revision or row text.
                // Their rows were not kept, so if they turn out to need a revision, the second
                // reading supplies them. Identity and hash stay valid.
                for (PublishItem &item : items) {
                    // Read again when needed.
                    if (item.sent) {
                        item.sent = false;
                        item.test = 0;
                        item.newRevision = 0;
                        item.testRow.clear();
                    }
                }
            } else {
                allNew = true;
                // With one test the id fetched at the start was enough. With three tests and a
                // first id of 100, nextId is 103 and the two ids 101 and 102 are still to be
                // drawn.
                if (nextId > firstId + 1) {
                    // The ids used are taken from the sequence now; publishes take them one at
                    // a time, so nobody else had them.
                    const Result taken = db.exec("SELECT min(i), max(i) FROM (SELECT nextval('dorvo.test_id_seq') AS i "
                                                 "FROM generate_series(1, $1)) x",
                                                 {QByteArray::number(nextId - firstId - 1)});
                    // Sequence values are distinct, so if as many values as expected lie between
                    // the expected lowest and highest, there is no gap and they are exactly the
                    // ids used.
                    if (taken.integer(0, 0) != firstId + 1 || taken.integer(0, 1) != nextId - 1)
                        throw RepositoryError(db.server(), QStringLiteral("New tests' row ids were taken by another "
                                                                          "program during the publish: publish again."));
                }
            }
        } else {
            // The keys travel while the records are being read, so the server has them soon after
            // the reading ends.
            db.copyInRows("COPY pub_keys FROM STDIN", [&](QByteArray &buf, const std::function<void()> &rowDone) {
                records(
                    [&](const Row &row) {
                        const qsizetype n = itemOf(row);
                        if (n < 0)
                            return;
                        const PublishItem &item = items[static_cast<size_t>(n)];
                        // The reading does not wait for the state. Until it is there, each row is
                        // kept and noted in unsure, to be let go later if it proves unchanged.
                        if (!readState(false)) {
                            keep(static_cast<size_t>(n), row);
                            unsure.push_back(static_cast<size_t>(n));
                        } else if (!asBase(item)) {
                            // Rows equal to their base are not kept, which spares the copies when
                            // few tests of a large file have changed.
                            keep(static_cast<size_t>(n), row);
                        }
                        appendKey(buf, static_cast<size_t>(n));
                        rowDone();
                    },
                    [&] {
                        // Clearing the buffer takes back only keys not yet handed on, so after a
                        // restart the table is emptied and filled anew from items.
                        forget();
                        unsure.clear();
                        buf.clear();
                    });
            });
            if (restarted)
                db.run(QStringLiteral("TRUNCATE pub_keys")); // keys of a reading that was dropped
        }
        // From here on state and sameRepository are final. The early way has not looked at the
        // state at all, and the conflict check needs it.
        readState(true);
        // Rows kept before the state was read that it tells are unchanged are not needed.
        for (size_t n : unsure)
            if (asBase(items[n]))
                kept[n] = nullptr;
        // Keys are sent from items when the early attempt was taken back or the reading started
        // over. In the plain case the table already holds them.
        if (!allNew && (early || restarted)) {
            size_t sent = 0;
            // Called until it returns false. Each call fills about 1 MiB and sent remembers where
            // to go on.
            db.copyIn("COPY pub_keys FROM STDIN", [&](QByteArray &buf) {
                for (; sent < items.size() && buf.size() < (1 << 20); ++sent)
                    appendKey(buf, sent);
                return sent < items.size();
            });
        }
        // New tests' rows are written after their revisions, with what those hold.
        if (!allNew)
            db.run(QStringLiteral("SET CONSTRAINTS ALL DEFERRED"));
        // Tests already in the repository, and whether their current revision is the file's.
        std::optional<Result> current;
        // Not needed when all tests went in as new, as the unique key has already shown that none
        // existed. Tests missing from the result are new. The last two columns are the old county
        // and conclusion, which tell where the line to be replaced is filed.
        if (!allNew)
            current.emplace(db.exec(
                "SELECT k.n, s.id, s.current_revision, s.content_hash IS NOT DISTINCT FROM k.hash, "
                "EXISTS (SELECT 1 FROM dorvo.signature g WHERE g.test = s.id), s.county, s.conclusion FROM pub_keys k "
                "JOIN dorvo.test s ON s.project_short_name = k.p AND s.wall_id = k.w AND s.test_id = k.t"));
        QHash<qlonglong, size_t> signedTests; // test row -> item
        // Taken as new at first; the loop below corrects each test the repository has, to 0 or to
        // its next number.
        for (auto &item : items)
            item.newRevision = 1;
        std::vector<size_t> conflicting;
        // The tests that get a new revision, and the buckets of the lines it replaces.
        std::vector<qlonglong> replacedTests;
        // A set, because many replaced tests share a county and conclusion and each bucket need be
        // named only once.
        QSet<int> replacedBuckets;
        for (int i = 0; current && i < current->rows(); ++i) {
            PublishItem &item = items[static_cast<size_t>(current->integer(i, 0))];
            const int rev = static_cast<int>(current->integer(i, 2));
            item.test = current->integer(i, 1);
            item.currentRevision = rev;
            // Booleans arrive as text, t or f.
            if (current->value(i, 4)[0] == 't')
                signedTests.insert(item.test, static_cast<size_t>(current->integer(i, 0)));
            item.known = true;
            // Same contents as the current revision: nothing to write and no conflict, whatever
            // the base says. Two people who made the same change do not get in each other's way.
            if (current->value(i, 3)[0] == 't') {
                item.newRevision = 0;
                ++result.unchanged;
                continue;
            }
            const Base base = sameRepository ? state.tests.value(keyOf(item.id)) : Base{};
            // The base must be the current revision. With base 2 and current revision 3, someone
            // published in between: that is a conflict, unless force is given, and then revision 4
            // is written on top of 3.
            if (base.revision != rev && !force) {
                item.newRevision = 0;
                conflicting.push_back(static_cast<size_t>(current->integer(i, 0)));
                continue;
            }
            item.newRevision = rev + 1;
            // Taken from the old county and conclusion, not the new ones. A test whose conclusion
            // changes moves to another bucket, and its old line has to be deleted from the former
            // one.
            replacedBuckets.insert(lineBucket(current->isNull(i, 5) ? std::nullopt
                                                                     : std::optional<int>(int(current->integer(i, 5))),
                                              QByteArrayView(current->value(i, 6), current->length(i, 6))));
            replacedTests.push_back(item.test);
        }
        // One conflict stops the whole publish, so a file is never published in part.
        if (!conflicting.empty()) {
            // Who wrote each conflicting revision, listed in file order.
            std::sort(conflicting.begin(), conflicting.end());
            // Two arrays of equal length; unnest pairs them by position, so entry k of both must
            // belong to the same test.
            std::vector<qlonglong> tests, revs;
            for (size_t n : conflicting) {
                tests.push_back(items[n].test);
                revs.push_back(items[n].currentRevision);
            }
            const Result who = db.exec("SELECT c.test, r.author, to_char(r.created_at, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' "
                                       "FROM unnest($1::bigint[], $2::integer[]) AS c(test, rev) "
                                       "JOIN dorvo.revision r ON r.test = c.test AND r.revision = c.rev",
                                       {arrayOf(tests), arrayOf(revs)});
            QHash<qlonglong, std::pair<QString, QString>> byTest;
            for (int i = 0; i < who.rows(); ++i)
                byTest.insert(who.integer(i, 0), {who.text(i, 1), who.text(i, 2)});
            for (size_t n : conflicting) {
                const PublishItem &item = items[n];
                const auto w = byTest.value(item.test);
                result.conflicts.push_back({item.id, item.currentRevision, w.first, w.second});
            }
            // Returns before any revision or state is stored: the caller gets the conflicts, and
            // the repository is as it was.
            db.rollback();
            return result;
        }

        // Counts what is still to be written, so tests sent during the reading are in neither
        // number.
        qint64 total = 0;
        int newTests = 0;
        for (const PublishItem &item : items) {
            if (item.newRevision > 0 && !item.sent)
                ++total;
            if (!item.known && !item.sent)
                ++newTests;
        }
        if (progress)
            progress(0, total);
        if (newTests > 0) {
            // Drawn after the conflict check, because sequence values are not given back by a
            // rollback. The ids are dealt out in file order.
            const Result ids = db.exec("SELECT nextval('dorvo.test_id_seq') FROM generate_series(1, $1)",
                                       {QByteArray::number(newTests)});
            int k = 0;
            for (PublishItem &item : items)
                if (!item.known && !item.sent)
                    item.test = ids.integer(k++, 0);
        }
        if (total > 0) {
            // The other new and changed tests' revisions, from the rows kept or read again.
            db.copyInRows(revisions.copyStatement(), [&](QByteArray &buf, const std::function<void()> &rowDone) {
                qint64 done = 0;
                appendBinaryCopyHead(buf);
                // append also fills item.testRow, which the test table's COPY below depends on.
                const auto send = [&](PublishItem &item, const Row &row) {
                    revisions.append(buf, item, row);
                    ++done;
                    // Reported every 256 revisions to keep the cost down: 600 revisions give 256
                    // and 512, and the end is reported once after the table is written.
                    if (progress && done % 256 == 0)
                        progress(done, total);
                    rowDone();
                };
                bool again = false;
                // Rows at hand go first and the others follow from a second reading, so the
                // revisions need not be sent in file order.
                for (size_t n = 0; n < items.size(); ++n) {
                    if (items[n].newRevision == 0 || items[n].sent)
                        continue;
                    if (kept[n])
                        send(items[n], *kept[n]);
                    else
                        again = true;
                }
                if (again) {
                    // The rest are read from the file again, and must be what was read the first time.
                    size_t n = 0;
                    // n counts only records with a TestID, as itemOf did in the first reading, so
                    // the k-th such record belongs to items[k].
                    records(
                        [&](const Row &row) {
                            const TestId id = idOf(schema, row.stored());
                            if (id.test.isEmpty())
                                return;
                            // More tests than the first time.
                            if (n >= items.size())
                                throw DorvoError(QString::fromLatin1(kChangedFile));
                            const size_t k = n++;
                            PublishItem &item = items[k];
                            // Passes over tests with nothing to write and those already sent
                            // above, after n has moved on, so the positions stay in step.
                            if (item.newRevision == 0 || item.sent || kept[k])
                                return;
                            // The hash was already used for the comparison and is stored with the
                            // revision, so the row sent must be the very one it was made from.
                            if (item.id.project != id.project || item.id.wall != id.wall || item.id.test != id.test ||
                                sha.hex(form(schema, row.stored())) != item.hash)
                                throw DorvoError(QString::fromLatin1(kChangedFile));
                            send(item, row);
                        },
                        [&] {
                            // What was sent cannot be taken back: only a file that changed reads otherwise.
                            if (n > 0)
                                throw DorvoError(QString::fromLatin1(kChangedFile));
                        });
                    // Fewer tests than the first time would leave revisions unwritten that the
                    // test table is about to name as current.
                    if (n != items.size())
                        throw DorvoError(QString::fromLatin1(kChangedFile));
                }
                appendBinaryCopyEnd(buf);
            });
            // The lines of the revisions replaced give way to theirs.
            if (!replacedTests.empty())
                db.exec("DELETE FROM dorvo.current_line WHERE bucket = ANY($1::integer[]) AND test = ANY($2::bigint[])",
                        {arrayOf(std::vector<qlonglong>(replacedBuckets.cbegin(), replacedBuckets.cend())),
                         arrayOf(replacedTests)});
            // append gathered these while the revisions were being copied. A connection can run no
            // other command during a COPY, so they could not be sent until now.
            const QByteArray lines = revisions.takeLines();
            if (!lines.isEmpty())
                db.copyInRows(kCopyLines, [&](QByteArray &buf, const std::function<void()> &) { buf = lines; });
        }
        // What the test table keeps of the revisions written.
        // (Those of tests sent with the reading are written.)
        QByteArray newRows, changedRows;
        // Kept apart by known because the two kinds of row have different columns.
        for (const PublishItem &item : items)
            if (item.newRevision > 0 && !item.sent)
                (item.known ? changedRows : newRows) += item.testRow;
        if (!newRows.isEmpty())
            db.copyInRows(kCopyTests, [&](QByteArray &buf, const std::function<void()> &) { buf = newRows; });
        if (!changedRows.isEmpty()) {
            // COPY can only insert, so changes to existing rows go through this table. Its columns
            // follow the order of testRow for a known test.
            db.run(QStringLiteral("CREATE TEMP TABLE pub_tests (id bigint, rev integer, hash text, conclusion text, "
                                  "county integer, test_date date) ON COMMIT DROP"));
            db.copyInRows("COPY pub_tests FROM STDIN",
                          [&](QByteArray &buf, const std::function<void()> &) { buf = changedRows; });
            db.run(QStringLiteral("UPDATE dorvo.test s SET current_revision = u.rev, content_hash = u.hash, "
                                  "conclusion = u.conclusion, county = u.county, test_date = u.test_date "
                                  "FROM pub_tests u WHERE s.id = u.id"));
        }
        if (progress)
            progress(total, total);
        // The bases the file's copy now has, with the signatures of unchanged tests.
        for (const PublishItem &item : items)
            next.tests.insert(keyOf(item.id),
                              Base{item.newRevision > 0 ? item.newRevision : item.currentRevision, item.hash, {}, false});
        // Signatures and signing state, of the tests that have any signature.
        if (!signedTests.isEmpty()) {
            // Includes signed tests that have just got a new revision. One signed at revision 2
            // and now at 3 finds no signatures of its current revision, but is marked as changed
            // after signing by the second query.
            QByteArray ids = "{";
            for (auto it = signedTests.cbegin(); it != signedTests.cend(); ++it) {
                if (ids.size() > 1)
                    ids += ',';
                ids += QByteArray::number(it.key());
            }
            ids += '}';
            const Result sigs =
                db.exec((QByteArray(kSignaturesOfCurrent) + "WHERE s.id = ANY($1::bigint[]) ORDER BY g.signed_at, g.role")
                            .constData(),
                        {ids});
            for (int i = 0; i < sigs.rows(); ++i) {
                const PublishItem &item = items[signedTests.value(sigs.integer(i, 0))];
                next.tests[keyOf(item.id)].signatures.push_back({sigs.text(i, 1), sigs.text(i, 2), sigs.text(i, 3)});
            }
            const Result after = db.exec(
                (QByteArray("SELECT s.id FROM dorvo.test s WHERE s.id = ANY($1::bigint[]) AND ") + kChangedAfterSigning)
                    .constData(),
                {ids});
            for (int i = 0; i < after.rows(); ++i)
                next.tests[keyOf(items[signedTests.value(after.integer(i, 0))].id)].changedAfterSigning = true;
        }
        db.run(QStringLiteral("COMMIT"));
    } catch (...) {
        // Nothing has been written to the state file at this point, so it still fits the
        // repository after the rollback.
        db.rollback();
        throw;
    }
    // Counted after the commit, and includes the tests sent during the reading.
    result.published = 0;
    for (const PublishItem &item : items)
        if (item.newRevision > 0)
            ++result.published;
    // The revisions are committed by now, so a state file that cannot be written must not look
    // like a failed publish: its message is handed back in the result instead.
    try {
        // A publish that changed nothing leaves the state file alone.
        if (!(sameRepository && state.server == next.server && state.tests == next.tests))
            storeFileState(dataFile, next);
    } catch (const DorvoError &e) {
        result.stateError = e.message();
    }
    return result;
}

} // namespace

// The rows belong to the table and outlive the call, so they are pointed to and not copied. The
// callback for starting over is left unused because walking the table's rows never restarts.
PublishResult publish(Connection &db, const Table &table, const QString &dataFile, bool force,
                      const Progress &progress)
{
    const RecordReader records = [&table](const std::function<void(const Row &)> &take, const std::function<void()> &) {
        for (const Row *row : table.rowsInOrder(std::vector<int>{}))
            take(*row);
    };
    return publishRecords(db, table, records, true, dataFile, force, progress);
}

// For records that are streamed. The reader may be called a second time to fetch rows that were
// not kept, and must then give the same records in the same order.
PublishResult publish(Connection &db, const Table &table, const RecordReader &records, const QString &dataFile,
                      bool force, const Progress &progress)
{
    return publishRecords(db, table, records, false, dataFile, force, progress);
}

// Gathers rows, bases and signatures first and loads the table only after the commit, so a failing
// query does not leave it half filled.
PullResult pull(Connection &db, Table &into, const std::optional<QString> &project, const std::optional<QString> &wall)
{
    const Schema &schema = into.schema();
    const Columns columns = columnsOf(schema);
    const RepositoryInfo info = checkSchema(db);
    PullResult result;
    result.state.repository = info.id;
    result.state.server = db.server();
    std::vector<std::unique_ptr<Row>> rows;
    QHash<qlonglong, QString> keyOfTest;
    try {
        // All three queries see one snapshot. Otherwise a publish in between could pair a revision
        // with the signatures of the next.
        db.run(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        // Three fixed columns come before the data columns, hence the offset of 3 below. The "C"
        // collation orders by bytes, whatever locale the database has.
        const QByteArray sql =
            QStringLiteral("SELECT s.id, s.current_revision, r.content_hash, %1 FROM dorvo.test s JOIN dorvo.revision r "
                           "ON r.test = s.id AND r.revision = s.current_revision "
                           "WHERE ($1::text IS NULL OR s.project_short_name = $1) AND ($2::text IS NULL OR s.wall_id = $2) "
                           "ORDER BY s.project_short_name COLLATE \"C\", s.wall_id COLLATE \"C\", s.test_id COLLATE \"C\"")
                .arg(columns.list(QStringLiteral("r.")))
                .toUtf8();
        const Result r = db.exec(sql.constData(), {optionalText(project), optionalText(wall)});
        for (int i = 0; i < r.rows(); ++i) {
            std::unique_ptr<Row> row = into.newRow();
            for (size_t c = 0; c < columns.fields.size(); ++c)
                setFromColumn(schema.field(columns.fields[c]), row->writable(), r, i, static_cast<int>(c) + 3);
            const QString key = keyOf(idOf(schema, row->stored()));
            keyOfTest.insert(r.integer(i, 0), key);
            result.state.tests.insert(key, Base{static_cast<int>(r.integer(i, 1)), r.text(i, 2), {}, false});
            rows.push_back(std::move(row));
        }
        // The same conditions as in the first query, with the same parameters, so each test id
        // returned below has its key in keyOfTest.
        const QByteArray filter = "WHERE ($1::text IS NULL OR s.project_short_name = $1) AND ($2::text IS NULL OR "
                                  "s.wall_id = $2) ";
        const Result sigs = db.exec((QByteArray(kSignaturesOfCurrent) + filter + "ORDER BY g.signed_at, g.role").constData(),
                                    {optionalText(project), optionalText(wall)});
        for (int i = 0; i < sigs.rows(); ++i)
            result.state.tests[keyOfTest.value(sigs.integer(i, 0))].signatures.push_back(
                {sigs.text(i, 1), sigs.text(i, 2), sigs.text(i, 3)});
        const Result after =
            db.exec((QByteArray("SELECT s.id FROM dorvo.test s ") + filter + "AND " + kChangedAfterSigning).constData(),
                    {optionalText(project), optionalText(wall)});
        for (int i = 0; i < after.rows(); ++i)
            result.state.tests[keyOfTest.value(after.integer(i, 0))].changedAfterSigning = true;
        db.run(QStringLiteral("COMMIT"));
    } catch (...) {
        db.rollback();
        throw;
    }
    // Taken before the rows are moved into the table.
    result.tests = static_cast<int>(rows.size());
    into.loadRows(std::move(rows));
    // Names the fields by which the query has already ordered the rows.
    into.setIndexFieldNames(QStringLiteral("ProjectShortName;WallID;TestID"));
    return result;
}

// Lists the revisions of a test with the fields each one changed. Without a project the same wall
// and test may occur in several projects, and each gets its own entry.
std::vector<TestHistory> history(Connection &db, const QString &wall, const QString &test,
                                 const std::optional<QString> &project)
{
    const Schema &schema = testRecordSchema();
    const Columns columns = columnsOf(schema);
    checkSchema(db);
    // The order brings a test's revisions together with the oldest first, which the comparison
    // with the previous row needs. Six fixed columns come before the data columns.
    const QByteArray sql =
        QStringLiteral("SELECT s.id, s.project_short_name, r.revision, r.author, "
                       "to_char(r.created_at, 'YYYY-MM-DD HH24:MI:SS') || ' UTC', r.content_hash, %1 "
                       "FROM dorvo.test s JOIN dorvo.revision r ON r.test = s.id "
                       "WHERE s.wall_id = $1 AND s.test_id = $2 AND ($3::text IS NULL OR s.project_short_name = $3) "
                       "ORDER BY s.project_short_name COLLATE \"C\", r.revision")
            .arg(columns.list(QStringLiteral("r.")))
            .toUtf8();
    const std::vector<Param> params{utf8(wall), utf8(test), optionalText(project)};
    std::vector<TestHistory> out;
    // Indexes, not pointers, because both vectors are still growing while it is filled.
    QHash<QPair<qlonglong, int>, std::pair<size_t, size_t>> where; // (test, revision) -> place
    QHash<qlonglong, size_t> testPlace;
    try {
        db.run(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        const Result r = db.exec(sql.constData(), params);
        RowData before, now;
        // A blank record: no number is set and the texts are empty. Each test's first revision is
        // compared with it.
        before.num.assign(static_cast<size_t>(schema.storedNumSlots()), std::nan(""));
        before.text.resize(static_cast<size_t>(schema.storedTextSlots()));
        now = before;
        const RowData empty = before;
        qlonglong lastTest = -1;
        for (int i = 0; i < r.rows(); ++i) {
            const qlonglong id = r.integer(i, 0);
            // The first row of another test. before goes back to blank, or the first revision
            // would be compared with the last one of the test before it.
            if (id != lastTest) {
                testPlace.insert(id, out.size());
                out.push_back({{r.text(i, 1), wall, test}, {}, false});
                before = empty;
                lastTest = id;
            }
            for (size_t c = 0; c < columns.fields.size(); ++c)
                setFromColumn(schema.field(columns.fields[c]), now, r, i, static_cast<int>(c) + 6);
            RevisionInfo rev{static_cast<int>(r.integer(i, 2)), r.text(i, 3), r.text(i, 4), r.text(i, 5), {}, {}};
            const Record a(schema, &before, nullptr), b(schema, &now, nullptr);
            // Values are compared as the text a reader would see, so the list holds field name,
            // old text and new text. A first revision lists each field that is not blank.
            for (int f : columns.fields) {
                const QString x = a.asString(f), y = b.asString(f);
                if (x != y)
                    rev.changes.push_back({schema.field(f).name, x, y});
            }
            // Done after the comparison, so that this revision is what the next is measured
            // against.
            before = now;
            where.insert({id, rev.revision}, {out.size() - 1, out.back().revisions.size()});
            out.back().revisions.push_back(std::move(rev));
        }
        // Signatures of all revisions are wanted here, not just the current one's, so
        // kSignaturesOfCurrent does not fit.
        const Result sigs = db.exec(
            "SELECT g.test, g.revision, g.role, g.signer, to_char(g.signed_at, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' "
            "FROM dorvo.signature g JOIN dorvo.test s ON s.id = g.test WHERE s.wall_id = $1 AND s.test_id = $2 AND "
            "($3::text IS NULL OR s.project_short_name = $3) ORDER BY g.signed_at, g.role",
            params);
        for (int i = 0; i < sigs.rows(); ++i) {
            // Relies on the revision having been read above, which the shared snapshot and the
            // equal conditions provide for.
            const auto place = where.value({sigs.integer(i, 0), static_cast<int>(sigs.integer(i, 1))});
            out[place.first].revisions[place.second].signatures.push_back({sigs.text(i, 2), sigs.text(i, 3), sigs.text(i, 4)});
        }
        const Result after = db.exec((QByteArray("SELECT s.id FROM dorvo.test s WHERE s.wall_id = $1 AND s.test_id = $2 "
                                                 "AND ($3::text IS NULL OR s.project_short_name = $3) AND ") +
                                      kChangedAfterSigning)
                                         .constData(),
                                     params);
        for (int i = 0; i < after.rows(); ++i)
            out[testPlace.value(after.integer(i, 0))].changedAfterSigning = true;
        db.run(QStringLiteral("COMMIT"));
    } catch (...) {
        db.rollback();
        throw;
    }
    return out;
}

// Signs the current revision as the connected database user. An expectedHash ties the signature to
// contents the caller holds; without it, whatever is current is signed.
SignResult sign(Connection &db, const QString &wall, const QString &test, const std::optional<QString> &project,
                const QString &role, const std::optional<QString> &expectedHash)
{
    // Checked before a transaction is begun, so there is nothing to roll back.
    if (role != QLatin1String("tester") && role != QLatin1String("reviewer"))
        throw RepositoryError(db.server(), QStringLiteral("The role of a signature is tester or reviewer."));
    checkSchema(db);
    SignResult out;
    try {
        db.run(QStringLiteral("BEGIN"));
        // FOR SHARE holds the test's row until the commit: a publish cannot move current_revision
        // while the signature for it is being written.
        const Result r = db.exec("SELECT s.id, s.project_short_name, s.current_revision, r.content_hash "
                                 "FROM dorvo.test s JOIN dorvo.revision r ON r.test = s.id AND r.revision = s.current_revision "
                                 "WHERE s.wall_id = $1 AND s.test_id = $2 AND ($3::text IS NULL OR s.project_short_name "
                                 "= $3) FOR SHARE OF s",
                                 {utf8(wall), utf8(test), optionalText(project)});
        if (r.rows() == 0)
            throw RepositoryError(db.server(), QStringLiteral("Test %1 of wall %2 is not in the repository.").arg(test, wall));
        // Wall and test alone are not unique across projects, and picking one could sign the wrong
        // test.
        if (r.rows() > 1)
            throw RepositoryError(db.server(), QStringLiteral("Test %1 of wall %2 is in more than one project: name the "
                                                              "project.")
                                                   .arg(test, wall));
        // If the local contents differ from the current revision, the signature would cover
        // something the signer has not seen.
        if (expectedHash && r.text(0, 3) != *expectedHash)
            throw RepositoryError(db.server(), QStringLiteral("Test %1 of wall %2 differs from its current revision (%3) in "
                                                              "the repository: publish it, or open it from the repository, "
                                                              "before signing.")
                                                   .arg(test, wall)
                                                   .arg(r.integer(0, 2)));
        out.id = {r.text(0, 1), wall, test};
        out.revision = static_cast<int>(r.integer(0, 2));
        // Signing again in the same role is not an error; the earlier signature stays as it was.
        // Signer and time are not sent but left to the database.
        const Result s = db.exec("INSERT INTO dorvo.signature (test, revision, role) VALUES ($1, $2, $3) "
                                 "ON CONFLICT DO NOTHING",
                                 {QByteArray(r.value(0, 0)), QByteArray(r.value(0, 2)), utf8(role)});
        (void)s;
        // Read back, since the signer and time come from the server and may be those of an earlier
        // signing.
        const Result g = db.exec("SELECT role, signer, to_char(signed_at, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' FROM "
                                 "dorvo.signature WHERE test = $1 AND revision = $2 AND role = $3 AND signer = session_user",
                                 {QByteArray(r.value(0, 0)), QByteArray(r.value(0, 2)), utf8(role)});
        out.signature = {g.text(0, 0), g.text(0, 1), g.text(0, 2)};
        db.run(QStringLiteral("COMMIT"));
    } catch (...) {
        db.rollback();
        throw;
    }
    return out;
}

namespace {

// Room for the texts a query keeps until it has put them in order: large blocks the
// kernel may back with huge pages. A new process pays more for faulting in fresh memory a
// page at a time than for reading the lines from the server.
class TextStore {
public:
    TextStore() = default;
    // The store owns its mappings, and a copy would unmap them a second time.
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;
    ~TextStore()
    {
        for (const Block &b : blocks_)
            munmap(b.mapping, b.mapped);
    }
    // The view returned stays valid until the store is destroyed: blocks are neither moved nor
    // reused, even when more are added.
    std::string_view keep(const char *data, size_t n)
    {
        // A text is not split between blocks. If it does not fit, a new block is begun and the
        // rest of the old one stays unused.
        if (blocks_.empty() || blocks_.back().room - used_ < n)
            grow(n);
        char *p = blocks_.back().start + used_;
        std::memcpy(p, data, n);
        used_ += n;
        return {p, n};
    }

private:
    // mapping and mapped are kept as mmap gave them, because munmap needs those and not the
    // aligned start.
    struct Block {
        void *mapping;
        size_t mapped;
        char *start; // at a huge page's boundary
        size_t room; // usable from start
    };
    void grow(size_t atLeast)
    {
        constexpr size_t kHuge = size_t(2) << 20;
        // At least 32 MiB, or the text's size rounded up to whole 2 MiB pages: a text of 33 MiB
        // gets 34 MiB.
        const size_t room = std::max<size_t>(size_t(32) << 20, (atLeast + kHuge - 1) / kHuge * kHuge);
        // One huge page more than needed, because moving start up to a boundary can cost nearly
        // that much.
        const size_t mapped = room + kHuge;
        void *mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            throw std::bad_alloc();
        // Rounds up to the next multiple of 2 MiB: a mapping at 5 MiB would start at 6 MiB and
        // still have all its room before the end.
        char *start = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(mapping) + kHuge - 1) / kHuge * kHuge);
        madvise(start, room, MADV_HUGEPAGE); // a hint: without it the pages are only smaller
        blocks_.push_back({mapping, mapped, start, room});
        // Counts within the last block only, so it starts anew with each block.
        used_ = 0;
    }
    std::vector<Block> blocks_;
    size_t used_ = 0;
};

// A test a query prints: its line (empty when its revision was written without one) and
// what it is put in order by.
struct FoundTest {
    // Views into a TextStore, which must live as long as they are used.
    std::string_view conclusion, line, projectId, wall, test, project;
    // Tell NULL from empty text: a view alone cannot, and both the choice of line and the sorting
    // depend on it.
    bool hasLine = false, hasProjectId = false;
    qlonglong testRow = 0;
    int revision = 0;
};

} // namespace

// Collects the matching tests, makes up missing lines, sorts, and calls take after the transaction
// has ended, so nothing is given out if a query fails. The views handed to take should be copied
// if they are needed after the call.
void query(Connection &db, const Schema &schema, const QueryFilter &filter,
           const std::function<void(QByteArrayView csvLine, QByteArrayView conclusion)> &take)
{
    checkSchema(db);
    const auto date = [](const std::optional<QDate> &d) {
        return d ? Param(d->toString(Qt::ISODate).toLatin1()) : Param();
    };
    // The partitions of the lines that can match: one county's, or one county's of one
    // conclusion.
    int fromBucket = std::numeric_limits<int>::min(), toBucket = std::numeric_limits<int>::max();
    // Buckets narrow the search only when a county is given. With a conclusion alone the full
    // range stays and the condition on the column does the work.
    if (filter.county) {
        if (filter.result) {
            fromBucket = lineBucket(filter.county, filter.result->toUtf8());
            toBucket = fromBucket;
        } else {
            // Relies on lineBucket numbering a county's four buckets in a row with "OK" as the
            // lowest, so that the first plus 3 is the last.
            fromBucket = lineBucket(filter.county, "OK");
            toBucket = fromBucket + 3;
        }
    }
    TextStore texts;
    std::vector<FoundTest> found;
    QHash<size_t, QByteArray> made; // lines of revisions written before lines were kept
    db.run(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    try {
        // Parallel workers would only pass the long lines on to the one that sends them.
        db.run(QStringLiteral("SET LOCAL max_parallel_workers_per_gather = 0"));
        db.execRows(
            "SELECT conclusion, line, test, revision, project_id, wall_id, test_id, project_short_name "
            "FROM dorvo.current_line WHERE bucket BETWEEN $5 AND $6 "
            "AND ($1::integer IS NULL OR county = $1) AND ($2::text IS NULL OR conclusion = $2) "
            "AND ($3::date IS NULL OR test_date >= $3) AND ($4::date IS NULL OR test_date <= $4)",
            {filter.county ? Param(QByteArray::number(*filter.county)) : Param(), optionalText(filter.result),
             date(filter.from), date(filter.to), QByteArray::number(fromBucket), QByteArray::number(toBucket)},
            [&](const Result &r) {
                // Each callback sees one row, at index 0. Its texts are copied into the store
                // because they are sorted long after the row is gone.
                const auto kept = [&](int col) { return texts.keep(r.value(0, col), size_t(r.length(0, col))); };
                FoundTest t;
                t.conclusion = kept(0);
                t.hasLine = !r.isNull(0, 1);
                if (t.hasLine)
                    t.line = kept(1);
                t.testRow = r.integer(0, 2);
                t.revision = static_cast<int>(r.integer(0, 3));
                t.hasProjectId = !r.isNull(0, 4);
                t.projectId = kept(4);
                t.wall = kept(5);
                t.test = kept(6);
                t.project = kept(7);
                found.push_back(t);
            });
        // Revisions written before lines were kept: their lines are made from the columns.
        QByteArray tests = "{", revisions = "{", rows = "{";
        // Builds three arrays in step. Their opening brace counts as one character, so a size
        // above 1 means a value is already there and a comma is due.
        for (size_t i = 0; i < found.size(); ++i) {
            if (found[i].hasLine)
                continue;
            if (rows.size() > 1) {
                tests += ',';
                revisions += ',';
                rows += ',';
            }
            tests += QByteArray::number(found[i].testRow);
            revisions += QByteArray::number(found[i].revision);
            rows += QByteArray::number(qulonglong(i));
        }
        // The index i travels with each test and comes back as the first column, so the rows may
        // arrive in any order. If tests 0 and 3 have no line, rows is {0,3 and gets its closing
        // brace in the call.
        if (rows.size() > 1) {
            const Columns columns = columnsOf(schema);
            const QByteArray sql = QStringLiteral("SELECT c.i, %1 FROM unnest($1::bigint[], $2::integer[], $3::bigint[]) "
                                                  "AS c(test, rev, i) JOIN dorvo.revision r ON r.test = c.test AND "
                                                  "r.revision = c.rev")
                                       .arg(columns.list(QStringLiteral("r.")))
                                       .toUtf8();
            const Result old = db.exec(sql.constData(), {tests + '}', revisions + '}', rows + '}'});
            RowData stored;
            stored.num.assign(static_cast<size_t>(schema.storedNumSlots()), std::nan(""));
            stored.text.resize(static_cast<size_t>(schema.storedTextSlots()));
            for (int i = 0; i < old.rows(); ++i) {
                // Offset by 1 for the index column.
                for (size_t c = 0; c < columns.fields.size(); ++c)
                    setFromColumn(schema.field(columns.fields[c]), stored, old, i, static_cast<int>(c) + 1);
                QByteArray line;
                appendCsvLineUtf8(schema, stored, line);
                made.insert(static_cast<size_t>(old.integer(i, 0)), line);
            }
        }
        db.run(QStringLiteral("COMMIT"));
    } catch (...) {
        db.rollback();
        throw;
    }
    // ProjectID, WallID, TestID as their bytes compare ("C" order), a test without ProjectID
    // last; tests alike in all three (in different projects) by ProjectShortName.
    std::vector<size_t> order(found.size());
    // Indexes are sorted, not the tests themselves, because made is keyed by a test's original
    // position.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const FoundTest &x = found[a], &y = found[b];
        // When just one of the two has a ProjectID, that one comes first.
        if (x.hasProjectId != y.hasProjectId)
            return x.hasProjectId;
        // The first key that differs decides. Comparing bytes puts "10" before "9".
        for (const auto key : {&FoundTest::projectId, &FoundTest::wall, &FoundTest::test, &FoundTest::project})
            if (const int c = (x.*key).compare(y.*key); c != 0)
                return c < 0;
        return false;
    });
    for (const size_t i : order) {
        const FoundTest &t = found[i];
        const QByteArrayView conclusion(t.conclusion.data(), qsizetype(t.conclusion.size()));
        if (t.hasLine)
            take(QByteArrayView(t.line.data(), qsizetype(t.line.size())), conclusion);
        else
            take(made.value(i), conclusion);
    }
}

} // namespace Dorvo::Repo
