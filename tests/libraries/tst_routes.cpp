/*
 * Checks how a fixed-column route table is read, described in a window and imported. The helpers
 * build a text file from a set of start columns, so that titles and data line up unless a test
 * spoils them on purpose. Each test writes such files into its own UserDir and then calls
 * RoutesTable::load(), routesWindowText() or importRoutesDatabase(). The import tests script the
 * file dialog through ScriptedPrompter and read the result back from routes.txt in the UserDir,
 * which therefore has to exist before the call.
 */
#include "libraries/Routes.h"
#include "LibraryTestUtil.h"

#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// A line with each text starting at its column (blanks between).
QString placeAt(const std::vector<std::pair<int, QString>> &pieces)
{
    // Pieces may come in any order, and header() relies on that when the titles are reordered.
    // Padding comes first because QString::replace() does nothing at a position beyond the end.
    // Each text then overwrites as many characters as it has, so columns further right do not
    // shift.
    QString line;
    for (const auto &p : pieces) {
        if (line.size() < p.first)
            line += QString(p.first - line.size(), u' ');
        line.replace(p.first, p.second.size(), p.second);
    }
    return line;
}

// Zero-based start column of each field, used for the title and the data alike.
struct Columns {
    int district, abbreviation, name, route;
};

QString header(const Columns &c)
{
    return placeAt({{c.district, "District"}, {c.abbreviation, "County Abbreviation"}, {c.name, "County Name"},
                     {c.route, "Route"}});
}

QString dataLine(const Columns &c, const QString &d, const QString &a, const QString &n, const QString &r)
{
    std::vector<std::pair<int, QString>> pieces{{c.district, d}, {c.abbreviation, a}, {c.name, n}, {c.route, r}};
    // Pairs sort by column first, so the fields are placed from left to right. A text too long for
    // its gap is then overwritten by the next field and cannot cover that field's start.
    std::sort(pieces.begin(), pieces.end());
    return placeAt(pieces);
}

// Each column leaves one blank after the field before it: "District" fills 0 to 7, "County
// Abbreviation" 9 to 27, and a name of 15 characters 29 to 43.
const Columns kStandard{0, 9, 29, 45};

// Writes the date line, the titles and the given number of data lines. Each route number is the
// line's index modulo 1000 in three digits, which lets rowLimit() tell from the last row which
// lines were kept.
QByteArray routesFile(int dataLines, const QByteArray &date = "20210305")
{
    QByteArray out = date + "\n" + header(kStandard).toUtf8() + "\n";
    for (int i = 0; i < dataLines; ++i)
        out += dataLine(kStandard, "04", "ALA", "Alameda", QString::number(i % 1000).rightJustified(3, u'0')).toUtf8() +
               "\n";
    return out;
}

const QString kIntro = QStringLiteral(
    "Belmarch maintains a database of State Route Numbers with the counties and districts to which they are assigned. ");

} // namespace

class TestRoutes : public QObject {
    Q_OBJECT
private slots:
    void fieldsFoundByTitles_data();
    void fieldsFoundByTitles();
    void lineEndingsBomAndNonAscii();
    void rowLimit_data();
    void rowLimit();
    void failuresEmptyTheTable_data();
    void failuresEmptyTheTable();
    void dateText_data();
    void dateText();
    void windowText();
    void importCancelledOrMissing();
    void importInstallsAndLoads();
    void importOfBadFileKeepsInstalledDatabase_data();
    void importOfBadFileKeepsInstalledDatabase();
};

void TestRoutes::fieldsFoundByTitles_data()
{
    QTest::addColumn<int>("district");
    QTest::addColumn<int>("abbreviation");
    QTest::addColumn<int>("name");
    QTest::addColumn<int>("route");
    QTest::newRow("standard order") << 0 << 9 << 29 << 45;
    // The data moves with its title, so a reader with fixed positions fails here.
    QTest::newRow("titles reordered") << 43 << 22 << 6 << 0;
    QTest::newRow("wide gaps") << 3 << 20 << 50 << 80;
}

