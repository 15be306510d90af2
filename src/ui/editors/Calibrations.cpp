/*
 * Builds and runs the calibration sheet editor, with the sheet's fields on the left and its plot
 * on the right, both fed from the current row of the store's table. A change of sheet goes through
 * selectSheet(), which moves the table, refreshes the controls, collects the fit points and
 * redraws. The paint box asks the form for data, options and grid when it computes a frame.
 * refresh() and redrawPlot() do nothing while the table's controls are disabled. Menu and tool-bar
 * commands run inside the prompter's guard().
 */
#include "ui/editors/Calibrations.h"
#include "ui/commands/EditMenu.h"

#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "storage/Prompter.h"
#include "ui/editors/CalibrationsID.h"
#include "ui/editors/CalibrationsPlotOptions.h"
#include "ui/commands/Keyboard.h"
#include "ui/commands/Icons.h"
#include "ui/panels/Date.h"
#include "ui/plots/PlotWindowFrame.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

// The caption names what the next click does, not the present state. The tool button shows the
// same text without its first character, the access-key ampersand, so both must begin with one.
const QString kHideGrid = QStringLiteral("&Hide Grid Lines");
const QString kShowGrid = QStringLiteral("&Show Grid Lines");
const QString kEmptyList = QStringLiteral("Database is empty");

// The horizontal scale pictures: the vertical ones turned a quarter to the right.
QIcon turned(const QIcon &icon)
{
    QIcon out;
    // The same sizes dorvoIcon() draws, so each is turned from its own picture. The turn is
    // clockwise: the up arrow points right afterwards and the down arrow left.
    for (int size : {24, 32, 48, 64}) {
        QPixmap pm = icon.pixmap(size, size).transformed(QTransform().rotate(90));
        out.addPixmap(pm);
    }
    return out;
}

} // namespace

// ---- TCalibrationPaintBox ----

TCalibrationPaintBox::TCalibrationPaintBox(TFormCalibrations &editor, QWidget *parent)
    : TPlotSurface(parent), editor_(editor)
{
    setObjectName(QStringLiteral("PaintBoxPlot"));
}

bool TCalibrationPaintBox::mayDraw() const
{
    return editor_.mayDraw();
}

void TCalibrationPaintBox::computeFrame()
{
    // The frame is kept because readoutAt() and paintFrame() both work from it, so a readout
    // agrees with the plot that was painted.
    frame_ = calibrationPlotFrame(editor_.plotData(), editor_.plotOptions(), editor_.gridShown(), size(), this);
}

std::optional<PlotReadout> TCalibrationPaintBox::readoutAt(QPoint pos) const
{
    return calibrationReadout(frame_, pos);
}

void TCalibrationPaintBox::paintFrame(QPainter &painter) const
{
    paintCalibrationFrame(painter, rect(), frame_);
}

// ---- TFormCalibrations ----

