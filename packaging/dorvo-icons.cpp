// Writes the program icon as PNG files into a hicolor icon tree: OUTDIR/NxN/apps/dorvo.png.
#include "ui/commands/Icons.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    // Drawing needs no display: a build machine usually has none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: dorvo-icons OUTDIR\n", stderr);
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = root + QStringLiteral("/%1x%1/apps").arg(size);
        if (!QDir().mkpath(dir) ||
            !Dorvo::dorvoIconImage(Dorvo::IconId::Application, size).save(dir + QStringLiteral("/dorvo.png"))) {
            std::fprintf(stderr, "Could not write %s/dorvo.png.\n", qPrintable(dir));
            return 2;
        }
    }
    return 0;
}
