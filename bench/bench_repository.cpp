// dorvo-bench-repository [CONNINFO] [N]: the department repository against a local
// PostgreSQL server. CONNINFO (key=value form; empty: the PG* variables) must be allowed
// to create databases: the bench works in its own database dorvo_bench, made afresh.
// Figures: publishing a realistic generated file of N records (default 10,000) into an
// empty repository and re-publishing it unchanged, each against dorvo-cli convert of the
// same file; then the repository grown to 1,000,000 tests and query by county and result
// (left out with DORVO_BENCH_PUBLISH_ONLY=1).
#include "Generator.h"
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

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

// Runs dorvo-cli to its end; its output goes to a file when one is named.
double runCli(const QStringList &args, const QString &out = {})
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    if (!out.isEmpty())
        p.setStandardOutputFile(out);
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
    // Publish figures only; or query figures only, on the repository a full run left.
    const bool publishOnly = qEnvironmentVariableIntValue("DORVO_BENCH_PUBLISH_ONLY") == 1;
    const bool queryOnly = qEnvironmentVariableIntValue("DORVO_BENCH_QUERY_ONLY") == 1;
    const QString conninfo = admin + QStringLiteral(" dbname=dorvo_bench");
    try {
        if (!queryOnly) {
            {
                Repo::Connection a(admin);
                a.run(QStringLiteral("DROP DATABASE IF EXISTS dorvo_bench"));
                a.run(QStringLiteral("CREATE DATABASE dorvo_bench"));
            }
            Repo::Connection db(conninfo);
            Repo::migrate(db);
            const QString file = dir.filePath(QStringLiteral("tests.dorvo"));
            const Bench::GeneratedFile generated = Bench::writeRealisticFile(file, n);
            std::printf("tests in the file: %d of %d records (%.1f MB)\n", generated.tests, n,
                        QFileInfo(file).size() / 1e6);

            std::vector<double> convert, publishEmpty, publishSame;
            for (int run = 0; run < 5; ++run) {
                convert.push_back(runCli({QStringLiteral("convert"), file, dir.filePath(QStringLiteral("copy.dorvo"))}));
                db.run(QStringLiteral("TRUNCATE dorvo.signature, dorvo.revision, dorvo.test, dorvo.current_line"));
                QFile::remove(Repo::stateFilePath());
                publishEmpty.push_back(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo, file}));
                publishSame.push_back(runCli({QStringLiteral("publish"), QStringLiteral("--db"), conninfo, file}));
            }
            const double c = median(convert), e = median(publishEmpty), u = median(publishSame);
            std::printf("convert (median of 5): %.3f s\n", c);
            std::printf("publish into an empty repository: %.3f s (%.2fx convert)\n", e, e / c);
            std::printf("publish unchanged: %.3f s (%.2fx convert)\n", u, u / c);
            std::fflush(stdout);
            if (publishOnly)
                return 0;

            // Grown to a million tests: copies of the published ones under other projects,
            // each with its own row id and its export line (the project is the line's first cell).
            const int copies = (1000000 + generated.tests - 1) / generated.tests - 1;
            QElapsedTimer grow;
            grow.start();
            const Repo::Columns columns = Repo::columnsOf(testRecordSchema());
            QString select = columns.list(QStringLiteral("r."));
            select.replace(QStringLiteral("r.\"ProjectShortName\""), QStringLiteral("'G' || k || '-' || r.\"ProjectShortName\""));
            const QString stride = QString::number(db.exec("SELECT max(id) + 1 FROM dorvo.test").integer(0, 0));
            db.run(QStringLiteral("BEGIN"));
            db.run(QStringLiteral("INSERT INTO dorvo.test (id, project_short_name, wall_id, test_id, current_revision, "
                                  "county, conclusion, test_date, content_hash) SELECT t.id + k * %2, 'G' || k || '-' || "
                                  "t.project_short_name, t.wall_id, t.test_id, 1, t.county, t.conclusion, t.test_date + k, "
                                  "t.content_hash FROM dorvo.test t CROSS JOIN generate_series(1, %1) k")
                       .arg(copies)
                       .arg(stride));
            db.run(QStringLiteral("INSERT INTO dorvo.revision (test, revision, content_hash, conclusion, %1) "
                                  "SELECT r.test + k * %4, 1, r.content_hash, r.conclusion, "
                                  "%2 FROM dorvo.revision r CROSS JOIN generate_series(1, %3) k")
                       .arg(columns.list(), select)
                       .arg(copies)
                       .arg(stride));
            db.run(QStringLiteral("INSERT INTO dorvo.current_line (bucket, test, revision, county, conclusion, test_date, "
                                  "project_id, wall_id, test_id, project_short_name, line) SELECT c.bucket, c.test + k * %2, "
                                  "1, c.county, c.conclusion, c.test_date + k, c.project_id, c.wall_id, c.test_id, "
                                  "'G' || k || '-' || c.project_short_name, 'G' || k || '-' || c.line "
                                  "FROM dorvo.current_line c CROSS JOIN generate_series(1, %1) k")
                       .arg(copies)
                       .arg(stride));
            db.run(QStringLiteral("SELECT setval('dorvo.test_id_seq', (SELECT max(id) FROM dorvo.test))"));
            db.run(QStringLiteral("COMMIT"));
            db.run(QStringLiteral("VACUUM ANALYZE dorvo.test"));
            db.run(QStringLiteral("VACUUM ANALYZE dorvo.revision"));
            db.run(QStringLiteral("VACUUM ANALYZE dorvo.current_line"));
            std::printf("tests in the repository: %lld (grown in %.1f s)\n",
                        db.exec("SELECT count(*) FROM dorvo.test").integer(0, 0), seconds(grow));
        }

        // The counties with about 6,000 NG tests, and the one with the most.
        Repo::Connection db(conninfo);
        const Repo::Result counties = db.exec(
            "(SELECT county, count(*) FROM dorvo.test WHERE conclusion = 'NG' AND county IS NOT NULL GROUP BY county "
            "ORDER BY abs(count(*) - 6000), county LIMIT 3) UNION ALL (SELECT county, count(*) FROM dorvo.test "
            "WHERE conclusion = 'NG' AND county IS NOT NULL GROUP BY county ORDER BY count(*) DESC, county LIMIT 1)");
        const QString out = dir.filePath(QStringLiteral("query.csv"));
        const auto queryArgs = [&](int county) {
            return QStringList{QStringLiteral("query"), QStringLiteral("--db"), conninfo, QStringLiteral("--county"),
                               QString::number(county), QStringLiteral("--result"), QStringLiteral("NG")};
        };
        // What every dorvo-cli query pays whatever it finds: its start, the connection, the schema check.
        std::vector<double> nothing;
        for (int run = 0; run < 5; ++run)
            nothing.push_back(runCli(queryArgs(-1), out));
        std::printf("dorvo-cli query finding nothing (median of 5): %.1f ms\n", median(nothing) * 1000);
        for (int c = 0; c < counties.rows(); ++c) {
            const int county = static_cast<int>(counties.integer(c, 0));
            std::vector<double> inProcess, fresh, cli;
            long long bytes = 0;
            Repo::QueryFilter f;
            f.county = county;
            f.result = QStringLiteral("NG");
            for (int run = 0; run < 5; ++run) {
                QElapsedTimer t;
                t.start();
                bytes = 0;
                Repo::query(db, testRecordSchema(), f,
                            [&](QByteArrayView line, QByteArrayView conclusion) { bytes += line.size() + conclusion.size() + 3; });
                inProcess.push_back(seconds(t));
                // A new connection is a new server process, which has yet to touch the
                // server's shared buffers: as each dorvo-cli query finds it.
                t.start();
                {
                    Repo::Connection once(conninfo);
                    Repo::query(once, testRecordSchema(), f, [](QByteArrayView, QByteArrayView) {});
                }
                fresh.push_back(seconds(t));
                cli.push_back(runCli(queryArgs(county), out));
            }
            std::printf("query --county %d --result NG (median of 5, %lld matching tests, %.1f MB of CSV): %.1f ms in "
                        "process, %.1f ms in process on a new connection, %.1f ms as dorvo-cli with its start and its "
                        "output to a file\n",
                        county, counties.integer(c, 1), bytes / 1e6, median(inProcess) * 1000, median(fresh) * 1000,
                        median(cli) * 1000);
        }
        // The plan as query runs it: without parallel workers.
        db.run(QStringLiteral("BEGIN"));
        db.run(QStringLiteral("SET LOCAL max_parallel_workers_per_gather = 0"));
        const Repo::Result plan = db.exec(
            "EXPLAIN (ANALYZE, BUFFERS, FORMAT TEXT) SELECT conclusion, line, test, revision, project_id, wall_id, "
            "test_id, project_short_name FROM dorvo.current_line WHERE bucket BETWEEN $2 AND $2 AND county = $1 "
            "AND conclusion = 'NG'",
            {QByteArray(counties.value(0, 0)), QByteArray::number(Repo::lineBucket(counties.integer(0, 0), "NG"))});
        db.run(QStringLiteral("COMMIT"));
        for (int i = 0; i < plan.rows(); ++i)
            std::printf("  %s\n", plan.value(i, 0));
    } catch (const DorvoError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
