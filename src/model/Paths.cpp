#include "model/Paths.h"
#include "model/Common.h"

#include <QDir>
#include <QStandardPaths>

namespace Dorvo {

QString userDataPath()
{
    const QString path = qEnvironmentVariable("DORVO_USER_DATA_DIR");
    if (!path.isEmpty())
        return path;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Westmarch DOT/Dorvo");
}

QString userDataDir()
{
    const QString path = userDataPath();
    // Every missing level, not only the last: a fresh machine has none of them.
    if (!QDir().mkpath(path))
        throw DorvoError(QStringLiteral("Could not create the folder ") + path);
    return QDir(path).absolutePath();
}

QString userDataFile(const QString &name)
{
    return QDir(userDataDir()).filePath(name);
}

} // namespace Dorvo
