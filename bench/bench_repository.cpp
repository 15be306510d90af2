// dorvo-bench-repository [CONNINFO] [N]: the department repository against a local
// PostgreSQL server. CONNINFO (key=value form; empty: the PG* variables) must be allowed
// to create databases: the bench works in its own database dorvo_bench, made afresh.
// Figures: publishing an N-test file (default 10,000) into an empty repository and
// re-publishing it unchanged, each against dorvo-cli convert of the same file; then the
// repository grown to 1,000,000 tests and query by county and result (left out with
// DORVO_BENCH_PUBLISH_ONLY=1).
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "repository/Repository.h"
#include "repository/Schema.h"
#include "storage/DataPacket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Dorvo;

namespace {

// N tests made from the demo file's tests, each with its own identity, county and date.
void writeTests(const QString &path, int n)
{
    TDataModuleDorvo demo;
    demo.setEvaluation(false);
    DataPacket::readFile(demo.ClientDataSetDorvo, QStringLiteral(DORVO_DEMO_FILE));
    const TestFields &tf = testFields();
    const Schema &s = demo.ClientDataSetDorvo.schema();
    std::vector<RowData> samples;
    for (const Row *r : demo.ClientDataSetDorvo.rowsInOrder(std::vector<int>()))
        if (!r->stored().text[size_t(s.field(tf.TestID).slot)].isEmpty())
            samples.push_back(r->stored());
    TDataModuleDorvo gen;
    Table &t = gen.ClientDataSetDorvo;
    std::vector<std::unique_ptr<Row>> rows;
    for (int i = 0; i < n; ++i) {
        auto row = t.newRow();
        row->writable() = samples[size_t(i) % samples.size()];
        Record rec(s, &row->writable(), nullptr);
        const int wall = i / 20;
        rec.setString(tf.ProjectShortName, QStringLiteral("04-%1").arg(i / 1000, 5, 10, QChar(u'0')));
        rec.setString(tf.ProjectID, QStringLiteral("04%1").arg(i / 1000, 8, 10, QChar(u'0')));
        rec.setString(tf.WallID, QStringLiteral("%1E-%2").arg(wall % 58 + 1, 2, 10, QChar(u'0')).arg(wall, 4, 10, QChar(u'0')));
        rec.setString(tf.TestID, QStringLiteral("%1_%2").arg(QChar(u'A' + i % 20)).arg(i % 1000, 3, 10, QChar(u'0')));
        rec.setDate(tf.TestDate, QDate(2020, 1, 1).addDays(i % 2000));
        rec.setString(tf.TestComments, QStringLiteral("Test %1: bar centred, grout returned at the collar.").arg(i));
        rows.push_back(std::move(row));
    }
    t.loadRows(std::move(rows));
    DataPacket::writeFile(t, path);
}

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

double runCli(const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral(DORVO_CLI), args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "dorvo-cli %s failed: %s\n", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
        std::exit(1);
    }
    return seconds(t);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString admin = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int n = argc > 2 ? std::atoi(argv[2]) : 10000;
    QTemporaryDir dir;
    qputenv("DORVO_USER_DATA_DIR", dir.filePath(QStringLiteral("user")).toUtf8());
    try {
        {
            Repo::Connection a(admin);
            a.run(QStringLiteral("DROP DATABASE IF EXISTS dorvo_bench"));
            a.run(QStringLiteral("CREATE DATABASE dorvo_bench"));
        }
        const QString conninfo = admin + QStringLiteral(" dbname=dorvo_bench");
        Repo::Connection db(conninfo);
        Repo::migrate(db);
        const QString file = dir.filePath(QStringLiteral("tests.dorvo"));
        writeTests(file, n);
        std::printf("tests in the file: %d (%.1f MB)\n", n, QFileInfo(file).size() / 1e6);

        std::vector<double> convert, publishEmpty, publishSame;
        for (int run = 0; run < 3; ++run) {
            convert.push_back(runCli({QStringLiteral("convert"), file, dir.filePath(QStringLiteral("copy.dorvo"))}));
            db.run(QStringLiteral("TRUNCATE dorvo.signature, dorvo.revision, dorvo.test"));
            QFile::remove(Repo::stateFilePath());
            publishEmpty.push_back(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo, file}));
            publishSame.push_back(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo, file}));
        }
        const double c = median(convert), e = median(publishEmpty), u = median(publishSame);
        std::printf("convert (median of 3): %.3f s\n", c);
        std::printf("publish into an empty repository: %.3f s (%.2fx convert)\n", e, e / c);
        std::printf("publish unchanged: %.3f s (%.2fx convert)\n", u, u / c);

        // Growing to a million tests takes long (about 25 minutes on 2 cores).
        if (qEnvironmentVariableIntValue("DORVO_BENCH_PUBLISH_ONLY") == 1)
            return 0;
        // Grown to a million tests: copies of the published ones under other projects.
        const int copies = (1000000 + n - 1) / n - 1;
        QElapsedTimer grow;
        grow.start();
        const Repo::Columns columns = Repo::columnsOf(testRecordSchema());
        QString select = columns.list(QStringLiteral("r."));
        select.replace(QStringLiteral("r.\"ProjectShortName\""), QStringLiteral("n.project_short_name"));
        db.run(QStringLiteral("BEGIN"));
        db.run(QStringLiteral("INSERT INTO dorvo.test (project_short_name, wall_id, test_id, current_revision, county, "
                              "conclusion, test_date) SELECT 'G' || k || '-' || t.project_short_name, t.wall_id, t.test_id, 1, "
                              "t.county, t.conclusion, t.test_date + k FROM dorvo.test t CROSS JOIN generate_series(1, %1) k")
                   .arg(copies));
        db.run(QStringLiteral("INSERT INTO dorvo.revision (test, revision, content_hash, conclusion, %1) "
                              "SELECT n.id, 1, r.content_hash, r.conclusion, %2 FROM dorvo.test n "
                              "JOIN dorvo.test o ON o.project_short_name = substring(n.project_short_name from '^G[0-9]+-(.*)$') "
                              "AND o.wall_id = n.wall_id AND o.test_id = n.test_id "
                              "JOIN dorvo.revision r ON r.test = o.id AND r.revision = o.current_revision "
                              "WHERE n.project_short_name LIKE 'G%%'")
                   .arg(columns.list(), select));
        db.run(QStringLiteral("COMMIT"));
        db.run(QStringLiteral("VACUUM ANALYZE dorvo.test"));
        db.run(QStringLiteral("ANALYZE dorvo.revision"));
        std::printf("tests in the repository: %lld (grown in %.1f s)\n",
                    db.exec("SELECT count(*) FROM dorvo.test").integer(0, 0), seconds(grow));

        std::vector<double> inProcess, cli;
        int matches = 0;
        for (int run = 0; run < 5; ++run) {
            Repo::QueryFilter f;
            f.county = 7 + run;
            f.result = QStringLiteral("NG");
            QElapsedTimer t;
            t.start();
            int m = 0;
            Repo::query(db, testRecordSchema(), f, [&](const RowData &, const QString &) { ++m; });
            inProcess.push_back(seconds(t));
            matches = m;
            cli.push_back(runCli({QStringLiteral("query"), QStringLiteral("--db"), conninfo, QStringLiteral("--county"),
                                  QString::number(7 + run), QStringLiteral("--result"), QStringLiteral("NG")}));
        }
        std::printf("query --county N --result NG (median of 5, %d matching tests): %.1f ms in process, %.1f ms as "
                    "dorvo-cli with its start and CSV output\n",
                    matches, median(inProcess) * 1000, median(cli) * 1000);
        const Repo::Result plan = db.exec("EXPLAIN (ANALYZE, FORMAT TEXT) SELECT s.id FROM dorvo.test s "
                                          "WHERE s.county = 9 AND s.conclusion = 'NG'");
        for (int i = 0; i < plan.rows(); ++i)
            std::printf("  %s\n", plan.value(i, 0));
    } catch (const DorvoError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
