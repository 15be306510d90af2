/*
 * Puts a dialog test on a real file: one data module writes the records to disk, then DataFile
 * opens them into the fixture's own module, which the dialog and the checks share. The hooks only
 * count their calls. Disk checks read the file into a fresh module, so they see what was saved and
 * not what the shared table holds. Call open before select or the disk readers, as it creates the
 * file they depend on.
 */
#include "DialogFixture.h"
#include "model/Common.h"
#include "storage/DataPacket.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

namespace Dorvo::Test {

DialogFixture::DialogFixture()
{
    file = std::make_unique<DataFile>(data, prompter, dir.path());
    path = dir.file(QStringLiteral("walls.dorvo"));
    hooks.navigatorReselected = [this] { ++reselected; };
    hooks.shellRefresh = [this] { ++shell; };
    hooks.refreshAllRecords = [this] { ++allRecords; };
    hooks.repaintPlots = [this] { ++plots; };
}

void DialogFixture::failPost(int n)
{
    // The old injector has to be gone before the next is built: plain assignment would construct
    // the new one first and run the old one's destructor last.
    failing_.reset();
    // For n = 1 no save passes and the next one fails at 0 bytes; for n = 3 two pass, the third
    // fails and later ones pass again.
    if (n > 0)
        failing_ = std::make_unique<FailingSaves>(0, n - 1, 1);
}

void DialogFixture::open(const std::vector<Fields> &records, const QString &project, const QString &wall)
{
    {
        TDataModuleDorvo source;
        source.setEvaluation(false);
        for (const Fields &r : records)
            addRecord(source.ClientDataSetDorvo, r);
        DataPacket::writeFile(source.ClientDataSetDorvo, path);
    }
    // QVERIFY returns only from this helper when it fails; the calling test goes on with its next
    // line.
    QVERIFY(file->openDataFile(path, true));
    if (!project.isEmpty())
        select(project, wall);
}

void DialogFixture::select(const QString &project, const QString &wall)
{
    NavigatorLists &lists = file->navigator();
    QVERIFY(lists.selectProject(project));
    lists.projectChange();
    if (!wall.isEmpty()) {
        QVERIFY(lists.selectWall(wall));
        lists.wallChange();
    }
}

namespace {
QStringList readBack(const QString &path, const QString &field)
{
    TDataModuleDorvo back;
    back.setEvaluation(false);
    back.ClientDataSetDorvo.createDataSet();
    DataPacket::readFile(back.ClientDataSetDorvo, path);
    QStringList out;
    const Table &t = back.ClientDataSetDorvo;
    // No sort fields are given, so the rows come in file order.
    for (const Row *r : t.rowsInOrder(std::vector<int>())) {
        const Record rec = t.recordOf(r);
        // An empty field name selects the identity. A project without wall and test reads as
        // "07-3C4D5//".
        if (field.isEmpty())
            out << rec.asString(t.fieldIndex(QStringLiteral("ProjectShortName"))) + u'/' +
                       rec.asString(t.fieldIndex(QStringLiteral("WallID"))) + u'/' +
                       rec.asString(t.fieldIndex(QStringLiteral("TestID")));
        else
            out << rec.asString(t.fieldIndex(field));
    }
    return out;
}
} // namespace

QStringList DialogFixture::onDisk() const
{
    return readBack(path, QString());
}

QStringList DialogFixture::onDisk(const QString &field) const
{
    return readBack(path, field);
}

QStringList DialogFixture::inMemory() const
{
    QStringList out;
    const Table &t = data.ClientDataSetDorvo;
    for (const Row *r : t.rowsInOrder(std::vector<int>())) {
        const Record rec = t.recordOf(r);
        out << rec.asString(t.fieldIndex(QStringLiteral("ProjectShortName"))) + u'/' +
                   rec.asString(t.fieldIndex(QStringLiteral("WallID"))) + u'/' +
                   rec.asString(t.fieldIndex(QStringLiteral("TestID")));
    }
    return out;
}

void loadRoutes(RoutesTable &routes, const QString &folder, const std::vector<RouteRow> &rows)
{
    // Fixed columns: district at 0, abbreviation at 10, name at 31, route at 47.
    auto pad = [](QString s, int width) { return s.leftJustified(width, u' ', true); };
    QString text = QStringLiteral("20210305\n");
    text += pad(QStringLiteral("District"), 10) + pad(QStringLiteral("County Abbreviation"), 21) +
            pad(QStringLiteral("County Name"), 16) + QStringLiteral("Route\n");
    // Overlong values are cut to their column width, so the route still starts at 10 + 21 + 16 =
    // 47.
    for (const RouteRow &r : rows)
        text += pad(r.district, 10) + pad(r.countyAbbreviation, 21) + pad(r.countyName, 16) + r.route + u'\n';
    const QString file = QDir(folder).filePath(QStringLiteral("routes.txt"));
    writeAll(file, text.toUtf8());
    QVERIFY2(routes.load(file), qPrintable(routes.error()));
}

void dialogScreenshot(QWidget *w, const QString &name)
{
    if (qEnvironmentVariable("DORVO_SCREENSHOTS") != QLatin1String("1"))
        return;
    QDir().mkpath(QStringLiteral(DORVO_SCREENSHOT_DIR));
    QApplication::processEvents();
    w->grab().save(QStringLiteral(DORVO_SCREENSHOT_DIR) + u'/' + name + QStringLiteral(".png"));
}

bool showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

} // namespace Dorvo::Test
