/*
 * Writes synthetic plotter jobs for the band split's benchmark. Each shape function opens a
 * JobFile, prints the shared head, then its strokes (a PU start point, then a PD list of
 * coordinates), then the shared tail, and returns the byte count from Close. Random draws come
 * from a Mersenne Twister seeded by the caller; LongStroke uses no randomness. WriteJob picks the
 * function by Shape, and ShapeName and ShapeOf map shapes to and from their names.
 */
#include "bench/JobGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace vantrel::bench {

namespace {

// A job file written through stdio, its size counted.
class JobFile {
public:
    // The file is opened in binary mode, and a failed fopen throws with the path, so a constructed
    // JobFile always holds an open stream until Close.
    explicit JobFile(const std::string& path) : path_(path), out_(std::fopen(path.c_str(), "wb")) {
        if (!out_) throw std::runtime_error("cannot write " + path);
    }
    ~JobFile() {
        if (out_) std::fclose(out_);
    }
    // Adds the character count that fprintf reports for each call, so Close can return the file's
    // size without a stat.
    template <class... Args>
    void Print(const char* format, Args... args) {
        bytes_ += static_cast<uint64_t>(std::fprintf(out_, format, args...));
    }
    // out_ is cleared before fclose, so the destructor never closes the stream a second time.
    // Checking fclose also catches write errors that only show when the buffer is flushed.
    uint64_t Close() {
        FILE* out = out_;
        out_ = nullptr;
        if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path_);
        return bytes_;
    }

private:
    std::string path_;
    FILE* out_;
    uint64_t bytes_ = 0;
};

// Pick is inclusive at both ends: Pick(-120, 120) can return any of 241 values, and Pick(0, 1)
// returns 0 or 1.
class Random {
public:
    explicit Random(uint32_t seed) : rng_(seed) {}
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    std::mt19937 rng_;
};

constexpr const char* kHead = "IN;VS32,1;PA;SP1;\n";
constexpr const char* kTail = "PU;SP0;\n";

// The frame is three quarters as wide as it is high: 40000 gives x in 0 .. 30000. Each stroke is
// one start point and then a run of 20 to 400 steps. Each step moves x and y by at most 120 and is
// clamped to the frame.
uint64_t Contours(const std::string& path, int64_t points, int32_t heightPlu, uint32_t seed, bool wideY) {
    JobFile out(path);
    Random rng(seed);
    const int32_t width = heightPlu * 3 / 4;
    // A 25-digit Y: fifteen digits of its own, then the contour's Y.
    auto wide = [&](int32_t y) { return "100000000000000" + std::to_string(1000000000 + y); };
    out.Print(kHead);
    int64_t written = 0;
    while (written < points) {
        int32_t x = rng.Pick(0, width), y = rng.Pick(0, heightPlu);
        // With y = 0, the wide Y is 15 digits followed by "1000000000", 25 digits in all. That
        // lies above any frame height an int32_t can hold.
        if (wideY) out.Print("PU%d,%s;PD", x, wide(y).c_str());
        else out.Print("PU%d,%d;PD", x, y);
        ++written;
        // The run is cut to the points still owed, so a positive `points` is written exactly. For
        // example, with 5 points left, a draw of 300 is cut to 4 after the start point.
        int64_t run = std::min<int64_t>(rng.Pick(20, 400), points - written);
        // The first point of a run follows PD directly and so takes no leading comma.
        for (int64_t i = 0; i < run; ++i) {
            x = std::clamp(x + rng.Pick(-120, 120), 0, width);
            y = std::clamp(y + rng.Pick(-120, 120), 0, heightPlu);
            if (wideY) out.Print(i ? ",%d,%s" : "%d,%s", x, wide(y).c_str());
            else out.Print(i ? ",%d,%d" : "%d,%d", x, y);
        }
        written += run;
        out.Print(";\n");
    }
    out.Print(kTail);
    return out.Close();
}

// One single stroke: x cycles 0 .. 29999 by point index, and y moves in steps of 5. When the next
// step would leave 0 .. heightPlu, dy flips before it is added. For example, with heightPlu 12, y
// 10 and dy 5: 15 exceeds 12, so dy becomes -5 and y becomes 5.
uint64_t LongStroke(const std::string& path, int64_t points, int32_t heightPlu) {
    JobFile out(path);
    out.Print(kHead);
    out.Print("PU0,0;PD");
    // Small steps: a crossing is rare next to the points, at any part count.
    const int32_t step = 5;
    int32_t y = 0, dy = step;
    for (int64_t i = 0; i < points; ++i) {
        out.Print(i ? ",%d,%d" : "%d,%d", static_cast<int32_t>(i % 30000), y);
        if (y + dy > heightPlu || y + dy < 0) dy = -dy;
        y += dy;
    }
    out.Print(";\n");
    out.Print(kTail);
    return out.Close();
}

