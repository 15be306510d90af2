/*
 * Keeps records in file order in rows_ and shows them through view_, a list of pointers to the
 * rows that pass the filter, sorted when sort fields are set. Changes to fields go into a separate
 * buffer row and reach the records in post(), which puts the row back in its place in the view and
 * then notifies. Cursor moves, sorting and filtering first post a pending edit, so a row index or
 * pointer is to be taken after that step. Calculated values are worked out when a row is first
 * read and again when their generation is out of date. Whole-table sort orders are kept in orders_
 * and mended after an edit. TableClone reads the same rows with its own order and cursor and
 * refreshes itself once the table's change count has moved.
 */
#include "model/Table.h"
#include "model/Common.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Dorvo {

namespace {
// NaN marks an empty number, date or boolean. It is unequal even to itself, so emptiness has to be
// tested with isnan, not with ==.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

QString notValid(const QString &value, const char *what)
{
    return QStringLiteral("'%1' is not a valid %2").arg(value, QLatin1String(what));
}

// Reads with the C locale, so the decimal sign is a point whatever the system is set to. Infinite
// and NaN results are refused: a stored NaN would read back as an empty field.
bool parseDouble(const QString &text, double &out)
{
    bool ok = false;
    out = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(out);
}
} // namespace

// ---- Record ----

QString Record::asString(int f) const
{
    const FieldDef &d = schema_->field(f);
    if (isTextType(d.type)) {
        const QString *t = textSlot(f);
        return t ? *t : QString();
    }
    // A record without values has no slot; it reads as empty text, just as a NaN does.
    const double *n = numSlot(f);
    if (!n || std::isnan(*n))
        return QString();
    switch (d.type) {
    case FieldType::Float:
        return floatToText(*n);
    case FieldType::Integer:
        return QString::number(static_cast<qint64>(*n));
    case FieldType::Date:
        // Dates are stored as Julian day numbers, so they share the number slots and sort by plain
        // comparison.
        return formatDate(QDate::fromJulianDay(static_cast<qint64>(*n)));
    case FieldType::Boolean:
        return *n != 0 ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString();
    }
}

double Record::textAsFloat(int f) const
{
    // Text that is missing or is no number gives 0, so the caller cannot tell "abc" from "0" here.
    double v = 0;
    const QString *t = textSlot(f);
    return t && parseDouble(*t, v) ? v : 0.0;
}

