// dorvo-cli's commands on data files (the program dorvo-cli starts for them): batch work
// for a quality office.
#include "cli/CheckCommand.h"
#include "cli/FingerprintCommand.h"
#include "cli/PlotCommand.h"
#include "cli/FieldSheetCommand.h"
#include "cli/ReportCommand.h"
#include "cli/CliCommon.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "session/Session.h"
#include "storage/CsvExport.h"
#include "storage/CsvSplit.h"
#include "storage/DataPacket.h"
#include "storage/DurableSave.h"
#include "storage/FileLock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

using namespace Dorvo;

namespace {

using namespace Cli;

// Returns kUsage after printing, so a caller rejects its arguments in one step with "return
// usage();".
int usage()
{
    printErr(QStringLiteral("usage: dorvo-cli evaluate [--unit inches|thou] FILE\n"
                            "       dorvo-cli summary FILE\n"
                            "       dorvo-cli convert IN OUT\n"
                            "       dorvo-cli plot [--unit inches|thou] [--kind load|creep|rate|both] [--size WxH]\n"
                            "                      [--wall WALLID --test TESTID] FILE (OUT.png|OUT.pdf|--frame)\n"
                            "       dorvo-cli report [--unit inches|thou] [--wall WALLID [--test TESTID]] FILE OUT.pdf\n"
                            "       dorvo-cli check [--unit inches|thou] FILE\n"
                            "       dorvo-cli fieldsheet [--unit inches|thou] [--wall WALLID [--test TESTID]] FILE OUT.pdf\n"
                            "       dorvo-cli fingerprint [--wall WALLID [--test TESTID]] FILE\n"
                            "       dorvo-cli repo init | publish | pull | history | query | sign [--db URI] ...\n"
                            "  evaluate  print every record of FILE after the calculation pass as a JSON array\n"
                            "  summary   print a table of the results of every record of FILE\n"
                            "  convert   read IN and write OUT by its extension: .dorvo data file or .csv export\n"
                            "  FILE and IN may be a data file (.dorvo) or a JSON or CSV file read as File > Open reads it\n"
                            "  plot      draw a test of FILE as the plot panel does, or print its plot frames as JSON\n"
                            "  report    write the PDF test report of a test, a wall or every test of FILE\n"
                            "  check     print the plausibility findings of every test of FILE, one JSON object a line\n"
                            "  fieldsheet write the sheet to fill in at the jack, one page per test of FILE\n"
                            "  fingerprint print WallID, TestID and the fingerprint of the stored fields of each test of FILE\n"
                            "  repo      the department repository (publish, pull, history, query, sign also work without\n"
                            "            the word repo); dorvo-cli repo prints their usage"));
    return kUsage;
}

// Flushes after writing. The loops of evaluate and summary write their full chunks with fwrite
// alone, then hand the remainder to this function, so one flush at the end covers them all.
void printOut(const std::string &s)
{
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

// The export's file from a data file read row by row: only each record's line and its
// sort keys are kept, then the lines are written in the export's order.
int convertToCsv(const Table &table, const QString &in, const QString &out)
{
    const Schema &schema = table.schema();
    // These are column numbers. The rows are sorted by ProjectID here, whereas the PDF commands
    // sort by ProjectShortName.
    const std::vector<int> order = table.parseFieldList(QStringLiteral("ProjectID;WallID;TestID"));
    struct Line {
        QStringList keys;
        QByteArray bytes;
    };
    std::vector<Line> lines;
    QString text;
    try {
        DataPacket::forEachRow(table, in, [&](const Row &row) {
            // Record takes a mutable pointer while the row is const, hence the cast; the record is
            // only read here.
            const Record rec(schema, const_cast<RowData *>(&row.stored()), nullptr);
            // appendCsvLine adds to the end of text, so without this each line would also hold all
            // the lines before it.
            text.clear();
            appendCsvLine(schema, row.stored(), text);
            Line line{{}, text.toUtf8()};
            for (int f : order)
                line.keys << rec.asString(f);
            lines.push_back(std::move(line));
        });
    } catch (const DorvoError &e) {
        // The whole input is read before OUT is opened for saving, so a failure here leaves OUT
        // untouched.
        printOpenError(in, e.message());
        return kFileError;
    }
    // The export's order: the three texts compared as the table compares them, ties in file order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        // The first differing key decides. With P1, W2, T10 against P1, W2, T9 the first two keys
        // compare equal, and T10 comes first because '1' sorts before '9': digits are compared as
        // characters, not as numbers.
        for (qsizetype k = 0; k < a.keys.size(); ++k)
            if (const int c = a.keys[k].compare(b.keys[k]); c != 0)
                return c < 0;
        // Equal keys must give false: the sort needs a strict order, and stable_sort then keeps
        // such rows as they were read.
        return false;
    });
    try {
        saveDurably(out, [&](QIODevice &file) {
            const QByteArray h = csvHeaderLine(schema).toUtf8();
            // The first chunk starts with the header, so an input without rows still gives a file
            // with its header line.
            QByteArray chunk = h;
            for (const Line &l : lines) {
                chunk += l.bytes;
                // Lines are gathered into writes of about 1 MiB (1 << 20 = 1048576 bytes). The
                // size is tested after a line is added, so a chunk may exceed that by part of a
                // line, and a line is never split between chunks.
                if (chunk.size() >= (1 << 20)) {
                    writeAll(file, chunk.constData(), chunk.size());
                    chunk.clear();
                }
            }
            // Writes what is left below the limit; without it a small export, which never fills a
            // chunk, would come out empty.
            writeAll(file, chunk.constData(), chunk.size());
        });
    } catch (const DorvoError &) {
        printErr(QStringLiteral("Could not create ") + out);
        return kFileError;
    }
    return kOk;
}

