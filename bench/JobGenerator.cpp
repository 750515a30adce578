#include "bench/JobGenerator.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace vantrel::bench {

uint64_t WriteContourJob(const std::string& path, int64_t points, int32_t heightPlu, uint32_t seed) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + path);
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int32_t width = heightPlu * 3 / 4;
    uint64_t bytes = 0;
    bytes += std::fprintf(out, "IN;VS32,1;PA;SP1;\n");
    int64_t written = 0;
    while (written < points) {
        int32_t x = pick(0, width), y = pick(0, heightPlu);
        bytes += std::fprintf(out, "PU%d,%d;PD", x, y);
        ++written;
        int64_t run = std::min<int64_t>(pick(20, 400), points - written);
        for (int64_t i = 0; i < run; ++i) {
            x = std::clamp(x + pick(-120, 120), 0, width);
            y = std::clamp(y + pick(-120, 120), 0, heightPlu);
            bytes += std::fprintf(out, i ? ",%d,%d" : "%d,%d", x, y);
        }
        written += run;
        bytes += std::fprintf(out, ";\n");
    }
    bytes += std::fprintf(out, "PU;SP0;\n");
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
    return bytes;
}

}  // namespace vantrel::bench
