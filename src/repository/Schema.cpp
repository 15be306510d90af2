/*
 * Builds and upgrades the repository's PostgreSQL tables, and converts a record's stored fields to
 * and from column values. migrate takes a database from its recorded version to a target version
 * in one transaction; checkSchema accepts a database just when its version equals kSchemaVersion.
 * The column types chosen here, the text and binary COPY writers and setFromColumn depend on one
 * another, so a type changed in one must change in the others. In both directions NaN and empty
 * text stand for NULL. A binary COPY stream has a fixed order: head, then for each row its field
 * count and values, then the end mark.
 */
#include "repository/Schema.h"

#include "model/TestRecord.h"

#include <QDate>
#include <QtEndian>
#include <QStringList>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Dorvo::Repo {

namespace {

// PostgreSQL folds unquoted names to lower case, so a mixed-case field name such as ProjectID has
// to be quoted wherever it is used. A quote inside the name is doubled: a"b becomes "a""b".
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// These types fix the widths appendBinaryValues must send: 8 bytes for double precision and
// bigint, 4 for date, 1 for boolean. Binary COPY does no conversion between widths.
QString columnType(FieldType t)
{
    switch (t) {
    case FieldType::Float: return QStringLiteral("double precision");
    case FieldType::Integer: return QStringLiteral("bigint");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Boolean: return QStringLiteral("boolean");
    default: return QStringLiteral("text");
    }
}

// Version 1: tests and their revisions; every revision is stamped by the server with the
// login and the time, whatever the client sends.
QString migration1(const Schema &schema)
{
    // Each column brings its own leading comma, so the list can follow "conclusion text" directly
    // and the statement stays valid even when the list is empty.
    QString fieldColumns;
    for (int f : schema.storedFields())
        fieldColumns += QStringLiteral(",\n  %1 %2").arg(quoted(schema.field(f).name), columnType(schema.field(f).type));
    // The repository row is inserted with version 0 because migrate records progress with an
    // UPDATE, which needs a row to change. The trigger overwrites author and created_at even when
    // an INSERT supplies them, which column defaults alone would not do.
    return QStringLiteral(R"(
CREATE SCHEMA dorvo;
CREATE TABLE dorvo.repository (
  id uuid NOT NULL DEFAULT gen_random_uuid(),
  schema_version integer NOT NULL
);
INSERT INTO dorvo.repository (schema_version) VALUES (0);
CREATE TABLE dorvo.test (
  id bigserial PRIMARY KEY,
  project_short_name text NOT NULL,
  wall_id text NOT NULL,
  test_id text NOT NULL,
  current_revision integer NOT NULL,
  county integer,
  conclusion text,
  test_date date,
  UNIQUE (project_short_name, wall_id, test_id)
);
CREATE TABLE dorvo.revision (
  test bigint NOT NULL REFERENCES dorvo.test (id),
  revision integer NOT NULL,
  author text NOT NULL DEFAULT session_user,
  created_at timestamptz NOT NULL DEFAULT now(),
  content_hash text NOT NULL,
  conclusion text%1,
  PRIMARY KEY (test, revision)
);
CREATE FUNCTION dorvo.stamp_revision() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.author := session_user;
  NEW.created_at := now();
  RETURN NEW;
END $$;
CREATE TRIGGER revision_stamp BEFORE INSERT ON dorvo.revision
  FOR EACH ROW EXECUTE FUNCTION dorvo.stamp_revision();
)")
        .arg(fieldColumns);
}

// Version 2: sign-off, and the indexes the queries by county, result and date use.
QString migration2()
{
    // The primary key lets one login sign a revision once in each role, while several logins may
    // sign in the same role. The foreign key names test and revision together, so a signature
    // belongs to one revision and does not carry over to the next.
    return QStringLiteral(R"(
CREATE TABLE dorvo.signature (
  test bigint NOT NULL,
  revision integer NOT NULL,
  role text NOT NULL CHECK (role IN ('tester', 'reviewer')),
  signer text NOT NULL DEFAULT session_user,
  signed_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (test, revision, role, signer),
  FOREIGN KEY (test, revision) REFERENCES dorvo.revision (test, revision)
);
CREATE FUNCTION dorvo.stamp_signature() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.signer := session_user;
  NEW.signed_at := now();
  RETURN NEW;
END $$;
CREATE TRIGGER signature_stamp BEFORE INSERT ON dorvo.signature
  FOR EACH ROW EXECUTE FUNCTION dorvo.stamp_signature();
CREATE INDEX test_county_conclusion ON dorvo.test (county, conclusion, test_date);
CREATE INDEX test_conclusion_date ON dorvo.test (conclusion, test_date);
CREATE INDEX test_date ON dorvo.test (test_date);
)");
}

// Version 3: what a publish compares and a query prints without reading whole revisions:
// the current revision's hash beside each test, and each revision's line of the CSV
// export. Revisions written before have no line; the query then builds it from the columns.
// A revision with its line is kept whole in its row (compressing it costs a publish more
// than it saves), and a publish may write revisions of tests whose rows follow.
QString migration3()
{
    // revision_test_fkey is the name PostgreSQL itself gave the REFERENCES clause of version 1.
    // INITIALLY IMMEDIATE keeps the check at each statement unless a transaction defers it, which
    // is what lets revisions be written ahead of their tests.
    return QStringLiteral(R"(
ALTER TABLE dorvo.test ADD COLUMN content_hash text;
UPDATE dorvo.test s SET content_hash = r.content_hash FROM dorvo.revision r
  WHERE r.test = s.id AND r.revision = s.current_revision;
ALTER TABLE dorvo.revision ADD COLUMN csv_line text;
ALTER TABLE dorvo.revision SET (toast_tuple_target = 8160);
ALTER TABLE dorvo.revision ALTER CONSTRAINT revision_test_fkey DEFERRABLE INITIALLY IMMEDIATE;
)");
}

// Version 4: the current revision's line of each test in a table of its own, split by
// county and conclusion, so that a query by county and result reads one small partition
// from end to end, not a page of the revision table for every test it prints. A
// publish writes the line here instead of in the revision; the current lines of earlier
// revisions are copied over.
QString migration4(const Schema &schema)
{
    // line_bucket must give the same numbers as lineBucket below, or the CHECK refuses the row.
    // Each listed partition holds a single bucket: county 3 with NG is 3 * 4 + 1 = 13, stored in
    // current_line_3_1, which runs from 13 up to but not including 14. A null county (-1) or one
    // outside 1 to kLineCounties goes to current_line_other. The copying INSERT names no columns,
    // so its SELECT has to keep the table's column order.
    return QStringLiteral(R"(
CREATE FUNCTION dorvo.line_bucket(county integer, conclusion text) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN county IS NULL THEN -1 ELSE county * 4 + CASE conclusion WHEN 'OK' THEN 0
    WHEN 'NG' THEN 1 WHEN 'WARNING' THEN 2 ELSE 3 END END
$$;
CREATE TABLE dorvo.current_line (
  bucket integer NOT NULL,
  test bigint NOT NULL,
  revision integer NOT NULL,
  county integer,
  conclusion text,
  test_date date,
  project_id %1,
  wall_id text NOT NULL,
  test_id text NOT NULL,
  project_short_name text NOT NULL,
  line text,
  CHECK (bucket = dorvo.line_bucket(county, conclusion))
) PARTITION BY RANGE (bucket);
DO $$
BEGIN
  FOR c IN 1..%2 LOOP
    FOR k IN 0..3 LOOP
      EXECUTE format('CREATE TABLE dorvo.current_line_%s_%s PARTITION OF dorvo.current_line '
                     'FOR VALUES FROM (%s) TO (%s) WITH (toast_tuple_target = 8160)', c, k, c * 4 + k, c * 4 + k + 1);
    END LOOP;
  END LOOP;
END $$;
CREATE TABLE dorvo.current_line_other PARTITION OF dorvo.current_line DEFAULT WITH (toast_tuple_target = 8160);
INSERT INTO dorvo.current_line SELECT dorvo.line_bucket(s.county, s.conclusion), s.id, s.current_revision, s.county,
  s.conclusion, s.test_date, r."ProjectID", s.wall_id, s.test_id, s.project_short_name, r.csv_line
  FROM dorvo.test s JOIN dorvo.revision r ON r.test = s.id AND r.revision = s.current_revision;
CREATE INDEX current_line_test ON dorvo.current_line (test);
CREATE INDEX current_line_date ON dorvo.current_line (test_date);
)")
        .arg(columnType(schema.field(testFields().ProjectID).type))
        .arg(kLineCounties);
}

// The group roles and what they may do; applied after every migration, idempotent.
QString grantsCore()
{
    // Roles belong to the whole server, not to one database, so they may exist before this
    // repository does; hence the look into pg_roles. Inspectors get no UPDATE or DELETE on
    // revisions: a written revision stays as it is, and a change is a new row.
    return QStringLiteral(R"(
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'dorvo_inspector') THEN
    CREATE ROLE dorvo_inspector NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'dorvo_viewer') THEN
    CREATE ROLE dorvo_viewer NOLOGIN;
  END IF;
EXCEPTION WHEN unique_violation OR duplicate_object THEN
  NULL;
END $$;
GRANT USAGE ON SCHEMA dorvo TO dorvo_inspector, dorvo_viewer;
GRANT SELECT ON ALL TABLES IN SCHEMA dorvo TO dorvo_viewer, dorvo_inspector;
GRANT SELECT, INSERT, UPDATE ON dorvo.test TO dorvo_inspector;
GRANT USAGE ON SEQUENCE dorvo.test_id_seq TO dorvo_inspector;
GRANT SELECT, INSERT ON dorvo.revision TO dorvo_inspector;
)");
}

