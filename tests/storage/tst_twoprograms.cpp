// Two programs on one data file: the lock, a file replaced under a program, the
// command-line tool against an open file, and two programs saving one file at once.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/FileLock.h"
#include "support/TestSupport.h"

#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// One program's worth of core objects.
struct Program {
    // Members are built in the order they are declared, so data and prompter exist when file
    // receives them, and file is destroyed before either of them. Keep file below both.
    explicit Program(const QString &userDir) : file(data, prompter, userDir) {}
    TDataModuleDorvo data;
    ScriptedPrompter prompter;
    DataFile file;
    Table &t = data.ClientDataSetDorvo;
    void open(const QString &path)
    {
        // The name is queued before fileOpen() runs, because the prompter takes its reply from the
        // front of files. With nothing queued it returns an empty name, the same as a cancelled
        // dialog.
        prompter.files.push_back(path);
        file.fileOpen();
    }
    // One typed value, as the panels commit it.
    EditResult post(const QString &wallName)
    {
        // The edit goes to the first record wherever the cursor was. Edit, set and post run inside
        // one commit, and the tests judge the outcome by reading the file back from disk.
        t.first();
        return data.commit([&] {
            t.edit();
            t.setString("WallName", wallName);
            t.post();
        });
    }
};

// Writes the table straight to path without a DataFile, which is why a later test can use it as a
// program that does not look at locks. All records share one project and wall and differ in
// TestID: 3 tests give A_000, A_001 and A_002. A non-empty wallName goes into the first record.
QString makeFile(const QString &path, int tests, const QString &wallName = QString())
{
    TDataModuleDorvo d;
    for (int i = 0; i < tests; ++i)
        addTest(d.ClientDataSetDorvo, "04-12345", "53E-0001", QStringLiteral("A_%1").arg(i, 3, 10, QChar(u'0')));
    if (!wallName.isEmpty()) {
        d.ClientDataSetDorvo.first();
        d.ClientDataSetDorvo.edit();
        d.ClientDataSetDorvo.setString("WallName", wallName);
        d.ClientDataSetDorvo.post();
    }
    DataPacket::writeFile(d.ClientDataSetDorvo, path);
    return path;
}

