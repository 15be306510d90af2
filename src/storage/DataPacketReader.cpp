// The reader: the plain form a row at a time, anything else as a whole tree that gives
// every refusal its reason, into a table or handed on row by row.
#include "storage/DataPacket.h"
#include "storage/DataPacketReader.h"
#include "storage/DataPacketWriter.h"
#include "model/Common.h"

#include <QDate>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <memory_resource>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <pugixml.hpp>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace Dorvo {
namespace DataPacket {

using detail::Layout;
using detail::layoutOf;
using detail::OutBuf;
using detail::writtenAs;

namespace {

[[noreturn]] void fail(const char *why)
{
    throw DorvoError(QString::fromLatin1(why));
}

bool parseDoubleText(const char *s, size_t len, double &out)
{
    // Leading/trailing blanks are tolerated; anything else must be the number.
    while (len && (*s == ' ' || *s == '\t')) {
        ++s;
        --len;
    }
    while (len && (s[len - 1] == ' ' || s[len - 1] == '\t'))
        --len;
    if (len && *s == '+') {
        ++s;
        --len;
    }
    if (!len)
        return false;
    auto r = std::from_chars(s, s + len, out);
    return r.ec == std::errc() && r.ptr == s + len && std::isfinite(out);
}

bool parseIntText(const char *s, size_t len, int &out)
{
    if (len && *s == '+') {
        ++s;
        --len;
    }
    if (!len)
        return false;
    auto r = std::from_chars(s, s + len, out);
    return r.ec == std::errc() && r.ptr == s + len;
}

bool parseDateText(const char *s, size_t len, double &julian)
{
    if (len != 8)
        return false;
    int y = 0, m = 0, d = 0;
    for (size_t i = 0; i < 8; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    m = (s[4] - '0') * 10 + (s[5] - '0');
    d = (s[6] - '0') * 10 + (s[7] - '0');
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    julian = static_cast<double>(date.toJulianDay());
    return true;
}

QString textValue(const char *s, size_t len)
{
    // The whole text, also beyond the field's size: a cut could make two test IDs one.
    QString v = QString::fromUtf8(s, static_cast<qsizetype>(len));
    // What is read must be what the next save writes: the writer puts a blank for a
    // control character XML cannot hold, and U+FFFD for half a surrogate pair.
    const char16_t *p = reinterpret_cast<const char16_t *>(v.constData());
    const qsizetype n = v.size();
    qsizetype i = 0;
    while (i < n && p[i] >= 0x20 && !QChar::isSurrogate(p[i]))
        ++i;
    if (i == n)
        return v;
    char16_t *q = reinterpret_cast<char16_t *>(v.data());
    for (; i < n; ++i) {
        const char16_t c = q[i];
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r')
                q[i] = u' ';
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(q[i + 1])) {
            ++i;
        } else if (QChar::isSurrogate(c)) {
            q[i] = 0xFFFD;
        }
    }
    return v;
}

const unsigned kParseOptions = pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute;

// The table's stored fields and how a row's attribute names find them.
struct Binding {
    const Schema &schema;
    const std::vector<int> &stored;
    std::vector<std::string> names;
    std::unordered_map<std::string_view, size_t> byName;
    // Per field, the text values met so far: most texts repeat over the file (projects,
    // walls, people, equipment, schedules), and a repeat shares the string met first.
    // The row before is looked at first, since it is the likeliest match.
    struct Last {
        std::string raw;
        QString text;
    };
    std::vector<Last> last;
    struct RawHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The maps live in blocks of their own: freed between the rows' texts, their nodes
    // would leave holes that keep a reread file's pages (and the next one's) in memory.
    std::pmr::monotonic_buffer_resource pool{size_t(64) << 10};
    std::vector<std::pmr::unordered_map<std::pmr::string, QString, RawHash, std::equal_to<>>> seen;
    // The number of the row being converted (from 1), and per field the row that last set it.
    quint64 row = 0;
    std::vector<quint64> setInRow;
    // Attribute names of the row that the table does not know.
    std::vector<const char *> unknown;
    // The values of the row read straight from its bytes (field, where, how long), and per
    // field the row that last gave one.
    struct Taken {
        size_t k;
        const char *v;
        size_t len;
    };
    std::vector<Taken> taken;
    quint64 plainRow = 0;
    std::vector<quint64> takenInRow;

