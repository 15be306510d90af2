// dorvo-cli: batch work on data files for a quality office.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataPacket.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace Dorvo;

namespace {

constexpr int kOk = 0;
constexpr int kUsage = 1;
constexpr int kFileError = 2;

void printErr(const QString &s)
{
    const QByteArray b = s.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

int usage()
{
    printErr(QStringLiteral("usage: dorvo-cli convert IN OUT\n"
                            "  convert   read IN (.dorvo) and write OUT by its extension (.dorvo)"));
    return kUsage;
}

QString ext(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// Reads a data file as the Open command does; false (message printed) on failure.
bool readInput(TDataModuleDorvo &data, const QString &path)
{
    if (ext(path) == QLatin1String("dorvo") && QFileInfo(path).isFile()) {
        try {
            DataPacket::readFile(data.ClientDataSetDorvo, path);
            return true;
        } catch (const std::exception &) {
        }
    }
    printErr(QStringLiteral("Could not open ") + path + u'.');
    return false;
}

int convert(const QString &in, const QString &out)
{
    if (ext(out) != QLatin1String("dorvo"))
        return usage();
    TDataModuleDorvo data;
    if (!readInput(data, in))
        return kFileError;
    try {
        DataPacket::writeFile(data.ClientDataSetDorvo, out);
    } catch (const DorvoError &) {
        printErr(QStringLiteral("Could not create ") + out);
        return kFileError;
    }
    return kOk;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString cmd = args[0];
    if (cmd == QLatin1String("convert") && args.size() == 3)
        return convert(args[1], args[2]);
    return usage();
}
