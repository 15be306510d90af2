#include <QtTest>
class Tschema : public QObject { Q_OBJECT private slots: void placeholder() { QVERIFY(true); } };
QTEST_GUILESS_MAIN(Tschema)
#include "tst_schema.moc"
