#include "ui/shell/QtPrompter.h"
#include "model/Common.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

namespace Dorvo {

bool QtPrompter::askOkCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Question, kAppTitle, text, QMessageBox::Ok | QMessageBox::Cancel, parent_);
    box.setTextFormat(Qt::PlainText); // names from the file are quoted as they stand
    // Both Enter and Escape lead to Cancel, so going ahead takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

int QtPrompter::choose(const QString &text, const QStringList &buttons)
{
    QMessageBox box(QMessageBox::Warning, kAppTitle, text, QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton *> added;
    for (const QString &b : buttons)
        added.push_back(box.addButton(b, QMessageBox::ActionRole));
    // One of the buttons must be chosen: Escape does nothing.
    if (!added.empty())
        box.setDefaultButton(static_cast<QPushButton *>(added.front()));
    box.exec();
    for (size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i])
            return static_cast<int>(i);
    // Reached when none of the given buttons was clicked, as with an empty list, where Qt supplies
    // an OK button of its own.
    return -1;
}

void QtPrompter::information(const QString &text)
{
    QMessageBox box(QMessageBox::Information, kAppTitle, text, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtPrompter::error(const QString &text)
{
    errorDetail(text, QString());
}

void QtPrompter::errorDetail(const QString &text, const QString &detail)
{
    // A failed command: the file it was given does not count as used.
    chosen_.clear();
    QMessageBox box(QMessageBox::Critical, kAppTitle, text, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

namespace {
// Pseudo and device file systems: listing them can hang or never end.
bool listingMayBlock(const QString &dir)
{
    static const QStringList kinds = {"proc", "sysfs", "devtmpfs", "devpts", "debugfs", "tracefs", "securityfs",
                                      "cgroup", "cgroup2", "pstore", "bpf", "configfs", "fusectl", "mqueue",
                                      "hugetlbfs", "autofs", "binfmt_misc", "efivarfs"};
    const QStorageInfo volume(dir);
    // Decided by the type of the volume that holds the folder, so a folder deep inside such a
    // mount is caught too.
    return volume.isValid() && kinds.contains(QString::fromLatin1(volume.fileSystemType()));
}
} // namespace

// Checks late on purpose: a file just named for saving does not exist until the command has
// written it. Either way the note is used up, so each choice is judged once.
void QtPrompter::settle() const
{
    if (chosen_.isEmpty())
        return;
    const QFileInfo file(chosen_);
    if (file.isFile())
        directory_ = file.absolutePath();
    chosen_.clear();
}

QString QtPrompter::directory() const
{
    settle();
    return directory_;
}

QString QtPrompter::startFolder() const
{
    const QString dir = directory();
    // Falls back to the home folder when nothing is remembered, the folder has gone, or listing it
    // might hang.
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || listingMayBlock(dir))
        return QDir::homePath();
    return dir;
}

QString QtPrompter::runDialog(const FileDialogSpec &spec, bool save)
{
    QFileDialog dlg(parent_, spec.title);
    // Qt's own dialog: the same on every desktop, and it runs without a display server.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save || !spec.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The option is a negative one: Qt asks before overwriting only when saving with
    // confirmOverwrite set.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(save && spec.confirmOverwrite));
    if (!spec.filters.isEmpty()) {
        dlg.setNameFilters(spec.filters);
        // An index outside the list selects the first filter.
        dlg.selectNameFilter(spec.filters.value(spec.selectedFilter, spec.filters.first()));
    }
    if (!spec.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(spec.defaultSuffix);
    // Always an explicit folder: left alone, the dialog would go back to the last one it showed.
    dlg.setDirectory(startFolder());
    // Only the name part is passed on, since a full path would move the dialog away from the
    // folder just set.
    if (!spec.fileName.isEmpty())
        dlg.selectFile(QFileInfo(spec.fileName).fileName());
    if (!spec.okButton.isEmpty())
        dlg.setLabelText(QFileDialog::Accept, spec.okButton);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    // startFolder has already settled the previous choice, so nothing pending is lost here.
    chosen_ = dlg.selectedFiles().value(0);
    return chosen_;
}

QString QtPrompter::openFileName(const FileDialogSpec &spec)
{
    return runDialog(spec, false);
}

QString QtPrompter::saveFileName(const FileDialogSpec &spec)
{
    return runDialog(spec, true);
}

void QtPrompter::setBusy(bool on)
{
    // Override cursors form a stack, so each call with true needs a matching call with false.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtPrompter::wait(Work &work)
{
    if (work.finished)
        return;
    QProgressDialog dlg(work.text, QStringLiteral("Cancel"), 0, 1000, parent_);
    dlg.setWindowTitle(kAppTitle);
    dlg.setWindowModality(Qt::WindowModal);
    // Quick work ends before the dialog would flash up.
    dlg.setMinimumDuration(400);
    dlg.setAutoClose(false);
    dlg.setAutoReset(false);
    QEventLoop loop;
    QTimer poll;
    // The bar only: the work's finish() ends the loop.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const qint64 total = work.total;
        if (total > 0)
            dlg.setValue(static_cast<int>(std::min<qint64>(999, work.done * 1000 / total)));
    });
    QObject::connect(&dlg, &QProgressDialog::canceled, &loop, [&] {
        work.cancelled = true;
        dlg.setLabelText(QStringLiteral("Cancelling..."));
    });
    // The busy cursor of the command would hide that Cancel can be pressed.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    poll.start(20);
    dlg.setValue(0);
    if (work.waitIn(loop)) {
        loop.exec();
        work.waited();
    }
    if (busy)
        QApplication::restoreOverrideCursor();
}

} // namespace Dorvo
