// The Export command: every stored field of every test record as one CSV line,
// ordered by project number, wall and test, whatever the navigator shows.
#pragma once

#include "model/Table.h"
#include "storage/Prompter.h"

#include <QByteArray>
#include <QString>

namespace Dorvo {

// The file's bytes: UTF-8, lines ended by CR LF, a header of the stored field names,
// then one line per record sorted by ProjectID, WallID, TestID. Numbers in their
// shortest text that reads back to the same value, dates as mm/dd/yyyy, a text that a
// spreadsheet would run as a formula behind an apostrophe (guardFormula).
QByteArray csvExportBytes(const Table &table);
// The header line and one record's line (stored values only), each ended by CR LF;
// the export and dorvo-cli's row-by-row conversion build their files from these.
QString csvHeaderLine(const Schema &schema);
void appendCsvLine(const Schema &schema, const RowData &stored, QString &text);
// The same line in UTF-8, without its CR LF.
void appendCsvLineUtf8(const Schema &schema, const RowData &stored, QByteArray &out);
// Writes them to path, replacing it; the old file stays whole when this throws DorvoError.
void writeCsvExport(const Table &table, const QString &path);

// The menu command: asks for the file and shows the error when it cannot be written.
// The table keeps its record, order and filter.
void exportCsvCommand(Table &table, Prompter &prompter);

namespace Messages {
inline const QString exportFailed =
    QStringLiteral("Error exporting data to csv file, the file may in use by another program.");
}

} // namespace Dorvo
