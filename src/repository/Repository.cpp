#include "repository/Repository.h"

#include "model/TestRecord.h"
#include "repository/Schema.h"
#include "storage/CsvExport.h"
#include "storage/DataPacket.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <openssl/evp.h>
#include <string_view>
#include <map>

namespace Dorvo::Repo {

namespace {

const QString &textOf(const Schema &schema, const RowData &stored, int field)
{
    return stored.text[static_cast<size_t>(schema.field(field).slot)];
}

TestId idOf(const Schema &schema, const RowData &stored)
{
    const TestFields &t = testFields();
    return {textOf(schema, stored, t.ProjectShortName), textOf(schema, stored, t.WallID),
            textOf(schema, stored, t.TestID)};
}

QString keyOf(const TestId &id)
{
    return testKey(id.project, id.wall, id.test);
}

// The county number at the head of a WallID ("53E-0012" is county 53).
std::optional<int> countyOf(const QString &wall)
{
    if (wall.size() < 2 || !wall[0].isDigit() || !wall[1].isDigit())
        return std::nullopt;
    return wall.left(2).toInt();
}

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

Param optionalText(const std::optional<QString> &s)
{
    return s ? Param(s->toUtf8()) : Param();
}

// Rows of (test, revision) -> signatures, and whether a role signed an earlier revision
// of the test but not this one.
const char *kSignaturesOfCurrent =
    "SELECT s.id, g.role, g.signer, to_char(g.signed_at, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' "
    "FROM dorvo.test s JOIN dorvo.signature g ON g.test = s.id AND g.revision = s.current_revision ";
const char *kChangedAfterSigning =
    "EXISTS (SELECT 1 FROM dorvo.signature old WHERE old.test = s.id AND old.revision < s.current_revision "
    "AND NOT EXISTS (SELECT 1 FROM dorvo.signature cur WHERE cur.test = s.id AND cur.revision = s.current_revision "
    "AND cur.role = old.role))";

} // namespace

namespace {

// SHA-256 through OpenSSL, which uses the processor's SHA instructions where it has them.
QString sha256Hex(std::string_view bytes)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1)
        throw DorvoError(QStringLiteral("SHA-256 is not available."));
    static constexpr char kHex[] = "0123456789abcdef";
    QString out(static_cast<qsizetype>(len) * 2, Qt::Uninitialized);
    QChar *o = out.data();
    for (unsigned int i = 0; i < len; ++i) {
        *o++ = QLatin1Char(kHex[md[i] >> 4]);
        *o++ = QLatin1Char(kHex[md[i] & 15]);
    }
    return out;
}

// One COPY text value: \N for an empty text.
void appendCopyTextOrNull(QByteArray &buf, const QString &text)
{
    if (text.isEmpty())
        appendCopyNull(buf);
    else
        appendCopyText(buf, utf8(text));
}

const char *kChangedFile = "The file changed while it was read.";

} // namespace

QString contentHash(const Schema &schema, const RowData &stored)
{
    DataPacket::CanonicalFields form;
    return sha256Hex(form(schema, stored));
}

PublishResult publish(Connection &db, const Table &table, const QString &dataFile, bool force,
                      const Progress &progress)
{
    const RecordReader records = [&table](const std::function<void(const Row &)> &take, const std::function<void()> &) {
        for (const Row *row : table.rowsInOrder(std::vector<int>{}))
            take(*row);
    };
    return publish(db, table, records, dataFile, force, progress);
}