// Writes points / 2 strokes, each a PU and a PD at the same point, so an odd `points` gives one
// point fewer. x is drawn from 0 .. 30000 whatever the height.
uint64_t Scattered(const std::string& path, int64_t points, int32_t heightPlu, uint32_t seed) {
    JobFile out(path);
    Random rng(seed);
    out.Print(kHead);
    for (int64_t i = 0; i < points / 2; ++i) {
        int32_t x = rng.Pick(0, 30000), y = rng.Pick(0, heightPlu);
        out.Print("PU%d,%d;PD%d,%d;\n", x, y, x, y);
    }
    out.Print(kTail);
    return out.Close();
}

// The band length the split will use for this frame (a point as the
// decimal separator).
int32_t BandLength(int32_t heightPlu, int32_t parts) {
    // Rounds to nearest under the default rounding mode, ties to even: 40000 / 8 = 5000, and 40000
    // / 128 = 312.5 gives 312.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(heightPlu) / parts));
}

// k runs from 0 to parts inclusive, so points lie on every border, including parts x band. That
// can differ from heightPlu: 128 x 312 = 39936. Each step moves k by -1, 0 or +1.
uint64_t Borders(const std::string& path, int64_t points, int32_t heightPlu, int32_t parts, uint32_t seed) {
    JobFile out(path);
    Random rng(seed);
    const int32_t band = BandLength(heightPlu, parts);
    out.Print(kHead);
    int64_t written = 0;
    while (written < points) {
        // Each step stays on its border or moves to a next one: no segment
        // jumps a band, so nothing is bridged.
        int32_t x = rng.Pick(0, 30000), k = rng.Pick(0, parts);
        out.Print("PU%d,%d;PD", x, k * band);
        ++written;
        int64_t run = std::min<int64_t>(rng.Pick(20, 400), points - written);
        for (int64_t i = 0; i < run; ++i) {
            x = std::clamp(x + rng.Pick(-120, 120), 0, 30000);
            k = std::clamp(k + rng.Pick(-1, 1), 0, parts);
            out.Print(i ? ",%d,%d" : "%d,%d", x, k * band);
        }
        written += run;
        out.Print(";\n");
    }
    out.Print(kTail);
    return out.Close();
}

uint64_t Bridging(const std::string& path, int64_t points, int32_t heightPlu, int32_t parts, uint32_t seed) {
    JobFile out(path);
    Random rng(seed);
    // For example, 2000000 points give 16000000 / 200 = 80000 at 8 parts and 16000000 / 3200 =
    // 5000 at 128 parts. The result is never less than 2.
    const int64_t count = std::max<int64_t>(2, points * 8 / (25 * int64_t{parts}));
    out.Print(kHead);
    int64_t written = 0;
    while (written < count) {
        // Zigzags from below the frame to above it and back.
        int32_t x = rng.Pick(0, 30000);
        bool low = rng.Pick(0, 1) == 0;
        // Below the frame, y is -1 .. -50; above it, y is heightPlu + 1 .. + 50. Because low flips
        // before each run point, consecutive points alternate sides.
        auto y = [&] { return low ? -rng.Pick(1, 50) : heightPlu + rng.Pick(1, 50); };
        out.Print("PU%d,%d;PD", x, y());
        ++written;
        int64_t run = std::min<int64_t>(rng.Pick(5, 50), count - written);
        for (int64_t i = 0; i < run; ++i) {
            low = !low;
            x = std::clamp(x + rng.Pick(-300, 300), 0, 30000);
            out.Print(i ? ",%d,%d" : "%d,%d", x, y());
        }
        written += run;
        out.Print(";\n");
    }
    out.Print(kTail);
    return out.Close();
}

}  // namespace

// The same file as WriteJob with kContour; parts plays no part in it.
uint64_t WriteContourJob(const std::string& path, int64_t points, int32_t heightPlu, uint32_t seed) {
    return Contours(path, points, heightPlu, seed, false);
}

const char* ShapeName(Shape shape) {
    switch (shape) {
    case Shape::kContour: return "contour";
    case Shape::kLong: return "long";
    case Shape::kScattered: return "scattered";
    case Shape::kBorders: return "borders";
    case Shape::kBridging: return "bridging";
    case Shape::kWide: return "wide";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Linear search over the names; on false, `shape` is left as the caller set it.
bool ShapeOf(const std::string& name, Shape& shape) {
    for (Shape s : {Shape::kContour, Shape::kLong, Shape::kScattered, Shape::kBorders, Shape::kBridging,
                    Shape::kWide}) {
        if (name == ShapeName(s)) {
            shape = s;
            return true;
        }
    }
    return false;
}

uint64_t WriteJob(const std::string& path, Shape shape, int64_t points, int32_t heightPlu, int32_t parts,
                  uint32_t seed) {
    switch (shape) {
    case Shape::kContour: return Contours(path, points, heightPlu, seed, false);
    case Shape::kLong: return LongStroke(path, points, heightPlu);
    case Shape::kScattered: return Scattered(path, points, heightPlu, seed);
    case Shape::kBorders: return Borders(path, points, heightPlu, parts, seed);
    case Shape::kBridging: return Bridging(path, points, heightPlu, parts, seed);
    // Half the points, each carrying a 25-digit Y.
    case Shape::kWide: return Contours(path, points / 2, heightPlu, seed, true);
    }
    // Reached only for a Shape value outside the enumerators.
    throw std::logic_error("unknown shape");
}

}  // namespace vantrel::bench
