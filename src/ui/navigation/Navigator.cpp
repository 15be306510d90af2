/*
 * Builds the navigator window: project and wall selectors with their details, and a grid of tests,
 * all following the current record of one shared table. Changes in the table arrive through the
 * subscription, which redraws one row or resets the grid model and then refreshes the labels and
 * selection. User actions go the other way: a combo choice goes through the lists object, a grid
 * row moves the table's cursor, and a dragged heading re-sorts the table. The same three section
 * panels serve both views, moved between the normal layout and the tab pages.
 */
#include "ui/navigation/Navigator.h"
#include "model/DataDorvo.h"
#include "model/NavigatorLists.h"
#include "model/TestRecord.h"
#include "storage/DataFile.h"
#include "ui/commands/Keyboard.h"
#include "ui/commands/Shell.h"
#include "ui/navigation/ResultColours.h"

#include <QAbstractTableModel>
#include <algorithm>
#include <QActionGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace Dorvo {

QColor inactiveCaptionGradient()
{
    // The desktop colour of an inactive title bar's gradient; Qt has no role for it.
    return QColor(215, 228, 242);
}

namespace {

// One grid column. The position in gridColumns is the logical column number used by the model, the
// delegate and the width fitting, so it stays the same when the user drags a heading.
struct GridColumn {
    QString field;
    QString title;
    int width; // 0: default
    Qt::Alignment alignment;
    // True when the cell takes its colours from its own text through resultCellColours.
    bool result;
};

const std::vector<GridColumn> &gridColumns()
{
    // Built on the first call, because the pullout title is read from the test record schema;
    // later calls return the same vector.
    static const std::vector<GridColumn> cols = [] {
        const Schema &s = testRecordSchema();
        auto label = [&](const char *f) { return s.field(s.require(QString::fromLatin1(f))).label; };
        return std::vector<GridColumn>{
            {"TestID", "ID", 46, Qt::AlignCenter, false},
            {"TestSubject", "Subject", 0, Qt::AlignLeft | Qt::AlignVCenter, false},
            {"TestType", "Type", 70, Qt::AlignLeft | Qt::AlignVCenter, false},
            {"Calculated-SummaryPulloutResult", label("Calculated-SummaryPulloutResult"), 57, Qt::AlignCenter, true},
            {"Calculated-SummaryCreepResult", "Creep", 57, Qt::AlignCenter, true},
            {"Calculated-SummaryElongationResult", "Elongation", 57, Qt::AlignCenter, true},
            {"Calculated-SummaryConclusion", "Summary", 57, Qt::AlignCenter, true},
        };
    }();
    return cols;
}

// The longest texts a column's cells show: result words, subjects, types, a test ID.
QStringList cellTexts(const GridColumn &c)
{
    if (c.result)
        return {QStringLiteral("OK"), QStringLiteral("NG"), QStringLiteral("WARNING")};
    if (c.field == QLatin1String("TestSubject"))
        return {QStringLiteral("Soil Nail"), QStringLiteral("Ground Anchor")};
    if (c.field == QLatin1String("TestType"))
        return {QStringLiteral("Performance"), QStringLiteral("Proof"), QStringLiteral("Verification")};
    // Reached by the ID column alone, since the result, subject and type columns have returned
    // above.
    return {QStringLiteral("W_888")};
}

} // namespace

