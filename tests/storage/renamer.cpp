// A program for the tests that renames the one project of a data file again and again
// (P-0, P-1, ...) through the data file's own edits, until it is killed. It prints a
// line once the file is open.
#include "model/DataDorvo.h"
#include "storage/DataFile.h"
#include "storage/RecordEdits.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <cstdio>

using namespace Dorvo;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 1;
    const QString path = QString::fromLocal8Bit(argv[1]);
    TDataModuleDorvo data;
    data.setEvaluation(false);
    Test::ScriptedPrompter prompter;
    DataFile file(data, prompter, qEnvironmentVariable("DORVO_USER_DATA_DIR"));
    if (!file.openDataFile(path, true))
        return 2;
    std::printf("open\n");
    std::fflush(stdout);
    RecordEdits edits(data.ClientDataSetDorvo, file);
    for (int n = 1;; ++n) {
        const QString from = data.ClientDataSetDorvo.asString("ProjectShortName");
        if (!edits.changeProject(from, {QStringLiteral("P-%1").arg(n), QString(), QString()}))
            return 3;
    }
}
