// Shared test helpers: a scripted prompter, a fresh user data folder, record builders.
#pragma once

#include "model/DataDorvo.h"
#include "storage/Prompter.h"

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
    std::vector<FileDialogSpec> dialogs;

    bool askOkCancel(const QString &text) override;
    void information(const QString &text) override { infos << text; }
    void error(const QString &text) override { errors << text; }
    QString openFileName(const FileDialogSpec &spec) override;
    QString saveFileName(const FileDialogSpec &spec) override;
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

// Appends a record with the given field values (name, text form) and posts it.
void addRecord(Table &table, const std::vector<std::pair<QString, QString>> &values);
// Appends a test record with its identity.
void addTest(Table &table, const QString &project, const QString &wall, const QString &test,
             const QString &subject = QStringLiteral("Soil Nail"), const QString &type = QStringLiteral("Verification"));

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);
// The identities (project/wall/test) of the visible records in order.
QStringList identities(Table &table);

} // namespace Dorvo::Test
