// A lock file beside a data file, the way desktop programs keep one: while a program
// has the file open for writing, another one that opens it is told who has it. The
// lock names the user, the host and the process; a lock left by a process that died
// is taken over.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace Dorvo {

class FileLock {
public:
    FileLock();
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock of path (releasing any other this object held); false when another
    // live process holds it, and holder() then names it. A lock this object already
    // holds is kept.
    bool lock(const QString &path);
    void unlock();
    bool locked() const { return lock_ != nullptr; }
    // The file locked, empty when none.
    QString path() const { return path_; }
    // Who held the lock when lock() last failed: "user on host (program, process N)".
    QString holder() const { return holder_; }

    // The lock file of a data file: ".~lock." and the file's name and "#", beside it.
    static QString lockFilePath(const QString &path);

private:
    std::unique_ptr<QLockFile> lock_;
    QString path_, holder_;
};

// "The file <path> is in use by <holder>."
QString inUseMessage(const QString &path, const QString &holder);

} // namespace Dorvo