// A GRANT on a table that does not exist fails and would undo the whole migration, so the later
// tables are named only from the version that creates them.
QString grants(int version)
{
    if (version < 2)
        return grantsCore();
    QString g = grantsCore() + QStringLiteral("GRANT SELECT, INSERT ON dorvo.signature TO dorvo_inspector;\n");
    if (version >= 4)
        g += QStringLiteral("GRANT SELECT, INSERT, DELETE ON dorvo.current_line TO dorvo_inspector;\n");
    return g;
}

} // namespace

// Returns the version found before any step, 0 for a database without a repository. PostgreSQL's
// DDL is transactional, so a failing step takes back the earlier ones, the version number and the
// grants with it. A target below the version found runs no step and never downgrades; one above
// kSchemaVersion is capped.
int migrate(Connection &db, int target)
{
    const Schema &schema = testRecordSchema();
    int found = 0;
    try {
        db.run(QStringLiteral("BEGIN"));
        // One init at a time: a second waits here and then finds the work done.
        db.exec("SELECT pg_advisory_xact_lock(4243, 1)");
        // to_regclass gives NULL for a missing table. Selecting from it directly would raise an
        // error, and that would abort the open transaction.
        const Result exists = db.exec("SELECT to_regclass('dorvo.repository') IS NOT NULL");
        if (exists.value(0, 0)[0] == 't')
            found = static_cast<int>(db.exec("SELECT schema_version FROM dorvo.repository").integer(0, 0));
        // Tested before any step or grant, so a repository of a newer program is left untouched.
        if (found > kSchemaVersion)
            throw RepositoryError(db.server(),
                                  QStringLiteral("The repository's schema (version %1) is newer than this program's "
                                                 "(version %2).")
                                      .arg(found)
                                      .arg(kSchemaVersion));
        const QString steps[] = {migration1(schema), migration2(), migration3(), migration4(schema)};
        // steps[v - 1] leads to version v: with 2 found and a target of 4, steps[2] and steps[3]
        // run. The array needs an entry for each version up to kSchemaVersion, or this reads past
        // its end.
        for (int v = found + 1; v <= target && v <= kSchemaVersion; ++v) {
            db.run(steps[v - 1]);
            db.exec("UPDATE dorvo.repository SET schema_version = $1", {QByteArray::number(v)});
        }
        // The version the database now holds: the higher of the one found and the capped target.
        // With 4 found and a target of 2, the grants are still those of version 4.
        db.run(grants(std::max(found, std::min(target, kSchemaVersion))));
        db.run(QStringLiteral("COMMIT"));
    } catch (...) {
        // Also ends the transaction's advisory lock, so a waiting init can go on. The caller gets
        // the original exception.
        db.rollback();
        throw;
    }
    return found;
}

