// The data file life cycle: New, Open, Save As, Close, Clean, the two
// save-in-new-file commands, one save per user action, the working copy and
// read-only mode, end of program.
#pragma once

#include "model/DataDorvo.h"
#include "model/NavigatorLists.h"
#include "model/UndoStack.h"
#include "storage/DataPacket.h"
#include "storage/FileLock.h"
#include "storage/Prompter.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>
#include <functional>
#include <optional>

namespace Dorvo {

// The commands tell whoever listens what happened through the signals below;
// the windows decide what to refresh and repaint.
class DataFile : public QObject {
    Q_OBJECT
public:
    enum class Connection { NotConnected, Connected, WorkingCopy };

    DataFile(TDataModuleDorvo &data, Prompter &prompter, const QString &userDataDir);
    ~DataFile() override;

    void setPrompter(Prompter &p) { prompter_ = &p; }
    Prompter &prompter() const { return *prompter_; }
    // Stored fields the records are ordered by after an open, most significant first
    // (the navigator's test grid columns in their displayed order).
    void setWorkingOrder(const QStringList &fields) { workingOrder_ = fields; }
    QStringList workingOrder() const { return workingOrder_; }
    NavigatorLists &navigator() { return navigator_; }

    // Opening JSON and CSV files into the working copy: (path, with messages).
    using WorkingCopyOpener = std::function<bool(const QString &, bool)>;
    void setWorkingCopyOpener(WorkingCopyOpener f) { workingCopyOpener_ = std::move(f); }

    // Commands.
    void fileNew();
    void fileOpen();
    bool openDataFile(const QString &path, bool messages);
    // Start-up: opens a ".dorvo" path (extension compared without case), quietly unless
    // messages are asked for (a file the user named, rather than the last one opened).
    bool openAtStartup(const QString &path, bool messages = false);
    void saveAs();
    void closeFile();
    void clean();
    void saveCurrentProjectInNewFile();
    void saveCurrentWallInNewFile();
    void endOfProgram();

    // Working copy: connects the (already filled) table to temporary.xml, writes it and
    // switches read-only mode on. Used by the JSON/CSV open.
    void connectWorkingCopy();
    // The same at the end of a JSON/CSV open: then lists, order, evaluation and caption
    // (the opened file's name) as after an open.
    void connectWorkingCopy(const QString &openedPath);

    // One user action: the change is applied whole (taken back whole when it throws) and the
    // file written once, when stored values changed. When the save fails the records keep
    // the change, every view shows it, the caption says the file is not saved and the
    // result names the path and the reason; the next save that succeeds clears the mark.
    // The test data module's commit comes here while this data file lives.
    // The action becomes the next undo step, under caption (else the pending edit's name,
    // else a name from what it changed).
    EditResult commit(const std::function<void()> &change, const QString &caption = {});
    // Edit > Undo and Redo: the last action taken back, or done again, as an action of its
    // own (one save, the failed-save rule above); the navigator and the windows go to the
    // record it touched. Failures are shown. The steps belong to the open file.
    EditResult undo();
    EditResult redo();
    bool canUndo() const;
    bool canRedo() const;
    const UndoStack &undoStack() const { return undo_; }
    UndoStack &undoStack() { return undo_; }
    // Whether the last save failed: the file lacks changes the records hold.
    bool notSaved() const { return notSaved_; }
    // Whether the records differ from what was last read or written.
    bool unsavedChanges() const;
    // After an import changed records in bulk: first record, navigator lists rebuilt and
    // reselected, working order, and the windows told as after an open.
    void importFinished();

    Connection connection() const;
    QString fileName() const { return fileName_; }
    QString rememberedPath() const { return rememberedPath_; }
    void setRememberedPath(const QString &p) { rememberedPath_ = p; }
    bool readOnly() const { return readOnly_; }
    // The window caption: "Dorvo - name.dorvo", marked while the file is not saved.
    QString caption() const;
    QString temporaryPath() const;
    QString userDataDir() const { return userDataDir_; }

    // Writes the table to the connected file (nothing when not connected); throws on
    // failure. A data file that another program replaced since it was read or written is
    // not overwritten: the user saves the changes under another name or reloads the file.
    void save();
    // With background saves on, an action's save is written on another thread from the
    // records as they stood after the action, so the window never waits for the disk; a
    // failure is shown when it is known (message and mark, as for a save at once).
    // Actions that follow while one is written are saved together after it. Off (the
    // default), every action waits for its save.
    void setBackgroundSaves(bool on);
    bool backgroundSaves() const { return backgroundSaves_; }
    // Whether a save is being written, or waits for the one being written.
    bool saving() const { return flight_ != nullptr || saveAgain_; }
    // Waits until every save asked for is on disk (or failed and was shown).
    void waitForSaves();
    // After an open, rows read are compared with what the writer gives them on another
    // thread, so the first save can copy them; true until that is done.
    bool checkingRows() const;
    // Whether the last save took rows from the file it replaced.
    bool lastSaveWasPartial() const { return saved_.lastSaveWasPartial(); }

