/*
 * Opens the libraries at start-up and does the file work of a library table: reading, replacing an
 * unreadable file, import and export. openLibraries shows what each open reports and goes on to
 * the next, so one bad file does not keep the others from loading. Unless it throws, open ends
 * with the data loaded, with an empty table and a new file, or with an empty table and
 * writeBlocked set to protect the old file. Import merges a file into the table by key while a
 * Suspension holds back the views; export writes out the table in memory.
 */
#include "libraries/Libraries.h"
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "libraries/Routes.h"
#include "model/Common.h"
#include "model/Paths.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace Dorvo {

namespace {

// A DorvoError carries its text as a QString; any other exception has only the bytes of what(),
// read in the local encoding. The result can be empty, which open replaces with a text of its own.
QString errorText(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const DorvoError *>(&e))
        return d->message();
    return QString::fromLocal8Bit(e.what());
}

// The whole file, or false with the platform's reason when it cannot be read
// from the disk (no read permission, a folder, an I/O error).
bool readWhole(const QString &path, QByteArray &bytes, QString &reason, FileIdentity &identity)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    struct stat st {};
    // Taken from the open handle and not from the path, so it describes the very file being read
    // even if another is put at that path meanwhile. When fstat fails, identity keeps the caller's
    // value.
    if (::fstat(file.handle(), &st) == 0)
        identity = fileIdentity(st);
    bytes = file.readAll();
    // readAll returns what it got before an error, so the error is checked afterwards and a
    // partial read is thrown away.
    if (file.error() != QFileDevice::NoError) {
        reason = file.errorString();
        bytes = QByteArray();
        return false;
    }
    return true;
}

// Writes the (empty) table and tells which file that made.
void writeEmpty(const Table &table, const QString &path, FileIdentity &identity)
{
    saveDurably(path, [&table](QIODevice &file) { DataPacket::write(table, file); }, &identity);
}

// Filter off, start-up order, first record.
void prepare(Table &table, const QString &sortOrder)
{
    table.setFiltered(false);
    table.setIndexFieldNames(sortOrder);
    table.first();
}

// View notifications and the store's switches are off for the life of an import.
struct Suspension {
    Suspension(Table &t, const LibraryFile::ImportSpec &spec) : table(t), spec(spec)
    {
        table.disableControls();
        wasFiltered = table.filtered();
        if (spec.suspend)
            spec.suspend();
    }
    // Works once: the done flag lets importFile end the suspension early without the destructor
    // enabling the controls a second time. The filter comes back before the views do, so they do
    // not show rows it hides.
    void end()
    {
        if (done)
            return;
        done = true;
        if (wasFiltered && table.active())
            table.setFiltered(true);
        table.enableControls();
        if (spec.resume)
            spec.resume();
    }
    ~Suspension() { end(); }
    Table &table;
    const LibraryFile::ImportSpec &spec;
    bool wasFiltered = false;
    bool done = false;
};

} // namespace

LibrariesStartup openLibraries(TDataModuleCalibrations &calibrations, TDataModuleLoads &loads, RoutesTable &routes,
                               Prompter &prompter)
{
    // A problem reported in message and one thrown as an exception both reach the user as an
    // error, and the next library is opened either way.
    auto openOne = [&](const std::function<LibraryFile::Opened()> &open) {
        try {
            const LibraryFile::Opened r = open();
            if (!r.message.isEmpty())
                prompter.error(r.message);
        } catch (const std::exception &e) {
            prompter.error(errorText(e));
        }
    };
    openOne([&] { return calibrations.open(); });
    openOne([&] { return loads.open(); });

    LibrariesStartup s;
    // Cleared first, so a missing file leaves no earlier routes in the table. If load throws, none
    // of the three flags is set here.
    routes.clear();
    try {
        const QString path = userDataFile(kRoutesFile);
        if (QFileInfo::exists(path)) {
            s.routesLoaded = routes.load(path);
            s.routesUnreadable = !s.routesLoaded;
        } else {
            s.routesMissing = true;
        }
    } catch (const std::exception &e) {
        prompter.error(errorText(e));
    }
    return s;
}

