// libFuzzer target: any bytes given to the CSV open end in records or a DorvoError
// that leaves the table as it was; records that open export and open again unchanged.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/CsvExport.h"
#include "storage/ExchangeOpen.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Dorvo::TDataModuleDorvo module, again;
    Dorvo::Table &t = module.ClientDataSetDorvo;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray before = Dorvo::csvExportBytes(t);
    try {
        Dorvo::readCsvRecords(t, bytes);
    } catch (const Dorvo::DorvoError &) {
        if (Dorvo::csvExportBytes(t) != before) // a failed open must not touch the table
            __builtin_trap();
        return 0;
    }
    // The export of what was read must open again to the same records.
    const QByteArray once = Dorvo::csvExportBytes(t);
    try {
        Dorvo::readCsvRecords(again.ClientDataSetDorvo, once);
    } catch (const Dorvo::DorvoError &) {
        __builtin_trap();
    }
    if (again.ClientDataSetDorvo.recordCount() != t.recordCount() ||
        Dorvo::csvExportBytes(again.ClientDataSetDorvo) != once)
        __builtin_trap();
    return 0;
}
