#include "ui/editors/Calibrations.h"

#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "storage/Prompter.h"
#include "ui/editors/CalibrationsID.h"
#include "ui/editors/CalibrationsPlotOptions.h"
#include "ui/commands/Keyboard.h"
#include "ui/commands/Icons.h"
#include "ui/panels/Date.h"
#include "ui/plots/PlotWindowFrame.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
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
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

constexpr int kGap = 14;

const QString kHideGrid = QStringLiteral("&Hide Grid Lines");
const QString kShowGrid = QStringLiteral("&Show Grid Lines");
const QString kEmptyList = QStringLiteral("Database is empty");
const QString kChangeMethodQuestion =
    QStringLiteral("Changing the Test Method will delete all of the collected measurements. Continue?");

// The platform's inactive-caption gradient colour, behind the controls of a locked sheet.
const QColor kInactive(215, 228, 242);

// The horizontal scale pictures: the vertical ones turned a quarter to the right.
QIcon turned(const QIcon &icon)
{
    QIcon out;
    for (int size : {24, 32, 48, 64}) {
        QPixmap pm = icon.pixmap(size, size).transformed(QTransform().rotate(90));
        out.addPixmap(pm);
    }
    return out;
}

// A padlock, shut or open.
QPixmap padlock(bool locked)
{
    const int s = 32;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.setBrush(Qt::NoBrush);
    if (locked)
        p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    else
        p.drawArc(QRectF(15, 1, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(9, 11), QPointF(9, 15));
    p.drawLine(QPointF(23, 11), QPointF(23, locked ? 15 : 9));
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(locked ? QColor(200, 150, 30) : QColor(120, 170, 90));
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
    return pm;
}

QLabel *label(const QString &text, QWidget *parent, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(align);
    return l;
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
    outer->addStretch(0);

    // Left: the sheet.
    ScrollBoxData = new QScrollArea(PanelEditing);
    ScrollBoxData->setObjectName(QStringLiteral("ScrollBoxData"));
    ScrollBoxData->setWidgetResizable(true);
    ScrollBoxData->setFrameShape(QFrame::NoFrame);
    auto *data = new QWidget;
    auto *dataLayout = new QVBoxLayout(data);
    dataLayout->setContentsMargins(kGap, kGap / 2, kGap, kGap / 2);
    dataLayout->setSpacing(kGap / 2);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(label(QStringLiteral("Data Sheet:"), data));
    ComboBoxCalibrationID = new QComboBox(data);
    ComboBoxCalibrationID->setObjectName(QStringLiteral("ComboBoxCalibrationID"));
    ComboBoxCalibrationID->setMinimumContentsLength(24);
    ComboBoxCalibrationID->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    idRow->addWidget(ComboBoxCalibrationID, 1);
    connect(ComboBoxCalibrationID, &QComboBox::activated, this,
            [this] { prompter_.guard([this] { ComboBoxCalibrationIDChange(); }); });
    ButtonCalibrationID = new QPushButton(QStringLiteral("···"), data);
    ButtonCalibrationID->setObjectName(QStringLiteral("ButtonCalibrationID"));
    describeChooser(ButtonCalibrationID, QStringLiteral("Data Sheet"));
    ButtonCalibrationID->setAutoDefault(false);
    ButtonCalibrationID->setFixedWidth(ButtonCalibrationID->fontMetrics().horizontalAdvance(QStringLiteral("···")) + 24);
    idRow->addWidget(ButtonCalibrationID);
    dataLayout->addLayout(idRow);
    PageControlData = new QTabWidget(data);
    PageControlData->setObjectName(QStringLiteral("PageControlData"));
    // Both page captions show whole: the sheet side is as wide as they are.
    PageControlData->setUsesScrollButtons(false);
    PageControlData->setElideMode(Qt::ElideNone);
    PageControlData->addTab(buildEquipmentPage(), QStringLiteral("Equipment and Calibration Information"));
    PageControlData->addTab(buildReadingsPage(), QStringLiteral("Calibration Readings and Results"));
    dataLayout->addWidget(PageControlData);
    buildLockPanel();
    PanelLock->setParent(data);
    dataLayout->addWidget(PanelLock);
    dataLayout->addStretch(1);
    ScrollBoxData->setWidget(data);
    editing->addWidget(ScrollBoxData, 0);

    // Right: the plot.
    PanelPlot = new QWidget(PanelEditing);
    PanelPlot->setObjectName(QStringLiteral("PanelPlot"));
    const PlotWindowFrame frame = buildPlotWindowFrame(PanelPlot);
    PanelToolBar = frame.panelToolBar;
    ToolBarPlot = frame.toolBar;
    ScrollBoxPlot = frame.scrollBox;
    PaintBoxPlot = new TCalibrationPaintBox(*this, nullptr);
    ScrollBoxPlot->setWidget(PaintBoxPlot);
    ScrollBoxPlot->installEventFilter(this);
    zoom_ = std::make_unique<PlotZoom>(ScrollBoxPlot, PaintBoxPlot, [this] { return minimumPlotSurface(); },
                                       [this] { redrawPlot(); });
    // Zoomed, the view stays on the middle of the plot.
    zoom_->setCentred(true);
    editing->addWidget(PanelPlot, 1);

    buildMenus();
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
        redrawPending_ = true;
        QTimer::singleShot(0, this, [this] {
            redrawPending_ = false;
            PaintBoxPlot->redraw();
        });
    });

    MenuItemViewButtonSizeClick(ButtonSize::Large);
    refresh();
    enterPressesButtons(this);
    regainFocusAfterModal(this);
}

