// Measures the data file against plain copies of its bytes: open, one post with
// its whole-file save, evaluating every record, and the memory of the loaded table.
//   dorvo-bench [N]      N records (default 10000)
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "session/Session.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <pugixml.hpp>

using namespace Dorvo;

namespace {

long rssKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// A complete record: every stored field holds a value of realistic length.
void fillRecord(Table &t, int i)
{
    const Schema &s = t.schema();
    t.append();
    for (int f : s.storedFields()) {
        const FieldDef &d = s.field(f);
        switch (d.type) {
        case FieldType::Text:
        case FieldType::Memo: {
            QString v = QStringLiteral("%1 %2").arg(d.name.left(12)).arg(i);
            t.setString(f, v);
            break;
        }
        case FieldType::Float:
            t.setFloat(f, 1000.0 + i * 0.37 + f * 0.0131);
            break;
        case FieldType::Integer:
            t.setInteger(f, (i + f) % 500);
            break;
        case FieldType::Date:
            t.setDate(f, QDate(2024, 1, 1).addDays(i % 700));
            break;
        case FieldType::Boolean:
            t.setBoolean(f, i % 2);
            break;
        }
    }
    t.setString("ProjectShortName", QStringLiteral("04-%1").arg(i / 1000, 5, 10, QChar(u'0')));
    t.setString("WallID", QStringLiteral("53E-%1").arg(i / 50, 4, 10, QChar(u'0')));
    t.setString("TestID", QStringLiteral("A_%1").arg(i % 1000, 3, 10, QChar(u'0')));
    t.setString("TestSubject", i % 2 ? "Soil Nail" : "Ground Anchor");
    t.setString("TestType", i % 3 ? "Verification" : "Proof");
    t.post();
}

// Bare baseline: parse in place and convert every attribute value, nothing else.
double bareBaseline(const QString &path, double &checksum)
{
    QElapsedTimer timer;
    timer.start();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes = f.readAll();
    pugi::xml_document doc;
    doc.load_buffer_inplace(bytes.data(), static_cast<size_t>(bytes.size()),
                            pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute, pugi::encoding_utf8);
    for (pugi::xml_node r = doc.child("DATAPACKET").child("ROWDATA").child("ROW"); r; r = r.next_sibling("ROW"))
        for (pugi::xml_attribute a = r.first_attribute(); a; a = a.next_attribute()) {
            const char *v = a.value();
            double x = 0;
            std::from_chars(v, v + std::strlen(v), x);
            checksum += x;
        }
    return timer.nsecsElapsed() / 1e9;
}

template <typename F>
double timed(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    qputenv("DORVO_USER_DATA_DIR", dir.path().toUtf8());
    const QString path = dir.filePath("bench.dorvo");
    {
        TDataModuleDorvo gen;
        gen.setEvaluation(false);
        for (int i = 0; i < n; ++i)
            fillRecord(gen.ClientDataSetDorvo, i);
        DataPacket::writeFile(gen.ClientDataSetDorvo, path);
    }
    malloc_trim(0);
    const double mb = QFileInfo(path).size() / 1e6;
    std::printf("file: %d records, %.1f MB\n", n, mb);

    const std::string copyPath = dir.filePath("copy.dorvo").toStdString();
    const double copy = timed([&] {
        std::filesystem::copy_file(path.toStdString(), copyPath, std::filesystem::copy_options::overwrite_existing);
    });
    double checksum = 0;
    const double bare = bareBaseline(path, checksum);
    malloc_trim(0);

    SilentPrompter prompter;
    TDataModuleDorvo data;
    Session session(data);
    DataFile file(data, prompter, dir.path());
    const long before = rssKb();
    const double open = timed([&] { file.openDataFile(path, false); });
    malloc_trim(0);
    const long after = rssKb();
    Table &t = data.ClientDataSetDorvo;
    const double post = timed([&] {
        t.edit();
        t.setString("WallName", "changed");
        t.post();
    });
    t.setFiltered(false);
    const int f = testFields().CalcSummaryConclusion;
    data.ClientDataSetDorvo.invalidateCalculations();
    const std::vector<const Row *> rows = t.rowsInOrder();
    const double evaluate = timed([&] {
        for (const Row *r : rows)
            (void)t.recordOf(r).asString(f);
    });
    const double tableMb = (after - before) / 1000.0;

    std::printf("plain copy of the file:        %8.3f s\n", copy);
    std::printf("bare parse + convert baseline: %8.3f s\n", bare);
    std::printf("open (read, parse, convert, index, sort): %8.3f s  = %.2f x baseline\n", open, open / bare);
    std::printf("one post with whole-file save: %8.3f s  = %.2f x copy\n", post, post / copy);
    std::printf("evaluate every record:         %8.3f s  = %.2f us/record, %.2f x one save\n", evaluate,
                evaluate * 1e6 / rows.size(), evaluate / post);
    std::printf("resident memory of the table:  %8.1f MB = %.2f x file size\n", tableMb, tableMb / mb);
    return 0;
}
