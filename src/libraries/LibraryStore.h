// What the calibration and load schedule stores share: the library's table, its side
// file (read at start-up, written again after every post and delete, merged with
// another program's changes), and the refresh notifications of the library's editor.
#pragma once

#include "libraries/Libraries.h"
#include "libraries/LibraryMerge.h"
#include "model/Subscription.h"
#include "model/Table.h"
#include "model/UndoStack.h"
#include "storage/Prompter.h"

#include <QString>
#include <functional>

namespace Dorvo {

class LibraryStore {
public:
    // What tells one library from another.
    struct Kind {
        QString file;        // the side file in the user data folder
        QString keyField;    // one record per key; the library is sorted by it
        QString libraryName; // in messages: "calibration library"
        QString recordWord;  // in the message of a merge: "sheets"
        bool refreshOnEdit;  // the editor also hears an edit begin and a cancel
    };

    LibraryStore(const LibraryStore &) = delete;
    LibraryStore &operator=(const LibraryStore &) = delete;

    // Opens the library at start-up from path (its side file in the user data folder
    // by default), sorted by its key; see LibraryFile::open for an unreadable file.
    // Throws DorvoError only when a missing file cannot be created.
    LibraryFile::Opened open(const QString &path = QString());
    QString fileName() const { return fileName_; }

    // Writes the whole library to its file (every post and delete does this itself).
    // Another program's changes since the last read or write are merged, never dropped.
    void save();

    // The editor's Edit menu: every post and delete of the library is one step; undo and
    // redo are written like one (the failed-save rule of the data file: the change stays
    // and the result says the file lacks it). Opening and importing clear the steps.
    EditResult undo();
    EditResult redo();
    const UndoStack &undoStack() const { return undo_; }
    UndoStack &undoStack() { return undo_; }

protected:
    LibraryStore(const Schema &schema, Kind kind);
    ~LibraryStore();

    // What a subscriber hears: that something changed; the table tells what.
    struct Heard {};
    static Subscription listen(Notifier<Heard> &notifier, std::function<void()> f);
    // Nothing is heard while the table's controls are disabled.
    void notify(Notifier<Heard> &notifier);

    // The editor's refresh: after every post and delete (saved first), after an import,
    // after the current record changes while followScroll_ is on, and after an edit
    // begins or is cancelled when the kind says so.
    Subscription subscribeRefresh(std::function<void()> f) { return listen(refreshed_, std::move(f)); }
    void notifyRefresh() { notify(refreshed_); }

    // Runs an import of a library file by the store's key, writing the file with
    // save(); the current-record refresh is off meanwhile. The editor refreshes after
    // an import that changed the table.
    ImportResult importLibrary(Prompter &prompter, LibraryFile::ImportSpec spec);
    ExportResult exportLibrary(Prompter &prompter, const QString &title, const QString &proposedName);

    Table table_;
    bool followScroll_ = false; // off at creation; the editor turns it on
    bool bulk_ = false;         // one write at the end of a bulk change instead of one per record

private:
    void tableEvent(TableEvent e);
    // The journal runs between posts, so each post or delete can hand on what it changed.
    void restartSteps();
    EditResult replay(bool undo);

    Kind kind_;
    QString fileName_;
    bool writeBlocked_ = false;
    LibraryFile::Synced synced_; // the file as last read or written, for a merge
    bool merging_ = false;
    Notifier<Heard> refreshed_;
    UndoStack undo_{table_};
    Subscription tableListener_;
};

} // namespace Dorvo
