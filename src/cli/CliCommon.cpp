/*
 * Turns command-line input into records, and text into JSON, for the command-line tool. A path's
 * lower-cased extension picks the route: an existing dorvo file can be walked row by row, while
 * JSON and CSV are loaded whole into the caller's table and then walked. Both routes feed the same
 * callbacks, so callers need not know which one ran. Failures to read are printed to stderr here
 * and come back as false.
 */
#include "cli/CliCommon.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "storage/DataPacket.h"
#include "storage/ExchangeOpen.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace Dorvo::Cli {

QString ext(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// On Yes and on Refused, i already stands on the value; on No it has not moved. With args
// {"--unit", "thou", "x"} and i = 0, thou becomes true and i ends at 1.
OptionTaken takeTestOption(const QStringList &args, qsizetype &i, TestOptions &options)
{
    const QString &a = args[i];
    // An option in last place has no value to take, so it is answered No, just like an unknown
    // word, and args[++i] below stays in range.
    if (i + 1 >= args.size())
        return OptionTaken::No;
    if (a == QLatin1String("--unit")) {
        const QString &unit = args[++i];
        if (unit != QLatin1String("thou") && unit != QLatin1String("inches"))
            return OptionTaken::Refused;
        options.thou = unit == QLatin1String("thou");
    } else if (a == QLatin1String("--wall")) {
        options.wall = args[++i];
    } else if (a == QLatin1String("--test")) {
        options.test = args[++i];
    } else {
        return OptionTaken::No;
    }
    return OptionTaken::Yes;
}

void printOpenError(const QString &path, const QString &reason)
{
    printErr(QStringLiteral("Could not open ") + path + u'.');
    if (!reason.isEmpty())
        printErr(reason);
}

bool readInput(TDataModuleDorvo &data, const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        printOpenError(path, QStringLiteral("File does not exist."));
        return false;
    }
    // Stands as the reason when neither branch below takes the extension; an exception replaces it
    // with its own text.
    QString reason = QStringLiteral("The file is not a data, JSON or CSV file.");
    try {
        if (ext(path) == QLatin1String("dorvo") && QFileInfo(path).isFile()) {
            DataPacket::readFile(data.ClientDataSetDorvo, path);
            return true;
        }
        if (isExchangeFile(path)) {
            readExchangeFile(data.ClientDataSetDorvo, path);
            return true;
        }
    } catch (const DorvoError &e) {
        reason = e.message();
    } catch (const std::exception &e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    printOpenError(path, reason);
    return false;
}

bool streamable(const QString &path)
{
    return ext(path) == QLatin1String("dorvo") && QFileInfo(path).isFile();
}

bool eachRecord(TDataModuleDorvo &data, const QString &path, const std::function<void(const Row &)> &take)
{
    if (streamable(path)) {
        try {
            DataPacket::forEachRow(data.ClientDataSetDorvo, path, take);
        } catch (const DorvoError &e) {
            printOpenError(path, e.message());
            return false;
        }
        return true;
    }
    if (!readInput(data, path))
        return false;
    for (const Row *row : data.ClientDataSetDorvo.rowsInOrder(std::vector<int>{}))
        take(*row);
    return true;
}

bool readMatching(TDataModuleDorvo &data, const QString &path, const std::function<bool(const Record &)> &keep)
{
    Table &table = data.ClientDataSetDorvo;
    if (!streamable(path)) {
        if (!readInput(data, path))
            return false;
        // Matches are copied into a separate list and loaded after the loop, because the rows
        // being walked are the table's own.
        std::vector<std::unique_ptr<Row>> kept;
        for (const Row *row : table.rowsInOrder(std::vector<int>{})) {
            if (keep(Record(table.schema(), const_cast<RowData *>(&row->stored()), nullptr))) {
                kept.push_back(table.newRow());
                kept.back()->writable() = row->stored();
            }
        }
        table.loadRows(std::move(kept));
        return true;
    }
    std::vector<std::unique_ptr<Row>> kept;
    const bool read = eachRecord(data, path, [&](const Row &row) {
        if (keep(Record(table.schema(), const_cast<RowData *>(&row.stored()), nullptr))) {
            kept.push_back(table.newRow());
            kept.back()->writable() = row.stored();
        }
    });
    // A read that fails midway leaves here before loadRows, so matches gathered up to then are
    // dropped, not loaded as a partial result.
    if (!read)
        return false;
    table.loadRows(std::move(kept));
    return true;
}

// Appends to out without clearing it, so a caller can build a whole line piece by piece.
void appendJsonString(std::string &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char ch : utf8) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the c < 0x20
        // test; as unsigned it is 195 and is copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

} // namespace Dorvo::Cli
