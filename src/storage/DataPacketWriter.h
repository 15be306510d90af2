// What the writer, the changed-row save and the reader share inside the storage layer:
// the output buffer, the fixed parts of a packet of one schema and a row's encoding.
#pragma once

#include "model/Table.h"
#include "storage/DataPacket.h"
#include "storage/DurableSave.h"

#include <QIODevice>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dorvo {
namespace DataPacket {
namespace detail {

// Output buffer without zero-filling or per-character capacity checks. With a device
// it drains into the device whenever it fills, so it stays small and hot in the
// cache; without one it grows to hold everything.
class OutBuf {
public:
    OutBuf() = default;
    explicit OutBuf(QIODevice &device, size_t chunk) : device_(&device) { reserve(chunk); }
    OutBuf(const OutBuf &) = delete;
    OutBuf &operator=(const OutBuf &) = delete;
    ~OutBuf() { std::free(p_); }
    void reserve(size_t c)
    {
        if (c <= cap_)
            return;
        char *q = static_cast<char *>(std::realloc(p_, c));
        if (!q)
            throw std::bad_alloc();
        p_ = q;
        cap_ = c;
    }
    // Room for `extra` more bytes; write through the pointer, then commit().
    char *room(size_t extra)
    {
        if (n_ + extra > cap_) {
            if (device_)
                flush();
            if (n_ + extra > cap_)
                reserve(std::max(cap_ * 2, n_ + extra));
        }
        return p_ + n_;
    }
    // Writes what the buffer holds to the device; throws WriteFailed.
    void flush()
    {
        writeAll(*device_, p_, static_cast<qint64>(n_));
        flushed_ += static_cast<qint64>(n_);
        n_ = 0;
    }
    // Bytes handed to the device so far.
    qint64 flushed() const { return flushed_; }
    void commit(size_t k) { n_ += k; }
    void append(const char *s, size_t len)
    {
        std::memcpy(room(len), s, len);
        n_ += len;
    }
    OutBuf &operator+=(char c)
    {
        *room(1) = c;
        ++n_;
        return *this;
    }
    OutBuf &operator+=(const char *s)
    {
        append(s, std::strlen(s));
        return *this;
    }
    OutBuf &operator+=(const std::string &s)
    {
        append(s.data(), s.size());
        return *this;
    }
    const char *data() const { return p_; }
    size_t size() const { return n_; }
    void clear() { n_ = 0; }

private:
    char *p_ = nullptr;
    size_t n_ = 0, cap_ = 0;
    qint64 flushed_ = 0;
    QIODevice *device_ = nullptr;
};

// The fixed parts of a packet of one schema: everything up to the first row, and the
// opening of each field's attribute.
struct Layout {
    std::string header;
    std::vector<std::string> attrNames;
};

Layout layoutOf(const Schema &schema);

inline constexpr std::string_view kTrailer = "</ROWDATA></DATAPACKET>\n";

// One row as the packet holds it, with the line break after it.
void appendRow(const Schema &schema, const Layout &layout, const RowData &row, OutBuf &out);

// The ends of the length bytes at p when they are what appendRow gives row (a save may
// then copy them from the file), nothing when not; encoded is scratch.
std::optional<RowEnds> writtenAs(const Schema &schema, const Layout &layout, const RowData &row, const char *p,
                                 size_t length, OutBuf &encoded);

} // namespace detail
} // namespace DataPacket
} // namespace Dorvo
