// Contour tracing: copies of the selected shapes (bitmaps traced first) on a
// rebuilt "TraceLayer", outlined thin and red, named "TraceLine" and joined.
//
// All three procedures skip a failing step and go on with the next one; a
// test whose value cannot be read counts as not met.
//
// In the X7 and X8 builds, Trace0 starts the chains that reach the pasted or
// traced result (the active layer for the paste, the colour, the selection
// that is prepared, cleaned and outlined) from the first application class
// and everything else from the second; Comt uses the second class and
// TraceBitmaps the first throughout.
#include "output/ContourTracing.h"

#include <cstdint>
#include <memory>
#include <string>

#include "host/HostSession.h"
#include "output/Cutout.h"
#include "platform/Errors.h"
#include "settings/ModuleIni.h"
#include "view/ToolbarView.h"

namespace vantrel {

namespace {

constexpr int32_t kBitmapKind = 5;
constexpr int kMsgSelectFirst = 3;
// "Object variable not set": a step that acts on an object an earlier,
// skipped step failed to deliver.
constexpr int32_t kObjectNotSet = 91;

template <class T>
T& Held(const HostRef<T>& object) {
    if (!object) throw ProgramError(kObjectNotSet, "Object variable or With block variable not set");
    return *object;
}

// Walks a collection under the skip stance: a collection that cannot be had
// skips the walk, an element that cannot be fetched ends it.
template <class T, class Source, class Body>
void ForEachSkipping(Source source, Body body) {
    std::unique_ptr<HostEnum<T>> elements;
    if (!SkipStep([&] { elements = source(); })) return;
    for (;;) {
        HostRef<T> element;
        if (!SkipStep([&] { element = elements->Next(); }) || !element) return;
        body(*element);
    }
}

// TraceBitmaps, telling whether a trace finished and so left a result.
bool TraceSelectedBitmaps();

void SelectFirstShapeOf(AppGetter app, const std::string& layerName) {
    SkipStep([&] {
        app()->ActivePage()->Layers()->Item(layerName)->Shapes()->Item(kFirstShape)->Select();
    });
}

std::string ActiveShapeLayerName(AppGetter app) {
    std::string name;
    SkipStep([&] { name = app()->ActiveShape()->Layer()->Name(); });
    return name;
}

// The outline of traced copies: 0.2 wide, then the red (0, 100, 100, 0).
void OutlineTraced(const HostRef<HostShapeRange>& range) {
    SkipStep([&] {
        Held(range).SetOutline(0.2, nullptr, nullptr, nullptr, nullptr, -2, -2, -1, -1, -9999.0, 0,
                               -1.0, 0, 0, 0, 0);
    });
    SkipStep([&] {
        HostRef<HostColor> red = FirstApp()->CreateColor(0, 100, 100, 0);
        Held(range).SetOutline(-1.0, nullptr, red.get(), nullptr, nullptr, -2, -2, -1, -1, -9999.0,
                               0, -1.0, 0, 0, 0, 0);
    });
}

// The freshly pasted selection (first class): its after-paste step and the
// outline.
void FinishPastedCopy() {
    HostRef<HostShapeRange> pasted;
    SkipStep([&] { pasted = FirstApp()->SelectionRange(); });
    SkipStep([&] { Held(pasted).AfterPasteAction(); });
    OutlineTraced(pasted);
}

void JoinAndNameTraceLine() {
    HostRef<HostShape> joined;
    SkipStep([&] { joined = SecondApp()->SelectionShape()->Combine(); });
    SkipStep([&] { Held(joined).SetName("TraceLine"); });
}

void CopyVectorShape(HostShape& shape) {
    SkipStep([&] { shape.BeforePasteAction(); });
    SkipStep([&] { FirstApp()->ActiveLayer()->Paste(); });
    FinishPastedCopy();
    JoinAndNameTraceLine();
}

void CopyBitmapShape(HostShape& shape, const HostRef<HostLayer>& traceLayer) {
    SkipStep([&] { shape.Copy(); });
    // The trace result lies in front on the working layer, and the trace
    // selects it there; without a result that first shape is one of the
    // user's own, which the delete below must not take.
    const bool result = TraceSelectedBitmaps();
    HostRef<HostShapeRange> traced;
    SkipStep([&] { traced = FirstApp()->SelectionRange(); });
    SkipStep([&] { Held(traced).PrepareTrace(); });
    SkipStep([&] { Held(traced).Copy(); });
    SkipStep([&] { Held(traceLayer).Activate(); });
    SkipStep([&] { FirstApp()->ActiveLayer()->Paste(); });
    FinishPastedCopy();
    if (result) SkipStep([&] { Held(traced).Delete(); });
    JoinAndNameTraceLine();
}

}  // namespace

void Trace0() {
    int32_t selected = 0;
    const bool counted = SkipStep([&] { selected = SecondApp()->SelectionRange()->Count(); });
    if (counted && selected <= 0) {
        SkipStep([] { ShowMessage(kMsgSelectFirst, MessageIcon::Exclamation); });
        Toolbar().Unload();
        return;
    }
    const std::string workingLayer = ActiveShapeLayerName(SecondApp);

    ForEachSkipping<HostLayer>([] { return SecondApp()->ActivePage()->Layers()->NewEnum(); },
                               [](HostLayer& layer) {
                                   SkipStep([&] {
                                       const std::string name = layer.Name();
                                       if (name == "TraceLayer" || name == "MarkLayer") layer.Delete();
                                   });
                               });

    HostRef<HostLayer> traceLayer;
    SkipStep([&] { traceLayer = SecondApp()->ActivePage()->CreateLayer("TraceLayer"); });
    SkipStep([&] { Held(traceLayer).Activate(); });

    ForEachSkipping<HostShape>([] { return SecondApp()->SelectionRange()->NewEnum(); },
                               [&](HostShape& shape) {
                                   SkipStep([&] { shape.Copy(); });
                                   SelectFirstShapeOf(SecondApp, workingLayer);
                                   bool bitmap = false;
                                   SkipStep([&] { bitmap = shape.Kind() == kBitmapKind; });
                                   if (bitmap) {
                                       CopyBitmapShape(shape, traceLayer);
                                   } else {
                                       CopyVectorShape(shape);
                                   }
                               });
    traceLayer.reset();
    Comt();
}

void Comt() {
    SelectFirstShapeOf(SecondApp, "TraceLayer");
    ApplyDocumentPreambleStepwise(SecondApp);
    ForEachSkipping<HostShape>([] { return SecondApp()->ActivePage()->Shapes()->NewEnum(); },
                               [](HostShape& shape) {
                                   SkipStep([&] {
                                       const bool traceLine = shape.Name() == "TraceLine";
                                       const bool selected = shape.Selected();
                                       if (traceLine && !selected) shape.SetSelected(true);
                                   });
                               });
    SkipStep([] { SecondApp()->SelectionShape()->Combine(); });
    SkipStep([] { SecondApp()->ActivePage()->Layers()->Item(std::string("MarkLayer"))->SetOutputFlag(true); });
}

void TraceBitmaps() { TraceSelectedBitmaps(); }

namespace {
bool TraceSelectedBitmaps() {
    bool traced = false;
    const std::string workingLayer = ActiveShapeLayerName(FirstApp);
    SkipStep([&] { FirstApp()->ActivePage()->Layers()->Item(workingLayer)->Activate(); });
    SkipStep([] { FirstApp()->SelectionRange()->PrepareTrace(); });

    ForEachSkipping<HostShape>([] { return FirstApp()->SelectionRange()->NewEnum(); },
                               [&traced](HostShape& shape) {
                                   bool bitmap = false;
                                   SkipStep([&] { bitmap = shape.Kind() == kBitmapKind; });
                                   if (!bitmap) return;
                                   HostRef<HostTrace> trace;
                                   SkipStep([&] { trace = shape.Bitmap()->Trace(4, 25, 0, 2, 0, 3, 0, -1, 0); });
                                   if (SkipStep([&] { Held(trace).Finish(); })) traced = true;
                               });

    // Every shape of the page is tested, not only the traced ones: white
    // areas of a trace come out as white-filled shapes wherever they lie.
    ForEachSkipping<HostShape>([] { return FirstApp()->ActivePage()->Shapes()->NewEnum(); },
                               [](HostShape& shape) {
                                   SkipStep([&] {
                                       const bool chineseWhite = shape.Fill()->Color()->Name(0) == "白";
                                       const bool white = shape.Fill()->Color()->Name(0) == "White";
                                       if (chineseWhite || white) shape.Delete();
                                   });
                               });

    SkipStep([] { FirstApp()->SelectionRange()->AfterCleanupAction(); });
    SkipStep([] { FirstApp()->SelectionShape()->Combine(); });
    SelectFirstShapeOf(FirstApp, workingLayer);
    return traced;
}
}  // namespace

}  // namespace vantrel
