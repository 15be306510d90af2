#include "storage/DataFile.h"
#include "model/Common.h"
#include "model/TestRecord.h"
#include "storage/DataPacket.h"
#include "storage/DurableSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

namespace Dorvo {

namespace Messages {
QString fileDoesNotExist(const QString &path)
{
    return QStringLiteral("Could not open ") + kLineBreak + path + kLineBreak + QStringLiteral("File does not exist.");
}
// At open, when the file or its folder may not be written.
QString cannotSave(const QString &path, const QString &reason)
{
    return QStringLiteral("Changes to ") + path + QStringLiteral(" cannot be saved: ") + reason + u'.' + kLineBreak +
           QStringLiteral("To keep changes, select File > Save As to save the file in another place.");
}
QString openWorkingCopyQuestion(const QString &path, const QString &holder)
{
    return inUseMessage(path, holder) + kLineBreak + kLineBreak +
           QStringLiteral("Open a read-only working copy of it? Changes can then be kept only with File > Save As.");
}
QString changedByAnotherProgram(const QString &path)
{
    return QStringLiteral("The file ") + path +
           QStringLiteral(" was changed by another program since Dorvo last read or saved it. Your latest change "
                          "has not been saved to it, so that the other program's work is not overwritten.") +
           kLineBreak + kLineBreak +
           QStringLiteral("Save As saves your records under another name. Reload opens the file as it is now; "
                          "your changes since the last save are lost.");
}
QString notSavedMark()
{
    return QStringLiteral(" (not saved)");
}
QString savingMark()
{
    return QStringLiteral(" (saving...)");
}
QString unsavedChangesQuestion(const QString &path)
{
    return QStringLiteral("Your latest changes could not be saved to ") + path +
           QStringLiteral(" and are about to be lost.") + kLineBreak + kLineBreak +
           QStringLiteral("Save them under another name?");
}
QString cleanQuestion1()
{
    return QStringLiteral("This will remove records that contain incomplete identification fields") + kLineBreak +
           QStringLiteral("(Project ID, Wall ID, and TestID).");
}
} // namespace Messages

namespace {
const QString kDorvoFilter = QStringLiteral("Dorvo Files (*.dorvo)");

// Shows the busy cursor for the life of a command.
struct Busy {
    explicit Busy(Prompter *p) : p_(p) { p_->setBusy(true); }
    ~Busy() { p_->setBusy(false); }
    Prompter *p_;
};

// Suspends view notifications for the life of a block.
struct Suspended {
    explicit Suspended(Table &t) : t_(t) { t_.disableControls(); }
    ~Suspended() { t_.enableControls(); }
    Table &t_;
};
} // namespace

DataFile::DataFile(TDataModuleDorvo &data, Prompter &prompter, const QString &userDataDir)
    : data_(data), table_(data.ClientDataSetDorvo), prompter_(&prompter), navigator_(data.ClientDataSetDorvo),
      userDataDir_(userDataDir)
{
    lastOpenSpec_ = openDialogSpec();
    caption_ = kAppTitle;
    worker_.setMaxThreadCount(1);
    // An idle worker lets its thread go after two seconds.
    worker_.setExpiryTimeout(2000);
    disposer_.setMaxThreadCount(1);
    data_.setCommitter(
        [this](const std::function<void()> &change, const QString &caption) { return commit(change, caption); });
}

// A save written on the worker: its rows, and what the writing found.
struct DataFile::Flight {
    std::shared_ptr<DataPacket::SavedFile::Job> job;
    quint64 generation = 0; // the stored generation the rows are
    bool failed = false;
    QString message;
};

DataFile::~DataFile()
{
    data_.setCommitter(nullptr);
    if (check_)
        check_->stop = true;
    worker_.waitForDone();
    disposer_.waitForDone();
}

void DataFile::setBackgroundSaves(bool on)
{
    waitForSaves();
    backgroundSaves_ = on;
}

bool DataFile::checkingRows() const
{
    return check_ && !check_->done;
}

void DataFile::startChecking()
{
    auto run = std::make_shared<CheckRun>();
    check_ = run;
    worker_.start([this, run] {
        saved_.checkAll(run->stop);
        run->done = true;
    });
}

void DataFile::stopWorker()
{
    if (check_)
        check_->stop = true;
    worker_.waitForDone();
    check_.reset();
}

void DataFile::waitForSaves()
{
    if (check_)
        check_->stop = true;
    if (saving()) {
        Busy busy(prompter_);
        // A landing may ask for the next save; the loop ends when none is left.
        while (flight_ || saveAgain_) {
            worker_.waitForDone();
            if (const std::shared_ptr<Flight> f = flight_)
                landed(f);
            else
                startSave();
        }
    }
    stopWorker();
}

void DataFile::requestSave()
{
    if (flight_) {
        saveAgain_ = true;
        return;
    }
    startSave();
}

void DataFile::startSave()
{
    saveAgain_ = false;
    if (fileName_.isEmpty() || !table_.active() || changeUnresolved_)
        return;
    // Nothing but a check is on the worker now, and a check leaves the file's identity alone.
    if (changedOnDisk()) {
        resolveChange();
        return;
    }
    auto flight = std::make_shared<Flight>();
    flight->job = DataPacket::SavedFile::prepare(table_, fileName_);
    flight->generation = table_.storedGeneration();
    flight_ = flight;
    emit captionChanged(caption());
    worker_.start([this, flight] {
        try {
            saved_.run(*flight->job);
        } catch (const DorvoError &e) {
            flight->failed = true;
            flight->message = e.message();
        } catch (const std::exception &e) {
            flight->failed = true;
            flight->message = QString::fromLocal8Bit(e.what());
        }
        // The values go back to the records now, so that posts need not copy them.
        flight->job.reset();
        QMetaObject::invokeMethod(this, [this, flight] { landed(flight); }, Qt::QueuedConnection);
    });
}

void DataFile::landed(const std::shared_ptr<Flight> &flight)
{
    // A wait took it in already.
    if (flight_ != flight)
        return;
    flight_.reset();
    if (flight->failed) {
        if (!notSaved_)
            setNotSaved(true);
        else
            emit captionChanged(caption());
        prompter_->error(flight->message);
    } else {
        savedGeneration_ = flight->generation;
        if (notSaved_)
            setNotSaved(false);
        else
            emit captionChanged(caption());
    }
    if (saveAgain_)
        startSave();
}

EditResult DataFile::commit(const std::function<void()> &change, const QString &caption)
{
    const quint64 before = table_.storedGeneration();
    // An action inside another belongs to it; undo and redo are not steps of their own.
    const bool record = commitDepth_ == 0 && !undo_.replaying();
    // Unnamed, the action is the pending edit the change posts: it keeps that edit's name.
    const QString name = caption.isEmpty() && table_.editing() ? table_.editCaption() : caption;
    TableStep step;
    EditResult r;
    {
        ++commitDepth_;
        struct Leave {
            int &d;
            ~Leave() { --d; }
        } leave{commitDepth_};
        r = applyEdit(table_, change, record ? &step : nullptr);
    }
    // An action inside another is written with it; one that changed nothing writes nothing.
    if (!r || commitDepth_ > 0 || table_.storedGeneration() == before)
        return r;
    if (record) {
        const QString named = name.isEmpty() ? stepCaption(table_, step) : name;
        undo_.push(named, std::move(step));
    }
    if (backgroundSaves_) {
        requestSave();
        return r;
    }
    try {
        save();
    } catch (const DorvoError &e) {
        setNotSaved(true);
        return EditResult::failure(e.message(), true);
    }
    return r;
}

bool DataFile::canUndo() const
{
    return !readOnly_ && table_.active() && undo_.canUndo();
}

bool DataFile::canRedo() const
{
    return !readOnly_ && table_.active() && undo_.canRedo();
}

EditResult DataFile::undo()
{
    return replay(true);
}

EditResult DataFile::redo()
{
    return replay(false);
}

EditResult DataFile::replay(bool undo)
{
    if (readOnly_ || !table_.active() || !finishPending())
        return {};
    const auto commitOne = [this](const std::function<void()> &change) { return commit(change); };
    const EditResult r = undo ? undo_.undo(commitOne) : undo_.redo(commitOne);
    if (r.applied())
        showRecord(undo_.lastRows());
    if (!r)
        prompter_->error(r.message());
    emit commandFinished();
    return r;
}

void DataFile::showRecord(const std::vector<quint64> &rows)
{
    const TestFields &t = testFields();
    // The first record the step touched that exists; else the place of the first one.
    const std::vector<const Row *> all = table_.rowsInOrder();
    const Row *found = nullptr;
    for (quint64 id : rows) {
        const auto it = std::find_if(all.begin(), all.end(), [id](const Row *r) { return r->id == id; });
        if (it != all.end()) {
            found = *it;
            break;
        }
    }
    QString project = navigator_.project(), wall = navigator_.wall();
    if (found) {
        const Record rec = table_.recordOf(found);
        project = rec.asString(t.ProjectShortName);
        wall = rec.asString(t.WallID);
    }
    table_.setFiltered(false);
    navigator_.fillProjects(project);
    navigator_.projectChange();
    if (!wall.isEmpty() && navigator_.selectWall(wall))
        navigator_.wallChange();
    if (found)
        table_.gotoBookmark(found->id);
    emit listsRebuilt();
}

bool DataFile::unsavedChanges() const
{
    return table_.active() && table_.storedGeneration() != savedGeneration_;
}

bool DataFile::finishPending()
{
    if (!table_.active() || !table_.editing())
        return true;
    const EditResult r = data_.postPending();
    if (!r)
        prompter_->error(r.message());
    return r.applied();
}

void DataFile::offerUnsavedChanges()
{
    waitForSaves();
    if (fileName_.isEmpty() || !unsavedChanges())
        return;
    // A last try: the cause (a full disk, a removed stick) may be gone. A file another
    // program replaced is not retried: only another name keeps both.
    if (!changeUnresolved_ && !changedOnDisk()) {
        try {
            save();
            return;
        } catch (const DorvoError &) {
        }
    }
    while (prompter_->askOkCancel(Messages::unsavedChangesQuestion(fileName_))) {
        const QString to = prompter_->saveFileName(saveAsSpec());
        if (!to.isEmpty() && saveAsPath(to))
            return;
    }
}

QString DataFile::temporaryPath() const
{
    return QDir(userDataDir_).filePath(QStringLiteral("temporary.xml"));
}

QString DataFile::captionFor(const QString &path)
{
    return kAppTitle + QStringLiteral(" - ") + QFileInfo(path).fileName();
}

DataFile::Connection DataFile::connection() const
{
    if (fileName_.isEmpty())
        return Connection::NotConnected;
    return readOnly_ ? Connection::WorkingCopy : Connection::Connected;
}

void DataFile::save()
{
    waitForSaves();
    if (fileName_.isEmpty() || !table_.active() || changeUnresolved_)
        return;
    if (changedOnDisk()) {
        resolveChange();
        return;
    }
    saved_.save(table_, fileName_);
    written();
}

void DataFile::written()
{
    savedGeneration_ = table_.storedGeneration();
    setNotSaved(false);
}

bool DataFile::changedOnDisk() const
{
    // The working copy is this program's own file.
    if (readOnly_ || !saved_.known().exists())
        return false;
    // A file removed meanwhile holds nobody's work: the save puts it back.
    const FileIdentity now = fileIdentity(fileName_);
    return now.exists() && !(now == saved_.known());
}

void DataFile::resolveChange()
{
    const QString path = fileName_;
    for (;;) {
        if (prompter_->choose(Messages::changedByAnotherProgram(path),
                              {Messages::saveAsButton, Messages::reloadButton}) == 0) {
            const QString to = prompter_->saveFileName(saveAsSpec());
            // Only another name keeps the other program's file.
            if (to.isEmpty() || QFileInfo(to).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
                continue;
            if (saveAsPath(to))
                return;
            continue;
        }
        break;
    }
    // The command that posted is still running: the file is read again once it is done.
    changeUnresolved_ = true;
    QTimer::singleShot(0, this, [this, path] {
        if (!changeUnresolved_)
            return;
        changeUnresolved_ = false;
        if (fileName_ != path)
            return;
        // The user chose the other program's file over the changes.
        savedGeneration_ = table_.storedGeneration();
        closeFile();
        openDataFile(path, true);
    });
}

std::unique_ptr<FileLock> DataFile::lockFor(const QString &path, QString *holder)
{
    if (lock_ && lock_->locked() && FileLock::lockFilePath(lock_->path()) == FileLock::lockFilePath(path))
        return std::move(lock_);
    auto lock = std::make_unique<FileLock>();
    if (!lock->lock(path)) {
        if (holder)
            *holder = lock->holder();
        else
            prompter_->error(inUseMessage(path, lock->holder()));
        return nullptr;
    }
    return lock;
}

void DataFile::prepareRead(std::unique_ptr<FileLock> lock)
{
    if (!table_.active())
        table_.createDataSet();
    finishPending();
    waitForSaves();
    fileName_.clear();
    lock_ = std::move(lock);
}

namespace {
// Thrown through the reader when the user cancels.
struct ReadCancelled {};
} // namespace

std::optional<DataPacket::LoadedRows> DataFile::readApart(const QString &path)
{
    Prompter::Work work;
    work.text = QStringLiteral("Reading ") + QFileInfo(path).fileName() + QStringLiteral(" ...");
    work.total = QFileInfo(path).size();
    std::optional<DataPacket::LoadedRows> result;
    std::exception_ptr failure;
    // The records in the working order, which the first save after the open writes in:
    // sorted here, not when the window waits for that save.
    const std::vector<int> orderFields = table_.columnSortFields(workingOrder_);
    // Not on the worker: the open file's saves may still be written there.
    std::thread reader([&] {
        try {
            // Only the schema and new rows are taken from the table, which stays in use.
            result = DataPacket::readRows(table_, path, [&work](qint64 done, qint64 total) {
                work.done = done;
                work.total = total;
                if (work.cancelled)
                    throw ReadCancelled{};
            });
            result->order = Table::sortedOrder(table_.schema(), result->rows, orderFields);
            result->orderFields = orderFields;
        } catch (const ReadCancelled &) {
        } catch (...) {
            failure = std::current_exception();
        }
        work.finish();
    });
    QTimer progress;
    connect(&progress, &QTimer::timeout, this, [&] { emit readProgress(path, work.done, work.total); });
    progress.start(100);
    reading_ = &work;
    emit readProgress(path, 0, work.total);
    prompter_->wait(work);
    reading_ = nullptr;
    progress.stop();
    reader.join();
    emit readEnded();
    if (failure)
        std::rethrow_exception(failure);
    openCancelled_ = work.cancelled;
    if (work.cancelled)
        return std::nullopt;
    return result;
}

bool DataFile::openHeldFile(const QString &path, const QString &holder)
{
    if (!prompter_->askOkCancel(Messages::openWorkingCopyQuestion(path, holder)))
        return false;
    try {
        std::optional<DataPacket::LoadedRows> loaded = readApart(path);
        if (!loaded)
            return false;
        Busy busy(prompter_);
        if (table_.active())
            closeFile();
        prepareRead(nullptr);
        saved_.forget();
        table_.loadRows(std::move(loaded->rows));
        connectWorkingCopy(path);
    } catch (const std::exception &e) {
        closeFile();
        const auto *d = dynamic_cast<const DorvoError *>(&e);
        prompter_->errorDetail(Messages::couldNotOpen(path), d ? d->message() : QString());
        return false;
    }
    return true;
}

void DataFile::setReadOnly(bool on)
{
    readOnly_ = on;
    table_.setReadOnly(on);
    emit readOnlyChanged(on);
}

QString DataFile::caption() const
{
    QString c = notSaved_ ? caption_ + Messages::notSavedMark() : caption_;
    if (flight_)
        c += Messages::savingMark();
    return c;
}

void DataFile::setCaption(const QString &c)
{
    caption_ = c;
    emit captionChanged(caption());
}

void DataFile::setNotSaved(bool on)
{
    if (notSaved_ == on)
        return;
    notSaved_ = on;
    emit captionChanged(caption());
}

void DataFile::disconnectAndClose()
{
    finishPending();
    offerUnsavedChanges(); // after the saves asked for
    setNotSaved(false);
    fileName_.clear();
    lock_.reset();
    changeUnresolved_ = false;
    table_.close();
    undo_.clear();
    emit closed();
}

void DataFile::rebuildNavigator(const QString &select)
{
    navigator_.fillProjects(select);
    navigator_.projectChange();
    emit listsRebuilt();
}

FileDialogSpec DataFile::openDialogSpec() const
{
    FileDialogSpec spec;
    spec.title = spec.okButton = QStringLiteral("Open File");
    spec.filters = {kDorvoFilter, QStringLiteral("JSON Files (*.json)"), QStringLiteral("CSV Files (*.csv)")};
    spec.selectedFilter = 0;
    spec.defaultSuffix = QStringLiteral("dorvo");
    return spec;
}

void DataFile::fileNew()
{
    finishPending();
    FileDialogSpec spec;
    spec.title = QStringLiteral("Create New Data File and Connect to Dorvo");
    spec.okButton = QStringLiteral("Create File");
    spec.filters = {QStringLiteral("Dorvo (*.dorvo)")};
    spec.defaultSuffix = QStringLiteral("dorvo");
    spec.confirmOverwrite = true;
    const QString path = prompter_->saveFileName(spec);
    if (path.isEmpty())
        return;
    // Another program's open file is never replaced by an empty one.
    std::unique_ptr<FileLock> lock = lockFor(path, nullptr);
    if (!lock)
        return;
    {
        Busy busy(prompter_);
        Suspended quiet(table_);
        try {
            disconnectAndClose();
            lock_ = std::move(lock);
            table_.createDataSet();
            fileName_ = path;
            saved_.save(table_, path);
            written();
        } catch (const DorvoError &e) {
            closeFile();
            prompter_->error(Messages::couldNotCreate(path) + kLineBreak + e.message());
            return;
        }
        setReadOnly(false);
        data_.setEvaluation(true);
        navigator_.clear();
        emit listsRebuilt();
    }
    emit commandFinished();
    undo_.clear();
    emit opened();
    setCaption(captionFor(path));
}

void DataFile::fileOpen()
{
    const QString path = prompter_->openFileName(lastOpenSpec_);
    if (path.isEmpty())
        return;
    rememberedPath_ = path;
    const QString ext = QFileInfo(path).suffix().toLower();
    // A data file is read before the open one is closed, so a Cancel leaves it open; a
    // file that cannot be opened closes it, as the open of any other file does.
    if (ext == QLatin1String("dorvo")) {
        if (!openDataFile(path, true) && !openCancelled_ && table_.active())
            closeFile();
        return;
    }
    closeFile();
    if ((ext == QLatin1String("json") || ext == QLatin1String("csv")) && workingCopyOpener_)
        workingCopyOpener_(path, true);
}

bool DataFile::openAtStartup(const QString &path, bool messages)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("dorvo"), Qt::CaseInsensitive) != 0)
        return false;
    return openDataFile(path, messages);
}