// Refuses both older and newer versions, as the statements of this program expect exactly the
// tables of kSchemaVersion. It changes nothing; upgrading is left to migrate.
RepositoryInfo checkSchema(Connection &db)
{
    const Result exists = db.exec("SELECT to_regclass('dorvo.repository') IS NOT NULL");
    if (exists.value(0, 0)[0] != 't')
        throw RepositoryError(db.server(), QStringLiteral("The database holds no Dorvo repository: run dorvo-cli repo "
                                                          "init first."));
    const Result r = db.exec("SELECT id::text, schema_version FROM dorvo.repository");
    RepositoryInfo info{r.text(0, 0), static_cast<int>(r.integer(0, 1))};
    if (info.version < kSchemaVersion)
        throw RepositoryError(db.server(), QStringLiteral("The repository's schema is too old (version %1; this program "
                                                          "needs version %2): run dorvo-cli repo init to upgrade it.")
                                               .arg(info.version)
                                               .arg(kSchemaVersion));
    if (info.version > kSchemaVersion)
        throw RepositoryError(db.server(), QStringLiteral("The repository's schema (version %1) is newer than this "
                                                          "program's (version %2).")
                                               .arg(info.version)
                                               .arg(kSchemaVersion));
    return info;
}

// The twin of the SQL function line_bucket: change both or neither, and existing rows would need
// moving as well. County 12 with WARNING gives 12 * 4 + 2 = 50; an empty or unknown conclusion
// counts as 3.
int lineBucket(std::optional<int> county, QByteArrayView conclusion)
{
    if (!county)
        return -1;
    const int k = conclusion == "OK" ? 0 : conclusion == "NG" ? 1 : conclusion == "WARNING" ? 2 : 3;
    return *county * 4 + k;
}

