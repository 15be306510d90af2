/*
 * Turns a table into the XML data packet and back, keeping values as attributes of ROW elements
 * below a list of the fields. Writing runs through one serialiser that fills a byte buffer, which
 * ends up as a string or drains into a device. Reading checks a whole buffer, parses it in place,
 * matches the file's fields to the table's stored fields by name and type, and gathers rows apart
 * before handing them to the table. Both directions share the type names and one convention: an
 * empty text or a NaN number is left out of its row.
 */
#include "storage/DataPacket.h"
#include "model/Common.h"
#include "storage/DurableSave.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QDate>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

namespace Dorvo {
namespace DataPacket {

// The field list is written with these names and the reader compares them exactly, so changing one
// makes files written before fail with a type mismatch. A memo is declared as "bin.hex", yet its
// value is written as escaped text, not as hex digits.
const char *fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Text: return "string";
    case FieldType::Memo: return "bin.hex";
    case FieldType::Float: return "r8";
    case FieldType::Integer: return "i4";
    case FieldType::Date: return "date";
    case FieldType::Boolean: return "boolean";
    }
    return "string";
}

namespace {

// Output buffer without zero-filling or per-character capacity checks. With a device
// it drains into the device whenever it fills, so it stays small and hot in the
// cache; without one it grows to hold everything.
class OutBuf {
public:
    OutBuf() = default;
    // Here chunk is the starting capacity, not a limit: a single piece larger than it makes the
    // buffer grow even with a device.
    explicit OutBuf(QIODevice &device, size_t chunk) : device_(&device) { reserve(chunk); }
    OutBuf(const OutBuf &) = delete;
    OutBuf &operator=(const OutBuf &) = delete;
    ~OutBuf() { std::free(p_); }
    void reserve(size_t c)
    {
        if (c <= cap_)
            return;
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // allocated; p_ still owns it and the destructor frees it. On success the bytes already
        // written move along.
        char *q = static_cast<char *>(std::realloc(p_, c));
        if (!q)
            throw std::bad_alloc();
        p_ = q;
        cap_ = c;
    }
    // Room for `extra` more bytes; write through the pointer, then commit().
    char *room(size_t extra)
    {
        // With a device the pending bytes go out first, so growth follows just when extra alone
        // exceeds the capacity. Without one the capacity at least doubles: at 100 bytes with 90
        // used, asking for 20 gives 200. The pointer returned holds until the next call that may
        // grow or flush.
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
        // Needs a device. The count is reset after the write, so when writeAll throws the bytes
        // still count as pending.
        writeAll(*device_, p_, static_cast<qint64>(n_));
        n_ = 0;
    }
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

private:
    char *p_ = nullptr;
    size_t n_ = 0, cap_ = 0;
    QIODevice *device_ = nullptr;
};

// UTF-16 to UTF-8 with the packet's escapes.
void appendEscaped(OutBuf &out, const QString &s)
{
    // Writes straight into space reserved for the worst case and commits the real length at the
    // end, so the loop needs no capacity checks. The bound also covers plain UTF-8: a single unit
    // takes at most three bytes and a surrogate pair four.
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
    // At most six bytes for one UTF-16 unit ("&#013;").
    char *o = out.room(static_cast<size_t>(n) * 6);
    char *const start = o;
    auto put = [&o](const char *e, size_t len) {
        std::memcpy(o, e, len);
        o += len;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '<': put("&lt;", 4); break;
            case '>': put("&gt;", 4); break;
            case '&': put("&amp;", 5); break;
            case '\'': put("&apos;", 6); break;
            case '"': put("&quot;", 6); break;
            // Line breaks and tabs go out as character references because an XML parser turns raw
            // ones inside an attribute into spaces; as references they survive the reader's
            // whitespace conversion.
            case '\r': put("&#013;", 6); break;
            case '\n': put("&#010;", 6); break;
            case '\t': put("&#009;", 6); break;
            case '\\': put("&#092;", 6); break;
            default:
                // Other control characters are not allowed in XML 1.0; written as a space.
                *o++ = c < 0x20 ? ' ' : static_cast<char>(c);
            }
            continue;
        }
        char32_t cp = c;
        // A pair of surrogates becomes one code point and uses up two units. A lone one has no
        // valid UTF-8 form, and readBuffer would refuse the whole file for it, so U+FFFD is
        // written instead.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            cp = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            cp = 0xFFFD;
        }
        // The lead byte tells the length and the following bytes carry six bits each: U+00E9 gives
        // C3 A9, U+20AC gives E2 82 AC, and U+1F600 gives F0 9F 98 80.
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.commit(static_cast<size_t>(o - start));
}

