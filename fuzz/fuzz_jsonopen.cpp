// libFuzzer target: any bytes given to the JSON open end in records or a DorvoError
// that leaves the table as it was; records that open go through the CSV export and
// open unchanged.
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
        Dorvo::readJsonRecords(t, bytes);
    } catch (const Dorvo::DorvoError &) {
        if (Dorvo::csvExportBytes(t) != before)
            __builtin_trap();
        return 0;
    }
    if (t.recordCount() == 0) // an empty array; a CSV needs a record
        return 0;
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