TFormCalibrations::TFormCalibrations(TDataModuleCalibrations &calibrations, Prompter &prompter, QWidget *parent)
    : QDialog(parent), calibrations_(calibrations), prompter_(prompter)
{
    setObjectName(QStringLiteral("FormCalibrations"));
    setWindowTitle(QStringLiteral("Calibration Data Sheets Editor"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    outer->setMenuBar(MainMenu);

    PanelHelpBar = new QLabel(this);
    PanelHelpBar->setObjectName(QStringLiteral("PanelHelpBar"));
    PanelHelpBar->setTextFormat(Qt::PlainText);
    PanelHelpBar->setFrameShape(QFrame::StyledPanel);
    PanelHelpBar->setMinimumHeight(32);
    PanelHelpBar->setWordWrap(true);
    outer->addWidget(PanelHelpBar);

    PanelEditing = new QWidget(this);
    PanelEditing->setObjectName(QStringLiteral("PanelEditing"));
    auto *editing = new QHBoxLayout(PanelEditing);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->setSpacing(4);
    outer->addWidget(PanelEditing, 1);
    // Beside PanelEditing's stretch of 1 this takes no height. Once refresh() hides that panel, it
    // takes the spare height, and the help bar stays a strip at the top.
    outer->addStretch(0);

    // Left: the sheet.
    buildSheetSide();
    editing->addWidget(ScrollBoxData, 0);

    // Right: the plot.
    PanelPlot = new QWidget(PanelEditing);
    PanelPlot->setObjectName(QStringLiteral("PanelPlot"));
    const PlotWindowFrame frame = buildPlotWindowFrame(PanelPlot);
    PanelToolBar = frame.panelToolBar;
    ToolBarPlot = frame.toolBar;
    ScrollBoxPlot = frame.scrollBox;
    // Needs no parent here, as setWidget() makes the scroll area its owner.
    PaintBoxPlot = new TCalibrationPaintBox(*this, nullptr);
    ScrollBoxPlot->setWidget(PaintBoxPlot);
    // Lets eventFilter() fit the plot again whenever the scroll box changes size.
    ScrollBoxPlot->installEventFilter(this);
    // Has to exist before the first MenuItemPlotFitClick(), which uses zoom_ without a check; the
    // constructor reaches it through MenuItemViewButtonSizeClick() further down.
    zoom_ = std::make_unique<PlotZoom>(ScrollBoxPlot, PaintBoxPlot, [this] { return minimumPlotSurface(); },
                                       [this] { redrawPlot(); });
    // Zoomed, the view stays on the middle of the plot.
    zoom_->setCentred(true);
    editing->addWidget(PanelPlot, 1);

    buildMenus();
    // LibraryEditMenu inserts itself after the bar's first menu, so buildMenus() must have added
    // File and the menus behind it by now.
    MenuEdit = new LibraryEditMenu(MainMenu, calibrations_, prompter_);
    buildToolBar();

    identity_ = std::make_unique<TFormCalibrationsID>(calibrations_, prompter_, this);
    optionsDialog_ = std::make_unique<TFormCalibrationsPlotOptions>(plotOptions_, [this] { redrawPlot(); }, this);

    // From now on the store computes the derived values and tells the editor of every change.
    calibrations_.setCalculation(true);
    calibrations_.setScrollRefresh(true);
    changeListener_ = calibrations_.addChangeListener([this] {
        refresh();
        redrawPlot();
    });
    calculatedListener_ = calibrations_.addCalculatedListener([this] {
        // Called while the table reads a row: the repaint waits for the event loop.
        if (redrawPending_)
            return;
        // Folds many calls into one repaint: if a pass over the table calculates a hundred rows,
        // the first call queues the timer and the other ninety-nine return above.
        redrawPending_ = true;
        QTimer::singleShot(0, this, [this] {
            redrawPending_ = false;
            PaintBoxPlot->redraw();
        });
    });

    // Needs the size menu items, the tool bar and zoom_ in place, as it checks an item, sizes the
    // buttons and ends with a fit.
    MenuItemViewButtonSizeClick(ButtonSize::Large);
    refresh();
    // Covers only the buttons that exist at the time of the call, so it comes after the whole form
    // is built.
    enterPressesButtons(this);
    regainFocusAfterModal(this);
}

TFormCalibrations::~TFormCalibrations()
{
    // A reading still being typed is written while the editor is whole.
    if (QWidget *w = focusWidget())
        w->clearFocus();
    // Ended by hand after the focus is cleared, so that a reading written by that step still
    // reaches the editor, while no later change of the store can call into a form that is being
    // taken apart.
    changeListener_.reset();
    calculatedListener_.reset();
}

Table &TFormCalibrations::table()
{
    return calibrations_.ClientDataSetCalibrations;
}

void TFormCalibrations::buildMenus()
{
    // The handler is copied into the connection, since the lambda passed in is gone long before
    // the item is clicked.
    const auto add = [this](QMenu *menu, const char *name, const QString &caption, auto handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { prompter_.guard(handler); });
        return a;
    };
    MenuFile = MainMenu->addMenu(QStringLiteral("&File"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    MenuItemFileImport = add(MenuFile, "MenuItemFileImport", QStringLiteral("&Import Data Sheets"),
                             [this] { MenuItemFileImportClick(); });
    MenuItemFileExport = add(MenuFile, "MenuItemFileExport", QStringLiteral("&Export Data Sheets"),
                             [this] { MenuItemFileExportClick(); });
    MenuFile->addSeparator();
    MenuItemFileExit = add(MenuFile, "MenuItemFileExit", QStringLiteral("E&xit"), [this] { close(); });

    MenuView = MainMenu->addMenu(QStringLiteral("&View"));
    MenuView->setObjectName(QStringLiteral("MenuView"));
    MenuItemViewToolbar = add(MenuView, "MenuItemViewToolbar", QStringLiteral("&Hide Toolbar"),
                              [this] { MenuItemViewToolbarClick(); });
    const ButtonSizeMenu sizes = addButtonSizeMenu(MenuView, [this](ButtonSize size) {
        prompter_.guard([this, size] { MenuItemViewButtonSizeClick(size); });
    });
    MenuItemViewButtonSize = sizes.menu;
    MenuItemViewButtonSizeSmall = sizes.small;
    MenuItemViewButtonSizeMedium = sizes.medium;
    MenuItemViewButtonSizeLarge = sizes.large;

    MenuDataSheet = MainMenu->addMenu(QStringLiteral("&Data Sheet"));
    MenuDataSheet->setObjectName(QStringLiteral("MenuDataSheet"));
    PopupMenuDataSheet = new QMenu(this);
    PopupMenuDataSheet->setObjectName(QStringLiteral("PopupMenuDataSheet"));
    struct Item {
        const char *name;
        QString caption;
        std::function<void()> handler;
    };
    // One list serves two menus: each entry goes into the Data Sheet menu and into the popup of
    // ButtonCalibrationID, so the same command behaves alike in both.
    const Item items[] = {
        {"MenuItemDataSheetNew", QStringLiteral("&New"), [this] { MenuItemDataSheetNewClick(); }},
        {"MenuItemDataSheetEdit", QStringLiteral("&Edit"), [this] { MenuItemDataSheetEditClick(); }},
        {"MenuItemDataSheetDelete", QStringLiteral("&Delete"), [this] { MenuItemDataSheetDeleteClick(); }},
        {"MenuItemDataSheetDeleteAll", QStringLiteral("Delete &All"), [this] { MenuItemDataSheetDeleteAllClick(); }},
    };
    // Addresses of the members, in the order of items. A new entry needs a place in both arrays,
    // in PopupMenuDataSheetItems and in the loop's count of 4; refresh() also picks popup items by
    // their index.
    QAction **own[] = {&MenuItemDataSheetNew, &MenuItemDataSheetEdit, &MenuItemDataSheetDelete,
                       &MenuItemDataSheetDeleteAll};
    for (size_t i = 0; i < 4; ++i) {
        *own[i] = add(MenuDataSheet, items[i].name, items[i].caption, items[i].handler);
        // "MenuItemDataSheetNew" becomes "PopupMenuDataSheetNew", so that the two actions can be
        // told apart by object name.
        const QString popupName = QString::fromLatin1(items[i].name).replace(QLatin1String("MenuItem"),
                                                                              QLatin1String("PopupMenu"));
        PopupMenuDataSheetItems[i] = add(PopupMenuDataSheet, "", items[i].caption, items[i].handler);
        PopupMenuDataSheetItems[i]->setObjectName(popupName);
    }
    connect(ButtonCalibrationID, &QPushButton::clicked, this, [this] { ButtonCalibrationIDClick(); });

    MenuPlot = MainMenu->addMenu(QStringLiteral("&Plot"));
    MenuPlot->setObjectName(QStringLiteral("MenuPlot"));
    MenuItemPlotOptions = add(MenuPlot, "MenuItemPlotOptions", QStringLiteral("O&ptions"),
                              [this] { MenuItemPlotOptionsClick(); });
    MenuItemPlotShowGrid = add(MenuPlot, "MenuItemPlotShowGrid", kHideGrid, [this] { MenuItemPlotShowGridClick(); });
    MenuPlot->addSeparator();
    MenuItemPlotFit = add(MenuPlot, "MenuItemPlotFit", QStringLiteral("Zoom &Fit"), [this] { MenuItemPlotFitClick(); });
    MenuItemPlotZoomIn = add(MenuPlot, "MenuItemPlotZoomIn", QStringLiteral("Zoom &In"),
                             [this] { MenuItemPlotZoomInClick(); });
    // With KeypadModifier the shortcut means the plus key of the numeric keypad, not the one in
    // the main block.
    MenuItemPlotZoomIn->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::KeypadModifier | Qt::Key_Plus));
    MenuItemPlotZoomOut = add(MenuPlot, "MenuItemPlotZoomOut", QStringLiteral("Zoom &Out"),
                              [this] { MenuItemPlotZoomOutClick(); });
    MenuItemPlotZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::KeypadModifier | Qt::Key_Minus));
    MenuPlot->addSeparator();
    MenuItemPlotScaleHor = MenuPlot->addMenu(QStringLiteral("Scale Hori&zontal"));
    MenuItemPlotScaleHor->setObjectName(QStringLiteral("MenuItemPlotScaleHor"));
    MenuItemPlotScaleHorUp = add(MenuItemPlotScaleHor, "MenuItemPlotScaleHorUp", QStringLiteral("&Up"),
                                 [this] { MenuItemPlotScaleHorUpClick(); });
    MenuItemPlotScaleHorDown = add(MenuItemPlotScaleHor, "MenuItemPlotScaleHorDown", QStringLiteral("&Down"),
                                   [this] { MenuItemPlotScaleHorDownClick(); });
    MenuItemPlotScaleVerMenu = MenuPlot->addMenu(QStringLiteral("Scale &Vertical"));
    MenuItemPlotScaleVerMenu->setObjectName(QStringLiteral("MenuItemPlotScaleVerMenu"));
    MenuItemPlotScaleVer = add(MenuItemPlotScaleVerMenu, "MenuItemPlotScaleVer", QStringLiteral("&Up"),
                               [this] { MenuItemPlotScaleVerUpClick(); });
    MenuItemPlotScaleVerDown = add(MenuItemPlotScaleVerMenu, "MenuItemPlotScaleVerDown", QStringLiteral("&Down"),
                                   [this] { MenuItemPlotScaleVerDownClick(); });
}

