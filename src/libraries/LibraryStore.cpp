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
            save();
            notifyRefresh();
        }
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
    if (r == ImportResult::Imported || r == ImportResult::Failed)
        notifyRefresh();
    return r;
}

ExportResult LibraryStore::exportLibrary(Prompter &prompter, const QString &title, const QString &proposedName)
{
    return LibraryFile::exportFile(table_, prompter, title, proposedName, [this] { save(); });
}

} // namespace Dorvo
