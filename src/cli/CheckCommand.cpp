/*
 * Turns a file's tests into JSON lines on stdout, one for each plausibility finding. The arguments
 * are settled first, then eachRecord hands over one row at a time, checkPlausibility judges it,
 * and its findings are appended to a text buffer that the loop writes out whenever it grows large.
 * Messages go to stderr, so stdout carries nothing but JSON.
 */
#include "cli/CheckCommand.h"
#include "cli/CliCommon.h"
#include "evaluation/Plausibility.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"

#include <QDate>

#include <cstdio>
#include <string>

namespace Dorvo {

namespace {

using namespace Cli;

int usage()
{
    printErr(QStringLiteral("usage: dorvo-cli check [--unit inches|thou] FILE\n"
                            "  prints one JSON object a line for each plausibility finding of the tests of FILE\n"
                            "  (.dorvo, .json or .csv); movements in the unit given, inches when none is"));
    return kUsage;
}

// The comma is decided by the last character written: '{' means this is the first member. A value
// that itself ends in '{' does no harm, since its closing quote follows it. The object must
// already be opened, because back() needs a non-empty text.
void appendMember(std::string &out, const char *key, const QString &value, bool nullWhenEmpty = false)
{
    if (out.back() != '{')
        out += ',';
    out += '"';
    out += key;
    out += "\":";
    if (nullWhenEmpty && value.isEmpty())
        out += "null";
    else
        appendJsonString(out, value);
}

} // namespace

int checkCommand(const QStringList &args)
{
    bool thou = false;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // A --unit with no value after it fails this test and, starting with "--", the next one
        // too, so it ends in the usage text.
        if (a == QLatin1String("--unit") && i + 1 < args.size()) {
            const QString &unit = args[++i];
            if (unit != QLatin1String("thou") && unit != QLatin1String("inches"))
                return usage();
            thou = unit == QLatin1String("thou");
        } else if (!a.startsWith(QLatin1String("--")) && file.isNull()) {
            file = a;
        } else {
            return usage();
        }
    }
    if (file.isEmpty())
        return usage();

    // Only stored fields are read: no calculation pass runs.
    TDataModuleDorvo data;
    const Schema &schema = data.ClientDataSetDorvo.schema();
    const TestFields &t = testFields();
    const QDate today = QDate::currentDate();
    std::string out;
    const bool read = eachRecord(data, file, [&](const Row &row) {
        const Record rec(schema, const_cast<RowData *>(&row.stored()), nullptr);
        const std::vector<PlausibilityFinding> findings = checkPlausibility(rec, thou, today);
        if (findings.empty())
            return;
        const QString project = rec.asString(t.ProjectShortName), wall = rec.asString(t.WallID),
                      test = rec.asString(t.TestID);
        for (const PlausibilityFinding &f : findings) {
            out += '{';
            appendMember(out, "ProjectShortName", project);
            appendMember(out, "WallID", wall);
            appendMember(out, "TestID", test);
            appendMember(out, "field", f.fieldName);
            appendMember(out, "check", f.check);
            appendMember(out, "value", f.value, true);
            appendMember(out, "message", f.message);
            out += "}\n";
        }
        // Tested between rows, so a write holds whole lines; 1 << 16 is 65536 bytes.
        if (out.size() >= (size_t(1) << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    });
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    // Lines found before a failed read are still printed; only the exit status tells that they are
    // incomplete.
    return read ? kOk : kFileError;
}

} // namespace Dorvo
