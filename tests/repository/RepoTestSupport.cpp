/*
 * Connection strings, fresh databases, logins and data files for the repository tests are made
 * here. The database helpers go through conninfo to the cluster whose socket folder comes from the
 * environment. freshDatabase replaces a database and may migrate it, and createLogins needs that
 * migration first because it brings the group roles its logins join. The file helpers read a data
 * packet into a table, change or look up one row and write the packet back, so the state between
 * calls is the file on disk.
 */
#include "RepoTestSupport.h"

#include "model/DataDorvo.h"
#include "repository/Connection.h"
#include "repository/Schema.h"
#include "storage/DataPacket.h"
#include "support/DataWithPass.h"

#include "model/Common.h"

#include <QCoreApplication>

using namespace Dorvo::Repo;

namespace Dorvo::Test {

QString socketDir()
{
    return qEnvironmentVariable("DORVO_TEST_PGHOST");
}

QString conninfo(const QString &db, const QString &user)
{
    return QStringLiteral("host=%1 dbname=%2 user=%3").arg(socketDir(), db, user);
}

// The demo's tests without placeholder records, in ProjectShortName, WallID, TestID order:
// the form a pull writes.
void writeReference(const QString &path, int copies)
{
    DataWithPass source;
    DataPacket::readFile(source.ClientDataSetDorvo, QStringLiteral(DORVO_SAMPLES "/demo.dorvo"));
    TDataModuleDorvo out;
    Table &table = out.ClientDataSetDorvo;
    const Schema &schema = table.schema();
    const int testId = schema.require(QStringLiteral("TestID"));
    const int project = schema.require(QStringLiteral("ProjectShortName"));
    std::vector<std::unique_ptr<Row>> rows;
    for (int c = 0; c < copies; ++c)
        for (const Row *row : source.ClientDataSetDorvo.rowsInOrder(std::vector<int>{})) {
            // A row with an empty TestID is a placeholder. Without these rows one copy of the demo
            // gives 9 tests, and 300 copies give 2,700.
            if (row->stored().text[size_t(schema.field(testId).slot)].isEmpty())
                continue;
            auto copy = table.newRow();
            copy->writable() = row->stored();
            // Copy 0 keeps the demo's project names. The number is padded to five digits, so copy
            // 299 becomes 07-00299 and the names sort in copy order.
            if (c > 0) // another contract for each copy
                copy->writable().text[size_t(schema.field(project).slot)] = QStringLiteral("07-%1").arg(c, 5, 10, QChar(u'0'));
            rows.push_back(std::move(copy));
        }
    table.loadRows(std::move(rows));
    table.setIndexFieldNames(QStringLiteral("ProjectShortName;WallID;TestID"));
    DataPacket::writeFile(table, path);
}

// Sets one field of one test of a data file.
void editFile(const QString &path, const QString &wall, const QString &test, const QString &field, const QString &value)
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    DataPacket::readFile(t, path);
    // The lookup leaves out ProjectShortName, so in a file of several copies it changes just one
    // of the tests sharing this wall and ID.
    if (!t.locate({QStringLiteral("WallID"), QStringLiteral("TestID")}, {wall, test}))
        throw DorvoError(QStringLiteral("no test %1/%2 in %3").arg(wall, test, path));
    t.edit();
    t.setString(field, value);
    t.post();
    DataPacket::writeFile(t, path);
}

QString fieldOf(const QString &path, const QString &wall, const QString &test, const QString &field)
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    DataPacket::readFile(t, path);
    if (!t.locate({QStringLiteral("WallID"), QStringLiteral("TestID")}, {wall, test}))
        return QStringLiteral("(no such test)");
    return t.asString(field);
}

int countOf(const QString &db, const char *sql)
{
    // The superuser counts, so the result does not depend on what the test logins may read. The
    // statement has to return a number in its first cell.
    Connection c(conninfo(db, QStringLiteral("postgres")));
    return int(c.exec(sql).integer(0, 0));
}

QString freshDatabase(const QString &name, bool init)
{
    Connection admin(conninfo(QStringLiteral("postgres"), QStringLiteral("postgres")));
    // PostgreSQL cannot drop the database a session is connected to, hence the connection to
    // postgres. The name goes in unquoted, so it has to be a plain identifier such as t1.
    admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    admin.run(QStringLiteral("CREATE DATABASE %1").arg(name));
    if (init) {
        Connection db(conninfo(name, QStringLiteral("postgres")));
        migrate(db);
    }
    return name;
}

void createLogins()
{
    // The group roles come with the first init.
    // Each suite its own database: the suites may run side by side.
    const QString db = freshDatabase(QCoreApplication::applicationName().replace(u'-', u'_') + QStringLiteral("_logins"));
    Connection admin(conninfo(db, QStringLiteral("postgres")));
    // Roles belong to the whole cluster, so another suite may create one between the check and the
    // CREATE. The duplicate error from that race is swallowed.
    admin.run(QStringLiteral(R"(DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'alice') THEN CREATE ROLE alice LOGIN IN ROLE dorvo_inspector; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'bob') THEN CREATE ROLE bob LOGIN IN ROLE dorvo_inspector; END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'vera') THEN CREATE ROLE vera LOGIN IN ROLE dorvo_viewer; END IF;
EXCEPTION WHEN unique_violation OR duplicate_object THEN NULL;
END $$)"));
}

} // namespace Dorvo::Test
