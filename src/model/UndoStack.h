// The undo stack of one table's records: each entry is one user action, kept as what it
// changed (TableStep) with the caption the Edit menu shows. Undo and redo are actions of
// their own: applied whole and saved once by the owner's commit.
#pragma once

#include "model/EditResult.h"
#include "model/Subscription.h"
#include "model/TableStep.h"

#include <QString>
#include <functional>
#include <vector>

namespace Dorvo {

class Table;

class UndoStack {
public:
    explicit UndoStack(const Table &table) : table_(&table) {}

    // After an action changed the records: it becomes the next undo and the redo steps go
    // (all steps, when the records changed around the stack before it).
    void push(const QString &caption, TableStep step);
    // Forgets every step (the records were replaced).
    void clear();

    // Whether there is something to take back (or do again) that fits the records as they
    // are: a change made around the stack makes its steps stale, and they are dropped.
    bool canUndo() const;
    bool canRedo() const;
    QString undoCaption() const; // the action's name, empty when there is none
    QString redoCaption() const;

    // Runs the next undo or redo as one action through the owner's commit, which applies
    // it whole and saves once; the stack moves when the records hold it (saved or not).
    using Commit = std::function<EditResult(const std::function<void()> &change)>;
    EditResult undo(const Commit &commit);
    EditResult redo(const Commit &commit);
    // True while undo or redo runs: the owner's commit must not push that change.
    bool replaying() const { return replaying_; }
    // The records the last undo or redo touched, the first of them first.
    const std::vector<quint64> &lastRows() const { return lastRows_; }

    // Bytes the steps hold, roughly.
    size_t bytes() const;
    size_t size() const { return entries_.size(); }

    // Told whenever what the stack offers may have changed.
    [[nodiscard]] Subscription subscribe(std::function<void(const int &)> h) { return changed_.subscribe(std::move(h)); }

private:
    struct Entry {
        QString caption;
        TableStep step;
    };
    bool inStep() const;
    EditResult replay(bool undo, const Commit &commit);

    const Table *table_;
    std::vector<Entry> entries_;
    size_t done_ = 0;          // entries before this index are done (undo takes back done_ - 1)
    quint64 generation_ = 0;   // the table's stored generation the steps fit
    bool replaying_ = false;
    std::vector<quint64> lastRows_;
    Notifier<int> changed_;
};

// The caption of an action that did not name itself: from what it changed.
QString stepCaption(const Table &table, const TableStep &step);

} // namespace Dorvo