TFormCalibrations::~TFormCalibrations()
{
    // A reading still being typed is written while the editor is whole.
    if (QWidget *w = focusWidget())
        w->clearFocus();
    calibrations_.removeListener(changeListener_);
    calibrations_.removeListener(calculatedListener_);
}

Table &TFormCalibrations::table()
{
    return calibrations_.ClientDataSetCalibrations;
}

QWidget *TFormCalibrations::buildEquipmentPage()
{
    const CalibrationFields &c = calibrationFields();
    PanelDataA = new QWidget;
    PanelDataA->setObjectName(QStringLiteral("PanelDataA"));
    PanelDataA->setAutoFillBackground(true);
    auto *grid = new QGridLayout(PanelDataA);
    grid->setContentsMargins(kGap, kGap, kGap, kGap);
    grid->setVerticalSpacing(kGap / 2);
    int row = 0;
    grid->addWidget(label(QStringLiteral("Date:"), PanelDataA), row, 0);
    DBTextCalibrationDate = new QLabel(PanelDataA);
    DBTextCalibrationDate->setObjectName(QStringLiteral("DBTextCalibrationDate"));
    DBTextCalibrationDate->setTextFormat(Qt::PlainText);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(DBTextCalibrationDate);
    ButtonCalibrationDate = new QPushButton(QStringLiteral("···"), PanelDataA);
    ButtonCalibrationDate->setObjectName(QStringLiteral("ButtonCalibrationDate"));
    describeChooser(ButtonCalibrationDate, QStringLiteral("Select Calibration Date"));
    ButtonCalibrationDate->setAutoDefault(false);
    ButtonCalibrationDate->setFixedWidth(ButtonCalibrationID->width());
    dateRow->addWidget(ButtonCalibrationDate);
    dateRow->addStretch();
    grid->addLayout(dateRow, row++, 1, 1, 2);
    const std::pair<QString, TBoundEdit **> texts[] = {
        {QStringLiteral("Test Company:"), &DBEditTestingCompany}, {QStringLiteral("Name of Tester:"), &DBEditNameOfTester},
        {QStringLiteral("Pump:"), &DBEditPump},                   {QStringLiteral("Load Cell:"), &DBEditLoadCell},
        {QStringLiteral("Gauge:"), &DBEditGauge},                 {QStringLiteral("Ram:"), &DBEditRam},
    };
    const int fields[] = {c.TestingCompany, c.NameOfTester, c.Pump, c.LoadCell, c.Gauge, c.Ram};
    for (size_t i = 0; i < std::size(texts); ++i) {
        grid->addWidget(label(texts[i].first, PanelDataA), row, 0);
        *texts[i].second = boundEdit(fields[i], false, PanelDataA);
        grid->addWidget(*texts[i].second, row++, 1, 1, 2);
    }
    grid->addWidget(label(QStringLiteral("Jack Length:"), PanelDataA), row, 0);
    DBEditJackingLength = boundEdit(c.JackingLength, true, PanelDataA);
    DBEditJackingLength->setFixedWidth(DBEditJackingLength->fontMetrics().horizontalAdvance(QStringLiteral("00000.000")) + 20);
    auto *jack = new QHBoxLayout;
    jack->addWidget(DBEditJackingLength);
    jack->addWidget(label(QStringLiteral("inches"), PanelDataA));
    jack->addStretch();
    grid->addLayout(jack, row++, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    connect(ButtonCalibrationDate, &QPushButton::clicked, this, [this] { ButtonCalibrationDateClick(); });
    return PanelDataA;
}

QWidget *TFormCalibrations::buildReadingsPage()
{
    const CalibrationFields &c = calibrationFields();
    TabSheetReadings = new QWidget;
    TabSheetReadings->setObjectName(QStringLiteral("TabSheetReadings"));
    TabSheetReadings->setAutoFillBackground(true);
    auto *page = new QVBoxLayout(TabSheetReadings);
    page->setContentsMargins(kGap, kGap / 2, kGap, kGap / 2);
    page->setSpacing(kGap / 2);

    auto *method = new QHBoxLayout;
    method->addWidget(label(QStringLiteral("Measure"), TabSheetReadings));
    ComboBoxTestMethod = new QComboBox(TabSheetReadings);
    ComboBoxTestMethod->setObjectName(QStringLiteral("ComboBoxTestMethod"));
    ComboBoxTestMethod->addItems({kRamForceOfGaugePressure, kGaugePressureOfRamForce});
    ComboBoxTestMethod->installEventFilter(this);
    method->addWidget(ComboBoxTestMethod, 1);
    LabelTestMethod = label(QString(), TabSheetReadings);
    LabelTestMethod->setObjectName(QStringLiteral("LabelTestMethod"));
    method->addWidget(LabelTestMethod, 1);
    page->addLayout(method);
    connect(ComboBoxTestMethod, &QComboBox::activated, this,
            [this] { prompter_.guard([this] { ComboBoxTestMethodChange(); }); });

    // Header and rows share their column widths: five number columns.
    const int column = fontMetrics().horizontalAdvance(QStringLiteral("000000.00")) + 18;
    PanelDataHeader = new QWidget(TabSheetReadings);
    PanelDataHeader->setObjectName(QStringLiteral("PanelDataHeader"));
    auto *header = new QGridLayout(PanelDataHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setHorizontalSpacing(4);
    header->setVerticalSpacing(0);
    const Qt::Alignment centred = Qt::AlignCenter;
    LabelA = label(QString(), PanelDataHeader, centred);
    LabelB = label(QString(), PanelDataHeader, centred);
    LabelC = label(QString(), PanelDataHeader, centred);
    LabelD = label(QString(), PanelDataHeader, centred);
    LabelE = label(QString(), PanelDataHeader, centred);
    LabelA->setObjectName(QStringLiteral("LabelA"));
    LabelB->setObjectName(QStringLiteral("LabelB"));
    LabelC->setObjectName(QStringLiteral("LabelC"));
    LabelD->setObjectName(QStringLiteral("LabelD"));
    LabelE->setObjectName(QStringLiteral("LabelE"));
    header->addWidget(LabelA, 0, 0);
    header->addWidget(LabelB, 1, 0);
    header->addWidget(LabelC, 2, 0);
    header->addWidget(LabelD, 0, 1, 1, 4);
    header->addWidget(LabelE, 1, 1, 1, 4);
    const QString runs[] = {QStringLiteral("Run 1"), QStringLiteral("Run 2"), QStringLiteral("Run 3"),
                            QStringLiteral("Average")};
    for (int i = 0; i < 4; ++i)
        header->addWidget(label(runs[i], PanelDataHeader, centred), 2, i + 1);
    for (int i = 0; i < 5; ++i)
        header->setColumnMinimumWidth(i, column);
    page->addWidget(PanelDataHeader);

    PanelData1 = new QWidget(TabSheetReadings);
    PanelData1->setObjectName(QStringLiteral("PanelData1"));
    auto *rows = new QGridLayout(PanelData1);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(4);
    rows->setVerticalSpacing(2);
    for (int i = 1; i <= 12; ++i) {
        DBEditX[size_t(i)] = boundEdit(c.X[size_t(i)], true, PanelData1);
        DBEditX[size_t(i)]->setFixedWidth(column);
        rows->addWidget(DBEditX[size_t(i)], i - 1, 0);
        for (int r = 1; r <= 3; ++r) {
            auto *e = boundEdit(c.Y[size_t(r)][size_t(i)], true, PanelData1);
            e->setFixedWidth(column);
            DBEditY[size_t(r)][size_t(i)] = e;
            rows->addWidget(e, i - 1, r);
        }
        auto *avg = new QLabel(PanelData1);
        avg->setObjectName(familyName(QStringLiteral("DBTextYaverage"), i));
        avg->setFixedWidth(column);
        avg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        avg->setFrameShape(QFrame::StyledPanel);
        avg->setMinimumHeight(DBEditX[size_t(i)]->sizeHint().height());
        DBTextYaverage[size_t(i)] = avg;
        rows->addWidget(avg, i - 1, 4);
    }
    rows->setColumnStretch(5, 1);
    header->setColumnStretch(5, 1);
    page->addWidget(PanelData1);

    PanelData2 = new QWidget(TabSheetReadings);
    PanelData2->setObjectName(QStringLiteral("PanelData2"));
    auto *eq = new QGridLayout(PanelData2);
    eq->setContentsMargins(0, kGap / 2, 0, 0);
    eq->setHorizontalSpacing(6);
    DBEditSlopeForce = boundEdit(c.SlopeForce, true, PanelData2);
    DBEditInterceptForce = boundEdit(c.InterceptForce, true, PanelData2);
    DBTextSlopePressure = new QLabel(PanelData2);
    DBTextSlopePressure->setObjectName(QStringLiteral("DBTextSlopePressure"));
    DBTextInterceptPressure = new QLabel(PanelData2);
    DBTextInterceptPressure->setObjectName(QStringLiteral("DBTextInterceptPressure"));
    for (QWidget *w : std::initializer_list<QWidget *>{DBEditSlopeForce, DBEditInterceptForce, DBTextSlopePressure,
                                                       DBTextInterceptPressure})
        w->setFixedWidth(column);
    for (QLabel *l : {DBTextSlopePressure, DBTextInterceptPressure}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumHeight(DBEditSlopeForce->sizeHint().height());
    }
    eq->addWidget(label(QStringLiteral("Ram Force ="), PanelData2, Qt::AlignRight | Qt::AlignVCenter), 0, 0);
    eq->addWidget(DBEditSlopeForce, 0, 1);
    eq->addWidget(label(QStringLiteral("kips/psi"), PanelData2), 0, 2);
    eq->addWidget(label(QStringLiteral("+"), PanelData2, Qt::AlignCenter), 0, 3);
    eq->addWidget(DBEditInterceptForce, 0, 4);
    eq->addWidget(label(QStringLiteral("kips"), PanelData2), 0, 5);
    eq->addWidget(label(QStringLiteral("Gauge Pressure ="), PanelData2, Qt::AlignRight | Qt::AlignVCenter), 1, 0);
    eq->addWidget(DBTextSlopePressure, 1, 1);
    eq->addWidget(label(QStringLiteral("psi/kips"), PanelData2), 1, 2);
    eq->addWidget(label(QStringLiteral("+"), PanelData2, Qt::AlignCenter), 1, 3);
    eq->addWidget(DBTextInterceptPressure, 1, 4);
    eq->addWidget(label(QStringLiteral("psi"), PanelData2), 1, 5);
    eq->setColumnStretch(6, 1);
    page->addWidget(PanelData2);

    PanelBestFit = new QWidget(TabSheetReadings);
    PanelBestFit->setObjectName(QStringLiteral("PanelBestFit"));
    auto *fit = new QHBoxLayout(PanelBestFit);
    fit->setContentsMargins(0, kGap / 2, 0, 0);
    ButtonBestFit = new QPushButton(QStringLiteral("&Generate Best Fit Line"), PanelBestFit);
    ButtonBestFit->setObjectName(QStringLiteral("ButtonBestFit"));
    ButtonBestFit->setToolTip(QStringLiteral("Calculate best fit line using linear regression"));
    ButtonBestFit->setAutoDefault(false);
    fit->addWidget(ButtonBestFit);
    fit->addSpacing(kGap);
    fit->addWidget(label(QStringLiteral("r:"), PanelBestFit));
    LabelR = label(QStringLiteral("1.000"), PanelBestFit);
    LabelR->setObjectName(QStringLiteral("LabelR"));
    LabelR->setMinimumWidth(column);
    fit->addWidget(LabelR);
    fit->addWidget(label(QStringLiteral("r²:"), PanelBestFit));
    LabelRR = label(QStringLiteral("1.000"), PanelBestFit);
    LabelRR->setObjectName(QStringLiteral("LabelRR"));
    LabelRR->setMinimumWidth(column);
    fit->addWidget(LabelRR);
    fit->addStretch();
    page->addWidget(PanelBestFit);
    page->addStretch(1);
    connect(ButtonBestFit, &QPushButton::clicked, this,
            [this] { prompter_.guard([this] { ButtonBestFitClick(); }); });
    return TabSheetReadings;
}

void TFormCalibrations::buildLockPanel()
{
    PanelLock = new QWidget;
    PanelLock->setObjectName(QStringLiteral("PanelLock"));
    auto *row = new QHBoxLayout(PanelLock);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label(QStringLiteral("This Data Sheet Is "), PanelLock));
    DBTextLocked = label(QString(), PanelLock);
    DBTextLocked->setObjectName(QStringLiteral("DBTextLocked"));
    QFont bold = DBTextLocked->font();
    bold.setBold(true);
    DBTextLocked->setFont(bold);
    row->addWidget(DBTextLocked);
    ImageLocked = new QLabel(PanelLock);
    ImageLocked->setObjectName(QStringLiteral("ImageLocked"));
    row->addWidget(ImageLocked);
    row->addStretch();
    ButtonLock = new QPushButton(QStringLiteral("&Confirm and Lock"), PanelLock);
    ButtonLock->setObjectName(QStringLiteral("ButtonLock"));
    ButtonLock->setToolTip(QStringLiteral("Confirm and Lock Current Data Sheet"));
    ButtonLock->setAutoDefault(false);
    row->addWidget(ButtonLock);
    connect(ButtonLock, &QPushButton::clicked, this, [this] { ButtonLockClick(); });
}

void TFormCalibrations::buildMenus()
{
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
    const Item items[] = {
        {"MenuItemDataSheetNew", QStringLiteral("&New"), [this] { MenuItemDataSheetNewClick(); }},
        {"MenuItemDataSheetEdit", QStringLiteral("&Edit"), [this] { MenuItemDataSheetEditClick(); }},
        {"MenuItemDataSheetDelete", QStringLiteral("&Delete"), [this] { MenuItemDataSheetDeleteClick(); }},
        {"MenuItemDataSheetDeleteAll", QStringLiteral("Delete &All"), [this] { MenuItemDataSheetDeleteAllClick(); }},
    };
    QAction **own[] = {&MenuItemDataSheetNew, &MenuItemDataSheetEdit, &MenuItemDataSheetDelete,
                       &MenuItemDataSheetDeleteAll};
    for (size_t i = 0; i < 4; ++i) {
        *own[i] = add(MenuDataSheet, items[i].name, items[i].caption, items[i].handler);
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
    switch (buttonSize_) {
    case ButtonSize::Small: return MenuItemViewButtonSizeSmall->text();
    case ButtonSize::Medium: return MenuItemViewButtonSizeMedium->text();
    case ButtonSize::Large: return MenuItemViewButtonSizeLarge->text();
    }
    return {};
}

void TFormCalibrations::applyButtonSize(const QString &caption)
{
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
    optionsDialog_->refresh();
    redrawPlot();
}

// ---- Refresh ----

std::vector<TBoundEdit *> TFormCalibrations::edits() const
{
    std::vector<TBoundEdit *> all{DBEditTestingCompany, DBEditNameOfTester, DBEditPump,         DBEditLoadCell,
                                  DBEditGauge,          DBEditRam,          DBEditJackingLength};
    for (int i = 1; i <= 12; ++i) {
        all.push_back(DBEditX[size_t(i)]);
        for (int r = 1; r <= 3; ++r)
            all.push_back(DBEditY[size_t(r)][size_t(i)]);
    }
    all.push_back(DBEditSlopeForce);
    all.push_back(DBEditInterceptForce);
    return all;
}

TBoundEdit *TFormCalibrations::boundEdit(int field, bool number, QWidget *parent)
{
    BoundEditRules rules;
    rules.format = [this, number](const Table &t, int f) {
        return number ? shownText(f) : t.isNull(f) ? QString() : t.asString(f);
    };
    rules.trim = true;
    rules.write = [](Table &t, int f, const QString &typed) { t.setString(f, typed); };
    if (number)
        rules.accepts = [](QChar c) { return numericKeyAllowed(c, true, false); };
    rules.refused = [this](const QString &, const DorvoError &e) {
        refresh();
        showError(e.message());
    };
    // Every change is posted at once.
    rules.written = [this, field] {
        Table &t = table();
        try {
            t.post();
        } catch (const DorvoError &e) {
            if (t.editing())
                t.cancel();
            refresh();
            showError(e.message());
            return;
        }
        fieldCommitted(field);
    };
    auto *edit = new TBoundEdit(table(), field, std::move(rules), parent);
    edit->rules().enter = [this, edit] { enterPressed(edit); };
    edit->setObjectName(QStringLiteral("DBEdit") + calibrationSchema().field(field).name);
    const int size = calibrationSchema().field(field).size;
    if (size > 0)
        edit->setMaxLength(size);
    if (number)
        edit->setAlignment(Qt::AlignRight);
    return edit;
}

QString TFormCalibrations::shownText(int field) const
{
    const Table &t = calibrations_.ClientDataSetCalibrations;
    if (t.isNull(field))
        return QString();
    const QString format = calibrations_.displayFormat(field);
    return format.isEmpty() ? t.asString(field) : formatFloat(t.asFloat(field), format);
}

void TFormCalibrations::refresh()
{
    Table &t = table();
    if (t.controlsDisabled())
        return;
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
    for (QAction *a : {MenuItemFileExport, MenuItemDataSheetEdit, MenuItemDataSheetDelete, MenuItemDataSheetDeleteAll,
                       PopupMenuDataSheetItems[1], PopupMenuDataSheetItems[2], PopupMenuDataSheetItems[3]})
        a->setVisible(sheets);
    if (!sheets)
        setPlotShown(false);
    if (open)
        refreshControls();
}

void TFormCalibrations::refreshControls()
{
    Table &t = table();
    const CalibrationFields &c = calibrationFields();
    const bool current = t.hasCurrent();
    const QString method = current ? t.asString(c.TestMethod) : QString();
    {
        const QSignalBlocker block(ComboBoxTestMethod);
        ComboBoxTestMethod->setCurrentIndex(ComboBoxTestMethod->findText(method));
    }
    LabelTestMethod->setText(method);
    const bool forceOfPressure = method == kRamForceOfGaugePressure;
    const bool known = forceOfPressure || method == kGaugePressureOfRamForce;
    LabelA->setText(forceOfPressure ? QStringLiteral("Gauge") : QStringLiteral("Ram"));
    LabelB->setText(forceOfPressure ? QStringLiteral("Pressure") : QStringLiteral("Force"));
    LabelC->setText(forceOfPressure ? QStringLiteral("psi") : QStringLiteral("kips"));
    LabelD->setText(forceOfPressure ? QStringLiteral("Ram Force") : QStringLiteral("Gauge Pressure"));
    LabelE->setText(forceOfPressure ? QStringLiteral("kips") : QStringLiteral("psi"));
    for (QWidget *w : {PanelDataHeader, PanelData1, PanelData2})
        w->setVisible(known);
    calibrations_.setPointFormats(method);

    for (TBoundEdit *e : edits())
        e->refresh();
    const auto shown = [&](int field) { return current ? shownText(field) : QString(); };
    for (int i = 1; i <= 12; ++i)
        DBTextYaverage[size_t(i)]->setText(shown(c.CalcYaverage[size_t(i)]));
    DBTextSlopePressure->setText(shown(c.CalcSlopePressure));
    DBTextInterceptPressure->setText(shown(c.CalcInterceptPressure));
    DBTextCalibrationDate->setText(current ? formatDate(t.asDate(c.CalibrationDate)) : QString());
    showLockState(current && t.asBoolean(c.Locked));
    if (!current || t.isNull(c.SlopeForce))
        clearFitLabels();
}

void TFormCalibrations::showLockState(bool locked)
{
    DBTextLocked->setText(lockedText(locked));
    ImageLocked->setPixmap(padlock(locked));
    const QColor background = locked ? kInactive : palette().color(QPalette::Base);
    for (TBoundEdit *e : edits()) {
        e->setReadOnly(locked);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, background);
        e->setPalette(pal);
    }
    for (QWidget *w : {PanelDataA, TabSheetReadings}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, locked ? kInactive : palette().color(QPalette::Window));
        w->setPalette(pal);
    }
    ButtonCalibrationDate->setVisible(!locked);
    ComboBoxTestMethod->setVisible(!locked);
    LabelTestMethod->setVisible(locked);
    PanelBestFit->setVisible(!locked);
    ButtonLock->setVisible(!locked);
}