bool DataFile::openDataFile(const QString &path, bool messages)
{
    openCancelled_ = false;
    if (!QFileInfo(path).isFile()) {
        if (messages)
            prompter_->error(Messages::fileDoesNotExist(path));
        return false;
    }
    QString holder;
    std::unique_ptr<FileLock> lock = lockFor(path, &holder);
    if (!lock)
        return openHeldFile(path, holder);
    // A file that cannot be read leaves no file open; the reason follows the message.
    const auto failed = [&](const std::exception &e) {
        closeFile();
        if (messages) {
            if (const auto *d = dynamic_cast<const DorvoError *>(&e))
                prompter_->errorDetail(Messages::couldNotOpen(path), d->message());
            else
                prompter_->error(Messages::couldNotOpen(path));
        }
        return false;
    };
    // The file is read in full on another thread before the table takes it: a bad file
    // leaves nothing half-read, and a Cancel leaves the file open before as it was.
    std::optional<DataPacket::LoadedRows> loaded;
    try {
        loaded = readApart(path);
    } catch (const std::exception &e) {
        return failed(e);
    }
    if (!loaded) {
        // The lock of the file still open goes back to it.
        if (!lock_ && !fileName_.isEmpty() &&
            FileLock::lockFilePath(lock->path()) == FileLock::lockFilePath(fileName_))
            lock_ = std::move(lock);
        return false;
    }
    try {
        Busy busy(prompter_);
        if (table_.active())
            closeFile();
        prepareRead(std::move(lock));
        // The order and the navigator's filter below then sort one wall's records, not all.
        table_.clearOrderAndFilter();
        saved_.adopt(table_, std::move(*loaded), path);
        loaded.reset();
        written();
        fileName_ = path;
        setReadOnly(false);
        table_.first();
        table_.setFiltered(false);
        rebuildNavigator(QString());
        data_.setEvaluation(true);
        table_.sortByColumns(workingOrder_);
        undo_.clear();
        emit opened();
        setCaption(captionFor(path));
        emit commandFinished();
        startChecking();
    } catch (const std::exception &e) {
        return failed(e);
    }
    // Said once now rather than as an error at every post.
    if (const QString why = saveRefusal(path); !why.isEmpty())
        prompter_->information(Messages::cannotSave(path, why));
    return true;
}

