// make_job <file> [points] [height in plotter units] [shape] [parts]:
// writes a job (the contour job unless a shape is named).
#include <cstdio>
#include <cstdlib>

#include "bench/JobGenerator.h"

int main(int argc, char** argv) {
    using namespace vantrel::bench;
    Shape shape = Shape::kContour;
    if (argc < 2 || (argc > 4 && !ShapeOf(argv[4], shape))) {
        std::fprintf(stderr,
                     "usage: make_job <file> [points=2000000] [height=40000] "
                     "[contour|long|scattered|borders|bridging|wide] [parts=8]\n");
        return 2;
    }
    long long points = argc > 2 ? std::atoll(argv[2]) : 2000000;
    int height = argc > 3 ? std::atoi(argv[3]) : 40000;
    int parts = argc > 5 ? std::atoi(argv[5]) : 8;
    auto bytes = WriteJob(argv[1], shape, points, height, parts);
    std::printf("%s: %s, %lld points, %llu bytes\n", argv[1], ShapeName(shape), points,
                static_cast<unsigned long long>(bytes));
    return 0;
}