void TFormCalibrations::clearFitLabels()
{
    LabelR->clear();
    LabelRR->clear();
}

void TFormCalibrations::fillList()
{
    const QSignalBlocker block(ComboBoxCalibrationID);
    ComboBoxCalibrationID->clear();
    const Table &t = calibrations_.ClientDataSetCalibrations;
    if (!t.active() || t.rowCountAll() == 0) {
        ComboBoxCalibrationID->addItem(kEmptyList);
    } else {
        const int id = calibrationFields().CalibrationID;
        for (const Row *row : t.rowsInOrder())
            ComboBoxCalibrationID->addItem(t.recordOf(row).asString(id));
    }
    ComboBoxCalibrationID->setCurrentIndex(0);
}

void TFormCalibrations::selectSheet(const QString &id)
{
    Table &t = table();
    const bool sheets = t.active() && t.rowCountAll() > 0;
    if (sheets) {
        t.checkBrowseMode();
        if (!calibrations_.findCalibrationID(id))
            t.first();
        const QSignalBlocker block(ComboBoxCalibrationID);
        const int index = ComboBoxCalibrationID->findText(t.asString(calibrationFields().CalibrationID));
        ComboBoxCalibrationID->setCurrentIndex(std::max(0, index));
    }
    refresh();
    collectPoints();
    redrawPlot();
}

