/*
 * Runs the two print commands as one sequence: post the pending edit, collect the tests, ask for
 * scope and file name, then write the PDF. Every early end lies in choosePdf, which returns
 * nothing, so a command writes only with a complete choice in hand. The chosen rows are pointers
 * to the table's records, so the table must stay unchanged until writing is done.
 */
#include "drawing/ReportFile.h"
#include "drawing/FieldSheet.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/Table.h"
#include "model/TestRecord.h"
#include "storage/Prompter.h"

#include <QFileInfo>

namespace Dorvo {

namespace {
// The tests of the current wall or the current test, as the user chooses, and the PDF file
// to write them to; nothing when there is nothing to write or the user cancels.
struct Chosen {
    std::vector<const Row *> rows;
    QString path;
};

std::optional<Chosen> choosePdf(TDataModuleDorvo &data, Prompter &prompter, const AskReportScope &askScope,
                                const QString &title, const QString &nameEnd)
{
    Table &table = data.ClientDataSetDorvo;
    if (!table.active() || !table.hasCurrent())
        return std::nullopt;
    // Posting comes before the rows are collected, so the printout includes the edit in progress.
    // A result can carry a message although the edit was applied; the message is shown either way,
    // but only an edit not applied ends the command.
    if (const EditResult r = data.postPending(); !r) {
        prompter.error(r.message());
        if (!r.applied())
            return std::nullopt;
    }
    const TestFields &f = testFields();
    const QString wallId = table.asString(f.WallID), testId = table.asString(f.TestID);
    // The tests of the wall in the working order.
    const std::vector<int> order = table.parseFieldList(table.indexFieldNames());
    const std::vector<const Row *> wallRows = reportRows(table, order, wallId);
    if (wallRows.empty()) {
        prompter.information(QStringLiteral("The wall has no test to report."));
        return std::nullopt;
    }
    const std::optional<ReportScope> scope = askScope(wallId, testId, int(wallRows.size()));
    if (!scope)
        return std::nullopt;
    // An empty TestID means the current record is a placeholder. Passed to reportRows it would not
    // select one test, so the choice becomes the whole wall, whatever the user answered.
    const bool wall = *scope == ReportScope::Wall || testId.isEmpty();

    FileDialogSpec spec;
    spec.title = title;
    spec.okButton = QStringLiteral("&Save");
    spec.filters = {QStringLiteral("PDF Files (*.pdf)")};
    spec.defaultSuffix = QStringLiteral("pdf");
    spec.confirmOverwrite = true;
    // For wall W1 and test 3 the report is offered as "W1-3.pdf", or "W1.pdf" for the wall;
    // nameEnd brings the extension.
    spec.fileName = (wall ? wallId : wallId + u'-' + testId) + nameEnd;
    const QString path = prompter.saveFileName(spec);
    if (path.isEmpty())
        return std::nullopt;
    return Chosen{wall ? wallRows : reportRows(table, order, wallId, testId), path};
}

// Writes with the busy cursor; a failure is one message naming the file.
void writeWithBusy(Prompter &prompter, const std::function<void()> &write)
{
    prompter.setBusy(true);
    try {
        write();
    } catch (const DorvoError &e) {
        // The busy cursor ends before the message box opens, since the box waits for the user.
        prompter.setBusy(false);
        prompter.error(e.message());
        return;
    }
    prompter.setBusy(false);
}
} // namespace

void reportCommand(TDataModuleDorvo &data, Prompter &prompter, ReportSettings settings, const QString &dataFilePath,
                   const AskReportScope &askScope)
{
    const std::optional<Chosen> chosen =
        choosePdf(data, prompter, askScope, QStringLiteral("Report"), QStringLiteral(".pdf"));
    if (!chosen)
        return;
    settings.dataFileName = QFileInfo(dataFilePath).fileName();
    // A date set by the caller is kept; a default QDate is invalid and becomes today.
    if (!settings.printDate.isValid())
        settings.printDate = QDate::currentDate();
    writeWithBusy(prompter, [&] { saveReport(chosen->path, data, chosen->rows, settings); });
}

void fieldSheetCommand(TDataModuleDorvo &data, Prompter &prompter, const AskReportScope &askScope)
{
    const std::optional<Chosen> chosen =
        choosePdf(data, prompter, askScope, QStringLiteral("Field Sheet"), QStringLiteral(" field sheet.pdf"));
    if (!chosen)
        return;
    writeWithBusy(prompter, [&] { saveFieldSheet(chosen->path, data, chosen->rows); });
}

} // namespace Dorvo
