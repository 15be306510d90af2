// The data-packet file form shared by the data file, the working copy and the library files.
#pragma once

#include "model/Table.h"
#include "storage/DurableSave.h"

#include <QIODevice>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dorvo {

namespace DataPacket {

// Serialises every record of the table (current order, filter ignored).
std::string write(const Table &table);
// Writes the packet into a device; throws WriteFailed when the device refuses bytes.
void write(const Table &table, QIODevice &device);
// Saves the table to path durably (see saveDurably). Throws DorvoError on failure.
void writeFile(const Table &table, const QString &path);

// Writes a packet one row at a time, for rows that never sit in a table together.
class RowWriter {
public:
    // Writes the head of the packet; throws WriteFailed.
    RowWriter(const Schema &schema, QIODevice &device);
    ~RowWriter();
    void add(const Row &row);
    // Writes the end of the packet and everything still buffered.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Hears (bytes read, file size) while a file is read. It may throw to stop the read.
using Progress = std::function<void(qint64 done, qint64 total)>;

// The first and last bytes of a row as written: a span of the old file is copied only
// when its bytes still begin and end so.
struct RowEnds {
    static constexpr size_t kSize = 24;
    std::array<char, kSize> head{}, tail{};
    static RowEnds of(const char *p, size_t len)
    {
        RowEnds e;
        const size_t n = std::min(len, kSize);
        std::memcpy(e.head.data(), p, n);
        std::memcpy(e.tail.data(), p + len - n, n);
        return e;
    }
    bool matches(const char *p, size_t len) const
    {
        const size_t n = std::min(len, kSize);
        return std::memcmp(head.data(), p, n) == 0 && std::memcmp(tail.data(), p + len - n, n) == 0;
    }
};

// A file's records read apart from any table, with where each row's tag stands in the file
// (offset, length; empty when the file was not read row by row) and the file's identity.
struct LoadedRows {
    std::vector<std::unique_ptr<Row>> rows;
    std::vector<std::pair<qint64, qint64>> spans;
    // Per row, when the reader checked them already: the ends of a row whose bytes (with
    // the line break after the tag) are what the writer gives it, nothing for one that is
    // not. Empty when the rows are yet to be checked.
    std::vector<std::optional<RowEnds>> ends;
    FileIdentity identity;
    // The rows in the table's order by orderFields, when the reader sorted them (empty when not).
    std::vector<int> orderFields;
    std::vector<const Row *> order;
};
// Reads a file as readFile does, but touches nothing of the table except its schema, so
// it may run on another thread while the table is in use; SavedFile::adopt hands the
// records to the table.
LoadedRows readRows(const Table &table, const QString &path, const Progress &progress = {});

// Saves a table again and again to one file. The bytes of rows that did not change
// since the last save are taken from the file as it stands, so a save after one post
// writes one row; the result is byte for byte what writeFile gives. A save that knows
// nothing of the file (the first to a path not read by read(), or after the file was
// changed by someone else) writes everything.
class SavedFile {
public:
    SavedFile();
    ~SavedFile();
    // Throws DorvoError as writeFile does; the file then stays as it was.
    void save(const Table &table, const QString &path);

    // The same save in two halves, so that the writing can run on another thread:
    // prepare takes the records as they stand (in the table's order, sharing their
    // values) on the table's thread; run writes them and throws as save does. Nothing
    // else may use this SavedFile while run works.
    struct Job {
        struct Entry {
            quint64 id;
            quint64 version;
            std::shared_ptr<const RowData> values;
        };
        QString path;
        const Schema *schema = nullptr;
        std::vector<Entry> rows;
    };
    static std::shared_ptr<Job> prepare(const Table &table, const QString &path);
    void run(const Job &job);
    // The next save writes everything.
    void forget();
    // Whether the last save took any row from the file it replaced.
    bool lastSaveWasPartial() const;
    // The file last read or written, as it was then (none before either or after forget):
    // another identity at the path means another program replaced the file since.
    FileIdentity known() const { return known_; }

