#include <QtTest>
class Tcli : public QObject { Q_OBJECT private slots: void placeholder() { QVERIFY(true); } };
QTEST_GUILESS_MAIN(Tcli)
#include "tst_cli.moc"
