#include "libraries/LibraryStore.h"
#include "model/Common.h"
#include "model/Paths.h"

namespace Dorvo {

LibraryStore::LibraryStore(const Schema &schema, Kind kind) : table_(schema), kind_(std::move(kind))
{
    tableListener_ = table_.subscribe([this](const TableChange &c) { tableEvent(c.event); });
}

LibraryStore::~LibraryStore()
{
    tableListener_.reset();
}

LibraryFile::Opened LibraryStore::open(const QString &path)
{
    fileName_ = path.isEmpty() ? userDataFile(kind_.file) : path;
    writeBlocked_ = false;
    LibraryFile::Opened r = LibraryFile::open(table_, fileName_, kind_.keyField + QLatin1Char(';'), kind_.libraryName);
    writeBlocked_ = r.writeBlocked;
    LibraryFile::remember(synced_, table_, kind_.keyField, r.identity);
    restartSteps();
    return r;
}

void LibraryStore::restartSteps()
{
    table_.endJournal();
    undo_.clear();
    if (table_.active() && !table_.readOnly())
        table_.beginJournal();
}

EditResult LibraryStore::undo()
{
    return replay(true);
}

EditResult LibraryStore::redo()
{
    return replay(false);
}

EditResult LibraryStore::replay(bool undo)
{
    if (!table_.active() || table_.readOnly())
        return {};
    // A pending edit is a step of its own first.
    table_.checkBrowseMode();
    const auto commit = [this](const std::function<void()> &change) {
        // The step runs in a journal of its own, taken back whole when it fails.
        table_.endJournal();
        EditResult r = applyEdit(table_, change);
        if (r) {
            try {
                save();
            } catch (const DorvoError &e) {
                r = EditResult::failure(e.message(), true);
            }
        }
        if (table_.active())
            table_.beginJournal();
        notifyRefresh();
        return r;
    };
    const EditResult r = undo ? undo_.undo(commit) : undo_.redo(commit);
    // The editor shows the record the step touched.
    if (r.applied())
        for (quint64 id : undo_.lastRows())
            if (table_.gotoBookmark(id))
                break;
    return r;
}

void LibraryStore::save()
{
    if (fileName_.isEmpty() || !table_.active())
        return;
    if (writeBlocked_)
        throw DorvoError(LibraryFile::writeBlockedMessage(fileName_));
    LibraryFile::saveMerged(table_, fileName_, kind_.keyField, kind_.recordWord, synced_, merging_);
}

void LibraryStore::tableEvent(TableEvent e)
{
    if (merging_)
        return; // the merge's own changes: the save that runs them writes the file
    switch (e) {
    case TableEvent::AfterPost:
    case TableEvent::AfterDelete:
        // The file always holds the table as it is after the last post or delete.
        if (!bulk_) {
            if (table_.journaling()) {
                // A post carries the name its edit was given; a delete is named by what it did.
                const QString caption = e == TableEvent::AfterPost ? table_.editCaption() : QString();
                TableStep step = table_.takeJournal();
                const QString named = caption.isEmpty() ? stepCaption(table_, step) : caption;
                undo_.push(named, std::move(step));
                table_.beginJournal();
            }
            const quint64 before = table_.storedGeneration();
            save();
            // Another program's changes merged in by the save are no step to take back.
            if (table_.storedGeneration() != before)
                restartSteps();
            notifyRefresh();
        }
        break;
    case TableEvent::DataChanged:
        // Records replaced wholesale (a read, an import) end the journal: the steps go.
        if (!table_.journaling() && !merging_ && !bulk_)
            restartSteps();
        break;
    case TableEvent::AfterEdit:
    case TableEvent::AfterCancel:
        if (kind_.refreshOnEdit)
            notifyRefresh();
        break;
    case TableEvent::AfterScroll:
        if (followScroll_)
            notifyRefresh();
        break;
    default:
        break;
    }
}

Subscription LibraryStore::listen(Notifier<Heard> &notifier, std::function<void()> f)
{
    return notifier.subscribe([f = std::move(f)](const Heard &) { f(); });
}

void LibraryStore::notify(Notifier<Heard> &notifier)
{
    if (!table_.controlsDisabled())
        notifier.notify(Heard{});
}

ImportResult LibraryStore::importLibrary(Prompter &prompter, LibraryFile::ImportSpec spec)
{
    spec.keyField = kind_.keyField;
    spec.failurePrefix = QStringLiteral("Could not transfer data from ");
    // The switches are restored as they were: the editor turned them on when it was created.
    const bool follow = followScroll_;
    spec.suspend = [this, more = std::move(spec.suspend)] {
        if (more)
            more();
        followScroll_ = false;
    };
    spec.resume = [this, follow, more = std::move(spec.resume)] {
        if (more)
            more();
        followScroll_ = follow;
    };
    spec.save = [this] { save(); };
    const ImportResult r = LibraryFile::importFile(table_, prompter, spec);
    if (r == ImportResult::Imported || r == ImportResult::Failed) {
        restartSteps();
        notifyRefresh();
    }
    return r;
}

ExportResult LibraryStore::exportLibrary(Prompter &prompter, const QString &title, const QString &proposedName)
{
    return LibraryFile::exportFile(table_, prompter, title, proposedName, [this] { save(); });
}

} // namespace Dorvo
