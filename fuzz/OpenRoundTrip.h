// What the CSV and JSON open targets share: any bytes end in records or a DorvoError
// that leaves the table as it was, and records that open go through the CSV export
// and open again unchanged.
#pragma once

#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/CsvExport.h"
#include "storage/ExchangeOpen.h"

#include <QByteArray>
#include <cstdint>

template <typename Read>
int checkOpenRoundTrip(const uint8_t *data, size_t size, Read read)
{
    static Dorvo::TDataModuleDorvo module, again;
    Dorvo::Table &t = module.ClientDataSetDorvo;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray before = Dorvo::csvExportBytes(t);
    try {
        read(t, bytes);
    } catch (const Dorvo::DorvoError &) {
        if (Dorvo::csvExportBytes(t) != before) // a failed open must not touch the table
            __builtin_trap();
        return 0;
    }
    if (t.recordCount() == 0) // nothing to export: a CSV needs a record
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