QString userName()
{
    // The effective user is looked up, and a user without a passwd entry gives an empty string
    // instead of a crash on the null pointer.
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QStringList folder(const QString &dir)
{
    // Hidden and system entries are listed too, so a lock or temporary file left beside the data
    // file makes a comparison with the expected list fail.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestTwoPrograms : public QObject {
    Q_OBJECT
private slots:
    void secondProgramIsToldWhoHasTheFile_data();
    void secondProgramIsToldWhoHasTheFile();
    void closeReleasesTheFile();
    void lockOfADeadProgramIsTakenOver();
    void heldFileIsNotReplaced_data();
    void heldFileIsNotReplaced();
    void fileReplacedByAnotherProgram_data();
    void fileReplacedByAnotherProgram();
    void fileRemovedIsPutBack();
    void convertHonoursTheLock();
    void twoProgramsSavingOneFile();
};

void TestTwoPrograms::secondProgramIsToldWhoHasTheFile_data()
{
    QTest::addColumn<bool>("workingCopy");
    QTest::newRow("working copy taken") << true;
    QTest::newRow("cancelled") << false;
}

// Both programs live in this one process, so the lock has to refuse a second holder even when the
// process id is the same. The answer decides what the second one gets: true a read-only working
// copy, false no connection.
void TestTwoPrograms::secondProgramIsToldWhoHasTheFile()
{
    QFETCH(bool, workingCopy);
    UserDir dir;
    const QString path = makeFile(dir.file("shared.dorvo"), 3);
    Program first(dir.path());
    first.open(path);
    QCOMPARE(first.file.connection(), DataFile::Connection::Connected);
    QVERIFY(QFileInfo::exists(FileLock::lockFilePath(path)));
    // Kept to show at the end that the first program's save really changed the file, and that
    // being asked about it did not cost it the lock.
    const QByteArray before = readAll(path);

    Program second(dir.path());
    second.prompter.answers.push_back(workingCopy);
    second.open(path);
    QCOMPARE(second.prompter.questions.size(), 1);
    const QString question = second.prompter.questions[0];
    // The question must name the file, the user, the machine and the process. The process id is
    // this test's own, since the holder runs here as well.
    for (const QString &part : {path, userName(), QSysInfo::machineHostName(),
                                QStringLiteral("process %1").arg(QCoreApplication::applicationPid())})
        QVERIFY2(question.contains(part), qPrintable(question + " lacks " + part));
    QVERIFY(question.contains("read-only working copy"));
    if (workingCopy) {
        // A working copy has the 3 records and the usual caption, but an edit throws at edit(),
        // before any value could be changed.
        QCOMPARE(second.file.connection(), DataFile::Connection::WorkingCopy);
        QVERIFY(second.file.readOnly());
        QCOMPARE(second.t.recordCount(), 3);
        QCOMPARE(second.file.caption(), QStringLiteral("Dorvo - shared.dorvo"));
        QVERIFY_THROWS_EXCEPTION(DorvoError, second.t.edit());
    } else {
        QCOMPARE(second.file.connection(), DataFile::Connection::NotConnected);
    }
    QVERIFY(second.prompter.errors.isEmpty());
    // The first program goes on saving; the file is only its.
    first.post("first program");
    QVERIFY(readAll(path) != before);
    QVERIFY(readAll(path).contains("first program"));
}

// The first program object is still alive when the second opens the file, so the release has to
// come from closeFile() and not from a destructor.
void TestTwoPrograms::closeReleasesTheFile()
{
    UserDir dir;
    const QString path = makeFile(dir.file("shared.dorvo"), 2);
    Program first(dir.path());
    first.open(path);
    first.file.closeFile();
    QVERIFY(!QFileInfo::exists(FileLock::lockFilePath(path)));
    Program second(dir.path());
    second.open(path);
    QVERIFY(second.prompter.questions.isEmpty());
    QCOMPARE(second.file.connection(), DataFile::Connection::Connected);
    second.file.endOfProgram();
    // The user folder is this same directory, so the single entry shows that neither a lock file
    // nor anything kept for the user remains.
    QCOMPARE(folder(dir.path()), QStringList{"shared.dorvo"});
}

void TestTwoPrograms::lockOfADeadProgramIsTakenOver()
{
    UserDir dir;
    const QString path = makeFile(dir.file("shared.dorvo"), 2);
    // A program that had the file open was killed: its lock file stays behind.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // _exit() runs no destructors, so QLockFile does not remove its file and the lock stays
        // behind as after a kill. tryLock(0) does not wait; the exit code tells whether the lock
        // was taken.
        QLockFile lock(FileLock::lockFilePath(path));
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    // The child must be reaped before the open: until then its process id still exists, and a test
    // whether the holder is alive would find it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // This is the proof that the child held the lock. status starts at 0, which reads as a normal
    // exit, so the check above is not enough if the fork itself failed.
    QVERIFY(QFileInfo::exists(FileLock::lockFilePath(path)));
    Program p(dir.path());
    p.open(path);
    QVERIFY(p.prompter.questions.isEmpty());
    QCOMPARE(p.file.connection(), DataFile::Connection::Connected);
    p.post("taken over");
    QVERIFY(readAll(path).contains("taken over"));
}

void TestTwoPrograms::heldFileIsNotReplaced_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("new") << "new";
    QTest::newRow("save as") << "save as";
    QTest::newRow("save current project in new file") << "project";
}

// The second program is connected to its own file of 4 tests and then told to write onto the file
// of 2 that the first one holds. Each command must stop with one error and leave both the held
// file and the second program's connection as they were.
void TestTwoPrograms::heldFileIsNotReplaced()
{
    QFETCH(QString, command);
    UserDir dir;
    const QString held = makeFile(dir.file("held.dorvo"), 2);
    const QString mine = makeFile(dir.file("mine.dorvo"), 4);
    Program first(dir.path());
    first.open(held);
    const QByteArray before = readAll(held);
    Program second(dir.path());
    second.open(mine);
    // Queued after open() has used up the name of the second program's own file, so the command
    // below gets the held one.
    second.prompter.files.push_back(held);
    if (command == "new")
        second.file.fileNew();
    else if (command == "save as")
        second.file.saveAs();
    else
        second.file.saveCurrentProjectInNewFile();
    QCOMPARE(readAll(held), before);
    QCOMPARE(second.prompter.errors.size(), 1);
    QVERIFY(second.prompter.errors[0].startsWith("The file " + held + " is in use by " + userName()));
    // The second program stays with its own file.
    QCOMPARE(second.file.fileName(), mine);
    second.post("still mine");
    QVERIFY(readAll(mine).contains("still mine"));
}

