// dorvo: the desktop program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvo"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Dorvo"));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
