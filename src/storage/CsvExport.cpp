/*
 * Turns a table's stored fields into CSV text and saves it to a file the user picks. The command
 * asks for a path, the byte builder writes the header and then one line per row in sorted order,
 * and the finished bytes go to the durable save. Header and row writers walk the same stored field
 * list, which keeps names and values in the same columns. A row can be written as a QString or
 * straight to UTF-8; both must give the same cells.
 */
#include "storage/CsvExport.h"
#include "model/Common.h"
#include "storage/CsvSplit.h"
#include "storage/DurableSave.h"

namespace Dorvo {

QString csvHeaderLine(const Schema &schema)
{
    const std::vector<int> &fields = schema.storedFields();
    QString text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += u',';
        text += csvCell(schema.field(fields[i]).name);
    }
    text += QStringLiteral("\r\n");
    return text;
}

void appendCsvLine(const Schema &schema, const RowData &stored, QString &text)
{
    // Stored values only: the calculation pass has nothing to add here.
    const Record rec(schema, const_cast<RowData *>(&stored), nullptr);
    const std::vector<int> &fields = schema.storedFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += u',';
        const int f = fields[i];
        const FieldType type = schema.field(f).type;
        // A null Float is kept away from csvNumber and goes out as the text asString gives for it.
        if (type == FieldType::Float && !rec.isNull(f))
            text += csvNumber(rec.asFloat(f));
        else if (isTextType(type))
            text += csvCell(guardFormula(rec.asString(f)));
        else
            text += csvCell(rec.asString(f));
    }
    text += QStringLiteral("\r\n");
}

namespace {

// A text cell as csvCell(guardFormula(text)) writes it, in UTF-8: plain ASCII text, the
// most of it, is copied as it is.
void appendTextCell(QByteArray &out, const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Skips leading apostrophes as guardFormula does: "'=x" stops at i = 1 on "=", so it takes the
    // slow path and comes out as "''=x".
    while (i < n && p[i] == u'\'')
        ++i;
    bool plain = !(i < n && (p[i] == u'=' || p[i] == u'+' || p[i] == u'-' || p[i] == u'@' || p[i] == u'\t' ||
                             p[i] == u'\r'));
    // Below 0x80 a UTF-16 unit is exactly one UTF-8 byte, which the copy below relies on. Empty
    // text stays plain and adds nothing.
    for (qsizetype k = 0; plain && k < n; ++k) {
        const char16_t c = p[k];
        plain = c < 0x80 && c != u',' && c != u'"' && c != u'\r' && c != u'\n';
    }
    if (!plain) {
        out += csvCell(guardFormula(text)).toUtf8();
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + n);
    // Taken after the resize, which may move the buffer.
    char *o = out.data() + at;
    for (qsizetype k = 0; k < n; ++k)
        o[k] = static_cast<char>(p[k]);
}

} // namespace

void appendCsvLineUtf8(const Schema &schema, const RowData &stored, QByteArray &out)
{
    // Record takes a non-const pointer; only its reading calls are used here, so the row stays
    // unchanged.
    const Record rec(schema, const_cast<RowData *>(&stored), nullptr);
    const std::vector<int> &fields = schema.storedFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        const int f = fields[i];
        const FieldDef &d = schema.field(f);
        // The branches mirror appendCsvLine, so a change to one belongs in both.
        if (d.type == FieldType::Float && !rec.isNull(f))
            appendCsvNumber(out, rec.asFloat(f));
        else if (isTextType(d.type))
            appendTextCell(out, stored.text[static_cast<size_t>(d.slot)]);
        else
            out += csvCell(rec.asString(f)).toUtf8();
    }
}

QByteArray csvExportBytes(const Table &table)
{
    const Schema &schema = table.schema();
    // A walk of its own: the table's cursor, order and filter never move.
    const std::vector<int> order = table.parseFieldList(QStringLiteral("ProjectID;WallID;TestID"));
    QByteArray out = csvHeaderLine(schema).toUtf8();
    QString text;
    for (const Row *row : table.rowsInOrder(order)) {
        // appendCsvLine only appends, so without this each row would repeat the ones before it.
        text.clear();
        appendCsvLine(schema, row->stored(), text);
        out += text.toUtf8();
    }
    return out;
}

void writeCsvExport(const Table &table, const QString &path)
{
    // The bytes are complete before the save starts, so a failure while building them never
    // reaches path.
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
        // Busy ends before the error is shown, and the early return makes this call separate from
        // the one on success.
        prompter.setBusy(false);
        prompter.error(Messages::exportFailed);
        return;
    }
    prompter.setBusy(false);
}

} // namespace Dorvo