// The wall's tests as the grid shows them: one row per visible record of the test table.
class TestGridModel : public QAbstractTableModel {
public:
    explicit TestGridModel(Table &table, QObject *parent) : QAbstractTableModel(parent), table_(table)
    {
        // Looks up each field index once, in the order of gridColumns, so that one column number
        // serves both fields_ and gridColumns in data.
        for (const GridColumn &c : gridColumns())
            fields_.push_back(table.fieldIndex(c.field));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A cell has no child rows, so a valid parent gives 0, and a closed table shows an empty
        // grid.
        return parent.isValid() || !table_.active() ? 0 : table_.recordCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(fields_.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The row is checked against the table's present count, because a view can still hold an
        // index from before records were removed.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const GridColumn &col = gridColumns()[static_cast<size_t>(index.column())];
        switch (role) {
        case Qt::DisplayRole:
            return table_.visibleRecord(index.row()).asString(fields_[static_cast<size_t>(index.column())]);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(col.alignment);
        case Qt::BackgroundRole:
        case Qt::ForegroundRole: {
            // Colours come from the text the cell displays, so a changed result changes its
            // colours as soon as the cell is redrawn.
            const QString text =
                table_.visibleRecord(index.row()).asString(fields_[static_cast<size_t>(index.column())]);
            return cellColour(col, text, role == Qt::BackgroundRole);
        }
        default:
            return {};
        }
    }

    static QColor cellColour(const GridColumn &col, const QString &text, bool background)
    {
        // Result columns are decided first, then the tinted subject and type; what is left, the ID
        // column, is black on white.
        if (col.result) {
            const ResultCellColours pair = resultCellColours(text);
            return background ? pair.background : pair.text;
        }
        if (col.field == QLatin1String("TestSubject") || col.field == QLatin1String("TestType"))
            return background ? inactiveCaptionGradient() : QColor(Qt::black);
        return background ? QColor(Qt::white) : QColor(Qt::black);
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Horizontal)
            return section >= 0 && section < static_cast<int>(gridColumns().size()) ? QVariant(gridColumns()[static_cast<size_t>(section)].title) : QVariant();
        // Row indicator.
        return section == table_.recNo() - 1 ? QStringLiteral("\u25B6") : QString();
    }

    // Tells the views to read everything again. A reset also drops the view's current cell and
    // selection, so callers run refreshRecord afterwards to restore them.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Redraws all row headings, because the row that held the marker before is not remembered. The
    // qMax keeps the last section at 0 when there are no rows.
    void indicatorMoved() { emit headerDataChanged(Qt::Vertical, 0, qMax(0, rowCount() - 1)); }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

private:
    Table &table_;
    std::vector<int> fields_;
};

namespace {
// The result, subject and type cells keep their colours on the selected row too;
// the row indicator shows which test is current.
class TestGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        // Column 0 alone keeps the selection highlight. The index holds the logical column, so the
        // ID cells stay highlighted wherever their column is dragged.
        if (index.column() > 0)
            o.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, o, index);
    }
};

QLabel *valueLabel(Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel;
    l->setTextFormat(Qt::PlainText); // names and descriptions from the file show as typed
    l->setAlignment(a);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumHeight(22);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QLabel *heading(const QString &text)
{
    auto *l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    // Scales the font's own size, so a 10 point font gives an 11.5 point heading.
    f.setPointSizeF(f.pointSizeF() * 1.15);
    l->setFont(f);
    return l;
}

QToolButton *dotsButton(const QString &hint, const char *name)
{
    auto *b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("\u00B7\u00B7\u00B7"));
    b->setToolTip(hint);
    // A screen reader says what the three dots open.
    b->setAccessibleName(hint + QStringLiteral(": New, Edit, Delete"));
    enterPressesButtons(b);
    b->setFixedSize(32, 24);
    return b;
}
} // namespace

