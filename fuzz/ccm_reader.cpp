// Controller map files: any bytes read as a .ccm block must leave a consistent map whose block,
// written again and read back, gives the same bytes.

#include "midimap/MapBlock.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindle;
    TParamCtrlMap map;
    const std::int32_t read = ReadMapBlock(map, {data, size});
    if (read < 0 || std::size_t(read) > size || map.UpdateCount != 0)
        std::abort();
    std::vector<std::uint8_t> first;
    WriteMapBlock(map, first);
    TParamCtrlMap again;
    if (ReadMapBlock(again, first) != std::int32_t(first.size()))
        std::abort();
    std::vector<std::uint8_t> second;
    WriteMapBlock(again, second);
    if (first != second)
        std::abort();
    return 0;
}
