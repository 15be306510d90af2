// Import Test Data From BIM File: a comma-separated exchange file with one line per
// test creates or updates the tests of the current wall.
#pragma once

#include "storage/RecordEdits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace Dorvo {

class DataFile;
class TDataModuleDorvo;

struct BimFile {
    int testIdColumn = -1;
    // (column, field) of every column named like an importable field.
    std::vector<std::pair<int, int>> columns;
    QList<QStringList> lines; // data lines, blank ones left out
    QList<int> lineNumbers;   // the line of the file on which each data line starts
};

// The fields a BIM file may set, by column name.
const QStringList &bimImportableFields();
// The project and wall fields of the current record, copied into every imported test.
FieldValues bimWallValues(const Table &table);

// Splits the text (UTF-8, byte-order mark and CR line ends accepted). Throws DorvoError
// when there is no "TestID" column or a quote is not closed: nothing is applied then.
// The error's text says what was wrong, for the detail of the failure message.
BimFile readBimText(const Table &table, const QByteArray &bytes);

// Applies the lines in file order to the table, which must be in file order with the
// filter off: a line fills the wall's placeholder (a record of the wall with an empty
// TestID) when there is one, else the record of the wall with its TestID (in any
// project), else a new record. Throws DorvoError at the first line that cannot be
// applied (too few values, an empty or too long TestID, a value that does not convert);
// the lines before it stay posted and that line's edit is cancelled. The error's text
// names the line, the field and the value, and that the lines after it were not imported.
void applyBimLines(Table &table, const BimFile &bim, const FieldValues &wall);

// The menu command with its dialog and messages. The file is written once when the
// import ends, also after a line that cannot be applied (with the lines before it);
// when that save fails, the records and the file stay as they were.
void importBimCommand(DataFile &file, TDataModuleDorvo &data);

namespace Messages {
inline const QString importFailed = QStringLiteral("Error importing data from csv file. ");
QString bimFileDoesNotExist(const QString &path);
} // namespace Messages

} // namespace Dorvo
