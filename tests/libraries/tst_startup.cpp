/*
 * Checks what openLibraries does at program start with the files it finds in the user's directory:
 * none, good ones and damaged ones. Each test prepares the directory, opens both libraries and the
 * route table, and then looks at three things: the tables in memory, the files on disk and the
 * messages collected by the scripted prompter. The two libraries must always end up open, even if
 * empty, while the route table may stay empty without a message. One test opens a calibration
 * library directly, on a file that cannot be moved aside.
 */
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "libraries/Libraries.h"
#include "libraries/Routes.h"
#include "model/Common.h"
#include "LibraryTestUtil.h"

#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// The columns start at 0, 9, 29 and 45, unlike those of the sample file, and the lines end in a
// plain newline. The reader therefore has to take the positions from the title line.
const QByteArray kRoutes = "20240115\n"
                           "District County Abbreviation County Name     Route\n"
                           "04       ALA                 Alameda         880\n"
                           "07       LA                  Los Angeles     405\n";

} // namespace

class TestLibrariesStartup : public QObject {
    Q_OBJECT
private slots:
    void missingFilesAreCreatedEmpty();
    void existingFilesAreRead();
    void unreadableLibraryIsKeptAside_data();
    void unreadableLibraryIsKeptAside();
    void unmovableUnreadableLibraryIsNeverWritten();
    void unreadableRoutesLeaveTableEmpty();
};

// The two libraries are created on disk, but a missing route file is only reported through
// routesMissing, without any message to the user.
void TestLibrariesStartup::missingFilesAreCreatedEmpty()
{
    UserDir dir;
    TDataModuleCalibrations cal;
    TDataModuleLoads loads;
    RoutesTable routes;
    ScriptedPrompter p;
    const LibrariesStartup s = openLibraries(cal, loads, routes, p);
    QVERIFY(s.routesMissing);
    QVERIFY(!s.routesLoaded);
    QVERIFY(p.errors.isEmpty() && p.infos.isEmpty());
    QCOMPARE(filesIn(dir.path()), (QStringList{"calibrations.xml", "loadschedules.xml"}));
    // An empty dump shows more than that the file exists: it was read back against its schema and
    // held no records.
    QCOMPARE(dumpFile(calibrationSchema(), dir.file("calibrations.xml")), QStringList());
    QCOMPARE(dumpFile(loadScheduleSchema(), dir.file("loadschedules.xml")), QStringList());
    QVERIFY(cal.ClientDataSetCalibrations.active() && cal.ClientDataSetCalibrations.isEmpty());
    QVERIFY(loads.ClientDataSetLoads.active() && loads.ClientDataSetLoads.isEmpty());
    QCOMPARE(routes.count(), 0);
    // Both libraries are ready for use and save themselves.
    addRecord(loads.ClientDataSetLoads, {{"Name", "N"}});
    // The file is read straight from disk with no explicit save in between, so posting the record
    // must have saved it.
    QCOMPARE(dumpFile(loadScheduleSchema(), dir.file("loadschedules.xml")), QStringList{"Name=N"});
}

// The records are written out of key order, so the sorted result shows that opening puts the index
// in place. The calibration table must also stand on its first record.
void TestLibrariesStartup::existingFilesAreRead()
{
    UserDir dir;
    writePacket(calibrationSchema(), dir.file("calibrations.xml"),
                {{{"CalibrationID", "Z"}, {"Locked", "True"}}, {{"CalibrationID", "M"}}, {{"CalibrationID", "A"}}});
    writePacket(loadScheduleSchema(), dir.file("loadschedules.xml"), {{{"Name", "b"}}, {{"Name", "a"}}});
    writeAll(dir.file("routes.txt"), kRoutes);
    TDataModuleCalibrations cal;
    TDataModuleLoads loads;
    RoutesTable routes;
    ScriptedPrompter p;
    const LibrariesStartup s = openLibraries(cal, loads, routes, p);
    QVERIFY(!s.routesMissing);
    QVERIFY(s.routesLoaded);
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(column(cal.ClientDataSetCalibrations, "CalibrationID"), (QStringList{"A", "M", "Z"}));
    QCOMPARE(cal.ClientDataSetCalibrations.asString("CalibrationID"), QStringLiteral("A"));
    // Only Z is locked, so a locked-only view left on at startup would hide the other two sheets.
    QVERIFY(!cal.ClientDataSetCalibrations.filtered());
    QCOMPARE(column(loads.ClientDataSetLoads, "Name"), (QStringList{"a", "b"}));
    QCOMPARE(routes.count(), 2);
    QCOMPARE(routes.row(1).route, QStringLiteral("405"));
}

