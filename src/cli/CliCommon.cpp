#include "cli/CliCommon.h"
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

bool readInput(TDataModuleDorvo &data, const QString &path)
{
    try {
        if (ext(path) == QLatin1String("dorvo") && QFileInfo(path).isFile()) {
            DataPacket::readFile(data.ClientDataSetDorvo, path);
            return true;
        }
        if (isExchangeFile(path)) {
            readExchangeFile(data.ClientDataSetDorvo, path);
            return true;
        }
    } catch (const std::exception &) {
    }
    printErr(QStringLiteral("Could not open ") + path + u'.');
    return false;
}

} // namespace Dorvo::Cli