int Record::asInteger(int f) const
{
    // Clamped before the cast, since casting a double outside the int range is undefined: 3e9
    // gives 2147483647. Inside the range the fraction is dropped, so -2.9 gives -2.
    const double v = asFloat(f);
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

QDate Record::asDate(int f) const
{
    const double *n = numSlot(f);
    // The type is checked because a number from another kind of field would otherwise be taken for
    // a Julian day.
    if (!n || std::isnan(*n) || schema_->field(f).type != FieldType::Date)
        return QDate();
    return QDate::fromJulianDay(static_cast<qint64>(*n));
}

bool Record::asBoolean(int f) const
{
    return asFloat(f) != 0;
}

// Converts text to the field's type. Text that does not fit the type throws before anything is
// written, so the old value stays; blank text empties a field that is not text.
void Record::setString(int f, const QString &value)
{
    const FieldDef &d = schema_->field(f);
    if (isTextType(d.type)) {
        // Text is cut to its size without an error: with size 3, "ABCDE" is stored as "ABC". A
        // memo, or a text of size 0, is stored whole.
        if (QString *t = textSlot(f))
            *t = (d.type == FieldType::Text && d.size > 0 && value.size() > d.size) ? value.left(d.size) : value;
        return;
    }
    const QString v = value.trimmed();
    if (v.isEmpty()) {
        clear(f);
        return;
    }
    switch (d.type) {
    case FieldType::Float: {
        double x = 0;
        if (!parseDouble(v, x))
            throw DorvoError(notValid(value, "floating point value"));
        setFloat(f, x);
        break;
    }
    case FieldType::Integer: {
        bool ok = false;
        const int x = v.toInt(&ok);
        if (!ok)
            throw DorvoError(notValid(value, "integer value"));
        setInteger(f, x);
        break;
    }
    case FieldType::Date: {
        // Two spellings are tried: the one parseDate() knows, then month/day/year such as
        // 3/7/2024.
        QDate dt = parseDate(v);
        if (!dt.isValid())
            dt = QDate::fromString(v, QStringLiteral("M/d/yyyy"));
        if (!dt.isValid())
            throw DorvoError(notValid(value, "date"));
        setDate(f, dt);
        break;
    }
    case FieldType::Boolean:
        // Just these two words count, in any case; "1" or "yes" throws.
        if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            setBoolean(f, true);
        else if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            setBoolean(f, false);
        else
            throw DorvoError(notValid(value, "boolean value"));
        break;
    default:
        break;
    }
}

void Record::setFloatSlow(int f, double value)
{
    // A text field gets the number as text through setString(), so its size limit holds here too.
    // An integer field drops the fraction towards zero, -2.7 becoming -2, while an empty value
    // (NaN) stays empty through trunc.
    const FieldDef &d = schema_->field(f);
    if (isTextType(d.type)) {
        setString(f, floatToText(value));
        return;
    }
    if (double *n = numSlot(f)) {
        if (d.type == FieldType::Integer)
            value = std::trunc(value);
        *n = value;
    }
}

void Record::setInteger(int f, int value)
{
    setFloat(f, static_cast<double>(value));
}

void Record::setDate(int f, const QDate &value)
{
    // An invalid date empties the field rather than storing a meaningless day number.
    if (double *n = numSlot(f))
        *n = value.isValid() ? static_cast<double>(value.toJulianDay()) : kEmpty;
}

void Record::setBoolean(int f, bool value)
{
    if (double *n = numSlot(f))
        *n = value ? 1.0 : 0.0;
}

void Record::clear(int f)
{
    if (QString *t = textSlot(f))
        *t = QString();
    else if (double *n = numSlot(f))
        *n = kEmpty;
}

void Record::clearCalculated()
{
    if (!calc_)
        return;
    // The slots stay allocated and just lose their values, so field slot numbers remain valid.
    std::fill(calc_->num.begin(), calc_->num.end(), kEmpty);
    for (QString &t : calc_->text)
        t = QString();
}

// ---- Table ----

Table::Table(const Schema &schema) : schema_(&schema) {}
Table::~Table() = default;

// Makes a row whose stored fields are all empty. It gets its id later, in post() or loadRows(),
// and its calculated slots when ensureCalc() first needs them.
std::unique_ptr<Row> Table::newRow() const
{
    auto r = std::make_unique<Row>();
    r->values->num.assign(static_cast<size_t>(schema_->storedNumSlots()), kEmpty);
    r->values->text.resize(static_cast<size_t>(schema_->storedTextSlots()));
    return r;
}

quint64 Table::nextVersion()
{
    // One counter serves all tables, so two tables do not hand out the same version. The first is
    // 1, which leaves 0 free.
    static quint64 versions = 0;
    return ++versions;
}

void Table::notify(TableEvent e, quint64 row, int field)
{
    // Scrolling and starting an edit leave the records as they are, so clones need not refresh for
    // them. The count rises before the handlers run, so a clone read inside a handler already sees
    // the new state.
    if (e != TableEvent::AfterScroll && e != TableEvent::AfterEdit)
        ++changeCount_;
    changes_.notify(TableChange{e, row, field});
}

namespace {
bool sameNumber(double a, double b)
{
    // Two empty values count as equal; a plain == would report every empty field as changed.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// The one stored field that differs between two versions of a record.
int changedField(const Schema &schema, const RowData &before, const RowData &after)
{
    int found = TableChange::kNoField;
    for (int f : schema.storedFields()) {
        const FieldDef &d = schema.field(f);
        const bool differs = isTextType(d.type) ? before.text[static_cast<size_t>(d.slot)] != after.text[static_cast<size_t>(d.slot)]
                                        : !sameNumber(before.num[static_cast<size_t>(d.slot)], after.num[static_cast<size_t>(d.slot)]);
        if (!differs)
            continue;
        // A second difference settles the answer, so the remaining fields are not compared. Equal
        // versions end with kNoField.
        if (found != TableChange::kNoField)
            return TableChange::kManyFields;
        found = f;
    }
    return found;
}

// Opens the table without records. A pending edit is dropped, not posted; the sort fields and the
// filter stay and apply to the records that come next.
void Table::createDataSet()
{
    endJournal(); // the records are replaced wholesale: nothing to take back
    ++storedGeneration_;
    // Kept orders, the view and the edit target hold bare pointers into rows_, so they are emptied
    // together with it.
    orders_.clear();
    rows_.clear();
    view_.clear();
    buffer_.reset();
    editTarget_ = nullptr;
    cur_ = -1;
    bof_ = eof_ = true;
    state_ = State::Browse;
    notify(TableEvent::AfterOpen);
}

void Table::close()
{
    endJournal(); // the records are replaced wholesale: nothing to take back
    ++storedGeneration_;
    orders_.clear();
    buffer_.reset();
    editTarget_ = nullptr;
    rows_.clear();
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    // Read before the state changes, so that closing a closed table notifies nobody.
    const bool was = active();
    state_ = State::Inactive;
    if (was)
        notify(TableEvent::AfterClose);
}

void Table::emptyDataSet()
{
    // The returned rows are not kept, so they are destroyed right here.
    takeRows();
}

// Hands the rows to the caller, who owns them from then on. A closed table gives an empty list and
// no notification; otherwise the handlers run when the table is already empty.
std::vector<std::unique_ptr<Row>> Table::takeRows()
{
    endJournal(); // the records are replaced wholesale: nothing to take back
    ++storedGeneration_;
    if (!active())
        return {};
    buffer_.reset();
    editTarget_ = nullptr;
    state_ = State::Browse;
    orders_.clear();
    std::vector<std::unique_ptr<Row>> rows = std::move(rows_);
    rows_.clear();
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    notify(TableEvent::DataChanged);
    return rows;
}

// Takes over the given rows in their order, which becomes the file order. The table is in browse
// state afterwards even if it was closed before, and the present sort and filter apply to the new
// rows.
void Table::loadRows(std::vector<std::unique_ptr<Row>> rows)
{
    endJournal(); // the records are replaced wholesale: nothing to take back
    ++storedGeneration_;
    buffer_.reset();
    editTarget_ = nullptr;
    orders_.clear();
    rows_ = std::move(rows);
    // New ids are given whatever the rows carried, so a bookmark of an earlier record does not
    // land on one of these.
    for (auto &r : rows_)
        r->id = nextId_++;
    state_ = State::Browse;
    rebuildView(nullptr);
    notify(TableEvent::DataChanged);
}

void Table::clearOrderAndFilter()
{
    sortFields_.clear();
    indexFieldNames_.clear();
    // The conditions and their text stay; with the switch off they are ignored, and
    // setFiltered(true) brings the same filter back.
    filtered_ = false;
    if (!active())
        return;
    rebuildView(currentRow());
    notify(TableEvent::DataChanged);
}

Row *Table::currentRow() const
{
    // An index of -1 means no record. The result is the stored row even during an edit;
    // currentRecord() is the one that shows the buffer.
    if (cur_ < 0 || cur_ >= static_cast<int>(view_.size()))
        return nullptr;
    return view_[static_cast<size_t>(cur_)];
}

bool Table::hasCurrent() const
{
    // An insert into an empty view has no row yet, but its buffer counts as a record.
    return editing() || currentRow() != nullptr;
}

void Table::ensureCalc(const Row &row) const
{
    // Values of the present generation are reused. Setting a row's calcGeneration to 0 is how
    // post() and the setters ask for a new calculation.
    if (row.calcGeneration == calcGeneration_ && row.calc)
        return;
    if (!row.calc)
        row.calc = std::make_unique<RowData>();
    // Emptied first, so fields the handler leaves alone read as empty, as do all of them when
    // calculation is off or no handler is set.
    row.calc->num.assign(static_cast<size_t>(schema_->calcNumSlots()), kEmpty);
    row.calc->text.assign(static_cast<size_t>(schema_->calcTextSlots()), QString());
    // Marked as current before the handler runs: a handler that reads this same row through the
    // table then gets the values so far instead of starting the calculation again without end.
    row.calcGeneration = calcGeneration_;
    if (calcEnabled_ && calc_) {
        // The handler works on the row's real stored values, not on a copy. It may write
        // calculated fields alone, since a write to a stored field here would pass by the edit
        // buffer and the journal.
        Record rec(*schema_, const_cast<RowData *>(&row.stored()), row.calc.get());
        calc_(rec);
    }
}

Record Table::recordOf(const Row *row) const
{
    if (!row)
        return Record(*schema_, nullptr, nullptr);
    // Without calculated fields there is nothing to work out, so reading costs no extra row data.
    if (schema_->calculatedFields().empty())
        return Record(*schema_, const_cast<RowData *>(&row->stored()), nullptr);
    ensureCalc(*row);
    return Record(*schema_, const_cast<RowData *>(&row->stored()), row->calc.get());
}

Record Table::currentRecord() const
{
    // During an edit readers get the buffer, unposted values included.
    if (editing() && buffer_)
        return recordOf(buffer_.get());
    return recordOf(currentRow());
}

bool Table::isNull(int f) const { return currentRecord().isNull(f); }
QString Table::asString(int f) const { return currentRecord().asString(f); }
double Table::asFloat(int f) const { return currentRecord().asFloat(f); }
int Table::asInteger(int f) const { return currentRecord().asInteger(f); }
QDate Table::asDate(int f) const { return currentRecord().asDate(f); }
bool Table::asBoolean(int f) const { return currentRecord().asBoolean(f); }

void Table::requireEditing() const
{
    if (!editing() || !buffer_)
        throw DorvoError(QStringLiteral("Dataset not in edit or insert mode"));
}

void Table::requireWritable() const
{
    if (!active())
        throw DorvoError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (readOnly_)
        throw DorvoError(QStringLiteral("Cannot modify a read-only dataset"));
}

// The body shared by the setters below; it returns early, so it has to be the whole body of a void
// method with a parameter f. Writes to calculated fields are silently ignored. Asking for
// writable() parts the buffer from the values it shares with the record since edit(), so the
// record stays as it was until post(). Clearing calcGeneration makes the next read recalculate
// from the new value.
#define DORVO_SET(expr)                                                                                    \
    requireEditing();                                                                                      \
    if (schema_->field(f).calculated)                                                                      \
        return;                                                                                            \
    Record rec(*schema_, &buffer_->writable(), nullptr);                                                       \
    expr;                                                                                                  \
    buffer_->calcGeneration = 0;

void Table::setString(int f, const QString &value) { DORVO_SET(rec.setString(f, value)) }
void Table::setFloat(int f, double value) { DORVO_SET(rec.setFloat(f, value)) }
void Table::setInteger(int f, int value) { DORVO_SET(rec.setInteger(f, value)) }
void Table::setDate(int f, const QDate &value) { DORVO_SET(rec.setDate(f, value)) }
void Table::setBoolean(int f, bool value) { DORVO_SET(rec.setBoolean(f, value)) }
void Table::clear(int f) { DORVO_SET(rec.clear(f)) }
#undef DORVO_SET

// ---- cursor ----

Table::Bookmark Table::bookmark() const
{
    // 0 stands for no record. Being an id and not an index, a bookmark still finds its record
    // after the view is sorted or filtered anew.
    const Row *r = currentRow();
    return r ? r->id : 0;
}

void Table::scrolled(int oldCur, Bookmark oldId)
{
    // A move that ends where it began is silent, such as first() on the first record, even if bof_
    // or eof_ changed.
    if (cur_ != oldCur || bookmark() != oldId)
        notify(TableEvent::AfterScroll);
}

bool Table::gotoBookmark(Bookmark b)
{
    // Posted before the search, since a post can move the edited record within the view. It
    // happens even when the bookmark is then not found, for instance because the filter hides the
    // record.
    checkBrowseMode();
    for (size_t i = 0; i < view_.size(); ++i) {
        if (view_[i]->id == b) {
            const int old = cur_;
            const Bookmark oldId = bookmark();
            cur_ = static_cast<int>(i);
            // The flags do not tell where the cursor stands: a direct jump clears both, even when
            // it lands on the first or last record.
            bof_ = eof_ = false;
            scrolled(old, oldId);
            return true;
        }
    }
    return false;
}

Record Table::visibleRecord(int i) const
{
    if (i < 0 || i >= static_cast<int>(view_.size()))
        return recordOf(nullptr);
    // The current row goes through currentRecord(), so that a list shows the values being edited.
    if (i == cur_)
        return currentRecord();
    return recordOf(view_[static_cast<size_t>(i)]);
}

void Table::moveTo(int i)
{
    // The range is checked after the post, because that may have added or hidden a record; i
    // counts in the view as it is then.
    checkBrowseMode();
    if (i < 0 || i >= static_cast<int>(view_.size()))
        return;
    const int old = cur_;
    const Bookmark oldId = bookmark();
    cur_ = i;
    bof_ = eof_ = false;
    scrolled(old, oldId);
}

void Table::first()
{
    checkBrowseMode();
    const int old = cur_;
    const Bookmark oldId = bookmark();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    scrolled(old, oldId);
}

void Table::last()
{
    checkBrowseMode();
    const int old = cur_;
    const Bookmark oldId = bookmark();
    // An empty view gives 0 - 1 = -1, the mark for no record.
    cur_ = static_cast<int>(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
    scrolled(old, oldId);
}

void Table::next()
{
    checkBrowseMode();
    if (view_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    // At the last record the cursor stays and eof_ goes up, so a loop until eof_ handles that
    // record too. From the first of 3 records, two calls move to index 1 and 2 and the third sets
    // eof_.
    if (cur_ + 1 >= static_cast<int>(view_.size())) {
        eof_ = true;
        return;
    }
    const Bookmark oldId = bookmark();
    ++cur_;
    bof_ = eof_ = false;
    scrolled(cur_ - 1, oldId);
}

void Table::prior()
{
    checkBrowseMode();
    if (view_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    // The mirror of next(): bof_ goes up on the call that finds no earlier record, not on arriving
    // at the first one.
    if (cur_ <= 0) {
        bof_ = true;
        return;
    }
    const Bookmark oldId = bookmark();
    --cur_;
    bof_ = eof_ = false;
    scrolled(cur_ + 1, oldId);
}

// ---- editing ----

void Table::edit()
{
    requireWritable();
    // A second call keeps the buffer and what was typed into it.
    if (editing())
        return;
    Row *r = currentRow();
    if (!r) {
        insert();
        return;
    }
    buffer_ = newRow();
    buffer_->values = r->values; // shared until the first write
    buffer_->id = r->id;
    // post() writes to this row by pointer, whatever happens to the cursor meanwhile.
    editTarget_ = r;
    editCaption_.clear();
    state_ = State::Edit;
    notify(TableEvent::AfterEdit);
}

void Table::insert()
{
    requireWritable();
    // Has to come before the target is read: the post can move the cursor to the record just
    // posted.
    checkBrowseMode();
    buffer_ = newRow();
    editTarget_ = currentRow(); // inserted before this row in file order
    editCaption_.clear();
    state_ = State::Insert;
    notify(TableEvent::AfterEdit);
}

void Table::append()
{
    requireWritable();
    checkBrowseMode();
    buffer_ = newRow();
    // No target means the end of the file order, where post() then puts the record.
    editTarget_ = nullptr;
    editCaption_.clear();
    state_ = State::Insert;
    notify(TableEvent::AfterEdit);
}

void Table::checkBrowseMode()
{
    // Leaving an edit saves it; cancel() is the way to drop it. The post can throw, and its
    // handlers run before the caller goes on.
    if (editing())
        post();
}

// Puts a row that is in rows_ but not in view_ where it belongs and moves the cursor to it. When
// the filter hides the row, the cursor stays at its index, pulled back if the view became shorter:
// with index 2 and 2 rows left it becomes 1.
void Table::placeInView(Row *row)
{
    if (!passesFilter(*row)) {
        if (cur_ >= static_cast<int>(view_.size()))
            cur_ = static_cast<int>(view_.size()) - 1;
        return;
    }
    size_t pos;
    if (!sortFields_.empty()) {
        // Among records with equal sort fields the row lands last; the next rebuildView() puts
        // such ties in file order again.
        pos = static_cast<size_t>(std::upper_bound(view_.begin(), view_.end(), row,
                                                   [this](const Row *a, const Row *b) {
                                                       return lessThan(a, b, sortFields_);
                                                   }) -
                                  view_.begin());
    } else {
        // file order: the view follows the records' order
        pos = 0;
        auto it = std::find_if(rows_.begin(), rows_.end(), [row](const auto &p) { return p.get() == row; });
        const size_t phys = static_cast<size_t>(it - rows_.begin());
        // view is a subsequence of rows_; find the first view entry after phys
        size_t vi = 0;
        // Counts the view entries that stand before the row in the file. With rows A B C D, view A
        // C and row B, phys is 1 and just A is counted, so B goes to position 1 and the view
        // becomes A B C.
        for (size_t ri = 0; ri < rows_.size() && vi < view_.size(); ++ri) {
            if (ri >= phys)
                break;
            if (rows_[ri].get() == view_[vi])
                ++vi;
        }
        pos = vi;
    }
    view_.insert(view_.begin() + static_cast<std::ptrdiff_t>(pos), row);
    cur_ = static_cast<int>(pos);
}

void Table::post()
{
    if (!editing())
        return;
    // Checked while the buffer is still in place: when this throws, the edit stays open with its
    // values.
    requireWritable();
    // The buffer is taken and the state set back before anything else, so a handler that moves the
    // cursor does not post the same edit again.
    std::unique_ptr<Row> buf = std::move(buffer_);
    const State st = state_;
    state_ = State::Browse;
    Row *row = nullptr;
    int field = TableChange::kNoField;
    if (st == State::Edit) {
        row = editTarget_;
        field = changedField(*schema_, row->stored(), buf->stored());
        // An edit that changed no stored field leaves the generation and the journal alone, though
        // AfterPost still goes out.
        if (field != TableChange::kNoField) {
            ++storedGeneration_;
            // Runs before the values are replaced, while the row still holds the old ones.
            journalEdit(*row);
        }
        row->values = std::move(buf->values);
        row->calcGeneration = 0;
        row->version = Table::nextVersion();
        // Needs the new values in place, since it compares them with the neighbours' values.
        mendOrders(row);
        // Taken out of the view so that placeInView() can sort and filter it afresh. A row the
        // filter was hiding is not found here.
        auto it = std::find(view_.begin(), view_.end(), row);
        if (it != view_.end())
            view_.erase(it);
    } else {
        buf->id = nextId_++;
        // Remains valid after the move below, which passes on ownership but leaves the row where
        // it is in memory.
        row = buf.get();
        ++storedGeneration_;
        auto at = rows_.end();
        if (editTarget_)
            at = std::find_if(rows_.begin(), rows_.end(), [this](const auto &p) { return p.get() == editTarget_; });
        // The position is worked out before the insert, which makes the iterator invalid.
        if (journaling_)
            journal_.push_back({JournalEntry::Kind::Inserted, buf->id, {}, nullptr, size_t(at - rows_.begin())});
        rows_.insert(at, std::move(buf));
        // The kept orders lack the new record, and the file positions they rely on have shifted.
        orders_.clear();
    }
    editTarget_ = nullptr;
    placeInView(row);
    bof_ = eof_ = view_.empty();
    // For an inserted record field is still kNoField, as there is no earlier version to compare
    // with.
    notify(TableEvent::AfterPost, row->id, field);
}

void Table::cancel()
{
    if (!editing())
        return;
    // Dropping the buffer is enough, because the setters wrote nowhere else; the cursor has not
    // moved either.
    buffer_.reset();
    editTarget_ = nullptr;
    state_ = State::Browse;
    notify(TableEvent::AfterCancel);
}

void Table::deleteRecord()
{
    requireWritable();
    // A record being inserted is not among the rows yet, so deleting it means cancelling.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (editing()) {
        // Changes not yet posted are dropped without an AfterCancel; AfterDelete follows for the
        // record itself.
        buffer_.reset();
        editTarget_ = nullptr;
        state_ = State::Browse;
    }
    Row *r = currentRow();
    if (!r)
        throw DorvoError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    view_.erase(view_.begin() + cur_);
    auto it = std::find_if(rows_.begin(), rows_.end(), [r](const auto &p) { return p.get() == r; });
    orders_.clear();
    // Copied now because the row is gone, or belongs to the journal, by the time of the
    // notification.
    const quint64 id = r->id;
    // The journal takes over the row itself with its file position. That leaves an empty pointer
    // in rows_, which the erase below removes.
    if (journaling_)
        journal_.push_back({JournalEntry::Kind::Deleted, id, {}, std::move(*it), size_t(it - rows_.begin())});
    rows_.erase(it);
    ++storedGeneration_;
    // The index stays, so the cursor lands on the record that followed. After deleting the last of
    // 3 it goes from 2 to 1, and after the only one from 0 to -1.
    if (cur_ >= static_cast<int>(view_.size()))
        cur_ = static_cast<int>(view_.size()) - 1;
    bof_ = eof_ = view_.empty();
    notify(TableEvent::AfterDelete, id);
}

// ---- order and filter ----

namespace {

// How two numbers of a stored field order (below 0: x first): by value, the empty first.
int orderOfNumbers(double x, double y)
{
    // Empties are sorted out first: every < with a NaN is false, so an empty would seem equal to
    // all numbers and the sort would lose its consistent order.
    const bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx != ny)
        return nx ? -1 : 1;
    if (nx || x == y)
        return 0;
    return x < y ? -1 : 1;
}

// Sorts records stably by stored fields as Table::storedLess orders them. The sort fields
// of every record are first copied side by side (a text as where its characters stand):
// the comparisons then read one array, not every record's values all over memory, and a
// text shared by many records (as most sort texts are) compares equal at once.
template <typename RowPointer>
void sortByStored(const Schema &schema, std::vector<RowPointer> &rows, const std::vector<int> &fields)
{
    std::vector<const FieldDef *> defs;
    for (int f : fields)
        if (!schema.field(f).calculated)
            defs.push_back(&schema.field(f));
    const size_t m = defs.size();
    // With no stored field to sort by, the rows keep the order they came in.
    if (m == 0 || rows.size() < 2)
        return;
    // The text pointer borrows the characters of the record's own string, so the records must not
    // change while the sort runs.
    struct Part {
        const QChar *text;
        qsizetype size;
        double number;
    };
    std::vector<Part> parts(rows.size() * m);
    for (size_t i = 0; i < rows.size(); ++i) {
        const RowData &v = rows[i]->stored();
        for (size_t j = 0; j < m; ++j) {
            const FieldDef &d = *defs[j];
            // Row after row, m parts each: with 2 fields, field 1 of row 3 is at 3 * 2 + 1 = 7.
            Part &p = parts[i * m + j];
            if (isTextType(d.type)) {
                const QString &t = v.text[static_cast<size_t>(d.slot)];
                p = {t.constData(), t.size(), 0};
            } else {
                p = {nullptr, 0, v.num[static_cast<size_t>(d.slot)]};
            }
        }
    }
    // Small indexes are sorted in place of the rows, so the parts stay where they are and each
    // index leads to both its parts and its row.
    std::vector<quint32> index(rows.size());
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = static_cast<quint32>(i);
    // Stability is relied on: callers pass the rows in file order, and records with equal fields
    // have to keep it.
    std::stable_sort(index.begin(), index.end(), [&](quint32 a, quint32 b) {
        const Part *x = &parts[a * m], *y = &parts[b * m];
        for (size_t j = 0; j < m; ++j) {
            if (isTextType(defs[j]->type)) {
                // The same address and length mean shared characters, so the comparison can be
                // skipped.
                if (x[j].text == y[j].text && x[j].size == y[j].size)
                    continue;
                const int c = QStringView(x[j].text, x[j].size).compare(QStringView(y[j].text, y[j].size));
                if (c != 0)
                    return c < 0;
            } else if (const int c = orderOfNumbers(x[j].number, y[j].number); c != 0) {
                return c < 0;
            }
        }
        return false;
    });
    std::vector<RowPointer> sorted(rows.size());
    for (size_t i = 0; i < index.size(); ++i)
        sorted[i] = rows[index[i]];
    rows = std::move(sorted);
}

} // namespace

// Compares by the first field that differs. It has to agree with the comparison in sortByStored():
// calculated fields skipped, texts compared the same way, empty numbers first.
bool Table::storedLess(const Schema &schema, const Row &a, const Row &b, const std::vector<int> &fields)
{
    for (int f : fields) {
        const FieldDef &d = schema.field(f);
        if (d.calculated)
            continue;
        if (isTextType(d.type)) {
            const int c = a.stored().text[static_cast<size_t>(d.slot)].compare(b.stored().text[static_cast<size_t>(d.slot)]);
            if (c != 0)
                return c < 0;
        } else if (const int c = orderOfNumbers(a.stored().num[static_cast<size_t>(d.slot)],
                                                b.stored().num[static_cast<size_t>(d.slot)]);
                   c != 0) {
            return c < 0;
        }
    }
    return false;
}

// A row passes when it meets every condition. Numbers and dates are compared as the text
// asString() gives, so a filter has to spell them in just that way.
bool Table::passesFilter(const Row &row) const
{
    if (!filtered_ || conditions_.empty())
        return true;
    const Record rec(*schema_, const_cast<RowData *>(&row.stored()), nullptr);
    for (const auto &c : conditions_) {
        const FieldType type = schema_->field(c.first).type;
        // Texts are compared where they stand: a filter walks every record.
        if (isTextType(type)) {
            if (rec.textView(c.first) != c.second)
                return false;
            continue;
        }
        // Booleans read "True"/"False"; a filter may spell them in any case ('true').
        const Qt::CaseSensitivity cs = type == FieldType::Boolean ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (rec.asString(c.first).compare(c.second, cs) != 0)
            return false;
    }
    return true;
}

// Filters and sorts all rows anew. The cursor goes to keep when that row is still in view,
// otherwise to the first row, or to -1 when none is left.
void Table::rebuildView(const Row *keep)
{
    view_.clear();
    view_.reserve(rows_.size());
    for (auto &r : rows_)
        if (passesFilter(*r))
            view_.push_back(r.get());
    if (!sortFields_.empty()) {
        // The view is in file order at this point, which is what the stable sort keeps among equal
        // records.
        sortByStored(*schema_, view_, sortFields_);
        // Holding every record, the view is the writer's order too (a stable sort of the file
        // order): kept, so that the first save after an open need not sort again.
        const bool known = std::any_of(orders_.begin(), orders_.end(),
                                       [this](const Order &o) { return o.fields == sortFields_; });
        // Equal sizes show that the filter hid nothing; a shorter view would lack records and
        // cannot serve as an order of the whole table.
        if (view_.size() == rows_.size() && !known)
            rememberOrder(sortFields_, std::vector<const Row *>(view_.begin(), view_.end()));
    }
    cur_ = view_.empty() ? -1 : 0;
    if (keep) {
        auto it = std::find(view_.begin(), view_.end(), keep);
        if (it != view_.end())
            cur_ = static_cast<int>(it - view_.begin());
    }
    bof_ = true;
    eof_ = view_.empty();
}

std::vector<int> Table::parseFieldList(const QString &names) const
{
    std::vector<int> out;
    // Blanks and empty parts are skipped, so "A; B;" gives A and B. An unknown name throws.
    for (const QString &n : names.split(u';', Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out.push_back(schema_->require(t));
    }
    return out;
}

void Table::setIndexFieldNames(const QString &names)
{
    checkBrowseMode();
    // Parsed before any member changes, so an unknown name leaves the present order as it was. An
    // empty list means file order.
    std::vector<int> fields = parseFieldList(names);
    const Row *keep = currentRow();
    sortFields_ = std::move(fields);
    indexFieldNames_ = names;
    rebuildView(keep);
    notify(TableEvent::DataChanged);
}

void Table::sortByColumns(const QStringList &columnFields)
{
    QString names;
    // The semicolon after the last name does no harm, as parseFieldList() skips empty parts.
    for (int i : columnSortFields(columnFields))
        names += schema_->field(i).name + u';';
    setIndexFieldNames(names);
    // A newly chosen column order starts at the top, where setIndexFieldNames() alone would stay
    // on the current record.
    first();
}

std::vector<int> Table::columnSortFields(const QStringList &columnFields) const
{
    std::vector<int> fields;
    for (const QString &c : columnFields) {
        const int i = schema_->indexOf(c);
        // Unknown and calculated columns are left out without an error, so a list of displayed
        // columns can be passed as it is.
        if (i >= 0 && !schema_->field(i).calculated)
            fields.push_back(i);
    }
    return fields;
}

std::vector<const Row *> Table::sortedOrder(const Schema &schema, const std::vector<std::unique_ptr<Row>> &rows,
                                            const std::vector<int> &fields)
{
    // Starts from the file order so that ties keep it. The result points into rows and holds no
    // ownership, so it is valid as long as those rows live.
    std::vector<const Row *> order;
    order.reserve(rows.size());
    for (const auto &r : rows)
        order.push_back(r.get());
    sortByStored(schema, order, fields);
    return order;
}

void Table::keepOrder(const std::vector<int> &fields, std::vector<const Row *> rows)
{
    // Takes an order sorted elsewhere. The caller vouches that it lists this table's rows by these
    // fields with ties in file order; a list of another length is ignored.
    if (!fields.empty() && rows.size() == rows_.size())
        rememberOrder(fields, std::move(rows));
}

QString Table::filterText(const std::vector<std::pair<QString, QString>> &conditions)
{
    QString s;
    for (const auto &c : conditions) {
        if (!s.isEmpty())
            s += QStringLiteral(" and ");
        QString v = c.second;
        // Quotes are doubled so that setFilter() reads the same value back: 6' high becomes '6''
        // high'.
        v.replace(u'\'', QStringLiteral("''"));
        s += c.first + QStringLiteral(" = '") + v + u'\'';
    }
    return s;
}

// Reads the text into a local list first, so a mistake throws and leaves the old filter in force.
// Empty or blank text gives no conditions, which lets every record pass.
void Table::setFilter(const QString &text)
{
    // Grammar: cond (and cond)*, cond := name '=' 'value'; quotes inside values doubled.
    std::vector<std::pair<int, QString>> conds;
    const int n = text.size();
    int i = 0;
    auto skipWs = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    auto fail = [&]() -> void { throw DorvoError(QStringLiteral("Filter expression incorrectly terminated: ") + text); };
    skipWs();
    while (i < n) {
        const int start = i;
        while (i < n && (text[i].isLetterOrNumber() || text[i] == u'-' || text[i] == u'_'))
            ++i;
        const QString name = text.mid(start, i - start);
        if (name.isEmpty())
            fail();
        const int field = schema_->require(name);
        skipWs();
        if (i >= n || text[i] != u'=')
            fail();
        ++i;
        skipWs();
        if (i >= n || text[i] != u'\'')
            fail();
        ++i;
        QString value;
        bool closed = false;
        while (i < n) {
            if (text[i] == u'\'') {
                // Two quotes in a row stand for one within the value, as in 'a''b' for a'b; a
                // single one ends it.
                if (i + 1 < n && text[i + 1] == u'\'') {
                    value += u'\'';
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            value += text[i++];
        }
        if (!closed)
            fail();
        conds.emplace_back(field, value);
        skipWs();
        if (i >= n)
            break;
        // The word has to be followed by a blank, so "andX" is refused. The length test comes
        // before the character after the word is read.
        if (text.mid(i, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) != 0 || i + 3 >= n ||
            !text[i + 3].isSpace())
            fail();
        i += 3;
        skipWs();
        // Something must follow the word: a text that ends in "and " is refused.
        if (i >= n)
            fail();
    }
    // Reached when the whole text was understood, so a wrong filter does not post a pending edit.
    checkBrowseMode();
    conditions_ = std::move(conds);
    filterText_ = text;
    // While the filter is off the conditions are just stored; setFiltered(true) applies them.
    if (filtered_) {
        rebuildView(currentRow());
        notify(TableEvent::DataChanged);
    }
}

void Table::setFiltered(bool on)
{
    checkBrowseMode();
    if (on == filtered_)
        return;
    filtered_ = on;
    rebuildView(currentRow());
    notify(TableEvent::DataChanged);
}

// Searches the visible records from the top for the first whose fields read exactly as the given
// values. When none matches the cursor stays, though a pending edit has been posted.
bool Table::locate(const QStringList &fields, const QStringList &values)
{
    checkBrowseMode();
    std::vector<int> idx;
    for (const QString &f : fields)
        idx.push_back(schema_->require(f));
    ++disabled_;
    int found = -1;
    for (size_t i = 0; i < view_.size() && found < 0; ++i) {
        const Record rec(*schema_, const_cast<RowData *>(&view_[i]->stored()), nullptr);
        bool all = true;
        // A value missing from a shorter list counts as empty text, so it matches an empty field.
        for (size_t k = 0; k < idx.size() && all; ++k)
            all = rec.asString(idx[k]) == values.value(static_cast<int>(k));
        if (all)
            found = static_cast<int>(i);
    }
    // Counted down directly and not through enableControls(), so a mere search sends no
    // DataChanged.
    --disabled_;
    if (found < 0)
        return false;
    const int old = cur_;
    const Bookmark oldId = bookmark();
    cur_ = found;
    bof_ = eof_ = false;
    scrolled(old, oldId);
    return true;
}

void Table::enableControls()
{
    // Calls nest: the one that brings the count back to 0 notifies once for all that happened
    // meanwhile. A call without a matching disable does nothing.
    if (disabled_ > 0 && --disabled_ == 0)
        notify(TableEvent::DataChanged);
}

void Table::setCalcHandler(CalcHandler handler)
{
    calc_ = std::move(handler);
    // Values that the previous handler worked out must not be shown as those of the new one.
    invalidateCalculations();
}

void Table::setCalculationEnabled(bool on)
{
    if (on != calcEnabled_) {
        calcEnabled_ = on;
        invalidateCalculations();
    }
}

std::vector<const Row *> Table::rowsInOrder() const
{
    return rowsInOrder(sortFields_);
}

std::vector<const Row *> Table::rowsInOrder(const std::vector<int> &sortFields) const
{
    // Covers all records, whatever the filter hides. No sort fields means file order, which is not
    // worth keeping.
    if (sortFields.empty()) {
        std::vector<const Row *> out;
        out.reserve(rows_.size());
        for (const auto &r : rows_)
            out.push_back(r.get());
        return out;
    }
    // An order is reused when its fields are the same in the same sequence; A then B is another
    // order than B then A.
    for (const Order &o : orders_)
        if (o.fields == sortFields)
            return o.rows;
    rememberOrder(sortFields, sortedOrder(*schema_, rows_, sortFields));
    // rememberOrder() adds at the end, so the order just made is the last one.
    return orders_.back().rows;
}

// The file positions written here hold until a record is inserted or deleted, and post() and
// deleteRecord() drop all kept orders at that moment.
void Table::rememberOrder(const std::vector<int> &fields, std::vector<const Row *> rows) const
{
    // A kept order is mended by the file positions of its rows (see orderedBefore).
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->place = i;
    std::erase_if(orders_, [&](const Order &o) { return o.fields == fields; });
    // A few orders at most are in use (the writer's, the all-records view's, the export's).
    if (orders_.size() >= 4)
        orders_.erase(orders_.begin());
    // The newest stands last, so with 4 already kept it is the oldest that gives way.
    orders_.push_back({fields, std::move(rows)});
}

// The sort order with ties in file order: what a stable sort of the file order gives.
bool Table::orderedBefore(const Row *a, const Row *b, const std::vector<int> &fields) const
{
    // When neither row is less they tie, and the file position decides. No two rows share a
    // position, so each row has exactly one right place in a kept order.
    if (lessThan(a, b, fields))
        return true;
    if (lessThan(b, a, fields))
        return false;
    return a->place < b->place;
}

// A posted edit moves one record: take it out of each kept order and put it back where it now belongs.
void Table::mendOrders(const Row *changed)
{
    for (Order &o : orders_) {
        auto it = std::find(o.rows.begin(), o.rows.end(), changed);
        // An order without the row cannot be mended; emptied, it is removed after the loop, since
        // erasing it here would upset the walk.
        if (it == o.rows.end()) {
            o.rows.clear();
            continue;
        }
        // The other rows are still in order among themselves, so comparing with the two neighbours
        // is enough. In 10, 20, 30, changing 20 to 25 keeps the place.
        const bool stays = (it == o.rows.begin() || orderedBefore(*(it - 1), changed, o.fields)) &&
                           (it + 1 == o.rows.end() || orderedBefore(changed, *(it + 1), o.fields));
        if (stays)
            continue;
        // Taken out before the search, because a binary search needs the rest sorted. Had the 20
        // become 35, the search in 10, 30 gives the end and the order becomes 10, 30, 35.
        o.rows.erase(it);
        const auto at = std::upper_bound(o.rows.begin(), o.rows.end(), changed,
                                         [&](const Row *a, const Row *b) { return orderedBefore(a, b, o.fields); });
        o.rows.insert(at, changed);
    }
    orders_.erase(std::remove_if(orders_.begin(), orders_.end(), [](const Order &o) { return o.rows.empty(); }),
                  orders_.end());
}

Record Table::storedVisibleRecord(int i) const
{
    if (i < 0 || i >= static_cast<int>(view_.size()))
        return Record(*schema_, nullptr, nullptr);
    // Gives the stored values without a calculation pass, and for the current row those of before
    // a pending edit, unlike visibleRecord().
    return Record(*schema_, const_cast<RowData *>(&view_[static_cast<size_t>(i)]->stored()), nullptr);
}

// ---- clone ----

TableClone::TableClone(const Table &table, const QString &indexFieldNames)
    : table_(&table), sortFields_(table.parseFieldList(indexFieldNames))
{
    // The clone keeps a pointer to the table, which has to outlive it.
    refresh();
}

int TableClone::recordCount() const
{
    // The other methods check their index against this count, and that brings view_ up to date
    // before they use its pointers.
    sync();
    return static_cast<int>(view_.size());
}

void TableClone::sync() const
{
    // The count is compared at each access instead of subscribing to the table, so many changes in
    // a row cost one refresh.
    if (seen_ != table_->changeCount())
        const_cast<TableClone *>(this)->refresh();
}

void TableClone::refresh()
{
    seen_ = table_->changeCount();
    // The current record is remembered by the copied id: the old pointers in view_ may belong to
    // rows that no longer exist.
    const quint64 keep = cur_ >= 0 && cur_ < static_cast<int>(ids_.size()) ? ids_[static_cast<size_t>(cur_)] : 0;
    // Goes through the table's kept orders, so clones with the same sort fields share one sort.
    // The filter does not apply.
    view_ = table_->active() ? table_->rowsInOrder(sortFields_) : std::vector<const Row *>();
    ids_.clear();
    for (const Row *r : view_)
        ids_.push_back(r->id);
    // Falls back to the first record when the remembered one is gone.
    cur_ = view_.empty() ? -1 : 0;
    for (size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == keep)
            cur_ = static_cast<int>(i);
}

void TableClone::setPosition(int i)
{
    // A position outside the records is ignored, so the cursor keeps its place.
    if (i >= 0 && i < recordCount())
        cur_ = i;
}

Record TableClone::record(int i) const
{
    if (i < 0 || i >= recordCount())
        return table_->recordOf(nullptr);
    return table_->recordOf(view_[static_cast<size_t>(i)]);
}

Record TableClone::storedRecord(int i) const
{
    if (i < 0 || i >= recordCount())
        return Record(table_->schema(), nullptr, nullptr);
    // Leaves calculated fields without values, which spares the calculation on long walks.
    return Record(table_->schema(), const_cast<RowData *>(&view_[static_cast<size_t>(i)]->stored()), nullptr);
}

// Moves the clone's own cursor and notifies nobody; the table's cursor and a pending edit are left
// alone. Without a match the position stays.
bool TableClone::locate(const QStringList &fields, const QStringList &values)
{
    std::vector<int> idx;
    for (const QString &f : fields)
        idx.push_back(table_->schema().require(f));
    // Keys among the stored fields need no calculation pass on the records passed over.
    bool stored = true;
    for (int f : idx)
        stored = stored && !table_->schema().field(f).calculated;
    for (int i = 0; i < recordCount(); ++i) {
        // One calculated key is enough to need the full record for every row passed.
        const Record rec = stored ? storedRecord(i) : record(i);
        bool all = true;
        for (size_t k = 0; k < idx.size() && all; ++k)
            all = rec.asString(idx[k]) == values.value(static_cast<int>(k));
        if (all) {
            cur_ = i;
            return true;
        }
    }
    return false;
}

} // namespace Dorvo
