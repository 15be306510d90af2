// The program's event loop: an exception that escapes a handler is shown and the program goes on.
#include "model/Common.h"
#include "ui/shell/Program.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace Dorvo;

namespace {
// Stands for any object whose handler fails. The event type chooses the outcome: a DorvoError, a
// thrown int that is no std::exception, or a counted success that proves events still arrive.
class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw DorvoError(QStringLiteral("Cannot write file \"x.dorvo\"."));
        if (e->type() == QEvent::Type(QEvent::User + 1))
            throw 42;
        if (e->type() == QEvent::Type(QEvent::User + 2)) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void exceptionIsShownAndLoopGoesOn_data();
    void exceptionIsShownAndLoopGoesOn();
};

void TestApplication::exceptionIsShownAndLoopGoesOn_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("program error") << int(QEvent::User) << "Cannot write file \"x.dorvo\".";
    // A thrown int carries no message, so the box has an empty text.
    QTest::newRow("any other kind") << int(QEvent::User + 1) << "";
}

void TestApplication::exceptionIsShownAndLoopGoesOn()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    Thrower t;
    // The starting text tells a box with an empty text from no box at all.
    QString shown = QStringLiteral("(none)"), title;
    QTimer poll;
    poll.setInterval(20);
    // The message box blocks sendEvent in a loop of its own, so the timer has to be running
    // beforehand to read and close it from inside.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            poll.stop();
            shown = box->text();
            title = box->windowTitle();
            box->accept();
        }
    });
    poll.start();
    QEvent e(static_cast<QEvent::Type>(type));
    // The event counts as not handled once its exception was caught.
    QCOMPARE(QCoreApplication::sendEvent(&t, &e), false);
    QCOMPARE(shown, text);
    QCOMPARE(title, QString("Dorvo"));
    // The loop goes on.
    QCoreApplication::postEvent(&t, new QEvent(QEvent::Type(QEvent::User + 2)));
    QTRY_COMPARE(t.handled, 1);
}

int main(int argc, char **argv)
{
    // QTEST_MAIN would create a plain QApplication, without the handling tested here.
    DorvoApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
