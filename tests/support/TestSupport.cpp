/*
 * Replaces what a test can't control, a disk that fills up and a user who answers dialogs, and
 * gathers helpers that build tables, run programs and read their results. Failures are injected
 * through one save filter for the whole process, in place while a FailingSaves object lives.
 * Dialog replies come from queues that a test fills beforehand, while what was asked is recorded
 * for it to check. Helpers that run a program wait for it with a time limit and hand back its
 * output.
 */
#include "support/TestSupport.h"
#include "storage/DurableSave.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace Dorvo::Test {

FailingDevice::FailingDevice(QIODevice &target, qint64 limit) : target_(target), limit_(limit)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

// The limit counts across writes. With a limit of 10, a write of 25 bytes passes 10 and returns
// 10, and the next one returns -1 with the error text.
qint64 FailingDevice::writeData(const char *data, qint64 size)
{
    if (passed_ >= limit_) {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
    const qint64 w = target_.write(data, std::min(size, limit_ - passed_));
    if (w > 0)
        passed_ += w;
    return w;
}

FailingSaves::FailingSaves(qint64 limit, int intact, int failures)
{
    // The filter captures this, so the object must stay where it is until its destructor removes
    // the filter.
    setSaveFilter([this, limit, intact, failures](QIODevice &file) -> std::unique_ptr<QIODevice> {
        ++saves_;
        // A null result leaves the save on its own file. With intact 2 and failures 1, saves 1 and
        // 2 pass, 3 fails and 4 passes again; negative failures let none pass after the intact
        // ones.
        if (saves_ <= intact || (failures >= 0 && saves_ > intact + failures))
            return nullptr;
        return std::make_unique<FailingDevice>(file, limit);
    });
}

FailingSaves::~FailingSaves()
{
    setSaveFilter(nullptr);
}

bool ScriptedPrompter::askOkCancel(const QString &text)
{
    questions << text;
    // An unscripted question counts as cancelled, but it has been recorded, so a test can still
    // notice it.
    if (answers.empty())
        return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedPrompter::openFileName(const FileDialogSpec &spec)
{
    dialogs.push_back(spec);
    if (files.empty())
        return {};
    const QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedPrompter::saveFileName(const FileDialogSpec &spec)
{
    // Open and save dialogs share one queue, so names must be queued in the order the dialogs
    // appear.
    return openFileName(spec);
}

UserDir::UserDir()
{
    // Set in the environment, so programs started later by runCli() inherit it.
    qputenv("DORVO_USER_DATA_DIR", dir_.path().toUtf8());
}

void addRecord(Table &table, const std::vector<std::pair<QString, QString>> &values)
{
    table.append();
    for (const auto &v : values)
        table.setString(v.first, v.second);
    table.post();
}

void addTest(Table &table, const QString &project, const QString &wall, const QString &test, const QString &subject,
             const QString &type)
{
    addRecord(table, {{"ProjectShortName", project},
                      {"WallID", wall},
                      {"TestID", test},
                      {"TestSubject", subject},
                      {"TestType", type}});
}

CliRun runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(DORVO_CLI), args);
    CliRun r;
    // A program that fails to start, crashes or runs past 60 seconds gives a CliRun without
    // output.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString pdfText(const QString &path, int first, int last)
{
    QStringList args{QStringLiteral("-layout")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // The failure text is returned as the content, so a comparison fails and shows the reason.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString squeezed(QString text)
{
    // Line breaks stay, because pdfTestOrder() needs them.
    text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    return text;
}

int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    // -1 also covers a pdfinfo that failed, as there is no page line then.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList pdfTestOrder(const QString &text)
{
    QStringList order;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral(" Test +Wall (\\S+) +Test (\\S+)\\n")).globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        order << m.captured(1) + u'/' + m.captured(2);
    }
    return order;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList identities(Table &table)
{
    QStringList out;
    // The walk moves the cursor, so the bookmark puts it back for the caller.
    const auto bm = table.bookmark();
    table.first();
    while (!table.eof()) {
        out << table.asString("ProjectShortName") + u'/' + table.asString("WallID") + u'/' + table.asString("TestID");
        table.next();
    }
    table.gotoBookmark(bm);
    return out;
}

} // namespace Dorvo::Test
