// Fuzz input: four bytes choose the frame, the part count, the decimal
// separator and how the job is read and written; the rest is "MS.plt". With
// SEGMENT_FUZZ_COMPARE=1 in the environment every input is also split by
// the tests' reference splitter, and the part files and messages must be
// the same (many times slower).
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "tests/segment/SplitHarness.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static MemoryPlatform platform;
    SetPlatform(&platform);
    literal::Job job;
    job.partCount = 1 + data[0] % 12;  // 1 .. 12: a single part fails the check
    // Frames from tiny to large, placed around zero, some upside down.
    static const int32_t heights[] = {1, 2, 3, 7, 10, 100, 999, 1000, 4001, 65536, 2000000, -100};
    int32_t height = heights[data[1] % 12];
    int32_t low = static_cast<int8_t>(data[2]) * (data[1] >= 128 ? 1000 : 7);
    job.bottomMm = low / 40.0;
    job.topMm = (low + static_cast<double>(height)) / 40.0;
    job.decimalSeparator = (data[3] & 1) ? "," : ".";
    // Enough for every band of a tall job, few enough to keep an input fast.
    job.maxBridgePoints = (data[3] & 2) ? 64 : 4000;
    job.plot = std::string(reinterpret_cast<const char*>(data) + 4, size - 4);
    // Some inputs are read in tiny blocks on other threads, as a large job is.
    ReadWorkers = (data[3] & 4) ? 1 + (data[3] >> 3) % 3 : -1;
    ReadBlockBytes = 1 + static_cast<size_t>(data[3] >> 5) * 5;
    // And some parts are written ahead on other threads, cut into slices of
    // a few points (inside strokes too), as a large job's are: from what the
    // part count leaves of the first byte.
    const int ahead = data[0] / 12;  // 0 .. 21
    PartWorkers = ahead % 2 ? 1 + ahead / 2 % 4 : -1;
    PartSlicePoints = 1 + ahead / 4;

    static const bool compare = std::getenv("SEGMENT_FUZZ_COMPARE") != nullptr;
    literal::Outcome product = testing_segment::RunProduct(job, platform);
    if (!compare) return 0;
    literal::Outcome reference = literal::Split(job);
    if (product.files != reference.files || product.messages != reference.messages ||
        product.passedError != reference.passedError) {
        std::fprintf(stderr, "the split differs from the reference: parts %d, frame %d + %d\n", job.partCount, low,
                     height);
        std::abort();
    }
    return 0;
}