void TFormCalibrations::collectPoints()
{
    const Table &t = calibrations_.ClientDataSetCalibrations;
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
        if (!t.isNull(c.SlopeForce))
            d.slopeForce = t.asFloat(c.SlopeForce);
        d.interceptForce = t.asFloat(c.InterceptForce);
    }
    return d;
}

bool TFormCalibrations::mayDraw() const
{
    return isVisible() && !calibrations_.ClientDataSetCalibrations.controlsDisabled();
}

void TFormCalibrations::setPlotShown(bool shown)
{
    MenuPlot->menuAction()->setVisible(shown);
    PanelToolBar->setVisible(shown && toolBarShown_);
}

void TFormCalibrations::redrawPlot()
{
    const Table &t = calibrations_.ClientDataSetCalibrations;
    if (t.controlsDisabled())
        return;
    const bool sheets = t.active() && t.rowCountAll() > 0;
    setPlotShown(sheets && !fitPoints_.empty() && fitPoints_.size() <= 12);
    PaintBoxPlot->redraw();
}

void TFormCalibrations::showError(const QString &text)
{
    prompter_.error(text);
}

// ---- Editing ----

void TFormCalibrations::enterPressed(TBoundEdit *edit)
{
    if (edit == DBEditJackingLength) {
        edit->commit();
        PageControlData->setCurrentIndex(1);
        ComboBoxTestMethod->setFocus();
        return;
    }
    // Written here, not only when the focus leaves: Enter always stores what was typed.
    edit->commit();
    focusNextChild();
}