// Takes one of three ways. A streamable input goes row by row to CSV through convertToCsv, or row
// by row to a data file through RowWriter; any other input is loaded whole by readInput and then
// written. The extension of OUT is checked first, so an unknown one is refused before anything is
// locked or read.
int convert(const QString &in, const QString &out)
{
    const bool csv = ext(out) == QLatin1String("csv");
    if (!csv && ext(out) != QLatin1String("dorvo"))
        return usage();
    // A data file the program has open is its own: writing it would be undone by its next save.
    FileLock lock;
    // Only a .dorvo target is locked. The lock is taken before the input is read, and the lock
    // object lives until convert returns, so it spans both the read and the save.
    if (!csv && !lock.lock(out)) {
        printErr(inUseMessage(out, lock.holder()));
        return kFileError;
    }
    TDataModuleDorvo data;
    Session session(data); // the calculation pass with the county table, as in the program
    if (csv && streamable(in))
        return convertToCsv(data.ClientDataSetDorvo, in, out);
    if (!csv && streamable(in)) {
        // Reading takes place inside the save, so the outer catch receives the errors of both. An
        // exception that comes out of forEachRow sets this flag, and the message then names IN
        // with its reason; otherwise it names OUT.
        bool readFailed = false;
        try {
            saveDurably(out, [&](QIODevice &file) {
                DataPacket::RowWriter writer(data.ClientDataSetDorvo.schema(), file);
                try {
                    DataPacket::forEachRow(data.ClientDataSetDorvo, in, [&](const Row &row) { writer.add(row); });
                } catch (const DorvoError &) {
                    readFailed = true;
                    // Passed on so that finish() is skipped and saveDurably sees the failure.
                    // Swallowing it would complete a file holding just the rows read so far.
                    throw;
                }
                writer.finish();
            });
        } catch (const DorvoError &e) {
            if (readFailed)
                printOpenError(in, e.message());
            else
                printErr(QStringLiteral("Could not create ") + out);
            return kFileError;
        }
        return kOk;
    }
    if (!readInput(data, in))
        return kFileError;
    try {
        if (csv)
            writeCsvExport(data.ClientDataSetDorvo, out);
        else
            DataPacket::writeFile(data.ClientDataSetDorvo, out);
    } catch (const DorvoError &) {
        printErr(QStringLiteral("Could not create ") + out);
        return kFileError;
    }
    return kOk;
}

