/*
 * Exercises saveDurably on real folders, checking both what the saved name holds afterwards and
 * what else is left beside it. Leftovers are found by listing the folder with hidden entries
 * included, because an interrupted save leaves a hidden temporary file there. Crashes and a second
 * running program are played by forked children that end by a signal or _exit, so they do not run
 * on into the parent's test code. Permission cases save under an ordinary user's rights, and the
 * size case lowers a process limit that has to be put back before any check can leave the test.
 */
#include "model/Common.h"
#include "storage/DurableSave.h"
#include "storage/Unprivileged.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// Every entry of a folder, hidden ones and links included.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Turns the outcome of a save into text, where empty means it went through. Only a DorvoError is
// caught; another exception type would escape to the caller. As a plain string the result can also
// be handed back from the unprivileged run.
QString saveError(const QString &path, const QByteArray &bytes)
{
    try {
        saveDurably(path, bytes);
    } catch (const DorvoError &e) {
        return e.message();
    }
    return {};
}

// A save in a child process that is killed after half of its bytes went out.
void killedSave(const QString &path, const QByteArray &bytes)
{
    // fork copies the memory, so the child uses path and bytes without anything being passed to
    // it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The signal comes from inside the writer, while saveDurably is still at work. SIGKILL
        // cannot be caught, so no destructor or cleanup runs. Of kNew's 37 bytes, 18 are handed
        // over before that.
        saveDurably(path, [&](QIODevice &file) {
            writeAll(file, bytes.constData(), bytes.size() / 2);
            ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    // The wait makes sure the child is gone before the caller looks at the folder.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit with 0 would mean the child outlived the kill and finished its save. A failed check
    // returns from this helper alone: the test is marked as failed but its next lines still run.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The two contents differ in length, 12 and 37 bytes, so a file that was partly overwritten or not
// shortened equals neither.
const QByteArray kOld = "old content\n";
const QByteArray kNew = "new content, longer than the old one\n";

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table first, and its partner then runs once for each row.
class TestDurableSave : public QObject {
    Q_OBJECT
private slots:
    void writerGetsTheFile();
    void linksStayLinks_data();
    void linksStayLinks();
    void hardLinkedNameGetsItsOwnFile();
    void refusedWhereTheUserMayNotWrite_data();
    void refusedWhereTheUserMayNotWrite();
    void longestNameSaves();
    void killedSavesLeaveNothingBehind();
    void runningSaveIsNotDisturbed_data();
    void runningSaveIsNotDisturbed();
    void strangerAtTheTemporaryNameIsLeftAlone_data();
    void strangerAtTheTemporaryNameIsLeftAlone();
    void fileSizeLimitIsACleanError();
};

void TestDurableSave::writerGetsTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.dorvo");
    // The finding is kept and checked after the save, since QVERIFY inside the lambda would return
    // from the lambda alone.
    bool isFile = false;
    saveDurably(path, [&](QIODevice &device) {
        // The cast is tested first, so handle() is reached only for a real QFile. A handle of 0 or
        // more means an open file descriptor.
        isFile = qobject_cast<QFile *>(&device) != nullptr && static_cast<QFile &>(device).handle() >= 0;
        writeAll(device, kNew.constData(), kNew.size());
    });
    QVERIFY(isFile);
    QCOMPARE(readAll(path), kNew);
    QCOMPARE(entries(dir.path()), QStringList{"f.dorvo"});
}

void TestDurableSave::linksStayLinks_data()
{
    QTest::addColumn<QString>("link");   // saved path, relative to the folder
    // A flat list read in pairs. "@" stands for the temporary folder, whose path is known only
    // when the test runs.
    QTest::addColumn<QStringList>("chain"); // link name -> what it points to, in creation order
    QTest::addColumn<QString>("real");   // the file that must receive the bytes
    QTest::addColumn<bool>("existed");
    QTest::newRow("relative link") << "l.dorvo" << QStringList{"l.dorvo", "data/f.dorvo"} << "data/f.dorvo" << true;
    QTest::newRow("absolute link") << "l.dorvo" << QStringList{"l.dorvo", "@/data/f.dorvo"} << "data/f.dorvo" << true;
    // Two pairs: m.dorvo points to data/f.dorvo, then l.dorvo points to m.dorvo. The bytes must
    // travel through both links.
    QTest::newRow("link to a link") << "l.dorvo"
                                    << QStringList{"m.dorvo", "data/f.dorvo", "l.dorvo", "m.dorvo"} << "data/f.dorvo"
                                    << true;
    // A relative target counts from the folder of the link, not from the working directory:
    // data/l.dorvo with "../f.dorvo" ends at f.dorvo in the top folder.
    QTest::newRow("link in another folder") << "data/l.dorvo" << QStringList{"data/l.dorvo", "../f.dorvo"} << "f.dorvo"
                                            << true;
    // The link dangles at first, and the save has to create the file it names.
    QTest::newRow("link to a missing file") << "l.dorvo" << QStringList{"l.dorvo", "data/new.dorvo"}
                                            << "data/new.dorvo" << false;
}

void TestDurableSave::linksStayLinks()
{
    QFETCH(QString, link);
    QFETCH(QStringList, chain);
    QFETCH(QString, real);
    QFETCH(bool, existed);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("data"));
    if (existed)
        writeAll(dir.filePath(real), kOld);
    // Links may be made before their targets exist, so the order of the pairs does not matter to
    // the file system.
    for (int i = 0; i < chain.size(); i += 2) {
        QString to = chain[i + 1];
        to.replace("@", dir.path());
        QVERIFY(QFile::link(to, dir.filePath(chain[i])));
    }
    saveDurably(dir.filePath(link), kNew);
    // Reading through the link is not enough: a save that replaced the link with a plain file
    // would pass that check and fail this one.
    QCOMPARE(readAll(dir.filePath(real)), kNew);
    QCOMPARE(readAll(dir.filePath(link)), kNew);
    for (int i = 0; i < chain.size(); i += 2) {
        const QFileInfo l(dir.filePath(chain[i]));
        QVERIFY2(l.isSymLink(), qPrintable(chain[i]));
    }
    // Nothing but the links and the file, no temporary file anywhere.
    QCOMPARE(entries(dir.filePath("data")).filter(QRegularExpression("^\\.")), QStringList());
    QCOMPARE(entries(dir.path()).filter(QRegularExpression("^\\.")), QStringList());
}

void TestDurableSave::hardLinkedNameGetsItsOwnFile()
{
    // The saved name gets the new bytes in a new file; the other name keeps the old
    // ones (a backup sharing the file stays as it was).
    QTemporaryDir dir;
    const QString a = dir.filePath("a.dorvo"), b = dir.filePath("b.dorvo");
    writeAll(a, kOld);
    // The system call makes a second name for the same file; QFile::link would make a symbolic
    // link here.
    QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()), 0);
    saveDurably(a, kNew);
    QCOMPARE(readAll(a), kNew);
    QCOMPARE(readAll(b), kOld);
    QCOMPARE(entries(dir.path()), (QStringList{"a.dorvo", "b.dorvo"}));
}