namespace LibraryFile {

Opened open(Table &table, const QString &path, const QString &sortOrder, const QString &libraryName)
{
    Opened r;
    table.close();
    table.createDataSet();
    // A link to a file that is not there yet counts as missing: the save writes through it.
    if (!QFileInfo::exists(path)) {
        writeEmpty(table, path, r.identity);
        prepare(table, sortOrder);
        return r;
    }
    QByteArray bytes;
    QString reason;
    if (!readWhole(path, bytes, reason, r.identity)) {
        r.identity = {};
        // Nothing is wrong with the library as far as anyone can tell: it stays where it
        // is, and an empty library in memory must never be written over it.
        r.cannotRead = true;
        r.writeBlocked = true;
        r.message = QStringLiteral("The %1 ").arg(libraryName) + path + QStringLiteral(" cannot be read (") + reason +
                    QStringLiteral(").") + kLineBreak +
                    QStringLiteral("The program works with an empty %1; the file is kept unchanged and changes made "
                                   "to the %1 while the program runs will not be saved.")
                        .arg(libraryName);
        prepare(table, sortOrder);
        return r;
    }
    try {
        // The reader gets a writable pointer into bytes, so bytes has to live through this call.
        // On success the identity of the file just read stays in r.
        readLibrary(table, bytes.data(), static_cast<size_t>(bytes.size()), sortOrder);
        return r;
    } catch (const std::exception &e) {
        reason = errorText(e);
        if (reason.isEmpty())
            reason = QStringLiteral("unknown error");
    }
    // From here the damaged file no longer counts as the library, so its identity is dropped;
    // writeEmpty supplies a new one if an empty file is written.
    r.identity = {};
    bytes = QByteArray();
    // The user's library stays on disk: it is moved aside before an empty
    // table may be written in its place.
    table.createDataSet();
    const QString head = QStringLiteral("The %1 ").arg(libraryName) + path + QStringLiteral(" could not be read (") +
                         reason + QStringLiteral(").");
    r.keptAs = setFileAside(path);
    if (r.keptAs.isEmpty()) {
        r.writeBlocked = true;
        r.message = head + kLineBreak +
                    QStringLiteral("The file is kept unchanged; changes made to the %1 while the program "
                                   "runs will not be saved.")
                        .arg(libraryName);
    } else {
        r.keptAside = true;
        r.message = head + kLineBreak + QStringLiteral("The file has been kept unchanged as ") + r.keptAs +
                    QStringLiteral("; the program starts with an empty %1.").arg(libraryName);
        try {
            writeEmpty(table, path, r.identity);
        } catch (const DorvoError &e) {
            // Where the old library went matters more than the failed write.
            throw DorvoError(r.message + kLineBreak + e.message());
        }
    }
    prepare(table, sortOrder);
    return r;
}

void readLibrary(Table &table, char *data, size_t size, const QString &sortOrder)
{
    table.close();
    table.createDataSet();
    DataPacket::readBuffer(table, data, size);
    prepare(table, sortOrder);
}

QString writeBlockedMessage(const QString &path)
{
    return QStringLiteral("Changes are not saved: the library file ") + path +
           QStringLiteral(" could not be read when the program started and is kept unchanged.");
}

// Copies into the current record of the target table, which the caller has put in edit or append
// mode and posts afterwards.
void copyStoredFields(const Record &from, Table &to)
{
    const Schema &src = from.schema();
    const Schema &dst = to.schema();
    for (int fi : src.storedFields()) {
        const FieldDef &f = src.field(fi);
        // With one shared schema the index is used as it is; otherwise the field is looked up by
        // name, and a field the target lacks or calculates itself is passed over.
        const int ti = &src == &dst ? fi : dst.indexOf(f.name);
        if (ti < 0 || dst.field(ti).calculated)
            continue;
        // An empty field is cleared in the target too. When an existing record is replaced, its
        // old value would otherwise remain, or a number would turn from empty into 0.
        if (from.isNull(fi)) {
            to.clear(ti);
            continue;
        }
        switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo:
            to.setString(ti, from.asString(fi));
            break;
        case FieldType::Float:
            to.setFloat(ti, from.asFloat(fi));
            break;
        case FieldType::Integer:
            to.setInteger(ti, from.asInteger(fi));
            break;
        case FieldType::Date:
            to.setDate(ti, from.asDate(fi));
            break;
        case FieldType::Boolean:
            to.setBoolean(ti, from.asBoolean(fi));
            break;
        }
    }
}