// The order of construction matters: the sections create the widgets and the grid model, the menus
// attach to those widgets, and the table listener uses the model and labels. normalView comes last
// because it checks a menu item and moves the finished panels.
TFormNavigator::TFormNavigator(TDataModuleDorvo &data, DataFile &file, Shell &shell)
    : data_(data), table_(data.ClientDataSetDorvo), lists_(file.navigator()), shell_(shell)
{
    setObjectName(QStringLiteral("FormNavigator"));
    setWindowTitle(QStringLiteral("ID"));
    PanelNavigator = new QWidget(this);
    PanelNavigator->setObjectName(QStringLiteral("PanelNavigator"));
    PanelNavigator->setAutoFillBackground(true);
    normalLayout_ = new QVBoxLayout(PanelNavigator);
    normalLayout_->setContentsMargins(14, 14, 14, 14);
    normalLayout_->setSpacing(14);
    PanelNavigatorProject = buildProjectSection();
    PanelNavigatorWall = buildWallSection();
    PanelNavigatorTest = buildTestSection();
    normalLayout_->addWidget(PanelNavigatorProject);
    normalLayout_->addWidget(PanelNavigatorWall);
    normalLayout_->addWidget(PanelNavigatorTest);

    PageControlNavigator = new QTabWidget;
    PageControlNavigator->setObjectName(QStringLiteral("PageControlNavigator"));
    // The pages stand in the order Project, Wall, Test, which compactView and dataCommand rely on
    // when they address them by number. They start with just a stretch, which keeps a section
    // inserted above it at the top.
    for (const char *page : {"Project", "Wall", "Test"}) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(14, 14, 14, 14);
        l->addStretch(1);
        PageControlNavigator->addTab(w, QString::fromLatin1(page));
    }
    normalLayout_->addWidget(PageControlNavigator);
    PageControlNavigator->hide();
    normalLayout_->addStretch(1);
    setCentralWidget(PanelNavigator);

    buildMenus();
    listener_ = table_.subscribe([this](const TableChange &c) {
        // A post of one field of the current record that neither orders nor selects the
        // records leaves every row in its place: only that row is drawn again.
        if (c.event == TableEvent::AfterPost && c.field >= 0 && !table_.controlsDisabled() && c.row == table_.bookmark() &&
            !placesRecords(c.field)) {
            model_->rowChanged(table_.recNo() - 1);
            refreshRecord();
            return;
        }
        tableEvent(c.event);
    });
    // The activated signal comes from a user's choice and not from setCurrentIndex, so filling the
    // combos from code does not run these handlers.
    connect(ComboBoxProject, &QComboBox::activated, this, [this] { shell_.guard([this] { ComboBoxProjectChange(); }); });
    connect(ComboBoxWall, &QComboBox::activated, this, [this] { shell_.guard([this] { ComboBoxWallChange(); }); });
    normalView();
}

TFormNavigator::~TFormNavigator()
{
    // Ends the subscription while the model and labels that its callback uses still exist; the
    // callback holds a plain this pointer.
    listener_.reset();
}

QWidget *TFormNavigator::buildProjectSection()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("PanelNavigatorProject"));
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    ComboBoxProject = new QComboBox;
    ComboBoxProject->setObjectName(QStringLiteral("ComboBoxProject"));
    ComboBoxProject->setToolTip(QStringLiteral("Select Project Contract Number"));
    ComboBoxProject->setMinimumWidth(140);
    ComboBoxProject->setContextMenuPolicy(Qt::CustomContextMenu);
    ButtonProject = dotsButton(QStringLiteral("Project"), "ButtonProject");
    LabelProjectID = valueLabel();
    LabelProjectID->setObjectName(QStringLiteral("DBTextProjectID"));
    LabelProjectDescription = valueLabel();
    LabelProjectDescription->setObjectName(QStringLiteral("DBTextProjectDescription"));
    LabelProjectDescription->setWordWrap(true);
    g->addWidget(heading(QStringLiteral("Project")), 0, 0);
    g->addWidget(ComboBoxProject, 0, 1);
    g->addWidget(ButtonProject, 0, 2);
    g->addWidget(LabelProjectID, 0, 3);
    g->addWidget(LabelProjectDescription, 1, 1, 1, 3);
    g->setColumnStretch(3, 1);
    return w;
}

