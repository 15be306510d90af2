// Message boxes and file dialogs for the core commands.
#pragma once

#include "storage/Prompter.h"

class QWidget;

namespace Dorvo {

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

    bool askOkCancel(const QString &text) override;
    void information(const QString &text) override;
    void error(const QString &text) override;
    QString openFileName(const FileDialogSpec &spec) override;
    QString saveFileName(const FileDialogSpec &spec) override;
    void setBusy(bool on) override;

private:
    QString runDialog(const FileDialogSpec &spec, bool save);
    QWidget *parent_;
};

} // namespace Dorvo