void TFormCalibrations::fieldCommitted(int field)
{
    const CalibrationFields &c = calibrationFields();
    bool reading = false;
    for (int i = 1; i <= 12; ++i)
        reading = reading || field == c.X[size_t(i)] || field == c.Y[1][size_t(i)] || field == c.Y[2][size_t(i)] ||
                  field == c.Y[3][size_t(i)];
    if (!reading)
        return;
    // Changed readings clear the fit.
    Table &t = table();
    t.edit();
    t.clear(c.SlopeForce);
    t.clear(c.InterceptForce);
    t.post();
    clearFitLabels();
}

bool TFormCalibrations::hasReadings() const
{
    const Table &t = calibrations_.ClientDataSetCalibrations;
    const CalibrationFields &c = calibrationFields();
    for (int i = 1; i <= 12; ++i) {
        if (!t.isNull(c.X[size_t(i)]))
            return true;
        for (int r = 1; r <= 3; ++r)
            if (!t.isNull(c.Y[size_t(r)][size_t(i)]))
                return true;
    }
    return false;
}

void TFormCalibrations::ComboBoxTestMethodChange()
{
    Table &t = table();
    if (!t.active() || t.rowCountAll() == 0 || !t.hasCurrent())
        return;
    const CalibrationFields &c = calibrationFields();
    const QString chosen = ComboBoxTestMethod->currentText();
    const QString previous = t.asString(c.TestMethod);
    if (chosen == previous)
        return;
    t.checkBrowseMode();
    if (hasReadings()) {
        if (!prompter_.askOkCancel(kChangeMethodQuestion)) {
            const QSignalBlocker block(ComboBoxTestMethod);
            ComboBoxTestMethod->setCurrentIndex(ComboBoxTestMethod->findText(previous));
            return;
        }
        t.edit();
        for (int i = 1; i <= 12; ++i) {
            t.clear(c.X[size_t(i)]);
            for (int r = 1; r <= 3; ++r)
                t.clear(c.Y[size_t(r)][size_t(i)]);
        }
        t.clear(c.SlopeForce);
        t.clear(c.InterceptForce);
        t.post();
        clearFitLabels();
    }
    t.edit();
    t.setString(c.TestMethod, chosen);
    t.post();
}

