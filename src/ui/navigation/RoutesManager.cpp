/*
 * Shows the text of the installed routes database and lets the user import another. The window
 * text is read from the file at routesPath_, while routes_ holds the table that the rest of the
 * program uses, filled by loadInstalled or an import. prepare has to run before each showing, as
 * the constructor leaves the message and memo empty.
 */
#include "ui/navigation/RoutesManager.h"
#include "ui/commands/HelpBar.h"
#include "model/Common.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace Dorvo {

TFormRoutesManager::TFormRoutesManager(Prompter &prompter, const QString &routesPath, QWidget *parent)
    : QDialog(parent), prompter_(prompter), routesPath_(routesPath)
{
    setObjectName(QStringLiteral("FormRoutesManager"));
    setWindowTitle(QStringLiteral("Update Routes Database"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 8);

    MainMenu = new QMenuBar(this);
    QMenu *file = MainMenu->addMenu(QStringLiteral("&File"));
    QAction *import = file->addAction(QStringLiteral("&Import Routes Database"));
    import->setObjectName(QStringLiteral("MenuItemImport"));
    file->addSeparator();
    QAction *exit = file->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("MenuItemExit"));
    QAction *website = MainMenu->addAction(QStringLiteral("&Dorvo Website"));
    website->setObjectName(QStringLiteral("MenuItemDorvoWebsite"));
    v->setMenuBar(MainMenu);
    // Import and the website run inside the prompter's guard; Exit simply rejects the dialog.
    connect(import, &QAction::triggered, this, [this] { prompter_.guard([this] { MenuItemImportClick(); }); });
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    connect(website, &QAction::triggered, this, [this] { prompter_.guard([this] { MenuItemDorvoWebsiteClick(); }); });

    LabelMessage = new QLabel;
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setTextFormat(Qt::PlainText); // messages may quote lines of the imported file
    PanelHelpBar = helpBarAround(LabelMessage);
    v->addWidget(PanelHelpBar);

    PanelData = new QWidget;
    PanelData->setObjectName(QStringLiteral("PanelData"));
    auto *dl = new QVBoxLayout(PanelData);
    dl->setContentsMargins(10, 4, 10, 0);
    dl->addWidget(new QLabel(QStringLiteral("Currently Installed Routes Database:")));
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(mono);
    dl->addWidget(Memo1);
    v->addWidget(PanelData, 1);
    resize(620, 440);
}

bool TFormRoutesManager::loadInstalled()
{
    return routes_.load(routesPath_);
}

// Without data to show, the panel is hidden and the window shrinks to its contents, but not below
// a height of 160: a size hint of 120 gives 160, one of 200 gives 200. With data the height is
// 440.
void TFormRoutesManager::prepare()
{
    const RoutesWindowText text = routesWindowText(routesPath_);
    LabelMessage->setText(text.message);
    Memo1->setPlainText(text.lines.join(u'\n'));
    PanelData->setVisible(text.showData);
    adjustSize();
    resize(620, text.showData ? 440 : qMax(160, sizeHint().height()));
    // Centres the window in the part of the primary screen that is free of panels and task bars;
    // with no screen it stays where it is.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// The window closes only after a completed import; any other result leaves it open for another
// try.
void TFormRoutesManager::MenuItemImportClick()
{
    if (importRoutesDatabase(prompter_, routes_, routesPath_) == ImportResult::Imported)
        accept();
}

// Does nothing until a handler has been set.
void TFormRoutesManager::MenuItemDorvoWebsiteClick()
{
    if (website_)
        website_();
}

} // namespace Dorvo
