/*
 * Carries out the repository subcommands: repoCommand drops an optional leading "repo", parses the
 * remaining words into one Options value and picks the function for the subcommand by name, file
 * count and required options. That function opens its own Connection, calls the repository layer
 * and prints the outcome on stdout. Because the presence of required options is checked before the
 * call, the functions dereference them without testing again. Repository errors travel up as
 * DorvoError to repoCommand, which prints them and returns kFileError; publishFile and pullFile
 * handle the errors of their data file themselves.
 */
#include "cli/RepoCommand.h"
#include "cli/CliCommon.h"
#include "model/DataDorvo.h"
#include "model/Paths.h"
#include "model/TestRecord.h"
#include "repository/Repository.h"
#include "repository/Schema.h"
#include "session/Session.h"
#include "storage/CsvExport.h"
#include "storage/CsvSplit.h"
#include "storage/DataPacket.h"
#include "storage/FileLock.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Dorvo {

namespace {

using namespace Cli;
using namespace Repo;

int usage()
{
    printErr(QStringLiteral(
        "usage: dorvo-cli repo init [--db URI]\n"
        "       dorvo-cli publish [--db URI] [--force] FILE\n"
        "       dorvo-cli pull [--db URI] [--project P] [--wall W] OUT.dorvo\n"
        "       dorvo-cli history [--db URI] [--project P] --wall W --test T\n"
        "       dorvo-cli query [--db URI] [--county N] [--result OK|NG|WARNING] [--from DATE] [--to DATE]\n"
        "       dorvo-cli sign [--db URI] [--project P] --wall W --test T --role tester|reviewer\n"
        "  URI is a PostgreSQL connection URI or key=value text; without --db the Database key of\n"
        "  [Repository] in settings.ini is used, else the PG* environment variables and service file.\n"
        "  DATE is yyyy-mm-dd or mm/dd/yyyy. A publish that finds conflicts writes nothing and exits 3."));
    return kUsage;
}

// Leaves the bytes in stdio's buffer, the same one runQuery writes its rows to, so their order
// holds. Nothing is flushed here, which is why the error paths call fflush before they print a
// message.
void printOut(const QString &s)
{
    const QByteArray b = s.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
}

// --db, else settings.ini, else libpq's own defaults.
QString connectionText(const std::optional<QString> &db)
{
    // A given --db wins even when its text is empty, so an empty one skips the settings file.
    if (db)
        return *db;
    IniFile ini;
    const QString path = QDir(userDataPath()).filePath(kSettingsFile);
    // A settings file that is absent or cannot be read is no error here; it gives the same empty
    // text as a missing Database key.
    if (QFileInfo::exists(path) && readIniFile(path, ini).status == IniRead::Status::Read)
        return ini.value(QStringLiteral("Repository"), QStringLiteral("Database")).value_or(QString());
    return {};
}

// Tries the ISO form first, then month before day, so 03/04/2024 is the 4th of March. A text that
// fits neither form, or a day that does not exist such as 02/30/2024, gives nullopt, which
// runQuery answers with the usage text.
std::optional<QDate> parseDate(const QString &s)
{
    QDate d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("MM/dd/yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// Writes a field value as a JSON string, so a line break inside a memo becomes an escape and
// showHistory keeps one line per change. An empty value shows as a pair of quotes instead of
// nothing.
QString quotedValue(const QString &v)
{
    std::string s;
    appendJsonString(s, v);
    return QString::fromStdString(s);
}

// Each value is optional so that "not given" differs from "given empty"; parse also relies on this
// to notice an option given twice. The files list holds the words that are not options, in the
// order given.
struct Options {
    std::optional<QString> db, project, wall, test, role, result, county, from, to;
    bool force = false;
    QStringList files;
};

// Options that take a value, by name.
bool parse(const QStringList &args, Options &o)
{
    // Maps each option name to the Options member it fills, so one branch below serves them all. A
    // new option with a value needs a member in Options and an entry here.
    const std::map<QString, std::optional<QString> Options::*> valued{
        {QStringLiteral("--db"), &Options::db},         {QStringLiteral("--project"), &Options::project},
        {QStringLiteral("--wall"), &Options::wall},     {QStringLiteral("--test"), &Options::test},
        {QStringLiteral("--role"), &Options::role},     {QStringLiteral("--result"), &Options::result},
        {QStringLiteral("--county"), &Options::county}, {QStringLiteral("--from"), &Options::from},
        {QStringLiteral("--to"), &Options::to}};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (const auto it = valued.find(a); it != valued.end()) {
            // Refuses an option at the end of the line and one that already has a value. The next
            // word is taken whatever it looks like: "--wall --force" names a wall "--force" and
            // leaves force false.
            if (i + 1 >= args.size() || o.*(it->second))
                return false;
            o.*(it->second) = args[++i];
        } else if (a == QLatin1String("--force")) {
            // Accepted with each subcommand, but only publishFile reads it.
            o.force = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            // An unknown option stops the parse instead of passing for a file name; a word with a
            // single dash still counts as a file.
            return false;
        } else {
            o.files << a;
        }
    }
    return true;
}

// The messages rest on migrate returning the version found before it ran. When that equals
// kSchemaVersion there was nothing to bring up to date, so init can be repeated.
int init(const Options &o)
{
    Connection db(connectionText(o.db));
    const int before = migrate(db);
    if (before == kSchemaVersion)
        printOut(QStringLiteral("The repository at %1 is up to date (schema version %2).\n").arg(db.server()).arg(before));
    else
        printOut(QStringLiteral("The repository at %1 now has schema version %2 (it had %3).\n")
                     .arg(db.server())
                     .arg(kSchemaVersion)
                     .arg(before));
    return kOk;
}

// Publishes one file by one of two routes. A file that is not streamable is loaded into the table
// first and published from there; a streamable one is handed over as a reader that publish calls
// for its rows. Both fill the same PublishResult, so conflicts and success are reported in one
// place below.
int publishFile(const Options &o)
{
    const QString file = o.files[0];
    TDataModuleDorvo data;
    Session session(data); // the conclusion each revision records
    Table &table = data.ClientDataSetDorvo;
    // Loading comes before the connection is opened, so a file that cannot be read ends the
    // command without contacting the server.
    if (!streamable(file) && !readInput(data, file))
        return kFileError;
    Connection db(connectionText(o.db));
    PublishResult r;
    if (!streamable(file)) {
        r = publish(db, table, file, o.force);
    } else {
        // A data file is read row by row as the publish goes: it never sits in memory whole.
        // Text the row reader does not take is read whole once and kept for the second reading.
        bool whole = false, inTake = false;
        // Set only when reading the file failed. It lets the outer handler tell a bad file from a
        // repository error, since both arrive as DorvoError.
        std::optional<QString> readError;
        // Must stand being called more than once: whole and the table outlive a single call, so a
        // later reading can use what an earlier one loaded.
        const RecordReader records = [&](const std::function<void(const Row &)> &take,
                                         const std::function<void()> &restart) {
            try {
                // The table already holds the complete file from an earlier call, so its rows are
                // handed out without touching the file again.
                if (whole) {
                    for (const Row *row : table.rowsInOrder(std::vector<int>{}))
                        take(*row);
                    return;
                }
                // inTake is true only while publish's own callback runs. If that callback throws,
                // the reset is skipped and the flag stays true, which shows the handler below that
                // the failure was not in the reading.
                const auto taken = [&](const Row &row) {
                    inTake = true;
                    take(row);
                    inTake = false;
                };
                // Passes the restart on to publish, then remembers it so that the table gets
                // filled once this pass is over.
                bool restarted = false;
                DataPacket::forEachRowOnce(table, file, taken, [&] {
                    restart();
                    restarted = true;
                });
                // Only fills the table and hands no rows to take; the rows of this pass have gone
                // through the reader above. The next call then takes the branch for whole.
                if (restarted) {
                    DataPacket::readFile(table, file);
                    whole = true;
                }
            } catch (const DorvoError &e) {
                if (!inTake)
                    readError = e.message();
                // Rethrown in both cases, so publish is broken off by the exception and cannot
                // take a partly read file for a complete one.
                throw;
            }
        };
        try {
            r = publish(db, table, records, file, o.force);
        } catch (const DorvoError &e) {
            // Without a recorded read error the repository failed, and repoCommand prints that
            // message.
            if (!readError)
                throw;
            std::fflush(stdout);
            printOpenError(file, *readError);
            return kFileError;
        }
    }
    // Conflicts come back as a result and not as an exception. They have their own exit status, so
    // a script can tell them from a failure, and each is listed on a tab-separated line with who
    // changed the test and when.
    if (!r.conflicts.empty()) {
        QString text = QStringLiteral("Nothing was published: %1 test(s) changed in the repository at %2 since this "
                                      "file was last published or pulled:\n")
                           .arg(r.conflicts.size())
                           .arg(db.server());
        for (const Conflict &c : r.conflicts)
            text += QStringLiteral("%1\t%2\t%3\trevision %4 by %5 at %6\n")
                        .arg(c.id.project, c.id.wall, c.id.test)
                        .arg(c.revision)
                        .arg(c.author, c.at);
        printOut(text);
        return kConflicts;
    }
    printOut(QStringLiteral("Published %1 test(s) to %2; %3 unchanged.\n").arg(r.published).arg(db.server()).arg(r.unchanged));
    // By now the publish itself has succeeded, so a state file that cannot be written gives only a
    // message and the status stays kOk.
    if (!r.stateError.isEmpty())
        printErr(QStringLiteral("The publish is done, but %1 could not be written: %2").arg(stateFilePath(), r.stateError));
    return kOk;
}

// Takes the repository's tests, narrowed by project and wall when given, into an empty table and
// writes that as a data file. The order is lock, pull, write, then store the state.
int pullFile(const Options &o)
{
    const QString out = o.files[0];
    if (ext(out) != QLatin1String("dorvo"))
        return usage();
    // Taken before the connection is opened, so an output file in use ends the command before any
    // work on the server. The object lives until the function returns and so covers the write and
    // the state as well.
    FileLock lock;
    if (!lock.lock(out)) {
        printErr(inUseMessage(out, lock.holder()));
        return kFileError;
    }
    TDataModuleDorvo data;
    Connection db(connectionText(o.db));
    const PullResult r = pull(db, data.ClientDataSetDorvo, o.project, o.wall);
    // Only the write is inside this try. An error from pull keeps its own message and goes to
    // repoCommand instead of being reported as a file that could not be created.
    try {
        DataPacket::writeFile(data.ClientDataSetDorvo, out);
    } catch (const DorvoError &) {
        printErr(QStringLiteral("Could not create ") + out);
        return kFileError;
    }
    // Comes after the write, so a failed write does not record a pulled state for rows that never
    // reached the file.
    storeFileState(out, r.state);
    printOut(QStringLiteral("Pulled %1 test(s) from %2 into %3.\n").arg(r.tests).arg(db.server(), out));
    return kOk;
}

// All three texts go in through one arg call, so a "%2" inside a signer's name stays as it is.
// Used by both showHistory and signTest, which keeps their wording equal.
QString signatureLine(const Signature &g)
{
    return QStringLiteral("signed as %1 by %2 at %3").arg(g.role, g.signer, g.at);
}

// Prints one heading line for each test found, then its revisions, each followed by indented
// signatures and field changes. Without --project several projects may hold the same wall and
// test, hence the list.
int showHistory(const Options &o)
{
    Connection db(connectionText(o.db));
    const std::vector<TestHistory> tests = history(db, *o.wall, *o.test, o.project);
    // A test that is not found ends with kUsage, the same status as a wrong command line, and
    // prints nothing on stdout.
    if (tests.empty()) {
        printErr(QStringLiteral("Test %1 of wall %2 is not in the repository at %3.").arg(*o.test, *o.wall, db.server()));
        return kUsage;
    }
    QString text;
    for (const TestHistory &h : tests) {
        text += QStringLiteral("%1\t%2\t%3%4\n")
                    .arg(h.id.project, h.id.wall, h.id.test,
                         h.changedAfterSigning ? QStringLiteral("\tchanged after signing") : QString());
        for (const RevisionInfo &r : h.revisions) {
            text += QStringLiteral("revision %1\t%2\t%3\t%4\n").arg(r.revision).arg(r.at, r.author, r.hash);
            for (const Signature &g : r.signatures)
                text += QStringLiteral("  %1\n").arg(signatureLine(g));
            for (const FieldChange &c : r.changes)
                text += QStringLiteral("  %1: %2 -> %3\n").arg(c.field, quotedValue(c.before), quotedValue(c.after));
        }
    }
    printOut(text);
    return kOk;
}

// Prints the matching records as CSV with the conclusion as an extra last column. The filter
// options are checked before connecting, so a wrong value costs no connection.
int runQuery(const Options &o)
{
    QueryFilter filter;
    if (o.county) {
        bool ok = false;
        // Without ok, a text such as "12a" would turn into county 0 and filter on it.
        filter.county = o.county->toInt(&ok);
        if (!ok)
            return usage();
    }
    if (o.result) {
        // The comparison is exact, so "ok" in small letters is refused.
        if (*o.result != QLatin1String("OK") && *o.result != QLatin1String("NG") && *o.result != QLatin1String("WARNING"))
            return usage();
        filter.result = *o.result;
    }
    // The assignment is intended: it stores the parsed date in the filter and tests in the same
    // step whether there is one.
    if (o.from && !(filter.from = parseDate(*o.from)))
        return usage();
    if (o.to && !(filter.to = parseDate(*o.to)))
        return usage();
    const Schema &schema = testRecordSchema();
    Connection db(connectionText(o.db));
    QString header = csvHeaderLine(schema);
    // The line end has to go so that the conclusion's name can follow as one more column; this
    // relies on csvHeaderLine ending in exactly these two characters.
    header.chop(2); // CR LF
    QByteArray text = (header + u',' + schema.field(testFields().CalcSummaryConclusion).name + QStringLiteral("\r\n")).toUtf8();
    // Each line arrives as finished CSV bytes without a line end, which is why the comma, the
    // conclusion and CR LF are added here.
    query(db, schema, filter, [&](QByteArrayView line, QByteArrayView conclusion) {
        text += line;
        text += ',';
        // Conclusions are OK, NG and WARNING; anything else is quoted as the export quotes.
        if (conclusion.contains(',') || conclusion.contains('"') || conclusion.contains('\r') || conclusion.contains('\n'))
            text += csvCell(QString::fromUtf8(conclusion)).toUtf8();
        else
            text += conclusion;
        text += "\r\n";
        // Rows are gathered to 64 KiB before they are written, so memory stays small however many
        // records match.
        if (text.size() >= (1 << 16)) {
            std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
            text.resize(0); // keeps its room
        }
    });
    // Writes what is left below the threshold; when nothing matched, that is the header line
    // alone.
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return kOk;
}

// The role goes to sign as typed; this function does not compare it with the two roles named in
// the usage text.
int signTest(const Options &o)
{
    Connection db(connectionText(o.db));
    const SignResult r = sign(db, *o.wall, *o.test, o.project, *o.role);
    printOut(QStringLiteral("%1\t%2\t%3\trevision %4\t%5\n")
                 .arg(r.id.project, r.id.wall, r.id.test)
                 .arg(r.revision)
                 .arg(signatureLine(r.signature)));
    return kOk;
}

} // namespace

int repoCommand(const QStringList &argsIn)
{
#ifdef __GLIBC__
    // Results and rows come and go by the megabyte: memory freed is kept for the next
    // instead of being handed back to the system and faulted in again (each costs more
    // than the work on it).
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
    // A copy, because the words are taken off its front. "repo publish X" and "publish X" become
    // the same list from here on.
    QStringList args = argsIn;
    if (!args.isEmpty() && args[0] == QLatin1String("repo"))
        args.removeFirst();
    if (args.isEmpty())
        return usage();
    const QString cmd = args.takeFirst();
    Options o;
    if (!parse(args, o))
        return usage();
    try {
        // Each condition also checks the number of files and the required options. A known
        // subcommand with the wrong arguments therefore matches nothing and ends at the usage text
        // below.
        if (cmd == QLatin1String("init") && o.files.isEmpty())
            return init(o);
        if (cmd == QLatin1String("publish") && o.files.size() == 1)
            return publishFile(o);
        if (cmd == QLatin1String("pull") && o.files.size() == 1)
            return pullFile(o);
        if (cmd == QLatin1String("history") && o.files.isEmpty() && o.wall && o.test)
            return showHistory(o);
        if (cmd == QLatin1String("query") && o.files.isEmpty())
            return runQuery(o);
        if (cmd == QLatin1String("sign") && o.files.isEmpty() && o.wall && o.test && o.role)
            return signTest(o);
    } catch (const DorvoError &e) {
        // Rows that runQuery has already written may still sit in the buffer; flushing puts them
        // ahead of the message.
        std::fflush(stdout);
        printErr(e.message());
        return kFileError;
    }
    return usage();
}

} // namespace Dorvo
