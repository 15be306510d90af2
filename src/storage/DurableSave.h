// Saving a file so that a crash or a full disk never leaves it half written: the
// bytes go to a temporary file beside the target, which then replaces it in one
// rename. The data file, the libraries and the settings file all save this way.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

namespace Dorvo {

// A device refused bytes; reason is its error text.
struct WriteFailed {
    QString reason;
};
// Writes all of the bytes or throws WriteFailed.
void writeAll(QIODevice &device, const char *data, qint64 size);

// Saves path: write fills the device with the file's bytes. A file of ordinary size is
// on the disk before the rename, so a power cut keeps it too; for a very large one
// write-back only starts, since waiting for it after every post would take seconds.
// Throws DorvoError "Cannot create file "path". reason" when the temporary file cannot
// be made and "Cannot write file "path". reason" when a write (WriteFailed), the sync or
// the rename fails. Whatever fails, the target is as it was and no temporary file is left;
// other exceptions from write pass through.
void saveDurably(const QString &path, const std::function<void(QIODevice &file)> &write);
void saveDurably(const QString &path, const QByteArray &bytes);

// A device put between every writer and its temporary file, e.g. one that fails after
// N bytes; an empty filter removes it. For tests of failed saves.
using SaveFilter = std::function<std::unique_ptr<QIODevice>(QIODevice &file)>;
void setSaveFilter(SaveFilter filter);

} // namespace Dorvo
