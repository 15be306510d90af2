#include "cli/CliCommon.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataPacket.h"
#include "storage/ExchangeOpen.h"

#include <QFileInfo>

#include <exception>

namespace Dorvo::Cli {

QString ext(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

OptionTaken takeTestOption(const QStringList &args, qsizetype &i, TestOptions &options)
{
    const QString &a = args[i];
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

} // namespace Dorvo::Cli
