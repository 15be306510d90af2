// What every dorvo-cli command shares: its exit codes and how it writes to stderr.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Dorvo {
class Record;
class Session;
class TDataModuleDorvo;
struct Row;
class RowSource;
}

namespace Dorvo::Cli {

constexpr int kOk = 0;
constexpr int kUsage = 1;
constexpr int kFileError = 2;

inline void printErr(const QString &s)
{
    const QByteArray b = s.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

// "Could not open <path>." and, on a second line, the reason when there is one.
void printOpenError(const QString &path, const QString &reason);

// The extension of a path, in lower case.
QString ext(const QString &path);

// The options plot and report share: --unit inches|thou, --wall WALLID, --test TESTID.
struct TestOptions {
    bool thou = false;
    std::optional<QString> wall, test;
};
enum class OptionTaken { No, Yes, Refused };
// When args[i] is one of those options and a value follows, takes both (i moves to the
// value); a unit other than inches or thou is Refused.
OptionTaken takeTestOption(const QStringList &args, qsizetype &i, TestOptions &options);

// Reads a data file, or a JSON or CSV file, as the Open command does; false (message
// printed) on failure.
bool readInput(TDataModuleDorvo &data, const QString &path);

// What report and fieldsheet share: the options, FILE OUT.pdf, FILE read with the
// calculation pass installed and the unit set, the tests chosen (one, a wall's, or all in
// project, wall and test order). write then writes them to OUT.pdf; a DorvoError it throws
// is printed. Every test of a data file is read again from the file each time it is asked
// for, so the records never sit in memory together. Returns the exit code; usage is the
// command's usage text.
using WriteTests = std::function<void(TDataModuleDorvo &data, const Session &session, const RowSource &tests,
                                      const QString &file, const QString &out)>;
int testsToPdf(int argc, char **argv, const QString &usage, const WriteTests &write);

// A data file is read row by row, so its records never sit in memory together.
bool streamable(const QString &path);

// Every record of a file in file order, read row by row for a data file; false (message
// printed) when the file cannot be read, before any record is handed on.
bool eachRecord(TDataModuleDorvo &data, const QString &path, const std::function<void(const Row &)> &take);

// Reads into data only the records for which keep (given the stored fields) says yes, in
// file order; a data file is read row by row, so the others never sit in memory. False
// (message printed) when the file cannot be read, as readInput.
bool readMatching(TDataModuleDorvo &data, const QString &path, const std::function<bool(const Record &)> &keep);

// A text as a JSON string, quotes and escapes included.
void appendJsonString(std::string &out, const QString &text);

} // namespace Dorvo::Cli