QWidget *TFormNavigator::buildWallSection()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("PanelNavigatorWall"));
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    ComboBoxWall = new QComboBox;
    ComboBoxWall->setObjectName(QStringLiteral("ComboBoxWall"));
    ComboBoxWall->setToolTip(QStringLiteral("Select Wall ID"));
    ComboBoxWall->setMinimumWidth(140);
    ComboBoxWall->setContextMenuPolicy(Qt::CustomContextMenu);
    ButtonWall = dotsButton(QStringLiteral("Wall"), "ButtonWall");
    LabelWallName = valueLabel();
    LabelWallName->setObjectName(QStringLiteral("DBTextWallName"));
    LabelWallPostMile = valueLabel();
    LabelWallPostMile->setObjectName(QStringLiteral("DBTextWallPostMile"));
    g->addWidget(heading(QStringLiteral("Wall")), 0, 0);
    g->addWidget(ComboBoxWall, 0, 1);
    g->addWidget(ButtonWall, 0, 2);
    g->addWidget(LabelWallPostMile, 0, 3);
    g->addWidget(LabelWallName, 1, 1, 1, 3);

    GroupBoxWallData = new QGroupBox;
    GroupBoxWallData->setObjectName(QStringLiteral("GroupBoxWallData"));
    auto *d = new QGridLayout(GroupBoxWallData);
    const char *cols[] = {"Northing:", "Easting:", "Latitude:", "Longitude:"};
    const char *units[] = {"feet", "feet", "degs", "degs"};
    for (int c = 0; c < 4; ++c) {
        auto *h = new QLabel(QString::fromLatin1(cols[c]));
        d->addWidget(h, 0, c + 1, Qt::AlignRight);
        d->addWidget(new QLabel(QString::fromLatin1(units[c])), 3, c + 1, Qt::AlignRight);
    }
    d->addWidget(new QLabel(QStringLiteral("Beg RW")), 1, 0);
    d->addWidget(new QLabel(QStringLiteral("End RW")), 2, 0);
    // The first four labels fill the Beg RW row and the next four the End RW row. Index 5 lands in
    // grid row 1 + 5 / 4 = 2 and column 1 + 5 % 4 = 2, which is the end easting. refreshRecord
    // lists its fields in this same order.
    for (int i = 0; i < 8; ++i) {
        wallData_[static_cast<size_t>(i)] = valueLabel(Qt::AlignRight | Qt::AlignVCenter);
        wallData_[static_cast<size_t>(i)]->setMinimumWidth(90);
        d->addWidget(wallData_[static_cast<size_t>(i)], 1 + i / 4, 1 + i % 4);
    }
    g->addWidget(GroupBoxWallData, 2, 0, 1, 4);
    g->setColumnStretch(3, 1);
    return w;
}

QWidget *TFormNavigator::buildTestSection()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("PanelNavigatorTest"));
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    ButtonTest = dotsButton(QStringLiteral("Test"), "ButtonTest");
    DBGridTest = new QTableView;
    DBGridTest->setObjectName(QStringLiteral("DBGridTest"));
    model_ = new TestGridModel(table_, this);
    DBGridTest->setModel(model_);
    DBGridTest->setItemDelegate(new TestGridDelegate(DBGridTest));
    QFont gridFont = DBGridTest->font();
    gridFont.setPointSize(8);
    DBGridTest->setFont(gridFont);
    DBGridTest->horizontalHeader()->setFont(gridFont);
    DBGridTest->setToolTip(QStringLiteral("Drag Columns to Sort"));
    DBGridTest->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab leave the grid; the arrow keys move between its rows.
    DBGridTest->setTabKeyNavigation(false);
    DBGridTest->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridTest->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridTest->setShowGrid(true);
    DBGridTest->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGridTest->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGridTest->verticalHeader()->setDefaultSectionSize(22);
    DBGridTest->verticalHeader()->setMinimumWidth(16);
    QHeaderView *h = DBGridTest->horizontalHeader();
    h->setSectionsMovable(true);
    h->setHighlightSections(false);
    // Needs the model and the grid font in place, since widths are measured from the headings and
    // in that font.
    fitGridColumns();
    // The basis for the grid's minimum height in both views: 240 - 30 = 210 in the normal view and
    // 240 / 2 - 30 = 90 in the compact one.
    testSectionHeight_ = 240;
    DBGridTest->setMinimumHeight(testSectionHeight_ - 30);
    connect(h, &QHeaderView::sectionMoved, this, [this] { shell_.guard([this] { workingOrder(); }); });
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would stay on the old one.
    connect(DBGridTest->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { shell_.guard([this, cur] { gridRowChanged(cur.row()); }); });
    g->addWidget(heading(QStringLiteral("Test")), 0, 0);
    g->addWidget(ButtonTest, 0, 1, Qt::AlignLeft);
    g->addWidget(DBGridTest, 1, 0, 1, 3);
    g->setColumnStretch(2, 1);
    return w;
}

