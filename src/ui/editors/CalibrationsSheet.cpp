// The sheet side of the calibration editor: the equipment page, the readings page with
// the best fit, the lock panel, the edits bound to the current sheet and the handlers
// that change the sheet.
#include "ui/editors/Calibrations.h"

#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "storage/Prompter.h"
#include "ui/commands/Keyboard.h"
#include "ui/panels/Date.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

constexpr int kGap = 14;

const QString kChangeMethodQuestion =
    QStringLiteral("Changing the Test Method will delete all of the collected measurements. Continue?");

// The platform's inactive-caption gradient colour, behind the controls of a locked sheet.
const QColor kInactive(215, 228, 242);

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
    // Angles are in sixteenths of a degree, so 180 * 16 is a half turn. The shut shackle spans x 9
    // to 23 and ends at y 11, just where the two legs start; the open one is moved 6 to the right
    // and 2 up. The body is drawn last, with its top at y 14, to cover the leg ends at y 15.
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

// ---- Building ----

// The sheet side: the list of sheets, the two pages of the current sheet and its lock.
void TFormCalibrations::buildSheetSide()
{
    ScrollBoxData = new QScrollArea(PanelEditing);
    ScrollBoxData->setObjectName(QStringLiteral("ScrollBoxData"));
    ScrollBoxData->setWidgetResizable(true);
    ScrollBoxData->setFrameShape(QFrame::NoFrame);
    // Made without a parent; setWidget at the end hands it to the scroll area, which then owns it
    // and everything laid out inside it.
    auto *data = new QWidget;
    auto *dataLayout = new QVBoxLayout(data);
    dataLayout->setContentsMargins(kGap, kGap / 2, kGap, kGap / 2);
    dataLayout->setSpacing(kGap / 2);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(label(QStringLiteral("Data Sheet:"), data));
    ComboBoxCalibrationID = new QComboBox(data);
    ComboBoxCalibrationID->setObjectName(QStringLiteral("ComboBoxCalibrationID"));
    ComboBoxCalibrationID->setMinimumContentsLength(24);
    // The width comes from the 24 characters above and not from the longest entry, so a long ID
    // cannot widen the whole sheet side.
    ComboBoxCalibrationID->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    idRow->addWidget(ComboBoxCalibrationID, 1);
    // activated reports only a user's pick, so code that refills the box or moves its selection
    // does not start a change of sheet.
    connect(ComboBoxCalibrationID, &QComboBox::activated, this,
            [this] { prompter_.guard([this] { ComboBoxCalibrationIDChange(); }); });
    ButtonCalibrationID = new QPushButton(QStringLiteral("···"), data);
    ButtonCalibrationID->setObjectName(QStringLiteral("ButtonCalibrationID"));
    describeChooser(ButtonCalibrationID, QStringLiteral("Data Sheet"));
    ButtonCalibrationID->setAutoDefault(false);
    // Set before the pages are built, because buildEquipmentPage reads this button's width to give
    // the date button the same one.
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
    // The panel stands below the tabs and not on one of them, so the lock state can be seen from
    // both pages. buildLockPanel leaves it without a parent, and it is adopted here.
    buildLockPanel();
    PanelLock->setParent(data);
    dataLayout->addWidget(PanelLock);
    dataLayout->addStretch(1);
    ScrollBoxData->setWidget(data);
}