FileDialogSpec DataFile::saveAsSpec() const
{
    FileDialogSpec spec;
    spec.title = spec.okButton = QStringLiteral("Save File As");
    spec.filters = {kDorvoFilter};
    spec.defaultSuffix = QStringLiteral("dorvo");
    spec.confirmOverwrite = true;
    return spec;
}

void DataFile::saveAs()
{
    if (!table_.active())
        return;
    finishPending();
    const QString path = prompter_->saveFileName(saveAsSpec());
    if (path.isEmpty())
        return;
    saveAsPath(path);
}

bool DataFile::saveAsPath(const QString &path)
{
    waitForSaves();
    // A file another program has open is not replaced.
    std::unique_ptr<FileLock> lock = lockFor(path, nullptr);
    if (!lock)
        return false;
    try {
        saved_.save(table_, path);
    } catch (const DorvoError &e) {
        // The table stays connected to the file it had; nothing else changes. The
        // platform's reason follows the program's message.
        if (!lock_)
            lock_ = std::move(lock); // it was the lock of the file still connected
        prompter_->error(Messages::saveAsFailed + kLineBreak + e.message());
        return false;
    }
    lock_ = std::move(lock);
    fileName_ = path;
    written();
    emit reconnected();
    rememberedPath_ = path;
    setCaption(captionFor(path));
    setReadOnly(false);
    emit commandFinished();
    return true;
}