void TestTwoPrograms::fileReplacedByAnotherProgram_data()
{
    QTest::addColumn<QList<bool>>("answers"); // Save As (true) or Reload, in turn
    QTest::addColumn<QStringList>("files");    // chosen in the Save As dialogs
    QTest::addColumn<bool>("savedAs");
    QTest::newRow("save as") << QList<bool>{true} << QStringList{"mine.dorvo"} << true;
    QTest::newRow("reload") << QList<bool>{false} << QStringList{} << false;
    // The empty name cancels the Save As dialog, so the question comes a second time and false
    // then reloads: two answers, two questions.
    QTest::newRow("save as cancelled, then reload") << QList<bool>{true, false} << QStringList{""} << false;
    // The first Save As picks the very file that was replaced. That must not overwrite it, so the
    // question comes again and the second choice, mine.dorvo, is taken.
    QTest::newRow("save as onto the same file, then another") << QList<bool>{true, true}
                                                               << QStringList{"shared.dorvo", "mine.dorvo"} << true;
}

// The change is noticed when the post saves, and the questions are answered inside that post. The
// two versions differ in size, 3 tests against 5, so the record count tells which one is in
// memory.
void TestTwoPrograms::fileReplacedByAnotherProgram()
{
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, files);
    QFETCH(bool, savedAs);
    UserDir dir;
    const QString path = makeFile(dir.file("shared.dorvo"), 3);
    Program p(dir.path());
    p.open(path);
    // A program that does not look at locks replaces the file.
    makeFile(path, 5, "other program");
    const QByteArray theirs = readAll(path);
    for (bool a : answers)
        p.prompter.answers.push_back(a);
    // An empty name is passed on as it is, because dir.file() would turn it into a path and the
    // dialog would no longer count as cancelled.
    for (const QString &f : files)
        p.prompter.files.push_back(f.isEmpty() ? f : dir.file(f));
    p.post("my change");
    // Equal sizes mean that each queued answer was used and that no further question was asked.
    QCOMPARE(p.prompter.questions.size(), answers.size());
    QVERIFY(p.prompter.questions[0].startsWith("The file " + path + " was changed by another program"));
    // Their file is never overwritten.
    QCOMPARE(readAll(path), theirs);
    if (savedAs) {
        const QString mine = dir.file("mine.dorvo");
        QCOMPARE(p.file.fileName(), mine);
        QCOMPARE(p.file.caption(), QStringLiteral("Dorvo - mine.dorvo"));
        QVERIFY(readAll(mine).contains("my change"));
        // A second post shows that the program has moved to the new file for good and did not just
        // write one copy there.
        p.post("later change");
        QVERIFY(readAll(mine).contains("later change"));
    } else {
        // The count is polled while events run, so a reload that finishes after post() has
        // returned passes as well.
        QTRY_COMPARE(p.t.recordCount(), 5);
        QCOMPARE(p.file.fileName(), path);
        p.t.first();
        QCOMPARE(p.t.asString("WallName"), QStringLiteral("other program"));
        // Connected again to the file as it now is: posts save as before.
        p.post("after reload");
        QVERIFY(readAll(path).contains("after reload"));
        QCOMPARE(p.prompter.questions.size(), answers.size());
    }
    // Checked for each row at the end: after a reload the file has been saved again by this
    // program, and the discarded change must not have come along.
    QCOMPARE(readAll(path).contains("my change"), false);
}

void TestTwoPrograms::fileRemovedIsPutBack()
{
    // A removed file holds nobody's work: the next save writes it again without a question.
    UserDir dir;
    const QString path = makeFile(dir.file("shared.dorvo"), 3);
    Program p(dir.path());
    p.open(path);
    QVERIFY(QFile::remove(path));
    p.post("put back");
    QVERIFY(p.prompter.questions.isEmpty());
    QVERIFY(readAll(path).contains("put back"));
}

