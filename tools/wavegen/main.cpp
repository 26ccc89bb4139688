// Build-time generator of the precomputed wave tables the plug-ins carry as "WAVETABLES": runs
// every table's formula, smoothing and finish exactly as the wave registry would, and writes them
// in the registry's format. It links the layers without the
// resource, so it always works from the formulas.
//
// Usage: brindle_wavegen OUT.bin

#include "dsp/WaveTables.h"
#include "framework/FileIO.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brindle_wavegen OUT.bin\n");
        return 2;
    }
    try {
        brindle::WriteFileAtomically(argv[1], brindle::WaveTablesBlob());
    } catch (const brindle::TFileError& error) {
        std::fprintf(stderr, "brindle_wavegen: %s\n", error.what());
        return 1;
    }
    return 0;
}