void DataFile::closeFile()
{
    finishPending();
    table_.cancel();
    offerUnsavedChanges();
    setNotSaved(false);
    // Disconnect first: emptying the table must never reach the file.
    waitForSaves();
    fileName_.clear();
    lock_.reset();
    changeUnresolved_ = false;
    saved_.forget();
    if (table_.active()) {
        auto rows = std::make_shared<std::vector<std::unique_ptr<Row>>>(table_.takeRows());
        disposer_.start([rows] { rows->clear(); });
    }
    table_.close();
    undo_.clear();
    emit closed();
    data_.setEvaluation(false);
    navigator_.clear();
    setCaption(kAppTitle);
    emit commandFinished();
    setReadOnly(false);
}

void DataFile::clean()
{
    if (!table_.active() || readOnly_)
        return;
    if (!prompter_->askOkCancel(Messages::cleanQuestion1()))
        return;
    if (!prompter_->askOkCancel(Messages::cleanQuestion2))
        return;
    finishPending();
    const TestFields &t = testFields();
    const QString order = table_.indexFieldNames();
    EditResult r;
    {
        Suspended quiet(table_);
        r = commit([&] {
            table_.setIndexFieldNames(QString());
            table_.setFiltered(false);
            const int n = table_.recordCount();
            table_.first();
            for (int i = 0; i < n; ++i) {
                if (table_.asString(t.ProjectShortName).isEmpty() || table_.asString(t.WallID).isEmpty() ||
                    table_.asString(t.TestID).isEmpty())
                    table_.deleteRecord();
                else
                    table_.next();
            }
        }, QStringLiteral("Clean"));
    }
    if (!r)
        prompter_->error(r.message());
    if (r.applied()) {
        table_.setIndexFieldNames(order);
        table_.first();
        rebuildNavigator(table_.asString(t.ProjectShortName));
    }
    emit commandFinished();
}