// Keeps a pointer to the schema, not a copy, so the schema must outlive the result.
Columns columnsOf(const Schema &schema)
{
    Columns c;
    c.schema = &schema;
    c.fields = schema.storedFields();
    return c;
}

// The prefix goes in front of the quotes and is not quoted itself: "r." gives r."ProjectID". Names
// come in the order of fields, so values sent or read by position must follow that same order.
QString Columns::list(const QString &prefix) const
{
    QString out;
    for (int f : fields) {
        if (!out.isEmpty())
            out += u',';
        out += prefix + quoted(schema->field(f).name);
    }
    return out;
}

// Writes one value in COPY's text form.
void appendCopyValue(QByteArray &row, const FieldDef &f, const RowData &stored)
{
    if (isTextType(f.type)) {
        const QString &t = stored.text[static_cast<size_t>(f.slot)];
        if (t.isEmpty())
            appendCopyNull(row);
        else
            appendCopyText(row, t.toUtf8());
        return;
    }
    const double v = stored.num[static_cast<size_t>(f.slot)];
    if (std::isnan(v)) {
        appendCopyNull(row);
        return;
    }
    // Ample for both uses: the shortest exact form of a double takes at most 24 characters, a
    // 64-bit integer 20. to_chars ignores the locale, so the decimal sign is always a point.
    char buf[64];
    switch (f.type) {
    case FieldType::Float: {
        if (std::isinf(v)) {
            row += v > 0 ? "Infinity" : "-Infinity";
            return;
        }
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        row.append(buf, res.ptr - buf);
        return;
    }
    case FieldType::Integer: {
        // The cast drops a fraction towards zero: 2.9 is stored as 2. The binary writer does the
        // same.
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
        row.append(buf, res.ptr - buf);
        return;
    }
    case FieldType::Date:
        // The number is a Julian day: 2451545 becomes 2000-01-01.
        row += QDate::fromJulianDay(static_cast<qint64>(v)).toString(Qt::ISODate).toLatin1();
        return;
    case FieldType::Boolean:
        row += v != 0 ? "t" : "f";
        return;
    default:
        appendCopyNull(row);
    }
}