    explicit Binding(const Schema &s)
        : schema(s), stored(s.storedFields()), last(stored.size()), setInRow(stored.size(), 0),
          takenInRow(stored.size(), 0)
    {
        taken.reserve(stored.size());
        seen.reserve(stored.size());
        for (size_t k = 0; k < stored.size(); ++k)
            seen.emplace_back(0, RawHash{}, std::equal_to<>{}, &pool);
        names.reserve(stored.size());
        for (int fi : stored)
            names.push_back(schema.field(fi).name.toStdString());
        for (size_t k = 0; k < names.size(); ++k)
            byName.emplace(names[k], k);
    }
};

// Values longer than this are not kept for sharing: memos are seldom repeated.
constexpr size_t kMaxShared = 256;
// A field keeps at most this many values for sharing: one that never repeats (a
// station, a comment) costs no more than that.
constexpr size_t kMaxSeen = 4096;

[[noreturn]] void failTwice(const QString &where, const char *name)
{
    throw DorvoError(QStringLiteral("%1 has the attribute '%2' twice.").arg(where, QString::fromUtf8(name)));
}

// XML allows a name once per element, but the parser does not check it: the value
// taken would be one of two without a word. The rows are checked as they are converted;
// the walk has no recursion, since nesting may be deep.
void checkAttributesOnce(const pugi::xml_node &root)
{
    pugi::xml_node n = root;
    while (n) {
        const bool row = std::strcmp(n.name(), "ROW") == 0 && std::strcmp(n.parent().name(), "ROWDATA") == 0;
        if (n.type() == pugi::node_element && !row && n.first_attribute()) {
            std::unordered_set<std::string_view> seen;
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                if (!seen.insert(a.name()).second)
                    failTwice(QStringLiteral("Element ") + QString::fromUtf8(n.name()), a.name());
        }
        if (!row && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling())
            n = n.parent();
        if (n == root)
            break;
        n = n.next_sibling();
    }
}

// The field list of the file against the table's: binding is by name, fields the table
// does not know are ignored.
void checkFields(const Schema &schema, const pugi::xml_node &doc)
{
    const pugi::xml_node root = doc.child("DATAPACKET");
    if (!root)
        fail("The file is not a data packet.");
    checkAttributesOnce(root);
    const pugi::xml_node fields = root.child("METADATA").child("FIELDS");
    if (!fields)
        fail("The data packet has no field list.");
    QHash<QString, std::pair<QString, QString>> fileFields; // name -> (fieldtype, SUBTYPE)
    for (pugi::xml_node f = fields.child("FIELD"); f; f = f.next_sibling("FIELD"))
        fileFields.insert(QString::fromUtf8(f.attribute("attrname").value()),
                          {QString::fromUtf8(f.attribute("fieldtype").value()),
                           QString::fromUtf8(f.attribute("SUBTYPE").value())});
    for (int fi : schema.storedFields()) {
        const FieldDef &f = schema.field(fi);
        auto it = fileFields.constFind(f.name);
        if (it == fileFields.constEnd())
            throw DorvoError(QStringLiteral("Field '%1' is missing.").arg(f.name));
        if (it->first != QLatin1String(fieldTypeName(f.type)))
            throw DorvoError(QStringLiteral("Field '%1' has type '%2', not '%3'.")
                                 .arg(f.name, it->first, QLatin1String(fieldTypeName(f.type))));
    }
}

// One value of a row's field k (of the binding's stored fields), as it stands in the
// text once parsed: len bytes at v, with no NUL among them.
void convertValue(Binding &b, size_t k, const char *v, size_t len, Row &row)
{
    const FieldDef &f = b.schema.field(b.stored[k]);
    if (isTextType(f.type)) {
        QString &slot = row.values->text[static_cast<size_t>(f.slot)];
        Binding::Last &last = b.last[k];
        if (len > 0 && len == last.raw.size() && std::memcmp(v, last.raw.data(), len) == 0) {
            slot = last.text;
        } else if (len > kMaxShared) {
            slot = textValue(v, len);
        } else {
            auto &values = b.seen[k];
            const std::string_view raw(v, len);
            if (auto it = values.find(raw); it != values.end()) {
                slot = it->second;
            } else {
                slot = textValue(v, len);
                if (values.size() < kMaxSeen)
                    values.emplace(raw, slot);
            }
            last.raw.assign(v, len);
            last.text = slot;
        }
        return;
    }
    const std::string_view raw(v, len);
    double x = 0;
    bool ok = false;
    switch (f.type) {
    case FieldType::Float:
        ok = parseDoubleText(v, len, x);
        break;
    case FieldType::Integer: {
        int i = 0;
        ok = parseIntText(v, len, i);
        x = i;
        break;
    }
    case FieldType::Date:
        ok = parseDateText(v, len, x);
        break;
    case FieldType::Boolean:
        if (raw == "TRUE" || raw == "true") {
            x = 1;
            ok = true;
        } else if (raw == "FALSE" || raw == "false") {
            x = 0;
            ok = true;
        }
        break;
    default:
        break;
    }
    if (!ok) {
        const char *kind = f.type == FieldType::Date      ? "a date"
                           : f.type == FieldType::Boolean ? "TRUE or FALSE"
                           : f.type == FieldType::Integer ? "a whole number"
                                                          : "a number";
        // A long value is cut so the message stays readable.
        QString shown = QString::fromUtf8(v, static_cast<qsizetype>(std::min<size_t>(len, 60)));
        if (len > 60)
            shown += QStringLiteral("...");
        throw DorvoError(QStringLiteral("Value \"%1\" of field '%2' is not %3.")
                             .arg(shown, f.name, QLatin1String(kind)));
    }
    row.values->num[static_cast<size_t>(f.slot)] = x;
}

// One ROW element into a row's stored values.
void convertRow(Binding &b, const pugi::xml_node &rn, Row &row)
{
    size_t guess = 0;
    const quint64 number = ++b.row;
    b.unknown.clear();
    const auto twice = [&](const char *name) { failTwice(QStringLiteral("Row %1").arg(number), name); };
    // Rows normally list the fields in field order: check the next expected name
    // before looking the name up.
    for (pugi::xml_attribute a = rn.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        size_t k;
        if (guess < b.names.size() && std::strcmp(name, b.names[guess].c_str()) == 0) {
            k = guess;
        } else {
            auto it = b.byName.find(std::string_view(name));
            if (it == b.byName.end()) {
                for (const char *other : b.unknown)
                    if (std::strcmp(other, name) == 0)
                        twice(name);
                b.unknown.push_back(name);
                continue;
            }
            k = it->second;
        }
        if (b.setInRow[k] == number)
            twice(name);
        b.setInRow[k] = number;
        guess = k + 1;
        convertValue(b, k, a.value(), std::strlen(a.value()), row);
    }
}

// Whether n bytes at p hold none that a value of the plain form never holds as it stands
// (a reference, a line break or tab, any control character, a '<'); ascii tells whether
// they are all below 0x80.
bool plainValueBytes(const char *p, size_t n, bool &ascii)
{
    size_t i = 0;
    unsigned high = 0;
#ifdef __SSE2__
    const __m128i below = _mm_set1_epi8(0x1F), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<');
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(c, below), c); // c <= 0x1F
        const __m128i bad = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(c, amp), _mm_cmpeq_epi8(c, lt)));
        if (_mm_movemask_epi8(bad))
            return false;
        high |= static_cast<unsigned>(_mm_movemask_epi8(c));
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || c == '&' || c == '<')
            return false;
        high |= c & 0x80;
    }
    ascii = high == 0;
    return true;
}

