// Module DIVSegment: the division of a multi-part job into band files, with
// the mark frame read from the host.
#pragma once

#include <cstdint>

namespace vantrel {

extern int32_t PartCount;
void DivideSegments();

}  // namespace vantrel
