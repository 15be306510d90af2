// libFuzzer target: any bytes given to the data-packet reader end in a table or a DorvoError.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataPacket.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Dorvo::TDataModuleDorvo module;
    std::vector<char> buf(data, data + size);
    buf.push_back('\0');
    try {
        Dorvo::DataPacket::readBuffer(module.ClientDataSetDorvo, buf.data(), size);
        // Whatever was read must write and read back to the same bytes.
        std::string once = Dorvo::DataPacket::write(module.ClientDataSetDorvo);
        std::vector<char> again(once.begin(), once.end());
        again.push_back('\0');
        Dorvo::DataPacket::readBuffer(module.ClientDataSetDorvo, again.data(), once.size());
        if (Dorvo::DataPacket::write(module.ClientDataSetDorvo) != once)
            __builtin_trap();
    } catch (const Dorvo::DorvoError &) {
    }
    return 0;
}
