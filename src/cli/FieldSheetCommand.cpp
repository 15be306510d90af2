/*
 * Supplies the fieldsheet command's usage text and writer to testsToPdf, which does the parsing,
 * reading and choosing of tests.
 */
#include "cli/FieldSheetCommand.h"
#include "cli/CliCommon.h"
#include "drawing/FieldSheet.h"

namespace Dorvo {

int fieldSheetMain(int argc, char **argv)
{
    return Cli::testsToPdf(
        argc, argv,
        QStringLiteral(
            "usage: dorvo-cli fieldsheet [--unit inches|thou] [--wall WALLID [--test TESTID]] FILE OUT.pdf\n"
            "  writes the field sheet of FILE (.dorvo, .json or .csv) to OUT.pdf, one page per test: one test,\n"
            "  every test of a wall, or every test of the file in project, wall and test order"),
        [](TDataModuleDorvo &data, const Session &, const RowSource &tests, const QString &, const QString &out) {
            // The session and input path are left unnamed because saveFieldSheet takes only the
            // output path, data and tests.
            saveFieldSheet(out, data, tests);
        });
}

} // namespace Dorvo