void TFormCalibrations::buildToolBar()
{
    const auto button = [this](const char *name, const QString &hint, const QIcon &icon, auto handler) {
        QAction *a = ToolBarPlot->addAction(icon, hint);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, [this, handler] { prompter_.guard(handler); });
        return a;
    };
    ToolButtonPlotSettings = button("ToolButtonPlotSettings", QStringLiteral("Options"), dorvoIcon(IconId::PlotOptions),
                                    [this] { MenuItemPlotOptionsClick(); });
    ToolButtonPlotShowGrid = button("ToolButtonPlotShowGrid", kHideGrid.mid(1), dorvoIcon(IconId::ShowGrid),
                                    [this] { MenuItemPlotShowGridClick(); });
    ToolButtonPlotZoomFit = button("ToolButtonPlotZoomFit", QStringLiteral("Zoom to Fit"), dorvoIcon(IconId::ZoomFit),
                                   [this] { MenuItemPlotFitClick(); });
    ToolButtonPlotZoomIn = button("ToolButtonPlotZoomIn", QStringLiteral("Zoom In"), dorvoIcon(IconId::ZoomIn),
                                  [this] { MenuItemPlotZoomInClick(); });
    ToolButtonPlotZoomOut = button("ToolButtonPlotZoomOut", QStringLiteral("Zoom Out"), dorvoIcon(IconId::ZoomOut),
                                   [this] { MenuItemPlotZoomOutClick(); });
    ToolButtonPlotScaleHorUp = button("ToolButtonPlotScaleHorUp", QStringLiteral("Scale Horizontal Up "),
                                      turned(dorvoIcon(IconId::ScaleUp)), [this] { MenuItemPlotScaleHorUpClick(); });
    ToolButtonPlotScaleHorDown = button("ToolButtonPlotScaleHorDown", QStringLiteral("Scale Horizontal Down "),
                                        turned(dorvoIcon(IconId::ScaleDown)),
                                        [this] { MenuItemPlotScaleHorDownClick(); });
    ToolButtonPlotScaleVerUp = button("ToolButtonPlotScaleVerUp", QStringLiteral("Scale Vertical Up "),
                                      dorvoIcon(IconId::ScaleUp), [this] { MenuItemPlotScaleVerUpClick(); });
    ToolButtonPlotScaleVerDown = button("ToolButtonPlotScaleVerDown", QStringLiteral("Scale Vertical Down"),
                                        dorvoIcon(IconId::ScaleDown), [this] { MenuItemPlotScaleVerDownClick(); });
}

