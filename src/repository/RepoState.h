// What this computer knows of the repository: for each data file, the repository it was
// last published to or pulled from and, for each test, the revision and content hash the
// file's copy is based on, with that revision's signatures. Kept in the user data folder,
// never inside the data file.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace Dorvo::Repo {

struct Signature {
    QString role, signer, at;
    bool operator==(const Signature &) const = default;
};

struct Base {
    int revision = 0;
    QString hash; // full SHA-256 hex of the stored fields' canonical form
    std::vector<Signature> signatures;
    bool changedAfterSigning = false;
    bool operator==(const Base &) const = default;
};

// Key of a test: ProjectShortName, WallID, TestID joined by a unit separator.
QString testKey(const QString &project, const QString &wall, const QString &test);

struct FileState {
    QString repository; // id of the repository the bases belong to
    QString server;     // where it was, for the reader (no password)
    QHash<QString, Base> tests;
};

// repository.json in the user data folder.
QString stateFilePath();
// The state of a data file; empty when none is kept.
FileState loadFileState(const QString &dataFile);
// Whether the state file keeps bases of the data file in that repository, judged from
// its text alone without reading it whole (false when that cannot be told so).
bool stateNamesFile(const QString &dataFile, const QString &repository);
// Replaces the state of a data file. Throws DorvoError when it cannot be written.
void storeFileState(const QString &dataFile, const FileState &state);

} // namespace Dorvo::Repo

namespace Dorvo {
class Schema;
struct RowData;
}

namespace Dorvo::Repo {

// The report's lines about a test of a data file: the revision it was pulled or published
// as, its content hash and that revision's signatures, or that it changed since. None for
// a test the repository never saw from this file.
class ReportLines {
public:
    explicit ReportLines(const QString &dataFile);
    QStringList operator()(const Schema &schema, const RowData &stored) const;

private:
    FileState state_;
};

} // namespace Dorvo::Repo
