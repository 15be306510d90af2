// Installing into a fresh prefix: the programs, the menu entry, the data file type
// and the icons land where a desktop looks for them, and they work from there.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one child process. exitCode keeps -1 unless the process ended normally, so a program
// that did not start, hung or crashed can't pass for one that returned 0.
struct Run {
    int exitCode = -1;
    QString output;
};

// Blocks until the program ends. An empty env means the child inherits the environment of the
// test.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess p;
    // Setting an empty environment on a QProcess would strip the child's variables, so it is set
    // only when it holds something.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    // One merged text lets a failed check show the error output too, and lets the callers test
    // what was printed whichever channel it came through.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // False after two minutes, and also when the program could not be started; what was printed
    // until then is dropped.
    if (!p.waitForFinished(120000))
        return {};
    // exitCode() means something only after a normal exit, hence -1 for a crash.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

} // namespace

// QtTest calls initTestCase first and skips the other slots if it fails, so each of them can count
// on a finished install under dir. They only read that tree, which keeps them independent of each
// other's order.
class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void icons_data();
    void icons();
    void desktopEntryIsValid();
    void desktopEntryStartsTheProgramOnDataFiles();
    void dataFileType_data();
    void dataFileType();
    void installedToolRuns_data();
    void installedToolRuns();

private:
    // Takes a path relative to the install root, without a leading slash.
    QString prefix(const QString &path = QString()) const { return dir.path() + u'/' + path; }
    QTemporaryDir dir;
    // Lines of the compiled globs2 file, set at the end of initTestCase and read by dataFileType.
    QStringList globs;
};

void TestInstall::initTestCase()
{
    QVERIFY(dir.isValid());
    // --prefix overrides the prefix the build was configured with, so relative install paths land
    // in dir.
    const Run r = run(QStringLiteral(DORVO_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(DORVO_BUILD_DIR), QStringLiteral("--prefix"), dir.path()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));

    // The type compiled once, as a desktop does after installing, with the common types beside it.
    const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    QVERIFY2(!update.isEmpty(), "update-mime-database is missing (package shared-mime-info)");
    // Compiled in a folder of its own, because update-mime-database writes its results beside the
    // packages folder and would otherwise add files to the installed tree.
    const QString mime = dir.path() + QStringLiteral("/compiled/mime");
    QVERIFY(QDir().mkpath(mime + QStringLiteral("/packages")));
    QVERIFY(QFile::copy(prefix(QStringLiteral("share/mime/packages/dorvo.xml")), mime + QStringLiteral("/packages/dorvo.xml")));
    // The "working copy" row of dataFileType needs this: application/xml for *.xml comes from the
    // common types.
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"),
                        mime + QStringLiteral("/packages/freedesktop.org.xml")));
    const Run compiled = run(update, {mime});
    QVERIFY2(compiled.exitCode == 0, qPrintable(compiled.output));
    QFile file(mime + QStringLiteral("/globs2"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    globs = QString::fromUtf8(file.readAll()).split(u'\n');
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("program") << "bin/dorvo" << true;
    QTest::newRow("command-line tool") << "bin/dorvo-cli" << true;
    QTest::newRow("its commands on files") << "libexec/dorvo/dorvo-cli-files" << true;
    QTest::newRow("its repository commands") << "libexec/dorvo/dorvo-cli-repo" << true;
    QTest::newRow("menu entry") << "share/applications/dorvo.desktop" << false;
    QTest::newRow("data file type") << "share/mime/packages/dorvo.xml" << false;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo info(prefix(path));
    QVERIFY2(info.isFile(), qPrintable(path));
    QVERIFY(info.size() > 0);
    // Checked both ways: a data file installed with an execute bit fails as well.
    QCOMPARE(info.isExecutable(), executable);
}

void TestInstall::icons_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstall::icons()
{
    QFETCH(int, size);
    const QString path = prefix(QStringLiteral("share/icons/hicolor/%1x%1/apps/dorvo.png").arg(size));
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(size, size));
    // A drawing on a clear background: some pixels painted, the corners left clear.
    int painted = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            painted += qAlpha(image.pixel(x, y)) > 128;
    // More than a tenth must be painted: at 16x16 that is 256 / 10 = 25, so at least 26 pixels.
    QVERIFY(painted > size * size / 10);
    // An image without an alpha channel reads as 255 here and fails.
    QCOMPARE(qAlpha(image.pixel(size - 1, 0)), 0);
}

