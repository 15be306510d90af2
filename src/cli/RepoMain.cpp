// The repository commands of dorvo-cli, which starts this program for them: only they
// need the database client and its libraries, which every other command would load and
// keep for nothing.
#include "cli/RepoCommand.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return Dorvo::repoCommand(app.arguments().mid(1));
}
