/*
 * Runs the command-line program as its users do and checks what comes out: exit code, error text
 * and output bytes. The tests write their input with the same packet writer the program's library
 * has, or break it on purpose, then start the program and compare its results with bytes produced
 * in this process. Table-driven tests take arguments and expected results from rows holding
 * placeholder words, which are replaced by paths in a folder made for that run. The last test
 * starts a copied program itself, since what it checks depends on where the program lies.
 */
#include "model/DataDorvo.h"
#include "storage/CsvExport.h"
#include "storage/DataPacket.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

// Qt Test pairs slots by name: a slot ending in _data fills the table, and the slot without that
// ending runs once for each row.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void convertRoundTrip();
    void convertErrors_data();
    void convertErrors();
    void rowByRowAsWhole_data();
    void rowByRowAsWhole();
    void commandsFindTheirProgram_data();
    void commandsFindTheirProgram();
};

// The input is already in the writer's form, so reading and writing it again must change no byte.
// The values are ones a careless round trip would alter: markup characters, a number with ten
// decimals and a date. The upper-case extension must still give a data packet.
void TestCli::convertRoundTrip()
{
    UserDir dir;
    TDataModuleDorvo data;
    addRecord(data.ClientDataSetDorvo, {{"ProjectShortName", "04-12345"},
                                        {"WallName", "A & B <north>"},
                                        {"WallBegNorthing", "2187504.0930884667"},
                                        {"TestDate", "12/16/2026"}});
    const QString in = dir.file("in.dorvo");
    DataPacket::writeFile(data.ClientDataSetDorvo, in);
    const QString out = dir.file("OUT.DORVO");
    const CliRun r = runCli({"convert", in, out});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readAll(out), readAll(in));
}

// Exit code 1 stands for a wrong call, answered with the usage text, and 2 for a file that cannot
// be read or created.
void TestCli::convertErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no arguments") << QStringList{} << 1 << "usage";
    QTest::newRow("one path") << QStringList{"convert", "IN"} << 1 << "usage";
    QTest::newRow("unknown command") << QStringList{"frobnicate", "a", "b"} << 1 << "usage";
    QTest::newRow("missing input") << QStringList{"convert", "MISSING", "OUT"} << 2
                                   << "Could not open MISSING.\nFile does not exist.\n";
    QTest::newRow("bad input") << QStringList{"convert", "BAD", "OUT"} << 2
                               << "Could not open BAD.\nThe data packet has no field list.\n";
    QTest::newRow("bad input to CSV") << QStringList{"convert", "BAD", "OUT.csv"} << 2
                                      << "Could not open BAD.\nThe data packet has no field list.\n";
    // Only the start of the message is given; the reason that follows the path is not compared.
    QTest::newRow("unwritable output") << QStringList{"convert", "GOOD", "NODIR"} << 2 << "Could not create NODIR";
}

void TestCli::convertErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    UserDir dir;
    // Well-formed XML, so the failure comes from the absent field list and not from the parser.
    writeAll(dir.file("bad.dorvo"), "<DATAPACKET/>");
    TDataModuleDorvo data;
    DataPacket::writeFile(data.ClientDataSetDorvo, dir.file("good.dorvo"));
    const QMap<QString, QString> paths = {{"MISSING", dir.file("missing.dorvo")},
                                          {"BAD", dir.file("bad.dorvo")},
                                          {"GOOD", dir.file("good.dorvo")},
                                          {"OUT.csv", dir.file("out.csv")},
                                          {"OUT", dir.file("out.dorvo")},
                                          {"NODIR", dir.file("no/dir/out.dorvo")}};
    // Words without an entry, such as "convert", pass through unchanged.
    for (QString &a : args)
        a = paths.value(a, a);
    // The expected text uses the same placeholders as the arguments, so BAD becomes the path of
    // bad.dorvo in both.
    for (auto it = paths.begin(); it != paths.end(); ++it)
        message.replace(it.key(), it.value());
    const CliRun r = runCli(args);
    QCOMPARE(r.exitCode, code);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    // A failed conversion must not leave an output file behind.
    QVERIFY(!QFile::exists(dir.file("out.dorvo")));
}

void TestCli::rowByRowAsWhole_data()
{
    QTest::addColumn<QStringList>("args"); // IN: the data file, OUT: an output file
    QTest::newRow("evaluate") << QStringList{"evaluate", "IN"};
    QTest::newRow("evaluate in thou") << QStringList{"evaluate", "--unit", "thou", "IN"};
    QTest::newRow("summary") << QStringList{"summary", "IN"};
    QTest::newRow("convert") << QStringList{"convert", "IN", "OUT.dorvo"};
    QTest::newRow("convert to CSV") << QStringList{"convert", "IN", "OUT.csv"};
}