// A row as the writer writes it, taken straight from the bytes at p (avail of them,
// "<ROW" first): ` Name="value"` for fields the table knows, each once, then "/>", no
// value holding anything the parser would read otherwise. The values go to b.taken and
// the row's length is returned; 0 for anything else (or a row beyond avail), which the
// parser then reads. Nothing is converted yet.
size_t takePlainRow(Binding &b, const char *p, size_t avail)
{
    const quint64 pass = ++b.plainRow;
    b.taken.clear();
    size_t i = 4, guess = 0;
    for (;;) {
        if (i + 1 >= avail)
            return 0;
        if (p[i] == '/')
            return p[i + 1] == '>' ? i + 2 : 0;
        if (p[i] != ' ')
            return 0;
        ++i;
        size_t k = 0;
        const std::string *expected = guess < b.names.size() ? &b.names[guess] : nullptr;
        if (expected && avail - i > expected->size() && std::memcmp(p + i, expected->data(), expected->size()) == 0 &&
            p[i + expected->size()] == '=') {
            k = guess;
            i += expected->size();
        } else {
            const void *eq = std::memchr(p + i, '=', avail - i);
            if (!eq)
                return 0;
            const size_t nameLength = static_cast<size_t>(static_cast<const char *>(eq) - (p + i));
            const auto it = b.byName.find(std::string_view(p + i, nameLength));
            if (it == b.byName.end())
                return 0;
            k = it->second;
            i += nameLength;
        }
        if (i + 1 >= avail || p[i + 1] != '"')
            return 0;
        i += 2;
        const void *q = std::memchr(p + i, '"', avail - i);
        if (!q || b.takenInRow[k] == pass)
            return 0;
        const size_t length = static_cast<size_t>(static_cast<const char *>(q) - (p + i));
        bool ascii = true;
        if (!plainValueBytes(p + i, length, ascii) ||
            (!ascii && !QUtf8StringView(p + i, static_cast<qsizetype>(length)).isValidUtf8()))
            return 0;
        b.takenInRow[k] = pass;
        b.taken.push_back({k, p + i, length});
        i += length + 1;
        guess = k + 1;
    }
}

// The values takePlainRow took into row, numbered as the parser's reading numbers rows.
void convertTaken(Binding &b, Row &row)
{
    ++b.row;
    for (const Binding::Taken &t : b.taken)
        convertValue(b, t.k, t.v, t.len, row);
}

// Bytes of a file or of a buffer, seen through a window that slides forward.
class Window {
public:
    Window(const char *data, size_t size) : data_(data), end_(size), eof_(true) {}
    explicit Window(int fd, qint64 total) : fd_(fd), total_(total) {}

