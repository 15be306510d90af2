// The calibration editor: the library of calibration data sheets with the current
// sheet's equipment, readings, best fit and lock on the left and its plot on the right.
// Every change is posted to the store at once, which writes the library file.
#pragma once

#include "drawing/CalibrationPlot.h"
#include "libraries/CalibrationFit.h"
#include "model/Subscription.h"
#include "ui/commands/ButtonSize.h"
#include "ui/panels/PanelControls.h"
#include "ui/plots/PlotSurface.h"

#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolBar;

namespace Dorvo {

class LibraryEditMenu;

class Prompter;
class Table;
class TDataModuleCalibrations;
class TFormCalibrations;
class TFormCalibrationsID;
class TFormCalibrationsPlotOptions;
class TFormDate;

// The calibration plot's drawing surface: the plot of the current sheet, white while
// nothing may be drawn.
class TCalibrationPaintBox : public TPlotSurface {
    Q_OBJECT
public:
    TCalibrationPaintBox(TFormCalibrations &editor, QWidget *parent);
    const CalibrationPlotFrame &frame() const { return frame_; }

protected:
    bool mayDraw() const override;
    void computeFrame() override;
    QSize frameSize() const override { return QSize(frame_.width, frame_.height); }
    std::optional<PlotReadout> readoutAt(QPoint pos) const override;
    void paintFrame(QPainter &painter) const override;

private:
    TFormCalibrations &editor_;
    CalibrationPlotFrame frame_;
};

class TFormCalibrations : public QDialog {
    Q_OBJECT
public:
    using ButtonSize = Dorvo::ButtonSize;

    TFormCalibrations(TDataModuleCalibrations &calibrations, Prompter &prompter, QWidget *parent = nullptr);
    ~TFormCalibrations() override;

    TDataModuleCalibrations &calibrations() { return calibrations_; }
    Table &table();
    Prompter &prompter() { return prompter_; }

    // settings.ini: the marked button-size item's caption ("&Small", "&Medium", "&Large"),
    // and choosing one by caption (any other text selects Medium).
    QString buttonSizeCaption() const;
    void applyButtonSize(const QString &caption);
    // The plot options (settings.ini keeps their indexes).
    const CalibrationPlotOptions &plotOptions() const { return plotOptions_; }
    void setPlotOptions(const CalibrationPlotOptions &options);

    // The date dialog; tests replace it. Returns the chosen date, or nothing.
    void setDateChooser(std::function<std::optional<QDate>()> chooser) { chooseDate_ = std::move(chooser); }

    // Commands.
    void MenuItemFileImportClick();
    void MenuItemFileExportClick();
    void MenuItemViewToolbarClick();
    void MenuItemViewButtonSizeClick(ButtonSize size);
    void MenuItemDataSheetNewClick();
    void MenuItemDataSheetEditClick();
    void MenuItemDataSheetDeleteClick();
    void MenuItemDataSheetDeleteAllClick();
    void ButtonCalibrationIDClick();
    void ButtonCalibrationDateClick();
    void ComboBoxCalibrationIDChange();
    void ComboBoxTestMethodChange();
    void ButtonBestFitClick();
    void ButtonLockClick();
    void MenuItemPlotOptionsClick();
    void MenuItemPlotShowGridClick();
    void MenuItemPlotFitClick();
    void MenuItemPlotZoomInClick();
    void MenuItemPlotZoomOutClick();
    void MenuItemPlotScaleHorUpClick();
    void MenuItemPlotScaleHorDownClick();
    void MenuItemPlotScaleVerUpClick();
    void MenuItemPlotScaleVerDownClick();

    // The view of the current sheet: menus, help bar, test method, headings, formats, lock state.
    void refresh();
    // The list of sheets ("Database is empty" for none), then its first item selected.
    void fillList();
    // Makes the sheet current, refreshes, collects its fit points and redraws.
    void selectSheet(const QString &id);
    void collectPoints();
    void redrawPlot();

    const std::vector<FitPoint> &fitPoints() const { return fitPoints_; }
    bool gridShown() const { return grid_; }
    bool toolBarShown() const { return toolBarShown_; }
    ButtonSize buttonSize() const { return buttonSize_; }
    CalibrationPlotData plotData() const;
    bool mayDraw() const;
    QSize plotSurfaceSize() const;
    QSize minimumPlotSurface() const;
    static constexpr int kMaxSide = kMaxPlotSide;

    // After a field was written: readings clear the fit.
    void fieldCommitted(int field);
    // Enter in an edit: the text is written and the focus moves on.
    void enterPressed(TBoundEdit *edit);
    void showError(const QString &text);

    TFormCalibrationsID *identityDialog() const { return identity_.get(); }
    TFormCalibrationsPlotOptions *plotOptionsDialog() const { return optionsDialog_.get(); }