void appendEscaped(std::string &out, const QString &s)
{
    OutBuf b;
    appendEscaped(b, s);
    out.append(b.data(), b.size());
}

void appendInt(OutBuf &out, long long v)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
    // out of room here.
    char *o = out.room(24);
    auto r = std::to_chars(o, o + 24, v);
    out.commit(static_cast<size_t>(r.ptr - o));
}

void appendDouble(OutBuf &out, double v)
{
    char *o = out.room(32);
    // Without a format or precision, to_chars gives the shortest text that reads back as the same
    // double, so 0.1 is written as 0.1 and saving and loading again does not drift. It also
    // ignores the locale's decimal comma.
    auto r = std::to_chars(o, o + 32, v);
    out.commit(static_cast<size_t>(r.ptr - o));
}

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
    // from_chars does not accept a leading plus sign, so it is stripped first.
    if (len && *s == '+') {
        ++s;
        --len;
    }
    if (!len)
        return false;
    auto r = std::from_chars(s, s + len, out);
    // The number must use up the whole text, so "1.5x" is refused. The finite test is needed
    // because from_chars accepts "inf" and "nan", and a NaN in a row stands for no value.
    return r.ec == std::errc() && r.ptr == s + len && std::isfinite(out);
}

bool parseIntText(const char *s, size_t len, int &out)
{
    // Stricter than the floating-point parser: blanks are refused, as are "12.0" and numbers
    // beyond the range of int, which from_chars reports as an error.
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
    // Takes exactly eight digits, year, month, day, and returns the Julian day number: "20000101"
    // gives 2451545. QDate rejects days that do not exist, so "20230229" fails while "20240229"
    // passes.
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

QString textValue(const char *s, size_t len, const FieldDef &f)
{
    // A text field keeps at most its size; no need to decode more than four bytes a character.
    if (f.type == FieldType::Text && f.size > 0 && len > static_cast<size_t>(f.size) * 4)
        len = static_cast<size_t>(f.size) * 4;
    QString v = QString::fromUtf8(s, static_cast<qsizetype>(len));
    // The size counts UTF-16 units. With a size of 10, a 100-byte value is cut to 40 bytes before
    // decoding; should that split a character, the replacement character it leaves lies beyond the
    // first 10 units and goes here.
    if (f.type == FieldType::Text && f.size > 0 && v.size() > f.size)
        v.truncate(f.size);
    return v;
}

} // namespace