    const char *at(size_t i) const { return data_ + pos_ + i; }
    size_t available() const { return end_ - pos_; }
    bool atEnd() const { return eof_ && pos_ == end_; }
    // Every byte of the file is in the window.
    bool exhausted() const { return eof_; }
    qint64 consumed() const { return base_ + static_cast<qint64>(pos_); }
    qint64 total() const { return fd_ >= 0 ? total_ : static_cast<qint64>(end_); }
    void skip(size_t n) { pos_ += n; }
    // At least n bytes ahead, unless the end comes first; false when a read fails or the
    // window would outgrow its bound.
    bool want(size_t n)
    {
        while (available() < n && !eof_) {
            if (n > kMaxWindow)
                return false;
            if (pos_ > 0) {
                std::memmove(own_.data(), own_.data() + pos_, end_ - pos_);
                end_ -= pos_;
                base_ += static_cast<qint64>(pos_);
                pos_ = 0;
            }
            if (own_.size() < std::max(n, kChunk))
                own_.resize(std::max({n, kChunk, own_.size() * 2}));
            const ssize_t r = ::read(fd_, own_.data() + end_, own_.size() - end_);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return false;
            if (r == 0)
                eof_ = true;
            end_ += static_cast<size_t>(r);
            data_ = own_.data();
        }
        return true;
    }

private:
    static constexpr size_t kChunk = size_t(1) << 20;
    static constexpr size_t kMaxWindow = size_t(64) << 20;
    const char *data_ = nullptr;
    std::vector<char> own_;
    size_t pos_ = 0, end_ = 0;
    qint64 base_ = 0;
    int fd_ = -1;
    qint64 total_ = 0;
    bool eof_ = false;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Text the whole-file reader would refuse or read otherwise is never taken on this path.
bool plainText(const char *p, size_t n)
{
    return !std::memchr(p, 0, n) && QUtf8StringView(p, static_cast<qsizetype>(n)).isValidUtf8();
}

// Parses a copy of n bytes at p (with `tail` after them) into doc.
bool parseCopy(pugi::xml_document &doc, std::vector<char> &scratch, const char *p, size_t n,
               std::string_view tail = {})
{
    scratch.assign(p, p + n);
    scratch.insert(scratch.end(), tail.begin(), tail.end());
    return doc.load_buffer_inplace(scratch.data(), scratch.size(), kParseOptions, pugi::encoding_utf8);
}

// The head of the plain form, up to the row data, checked as the whole text would be up
// to that point; the window then stands at the first row.
bool readPlainHead(const Schema &schema, Window &w)
{
    static constexpr std::string_view kRowData = "<ROWDATA>";
    static constexpr size_t kMaxHeader = size_t(4) << 20;
    // The head: everything up to the row data.
    size_t head = std::string_view::npos;
    for (size_t want = 65536;; want *= 2) {
        if (!w.want(std::min(want, kMaxHeader)))
            return false;
        const std::string_view seen(w.at(0), w.available());
        head = seen.find(kRowData);
        if (head != std::string_view::npos || w.available() < want || want >= kMaxHeader)
            break;
    }
    if (head == std::string_view::npos)
        return false;
    head += kRowData.size();
    if (!plainText(w.at(0), head))
        return false;
    pugi::xml_document doc;
    std::vector<char> scratch;
    // The head parses as the whole text would up to that point; closing it here shows
    // where the row data stands.
    if (!parseCopy(doc, scratch, w.at(0), head, "</ROWDATA></DATAPACKET>"))
        return false;
    {
        const pugi::xml_node root = doc.child("DATAPACKET");
        const pugi::xml_node rowdata = root.child("ROWDATA");
        if (!rowdata || rowdata != root.last_child() || rowdata.first_child() || doc.last_child() != root)
            return false;
        try {
            checkFields(schema, doc);
        } catch (const DorvoError &) {
            return false;
        }
    }
    w.skip(head);
    return true;
}

// What converts rows: the binding of the field names and the parser's scratch, kept from
// one row to the next.
struct RowReader {
    explicit RowReader(const Schema &schema) : binding(schema) {}
    Binding binding;
    pugi::xml_document doc;
    std::vector<char> scratch;
};

// The rows of the plain form from where the window stands. With `closing` they end with
// the closing tags and nothing but blanks; without, at the window's end (a slice of the
// rows). Spans are counted from `base`.
bool readPlainRows(RowReader &reader, Window &w, const std::function<Row *()> &nextRow, const Progress &progress,
                   std::vector<std::pair<qint64, qint64>> *spans, qint64 base, bool closing)
{
    Binding &binding = reader.binding;
    pugi::xml_document &doc = reader.doc;
    std::vector<char> &scratch = reader.scratch;
    qint64 reported = 0;
    for (;;) {
        if (progress && w.consumed() - reported >= (qint64(1) << 20)) {
            reported = w.consumed();
            progress(reported, w.total());
        }
        if (!w.want(1))
            return false;
        while (w.available() > 0 && isSpace(*w.at(0))) {
            w.skip(1);
            if (!w.want(1))
                return false;
        }
        if (!closing && w.available() == 0)
            return w.atEnd();
        // Enough ahead for most rows to be taken whole from what is read.
        if (!w.want(size_t(64) << 10))
            return false;
        const std::string_view ahead(w.at(0), w.available());
        if (ahead.substr(0, 4) == "<ROW" && ahead.size() > 4 && (isSpace(ahead[4]) || ahead[4] == '/')) {
            // Rows as the writer writes them are taken from their bytes; others are parsed.
            size_t len = takePlainRow(binding, w.at(0), w.available());
            const bool taken = len > 0;
            if (!taken) {
                // The end of the tag: a '>' outside quoted values.
                size_t i = 4;
                char quote = 0;
                for (;;) {
                    if (i >= w.available()) {
                        if (!w.want(std::max(i * 2, size_t(4096))) || i >= w.available())
                            return false;
                    }
                    const char *const base = w.at(0);
                    const char *p = base + i;
                    const char *const e = base + w.available();
                    while (p < e) {
                        if (quote) {
                            // Values are most of a row: jump to the closing quote.
                            const void *q = std::memchr(p, quote, static_cast<size_t>(e - p));
                            if (!q) {
                                p = e;
                                break;
                            }
                            p = static_cast<const char *>(q) + 1;
                            quote = 0;
                            continue;
                        }
                        const char c = *p;
                        if (c == '>')
                            break;
                        if (c == '"' || c == '\'')
                            quote = c;
                        ++p;
                    }
                    i = static_cast<size_t>(p - base);
                    if (p < e)
                        break;
                }
                if (*w.at(i - 1) != '/')
                    return false; // a row with content
                len = i + 1;
                if (!plainText(w.at(0), len) || !parseCopy(doc, scratch, w.at(0), len))
                    return false;
                const pugi::xml_node rn = doc.first_child();
                if (rn != doc.last_child() || std::strcmp(rn.name(), "ROW") != 0 || rn.first_child())
                    return false;
            }
            try {
                if (taken)
                    convertTaken(binding, *nextRow());
                else
                    convertRow(binding, doc.first_child(), *nextRow());
            } catch (const DorvoError &) {
                return false;
            }
            if (spans)
                spans->emplace_back(base + w.consumed(), static_cast<qint64>(len));
            w.skip(len);
            continue;
        }
        // The closing tags, then nothing but blanks; a slice before the last holds rows only.
        static constexpr std::string_view kEnd = "</ROWDATA></DATAPACKET>";
        if (!closing || ahead.substr(0, kEnd.size()) != kEnd)
            return false;
        w.skip(kEnd.size());
        for (;;) {
            if (!w.want(1))
                return false;
            if (w.available() == 0)
                return w.atEnd();
            if (!isSpace(*w.at(0)))
                return false;
            w.skip(1);
        }
    }
}

// The row-at-a-time reader for the plain form every writer of the packet produces: the
// declaration and field list, then self-closing ROW elements, then the closing tags.
// Each row is parsed on its own by the same XML parser and converted as the whole-tree
// reader converts it. Anything else in the text (comments, elements inside rows, more
// after the packet, bytes it would refuse) returns false and the caller reads the text
// whole, so refusals and their reasons stay those of the whole-tree reader.
bool readPlain(const Schema &schema, Window &w, const std::function<Row *()> &nextRow, const Progress &progress,
               std::vector<std::pair<qint64, qint64>> *spans = nullptr)
{
    if (!readPlainHead(schema, w))
        return false;
    RowReader reader(schema);
    return readPlainRows(reader, w, nextRow, progress, spans, 0, true);
}

// The whole-tree reader: the text parsed at once. The one that gives every refusal its reason.
void readTree(const Schema &schema, char *data, size_t size, const std::function<Row *()> &nextRow)
{
    if (!QUtf8StringView(data, static_cast<qsizetype>(size)).isValidUtf8())
        fail("The file is not valid UTF-8.");
    pugi::xml_document doc;
    // No DOCTYPE handling: a declared DTD or entity is skipped, never resolved.
    const pugi::xml_parse_result res = doc.load_buffer_inplace(data, size, kParseOptions, pugi::encoding_utf8);
    if (!res)
        throw DorvoError(QStringLiteral("The file is not well-formed XML: %1 at byte %2.")
                             .arg(QLatin1String(res.description()))
                             .arg(static_cast<qlonglong>(res.offset)));
    checkFields(schema, doc);
    Binding binding(schema);
    const pugi::xml_node rowdata = doc.child("DATAPACKET").child("ROWDATA");
    // Without the element the file would read as empty, and the next save would make it so.
    if (!rowdata)
        fail("The data packet has no row data.");
    if (rowdata.next_sibling("ROWDATA"))
        fail("The data packet has more than one row data element.");
    for (pugi::xml_node rn = rowdata.child("ROW"); rn; rn = rn.next_sibling("ROW"))
        convertRow(binding, rn, *nextRow());
}

// Collects new rows of a table.
struct Collector {
    const Table &table;
    std::vector<std::unique_ptr<Row>> rows;
    Row *next()
    {
        rows.push_back(table.newRow());
        return rows.back().get();
    }
    std::function<Row *()> fn()
    {
        return [this] { return next(); };
    }
};

// Where the last row tag of n bytes begins, beyond the first byte and with the bytes that
// tell it from other tags; 0 when there is none. A '<' in a value would give a slice
// that does not parse, which sends the reader to read the text whole.
size_t lastRowStart(const char *p, size_t n)
{
    size_t i = n;
    while (i > 1) {
        const void *q = ::memrchr(p + 1, '<', i - 1);
        if (!q)
            return 0;
        const size_t k = static_cast<size_t>(static_cast<const char *>(q) - p);
        if (k + 5 <= n && std::memcmp(p + k, "<ROW", 4) == 0 && (isSpace(p[k + 4]) || p[k + 4] == '/'))
            return k;
        i = k;
    }
    return 0;
}

// Threads that read slices of a packet's rows, each with its own binding, while the
// thread that reads the file goes on; the rows come back in file order.
class SliceReaders {
public:
    struct Slice {
        std::vector<char> bytes;
        qint64 offset = 0; // in the file
        bool last = false; // ends with the closing tags
    };