// ---- Settings ----

QString TFormCalibrations::buttonSizeCaption() const
{
    // The size is handed out as the menu item's caption, and applyButtonSize() compares with the
    // same captions. If a caption is reworded, a text taken before no longer matches and gives
    // Medium.
    switch (buttonSize_) {
    case ButtonSize::Small: return MenuItemViewButtonSizeSmall->text();
    case ButtonSize::Medium: return MenuItemViewButtonSizeMedium->text();
    case ButtonSize::Large: return MenuItemViewButtonSizeLarge->text();
    }
    return {};
}

void TFormCalibrations::applyButtonSize(const QString &caption)
{
    // Only the exact Small and Large captions are looked for; an unknown text selects Medium.
    if (caption == MenuItemViewButtonSizeSmall->text())
        MenuItemViewButtonSizeClick(ButtonSize::Small);
    else if (caption == MenuItemViewButtonSizeLarge->text())
        MenuItemViewButtonSizeClick(ButtonSize::Large);
    else
        MenuItemViewButtonSizeClick(ButtonSize::Medium);
}

void TFormCalibrations::setPlotOptions(const CalibrationPlotOptions &options)
{
    plotOptions_ = options;
    // The dialog shows these values too, so it is refreshed along with the plot.
    optionsDialog_->refresh();
    redrawPlot();
}

