// Two programs sharing one library file: a save finds the file changed by another
// program since this one read or wrote it, reads it again and merges by key (the
// sheet's CalibrationID, the schedule's Name), so that neither program's sheets are
// lost. While one program saves, the library's lock file keeps others waiting.
#pragma once

#include "model/Table.h"
#include "storage/DurableSave.h"

#include <QString>
#include <unordered_map>
#include <vector>

namespace Dorvo::LibraryFile {

// The library as this program last read or wrote it.
struct Synced {
    FileIdentity identity; // none: nothing known, the next save writes what it has
    std::unordered_map<QString, std::vector<RowData>> rows; // by key, in file order
};

// Remembers the table as it now stands in the file with the given identity.
void remember(Synced &synced, const Table &table, const QString &keyField, const FileIdentity &identity);

// Writes the library to path durably. When the file changed since synced, it is read
// again first and merged into the table: records of a key only the other program
// changed (added, edited, deleted) take its version, records of a key only this one
// changed keep this one's. A key both changed keeps this program's records, and the
// save then throws DorvoError naming them (after the file is written) so that it is
// not silent. merging is true while the table is changed by the merge (its posts must
// not save). Throws DorvoError when the file cannot be read or written.
void saveMerged(Table &table, const QString &path, const QString &keyField, const QString &recordWord,
                Synced &synced, bool &merging);

} // namespace Dorvo::LibraryFile