    // With spans, each row read is also checked against what the writer gives it.
    // heapBytes: about what each reader's rows will take.
    SliceReaders(const Table &table, int count, bool spans, size_t heapBytes)
        : table_(table), spans_(spans), heapBytes_(heapBytes)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] { work(); });
    }
    ~SliceReaders() { stop(); }
    SliceReaders(const SliceReaders &) = delete;
    SliceReaders &operator=(const SliceReaders &) = delete;

    // Queues a slice; waits while enough are queued. False once a slice was not in the plain form.
    bool add(Slice slice)
    {
        std::unique_lock lock(m_);
        room_.wait(lock, [&] { return failed_ || queue_.size() < 2 * threads_.size(); });
        if (failed_)
            return false;
        queue_.emplace_back(done_.size(), std::move(slice));
        done_.emplace_back();
        work_.notify_one();
        return true;
    }

    // Waits for every slice queued: false when one was not in the plain form. An unexpected
    // failure of a reader is thrown here.
    bool finish(std::vector<std::unique_ptr<Row>> &rows, std::vector<std::pair<qint64, qint64>> *spans,
                std::vector<std::optional<RowEnds>> *ends)
    {
        {
            std::unique_lock lock(m_);
            finished_.wait(lock, [&] { return failed_ || read_ == done_.size(); });
        }
        stop();
        if (error_)
            std::rethrow_exception(error_);
        if (failed_)
            return false;
        size_t total = 0;
        for (const Done &d : done_)
            total += d.rows.size();
        rows.reserve(rows.size() + total);
        if (spans)
            spans->reserve(spans->size() + total);
        if (ends)
            ends->reserve(ends->size() + total);
        for (Done &d : done_) {
            std::move(d.rows.begin(), d.rows.end(), std::back_inserter(rows));
            if (spans)
                spans->insert(spans->end(), d.spans.begin(), d.spans.end());
            if (ends)
                ends->insert(ends->end(), d.ends.begin(), d.ends.end());
        }
        done_.clear();
        return true;
    }

