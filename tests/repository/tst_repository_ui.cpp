// The repository commands of the program's windows against the test cluster.
#include "RepoTestSupport.h"
#include "model/TestRecord.h"
#include "repository/RepoState.h"
#include "storage/IniFile.h"
#include "support/TestSupport.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"
#include "ui/shell/RepositoryDialog.h"
#include "../ui/UiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// Answers the modal windows as they come: the login dialog with the server (and role), the
// conflicts dialog by noting its rows and closing it.
struct ModalAnswers {
    // The timer reads these when a login dialog is up, so a test can change them between two
    // commands and the next login uses the new values.
    QString server, password, role;
    QStringList conflicts;
    int logins = 0;
    QTimer timer;
    ModalAnswers()
    {
        // A command that opens a modal window does not return to the test until that window
        // closes, so the answer has to come from a timer running in the window's own event loop.
        // Set the answers before triggering the command.
        timer.setInterval(10);
        // The lambda holds this, and the timer is a member, so the connection ends with the
        // object. Keep the instance alive across all commands that may open a window.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *login = qobject_cast<TFormRepositoryLogin *>(w)) {
                ++logins;
                screenshot(login, QStringLiteral("repository-login"));
                login->EditServer->setText(server);
                login->EditPassword->setText(password);
                // The role box pointer can be null, so the role is filled in only where the dialog
                // has one.
                if (login->ComboBoxRole)
                    login->ComboBoxRole->setCurrentText(role);
                login->accept();
            } else if (auto *tree = w ? w->findChild<QTreeWidget *>(QStringLiteral("TreeConflicts")) : nullptr) {
                screenshot(w, QStringLiteral("repository-conflicts"));
                for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                    QStringList cells;
                    for (int c = 0; c < tree->columnCount(); ++c)
                        cells << tree->topLevelItem(i)->text(c);
                    // Only the first five cells are kept, joined by spaces, as in "04-2A115
                    // 01E-0021 A_002 1 alice". Rows pile up over several dialogs until a test
                    // clears the list.
                    conflicts << cells.mid(0, 5).join(u' ');
                }
                static_cast<QDialog *>(w)->reject();
            }
        });
        timer.start();
    }
};

// One run of the program on a file, with scripted answers to its prompts. The prompter is declared
// before the program that receives its address, so it is built first and destroyed last. The
// startup timer is stopped so that it cannot fire in the middle of a test.
struct Harness {
    explicit Harness(const QString &file) : program({file}, &prompter) { main().show(); main().TimerStartup->stop(); }
    TFormDorvoMain &main() { return program.main(); }
    // The name must be the object name of an action below the main window, since the lookup result
    // is used unchecked.
    void trigger(const char *name) { main().findChild<QAction *>(QString::fromLatin1(name))->trigger(); }
    ScriptedPrompter prompter;
    DorvoProgram program;
};

} // namespace

class TestRepositoryUi : public QObject {
    Q_OBJECT
    UserDir *user_ = nullptr;
    QTemporaryDir files_;
    QString file(const QString &name) const { return files_.filePath(name); }

private slots:
    // A failed check here makes Qt Test skip the test functions. The user directory must exist
    // before any program starts, as the settings are later read from it.
    void initTestCase()
    {
        QVERIFY(!socketDir().isEmpty());
        user_ = new UserDir;
        createLogins();
    }
    void cleanupTestCase() { delete user_; }