void TestDurableSave::refusedWhereTheUserMayNotWrite_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("error"); // %1 is the path; empty: the save succeeds
    QTest::newRow("writable file") << true << 0644 << 0755 << QString();
    QTest::newRow("new file") << false << 0 << 0755 << QString();
    // Replacing a file by renaming needs write permission on the folder alone, which is granted
    // here. The refusal therefore has to come from the file's own mode.
    QTest::newRow("read-only file") << true << 0444 << 0755 << "Cannot write file \"%1\". Permission denied";
    // The reverse case: the file could be overwritten in place, yet the save is refused because
    // its folder takes no new entries.
    QTest::newRow("read-only folder") << true << 0644 << 0555 << "Cannot write file \"%1\". Permission denied";
    QTest::newRow("new file, read-only folder") << false << 0 << 0555 << "Cannot create file \"%1\". Permission denied";
}

void TestDurableSave::refusedWhereTheUserMayNotWrite()
{
    QFETCH(bool, fileExists);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(QString, error);
    // Root may write anything: the check runs in a child with an ordinary user's rights.
    QTemporaryDir top;
    ::chmod(QFile::encodeName(top.path()).constData(), 0755);
    const QString folder = top.filePath("d");
    QVERIFY(QDir(top.path()).mkdir("d"));
    const QString path = folder + "/f.dorvo";
    if (fileExists) {
        writeAll(path, kOld);
        handOver(path, static_cast<mode_t>(fileMode));
    }
    // The folder gets its mode last. With 0555 already set, a run without root could not create
    // f.dorvo in it.
    handOver(folder, static_cast<mode_t>(folderMode));
    const QString expected = error.isEmpty() ? QString() : error.arg(path);
    // The result comes back as text: empty when both steps behaved as expected, otherwise a prefix
    // names the step that differed.
    const QString failure = runUnprivileged([&]() -> QString {
        // saveRefusal gives the bare reason, asked before anything is written; the save wraps the
        // same reason in a sentence with the path.
        const QString refusal = saveRefusal(path);
        if (refusal != (error.isEmpty() ? QString() : QStringLiteral("Permission denied")))
            return "refusal: " + refusal;
        const QString got = saveError(path, kNew);
        if (got != expected)
            return "save: " + got;
        return {};
    });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The folder is writable again by now, so QTemporaryDir can delete its contents even when the
    // test is skipped here.
    if (failure == kNoUnprivilegedUser)
        QSKIP("runs as root and cannot switch to an ordinary user: permissions cannot be checked");
    QCOMPARE(failure, QString());
    if (fileExists || error.isEmpty())
        QCOMPARE(readAll(path), error.isEmpty() ? kNew : kOld);
    else
        QVERIFY(!QFileInfo::exists(path));
    struct stat st {};
    if (fileExists) {
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // st_mode holds the file type too; the mask leaves the permission bits, so 0100644 becomes
        // 0644. A replaced file must keep the mode it had.
        QCOMPARE(int(st.st_mode & 07777), fileMode);
    }
    QCOMPARE(entries(folder), fileExists || error.isEmpty() ? QStringList{"f.dorvo"} : QStringList());
}