namespace {

// Binary COPY expects its integers in network byte order, whatever the machine uses.
template <typename T> void appendBigEndian(QByteArray &out, T v)
{
    const T be = qToBigEndian(v);
    out.append(reinterpret_cast<const char *>(&be), sizeof be);
}

// Days of PostgreSQL's dates count from 2000-01-01.
constexpr qint64 kPostgresEpochJulianDay = 2451545;

} // namespace

// The length is given because the signature ends in a zero byte, which a plain C string append
// would drop. With the two integers the head is 19 bytes, written once before the first row.
void appendBinaryCopyHead(QByteArray &out)
{
    out.append("PGCOPY\n\377\r\n\0", 11);
    appendBigEndian<qint32>(out, 0); // flags
    appendBigEndian<qint32>(out, 0); // no header extension
}

// Opens each row and must equal the number of values appended after it, NULLs included.
void appendBinaryFieldCount(QByteArray &out, int fields)
{
    appendBigEndian<qint16>(out, static_cast<qint16>(fields));
}

// A length of -1 with no bytes after it is NULL; a length of 0 would be an empty string.
void appendBinaryNull(QByteArray &out)
{
    appendBigEndian<qint32>(out, -1);
}

// The length counts UTF-8 bytes, not characters. Empty text is sent here as an empty string,
// unlike in appendBinaryValues, where it becomes NULL.
void appendBinaryText(QByteArray &out, QByteArrayView utf8)
{
    appendBigEndian<qint32>(out, static_cast<qint32>(utf8.size()));
    out.append(utf8.data(), utf8.size());
}

// For bigint columns such as revision.test; an integer column such as revision.revision needs
// appendBinaryInt32, since the server checks the length against the column's type.
void appendBinaryInt64(QByteArray &out, qint64 v)
{
    appendBigEndian<qint32>(out, 8);
    appendBigEndian<qint64>(out, v);
}

void appendBinaryInt32(QByteArray &out, qint32 v)
{
    appendBigEndian<qint32>(out, 4);
    appendBigEndian<qint32>(out, v);
}

// Stands where the next row's field count would be; -1 tells the server that no row follows.
void appendBinaryCopyEnd(QByteArray &out)
{
    appendBigEndian<qint16>(out, -1);
}

namespace {

// Does not check for room: the caller must have reserved it. Returning the position after the
// value lets a length and its value be written as nested calls.
char *putInt32(char *p, qint32 v)
{
    qToBigEndian(v, p);
    return p + 4;
}

char *putInt64(char *p, qint64 v)
{
    qToBigEndian(v, p);
    return p + 8;
}

} // namespace

