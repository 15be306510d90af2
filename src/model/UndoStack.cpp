/*
 * Keeps a table's steps in one list, where done_ parts those to undo from those to redo. push()
 * cuts off the redo part and adds a step; undo() and redo() share replay(), which runs a step
 * through the owner's commit and moves done_. The steps count as usable while generation_ equals
 * the table's stored generation.
 */
#include "model/UndoStack.h"
#include "model/Table.h"

namespace Dorvo {

void UndoStack::push(const QString &caption, TableStep step)
{
    if (step.empty())
        return;
    // A change made around the stack since its last step: the older steps no longer fit.
    if (step.before != generation_) {
        entries_.clear();
        done_ = 0;
    }
    entries_.resize(done_);
    entries_.push_back({caption, std::move(step)});
    done_ = entries_.size();
    // The table must already hold the change when push() is called; otherwise the generation noted
    // here is outdated at once and the steps go stale.
    generation_ = table_->storedGeneration();
    changed_.notify(0);
}

void UndoStack::clear()
{
    entries_.clear();
    entries_.shrink_to_fit();
    done_ = 0;
    generation_ = table_->storedGeneration();
    lastRows_.clear();
    changed_.notify(0);
}

bool UndoStack::inStep() const
{
    return generation_ == table_->storedGeneration();
}

bool UndoStack::canUndo() const
{
    return done_ > 0 && inStep();
}

bool UndoStack::canRedo() const
{
    return done_ < entries_.size() && inStep();
}

QString UndoStack::undoCaption() const
{
    return canUndo() ? entries_[done_ - 1].caption : QString();
}

QString UndoStack::redoCaption() const
{
    return canRedo() ? entries_[done_].caption : QString();
}

EditResult UndoStack::undo(const Commit &commit)
{
    return replay(true, commit);
}

EditResult UndoStack::redo(const Commit &commit)
{
    return replay(false, commit);
}

EditResult UndoStack::replay(bool undo, const Commit &commit)
{
    if (undo ? !canUndo() : !canRedo()) {
        // Stale steps are of no use any more.
        if (!inStep() && !entries_.empty())
            clear();
        return {};
    }
    // With three entries and done_ at 2, undo takes entry 1 and leaves done_ at 1, while redo
    // takes entry 2 and leaves it at 3. The reference points into entries_, so commit must not
    // push or clear meanwhile.
    const Entry &e = entries_[undo ? done_ - 1 : done_];
    Table &table = const_cast<Table &>(*table_);
    replaying_ = true;
    EditResult r;
    try {
        r = commit([&] { undo ? table.undoStep(e.step) : table.redoStep(e.step); });
    } catch (...) {
        replaying_ = false;
        throw;
    }
    replaying_ = false;
    // A change that was not applied leaves done_ where it was, so the same step is offered again.
    if (r.applied()) {
        lastRows_ = e.step.rows();
        undo ? --done_ : ++done_;
        // Replaying changes the table too; without the new generation the remaining steps would
        // look stale.
        generation_ = table_->storedGeneration();
    }
    changed_.notify(0);
    return r;
}

size_t UndoStack::bytes() const
{
    size_t n = sizeof(*this) + entries_.capacity() * sizeof(Entry);
    for (const Entry &e : entries_)
        n += e.step.bytes() + size_t(e.caption.capacity()) * 2;
    return n;
}

QString stepCaption(const Table &table, const TableStep &step)
{
    const Schema &schema = table.schema();
    if (step.structural.empty() && step.edits.size() == 1 && step.edits.front().fields.size() == 1)
        return QStringLiteral("Entry ") + schema.field(step.edits.front().fields.front().field).name;
    int added = 0, removed = 0;
    for (const TableStep::Structural &s : step.structural)
        (s.kind == TableStep::Structural::Kind::Add ? added : removed) += 1;
    // Additions alone or removals alone name the action even when edits came with them; a mix gets
    // the general caption.
    if (added == 0 && removed == 0)
        return step.edits.size() == 1 ? QStringLiteral("Change of a Record")
                                      : QStringLiteral("Change of %1 Records").arg(step.edits.size());
    if (removed == 0)
        return added == 1 ? QStringLiteral("New Record") : QStringLiteral("%1 New Records").arg(added);
    if (added == 0)
        return removed == 1 ? QStringLiteral("Delete Record") : QStringLiteral("Delete %1 Records").arg(removed);
    return QStringLiteral("Change of Records");
}

} // namespace Dorvo