// ---- Refresh ----

void TFormCalibrations::refresh()
{
    // A change made while the table's controls are disabled is not shown by this call; it takes
    // another refresh() after they are enabled again.
    Table &t = table();
    if (t.controlsDisabled())
        return;
    // Three cases follow. Closed: no help bar, sheet or Data Sheet menu. Open without rows: the
    // help bar, and a Data Sheet menu with New alone. Open with rows: the sheet and its commands.
    const bool open = t.active();
    const bool empty = open && t.rowCountAll() == 0;
    const bool sheets = open && !empty;
    if (empty)
        PanelHelpBar->setText(
            QStringLiteral("    There are no Calibration Data Sheets stored on this computer. ") +
            QStringLiteral("Select Import Data Sheets on the File menu, or select New on the Data Sheet menu."));
    PanelHelpBar->setVisible(empty);
    PanelEditing->setVisible(sheets);
    MenuView->menuAction()->setVisible(sheets);
    MenuItemViewButtonSize->menuAction()->setVisible(toolBarShown_);
    MenuDataSheet->menuAction()->setVisible(open);
    // Popup items 1 to 3 are Edit, Delete and Delete All. Item 0, New, is left out of the list
    // because it must stay available for making the first sheet.
    for (QAction *a : {MenuItemFileExport, MenuItemDataSheetEdit, MenuItemDataSheetDelete, MenuItemDataSheetDeleteAll,
                       PopupMenuDataSheetItems[1], PopupMenuDataSheetItems[2], PopupMenuDataSheetItems[3]})
        a->setVisible(sheets);
    // Only hides the plot commands. Showing them depends on the fit points as well, which
    // redrawPlot() checks.
    if (!sheets)
        setPlotShown(false);
    if (open)
        refreshControls();
}

void TFormCalibrations::fillList()
{
    // Clearing and filling the list moves its current index, and those signals must not be taken
    // for a choice by the user.
    const QSignalBlocker block(ComboBoxCalibrationID);
    ComboBoxCalibrationID->clear();
    const Table &t = calibrations_.ClientDataSetCalibrations;
    if (!t.active() || t.rowCountAll() == 0) {
        // This entry is a message, not a sheet, which is why ComboBoxCalibrationIDChange() asks
        // the table whether there are rows before it uses the text.
        ComboBoxCalibrationID->addItem(kEmptyList);
    } else {
        const int id = calibrationFields().CalibrationID;
        for (const Row *row : t.rowsInOrder())
            ComboBoxCalibrationID->addItem(t.recordOf(row).asString(id));
    }
    // Only a starting point: the callers go on to selectSheet(), which sets the list to the sheet
    // it ends up on.
    ComboBoxCalibrationID->setCurrentIndex(0);
}

