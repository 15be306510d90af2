// The About box: title, version and a button that starts a mail to the support address.
#pragma once

#include <QDialog>
#include <functional>

namespace Dorvo {

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);
    void setSupportAddress(const QString &address) { address_ = address; }
    void setErrorReporter(std::function<void(const QString &)> f) { report_ = std::move(f); }
    // Centred on the screen, modal.
    void showCentred();
    void ButtonEmailClick();
    static QString versionText() { return QStringLiteral("2.0"); }

private:
    QString address_;
    std::function<void(const QString &)> report_;
};

} // namespace Dorvo
