// A data file opened from a place the user may not write.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/Unprivileged.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

class TestDataFileAccess : public QObject {
    Q_OBJECT
private slots:
    void openSaysOnceThatChangesCannotBeSaved_data();
    void openSaysOnceThatChangesCannotBeSaved();
};

void TestDataFileAccess::openSaysOnceThatChangesCannotBeSaved_data()
{
    // The modes are octal permission bits for the file and its folder.
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("messages");
    QTest::addColumn<bool>("refused");
    QTest::newRow("writable") << 0644 << 0755 << true << false;
    QTest::newRow("read-only file") << 0444 << 0755 << true << true;
    // The file itself may be written here, yet saving is refused, so the check has to cover the
    // folder too.
    QTest::newRow("read-only folder") << 0644 << 0555 << true << true;
    // Quiet mode does not hold back this notice: the same message is expected as in the row with
    // messages on.
    QTest::newRow("read-only file, quiet start-up open") << 0444 << 0755 << false << true;
}

void TestDataFileAccess::openSaysOnceThatChangesCannotBeSaved()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(bool, messages);
    QFETCH(bool, refused);
    UserDir user;
    // QTemporaryDir is private to its owner, so it is opened up for the ordinary user to reach the
    // folder inside.
    QTemporaryDir top;
    ::chmod(QFile::encodeName(top.path()).constData(), 0755);
    QVERIFY(QDir(top.path()).mkdir("d"));
    const QString folder = top.filePath("d");
    const QString path = folder + "/walls.dorvo";
    {
        TDataModuleDorvo other;
        addRecord(other.ClientDataSetDorvo, {{"ProjectShortName", "04-12345"}, {"WallID", "01E-0001"}, {"TestID", "A_001"}});
        DataPacket::writeFile(other.ClientDataSetDorvo, path);
    }
    const QByteArray before = readAll(path);
    handOver(path, static_cast<mode_t>(fileMode));
    handOver(folder, static_cast<mode_t>(folderMode));
    handOver(user.path(), 0700);
    // The checks return a text, empty for success, because QCOMPARE leaves with a plain return,
    // which a function returning QString cannot do.
    const QString failure = runUnprivileged([&]() -> QString {
        TDataModuleDorvo data;
        ScriptedPrompter prompter;
        DataFile file(data, prompter, user.path());
        if (!file.openDataFile(path, messages) || file.fileName() != path)
            return "not opened";
        const QStringList expected =
            refused ? QStringList{"Changes to " + path + " cannot be saved: Permission denied.\n\r"
                                  "To keep changes, select File > Save As to save the file in another place."}
                    : QStringList();
        // Comparing the whole list also catches a notice given twice.
        if (prompter.infos != expected || !prompter.errors.isEmpty())
            return "messages: " + (prompter.infos + prompter.errors).join(" / ");
        // A post then fails with the save error and the platform's reason, the file untouched.
        Table &t = data.ClientDataSetDorvo;
        // Tried in every row, so the notice is checked against what a save really does.
        const EditResult r = data.commit([&] {
            t.edit();
            t.setString(QStringLiteral("TestID"), QStringLiteral("A_002"));
            t.post();
        });
        if (r.ok && refused)
            return "the post was saved";
        // A refused post must fail with notSaved set and exactly this text; in the writable row
        // any failure counts.
        if (!r.ok && (!refused || !r.notSaved ||
                      r.error != QStringLiteral("Cannot write file \"%1\". Permission denied").arg(path)))
            return "post: " + r.error;
        return {};
    });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The folder gets its write permission back before this point, because the skip and a failed
    // comparison both leave the function and the temporary folder must still be removable.
    if (failure == kNoUnprivilegedUser)
        QSKIP("runs as root and cannot switch to an ordinary user: permissions cannot be checked");
    QCOMPARE(failure, QString());
    if (refused)
        QCOMPARE(readAll(path), before);
    else
        QVERIFY(readAll(path) != before);
}

QTEST_GUILESS_MAIN(TestDataFileAccess)
#include "tst_datafile_access.moc"
