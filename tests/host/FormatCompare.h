#pragma once
// What the tests of the other formats' builds share when they compare them with brindle.so
// loaded through the command's VST 2.x host: host options, parameters by name, and renders
// compared sample for sample.

#include "tools/brindle/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace brindle::test {

inline cli::THostOptions Options(float rate = 44100.0f, int block = 512) {
    cli::THostOptions options;
    options.SampleRate = rate;
    options.BlockSize = block;
    return options;
}

// The position of the parameter named Name (positions differ between the formats).
inline int PositionOf(cli::TPluginHost& host, const std::string& name) {
    for (int i = 0; i < host.ParamCount(); ++i)
        if (host.ParamName(i) == name)
            return i;
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

// The first sample where two renders differ bit for bit (or where the shorter ends); kSame
// when they are equal.
inline constexpr std::size_t kSame = std::size_t(-1);
inline std::size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return i;
    return a.size() == b.size() ? kSame : std::min(a.size(), b.size());
}

inline double Energy(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return sum;
}

} // namespace brindle::test