private:
    struct Done {
        std::vector<std::unique_ptr<Row>> rows;
        std::vector<std::pair<qint64, qint64>> spans;
        std::vector<std::optional<RowEnds>> ends;
    };

    // Whether each row's bytes in the slice, with the line break after the tag, are what
    // the writer gives the row: then a save may copy them from the file.
    void check(const Slice &slice, const Layout &layout, OutBuf &encoded, Done &out) const
    {
        out.ends.reserve(out.rows.size());
        for (size_t i = 0; i < out.rows.size(); ++i) {
            const qint64 at = out.spans[i].first - slice.offset;
            const qint64 length = out.spans[i].second + 1;
            if (at + length <= static_cast<qint64>(slice.bytes.size()))
                out.ends.push_back(writtenAs(table_.schema(), layout, out.rows[i]->stored(), slice.bytes.data() + at,
                                             static_cast<size_t>(length), encoded));
            else
                out.ends.emplace_back();
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
        }
        work_.notify_all();
        room_.notify_all();
        for (std::thread &t : threads_)
            t.join();
        threads_.clear();
    }

    void fail(std::exception_ptr error)
    {
        std::lock_guard lock(m_);
        if (error && !error_)
            error_ = error;
        failed_ = true;
        room_.notify_all();
        finished_.notify_all();
    }

    void work()
    {
        reserveHeap(heapBytes_);
        RowReader reader(table_.schema());
        const Layout layout = spans_ ? layoutOf(table_.schema()) : Layout{};
        OutBuf encoded;
        for (;;) {
            std::pair<size_t, Slice> job;
            {
                std::unique_lock lock(m_);
                work_.wait(lock, [&] { return stopping_ || failed_ || !queue_.empty(); });
                if (stopping_ || failed_)
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
                room_.notify_one();
            }
            Done out;
            bool ok = false;
            try {
                Window w(job.second.bytes.data(), job.second.bytes.size());
                Collector c{table_, {}};
                ok = readPlainRows(reader, w, c.fn(), {}, spans_ ? &out.spans : nullptr, job.second.offset,
                                   job.second.last);
                out.rows = std::move(c.rows);
                if (ok && spans_)
                    check(job.second, layout, encoded, out);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            if (!ok) {
                fail(nullptr);
                return;
            }
            job.second.bytes = {};
            std::lock_guard lock(m_);
            done_[job.first] = std::move(out);
            ++read_;
            finished_.notify_all();
        }
    }

    // A thread's own heap grows by the page as the rows come, each step a change of the
    // process's memory map that stalls the other readers' page faults. Taken and given
    // back in large blocks first, it has its room mapped in a few steps (glibc keeps the
    // room; the pages given back are not resident).
    static void reserveHeap(size_t bytes)
    {
#ifdef __GLIBC__
        constexpr size_t kBlock = size_t(112) << 10; // below the size glibc maps on its own
        std::vector<void *> blocks;
        blocks.reserve(bytes / kBlock + 1);
        for (size_t got = 0; got < bytes; got += kBlock)
            blocks.push_back(std::malloc(kBlock));
        // In the order taken: they join up and reach the top at the last, given back at once.
        for (void *b : blocks)
            std::free(b);
#else
        (void)bytes;
#endif
    }

    const Table &table_;
    const bool spans_;
    const size_t heapBytes_;
    std::mutex m_;
    std::condition_variable work_, room_, finished_;
    std::deque<std::pair<size_t, Slice>> queue_;
    std::deque<Done> done_; // by slice; a deque, so a reader's slot stays put while more are queued
    size_t read_ = 0;
    bool stopping_ = false, failed_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;
};

