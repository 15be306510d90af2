// libFuzzer target: the calibration and load schedule libraries as start-up opens
// them (read, then sorted by their key). The first byte picks the library. Any bytes
// end in a sorted library or a DorvoError with an empty one, and what was read is
// exactly what the next start reads back from its save, in the same order.
#include "LibraryRoundTrip.h"
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "libraries/Libraries.h"
#include "model/Common.h"
#include "storage/DataPacket.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Library {
    Dorvo::Table &table;
    Dorvo::Table &again;
    QString order;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Dorvo::TDataModuleCalibrations cal, cal2;
    static Dorvo::TDataModuleLoads loads, loads2;
    static bool ready = false;
    if (!ready) {
        // The editor's switches: derived values of every sheet read into view.
        cal.setCalculation(true);
        cal2.setCalculation(true);
        ready = true;
    }
    if (size == 0)
        return 0;
    const Library lib = (data[0] & 1)
                            ? Library{loads.ClientDataSetLoads, loads2.ClientDataSetLoads, QStringLiteral("Name;")}
                            : Library{cal.ClientDataSetCalibrations, cal2.ClientDataSetCalibrations,
                                      QStringLiteral("CalibrationID;")};
    std::vector<char> buf(data + 1, data + size);
    buf.push_back('\0');
    try {
        Dorvo::LibraryFile::readLibrary(lib.table, buf.data(), size - 1, lib.order);
    } catch (const Dorvo::DorvoError &) {
        if (lib.table.rowCountAll() != 0) // a refused file leaves an empty library
            __builtin_trap();
        return 0;
    }
    // Walk the records as the editor's list does.
    for (lib.table.first(); !lib.table.eof(); lib.table.next()) {
    }
    const std::string once = Dorvo::DataPacket::write(lib.table);
    std::vector<char> again(once.begin(), once.end());
    again.push_back('\0');
    try {
        Dorvo::LibraryFile::readLibrary(lib.again, again.data(), once.size(), lib.order);
    } catch (const Dorvo::DorvoError &) {
        __builtin_trap(); // a saved library must open
    }
    if (!sameRecords(lib.table, lib.again)) // the first read is what the next start reads
        __builtin_trap();
    if (Dorvo::DataPacket::write(lib.again) != once)
        __builtin_trap();
    return 0;
}
