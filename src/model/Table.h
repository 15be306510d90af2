// The in-memory table engine shared by the test records and both libraries:
// typed slots per record, a cursor over the sorted and filtered records,
// bookmarks, one edit buffer, calculated fields computed on read and cached.
#pragma once

#include "model/Schema.h"
#include "model/Subscription.h"
#include "model/TableStep.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace Dorvo {

// Values of one record: numbers (integer, date as Julian day, boolean as 0/1)
// as doubles where NaN means empty, texts as strings where the empty text is empty.
struct RowData {
    std::vector<double> num;
    std::vector<QString> text;
};

struct Row {
    quint64 id = 0;
    // The stored values. A save running on another thread may share them: whoever writes
    // takes them through writable(), which copies them first while they are shared.
    std::shared_ptr<RowData> values = std::make_shared<RowData>();
    const RowData &stored() const { return *values; }
    RowData &writable()
    {
        if (values.use_count() > 1)
            values = std::make_shared<RowData>(*values);
        return *values;
    }
    mutable std::unique_ptr<RowData> calc;
    mutable quint64 calcGeneration = 0; // 0: not computed
    quint64 version = 0;                // changes whenever a post rewrites the stored values
    mutable size_t place = 0;           // position in the table's file order (kept with the order caches)
};

// Read and write access to one record's fields (stored and calculated).
class Record {
public:
    Record(const Schema &schema, RowData *stored, RowData *calc)
        : schema_(&schema), stored_(stored), calc_(calc) {}

    const Schema &schema() const { return *schema_; }
    bool isNull(int f) const;
    // Text form: texts as they stand, numbers in their shortest exact form,
    // dates "mm/dd/yyyy", booleans "True"/"False"; empty gives the empty text.
    QString asString(int f) const;
    double asFloat(int f) const;   // empty gives 0
    int asInteger(int f) const;    // empty gives 0
    QDate asDate(int f) const;     // empty gives a null date
    bool asBoolean(int f) const;   // empty gives false

    // Sets a field from its text form; the empty text empties it. A text that
    // is not a value of the field's type throws DorvoError. Texts are cut to size.
    void setString(int f, const QString &value);
    void setFloat(int f, double value);
    void setInteger(int f, int value);
    void setDate(int f, const QDate &value);
    void setBoolean(int f, bool value);
    void clear(int f);
    // Empties every calculated field at once (the calculation pass starts from this).
    void clearCalculated();
    // A stored or calculated text as it stands, without a copy; empty for other fields.
    QStringView textView(int f) const;

private:
    double *numSlot(int f) const;
    QString *textSlot(int f) const;
    double textAsFloat(int f) const;
    void setFloatSlow(int f, double value);

    const Schema *schema_;
    RowData *stored_;
    RowData *calc_;
};

// The reads and writes the calculation pass makes by the hundred per record, inline.
inline double *Record::numSlot(int f) const
{
    const FieldDef &d = schema_->field(f);
    RowData *data = d.calculated ? calc_ : stored_;
    if (!data || isTextType(d.type))
        return nullptr;
    return &data->num[static_cast<size_t>(d.slot)];
}

inline QString *Record::textSlot(int f) const
{
    const FieldDef &d = schema_->field(f);
    RowData *data = d.calculated ? calc_ : stored_;
    if (!data || !isTextType(d.type))
        return nullptr;
    return &data->text[static_cast<size_t>(d.slot)];
}

inline bool Record::isNull(int f) const
{
    const FieldDef &d = schema_->field(f);
    const RowData *data = d.calculated ? calc_ : stored_;
    if (!data)
        return true;
    if (isTextType(d.type))
        return data->text[static_cast<size_t>(d.slot)].isEmpty();
    return std::isnan(data->num[static_cast<size_t>(d.slot)]);
}

inline double Record::asFloat(int f) const
{
    const FieldDef &d = schema_->field(f);
    if (isTextType(d.type))
        return textAsFloat(f);
    const RowData *data = d.calculated ? calc_ : stored_;
    if (!data)
        return 0.0;
    const double n = data->num[static_cast<size_t>(d.slot)];
    return std::isnan(n) ? 0.0 : n;
}