namespace {
void serialise(const Table &table, OutBuf &out)
{
    const Schema &schema = table.schema();
    const std::vector<const Row *> rows = table.rowsInOrder();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    // Each entry holds the ready-made start of an attribute, such as ' Name="', at the same index
    // as its field in stored, so names are escaped once rather than for every row.
    std::vector<std::string> attrNames;
    const std::vector<int> &stored = schema.storedFields();
    for (int fi : stored) {
        const FieldDef &f = schema.field(fi);
        std::string name;
        appendEscaped(name, f.name);
        attrNames.push_back(" " + name + "=\"");
        out += "<FIELD attrname=\"";
        out += name;
        out += "\" fieldtype=\"";
        out += fieldTypeName(f.type);
        out += '"';
        if (f.type == FieldType::Memo)
            out += " SUBTYPE=\"Text\"";
        if (isTextType(f.type)) {
            out += " WIDTH=\"";
            appendInt(out, f.size);
            out += '"';
        }
        out += "/>";
    }
    out += "</FIELDS><PARAMS/></METADATA><ROWDATA>\n";
    for (const Row *row : rows) {
        out += "<ROW";
        for (size_t k = 0; k < stored.size(); ++k) {
            const FieldDef &f = schema.field(stored[k]);
            if (isTextType(f.type)) {
                const QString &t = row->stored.text[static_cast<size_t>(f.slot)];
                // Empty texts, like NaN numbers below, get no attribute, and the reader sets just
                // the fields it finds. An empty text and an absent one are therefore the same in
                // the file.
                if (t.isEmpty())
                    continue;
                out += attrNames[k];
                appendEscaped(out, t);
                out += '"';
                continue;
            }
            const double v = row->stored.num[static_cast<size_t>(f.slot)];
            if (std::isnan(v))
                continue;
            out += attrNames[k];
            switch (f.type) {
            case FieldType::Float:
                appendDouble(out, v);
                break;
            case FieldType::Integer:
                // Numbers of every kind sit in double slots; the cast makes an integer field print
                // as 7 without a fraction or exponent, which parseIntText would refuse.
                appendInt(out, static_cast<long long>(v));
                break;
            case FieldType::Date: {
                // The reverse of parseDateText: day 2451545 is written as 20000101, zero-padded
                // because the reader insists on eight digits.
                const QDate d = QDate::fromJulianDay(static_cast<qint64>(v));
                char buf[16];
                const int len = std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
                out.append(buf, static_cast<size_t>(len));
                break;
            }
            case FieldType::Boolean:
                out += v != 0 ? "TRUE" : "FALSE";
                break;
            default:
                break;
            }
            out += '"';
        }
        out += "/>\n";
    }
    out += "</ROWDATA></DATAPACKET>\n";
}
} // namespace

std::string write(const Table &table)
{
    OutBuf out;
    // A first guess to spare reallocations, 106496 bytes for ten rows; larger tables still fit
    // because the buffer grows.
    out.reserve(65536 + table.rowCountAll() * 4096);
    serialise(table, out);
    return std::string(out.data(), out.size());
}

void write(const Table &table, QIODevice &device)
{
    OutBuf out(device, size_t(1) << 20);
    serialise(table, out);
    // Sends the last part-filled buffer. The destructor just frees memory, so without this the end
    // of the packet would be missing.
    out.flush();
}

void writeFile(const Table &table, const QString &path)
{
    // The packet is produced piece by piece into the device saveDurably supplies, so the whole
    // text is not held in memory.
    saveDurably(path, [&table](QIODevice &file) { write(table, file); });
}

