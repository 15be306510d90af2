// The changed-row save: where each row stands in the file last read or written, saves
// that copy the rows unchanged since, and the idle-time check of rows just read.
#include "storage/DataPacket.h"
#include "storage/DataPacketReader.h"
#include "storage/DataPacketWriter.h"
#include "storage/MappedFile.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace Dorvo {
namespace DataPacket {

using namespace detail;

namespace {

// The old file is not what the save expected: the save starts again and writes every row.
struct SpanMismatch {};

} // namespace

struct SavedFile::State {
    QString path;
    const Schema *schema = nullptr;
    FileIdentity stamp;
    // Per row id: where its bytes stand in the file, the version they were written from
    // and how they begin and end.
    struct Span {
        qint64 offset;
        qint64 length;
        quint64 version;
        RowEnds ends;
    };
    std::unordered_map<quint64, Span> spans;
    // Rows as read, in file order, not yet checked against what the writer gives them.
    // Only checked rows go into spans.
    struct Unchecked {
        std::shared_ptr<const RowData> values; // as read: a later post copies them first
        quint64 id;
        quint64 version;
        qint64 offset;
        qint64 length; // the tag without the line break after it
    };
    std::vector<Unchecked> unchecked;
    size_t nextUnchecked = 0;
    const Table *table = nullptr;
    Layout layout; // of schema, for encoding the rows checked
    std::vector<char> bytes;
    OutBuf encoded;
};

SavedFile::SavedFile() = default;
SavedFile::~SavedFile() = default;

void SavedFile::forget()
{
    state_.reset();
    known_ = {};
}

bool SavedFile::lastSaveWasPartial() const
{
    return partial_;
}

void SavedFile::save(const Table &table, const QString &path)
{
    const std::shared_ptr<Job> job = prepare(table, path);
    run(*job);
}

std::shared_ptr<SavedFile::Job> SavedFile::prepare(const Table &table, const QString &path)
{
    auto job = std::make_shared<Job>();
    job->path = path;
    job->schema = &table.schema();
    const std::vector<const Row *> rows = table.rowsInOrder();
    job->rows.reserve(rows.size());
    for (const Row *row : rows)
        job->rows.push_back({row->id, row->version, row->values});
    return job;
}

void SavedFile::run(const Job &job)
{
    try {
        saveRows(job, true);
    } catch (const SpanMismatch &) {
        saveRows(job, false);
    }
}

void SavedFile::saveRows(const Job &job, bool reuse)
{
    const Schema &schema = *job.schema;
    const QString &path = job.path;
    const QByteArray encoded = QFile::encodeName(path);
    // The bytes of the file last written, when it is still that file.
    int old = -1;
    qint64 oldSize = 0;
    if (reuse && state_ && state_->path == path && state_->schema == &schema) {
        old = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (old >= 0 && (::fstat(old, &st) != 0 || !(fileIdentity(st) == state_->stamp))) {
            ::close(old);
            old = -1;
        }
        oldSize = st.st_size;
    }
    struct Closer {
        int fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{old};
    // Rows that stood elsewhere (after an open of a file in another order, every row) are
    // copied from a mapping of the old file rather than with a read each.
    const MappedFile mapped(old, old >= 0 ? oldSize : 0);

    auto next = std::make_unique<State>();
    next->path = path;
    next->schema = &schema;
    next->spans.reserve(job.rows.size());
    bool copied = false;
    FileIdentity written;
    saveDurably(
        path,
        [&](QIODevice &device) {
            const Layout layout = layoutOf(schema);
            OutBuf out(device, size_t(1) << 20);
            OutBuf one;
            qint64 copiedBytes = 0; // bytes copied from the old file
            auto at = [&] { return out.flushed() + copiedBytes + static_cast<qint64>(out.size()); };
            out += layout.header;
            std::vector<char> buffer;
            // A run of unchanged rows that stand one after another in the old file is
            // copied in slices of about a megabyte; every row of a slice must still
            // begin and end as it was written, or the whole save starts again.
            std::vector<const State::Span *> run;
            qint64 runLength = 0;
            auto copyRun = [&] {
                if (run.empty())
                    return;
                size_t i = 0;
                while (i < run.size()) {
                    const qint64 from = run[i]->offset;
                    size_t j = i;
                    qint64 len = 0;
                    while (j < run.size() && (j == i || len + run[j]->length <= (qint64(1) << 20)))
                        len += run[j++]->length;
                    // A short run (rows that stood elsewhere, as after an open of a file in
                    // another order) joins the buffered output instead of a write of its own.
                    const bool direct = len >= (qint64(256) << 10);
                    char *bytes = nullptr;
                    if (direct) {
                        out.flush();
                        buffer.resize(static_cast<size_t>(len));
                        bytes = buffer.data();
                    } else {
                        bytes = out.room(static_cast<size_t>(len));
                    }
                    qint64 got = 0;
                    if (!direct && mapped.mapped()) {
                        if (!mapped.copy(bytes, from, static_cast<size_t>(len)))
                            throw SpanMismatch{};
                        got = len;
                    }
                    while (got < len) {
                        const ssize_t r = ::pread(old, bytes + got, static_cast<size_t>(len - got), from + got);
                        if (r < 0 && errno == EINTR)
                            continue;
                        if (r <= 0)
                            throw SpanMismatch{};
                        got += r;
                    }
                    for (size_t k = i; k < j; ++k) {
                        const State::Span &sp = *run[k];
                        if (!sp.ends.matches(bytes + (sp.offset - from), static_cast<size_t>(sp.length)))
                            throw SpanMismatch{};
                    }
                    if (direct) {
                        writeAll(device, bytes, len);
                        copiedBytes += len;
                    } else {
                        out.commit(static_cast<size_t>(len));
                    }
                    i = j;
                }
                copied = true;
                run.clear();
                runLength = 0;
            };
            for (const Job::Entry &row : job.rows) {
                if (old >= 0) {
                    auto it = state_->spans.find(row.id);
                    if (it != state_->spans.end() && it->second.version == row.version) {
                        const State::Span &s = it->second;
                        if (!run.empty() && run.back()->offset + run.back()->length != s.offset)
                            copyRun();
                        const qint64 pos = at() + runLength;
                        run.push_back(&s);
                        runLength += s.length;
                        next->spans.emplace(row.id, State::Span{pos, s.length, row.version, s.ends});
                        continue;
                    }
                }
                copyRun();
                const qint64 pos = at();
                one.clear();
                appendRow(schema, layout, *row.values, one);
                out.append(one.data(), one.size());
                next->spans.emplace(row.id, State::Span{pos, static_cast<qint64>(one.size()), row.version,
                                                         RowEnds::of(one.data(), one.size())});
            }
            copyRun();
            out.append(kTrailer.data(), kTrailer.size());
            out.flush();
        },
        &written);
    partial_ = copied;
    next->stamp = written;
    known_ = written;
    state_ = std::move(next);
}

void SavedFile::read(Table &table, const QString &path, const Progress &progress)
{
    adopt(table, readRows(table, path, progress), path);
}

void SavedFile::adopt(Table &table, LoadedRows loaded, const QString &path)
{
    state_.reset();
    known_ = {};
    partial_ = false;
    // The rows as read, in file order, before the table takes them.
    std::vector<const Row *> rows;
    rows.reserve(loaded.rows.size());
    for (const auto &r : loaded.rows)
        rows.push_back(r.get());
    table.loadRows(std::move(loaded.rows));
    table.keepOrder(loaded.orderFields, std::move(loaded.order));
    known_ = loaded.identity;
    const auto &spans = loaded.spans;
    if (rows.empty() || rows.size() != spans.size())
        return;
    auto s = std::make_unique<State>();
    s->path = path;
    s->schema = &table.schema();
    s->stamp = loaded.identity;
    s->table = &table;
    s->layout = layoutOf(table.schema());
    // Rows the reader already found to be the writer's bytes need no check.
    const bool checked = loaded.ends.size() == rows.size();
    if (checked)
        s->spans.reserve(rows.size());
    else
        s->unchecked.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!checked)
            s->unchecked.push_back({rows[i]->values, rows[i]->id, rows[i]->version, spans[i].first, spans[i].second});
        else if (loaded.ends[i])
            s->spans.emplace(rows[i]->id,
                             State::Span{spans[i].first, spans[i].second + 1, rows[i]->version, *loaded.ends[i]});
    }
    state_ = std::move(s);
}