QWidget *TFormCalibrations::buildEquipmentPage()
{
    const CalibrationFields &c = calibrationFields();
    // Has no parent yet; the tab control takes it over when buildSheetSide adds the returned page.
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
    // Each caption is paired with the address of the member that will hold its edit. The fields
    // array below runs in parallel and is matched by index alone, so a new line must go into both
    // at the same place.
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
    // The date takes row 0, the six texts rows 1 to 6 and the jack length row 7, so row is now 8.
    // This empty row soaks up the spare height and keeps the others together at the top.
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
    // These captions are also the stored data: ComboBoxTestMethodChange writes the chosen text
    // into the TestMethod field, and refreshControls looks the field's text up in the box again.
    // Rewording one would leave existing sheets with a method that is not found.
    ComboBoxTestMethod->addItems({kRamForceOfGaugePressure, kGaugePressureOfRamForce});
    ComboBoxTestMethod->installEventFilter(this);
    method->addWidget(ComboBoxTestMethod, 1);
    // Shares the row with the box. showLockState shows exactly one of the two: the box while the
    // sheet can be edited, this label once it is locked.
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
    // The headings start empty because they depend on the test method; refreshControls fills them
    // in.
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
    // Spans columns 1 to 4, the three runs and their average, which all hold the same quantity.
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
    // Readings are numbered from 1 while grid rows start at 0, hence i - 1. Column 0 holds X,
    // columns 1 to 3 the runs and column 4 the average, so Y run 2 of reading 5 sits in row 4,
    // column 2.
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
        // The average is a calculated field, so it gets a plain label that refreshControls fills
        // and not an edit. The frame, alignment and height make it line up with the edits beside
        // it.
        auto *avg = new QLabel(PanelData1);
        avg->setObjectName(familyName(QStringLiteral("DBTextYaverage"), i));
        avg->setFixedWidth(column);
        avg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        avg->setFrameShape(QFrame::StyledPanel);
        avg->setMinimumHeight(DBEditX[size_t(i)]->sizeHint().height());
        DBTextYaverage[size_t(i)] = avg;
        rows->addWidget(avg, i - 1, 4);
    }
    // Both grids give their spare width to an empty sixth column. If only one did so, the headings
    // would drift away from the columns beneath them when the page widens.
    rows->setColumnStretch(5, 1);
    header->setColumnStretch(5, 1);
    page->addWidget(PanelData1);

    PanelData2 = new QWidget(TabSheetReadings);
    PanelData2->setObjectName(QStringLiteral("PanelData2"));
    auto *eq = new QGridLayout(PanelData2);
    eq->setContentsMargins(0, kGap / 2, 0, 0);
    eq->setHorizontalSpacing(6);
    // Only the force line can be typed or fitted. The pressure line below it is shown from
    // calculated fields, so its two values are labels.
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

// ---- Edits and refresh ----

std::vector<TBoundEdit *> TFormCalibrations::edits() const
{
    // Lists the 7 equipment edits, 12 readings of 4 edits each and the 2 line edits, 57 in all.
    // refreshControls and showLockState both walk this list, so an edit left out would keep
    // showing the previous sheet's value and stay writable on a locked one. All of them must have
    // been built before it is called.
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

// Makes an edit tied to one field of the table. What is typed passes the key filter, is written by
// the write rule, posted by the written rule and then reported to fieldCommitted. The rules
// capture this form, so the edit must not outlive it.
TBoundEdit *TFormCalibrations::boundEdit(int field, bool number, QWidget *parent)
{
    BoundEditRules rules;
    // A null field shows as empty text, which keeps a missing reading apart from a reading of 0.
    // Numbers go through shownText to get their display format.
    rules.format = [this, number](const Table &t, int f) {
        return number ? shownText(f) : t.isNull(f) ? QString() : t.asString(f);
    };
    rules.trim = true;
    rules.write = [](Table &t, int f, const QString &typed) { t.setString(f, typed); };
    if (number)
        rules.accepts = [](QChar c) { return numericKeyAllowed(c, true, false); };
    // The form is refreshed before the message appears, so the refused text is not left standing
    // as if it had been stored.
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
            // A failed post can leave the record in edit state. Cancelling drops the pending
            // change, and the return skips fieldCommitted, so a reading that was not stored does
            // not clear the fit.
            if (t.editing())
                t.cancel();
            refresh();
            showError(e.message());
            return;
        }
        fieldCommitted(field);
    };
    auto *edit = new TBoundEdit(table(), field, std::move(rules), parent);
    // Added after construction because the lambda needs the edit's own pointer. It goes through
    // edit->rules() since the local rules object has been moved from.
    edit->rules().enter = [this, edit] { enterPressed(edit); };
    edit->setObjectName(QStringLiteral("DBEdit") + calibrationSchema().field(field).name);
    const int size = calibrationSchema().field(field).size;
    // Fields without a positive size keep the default length limit; passing on a 0 would make the
    // edit accept no text at all.
    if (size > 0)
        edit->setMaxLength(size);
    if (number)
        edit->setAlignment(Qt::AlignRight);
    return edit;
}

// Text of a field as the form shows it: empty for null, the plain stored text when the field has
// no display format, and otherwise the number put through that format. The edits and the
// calculated labels both use it, so they round alike.
QString TFormCalibrations::shownText(int field) const
{
    const Table &t = calibrations_.ClientDataSetCalibrations;
    if (t.isNull(field))
        return QString();
    const QString format = calibrations_.displayFormat(field);
    return format.isEmpty() ? t.asString(field) : formatFloat(t.asFloat(field), format);
}

