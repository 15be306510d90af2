// A second program for the tests: posts changes to one data file in a loop through the
// same changed-row saves the main window uses, for a given number of seconds, and
// prints how many posts it saved. Usage: dorvo-test-poster FILE SECONDS NAME
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataPacket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace Dorvo;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 1;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const qint64 ms = qint64(std::atof(argv[2]) * 1000);
    const QString name = QString::fromLocal8Bit(argv[3]);
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    t.createDataSet();
    DataPacket::SavedFile saved;
    try {
        saved.read(t, path);
    } catch (const DorvoError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    while (saved.check(t, qint64(1) << 20)) {
    }
    long posts = 0, failed = 0;
    QElapsedTimer clock;
    clock.start();
    const int n = t.recordCount();
    while (clock.elapsed() < ms) {
        t.moveTo(static_cast<int>((posts * 7919) % n));
        t.edit();
        t.setString("WallName", QStringLiteral("%1 %2").arg(name).arg(posts));
        t.post();
        try {
            saved.save(t, path);
            ++posts;
        } catch (const DorvoError &e) {
            ++failed;
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        }
    }
    std::printf("%ld %ld\n", posts, failed);
    return failed ? 3 : 0;
}
