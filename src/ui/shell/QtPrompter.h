// Message boxes and file dialogs for the core commands.
#pragma once

#include "storage/Prompter.h"

class QWidget;

namespace Dorvo {

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }
    // The folder the next file dialog opens in; every chosen file moves it.
    void setDirectory(const QString &dir) { directory_ = dir; }
    QString directory() const { return directory_; }

    bool askOkCancel(const QString &text) override;
    void information(const QString &text) override;
    void error(const QString &text) override;
    QString openFileName(const FileDialogSpec &spec) override;
    QString saveFileName(const FileDialogSpec &spec) override;
    void setBusy(bool on) override;

private:
    QString runDialog(const FileDialogSpec &spec, bool save);
    QWidget *parent_;
    QString directory_;
};

} // namespace Dorvo
