/*
 * Keeps settings text in memory as an ordered list of sections, each with its ordered entries, and
 * carries it between bytes, memory and disk. Parsing stores its keys through setValue, so a key
 * repeated in a section keeps its first place and takes its last value. Reading from disk reports
 * its outcome in an IniRead, while writing passes the whole text to saveDurably. setFileAside
 * works on the path alone, whatever is in memory.
 */
#include "storage/IniFile.h"
#include "storage/DurableSave.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace Dorvo {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Both characters go without a space in their place: "a\r\nb" becomes "ab".
QString withoutLineBreaks(QString v)
{
    v.remove(u'\n');
    v.remove(u'\r');
    return v;
}

} // namespace

IniFile::Section *IniFile::find(const QString &name)
{
    for (Section &s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::find(const QString &name) const
{
    // The cast lets both overloads share one search, which changes nothing itself.
    return const_cast<IniFile *>(this)->find(name);
}

bool IniFile::parse(const QByteArray &bytes, QString *reason)
{
    // A parse replaces what was held. fail clears once more, so a bad line late in the text leaves
    // no half-read sections behind.
    sections_.clear();
    auto fail = [&](const QString &why) {
        sections_.clear();
        if (reason)
            *reason = why;
        return false;
    };
    // NUL is valid UTF-8, so the decoder would let it through.
    if (bytes.contains('\0'))
        return fail(QStringLiteral("it holds a NUL byte"));
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    if (decode.hasError())
        return fail(QStringLiteral("it is not UTF-8 text"));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Section *current = nullptr;
    int number = 0;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        ++number;
        // Trimming also takes the "\r" that a CRLF line end leaves after the split at "\n".
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 3)
                return fail(QStringLiteral("line %1 is not a section or a key").arg(number));
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A header met again, in whatever case, reopens the earlier section, so its blocks are
            // merged.
            current = find(name);
            if (!current) {
                sections_.push_back({name, {}});
                current = &sections_.back();
            }
            continue;
        }
        // The first "=" divides the line: "a=b=c" gives the key "a" and the value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            return fail(QStringLiteral("line %1 is not a section or a key").arg(number));
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            return fail(QStringLiteral("line %1 is not a section or a key").arg(number));
        if (!current) {
            sections_.push_back({QString(), {}});
            current = &sections_.back();
        }
        const QString section = current->name;
        setValue(section, key, line.mid(eq + 1).trimmed());
        // Growth of sections_ would invalidate pointers into it, so current is looked up afresh
        // after setValue.
        current = find(section);
    }
    return true;
}

QByteArray IniFile::toBytes() const
{
    QString out;
    bool first = true;
    for (const Section &s : sections_) {
        if (!first)
            out += u'\n';
        first = false;
        // An unnamed section at the front gets no header, the form in which parse reads its keys.
        if (!s.name.isEmpty() || &s != &sections_.front())
            out += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries)
            out += e.key + u'=' + e.value + u'\n';
    }
    return out.toUtf8();
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    // A key with nothing after its "=" gives an empty text; only an absent key or section gives
    // nullopt.
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (sameName(e.key, key))
                return e.value;
    return std::nullopt;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Section *s = find(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (Entry &e : s->entries)
        if (sameName(e.key, key)) {
            // The key keeps the spelling it was first stored with.
            e.value = withoutLineBreaks(value);
            return;
        }
    s->entries.push_back({key, withoutLineBreaks(value)});
}

// A section that loses its last key stays, and toBytes still writes it.
void IniFile::remove(const QString &section, const QString &key)
{
    if (Section *s = find(section))
        std::erase_if(s->entries, [&](const Entry &e) { return sameName(e.key, key); });
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : sections_)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            names << e.key;
    return names;
}

IniRead readIniFile(const QString &path, IniFile &into)
{
    IniRead r;
    into = IniFile();
    const QFileInfo info(path);
    // exists() follows links, so a dangling link counts as absent there; the second test sends it
    // on to be reported as Unreadable instead of Missing.
    if (!info.exists() && !info.isSymLink())
        return r;
    // Set ahead of the checks, so each early return below means Unreadable.
    r.status = IniRead::Status::Unreadable;
    if (!info.isFile()) {
        r.reason = QStringLiteral("it is not a file");
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.reason = f.errorString();
        return r;
    }
    // A settings file is a few hundred bytes; anything huge is not one.
    constexpr qint64 kMaxSize = 4 * 1024 * 1024;
    if (f.size() > kMaxSize) {
        r.reason = QStringLiteral("it is too large");
        return r;
    }
    const QByteArray bytes = f.readAll();
    // readAll has no failure result of its own; a broken read shows only in error().
    if (f.error() != QFileDevice::NoError) {
        r.reason = f.errorString();
        return r;
    }
    if (!into.parse(bytes, &r.reason))
        return r;
    r.status = IniRead::Status::Read;
    return r;
}

void writeIniFile(const QString &path, const IniFile &ini)
{
    saveDurably(path, ini.toBytes());
}

QString setFileAside(const QString &path)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = info.dir().filePath(info.completeBaseName() + QStringLiteral(".unreadable-") + stamp);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString target = base + suffix;
    // A second file set aside within the same second gets "-2" after the stamp. The link test also
    // passes over names taken by dangling links.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QStringLiteral("-%1").arg(n) + suffix;
    if (QFile::rename(path, target))
        return target;
    // After a copy the unreadable file is still at its old path as well.
    if (QFile::copy(path, target))
        return target;
    return QString();
}

} // namespace Dorvo