void TestRoutes::fieldsFoundByTitles()
{
    QFETCH(int, district);
    QFETCH(int, abbreviation);
    QFETCH(int, name);
    QFETCH(int, route);
    const Columns c{district, abbreviation, name, route};
    UserDir dir;
    QStringList lines{"20210305", header(c), dataLine(c, "04", "ALA", "Alameda", "880"),
                      dataLine(c, "07", "LA ", "Los Angeles", "005"), dataLine(c, "11", "SD ", "San Diego County", "805")};
    writeAll(dir.file("routes.txt"), lines.join('\n').toUtf8());
    RoutesTable routes;
    QVERIFY2(routes.load(dir.file("routes.txt")), qPrintable(routes.error()));
    QCOMPARE(routes.count(), 3);
    const RouteRow &r0 = routes.row(0);
    QCOMPARE(r0.district, QStringLiteral("04"));
    QCOMPARE(r0.countyAbbreviation, QStringLiteral("ALA"));
    QCOMPARE(r0.route, QStringLiteral("880"));
    // Texts are cut at their widths and never trimmed.
    QCOMPARE(routes.row(1).countyAbbreviation, QStringLiteral("LA "));
    // "San Diego County" has 16 characters and the county name is 15 wide, so the final y is lost.
    QCOMPARE(routes.row(2).countyName, QStringLiteral("San Diego Count"));
    // With the route to the right of the name the line fills the whole name field: "Alameda" and
    // eight blanks make 15. In the other order only the beginning is checked.
    if (c.route > c.name)
        QCOMPARE(r0.countyName, QStringLiteral("Alameda        "));
    else
        QVERIFY(r0.countyName.startsWith("Alameda"));
}

void TestRoutes::lineEndingsBomAndNonAscii()
{
    UserDir dir;
    const QString text = "20210305\r\n" + header(kStandard) + "\r\n" +
                         dataLine(kStandard, "05", "SCR", "Pe\u00f1a Blanca", "017") + "\r\n" +
                         // a line that ends inside the county name
                         dataLine(kStandard, "05", "SCR", "Santa", QString()).trimmed() + "\r\n";
    writeAll(dir.file("routes.txt"), "\xef\xbb\xbf" + text.toUtf8());
    RoutesTable routes;
    QVERIFY2(routes.load(dir.file("routes.txt")), qPrintable(routes.error()));
    QCOMPARE(routes.count(), 2);
    QCOMPARE(routes.row(0).countyName, QStringLiteral("Pe\u00f1a Blanca    "));
    QCOMPARE(routes.row(0).route, QStringLiteral("017"));
    QCOMPARE(routes.row(1).countyName, QStringLiteral("Santa"));
    // A field that starts beyond the end of its line reads as empty and does not make the load
    // fail.
    QCOMPARE(routes.row(1).route, QString());
    QCOMPARE(routes.row(1).district, QStringLiteral("05"));
}

void TestRoutes::rowLimit_data()
{
    QTest::addColumn<int>("dataLines");
    QTest::addColumn<int>("rows");
    QTest::newRow("header only") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("750") << 750 << 750;
    // One line too many is not an error: the first 750 rows stay and the rest is dropped.
    QTest::newRow("751") << 751 << 750;
    QTest::newRow("10000 lines") << 10000 << 750;
}

void TestRoutes::rowLimit()
{
    QFETCH(int, dataLines);
    QFETCH(int, rows);
    UserDir dir;
    writeAll(dir.file("routes.txt"), routesFile(dataLines));
    RoutesTable routes;
    QVERIFY(routes.load(dir.file("routes.txt")));
    QCOMPARE(routes.count(), rows);
    // Exactly 750 lines fit and do not count as truncated; 751 do. The last row kept is then index
    // 749 with route "749", even out of 10000 lines, which shows that the rows come from the start
    // of the file.
    QCOMPARE(routes.truncated(), dataLines > 750);
    if (rows > 0)
        QCOMPARE(routes.row(rows - 1).route, QString::number((rows - 1) % 1000).rightJustified(3, u'0'));
}