void DataFile::saveCurrentProjectInNewFile()
{
    saveInNewFile(true);
}

void DataFile::saveCurrentWallInNewFile()
{
    saveInNewFile(false);
}

void DataFile::saveInNewFile(bool project)
{
    if (!table_.active())
        return;
    finishPending();
    FileDialogSpec spec = lastOpenSpec_;
    spec.title = spec.okButton =
        project ? QStringLiteral("Open Current Project in New File") : QStringLiteral("Open Current Wall in New File");
    spec.mustExist = false;
    const QString path = prompter_->openFileName(spec);
    if (path.isEmpty())
        return;
    std::unique_ptr<FileLock> lock = lockFor(path, nullptr);
    if (!lock)
        return;
    rememberedPath_ = path;
    const Schema &schema = table_.schema();
    if (project) {
        table_.setFilter(NavigatorLists::projectFilter(table_.asString(testFields().ProjectShortName)));
        table_.setFiltered(true);
    }
    constexpr int kMaxFields = 500;
    constexpr int kMaxRecords = 500;
    std::vector<int> fields;
    for (int f : schema.storedFields()) {
        if (static_cast<int>(fields.size()) >= kMaxFields)
            break;
        fields.push_back(f);
    }
    std::vector<QStringList> records;
    table_.first();
    while (!table_.eof() && static_cast<int>(records.size()) < kMaxRecords) {
        QStringList values;
        const Record rec = table_.currentRecord();
        for (int f : fields)
            values << rec.asString(f);
        records.push_back(values);
        table_.next();
    }
    Busy busy(prompter_);
    try {
        disconnectAndClose();
        lock_ = std::move(lock);
        table_.createDataSet();
        table_.setFilter(QString());
        table_.setFiltered(false);
        fileName_ = path;
        saved_.forget();
        saved_.save(table_, path);
        setReadOnly(false);
        Suspended quiet(table_);
        data_.setEvaluation(false);
        for (const QStringList &values : records) {
            table_.append();
            for (size_t k = 0; k < fields.size(); ++k)
                table_.setString(fields[k], values[static_cast<int>(k)]);
            table_.post();
        }
        save();
    } catch (const DorvoError &e) {
        closeFile();
        prompter_->error(Messages::couldNotCreate(path) + kLineBreak + e.message());
        return;
    }
    data_.setEvaluation(true);
    table_.sortByColumns(workingOrder_);
    table_.setFiltered(false);
    rebuildNavigator(QString());
    emit commandFinished();
    undo_.clear();
    emit opened();
    setCaption(captionFor(rememberedPath_));
}

void DataFile::connectWorkingCopy()
{
    waitForSaves();
    // The working copy is this program's own file: no lock, nothing known of it yet.
    lock_.reset();
    saved_.forget();
    fileName_ = temporaryPath();
    save();
    setReadOnly(true);
}

void DataFile::connectWorkingCopy(const QString &openedPath)
{
    connectWorkingCopy();
    table_.first();
    rebuildNavigator(QString());
    data_.setEvaluation(true);
    table_.sortByColumns(workingOrder_);
    table_.first();
    undo_.clear();
    emit opened();
    setCaption(captionFor(openedPath));
    emit commandFinished();
}

void DataFile::importFinished()
{
    waitForSaves();
    table_.first();
    rebuildNavigator(QString());
    table_.sortByColumns(workingOrder_);
    emit opened();
    emit commandFinished();
}

void DataFile::endOfProgram()
{
    // A file being read is never opened after the end.
    if (reading_)
        reading_->cancelled = true;
    finishPending();
    table_.cancel();
    offerUnsavedChanges();
    fileName_.clear();
    lock_.reset();
    table_.close();
    undo_.clear();
    emit closed();
    QFile::remove(temporaryPath());
}

} // namespace Dorvo
