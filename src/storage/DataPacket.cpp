#include "storage/DataPacket.h"
#include "model/Common.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QDate>

#include <charconv>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

namespace Dorvo {
namespace DataPacket {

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

void appendEscaped(std::string &out, const QString &s)
{
    const QChar *p = s.constData();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            case '\r': out += "&#013;"; break;
            case '\n': out += "&#010;"; break;
            case '\t': out += "&#009;"; break;
            case '\\': out += "&#092;"; break;
            default:
                if (c < 0x20) {
                    // Other control characters are not allowed in XML 1.0; written as a space.
                    out += ' ';
                } else {
                    out += static_cast<char>(c);
                }
            }
            continue;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            cp = QChar::surrogateToUcs4(c, p[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
}

void appendInt(std::string &out, long long v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendDouble(std::string &out, double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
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

QString textValue(const char *s, size_t len, const FieldDef &f)
{
    // A text field keeps at most its size; no need to decode more than four bytes a character.
    if (f.type == FieldType::Text && f.size > 0 && len > static_cast<size_t>(f.size) * 4)
        len = static_cast<size_t>(f.size) * 4;
    QString v = QString::fromUtf8(s, static_cast<qsizetype>(len));
    if (f.type == FieldType::Text && f.size > 0 && v.size() > f.size)
        v.truncate(f.size);
    return v;
}

} // namespace

std::string write(const Table &table)
{
    const Schema &schema = table.schema();
    const std::vector<const Row *> rows = table.rowsInOrder();
    std::string out;
    out.reserve(4096 + rows.size() * 4096);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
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
                appendInt(out, static_cast<long long>(v));
                break;
            case FieldType::Date: {
                const QDate d = QDate::fromJulianDay(static_cast<qint64>(v));
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
                out += buf;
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
    return out;
}

void writeFile(const Table &table, const QString &path)
{
    const std::string bytes = write(table);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DorvoError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        const QString err = file.errorString();
        file.cancelWriting();
        throw DorvoError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, err));
    }
    if (!file.commit())
        throw DorvoError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

void readBuffer(Table &table, char *data, size_t size)
{
    if (!QUtf8StringView(data, static_cast<qsizetype>(size)).isValidUtf8())
        fail("The file is not valid UTF-8.");
    pugi::xml_document doc;
    // No DOCTYPE handling: a declared DTD or entity is skipped, never resolved.
    const unsigned options = pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute;
    const pugi::xml_parse_result res = doc.load_buffer_inplace(data, size, options, pugi::encoding_utf8);
    if (!res)
        fail("The file is not well-formed XML.");
    const pugi::xml_node root = doc.child("DATAPACKET");
    if (!root)
        fail("The file is not a data packet.");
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
    for (size_t k = 0; k < names.size(); ++k)
        byName.emplace(names[k], k);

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
            if (!ok)
                throw DorvoError(QStringLiteral("Invalid value for field '%1'").arg(f.name));
            row->stored.num[static_cast<size_t>(f.slot)] = x;
        }
        rows.push_back(std::move(row));
    }
    doc.reset();
    table.loadRows(std::move(rows));
}

void readFile(Table &table, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DorvoError(file.errorString());
    const qint64 size = file.size();
    std::unique_ptr<char[]> buf(new char[static_cast<size_t>(size) + 1]);
    qint64 got = 0;
    while (got < size) {
        const qint64 r = file.read(buf.get() + got, size - got);
        if (r <= 0)
            break;
        got += r;
    }
    if (got != size)
        throw DorvoError(file.errorString());
    buf[static_cast<size_t>(size)] = 0;
    readBuffer(table, buf.get(), static_cast<size_t>(size));
    buf.reset();
    // The parse tree is gone; give its pages back.
    malloc_trim(0);
}

} // namespace DataPacket
} // namespace Dorvo
