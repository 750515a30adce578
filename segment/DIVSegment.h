// Module DIVSegment: the division of a multi-part job into band files, with
// the mark frame read from the host.
#pragma once

#include <cstdint>

namespace vantrel {

extern int32_t PartCount;
void DivideSegments();
// How the latest division that returned normally ended: every part file
// written, the band length refused (its message shown, no part file
// touched), or a part whose writer reported a failure.
enum class Division { Whole, Refused, PartFailed };
extern Division LastDivision;

}  // namespace vantrel
