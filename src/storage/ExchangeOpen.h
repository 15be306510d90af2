// JSON and CSV files made elsewhere, read into the test table: the Open command
// shows them as a read-only working copy, dorvo-cli evaluates and converts them.
#pragma once

#include "model/Table.h"

#include <QByteArray>
#include <QString>

namespace Dorvo {

class DataFile;
class TDataModuleDorvo;

// Whether the path names a JSON or CSV file (extension compared without case).
bool isExchangeFile(const QString &path);

// Each reads the whole text into new records and gives them to the table in one step;
// on DorvoError the table is as it was. Texts are UTF-8 (byte-order mark skipped); a
// CSV that is not valid UTF-8 is read as Windows-1252.
//
// JSON: one array of test objects, each field taken from its dot-separated path (every
// path must exist). Texts as they are, numbers as their shortest text, null as empty;
// a boolean, object or array where a value belongs fails. The dates keep the date part
// of their ISO text. The tester names read "***".
void readJsonRecords(Table &table, const QByteArray &bytes);
// CSV: a header naming every stored field once, in any order, and at least one line
// with a value for each of them. A text cell loses the apostrophe the export puts in
// front of a formula (unguardFormula).
//
// Both keep texts whole, also beyond the field's size, as the data-file reader does.
void readCsvRecords(Table &table, const QByteArray &bytes);
// By the path's extension; a missing or unreadable file throws DorvoError too.
void readExchangeFile(Table &table, const QString &path);

// The Open command's part for a JSON or CSV file, run after the Close: the records of
// the file become the working copy temporary.xml in read-only mode. False (and, with
// messages, the error shown) when the file is missing or cannot be read; the table is
// then closed.
bool openWorkingCopy(DataFile &file, TDataModuleDorvo &data, const QString &path, bool messages);

} // namespace Dorvo
