/*
 * Asks for the server, the password and, for a signature, the role, and hands them back as plain
 * values. A command calls the function at the end, which runs the dialog modally and reads the
 * fields only after OK. The role box exists only when it was asked for, and its pointer being null
 * is what tells the two forms apart.
 */
#include "ui/shell/RepositoryDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Dorvo {

TFormRepositoryLogin::TFormRepositoryLogin(QWidget *parent, const QString &caption, const QString &what,
                                           const QString &server, bool askRole)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *whatLabel = new QLabel(what, this);
    whatLabel->setTextFormat(Qt::PlainText);
    whatLabel->setWordWrap(true);
    layout->addWidget(whatLabel);
    // The form layout starts without a parent; addLayout further down makes it part of the
    // dialog's layout, which then owns it.
    auto *form = new QFormLayout;
    EditServer = new QLineEdit(server, this);
    EditServer->setObjectName(QStringLiteral("EditServer"));
    EditServer->setPlaceholderText(QStringLiteral("postgresql://server/dorvo"));
    EditServer->setMinimumWidth(360);
    form->addRow(QStringLiteral("&Server:"), EditServer);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Password:"), EditPassword);
    // Without a role the pointer keeps its null default, which login() tests. The box is not
    // editable and starts on its first item, so a role is one of these two texts.
    if (askRole) {
        ComboBoxRole = new QComboBox(this);
        ComboBoxRole->setObjectName(QStringLiteral("ComboBoxRole"));
        ComboBoxRole->addItems({QStringLiteral("tester"), QStringLiteral("reviewer")});
        form->addRow(QStringLiteral("Sign as &role:"), ComboBoxRole);
    }
    layout->addLayout(form);
    auto *hint = new QLabel(QStringLiteral("The server is a PostgreSQL connection URI or key=value text; left empty, "
                                           "the PGHOST, PGDATABASE and PGUSER settings and the service file are used. "
                                           "The password is used for this command only and never saved."),
                            this);
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::PlainText);
    layout->addWidget(hint);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

RepositoryLogin TFormRepositoryLogin::login() const
{
    RepositoryLogin l;
    // Spaces around a pasted server text are dropped, but the password is taken exactly as typed,
    // since spaces may belong to it.
    l.server = EditServer->text().trimmed();
    l.password = EditPassword->text();
    if (ComboBoxRole)
        l.role = ComboBoxRole->currentText();
    return l;
}

std::optional<RepositoryLogin> askRepositoryLogin(QWidget *parent, const QString &caption, const QString &what,
                                                  const QString &server, bool askRole)
{
    TFormRepositoryLogin dialog(parent, caption, what, server, askRole);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The values are copied out while the dialog still exists; its fields go with it when the
    // function returns.
    return dialog.login();
}

} // namespace Dorvo