void TestInstall::desktopEntryIsValid()
{
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validate.isEmpty(), "desktop-file-validate is missing (scripts/setup.sh installs desktop-file-utils)");
    const Run r = run(validate, {prefix(QStringLiteral("share/applications/dorvo.desktop"))});
    // Silence is required too, since the validator can print warnings and still exit with 0.
    QVERIFY2(r.exitCode == 0 && r.output.trimmed().isEmpty(), qPrintable(r.output));
}

void TestInstall::desktopEntryStartsTheProgramOnDataFiles()
{
    QFile file(prefix(QStringLiteral("share/applications/dorvo.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> entry;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // Splits at the first '=' only, so a value may contain more of them. Group headers and
        // blank lines have none (eq is -1) and are skipped.
        if (eq > 0)
            entry.insert(line.left(eq), line.mid(eq + 1));
    }
    // The program takes the data file as its one argument.
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("dorvo %f"));
    QVERIFY(QFileInfo(prefix(QStringLiteral("bin/dorvo"))).isExecutable());
    // A bare name, looked up in the icon theme; it has to match the dorvo.png files that icons()
    // checks.
    QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("dorvo"));
    QCOMPARE(entry.value(QStringLiteral("MimeType")), QStringLiteral("application/x-dorvo;"));
}

void TestInstall::dataFileType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("data file") << "wall 12.dorvo" << "application/x-dorvo";
    QTest::newRow("capital extension") << "OLD.DORVO" << "application/x-dorvo";
    // An empty type means that no pattern matches: *.dorvo has to cover the whole name, and
    // "dorvobim" goes on after it.
    QTest::newRow("exchange file") << "import.dorvobim" << "";
    QTest::newRow("working copy") << "temporary.xml" << "application/xml";
}

// The installed type, compiled as a desktop does after installing, names *.dorvo files.
void TestInstall::dataFileType()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QVERIFY2(!globs.isEmpty(), "the data file type was not compiled");
    // globs2 lines: weight:type:pattern; the pattern matches names without regard to case.
    QString found;
    // Below any weight, so that a pattern of weight 0 can still win.
    int best = -1;
    for (const QString &line : globs) {
        const QStringList parts = line.split(u':');
        // Also drops the empty text that split leaves after the last newline.
        if (line.startsWith(u'#') || parts.size() < 3)
            continue;
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(parts[2]),
                                    QRegularExpression::CaseInsensitiveOption);
        // The highest weight wins. With equal weights the earlier line stays, as the comparison is
        // strict.
        if (re.match(name).hasMatch() && parts[0].toInt() > best) {
            best = parts[0].toInt();
            found = parts[1];
        }
    }
    QCOMPARE(found, type);
}

void TestInstall::installedToolRuns_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("start");
    QTest::newRow("summary") << QStringList{QStringLiteral("summary"), QStringLiteral(DORVO_SAMPLES "/demo.dorvo")}
                             << 0 << "Project";
    // Handed to the installed dorvo-cli-files and dorvo-cli-repo.
    QTest::newRow("repository usage") << QStringList{QStringLiteral("repo")} << 1 << "usage: dorvo-cli repo init";
}

void TestInstall::installedToolRuns()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, start);
    const Run r = run(prefix(QStringLiteral("bin/dorvo-cli")), args);
    QVERIFY2(r.exitCode == code, qPrintable(r.output));
    // Nothing may come before the expected text, not even a warning, because both channels are
    // merged.
    QVERIFY2(r.output.startsWith(start), qPrintable(r.output));
}

// No display is needed: QImage reads the icons without a GUI application.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