// Redraws the sheet side from the current record. With no current sheet the method is empty, which
// hides the reading panels, blanks the labels and shows the unlocked state.
void TFormCalibrations::refreshControls()
{
    Table &t = table();
    const CalibrationFields &c = calibrationFields();
    const bool current = t.hasCurrent();
    const QString method = current ? t.asString(c.TestMethod) : QString();
    {
        // An empty or unknown method makes findText return -1, which leaves the box without a
        // selection. The blocker keeps this update from being reported as a change.
        const QSignalBlocker block(ComboBoxTestMethod);
        ComboBoxTestMethod->setCurrentIndex(ComboBoxTestMethod->findText(method));
    }
    LabelTestMethod->setText(method);
    // The method decides which quantity is X and which is Y. For ram force of gauge pressure, X is
    // headed Gauge Pressure in psi and Y Ram Force in kips; the other method swaps them. An
    // unknown method falls into the second case too, but its headings stay hidden because known is
    // false.
    const bool forceOfPressure = method == kRamForceOfGaugePressure;
    const bool known = forceOfPressure || method == kGaugePressureOfRamForce;
    LabelA->setText(forceOfPressure ? QStringLiteral("Gauge") : QStringLiteral("Ram"));
    LabelB->setText(forceOfPressure ? QStringLiteral("Pressure") : QStringLiteral("Force"));
    LabelC->setText(forceOfPressure ? QStringLiteral("psi") : QStringLiteral("kips"));
    LabelD->setText(forceOfPressure ? QStringLiteral("Ram Force") : QStringLiteral("Gauge Pressure"));
    LabelE->setText(forceOfPressure ? QStringLiteral("kips") : QStringLiteral("psi"));
    for (QWidget *w : {PanelDataHeader, PanelData1, PanelData2})
        w->setVisible(known);
    // Comes before any text is made, because shownText asks calibrations_ for the display format
    // of each field.
    calibrations_.setPointFormats(method);

    for (TBoundEdit *e : edits())
        e->refresh();
    // The calculated labels have no bound edit behind them, so this guard keeps shownText from
    // reading a field when there is no current record.
    const auto shown = [&](int field) { return current ? shownText(field) : QString(); };
    for (int i = 1; i <= 12; ++i)
        DBTextYaverage[size_t(i)]->setText(shown(c.CalcYaverage[size_t(i)]));
    DBTextSlopePressure->setText(shown(c.CalcSlopePressure));
    DBTextInterceptPressure->setText(shown(c.CalcInterceptPressure));
    DBTextCalibrationDate->setText(current ? formatDate(t.asDate(c.CalibrationDate)) : QString());
    showLockState(current && t.asBoolean(c.Locked));
    // r and r² are put only into the labels and not into the record, so they are blanked as soon
    // as there is no stored slope for them to describe.
    if (!current || t.isNull(c.SlopeForce))
        clearFitLabels();
}

