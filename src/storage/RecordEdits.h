// Record edits of the test table: the existence queries, create, change and
// delete of projects, walls and tests with their placeholder records, and the
// duplication of a test. Each edit either completes and is saved, or leaves
// the records and the file as they were and says why in its result.
#pragma once

#include "model/EditResult.h"
#include "model/Table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace Dorvo {

class DataFile;

// Field values with their indexes, as the placeholder rules copy them between records.
using FieldValues = std::vector<std::pair<int, QString>>;

struct ProjectValues {
    QString shortName, description, projectID;
};

struct WallValues {
    QString postMile, wallID, name;
    double begNorthing = 0, begEasting = 0, endNorthing = 0, endEasting = 0;
};

// Suspends the table's view notifications for the life of a block.
struct ControlsDisabled {
    explicit ControlsDisabled(Table &t) : t_(t) { t_.disableControls(); }
    ~ControlsDisabled() { t_.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;
    Table &t_;
};

// Whether a field of the whole file (filter ignored) holds the value; the table
// comes back to the record and filter it had.
bool existsInFile(Table &table, int field, const QString &value);
// The same through the current filter only.
bool existsVisible(Table &table, int field, const QString &value);
// Whether any record of the whole file (filter ignored) has all these field values.
bool anyRecordWith(const Table &table, const FieldValues &values);
// The stored fields of the current record whose names begin with one of the prefixes.
FieldValues storedFieldsWithPrefix(const Table &table, const QStringList &prefixes);

// The edits on one test table. A project without walls is one record with empty
// WallID and TestID, a wall without tests one record with empty TestID: the first
// wall or test fills that placeholder and deleting the last one puts it back.
// The wall and test edits work on the table's current record (the navigator's);
// records they add go in before it in file order.
class RecordEdits {
public:
    // Applies one edit whole and writes it once (see DataFile::commit).
    // caption names the edit for the Edit menu ("Delete Wall 53E-0012").
    using Commit = std::function<EditResult(const std::function<void()> &change, const QString &caption)>;
    // Writes the table to its file; throws on failure.
    using Save = std::function<void()>;

    RecordEdits(Table &table, Commit commit);
    // Edits saved by a save function of their own (a table without a data file).
    RecordEdits(Table &table, Save save);
    // The edits of the data file's table: one save per edit.
    RecordEdits(Table &table, DataFile &file);

    Table &table() const { return table_; }

    // A project placeholder.
    EditResult createProject(const ProjectValues &project);
    // Every record of the project gets the new values; the order stays, the filter is off.
    EditResult changeProject(const QString &shortName, const ProjectValues &project);
    // The project with all its walls and tests; the order stays, the filter is off.
    EditResult deleteProject(const QString &shortName);

    // A wall in the current record's project.
    EditResult createWall(const WallValues &wall);
    // Every record of the wall gets the new values; the order stays, the filter is off.
    EditResult changeWall(const QString &wallID, const WallValues &wall);
    // The current record's wall with its tests; the order stays, the filter is off.
    EditResult deleteWall();

    // A test in the current record's wall.
    EditResult createTest(const QString &testID);
    // Gives the current test another ID.
    EditResult renameTest(const QString &testID);
    // The current test.
    EditResult deleteTest();

    // Copies the description of the current test (not its readings, identity, date,
    // inspector, comments or location) into the tests of its wall with these IDs,
    // adding the ones that do not exist. The copy test stays current, the order stays.
    EditResult duplicateTest(const QStringList &testIDs);
    // Whether a stored field is taken from the copy test.
    static bool copiedByDuplicate(const QString &fieldName);

    // Runs any change of the records as one edit, saved once when it completes; when it
    // throws, the records, order, filter and current record are put back.
    EditResult run(const std::function<void()> &change, const QString &caption = {});

    // Changes every record of the file whose field equals value, in one walk in file order
    // (filter ignored); the view is mended once.
    void changeEveryRecord(int field, const QString &value, const std::function<void(Record &)> &change);

private:
    // Runs an edit that walks the records in file order with the filter off; the
    // order comes back after it, the filter stays off.
    EditResult runInFileOrder(const std::function<void()> &change, const QString &caption);
    void toFileOrder();
    // Deletes every visible record whose field equals value.
    void deleteEveryRecord(int field, const QString &value);
    // Begins a new wall or test: edits the current record when it is a placeholder
    // (the field empty), otherwise inserts a record with the current record's fields
    // of these prefixes.
    void beginNew(int field, const QStringList &prefixes);
    // Inserts a record with only these fields set and posts it.
    void insertWithValues(const FieldValues &values);

    Table &table_;
    Commit commit_;
};

} // namespace Dorvo
