#include "drawing/ReportFile.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/Table.h"
#include "model/TestRecord.h"
#include "storage/Prompter.h"

#include <QFileInfo>

namespace Dorvo {

void reportCommand(TDataModuleDorvo &data, Prompter &prompter, ReportSettings settings, const QString &dataFilePath,
                   const AskReportScope &askScope)
{
    Table &table = data.ClientDataSetDorvo;
    if (!table.active() || !table.hasCurrent())
        return;
    if (const EditResult r = data.postPending(); !r) {
        prompter.error(r.message());
        if (!r.applied())
            return;
    }
    const TestFields &f = testFields();
    const QString wallId = table.asString(f.WallID), testId = table.asString(f.TestID);
    // The tests of the wall in the working order.
    const std::vector<int> order = table.parseFieldList(table.indexFieldNames());
    const std::vector<const Row *> wallRows = reportRows(table, order, wallId);
    if (wallRows.empty()) {
        prompter.information(QStringLiteral("The wall has no test to report."));
        return;
    }
    const std::optional<ReportScope> scope = askScope(wallId, testId, int(wallRows.size()));
    if (!scope)
        return;
    const bool wall = *scope == ReportScope::Wall || testId.isEmpty();
    const std::vector<const Row *> rows = wall ? wallRows : reportRows(table, order, wallId, testId);

    FileDialogSpec spec;
    spec.title = QStringLiteral("Report");
    spec.okButton = QStringLiteral("&Save");
    spec.filters = {QStringLiteral("PDF Files (*.pdf)")};
    spec.defaultSuffix = QStringLiteral("pdf");
    spec.confirmOverwrite = true;
    spec.fileName = wall ? wallId + QStringLiteral(".pdf") : wallId + u'-' + testId + QStringLiteral(".pdf");
    const QString path = prompter.saveFileName(spec);
    if (path.isEmpty())
        return;

    settings.dataFileName = QFileInfo(dataFilePath).fileName();
    if (!settings.printDate.isValid())
        settings.printDate = QDate::currentDate();
    prompter.setBusy(true);
    try {
        saveReport(path, data, rows, settings);
    } catch (const DorvoError &e) {
        prompter.setBusy(false);
        prompter.error(e.message());
        return;
    }
    prompter.setBusy(false);
}

} // namespace Dorvo
