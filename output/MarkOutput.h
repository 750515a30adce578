// Module MarkOutput: the mark frame's header and the parts' trailers.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

extern int32_t TMarkCount;
void WriteMarkHeader(const std::string& path);
void WritePartTrailers();
// WritePartTrailers, telling whether every read and every append succeeded.
bool WritePartTrailersWhole();

}  // namespace vantrel