    // Reads the file as readFile does and keeps where each row stands in it. Those rows
    // are not yet known to be the writer's bytes: check looks at them a slice at a
    // time (the caller spends idle time on it), and the next save takes the rows found
    // alike from the file and writes the others.
    void read(Table &table, const QString &path, const Progress &progress = {});
    // The same in two halves: the table takes records readRows gave for path.
    void adopt(Table &table, LoadedRows loaded, const QString &path);
    // Checks the next rows read, about `budget` bytes of them; true while rows remain.
    // A row changed since the read is left to the next save.
    bool check(const Table &table, qint64 budget);
    // Checks every row read, unless stop is set first; like run, on any thread.
    void checkAll(const std::atomic<bool> &stop);

private:
    // reuse: rows unchanged since the last save may be copied from the file.
    void saveRows(const Job &job, bool reuse);
    bool checkSlice(qint64 budget);

    struct State;
    std::unique_ptr<State> state_;
    FileIdentity known_;
    bool partial_ = false;
};

// Parses a packet held in memory and replaces the table's records. Throws DorvoError
// (with a short reason) when the text is not a packet of this table; the table is
// then unchanged. The buffer may be modified in place.
void readBuffer(Table &table, char *data, size_t size);
// Reads a file; throws DorvoError when it cannot be read as a packet of this table.
// Rows are read one at a time, so little more than the table itself is held; progress
// hears (bytes read, file size) every megabyte or so.
void readFile(Table &table, const QString &path, const Progress &progress = {});
// Hands each record of a file to take, in file order, without keeping them: take must
// copy what it needs. A file that cannot be read throws DorvoError before any record
// is handed on. The records belong to no table; table gives their schema and calculation.
void forEachRow(const Table &table, const QString &path, const std::function<void(const Row &)> &take);
// As forEachRow, reading the text once: records are handed on as they are read, before
// the rest of the file is known to be readable. When a later part sends the reader back
// to read the text whole, restart is called and every record is handed on again from
// the first. For callers that can drop what they were given (a transaction not yet
// committed); one that cannot uses forEachRow.
void forEachRowOnce(const Table &table, const QString &path, const std::function<void(const Row &)> &take,
                    const std::function<void()> &restart);

// A file's records read again one at a time by where their tags stand, for a caller that
// walks the records in an order of its own more than once without keeping them. The file
// stays open from the scan to the last read, so a save that replaces it meanwhile (a new
// file renamed over it) changes nothing that is read here.
class RowsAt {
public:
    // Opens path; throws DorvoError when it cannot.
    RowsAt(const Table &table, const QString &path);
    ~RowsAt();
    RowsAt(const RowsAt &) = delete;
    RowsAt &operator=(const RowsAt &) = delete;

    // Hands each record to take in file order with where its tag stands (offset, length),
    // when the file is in the plain form every writer produces and readFile would take
    // every row. False when it is not: records already handed on are then to be dropped,
    // and the caller reads the file whole, which gives a refusal its reason.
    bool scan(const std::function<void(const Row &, qint64 offset, qint64 length)> &take);
    // The record whose tag scan found at offset; it holds until the next call. Throws
    // DorvoError when the bytes there no longer read as a record.
    const Row &read(qint64 offset, qint64 length);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The two ways readBuffer reads, apart, so they can be checked against each other: the
// row-at-a-time reader of the plain form (false, table unchanged, when the text is not
// in that form or would be refused) and the whole-tree reader.
bool readPlainBuffer(Table &table, const char *data, size_t size);
void readTreeBuffer(Table &table, char *data, size_t size);
// The row-at-a-time reader as a big file's open runs it: the rows cut into slices of
// about sliceBytes, read by that many worker threads. False as readPlainBuffer.
bool readSlicedBuffer(Table &table, const char *data, size_t size, size_t sliceBytes, int workers);

// fieldtype attribute text of a field type.
const char *fieldTypeName(FieldType t);

// A record's stored fields in a canonical form: one line for every field that holds a
// value, in the packet's field order: the name, a tab, the fieldtype, a tab, the value as
// the packet's attribute holds it, a line feed. It depends on nothing but the record.
std::string canonicalFields(const Schema &schema, const RowData &stored);

namespace detail {
class OutBuf;
}
// The canonical form of many records through one buffer: each view holds until the next call.
class CanonicalFields {
public:
    CanonicalFields();
    ~CanonicalFields();
    CanonicalFields(const CanonicalFields &) = delete;
    CanonicalFields &operator=(const CanonicalFields &) = delete;
    std::string_view operator()(const Schema &schema, const RowData &stored);

private:
    std::unique_ptr<detail::OutBuf> buf_;
    const Schema *schema_ = nullptr;
    std::vector<std::string> heads_;
};

} // namespace DataPacket

} // namespace Dorvo