    static QString captionFor(const QString &path);

signals:
    // A file was connected with records new to the windows: New, Open, Save Current
    // Project/Wall in New File.
    void opened();
    // The same records were connected to another file (Save As).
    void reconnected();
    // The table was closed; its records are gone.
    void closed();
    // The navigator's project and wall lists were rebuilt and reselected.
    void listsRebuilt();
    void readOnlyChanged(bool on);
    void captionChanged(const QString &caption);
    // A command finished changing the file or the table: what the windows offer may differ.
    void commandFinished();
    // Reading a data file: bytes read so far of its size, about every megabyte.
    void readProgress(const QString &path, qint64 done, qint64 total);
    // The read is over: read whole, failed or cancelled.
    void readEnded();

private:
    // The lock of path: the one held when it is the same file, else a new one; null when
    // another program holds it: holder then names it, or without holder an error does.
    std::unique_ptr<FileLock> lockFor(const QString &path, QString *holder);
    // Offers a working copy of a file another program holds.
    bool openHeldFile(const QString &path, const QString &holder);
    // Before either open reads: a table to read into, nothing connected, the given lock held.
    void prepareRead(std::unique_ptr<FileLock> lock);
    // Reads a data file on a thread of its own while the prompter waits; none when the
    // user cancelled. Throws what the reader throws.
    std::optional<DataPacket::LoadedRows> readApart(const QString &path);
    bool changedOnDisk() const;
    void resolveChange();
    bool saveAsPath(const QString &path);
    FileDialogSpec saveAsSpec() const;
    void setReadOnly(bool on);
    void setCaption(const QString &c);
    void setNotSaved(bool on);
    // The file now holds the records as they are.
    void written();
    // Background saves: one is written at a time; what it found is taken in on this thread.
    struct Flight;
    void requestSave();
    void startSave();
    void landed(const std::shared_ptr<Flight> &flight);
    // The rows just read are checked on the worker; a wait stops that.
    void startChecking();
    void stopWorker();
    // Posts a pending edit as an action of its own before a command; false when it failed
    // and its change is not in the records (the failure was shown).
    bool finishPending();
    EditResult replay(bool undo);
    // Selects the first of these records that exists, in the navigator and the table.
    void showRecord(const std::vector<quint64> &rows);
    // Before the records go: changes a failed save left out of the file are offered to
    // Save As.
    void offerUnsavedChanges();
    void disconnectAndClose();
    void saveInNewFile(bool project);
    void rebuildNavigator(const QString &select);
    FileDialogSpec openDialogSpec() const;

    TDataModuleDorvo &data_;
    Table &table_;
    UndoStack undo_{table_};
    Prompter *prompter_;
    NavigatorLists navigator_;
    WorkingCopyOpener workingCopyOpener_;
    QString userDataDir_;
    QString fileName_;
    QString rememberedPath_;
    QString caption_; // without the not-saved mark
    bool notSaved_ = false;
    quint64 savedGeneration_ = 0; // the table's stored generation the file holds
    int commitDepth_ = 0;
    bool readOnly_ = false;
    DataPacket::SavedFile saved_;
    std::unique_ptr<FileLock> lock_;
    bool openCancelled_ = false; // the last open was cancelled while the file was read
    Prompter::Work *reading_ = nullptr; // the read waited for now
    bool changeUnresolved_ = false; // the file was replaced by another program; a reload is on its way
    // Saves and the check of rows just read run here, one after another, never two at once.
    // While either runs, saved_ belongs to it.
    QThreadPool worker_;
    // Frees the records of a file closed, so a big file's close does not hold the window.
    QThreadPool disposer_;
    bool backgroundSaves_ = false;
    std::shared_ptr<Flight> flight_; // the save being written
    bool saveAgain_ = false;         // actions came after it
    struct CheckRun {
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
    };
    std::shared_ptr<CheckRun> check_;
    FileDialogSpec lastOpenSpec_;
    QStringList workingOrder_{QStringLiteral("TestID"), QStringLiteral("TestSubject"), QStringLiteral("TestType")};
};

// Message texts.
namespace Messages {
inline QString couldNotOpen(const QString &path) { return QStringLiteral("Could not open ") + path + u'.'; }
QString fileDoesNotExist(const QString &path);
inline QString couldNotCreate(const QString &path) { return QStringLiteral("Could not create ") + path; }
inline const QString saveAsFailed =
    QStringLiteral("Error saving Dorvo file, the file may in use by another program.");
QString cleanQuestion1();
// A data file held by another program.
QString openWorkingCopyQuestion(const QString &path, const QString &holder);
// A data file replaced by another program since this one read or wrote it.
QString changedByAnotherProgram(const QString &path);
QString notSavedMark();
// While a save is being written.
QString savingMark();
// Closing with changes a failed save left out of the file.
QString unsavedChangesQuestion(const QString &path);
inline const QString saveAsButton = QStringLiteral("Save As...");
inline const QString reloadButton = QStringLiteral("Reload");
inline const QString cleanQuestion2 = QStringLiteral("Confirm: Remove incomplete records from file.");
inline const QString readOnlyHelp = QStringLiteral("    This file is read only. ") +
                                    QStringLiteral(" To edit the file, select File > Save As to save it as a Dorvo file.");
} // namespace Messages

} // namespace Dorvo
