// What the changed-row save takes from the reader.
#pragma once

#include "storage/DataPacket.h"

#include <utility>
#include <vector>

namespace Dorvo {
namespace DataPacket {
namespace detail {

// Reads a file into the table as readFile does and gives the identity of the file read.
// For the plain form, `rows` gets the rows in file order and `spans` where each row's tag
// stands (offset, length); both stay empty when the file was read whole.
FileIdentity readFileWithSpans(Table &table, const QString &path, const Progress &progress,
                               std::vector<std::pair<qint64, qint64>> &spans, std::vector<const Row *> &rows);

} // namespace detail
} // namespace DataPacket
} // namespace Dorvo
