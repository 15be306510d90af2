// The data-packet file form shared by the data file, the working copy and the library files.
#pragma once

#include "model/Table.h"

#include <QIODevice>
#include <QString>
#include <string>

namespace Dorvo {

namespace DataPacket {

// Serialises every record of the table (current order, filter ignored).
std::string write(const Table &table);
// Writes the packet into a device; throws WriteFailed when the device refuses bytes.
void write(const Table &table, QIODevice &device);
// Saves the table to path durably (see saveDurably). Throws DorvoError on failure.
void writeFile(const Table &table, const QString &path);

// Parses a packet held in memory and replaces the table's records. Throws DorvoError
// (with a short reason) when the text is not a packet of this table; the table is
// then unchanged. The buffer is modified in place.
void readBuffer(Table &table, char *data, size_t size);
// Reads a file; throws DorvoError when it cannot be read as a packet of this table.
void readFile(Table &table, const QString &path);

// fieldtype attribute text of a field type.
const char *fieldTypeName(FieldType t);

} // namespace DataPacket

} // namespace Dorvo
