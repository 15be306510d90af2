// The side libraries as a whole: the start-up entry point that opens the
// calibration and load schedule libraries and the routes database, and the
// file handling both library stores share (opening, keeping an unreadable
// library, importing and exporting whole libraries).
#pragma once

#include "model/Table.h"
#include "storage/DurableSave.h"
#include "storage/Prompter.h"

#include <QDate>
#include <QString>
#include <functional>

namespace Dorvo {

class TDataModuleCalibrations;
class TDataModuleLoads;
class RoutesTable;

// What start-up found; the shell opens the routes window when routesMissing is set.
struct LibrariesStartup {
    bool routesMissing = false; // routes.txt does not exist in the user data folder
    bool routesLoaded = false;  // routes.txt was read into the routes table
    bool routesUnreadable = false; // routes.txt exists but could not be read
    // The shell opens the routes window, so that the user can import a database.
    bool routesWindow() const { return routesMissing || routesUnreadable; }
};

// Start-up (the one-shot timer after the main window is shown): opens the
// calibration library, then the load schedule library, then reads routes.txt
// into the routes table. Never throws: a library that cannot be opened is
// reported through the prompter's error message and the program goes on.
// A library file that holds something other than a library is renamed aside
// (the message names the new file) and an empty library takes its place; one the
// program may not read stays where it is, untouched for the whole run.
LibrariesStartup openLibraries(TDataModuleCalibrations &calibrations, TDataModuleLoads &loads, RoutesTable &routes,
                               Prompter &prompter);

// What an import command did; the editors refresh their lists on Imported and Failed.
enum class ImportResult { Cancelled, FileMissing, Imported, Failed };
// What an export command did.
enum class ExportResult { Cancelled, Exported, Failed };

namespace LibraryFile {

// Result of opening a library file.
struct Opened {
    bool keptAside = false;  // the unreadable file was renamed; keptAs holds its new path
    bool cannotRead = false; // the file could not be read from the disk (permissions, I/O): it is not renamed
    bool writeBlocked = false; // the file could not be read or moved: the library is never written
    QString keptAs;
    QString message;        // for the user; empty when all went well
    FileIdentity identity;  // of the file as read or written; none when it was neither
};

// Opens a library: an empty table with the library's fields; the file is read
// when it exists, otherwise the empty table is written to it at once; filter
// off, sorted by sortOrder, first record. A file that exists but cannot be read
// is never overwritten: when its bytes are not a library it is renamed aside first
// (or, when that is impossible, the library is marked write-blocked); when the bytes
// cannot be had at all (no read permission, an I/O error) it stays in place and the
// library is write-blocked. libraryName is used in the message ("calibration
// library"). Throws DorvoError when the empty file cannot be written.
Opened open(Table &table, const QString &path, const QString &sortOrder, const QString &libraryName);

// Reads a library's bytes into table as opening does: the records of the packet,
// filter off, sorted by sortOrder, first record. Throws DorvoError (table emptied)
// when the bytes are not a packet of the table. The buffer is modified in place.
void readLibrary(Table &table, char *data, size_t size, const QString &sortOrder);

// Message shown when a write is refused because the library file could not be read.
QString writeBlockedMessage(const QString &path);

// Copies every stored field of from into the record being edited or inserted (empty included).
void copyStoredFields(const Record &from, Table &to);

// "prefix yyyy-mm-dd", the proposed name of an exported library.
QString exportFileName(const QString &prefix, const QDate &date);

// The file dialog of an import or export: one type "XML Files" (*.xml).
FileDialogSpec xmlDialog(const QString &title, bool save);

// The import of a library file, shared by both libraries.
struct ImportSpec {
    QString title;          // dialog title and OK button
    QString question;       // asked when the library already holds records
    QString keyField;       // records with the same key are replaced
    QString failurePrefix;  // "Could not transfer data from "
    QString failureSuffix;  // after the path
    std::function<void()> suspend; // turns the store's switches off
    std::function<void()> resume;  // turns them back on, also after a failure or Cancel
    std::function<void()> save;    // writes the library file
};
ImportResult importFile(Table &library, Prompter &prompter, const ImportSpec &spec);

// The export of a whole library: posts a pending edit or writes the library file,
// then writes every record to the chosen file.
ExportResult exportFile(Table &library, Prompter &prompter, const QString &title, const QString &proposedName,
                        const std::function<void()> &save);

} // namespace LibraryFile

} // namespace Dorvo