void TestRoutes::failuresEmptyTheTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0 lines") << QByteArray();
    QTest::newRow("date only") << QByteArray("20210305\n");
    // Each replacement is as long as the title it replaces, so the columns stay in place and the
    // missing title is the sole reason to fail.
    QTest::newRow("no District title") << routesFile(2).replace("District", "Dist.   ");
    QTest::newRow("no County Abbreviation title") << routesFile(2).replace("County Abbreviation", "County Abbrev.     ");
    QTest::newRow("no County Name title") << routesFile(2).replace("County Name", "Name       ");
    QTest::newRow("no Route title") << routesFile(2).replace("Route", "Rte  ");
    QTest::newRow("titles in other case") << routesFile(2).replace("Route", "ROUTE");
    // \xe9 opens a multi-byte sequence in UTF-8 and the d after it cannot continue one. The
    // literal is split because d and a are hex digits and would be read as part of the escape.
    QTest::newRow("invalid utf-8") << routesFile(2).replace("Alameda", "Alam\xe9" "da");
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    QTest::newRow("not a text file") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16);
}

void TestRoutes::failuresEmptyTheTable()
{
    QFETCH(QByteArray, bytes);
    UserDir dir;
    writeAll(dir.file("good.txt"), routesFile(5));
    writeAll(dir.file("routes.txt"), bytes);
    RoutesTable routes;
    // A good file is loaded first, so that a count of 0 afterwards proves the failed load cleared
    // the five earlier rows.
    QVERIFY(routes.load(dir.file("good.txt")));
    QCOMPARE(routes.count(), 5);
    QVERIFY(!routes.load(dir.file("routes.txt")));
    QCOMPARE(routes.count(), 0);
    QVERIFY(!routes.error().isEmpty());
    QVERIFY(!routes.load(dir.file("no such file.txt")));
    QCOMPARE(routes.count(), 0);
}

void TestRoutes::dateText_data()
{
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("text"); // empty: not a date
    QTest::newRow("spring") << "20210305" << "March 5, 2021";
    // The first eight characters have to form a real calendar date; text after them is ignored.
    QTest::newRow("text after the date") << "20241231 District 4 release" << "December 31, 2024";
    QTest::newRow("leap day") << "20240229" << "February 29, 2024";
    QTest::newRow("no leap day") << "20230229" << "";
    QTest::newRow("month 13") << "20211305" << "";
    QTest::newRow("seven digits") << "2021035" << "";
    QTest::newRow("dashes") << "2021-03-05" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("header instead") << "District County Abbreviation" << "";
}

void TestRoutes::dateText()
{
    QFETCH(QString, firstLine);
    QFETCH(QString, text);
    const std::optional<QString> d = routesDateText(firstLine);
    // A first line that is no date gives no value at all, not an empty text.
    QCOMPARE(d.has_value(), !text.isEmpty());
    if (d)
        QCOMPARE(*d, text);
}

// Takes the same path through three states: no file, a readable file and a file with errors. The
// data is shown in the last two, so a damaged file can still be looked at.
void TestRoutes::windowText()
{
    UserDir dir;
    const QString path = dir.file("routes.txt");
    RoutesWindowText t = routesWindowText(path);
    QVERIFY(!t.showData);
    QCOMPARE(t.message, kIntro + "This database is not installed on this computer. "
                                 "The most recent version is available on the Belmarch Dorvo website. "
                                 "Download the file and select File > Import Routes Database to import the new "
                                 "database. ");

    writeAll(path, routesFile(2));
    t = routesWindowText(path);
    QVERIFY(t.showData);
    // Date, titles and two data lines; the line feed at the end adds no fifth, empty line.
    QCOMPARE(t.lines.size(), 4);
    QCOMPARE(t.lines.first(), QStringLiteral("20210305"));
    QCOMPARE(t.message, kIntro + "The installed database was created on March 5, 2021. "
                                 "The most recent version of the database is available on the Belmarch Dorvo website. "
                                 "If a newer version is available, download the file and select File > Import Routes "
                                 "Database to import the new database. ");

    const QString errors = kIntro + "The installed database contains errors and cannot be read. "
                                    "The most recent version of the database is available on the Belmarch Dorvo "
                                    "website. Download the file and select File > Import Routes Database to import "
                                    "the new database. ";
    // The table part is intact here and the date line alone is wrong, which is enough for the
    // error message.
    writeAll(path, routesFile(2, "2021-03-05"));
    t = routesWindowText(path);
    QVERIFY(t.showData);
    QCOMPARE(t.lines.size(), 4);
    QCOMPARE(t.message, errors);

    writeAll(path, routesFile(2).replace("Alameda", "Alam\xe9" "da"));
    t = routesWindowText(path);
    QVERIFY(t.showData);
    QCOMPARE(t.lines.size(), 4);
    QCOMPARE(t.message, errors);
}

