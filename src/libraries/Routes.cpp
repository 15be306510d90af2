#include "libraries/Routes.h"
#include "model/Common.h"
#include "model/Paths.h"
#include "storage/DataFile.h"
#include "storage/DurableSave.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace Dorvo {

namespace {

// A routes database is a few dozen kilobytes; anything this large is not one,
// and reading it whole would only tie up memory.
constexpr qint64 kMaxRoutesFileSize = 16 * 1024 * 1024;

const QString kIntro = QStringLiteral(
    "Belmarch maintains a database of State Route Numbers with the counties and districts to which they are assigned. ");

bool readBytes(const QString &path, QByteArray &bytes, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.size() > kMaxRoutesFileSize) {
        error = QStringLiteral("The file is too large to be a routes database.");
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

// Lines of a text; CR LF, LF and CR each end a line, and a final line break
// does not start another line.
QStringList splitLines(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// The lines of a file's bytes read as UTF-8; false with a reason when they are not UTF-8.
bool utf8Lines(const QByteArray &bytes, QStringList &lines, QString &error)
{
    if (!QUtf8StringView(bytes.constData(), bytes.size()).isValidUtf8()) {
        error = QStringLiteral("The file is not valid UTF-8 text.");
        return false;
    }
    lines = splitLines(QString::fromUtf8(bytes));
    return true;
}

// The rows of a routes database held in lines; false with a reason when the lines are not one.
bool parseRoutes(const QStringList &lines, std::vector<RouteRow> &rows, bool &truncated, QString &error)
{
    rows.clear();
    truncated = false;
    if (lines.isEmpty()) {
        error = QStringLiteral("The file is empty.");
        return false;
    }
    if (lines.size() < 2) {
        error = QStringLiteral("The file has no header line.");
        return false;
    }
    const QString &header = lines.at(1);
    const QString titles[4] = {kRoutesTitleDistrict, kRoutesTitleCountyAbbreviation, kRoutesTitleCountyName,
                               kRoutesTitleRoute};
    const int widths[4] = {2, 3, 15, 3};
    qsizetype pos[4];
    for (int k = 0; k < 4; ++k) {
        pos[k] = header.indexOf(titles[k]);
        if (pos[k] < 0) {
            error = QStringLiteral("The header line has no title \"%1\".").arg(titles[k]);
            return false;
        }
    }
    const qsizetype dataLines = lines.size() - 2;
    truncated = dataLines > RoutesTable::kMaxRows;
    const qsizetype n = std::min<qsizetype>(dataLines, RoutesTable::kMaxRows);
    rows.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const QString &line = lines.at(i + 2);
        // mid() gives a shorter text for a line that ends early, and nothing past its end.
        rows.push_back({line.mid(pos[0], widths[0]), line.mid(pos[1], widths[1]), line.mid(pos[2], widths[2]),
                        line.mid(pos[3], widths[3])});
    }
    return true;
}

} // namespace

bool RoutesTable::load(const QString &path)
{
    clear();
    QByteArray bytes;
    if (!readBytes(path, bytes, error_))
        return false;
    return loadBytes(bytes);
}

bool RoutesTable::loadBytes(const QByteArray &bytes)
{
    clear();
    QStringList lines;
    std::vector<RouteRow> rows;
    bool truncated = false;
    if (!utf8Lines(bytes, lines, error_) || !parseRoutes(lines, rows, truncated, error_))
        return false;
    rows_ = std::move(rows);
    truncated_ = truncated;
    return true;
}

void RoutesTable::clear()
{
    rows_.clear();
    error_.clear();
    truncated_ = false;
}

std::optional<QString> routesDateText(const QString &firstLine)
{
    const QString d = firstLine.left(8);
    if (d.size() != 8)
        return std::nullopt;
    for (const QChar c : d)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const QDate date(d.left(4).toInt(), d.mid(4, 2).toInt(), d.mid(6, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    // Month names in English whatever the desktop's language.
    return QLocale::c().toString(date, QStringLiteral("MMMM d, yyyy"));
}

RoutesWindowText routesWindowText(const QString &routesPath)
{
    RoutesWindowText t;
    if (!QFileInfo::exists(routesPath)) {
        t.message = kIntro + QStringLiteral("This database is not installed on this computer. ") +
                    QStringLiteral("The most recent version is available on the Belmarch Dorvo website. ") +
                    QStringLiteral("Download the file and select File > Import Routes Database to import the new database. ");
        return t;
    }
    QByteArray bytes;
    QString error;
    t.showData = true;
    const bool readable = readBytes(routesPath, bytes, error);
    // The memo lists the lines as they stand; bytes that are not UTF-8 show as replacement characters.
    // A file that cannot be read at all shows why instead.
    t.lines = readable ? splitLines(QString::fromUtf8(bytes))
                       : QStringList{QStringLiteral("Could not open ") + routesPath + u'.', error};
    const bool utf8 = QUtf8StringView(bytes.constData(), bytes.size()).isValidUtf8();
    const std::optional<QString> date =
        readable && utf8 && !t.lines.isEmpty() ? routesDateText(t.lines.first()) : std::nullopt;
    if (date) {
        t.message = kIntro + QStringLiteral("The installed database was created on ") + *date + QStringLiteral(". ") +
                    QStringLiteral("The most recent version of the database is available on the Belmarch Dorvo website. ") +
                    QStringLiteral("If a newer version is available, download the file and select File > Import Routes "
                                   "Database to import the new database. ");
    } else {
        t.message = kIntro + QStringLiteral("The installed database contains errors and cannot be read. ") +
                    QStringLiteral("The most recent version of the database is available on the Belmarch Dorvo website. ") +
                    QStringLiteral("Download the file and select File > Import Routes Database to import the new database. ");
    }
    return t;
}

ImportResult importRoutesDatabase(Prompter &prompter, RoutesTable &routes, const QString &routesPath)
{
    FileDialogSpec spec;
    spec.title = QStringLiteral("Import District County Route Database");
    spec.okButton = spec.title;
    spec.filters = {QStringLiteral("ASCII Text FIle (*.txt)")};
    spec.defaultSuffix = QStringLiteral("txt");
    const QString path = prompter.openFileName(spec);
    if (path.isEmpty())
        return ImportResult::Cancelled;
    if (!QFileInfo::exists(path)) {
        prompter.error(Messages::fileDoesNotExist(path));
        return ImportResult::FileMissing;
    }
    const QString errorText = QStringLiteral("Error reading file ") + kLineBreak + path + kLineBreak;
    // Check the new file before it replaces the installed one: a file that is not
    // a routes database must not destroy a working one.
    QByteArray bytes;
    QString error;
    QStringList lines;
    std::vector<RouteRow> rows;
    bool truncated = false;
    if (!readBytes(path, bytes, error) || !utf8Lines(bytes, lines, error) ||
        !parseRoutes(lines, rows, truncated, error)) {
        prompter.error(errorText);
        return ImportResult::Failed;
    }
    try {
        const QString target = routesPath.isEmpty() ? userDataFile(kRoutesFile) : routesPath;
        // The copy keeps the file's bytes, and so its lines, unchanged.
        saveDurably(target, bytes);
        if (!routes.load(target)) {
            prompter.error(errorText);
            return ImportResult::Failed;
        }
    } catch (const DorvoError &e) {
        prompter.error(e.message());
        return ImportResult::Failed;
    }
    return ImportResult::Imported;
}

} // namespace Dorvo
