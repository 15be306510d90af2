// The writer: rows encoded into the data-packet form, whole tables and one row at a time.
#include "storage/DataPacket.h"
#include "storage/DataPacketWriter.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Dorvo {
namespace DataPacket {

// The same names go into the header's FIELD entries and into the canonical form, so changing one
// alters both outputs. A value outside the enum falls through the switch to "string".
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

namespace detail {

namespace {

// UTF-16 to UTF-8 with the packet's escapes.
void appendEscaped(OutBuf &out, const QString &s)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
    // At most six bytes for one UTF-16 unit ("&#013;").
    char *o = out.room(static_cast<size_t>(n) * 6);
    // Room for the worst case is taken once, before the loop, so the writes below need no bounds
    // checks. An escape added to the switch must stay within six bytes, or the factor above must
    // grow with it.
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
        // A valid pair is joined into one code point and the extra ++i steps over its low half.
        // For example, D83D DE00 becomes U+1F600, written as the four bytes F0 9F 98 80.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            cp = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // Half a pair on its own has no valid UTF-8 form, so it is replaced by U+FFFD, which
            // takes three bytes.
            cp = 0xFFFD;
        }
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
    // Only the bytes really written are counted; the rest of the room taken stays unused.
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
    // The longest 64-bit value has 20 characters with its sign, so the conversion fits and its
    // error code is not looked at.
    char *o = out.room(24);
    auto r = std::to_chars(o, o + 24, v);
    out.commit(static_cast<size_t>(r.ptr - o));
}

void appendDouble(OutBuf &out, double v)
{
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale: 0.1 is written as 0.1.
    char *o = out.room(32);
    auto r = std::to_chars(o, o + 32, v);
    out.commit(static_cast<size_t>(r.ptr - o));
}

} // namespace