void TFormCalibrations::ButtonCalibrationDateClick()
{
    std::optional<QDate> date;
    if (chooseDate_) {
        date = chooseDate_();
    } else {
        if (!dateDialog_)
            dateDialog_ = std::make_unique<TFormDate>(this);
        dateDialog_->prepare();
        if (dateDialog_->execute())
            date = dateDialog_->date();
    }
    Table &t = table();
    if (date && t.active() && t.hasCurrent()) {
        t.edit();
        t.setDate(calibrationFields().CalibrationDate, *date);
        t.post();
    }
    DBEditTestingCompany->setFocus();
}

void TFormCalibrations::ButtonBestFitClick()
{
    Table &t = table();
    if (!t.active() || !t.hasCurrent())
        return;
    t.checkBrowseMode();
    collectPoints();
    const CalibrationFields &c = calibrationFields();
    const CalibrationFit fit = fitCalibration(fitPoints_);
    t.edit();
    if (fit.ok) {
        t.setFloat(c.SlopeForce, fit.slope);
        t.setFloat(c.InterceptForce, fit.intercept);
        t.post();
        LabelR->setText(formatFloat(fit.r, QStringLiteral("0.0000")));
        LabelRR->setText(formatFloat(fit.r * fit.r, QStringLiteral("0.0000")));
    } else {
        t.clear(c.SlopeForce);
        t.clear(c.InterceptForce);
        t.post();
        clearFitLabels();
    }
    redrawPlot();
    if (!fit.ok)
        prompter_.information(fit.problem);
}