// The plain form as readPlain reads it, the rows cut into slices of about `sliceBytes`
// before a row's tag and read by `workers` threads. False as readPlain.
bool readPlainSliced(const Table &table, Window &w, std::vector<std::unique_ptr<Row>> &rows, const Progress &progress,
                     std::vector<std::pair<qint64, qint64>> *spans, std::vector<std::optional<RowEnds>> *ends,
                     size_t sliceBytes, int workers)
{
    if (!readPlainHead(table.schema(), w))
        return false;
    // The rows take about what their text does (glibc's heaps stop at 64 MB).
    const size_t share = static_cast<size_t>(std::max<qint64>(w.total() - w.consumed(), 0)) / size_t(workers);
    SliceReaders readers(table, workers, spans != nullptr, std::min(share, size_t(48) << 20));
    qint64 reported = 0;
    for (;;) {
        SliceReaders::Slice slice;
        size_t cut = 0;
        // A row longer than a slice makes its slice longer.
        for (size_t span = sliceBytes;; span *= 2) {
            if (!w.want(span))
                return false;
            slice.last = w.exhausted() && w.available() <= span;
            if (slice.last) {
                cut = w.available();
                break;
            }
            if ((cut = lastRowStart(w.at(0), std::min(w.available(), span))) > 0)
                break;
        }
        slice.offset = w.consumed();
        slice.bytes.assign(w.at(0), w.at(0) + cut);
        w.skip(cut);
        if (!readers.add(std::move(slice)))
            return false;
        if (progress && w.consumed() - reported >= (qint64(1) << 20)) {
            reported = w.consumed();
            progress(reported, w.total());
        }
        if (w.atEnd())
            break;
    }
    return readers.finish(rows, spans, ends);
}

// Threads that read the slices of a big file: the cores the program may run on, up to a few.
int sliceWorkers()
{
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

constexpr size_t kSliceBytes = size_t(1) << 20;

std::unique_ptr<char[]> readWhole(int fd, qint64 size)
{
    std::unique_ptr<char[]> buf(new char[static_cast<size_t>(size) + 1]);
    qint64 got = 0;
    while (got < size) {
        const ssize_t r = ::pread(fd, buf.get() + got, static_cast<size_t>(size - got), got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    if (got != size)
        throw DorvoError(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)));
    buf[static_cast<size_t>(size)] = 0;
    return buf;
}

struct OpenFile {
    int fd = -1;
    qint64 size = 0;
    struct stat st {};
    explicit OpenFile(const QString &path)
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fstat(fd, &st) != 0)
            throw DorvoError(QString::fromLocal8Bit(std::strerror(errno)));
        if (!S_ISREG(st.st_mode))
            throw DorvoError(QStringLiteral("Not a file"));
        size = st.st_size;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
};

// A file not in the plain form (or refused by that reader), read whole, which gives the
// reason of a refusal.
std::vector<std::unique_ptr<Row>> wholeRows(const Table &table, const OpenFile &file)
{
    std::unique_ptr<char[]> buf = readWhole(file.fd, file.size);
    Collector c{table, {}};
    readTree(table.schema(), buf.get(), static_cast<size_t>(file.size), c.fn());
    return std::move(c.rows);
}

// The same, handed on record by record.
void takeWhole(const Table &table, const OpenFile &file, const std::function<void(const Row &)> &take)
{
    for (const auto &r : wholeRows(table, file))
        take(*r);
}

// One record read again and again: each reading starts from empty values and nothing
// calculated.
struct ScratchRow {
    explicit ScratchRow(const Table &table) : row(table.newRow()), blank(table.newRow()) {}
    Row &fresh()
    {
        row->calcGeneration = 0;
        row->writable() = blank->stored();
        return *row;
    }
    std::unique_ptr<Row> row;
    const std::unique_ptr<Row> blank;
};

} // namespace

bool readPlainBuffer(Table &table, const char *data, size_t size)
{
    Window w(data, size);
    Collector c{table, {}};
    if (!readPlain(table.schema(), w, c.fn(), {}))
        return false;
    table.loadRows(std::move(c.rows));
    return true;
}

bool readSlicedBuffer(Table &table, const char *data, size_t size, size_t sliceBytes, int workers)
{
    Window w(data, size);
    std::vector<std::unique_ptr<Row>> rows;
    if (!readPlainSliced(table, w, rows, {}, nullptr, nullptr, sliceBytes, workers))
        return false;
    table.loadRows(std::move(rows));
    return true;
}

void readTreeBuffer(Table &table, char *data, size_t size)
{
    Collector c{table, {}};
    readTree(table.schema(), data, size, c.fn());
    table.loadRows(std::move(c.rows));
}

void readBuffer(Table &table, char *data, size_t size)
{
    if (!readPlainBuffer(table, data, size))
        readTreeBuffer(table, data, size);
}

namespace {

// Reads an open file's records without touching the table (its schema and new rows only).
// For the plain form, `spans` gets where each row's tag stands; it stays empty when the
// file was read whole.
std::vector<std::unique_ptr<Row>> readOpenRows(const Table &table, const OpenFile &file, const Progress &progress,
                                               std::vector<std::pair<qint64, qint64>> *spans = nullptr,
                                               std::vector<std::optional<RowEnds>> *ends = nullptr)
{
    // A big file is read by several threads, which check its rows for the saves as they go.
    const int workers = sliceWorkers();
    if (file.size >= static_cast<qint64>(4 * kSliceBytes) && workers > 1) {
        Window w(file.fd, file.size);
        std::vector<std::unique_ptr<Row>> rows;
        if (readPlainSliced(table, w, rows, progress, spans, ends, kSliceBytes, workers))
            return rows;
        if (ends)
            ends->clear();
    } else {
        Window w(file.fd, file.size);
        Collector c{table, {}};
        if (readPlain(table.schema(), w, c.fn(), progress, spans))
            return std::move(c.rows);
    }
    if (spans)
        spans->clear();
    std::vector<std::unique_ptr<Row>> rows = wholeRows(table, file);
    // The parse tree is gone; give its pages back.
    malloc_trim(0);
    return rows;
}

} // namespace

