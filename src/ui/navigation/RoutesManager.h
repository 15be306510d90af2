// The routes window: shows the installed routes database and imports a new one.
#pragma once

#include "libraries/Routes.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QMenuBar;

namespace Dorvo {

class Prompter;

class TFormRoutesManager : public QDialog {
    Q_OBJECT
public:
    TFormRoutesManager(Prompter &prompter, const QString &routesPath, QWidget *parent = nullptr);

    // The routes table, read at start-up and after each import.
    RoutesTable &routes() { return routes_; }
    const RoutesTable &routes() const { return routes_; }
    bool loadInstalled();
    // Fills the message and the memo from the installed routes.txt; run before each showing.
    void prepare();
    void setWebsiteHandler(std::function<void()> f) { website_ = std::move(f); }

    void MenuItemImportClick();
    void MenuItemDorvoWebsiteClick();

    QWidget *PanelHelpBar = nullptr;
    QLabel *LabelMessage = nullptr;
    QWidget *PanelData = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QMenuBar *MainMenu = nullptr;

private:

    Prompter &prompter_;
    QString routesPath_;
    RoutesTable routes_;
    std::function<void()> website_;
};

} // namespace Dorvo
