// Message boxes and file dialogs for the core commands.
#pragma once

#include "storage/Prompter.h"

class QWidget;

namespace Dorvo {

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }
    // The folder the next file dialog opens in. A chosen file moves it only once the
    // command that asked for it has opened or written it (it is there and no error
    // was shown), so a failed Save As under /proc leaves it where it was.
    void setDirectory(const QString &dir) { directory_ = dir; }
    QString directory() const;
    // The folder a dialog starts in: the remembered one, or home when that one is gone
    // or lies on a file system whose listing can block (/proc, /sys, /dev ...).
    QString startFolder() const;

    bool askOkCancel(const QString &text) override;
    int choose(const QString &text, const QStringList &buttons) override;
    void information(const QString &text) override;
    void error(const QString &text) override;
    void errorDetail(const QString &text, const QString &detail) override;
    QString openFileName(const FileDialogSpec &spec) override;
    QString saveFileName(const FileDialogSpec &spec) override;
    void setBusy(bool on) override;
    // A progress dialog with Cancel, shown when the work lasts; the windows keep painting.
    void wait(Work &work) override;

private:
    QString runDialog(const FileDialogSpec &spec, bool save);
    void settle() const;
    QWidget *parent_;
    mutable QString directory_;
    mutable QString chosen_; // the last file chosen, until its command is known to have worked
};

} // namespace Dorvo