void TFormNavigator::fitGridColumns()
{
    // The design widths hold where the font allows; a column widens just enough for its
    // title and for every word its cells can show ("Elongation", "WARNING", "Performance").
    const QFontMetrics fm(DBGridTest->font());
    // Room on both sides of the text plus 2 pixels: a style margin of 2 gives 2 * (2 + 1) + 2 = 8.
    const int padding = 2 * (DBGridTest->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, DBGridTest) + 1) + 2;
    const QHeaderView *h = DBGridTest->horizontalHeader();
    const auto &cols = gridColumns();
    for (size_t i = 0; i < cols.size(); ++i) {
        const int section = static_cast<int>(i);
        // Starts from the larger of the design width and the heading's own size hint, so Subject
        // with width 0 begins at its heading and then grows to fit "Ground Anchor".
        int width = qMax(cols[i].width, h->sectionSizeHint(section));
        for (const QString &text : cellTexts(cols[i]))
            width = qMax(width, fm.horizontalAdvance(text) + padding);
        DBGridTest->setColumnWidth(section, width);
    }
}

// Gives the size that shows the sections in full. The compact view uses the panel's own hint. The
// normal view adds up the three section heights and takes the widest section, counting a section
// even while it is switched off.
QSize TFormNavigator::standardSize() const
{
    // isHidden reports the explicit hide, so the test also works before the window has been shown,
    // when isVisible would be false in both views.
    if (!PageControlNavigator->isHidden())
        return PanelNavigator->sizeHint();
    const QMargins m = normalLayout_->contentsMargins();
    // Margins and the two gaps between three sections: 14 + 14 + 2 * 14 = 56 pixels of height
    // before any section is added.
    QSize size(0, m.top() + m.bottom() + 2 * normalLayout_->spacing());
    for (const QWidget *section : {PanelNavigatorProject, PanelNavigatorWall, PanelNavigatorTest}) {
        const QSize hint = section->sizeHint();
        size.setWidth(qMax(size.width(), hint.width()));
        size.rheight() += hint.height();
    }
    size.rwidth() += m.left() + m.right();
    return size;
}

