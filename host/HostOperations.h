// The host's operations as a table (host/HostOperations.inc): an id per
// operation, its name and its member position in each interface family.
#pragma once

namespace vantrel {

// The position of an operation that is reached by name through the
// dispatch interface instead of a function-table position.
inline constexpr int kByName = -1;

enum class HostOp {
#define HOST_OPERATION(kind, name, positionA, positionB, ...) kind##_##name,
#define HOST_ENUMERATOR(kind, element) kind##_NewEnum,
#include "host/HostOperations.inc"
#undef HOST_OPERATION
#undef HOST_ENUMERATOR
};

struct HostOperation {
    const char* name;    // "HostShape.LeftX", "HostLayers._NewEnum"
    const char* member;  // "LeftX", "_NewEnum": the member's own name
    int positionA;       // family A (X3..X6); kByName
    int positionB;       // family B (X7, X8, 2017); kByName
};

inline constexpr HostOperation kHostOperations[] = {
#define HOST_OPERATION(kind, name, positionA, positionB, ...) {#kind "." #name, #name, positionA, positionB},
#define HOST_ENUMERATOR(kind, element) {#kind "._NewEnum", "_NewEnum", kByName, kByName},
#include "host/HostOperations.inc"
#undef HOST_OPERATION
#undef HOST_ENUMERATOR
};

inline constexpr const HostOperation& Operation(HostOp op) { return kHostOperations[static_cast<int>(op)]; }
inline constexpr const char* OperationName(HostOp op) { return Operation(op).name; }
// The member position in the function table of the family's interface
// ('A' or 'B').
inline constexpr int OperationPosition(HostOp op, char family) {
    return family == 'B' ? Operation(op).positionB : Operation(op).positionA;
}

}  // namespace vantrel
