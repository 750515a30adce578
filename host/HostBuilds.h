// The per-deliverable binding table: which host version each executable is
// made for, its interface family and its class identifiers. The member
// positions per family are in the operation table (host/HostOperations.inc).
#pragma once

#include <string>

namespace vantrel {

struct HostBuild {
    const char* name;                 // "X4", "2017", ...
    char family;                      // 'A' (X3..X6) or 'B' (X7, X8, 2017)
    const char* appClassFirst;        // the application class
    const char* appClassSecond;       // X7 and X8 only, else nullptr
    const char* exportOptionsClass;
};

// The seven deliverables, in the order X3, X4, X5, X6, X7, X8, 2017.
extern const HostBuild kHostBuilds[7];

// The build of the given name ("X4"); nullptr when there is none.
const HostBuild* FindHostBuild(const std::string& name);

}  // namespace vantrel