// Makes twelve rows, each of the two libraries with each of the six kinds of damage. The kind is
// matched by its text in the test, so a name changed here must change there as well.
void TestLibrariesStartup::unreadableLibraryIsKeptAside_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("kind");
    for (const char *lib : {"calibrations.xml", "loadschedules.xml"}) {
        for (const char *kind : {"empty file", "garbage", "field missing", "field mistyped", "cut short", "not utf-8"})
            QTest::addRow("%s, %s", lib, kind) << QString::fromLatin1(lib) << QString::fromLatin1(kind);
    }
}

// Damages one library and follows it through two starts: the damaged bytes must survive under
// another name, an empty library must take its place, and the next start must be silent.
void TestLibrariesStartup::unreadableLibraryIsKeptAside()
{
    QFETCH(QString, library);
    QFETCH(QString, kind);
    UserDir dir;
    const bool isCal = library == "calibrations.xml";
    const Schema &schema = isCal ? calibrationSchema() : loadScheduleSchema();
    const QString key = isCal ? "CalibrationID" : "Name";
    const QString path = dir.file(library);
    // A real library of the user's, then damaged.
    writePacket(schema, path, {{{key, "Ram \xc3\xa9 1"}}, {{key, "Ram 2"}}});
    QByteArray bytes = readAll(path);
    // Each branch changes the bytes in one way. The replacements must match the writer's text
    // exactly, since a pattern that is not found leaves the file intact and the test then fails
    // for lack of a message. The garbage is given an explicit length because it begins with a zero
    // byte, and the last case leaves a lone 0xE9, which is not valid UTF-8.
    if (kind == "empty file")
        bytes.clear();
    else if (kind == "garbage")
        bytes = QByteArray("\x00\x01PK\x03\x04 binary", 14);
    else if (kind == "field missing")
        bytes.replace(isCal ? "<FIELD attrname=\"Ram\" fieldtype=\"string\" WIDTH=\"55\"/>"
                            : "<FIELD attrname=\"Source\" fieldtype=\"string\" WIDTH=\"20\"/>",
                      "");
    else if (kind == "field mistyped")
        bytes.replace(isCal ? "attrname=\"JackingLength\" fieldtype=\"r8\"" : "attrname=\"NoteB\" fieldtype=\"i4\"",
                      isCal ? "attrname=\"JackingLength\" fieldtype=\"i4\"" : "attrname=\"NoteB\" fieldtype=\"r8\"");
    else if (kind == "cut short")
        bytes.truncate(bytes.size() / 2);
    else if (kind == "not utf-8")
        bytes.replace("\xc3\xa9", "\xe9");
    writeAll(path, bytes);
    const QByteArray damaged = readAll(path);

    TDataModuleCalibrations cal;
    TDataModuleLoads loads;
    RoutesTable routes;
    ScriptedPrompter p;
    openLibraries(cal, loads, routes, p);

    // One clear message naming the library and where it was kept.
    QCOMPARE(p.errors.size(), 1);
    QVERIFY2(p.errors[0].contains(path), qPrintable(p.errors[0]));
    QVERIFY2(p.errors[0].contains("kept unchanged as"), qPrintable(p.errors[0]));
    // The kept file is found by the middle of its name only; the checks below fix its beginning
    // and its extension.
    QStringList aside = filesIn(dir.path()).filter(".unreadable-");
    QCOMPARE(aside.size(), 1);
    QVERIFY(p.errors[0].contains(dir.file(aside[0])));
    QCOMPARE(readAll(dir.file(aside[0])), damaged);
    QVERIFY(aside[0].startsWith(QFileInfo(library).completeBaseName()));
    QVERIFY(aside[0].endsWith(".xml"));

    // The program goes on with an empty library in a valid file; the other one opened normally.
    QCOMPARE(dumpFile(schema, path), QStringList());
    Table &t = isCal ? cal.ClientDataSetCalibrations : loads.ClientDataSetLoads;
    Table &other = isCal ? loads.ClientDataSetLoads : cal.ClientDataSetCalibrations;
    QVERIFY(t.active() && t.isEmpty());
    QVERIFY(other.active());
    // Posting into the replacement must write to the original path and leave the kept copy
    // untouched.
    addRecord(t, {{key, "New"}});
    QCOMPARE(dumpFile(schema, path), QStringList{key + "=New"});
    QCOMPARE(readAll(dir.file(aside[0])), damaged);

    // The next start reads the new library quietly.
    TDataModuleCalibrations cal2;
    TDataModuleLoads loads2;
    ScriptedPrompter p2;
    openLibraries(cal2, loads2, routes, p2);
    QVERIFY(p2.errors.isEmpty());
    QCOMPARE(dump(isCal ? cal2.ClientDataSetCalibrations : loads2.ClientDataSetLoads), QStringList{key + "=New"});
    // Still one kept file: the second start found a valid library and had nothing to set aside.
    QCOMPARE(filesIn(dir.path()).filter(".unreadable-").size(), 1);
}

