// What the repository's tests share: the throwaway cluster, fresh databases, logins,
// and data files made from the demo's tests.
#pragma once

#include <QString>

namespace Dorvo::Test {

// The socket folder of the test cluster (DORVO_TEST_PGHOST).
QString socketDir();
QString conninfo(const QString &db, const QString &user);
// A new database of that name (dropped first when there), with the repository schema when init.
QString freshDatabase(const QString &name, bool init = true);
// The logins of the tests: inspectors alice and bob, viewer vera.
void createLogins();
// The demo's tests without placeholder records, in ProjectShortName, WallID, TestID order:
// the form a pull writes. Each further copy is another project.
void writeReference(const QString &path, int copies = 1);
// Sets one field of one test of a data file.
void editFile(const QString &path, const QString &wall, const QString &test, const QString &field, const QString &value);
// A field of a test in a data file, "(no such test)" when it is not there.
QString fieldOf(const QString &path, const QString &wall, const QString &test, const QString &field);
int countOf(const QString &db, const char *sql);

} // namespace Dorvo::Test
