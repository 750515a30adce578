// make_job <file> [points] [height in plotter units]: writes a contour job.
#include <cstdio>
#include <cstdlib>

#include "bench/JobGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_job <file> [points=2000000] [height=40000]\n");
        return 2;
    }
    long long points = argc > 2 ? std::atoll(argv[2]) : 2000000;
    int height = argc > 3 ? std::atoi(argv[3]) : 40000;
    auto bytes = vantrel::bench::WriteContourJob(argv[1], points, height);
    std::printf("%s: %lld points, %llu bytes\n", argv[1], points, static_cast<unsigned long long>(bytes));
    return 0;
}
