// Jobs for the band split's benchmark: the well-formed multi-part job as the
// host exports it, and shapes that stress one side of the split each.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel::bench {

// Writes a job of `points` points (pen-up starts included) to `path`, the
// Y values within 0 .. heightPlu. Deterministic for a given seed. Returns
// the number of bytes written.
uint64_t WriteContourJob(const std::string& path, int64_t points, int32_t heightPlu, uint32_t seed = 1);

enum class Shape {
    kContour,    // the common job: contours of small steps (WriteContourJob)
    kLong,       // one stroke sweeping up and down through every band
    kScattered,  // one-point strokes in file order, scattered in Y
    kBorders,    // strokes whose every point lies on a band border
    kBridging,   // strokes whose every segment spans the whole frame
    kWide,       // contours whose Y values have 25 digits (all above the frame)
};
const char* ShapeName(Shape shape);
// The shape of that name; false when there is none.
bool ShapeOf(const std::string& name, Shape& shape);

// Writes a job of the given shape for a frame from 0 to heightPlu cut into
// `parts` bands (the borders and bridging shapes depend on the bands).
// `points` sets the size: the number of points, except for the bridging
// shape, whose output grows with points x parts and which therefore gets
// points x 8 / (25 x parts) of them, and the wide shape, whose points are
// twice as long and which gets half of them. Returns the number of bytes
// written.
uint64_t WriteJob(const std::string& path, Shape shape, int64_t points, int32_t heightPlu, int32_t parts,
                  uint32_t seed = 1);

}  // namespace vantrel::bench
