#include "repository/RepoState.h"

#include "model/Common.h"
#include "model/Paths.h"
#include "storage/DurableSave.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Dorvo::Repo {

namespace {

QString fileId(const QString &dataFile)
{
    const QFileInfo fi(dataFile);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

QJsonObject readAll()
{
    QFile f(stateFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

QString testKey(const QString &project, const QString &wall, const QString &test)
{
    return project + QChar(0x1f) + wall + QChar(0x1f) + test;
}

QString stateFilePath()
{
    return userDataFile(QStringLiteral("repository.json"));
}

FileState loadFileState(const QString &dataFile)
{
    const QJsonObject file = readAll().value(QStringLiteral("files")).toObject().value(fileId(dataFile)).toObject();
    FileState s;
    s.repository = file.value(QStringLiteral("repository")).toString();
    s.server = file.value(QStringLiteral("server")).toString();
    const QJsonObject tests = file.value(QStringLiteral("tests")).toObject();
    for (auto it = tests.begin(); it != tests.end(); ++it) {
        const QJsonObject t = it.value().toObject();
        Base b;
        b.revision = t.value(QStringLiteral("revision")).toInt();
        b.hash = t.value(QStringLiteral("hash")).toString();
        b.changedAfterSigning = t.value(QStringLiteral("changedAfterSigning")).toBool();
        for (const QJsonValue &v : t.value(QStringLiteral("signatures")).toArray()) {
            const QJsonObject o = v.toObject();
            b.signatures.push_back({o.value(QStringLiteral("role")).toString(), o.value(QStringLiteral("signer")).toString(),
                                    o.value(QStringLiteral("at")).toString()});
        }
        s.tests.insert(it.key(), b);
    }
    return s;
}

void storeFileState(const QString &dataFile, const FileState &state)
{
    QJsonObject all = readAll();
    QJsonObject files = all.value(QStringLiteral("files")).toObject();
    QJsonObject tests;
    for (auto it = state.tests.begin(); it != state.tests.end(); ++it) {
        QJsonObject t{{QStringLiteral("revision"), it->revision}, {QStringLiteral("hash"), it->hash}};
        if (it->changedAfterSigning)
            t.insert(QStringLiteral("changedAfterSigning"), true);
        QJsonArray sigs;
        for (const Signature &g : it->signatures)
            sigs.append(QJsonObject{{QStringLiteral("role"), g.role}, {QStringLiteral("signer"), g.signer},
                                    {QStringLiteral("at"), g.at}});
        if (!sigs.isEmpty())
            t.insert(QStringLiteral("signatures"), sigs);
        tests.insert(it.key(), t);
    }
    files.insert(fileId(dataFile), QJsonObject{{QStringLiteral("repository"), state.repository},
                                               {QStringLiteral("server"), state.server},
                                               {QStringLiteral("tests"), tests}});
    all.insert(QStringLiteral("files"), files);
    userDataDir();
    saveDurably(stateFilePath(), QJsonDocument(all).toJson(QJsonDocument::Compact));
}

} // namespace Dorvo::Repo

#include "model/TestRecord.h"
#include "repository/Repository.h"

namespace Dorvo::Repo {

ReportLines::ReportLines(const QString &dataFile) : state_(loadFileState(dataFile)) {}

QStringList ReportLines::operator()(const Schema &schema, const RowData &stored) const
{
    const TestFields &t = testFields();
    const auto text = [&](int f) { return stored.text[static_cast<size_t>(schema.field(f).slot)]; };
    const auto it = state_.tests.find(testKey(text(t.ProjectShortName), text(t.WallID), text(t.TestID)));
    if (it == state_.tests.end())
        return {};
    const Base &b = *it;
    if (contentHash(schema, stored) != b.hash)
        return {QStringLiteral("Changed since revision %1 of the repository at %2 (content hash %3).")
                    .arg(b.revision)
                    .arg(state_.server, b.hash)};
    QStringList lines{QStringLiteral("Revision %1 of the repository at %2").arg(b.revision).arg(state_.server),
                      QStringLiteral("Content hash: %1").arg(b.hash)};
    for (const Signature &g : b.signatures)
        lines << QStringLiteral("Signed as %1 by %2 at %3").arg(g.role, g.signer, g.at);
    if (b.signatures.empty())
        lines << (b.changedAfterSigning ? QStringLiteral("Not signed: changed after signing.")
                                        : QStringLiteral("Not signed."));
    else if (b.changedAfterSigning)
        lines << QStringLiteral("Changed after signing: a role that signed an earlier revision has not signed this one.");
    return lines;
}

} // namespace Dorvo::Repo