PublishResult publish(Connection &db, const Table &table, const RecordReader &records, const QString &dataFile,
                      bool force, const Progress &progress)
{
    const Schema &schema = table.schema();
    const Columns columns = columnsOf(schema);
    const TestFields &t = testFields();
    const RepositoryInfo info = checkSchema(db);
    DataPacket::CanonicalFields form;

    struct Item {
        TestId id;
        QString hash;
        qlonglong test = 0;  // the test's row in the repository; 0: a new test
        int newRevision = 0; // 0: nothing to write
        int currentRevision = 0;
        bool same = false;   // the current revision holds these fields
    };
    // The file's tests and their hashes: all a publish of unchanged tests needs.
    std::vector<Item> items;
    QHash<QString, size_t> byKey;
    records(
        [&](const Row &row) {
            TestId id = idOf(schema, row.stored);
            if (id.test.isEmpty())
                return; // a project or wall without tests
            const QString key = keyOf(id);
            if (byKey.contains(key))
                throw RepositoryError(db.server(),
                                      QStringLiteral("The file holds test %1 of wall %2 of project %3 twice.")
                                          .arg(id.test, id.wall, id.project));
            byKey.insert(key, items.size());
            items.push_back({std::move(id), sha256Hex(form(schema, row.stored))});
        },
        [&] {
            items.clear();
            byKey.clear();
        });

    const FileState state = loadFileState(dataFile);
    const bool sameRepository = state.repository == info.id;
    PublishResult result;
    FileState next{info.id, db.server(), {}};
    try {
        db.run(QStringLiteral("BEGIN"));
        // Publishes one at a time; a role that may not publish is refused here.
        db.run(QStringLiteral("LOCK TABLE dorvo.test IN SHARE ROW EXCLUSIVE MODE"));
        db.run(QStringLiteral("CREATE TEMP TABLE pub_keys (n integer, p text, w text, t text, hash text) ON COMMIT DROP"));
        size_t sent = 0;
        db.copyIn("COPY pub_keys FROM STDIN", [&](QByteArray &buf) {
            for (; sent < items.size() && buf.size() < (1 << 20); ++sent) {
                const Item &item = items[sent];
                buf += QByteArray::number(qulonglong(sent));
                buf += '\t';
                appendCopyText(buf, utf8(item.id.project));
                buf += '\t';
                appendCopyText(buf, utf8(item.id.wall));
                buf += '\t';
                appendCopyText(buf, utf8(item.id.test));
                buf += '\t';
                buf += item.hash.toLatin1();
                buf += '\n';
            }
            return sent < items.size();
        });
        // Tests already in the repository, and whether their current revision is the file's.
        const Result current = db.exec(
            "SELECT k.n, s.id, s.current_revision, s.content_hash IS NOT DISTINCT FROM k.hash FROM pub_keys k "
            "JOIN dorvo.test s ON s.project_short_name = k.p AND s.wall_id = k.w AND s.test_id = k.t");
        for (auto &item : items)
            item.newRevision = 1;
        std::vector<size_t> conflicting;
        for (int i = 0; i < current.rows(); ++i) {
            Item &item = items[static_cast<size_t>(current.integer(i, 0))];
            const int rev = static_cast<int>(current.integer(i, 2));
            item.test = current.integer(i, 1);
            item.currentRevision = rev;
            if (current.value(i, 3)[0] == 't') {
                item.same = true;
                item.newRevision = 0;
                ++result.unchanged;
                continue;
            }
            const Base base = sameRepository ? state.tests.value(keyOf(item.id)) : Base{};
            if (base.revision != rev && !force) {
                item.newRevision = 0;
                conflicting.push_back(static_cast<size_t>(current.integer(i, 0)));
                continue;
            }
            item.newRevision = rev + 1;
        }
        if (!conflicting.empty()) {
            // Who wrote each conflicting revision, listed in file order.
            std::sort(conflicting.begin(), conflicting.end());
            QByteArray tests = "{", revisions = "{";
            for (size_t k = 0; k < conflicting.size(); ++k) {
                if (k > 0) {
                    tests += ',';
                    revisions += ',';
                }
                tests += QByteArray::number(items[conflicting[k]].test);
                revisions += QByteArray::number(items[conflicting[k]].currentRevision);
            }
            tests += '}';
            revisions += '}';
            const Result who = db.exec("SELECT c.test, r.author, to_char(r.created_at, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' "
                                       "FROM unnest($1::bigint[], $2::integer[]) AS c(test, rev) "
                                       "JOIN dorvo.revision r ON r.test = c.test AND r.revision = c.rev",
                                       {tests, revisions});
            QHash<qlonglong, std::pair<QString, QString>> byTest;
            for (int i = 0; i < who.rows(); ++i)
                byTest.insert(who.integer(i, 0), {who.text(i, 1), who.text(i, 2)});
            for (size_t n : conflicting) {
                const Item &item = items[n];
                const auto w = byTest.value(item.test);
                result.conflicts.push_back({item.id, item.currentRevision, w.first, w.second});
            }
            db.rollback();
            return result;
        }

        qint64 total = 0;
        bool anyNew = false;
        for (const Item &item : items) {
            if (item.newRevision > 0)
                ++total;
            anyNew = anyNew || item.test == 0;
        }
        if (progress)
            progress(0, total);
        if (anyNew) {
            // New tests get their row now, so their revisions can name it.
            const Result ids = db.exec(
                "WITH ins AS (INSERT INTO dorvo.test (project_short_name, wall_id, test_id, current_revision) "
                "SELECT k.p, k.w, k.t, 0 FROM pub_keys k WHERE NOT EXISTS (SELECT 1 FROM dorvo.test s WHERE "
                "s.project_short_name = k.p AND s.wall_id = k.w AND s.test_id = k.t) "
                "RETURNING id, project_short_name, wall_id, test_id) "
                "SELECT k.n, ins.id FROM ins JOIN pub_keys k ON k.p = ins.project_short_name AND k.w = ins.wall_id "
                "AND k.t = ins.test_id");
            for (int i = 0; i < ids.rows(); ++i)
                items[static_cast<size_t>(ids.integer(i, 0))].test = ids.integer(i, 1);
        }
        if (total > 0) {
            // The changed tests' rows go straight into the revision table; what the test
            // table keeps of them follows.
            QByteArray tests;
            const QByteArray copy = QStringLiteral("COPY dorvo.revision (test, revision, content_hash, conclusion, "
                                                   "csv_line, %1) FROM STDIN")
                                        .arg(columns.list())
                                        .toUtf8();
            db.copyInRows(copy.constData(), [&](QByteArray &buf, const std::function<void()> &rowDone) {
                size_t n = 0;
                qint64 done = 0;
                QString line;
                records(
                    [&](const Row &row) {
                        const TestId id = idOf(schema, row.stored);
                        if (id.test.isEmpty())
                            return;
                        if (n >= items.size())
                            throw DorvoError(QString::fromLatin1(kChangedFile));
                        const Item &item = items[n++];
                        if (item.newRevision == 0)
                            return;
                        if (item.id.project != id.project || item.id.wall != id.wall || item.id.test != id.test ||
                            sha256Hex(form(schema, row.stored)) != item.hash)
                            throw DorvoError(QString::fromLatin1(kChangedFile));
                        const QString conclusion = table.recordOf(&row).asString(t.CalcSummaryConclusion);
                        const QByteArray testRow = QByteArray::number(item.test);
                        const QByteArray revision = QByteArray::number(item.newRevision);
                        const QByteArray hash = item.hash.toLatin1();
                        buf += testRow;
                        buf += '\t';
                        buf += revision;
                        buf += '\t';
                        buf += hash;
                        buf += '\t';
                        appendCopyTextOrNull(buf, conclusion);
                        buf += '\t';
                        line.clear();
                        appendCsvLine(schema, row.stored, line);
                        line.chop(2); // CR LF
                        appendCopyText(buf, utf8(line));
                        for (int f : columns.fields) {
                            buf += '\t';
                            appendCopyValue(buf, schema.field(f), row.stored);
                        }
                        buf += '\n';
                        tests += testRow;
                        tests += '\t';
                        tests += revision;
                        tests += '\t';
                        tests += hash;
                        tests += '\t';
                        appendCopyTextOrNull(tests, conclusion);
                        tests += '\t';
                        if (const auto county = countyOf(id.wall))
                            tests += QByteArray::number(*county);
                        else
                            appendCopyNull(tests);
                        tests += '\t';
                        appendCopyValue(tests, schema.field(t.TestDate), row.stored);
                        tests += '\n';
                        ++done;
                        if (progress && done % 256 == 0)
                            progress(done, total);
                        rowDone();
                    },
                    [&] {
                        // What was sent cannot be taken back: only a file that changed reads otherwise.
                        if (n > 0)
                            throw DorvoError(QString::fromLatin1(kChangedFile));
                    });
                if (n != items.size())
                    throw DorvoError(QString::fromLatin1(kChangedFile));
            });
            db.run(QStringLiteral("CREATE TEMP TABLE pub_tests (id bigint, rev integer, hash text, conclusion text, "
                                  "county integer, test_date date) ON COMMIT DROP"));
            db.copyInRows("COPY pub_tests FROM STDIN", [&](QByteArray &buf, const std::function<void()> &) { buf = tests; });
            db.run(QStringLiteral("UPDATE dorvo.test s SET current_revision = u.rev, content_hash = u.hash, "
                                  "conclusion = u.conclusion, county = u.county, test_date = u.test_date "
                                  "FROM pub_tests u WHERE s.id = u.id"));
        }
        if (progress)
            progress(total, total);
        // The bases the file's copy now has, with the signatures of unchanged tests.
        for (const Item &item : items)
            next.tests.insert(keyOf(item.id),
                              Base{item.newRevision > 0 ? item.newRevision : item.currentRevision, item.hash, {}, false});
        const Result sigs = db.exec(
            (QByteArray(kSignaturesOfCurrent).replace("SELECT s.id,", "SELECT k.n,") +
             ", pub_keys k WHERE s.project_short_name = k.p AND s.wall_id = k.w AND s.test_id = k.t "
             "ORDER BY g.signed_at, g.role")
                .constData());
        for (int i = 0; i < sigs.rows(); ++i) {
            const Item &item = items[static_cast<size_t>(sigs.integer(i, 0))];
            next.tests[keyOf(item.id)].signatures.push_back({sigs.text(i, 1), sigs.text(i, 2), sigs.text(i, 3)});
        }
        const Result after = db.exec(
            (QByteArray("SELECT k.n FROM pub_keys k JOIN dorvo.test s ON s.project_short_name = k.p AND s.wall_id = k.w "
                        "AND s.test_id = k.t WHERE ") +
             kChangedAfterSigning)
                .constData());
        for (int i = 0; i < after.rows(); ++i)
            next.tests[keyOf(items[static_cast<size_t>(after.integer(i, 0))].id)].changedAfterSigning = true;
        db.run(QStringLiteral("COMMIT"));
    } catch (...) {
        db.rollback();
        throw;
    }
    result.published = 0;
    for (const Item &item : items)
        if (item.newRevision > 0)
            ++result.published;
    try {
        // A publish that changed nothing leaves the state file alone.
        if (!(sameRepository && state.server == next.server && state.tests == next.tests))
            storeFileState(dataFile, next);
    } catch (const DorvoError &e) {
        result.stateError = e.message();
    }
    return result;
}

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
        db.run(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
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
                setFromColumn(schema.field(columns.fields[c]), row->stored, r, i, static_cast<int>(c) + 3);
            const QString key = keyOf(idOf(schema, row->stored));
            keyOfTest.insert(r.integer(i, 0), key);
            result.state.tests.insert(key, Base{static_cast<int>(r.integer(i, 1)), r.text(i, 2), {}, false});
            rows.push_back(std::move(row));
        }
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
    result.tests = static_cast<int>(rows.size());
    into.loadRows(std::move(rows));
    into.setIndexFieldNames(QStringLiteral("ProjectShortName;WallID;TestID"));
    return result;
}

