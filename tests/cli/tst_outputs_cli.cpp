// Every file dorvo-cli writes survives a full disk: the file that was there stays whole,
// no temporary file is left, and the command ends with exit code 2 and a message.
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

using namespace Dorvo::Test;

const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");
const QString kJson = QStringLiteral(DORVO_FIXTURES "/exchange/two-tests.json");

// dorvo-cli with writes refused past `limit` bytes of any file, as on a full disk (the
// refusal is EFBIG rather than ENOSPC; without the signal, as a full disk sends none).
CliRun runOnFullDisk(const QStringList &args, rlim_t limit)
{
    QProcess p;
    p.setChildProcessModifier([limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit small {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    p.start(QStringLiteral(DORVO_CLI), args);
    CliRun r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TestOutputsCli : public QObject {
    Q_OBJECT
private slots:
    void fullDiskKeepsTheFile_data();
    void fullDiskKeepsTheFile();
};

void TestOutputsCli::fullDiskKeepsTheFile_data()
{
    QTest::addColumn<QStringList>("args"); // OUT stands for the output file
    QTest::addColumn<QString>("name");
    QTest::newRow("plot PNG") << QStringList{"plot", kDemo, "OUT"} << "plot.png";
    QTest::newRow("plot PDF") << QStringList{"plot", "--kind", "both", kDemo, "OUT"} << "plot.pdf";
    QTest::newRow("report") << QStringList{"report", "--wall", "01E-0021", kDemo, "OUT"} << "wall.pdf";
    QTest::newRow("data file to CSV") << QStringList{"convert", kDemo, "OUT"} << "demo.csv";
    QTest::newRow("JSON to CSV") << QStringList{"convert", kJson, "OUT"} << "tests.csv";
    QTest::newRow("data file") << QStringList{"convert", kJson, "OUT"} << "tests.dorvo";
}

void TestOutputsCli::fullDiskKeepsTheFile()
{
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    UserDir user;
    QTemporaryDir dir;
    const QString out = dir.filePath(name);
    args.replace(args.indexOf("OUT"), out);
    // A good file from an earlier run.
    QCOMPARE(runCli(args).exitCode, 0);
    const QByteArray good = readAll(out);
    QVERIFY(good.size() > 4096);

    const CliRun r = runOnFullDisk(args, 1024);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(out), r.err.constData());
    QCOMPARE(readAll(out), good);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});
}

QTEST_GUILESS_MAIN(TestOutputsCli)
#include "tst_outputs_cli.moc"
