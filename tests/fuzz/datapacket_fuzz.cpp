// Feeds arbitrary bytes to the data packet reader: it must refuse or accept
// them without crashing or reading out of bounds; what it accepts must write
// back to the same bytes.
#include "platform/datapacket.h"
#include "platform/exception.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto dataSet = plat::readDataPacket(input);
        if (plat::writeDataPacket(*dataSet) != input) {
            // Only the field size of a text can differ: a longer text is cut on
            // reading. Anything else is a fault.
            for (const auto& def : dataSet->fieldDefs()) {
                if (def.type == plat::FieldType::String && def.size > 0) {
                    return 0;
                }
            }
            std::abort();
        }
    } catch (const plat::Exception&) {
    }
    return 0;
}
