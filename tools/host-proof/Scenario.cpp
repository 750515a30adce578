// The chains are written as the workflows write them: each statement walks
// from an application reference, and FirstApp()/SecondApp() says at the
// statement which class it starts from.
#include "tools/host-proof/Scenario.h"

#include <cstdio>
#include <functional>

#include "host/Host.h"
#include "host/HostSession.h"

namespace vantrel {

namespace {

// Collects the readback as "what = value" lines. Step catches only HostError, so any other
// exception leaves the whole scenario.
class Transcript {
public:
    void Note(const std::string& what, const std::string& value) { lines_.push_back(what + " = " + value); }
    void Note(const std::string& what, double value) {
        char text[40];
        // %.17g gives 17 significant digits, enough for any double to read back exactly, so the
        // native and Wine transcripts match digit for digit; for example, 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.17g", value);
        Note(what, std::string(text));
    }
    void Note(const std::string& what, int32_t value) { Note(what, std::to_string(value)); }
    void Note(const std::string& what, bool value) { Note(what, std::string(value ? "true" : "false")); }

    // One step that may fail: the failure is noted and the scenario goes on.
    void Step(const std::string& what, const std::function<void()>& body) {
        // Steps nest (shape tour, range tour): an inner failure is noted under the inner name and
        // the outer body goes on, but a failure in the outer body before its inner steps skips all
        // of them.
        try {
            body();
        } catch (const HostError& e) {
            // The note names the call that failed and its hr in decimal, under the step's own name
            // plus " failed".
            Note(what + " failed", e.call + " " + std::to_string(e.hr));
        }
    }
    // The lines are moved out, so this is meant to be called once, at the end of the scenario.
    std::vector<std::string> Lines() { return std::move(lines_); }

private:
    std::vector<std::string> lines_;
};

using App = std::function<HostRef<HostApplication>()>;

// The selection export: options from the application, filter 1281 with
// range 2, the five named properties, Finish.
void ExportSelection(const App& app, const std::string& path) {
    // app() is called again for the Export chain, so each statement starts afresh from FirstApp or
    // SecondApp, as the workflows do.
    HostRef<HostExportOptions> options = app()->ExportOptions();
    options->EnableOption(true);
    HostRef<HostExportFilter> filter =
        app()->ActiveDocument()->Export(path, 1281, 2, options.get(), nullptr);
    filter->ScaleFactor(100.0);
    filter->PlotterUnits(1016);
    filter->CurveResolution(0.0001);
    filter->RemoveHiddenLines(false);
    filter->AutomaticWeld(false);
    filter->Finish();
}

}  // namespace

// With useSecondClass false, `second` is a copy of `first`, so every chain written with second()
// starts from FirstApp and SecondApp is never called.
std::vector<std::string> RunProofScenario(const ProofOptions& options) {
    Transcript t;
    const App first = [] { return FirstApp(); };
    const App second = options.useSecondClass ? App([] { return SecondApp(); }) : first;

    // Walks: the layers, every shape of the page, the selection.
    std::string firstLayer, firstShape;
    // firstLayer takes the first name the walk yields; if the walk fails or is empty it stays
    // empty, and the later look-ups by firstLayer run with an empty name.
    t.Step("layer walk", [&] {
        auto walk = first()->ActivePage()->Layers()->NewEnum();
        // Next returns an empty HostRef after the last layer, which ends the loop through
        // HostRef's test for emptiness.
        while (HostRef<HostLayer> layer = walk->Next()) {
            const std::string name = layer->Name();
            if (firstLayer.empty()) firstLayer = name;
            t.Note("layer", name);
        }
    });
    t.Step("page shape walk", [&] {
        auto walk = first()->ActivePage()->Shapes()->NewEnum();
        while (HostRef<HostShape> shape = walk->Next()) t.Note("page shape", shape->Name());
    });
    t.Step("selection walk", [&] {
        auto walk = first()->SelectionRange()->NewEnum();
        while (HostRef<HostShape> shape = walk->Next()) {
            t.Note("selected shape", shape->Name());
            t.Note("selected", shape->Selected());
        }
    });

    // Look-ups by name and by position 1.
    t.Step("look-up by position", [&] {
        // The int16_t argument selects the positional Item overload (position 1 is the first
        // shape); the shape-edge step below looks the same shape up again by the name read here.
        firstShape = first()->ActivePage()->Layers()->Item(firstLayer)->Shapes()->Item(int16_t{1})->Name();
        t.Note("first shape", firstShape);
    });
    t.Step("look-up by name", [&] {
        t.Note("layer by name", first()->ActivePage()->Layers()->Item(firstLayer)->Name());
        t.Note("shape count", first()->ActivePage()->Layers()->Item(firstLayer)->Shapes()->Count());
    });

    t.Step("preamble", [&] { ApplyDocumentPreamble(*first()); });

    t.Step("shape edges", [&] {
        // Each edge repeats the whole chain from first(), one chain per statement, so the
        // operation log records four separate walks.
        t.Note("left", first()->ActivePage()->Layers()->Item(firstLayer)->Shapes()->Item(firstShape)->LeftX());
        t.Note("right", first()->ActivePage()->Layers()->Item(firstLayer)->Shapes()->Item(firstShape)->RightX());
        t.Note("top", first()->ActivePage()->Layers()->Item(firstLayer)->Shapes()->Item(firstShape)->TopY());
        t.Note("bottom", first()->ActivePage()->Layers()->Item(firstLayer)->Shapes()->Item(firstShape)->BottomY());
    });
    t.Step("selection", [&] {
        t.Note("selection count", first()->SelectionRange()->Count());
        t.Note("selection left", first()->SelectionRange()->Shapes()->All()->LeftX());
        t.Note("selection right", first()->SelectionRange()->Shapes()->All()->RightX());
        t.Note("selection top", first()->SelectionRange()->Shapes()->All()->TopY());
        t.Note("selection bottom", first()->SelectionRange()->Shapes()->All()->BottomY());
    });
    std::string activeLayer;
    t.Step("active shape's layer", [&] {
        activeLayer = first()->ActiveShape()->Layer()->Name();
        t.Note("active layer", activeLayer);
        // The flag is set on a layer looked up again by name, not on the layer that ActiveShape
        // returned.
        first()->ActivePage()->Layers()->Item(activeLayer)->SetOutputFlag(true);
    });
    t.Step("selection export", [&] { ExportSelection(first, options.selectionExport); });

    // A look-up that fails goes no further than its statement.
    t.Step("missing layer", [&] { t.Note("never", first()->ActivePage()->Layers()->Item("NoSuchLayer")->Name()); });
    t.Step("missing shape", [&] {
        first()->ActivePage()->Layers()->Item(firstLayer)->Shapes()->Item("NoSuchShape")->SetName("x");
    });

    // Chains that start from the second class where the build has one.
    t.Step("second class", [&] {
        // The same firstLayer name is reused here, but the chain starts from the second class.
        second()->ActivePage()->Layers()->Item(firstLayer)->SetOutputFlag(false);
        t.Note("second selection count", second()->SelectionRange()->Count());
        auto walk = second()->ActivePage()->Layers()->NewEnum();
        while (HostRef<HostLayer> layer = walk->Next()) layer->SetOutputFlag(layer->Name() != "TraceLayer");
    });
    t.Step("second class export", [&] { ExportSelection(second, options.selectionExport); });

    // Every other operation once, each its own step.
    t.Step("probe", [&] { first()->ActiveDocument()->ProbeObject(); });
    t.Step("active layer", [&] { t.Note("active layer name", first()->ActiveLayer()->Name()); });
    t.Step("selection shape", [&] { t.Note("selection shape", first()->SelectionShape()->Name()); });
    // red is declared outside its step so the range tour can hand it to ApplyColor and SetOutline.
    HostRef<HostColor> red;
    t.Step("colour", [&] {
        red = first()->CreateColor(0, 100, 100, 0);
        t.Note("colour", red->Name(0));
    });
    t.Step("shape tour", [&] {
        // The shape is looked up once and held for all the inner steps; after the rename step its
        // name is no longer the one read at the start.
        HostRef<HostShape> shape = first()->ActivePage()->Shapes()->Item(int16_t{1});
        t.Note("kind", shape->Kind());
        double x = 0, y = 0, w = 0, h = 0;
        shape->GetPosition(x, y);
        shape->GetSize(w, h);
        t.Note("position x", x);
        t.Note("position y", y);
        t.Note("size w", w);
        t.Note("size h", h);
        // Each inner step captures the held shape by reference, so a failure in one leaves the
        // next to run on the same shape.
        t.Step("fill", [&] { t.Note("fill colour", shape->Fill()->Color()->Name(0)); });
        t.Step("outline", [&] { shape->Outline()->SetWidth(0.0); });
        t.Step("move", [&] { shape->MoveBy(0.1, -0.1); });
        t.Step("rename", [&] {
            shape->SetName("Renamed 名");
            t.Note("renamed", shape->Name());
        });
        t.Step("select", [&] {
            shape->SetSelected(true);
            t.Note("selected after", shape->Selected());
            shape->Select();
            shape->AsRange();
        });
        t.Step("copy", [&] {
            shape->Copy();
            shape->BeforePasteAction();
        });
        t.Step("bitmap", [&] {
            // The photo is looked up by name on the page; if no such shape exists, only the bitmap
            // step fails.
            first()->ActivePage()->Shapes()->Item("Photo")->Bitmap()->Trace(4, 25, 0, 2, 0, 3, 0, -1, 0)->Finish();
        });
    });
    t.Step("shape export", [&] {
        // Unlike ExportSelection, these options come from NewExportOptions and are not enabled;
        // the range is 0 rather than 2, and hidden-line removal and welding are true.
        HostRef<HostExportOptions> exportOptions = NewExportOptions();
        // A shape reached from the first class's page is selected through the second class's
        // document, so both classes are used in one statement.
        second()->ActiveDocument()->SelectShapes(
            first()->ActivePage()->Shapes()->Item(int16_t{1}).get());
        HostRef<HostExportFilter> filter =
            second()->ActiveDocument()->Export(options.shapeExport, 1281, 0, exportOptions.get(), nullptr);
        filter->ScaleFactor(100.0);
        filter->PlotterUnits(1016);
        filter->CurveResolution(0.0001);
        filter->RemoveHiddenLines(true);
        filter->AutomaticWeld(true);
        filter->Finish();
    });
    t.Step("range tour", [&] {
        // This Copy is outside any inner step, so if it fails none of the range steps below run.
        first()->SelectionRange()->Copy();
        t.Step("prepare", [&] { first()->SelectionRange()->PrepareTrace(); });
        t.Step("mark action", [&] { first()->SelectionRange()->MarkAction(); });
        t.Step("after paste", [&] { first()->SelectionRange()->AfterPasteAction(); });
        t.Step("apply colour", [&] { first()->SelectionRange()->ApplyColor(red.get()); });
        t.Step("outline", [&] {
            // The two calls differ in width (0.2, then -1.0) and in the colour argument (none,
            // then red); every other argument is the same.
            first()->SelectionRange()->SetOutline(0.2, nullptr, nullptr, nullptr, nullptr, -2, -2, -1, -1,
                                                  -9999.0, 0, -1.0, 0, 0, 0, 0);
            first()->SelectionRange()->SetOutline(-1.0, nullptr, red.get(), nullptr, nullptr, -2, -2, -1,
                                                  -1, -9999.0, 0, -1.0, 0, 0, 0, 0);
        });
        t.Step("after cleanup", [&] { first()->SelectionRange()->AfterCleanupAction(); });
        t.Step("combine", [&] { t.Note("combined", first()->SelectionShape()->Combine()->Name()); });
    });
    t.Step("layer tour", [&] {
        // The layer is created through the second class, while the curve is made by the first
        // class for the second class's document.
        HostRef<HostLayer> layer = second()->ActivePage()->CreateLayer("ProofLayer");
        layer->Activate();
        HostRef<HostCurve> curve = first()->CreateCurve(second()->ActiveDocument().get());
        HostRef<HostSubPath> path = curve->CreateSubPath(0.0, 0.0);
        // The subpath runs from (0, 0) to (10, 0) and on to (10, 5.5), two line segments.
        path->AppendLine(10.0, 0.0, 0);
        path->AppendLine(10.0, 5.5, 0);
        HostRef<HostShape> shape = layer->CreateCurveShape(curve.get());
        t.Note("curve shape", shape->Name());
        t.Step("paste", [&] { second()->ActiveLayer()->Paste(); });
        t.Step("test shape", [&] {
            second()->ActiveLayer()->CreateTestShape(-118.1882, 14.9605, 3.5905, -2.6929, 90.0, 90.0, 0);
        });
        // Both counts are read outside any inner step, so a failure here ends the tour before the
        // three deletes.
        t.Note("page shapes", second()->ActivePage()->Shapes()->Count());
        t.Note("all", second()->ActivePage()->Shapes()->All()->Count());
        // The deletes run shape first, then everything on the active layer, then the created
        // layer, each noted separately if it fails.
        t.Step("delete shape", [&] { shape->Delete(); });
        t.Step("delete range", [&] { second()->ActiveLayer()->Shapes()->All()->Delete(); });
        t.Step("delete layer", [&] { layer->Delete(); });
    });
    // The transcript holds only what was read back or caught; the operation log is kept by the
    // host.
    return t.Lines();
}

}  // namespace vantrel
