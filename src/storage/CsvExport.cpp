#include "storage/CsvExport.h"
#include "model/Common.h"
#include "storage/CsvSplit.h"
#include "storage/DurableSave.h"

namespace Dorvo {

QByteArray csvExportBytes(const Table &table)
{
    const Schema &schema = table.schema();
    const std::vector<int> &fields = schema.storedFields();
    QString text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += u',';
        text += csvCell(schema.field(fields[i]).name);
    }
    text += QStringLiteral("\r\n");
    // A walk of its own: the table's cursor, order and filter never move.
    const std::vector<int> order = table.parseFieldList(QStringLiteral("ProjectID;WallID;TestID"));
    QByteArray out = text.toUtf8();
    for (const Row *row : table.rowsInOrder(order)) {
        // Stored values only: the calculation pass has nothing to add here.
        const Record rec(schema, const_cast<RowData *>(&row->stored), nullptr);
        text.clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += u',';
            const int f = fields[i];
            if (schema.field(f).type == FieldType::Float && !rec.isNull(f))
                text += csvNumber(rec.asFloat(f));
            else
                text += csvCell(rec.asString(f));
        }
        text += QStringLiteral("\r\n");
        out += text.toUtf8();
    }
    return out;
}

void writeCsvExport(const Table &table, const QString &path)
{
    saveDurably(path, csvExportBytes(table));
}

void exportCsvCommand(Table &table, Prompter &prompter)
{
    if (!table.active())
        return;
    table.checkBrowseMode();
    FileDialogSpec spec;
    spec.title = QStringLiteral("Export File");
    spec.okButton = QStringLiteral("OK");
    spec.filters = {QStringLiteral("CSV Files (*.csv)")};
    spec.defaultSuffix = QStringLiteral("csv");
    spec.confirmOverwrite = true;
    const QString path = prompter.saveFileName(spec);
    if (path.isEmpty())
        return;
    prompter.setBusy(true);
    try {
        writeCsvExport(table, path);
    } catch (const std::exception &) {
        prompter.setBusy(false);
        prompter.error(Messages::exportFailed);
        return;
    }
    prompter.setBusy(false);
}

} // namespace Dorvo
