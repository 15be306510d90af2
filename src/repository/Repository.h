// The department repository: publish a data file's tests, pull the current revisions,
// list a test's history, query across every inspector's tests, sign a revision.
#pragma once

#include "model/Table.h"
#include "repository/Connection.h"
#include "repository/ContentHash.h"
#include "repository/RepoState.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Dorvo::Repo {

struct TestId {
    QString project, wall, test;
};

// A test changed in the repository since the file's copy was published or pulled.
struct Conflict {
    TestId id;
    int revision = 0;
    QString author, at;
};

struct PublishResult {
    int published = 0; // new revisions written
    int unchanged = 0;
    std::vector<Conflict> conflicts; // nothing was written when there are any (without force)
    // Set when the publish was committed but the state file could not be written: the
    // next publish of the file then sees the tests it changed as conflicts.
    QString stateError;
};

using Progress = std::function<void(qint64 done, qint64 total)>;

// Publishes every test of the table (placeholder records are not tests) as one
// transaction: a test whose stored fields differ from its current revision gets a new
// revision, others are left alone. The table's calculation pass gives the conclusion.
// dataFile names the file whose bases the state file keeps; they are updated only after
// the commit. Throws RepositoryError (nothing written) on any failure; progress may throw
// to abandon the publish.
PublishResult publish(Connection &db, const Table &table, const QString &dataFile, bool force,
                      const Progress &progress = {});

// The records of a data file, in file order: hands each to take, and calls restart when
// those handed so far are to be forgotten (they are all handed again). A publish reads
// them twice: for the hashes, then for the tests that changed.
using RecordReader =
    std::function<void(const std::function<void(const Row &)> &take, const std::function<void()> &restart)>;
// The same for records read from elsewhere; table gives their schema and calculation. A
// second reading that differs from the first throws DorvoError (nothing written).
PublishResult publish(Connection &db, const Table &table, const RecordReader &records, const QString &dataFile,
                      bool force, const Progress &progress = {});

struct PullResult {
    int tests = 0;
    FileState state; // the bases of the pulled tests
};
// Replaces the table's records with the current revisions (all, or one project's or
// one wall's), in ProjectShortName, WallID, TestID order.
PullResult pull(Connection &db, Table &into, const std::optional<QString> &project, const std::optional<QString> &wall);

struct FieldChange {
    QString field, before, after; // empty text: no value
};
struct RevisionInfo {
    int revision = 0;
    QString author, at, hash;
    std::vector<FieldChange> changes; // against the revision before
    std::vector<Signature> signatures;
};
struct TestHistory {
    TestId id;
    std::vector<RevisionInfo> revisions;
    bool changedAfterSigning = false;
};
// Every test with that wall and test (and project, when given), oldest revision first.
std::vector<TestHistory> history(Connection &db, const QString &wall, const QString &test,
                                 const std::optional<QString> &project);

// Signs the current revision of the one test that matches as the connection's login.
// Throws RepositoryError when no test or more than one matches, or the role is unknown.
struct SignResult {
    TestId id;
    int revision = 0;
    Signature signature;
};
// With expectedHash, a current revision with other content is refused (the copy at hand
// is not what would be signed).
SignResult sign(Connection &db, const QString &wall, const QString &test, const std::optional<QString> &project,
                const QString &role, const std::optional<QString> &expectedHash = std::nullopt);

struct QueryFilter {
    std::optional<int> county;
    std::optional<QString> result;
    std::optional<QDate> from, to;
};
// Hands the line of the CSV export (UTF-8, without its line end) and the conclusion
// (UTF-8) of each current revision that matches to take, ordered as the export orders
// its lines.
void query(Connection &db, const Schema &schema, const QueryFilter &filter,
           const std::function<void(QByteArrayView csvLine, QByteArrayView conclusion)> &take);

} // namespace Dorvo::Repo