inline void Record::setFloat(int f, double value)
{
    const FieldDef &d = schema_->field(f);
    if (d.type != FieldType::Float) {
        setFloatSlow(f, value);
        return;
    }
    if (RowData *data = d.calculated ? calc_ : stored_)
        data->num[static_cast<size_t>(d.slot)] = value;
}

inline QStringView Record::textView(int f) const
{
    const QString *t = textSlot(f);
    return t ? QStringView(*t) : QStringView();
}

enum class TableEvent {
    AfterOpen,
    AfterClose,
    AfterPost,
    AfterDelete,
    AfterCancel,
    AfterScroll,
    AfterEdit,   // editing or inserting began
    DataChanged  // the records changed wholesale (load, empty, resume of notifications)
};

// What a table tells its subscribers.
struct TableChange {
    TableEvent event;
    quint64 row = 0; // the record it concerns (Row::id); 0 for many or none
    // After a post: the one stored field it changed; kNoField when it changed none
    // (an insert, or a post of unchanged values), kManyFields for several.
    int field = kNoField;
    static constexpr int kNoField = -1;
    static constexpr int kManyFields = -2;
};

// The one stored field that differs between two versions of a record, or kNoField /
// kManyFields.
int changedField(const Schema &schema, const RowData &before, const RowData &after);

