/*
 * Keeps in one JSON file what each data file was last based on, and words the report's lines from
 * it. Loading first tries StateScan, which walks the text and builds only the wanted file's entry;
 * if the scan refuses anything, the whole document is parsed instead. Storing reads the whole
 * document, replaces one file's entry and writes everything back. stateNamesFile() searches the
 * raw text, so it depends on the exact form that storeFileState() writes. ReportLines finds a test
 * by testKey() and compares content hashes.
 */
#include "repository/RepoState.h"

#include "model/Common.h"
#include "model/Paths.h"
#include "storage/DurableSave.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <cstring>

namespace Dorvo::Repo {

namespace {

// The key of a data file in the state file. The canonical path resolves links, so different ways
// to the same file share one entry; it is empty for a file that does not exist, and then the
// absolute path stands in.
QString fileId(const QString &dataFile)
{
    const QFileInfo fi(dataFile);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

// A missing file or unreadable JSON gives an empty object, so callers can go on asking for members
// and get empty values.
QJsonObject readAll()
{
    QFile f(stateFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

bool stateNamesFile(const QString &dataFile, const QString &repository)
{
    // The state file is written in JSON's compact form with its keys in order: a file's
    // entry starts with its repository.
    const QString id = fileId(dataFile);
    for (const QString &s : {id, repository})
        for (const QChar c : s)
            if (c == u'"' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() >= 0x80)
                return false; // may be written escaped
    QFile f(stateFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The quotes around both texts keep a longer path or id from matching. Both go into one arg()
    // call, so that a %2 within the path is not taken for a place marker. For /d/a and r1 it looks
    // for "/d/a":{"repository":"r1".
    const QByteArray entry = QStringLiteral("\"%1\":{\"repository\":\"%2\"").arg(id, repository).toUtf8();
    return f.readAll().contains(entry);
}

// The separator keeps neighbouring names apart: without it, A with BC and AB with C would give the
// same key.
QString testKey(const QString &project, const QString &wall, const QString &test)
{
    return project + QChar(0x1f) + wall + QChar(0x1f) + test;
}

QString stateFilePath()
{
    return userDataFile(QStringLiteral("repository.json"));
}

namespace {

// The lenient way: a member missing or of the wrong type becomes 0, false or empty instead of
// failing the load.
FileState loadFileStateFromDocument(const QString &dataFile)
{
    const QJsonObject file = readAll().value(QStringLiteral("files")).toObject().value(fileId(dataFile)).toObject();
    FileState s;
    s.repository = file.value(QStringLiteral("repository")).toString();
    s.server = file.value(QStringLiteral("server")).toString();
    const QJsonObject tests = file.value(QStringLiteral("tests")).toObject();
    for (auto it = tests.begin(); it != tests.end(); ++it) {
        const QJsonObject t = it.value().toObject();
        Base b;
        b.revision = t.value(QStringLiteral("revision")).toInt();
        b.hash = t.value(QStringLiteral("hash")).toString();
        b.changedAfterSigning = t.value(QStringLiteral("changedAfterSigning")).toBool();
        for (const QJsonValue &v : t.value(QStringLiteral("signatures")).toArray()) {
            const QJsonObject o = v.toObject();
            b.signatures.push_back({o.value(QStringLiteral("role")).toString(), o.value(QStringLiteral("signer")).toString(),
                                    o.value(QStringLiteral("at")).toString()});
        }
        s.tests.insert(it.key(), b);
    }
    return s;
}

// Takes one file's state out of the state file's JSON text without building the whole
// document: with thousands of tests, the document costs a publish more than its reading.
// Anything it does not expect fails it; the document is then read as a whole.
class StateScan {
public:
    StateScan(const char *p, const char *end) : p_(p), end_(end) {}

    // True means that the text was understood to its end, not that the file was found: without an
    // entry, out stays as it came. After false, out may be partly filled and must be thrown away.
    bool fileState(const QString &id, FileState &out)
    {
        bool found = false;
        const bool ok = object([&](const QString &key) {
            if (key != QLatin1String("files"))
                return skip();
            return object([&](const QString &file) {
                if (file != id)
                    return skip();
                if (found)
                    return false; // the file twice: left to the document
                found = true;
                return fileObject(out);
            });
        });
        ws();
        return ok && p_ == end_;
    }

private:
    bool fileObject(FileState &out)
    {
        return object([&](const QString &key) {
            if (key == QLatin1String("repository"))
                return string(out.repository);
            if (key == QLatin1String("server"))
                return string(out.server);
            if (key == QLatin1String("tests"))
                return object([&](const QString &test) {
                    Base b;
                    if (!base(b))
                        return false;
                    out.tests.insert(test, b);
                    return true;
                });
            return skip();
        });
    }

    // Members may be absent and then keep the defaults of Base; storeFileState() leaves out a
    // false changedAfterSigning and empty signatures.
    bool base(Base &b)
    {
        return object([&](const QString &key) {
            if (key == QLatin1String("revision"))
                return integer(b.revision);
            if (key == QLatin1String("hash"))
                return string(b.hash);
            if (key == QLatin1String("changedAfterSigning"))
                return boolean(b.changedAfterSigning);
            if (key == QLatin1String("signatures"))
                return array([&] {
                    Signature g;
                    if (!object([&](const QString &k) {
                            if (k == QLatin1String("role"))
                                return string(g.role);
                            if (k == QLatin1String("signer"))
                                return string(g.signer);
                            if (k == QLatin1String("at"))
                                return string(g.at);
                            return skip();
                        }))
                        return false;
                    b.signatures.push_back(g);
                    return true;
                });
            return skip();
        });
    }

    void ws()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    // Steps over blanks, then over c if it is next. On a miss only blanks are consumed, so callers
    // can try one character and then another.
    bool take(char c)
    {
        ws();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // member is called with p_ just behind the colon and must consume exactly one value, or the
    // comma or brace expected next is not found and the scan fails. After a comma another key must
    // follow, so a trailing comma fails as well.
    template <typename Member> bool object(Member &&member)
    {
        if (!take('{'))
            return false;
        if (take('}'))
            return true;
        do {
            QString key;
            if (!string(key) || !take(':') || !member(key))
                return false;
        } while (take(','));
        return take('}');
    }
    template <typename Element> bool array(Element &&element)
    {
        if (!take('['))
            return false;
        if (take(']'))
            return true;
        do {
            if (!element())
                return false;
        } while (take(','));
        return take(']');
    }
    // Appends unescaped stretches whole and decodes the escapes between them. A stretch stops at a
    // quote, a backslash or a control character, all single ASCII bytes, so no UTF-8 character is
    // cut in two.
    bool string(QString &out)
    {
        if (!take('"'))
            return false;
        out.clear();
        for (;;) {
            const char *run = p_;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // count as control characters.
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
                ++p_;
            if (p_ > run)
                out += QString::fromUtf8(run, p_ - run);
            if (p_ >= end_ || static_cast<unsigned char>(*p_) < 0x20)
                return false;
            if (*p_++ == '"')
                return true;
            if (p_ >= end_)
                return false;
            switch (*p_++) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                if (end_ - p_ < 4)
                    return false;
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const char c = *p_++;
                    const int d = c >= '0' && c <= '9' ? c - '0'
                                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
                    if (d < 0)
                        return false;
                    unit = static_cast<char16_t>(unit * 16 + d);
                }
                out += QChar(unit); // a surrogate pair comes as two units, as QString keeps it
                break;
            }
            default:
                return false;
            }
        }
    }
    bool integer(int &out)
    {
        ws();
        const char *start = p_;
        if (p_ < end_ && *p_ == '-')
            ++p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        // Nine characters always fit an int, while ten digits may pass 2147483647. A fraction or
        // an exponent fails too, so that 3.5 is not read as 3; the document decides then.
        if (p_ == start || p_ - start > 9 || (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')))
            return false;
        out = QByteArrayView(start, p_ - start).toInt();
        return true;
    }
    bool word(const char *w)
    {
        ws();
        const size_t n = std::strlen(w);
        if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, w, n) != 0)
            return false;
        p_ += n;
        return true;
    }
    // The result tells whether a word was read, and the value goes to out: hence the negated
    // assignment, which sets false and returns true.
    bool boolean(bool &out)
    {
        if (word("true"))
            return out = true;
        if (word("false"))
            return !(out = false);
        return false;
    }
    // Steps over one value of any kind, nested ones by calling itself through object() and
    // array(). Strings are read properly even here, since a brace or comma within one would
    // otherwise count as structure.
    bool skip()
    {
        ws();
        if (p_ >= end_)
            return false;
        switch (*p_) {
        case '{':
            return object([&](const QString &) { return skip(); });
        case '[':
            return array([&] { return skip(); });
        case '"': {
            QString ignored;
            return string(ignored);
        }
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: {
            const char *start = p_;
            while (p_ < end_ && (std::isdigit(static_cast<unsigned char>(*p_)) || *p_ == '-' || *p_ == '+' ||
                                 *p_ == '.' || *p_ == 'e' || *p_ == 'E'))
                ++p_;
            return p_ > start;
        }
        }
    }

    const char *p_;
    const char *const end_;
};

} // namespace

FileState loadFileState(const QString &dataFile)
{
    QFile f(stateFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = f.readAll();
    FileState s;
    // s is returned only after a full scan; a partly filled one is dropped, and the document is
    // read into a fresh state.
    if (StateScan(text.constData(), text.constData() + text.size()).fileState(fileId(dataFile), s))
        return s;
    return loadFileStateFromDocument(dataFile);
}

void storeFileState(const QString &dataFile, const FileState &state)
{
    QJsonObject all = readAll();
    QJsonObject files = all.value(QStringLiteral("files")).toObject();
    QJsonObject tests;
    for (auto it = state.tests.begin(); it != state.tests.end(); ++it) {
        QJsonObject t{{QStringLiteral("revision"), it->revision}, {QStringLiteral("hash"), it->hash}};
        // Left out when false, which both readers take as the default.
        if (it->changedAfterSigning)
            t.insert(QStringLiteral("changedAfterSigning"), true);
        QJsonArray sigs;
        for (const Signature &g : it->signatures)
            sigs.append(QJsonObject{{QStringLiteral("role"), g.role}, {QStringLiteral("signer"), g.signer},
                                    {QStringLiteral("at"), g.at}});
        if (!sigs.isEmpty())
            t.insert(QStringLiteral("signatures"), sigs);
        tests.insert(it.key(), t);
    }
    // QJsonObject keeps its keys sorted, so repository comes first in the entry, as
    // stateNamesFile() needs. A new key that sorts before it, such as one starting with a, would
    // make that search fail.
    files.insert(fileId(dataFile), QJsonObject{{QStringLiteral("repository"), state.repository},
                                               {QStringLiteral("server"), state.server},
                                               {QStringLiteral("tests"), tests}});
    all.insert(QStringLiteral("files"), files);
    userDataDir();
    saveDurably(stateFilePath(), QJsonDocument(all).toJson(QJsonDocument::Compact));
}

} // namespace Dorvo::Repo

#include "model/Table.h"
#include "model/TestRecord.h"
#include "repository/ContentHash.h"

namespace Dorvo::Repo {

// The state is read once here; what is stored later does not reach this object.
ReportLines::ReportLines(const QString &dataFile) : state_(loadFileState(dataFile)) {}

QStringList ReportLines::operator()(const Schema &schema, const RowData &stored) const
{
    const TestFields &t = testFields();
    const auto text = [&](int f) { return stored.text[static_cast<size_t>(schema.field(f).slot)]; };
    const auto it = state_.tests.find(testKey(text(t.ProjectShortName), text(t.WallID), text(t.TestID)));
    if (it == state_.tests.end())
        return {};
    const Base &b = *it;
    // A changed record gets this line alone, without the signatures, which belong to the stored
    // revision. The number fills %1 first; the two texts then fill %2 and %3 together, so a
    // percent sign in the server's text stays as it is.
    if (contentHash(schema, stored) != b.hash)
        return {QStringLiteral("Changed since revision %1 of the repository at %2 (content hash %3).")
                    .arg(b.revision)
                    .arg(state_.server, b.hash)};
    QStringList lines{QStringLiteral("Revision %1 of the repository at %2").arg(b.revision).arg(state_.server),
                      QStringLiteral("Content hash: %1").arg(b.hash)};
    for (const Signature &g : b.signatures)
        lines << QStringLiteral("Signed as %1 by %2 at %3").arg(g.role, g.signer, g.at);
    // changedAfterSigning can come with or without signatures: with none it replaces the plain
    // line, with some it adds a warning below them.
    if (b.signatures.empty())
        lines << (b.changedAfterSigning ? QStringLiteral("Not signed: changed after signing.")
                                        : QStringLiteral("Not signed."));
    else if (b.changedAfterSigning)
        lines << QStringLiteral("Changed after signing: a role that signed an earlier revision has not signed this one.");
    return lines;
}

} // namespace Dorvo::Repo
