// The content hash of a test: SHA-256 of its canonical stored fields. Kept apart from
// the repository's connection, so that what only reads hashes (the report) does not
// load the database client.
#pragma once

#include <QString>

#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace Dorvo {
class Schema;
struct RowData;
}

namespace Dorvo::Repo {

// SHA-256 through OpenSSL, which uses the processor's SHA instructions where it has them.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    // The lowercase hex of the bytes' hash.
    QString hex(std::string_view bytes);

private:
    EVP_MD_CTX *ctx_;
};

// The full SHA-256 hex of a record's canonical stored fields.
QString contentHash(const Schema &schema, const RowData &stored);

} // namespace Dorvo::Repo
