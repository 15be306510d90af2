// The repository's tables: versioned migrations, the roles and grants, and how the
// stored fields of a test record map onto typed columns.
#pragma once

#include "model/Table.h"
#include "repository/Connection.h"

#include <QString>
#include <optional>
#include <vector>

namespace Dorvo::Repo {

// The schema version this program writes and reads.
constexpr int kSchemaVersion = 4;

// The group roles repo init creates: inspectors publish and sign, viewers only read.
inline const QString kInspectorRole = QStringLiteral("dorvo_inspector");
inline const QString kViewerRole = QStringLiteral("dorvo_viewer");

// Creates or upgrades the schema up to `target` in one transaction and (re)applies the
// grants; returns the version found before. Running it again changes nothing.
int migrate(Connection &db, int target = kSchemaVersion);

// The repository's identity and version; throws RepositoryError when the schema is
// missing, older or newer than this program's.
struct RepositoryInfo {
    QString id;
    int version = 0;
};
RepositoryInfo checkSchema(Connection &db);

// The counties whose tests' lines have partitions of their own (1 to this); the lines
// of other counties and of walls without one share the last.
constexpr int kLineCounties = 58;
// Where a test's line is kept: a number per county and conclusion (OK, NG, WARNING,
// anything else), -1 without a county. The repository's dorvo.line_bucket is the same
// rule, and refuses a line filed under another number.
int lineBucket(std::optional<int> county, QByteArrayView conclusion);

// The stored fields of the test schema, in field order, as columns of the revision table.
struct Columns {
    const Schema *schema = nullptr;
    std::vector<int> fields;
    // "r."-prefixed quoted column names joined by commas (select lists), and plain.
    QString list(const QString &prefix = {}) const;
};
Columns columnsOf(const Schema &schema);

// One stored field's value as COPY text (\N when empty).
void appendCopyValue(QByteArray &row, const FieldDef &f, const RowData &stored);
// The binary COPY form: the head of the data, a row's field count, one stored field's
// value (NULL when empty), other values, and the end of the data. Numbers go as the
// server keeps them, so neither side turns them into text.
void appendBinaryCopyHead(QByteArray &out);
void appendBinaryFieldCount(QByteArray &out, int fields);
// The values of those stored fields, each as COPY's binary form has it.
void appendBinaryValues(QByteArray &out, const Schema &schema, const std::vector<int> &fields, const RowData &stored);
void appendBinaryNull(QByteArray &out);
void appendBinaryText(QByteArray &out, QByteArrayView utf8);
void appendBinaryInt64(QByteArray &out, qint64 v);
void appendBinaryInt32(QByteArray &out, qint32 v);
void appendBinaryCopyEnd(QByteArray &out);
// Sets one stored field from the server's text form of its column.
void setFromColumn(const FieldDef &f, RowData &stored, const Result &r, int row, int col);

} // namespace Dorvo::Repo
