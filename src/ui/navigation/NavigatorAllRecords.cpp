/*
 * Feeds two grids from one private copy of the table, so that they look and move like a single
 * wide grid. refresh() builds the TableClone and hands it to both CloneGridModels, and
 * closeClone() takes it away again. A row chosen in either grid, or through setPosition(), ends in
 * positionChanged(), which moves the clone and then brings both grids to where the clone stands.
 * Changes in the main table arrive through listener_ and end in resetModels(). The models hold a
 * bare pointer to the clone, so they must let go of it before it is replaced or destroyed.
 */
#include "ui/navigation/NavigatorAllRecords.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "ui/navigation/Navigator.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace Dorvo {

namespace {
// Sort fields from coarse to fine: a wall ID counts within its project and a test ID within its
// wall.
const QString kCloneOrder = QStringLiteral("ProjectID;WallID;TestID");

// Appends one name for each number, both ends included: 1 to 12 gives twelve names, and a start
// above the end gives none.
void family(QStringList &out, const QString &prefix, int from, int to)
{
    for (int i = from; i <= to; ++i)
        out << familyName(prefix, i);
}
} // namespace

// The order here is the order in which the right grid first shows its columns. Each name serves
// twice, as the field looked up in the schema and as the column title, so it must be spelled as
// the schema spells it.
QStringList TFormNavigatorAllRecords::rightColumns()
{
    QStringList c = {"TestSubject", "TestType", "WallPostMile", "WallBegNorthing", "WallBegEasting", "WallEndNorthing",
                     "WallEndEasting", "WallBegLatitude", "WallBegLongitude", "WallEndLatitude", "WallEndLongitude",
                     "TestDate", "TestFirstName", "TestLastName", "TestComments", "TestStation", "TestElevation",
                     "TestEasting", "TestNorthing", "TestDrillingMethod", "TestWaterInHole", "TestInclination",
                     "TestHoleDiameter", "TestShotcreteThickness", "SoilNailBarDiameter", "SoilNailBarGrade",
                     "SoilNailGroutPressure", "SoilNailLength", "SoilNailBondedLengthLb",
                     "SoilNailPulloutResistanceQb", "GroundAnchorNumberOfStrands", "GroundAnchorAreaOfOneStrand",
                     "GroundAnchorGroutPressureI", "GroundAnchorGroutPressureF", "GroundAnchorUnbondedLength",
                     "GroundAnchorBondedLength", "GroundAnchorTestSkew", "GroundAnchorFTL", "EquipmentCalibrationID",
                     "EquipmentCalibrationDate", "EquipmentTestingCompany", "EquipmentNameOfTester", "EquipmentPump",
                     "EquipmentLoadCell", "EquipmentGauge", "EquipmentRam", "EquipmentJackingLength",
                     "EquipmentTestMethod", "EquipmentInterceptForce", "EquipmentSlopeForce",
                     "EquipmentInterceptPressure", "EquipmentSlopePressure"};
    family(c, QStringLiteral("EquipmentX"), 1, 12);
    family(c, QStringLiteral("EquipmentY1"), 1, 12);
    family(c, QStringLiteral("EquipmentY2"), 1, 12);
    family(c, QStringLiteral("EquipmentY3"), 1, 12);
    family(c, QStringLiteral("EquipmentYAverage"), 1, 12);
    c << "LoadScheduleLoadCount" << "LoadScheduleCreep1Count" << "LoadScheduleCreep2Count"
      << "LoadScheduleAlignmentLoad" << "LoadScheduleSource" << "LoadScheduleName" << "LoadScheduleNoteA"
      << "LoadScheduleNoteB" << "LoadScheduleNoteC";
    // Increment 12 stands between 8 and 9, so the family is added in pieces: 1-8, 12, 9-11 and
    // 13-21, which is 8 + 1 + 3 + 9 = 21 columns with none twice.
    family(c, QStringLiteral("LoadScheduleLoadIncrement"), 1, 8);
    c << "LoadScheduleLoadIncrement12";
    family(c, QStringLiteral("LoadScheduleLoadIncrement"), 9, 11);
    family(c, QStringLiteral("LoadScheduleLoadIncrement"), 13, 21);
    family(c, QStringLiteral("LoadScheduleHoldTime"), 1, 21);
    family(c, QStringLiteral("LoadScheduleCreep1Time"), 1, 16);
    family(c, QStringLiteral("LoadScheduleCreep2Time"), 1, 16);
    c << "LoadScheduleAcceptCreep1TimeBeg" << "LoadScheduleAcceptCreep1TimeEnd" << "LoadScheduleAcceptCreep1"
      << "LoadScheduleAcceptCreep2TimeBeg" << "LoadScheduleAcceptCreep2TimeEnd" << "LoadScheduleAcceptCreep2"
      << "LoadScheduleAcceptElongation" << "MeasurementLoadFailurePressure";
    family(c, QStringLiteral("MeasurementLoad"), 1, 21);
    family(c, QStringLiteral("MeasurementCreep1"), 1, 16);
    family(c, QStringLiteral("MeasurementCreep2"), 1, 16);
    return c;
}

