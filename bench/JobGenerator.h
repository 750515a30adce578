// A well-formed multi-part job as the host exports it: contours drawn as
// pen-down runs of small steps inside a frame, as long contour jobs are.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel::bench {

// Writes a job of `points` points (pen-up starts included) to `path`, the
// Y values within 0 .. heightPlu. Deterministic for a given seed. Returns
// the number of bytes written.
uint64_t WriteContourJob(const std::string& path, int64_t points, int32_t heightPlu, uint32_t seed = 1);

}  // namespace vantrel::bench
