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
