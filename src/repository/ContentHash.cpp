/*
 * Turns bytes into lowercase SHA-256 hex through OpenSSL, and a record into the hash of its
 * canonical form. contentHash() serializes the record and passes the bytes to a Sha256 that lives
 * only for that call.
 */
#include "repository/ContentHash.h"

#include "model/Common.h"
#include "storage/DataPacket.h"

#include <openssl/evp.h>

namespace Dorvo::Repo {

namespace {

// The algorithm is fetched once: looking it up again for every test costs more than the hash.
EVP_MD *sha256()
{
    // A failed fetch is kept too, as null, so every later Sha256 constructor throws.
    static EVP_MD *const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched;
}

} // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new())
{
    if (!sha256() || !ctx_)
        throw DorvoError(QStringLiteral("SHA-256 is not available."));
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

QString Sha256::hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Init restarts the context, so one object can hash again and again.
    if (EVP_DigestInit_ex(ctx_, sha256(), nullptr) != 1 || EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx_, digest, &len) != 1)
        throw DorvoError(QStringLiteral("SHA-256 is not available."));
    static constexpr char kHex[] = "0123456789abcdef";
    QString out(static_cast<qsizetype>(len) * 2, Qt::Uninitialized);
    QChar *o = out.data();
    // High half first: 0xA7 gives a, then 7.
    for (unsigned int i = 0; i < len; ++i) {
        *o++ = QLatin1Char(kHex[digest[i] >> 4]);
        *o++ = QLatin1Char(kHex[digest[i] & 15]);
    }
    return out;
}

QString contentHash(const Schema &schema, const RowData &stored)
{
    DataPacket::CanonicalFields form;
    Sha256 sha;
    return sha.hex(form(schema, stored));
}

} // namespace Dorvo::Repo
