/*
 * Prints a tab-separated line for each chosen test, working from stored values as eachRecord
 * delivers the rows. The wall and test options act as filters inside the row callback, so nothing
 * but the pending output text is gathered. A flag records whether any row passed, which afterwards
 * separates an empty result from a good one.
 */
#include "cli/FingerprintCommand.h"
#include "cli/CliCommon.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "storage/Fingerprint.h"

#include <string>

namespace Dorvo {

namespace {

using namespace Cli;

int usage()
{
    printErr(QStringLiteral("usage: dorvo-cli fingerprint [--wall WALLID [--test TESTID]] FILE\n"
                            "  prints WallID, TestID and the fingerprint of each test of FILE, tab-separated,\n"
                            "  one line a test in file order"));
    return kUsage;
}

} // namespace

int fingerprintCommand(const QStringList &args)
{
    TestOptions options;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Only these two names are passed on, since takeTestOption would accept --unit as well;
        // here --unit falls through to the usage text.
        if (a == QLatin1String("--wall") || a == QLatin1String("--test")) {
            if (takeTestOption(args, i, options) != OptionTaken::Yes)
                return usage();
        } else if (!a.startsWith(QLatin1String("--")) && file.isNull()) {
            file = a;
        } else {
            return usage();
        }
    }
    // A test is named within its wall, so --test alone is refused.
    if (file.isEmpty() || (options.test && !options.wall) || (options.wall && options.wall->isEmpty()) ||
        (options.test && options.test->isEmpty()))
        return usage();

    // Stored fields only: no calculation pass is installed.
    TDataModuleDorvo data;
    const Schema &schema = data.ClientDataSetDorvo.schema();
    const TestFields &t = testFields();
    std::string out;
    bool any = false;
    const bool read = eachRecord(data, file, [&](const Row &row) {
        // Each field's slot in the schema indexes the row's texts directly, so no Record is
        // needed.
        const QString &wall = row.stored().text[static_cast<size_t>(schema.field(t.WallID).slot)];
        const QString &test = row.stored().text[static_cast<size_t>(schema.field(t.TestID).slot)];
        // Placeholder records of a project or wall without tests are not tests.
        if (test.isEmpty() || (options.wall && wall != *options.wall) || (options.test && test != *options.test))
            return;
        // The buffer cannot answer this later: it may have been written out and cleared after the
        // last match.
        any = true;
        out += (wall + u'\t' + test + u'\t' + testFingerprint(schema, row.stored()) + u'\n').toStdString();
        if (out.size() >= (size_t(1) << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    });
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    // The read failure comes first because its message is already printed; "no test" would mislead
    // about a file read only in part.
    if (!read)
        return kFileError;
    if (!any) {
        if (options.test)
            printErr(QStringLiteral("Test %1 of wall %2 is not in %3.").arg(*options.test, *options.wall, file));
        else if (options.wall)
            printErr(QStringLiteral("Wall %1 has no test in %2.").arg(*options.wall, file));
        else
            printErr(QStringLiteral("There is no test in %1.").arg(file));
        return kUsage;
    }
    return kOk;
}

} // namespace Dorvo
