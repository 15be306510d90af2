#include "ui/shell/QtPrompter.h"
#include "model/Common.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace Dorvo {

bool QtPrompter::askOkCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Question, kAppTitle, text, QMessageBox::Ok | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void QtPrompter::information(const QString &text)
{
    QMessageBox box(QMessageBox::Information, kAppTitle, text, QMessageBox::Ok, parent_);
    box.exec();
}

void QtPrompter::error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, kAppTitle, text, QMessageBox::Ok, parent_);
    box.exec();
}

QString QtPrompter::runDialog(const FileDialogSpec &spec, bool save)
{
    QFileDialog dlg(parent_, spec.title);
    // Qt's own dialog: the same on every desktop, and it runs without a display server.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save || !spec.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(save && spec.confirmOverwrite));
    if (!spec.filters.isEmpty()) {
        dlg.setNameFilters(spec.filters);
        dlg.selectNameFilter(spec.filters.value(spec.selectedFilter, spec.filters.first()));
    }
    if (!spec.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(spec.defaultSuffix);
    if (!directory_.isEmpty())
        dlg.setDirectory(directory_);
    if (!spec.fileName.isEmpty())
        dlg.selectFile(spec.fileName);
    if (!spec.okButton.isEmpty())
        dlg.setLabelText(QFileDialog::Accept, spec.okButton);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    const QString chosen = dlg.selectedFiles().value(0);
    if (!chosen.isEmpty())
        directory_ = QFileInfo(chosen).absolutePath();
    return chosen;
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
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace Dorvo
