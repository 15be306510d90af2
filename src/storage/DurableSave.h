// Saving a file so that a crash or a full disk never leaves it half written: the
// bytes go to a temporary file beside the target, which then replaces it in one
// rename. The data file, the libraries and the settings file all save this way.
//
// A path that is a symbolic link saves the file the link points to; the link stays.
// A file with several hard links gets a new inode under the saved name only: the
// other names keep the old content (writing in place would change every name, also
// the copies of a backup that shares the file, and a crash would corrupt them all).
// A file or folder the user may not write is never replaced, though the rename
// would be allowed. The temporary file has a short hidden name (".dorvo-" and a
// few characters) beside the target and is locked while its save runs; one left by
// a save that was killed is removed by the next save into the same folder.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

struct stat;

namespace Dorvo {

// A device refused bytes; reason is its error text.
struct WriteFailed {
    QString reason;
};
// Writes all of the bytes or throws WriteFailed.
void writeAll(QIODevice &device, const char *data, qint64 size);

// The identity of a file as it stands: device, inode, size and modification time. A
// save replaces a file by rename, so another identity at a path means another file.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1; // -1: no file
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;
    bool exists() const { return size >= 0; }
    bool operator==(const FileIdentity &o) const = default;
};
// The identity of the file at path (links followed); one that does not exist when
// there is no file.
FileIdentity fileIdentity(const QString &path);
FileIdentity fileIdentity(const struct ::stat &st);

// Saves path: write fills the device with the file's bytes. The bytes are on the disk
// before the rename, so a power cut leaves the old file or the new one, whatever the
// size; write-back starts while the bytes are still being written, so the wait at the
// end is short. When written is given, it receives the identity of the new file, taken
// from the temporary file before the rename (a rename keeps it): what another program
// renames over the target afterwards is never mistaken for this save's file.
// Throws DorvoError "Cannot create file "path". reason" when a new file or the temporary
// file cannot be made and "Cannot write file "path". reason" when the file may not be
// written, or a write (WriteFailed; also past the file-size limit), the sync or the
// rename fails; reason is the platform's. Whatever fails, the target is as it was and
// no temporary file is left; other exceptions from write pass through. write gets a
// QFile on the temporary file (or the save filter's device).
void saveDurably(const QString &path, const std::function<void(QIODevice &file)> &write,
                 FileIdentity *written = nullptr);
void saveDurably(const QString &path, const QByteArray &bytes);

// The platform's reason why a save of path would be refused (the file or its folder
// may not be written), or the empty text when it may be saved.
QString saveRefusal(const QString &path);

// A device put between every writer and its temporary file, e.g. one that fails after
// N bytes; an empty filter removes it. For tests of failed saves.
using SaveFilter = std::function<std::unique_ptr<QIODevice>(QIODevice &file)>;
void setSaveFilter(SaveFilter filter);

// Points of a save at which a seam is called: for tests that let another writer act
// at each of them.
enum class SavePoint { TemporaryOpened, Written, Synced, Renamed, Done };
using SaveSeam = std::function<void(SavePoint point, const QString &target)>;
void setSaveSeam(SaveSeam seam);

} // namespace Dorvo
