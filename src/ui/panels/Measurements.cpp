/*
 * Shows the readings of one load test record and takes the measured movements. The constructor
 * builds every row once at full size, 21 load steps and two creep blocks of 16 readings, in arrays
 * used from index 1. After that rebuild() runs on table changes and view switches: it shows or
 * hides panels and rows by the record's load schedule, then calls refreshValues() to update the
 * fields. The same load and creep panels move between a flow layout in the normal view and two tab
 * pages in the compact view.
 */
#include "ui/panels/Measurements.h"
#include "ui/commands/Keyboard.h"
#include "ui/panels/BoxFlow.h"
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "ui/panels/MeasurementsLoadSchedules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace Dorvo {

namespace {

constexpr int kGap = 14;
// rebuild() compares the record's subject with these two texts exactly, case included. A subject
// that matches neither gets no T or PTL before its step notes.
const QString kSoilNail = QStringLiteral("Soil Nail");
const QString kGroundAnchor = QStringLiteral("Ground Anchor");

// Pads to two digits, so 7 gives 07 and 21 stays 21. The object names of the rows are built with
// it, such as DM07.
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Plain text format keeps Qt from reading markup into the text. The align argument carries only
// the horizontal part; vertical centring is added here.
QLabel *plain(const QString &text = QString(), Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// A count read from the record, kept within what the rows can show.
int clampedCount(const Table &t, int field, int most)
{
    // With a limit of 21, a stored 25 gives 21 and a stored -3 gives 0.
    return std::clamp(t.asInteger(field), 0, most);
}

} // namespace

// The order of the steps matters: the panels exist before they are placed, the headings have their
// units before the standard size is measured, and the table is followed only when rebuild() can
// find all it touches.
TFormMeasurements::TFormMeasurements(TDataModuleDorvo &data, TDataModuleLoads *loads, Prompter *prompter,
                                     QWidget *parent)
    : TPanelForm(parent), ctx_{data, prompter}, table_(data.ClientDataSetDorvo), loads_(loads)
{
    setObjectName(QStringLiteral("FormMeasurements"));
    setWindowTitle(QStringLiteral("Measurements"));
    PanelMeasurements = new QWidget;
    PanelMeasurements->setObjectName(QStringLiteral("PanelMeasurements"));
    auto *outer = new QVBoxLayout(PanelMeasurements);
    outer->setContentsMargins(kGap, kGap, kGap, kGap);
    outer->setSpacing(kGap);
    buildLoadSchedule();
    buildLoadTest();
    PanelCreepTest = new QWidget;
    PanelCreepTest->setObjectName(QStringLiteral("PanelCreepTest"));
    // The second creep block goes below the first when the two do not fit side by side.
    auto *creep = new BoxFlowLayout(PanelCreepTest, kGap);
    creep->setContentsMargins(0, 0, 0, 0);
    creep->addBox(buildCreepBlock(1), 0, 0);
    creep->addBox(buildCreepBlock(2), 1, 0);

    outer->addWidget(PanelLoadSchedule, 0, Qt::AlignLeft);
    normalSurface_ = new QWidget;
    normalSurface_->setObjectName(QStringLiteral("PanelNormal"));
    PageControlMeasurements = new QTabWidget;
    PageControlMeasurements->setObjectName(QStringLiteral("PageControlMeasurements"));
    for (const char *name : {"Load Test", "Creep Tests"}) {
        auto *page = new QWidget;
        // placeCompact() casts the layout of each page back to QVBoxLayout, so the type here must
        // match. Page 0 is for the load test and page 1 for the creep tests.
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(8, 8, 8, 8);
        PageControlMeasurements->addTab(page, QString::fromLatin1(name));
    }
    outer->addWidget(normalSurface_, 0, Qt::AlignLeft);
    outer->addWidget(PageControlMeasurements, 0, Qt::AlignLeft);
    outer->addStretch();
    PageControlMeasurements->hide();

    setLoads(loads);
    // rebuild() shows and hides this menu, so it must exist before the first rebuild.
    view = addViewMenu(this, [this] { normalView(); }, [this] { compactView(); });
    setCentralWidget(PanelMeasurements);
    placeNormal();
    // Enter and Tab walk the readings in the order they are taken.
    QWidget *prev = ButtonLoadScheduleName;
    // Links each widget behind the one before it. QWidget::setTabOrder() needs both widgets in the
    // same window, so this runs after the panels are placed and the central widget is set. The
    // chain goes from the schedule button through DM01 to DM21 and DGFL, then through creep block
    // 1 and creep block 2.
    auto chain = [&prev](QWidget *w) {
        QWidget::setTabOrder(prev, w);
        prev = w;
    };
    for (int i = 1; i <= 21; ++i)
        chain(DM[static_cast<size_t>(i)]);
    chain(DGFL);
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            chain(CM[static_cast<size_t>(h)][static_cast<size_t>(i)]);

    // The headings that carry a unit were created without text. They are filled before the size
    // hint below is taken, or their height would be missing from it.
    relabel();
    // Nothing is hidden for a test yet.
    standardSize_ = PanelMeasurements->sizeHint();
    tableFollow = followTable(table_, [this] { rebuild(); });
    rebuild();
}

// In the normal view this is the size measured in the constructor with every row present, so it
// does not change with the record. In the compact view it is the current size hint.
QSize TFormMeasurements::standardSize() const
{
    return compact() ? PanelMeasurements->sizeHint() : standardSize_;
}

// The follower's callback captures this. Dropping it first means no table change can call
// rebuild() while the members are being destroyed.
TFormMeasurements::~TFormMeasurements()
{
    tableFollow.reset();
}

// The chooser is built on a particular loads module, so the old one is dropped before a new one is
// made. Without a loads module or a prompter chooser_ stays empty, which
// ButtonLoadScheduleNameClick() allows for.
void TFormMeasurements::setLoads(TDataModuleLoads *loads)
{
    loads_ = loads;
    chooser_.reset();
    if (loads && ctx_.prompter)
        chooser_ = std::make_unique<TFormMeasurementsLoadSchedule>(ctx_.data, *loads, *ctx_.prompter, this);
}

// With a unitIndex above 0 the label stays empty and its lines are stored, so that relabel() can
// add the unit and write them again when it changes. Otherwise the text is final. For example, the
// lines Movement and From Start with index 1 become Movement, From Start, inches.
QLabel *TFormMeasurements::header(const QStringList &lines, int unitIndex)
{
    auto *l = plain(QString(), Qt::AlignHCenter);
    // Replaces the vertical centring set by plain(), so headings of two, three or four lines all
    // end just above the first row.
    l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    if (unitIndex > 0) {
        LabelMovement[static_cast<size_t>(unitIndex)] = l;
        l->setObjectName(QStringLiteral("LabelMovement") + two(unitIndex));
        unitLines_[static_cast<size_t>(unitIndex)] = lines;
    } else {
        l->setText(lines.join(u'\n'));
    }
    return l;
}

void TFormMeasurements::buildLoadSchedule()
{
    const TestFields &f = testFields();
    PanelLoadSchedule = new QWidget;
    PanelLoadSchedule->setObjectName(QStringLiteral("PanelLoadSchedule"));
    auto *v = new QVBoxLayout(PanelLoadSchedule);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    DBTextTestSubject = new TDBText(ctx_, f.TestSubject);
    DBTextTestSubject->setObjectName(QStringLiteral("DBTextTestSubject"));
    DBTextTestType = new TDBText(ctx_, f.TestType);
    DBTextTestType->setObjectName(QStringLiteral("DBTextTestType"));
    LabelTest = plain(QStringLiteral("Test"));
    LabelTest->setObjectName(QStringLiteral("LabelTest"));
    QFont big = LabelTest->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    // The casts give the list one element type; a braced list in a range for cannot mix TDBText
    // and QLabel pointers.
    for (QLabel *l : {static_cast<QLabel *>(DBTextTestSubject), static_cast<QLabel *>(DBTextTestType), LabelTest}) {
        l->setFont(big);
        top->addWidget(l);
    }
    top->addStretch();
    texts_.push_back(DBTextTestSubject);
    texts_.push_back(DBTextTestType);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    DBTextLoadScheduleSource = new TDBText(ctx_, f.LoadScheduleSource);
    DBTextLoadScheduleSource->setObjectName(QStringLiteral("DBTextLoadScheduleSource"));
    DBTextLoadScheduleName = new TDBText(ctx_, f.LoadScheduleName);
    DBTextLoadScheduleName->setObjectName(QStringLiteral("DBTextLoadScheduleName"));
    texts_.push_back(DBTextLoadScheduleSource);
    texts_.push_back(DBTextLoadScheduleName);
    ButtonLoadScheduleName = new QToolButton;
    ButtonLoadScheduleName->setObjectName(QStringLiteral("ButtonLoadScheduleName"));
    ButtonLoadScheduleName->setText(QStringLiteral("\u00B7\u00B7\u00B7"));
    ButtonLoadScheduleName->setToolTip(QStringLiteral("Load Schedule"));
    ButtonLoadScheduleName->setAccessibleName(QStringLiteral("Select Load Schedule"));
    ButtonLoadScheduleName->setFocusPolicy(Qt::StrongFocus);
    enterPressesButtons(ButtonLoadScheduleName);
    connect(ButtonLoadScheduleName, &QToolButton::clicked, this, [this] { ButtonLoadScheduleNameClick(); });
    bottom->addWidget(DBTextLoadScheduleSource);
    bottom->addWidget(DBTextLoadScheduleName);
    bottom->addWidget(ButtonLoadScheduleName);
    bottom->addStretch();
    v->addLayout(top);
    v->addLayout(bottom);
}

// Creates all 21 steps whatever the record holds, since rebuild() later only changes visibility.
// Grid row 0 holds the headings, so step i sits in grid row i.
void TFormMeasurements::buildLoadTest()
{
    const TestFields &f = testFields();
    PanelLoadTest = new QWidget;
    PanelLoadTest->setObjectName(QStringLiteral("PanelLoadTest"));
    auto *v = new QVBoxLayout(PanelLoadTest);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *title = plain(QStringLiteral("Load Test"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    v->addWidget(title);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(1);
    const int digit = PanelLoadTest->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Room for seven digits and 8 pixels more: with digits 7 pixels wide a column is 57 pixels.
    const int col = digit * 7 + 8;
    // Spans two columns, because the increment and its T or PTL label with the note letters stand
    // side by side below it.
    g->addWidget(header({QStringLiteral("Load"), QStringLiteral("Increment")}), 0, 0, 1, 2);
    g->addWidget(header({QStringLiteral("Hold"), QStringLiteral("Time"), QStringLiteral("minutes")}), 0, 2);
    g->addWidget(header({QStringLiteral("Ram"), QStringLiteral("Force"), QStringLiteral("kips")}), 0, 3);
    g->addWidget(header({QStringLiteral("Gauge"), QStringLiteral("Pressure"), QStringLiteral("psi")}), 0, 4);
    g->addWidget(header({QStringLiteral("Movement"), QStringLiteral("From Start")}, 1), 0, 5);
    g->addWidget(header({QStringLiteral("From First AL")}, 2), 0, 6);
    for (int i = 1; i <= 21; ++i) {
        const auto n = static_cast<size_t>(i);
        DT[n] = new TDBText(ctx_, f.LoadScheduleLoadIncrement[n], Qt::AlignHCenter);
        DT[n]->setObjectName(QStringLiteral("DT") + two(i));
        DT[n]->setFixedWidth(digit * 5);
        LabelType[n] = plain();
        LabelType[n]->setObjectName(QStringLiteral("LabelType") + two(i));
        LabelType[n]->setFixedWidth(digit * 5);
        DH[n] = new TDBText(ctx_, f.LoadScheduleHoldTime[n], Qt::AlignRight);
        DH[n]->setObjectName(QStringLiteral("DH") + two(i));
        DL[n] = new TDBText(ctx_, f.CalcLoadRam[n], Qt::AlignRight);
        DL[n]->setObjectName(QStringLiteral("DL") + two(i));
        DG[n] = new TDBText(ctx_, f.CalcLoadGauge[n], Qt::AlignRight);
        DG[n]->setObjectName(QStringLiteral("DG") + two(i));
        DM[n] = new TDBEdit(ctx_, f.MeasurementLoad[n], TDBEdit::Kind::Movement,
                            QStringLiteral("the movement of load step ") + two(i));
        DM[n]->setObjectName(QStringLiteral("DM") + two(i));
        // Reads the object name back, so it must follow setObjectName(). Step 7 gives Reading
        // DM07.
        DM[n]->setActionCaption(QStringLiteral("Reading ") + DM[n]->objectName());
        DA[n] = new TDBText(ctx_, f.CalcLoadMovement[n], Qt::AlignRight);
        DA[n]->setObjectName(QStringLiteral("DA") + two(i));
        for (QWidget *w : {static_cast<QWidget *>(DH[n]), static_cast<QWidget *>(DL[n]),
                           static_cast<QWidget *>(DG[n]), static_cast<QWidget *>(DM[n]),
                           static_cast<QWidget *>(DA[n])})
            w->setFixedWidth(col);
        // A hold time is minutes or the words of a step held until the reading is stable.
        DH[n]->setFixedWidth(qMax(col, DH[n]->fontMetrics().horizontalAdvance(QStringLiteral("Until Stable")) + 8));
        g->addWidget(DT[n], i, 0);
        g->addWidget(LabelType[n], i, 1);
        g->addWidget(DH[n], i, 2);
        g->addWidget(DL[n], i, 3);
        g->addWidget(DG[n], i, 4);
        g->addWidget(DM[n], i, 5);
        g->addWidget(DA[n], i, 6);
        // LabelType is left out because it shows no field of its own; rebuild() composes its text.
        texts_.insert(texts_.end(), {DT[n], DH[n], DL[n], DG[n], DA[n]});
        edits_.push_back(DM[n]);
    }
    // Column 7 holds no widget. It takes up spare width, so the columns before it stay together at
    // the left.
    g->setColumnStretch(7, 1);
    v->addLayout(g);

    // Each set of notes gets a widget of its own, so rebuild() can swap the soil nail notes for
    // the ground anchor notes with one show and one hide.
    auto notes = [&](const char *name, const std::vector<QLabel *> &lines) {
        auto *w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 6, 0, 0);
        l->setSpacing(1);
        for (QLabel *line : lines)
            l->addWidget(line);
        v->addWidget(w);
        return w;
    };
    // These lines depend on the test type or the alignment load, so they start empty and rebuild()
    // writes them.
    LabelNoteALSN = plain();
    LabelNoteBSN = plain();
    LabelNoteCSN = plain();
    PanelLoadTestNotesSN = notes("PanelLoadTestNotesSN", {plain(QStringLiteral("NOTES:")),
                                                          plain(QStringLiteral("T = Test load")), LabelNoteALSN,
                                                          plain(QStringLiteral("a  Creep test.")), LabelNoteBSN,
                                                          LabelNoteCSN});
    LabelNoteALGA = plain();
    PanelLoadTestNotesGA =
        notes("PanelLoadTestNotesGA", {plain(QStringLiteral("NOTES:")), plain(QStringLiteral("PTL = Test load shown")),
                                       LabelNoteALGA, plain(QStringLiteral("a  Maximum test load"))});

    PanelLoadTestFailure = new QWidget;
    PanelLoadTestFailure->setObjectName(QStringLiteral("PanelLoadTestFailure"));
    auto *fl = new QHBoxLayout(PanelLoadTestFailure);
    fl->setContentsMargins(0, 6, 0, 0);
    fl->addWidget(plain(QStringLiteral("If failure occurs record the measured Gauge Pressure:")));
    // The failure pressure is an integer field, unlike the movement readings. It joins edits_
    // after the load readings, but focusFirstEdit() does not consider it.
    DGFL = new TDBEdit(ctx_, f.MeasurementLoadFailurePressure, TDBEdit::Kind::Integer,
                       QStringLiteral("the gauge pressure at failure"));
    DGFL->setObjectName(QStringLiteral("DGFL"));
    DGFL->setActionCaption(QStringLiteral("Reading DGFL"));
    DGFL->setToolTip(QStringLiteral("Enter the Gauge Pressure at pullout failure."));
    DGFL->setFixedWidth(col);
    edits_.push_back(DGFL);
    fl->addWidget(DGFL);
    fl->addWidget(plain(QStringLiteral("psi")));
    fl->addStretch();
    v->addWidget(PanelLoadTestFailure);
}

// h is 1 or 2 and selects the fields and the array slots to fill. The block is returned without a
// parent; the caller puts it in a layout.
QWidget *TFormMeasurements::buildCreepBlock(int h)
{
    const TestFields &f = testFields();
    const auto hh = static_cast<size_t>(h);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("PanelCreepTest%1").arg(h));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    auto *title = plain(QStringLiteral("Creep Test %1 at").arg(h));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    CreepTitle[hh] = new TDBText(ctx_, f.CalcCreepTitle[hh]);
    CreepTitle[hh]->setObjectName(QStringLiteral("DBTextCreepTitle%1").arg(h));
    CreepTitle[hh]->setFont(bold);
    texts_.push_back(CreepTitle[hh]);
    titleRow->addWidget(title);
    titleRow->addWidget(CreepTitle[hh]);
    titleRow->addStretch();
    // The hold's clock: off until the program gives the panel its running holds.
    ButtonStartHold[hh] = new QPushButton(QStringLiteral("Start Hold"));
    ButtonStartHold[hh]->setObjectName(QStringLiteral("ButtonStartHold%1").arg(h));
    ButtonStartHold[hh]->setFocusPolicy(Qt::NoFocus); // the readings keep the tab order
    ButtonStartHold[hh]->hide();
    connect(ButtonStartHold[hh], &QPushButton::clicked, this, [this, h] { startHold(h); });
    LabelHoldClock[hh] = plain();
    LabelHoldClock[hh]->setObjectName(QStringLiteral("LabelHoldClock%1").arg(h));
    LabelHoldClock[hh]->hide();
    titleRow->addWidget(ButtonStartHold[hh]);
    v->addLayout(titleRow);
    v->addWidget(LabelHoldClock[hh]);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(1);
    const int digit = w->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int col = digit * 7 + 8;
    const int base = h == 1 ? 3 : 6; // unit labels 3..5 and 6..8
    g->addWidget(header({QStringLiteral("Hold"), QStringLiteral("Time"),
                         h == 1 ? QStringLiteral("minutes") : QStringLiteral("minute")}),
                 0, 0);
    g->addWidget(header({QStringLiteral("Movement"), QStringLiteral("From Start")}, base), 0, 1);
    g->addWidget(header({QStringLiteral("From First AL")}, base + 1), 0, 2);
    g->addWidget(header({QStringLiteral("Delta")}, base + 2), 0, 3);
    // Gives index 9 for block 1 and 10 for block 2. relabel() treats the indexes above 8 as rates
    // and adds the unit per minute to them.
    g->addWidget(header({QStringLiteral("Rate")}, 8 + h), 0, 4);
    // The row for time 0 is display only and has no delta or rate. It is not entered in
    // creepRows_, so the creep counts never hide it.
    auto *zero = plain(QStringLiteral("0"), Qt::AlignRight);
    auto *start = new TDBText(ctx_, f.CalcCreepMeasurement00[hh], Qt::AlignRight);
    auto *startMove = new TDBText(ctx_, f.CalcCreepMovement00[hh], Qt::AlignRight);
    start->setObjectName(QStringLiteral("CM%100").arg(h));
    startMove->setObjectName(QStringLiteral("CA%100").arg(h));
    texts_.push_back(start);
    texts_.push_back(startMove);
    g->addWidget(zero, 1, 0);
    g->addWidget(start, 1, 1);
    g->addWidget(startMove, 1, 2);
    for (int i = 1; i <= 16; ++i) {
        const auto n = static_cast<size_t>(i);
        // The block number followed by the two-digit reading: block 2, reading 5 gives 205, hence
        // CM205.
        const QString num = QString::number(h) + two(i);
        CT[hh][n] = new TDBText(ctx_, f.LoadScheduleCreepTime[hh][n], Qt::AlignRight);
        CT[hh][n]->setObjectName(QStringLiteral("CT") + num);
        CM[hh][n] = new TDBEdit(ctx_, f.MeasurementCreep[hh][n], TDBEdit::Kind::Movement,
                                QStringLiteral("the movement of creep reading ") + num);
        CM[hh][n]->setObjectName(QStringLiteral("CM") + num);
        CM[hh][n]->setActionCaption(QStringLiteral("Reading ") + CM[hh][n]->objectName());
        CA[hh][n] = new TDBText(ctx_, f.CalcCreepMovement[hh][n], Qt::AlignRight);
        CA[hh][n]->setObjectName(QStringLiteral("CA") + num);
        CD[hh][n] = new TDBText(ctx_, f.CalcCreepDelta[hh][n], Qt::AlignRight);
        CD[hh][n]->setObjectName(QStringLiteral("CD") + num);
        CR[hh][n] = new TDBText(ctx_, f.CalcCreepRate[hh][n], Qt::AlignRight);
        CR[hh][n]->setObjectName(QStringLiteral("CR") + num);
        // The order in this list is the column order under the headings: time, reading, movement,
        // delta, rate. Reading i goes to grid row i + 1, because row 0 holds the headings and row
        // 1 the time 0.
        const std::vector<QWidget *> row{CT[hh][n], CM[hh][n], CA[hh][n], CD[hh][n], CR[hh][n]};
        for (size_t c = 0; c < row.size(); ++c) {
            row[c]->setFixedWidth(col);
            g->addWidget(row[c], i + 1, static_cast<int>(c));
        }
        // Kept so that rebuild() can show or hide the five cells of a reading together.
        creepRows_[hh][n] = row;
        texts_.insert(texts_.end(), {CT[hh][n], CA[hh][n], CD[hh][n], CR[hh][n]});
        edits_.push_back(CM[hh][n]);
    }
    zero->setFixedWidth(col);
    start->setFixedWidth(col);
    startMove->setFixedWidth(col);
    v->addLayout(g);
    // Takes up spare height, so the rows stay at the top when the block is given more room than it
    // needs.
    v->addStretch();
    return w;
}

// A widget can have only one layout, so the old one goes before the new one is installed. On the
// first call there is none, and deleting null does nothing. Deleting a layout leaves the widgets
// it arranged alive.
void TFormMeasurements::placeNormal()
{
    delete normalSurface_->layout();
    auto *h = new BoxFlowLayout(normalSurface_, kGap);
    h->setContentsMargins(0, 0, 0, 0);
    h->addBox(PanelLoadTest, 0, 0);
    h->addBox(PanelCreepTest, 1, 0);
}

void TFormMeasurements::placeCompact()
{
    delete normalSurface_->layout();
    for (int i = 0; i < 2; ++i) {
        auto *v = static_cast<QVBoxLayout *>(PageControlMeasurements->widget(i)->layout());
        // Empties the page first, or another stretch would be added on every switch to this view.
        // takeAt() hands over ownership of the item, so it is deleted here; the panel it stood for
        // is not.
        while (QLayoutItem *it = v->takeAt(0))
            delete it;
        v->addWidget(i == 0 ? PanelLoadTest : PanelCreepTest, 0, Qt::AlignLeft | Qt::AlignTop);
        v->addStretch();
    }
}

void TFormMeasurements::normalView()
{
    view.MenuItemViewNormal->setChecked(true);
    PageControlMeasurements->hide();
    // The panels move first, then rebuild() decides which surface is shown, and the window is
    // fitted last, when the contents are settled.
    placeNormal();
    rebuild();
    fitPanelWindow(this, PanelMeasurements);
}

void TFormMeasurements::compactView()
{
    view.MenuItemViewCompact->setChecked(true);
    placeCompact();
    // Every switch to the compact view starts on the load test page.
    PageControlMeasurements->setCurrentIndex(0);
    rebuild();
    fitPanelWindow(this, PanelMeasurements);
}

void TFormMeasurements::relabel()
{
    // Remembers the unit the headings were written in, so rebuild() can tell when they are out of
    // date.
    thouShown_ = ctx_.data.thou();
    const QString unit = thouShown_ ? QStringLiteral("thou") : QStringLiteral("inches");
    const QString rate = thouShown_ ? QStringLiteral("thou per") : QStringLiteral("inches per");
    for (int i = 1; i <= 10; ++i) {
        // Works on a copy, so the stored lines stay without a unit and repeated calls do not pile
        // units up. Index 9 becomes Rate, inches per, minute, while index 3 becomes Movement, From
        // Start, inches.
        QStringList lines = unitLines_[static_cast<size_t>(i)];
        if (i <= 8)
            lines << unit;
        else
            lines << rate << QStringLiteral("minute");
        setTextIfChanged(LabelMovement[static_cast<size_t>(i)], lines.join(u'\n'));
    }
}

// A change of unit alters the headings and values but not which rows are shown, so a full
// rebuild() is not needed.
void TFormMeasurements::unitChanged()
{
    relabel();
    refreshValues();
}

// Works from the outside in: whether there is a test at all, whether it has a load schedule, then
// the notes and rows of that schedule. Each stage returns early when the next has nothing to show.
void TFormMeasurements::rebuild()
{
    // While the table has its controls disabled the panel keeps its present state.
    if (table_.controlsDisabled())
        return;
    const TestFields &f = testFields();
    const bool any = table_.active() && !table_.isEmpty();
    const QString subject = any ? table_.asString(f.TestSubject) : QString();
    const QString type = any ? table_.asString(f.TestType) : QString();
    // Both subject and type are needed. If either is empty, or there is no record, the whole panel
    // and its View menu disappear.
    if (subject.isEmpty() || type.isEmpty()) {
        view.MenuItemView->menuAction()->setVisible(false);
        PanelMeasurements->hide();
        return;
    }
    view.MenuItemView->menuAction()->setVisible(true);
    PanelMeasurements->show();
    if (thouShown_ != ctx_.data.thou())
        relabel();
    // These four are refreshed here because a record without a schedule returns before
    // refreshValues() is reached.
    DBTextTestSubject->refresh();
    DBTextTestType->refresh();
    DBTextLoadScheduleSource->refresh();
    DBTextLoadScheduleName->refresh();
    // Without a schedule name only the top part remains, with the button for choosing one.
    const bool schedule = !table_.asString(f.LoadScheduleName).isEmpty();
    const bool compactView = compact();
    normalSurface_->setVisible(schedule && !compactView);
    PageControlMeasurements->setVisible(schedule && compactView);
    // The panels are hidden themselves as well as the surface around them, because
    // focusFirstEdit() tests PanelLoadTest->isHidden(), which does not look at parents.
    PanelLoadTest->setVisible(schedule);
    PanelCreepTest->setVisible(schedule);
    if (!schedule)
        return;

    const bool sn = subject == kSoilNail, ga = subject == kGroundAnchor;
    const QString al = table_.asString(f.LoadScheduleAlignmentLoad);
    if (sn) {
        PanelLoadTestNotesSN->show();
        PanelLoadTestNotesGA->hide();
        const QString lower = type.toLower();
        setTextIfChanged(LabelNoteALSN, QStringLiteral("AL = Alignment load = ") + al + QStringLiteral(" T"));
        setTextIfChanged(LabelNoteBSN, QStringLiteral("b  Acceptance test for ") + lower + QStringLiteral(" test"));
        setTextIfChanged(LabelNoteCSN, QStringLiteral("c  Maximum test load for ") + lower + QStringLiteral(" test"));
    } else if (ga) {
        PanelLoadTestNotesSN->hide();
        PanelLoadTestNotesGA->show();
        setTextIfChanged(LabelNoteALGA, QStringLiteral("AL = Alignment load = ") + al + QStringLiteral(" PTL"));
    }

    // A note names its step by number; empty names none.
    auto noteStep = [this](int field) { return table_.isNull(field) ? 0 : table_.asInteger(field); };
    // Steps count from 1, so the 0 returned for an empty note matches no step.
    const int noteA = noteStep(f.LoadScheduleNoteA);
    const int noteB = noteStep(f.LoadScheduleNoteB);
    const int noteC = noteStep(f.LoadScheduleNoteC);
    const int loads = clampedCount(table_, f.LoadScheduleLoadCount, 21);
    for (int i = 1; i <= 21; ++i) {
        const auto n = static_cast<size_t>(i);
        const QString inc = table_.asString(f.LoadScheduleLoadIncrement[n]);
        QString label;
        // Empty steps and the alignment load get no label. A soil nail step named by notes A and B
        // gets T ab, and one without notes only the T.
        if (!inc.isEmpty() && inc != QLatin1String("AL")) {
            label = sn ? QStringLiteral("T ") : ga ? QStringLiteral("PTL ") : QString();
            if (noteA == i)
                label += u'a';
            if (noteB == i)
                label += u'b';
            if (noteC == i)
                label += u'c';
        }
        setTextIfChanged(LabelType[n], label);
        // Only the reading and its movement depend on the load count. The schedule's own columns,
        // such as increment and hold time, are not hidden for steps beyond it.
        DM[n]->setVisible(i <= loads);
        DA[n]->setVisible(i <= loads);
    }
    // Slot 0 is filler, so the block number can be the index. A count of 10 shows readings 1 to 10
    // and hides 11 to 16.
    const int creepCount[3] = {0, clampedCount(table_, f.LoadScheduleCreep1Count, 16),
                               clampedCount(table_, f.LoadScheduleCreep2Count, 16)};
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            for (QWidget *w : creepRows_[static_cast<size_t>(h)][static_cast<size_t>(i)])
                w->setVisible(i <= creepCount[h]);
    // Comes after the visibility changes, because refreshValues() skips hidden fields and would
    // miss rows that have just been shown.
    refreshValues();
}

// Skips fields that are hidden themselves. isHidden() ignores the parents, so fields on the tab
// page that is not in front are still refreshed. The findings come last and are given all the
// edits, hidden ones included.
void TFormMeasurements::refreshValues()
{
    for (TDBText *t : texts_)
        if (!t->isHidden())
            t->refresh();
    for (TDBEdit *e : edits_)
        if (!e->isHidden())
            e->refresh();
    showFindings(edits_, ctx_);
}

// Disabling a panel disables everything inside it, including the button that changes the schedule.
// rebuild() touches only visibility, so the setting lasts across record changes.
void TFormMeasurements::setReadOnly(bool on)
{
    readOnly_ = on;
    PanelLoadSchedule->setEnabled(!on);
    PanelLoadTest->setEnabled(!on);
    PanelCreepTest->setEnabled(!on);
}

// Looks for the first shown reading that is still empty, load steps before creep readings. With
// DM01 to DM04 filled in and six steps shown, it picks DM05. When nothing is empty it falls back
// to DM01.
void TFormMeasurements::focusFirstEdit()
{
    TDBEdit *target = nullptr;
    // Keeps the first match; once target is set, later calls change nothing.
    auto consider = [&](TDBEdit *e) {
        if (!target && !e->isHidden() && table_.isNull(e->field()))
            target = e;
    };
    if (PanelLoadTest->isVisibleTo(PanelMeasurements) || !PanelLoadTest->isHidden()) {
        for (int i = 1; i <= 21; ++i)
            consider(DM[static_cast<size_t>(i)]);
        for (int h = 1; h <= 2; ++h)
            for (int i = 1; i <= 16; ++i)
                consider(CM[static_cast<size_t>(h)][static_cast<size_t>(i)]);
    }
    if (!target)
        target = DM[1];
    // Without a load schedule there are no readings yet: the schedule's button comes first.
    if (PanelLoadTest->isHidden() || target->isHidden()) {
        ButtonLoadScheduleName->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    // The page holding the target has to come to the front first, since a widget on a hidden page
    // cannot take the keyboard focus yet.
    if (compact())
        PageControlMeasurements->setCurrentIndex(PanelCreepTest->isAncestorOf(target) ? 1 : 0);
    target->setFocus(Qt::ShortcutFocusReason);
}

void TFormMeasurements::ButtonLoadScheduleNameClick()
{
    // With no schedules to choose from, the click opens the schedule editor if a callback for it
    // was given, and otherwise shows a message.
    if (!loads_ || loads_->ClientDataSetLoads.rowCountAll() == 0) {
        if (openLoadScheduleEditor_)
            openLoadScheduleEditor_();
        else
            ctx_.information(emptyLoadScheduleLibraryMessage());
        return;
    }
    // Empty when setLoads() had no prompter; the click then does nothing.
    if (chooser_)
        chooser_->execute();
}

} // namespace Dorvo
