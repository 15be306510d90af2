// The table's journal: what posts and deletes replaced during one edit, to take it back.
#include "model/Table.h"

#include <algorithm>

namespace Dorvo {

void Table::journalEdit(const Row &row)
{
    if (!journaling_)
        return;
    const auto at = std::lower_bound(journaledEdits_.begin(), journaledEdits_.end(), row.id);
    if (at != journaledEdits_.end() && *at == row.id)
        return;
    journaledEdits_.insert(at, row.id);
    journal_.push_back({JournalEntry::Kind::Edited, row.id, row.stored, nullptr, 0});
}

void Table::editEach(const std::function<bool(const Record &)> &match, const std::function<void(Record &)> &change)
{
    requireWritable();
    checkBrowseMode();
    bool any = false;
    const auto finish = [&] {
        if (!any)
            return;
        orders_.clear();
        rebuildView(currentRow());
        notify(TableEvent::DataChanged);
    };
    try {
        for (auto &row : rows_) {
            if (!match(Record(*schema_, &row->stored, nullptr)))
                continue;
            RowData after = row->stored;
            Record rec(*schema_, &after, nullptr);
            change(rec);
            if (changedField(*schema_, row->stored, after) == TableChange::kNoField)
                continue;
            journalEdit(*row);
            row->stored = std::move(after);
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
    const quint64 keep = bookmark();
    auto find = [this](quint64 id) {
        return std::find_if(rows_.begin(), rows_.end(), [id](const auto &r) { return r->id == id; });
    };
    // Newest first: each step finds the table as it was right after that change.
    for (auto e = journal_.rbegin(); e != journal_.rend(); ++e) {
        switch (e->kind) {
        case JournalEntry::Kind::Deleted:
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(e->place, rows_.size())), std::move(e->row));
            break;
        case JournalEntry::Kind::Inserted:
            if (auto it = find(e->id); it != rows_.end())
                rows_.erase(it);
            break;
        case JournalEntry::Kind::Edited:
            if (auto it = find(e->id); it != rows_.end()) {
                (*it)->stored = std::move(e->old);
                (*it)->calcGeneration = 0;
                (*it)->version = Table::nextVersion();
            }
            break;
        }
    }
    journal_.clear();
    journaledEdits_.clear();
    orders_.clear();
    const Row *current = nullptr;
    if (auto it = find(keep); it != rows_.end())
        current = it->get();
    rebuildView(current);
    storedGeneration_ = journalGeneration_;
    notify(TableEvent::DataChanged);
}

} // namespace Dorvo
