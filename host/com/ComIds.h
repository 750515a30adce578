// The host's interface identifiers, per object kind and interface family
// (family A: X3..X6, family B: X7, X8, 2017).
#pragma once

#include <windows.h>

namespace vantrel::com {

enum class Kind {
    Application,
    Document,
    Page,
    Layers,
    Layer,
    Shapes,
    ShapeRange,
    Shape,
    ExportOptions,
    ExportFilter,
    ExportAuxOptions,
    Color,
    Fill,
    Outline,
    Bitmap,
    Trace,
    Curve,
    SubPath,
    OutlineArgA,
    OutlineArgB,
};
constexpr int kKindCount = 20;

// The interface identifier of a kind in family 'A' or 'B'.
const IID& KindIid(Kind kind, char family);

}  // namespace vantrel::com
