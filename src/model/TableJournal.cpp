// The table's journal: what posts and deletes replaced during one edit, to take it back.
#include "model/Common.h"
#include "model/Table.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace Dorvo {

// Must run before the row's new values are written, since it copies what the row holds now. Only
// the first call for an id keeps anything: with 3 and 9 in the sorted list, a first edit of 5 goes
// between them, and a second finds 5 and returns.
void Table::journalEdit(const Row &row)
{
    if (!journaling_)
        return;
    const auto at = std::lower_bound(journaledEdits_.begin(), journaledEdits_.end(), row.id);
    if (at != journaledEdits_.end() && *at == row.id)
        return;
    journaledEdits_.insert(at, row.id);
    journal_.push_back({JournalEntry::Kind::Edited, row.id, row.stored(), nullptr, 0});
}

void Table::editEach(const std::function<bool(const Record &)> &match, const std::function<void(Record &)> &change)
{
    requireWritable();
    checkBrowseMode();
    bool any = false;
    // Runs on the normal path and after a throw, so the view and orders also match the records
    // changed before the throw. When no record changed, nothing is rebuilt and no subscriber is
    // told.
    const auto finish = [&] {
        if (!any)
            return;
        orders_.clear();
        rebuildView(currentRow());
        notify(TableEvent::DataChanged);
    };
    try {
        for (auto &row : rows_) {
            // With no calculated values passed in, a calculated field reads as empty here, both in
            // match and in change.
            if (!match(Record(*schema_, const_cast<RowData *>(&row->stored()), nullptr)))
                continue;
            // The change works on a copy, so a throw half way through one record leaves that
            // record as it was.
            RowData after = row->stored();
            Record rec(*schema_, &after, nullptr);
            change(rec);
            if (changedField(*schema_, row->stored(), after) == TableChange::kNoField)
                continue;
            journalEdit(*row);
            // The new values get their own block instead of overwriting the old one, which a save
            // on another thread may still be reading.
            row->values = std::make_shared<RowData>(std::move(after));
            row->calcGeneration = 0;
            row->version = nextVersion();
            ++storedGeneration_;
            any = true;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Entries left from an earlier journal are dropped. The generation is remembered both for a roll
// back and for the step that takeJournal hands out.
void Table::beginJournal()
{
    journal_.clear();
    journaledEdits_.clear();
    journalGeneration_ = storedGeneration_;
    journaling_ = true;
}

void Table::endJournal()
{
    journaling_ = false;
    journal_.clear();
    journaledEdits_.clear();
}

void Table::rollBackJournal()
{
    if (!journaling_)
        return;
    journaling_ = false;
    buffer_.reset();
    editTarget_ = nullptr;
    if (editing())
        state_ = State::Browse;
    // The cursor's record is remembered by id, because the row itself may be erased below and a
    // pointer to it would dangle.
    const quint64 keep = bookmark();
    auto find = [this](quint64 id) {
        return std::find_if(rows_.begin(), rows_.end(), [id](const auto &r) { return r->id == id; });
    };
    // Newest first: each step finds the table as it was right after that change.
    for (auto e = journal_.rbegin(); e != journal_.rend(); ++e) {
        switch (e->kind) {
        case JournalEntry::Kind::Deleted:
            // Going backwards makes the kept places right. From A B C, deleting A and then B
            // records place 0 twice; putting B back first and then A gives A B C, while the other
            // order would give B A C.
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(e->place, rows_.size())), std::move(e->row));
            break;
        case JournalEntry::Kind::Inserted:
            if (auto it = find(e->id); it != rows_.end())
                rows_.erase(it);
            break;
        case JournalEntry::Kind::Edited:
            // The old values come back under a new version number, so whoever compares versions
            // sees that the record changed again.
            if (auto it = find(e->id); it != rows_.end()) {
                (*it)->values = std::make_shared<RowData>(std::move(e->old));
                (*it)->calcGeneration = 0;
                (*it)->version = Table::nextVersion();
            }
            break;
        }
    }
    journal_.clear();
    journaledEdits_.clear();
    // The kept orders hold plain pointers to rows, some of which may just have been freed.
    orders_.clear();
    const Row *current = nullptr;
    if (auto it = find(keep); it != rows_.end())
        current = it->get();
    rebuildView(current);
    storedGeneration_ = journalGeneration_;
    notify(TableEvent::DataChanged);
}

namespace {

// NaN stands for empty and never equals itself, so without the second test two empty values would
// count as a change.
bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// Boils the journal down to its net effect: a number edited from 5 to 7 and then to 9 becomes one
// change from 5 to 9. Adds and removes stay in the order they happened, because their places
// depend on it. Without a journal the step is empty.
TableStep Table::takeJournal()
{
    TableStep step;
    if (!journaling_)
        return step;
    step.before = journalGeneration_;
    // The records the journal names as they are now.
    std::unordered_map<quint64, const Row *> now;
    now.reserve(journal_.size());
    // Ids still null after the walk over the records belong to records that no longer exist.
    for (const JournalEntry &e : journal_)
        now.emplace(e.id, nullptr);
    for (const auto &r : rows_)
        if (auto it = now.find(r->id); it != now.end())
            it->second = r.get();
    // What a record held before the action: its first edit's old values.
    std::unordered_map<quint64, const RowData *> before;
    std::unordered_set<quint64> added;
    // The values a record added and later removed had at its removal.
    std::unordered_map<quint64, const RowData *> removedAs;
    for (const JournalEntry &e : journal_) {
        if (e.kind == JournalEntry::Kind::Edited)
            before.emplace(e.id, &e.old);
        else if (e.kind == JournalEntry::Kind::Inserted)
            added.insert(e.id);
        else
            removedAs.emplace(e.id, &e.row->stored());
    }
    for (const JournalEntry &e : journal_) {
        if (e.kind == JournalEntry::Kind::Edited)
            continue;
        TableStep::Structural op;
        op.id = e.id;
        op.place = e.place;
        const RowData *values = nullptr;
        if (e.kind == JournalEntry::Kind::Inserted) {
            op.kind = TableStep::Structural::Kind::Add;
            // An added record carries its latest values, or those at its removal, so its later
            // edits need no entries of their own.
            const Row *r = now[e.id];
            values = r ? &r->stored() : removedAs[e.id];
        } else {
            op.kind = TableStep::Structural::Kind::Remove;
            // A record that was there before comes back as it was then.
            const auto b = before.find(e.id);
            // For example, a record edited from 5 to 7 and then deleted is kept with 5: undoing
            // the removal restores it fully, without a separate edit.
            values = b != before.end() && !added.count(e.id) ? b->second : &e.row->stored();
        }
        op.num = values->num;
        op.text = values->text;
        step.structural.push_back(std::move(op));
    }
    for (const JournalEntry &e : journal_) {
        if (e.kind != JournalEntry::Kind::Edited || added.count(e.id))
            continue;
        const Row *r = now[e.id];
        if (!r)
            continue;
        TableStep::Edit edit;
        edit.id = e.id;
        for (int fi : schema_->storedFields()) {
            const FieldDef &f = schema_->field(fi);
            const size_t slot = static_cast<size_t>(f.slot);
            TableStep::FieldChange c;
            c.field = fi;
            if (isTextType(f.type)) {
                if (e.old.text[slot] == r->stored().text[slot])
                    continue;
                c.oldText = e.old.text[slot];
                c.newText = r->stored().text[slot];
            } else {
                if (sameValue(e.old.num[slot], r->stored().num[slot]))
                    continue;
                c.oldNum = e.old.num[slot];
                c.newNum = r->stored().num[slot];
            }
            edit.fields.push_back(std::move(c));
        }
        // A record edited and then set back to its old values has no differing field and leaves no
        // trace in the step.
        if (!edit.fields.empty())
            step.edits.push_back(std::move(edit));
    }
    // Has to come last: the maps above point into the journal's entries, which this clears.
    endJournal();
    return step;
}

void Table::undoStep(const TableStep &step)
{
    applyStep(step, false);
}

void Table::redoStep(const TableStep &step)
{
    applyStep(step, true);
}

// Both directions share this path: redo takes the structural changes from the front, undo from the
// back with add and remove swapped. A pending edit is posted first. A failure part way keeps what
// was already applied, so only a surrounding journal can take it back.
void Table::applyStep(const TableStep &step, bool forward)
{
    requireWritable();
    checkBrowseMode();
    const quint64 keep = bookmark();
    const auto missing = [] { return DorvoError(QStringLiteral("The records are not as the step left them.")); };
    std::unordered_map<quint64, Row *> byId;
    byId.reserve(rows_.size());
    for (const auto &r : rows_)
        byId.emplace(r->id, r.get());
    const auto add = [&](const TableStep::Structural &op) {
        // Checked before anything is touched, as a second record with the same id would make
        // bookmarks ambiguous.
        if (byId.count(op.id))
            throw missing();
        auto row = std::make_unique<Row>();
        row->id = op.id;
        row->writable().num = op.num;
        row->writable().text = op.text;
        row->version = nextVersion();
        // The place is limited to the end of the list, and the journal gets this limited place,
        // where the record really goes.
        const size_t place = std::min(op.place, rows_.size());
        if (journaling_)
            journal_.push_back({JournalEntry::Kind::Inserted, op.id, {}, nullptr, place});
        byId[op.id] = row.get();
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(place), std::move(row));
    };
    const auto remove = [&](const TableStep::Structural &op) {
        const auto found = byId.find(op.id);
        if (found == byId.end())
            throw missing();
        // Its place is known; a search covers records that moved since.
        auto it = op.place < rows_.size() && rows_[op.place]->id == op.id
                      ? rows_.begin() + static_cast<std::ptrdiff_t>(op.place)
                      : std::find_if(rows_.begin(), rows_.end(), [&op](const auto &r) { return r->id == op.id; });
        // The index must forget the record, or the final lookup of the cursor's record could
        // return a freed row.
        byId.erase(found);
        // The journal takes over the record itself before the emptied slot is erased; without a
        // journal the erase frees it.
        if (journaling_)
            journal_.push_back({JournalEntry::Kind::Deleted, op.id, {}, std::move(*it), size_t(it - rows_.begin())});
        rows_.erase(it);
    };
    // The view refers to rows by pointer: rebuilt at the end, not used meanwhile.
    view_.clear();
    cur_ = -1;
    orders_.clear();
    // Also runs after a throw, since the view was emptied and must be rebuilt from whatever the
    // records are by then. If the cursor's record is gone, the rebuild gets no record to keep.
    const auto mend = [&] {
        ++storedGeneration_;
        const auto k = byId.find(keep);
        rebuildView(k != byId.end() ? k->second : nullptr);
        notify(TableEvent::DataChanged);
    };
    try {
        if (forward) {
            for (const TableStep::Structural &op : step.structural)
                op.kind == TableStep::Structural::Kind::Add ? add(op) : remove(op);
        } else {
            for (auto op = step.structural.rbegin(); op != step.structural.rend(); ++op)
                op->kind == TableStep::Structural::Kind::Add ? remove(*op) : add(*op);
        }
        // Edits can follow the structural changes in both directions, because takeJournal lists
        // them only for records that it neither added nor removed.
        for (const TableStep::Edit &edit : step.edits) {
            const auto found = byId.find(edit.id);
            if (found == byId.end())
                throw missing();
            Row &row = *found->second;
            // The old values must be kept before the loop overwrites them.
            journalEdit(row);
            for (const TableStep::FieldChange &c : edit.fields) {
                const FieldDef &f = schema_->field(c.field);
                const size_t slot = static_cast<size_t>(f.slot);
                if (isTextType(f.type))
                    row.writable().text[slot] = forward ? c.newText : c.oldText;
                else
                    row.writable().num[slot] = forward ? c.newNum : c.oldNum;
            }
            row.calcGeneration = 0;
            row.version = nextVersion();
        }
    } catch (...) {
        mend();
        throw;
    }
    mend();
}

// Structural ids come first, then edited ones. An id can appear twice, as when a record was added
// and later removed.
std::vector<quint64> TableStep::rows() const
{
    std::vector<quint64> ids;
    for (const Structural &s : structural)
        ids.push_back(s.id);
    for (const Edit &e : edits)
        ids.push_back(e.id);
    return ids;
}

// An estimate of the memory held. A text shared with another holder adds nothing beyond its
// QString object; an unshared one counts two bytes per character of capacity, so a capacity of 20
// adds 40.
size_t TableStep::bytes() const
{
    const auto textBytes = [](const QString &t) { return t.isDetached() ? size_t(t.capacity()) * 2 : 0; };
    size_t n = sizeof(TableStep);
    for (const Structural &s : structural) {
        n += sizeof(Structural) + s.num.capacity() * sizeof(double) + s.text.capacity() * sizeof(QString);
        for (const QString &t : s.text)
            n += textBytes(t);
    }
    for (const Edit &e : edits) {
        n += sizeof(Edit) + e.fields.capacity() * sizeof(FieldChange);
        for (const FieldChange &c : e.fields)
            n += textBytes(c.oldText) + textBytes(c.newText);
    }
    return n;
}

} // namespace Dorvo
