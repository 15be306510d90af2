/*
 * Saves a library file that several programs may write, using a three-way comparison by key. The
 * rows remembered at the last read or write are the common base; the table holds this program's
 * version and the file the other one's. saveMerged takes the lock, and if the file's identity has
 * changed it reads the file, sorts the keys by who changed them and brings the other program's
 * changes into the table. It then writes the file and calls remember, which sets the base for the
 * next save.
 */
#include "libraries/LibraryMerge.h"
#include "libraries/Libraries.h"
#include "model/Common.h"
#include "storage/DataPacket.h"
#include "storage/FileLock.h"

#include <QFile>
#include <QLockFile>

#include <cstring>
#include <set>
#include <sys/stat.h>

namespace Dorvo::LibraryFile {

namespace {

// Numbers are compared bit by bit, so a NaN equals an identical NaN, while 0.0 and -0.0 count as
// different. The sizes are compared before memcmp runs, and empty lists never reach it.
bool sameData(const RowData &a, const RowData &b)
{
    return a.text == b.text && a.num.size() == b.num.size() &&
           (a.num.empty() || std::memcmp(a.num.data(), b.num.data(), a.num.size() * sizeof(double)) == 0);
}

// A null pointer means that the key is absent. Absent on both sides is the same; absent on one
// side is a change, which is how additions and deletions are noticed.
bool sameRows(const std::vector<RowData> *a, const std::vector<RowData> *b)
{
    if (!a || !b)
        return !a && !b;
    if (a->size() != b->size())
        return false;
    for (size_t i = 0; i < a->size(); ++i)
        if (!sameData((*a)[i], (*b)[i]))
            return false;
    return true;
}

// Records sharing a key are kept together in one list, so duplicates are compared and replaced as
// a group.
std::unordered_map<QString, std::vector<RowData>> byKey(const Table &table, int key)
{
    std::unordered_map<QString, std::vector<RowData>> out;
    for (const Row *row : table.rowsInOrder(std::vector<int>{}))
        out[table.recordOf(row).asString(key)].push_back(row->stored());
    return out;
}

template <typename Map> const std::vector<RowData> *find(const Map &m, const QString &k)
{
    auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
}

// Reads the file as it now is; the identity is that of the bytes read.
void readCurrent(Table &theirs, const QString &path, FileIdentity &identity)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists()) {
            identity = {};
            return; // removed: nothing of the other program to keep
        }
        throw DorvoError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    }
    struct stat st {};
    // The identity is taken from the open handle, not from the path, so it belongs to the bytes
    // read even if the path is given a new file meanwhile.
    if (::fstat(file.handle(), &st) != 0)
        throw DorvoError(QStringLiteral("Cannot read file \"%1\".").arg(path));
    identity = fileIdentity(st);
    QByteArray bytes = file.readAll();
    DataPacket::readBuffer(theirs, bytes.data(), static_cast<size_t>(bytes.size()));
}

} // namespace

void remember(Synced &synced, const Table &table, const QString &keyField, const FileIdentity &identity)
{
    synced.identity = identity;
    synced.rows = byKey(table, table.schema().require(keyField));
}

void saveMerged(Table &table, const QString &path, const QString &keyField, const QString &recordWord,
                Synced &synced, bool &merging)
{
    // Saves of this library by other programs wait until this one is written.
    QLockFile lock(FileLock::lockFilePath(path));
    // Zero turns off expiry by age, so a long save elsewhere is not mistaken for an abandoned
    // lock. The wait below lasts at most ten seconds.
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(10000);
    (void)locked; // a folder without room for a lock file still saves
    const int key = table.schema().require(keyField);
    QStringList both;
    // Without a known identity there is no base to compare with, and with an unchanged one there
    // is nothing to merge; both go straight to the write.
    if (synced.identity.exists() && !(fileIdentity(path) == synced.identity)) {
        Table theirs(table.schema());
        theirs.createDataSet();
        FileIdentity readAs;
        readCurrent(theirs, path, readAs);
        const auto mine = byKey(table, key);
        const auto other = byKey(theirs, key);
        std::set<QString> keys;
        using Rows = std::unordered_map<QString, std::vector<RowData>>;
        // The base's keys belong in the union too: a key deleted on both sides is found only
        // there, and then needs no action.
        for (const Rows *m : {&mine, &other, const_cast<const Rows *>(&synced.rows)})
            for (const auto &kv : *m)
                keys.insert(kv.first);
        std::vector<QString> takeTheirs;
        for (const QString &k : keys) {
            const auto *m = find(mine, k), *o = find(other, k), *b = find(synced.rows, k);
            // With base A: mine A and theirs B takes theirs; mine B and theirs A keeps mine; B on
            // both sides needs nothing; mine B and theirs C is a conflict that keeps mine and is
            // reported.
            if (sameRows(m, b) && !sameRows(m, o))
                takeTheirs.push_back(k); // only the other program changed it
            else if (!sameRows(m, b) && !sameRows(o, b) && !sameRows(m, o))
                both << k;
        }
        if (!takeTheirs.empty()) {
            // Set before the first change, because the store would otherwise answer each post and
            // delete below with a save of its own.
            merging = true;
            const QString current = table.recordCount() > 0 ? table.asString(key) : QString();
            const bool filtered = table.filtered();
            table.disableControls();
            try {
                // With the filter on, locate could miss hidden records of a key and leave them
                // beside their replacements.
                table.setFiltered(false);
                for (const QString &k : takeTheirs) {
                    // The key's old records go first, then the other program's are appended. If it
                    // deleted the key, none follow and the deletion stands.
                    while (table.locate({keyField}, {k}))
                        table.deleteRecord();
                    for (const Row *row : theirs.rowsInOrder(std::vector<int>{})) {
                        const Record rec = theirs.recordOf(row);
                        if (rec.asString(key) != k)
                            continue;
                        table.append();
                        copyStoredFields(rec, table);
                        table.post();
                    }
                }
            } catch (...) {
                // The table's state is put back before the error goes on. The file has not been
                // written and the base is unchanged, so the next save finds the same difference
                // again.
                if (table.editing())
                    table.cancel();
                table.setFiltered(filtered);
                table.enableControls();
                merging = false;
                throw;
            }
            // The filter comes back before the search, so the record chosen is one the user can
            // see. The old position is found by key, since its row may have been deleted and
            // appended anew.
            table.setFiltered(filtered);
            if (current.isEmpty() || !table.locate({keyField}, {current}))
                table.first();
            table.enableControls();
            merging = false;
        }
    }
    FileIdentity written;
    saveDurably(path, [&table](QIODevice &file) { DataPacket::write(table, file); }, &written);
    // Remembering the identity just written keeps the next save from taking this program's own
    // write for a foreign change.
    remember(synced, table, keyField, written);
    if (!both.isEmpty())
        throw DorvoError(QStringLiteral("Another program changed the library file ") + path +
                         QStringLiteral(" while this one had it open. Its changes were added, except to these ") +
                         recordWord + QStringLiteral(", which both programs changed; they are saved as changed "
                                                     "here: ") +
                         both.join(QStringLiteral(", ")) + u'.');
}

} // namespace Dorvo::LibraryFile
