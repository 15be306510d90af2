// Shared test helpers: a scripted prompter, a fresh user data folder, record builders.
#pragma once

#include "model/DataDorvo.h"
#include "storage/Prompter.h"

#include <QIODevice>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>

namespace Dorvo::Test {

// Answers questions and file dialogs from a script and records every message.
class ScriptedPrompter : public Prompter {
public:
    std::deque<bool> answers;      // OK (true) or Cancel for each question
    std::deque<QString> files;     // chosen paths; the empty text cancels
    QStringList questions, infos, errors;
    QStringList details; // the detail of each error, empty for an error without one
    std::vector<FileDialogSpec> dialogs;

    bool askOkCancel(const QString &text) override;
    void information(const QString &text) override { infos << text; }
    void error(const QString &text) override { errorDetail(text, QString()); }
    void errorDetail(const QString &text, const QString &detail) override
    {
        errors << text;
        details << detail;
    }
    QString openFileName(const FileDialogSpec &spec) override;
    QString saveFileName(const FileDialogSpec &spec) override;
    // Work waited for (its text), and whether the user cancels it at once.
    QStringList waits;
    bool cancelWork = false;
    void wait(Work &work) override
    {
        waits << work.text;
        if (cancelWork)
            work.cancelled = true;
        Prompter::wait(work);
    }
};

// A fresh folder, also set as the user data folder for the test's life.
class UserDir {
public:
    UserDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Passes bytes on to another device until `limit` bytes went through, then refuses
// them as a full disk does ("No space left on device").
class FailingDevice : public QIODevice {
public:
    FailingDevice(QIODevice &target, qint64 limit);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    QIODevice &target_;
    qint64 limit_, passed_ = 0;
};

// While alive, durable saves write through a FailingDevice: the first `intact` saves
// go through, the next `failures` ones (every later one when negative) fail after
// `limit` bytes, and any after those go through again.
class FailingSaves {
public:
    explicit FailingSaves(qint64 limit, int intact = 0, int failures = -1);
    ~FailingSaves();
    FailingSaves(const FailingSaves &) = delete;
    FailingSaves &operator=(const FailingSaves &) = delete;

private:
    int saves_ = 0;
};

// Appends a record with the given field values (name, text form) and posts it.
void addRecord(Table &table, const std::vector<std::pair<QString, QString>> &values);
// Appends a test record with its identity.
void addTest(Table &table, const QString &project, const QString &wall, const QString &test,
             const QString &subject = QStringLiteral("Soil Nail"), const QString &type = QStringLiteral("Verification"));

// dorvo-cli run to its end: the exit code (-1 when it crashed or hung), stdout and stderr.
struct CliRun {
    int exitCode = -1;
    QByteArray out, err;
};
CliRun runCli(const QStringList &args);

QByteArray readAll(const QString &path);

// A PDF's text as `pdftotext -layout` reads it, of pages first ... last (all when 0); a
// text saying so when pdftotext fails.
QString pdfText(const QString &path, int first = 0, int last = 0);
// Runs of blanks as one blank, so table columns read as words in a row.
QString squeezed(QString text);
// The page count pdfinfo reads; -1 when it cannot.
int pdfPages(const QString &path);
// The tests in the order their pages start, from each title line
// ("Soil Nail Proof Test   Wall 01E-0022   Test A_001"), as "wall/test".
QStringList pdfTestOrder(const QString &text);
void writeAll(const QString &path, const QByteArray &bytes);
// The identities (project/wall/test) of the visible records in order.
QStringList identities(Table &table);

} // namespace Dorvo::Test
