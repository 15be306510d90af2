// Where the department repository is and, for a signature, in which role: asked before
// each repository command. The connection text never keeps a password; one typed in the
// password box is used for this command only.
#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace Dorvo {

struct RepositoryLogin {
    QString server;   // connection URI or key=value text, without the password
    QString password; // empty: libpq's password file or none
    QString role;     // tester or reviewer, for a signature
};

class TFormRepositoryLogin : public QDialog {
    Q_OBJECT
public:
    // what: a line saying what will be done ("Publish the tests of demo.dorvo.").
    TFormRepositoryLogin(QWidget *parent, const QString &caption, const QString &what, const QString &server,
                         bool askRole);
    RepositoryLogin login() const;

    QLineEdit *EditServer = nullptr;
    QLineEdit *EditPassword = nullptr;
    QComboBox *ComboBoxRole = nullptr;
};

// Shows the dialog; nothing when cancelled.
std::optional<RepositoryLogin> askRepositoryLogin(QWidget *parent, const QString &caption, const QString &what,
                                                  const QString &server, bool askRole);

} // namespace Dorvo