// A data file in the writer's form is read row by row; one with a comment among its rows
// is read whole. Both give the same bytes.
void TestCli::rowByRowAsWhole()
{
    QFETCH(QStringList, args);
    UserDir dir;
    TDataModuleDorvo data;
    DataPacket::readFile(data.ClientDataSetDorvo, QStringLiteral(DORVO_SAMPLES "/demo.dorvo"));
    addRecord(data.ClientDataSetDorvo, {{"ProjectShortName", "04-1"}, {"TestID", "Z_999"}, {"WallName", "A & B\r\n<north>"}});
    const QString plain = dir.file("plain.dorvo");
    DataPacket::writeFile(data.ClientDataSetDorvo, plain);
    QByteArray bytes = readAll(plain);
    // Each "+ 1" steps past the match just found, so the nested searches end at the third row. The
    // data must hold at least three rows.
    const qsizetype third = bytes.indexOf("<ROW ", bytes.indexOf("<ROW ", bytes.indexOf("<ROW ") + 1) + 1);
    bytes.insert(third, "<!-- read whole -->");
    const QString whole = dir.file("whole.dorvo");
    writeAll(whole, bytes);
    QByteArray outputs[2];
    for (int i = 0; i < 2; ++i) {
        QStringList a = args;
        // The extension is kept because it selects the format: "OUT.csv" gives out0.csv for the
        // plain file and out1.csv for the one with the comment.
        const QString out = dir.file(QStringLiteral("out%1.").arg(i) + args.last().section(u'.', -1));
        for (QString &s : a)
            s = s == "IN" ? (i ? whole : plain) : s.startsWith("OUT") ? out : s;
        const CliRun r = runCli(a);
        QCOMPARE(r.exitCode, 0);
        // A command without an output path is judged by its standard output.
        outputs[i] = args.last().startsWith("OUT") ? readAll(out) : r.out;
    }
    // Two empty outputs would also be equal, so the added record must be seen first.
    QVERIFY(outputs[0].contains("Z_999"));
    QCOMPARE(outputs[0], outputs[1]);
    // The converted files are what the program itself writes and exports.
    if (args.last() == "OUT.dorvo")
        QCOMPARE(outputs[0], readAll(plain));
    if (args.last() == "OUT.csv")
        QCOMPARE(outputs[0], csvExportBytes(data.ClientDataSetDorvo));
}

// dorvo-cli starts dorvo-cli-files or dorvo-cli-repo for the command, found beside it (the
// build tree) or in ../libexec/dorvo (installed); without it the command fails and says why.
void TestCli::commandsFindTheirProgram_data()
{
    // Commands are given without their arguments, so the usage text that comes back shows which of
    // the two programs answered.
    QTest::addColumn<QString>("folder"); // of the programs, relative to dorvo-cli's
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString repoUsage = QStringLiteral("usage: dorvo-cli repo init [--db URI]");
    const QString filesUsage = QStringLiteral("usage: dorvo-cli evaluate [--unit inches|thou] FILE");
    const QStringList both{QStringLiteral("dorvo-cli-files"), QStringLiteral("dorvo-cli-repo")};
    QTest::newRow("repository, beside it") << "." << both << "repo" << 1 << repoUsage;
    QTest::newRow("repository, installed") << "../libexec/dorvo" << both << "history" << 1 << repoUsage;
    QTest::newRow("files, beside it") << "." << both << "frobnicate" << 1 << filesUsage;
    QTest::newRow("files, installed") << "../libexec/dorvo" << both << "summary" << 1 << filesUsage;
    QTest::newRow("no command") << "." << both << "" << 1 << filesUsage;
    QTest::newRow("repository missing") << "." << QStringList{QStringLiteral("dorvo-cli-files")} << "query" << 2
                                        << "dorvo-cli: dorvo-cli-repo could not be started: No such file or directory";
    QTest::newRow("files missing") << "." << QStringList{QStringLiteral("dorvo-cli-repo")} << "summary" << 2
                                   << "dorvo-cli: dorvo-cli-files could not be started: No such file or directory";
}

void TestCli::commandsFindTheirProgram()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, installed);
    QFETCH(QString, command);
    QFETCH(int, code);
    QFETCH(QString, message);
    UserDir dir;
    // The programs are copied from the build folder into an empty tree, so dorvo-cli finds only
    // those the row installs.
    const QString cliDir = QFileInfo(QStringLiteral(DORVO_CLI)).absolutePath();
    QVERIFY(QDir().mkpath(dir.file("bin/") + folder));
    const QString cli = dir.file("bin/dorvo-cli");
    QVERIFY(QFile::copy(QStringLiteral(DORVO_CLI), cli));
    for (const QString &program : installed)
        QVERIFY(QFile::copy(cliDir + u'/' + program, dir.file("bin/") + folder + u'/' + program));
    QProcess p;
    // An empty command means no argument at all, not one empty argument.
    p.start(cli, command.isEmpty() ? QStringList{} : QStringList{command});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), code);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The message must open the error output; later usage lines are not compared.
    QVERIFY2(err.startsWith(message), qPrintable(err));
}

// Needs no display: the test runs with a core application only.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
