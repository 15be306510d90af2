#include "storage/DurableSave.h"
#include "model/Common.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Dorvo {

namespace {

SaveFilter &saveFilter()
{
    static SaveFilter filter;
    return filter;
}

SaveSeam &saveSeam()
{
    static SaveSeam seam;
    return seam;
}

// Calls the seam; saves the seam itself makes do not call it again.
void atPoint(SavePoint point, const QString &target)
{
    static bool inside = false;
    if (!saveSeam() || inside)
        return;
    inside = true;
    try {
        saveSeam()(point, target);
    } catch (...) {
        inside = false;
        throw;
    }
    inside = false;
}

} // namespace

FileIdentity fileIdentity(const struct ::stat &st)
{
    FileIdentity id;
    id.device = static_cast<quint64>(st.st_dev);
    id.inode = static_cast<quint64>(st.st_ino);
    id.size = static_cast<qint64>(st.st_size);
    id.mtimeSec = static_cast<qint64>(st.st_mtim.tv_sec);
    id.mtimeNsec = static_cast<qint64>(st.st_mtim.tv_nsec);
    return id;
}

namespace {

// The temporary file, which starts the write-back of its bytes every few megabytes,
// so the sync before the rename finds little left to do.
class WritebackFile : public QFile {
protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 w = QFile::writeData(data, size);
        if (w > 0) {
            end_ += w;
            if (end_ - started_ >= kStep) {
                ::sync_file_range(handle(), started_, end_ - started_, SYNC_FILE_RANGE_WRITE);
                started_ = end_;
            }
        }
        return w;
    }

private:
    static constexpr qint64 kStep = qint64(4) << 20;
    qint64 end_ = 0, started_ = 0;
};

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

mode_t currentUmask()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

QByteArray dirOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The file a save of path writes: path itself, or the end of its chain of symbolic
// links, so that the links stay links. 0 or the errno of a broken chain.
int resolveLinks(const QByteArray &path, QByteArray &target)
{
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0; // a missing end is created by the save
        if (hops == 40)
            return ELOOP;
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(target.constData(), link.data(), static_cast<size_t>(link.size()));
        if (n < 0)
            return errno;
        link.truncate(n);
        target = link.startsWith('/') ? link : dirOf(target) + '/' + link;
    }
}

// 0 when a save may replace (or create) target, else the errno that says why not.
// A file the user may not write is never replaced, even though its folder would
// allow the rename.
int refusal(const QByteArray &target)
{
    struct stat st {};
    if (::stat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (::access(target.constData(), W_OK) != 0)
            return errno;
    } else if (errno != ENOENT) {
        return errno;
    }
    if (::access(dirOf(target).constData(), W_OK | X_OK) != 0)
        return errno;
    return 0;
}

// A short hidden name per target, so that a 255-byte file name still saves and the
// next save of the same target finds what a killed one left.
QByteArray tempName(const QByteArray &target, int slot)
{
    quint32 h = 2166136261u; // FNV-1a of the file name
    for (const char c : target.mid(target.lastIndexOf('/') + 1))
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    char name[32];
    std::snprintf(name, sizeof name, "/.dorvo-%08x.%d", h, slot);
    return dirOf(target) + name;
}

constexpr int kSlots = 8;

// Opens a temporary file of path's slot, locked for this save. A name left by a
// save that died is reused: its lock went with the process. A name locked by a
// save still running is skipped.
int openTempSlot(const QByteArray &name)
{
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno == EWOULDBLOCK ? EBUSY : errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        // Between open and lock another save may have renamed this file onto its
        // target: only a file still under the temporary name is ours to reuse.
        struct stat mine {}, there {};
        ::fstat(fd, &mine);
        if (::lstat(name.constData(), &there) == 0 && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) {
            if (!S_ISREG(mine.st_mode)) {
                ::close(fd);
                errno = EEXIST;
                return -1;
            }
            if (::ftruncate(fd, 0) != 0) {
                const int e = errno;
                ::close(fd);
                errno = e;
                return -1;
            }
            return fd;
        }
        ::close(fd);
    }
}

// Whether name is a temporary file name of a save: ".dorvo-", eight hex digits, ".", a slot.
bool isTempName(const char *name)
{
    if (std::strncmp(name, ".dorvo-", 7) != 0)
        return false;
    const char *p = name + 7;
    for (int i = 0; i < 8; ++i, ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return false;
    if (*p++ != '.' || !std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    return *p == 0;
}

// Removes what killed saves left in the folder, whatever file they were saving. A
// temporary file of a save still running is locked by it and stays.
void removeLeftovers(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    std::vector<QByteArray> names;
    while (const dirent *e = ::readdir(dir)) {
        if (isTempName(e->d_name))
            names.push_back(folder + '/' + e->d_name);
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const int fd = openTempSlot(name);
        if (fd >= 0) {
            ::unlink(name.constData());
            ::close(fd);
        }
    }
}

// A write past the file-size limit fails with EFBIG instead of killing the program.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        changed_ = ::sigaction(SIGXFSZ, &ignore, &old_) == 0;
    }
    ~FileSizeSignalIgnored()
    {
        if (changed_)
            ::sigaction(SIGXFSZ, &old_, nullptr);
    }

private:
    struct sigaction old_ {};
    bool changed_ = false;
};

} // namespace