void readBuffer(Table &table, char *data, size_t size)
{
    // Checked up front because pugixml does not validate the encoding itself, and
    // QString::fromUtf8 would quietly replace bad bytes, altering the records.
    if (!QUtf8StringView(data, static_cast<qsizetype>(size)).isValidUtf8())
        fail("The file is not valid UTF-8.");
    pugi::xml_document doc;
    // No DOCTYPE handling: a declared DTD or entity is skipped, never resolved.
    const unsigned options = pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute;
    // Parsing in place overwrites the caller's buffer, and the names and values in doc point into
    // it, so data must be writable and outlive doc.
    const pugi::xml_parse_result res = doc.load_buffer_inplace(data, size, options, pugi::encoding_utf8);
    if (!res)
        fail("The file is not well-formed XML.");
    const pugi::xml_node root = doc.child("DATAPACKET");
    if (!root)
        fail("The file is not a data packet.");
    // A missing METADATA yields a null node whose child is null as well, so one test covers both
    // levels.
    const pugi::xml_node fields = root.child("METADATA").child("FIELDS");
    if (!fields)
        fail("The data packet has no field list.");

    const Schema &schema = table.schema();
    // Binding by name: file fields the table does not know are ignored.
    QHash<QString, std::pair<QString, QString>> fileFields; // name -> (fieldtype, SUBTYPE)
    for (pugi::xml_node f = fields.child("FIELD"); f; f = f.next_sibling("FIELD"))
        fileFields.insert(QString::fromUtf8(f.attribute("attrname").value()),
                          {QString::fromUtf8(f.attribute("fieldtype").value()),
                           QString::fromUtf8(f.attribute("SUBTYPE").value())});
    // Every stored field must be declared in the file with the same type, even if no row has a
    // value for it. This is settled before a row is read.
    for (int fi : schema.storedFields()) {
        const FieldDef &f = schema.field(fi);
        auto it = fileFields.constFind(f.name);
        if (it == fileFields.constEnd())
            throw DorvoError(QStringLiteral("Field '%1' not found").arg(f.name));
        if (it->first != QLatin1String(fieldTypeName(f.type)))
            throw DorvoError(QStringLiteral("Type mismatch for field '%1'").arg(f.name));
    }

    // Rows normally list the fields in field order: check the next expected name
    // before looking the name up.
    const std::vector<int> &stored = schema.storedFields();
    std::vector<std::string> names;
    std::unordered_map<std::string_view, size_t> byName;
    names.reserve(stored.size());
    for (int fi : stored)
        names.push_back(schema.field(fi).name.toStdString());
    // The keys are views into the strings held by names, so the map is filled once names is
    // complete, and names must not change while the map is in use.
    for (size_t k = 0; k < names.size(); ++k)
        byName.emplace(names[k], k);

    // Rows collect here and reach the table in one loadRows call at the end, so a bad value in a
    // late row throws before a partial set is loaded. A packet without ROWDATA loads no rows.
    std::vector<std::unique_ptr<Row>> rows;
    const pugi::xml_node rowdata = root.child("ROWDATA");
    for (pugi::xml_node rn = rowdata.child("ROW"); rn; rn = rn.next_sibling("ROW")) {
        std::unique_ptr<Row> row = table.newRow();
        size_t guess = 0;
        for (pugi::xml_attribute a = rn.first_attribute(); a; a = a.next_attribute()) {
            const char *name = a.name();
            size_t k;
            if (guess < names.size() && std::strcmp(name, names[guess].c_str()) == 0) {
                k = guess;
            } else {
                // Reached when a field was left out or the order differs. With fields A, B, C and
                // no B in the row, C is compared with B, found here at index 2, and guess becomes
                // 3. An unknown name is skipped without moving guess.
                auto it = byName.find(std::string_view(name));
                if (it == byName.end())
                    continue;
                k = it->second;
            }
            guess = k + 1;
            const int fi = stored[k];
            const FieldDef &f = schema.field(fi);
            const char *v = a.value();
            const size_t len = std::strlen(v);
            if (isTextType(f.type)) {
                row->stored.text[static_cast<size_t>(f.slot)] = textValue(v, len, f);
                continue;
            }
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
                if (std::strcmp(v, "TRUE") == 0 || std::strcmp(v, "true") == 0) {
                    x = 1;
                    ok = true;
                } else if (std::strcmp(v, "FALSE") == 0 || std::strcmp(v, "false") == 0) {
                    x = 0;
                    ok = true;
                }
                break;
            default:
                break;
            }
            // An attribute that is present must hold a proper value: an empty number or date ends
            // the whole read, as "no value" is expressed by leaving the attribute out.
            if (!ok)
                throw DorvoError(QStringLiteral("Invalid value for field '%1'").arg(f.name));
            row->stored.num[static_cast<size_t>(f.slot)] = x;
        }
        rows.push_back(std::move(row));
    }
    // The rows own copies of their values by now, so the parse tree can go before the table takes
    // them, which lowers peak memory.
    doc.reset();
    table.loadRows(std::move(rows));
}

void readFile(Table &table, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DorvoError(file.errorString());
    const qint64 size = file.size();
    // Plain new leaves the bytes unset, sparing a pass of zeroing over a big file. The extra byte
    // holds the terminator and is not counted in the size passed on.
    std::unique_ptr<char[]> buf(new char[static_cast<size_t>(size) + 1]);
    qint64 got = 0;
    while (got < size) {
        // A read may deliver less than asked, so it repeats until the size measured at the start
        // is reached; an error or an early end leaves got short and throws below.
        const qint64 r = file.read(buf.get() + got, size - got);
        if (r <= 0)
            break;
        got += r;
    }
    if (got != size)
        throw DorvoError(file.errorString());
    buf[static_cast<size_t>(size)] = 0;
    readBuffer(table, buf.get(), static_cast<size_t>(size));
    // Freed before the trim so that the file's bytes can go back to the system along with the
    // tree's.
    buf.reset();
    // The parse tree is gone; give its pages back.
    malloc_trim(0);
}

} // namespace DataPacket
} // namespace Dorvo