void TestDurableSave::longestNameSaves()
{
    QTemporaryDir dir;
    // 249 letters and the 6 of ".dorvo" make 255 bytes, the usual limit for one name. A temporary
    // name built by lengthening this one would not fit.
    const QString path = dir.filePath(QString(249, u'n') + ".dorvo");
    QCOMPARE(QFile::encodeName(QFileInfo(path).fileName()).size(), 255);
    // The first save creates the file and the second replaces it, so both ways are tried with the
    // long name.
    saveDurably(path, kOld);
    saveDurably(path, kNew);
    QCOMPARE(readAll(path), kNew);
    QCOMPARE(entries(dir.path()), QStringList{QFileInfo(path).fileName()});
}

void TestDurableSave::killedSavesLeaveNothingBehind()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.dorvo");
    saveDurably(path, kOld);
    // One MiB, of which each killed save writes 524,288 bytes.
    const QByteArray big(1 << 20, 'x');
    for (int i = 0; i < 5; ++i)
        killedSave(path, big);
    // The file is untouched; the killed saves share one hidden leftover.
    QCOMPARE(readAll(path), kOld);
    const QStringList left = entries(dir.path());
    // The saved file and one leftover. Five leftovers would mean that killed saves pile up. This
    // check also guards the index below.
    QCOMPARE(left.size(), 2);
    QVERIFY2(left[0].startsWith(".") && left[0].size() < 24, qPrintable(left[0]));
    // The next save takes it over.
    saveDurably(path, kNew);
    QCOMPARE(readAll(path), kNew);
    QCOMPARE(entries(dir.path()), QStringList{"f.dorvo"});
    // A save of another file in the folder takes them away too.
    killedSave(path, big);
    QCOMPARE(entries(dir.path()).size(), 2);
    saveDurably(dir.filePath("g.dorvo"), kNew);
    QCOMPARE(entries(dir.path()), (QStringList{"f.dorvo", "g.dorvo"}));
    QCOMPARE(readAll(path), kNew);
}

void TestDurableSave::runningSaveIsNotDisturbed_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("same file") << "f.dorvo";
    QTest::newRow("another file in the folder") << "g.dorvo";
}