// The command-line tool runs as a separate process, so it learns of the holder from the lock on
// disk. While this test has the file open, convert ends with code 2, names the holder and leaves
// the target alone; after closeFile() the same command succeeds.
void TestTwoPrograms::convertHonoursTheLock()
{
    UserDir dir;
    const QString path = makeFile(dir.file("shared.dorvo"), 3);
    const QString in = makeFile(dir.file("in.dorvo"), 7);
    Program p(dir.path());
    p.open(path);
    const QByteArray before = readAll(path);
    CliRun r = runCli({"convert", in, path});
    QCOMPARE(r.exitCode, 2);
    const QString err = QString::fromLocal8Bit(r.err);
    QVERIFY2(err.contains(path) && err.contains(userName()) &&
                 err.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())),
             qPrintable(err));
    QCOMPARE(readAll(path), before);
    p.file.closeFile();
    r = runCli({"convert", in, path});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readAll(path), readAll(in));
    QVERIFY(!QFileInfo::exists(FileLock::lockFilePath(path)));
}

void TestTwoPrograms::twoProgramsSavingOneFile()
{
    // Two programs that both save one file (as two did before there was a lock, or as
    // ones that ignore it do) never leave it unreadable.
    UserDir dir;
    const QString path = makeFile(dir.file("shared.dorvo"), 400);
    // The variable sets a shorter or longer run than the 20 seconds used without it. Text that is
    // not a number becomes 0.
    const double seconds = qEnvironmentVariableIsSet("DORVO_TWO_WRITERS_SECONDS")
                               ? qEnvironmentVariable("DORVO_TWO_WRITERS_SECONDS").toDouble()
                               : 20.0;
    QProcess a, b;
    for (auto [proc, name] : {std::pair<QProcess *, const char *>{&a, "one"}, {&b, "two"}})
        proc->start(QStringLiteral(DORVO_POSTER), {path, QString::number(seconds), QString::fromLatin1(name)});
    QVERIFY(a.waitForStarted() && b.waitForStarted());
    int reads = 0, unreadable = 0;
    QStringList reasons;
    // Reads run alongside the saves until both programs have ended, so a half-written file has
    // many chances to be seen.
    while (a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) {
        TDataModuleDorvo check;
        check.ClientDataSetDorvo.createDataSet();
        try {
            DataPacket::readFile(check.ClientDataSetDorvo, path);
            // A file that parses but has lost records counts as unreadable too: 399 records would
            // be reported with that number.
            if (check.ClientDataSetDorvo.recordCount() != 400)
                throw DorvoError(QStringLiteral("%1 records").arg(check.ClientDataSetDorvo.recordCount()));
        } catch (const DorvoError &e) {
            // Failures are collected instead of ending the loop, so both programs run to their end
            // and the message can give all the reasons together.
            ++unreadable;
            reasons << e.message();
        }
        ++reads;
        // The waits pace the loop and also let QProcess notice the exits. No event loop runs here,
        // so without them state() would stay at running and the loop would not end.
        a.waitForFinished(20);
        b.waitForFinished(20);
    }
    const QByteArray outA = a.readAllStandardOutput(), outB = b.readAllStandardOutput();
    qInfo("%d reads while the two programs saved, %d unreadable; saves: %s / %s", reads, unreadable,
          outA.trimmed().constData(), outB.trimmed().constData());
    QVERIFY2(unreadable == 0, qPrintable(reasons.join('\n')));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    // The first word of each output is the number of saves. Text without a number counts as 0, so
    // a program that saved nothing fails the test instead of leaving the other without a rival.
    QVERIFY(outA.split(' ').value(0).toLong() > 0 && outB.split(' ').value(0).toLong() > 0);
    TDataModuleDorvo last;
    last.ClientDataSetDorvo.createDataSet();
    DataPacket::readFile(last.ClientDataSetDorvo, path);
    QCOMPARE(last.ClientDataSetDorvo.recordCount(), 400);
    // With both programs gone, the data file must be alone: no temporary file of a save and no
    // lock.
    QCOMPARE(folder(dir.path()), QStringList{"shared.dorvo"});
}

// The main function creates a QCoreApplication, so the test needs no display. The .moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTwoPrograms)
#include "tst_twoprograms.moc"
