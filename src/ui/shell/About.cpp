/*
 * Shows the program's icon, title and version in a modal box, with a button that starts an email.
 * The constructor builds the widgets, and showCentred() places the box and blocks until it closes.
 * If no mail can be started, the message goes to report_, when one is set.
 */
#include "ui/shell/About.h"
#include "ui/commands/Keyboard.h"
#include "model/Common.h"
#include "ui/commands/Icons.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace Dorvo {

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About ") + kAppTitle);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(dorvoIcon(IconId::Application).pixmap(64, 64));
    top->addWidget(icon);
    auto *title = new QLabel(kAppTitle);
    QFont f = title->font();
    f.setPointSize(20);
    f.setBold(true);
    title->setFont(f);
    top->addWidget(title, 1);
    v->addLayout(top);
    auto *version = new QHBoxLayout;
    version->addWidget(new QLabel(QStringLiteral("Version:")));
    auto *number = new QLabel(versionText());
    number->setObjectName(QStringLiteral("LabelVersion"));
    version->addWidget(number, 1);
    v->addLayout(version);
    auto *buttons = new QHBoxLayout;
    auto *email = new QPushButton(QStringLiteral("Email"));
    email->setObjectName(QStringLiteral("ButtonEmail"));
    // Keeps Email from becoming the button that Enter presses while the focus is elsewhere.
    email->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addStretch(1);
    buttons->addWidget(email);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(email, &QPushButton::clicked, this, [this] { ButtonEmailClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ties the window to its layout's size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    enterPressesButtons(this);
}

void TFormAbout::showCentred()
{
    // Must come before the move, which uses the final size: on a 1920 x 1080 screen at the origin,
    // a 400 x 200 box goes to 959 - 199 = 760 and 539 - 99 = 440.
    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    if (auto *cancel = findChild<QPushButton *>(QStringLiteral("ButtonCancel")))
        cancel->setFocus();
    exec();
}

void TFormAbout::ButtonEmailClick()
{
    QUrl url(QStringLiteral("mailto:") + address_);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("subject"), kAppTitle);
    url.setQuery(q);
    // Success means only that the system took the link, not that a mail was sent.
    if (!QDesktopServices::openUrl(url) && report_)
        report_(QStringLiteral("Error: could not send email."));
}

} // namespace Dorvo