void readFile(Table &table, const QString &path, const Progress &progress)
{
    OpenFile file(path);
    table.loadRows(readOpenRows(table, file, progress));
}

LoadedRows readRows(const Table &table, const QString &path, const Progress &progress)
{
    OpenFile file(path);
    LoadedRows loaded;
    loaded.rows = readOpenRows(table, file, progress, &loaded.spans, &loaded.ends);
    loaded.identity = fileIdentity(file.st);
    return loaded;
}

void forEachRow(const Table &table, const QString &path, const std::function<void(const Row &)> &take)
{
    OpenFile file(path);
    // A first pass only checks, so a refused file never gives half its rows.
    ScratchRow scratch(table);
    bool plain = false;
    {
        Window w(file.fd, file.size);
        plain = readPlain(table.schema(), w, [&] { return &scratch.fresh(); }, {});
    }
    if (plain) {
        if (::lseek(file.fd, 0, SEEK_SET) != 0)
            throw DorvoError(QString::fromLocal8Bit(std::strerror(errno)));
        Window w(file.fd, file.size);
        // The row handed out last is complete once the next one is asked for.
        bool pending = false;
        auto handOn = [&]() -> Row * {
            if (pending)
                take(*scratch.row);
            pending = true;
            return &scratch.fresh();
        };
        if (!readPlain(table.schema(), w, handOn, {}))
            throw DorvoError(QStringLiteral("The file changed while it was read."));
        if (pending)
            take(*scratch.row);
        return;
    }
    takeWhole(table, file, take);
}

struct RowsAt::Impl {
    const Table &table;
    OpenFile file;
    ScratchRow current;
    Binding binding;
    pugi::xml_document doc;
    std::vector<char> bytes, scratch;

    Impl(const Table &t, const QString &path) : table(t), file(path), current(t), binding(t.schema()) {}
};

RowsAt::RowsAt(const Table &table, const QString &path) : d_(std::make_unique<Impl>(table, path)) {}

RowsAt::~RowsAt() = default;

bool RowsAt::scan(const std::function<void(const Row &, qint64 offset, qint64 length)> &take)
{
    if (::lseek(d_->file.fd, 0, SEEK_SET) != 0)
        return false;
    std::vector<std::pair<qint64, qint64>> spans;
    // The row handed out last is complete, its span known, once the next one is asked for.
    bool pending = false;
    auto handOn = [&]() -> Row * {
        if (pending) {
            take(*d_->current.row, spans.back().first, spans.back().second);
            spans.clear();
        }
        pending = true;
        return &d_->current.fresh();
    };
    bool plain = false;
    {
        Window w(d_->file.fd, d_->file.size);
        plain = readPlain(d_->table.schema(), w, handOn, {}, &spans);
    }
    if (plain && pending)
        take(*d_->current.row, spans.back().first, spans.back().second);
    // The reads that follow jump about the file.
    ::posix_fadvise(d_->file.fd, 0, 0, POSIX_FADV_NORMAL);
    return plain;
}

const Row &RowsAt::read(qint64 offset, qint64 length)
{
    const auto changed = [] { return DorvoError(QStringLiteral("The file changed while it was read.")); };
    if (offset < 0 || length < 6 || offset + length > d_->file.size)
        throw changed();
    std::vector<char> &bytes = d_->bytes;
    bytes.resize(static_cast<size_t>(length));
    qint64 got = 0;
    while (got < length) {
        const ssize_t r = ::pread(d_->file.fd, bytes.data() + got, static_cast<size_t>(length - got), offset + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw DorvoError(QString::fromLocal8Bit(std::strerror(errno)));
        if (r == 0)
            throw changed();
        got += r;
    }
    if (!plainText(bytes.data(), bytes.size()) || !parseCopy(d_->doc, d_->scratch, bytes.data(), bytes.size()))
        throw changed();
    const pugi::xml_node rn = d_->doc.first_child();
    if (rn != d_->doc.last_child() || std::strcmp(rn.name(), "ROW") != 0 || rn.first_child())
        throw changed();
    // Nothing is shared from one read to the next, so what is held does not grow.
    for (auto &seen : d_->binding.seen)
        seen.clear();
    for (Binding::Last &last : d_->binding.last) {
        last.raw.clear();
        last.text.clear();
    }
    Row &row = d_->current.fresh();
    try {
        convertRow(d_->binding, rn, row);
    } catch (const DorvoError &) {
        throw changed();
    }
    return row;
}

} // namespace DataPacket
} // namespace Dorvo

namespace Dorvo {
namespace DataPacket {

void forEachRowOnce(const Table &table, const QString &path, const std::function<void(const Row &)> &take,
                    const std::function<void()> &restart)
{
    OpenFile file(path);
    ScratchRow scratch(table);
    bool pending = false;
    auto handOn = [&]() -> Row * {
        if (pending)
            take(*scratch.row);
        pending = true;
        return &scratch.fresh();
    };
    bool plain = false;
    {
        Window w(file.fd, file.size);
        plain = readPlain(table.schema(), w, handOn, {});
    }
    if (plain) {
        if (pending)
            take(*scratch.row);
        return;
    }
    // The row read last may be half converted: it is dropped with the others.
    restart();
    takeWhole(table, file, take);
}

} // namespace DataPacket
} // namespace Dorvo