void TestDurableSave::runningSaveIsNotDisturbed()
{
    // A second program saving while the first is still writing.
    QFETCH(QString, second);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.dorvo");
    saveDurably(path, kOld);
    // One pipe for each direction: the child reports on started, the parent releases it through
    // go.
    int go[2], started[2];
    QCOMPARE(::pipe(go), 0);
    QCOMPARE(::pipe(started), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = true;
        // Nothing may leave the child's branch by an exception, or the child would unwind into its
        // copy of the test run. The exit code carries the result instead.
        try {
            saveDurably(path, [&](QIODevice &file) {
                writeAll(file, "first ", 6);
                // With half of its text written, the child reports and then blocks on go, which
                // holds its save open for as long as the parent likes.
                char c = 0;
                (void)::write(started[1], "s", 1);
                (void)::read(go[0], &c, 1);
                writeAll(file, "save\n", 5);
            });
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    char c = 0;
    QCOMPARE(::read(started[0], &c, 1), ssize_t(1));
    // This save has to finish while the first is still blocked. If it waited for the first, both
    // would hang, since go is written only afterwards.
    saveDurably(dir.filePath(second), kNew);
    QCOMPARE(readAll(dir.filePath(second)), kNew);
    QCOMPARE(::write(go[1], "g", 1), ssize_t(1));
    int status = 0;
    ::waitpid(pid, &status, 0);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // In the "same file" row the first save ends last, so its text replaces the kNew checked
    // above.
    QCOMPARE(readAll(path), QByteArray("first save\n"));
    // When both names are f.dorvo the list would hold it twice; mid cuts it to one entry.
    QCOMPARE(entries(dir.path()), (QStringList{"f.dorvo", second}).mid(0, second == "f.dorvo" ? 1 : 2));
    for (int fd : {go[0], go[1], started[0], started[1]})
        ::close(fd);
}

void TestDurableSave::strangerAtTheTemporaryNameIsLeftAlone_data()
{
    QTest::addColumn<QString>("stranger");
    QTest::newRow("folder") << "folder";
    QTest::newRow("symbolic link") << "link";
}

void TestDurableSave::strangerAtTheTemporaryNameIsLeftAlone()
{
    QFETCH(QString, stranger);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.dorvo");
    saveDurably(path, kOld);
    // A killed save reveals which temporary name is used, so the test need not know how the name
    // is formed.
    killedSave(path, kNew);
    const QStringList left = entries(dir.path()).filter(QRegularExpression("^\\."));
    QCOMPARE(left.size(), 1);
    // Something that is not a temporary file takes the name a save would use.
    const QString name = dir.filePath(left[0]);
    QVERIFY(QFile::remove(name));
    const QString other = dir.filePath("other");
    writeAll(other, kOld);
    if (stranger == "folder")
        QVERIFY(QDir(dir.path()).mkdir(left[0]));
    else
        QVERIFY(QFile::link(other, name));
    saveDurably(path, kNew);
    QCOMPARE(readAll(path), kNew);
    // Writing through the link would have put kNew into this file.
    QCOMPARE(readAll(other), kOld);
    QVERIFY(stranger == "folder" ? QFileInfo(name).isDir() : QFileInfo(name).isSymLink());
    QCOMPARE(entries(dir.path()), (QStringList{left[0], "f.dorvo", "other"}));
}

void TestDurableSave::fileSizeLimitIsACleanError()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.dorvo");
    saveDurably(path, kOld);
    struct rlimit old {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so a process without special rights can
    // raise it again.
    small.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 65,536 bytes against a limit of 4,096. Crossing it raises SIGXFSZ, which ends a process by
    // default, so getting an error back at all is part of the test. The limit is restored before
    // the first check, since a failed QCOMPARE returns at once and would leave it on.
    const QString error = saveError(path, QByteArray(64 * 1024, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(error, QStringLiteral("Cannot write file \"%1\". File too large").arg(path));
    QCOMPARE(readAll(path), kOld);
    QCOMPARE(entries(dir.path()), QStringList{"f.dorvo"});
    // The program's own handling of the signal is back.
    struct sigaction now {};
    ::sigaction(SIGXFSZ, nullptr, &now);
    QVERIFY(now.sa_handler == SIG_DFL);
}

QTEST_GUILESS_MAIN(TestDurableSave)
#include "tst_durablesave.moc"
