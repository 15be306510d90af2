#include "storage/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Dorvo {

namespace {

// The user who made the lock file: its owner.
QString ownerOf(const QString &lockPath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(lockPath).constData(), &st) != 0)
        return {};
    if (const passwd *pw = ::getpwuid(st.st_uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(st.st_uid);
}

} // namespace

FileLock::FileLock() = default;
FileLock::~FileLock() = default;

QString FileLock::lockFilePath(const QString &path)
{
    // Every name of one file shares its lock: links are followed to the file itself.
    QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        info.setFile(canonical);
    return info.absoluteDir().filePath(QStringLiteral(".~lock.") + info.fileName() + u'#');
}

bool FileLock::lock(const QString &path)
{
    const QString lockPath = lockFilePath(path);
    if (lock_ && lock_->fileName() == lockPath) {
        path_ = path;
        return true;
    }
    auto next = std::make_unique<QLockFile>(lockPath);
    // Only a dead process's lock is stale, however old it is.
    next->setStaleLockTime(0);
    holder_.clear();
    if (!next->tryLock(0)) {
        if (next->error() != QLockFile::LockFailedError) {
            // The folder takes no lock file (a read-only folder, for one): nobody can
            // hold a lock there, and the save itself says whether it may write.
            unlock();
            path_ = path;
            return true;
        }
        qint64 pid = 0;
        QString host, app;
        next->getLockInfo(&pid, &host, &app);
        const QString user = ownerOf(lockPath);
        holder_ = (user.isEmpty() ? QStringLiteral("another user") : user) + QStringLiteral(" on ") +
                  (host.isEmpty() ? QStringLiteral("another computer") : host) + QStringLiteral(" (") +
                  (app.isEmpty() ? QStringLiteral("a program") : app) + QStringLiteral(", process ") +
                  QString::number(pid) + u')';
        return false;
    }
    lock_ = std::move(next);
    path_ = path;
    return true;
}

void FileLock::unlock()
{
    lock_.reset(); // QLockFile removes its file
    path_.clear();
}

QString inUseMessage(const QString &path, const QString &holder)
{
    return QStringLiteral("The file ") + path + QStringLiteral(" is in use by ") + holder + u'.';
}

} // namespace Dorvo
