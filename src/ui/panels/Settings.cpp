/*
 * Builds the settings panel of a test: six group boxes of controls bound to fields of the test
 * table, shown together in a flow or spread over three tabs. The build methods create the controls
 * once and register them in edits_, texts_ or combos_; the two views only move the boxes between
 * containers. The handlers commit a choice to the current record, and refresh(), run by the table
 * hook and by most handlers, brings the record back to the screen. refresh() also decides from the
 * subject and test method what is visible, so it has to follow a change of view.
 */
#include "ui/panels/Settings.h"
#include "ui/commands/Keyboard.h"
#include "ui/panels/BoxFlow.h"
#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "ui/panels/Date.h"
#include "ui/panels/SettingsCalibration.h"
#include "ui/panels/SettingsStation.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

// Pixels between boxes, shared by both views: margins and spacing of the compact pages, and the
// gap of the flow layout.
constexpr int kGap = 14;
// These texts are the combo items, the values stored in the record and the values refresh()
// compares with. Changing one would leave existing records matching neither subject.
const QString kSoilNail = QStringLiteral("Soil Nail");
const QString kGroundAnchor = QStringLiteral("Ground Anchor");

QGridLayout *boxGrid(QGroupBox *b)
{
    auto *g = new QGridLayout(b);
    g->setContentsMargins(10, 8, 10, 10);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(5);
    // Columns 0 to 2 hold label, control and unit. The empty column 3 takes up the spare width, so
    // the three stay together on the left.
    g->setColumnStretch(3, 1);
    return g;
}

QLabel *unitLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QToolButton *dotsButton(const char *name, const QString &hint)
{
    auto *b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("\u00B7\u00B7\u00B7"));
    describeChooser(b, hint);
    // Takes focus by click as well as by Tab, so the keyboard can carry on from the button.
    b->setFocusPolicy(Qt::StrongFocus);
    enterPressesButtons(b);
    return b;
}

// Widths are counted in digits of the widget's own font, so they grow with it. With a digit 7
// pixels wide, a text edit gets 140 pixels and a number or integer edit 77.
int editWidth(const QWidget *w, TDBEdit::Kind kind)
{
    const int digit = w->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    return kind == TDBEdit::Kind::Text ? digit * 20 : digit * 11;
}

} // namespace