// Switches the whole sheet side between editable and locked. It sets every property in both
// directions, so moving from a locked sheet to an open one restores the controls without any
// separate reset.
void TFormCalibrations::showLockState(bool locked)
{
    DBTextLocked->setText(lockedText(locked));
    ImageLocked->setPixmap(padlock(locked));
    // The open colour is taken from the form's palette. The edits' own palettes are overwritten
    // below, so after one locked sheet they could no longer supply it.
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
    // Read-only covers the edits alone. These controls change the record through their handlers,
    // so they are hidden while the sheet is locked.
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

// ---- Editing ----

void TFormCalibrations::enterPressed(TBoundEdit *edit)
{
    // The jack length is the last field of the equipment page, so Enter here carries on at the
    // test method on the readings page, tab index 1. focusNextChild would not turn the page.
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

// Runs after an edit's value has been posted and drops the fitted line when the value was one of
// the 48 readings. Equipment fields and the slope and intercept themselves return early, so a line
// typed by hand survives its own commit.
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
    // The reading is already posted, so clearing the line takes an edit and post of its own. Slope
    // and intercept go together, as one without the other describes no line.
    t.edit();
    t.clear(c.SlopeForce);
    t.clear(c.InterceptForce);
    t.post();
    clearFitLabels();
}

// True as soon as one of the 48 X and Y fields is not null. A typed 0 counts as a reading, while
// the slope and intercept are not looked at.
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
    // Picking the method already in force also fires activated; without this return it would ask
    // to delete the readings for no change.
    if (chosen == previous)
        return;
    t.checkBrowseMode();
    if (hasReadings()) {
        // The box already shows the new method by now, so a refusal has to put the stored one
        // back. Nothing has been written at this point.
        if (!prompter_.askOkCancel(kChangeMethodQuestion)) {
            const QSignalBlocker block(ComboBoxTestMethod);
            ComboBoxTestMethod->setCurrentIndex(ComboBoxTestMethod->findText(previous));
            return;
        }
        // The old readings cannot be kept because X and Y trade places between the methods: an X
        // of 1500 entered as psi would be read as 1500 kips. The 48 readings and the 2 line values
        // are cleared in a single post.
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
    // Also reached directly when there were no readings to clear. The method is posted after the
    // clearing, so the record does not pair the old readings with the new method in between.
    t.edit();
    t.setString(c.TestMethod, chosen);
    t.post();
}

void TFormCalibrations::ButtonCalibrationDateClick()
{
    // Stays empty when the dialog is cancelled, and the record is then left alone.
    std::optional<QDate> date;
    // A chooseDate_ function, when set, supplies the date in place of the dialog.
    if (chooseDate_) {
        date = chooseDate_();
    } else {
        // Created on first use and kept for later clicks. The form is its parent as well, but the
        // dialog is freed once: the member is destroyed before the base class deletes the
        // remaining children, and a deleted child leaves its parent's list.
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
    // The focus moves on to the next field even when no date was chosen.
    DBEditTestingCompany->setFocus();
}

void TFormCalibrations::ButtonBestFitClick()
{
    Table &t = table();
    if (!t.active() || !t.hasCurrent())
        return;
    t.checkBrowseMode();
    // Must come before the fit, which takes its input from fitPoints_.
    collectPoints();
    const CalibrationFields &c = calibrationFields();
    const CalibrationFit fit = fitCalibration(fitPoints_);
    t.edit();
    if (fit.ok) {
        t.setFloat(c.SlopeForce, fit.slope);
        t.setFloat(c.InterceptForce, fit.intercept);
        t.post();
        // r² is computed from the unrounded r and not from the text beside it. An r of 0.9987
        // gives 0.9974.
        LabelR->setText(formatFloat(fit.r, QStringLiteral("0.0000")));
        LabelRR->setText(formatFloat(fit.r * fit.r, QStringLiteral("0.0000")));
    } else {
        // A failed fit also removes the earlier line, so no slope remains beside readings that do
        // not support one.
        t.clear(c.SlopeForce);
        t.clear(c.InterceptForce);
        t.post();
        clearFitLabels();
    }
    // Drawn before the message, so the plot behind it already matches the record; the reason for a
    // failure is given last.
    redrawPlot();
    if (!fit.ok)
        prompter_.information(fit.problem);
}

// ---- Size ----

QSize TFormCalibrations::fitSheetSide()
{
    // The headings stand over the reading columns at whatever width these were given since
    // (a zoom of the main window resizes them).
    if (auto *header = qobject_cast<QGridLayout *>(PanelDataHeader->layout())) {
        // One cell stands for each column, since all rows share its width. The cells have a fixed
        // width, so maximumWidth gives that width even before the layout has run.
        const QWidget *columns[] = {DBEditX[1], DBEditY[1][1], DBEditY[2][1], DBEditY[3][1], DBTextYaverage[1]};
        for (int i = 0; i < 5; ++i)
            header->setColumnMinimumWidth(i, columns[i]->maximumWidth());
    }
    QWidget *data = ScrollBoxData->widget();
    // Measured with the readings shown, whatever the sheet shows.
    std::vector<std::pair<QWidget *, bool>> shown;
    for (QWidget *w : {PanelDataHeader, PanelData1, PanelData2, PanelBestFit}) {
        // isHidden tells whether the panel itself was hidden. isVisible would also be false while
        // the other tab is in front or the window is closed, and restoring from that would hide
        // the panels for good.
        shown.emplace_back(w, !w->isHidden());
        w->setVisible(true);
    }
    // Sizes changed while the window was hidden are taken in before measuring.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Layouts cache their size hints, so the nested ones are invalidated along with the outer one.
    // Otherwise the size below could come from widths that no longer hold.
    for (QWidget *w : data->findChildren<QWidget *>())
        if (w->layout())
            w->layout()->invalidate();
    data->layout()->invalidate();
    data->layout()->activate();
    data->adjustSize();
    const QSize content = data->sizeHint();
    // The size is already taken, so hiding the panels again does not shrink the result.
    for (const auto &[w, visible] : shown)
        w->setVisible(visible);
    // The sheet side shows whole, never cut off at its right.
    ScrollBoxData->setMinimumWidth(content.width() + ScrollBoxData->verticalScrollBar()->sizeHint().width());
    // The returned size leaves out the scroll bar, which only the minimum width includes: content
    // 520 wide with a bar of 17 gives a minimum of 537 but returns 520.
    return content;
}

} // namespace Dorvo