void TestRoutes::importCancelledOrMissing()
{
    UserDir dir;
    RoutesTable routes;
    ScriptedPrompter p;
    // An empty file name stands for a dialog closed without a choice.
    p.files = {QString()};
    QCOMPARE(importRoutesDatabase(p, routes), ImportResult::Cancelled);
    QCOMPARE(p.dialogs.at(0).title, QStringLiteral("Import District County Route Database"));
    QCOMPARE(p.dialogs.at(0).okButton, QStringLiteral("Import District County Route Database"));
    QCOMPARE(p.dialogs.at(0).filters, QStringList{"ASCII Text FIle (*.txt)"});
    QCOMPARE(p.dialogs.at(0).defaultSuffix, QStringLiteral("txt"));
    const QString missing = dir.file("routes 2024.txt");
    p.files = {missing};
    QCOMPARE(importRoutesDatabase(p, routes), ImportResult::FileMissing);
    // The list holds exactly one message after both calls, so cancelling reported nothing.
    QCOMPARE(p.errors, QStringList{"Could not open \n\r" + missing + "\n\rFile does not exist."});
    QVERIFY(!QFile::exists(dir.file("routes.txt")));
}

void TestRoutes::importInstallsAndLoads()
{
    UserDir dir;
    QTemporaryDir downloads;
    const QString source = downloads.filePath("routes 2024.txt");
    // CRLF line ends make the later byte comparison strict: an import that rewrote the lines with
    // plain line feeds would fail it.
    const QByteArray bytes = routesFile(3).replace("\n", "\r\n");
    writeAll(source, bytes);
    writeAll(dir.file("routes.txt"), routesFile(1, "20200101"));
    RoutesTable routes;
    // The table starts with the one row of the older file, so the count of 3 shows that the import
    // also reloaded it.
    QVERIFY(routes.load(dir.file("routes.txt")));
    ScriptedPrompter p;
    p.files = {source};
    QCOMPARE(importRoutesDatabase(p, routes), ImportResult::Imported);
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(readAll(dir.file("routes.txt")), bytes); // lines unchanged
    QCOMPARE(routes.count(), 3);
    QCOMPARE(routesWindowText(dir.file("routes.txt")).message.contains("March 5, 2021"), true);
}

void TestRoutes::importOfBadFileKeepsInstalledDatabase_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0 lines") << QByteArray();
    QTest::newRow("missing title") << routesFile(3).replace("Route", "Rte  ");
    QTest::newRow("invalid utf-8") << routesFile(3).replace("Alameda", "Alam\xe9" "da");
}

void TestRoutes::importOfBadFileKeepsInstalledDatabase()
{
    QFETCH(QByteArray, bytes);
    UserDir dir;
    const QByteArray installed = routesFile(4);
    writeAll(dir.file("routes.txt"), installed);
    RoutesTable routes;
    QVERIFY(routes.load(dir.file("routes.txt")));
    QTemporaryDir downloads;
    const QString source = downloads.filePath("bad.txt");
    writeAll(source, bytes);
    ScriptedPrompter p;
    p.files = {source};
    // A failed import leaves both the installed file and the loaded table as they were, whereas a
    // failed load() empties the table. The new file must therefore be checked before it reaches
    // either of them.
    QCOMPARE(importRoutesDatabase(p, routes), ImportResult::Failed);
    QCOMPARE(p.errors, QStringList{"Error reading file \n\r" + source + "\n\r"});
    QCOMPARE(readAll(dir.file("routes.txt")), installed);
    QCOMPARE(routes.count(), 4);
}

QTEST_GUILESS_MAIN(TestRoutes)
#include "tst_routes.moc"
