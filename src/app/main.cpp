// dorvo: the desktop program.
#include "ui/shell/DorvoMain.h"
#include "storage/DataFile.h"
#include "ui/shell/Program.h"

int main(int argc, char **argv)
{
    Dorvo::DorvoApplication app(argc, argv);
    Dorvo::applyVisualStyle(app);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    Dorvo::DorvoProgram program(args);
    // The window never waits for the disk: an action's save is written on another thread.
    program.main().dataFile().setBackgroundSaves(true);
    program.main().show();
    return app.exec();
}
