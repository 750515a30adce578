// build-table: prints the deliverables' binding table (host/HostBuilds.cpp,
// with the two document members whose positions differ between the families
// taken from host/HostOperations.inc)
// for the Wine scripts, one build a line, fields separated by tabs:
//
//   NAME FAMILY APP_CLASS SECOND_APP_CLASS EXPORT_OPTIONS_CLASS EXPORT_POSITION PROBE_POSITION
//
// SECOND_APP_CLASS is "-" for builds with one application class.
#include <cstdio>

#include "host/HostBuilds.h"
#include "host/HostOperations.h"

int main() {
    for (const vantrel::HostBuild& b : vantrel::kHostBuilds) {
        std::printf("%s\t%c\t%s\t%s\t%s\t%d\t%d\n", b.name, b.family, b.appClassFirst,
                    b.appClassSecond ? b.appClassSecond : "-", b.exportOptionsClass,
                    vantrel::OperationPosition(vantrel::HostOp::HostDocument_Export, b.family),
                    vantrel::OperationPosition(vantrel::HostOp::HostDocument_ProbeObject, b.family));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
