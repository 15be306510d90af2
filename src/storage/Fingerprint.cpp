/*
 * Hashes the canonical form of a record's stored fields and shortens the digest to hex text, so
 * records with equal canonical forms share a fingerprint.
 */
#include "storage/Fingerprint.h"

#include "model/Table.h"
#include "storage/DataPacket.h"

#include <QCryptographicHash>

namespace Dorvo {

QString testFingerprint(const Schema &schema, const RowData &stored)
{
    const std::string form = DataPacket::canonicalFields(schema, stored);
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(form.data(), static_cast<qsizetype>(form.size())),
                                                       QCryptographicHash::Sha256);
    // 16 digits keep 8 of the digest's 32 bytes.
    return QString::fromLatin1(digest.toHex().left(16));
}

} // namespace Dorvo
