/*
 * Turns project, wall and test commands into edits of one table whose records each carry project,
 * wall and test fields. A project without walls, or a wall without tests, lives on as a
 * placeholder record with the lower fields empty; creating fills the placeholder, and deleting the
 * last wall or test puts one back. Each command wraps its change in a closure and hands it with a
 * caption to run, which calls the commit function chosen at construction. What a command needs
 * from the current record is read before the closure moves or deletes it.
 */
#include "storage/RecordEdits.h"
#include "model/Common.h"
#include "model/TestRecord.h"
#include "storage/DataFile.h"

#include <memory>

namespace Dorvo {

namespace {

// duplicateTest passes its values to locate in this same order; a change here must be made there
// too.
const QStringList kIdentity = {QStringLiteral("ProjectShortName"), QStringLiteral("WallID"), QStringLiteral("TestID")};

// A table's current record being edited, or a record of a walk.
template <typename Target> void setWall(Target &table, const WallValues &w)
{
    const TestFields &t = testFields();
    table.setString(t.WallPostMile, w.postMile);
    table.setString(t.WallID, w.wallID);
    table.setString(t.WallName, w.name);
    table.setFloat(t.WallBegNorthing, w.begNorthing);
    table.setFloat(t.WallBegEasting, w.begEasting);
    table.setFloat(t.WallEndNorthing, w.endNorthing);
    table.setFloat(t.WallEndEasting, w.endEasting);
}

// The current record must already be open through edit or insert; posting is left to the caller.
void setValues(Table &table, const FieldValues &values)
{
    for (const auto &v : values)
        table.setString(v.first, v.second);
}

} // namespace

// ---- queries ----

bool existsInFile(Table &table, int field, const QString &value)
{
    // The filter is lifted so that records it hides count too. The search moves the current
    // record, so filter and bookmark are put back afterwards, the filter first, so that the
    // bookmark is followed in the caller's own view.
    ControlsDisabled quiet(table);
    const Table::Bookmark bm = table.bookmark();
    const bool wasFiltered = table.filtered();
    table.setFiltered(false);
    const bool found = table.locate({table.schema().field(field).name}, {value});
    table.setFiltered(wasFiltered);
    table.gotoBookmark(bm);
    return found;
}

bool existsVisible(Table &table, int field, const QString &value)
{
    // The filter stays as it is: a value held only by a record the filter hides is reported as not
    // existing.
    ControlsDisabled quiet(table);
    const Table::Bookmark bm = table.bookmark();
    const bool found = table.locate({table.schema().field(field).name}, {value});
    table.gotoBookmark(bm);
    return found;
}

// Reads the rows directly instead of using locate, so the table's current record does not move and
// a caller needs no bookmark.
bool anyRecordWith(const Table &table, const FieldValues &values)
{
    for (const Row *r : table.rowsInOrder(std::vector<int>())) {
        // Stored fields only: no calculation pass for a search.
        const Record rec(table.schema(), const_cast<RowData *>(&r->stored()), nullptr);
        // The pairs must all match exactly, case included. With no pairs the first record already
        // counts as a match.
        bool all = true;
        for (const auto &v : values)
            all = all && rec.asString(v.first) == v.second;
        if (all)
            return true;
    }
    return false;
}

// Takes the values of the current record as text, so the result can be written to another record
// after this one is gone. Prefixes are compared with case.
FieldValues storedFieldsWithPrefix(const Table &table, const QStringList &prefixes)
{
    FieldValues out;
    const Schema &s = table.schema();
    for (int f : s.storedFields()) {
        const QString &name = s.field(f).name;
        for (const QString &p : prefixes) {
            if (name.startsWith(p)) {
                out.emplace_back(f, table.asString(f));
                // A field that fits two prefixes is still listed once.
                break;
            }
        }
    }
    return out;
}

// ---- the edit frame ----

RecordEdits::RecordEdits(Table &table, Commit commit) : table_(table), commit_(std::move(commit)) {}

// The commit closure keeps a reference to the table, which must therefore outlive this object.
RecordEdits::RecordEdits(Table &table, Save save)
    : RecordEdits(table, [&table, save = std::move(save)](const std::function<void()> &change, const QString &) {
          // Compared after the edit to tell whether stored data changed; an edit that changed none
          // returns without a save, as does a failed one or one made while the table is
          // journaling.
          const quint64 before = table.storedGeneration();
          EditResult r = applyEdit(table, change);
          if (!r || table.journaling() || table.storedGeneration() == before)
              return r;
          try {
              // The edit is already in the table here, so a DorvoError from the save becomes a
              // failed result with its message instead of leaving the function.
              save();
          } catch (const DorvoError &e) {
              return EditResult::failure(e.message(), true);
          }
          return r;
      })
{
}

// The file does the whole commit here, saving included if it does any; it must outlive this
// object.
RecordEdits::RecordEdits(Table &table, DataFile &file)
    : RecordEdits(table, [&file](const std::function<void()> &change, const QString &caption) {
          return file.commit(change, caption);
      })
{
}

EditResult RecordEdits::run(const std::function<void()> &change, const QString &caption)
{
    return commit_(change, caption);
}

// Neither the order nor the filter is restored here. runInFileOrder puts the order back itself and
// leaves the filter off.
void RecordEdits::toFileOrder()
{
    if (!table_.indexFieldNames().isEmpty())
        table_.setIndexFieldNames(QString());
    table_.setFiltered(false);
}

void RecordEdits::changeEveryRecord(int field, const QString &value, const std::function<void(Record &)> &change)
{
    table_.editEach([&](const Record &r) { return r.asString(field) == value; }, change);
}

void RecordEdits::deleteEveryRecord(int field, const QString &value)
{
    // After a deletion the next record moves into place i, so i advances only past records that
    // stay. With A, B, B, C and value B, i stays at 1 for both deletions, then C is passed at 1
    // and the loop ends at 2.
    int i = 0;
    while (i < table_.recordCount()) {
        table_.moveTo(i);
        if (table_.asString(field) == value)
            table_.deleteRecord();
        else
            ++i;
    }
}

// An empty field marks the current record as a placeholder, which is edited in place; otherwise a
// new record is inserted with the parent's fields. For a wall, an empty WallID means the project
// has none yet. On both paths the record is left open for the caller to fill and post.
void RecordEdits::beginNew(int field, const QStringList &prefixes)
{
    if (table_.asString(field).isEmpty()) {
        table_.edit();
        return;
    }
    // Must come before the insert, which makes the new, empty record the current one.
    const FieldValues kept = storedFieldsWithPrefix(table_, prefixes);
    table_.insert();
    setValues(table_, kept);
}

EditResult RecordEdits::runInFileOrder(const std::function<void()> &change, const QString &caption)
{
    // Read before toFileOrder clears it.
    const QString order = table_.indexFieldNames();
    return run([&] {
        ControlsDisabled quiet(table_);
        toFileOrder();
        change();
        // Back in the working order before the save: the file keeps its order, so the save
        // copies the rows the edit did not touch.
        table_.setIndexFieldNames(order);
    }, caption);
}

void RecordEdits::insertWithValues(const FieldValues &values)
{
    table_.insert(); // a new record holds every stored field empty
    setValues(table_, values);
    table_.post();
}

// ---- projects ----

EditResult RecordEdits::createProject(const ProjectValues &p)
{
    const TestFields &t = testFields();
    return run([&] {
        ControlsDisabled quiet(table_);
        // WallID stays empty, which is how beginNew later recognises this record as the project's
        // placeholder.
        insertWithValues({{t.ProjectShortName, p.shortName}, {t.ProjectDescription, p.description},
                          {t.ProjectID, p.projectID}});
    }, QStringLiteral("New Project ") + p.shortName);
}

EditResult RecordEdits::changeProject(const QString &shortName, const ProjectValues &p)
{
    const TestFields &t = testFields();
    return run([&] {
        // Records are matched by the old short name, so a rename reaches the project's walls and
        // tests, not just one record.
        changeEveryRecord(t.ProjectShortName, shortName, [&](Record &r) {
            r.setString(t.ProjectShortName, p.shortName);
            r.setString(t.ProjectDescription, p.description);
            r.setString(t.ProjectID, p.projectID);
        });
        // A filter still set to the old short name would hide the records just renamed.
        table_.setFiltered(false);
    }, QStringLiteral("Change Project ") + shortName);
}

EditResult RecordEdits::deleteProject(const QString &shortName)
{
    // No placeholder is put back, so the project itself disappears.
    return runInFileOrder([&] { deleteEveryRecord(testFields().ProjectShortName, shortName); },
                          QStringLiteral("Delete Project ") + shortName);
}

// ---- walls ----

EditResult RecordEdits::createWall(const WallValues &wall)
{
    const TestFields &t = testFields();
    return run([&] {
        ControlsDisabled quiet(table_);
        // The project placeholder becomes the new wall's placeholder.
        beginNew(t.WallID, {QStringLiteral("Project")});
        setWall(table_, wall);
        table_.post();
    }, QStringLiteral("New Wall ") + wall.wallID);
}

EditResult RecordEdits::changeWall(const QString &wallID, const WallValues &wall)
{
    return run([&] {
        changeEveryRecord(testFields().WallID, wallID, [&](Record &r) { setWall(r, wall); });
        table_.setFiltered(false);
    }, QStringLiteral("Change Wall ") + wallID);
}

EditResult RecordEdits::deleteWall()
{
    const TestFields &t = testFields();
    // The current record is among those deleted, so its names and project fields are taken first.
    const QString wallID = table_.asString(t.WallID);
    const QString shortName = table_.asString(t.ProjectShortName);
    const FieldValues project = storedFieldsWithPrefix(table_, {QStringLiteral("Project")});
    return runInFileOrder([&] {
        deleteEveryRecord(t.WallID, wallID);
        // The last wall of its project leaves the project placeholder behind.
        if (!anyRecordWith(table_, {{t.ProjectShortName, shortName}}))
            insertWithValues(project);
    }, QStringLiteral("Delete Wall ") + wallID);
}

// ---- tests ----

EditResult RecordEdits::createTest(const QString &testID)
{
    const TestFields &t = testFields();
    return run([&] {
        ControlsDisabled quiet(table_);
        // The wall placeholder becomes the wall's first test.
        beginNew(t.TestID, {QStringLiteral("Project"), QStringLiteral("Wall")});
        // beginNew has left either the placeholder or a new record open; the post closes it.
        table_.setString(t.TestID, testID);
        table_.post();
    }, QStringLiteral("New Test ") + testID);
}

EditResult RecordEdits::renameTest(const QString &testID)
{
    const QString was = table_.asString(testFields().TestID);
    return run([&] {
        table_.edit();
        table_.setString(testFields().TestID, testID);
        table_.post();
    }, QStringLiteral("Rename Test ") + was);
}

EditResult RecordEdits::deleteTest()
{
    const TestFields &t = testFields();
    // Enough to rebuild the wall's placeholder once the record is gone; no test field is among
    // them.
    const FieldValues identity = storedFieldsWithPrefix(table_, {QStringLiteral("Project"), QStringLiteral("Wall")});
    const QString shortName = table_.asString(t.ProjectShortName);
    const QString wallID = table_.asString(t.WallID);
    // The caption argument is evaluated before run starts, so it names the test while it is still
    // current.
    return run([&] {
        ControlsDisabled quiet(table_);
        table_.deleteRecord();
        // The wall's last test leaves the wall placeholder behind.
        if (!anyRecordWith(table_, {{t.ProjectShortName, shortName}, {t.WallID, wallID}}))
            insertWithValues(identity);
    }, QStringLiteral("Delete Test ") + table_.asString(t.TestID));
}

bool RecordEdits::copiedByDuplicate(const QString &fieldName)
{
    static const QStringList kept = {
        QStringLiteral("TestID"),        QStringLiteral("TestDate"),      QStringLiteral("TestFirstName"),
        QStringLiteral("TestLastName"),  QStringLiteral("TestComments"),  QStringLiteral("TestStation"),
        QStringLiteral("TestElevation"), QStringLiteral("TestNorthing"),  QStringLiteral("TestEasting"),
        QStringLiteral("TestLatitude"),  QStringLiteral("TestLongitude")};
    // Fields left out are the readings and those describing one particular test; the rest, project
    // and wall names included, are copied.
    return !fieldName.startsWith(QLatin1String("Measurement")) && !kept.contains(fieldName);
}

EditResult RecordEdits::duplicateTest(const QStringList &testIDs)
{
    const TestFields &t = testFields();
    FieldValues values;
    const Schema &schema = table_.schema();
    // Collected once from the source test, because the loop below makes other records current.
    for (int f : schema.storedFields())
        if (copiedByDuplicate(schema.field(f).name))
            values.emplace_back(f, table_.asString(f));
    const QString shortName = table_.asString(t.ProjectShortName);
    const QString wallID = table_.asString(t.WallID);
    const Table::Bookmark copyTest = table_.bookmark();
    const QString order = table_.indexFieldNames();
    const EditResult r = run([&] {
        ControlsDisabled quiet(table_);
        table_.setIndexFieldNames(QString());
        for (const QString &id : testIDs) {
            // Existing tests keep their readings and identity; new ones start empty.
            if (table_.locate(kIdentity, {shortName, wallID, id}))
                table_.edit();
            else
                table_.insert();
            // The values include the project and wall names, so an inserted record joins the
            // source's wall. TestID is not among them and is set separately.
            setValues(table_, values);
            table_.setString(t.TestID, id);
            table_.post();
        }
        // Back in the working order before the save, as every edit saves.
        table_.setIndexFieldNames(order);
    }, QStringLiteral("Duplicate Test ") + table_.asString(t.TestID));
    // The loop ends on the last target, so an applied edit returns to the source test.
    if (r.applied())
        table_.gotoBookmark(copyTest);
    return r;
}

} // namespace Dorvo