// Stored values of the clone's records, one column per field.
class CloneGridModel : public QAbstractTableModel {
public:
    // The field names are turned into indexes once, so that painting a cell needs no search by
    // name. Titles and fields must run in parallel, because a column number is used for both.
    CloneGridModel(const QStringList &fields, const QStringList &titles, QObject *parent)
        : QAbstractTableModel(parent), titles_(titles)
    {
        const Schema &s = testRecordSchema();
        for (const QString &f : fields)
            fields_.push_back(s.require(f));
    }
    // Does not take ownership; null empties the grid. A model reset makes the view forget its
    // current row without reporting a row change, so callers follow up with positionChanged(-1) to
    // restore it.
    void setClone(TableClone *clone)
    {
        beginResetModel();
        clone_ = clone;
        endResetModel();
    }
    // For the same clone with changed contents: the views read the row count and the cells anew.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // A valid parent means a cell, and cells have no children in a flat table; without a clone
    // there are no rows.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !clone_ ? 0 : clone_->recordCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(fields_.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !clone_ || !index.isValid())
            return {};
        // A grid row number is the record's number in the clone's order, so no mapping is needed
        // between the two.
        return clone_->storedRecord(index.row()).asString(fields_[static_cast<size_t>(index.column())]);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Horizontal)
            return titles_.value(section);
        // The row header carries the arrow of the current record; other rows get an empty string
        // rather than Qt's default row number.
        return clone_ && section == clone_->position() ? QStringLiteral("\u25B6") : QString();
    }
    // The former position is not kept, so all row headers are redrawn. With no rows, qMax turns
    // the last section from -1 into 0.
    void indicatorMoved() { emit headerDataChanged(Qt::Vertical, 0, qMax(0, rowCount() - 1)); }

private:
    std::vector<int> fields_;
    QStringList titles_;
    TableClone *clone_ = nullptr;
};

