#include <QtTest>
class Tdatafile : public QObject { Q_OBJECT private slots: void placeholder() { QVERIFY(true); } };
QTEST_GUILESS_MAIN(Tdatafile)
#include "tst_datafile.moc"
