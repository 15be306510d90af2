#include <QtTest>
class Tdatapacket : public QObject { Q_OBJECT private slots: void placeholder() { QVERIFY(true); } };
QTEST_GUILESS_MAIN(Tdatapacket)
#include "tst_datapacket.moc"