class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = quint64;
    using Handler = std::function<void(const TableChange &)>;
    using CalcHandler = std::function<void(Record &)>;

    explicit Table(const Schema &schema);
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    const Schema &schema() const { return *schema_; }
    int fieldIndex(const QString &name) const { return schema_->require(name); }

    // Life: an empty open table, closing, emptying.
    void createDataSet();
    void close();
    bool active() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    void emptyDataSet();
    // As emptyDataSet, handing the records over instead of freeing them (freeing a big
    // file's records takes a while, which another thread may spend).
    std::vector<std::unique_ptr<Row>> takeRows();
    // Replaces every record (used by the file readers); the cursor goes to the first record.
    void loadRows(std::vector<std::unique_ptr<Row>> rows);
    // No filter and no order, without a rebuild while the table is closed: the records
    // loaded next stay in file order until a filter picks a few of them to sort.
    void clearOrderAndFilter();
    // The records just loaded in the order of fields (a stable sort of the file order,
    // made by sortedOrder, e.g. on the reader's thread): kept as rowsInOrder(fields) gives it.
    void keepOrder(const std::vector<int> &fields, std::vector<const Row *> rows);
    // rows (in file order) stably sorted by the stored values of fields; touches no table.
    static std::vector<const Row *> sortedOrder(const Schema &schema, const std::vector<std::unique_ptr<Row>> &rows,
                                                const std::vector<int> &fields);
    // The stored fields of columnFields that sortByColumns orders by.
    std::vector<int> columnSortFields(const QStringList &columnFields) const;
    std::unique_ptr<Row> newRow() const;

    // Current record (through the edit buffer while editing). Reading an empty
    // table gives empty values.
    bool isNull(int f) const;
    QString asString(int f) const;
    double asFloat(int f) const;
    int asInteger(int f) const;
    QDate asDate(int f) const;
    bool asBoolean(int f) const;
    QString asString(const QString &name) const { return asString(fieldIndex(name)); }
    // Writes need the edit or insert state.
    void setString(int f, const QString &value);
    void setFloat(int f, double value);
    void setInteger(int f, int value);
    void setDate(int f, const QDate &value);
    void setBoolean(int f, bool value);
    void clear(int f);
    void setString(const QString &name, const QString &value) { setString(fieldIndex(name), value); }
    // The current record for code that works on several fields (the calculation pass, writers).
    Record currentRecord() const;
    bool hasCurrent() const;

    // Cursor over the visible records.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int recordCount() const { return static_cast<int>(view_.size()); }
    int recNo() const { return cur_ + 1; } // 1-based; 0 when empty
    bool isEmpty() const { return view_.empty(); }
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);
    // Grids: the visible record at a 0-based position (the edit buffer for the current
    // record while editing), and moving the cursor there.
    Record visibleRecord(int i) const;
    void moveTo(int i);

    // Editing.
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    void checkBrowseMode(); // post a pending edit
    // The name of the user action the pending (or last posted) edit belongs to, as the Edit
    // menu shows it ("Reading DM05"); forgotten when the next edit begins.
    void setEditCaption(const QString &caption) { editCaption_ = caption; }
    QString editCaption() const { return editCaption_; }
    bool editing() const { return state_ == State::Edit || state_ == State::Insert; }

    // Sort by "A;B;C;" (a trailing semicolon optional); the empty text means file order.
    void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return indexFieldNames_; }
    // The working order from a grid's columns: stored fields among them, in column order; then first record.
    void sortByColumns(const QStringList &columnFields);

    // Filter of the form  Field = 'value' [and Field = 'value' ...], quotes in values doubled.
    // Throws DorvoError for any other form.
    void setFilter(const QString &text);
    QString filter() const { return filterText_; }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }
    // Builds the filter text for field/value pairs, doubling quotes.
    static QString filterText(const std::vector<std::pair<QString, QString>> &conditions);

    // First visible record, in the current order, whose fields equal the values exactly.
    bool locate(const QStringList &fields, const QStringList &values);

    void setReadOnly(bool on) { readOnly_ = on; }
    bool readOnly() const { return readOnly_; }

    // View notifications: views skip their refresh while disabled.
    void disableControls() { ++disabled_; }
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // Calculated fields.
    void setCalcHandler(CalcHandler handler);
    void setCalculationEnabled(bool on);
    bool calculationEnabled() const { return calcEnabled_; }
    void invalidateCalculations() { ++calcGeneration_; }

    // The journal: while it is on, posts and deletes keep what they replace, so that an
    // edit of many records that fails half way can be taken back whole. Its cost follows
    // the records touched, not the table.
    void beginJournal();
    // Keeps the changes and ends the journal.
    void endJournal();
    // The same, handing on what changed since the begin (for an undo stack).
    TableStep takeJournal();
    // Puts back every record as it was at the begin, in its place (records inserted go,
    // records deleted return with their bookmarks), cancels a pending edit and ends the
    // journal. The order and filter stay; the cursor keeps its record when it still exists.
    void rollBackJournal();
    bool journaling() const { return journaling_; }

    // Takes back what a step changed, or does it again, on the records exactly as the
    // step left them (or found them): records removed return to their places with their
    // bookmarks. Within a journal, like any post. The view and orders are mended once and
    // the subscribers told once (DataChanged); the cursor keeps its record when it exists.
    // A record the step names that is missing throws DorvoError.
    void undoStep(const TableStep &step);
    void redoStep(const TableStep &step);

    // Changes the stored fields of every record (filter ignored) whose fields match, in
    // file order, in one walk: as posts of each would (journal, versions, the stored
    // generation), but the view and orders are mended once at the end and the subscribers
    // told once (DataChanged). The cursor keeps its record. A change that throws leaves the
    // records it reached changed: run it inside a journal to take it back.
    void editEach(const std::function<bool(const Record &)> &match, const std::function<void(Record &)> &change);

    // Calls the handler at every change until the subscription goes.
    [[nodiscard]] Subscription subscribe(Handler h) { return changes_.subscribe(std::move(h)); }

    // Every record in the current order, ignoring the filter (the file writer's order).
    // Orders are kept between calls and mended after a post, not sorted again.
    std::vector<const Row *> rowsInOrder() const;
    std::vector<const Row *> rowsInOrder(const std::vector<int> &sortFields) const;
    // The stored fields of a visible record; reading it never runs the calculation pass.
    Record storedVisibleRecord(int i) const;
    // A record of any row, its calculated fields computed on demand.
    Record recordOf(const Row *row) const;
    std::vector<int> parseFieldList(const QString &names) const;
    int rowCountAll() const { return static_cast<int>(rows_.size()); }
    quint64 changeCount() const { return changeCount_; } // bumps whenever records change
    // Bumps only when stored values change: a post that changed something, a delete, a
    // load or emptying. Equal generations mean equal stored records.
    quint64 storedGeneration() const { return storedGeneration_; }