bool SavedFile::check(const Table &table, qint64 budget)
{
    if (!state_ || state_->nextUnchecked >= state_->unchecked.size())
        return false;
    if (state_->table != &table || state_->schema != &table.schema()) {
        state_->unchecked.clear();
        return false;
    }
    return checkSlice(budget);
}

void SavedFile::checkAll(const std::atomic<bool> &stop)
{
    while (!stop.load(std::memory_order_relaxed) && checkSlice(qint64(1) << 20)) {
    }
}

bool SavedFile::checkSlice(qint64 budget)
{
    if (!state_ || state_->nextUnchecked >= state_->unchecked.size())
        return false;
    State &s = *state_;
    // Only the file read counts: anything else there and the next save writes everything.
    const int fd = ::open(QFile::encodeName(s.path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const bool same = fd >= 0 && ::fstat(fd, &st) == 0 && fileIdentity(st) == s.stamp;
    if (!same) {
        if (fd >= 0)
            ::close(fd);
        state_.reset();
        return false;
    }
    // The next rows, about `budget` bytes of them, read at once (they follow one another).
    const size_t first = s.nextUnchecked;
    size_t last = first;
    qint64 taken = 0;
    while (last < s.unchecked.size() && (last == first || taken < budget))
        taken += s.unchecked[last++].length + 1;
    const qint64 from = s.unchecked[first].offset;
    const qint64 to = s.unchecked[last - 1].offset + s.unchecked[last - 1].length + 1;
    s.bytes.resize(static_cast<size_t>(to - from));
    qint64 got = 0;
    while (got < to - from) {
        const ssize_t r = ::pread(fd, s.bytes.data() + got, static_cast<size_t>(to - from - got), from + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    ::close(fd);
    for (size_t i = first; i < last; ++i) {
        // The values as read: a row changed since has another version, which the next
        // save writes anyway.
        const State::Unchecked &u = s.unchecked[i];
        const qint64 at = u.offset - from;
        const qint64 length = u.length + 1; // with its line break, as the writer ends a row
        if (at + length > got)
            continue;
        if (const std::optional<RowEnds> ends = writtenAs(*s.schema, s.layout, *u.values, s.bytes.data() + at,
                                                           static_cast<size_t>(length), s.encoded))
            s.spans.emplace(u.id, State::Span{u.offset, length, u.version, *ends});
    }
    s.nextUnchecked = last;
    if (s.nextUnchecked < s.unchecked.size())
        return true;
    s.unchecked = {};
    s.bytes = {};
    return false;
}

} // namespace DataPacket
} // namespace Dorvo
