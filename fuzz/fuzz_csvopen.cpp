// libFuzzer target of the CSV open.
#include "OpenRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return checkOpenRoundTrip(data, size, [](Dorvo::Table &t, const QByteArray &b) { Dorvo::readCsvRecords(t, b); });
}