// ---- Data sheets ----

void TFormCalibrations::runIdentity(const QString &caption)
{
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
    ButtonCalibrationID->setFocus();
}

void TFormCalibrations::MenuItemDataSheetDeleteAllClick()
{
    if (!prompter_.askOkCancel(QStringLiteral("Delete All Calibration Data Sheets?")))
        return;
    if (!prompter_.askOkCancel(QStringLiteral("Confirm: Delete All Calibration Data Sheets.")))
        return;
    calibrations_.deleteAllSheets();
    fillList();
    selectSheet(QString());
}

void TFormCalibrations::ButtonCalibrationIDClick()
{
    PageControlData->setCurrentIndex(0);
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
    redrawPlot();
    MenuItemPlotFitClick();
}

void TFormCalibrations::MenuItemViewButtonSizeClick(ButtonSize size)
{
    buttonSize_ = size;
    (size == ButtonSize::Small   ? MenuItemViewButtonSizeSmall
     : size == ButtonSize::Large ? MenuItemViewButtonSizeLarge
                                 : MenuItemViewButtonSizeMedium)
        ->setChecked(true);
    sizePlotButtons({PanelToolBar, ToolBarPlot, ScrollBoxPlot}, size);
    MenuItemPlotFitClick();
}

// ---- Plot ----