void TFormCalibrations::selectSheet(const QString &id)
{
    // An id that is not found leads to the first row. Without rows the search is passed over, but
    // the controls, fit points and plot are still brought up to date below.
    Table &t = table();
    const bool sheets = t.active() && t.rowCountAll() > 0;
    if (sheets) {
        t.checkBrowseMode();
        if (!calibrations_.findCalibrationID(id))
            t.first();
        const QSignalBlocker block(ComboBoxCalibrationID);
        // The id is read back from the table instead of taken from the argument, so the list also
        // follows the fall back to the first row. findText() gives -1 for no match, which max()
        // turns into entry 0.
        const int index = ComboBoxCalibrationID->findText(t.asString(calibrationFields().CalibrationID));
        ComboBoxCalibrationID->setCurrentIndex(std::max(0, index));
    }
    refresh();
    // Must come before redrawPlot(), which decides by fitPoints_ whether the plot commands are
    // shown.
    collectPoints();
    redrawPlot();
}

void TFormCalibrations::collectPoints()
{
    const Table &t = calibrations_.ClientDataSetCalibrations;
    // Without a current row the list is emptied, so the points of the sheet shown before cannot
    // stay on the plot.
    fitPoints_ = t.active() && t.hasCurrent() ? collectFitPoints(t.currentRecord()) : std::vector<FitPoint>{};
}

CalibrationPlotData TFormCalibrations::plotData() const
{
    const Table &t = calibrations_.ClientDataSetCalibrations;
    const CalibrationFields &c = calibrationFields();
    CalibrationPlotData d;
    d.points = fitPoints_;
    if (t.active() && t.hasCurrent()) {
        d.calibrationID = t.asString(c.CalibrationID);
        // A null slope leaves slopeForce as CalibrationPlotData starts it. The intercept is taken
        // as asFloat() gives it, without a check for null.
        if (!t.isNull(c.SlopeForce))
            d.slopeForce = t.asFloat(c.SlopeForce);
        d.interceptForce = t.asFloat(c.InterceptForce);
    }
    return d;
}

bool TFormCalibrations::mayDraw() const
{
    // The paint box asks this through its own mayDraw(); both a visible form and enabled table
    // controls are needed.
    return isVisible() && !calibrations_.ClientDataSetCalibrations.controlsDisabled();
}

void TFormCalibrations::setPlotShown(bool shown)
{
    MenuPlot->menuAction()->setVisible(shown);
    // The tool bar needs a plot to act on and the user's choice to see the bar; the Plot menu
    // above needs only the first.
    PanelToolBar->setVisible(shown && toolBarShown_);
}

void TFormCalibrations::redrawPlot()
{
    const Table &t = calibrations_.ClientDataSetCalibrations;
    if (t.controlsDisabled())
        return;
    const bool sheets = t.active() && t.rowCountAll() > 0;
    // The plot commands are offered for 1 to 12 fit points and hidden for none or for 13 and more.
    // The paint box is redrawn in either case.
    setPlotShown(sheets && !fitPoints_.empty() && fitPoints_.size() <= 12);
    PaintBoxPlot->redraw();
}

void TFormCalibrations::showError(const QString &text)
{
    prompter_.error(text);
}

// ---- Data sheets ----

void TFormCalibrations::runIdentity(const QString &caption)
{
    // New, Edit, Delete and Lock share this one dialog, and the caption tells it which is meant.
    // After an accepted command the list is rebuilt before selectSheet() looks the id up in it;
    // otherwise the rows are taken as unchanged and only the controls are refreshed.
    table().checkBrowseMode();
    if (identity_->execute(caption)) {
        fillList();
        selectSheet(identity_->selectID());
    } else {
        refresh();
    }
}

void TFormCalibrations::MenuItemDataSheetNewClick()
{
    runIdentity(TFormCalibrationsID::kNew);
}

