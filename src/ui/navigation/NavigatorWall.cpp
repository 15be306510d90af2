/*
 * Collects and applies the data for creating, changing or deleting one wall. prepare picks the
 * mode from the caption, checks that the table allows it, and fills either the entry panel or the
 * delete panel. On OK, createItem and changeItem run validate, which turns the controls into the
 * stored strings and numbers, and wallValues hands these to edits_. The old values kept by prepare
 * let changeItem tell whether anything differs, so prepare has to run before each showing. Each
 * successful action ends by reselecting the project and wall in the navigator.
 */
#include "ui/navigation/NavigatorWall.h"
#include "libraries/Counties.h"
#include "libraries/Routes.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/NavigatorLists.h"
#include "model/TestRecord.h"
#include "storage/DataFile.h"
#include "storage/Prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

// A post mile with the pattern "000.00" fills the 15 characters of the field; a
// larger number would be cut off when stored.
constexpr double kPostMileLimit = 999.995;

// Plain text format shows the caption literally, so Qt does not try to read it as rich text.
QLabel *rightLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
} // namespace

// Builds both panels once; prepare later shows one of them and fills it. The controls are created
// without a parent and get one when their layout is installed on PanelNewEdit, which then owns
// them.
TFormNavigatorWall::TFormNavigatorWall(TDataModuleDorvo &data, DataFile &file, Prompter &prompter,
                                       const RoutesTable &routes, const TCounties &counties,
                                       NavigatorDialogHooks hooks, QWidget *parent)
    : TNavigatorModeDialog(data, file, prompter, std::move(hooks), parent), routes_(routes), counties_(counties)
{
    setObjectName(QStringLiteral("FormNavigatorWall"));


    auto combo = [](const char *name, const QString &hint) {
        auto *c = new QComboBox;
        c->setObjectName(QLatin1String(name));
        c->setToolTip(hint);
        enterMovesOn(c);
        return c;
    };
    ComboBoxCounty = combo("ComboBoxCounty", QStringLiteral("County"));
    ComboBoxCounty->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("WWW San Bernardino")) + 40);
    ComboBoxRoute = combo("ComboBoxRoute", QStringLiteral("Route"));
    ComboBoxPostMile = combo("ComboBoxPostMile", QStringLiteral("Post Mile"));
    // The first code is a single space, not an empty string. The code takes exactly one character
    // of the stored post mile, so a blank one must still hold its place, and findText can then
    // find it again when a wall is edited.
    ComboBoxPostMile->addItems({QStringLiteral(" "), QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("N"),
                                QStringLiteral("L")});

    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000000.00")) + 16;
    // Sets up an edit with its permitted keys, maximum length and hint. The key filter does not
    // cover every way text can arrive, which is why validate checks the contents again.
    auto edit = [&](const char *name, TDialogEdit::Keys keys, int max, const QString &hint) {
        auto *e = new TDialogEdit(keys, max, hint);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    EditWallPostMile = edit("EditWallPostMile", TDialogEdit::Keys::Decimal, 11, QStringLiteral("Post Mile"));
    EditWallPostMile->setAlignment(Qt::AlignRight);
    EditWallPostMile->setPattern(QStringLiteral("000.00"));
    EditWallPostMile->setFixedWidth(numberWidth);
    LabelCounty = new QLabel;
    LabelCounty->setTextFormat(Qt::PlainText);
    LabelCounty->setObjectName(QStringLiteral("LabelCounty"));
    LabelCounty->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")));
    EditWallID = edit("EditWallID", TDialogEdit::Keys::Digits, 4, QStringLiteral("4 digit number"));
    EditWallID->setPattern(QStringLiteral("0000"));
    EditWallID->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    EditWallName = edit("EditWallName", TDialogEdit::Keys::Any, 40, QStringLiteral("Wall Name"));
    sizeToField(EditWallName, 40);
    EditWallBegNorthing = edit("EditWallBegNorthing", TDialogEdit::Keys::Decimal, 11, QStringLiteral("Northing of Beg RW"));
    EditWallBegEasting = edit("EditWallBegEasting", TDialogEdit::Keys::Decimal, 11, QStringLiteral("Easting of Beg RW"));
    EditWallEndNorthing = edit("EditWallEndNorthing", TDialogEdit::Keys::Decimal, 11, QStringLiteral("Northing of End RW"));
    EditWallEndEasting = edit("EditWallEndEasting", TDialogEdit::Keys::Decimal, 11, QStringLiteral("Easting of End RW"));
    // These four edits run in the order beginning northing, beginning easting, ending northing,
    // ending easting. setCoordinates, validate, changeItem and wallValues use the same order as
    // array indexes, so a change of order has to be made in all of them.
    for (TDialogEdit *e : {EditWallBegNorthing, EditWallBegEasting, EditWallEndNorthing, EditWallEndEasting}) {
        e->setAlignment(Qt::AlignRight);
        e->setPattern(QStringLiteral("0.00"));
        e->setFixedWidth(numberWidth);
    }

    auto *g = new QGridLayout(PanelNewEdit);
    g->setContentsMargins(14, 14, 14, 14);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(8);
    g->addWidget(rightLabel(QStringLiteral("County:")), 0, 0);
    g->addWidget(ComboBoxCounty, 0, 1, 1, 3);
    g->addWidget(rightLabel(QStringLiteral("Route:")), 1, 0);
    g->addWidget(ComboBoxRoute, 1, 1);
    g->addWidget(rightLabel(QStringLiteral("Begin Wall Post Mile:")), 2, 0);
    auto *pm = new QHBoxLayout;
    pm->setSpacing(8);
    pm->addWidget(ComboBoxPostMile);
    pm->addWidget(EditWallPostMile);
    pm->addStretch();
    g->addLayout(pm, 2, 1, 1, 3);
    g->addWidget(rightLabel(QStringLiteral("Wall ID:")), 3, 0);
    auto *id = new QHBoxLayout;
    id->setSpacing(4);
    id->addWidget(LabelCounty);
    id->addWidget(new QLabel(QStringLiteral("E-")));
    id->addWidget(EditWallID);
    id->addStretch();
    g->addLayout(id, 3, 1, 1, 3);
    g->addWidget(rightLabel(QStringLiteral("Name:")), 4, 0);
    g->addWidget(EditWallName, 4, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Northing:")), 5, 1);
    g->addWidget(new QLabel(QStringLiteral("Easting:")), 5, 2);
    g->addWidget(rightLabel(QStringLiteral("Beg RW:")), 6, 0);
    g->addWidget(EditWallBegNorthing, 6, 1);
    g->addWidget(EditWallBegEasting, 6, 2);
    g->addWidget(new QLabel(QStringLiteral("feet")), 6, 3);
    g->addWidget(rightLabel(QStringLiteral("End RW:")), 7, 0);
    g->addWidget(EditWallEndNorthing, 7, 1);
    g->addWidget(EditWallEndEasting, 7, 2);
    g->addWidget(new QLabel(QStringLiteral("feet")), 7, 3);
    g->setColumnStretch(3, 1);

    LabelDeleteWallID = namedLabel("LabelDeleteWallID");
    LabelDeleteWallName = namedLabel("LabelDeleteWallName");
    PanelDelete = deletePanel({LabelDeleteWallID, LabelDeleteWallName});
    layOutDialog(this, PanelNewEdit, PanelDelete, ButtonOK, ButtonCancel);

    // The handler reads the combo box itself, so the index sent with the signal is dropped.
    // prepare and fillCounties block this signal while they set the box and call the handler
    // themselves where it is needed.
    connect(ComboBoxCounty, &QComboBox::currentIndexChanged, this, [this] { ComboBoxCountyChange(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
}

// Lists each county of the routes table once, as the abbreviation, a space and the name. The
// abbreviation must be three characters long, because other methods get it back with left(3).
void TFormNavigatorWall::fillCounties()
{
    QStringList items;
    for (const RouteRow &r : routes_.rows()) {
        const QString item = r.countyAbbreviation + u' ' + r.countyName;
        if (!items.contains(item))
            items << item;
    }
    // Sorts without regard to case; items equal in that respect are ordered by an exact
    // comparison, so the result does not depend on the order of the table rows.
    std::sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    // Adding items to an empty combo box selects the first one, which would run
    // ComboBoxCountyChange for a county nobody chose. The signal stays blocked until the index is
    // back at -1.
    const QSignalBlocker block(ComboBoxCounty);
    ComboBoxCounty->clear();
    ComboBoxCounty->addItems(items);
    ComboBoxCounty->setCurrentIndex(-1);
}

// Shows coordinate i and keeps the same display text as its old value. changeItem compares display
// texts, so digits that the display format rounds away do not count as a change.
void TFormNavigatorWall::setCoordinates(int i, int field)
{
    TDialogEdit *edits[4] = {EditWallBegNorthing, EditWallBegEasting, EditWallEndNorthing, EditWallEndEasting};
    oldCoordinates_[static_cast<size_t>(i)] = data_.displayText(field);
    edits[i]->setText(oldCoordinates_[static_cast<size_t>(i)]);
}

// Returns false when the dialog should not be shown: an unknown caption, a closed or read-only
// table, no current project, no wall to edit or delete, or no routes to choose from. Only the
// missing routes are reported here with a message.
bool TFormNavigatorWall::prepare(const QString &caption)
{
    const TestFields &t = testFields();
    mode_ = modeOf(caption, QStringLiteral("Wall"));
    if (mode_ == Mode::None || !table_.active() || table_.readOnly())
        return false;
    // This must succeed before any field is read, so that the checks and the old values below do
    // not come from a record whose pending changes failed to apply.
    if (!applied(edits_.run([this] { table_.checkBrowseMode(); })))
        return false;
    if (table_.asString(t.ProjectShortName).isEmpty())
        return false;
    if (mode_ != Mode::New && table_.asString(t.WallID).isEmpty())
        return false;
    // Deleting needs no county list, so a wall can be deleted without a routes table.
    if (mode_ != Mode::Delete && routes_.count() == 0) {
        prompter_->information(kNoRoutes);
        return false;
    }
    setWindowTitle(caption);
    PaintBoxNewEdit->eraseAll();
    PanelNewEdit->setVisible(mode_ != Mode::Delete);
    PanelDelete->setVisible(mode_ == Mode::Delete);
    // The delete panel needs just the two labels. This path returns before shortName_ and the old
    // values are set, so removeItem reads the table itself. Focus goes to Cancel rather than to
    // the button that deletes.
    if (mode_ == Mode::Delete) {
        LabelDeleteWallID->setText(table_.asString(t.WallID));
        LabelDeleteWallName->setText(table_.asString(t.WallName));
        ButtonCancel->setFocus();
        adjustSize();
        return true;
    }
    shortName_ = table_.asString(t.ProjectShortName);
    fillCounties();
    if (mode_ == Mode::New) {
        LabelCounty->clear();
        EditWallID->clear();
        EditWallName->clear();
        // fillCounties left the box at -1 with its signal blocked, so the handler is called
        // directly to empty the route list left from an earlier showing.
        ComboBoxCountyChange();
        ComboBoxPostMile->setCurrentIndex(0);
        EditWallPostMile->clear();
        for (TDialogEdit *e : {EditWallBegNorthing, EditWallBegEasting, EditWallEndNorthing, EditWallEndEasting})
            e->clear();
    } else {
        // The stored texts are cut at fixed positions. In "ABC-010-R012.30" the county is
        // characters 0 to 2, the route 4 to 6, the code 8 and the number 9 to 14. In "07E-0123"
        // the digits to edit start at 4. validate joins them in the same layout, so both places
        // must change together.
        oldWallID_ = table_.asString(t.WallID);
        oldPostMile_ = table_.asString(t.WallPostMile);
        oldName_ = table_.asString(t.WallName);
        // If the routes table no longer has the wall's county, the index stays -1, the route list
        // stays empty, and validate asks for a county before anything can be saved.
        int county = -1;
        for (int i = 0; i < ComboBoxCounty->count() && county < 0; ++i)
            if (ComboBoxCounty->itemText(i).left(3) == oldPostMile_.left(3))
                county = i;
        {
            const QSignalBlocker block(ComboBoxCounty);
            ComboBoxCounty->setCurrentIndex(county);
        }
        // Has to come before the route and post mile are set, because it clears both. The call is
        // direct since the signal is blocked above, and would not be sent anyway if the index
        // stayed the same.
        ComboBoxCountyChange();
        ComboBoxRoute->setCurrentIndex(ComboBoxRoute->findText(oldPostMile_.mid(4, 3)));
        ComboBoxPostMile->setCurrentIndex(ComboBoxPostMile->findText(oldPostMile_.mid(8, 1)));
        EditWallPostMile->setText(oldPostMile_.mid(9, 6));
        EditWallID->setText(oldWallID_.mid(4, 4));
        EditWallName->setText(oldName_);
        setCoordinates(0, t.WallBegNorthing);
        setCoordinates(1, t.WallBegEasting);
        setCoordinates(2, t.WallEndNorthing);
        setCoordinates(3, t.WallEndEasting);
    }
    ComboBoxCounty->setFocus();
    adjustSize();
    return true;
}

// Rebuilds what depends on the county: the route list, without duplicates and with the first route
// selected, and the county number that begins the wall ID. The post mile is cleared because it was
// entered for the former county. With no county selected, all three stay empty.
void TFormNavigatorWall::ComboBoxCountyChange()
{
    ComboBoxRoute->clear();
    EditWallPostMile->clear();
    LabelCounty->clear();
    if (ComboBoxCounty->currentIndex() < 0)
        return;
    const QString abbreviation = ComboBoxCounty->currentText().left(3);
    QStringList routes;
    for (const RouteRow &r : routes_.rows())
        if (r.countyAbbreviation == abbreviation && !routes.contains(r.route))
            routes << r.route;
    ComboBoxRoute->addItems(routes);
    ComboBoxRoute->setCurrentIndex(routes.isEmpty() ? -1 : 0);
    // Two digits keep the wall ID at a fixed width: county number 7 gives "07", and with "E-" and
    // "0123" the ID is "07E-0123".
    LabelCounty->setText(TDialogEdit::formatPattern(counties_.countyNumber(abbreviation), QStringLiteral("00")));
}

// Checks the controls from top to bottom and stops at the first one that fails, so one message is
// given at a time. The members that wallValues reads are assigned after the last check, so a
// failed attempt leaves them as they were.
bool TFormNavigatorWall::validate()
{
    PaintBoxNewEdit->eraseAll();
    TDialogEdit *coords[4] = {EditWallBegNorthing, EditWallBegEasting, EditWallEndNorthing, EditWallEndEasting};
    // Rewritten before the checks because the post mile and wall ID are put together from the text
    // of the edits, not from their numbers.
    for (TDialogEdit *e : {EditWallPostMile, EditWallID, EditWallName})
        e->rewrite();
    for (TDialogEdit *e : coords)
        e->rewrite();
    if (ComboBoxCounty->currentIndex() < 0)
        return fail(ComboBoxCounty, QStringLiteral("Select County."));
    if (ComboBoxRoute->currentIndex() < 0)
        return fail(ComboBoxRoute, QStringLiteral("Select Route."));
    if (ComboBoxPostMile->currentIndex() < 0)
        return fail(ComboBoxPostMile, QStringLiteral("Select Post Mile code."));
    if (EditWallPostMile->text().trimmed().isEmpty())
        return fail(EditWallPostMile, QStringLiteral("Enter Post Mile."));
    // Text that arrived by pasting is held to what the keys allow.
    if (!EditWallPostMile->holdsNumber() || EditWallPostMile->number() >= kPostMileLimit)
        return fail(EditWallPostMile, QStringLiteral("Post Mile must be a number from 000.00 to 999.99."));
    if (EditWallID->text().trimmed().isEmpty())
        return fail(EditWallID, QStringLiteral("Enter Structure Number."));
    if (!EditWallID->holdsNumber())
        return fail(EditWallID, QStringLiteral("Structure Number must be a 4 digit number."));
    if (EditWallName->text().isEmpty())
        return fail(EditWallName, QStringLiteral("Enter Structure Name."));
    const QString empty[4] = {QStringLiteral("Enter Beginning RW Northing."), QStringLiteral("Enter Beginning Easting."),
                              QStringLiteral("Enter Ending RW Northing."), QStringLiteral("Enter Ending Easting.")};
    const QString notNumber[4] = {QStringLiteral("Beginning RW Northing must be a number."),
                                  QStringLiteral("Beginning Easting must be a number."),
                                  QStringLiteral("Ending RW Northing must be a number."),
                                  QStringLiteral("Ending Easting must be a number.")};
    for (int i = 0; i < 4; ++i) {
        if (coords[i]->text().trimmed().isEmpty())
            return fail(coords[i], empty[i]);
        if (!coords[i]->holdsNumber())
            return fail(coords[i], notNumber[i]);
    }
    // Three characters of county, a dash, the route, a dash, the code and the number, as in
    // "ABC-010-R012.30". prepare relies on a three-character route when it takes this apart.
    postMile_ = ComboBoxCounty->currentText().left(3) + u'-' + ComboBoxRoute->currentText() + u'-' +
                ComboBoxPostMile->currentText() + EditWallPostMile->text();
    wallID_ = LabelCounty->text() + QStringLiteral("E-") + EditWallID->text();
    name_ = EditWallName->text();
    for (int i = 0; i < 4; ++i)
        coordinates_[static_cast<size_t>(i)] = coords[i]->number();
    return true;
}

// The values are matched by position, so this order must follow the members of WallValues.
// Meaningful only after validate has returned true.
WallValues TFormNavigatorWall::wallValues() const
{
    return {postMile_, wallID_, name_, coordinates_[0], coordinates_[1], coordinates_[2], coordinates_[3]};
}

// Returns false with nothing created when a check fails, the wall ID is already in the file, or
// the edit is not applied. The ID is looked up in the whole file, not just in the current project.
bool TFormNavigatorWall::createItem()
{
    const TestFields &t = testFields();
    if (!validate())
        return false;
    if (existsInFile(table_, t.WallID, wallID_)) {
        prompter_->information(QStringLiteral("Wall Number ") + wallID_ + QStringLiteral(" is already in the database."));
        return false;
    }
    if (!applied(edits_.createWall(wallValues())))
        return false;
    reselect(shortName_, wallID_);
    return true;
}

// Refuses to write when nothing differs from the values prepare stored. The old wall ID goes to
// changeWall with the new values, because the ID itself may be one of the changes.
bool TFormNavigatorWall::changeItem()
{
    const TestFields &t = testFields();
    if (!validate())
        return false;
    const int fields[4] = {t.WallBegNorthing, t.WallBegEasting, t.WallEndNorthing, t.WallEndEasting};
    bool changed = wallID_ != oldWallID_ || postMile_ != oldPostMile_ || name_ != oldName_;
    // Each entered number is formatted like its field before it is compared. If a field shows two
    // decimals, a stored 1234.567 appears as 1234.57, and leaving that text alone counts as
    // unchanged although the numbers differ.
    for (int i = 0; i < 4 && !changed; ++i)
        changed = formatFloat(coordinates_[static_cast<size_t>(i)], data_.displayFormat(fields[i])) !=
                  oldCoordinates_[static_cast<size_t>(i)];
    if (!changed) {
        prompter_->information(QStringLiteral("Data has not changed."));
        return false;
    }
    // Looked up only for a new ID; an unchanged one would be found in the wall's own records and
    // block every other edit.
    if (wallID_ != oldWallID_ && existsInFile(table_, t.WallID, wallID_)) {
        prompter_->information(QStringLiteral("Wall ") + wallID_ + QStringLiteral(" is already in the database."));
        return false;
    }
    if (!applied(edits_.changeWall(oldWallID_, wallValues())))
        return false;
    reselect(shortName_, wallID_);
    return true;
}

// Works from the current record, not from the members that validate fills.
bool TFormNavigatorWall::removeItem()
{
    const TestFields &t = testFields();
    const QString wallID = table_.asString(t.WallID);
    if (!prompter_->askOkCancel(QStringLiteral("Delete Wall ") + wallID + u'?'))
        return false;
    // Read before the deletion, since afterwards the current record may belong to another project.
    const QString shortName = table_.asString(t.ProjectShortName);
    if (!applied(edits_.deleteWall()))
        return false;
    hooks_.plots();
    hooks_.shell();
    // The empty wall ID asks for the project alone, as the deleted wall can no longer be selected.
    reselect(shortName, QString());
    return true;
}

} // namespace Dorvo
