// The fingerprint of a test: ties a printed report to the record a file holds.
#pragma once

#include <QString>

namespace Dorvo {

class Schema;
struct RowData;

// The first 16 hex digits (lower case) of the SHA-256 of the record's canonical form of
// its stored fields (DataPacket::canonicalFields). Calculated fields, other records and
// the order of records do not enter it.
QString testFingerprint(const Schema &schema, const RowData &stored);

} // namespace Dorvo