private:
    friend class TableClone;
    Row *currentRow() const;
    void ensureCalc(const Row &row) const;
    bool passesFilter(const Row &row) const;
    bool lessThan(const Row *a, const Row *b, const std::vector<int> &fields) const
    {
        return storedLess(*schema_, *a, *b, fields);
    }
    static bool storedLess(const Schema &schema, const Row &a, const Row &b, const std::vector<int> &fields);
    void rebuildView(const Row *keep);
    void placeInView(Row *row);
    void notify(TableEvent e, quint64 row = 0, int field = TableChange::kNoField);
    // A new version number for a row whose stored values changed.
    static quint64 nextVersion();
    // The journal keeps the old values of a row about to change for the first time.
    void journalEdit(const Row &row);
    void applyStep(const TableStep &step, bool forward);
    void requireWritable() const;
    void requireEditing() const;
    void scrolled(int oldCur, Bookmark oldId);
    bool orderedBefore(const Row *a, const Row *b, const std::vector<int> &fields) const;
    void mendOrders(const Row *changed);
    // Keeps rows as the order of fields, in place of one kept before.
    void rememberOrder(const std::vector<int> &fields, std::vector<const Row *> rows) const;

    struct Order {
        std::vector<int> fields;
        std::vector<const Row *> rows;
    };

    const Schema *schema_;
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<Row *> view_;
    int cur_ = -1;
    bool bof_ = true, eof_ = true;
    State state_ = State::Inactive;
    std::unique_ptr<Row> buffer_;
    Row *editTarget_ = nullptr;
    QString editCaption_;
    std::vector<int> sortFields_;
    QString indexFieldNames_;
    std::vector<std::pair<int, QString>> conditions_;
    QString filterText_;
    bool filtered_ = false;
    bool readOnly_ = false;
    int disabled_ = 0;
    CalcHandler calc_;
    bool calcEnabled_ = true;
    mutable quint64 calcGeneration_ = 1;
    quint64 nextId_ = 1;
    quint64 changeCount_ = 0;
    quint64 storedGeneration_ = 0;
    Notifier<TableChange> changes_;
    struct JournalEntry {
        enum class Kind { Edited, Inserted, Deleted } kind;
        quint64 id = 0;
        RowData old;              // Edited: the stored values before the first post
        std::unique_ptr<Row> row; // Deleted: the record itself
        size_t place = 0;         // Deleted, Inserted: its index in the file order
    };
    bool journaling_ = false;
    quint64 journalGeneration_ = 0;
    std::vector<JournalEntry> journal_;
    std::vector<quint64> journaledEdits_; // ids whose old values are kept, sorted
    // Sorted copies of the records asked for by rowsInOrder(); cleared when records come or go.
    mutable std::vector<Order> orders_;
};

// A second cursor on the same records with its own order; it never moves the table's cursor.
class TableClone {
public:
    TableClone(const Table &table, const QString &indexFieldNames);
    // Re-reads the table's records, keeping the current record when it still exists.
    // Reads re-read by themselves once the table's records have changed.
    void refresh();
    int recordCount() const;
    int position() const { return cur_; }
    void setPosition(int i);
    Record record(int i) const;
    // The stored fields of a record only: reading it never runs the calculation pass.
    Record storedRecord(int i) const;
    bool locate(const QStringList &fields, const QStringList &values);

private:
    void sync() const;

    const Table *table_;
    std::vector<int> sortFields_;
    mutable std::vector<const Row *> view_;
    mutable std::vector<quint64> ids_;
    mutable int cur_ = -1;
    mutable quint64 seen_ = 0;
};

} // namespace Dorvo