    // Controls, named as in the design.
    QMenuBar *MainMenu = nullptr;
    // Undo and Redo of the library's own steps.
    LibraryEditMenu *MenuEdit = nullptr;
    QMenu *MenuFile = nullptr, *MenuView = nullptr, *MenuDataSheet = nullptr, *MenuPlot = nullptr,
          *MenuItemViewButtonSize = nullptr, *MenuItemPlotScaleHor = nullptr, *MenuItemPlotScaleVerMenu = nullptr,
          *PopupMenuDataSheet = nullptr;
    QAction *MenuItemFileImport = nullptr, *MenuItemFileExport = nullptr, *MenuItemFileExit = nullptr;
    QAction *MenuItemViewToolbar = nullptr, *MenuItemViewButtonSizeSmall = nullptr,
            *MenuItemViewButtonSizeMedium = nullptr, *MenuItemViewButtonSizeLarge = nullptr;
    QAction *MenuItemDataSheetNew = nullptr, *MenuItemDataSheetEdit = nullptr, *MenuItemDataSheetDelete = nullptr,
            *MenuItemDataSheetDeleteAll = nullptr;
    std::array<QAction *, 4> PopupMenuDataSheetItems{};
    QAction *MenuItemPlotOptions = nullptr, *MenuItemPlotShowGrid = nullptr, *MenuItemPlotFit = nullptr,
            *MenuItemPlotZoomIn = nullptr, *MenuItemPlotZoomOut = nullptr, *MenuItemPlotScaleHorUp = nullptr,
            *MenuItemPlotScaleHorDown = nullptr, *MenuItemPlotScaleVer = nullptr, *MenuItemPlotScaleVerDown = nullptr;
    QAction *ToolButtonPlotSettings = nullptr, *ToolButtonPlotShowGrid = nullptr, *ToolButtonPlotZoomFit = nullptr,
            *ToolButtonPlotZoomIn = nullptr, *ToolButtonPlotZoomOut = nullptr, *ToolButtonPlotScaleHorUp = nullptr,
            *ToolButtonPlotScaleHorDown = nullptr, *ToolButtonPlotScaleVerUp = nullptr,
            *ToolButtonPlotScaleVerDown = nullptr;

    QLabel *PanelHelpBar = nullptr;
    QWidget *PanelEditing = nullptr;
    QScrollArea *ScrollBoxData = nullptr;
    QComboBox *ComboBoxCalibrationID = nullptr;
    QPushButton *ButtonCalibrationID = nullptr;
    QTabWidget *PageControlData = nullptr;
    QWidget *PanelDataA = nullptr, *TabSheetReadings = nullptr;
    QLabel *DBTextCalibrationDate = nullptr;
    QPushButton *ButtonCalibrationDate = nullptr;
    TBoundEdit *DBEditTestingCompany = nullptr, *DBEditNameOfTester = nullptr, *DBEditPump = nullptr,
               *DBEditLoadCell = nullptr, *DBEditGauge = nullptr, *DBEditRam = nullptr, *DBEditJackingLength = nullptr;
    QComboBox *ComboBoxTestMethod = nullptr;
    QLabel *LabelTestMethod = nullptr; // the method as text while the sheet is locked
    QWidget *PanelDataHeader = nullptr, *PanelData1 = nullptr, *PanelData2 = nullptr, *PanelBestFit = nullptr;
    QLabel *LabelA = nullptr, *LabelB = nullptr, *LabelC = nullptr, *LabelD = nullptr, *LabelE = nullptr;
    std::array<TBoundEdit *, 13> DBEditX{};
    std::array<std::array<TBoundEdit *, 13>, 4> DBEditY{}; // [run][point]
    std::array<QLabel *, 13> DBTextYaverage{};
    TBoundEdit *DBEditSlopeForce = nullptr, *DBEditInterceptForce = nullptr;
    QLabel *DBTextSlopePressure = nullptr, *DBTextInterceptPressure = nullptr;
    QPushButton *ButtonBestFit = nullptr;
    QLabel *LabelR = nullptr, *LabelRR = nullptr;
    QWidget *PanelLock = nullptr;
    QLabel *DBTextLocked = nullptr, *ImageLocked = nullptr;
    QPushButton *ButtonLock = nullptr;
    QWidget *PanelPlot = nullptr, *PanelToolBar = nullptr;
    QToolBar *ToolBarPlot = nullptr;
    QScrollArea *ScrollBoxPlot = nullptr;
    TCalibrationPaintBox *PaintBoxPlot = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSheetSide();
    void buildMenus();
    void buildToolBar();
    QWidget *buildEquipmentPage();
    QWidget *buildReadingsPage();
    void buildLockPanel();
    void showLockState(bool locked);
    void refreshControls();
    void scale(CalibrationPlotOption option, bool up);
    void clearFitLabels();
    void runIdentity(const QString &caption);
    void setPlotShown(bool shown);
    void fitWindow();
    QSize fitSheetSide();
    bool hasReadings() const;
    std::vector<TBoundEdit *> edits() const;
    // An edit bound to a field of the current sheet; number edits take digits, "." and backspace only.
    TBoundEdit *boundEdit(int field, bool number, QWidget *parent);
    // A field of the current sheet in its display format; empty when it holds no value.
    QString shownText(int field) const;

    TDataModuleCalibrations &calibrations_;
    Prompter &prompter_;
    std::unique_ptr<TFormCalibrationsID> identity_;
    std::unique_ptr<TFormCalibrationsPlotOptions> optionsDialog_;
    std::unique_ptr<TFormDate> dateDialog_;
    std::function<std::optional<QDate>()> chooseDate_;
    CalibrationPlotOptions plotOptions_;
    std::vector<FitPoint> fitPoints_;
    bool grid_ = true;
    bool toolBarShown_ = true;
    ButtonSize buttonSize_ = ButtonSize::Large;
    bool sized_ = false;
    bool redrawPending_ = false;
    Subscription changeListener_, calculatedListener_;
    std::unique_ptr<PlotZoom> zoom_;
};

} // namespace Dorvo