void TFormCalibrations::MenuItemPlotOptionsClick()
{
    optionsDialog_->execute();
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

QSize TFormCalibrations::fitSheetSide()
{
    // The headings stand over the reading columns at whatever width these were given since
    // (a zoom of the main window resizes them).
    if (auto *header = qobject_cast<QGridLayout *>(PanelDataHeader->layout())) {
        const QWidget *columns[] = {DBEditX[1], DBEditY[1][1], DBEditY[2][1], DBEditY[3][1], DBTextYaverage[1]};
        for (int i = 0; i < 5; ++i)
            header->setColumnMinimumWidth(i, columns[i]->maximumWidth());
    }
    QWidget *data = ScrollBoxData->widget();
    // Measured with the readings shown, whatever the sheet shows.
    std::vector<std::pair<QWidget *, bool>> shown;
    for (QWidget *w : {PanelDataHeader, PanelData1, PanelData2, PanelBestFit}) {
        shown.emplace_back(w, !w->isHidden());
        w->setVisible(true);
    }
    // Sizes changed while the window was hidden are taken in before measuring.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *w : data->findChildren<QWidget *>())
        if (w->layout())
            w->layout()->invalidate();
    data->layout()->invalidate();
    data->layout()->activate();
    data->adjustSize();
    const QSize content = data->sizeHint();
    for (const auto &[w, visible] : shown)
        w->setVisible(visible);
    // The sheet side shows whole, never cut off at its right.
    ScrollBoxData->setMinimumWidth(content.width() + ScrollBoxData->verticalScrollBar()->sizeHint().width());
    return content;
}

void TFormCalibrations::fitWindow()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize content = fitSheetSide();
    // The plot takes the rest of a window twice as wide as it is high.
    const int frame = 40; // title bar and borders
    // At least as tall as the readings page of an unlocked sheet needs on a 1280x800 screen.
    const int h = std::min(std::max(content.height() + MainMenu->sizeHint().height(), 720), area.height() - frame);
    const int w = std::min(2 * h, area.width() - 16);
    resize(w, h);
    move(area.center() - QPoint(w / 2, (h + frame) / 2 - frame / 2));
}

void TFormCalibrations::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!sized_) {
        sized_ = true;
        fitWindow();
    }
    // Again once shown: the main window's zoom may resize the reading columns on the way.
    QTimer::singleShot(0, this, [this] {
        fitSheetSide();
        if (width() < minimumSizeHint().width())
            resize(minimumSizeHint().width(), height());
    });
    table().checkBrowseMode();
    refresh();
    fillList();
    selectSheet(QString());
    PageControlData->setCurrentIndex(0);
    MenuItemPlotFitClick();
}

bool TFormCalibrations::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ScrollBoxPlot && event->type() == QEvent::Resize && isVisible())
        QTimer::singleShot(0, this, [this] { MenuItemPlotFitClick(); });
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