TFormSettings::TFormSettings(TDataModuleDorvo &data, TDataModuleCalibrations *calibrations, Prompter *prompter,
                             QWidget *parent)
    : TPanelForm(parent), ctx_{data, prompter}, table_(data.ClientDataSetDorvo), calibrations_(calibrations)
{
    setObjectName(QStringLiteral("FormSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    PanelSettings = new QWidget;
    PanelSettings->setObjectName(QStringLiteral("PanelSettings"));
    auto *outer = new QVBoxLayout(PanelSettings);
    outer->setContentsMargins(0, 0, 0, 0);
    PanelNormal = new QWidget;
    PanelNormal->setObjectName(QStringLiteral("PanelNormal"));
    PageControlSettings = new QTabWidget;
    PageControlSettings->setObjectName(QStringLiteral("PageControlSettings"));
    for (int i = 0; i < 3; ++i) {
        compactPages_[static_cast<size_t>(i)] = new QWidget;
        // placeCompact() casts these page layouts back to QVBoxLayout, so they have to stay of
        // that type.
        auto *v = new QVBoxLayout(compactPages_[static_cast<size_t>(i)]);
        v->setContentsMargins(kGap, kGap, kGap, kGap);
        v->setSpacing(kGap);
    }
    PageControlSettings->addTab(compactPages_[0], QStringLiteral("Test and Location"));
    PageControlSettings->addTab(compactPages_[1], QStringLiteral("Construction Data"));
    PageControlSettings->addTab(compactPages_[2], QStringLiteral("Equipment"));
    outer->addWidget(PanelNormal);
    outer->addWidget(PageControlSettings);
    outer->addStretch();
    // The form starts in the normal view. PanelNormal and the tabs sit in the same outer layout,
    // and just one of them is shown at a time.
    PageControlSettings->hide();

    // Created in the order of the tab chain.
    buildTest();
    buildLocation();
    buildConstruction();
    buildSoilNail();
    buildGroundAnchor();
    buildEquipment();

    date_ = std::make_unique<TFormDate>(this);
    // Without a prompter station_ stays null, and the station button then only moves the focus.
    if (prompter)
        station_ = std::make_unique<TFormSettingsStation>(data, *prompter, this);
    setCalibrations(calibrations);

    // The menu has to exist before the first refresh(), which shows or hides it, and before either
    // view function, which checks its items.
    view = addViewMenu(this, [this] { normalView(); }, [this] { compactView(); });
    setCentralWidget(PanelSettings);
    placeNormal();
    // Hooked up last, because the callback runs refresh() and that touches nearly every control
    // built above.
    tableFollow = followTable(table_, [this] { refresh(); });
    refresh();
}

TFormSettings::~TFormSettings()
{
    // The hook's callback points at this form, so it is released before the members and child
    // widgets are torn down. A table change during destruction must not reach refresh().
    tableFollow.reset();
}

// Changes the calibration library. The picker dialog is built for one library, so the old dialog
// goes first and a new one is made only when both a library and a prompter are there. Otherwise
// calibration_ stays null, which the button handler checks for.
void TFormSettings::setCalibrations(TDataModuleCalibrations *calibrations)
{
    calibrations_ = calibrations;
    calibration_.reset();
    if (calibrations && ctx_.prompter)
        calibration_ = std::make_unique<TFormSettingsCalibration>(ctx_.data, *calibrations, *ctx_.prompter, this);
}

QGroupBox *TFormSettings::box(const char *name, const QString &caption)
{
    auto *b = new QGroupBox(caption);
    b->setObjectName(QString::fromLatin1(name));
    // A fixed policy holds the box at its size hint, so neither view stretches it to fill a column
    // or page.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

// Adds a row with label, edit and optional unit below what the grid already holds, and registers
// the edit in edits_. That list is what refreshValues() reloads and passes to showFindings(), so
// an edit made without this method would miss both.
TDBEdit *TFormSettings::edit(QGridLayout *g, const char *name, const QString &label, int field, TDBEdit::Kind kind,
                             const QString &unit)
{
    // The row count is the next free row. In buildTest() rows 0 to 2 are filled by hand, so the
    // given name lands in row 3 and the surname in row 4.
    const int row = g->rowCount();
    // The edit gets the caption without its last character, so "Elevation:" is passed as
    // "Elevation". Each label given here must therefore end in a colon.
    auto *e = new TDBEdit(ctx_, field, kind, label.chopped(1));
    e->setObjectName(QString::fromLatin1(name));
    e->setPostOnEnter(true);
    e->setFixedWidth(editWidth(e, kind));
    g->addWidget(new QLabel(label), row, 0);
    g->addWidget(e, row, 1);
    if (!unit.isEmpty())
        g->addWidget(unitLabel(unit), row, 2);
    edits_.push_back(e);
    return e;
}

// The read-only counterpart of edit(), with the same three columns. It sets no object name and no
// width; callers that need them set them on the returned text.
TDBText *TFormSettings::text(QGridLayout *g, const QString &label, int field, const QString &unit,
                             Qt::Alignment align)
{
    const int row = g->rowCount();
    auto *t = new TDBText(ctx_, field, align);
    g->addWidget(new QLabel(label), row, 0);
    g->addWidget(t, row, 1);
    if (!unit.isEmpty())
        g->addWidget(unitLabel(unit), row, 2);
    texts_.push_back(t);
    return t;
}

TDBComboBox *TFormSettings::combo(QGridLayout *g, const char *name, const QString &label, int field,
                                  const QStringList &items)
{
    const int row = g->rowCount();
    auto *c = new TDBComboBox(ctx_, field, items);
    c->setObjectName(QString::fromLatin1(name));
    g->addWidget(new QLabel(label), row, 0);
    // Spans the unit column too, since a combo has no unit and is often wider than an edit.
    g->addWidget(c, row, 1, 1, 2, Qt::AlignLeft);
    combos_.push_back(c);
    // activated comes only from a choice by the user. Setting the combo from code, as a refresh
    // does, therefore does not write back to the record.
    connect(c, &QComboBox::activated, this, [this, c] { ComboBoxChange(c); });
    return c;
}

void TFormSettings::buildTest()
{
    const TestFields &f = testFields();
    GroupBoxTest = box("GroupBoxTest", QStringLiteral(" Test  "));
    QGridLayout *g = boxGrid(GroupBoxTest);
    // The subject and type combos are not made with combo(), which would connect them to
    // ComboBoxChange(). Their handlers must also clear the fields that depend on the choice.
    ComboBoxTestSubject = new TDBComboBox(ctx_, f.TestSubject, {kSoilNail, kGroundAnchor});
    ComboBoxTestSubject->setObjectName(QStringLiteral("ComboBoxTestSubject"));
    ComboBoxTestTypeSN = new TDBComboBox(ctx_, f.TestType, {QStringLiteral("Proof"), QStringLiteral("Verification")});
    ComboBoxTestTypeSN->setObjectName(QStringLiteral("ComboBoxTestTypeSN"));
    // Both type combos edit the same field and sit in the same grid cell; refresh() shows the one
    // that fits the subject. "Performance" is offered for ground anchors only.
    ComboBoxTestTypeGA = new TDBComboBox(
        ctx_, f.TestType, {QStringLiteral("Performance"), QStringLiteral("Proof"), QStringLiteral("Verification")});
    ComboBoxTestTypeGA->setObjectName(QStringLiteral("ComboBoxTestTypeGA"));
    // One width for all three, measured on a long item, so the box does not change size when the
    // subject swaps one type combo for the other.
    const int w = ComboBoxTestSubject->fontMetrics().horizontalAdvance(QStringLiteral("Ground Anchor")) + 48;
    for (TDBComboBox *c : {ComboBoxTestSubject, ComboBoxTestTypeSN, ComboBoxTestTypeGA})
        c->setFixedWidth(w);
    g->addWidget(new QLabel(QStringLiteral("Subject:")), 0, 0);
    g->addWidget(ComboBoxTestSubject, 0, 1, 1, 2, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("Type:")), 1, 0);
    g->addWidget(ComboBoxTestTypeSN, 1, 1, 1, 2, Qt::AlignLeft);
    g->addWidget(ComboBoxTestTypeGA, 1, 1, 1, 2, Qt::AlignLeft);
    // Registered by hand, because refresh() reloads only the combos in this list.
    combos_.insert(combos_.end(), {ComboBoxTestSubject, ComboBoxTestTypeSN, ComboBoxTestTypeGA});
    connect(ComboBoxTestSubject, &QComboBox::activated, this, [this] { ComboBoxTestSubjectChange(); });
    connect(ComboBoxTestTypeSN, &QComboBox::activated, this, [this] { ComboBoxTestTypeChange(ComboBoxTestTypeSN); });
    connect(ComboBoxTestTypeGA, &QComboBox::activated, this, [this] { ComboBoxTestTypeChange(ComboBoxTestTypeGA); });

    DBTextTestDate = new TDBText(ctx_, f.TestDate);
    DBTextTestDate->setObjectName(QStringLiteral("DBTextTestDate"));
    // Room for a full date is reserved, so the button beside it does not move when the date is
    // empty or short.
    DBTextTestDate->setMinimumWidth(DBTextTestDate->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")));
    texts_.push_back(DBTextTestDate);
    ButtonTestDate = dotsButton("ButtonTestDate", QStringLiteral("Select Test Date"));
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(DBTextTestDate);
    dateRow->addWidget(ButtonTestDate);
    dateRow->addStretch();
    g->addWidget(new QLabel(QStringLiteral("Date:")), 2, 0);
    g->addLayout(dateRow, 2, 1, 1, 2);
    connect(ButtonTestDate, &QToolButton::clicked, this, [this] { ButtonTestDateClick(); });
    DBEditTestFirstName = edit(g, "DBEditTestFirstName", QStringLiteral("Tester's Given Name:"), f.TestFirstName,
                               TDBEdit::Kind::Text);
    DBEditTestLastName =
        edit(g, "DBEditTestLastName", QStringLiteral("Tester's Surname:"), f.TestLastName, TDBEdit::Kind::Text);
}

void TFormSettings::buildLocation()
{
    const TestFields &f = testFields();
    GroupBoxLocation = box("GroupBoxLocation", QStringLiteral(" Location "));
    QGridLayout *g = boxGrid(GroupBoxLocation);
    DBTextRWLWLStation = new TDBText(ctx_, f.TestStation);
    DBTextRWLWLStation->setObjectName(QStringLiteral("DBTextRWLWLStation"));
    // The sample is a station with three digits before the plus sign; shorter stations leave the
    // button where it is.
    DBTextRWLWLStation->setMinimumWidth(DBTextRWLWLStation->fontMetrics().horizontalAdvance(QStringLiteral("000+00.000")));
    texts_.push_back(DBTextRWLWLStation);
    ButtonTestStation = dotsButton("ButtonTestStation", QStringLiteral("Select RW LOL Station"));
    auto *row = new QHBoxLayout;
    row->addWidget(DBTextRWLWLStation);
    row->addWidget(ButtonTestStation);
    row->addStretch();
    g->addWidget(new QLabel(QStringLiteral("RW LOL Station:")), 0, 0);
    g->addLayout(row, 0, 1, 1, 2);
    connect(ButtonTestStation, &QToolButton::clicked, this, [this] { ButtonTestStationClick(); });
    const QString feet = QStringLiteral("feet");
    DBEditTestElevation = edit(g, "DBEditTestElevation", QStringLiteral("Elevation:"), f.TestElevation,
                               TDBEdit::Kind::Number, feet);
    DBEditTestNorthing =
        edit(g, "DBEditTestNorthing", QStringLiteral("Northing:"), f.TestNorthing, TDBEdit::Kind::Number, feet);
    DBEditTestEasting =
        edit(g, "DBEditTestEasting", QStringLiteral("Easting:"), f.TestEasting, TDBEdit::Kind::Number, feet);
    DBTextLatitude = text(g, QStringLiteral("Latitude:"), f.TestLatitude, QStringLiteral("degs"), Qt::AlignRight);
    DBTextLatitude->setObjectName(QStringLiteral("DBTextLatitude"));
    DBTextLongitude = text(g, QStringLiteral("Longitude:"), f.TestLongitude, QStringLiteral("degs"), Qt::AlignRight);
    DBTextLongitude->setObjectName(QStringLiteral("DBTextLongitude"));
    DBTextRow = text(g, QStringLiteral("Row:"), f.CalcRow, QString(), Qt::AlignRight);
    DBTextRow->setObjectName(QStringLiteral("DBTextRow"));
    // As wide as a number edit, so these right-aligned values end at the same edge as the edits
    // above them.
    for (QLabel *l : {DBTextLatitude, DBTextLongitude, DBTextRow})
        l->setFixedWidth(editWidth(l, TDBEdit::Kind::Number));
}

void TFormSettings::buildConstruction()
{
    const TestFields &f = testFields();
    GroupBoxConstruction = box("GroupBoxConstruction", QStringLiteral(" Construction "));
    QGridLayout *g = boxGrid(GroupBoxConstruction);
    // ComboBoxChange() stores the item text itself, not an index. Items can be reordered freely,
    // but a renamed item no longer equals what older records hold.
    ComboBoxConstructionMethod =
        combo(g, "ComboBoxConstructionMethod", QStringLiteral("Drilling Method:"), f.TestDrillingMethod,
              {QStringLiteral("Auger"), QStringLiteral("Drag Bit/Air Flush"), QStringLiteral("Casing")});
    ComboBoxConstructionWater = combo(g, "ComboBoxConstructionWater", QStringLiteral("Water in Hole:"),
                                      f.TestWaterInHole, {QStringLiteral("No"), QStringLiteral("Yes")});
    // Both combos take the width of the longest drilling method, although the water combo needs
    // far less, so their right edges line up.
    const int w = ComboBoxConstructionMethod->fontMetrics().horizontalAdvance(QStringLiteral("Drag Bit/Air Flush")) + 48;
    ComboBoxConstructionMethod->setFixedWidth(w);
    ComboBoxConstructionWater->setFixedWidth(w);
    DBEditConstructionAngle = edit(g, "DBEditConstructionAngle", QStringLiteral("Inclination:"), f.TestInclination,
                                   TDBEdit::Kind::Integer, QStringLiteral("degs"));
    DBEditConstructionHole = edit(g, "DBEditConstructionHole", QStringLiteral("Drilled Hole Diameter:"),
                                  f.TestHoleDiameter, TDBEdit::Kind::Number, QStringLiteral("inches"));
    DBEditConstructionShotcrete = edit(g, "DBEditConstructionShotcrete", QStringLiteral("Shotcrete Thickness:"),
                                       f.TestShotcreteThickness, TDBEdit::Kind::Number, QStringLiteral("inches"));
}

void TFormSettings::buildSoilNail()
{
    const TestFields &f = testFields();
    GroupBoxSoilNail = box("GroupBoxSoilNail", QStringLiteral(" Soil Nail "));
    QGridLayout *g = boxGrid(GroupBoxSoilNail);
    // The whole item text goes into the field: choosing the fifth item stores "1.000 inches - #8",
    // not the number 1. Code that needs the diameter has to work from that text.
    ComboBoxSoilNailBar = combo(g, "ComboBoxSoilNailBar", QStringLiteral("Bar Diameter:"), f.SoilNailBarDiameter,
                                {QStringLiteral("0.500 inches - #4"), QStringLiteral("0.625 inches - #5"),
                                 QStringLiteral("0.750 inches - #6"), QStringLiteral("0.875 inches - #7"),
                                 QStringLiteral("1.000 inches - #8"), QStringLiteral("1.128 inches - #9"),
                                 QStringLiteral("1.270 inches - #10"), QStringLiteral("1.410 inches - #11"),
                                 QStringLiteral("1.693 inches - #14")});
    ComboBoxSoilNailBar->setFixedWidth(
        ComboBoxSoilNailBar->fontMetrics().horizontalAdvance(QStringLiteral("1.693 inches - #14")) + 48);
    DBEditSoilNailBarGrade = edit(g, "DBEditSoilNailBarGrade", QStringLiteral("Bar Grade:"), f.SoilNailBarGrade,
                                  TDBEdit::Kind::Integer, QStringLiteral("ksi"));
    DBEditSoilNailGrout = edit(g, "DBEditSoilNailGrout", QStringLiteral("Post Grout Pressure:"),
                               f.SoilNailGroutPressure, TDBEdit::Kind::Integer, QStringLiteral("psi"));
    DBEditSoilNailLength = edit(g, "DBEditSoilNailLength", QStringLiteral("Nail Length:"), f.SoilNailLength,
                                TDBEdit::Kind::Number, QStringLiteral("feet"));
    DBEditSoilNailLb = edit(g, "DBEditSoilNailLb", QStringLiteral("Bonded Length Lb:"), f.SoilNailBondedLengthLb,
                            TDBEdit::Kind::Number, QStringLiteral("feet"));
    DBEditSoilNailQb = edit(g, "DBEditSoilNailQb", QStringLiteral("Pullout Resistance Qb:"),
                            f.SoilNailPulloutResistanceQb, TDBEdit::Kind::Number, QStringLiteral("klf"));
    // A result, so it is a text and not an edit. By its label and units, a bonded length of 10
    // feet at 2 klf shows 20 kips.
    DBTextSoilNailT =
        text(g, QStringLiteral("T = Lb x Qb:"), f.CalcLoadSoilNailT, QStringLiteral("kips"), Qt::AlignRight);
    DBTextSoilNailT->setObjectName(QStringLiteral("DBTextSoilNailT"));
    DBTextSoilNailT->setFixedWidth(editWidth(DBTextSoilNailT, TDBEdit::Kind::Number));
}

void TFormSettings::buildGroundAnchor()
{
    const TestFields &f = testFields();
    GroupBoxGroundAnchor = box("GroupBoxGroundAnchor", QStringLiteral(" Ground Anchor "));
    QGridLayout *g = boxGrid(GroupBoxGroundAnchor);
    using K = TDBEdit::Kind;
    // The only edit in this box without a unit, which leaves column 2 of its row empty.
    DBEditNumberOfStrands = edit(g, "DBEditNumberOfStrands", QStringLiteral("Number of Strands:"),
                                 f.GroundAnchorNumberOfStrands, K::Integer);
    DBEditAreaOfOneStrand = edit(g, "DBEditAreaOfOneStrand", QStringLiteral("Area of One Strand:"),
                                 f.GroundAnchorAreaOfOneStrand, K::Number, QStringLiteral("in\u00B2"));
    DBEditInitialGroutPressure = edit(g, "DBEditInitialGroutPressure", QStringLiteral("Initial Grout Pressure:"),
                                      f.GroundAnchorGroutPressureI, K::Integer, QStringLiteral("psi"));
    DBEditPostGroutPressureGA = edit(g, "DBEditPostGroutPressureGA", QStringLiteral("Post Grout Pressure:"),
                                     f.GroundAnchorGroutPressureF, K::Integer, QStringLiteral("psi"));
    DBEditUnbondedLength = edit(g, "DBEditUnbondedLength", QStringLiteral("Unbonded Length:"),
                                f.GroundAnchorUnbondedLength, K::Number, QStringLiteral("feet"));
    DBEditBondedLength = edit(g, "DBEditBondedLength", QStringLiteral("Bonded Length:"), f.GroundAnchorBondedLength,
                              K::Number, QStringLiteral("feet"));
    DBEditSkew =
        edit(g, "DBEditSkew", QStringLiteral("Skew:"), f.GroundAnchorTestSkew, K::Integer, QStringLiteral("degs"));
    DBEditFTL = edit(g, "DBEditFTL", QStringLiteral("PTL:"), f.GroundAnchorFTL, K::Number, QStringLiteral("kips"));
}

void TFormSettings::buildEquipment()
{
    const TestFields &f = testFields();
    GroupBoxEquipment = box("GroupBoxEquipment", QStringLiteral(" Equipment "));
    auto *v = new QVBoxLayout(GroupBoxEquipment);
    v->setContentsMargins(10, 8, 10, 10);
    // The data sheet line has its own widget so that setReadOnly() can disable it apart from the
    // tabs below.
    PanelDataSheet = new QWidget;
    PanelDataSheet->setObjectName(QStringLiteral("PanelDataSheet"));
    auto *sheet = new QHBoxLayout(PanelDataSheet);
    sheet->setContentsMargins(0, 0, 0, 0);
    DBTextDataSheet = new TDBText(ctx_, f.EquipmentCalibrationID);
    DBTextDataSheet->setObjectName(QStringLiteral("DBTextDataSheet"));
    texts_.push_back(DBTextDataSheet);
    ButtonEquipmentIdentification = dotsButton("ButtonEquipmentIdentification", QStringLiteral("Select Calibration ID"));
    sheet->addWidget(new QLabel(QStringLiteral("Data Sheet:")));
    sheet->addWidget(DBTextDataSheet);
    sheet->addWidget(ButtonEquipmentIdentification);
    sheet->addStretch();
    connect(ButtonEquipmentIdentification, &QToolButton::clicked, this, [this] { ButtonEquipmentIdentificationClick(); });
    v->addWidget(PanelDataSheet);

    PageControlTestEquipment = new QTabWidget;
    PageControlTestEquipment->setObjectName(QStringLiteral("PageControlTestEquipment"));
    TabSheetInformation = new QWidget;
    TabSheetInformation->setObjectName(QStringLiteral("TabSheetInformation"));
    auto *info = new QGridLayout(TabSheetInformation);
    info->setVerticalSpacing(5);
    info->setColumnStretch(3, 1);
    // Reserves 28 digits for each value, so the page keeps its width from one calibration to the
    // next unless a text is longer.
    const int valueWidth = TabSheetInformation->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 28;
    auto infoRow = [&](const QString &label, int field, const QString &unit = QString()) {
        TDBText *t = text(info, label, field, unit);
        t->setMinimumWidth(valueWidth);
        return t;
    };
    TDBText *date = infoRow(QStringLiteral("Date:"), f.EquipmentCalibrationDate);
    // text() has put the date straight into the grid. It is taken out again, leaving its label in
    // column 0, so that it can share one cell with the age warning beneath it.
    info->removeWidget(date);
    LabelCalibrationAge = new QLabel;
    LabelCalibrationAge->setObjectName(QStringLiteral("LabelCalibrationAge"));
    LabelCalibrationAge->setTextFormat(Qt::PlainText);
    QFont bold = LabelCalibrationAge->font();
    bold.setBold(true);
    LabelCalibrationAge->setFont(bold);
    QPalette pal = LabelCalibrationAge->palette();
    pal.setColor(QPalette::WindowText, warningColour());
    LabelCalibrationAge->setPalette(pal);
    LabelCalibrationAge->setWordWrap(true);
    // infoRow() gave the date the common minimum width; here the cell spans three columns and
    // needs none.
    date->setMinimumWidth(0);
    auto *dateLine = new QVBoxLayout;
    dateLine->setSpacing(2);
    dateLine->addWidget(date);
    dateLine->addWidget(LabelCalibrationAge);
    // The last row is still the date's own: removing a widget does not shrink the row count, and
    // no row has been added since. This must therefore come before the next infoRow().
    info->addLayout(dateLine, info->rowCount() - 1, 1, 1, 3);
    infoRow(QStringLiteral("Test Company:"), f.EquipmentTestingCompany);
    infoRow(QStringLiteral("Name of Tester:"), f.EquipmentNameOfTester);
    infoRow(QStringLiteral("Pump:"), f.EquipmentPump);
    infoRow(QStringLiteral("Load Cell:"), f.EquipmentLoadCell);
    infoRow(QStringLiteral("Gauge:"), f.EquipmentGauge);
    infoRow(QStringLiteral("Ram:"), f.EquipmentRam);
    {
        // Built without infoRow(), whose wide value column would push the unit far from the
        // number. The text must then be added to texts_ here, or it would never be refreshed.
        auto *jack = new TDBText(ctx_, f.EquipmentJackingLength);
        texts_.push_back(jack);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(jack);
        line->addWidget(unitLabel(QStringLiteral("inches")));
        line->addStretch();
        const int row = info->rowCount();
        info->addWidget(new QLabel(QStringLiteral("Jack Length:")), row, 0);
        info->addLayout(line, row, 1, 1, 3);
    }
    // Stretch on the next unused row keeps the rows together at the top when the page is taller
    // than they are.
    info->setRowStretch(info->rowCount(), 1);
    PageControlTestEquipment->addTab(TabSheetInformation, QStringLiteral("Equipment and Calibration Information"));

    TabSheetReadings = new QWidget;
    TabSheetReadings->setObjectName(QStringLiteral("TabSheetReadings"));
    auto *rv = new QVBoxLayout(TabSheetReadings);
    rv->setSpacing(4);
    auto *measure = new QHBoxLayout;
    DBTextTestMethod = new TDBText(ctx_, f.EquipmentTestMethod);
    DBTextTestMethod->setObjectName(QStringLiteral("DBTextTestMethod"));
    texts_.push_back(DBTextTestMethod);
    measure->addWidget(new QLabel(QStringLiteral("Measure")));
    measure->addWidget(DBTextTestMethod, 1);
    rv->addLayout(measure);
    // The headings and the readings are two separate grids. They line up only because both use
    // this column width and the same horizontal spacing of 6.
    const int col = TabSheetReadings->fontMetrics().horizontalAdvance(QStringLiteral("Average")) + 22;
    // The headings have a widget of their own so that refresh() can hide them without hiding the
    // readings.
    PanelDataHeader = new QWidget;
    PanelDataHeader->setObjectName(QStringLiteral("PanelDataHeader"));
    auto *hg = new QGridLayout(PanelDataHeader);
    hg->setContentsMargins(0, 0, 0, 0);
    hg->setHorizontalSpacing(6);
    hg->setVerticalSpacing(0);
    LabelHeaderX = new QLabel;
    LabelHeaderX->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    LabelHeaderX->setFixedWidth(col);
    LabelHeaderY = new QLabel;
    LabelHeaderY->setAlignment(Qt::AlignCenter);
    // The X heading covers both header rows. The Y heading covers columns 1 to 4 of the first row,
    // above the three runs and their average.
    hg->addWidget(LabelHeaderX, 0, 0, 2, 1);
    hg->addWidget(LabelHeaderY, 0, 1, 1, 4);
    const char *runs[] = {"Run 1", "Run 2", "Run 3", "Average"};
    for (int c = 0; c < 4; ++c) {
        auto *l = new QLabel(QString::fromLatin1(runs[c]));
        l->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        l->setFixedWidth(col);
        // Column 0 belongs to X, so "Run 1" goes to column 1 and "Average" to column 4.
        hg->addWidget(l, 1, c + 1);
    }
    hg->setColumnStretch(5, 1);
    rv->addWidget(PanelDataHeader);
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(6);
    rows->setVerticalSpacing(1);
    // Readings and runs count from 1, and index 0 of the field arrays is not used here. Row 4,
    // column 2 shows EquipmentY[2][4], the fourth reading of run 2. The loops create 12 x 5 = 60
    // texts.
    for (int i = 1; i <= 12; ++i) {
        const int fields[5] = {f.EquipmentX[i], f.EquipmentY[1][i], f.EquipmentY[2][i], f.EquipmentY[3][i],
                               f.EquipmentYAverage[i]};
        for (int c = 0; c < 5; ++c) {
            auto *t = new TDBText(ctx_, fields[c], Qt::AlignRight);
            t->setFixedWidth(col);
            rows->addWidget(t, i, c);
            texts_.push_back(t);
        }
    }
    rows->setColumnStretch(5, 1);
    rv->addLayout(rows);
    auto *lines = new QGridLayout;
    lines->setHorizontalSpacing(6);
    // Lays out one calibration line as slope plus intercept. With a slope of 0.02 kips/psi and an
    // intercept of 1 kips, the first line means that 1000 psi gives 0.02 x 1000 + 1 = 21 kips.
    auto addLine = [&](int r, const QString &caption, int slope, const QString &slopeUnit, int intercept,
                       const QString &interceptUnit) {
        auto *s = new TDBText(ctx_, slope, Qt::AlignRight);
        auto *i = new TDBText(ctx_, intercept, Qt::AlignRight);
        texts_.push_back(s);
        texts_.push_back(i);
        lines->addWidget(new QLabel(caption), r, 0);
        lines->addWidget(s, r, 1);
        lines->addWidget(unitLabel(slopeUnit), r, 2);
        lines->addWidget(new QLabel(QStringLiteral("+")), r, 3);
        lines->addWidget(i, r, 4);
        lines->addWidget(unitLabel(interceptUnit), r, 5);
    };
    // Both directions are listed whatever the test method is; the method changes only the headings
    // and the number formats.
    addLine(0, QStringLiteral("Ram Force ="), f.EquipmentSlopeForce, QStringLiteral("kips/psi"),
            f.EquipmentInterceptForce, QStringLiteral("kips"));
    addLine(1, QStringLiteral("Gauge Pressure ="), f.EquipmentSlopePressure, QStringLiteral("psi/kips"),
            f.EquipmentInterceptPressure, QStringLiteral("psi"));
    lines->setColumnStretch(6, 1);
    rv->addSpacing(6);
    rv->addLayout(lines);
    rv->addStretch();
    PageControlTestEquipment->addTab(TabSheetReadings, QStringLiteral("Calibration Readings and Results"));
    // Both page titles stay readable: no scroll arrows on the tabs.
    PageControlTestEquipment->setMinimumWidth(PageControlTestEquipment->tabBar()->sizeHint().width() + 8);
    v->addWidget(PageControlTestEquipment);
}

void TFormSettings::placeNormal()
{
    // A widget can carry only one layout, so the old one has to go before the new one is attached.
    // The boxes are children of the panel, not of its layout, and outlive it.
    delete PanelNormal->layout();
    // Columns that do not fit beside the others move below them.
    auto *g = new BoxFlowLayout(PanelNormal, kGap);
    g->addBox(GroupBoxTest, 0, 0);
    g->addBox(GroupBoxLocation, 0, 1);
    g->addBox(GroupBoxConstruction, 1, 0);
    // Soil nail and ground anchor are given the same position, since refresh() never shows both.
    g->addBox(GroupBoxSoilNail, 1, 1);
    g->addBox(GroupBoxGroundAnchor, 1, 1);
    g->addBox(GroupBoxEquipment, 2, 0);
}

// Moves the boxes onto the tab pages. The flow layout is deleted first so that it no longer
// manages them, and each page is emptied before it is filled. Deleting a layout item does not
// delete the widget in it, so the boxes survive.
void TFormSettings::placeCompact()
{
    delete PanelNormal->layout();
    // The cast holds because the constructor gave each page a QVBoxLayout.
    auto page = [&](int i) { return static_cast<QVBoxLayout *>(compactPages_[static_cast<size_t>(i)]->layout()); };
    // Boxes keep their order; the stretch at the end of each page is added once.
    for (int i = 0; i < 3; ++i)
        while (QLayoutItem *it = page(i)->takeAt(0))
            delete it;
    page(0)->addWidget(GroupBoxTest, 0, Qt::AlignLeft);
    page(0)->addWidget(GroupBoxLocation, 0, Qt::AlignLeft);
    page(1)->addWidget(GroupBoxConstruction, 0, Qt::AlignLeft);
    page(1)->addWidget(GroupBoxSoilNail, 0, Qt::AlignLeft);
    page(1)->addWidget(GroupBoxGroundAnchor, 0, Qt::AlignLeft);
    page(2)->addWidget(GroupBoxEquipment, 0, Qt::AlignLeft);
    for (int i = 0; i < 3; ++i)
        page(i)->addStretch();
}

void TFormSettings::normalView()
{
    // Sets the check mark here as well, so that compact() gives the right answer when the view is
    // changed from code and not from the menu.
    view.MenuItemViewNormal->setChecked(true);
    PageControlSettings->hide();
    placeNormal();
    PanelNormal->show();
    // Boxes hidden by the subject stay hidden; a re-layout must not show them.
    refresh();
    // Comes after refresh(), because the size to fit depends on which boxes are visible by then.
    fitPanelWindow(this, PanelSettings);
}

void TFormSettings::compactView()
{
    view.MenuItemViewCompact->setChecked(true);
    PanelNormal->hide();
    placeCompact();
    // The compact view opens on the first page, whichever page was last in use.
    PageControlSettings->setCurrentIndex(0);
    PageControlSettings->show();
    refresh();
    fitPanelWindow(this, PanelSettings);
}

// Brings the whole form in line with the current record: first what is visible, then captions and
// number formats, then the values. It may be called at any time, and does nothing while the table
// has its controls disabled.
void TFormSettings::refresh()
{
    // Work done below can change the table and so call back into refresh(). Such a nested call is
    // dropped, not queued.
    if (refreshing_ || table_.controlsDisabled())
        return;
    // Each way out from here on must clear this flag, or the form would ignore all later changes.
    refreshing_ = true;
    // With the table closed or empty there is no record to read, so the panel and its view menu
    // disappear and the field reads below are skipped.
    const bool any = table_.active() && !table_.isEmpty();
    view.MenuItemView->menuAction()->setVisible(any);
    PanelSettings->setVisible(any);
    if (!any) {
        refreshing_ = false;
        return;
    }
    const TestFields &f = testFields();
    const QString subject = table_.asString(f.TestSubject);
    // Both are false for a blank or unknown subject. Then neither type combo nor either special
    // box is shown, and the second tab reads just "Construction Data".
    const bool sn = subject == kSoilNail, ga = subject == kGroundAnchor;
    ComboBoxTestTypeSN->setVisible(sn);
    GroupBoxSoilNail->setVisible(sn);
    ComboBoxTestTypeGA->setVisible(ga);
    GroupBoxGroundAnchor->setVisible(ga);
    PageControlSettings->setTabText(1, sn   ? QStringLiteral("Construction and Soil Nail Data")
                                       : ga ? QStringLiteral("Construction and Ground Anchor Data")
                                            : QStringLiteral("Construction Data"));
    const QString method = table_.asString(f.EquipmentTestMethod);
    // Has to run before refreshValues(), so that the readings are drawn with the formats of this
    // test method.
    ctx_.data.setEquipmentFormats(method);
    // The method tells which quantity is X: for ram force as a function of gauge pressure, X is in
    // psi and the runs are in kips. The other method swaps them, and with neither set the headings
    // are hidden.
    if (method == kRamForceOfGaugePressure) {
        LabelHeaderX->setText(QStringLiteral("Gauge\nPressure\npsi"));
        LabelHeaderY->setText(QStringLiteral("Ram Force\nkips"));
        PanelDataHeader->show();
    } else if (method == kGaugePressureOfRamForce) {
        LabelHeaderX->setText(QStringLiteral("Ram\nForce\nkips"));
        LabelHeaderY->setText(QStringLiteral("Gauge Pressure\npsi"));
        PanelDataHeader->show();
    } else {
        PanelDataHeader->hide();
    }
    for (TDBComboBox *c : combos_)
        c->refresh();
    refreshValues();
    refreshing_ = false;
}

// Reloads edits and texts without touching visibility, captions or combos; those belong to
// refresh(). The findings are shown after the edits have been reloaded, so that they go with the
// values on screen.
void TFormSettings::refreshValues()
{
    for (TDBEdit *e : edits_)
        e->refresh();
    for (TDBText *t : texts_)
        t->refresh();
    showFindings(edits_, ctx_);
    const QString age = calibrationAgeText(table_);
    setTextIfChanged(LabelCalibrationAge, age);
    // With no age text the label is hidden, so no blank line is left under the calibration date.
    LabelCalibrationAge->setVisible(!age.isEmpty());
}

void TFormSettings::setReadOnly(bool on)
{
    readOnly_ = on;
    // The equipment box is left out and its parts are disabled one by one. Disabling the whole box
    // would disable its tab bar too, and a reader could no longer switch between calibration
    // information and readings. The casts give the list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(GroupBoxTest), static_cast<QWidget *>(GroupBoxLocation),
                       static_cast<QWidget *>(GroupBoxConstruction), static_cast<QWidget *>(GroupBoxSoilNail),
                       static_cast<QWidget *>(GroupBoxGroundAnchor), TabSheetInformation, TabSheetReadings,
                       PanelDataSheet})
        w->setEnabled(!on);
}

// Does nothing while the edit is disabled, which is the case after setReadOnly(true) has disabled
// its group box.
void TFormSettings::focusFirstEdit()
{
    if (DBEditTestFirstName->isVisibleTo(PanelSettings) && DBEditTestFirstName->isEnabled()) {
        if (compact())
            PageControlSettings->setCurrentIndex(0);
        DBEditTestFirstName->setFocus(Qt::ShortcutFocusReason);
    }
}

// ---- handlers ----

namespace {
// Runs one edit of the current record as one action; a failure leaves the record as it was.
void editAndPost(const PanelContext &ctx, const std::function<void(Table &)> &change)
{
    ctx.commit(change);
}
} // namespace

void TFormSettings::ComboBoxTestSubjectChange()
{
    // Read before the commit, because the commit can trigger refresh() through the table hook, and
    // that reloads this combo.
    const QString item = ComboBoxTestSubject->currentText();
    const TestFields &f = testFields();
    editAndPost(ctx_, [&](Table &t) {
        t.setString(f.TestSubject, item);
        // The old type may not exist for the new subject: "Performance" has no place under a soil
        // nail. The load schedule was chosen for the old subject and type, so it goes too. All
        // four changes are one commit, so no record is left with only some of them. Choosing the
        // same subject again also clears these fields, since activated fires even then.
        t.clear(f.TestType);
        t.clear(f.LoadScheduleSource);
        t.clear(f.LoadScheduleName);
    });
    // If the commit did not take effect, this lets the combos show what the record still holds.
    refresh();
}

void TFormSettings::ComboBoxTestTypeChange(TDBComboBox *combo)
{
    const QString item = combo->currentText();
    const TestFields &f = testFields();
    // The subject stays, but the load schedule depends on the type, so its source and name are
    // cleared in the same commit.
    editAndPost(ctx_, [&](Table &t) {
        t.setString(f.TestType, item);
        t.clear(f.LoadScheduleSource);
        t.clear(f.LoadScheduleName);
    });
    refresh();
}

// Serves every combo made by combo(). The field comes from the combo itself, and no other field is
// cleared.
void TFormSettings::ComboBoxChange(TDBComboBox *combo)
{
    const QString item = combo->currentText();
    editAndPost(ctx_, [&](Table &t) { t.setString(combo->field(), item); });
    refresh();
}

void TFormSettings::ButtonTestDateClick()
{
    // A cancelled dialog leaves the date alone. The focus moves on to the given name either way.
    if (date_->execute()) {
        const QDate d = date_->date();
        editAndPost(ctx_, [&](Table &t) { t.setDate(testFields().TestDate, d); });
    }
    DBEditTestFirstName->setFocus();
}

void TFormSettings::ButtonTestStationClick()
{
    // Passes the button's top left corner in screen coordinates, since the dialog is not
    // positioned relative to this form's widgets.
    if (station_)
        station_->execute(ButtonTestStation->mapToGlobal(QPoint(0, 0)));
    DBEditTestElevation->setFocus();
}

void TFormSettings::ButtonEquipmentIdentificationClick()
{
    // With nothing to pick from, the calibration editor opens instead, or a message appears when
    // no editor has been set. The picker does not follow on its own; the user clicks again once
    // the library has entries.
    if (!calibrations_ || calibrations_->ClientDataSetCalibrations.rowCountAll() == 0) {
        if (openCalibrationEditor_)
            openCalibrationEditor_();
        else
            ctx_.information(emptyCalibrationLibraryMessage());
        return;
    }
    // Null when there is no prompter, even though the library has entries; the click then has no
    // effect.
    if (calibration_)
        calibration_->execute();
}

} // namespace Dorvo