// One field's value: numbers in their shortest round-trip form, texts as strings,
// booleans as true/false, empty as null.
void appendJsonValue(std::string &out, const Record &rec, int field)
{
    const FieldDef &d = rec.schema().field(field);
    // Tested before the type, so an empty number prints as null and not as 0, and an empty text as
    // null and not as "".
    if (rec.isNull(field)) {
        out += "null";
        return;
    }
    switch (d.type) {
    case FieldType::Text:
    case FieldType::Memo:
        appendJsonString(out, rec.asString(field));
        return;
    case FieldType::Boolean:
        out += rec.asBoolean(field) ? "true" : "false";
        return;
    case FieldType::Date:
        appendJsonString(out, rec.asString(field));
        return;
    case FieldType::Float:
    case FieldType::Integer: {
        const double v = rec.asFloat(field);
        // JSON has no notation for NaN or infinity, so such a result is printed as null.
        if (!std::isfinite(v)) {
            out += "null";
            return;
        }
        // The shortest form of a double takes at most 24 characters, so 64 always suffice and the
        // error code of to_chars needs no check. An integer field goes the same way: 3 prints as
        // 3, without a decimal point.
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, res.ptr);
        return;
    }
    }
    // Reached by a field type that the switch does not list; the key has already been written, so
    // some value must follow it.
    out += "null";
}

// The fields every evaluated object holds, in this order.
std::vector<int> evaluatedFields(const Schema &schema)
{
    // The order is the three identifying texts, then the calculated fields in the schema's order,
    // then six coordinates. evaluate prints its keys in this order, so a change here changes its
    // output.
    const TestFields &t = testFields();
    std::vector<int> fields{t.ProjectShortName, t.WallID, t.TestID};
    for (int f : schema.calculatedFields())
        fields.push_back(f);
    for (int f : {t.WallBegLatitude, t.WallBegLongitude, t.WallEndLatitude, t.WallEndLongitude, t.TestLatitude,
                  t.TestLongitude})
        fields.push_back(f);
    return fields;
}

int evaluate(const QString &path, bool thou)
{
    TDataModuleDorvo data;
    Session session(data);
    // The unit is set before reading starts, because a record is turned into text as soon as it
    // arrives and is not visited again.
    data.setThou(thou);
    const Table &table = data.ClientDataSetDorvo;
    const std::vector<int> fields = evaluatedFields(table.schema());
    // The escaped names with their colons are built once instead of for each record; keys[i]
    // belongs to fields[i].
    std::vector<std::string> keys;
    for (int f : fields) {
        std::string k;
        appendJsonString(k, table.schema().field(f).name);
        keys.push_back(k + ':');
    }
    // Each record is printed as soon as it is evaluated.
    std::string out;
    // Chooses the separator and later tells whether there was any record. Two records print as
    // "[", "{...},", "{...}", "]" on four lines; none at all print as "[]".
    bool firstRecord = true;
    const bool read = eachRecord(data, path, [&](const Row &row) {
        const Record rec = table.recordOf(&row);
        out += firstRecord ? "[\n{" : ",\n{";
        firstRecord = false;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += ',';
            out += keys[i];
            appendJsonValue(out, rec, fields[i]);
        }
        out += '}';
        // Text goes out in pieces of at least 64 KiB (1 << 16 = 65536 bytes), so memory use does
        // not grow with the number of records.
        if (out.size() >= (size_t(1) << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    });
    if (!read)
        return kFileError;
    out += firstRecord ? "[]\n" : "\n]\n";
    printOut(out);
    return kOk;
}

int summary(const QString &path)
{
    TDataModuleDorvo data;
    Session session(data);
    const Table &table = data.ClientDataSetDorvo;
    const TestFields &t = testFields();
    // The order must match the headings pushed into rows below: cell i of a row, heading i and
    // width[i] all describe fields[i].
    const std::vector<int> fields{t.ProjectShortName, t.WallID,
                                  t.TestID, t.TestSubject,
                                  t.TestType, t.CalcSummaryPulloutResult,
                                  t.CalcSummaryCreepResult, t.CalcSummaryElongationResult,
                                  t.CalcSummaryConclusion};
    // Only the cells of each record are kept: the column widths need them all.
    std::vector<QStringList> rows;
    // The headings are row 0, so they count towards the column widths and are printed by the same
    // loop as the records.
    rows.push_back({QStringLiteral("Project"), QStringLiteral("Wall"), QStringLiteral("Test"),
                    QStringLiteral("Subject"), QStringLiteral("Type"), QStringLiteral("Pullout"),
                    QStringLiteral("Creep"), QStringLiteral("Elongation"), QStringLiteral("Conclusion")});
    const bool read = eachRecord(data, path, [&](const Row &row) {
        const Record rec = table.recordOf(&row);
        QStringList cells;
        for (int f : fields) {
            // One line per record, whatever a text holds.
            QString s = rec.asString(f);
            // Done before the widths are measured. Each character is replaced by one blank, so a
            // CR LF pair becomes two.
            s.replace(u'\n', u' ').replace(u'\r', u' ');
            cells << s;
        }
        rows.push_back(cells);
    });
    if (!read)
        return kFileError;
    // Each width is the longest cell of its column. If the longest test ID is "A_001", the Test
    // column is 5 wide and its heading is padded to "Test "; since no cell exceeds its width,
    // leftJustified only pads.
    std::vector<qsizetype> width(fields.size(), 0);
    for (const QStringList &r : rows)
        for (size_t i = 0; i < fields.size(); ++i)
            width[i] = std::max(width[i], r[static_cast<qsizetype>(i)].size());
    std::string text;
    for (const QStringList &r : rows) {
        QString line;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += QStringLiteral("  ");
            line += r[static_cast<qsizetype>(i)].leftJustified(width[i]);
        }
        // No blanks at the end of a line.
        while (line.endsWith(u' '))
            line.chop(1);
        text += line.toUtf8().toStdString();
        text += '\n';
        if (text.size() >= (size_t(1) << 16)) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            text.clear();
        }
    }
    printOut(text);
    return kOk;
}

} // namespace

