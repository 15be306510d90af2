// dorvo: the desktop program.
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"

int main(int argc, char **argv)
{
    Dorvo::DorvoApplication app(argc, argv);
    Dorvo::applyVisualStyle(app);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    Dorvo::DorvoProgram program(args);
    program.main().show();
    return app.exec();
}