namespace {
// Both grids come from here because their fixed, equal row heights are what keeps their rows side
// by side.
QTableView *makeGrid(const char *name)
{
    auto *g = new QTableView;
    g->setObjectName(QString::fromLatin1(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab leave the grid; the arrow keys move in it.
    g->setTabKeyNavigation(false);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Scrolling by item makes the scroll bar's value a row number instead of a pixel offset, so
    // one grid's value can be handed to the other as it is.
    g->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The selected row stays marked when the grid loses focus.
    QPalette p = g->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    g->setPalette(p);
    return g;
}

QLabel *groupHeading(const QString &text)
{
    auto *l = new QLabel(text);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    return l;
}
} // namespace

TFormNavigatorAllRecords::TFormNavigatorAllRecords(TDataModuleDorvo &data, QWidget *parent)
    : QWidget(parent, Qt::Window), data_(data)
{
    setObjectName(QStringLiteral("FormNavigatorAllRecords"));
    setWindowTitle(QStringLiteral("Show All Records"));
    setMinimumSize(300, 200);
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Drag Columns to Desired Positions")), 0, 0, 1, 2);

    // The title ID occurs three times; the headings above the grid tell project, wall and test
    // apart.
    left_ = new CloneGridModel({"ProjectShortName", "ProjectID", "ProjectDescription", "WallID", "WallName", "TestID"},
                               {"Short Name", "ID", "Description", "ID", "Name", "ID"}, this);
    const QStringList right = rightColumns();
    right_ = new CloneGridModel(right, right, this);

    DBGridLeft = makeGrid("DBGridLeft");
    DBGridLeft->setModel(left_);
    DBGridLeft->setFocusPolicy(Qt::NoFocus);
    QPalette lp = DBGridLeft->palette();
    lp.setColor(QPalette::Base, inactiveCaptionGradient());
    DBGridLeft->setPalette(lp);
    // The stored project ID is ten digits: widen its column where the desktop font needs it.
    const int idWidth = qMax(71, DBGridLeft->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    // In the order of the left model's columns. The headings are sums of these: with an ID width
    // of 71, Project is 92 + 71 + 160 = 323 wide, Wall 76 + 120 = 196 and Test 50. A change to the
    // columns must be carried into those sums.
    const int widths[6] = {92, idWidth, 160, 76, 120, 50};
    for (int i = 0; i < 6; ++i)
        DBGridLeft->setColumnWidth(i, widths[i]);
    DBGridLeft->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int leftWidth = DBGridLeft->verticalHeader()->sizeHint().width() + 4;
    for (int w : widths)
        leftWidth += w;
    DBGridLeft->setFixedWidth(leftWidth + 24);

    auto *headings = new QWidget;
    auto *hl = new QHBoxLayout(headings);
    // The left margin skips the row header so that the Project heading starts above the first
    // column; the 24 at the right matches the extra width given to the grid.
    hl->setContentsMargins(DBGridLeft->verticalHeader()->sizeHint().width() + 2, 0, 24, 0);
    hl->setSpacing(0);
    QLabel *hp = groupHeading(QStringLiteral("Project"));
    hp->setFixedWidth(widths[0] + widths[1] + widths[2]);
    QLabel *hw = groupHeading(QStringLiteral("Wall"));
    hw->setFixedWidth(widths[3] + widths[4]);
    QLabel *ht = groupHeading(QStringLiteral("Test"));
    ht->setFixedWidth(widths[5]);
    hl->addWidget(hp);
    hl->addWidget(hw);
    hl->addWidget(ht);
    hl->addStretch(1);
    g->addWidget(headings, 1, 0);

    DBGridRight = makeGrid("DBGridRight");
    DBGridRight->setModel(right_);
    // Dragging changes the displayed order alone. The model's column numbers stay, so fields and
    // titles still match.
    DBGridRight->horizontalHeader()->setSectionsMovable(true);
    DBGridRight->verticalHeader()->hide();
    DBGridRight->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Wide enough for the field name in the title.
    const QFontMetrics hm(DBGridRight->horizontalHeader()->font());
    for (int i = 0; i < right.size(); ++i)
        DBGridRight->setColumnWidth(i, qMax(64, hm.horizontalAdvance(right[i]) + 18));

    // The two grids scroll as one: their rows must be the same height and their row
    // areas too, so the left one keeps free below it the height of the right one's
    // horizontal scroll bar.
    DBGridRight->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *leftColumn = new QWidget;
    auto *lc = new QVBoxLayout(leftColumn);
    lc->setContentsMargins(0, 0, 0, DBGridRight->horizontalScrollBar()->sizeHint().height());
    lc->addWidget(DBGridLeft);
    g->addWidget(leftColumn, 2, 0);
    g->addWidget(DBGridRight, 2, 1);
    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    g->addWidget(Label1, 3, 0, 1, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(2, 1);

    // One cursor: both grids show the same current row and scroll together.
    connect(DBGridLeft->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) { positionChanged(i.row()); });
    // Selection models exist once setModel() has run, so these connections have to come after it.
    connect(DBGridRight->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &i) { positionChanged(i.row()); });
    // The two connections form a ring, which ends by itself: setValue() emits nothing when the
    // value is already the same.
    connect(DBGridLeft->verticalScrollBar(), &QScrollBar::valueChanged, DBGridRight->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(DBGridRight->verticalScrollBar(), &QScrollBar::valueChanged, DBGridLeft->verticalScrollBar(),
            &QScrollBar::setValue);

    listener_ = data_.ClientDataSetDorvo.subscribe([this](const TableChange &c) { tableEvent(c.event); });
    resize(1100, 520);
}

// Events are stopped first, then the models are detached. The models are children of this widget
// and are deleted by the base class, after the member clone_ is already gone.
TFormNavigatorAllRecords::~TFormNavigatorAllRecords()
{
    listener_.reset();
    left_->setClone(nullptr);
    right_->setClone(nullptr);
}

// With no active table nothing changes, and a clone from an earlier call stays in place.
void TFormNavigatorAllRecords::refresh()
{
    const Table &t = data_.ClientDataSetDorvo;
    if (!t.active())
        return;
    left_->setClone(nullptr);
    right_->setClone(nullptr);
    // The assignment destroys the previous clone, which is why both models were detached just
    // before.
    clone_ = std::make_unique<TableClone>(t, kCloneOrder);
    const TestFields &f = testFields();
    // The main table's current record is found again by its values, since its row number there
    // says nothing about its place in the clone's order.
    clone_->locate({QStringLiteral("ProjectShortName"), QStringLiteral("WallID"), QStringLiteral("TestID")},
                   {t.asString(f.ProjectShortName), t.asString(f.WallID), t.asString(f.TestID)});
    left_->setClone(clone_.get());
    right_->setClone(clone_.get());
    // No new row is asked for: the grids are brought to where the clone stands.
    positionChanged(-1);
}

// The final call finds no clone, so it clears both selections and sets the count to 0.
void TFormNavigatorAllRecords::closeClone()
{
    left_->setClone(nullptr);
    right_->setClone(nullptr);
    clone_.reset();
    positionChanged(-1);
}

int TFormNavigatorAllRecords::position() const
{
    return clone_ ? clone_->position() : -1;
}

int TFormNavigatorAllRecords::recordCount() const
{
    return clone_ ? clone_->recordCount() : 0;
}

// Takes the same path as a click: the selection change calls positionChanged(), which moves the
// clone and the left grid. The view ignores a row outside its range.
void TFormNavigatorAllRecords::setPosition(int row)
{
    DBGridRight->selectRow(row);
}

// A row of 0 or more moves the clone; -1 leaves it and brings only the grids into line. Setting a
// grid's current index reports a row change that leads back here, and syncing_ ends that at once.
// A click on row 7 at the left moves the clone to 7, then both grids to 7, and the right grid's
// report is dropped.
void TFormNavigatorAllRecords::positionChanged(int row)
{
    if (syncing_)
        return;
    syncing_ = true;
    if (clone_ && row >= 0)
        clone_->setPosition(row);
    // Read back from the clone instead of taken from the argument, which may be -1.
    const int cur = position();
    for (QTableView *g : {DBGridLeft, DBGridRight}) {
        if (cur >= 0 && cur < g->model()->rowCount()) {
            // Each grid keeps its own column. Going to column 0 would scroll the wide right grid
            // back to its start at every change of row.
            const int col = g->currentIndex().isValid() ? g->currentIndex().column() : 0;
            g->selectionModel()->setCurrentIndex(g->model()->index(cur, col),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            g->selectionModel()->clear();
        }
    }
    // The left grid alone needs this, as the right one hides its row headers.
    left_->indicatorMoved();
    syncing_ = false;
    Label1->setText(QStringLiteral("Record Count: ") + QString::number(recordCount()));
}

// Scrolling the main table does not concern this window, whose cursor is its own. Without a clone
// there is nothing to bring up to date.
void TFormNavigatorAllRecords::tableEvent(TableEvent e)
{
    if (!clone_ || e == TableEvent::AfterScroll || e == TableEvent::AfterEdit)
        return;
    // Events in this state are dropped, not stored. The next one that passes rereads everything,
    // so it also brings in what changed meanwhile.
    if (data_.ClientDataSetDorvo.controlsDisabled())
        return;
    // Posted changes show at once; the clone keeps its record.
    resetModels();
}

// The caller must have checked that a clone exists. The clone is refreshed before the models, so
// that the views read the new row count, and the last call restores the selection lost in the
// reset.
void TFormNavigatorAllRecords::resetModels()
{
    clone_->refresh();
    left_->reset();
    right_->reset();
    positionChanged(-1);
}

// Closing gives up the clone, so each showing builds a new one at the main table's current record.
void TFormNavigatorAllRecords::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    refresh();
}

// A closed window holds no clone, so table events cost it nothing until it is shown again.
void TFormNavigatorAllRecords::closeEvent(QCloseEvent *e)
{
    closeClone();
    QWidget::closeEvent(e);
}

} // namespace Dorvo