std::vector<TestHistory> history(Connection &db, const QString &wall, const QString &test,
                                 const std::optional<QString> &project)
{
    const Schema &schema = testRecordSchema();
    const Columns columns = columnsOf(schema);
    checkSchema(db);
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
    QHash<QPair<qlonglong, int>, std::pair<size_t, size_t>> where; // (test, revision) -> place
    QHash<qlonglong, size_t> testPlace;
    try {
        db.run(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        const Result r = db.exec(sql.constData(), params);
        RowData before, now;
        before.num.assign(static_cast<size_t>(schema.storedNumSlots()), std::nan(""));
        before.text.resize(static_cast<size_t>(schema.storedTextSlots()));
        now = before;
        const RowData empty = before;
        qlonglong lastTest = -1;
        for (int i = 0; i < r.rows(); ++i) {
            const qlonglong id = r.integer(i, 0);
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
            for (int f : columns.fields) {
                const QString x = a.asString(f), y = b.asString(f);
                if (x != y)
                    rev.changes.push_back({schema.field(f).name, x, y});
            }
            before = now;
            where.insert({id, rev.revision}, {out.size() - 1, out.back().revisions.size()});
            out.back().revisions.push_back(std::move(rev));
        }
        const Result sigs = db.exec(
            "SELECT g.test, g.revision, g.role, g.signer, to_char(g.signed_at, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' "
            "FROM dorvo.signature g JOIN dorvo.test s ON s.id = g.test WHERE s.wall_id = $1 AND s.test_id = $2 AND "
            "($3::text IS NULL OR s.project_short_name = $3) ORDER BY g.signed_at, g.role",
            params);
        for (int i = 0; i < sigs.rows(); ++i) {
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

SignResult sign(Connection &db, const QString &wall, const QString &test, const std::optional<QString> &project,
                const QString &role, const std::optional<QString> &expectedHash)
{
    if (role != QLatin1String("tester") && role != QLatin1String("reviewer"))
        throw RepositoryError(db.server(), QStringLiteral("The role of a signature is tester or reviewer."));
    checkSchema(db);
    SignResult out;
    try {
        db.run(QStringLiteral("BEGIN"));
        const Result r = db.exec("SELECT s.id, s.project_short_name, s.current_revision, r.content_hash "
                                 "FROM dorvo.test s JOIN dorvo.revision r ON r.test = s.id AND r.revision = s.current_revision "
                                 "WHERE s.wall_id = $1 AND s.test_id = $2 AND ($3::text IS NULL OR s.project_short_name "
                                 "= $3) FOR SHARE OF s",
                                 {utf8(wall), utf8(test), optionalText(project)});
        if (r.rows() == 0)
            throw RepositoryError(db.server(), QStringLiteral("Test %1 of wall %2 is not in the repository.").arg(test, wall));
        if (r.rows() > 1)
            throw RepositoryError(db.server(), QStringLiteral("Test %1 of wall %2 is in more than one project: name the "
                                                              "project.")
                                                   .arg(test, wall));
        if (expectedHash && r.text(0, 3) != *expectedHash)
            throw RepositoryError(db.server(), QStringLiteral("Test %1 of wall %2 differs from its current revision (%3) in "
                                                              "the repository: publish it, or open it from the repository, "
                                                              "before signing.")
                                                   .arg(test, wall)
                                                   .arg(r.integer(0, 2)));
        out.id = {r.text(0, 1), wall, test};
        out.revision = static_cast<int>(r.integer(0, 2));
        const Result s = db.exec("INSERT INTO dorvo.signature (test, revision, role) VALUES ($1, $2, $3) "
                                 "ON CONFLICT DO NOTHING",
                                 {QByteArray(r.value(0, 0)), QByteArray(r.value(0, 2)), utf8(role)});
        (void)s;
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

void query(Connection &db, const Schema &schema, const QueryFilter &filter,
           const std::function<void(QByteArrayView csvLine, QByteArrayView conclusion)> &take)
{
    checkSchema(db);
    const auto date = [](const std::optional<QDate> &d) {
        return d ? Param(d->toString(Qt::ISODate).toLatin1()) : Param();
    };
    // Each revision keeps its line of the export: the matching tests' lines are all a
    // query reads, not their whole revisions.
    const Result r = db.exec(
        "SELECT s.conclusion, r.csv_line, s.id, s.current_revision FROM dorvo.test s JOIN dorvo.revision r "
        "ON r.test = s.id AND r.revision = s.current_revision "
        "WHERE ($1::integer IS NULL OR s.county = $1) AND ($2::text IS NULL OR s.conclusion = $2) "
        "AND ($3::date IS NULL OR s.test_date >= $3) AND ($4::date IS NULL OR s.test_date <= $4) "
        "ORDER BY r.\"ProjectID\" COLLATE \"C\", s.wall_id COLLATE \"C\", s.test_id COLLATE \"C\"",
        {filter.county ? Param(QByteArray::number(*filter.county)) : Param(), optionalText(filter.result),
         date(filter.from), date(filter.to)});
    // Revisions written before lines were kept: their lines are made from the columns.
    QHash<int, QByteArray> made;
    QByteArray tests = "{", revisions = "{", rows = "{";
    for (int i = 0; i < r.rows(); ++i) {
        if (!r.isNull(i, 1))
            continue;
        if (rows.size() > 1) {
            tests += ',';
            revisions += ',';
            rows += ',';
        }
        tests += r.value(i, 2);
        revisions += r.value(i, 3);
        rows += QByteArray::number(i);
    }
    if (rows.size() > 1) {
        const Columns columns = columnsOf(schema);
        const QByteArray sql = QStringLiteral("SELECT c.i, %1 FROM unnest($1::bigint[], $2::integer[], $3::integer[]) "
                                              "AS c(test, rev, i) JOIN dorvo.revision r ON r.test = c.test AND "
                                              "r.revision = c.rev")
                                   .arg(columns.list(QStringLiteral("r.")))
                                   .toUtf8();
        const Result old = db.exec(sql.constData(), {tests + '}', revisions + '}', rows + '}'});
        RowData stored;
        stored.num.assign(static_cast<size_t>(schema.storedNumSlots()), std::nan(""));
        stored.text.resize(static_cast<size_t>(schema.storedTextSlots()));
        QString line;
        for (int i = 0; i < old.rows(); ++i) {
            for (size_t c = 0; c < columns.fields.size(); ++c)
                setFromColumn(schema.field(columns.fields[c]), stored, old, i, static_cast<int>(c) + 1);
            line.clear();
            appendCsvLine(schema, stored, line);
            line.chop(2); // CR LF
            made.insert(static_cast<int>(old.integer(i, 0)), line.toUtf8());
        }
    }
    for (int i = 0; i < r.rows(); ++i) {
        const QByteArrayView conclusion(r.value(i, 0), r.length(i, 0));
        if (r.isNull(i, 1))
            take(made.value(i), conclusion);
        else
            take(QByteArrayView(r.value(i, 1), r.length(i, 1)), conclusion);
    }
}

} // namespace Dorvo::Repo
