// A map block anywhere inside the instance's state: the first two bytes give the block's
// position in the rest, which the instance reads as its controller map; then controllers,
// RPNs, NRPNs, pressure and pitch bend are played through the new map for one block.

#include "tests/host/InProcessInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindle;
    static test::TInProcessInstance instance;
    if (size < 2)
        return 0;
    const std::size_t position = std::size_t(data[0] | data[1] << 8);
    instance.Plugin().Midi().ReadMapBlock({data + 2, size - 2}, position);
    TVstEventList events;
    // Every controller once, a few RPN/NRPN numbers, pressure and bend, spread over the block.
    for (int n = 0; n < 128; ++n)
        if (n != 118) // a program change per input would make every run a program load
            events.Add(n * 4, 0xB0 | (n & 15), std::uint8_t(n), std::uint8_t((n * 37) & 127));
    for (int rpn : {0, 1, 2, 4, 5})
        for (std::uint8_t c : {101, 100, 6, 38, 96})
            events.Add(520, 0xB0, c, std::uint8_t(c == 100 ? rpn : 64));
    for (std::uint8_t c : {99, 98, 6, 38, 97})
        events.Add(530, 0xB0, c, 3);
    events.Add(540, 0xD0, 90, 0);
    events.Add(541, 0xA0, 60, 100);
    events.Add(542, 0xE0, 0, 127);
    instance.Dispatch(vst::effProcessEvents, 0, 0, events.List());
    instance.Block(600);
    return 0;
}