void TFormCalibrations::MenuItemDataSheetEditClick()
{
    runIdentity(TFormCalibrationsID::kEdit);
}

void TFormCalibrations::MenuItemDataSheetDeleteClick()
{
    runIdentity(TFormCalibrationsID::kDelete);
}

void TFormCalibrations::ButtonLockClick()
{
    runIdentity(TFormCalibrationsID::kLock);
    // Done whether or not the dialog was accepted.
    ButtonCalibrationID->setFocus();
}

void TFormCalibrations::MenuItemDataSheetDeleteAllClick()
{
    // Both questions must be accepted; a refusal at either one leaves the sheets as they are.
    if (!prompter_.askOkCancel(QStringLiteral("Delete All Calibration Data Sheets?")))
        return;
    if (!prompter_.askOkCancel(QStringLiteral("Confirm: Delete All Calibration Data Sheets.")))
        return;
    calibrations_.deleteAllSheets();
    fillList();
    // With no row left there is nothing to search for, but the call still clears the fit points
    // and lets refresh() put the help bar in place of the sheet.
    selectSheet(QString());
}

void TFormCalibrations::ButtonCalibrationIDClick()
{
    PageControlData->setCurrentIndex(0);
    // popup() returns at once; the item chosen later runs through its own guarded handler from
    // buildMenus().
    PopupMenuDataSheet->popup(ButtonCalibrationID->mapToGlobal(ButtonCalibrationID->rect().bottomRight()));
}

void TFormCalibrations::ComboBoxCalibrationIDChange()
{
    const QString id = ComboBoxCalibrationID->currentText();
    const Table &t = calibrations_.ClientDataSetCalibrations;
    if (!t.active() || t.rowCountAll() == 0)
        return;
    selectSheet(id);
}

void TFormCalibrations::MenuItemFileImportClick()
{
    const ImportResult r = calibrations_.importDataSheets(prompter_);
    // A failed import is followed up like a finished one, so list and sheet match the table
    // whatever it holds by then. The other results keep the sheet that is shown.
    if (r == ImportResult::Imported || r == ImportResult::Failed) {
        fillList();
        selectSheet(QString());
        MenuItemPlotFitClick();
    } else {
        refresh();
    }
}

void TFormCalibrations::MenuItemFileExportClick()
{
    calibrations_.exportDataSheets(prompter_);
}

// ---- View ----

void TFormCalibrations::MenuItemViewToolbarClick()
{
    toolBarShown_ = !toolBarShown_;
    MenuItemViewToolbar->setText(toolBarShown_ ? QStringLiteral("&Hide Toolbar") : QStringLiteral("&Show Toolbar"));
    MenuItemViewButtonSize->menuAction()->setVisible(toolBarShown_);
    // Applies the new flag to the tool bar through setPlotShown(). The fit comes after it, because
    // the plot has then gained or lost the height of the bar.
    redrawPlot();
    MenuItemPlotFitClick();
}

void TFormCalibrations::MenuItemViewButtonSizeClick(ButtonSize size)
{
    // Also reached from the constructor and from applyButtonSize(), not just from the menu, so the
    // check mark is set here by hand.
    buttonSize_ = size;
    (size == ButtonSize::Small   ? MenuItemViewButtonSizeSmall
     : size == ButtonSize::Large ? MenuItemViewButtonSizeLarge
                                 : MenuItemViewButtonSizeMedium)
        ->setChecked(true);
    sizePlotButtons({PanelToolBar, ToolBarPlot, ScrollBoxPlot}, size);
    // The size of the buttons changes the room left for the plot, so it is fitted again.
    MenuItemPlotFitClick();
}

// ---- Plot ----

void TFormCalibrations::MenuItemPlotOptionsClick()
{
    optionsDialog_->execute();
    // Redraws once more after the dialog has closed, whatever its result, which is not looked at.
    redrawPlot();
}

void TFormCalibrations::MenuItemPlotShowGridClick()
{
    grid_ = !grid_;
    const QString caption = grid_ ? kHideGrid : kShowGrid;
    MenuItemPlotShowGrid->setText(caption);
    ToolButtonPlotShowGrid->setToolTip(caption.mid(1));
    ToolButtonPlotShowGrid->setStatusTip(caption.mid(1));
    redrawPlot();
}

