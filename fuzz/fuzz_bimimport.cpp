// libFuzzer target: any bytes given to the BIM reader, applied to a table with one
// project and wall (a placeholder record) beside another wall, end in posted records
// or a DorvoError; the other wall is never touched.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/BimImport.h"

#include <QByteArray>
#include <cstdint>

namespace {

void add(Dorvo::Table &t, const char *project, const char *wall, const char *test)
{
    t.append();
    t.setString(QStringLiteral("ProjectShortName"), QString::fromLatin1(project));
    t.setString(QStringLiteral("WallID"), QString::fromLatin1(wall));
    t.setString(QStringLiteral("TestID"), QString::fromLatin1(test));
    t.post();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Dorvo::TDataModuleDorvo module;
    Dorvo::Table &t = module.ClientDataSetDorvo;
    t.close();
    t.createDataSet();
    add(t, "P2", "W2", "B_001");
    add(t, "P1", "W1", "");
    add(t, "P1", "W1", "A_001");
    t.locate({QStringLiteral("ProjectShortName"), QStringLiteral("WallID")}, {QStringLiteral("P1"), QStringLiteral("W1")});
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    qsizetype lines = 0;
    try {
        const Dorvo::BimFile bim = Dorvo::readBimText(t, bytes);
        lines = bim.lines.size();
        Dorvo::applyBimLines(t, bim, Dorvo::bimWallValues(t));
    } catch (const Dorvo::DorvoError &) {
    }
    if (t.state() != Dorvo::Table::State::Browse || t.rowCountAll() > 3 + lines)
        __builtin_trap();
    t.setFiltered(false);
    if (!t.locate({QStringLiteral("ProjectShortName"), QStringLiteral("WallID"), QStringLiteral("TestID")},
                  {QStringLiteral("P2"), QStringLiteral("W2"), QStringLiteral("B_001")}))
        __builtin_trap();
    return 0;
}