// Appends the values in the order of fields but not their count, which has to be in place already.
void appendBinaryValues(QByteArray &out, const Schema &schema, const std::vector<int> &fields, const RowData &stored)
{
    // Room for the longest form first, then written in place: a value at a time through
    // the byte array's own appends costs more than making the values.
    qsizetype bound = 0;
    for (int f : fields) {
        const FieldDef &d = schema.field(f);
        // Four bytes of length, then the largest possible value. A UTF-16 unit needs at most 3
        // bytes in UTF-8 (a surrogate pair needs 4 for its two units), so a text of 5 units
        // reserves 4 + 15 = 19.
        bound += 4 + (isTextType(d.type) ? 3 * stored.text[static_cast<size_t>(d.slot)].size() : 8);
    }
    const qsizetype start = out.size();
    out.resize(start + bound);
    // Taken after the resize, which may move the buffer.
    char *const begin = out.data();
    char *p = begin + start;
    for (int f : fields) {
        const FieldDef &d = schema.field(f);
        if (isTextType(d.type)) {
            const QString &t = stored.text[static_cast<size_t>(d.slot)];
            if (t.isEmpty()) {
                p = putInt32(p, -1);
                continue;
            }
            // The text goes in first, leaving 4 bytes free for a length known only afterwards.
            char *const text = p + 4;
            const ushort *s = t.utf16();
            const qsizetype n = t.size();
            qsizetype i = 0;
            // ASCII is copied unit by unit without a temporary. At the first other character the
            // whole text is converted and written over the part already copied: "Müller" stops at
            // i = 1 and ends with a length of 7, not 6.
            while (i < n && s[i] < 0x80) {
                text[i] = static_cast<char>(s[i]);
                ++i;
            }
            qsizetype len = n;
            if (i < n) {
                const QByteArray utf8 = t.toUtf8();
                len = utf8.size();
                std::memcpy(text, utf8.constData(), static_cast<size_t>(len));
            }
            putInt32(p, static_cast<qint32>(len));
            p = text + len;
            continue;
        }
        const double v = stored.num[static_cast<size_t>(d.slot)];
        if (std::isnan(v)) {
            p = putInt32(p, -1);
            continue;
        }
        switch (d.type) {
        case FieldType::Float:
            // The bits are sent as they are, so infinities need no case of their own here.
            p = putInt64(putInt32(p, 8), std::bit_cast<qint64>(v));
            break;
        case FieldType::Integer:
            p = putInt64(putInt32(p, 8), static_cast<qint64>(v));
            break;
        case FieldType::Date:
            // Julian day 2460311 (2024-01-01) is sent as 8766; days before 2000 are negative.
            p = putInt32(putInt32(p, 4), static_cast<qint32>(static_cast<qint64>(v) - kPostgresEpochJulianDay));
            break;
        case FieldType::Boolean:
            p = putInt32(p, 1);
            *p++ = v != 0 ? '\1' : '\0';
            break;
        default:
            // Even a type without a binary form takes up its place as NULL, or the row would hold
            // fewer values than its field count says.
            p = putInt32(p, -1);
        }
    }
    // Cuts off the reserved room that was not used; left in, it would be read as part of the next
    // row.
    out.resize(p - begin);
}

// The inverse of appendCopyValue, reading the server's text form. A NULL becomes an empty string
// or NaN, which the writers turn into NULL again.
void setFromColumn(const FieldDef &f, RowData &stored, const Result &r, int row, int col)
{
    if (isTextType(f.type)) {
        stored.text[static_cast<size_t>(f.slot)] = r.isNull(row, col) ? QString() : r.text(row, col);
        return;
    }
    double &slot = stored.num[static_cast<size_t>(f.slot)];
    if (r.isNull(row, col)) {
        slot = std::nan("");
        return;
    }
    const char *v = r.value(row, col);
    const int len = r.length(row, col);
    switch (f.type) {
    case FieldType::Float:
        if (qstrcmp(v, "Infinity") == 0)
            slot = HUGE_VAL;
        else if (qstrcmp(v, "-Infinity") == 0)
            slot = -HUGE_VAL;
        else
            std::from_chars(v, v + len, slot);
        return;
    case FieldType::Integer: {
        long long i = 0;
        std::from_chars(v, v + len, i);
        // Integers are held as doubles, which are exact up to 2^53 in magnitude; larger bigint
        // values may be rounded.
        slot = static_cast<double>(i);
        return;
    }
    case FieldType::Date:
        slot = static_cast<double>(QDate::fromString(QString::fromLatin1(v, len), Qt::ISODate).toJulianDay());
        return;
    case FieldType::Boolean:
        slot = v[0] == 't' ? 1 : 0;
        return;
    default:
        return;
    }
}

} // namespace Dorvo::Repo