QSize TFormCalibrations::plotSurfaceSize() const
{
    return PaintBoxPlot->size();
}

QSize TFormCalibrations::minimumPlotSurface() const
{
    return minimumCalibrationSurface(PaintBoxPlot);
}

void TFormCalibrations::MenuItemPlotFitClick()
{
    zoom_->fit();
}

void TFormCalibrations::MenuItemPlotZoomInClick()
{
    zoom_->zoomIn();
}

void TFormCalibrations::MenuItemPlotZoomOutClick()
{
    zoom_->zoomOut();
}

void TFormCalibrations::scale(CalibrationPlotOption option, bool up)
{
    // Horizontal scaling steps MaximumGauge and vertical scaling MaximumRam. When the step returns
    // false, neither the dialog nor the plot is updated.
    if (up ? plotOptions_.stepUp(option) : plotOptions_.stepDown(option)) {
        optionsDialog_->refresh();
        redrawPlot();
    }
}

void TFormCalibrations::MenuItemPlotScaleHorUpClick()
{
    scale(CalibrationPlotOption::MaximumGauge, true);
}

void TFormCalibrations::MenuItemPlotScaleHorDownClick()
{
    scale(CalibrationPlotOption::MaximumGauge, false);
}

void TFormCalibrations::MenuItemPlotScaleVerUpClick()
{
    scale(CalibrationPlotOption::MaximumRam, true);
}

void TFormCalibrations::MenuItemPlotScaleVerDownClick()
{
    scale(CalibrationPlotOption::MaximumRam, false);
}

// ---- Events ----

void TFormCalibrations::fitWindow()
{
    // Falls back to the primary screen, and without any screen to a 1280 by 800 area, so the sums
    // below always have a rectangle to work with.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize content = fitSheetSide();
    // The plot takes the rest of a window twice as wide as it is high.
    const int frame = 40; // title bar and borders
    // At least as tall as the readings page of an unlocked sheet needs on a 1280x800 screen.
    const int h = std::min(std::max(content.height() + MainMenu->sizeHint().height(), 720), area.height() - frame);
    // If sheet and menu need less than 720, h is 720. An area of 1920 by 1040 then gives a width
    // of 1440, while one of 1280 by 800 limits it to 1264.
    const int w = std::min(2 * h, area.width() - 16);
    resize(w, h);
    // The frame allowance cancels out: for h = 720 the upward offset is 380 - 20 = 360, half the
    // height.
    move(area.center() - QPoint(w / 2, (h + frame) / 2 - frame / 2));
}

void TFormCalibrations::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first showing sizes and places the window; later ones keep what the user made of
    // it.
    if (!sized_) {
        sized_ = true;
        fitWindow();
    }
    // Again once shown: the main window's zoom may resize the reading columns on the way.
    QTimer::singleShot(0, this, [this] {
        fitSheetSide();
        // The window is only ever widened here, when the sheet side has come to need more room;
        // its height stays.
        if (width() < minimumSizeHint().width())
            resize(minimumSizeHint().width(), height());
    });
    table().checkBrowseMode();
    refresh();
    // Rebuilt at each showing, which picks up changes made to the table while the form was hidden.
    // It must come before selectSheet(), which looks for the sheet's entry in this list.
    fillList();
    selectSheet(QString());
    PageControlData->setCurrentIndex(0);
    MenuItemPlotFitClick();
}

bool TFormCalibrations::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the scroll box has handled the resize itself, so the fit waits for
    // the event loop. A form that is not shown needs none, as showEvent() does its own.
    if (watched == ScrollBoxPlot && event->type() == QEvent::Resize && isVisible())
        QTimer::singleShot(0, this, [this] { MenuItemPlotFitClick(); });
    // Enter moves on to the reading edit DBEditX[1], or to the next control when that is hidden.
    // The key is consumed, as the dialog would otherwise press its default button.
    if (watched == ComboBoxTestMethod && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (DBEditX[1]->isVisible())
                DBEditX[1]->setFocus();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Dorvo