void writeAll(QIODevice &device, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 w = device.write(data, size);
        if (w <= 0)
            throw WriteFailed{device.errorString()};
        data += w;
        size -= w;
    }
}

void setSaveFilter(SaveFilter filter)
{
    saveFilter() = std::move(filter);
}

void setSaveSeam(SaveSeam seam)
{
    saveSeam() = std::move(seam);
}

FileIdentity fileIdentity(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return fileIdentity(st);
}

QString saveRefusal(const QString &path)
{
    QByteArray target;
    int err = resolveLinks(QFile::encodeName(QFileInfo(path).absoluteFilePath()), target);
    if (!err)
        err = refusal(target);
    return err ? errnoText(err) : QString();
}

void saveDurably(const QString &path, const QByteArray &bytes)
{
    saveDurably(path, [&bytes](QIODevice &file) { writeAll(file, bytes.constData(), bytes.size()); });
}

void saveDurably(const QString &path, const std::function<void(QIODevice &file)> &write, FileIdentity *written)
{
    QByteArray target;
    if (const int err = resolveLinks(QFile::encodeName(QFileInfo(path).absoluteFilePath()), target))
        throw DorvoError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, errnoText(err)));
    if (const int err = refusal(target)) {
        const bool missing = err != EISDIR && ::access(target.constData(), F_OK) != 0;
        throw DorvoError(QStringLiteral("Cannot %1 file \"%2\". %3")
                             .arg(missing ? QStringLiteral("create") : QStringLiteral("write"), path, errnoText(err)));
    }

    // A slot may be taken by a running save or by a stranger's file of that name.
    QByteArray tmp;
    int fd = -1;
    int slot = 0;
    int firstError = 0;
    for (; slot < kSlots; ++slot) {
        tmp = tempName(target, slot);
        fd = openTempSlot(tmp);
        if (fd >= 0)
            break;
        if (!firstError || firstError == EBUSY)
            firstError = errno;
    }
    if (fd < 0)
        throw DorvoError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, errnoText(firstError)));
    // The new file keeps the permissions and, where allowed, the owner of the one it replaces.
    struct stat st {};
    if (::stat(target.constData(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
                // Not allowed: the file becomes the user's own, as a new file would.
            }
            ::fchmod(fd, st.st_mode & 07777); // chown clears set-id bits
        }
    } else {
        ::fchmod(fd, 0666 & ~currentUmask());
    }

    auto discard = [&] {
        ::unlink(tmp.constData());
        ::close(fd);
    };
    try {
        atPoint(SavePoint::TemporaryOpened, path);
    } catch (...) {
        discard();
        throw;
    }

    FileSizeSignalIgnored fileSizeSignal;
    QString reason;
    try {
        WritebackFile file;
        file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
        std::unique_ptr<QIODevice> filtered = saveFilter() ? saveFilter()(file) : nullptr;
        try {
            write(filtered ? *filtered : file);
        } catch (const WriteFailed &e) {
            reason = e.reason;
        }
        filtered.reset();
        if (reason.isEmpty() && file.error() != QFileDevice::NoError)
            reason = file.errorString();
        if (reason.isEmpty())
            atPoint(SavePoint::Written, path);
    } catch (...) {
        discard();
        throw;
    }
    // Every byte is on the disk before the name points at it: a power cut must never
    // leave an empty or half-written file under the name.
    int err = 0;
    if (reason.isEmpty() && ::fdatasync(fd) != 0)
        err = errno;
    // What this save wrote, from the file itself: after the rename the name may
    // already belong to another program's file.
    struct stat mine {};
    if (reason.isEmpty() && !err && ::fstat(fd, &mine) != 0)
        err = errno;
    if (reason.isEmpty() && !err) {
        try {
            atPoint(SavePoint::Synced, path);
        } catch (...) {
            discard();
            throw;
        }
    }
    // The rename happens while the lock is held, so no other save can take this
    // file for a leftover once it is the target.
    if (reason.isEmpty() && !err && ::rename(tmp.constData(), target.constData()) != 0)
        err = errno;
    if (err && reason.isEmpty())
        reason = errnoText(err);
    if (!reason.isEmpty()) {
        discard();
        throw DorvoError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
    }
    if (written)
        *written = fileIdentity(mine);
    ::close(fd);
    atPoint(SavePoint::Renamed, path);
    // The rename itself lives in the folder.
    const int dir = ::open(dirOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    removeLeftovers(dirOf(target));
    atPoint(SavePoint::Done, path);
}

} // namespace Dorvo
