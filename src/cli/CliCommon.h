// What every dorvo-cli command shares: its exit codes and how it writes to stderr.
#pragma once

#include <QString>

#include <cstdio>

namespace Dorvo::Cli {

constexpr int kOk = 0;
constexpr int kUsage = 1;
constexpr int kFileError = 2;

inline void printErr(const QString &s)
{
    const QByteArray b = s.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

} // namespace Dorvo::Cli
