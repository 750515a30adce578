// build-table: prints the deliverables' binding table (host/HostBuilds.cpp)
// for the Wine scripts, one build a line, fields separated by tabs:
//
//   NAME FAMILY APP_CLASS SECOND_APP_CLASS EXPORT_OPTIONS_CLASS
//
// SECOND_APP_CLASS is "-" for builds with one application class.
#include <cstdio>

#include "host/HostBuilds.h"

int main() {
    for (const vantrel::HostBuild& b : vantrel::kHostBuilds) {
        std::printf("%s\t%c\t%s\t%s\t%s\n", b.name, b.family, b.appClassFirst,
                    b.appClassSecond ? b.appClassSecond : "-", b.exportOptionsClass);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