void TFormNavigator::buildMenus()
{
    MenuView = menuBar()->addMenu(QStringLiteral("&View"));
    auto *group = new QActionGroup(this);
    MenuItemViewNormal = MenuView->addAction(QStringLiteral("&Normal"));
    MenuItemViewCompact = MenuView->addAction(QStringLiteral("&Compact"));
    // The action group is exclusive by default, so checking one view unchecks the other.
    for (QAction *a : {MenuItemViewNormal, MenuItemViewCompact}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    connect(MenuItemViewNormal, &QAction::triggered, this, [this] { normalView(); });
    connect(MenuItemViewCompact, &QAction::triggered, this, [this] { compactView(); });

    // The items run through the shell, as the main window's Data menu does.
    MenuData = menuBar()->addMenu(QStringLiteral("&Data"));
    buildMenu(MenuData, dataSubmenuEntries(), shell_);
    // The submenus are taken from the menu just built, so dataSubmenuEntries has to supply an
    // entry with a submenu for each of the three kinds.
    MenuDataProject = findActions(MenuData, ActionId::DataProject).value(0)->menu();
    MenuDataWall = findActions(MenuData, ActionId::DataWall).value(0)->menu();
    MenuDataTest = findActions(MenuData, ActionId::DataTest).value(0)->menu();
    PopupMenuDataProject = new QMenu(this);
    PopupMenuDataWall = new QMenu(this);
    PopupMenuDataTest = new QMenu(this);
    buildMenu(PopupMenuDataProject, dataMenuEntries(RecordKind::Project), shell_);
    buildMenu(PopupMenuDataWall, dataMenuEntries(RecordKind::Wall), shell_);
    buildMenu(PopupMenuDataTest, dataMenuEntries(RecordKind::Test), shell_);
    PopupMenuDataProject->setObjectName(QStringLiteral("PopupMenuDataProject"));
    PopupMenuDataWall->setObjectName(QStringLiteral("PopupMenuDataWall"));
    PopupMenuDataTest->setObjectName(QStringLiteral("PopupMenuDataTest"));

    connect(ButtonProject, &QToolButton::clicked, this, [this] { popupAt(ButtonProject, PopupMenuDataProject); });
    connect(ButtonWall, &QToolButton::clicked, this, [this] { popupAt(ButtonWall, PopupMenuDataWall); });
    connect(ButtonTest, &QToolButton::clicked, this, [this] { popupAt(ButtonTest, PopupMenuDataTest); });
    auto context = [this](QWidget *w, QMenu *m) {
        // The widget and menu are captured by value, because the parameters of the outer lambda
        // are gone by the time a menu is requested.
        connect(w, &QWidget::customContextMenuRequested, this, [w, m](const QPoint &p) {
            if (!m->isEmpty())
                m->popup(w->mapToGlobal(p));
        });
    };
    context(ComboBoxProject, PopupMenuDataProject);
    context(ComboBoxWall, PopupMenuDataWall);
    context(DBGridTest, PopupMenuDataTest);
}

// Runs a New, Edit or Delete command through dialogRunner_ and, in the compact view, turns to the
// page it concerns. Once the runner returns, it may turn one page further to the next level that
// still has to be filled in.
void TFormNavigator::dataCommand(RecordKind kind, RecordVerb verb)
{
    // The compact view's pages follow the record kind: Project, Wall, Test.
    const bool compact = PageControlNavigator->isVisible() || MenuItemViewCompact->isChecked();
    if (compact && kind != RecordKind::Project)
        PageControlNavigator->setCurrentIndex(static_cast<int>(kind));
    // Without a runner the command does no more than turn the page.
    if (!dialogRunner_)
        return;
    // Both arrays are indexed by the enum values, so their order must match RecordVerb and
    // RecordKind. The runner receives the joined text, such as "Edit Wall".
    static const char *const verbs[3] = {"New ", "Edit ", "Delete "};
    static const char *const nouns[3] = {"Project", "Wall", "Test"};
    dialogRunner_(QLatin1String(verbs[static_cast<int>(verb)]) + QLatin1String(nouns[static_cast<int>(kind)]));
    // A project left without walls leads on to the Wall page, and a wall whose current record has
    // an empty TestID leads on to the Test page.
    if (compact && kind == RecordKind::Project && ComboBoxWall->count() == 0)
        PageControlNavigator->setCurrentIndex(static_cast<int>(RecordKind::Wall));
    if (compact && kind == RecordKind::Wall && table_.active() && table_.asString(testFields().TestID).isEmpty())
        PageControlNavigator->setCurrentIndex(static_cast<int>(RecordKind::Test));
}

void TFormNavigator::createCopiesCommand()
{
    if (duplicateRunner_)
        duplicateRunner_();
}

void TFormNavigator::popupAt(QToolButton *button, QMenu *menu)
{
    menu->popup(button->mapToGlobal(button->rect().bottomRight()));
}

void TFormNavigator::fillCombo(QComboBox *combo, const QStringList &items, int index)
{
    // Signals are blocked because clearing and refilling pass through other indexes: adding items
    // to an empty combo selects the first one before the wanted index is set.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(items.isEmpty() ? -1 : index);
}

void TFormNavigator::listsChanged()
{
    fillCombo(ComboBoxProject, lists_.projects(), lists_.projectIndex());
    fillCombo(ComboBoxWall, lists_.walls(), lists_.wallIndex());
}

// Passes the chosen project to the lists and then lets projectChange act on it. The wall combo is
// refilled afterwards because its entries depend on the project; the project combo keeps its
// items. An empty or closed table has nothing to select, so the choice is ignored.
void TFormNavigator::ComboBoxProjectChange()
{
    if (!table_.active() || table_.isEmpty())
        return;
    lists_.selectProject(ComboBoxProject->currentText());
    lists_.projectChange();
    fillCombo(ComboBoxWall, lists_.walls(), lists_.wallIndex());
    shell_.refresh();
}

void TFormNavigator::ComboBoxWallChange()
{
    if (!table_.active() || table_.isEmpty())
        return;
    lists_.selectWall(ComboBoxWall->currentText());
    lists_.wallChange();
    shell_.refresh();
}

// Tells whether a change to this field could move a record in the order or in or out of the
// filter. The listener then resets the whole grid instead of redrawing one row.
bool TFormNavigator::placesRecords(int field) const
{
    const std::vector<int> order = table_.parseFieldList(table_.indexFieldNames());
    // The filter is searched as plain text, so a field whose name is part of a longer name there
    // counts too; that costs a full reset and nothing more.
    return std::find(order.begin(), order.end(), field) != order.end() ||
           table_.filter().contains(table_.schema().field(field).name);
}

void TFormNavigator::tableEvent(TableEvent e)
{
    if (e == TableEvent::AfterEdit)
        return;
    // Moving the cursor leaves the rows as they are, so the marker, labels and selection are
    // updated without a model reset, which keeps scrolling through records cheap.
    if (e == TableEvent::AfterScroll) {
        if (!table_.controlsDisabled()) {
            model_->indicatorMoved();
            refreshRecord();
        }
        return;
    }
    // Bulk updates refresh once, when notifications resume (DataChanged).
    if (table_.controlsDisabled())
        return;
    // The reset comes first: refreshRecord checks its row against the model and sets the
    // selection, which a later reset would drop again.
    model_->reset();
    refreshRecord();
}

void TFormNavigator::gridRowChanged(int row)
{
    // syncing_ marks a selection made by refreshRecord, which must not move the table in turn. A
    // row of -1 means the grid has lost its current cell.
    if (syncing_ || row < 0 || !table_.active())
        return;
    // Skips the move when the table already stands there; moveTo takes a row counted from 0, while
    // recNo counts from 1.
    if (row != table_.recNo() - 1)
        table_.moveTo(row);
}

// Copies the current record into the labels and moves the grid selection to it. With no current
// record each label becomes empty and the selection is cleared, so nothing of the previous record
// stays on screen.
void TFormNavigator::refreshRecord()
{
    const TestFields &t = testFields();
    const bool has = table_.active() && table_.hasCurrent();
    auto text = [&](int f) { return has ? data_.displayText(f) : QString(); };
    LabelProjectID->setText(text(t.ProjectID));
    LabelProjectDescription->setText(text(t.ProjectDescription));
    LabelWallName->setText(text(t.WallName));
    LabelWallPostMile->setText(text(t.WallPostMile));
    const int wallFields[8] = {t.WallBegNorthing, t.WallBegEasting, t.WallBegLatitude, t.WallBegLongitude,
                               t.WallEndNorthing, t.WallEndEasting, t.WallEndLatitude, t.WallEndLongitude};
    for (int i = 0; i < 8; ++i)
        wallData_[static_cast<size_t>(i)]->setText(text(wallFields[i]));
    // Keep the grid's selection on the table's current record.
    syncing_ = true;
    const int row = has ? table_.recNo() - 1 : -1;
    if (row >= 0 && row < model_->rowCount()) {
        // Keeps the column the user was in, so the keyboard position does not jump to the left on
        // each refresh. The flags select the whole row and drop the earlier one.
        DBGridTest->selectionModel()->setCurrentIndex(
            model_->index(row, DBGridTest->currentIndex().isValid() ? DBGridTest->currentIndex().column() : 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        DBGridTest->selectionModel()->clear();
    }
    syncing_ = false;
    DBGridTest->viewport()->update();
}

void TFormNavigator::setSectionsVisible(bool project, bool wall, bool test)
{
    // Remembered so that normalView and compactView can apply the same choice again after moving
    // the panels.
    sectionsShown_ = {project, wall, test};
    PanelNavigatorProject->setVisible(project);
    PanelNavigatorWall->setVisible(wall);
    PanelNavigatorTest->setVisible(test);
}

// Lists the sort fields from left to right as shown, leaving out calculated ones. Dragging Type in
// front of ID gives TestType, TestID, TestSubject, wherever the calculated result columns stand.
QStringList TFormNavigator::workingOrderColumns() const
{
    QStringList out;
    const QHeaderView *h = DBGridTest->horizontalHeader();
    const Schema &s = table_.schema();
    for (int v = 0; v < h->count(); ++v) {
        const QString &f = gridColumns()[static_cast<size_t>(h->logicalIndex(v))].field;
        if (!s.field(s.require(f)).calculated)
            out << f;
    }
    return out;
}

void TFormNavigator::workingOrder()
{
    // Sent before the check for records, so that listeners learn the new order even when there is
    // nothing to sort.
    emit workingOrderChanged(workingOrderColumns());
    if (!table_.active() || table_.rowCountAll() == 0)
        return;
    table_.sortByColumns(workingOrderColumns());
    model_->reset();
    refreshRecord();
}

void TFormNavigator::setReadOnly(bool on)
{
    readOnly_ = on;
    MenuData->menuAction()->setVisible(!on);
    ButtonProject->setVisible(!on);
    ButtonWall->setVisible(!on);
    ButtonTest->setVisible(!on);
}

void TFormNavigator::normalView()
{
    // Checking the item from code does not emit triggered, so this does not call normalView again.
    MenuItemViewNormal->setChecked(true);
    PageControlNavigator->hide();
    // Inserting a panel into this layout takes it off its tab page. Positions 0 to 2 put the
    // sections above the hidden tab widget and the stretch.
    normalLayout_->insertWidget(0, PanelNavigatorProject);
    normalLayout_->insertWidget(1, PanelNavigatorWall);
    normalLayout_->insertWidget(2, PanelNavigatorTest);
    DBGridTest->setMinimumHeight(testSectionHeight_ - 30);
    // A moved widget is hidden until shown again.
    setSectionsVisible(sectionsShown_[0], sectionsShown_[1], sectionsShown_[2]);
}

void TFormNavigator::compactView()
{
    MenuItemViewCompact->setChecked(true);
    QWidget *sections[3] = {PanelNavigatorProject, PanelNavigatorWall, PanelNavigatorTest};
    // Each panel goes to the page of its own number, above the stretch; the layout makes the page
    // its new parent.
    for (int i = 0; i < 3; ++i)
        static_cast<QVBoxLayout *>(PageControlNavigator->widget(i)->layout())->insertWidget(0, sections[i]);
    DBGridTest->setMinimumHeight(testSectionHeight_ / 2 - 30);
    PageControlNavigator->setCurrentIndex(0);
    PageControlNavigator->show();
    // The panels have changed parent and need showing again; a section that was switched off stays
    // hidden on its page.
    setSectionsVisible(sectionsShown_[0], sectionsShown_[1], sectionsShown_[2]);
}

} // namespace Dorvo
