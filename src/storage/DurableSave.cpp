#include "storage/DurableSave.h"
#include "model/Common.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Dorvo {

namespace {

SaveFilter &saveFilter()
{
    static SaveFilter filter;
    return filter;
}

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

// The temporary file as a device: plain write(2) calls, no second buffer, the errno
// of a failed write kept for the message.
class FdDevice final : public QIODevice {
public:
    explicit FdDevice(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    int error() const { return error_; }
    qint64 written() const { return written_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        for (;;) {
            const ssize_t w = ::write(fd_, data, static_cast<size_t>(size));
            if (w >= 0) {
                written_ += w;
                return w;
            }
            if (errno != EINTR) {
                error_ = errno;
                setErrorString(errnoText(error_));
                return -1;
            }
        }
    }

private:
    int fd_;
    int error_ = 0;
    qint64 written_ = 0;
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

void saveDurably(const QString &path, const QByteArray &bytes)
{
    saveDurably(path, [&bytes](QIODevice &file) { writeAll(file, bytes.constData(), bytes.size()); });
}

void saveDurably(const QString &path, const std::function<void(QIODevice &file)> &write)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray tmp = target + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        throw DorvoError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, errnoText(errno)));
    // The new file keeps the permissions of the one it replaces.
    struct stat st {};
    if (::stat(target.constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else
        ::fchmod(fd, 0666 & ~currentUmask());

    QString reason;
    qint64 written = 0;
    try {
        FdDevice file(fd);
        std::unique_ptr<QIODevice> filtered = saveFilter() ? saveFilter()(file) : nullptr;
        try {
            write(filtered ? *filtered : file);
        } catch (const WriteFailed &e) {
            reason = e.reason;
        }
        filtered.reset();
        written = file.written();
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.constData());
        throw;
    }
    constexpr qint64 kSyncedSize = qint64(16) << 20;
    const bool durable = written <= kSyncedSize;
    int err = 0;
    if (reason.isEmpty()) {
        if (durable) {
            if (::fdatasync(fd) != 0)
                err = errno;
        } else {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    }
    if (::close(fd) != 0 && !err)
        err = errno;
    if (reason.isEmpty() && !err && ::rename(tmp.constData(), target.constData()) != 0)
        err = errno;
    if (err && reason.isEmpty())
        reason = errnoText(err);
    if (!reason.isEmpty()) {
        ::unlink(tmp.constData());
        throw DorvoError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
    }
    if (durable) {
        // The rename itself lives in the folder.
        const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
}

} // namespace Dorvo