// Dispatches on the first argument. A command with a wrong number of words matches no branch and
// ends at the last usage().
int main(int argc, char **argv)
{
    // Drawing needs the windowing platform: the plot command owns its application object.
    if (argc > 1 && std::string_view(argv[1]) == "plot")
        return plotMain(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "report")
        return reportMain(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "fieldsheet")
        return fieldSheetMain(argc, argv);
    // Created only after the drawing commands have branched off: Qt allows one application object
    // per process, and those commands need a GUI one.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString cmd = args[0];
    // The count includes the command word itself: convert, IN and OUT make 3.
    if (cmd == QLatin1String("convert") && args.size() == 3)
        return convert(args[1], args[2]);
    if (cmd == QLatin1String("summary") && args.size() == 2)
        return summary(args[1]);
    if (cmd == QLatin1String("check"))
        return checkCommand(args.mid(1));
    if (cmd == QLatin1String("fingerprint"))
        return fingerprintCommand(args.mid(1));
    if (cmd == QLatin1String("evaluate")) {
        bool thou = false;
        QString file;
        bool haveFile = false;
        for (qsizetype i = 1; i < args.size(); ++i) {
            const QString &a = args[i];
            // A --unit in last place has no value, fails this test and ends in the usage branch
            // below. Otherwise ++i consumes the value: in "evaluate --unit thou a.dorvo" i goes
            // from 1 to 2 here and the loop continues at 3 with the file. If the option is
            // repeated, the last one counts.
            if (a == QLatin1String("--unit") && i + 1 < args.size()) {
                const QString unit = args[++i];
                if (unit == QLatin1String("thou"))
                    thou = true;
                else if (unit == QLatin1String("inches"))
                    thou = false;
                else
                    return usage();
            } else if (!a.startsWith(QLatin1String("--")) && !haveFile) {
                file = a;
                // A separate flag, so that a second file name is refused even when the first was
                // an empty string.
                haveFile = true;
            } else {
                return usage();
            }
        }
        if (!haveFile)
            return usage();
        return evaluate(file, thou);
    }
    return usage();
}
