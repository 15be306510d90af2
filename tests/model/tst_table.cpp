#include <QtTest>
class Ttable : public QObject { Q_OBJECT private slots: void placeholder() { QVERIFY(true); } };
QTEST_GUILESS_MAIN(Ttable)
#include "tst_table.moc"