// When the unreadable file cannot be set aside either, the library opens empty with saving
// blocked, so the original content is not overwritten.
void TestLibrariesStartup::unmovableUnreadableLibraryIsNeverWritten()
{
    // A file that can be read but neither renamed nor copied beside itself.
    const QString path = QStringLiteral("/proc/version");
    if (!QFile::exists(path))
        QSKIP("needs /proc");
    const QByteArray before = readAll(path);
    TDataModuleCalibrations m;
    const LibraryFile::Opened r = m.open(path);
    QVERIFY(r.writeBlocked);
    QVERIFY(!r.keptAside);
    QVERIFY(r.message.contains(path));
    QVERIFY(r.message.contains("will not be saved"));
    Table &t = m.ClientDataSetCalibrations;
    QVERIFY(t.active() && t.isEmpty());
    // A post stays in memory and reports that it was not saved.
    try {
        addRecord(t, {{"CalibrationID", "S"}});
        QFAIL("the post was saved");
    } catch (const DorvoError &e) {
        QCOMPARE(e.message(), LibraryFile::writeBlockedMessage(path));
    }
    QCOMPARE(column(t, "CalibrationID"), QStringList{"S"});
    QCOMPARE(readAll(path), before);
}

// The file exists but has no title line, so neither routesMissing nor routesLoaded is set. Unlike
// a damaged library it is not renamed, and no message appears.
void TestLibrariesStartup::unreadableRoutesLeaveTableEmpty()
{
    UserDir dir;
    writeAll(dir.file("routes.txt"), "20240115\nno titles here\n04 ALA\n");
    TDataModuleCalibrations cal;
    TDataModuleLoads loads;
    RoutesTable routes;
    ScriptedPrompter p;
    const LibrariesStartup s = openLibraries(cal, loads, routes, p);
    QVERIFY(!s.routesMissing);
    QVERIFY(!s.routesLoaded);
    QCOMPARE(routes.count(), 0);
    QVERIFY(p.errors.isEmpty());
    // The file is left as it is for the routes window to show.
    QCOMPARE(readAll(dir.file("routes.txt")), QByteArray("20240115\nno titles here\n04 ALA\n"));
}

QTEST_GUILESS_MAIN(TestLibrariesStartup)
#include "tst_startup.moc"