// Builds what is the same for every row once: the header, and one attribute opening for each
// stored field. attrNames follows the order of storedFields(), and appendRow relies on that when
// it uses one index for both.
Layout layoutOf(const Schema &schema)
{
    Layout l;
    OutBuf out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (int fi : schema.storedFields()) {
        const FieldDef &f = schema.field(fi);
        std::string name;
        appendEscaped(name, f.name);
        // The leading space and the opening quote are part of the entry, so a row only adds the
        // value and the closing quote. A field named A&B gives ' A&amp;B="'.
        l.attrNames.push_back(" " + name + "=\"");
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
    l.header.assign(out.data(), out.size());
    return l;
}

namespace {

// An empty field has no attribute.
bool holdsValue(const FieldDef &f, const RowData &stored)
{
    // NaN marks an empty number, so 0 and a false boolean still count as values and are written.
    return isTextType(f.type) ? !stored.text[static_cast<size_t>(f.slot)].isEmpty()
                              : !std::isnan(stored.num[static_cast<size_t>(f.slot)]);
}

// The attribute text of one stored field that holds a value.
void appendValue(const FieldDef &f, const RowData &stored, OutBuf &out)
{
    if (isTextType(f.type)) {
        appendEscaped(out, stored.text[static_cast<size_t>(f.slot)]);
        return;
    }
    const double v = stored.num[static_cast<size_t>(f.slot)];
    switch (f.type) {
    case FieldType::Float:
        appendDouble(out, v);
        break;
    case FieldType::Integer:
        // The cast drops any fraction towards zero, so 2.9 is written as 2.
        appendInt(out, static_cast<long long>(v));
        break;
    case FieldType::Date: {
        // Dates are held as Julian day numbers: 2451545 is 1 January 2000 and is written as
        // 20000101.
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
}

} // namespace

// Encodes one row, including its closing line break, which the span lengths of the changed-row
// save also count. A row with every field empty becomes "<ROW/>" and a line break.
void appendRow(const Schema &schema, const Layout &layout, const RowData &row, OutBuf &out)
{
    const std::vector<int> &stored = schema.storedFields();
    out += "<ROW";
    for (size_t k = 0; k < stored.size(); ++k) {
        const FieldDef &f = schema.field(stored[k]);
        if (!holdsValue(f, row))
            continue;
        out += layout.attrNames[k];
        appendValue(f, row, out);
        out += '"';
    }
    out += "/>\n";
}

// Tells whether the bytes at p are exactly what the writer would produce for this row, by encoding
// it again and comparing. The length must include the line break. On nullopt, checkSlice records
// no span, so the next save encodes the row afresh. `encoded` is scratch space that is overwritten
// on each call.
std::optional<RowEnds> writtenAs(const Schema &schema, const Layout &layout, const RowData &row, const char *p,
                                 size_t length, OutBuf &encoded)
{
    encoded.clear();
    appendRow(schema, layout, row, encoded);
    // Sizes are compared first, so memcmp never reads beyond the given length.
    if (encoded.size() != length || std::memcmp(encoded.data(), p, length) != 0)
        return std::nullopt;
    return RowEnds::of(encoded.data(), encoded.size());
}

} // namespace detail

using namespace detail;

namespace {

void serialise(const Table &table, OutBuf &out)
{
    const Layout layout = layoutOf(table.schema());
    out += layout.header;
    // Rows go out in the table's order, between the header and the trailer, the same sequence that
    // saveRows produces.
    for (const Row *row : table.rowsInOrder())
        appendRow(table.schema(), layout, row->stored(), out);
    out.append(kTrailer.data(), kTrailer.size());
}

} // namespace

std::string write(const Table &table)
{
    OutBuf out;
    // An estimate to limit regrowth: 64 KiB plus 4 KiB a row, so 100 rows reserve 475136 bytes.
    out.reserve(65536 + table.rowCountAll() * 4096);
    serialise(table, out);
    return std::string(out.data(), out.size());
}

void write(const Table &table, QIODevice &device)
{
    OutBuf out(device, size_t(1) << 20);
    serialise(table, out);
    // The last part of the packet, trailer included, may still be in the buffer and has to be
    // pushed to the device here.
    out.flush();
}

void writeFile(const Table &table, const QString &path)
{
    saveDurably(path, [&table](QIODevice &file) { write(table, file); });
}

// ---- writing one row at a time ----

struct RowWriter::Impl {
    // Held by pointer, not copied: the schema has to outlive the RowWriter.
    const Schema *schema;
    Layout layout;
    OutBuf out;
    Impl(const Schema &s, QIODevice &device) : schema(&s), layout(layoutOf(s)), out(device, size_t(1) << 20) {}
};

RowWriter::RowWriter(const Schema &schema, QIODevice &device) : d_(std::make_unique<Impl>(schema, device))
{
    // The header enters the buffer at construction, so add() can be called straight away and a
    // packet without rows is still complete after finish().
    d_->out += d_->layout.header;
}

// Defined here because unique_ptr needs the complete Impl to destroy it. It adds no trailer; that
// takes a call to finish().
RowWriter::~RowWriter() = default;

void RowWriter::add(const Row &row)
{
    appendRow(*d_->schema, d_->layout, row.stored(), d_->out);
}

// Call once, after the last add(): anything added later would stand behind the trailer.
void RowWriter::finish()
{
    d_->out.append(kTrailer.data(), kTrailer.size());
    d_->out.flush();
}

// ---- the canonical form of one record ----

namespace {

// What a field's line of the canonical form begins with: the name, the fieldtype, tabs.
std::vector<std::string> canonicalHeads(const Schema &schema)
{
    std::vector<std::string> heads;
    for (int fi : schema.storedFields()) {
        const FieldDef &f = schema.field(fi);
        OutBuf b;
        appendEscaped(b, f.name);
        b += '\t';
        b += fieldTypeName(f.type);
        b += '\t';
        heads.emplace_back(b.data(), b.size());
    }
    return heads;
}

// `heads` must come from canonicalHeads() for this same schema, since heads[k] is matched to the
// k-th stored field. Empty fields give no line.
void appendCanonical(const Schema &schema, const std::vector<std::string> &heads, const RowData &stored, OutBuf &out)
{
    const std::vector<int> &fields = schema.storedFields();
    for (size_t k = 0; k < fields.size(); ++k) {
        const FieldDef &f = schema.field(fields[k]);
        if (!holdsValue(f, stored))
            continue;
        out += heads[k];
        appendValue(f, stored, out);
        out += '\n';
    }
}

// The one-off form, which builds each line's beginning as it goes. Its bytes must stay equal to
// those of the version with prepared heads, so change both together.
void appendCanonical(const Schema &schema, const RowData &stored, OutBuf &out)
{
    for (int fi : schema.storedFields()) {
        const FieldDef &f = schema.field(fi);
        if (!holdsValue(f, stored))
            continue;
        appendEscaped(out, f.name);
        out += '\t';
        out += fieldTypeName(f.type);
        out += '\t';
        appendValue(f, stored, out);
        out += '\n';
    }
}

} // namespace

// One line for each field holding a value: name, type and value, parted by tabs. Tabs and line
// breaks inside names and text values are escaped, so a raw one is always a separator.
std::string canonicalFields(const Schema &schema, const RowData &stored)
{
    OutBuf out;
    appendCanonical(schema, stored, out);
    return std::string(out.data(), out.size());
}

CanonicalFields::CanonicalFields() : buf_(std::make_unique<OutBuf>()) {}

CanonicalFields::~CanonicalFields() = default;

// The returned view points into buf_, so it holds only until the next call or the end of this
// object; copy it to keep it longer.
std::string_view CanonicalFields::operator()(const Schema &schema, const RowData &stored)
{
    // The heads are cached by the schema's address, so repeated calls with one schema skip
    // building them. A schema changed in place would not be noticed.
    if (schema_ != &schema) {
        heads_ = canonicalHeads(schema);
        schema_ = &schema;
    }
    buf_->clear();
    appendCanonical(schema, heads_, stored, *buf_);
    return {buf_->data(), buf_->size()};
}

} // namespace DataPacket
} // namespace Dorvo
