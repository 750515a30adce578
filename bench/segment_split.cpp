// segment_split <folder> <parts> [height in plotter units] [workers]: one
// band split of <folder>/MS.plt into <folder>/f1.plt ..., for a frame from 0
// to the height (40000 unless given), as the contour output runs it; with
// `workers`, that many threads read the job and write parts ahead (-1: none,
// the whole split on one thread). The benchmark
// times it as a whole process. Exits 0 when the split showed no message,
// else 3 (the messages go to stderr).
#include <cstdio>
#include <cstdlib>

#include "segment/DIVSegment.h"
#include "bench/DiskPlatform.h"
#include "segment/Segmentation.h"

int main(int argc, char** argv) {
    using namespace vantrel;
    if (argc < 3) {
        std::fprintf(stderr, "usage: segment_split <folder> <parts> [height=40000] [workers]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int32_t height = argc > 3 ? std::atoi(argv[3]) : 40000;
    bench::DiskPlatform platform;
    SetPlatform(&platform);
    PartCount = std::atoi(argv[2]);
    if (argc > 4) PartWorkers = ReadWorkers = std::atoi(argv[4]);
    MarkFrameSource frame{[height] { return height / 40.0; }, [] { return 0.0; }};
    DivideSegmentsIn(folder, frame);
    return platform.messages == 0 ? 0 : 3;
}