    // One story in which each step builds on the revisions before it: alice publishes nine tests
    // and signs one, bob is refused, pulls, then publishes a tenth revision, and alice is refused
    // in turn.
    void publishOpenAndSignFromTheWindows()
    {
        const QString db = freshDatabase(QStringLiteral("ui1"));
        const QString f = file(QStringLiteral("mine.dorvo"));
        writeReference(f);
        ModalAnswers answers;
        // A password typed in the box is used, never kept.
        answers.server = conninfo(db, QStringLiteral("alice"));
        answers.password = QStringLiteral("s3cret");
        {
            Harness h(f);
            h.trigger("MenuItemFilePublish");
            QCOMPARE(answers.logins, 1);
            QCOMPARE(h.prompter.errors, QStringList());
            // value(0) gives an empty string when no message came, so the check fails with the
            // collected messages instead of reading past the list.
            QVERIFY2(h.prompter.infos.value(0).startsWith(QStringLiteral("Published 9 test(s) to ")), qPrintable(h.prompter.infos.join(u'|')));
            QVERIFY(h.prompter.infos.value(0).endsWith(QStringLiteral("; 0 unchanged.")));
            // The current test, signed as the reviewer by the login.
            answers.role = QStringLiteral("reviewer");
            h.trigger("MenuItemDataTestSignInRepository");
            // The prompter keeps its messages for the whole run, so the signing message is the
            // second one, after that of the publish.
            QVERIFY2(h.prompter.infos.value(1).startsWith(QStringLiteral("Signed revision 1 of test A_001 of wall 01E-0021 as reviewer (alice, ")),
                     qPrintable(h.prompter.infos.join(u'|')));
        }
        IniFile ini;
        readIniFile(QDir(user_->path()).filePath(QStringLiteral("settings.ini")), ini);
        QCOMPARE(ini.value(QStringLiteral("Repository"), QStringLiteral("Database")).value_or(QString()), answers.server);
        // The raw bytes are searched, so the password would be found under any key.
        QVERIFY(!readAll(QDir(user_->path()).filePath(QStringLiteral("settings.ini"))).contains("s3cret"));

        // Someone else changes a test; this copy changed it too: one dialog lists the conflict.
        const QString other = file(QStringLiteral("other.dorvo"));
        writeReference(other);
        editFile(other, QStringLiteral("01E-0021"), QStringLiteral("A_002"), QStringLiteral("TestComments"), QStringLiteral("theirs"));
        {
            answers.server = conninfo(db, QStringLiteral("bob"));
            answers.password.clear();
            Harness h(other);
            h.trigger("MenuItemFilePublish");
            // Never published nor pulled here: a test it changed is someone else's.
            QCOMPARE(answers.conflicts, QStringList{QStringLiteral("04-2A115 01E-0021 A_002 1 alice")});
        }
        // The list is compared whole further down, so bob's row must not remain in it.
        answers.conflicts.clear();
        // Still the nine revisions of the first publish: the refused one stored nothing.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 9);
        {
            // Bob opens the repository's tests, changes one and publishes.
            Harness h(other);
            // Queued before the command, because the file name is asked for while the command
            // runs.
            h.prompter.files.push_back(file(QStringLiteral("pulled.dorvo")));
            h.trigger("MenuItemFileOpenFromRepository");
            QCOMPARE(h.prompter.errors, QStringList());
            QCOMPARE(h.main().windowTitle(), QStringLiteral("Dorvo - pulled.dorvo"));
            // The pulled file must match alice's byte for byte, which shows that nothing is lost
            // on the way through the repository.
            QCOMPARE(readAll(file(QStringLiteral("pulled.dorvo"))), readAll(f));
        }
        editFile(file(QStringLiteral("pulled.dorvo")), QStringLiteral("01E-0021"), QStringLiteral("A_002"), QStringLiteral("TestComments"), QStringLiteral("theirs"));
        {
            // A new program is started after the edit so that it loads the changed file. The login
            // is still bob's.
            Harness h(file(QStringLiteral("pulled.dorvo")));
            h.trigger("MenuItemFilePublish");
            QVERIFY2(h.prompter.infos.value(0).contains(QStringLiteral("Published 1 test(s)")), qPrintable(h.prompter.infos.join(u'|')));
        }
        // Alice's copy changed the same test: the conflict names it, who and when; her file stays as it was.
        editFile(f, QStringLiteral("01E-0021"), QStringLiteral("A_002"), QStringLiteral("TestComments"), QStringLiteral("mine"));
        // Taken after alice's own edit, so the later comparison shows that the refused publish
        // left that edit in place.
        const QByteArray before = readAll(f);
        {
            answers.server = conninfo(db, QStringLiteral("alice"));
            Harness h(f);
            h.trigger("MenuItemFilePublish");
            QCOMPARE(answers.conflicts, QStringList{QStringLiteral("04-2A115 01E-0021 A_002 2 bob")});
            QCOMPARE(h.prompter.infos, QStringList());
            QCOMPARE(h.prompter.errors, QStringList());
        }
        QCOMPARE(readAll(f), before);
        // Nine from alice plus one from bob; alice's refused publish adds none.
        QCOMPARE(countOf(db, "SELECT count(*) FROM dorvo.revision"), 10);
    }

    void failuresShowOneMessageAndLeaveTheFile_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("reason");
        // A host starting with a slash is a socket directory to libpq, so a missing one gives the
        // system's own error text. The password is included so that the test can check that the
        // message leaves it out.
        QTest::newRow("server down") << QStringLiteral("host=/nonexistent/dorvo dbname=x user=alice password=s3cret")
                                     << QStringLiteral("No such file or directory");
        // Only the connection string is built here; the test function creates the ui2 database
        // before it connects.
        QTest::newRow("viewer") << conninfo(QStringLiteral("ui2"), QStringLiteral("vera")) << QStringLiteral("permission denied");
        QTest::newRow("schema missing") << conninfo(QStringLiteral("postgres"), QStringLiteral("alice")) << QStringLiteral("repo init");
    }
    void failuresShowOneMessageAndLeaveTheFile()
    {
        QFETCH(QString, server);
        QFETCH(QString, reason);
        freshDatabase(QStringLiteral("ui2"));
        const QString f = file(QStringLiteral("fail.dorvo"));
        writeReference(f);
        const QByteArray before = readAll(f);
        ModalAnswers answers;
        answers.server = server;
        Harness h(f);
        h.trigger("MenuItemFilePublish");
        // This must come before errors[0] is read: on a mismatch QCOMPARE leaves the function.
        QCOMPARE(h.prompter.errors.size(), 1);
        const QString &e = h.prompter.errors[0];
        QVERIFY2(e.startsWith(QStringLiteral("The repository at ")) && e.contains(reason) && !e.contains(QStringLiteral("s3cret")), qPrintable(e));
        QCOMPARE(h.prompter.infos, QStringList());
        QCOMPARE(readAll(f), before);
        QCOMPARE(h.main().windowTitle(), QStringLiteral("Dorvo - fail.dorvo"));
    }
};

// Supplies the QApplication that the windows need. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestRepositoryUi)
#include "tst_repository_ui.moc"