QString exportFileName(const QString &prefix, const QDate &date)
{
    return prefix + u' ' + date.toString(QStringLiteral("yyyy-MM-dd"));
}

FileDialogSpec xmlDialog(const QString &title, bool save)
{
    FileDialogSpec spec;
    spec.title = title;
    spec.okButton = title;
    spec.filters = {QStringLiteral("XML Files (*.xml)")};
    spec.defaultSuffix = QStringLiteral("xml");
    spec.confirmOverwrite = save;
    spec.mustExist = !save;
    return spec;
}

ImportResult importFile(Table &library, Prompter &prompter, const ImportSpec &spec)
{
    const QString path = prompter.openFileName(xmlDialog(spec.title, false));
    if (path.isEmpty())
        return ImportResult::Cancelled;
    if (!QFileInfo::exists(path)) {
        prompter.error(Messages::fileDoesNotExist(path));
        return ImportResult::FileMissing;
    }
    ImportResult result = ImportResult::Imported;
    {
        Suspension suspension(library, spec);
        try {
            library.checkBrowseMode();
            // The file is read into a table of its own, so a file that cannot be read leaves the
            // library's records as they were.
            Table imported(library.schema());
            imported.createDataSet();
            DataPacket::readFile(imported, path);
            // An empty library is filled without asking. Cancelling here leaves through the
            // destructor of suspension, which brings back the views and switches.
            if (library.rowCountAll() > 0 && !prompter.askOkCancel(spec.question))
                return ImportResult::Cancelled;
            // A filter would hide records of the same key and leave duplicates behind.
            library.setFiltered(false);
            const int key = library.schema().require(spec.keyField);
            // Records in file order: the temporary table has no sort order.
            for (const Row *row : imported.rowsInOrder()) {
                const Record rec = imported.recordOf(row);
                // Looked up again for each record, so a key that comes twice in the file ends as
                // one record with the later values. A library of A and B given B, C, C ends as A,
                // B, C with B replaced.
                if (library.locate({spec.keyField}, {rec.asString(key)}))
                    library.edit();
                else
                    library.append();
                copyStoredFields(rec, library);
                library.post();
            }
            // Saved once after the last record; an exception here also gives Failed, with the
            // records already posted still in the table.
            if (spec.save)
                spec.save();
            library.first();
        } catch (const std::exception &) {
            // What was posted stays; a half-copied record does not.
            if (library.editing())
                library.cancel();
            result = ImportResult::Failed;
        }
        suspension.end();
    }
    if (result == ImportResult::Failed)
        prompter.error(spec.failurePrefix + path + spec.failureSuffix);
    return result;
}

ExportResult exportFile(Table &library, Prompter &prompter, const QString &title, const QString &proposedName,
                        const std::function<void()> &save)
{
    FileDialogSpec spec = xmlDialog(title, true);
    spec.fileName = proposedName;
    const QString path = prompter.saveFileName(spec);
    if (path.isEmpty())
        return ExportResult::Cancelled;
    // A library file that cannot be written must not stop the export: the exported
    // file may be the only copy of the changes.
    QString libraryError;
    try {
        // Posts an open edit so that the export includes it; only when there is none is save
        // called directly.
        if (library.editing())
            library.post();
        else if (save)
            save();
    } catch (const std::exception &e) {
        libraryError = errorText(e);
    }
    ExportResult result = ExportResult::Exported;
    try {
        DataPacket::writeFile(library, path);
    } catch (const std::exception &e) {
        prompter.error(errorText(e));
        result = ExportResult::Failed;
    }
    // Reported after the export and without changing its result: a failed library save still gives
    // Exported when the chosen file was written.
    if (!libraryError.isEmpty())
        prompter.error(libraryError);
    return result;
}

} // namespace LibraryFile

} // namespace Dorvo
