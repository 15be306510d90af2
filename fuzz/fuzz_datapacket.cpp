// libFuzzer target: any bytes given to the data-packet reader end in a table or a DorvoError.
// The row-by-row reader takes only what the whole-tree reader reads the same way, and what
// is read is exactly what its write reads back as. A file read, its rows checked and saved
// again is what a full write gives.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataPacket.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Dorvo::Table;

bool sameRecords(const Table &a, const Table &b)
{
    const auto ra = a.rowsInOrder(std::vector<int>{});
    const auto rb = b.rowsInOrder(std::vector<int>{});
    if (ra.size() != rb.size())
        return false;
    for (size_t i = 0; i < ra.size(); ++i) {
        const Dorvo::RowData &x = ra[i]->stored(), &y = rb[i]->stored();
        if (x.text != y.text || x.num.size() != y.num.size() ||
            std::memcmp(x.num.data(), y.num.data(), x.num.size() * sizeof(double)) != 0)
            return false;
    }
    return true;
}

std::vector<char> bytesOf(const std::string &s)
{
    std::vector<char> v(s.begin(), s.end());
    v.push_back('\0');
    return v;
}

// The bytes as a file, read and checked row by row, saved again.
std::string savedAfterChecks(Table &table, const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("fuzz.dorvo"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
            __builtin_trap();
    }
    Dorvo::DataPacket::SavedFile saved;
    saved.read(table, path);
    while (saved.check(table, 300)) {
    }
    saved.save(table, path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        __builtin_trap();
    return f.readAll().toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Dorvo::TDataModuleDorvo rows, tree, again;
    std::vector<char> buf(data, data + size);
    buf.push_back('\0');
    const bool plain = Dorvo::DataPacket::readPlainBuffer(rows.ClientDataSetDorvo, buf.data(), size);
    try {
        Dorvo::DataPacket::readTreeBuffer(tree.ClientDataSetDorvo, buf.data(), size);
    } catch (const Dorvo::DorvoError &) {
        if (plain)
            __builtin_trap(); // taken row by row, refused whole
        return 0;
    }
    if (plain && !sameRecords(rows.ClientDataSetDorvo, tree.ClientDataSetDorvo))
        __builtin_trap();
    // Whatever was read must be what its write reads back as, and write the same bytes again.
    const std::string once = Dorvo::DataPacket::write(tree.ClientDataSetDorvo);
    std::vector<char> w = bytesOf(once);
    try {
        if (!Dorvo::DataPacket::readPlainBuffer(again.ClientDataSetDorvo, w.data(), once.size()))
            __builtin_trap(); // the writer's own form is always plain
    } catch (const Dorvo::DorvoError &) {
        __builtin_trap();
    }
    if (!sameRecords(again.ClientDataSetDorvo, tree.ClientDataSetDorvo))
        __builtin_trap();
    if (Dorvo::DataPacket::write(again.ClientDataSetDorvo) != once)
        __builtin_trap();
    if (plain) {
        static Dorvo::TDataModuleDorvo fromFile;
        if (savedAfterChecks(fromFile.ClientDataSetDorvo, data, size) != once)
            __builtin_trap(); // a row was copied that the writer writes otherwise
    }
    return 0;
}
