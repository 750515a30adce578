// The stand-in host's document model: look-ups, walks, faults, export and the
// effects the further workflows rely on.
#include <gtest/gtest.h>

#include "host/HostSession.h"
#include "tests/support/Harness.h"

namespace vantrel {
namespace {

using nlohmann::json;
using testing::Harness;

// Three layers; "MarkLayer" holds the mark frame, two shapes are selected.
const char* const kPage = R"({
  "layers": [
    { "name": "Layer 1", "output": true, "shapes": [
        { "name": "Curve1", "selected": true, "box": [0, 0, 25.0124, 10] },
        { "name": "Logo", "kind": 5, "box": [30, 0, 40, 10] } ] },
    { "name": "MarkLayer", "output": false, "shapes": [
        { "name": "MarkLine", "box": [-5, -5, 50, 20] } ] },
    { "name": "Cut", "shapes": [
        { "name": "TMark", "selected": true,
          "paths": [[[10, 20], [12.5, 20]], [[0, 0], [1, 1], [2, 0]]] } ] } ]
})";

// Turns a key into a trace label so that a failing case names the key pair it used. A name is
// quoted and a position is printed as a number, so "MarkLayer" gives "\"MarkLayer\"" and
// int16_t{1} gives "1".
std::string Describe(const HostItemKey& key) {
    if (auto* name = std::get_if<std::string>(&key)) return "\"" + *name + "\"";
    return std::to_string(std::get<int16_t>(key));
}

// Keys are matched by exact, case-sensitive name or by 1-based position. Position 1 of the layers
// is "Layer 1", so {1, "Logo"} finds Logo. MarkLayer holds one shape, so position 2 there fails.
TEST(Standin, LookUpsByExactNameOrFirstPosition) {
    Harness h(kPage);
    struct Case {
        HostItemKey layer;
        HostItemKey shape;
        // A null expected name turns the case into a check that the chain throws HostError.
        const char* found;  // nullptr: the look-up fails
    };
    const Case cases[] = {
        {std::string("MarkLayer"), std::string("MarkLine"), "MarkLine"},
        {std::string("Layer 1"), int16_t{1}, "Curve1"},
        {int16_t{1}, std::string("Logo"), "Logo"},
        {std::string("marklayer"), std::string("MarkLine"), nullptr},  // case matters
        {std::string("MarkLayer"), std::string("Markline"), nullptr},
        {std::string("Nowhere"), int16_t{1}, nullptr},
        {std::string("MarkLayer"), int16_t{2}, nullptr},
    };
    // Each case starts from FirstApp again, so a throw in one case leaves nothing half-built for
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.layer) + " / " + Describe(c.shape));
        if (c.found) {
            EXPECT_EQ(FirstApp()->ActivePage()->Layers()->Item(c.layer)->Shapes()->Item(c.shape)->Name(),
                      c.found);
        } else {
            // When the layer look-up throws, Shapes() and the shape look-up never run. Every case,
            // failing or not, still makes exactly one HostLayers.Item call, which the log check
            // below counts on.
            EXPECT_THROW(FirstApp()->ActivePage()->Layers()->Item(c.layer)->Shapes()->Item(c.shape),
                         HostError);
        }
    }
    // A look-up logs its key with its type: a string, or the 16-bit position.
    json lookups = json::array();
    // Only the layer look-ups are kept. That gives seven entries in case order, whichever level
    // later failed.
    for (const auto& entry : h.Log())
        if (entry["op"] == "HostLayers.Item") lookups.push_back(entry["args"][0]);
    // The position key is logged as the JSON integer 1, not as the string "1", which is how its
    // type can be told apart in the log.
    EXPECT_EQ(lookups.dump(),
              R"(["MarkLayer","Layer 1",1,"marklayer","MarkLayer","Nowhere","MarkLayer"])");
}

// Calls Next until it returns an empty HostRef, which tests false, and gathers the names in the
// order the host yields them.
template <class T>
std::vector<std::string> Walk(HostEnum<T>& walk) {
    std::vector<std::string> names;
    while (HostRef<T> item = walk.Next()) names.push_back(item->Name());
    return names;
}

// Layers come in document order. The page's shapes come flattened, layer by layer, and include
// MarkLine from a layer whose output is off. The selection holds only the shapes flagged selected,
// in the same page order.
TEST(Standin, WalksVisitInTheHostsOrder) {
    Harness h(kPage);
    auto layers = FirstApp()->ActivePage()->Layers()->NewEnum();
    EXPECT_EQ(Walk(*layers), (std::vector<std::string>{"Layer 1", "MarkLayer", "Cut"}));
    auto page = FirstApp()->ActivePage()->Shapes()->NewEnum();
    EXPECT_EQ(Walk(*page), (std::vector<std::string>{"Curve1", "Logo", "MarkLine", "TMark"}));
    auto selection = FirstApp()->SelectionRange()->NewEnum();
    EXPECT_EQ(Walk(*selection), (std::vector<std::string>{"Curve1", "TMark"}));

    std::vector<std::string> ops = h.Ops();
    // The first entry is left out. The next eleven cover the layer walk: three Next/Name pairs, a
    // fourth Next that ends the walk, then the ActivePage call of the following chain. FirstApp
    // adds no entry of its own there.
    std::vector<std::string> firstWalk(ops.begin() + 1, ops.begin() + 12);
    EXPECT_EQ(firstWalk, (std::vector<std::string>{
                             "HostApplication.ActivePage", "HostPage.Layers",
                             "HostLayers._NewEnum", "IEnumVARIANT.Next", "HostLayer.Name",
                             "IEnumVARIANT.Next", "HostLayer.Name", "IEnumVARIANT.Next",
                             "HostLayer.Name", "IEnumVARIANT.Next", "HostApplication.ActivePage"}));
    // Index 10 is that fourth Next. It is logged with a null result, which is how the end of a
    // walk shows in the log.
    EXPECT_EQ(h.Log()[10].dump(), R"({"op":"IEnumVARIANT.Next","result":null})");
}

TEST(Standin, AWalkSeesTheCollectionAsItWasAndAnEarlyExitReleasesIt) {
    Harness h(kPage);
    {
        // The enumerator takes the page's four shapes as they were when it was made.
        auto walk = FirstApp()->ActivePage()->Shapes()->NewEnum();
        HostRef<HostShape> first = walk->Next();
        // Curve1 is removed from the document, yet the second Next still yields Logo, the second
        // shape of the taken list.
        first->Delete();  // deleting during the walk does not disturb it
        EXPECT_EQ(walk->Next()->Name(), "Logo");
        // While the walk and the deleted shape are held there is more than one live object. Once
        // both leave the scope the count goes back to one.
        EXPECT_GT(h.host().LiveObjectCount(), 1);
    }
    EXPECT_EQ(h.host().LiveObjectCount(), 1);
    // The deletion did take effect: four shapes less Curve1 leaves three.
    EXPECT_EQ(FirstApp()->ActivePage()->Shapes()->Count(), 3);
}

// Without "nth", every call of the op fails. With it, only that 1-based call fails. A given "hr"
// replaces the default kFail. A fault on another op leaves HostShapeRange.Count alone.
TEST(Standin, FaultsHitTheNthCallOrEveryCall) {
    struct Case {
        const char* fail;
        // One entry per Count call in order. The call counter runs across the calls of one
        // harness.
        std::vector<bool> fails;  // per call of HostShapeRange.Count
        // The HRESULT the caught HostError must carry; it is unused when no call is expected to
        // fail.
        int32_t hr;
    };
    const Case cases[] = {
        {R"({"op": "HostShapeRange.Count", "nth": 2})", {false, true, false}, hresult::kFail},
        {R"({"op": "HostShapeRange.Count"})", {true, true, true}, hresult::kFail},
        {R"({"op": "HostShapeRange.Count", "nth": 1, "hr": -2147024809})", {true, false, false},
         hresult::kInvalidArg},
        {R"({"op": "HostShapes.Count"})", {false, false, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        // A fresh harness per case starts the call counting from one again.
        Harness h(std::string(R"({"layers": [], "fail": [)") + c.fail + "]}");
        for (bool expectFailure : c.fails) {
            try {
                // SelectionRange itself never fails here. Only Count does, so e.call names Count.
                FirstApp()->SelectionRange()->Count();
                EXPECT_FALSE(expectFailure);
            } catch (const HostError& e) {
                EXPECT_TRUE(expectFailure);
                EXPECT_EQ(e.hr, c.hr);
                EXPECT_EQ(e.call, "HostShapeRange.Count");
            }
        }
    }
}

TEST(Standin, AFailingCallEndsTheChainThere) {
    Harness h(std::string(R"({"layers": [{"name": "L"}],
                              "fail": [{"op": "HostPage.Layers"}]})"));
    // HostPage.Layers throws, so Item and SetOutputFlag never run.
    EXPECT_THROW(FirstApp()->ActivePage()->Layers()->Item("L")->SetOutputFlag(false), HostError);
    // The failing call is the last one logged, with its HRESULT.
    EXPECT_EQ(h.Ops().back(), "HostPage.Layers");
    EXPECT_EQ(h.Log().back()["hr"], hresult::kFail);
    // The layer gave no "output" key, so it defaults to on. It stays on because the setter never
    // ran.
    EXPECT_TRUE(h.Document()["layers"][0]["output"].get<bool>());
}

TEST(Standin, EmptySelectionCountsZeroAndHasAZeroBox) {
    Harness h(R"({"layers": [{"name": "L", "shapes": [{"name": "a", "box": [1, 2, 3, 4]}]}]})");
    EXPECT_EQ(FirstApp()->SelectionRange()->Count(), 0);
    // The union box of no shapes is all zeros rather than an error.
    EXPECT_EQ(FirstApp()->SelectionRange()->Shapes()->All()->RightX(), 0.0);
}

// Curve1's box spans x 0 to 25.0124 and y 0 to 10. TMark has no box, only paths, which span x 0 to
// 12.5 and y 0 to 20. Their union is left 0, bottom 0, right 25.0124, top 20.
TEST(Standin, SelectionEdgesAreTheUnionOfTheSelectedShapes) {
    Harness h(kPage);
    HostRef<HostShapeRange> all = FirstApp()->SelectionRange()->Shapes()->All();
    EXPECT_EQ(all->LeftX(), 0.0);
    EXPECT_EQ(all->BottomY(), 0.0);
    EXPECT_EQ(all->RightX(), 25.0124);
    EXPECT_EQ(all->TopY(), 20.0);
    // Reals keep their shortest exact spelling in the log.
    EXPECT_EQ(h.Log()[6].dump(), R"({"op":"HostShapeRange.RightX","result":25.0124})");
}

// --- Export -------------------------------------------------------------------------

struct ExportSettings {
    // The only filter id the host accepts. 1282 is refused at Export.
    int32_t filter = 1281;
    // 2 sends the selected shapes of layers whose output is on. 0 sends only a shape handed over
    // through SelectShapes, or nothing at all.
    int32_t range = 2;
    // A percentage: 50 halves every coordinate.
    double scale = 100.0;
    // Plotter units per inch. At 1016, 10 mm becomes 10 / 25.4 × 1016 = 400. At 508 it becomes
    // 200.
    int16_t units = 1016;
    const char* handOver = nullptr;  // a shape of "Layer 1" handed over first
};

// Makes the export calls in the order a workflow makes them. The hand-over must come before
// Document.Export, and nothing is written until Finish.
void Export(const ExportSettings& s, const std::string& path) {
    HostRef<HostExportOptions> options = FirstApp()->ExportOptions();
    options->EnableOption(true);
    if (s.handOver)
        FirstApp()->ActiveDocument()->SelectShapes(
            FirstApp()->ActivePage()->Layers()->Item("Layer 1")->Shapes()->Item(s.handOver).get());
    HostRef<HostExportFilter> filter =
        FirstApp()->ActiveDocument()->Export(path, s.filter, s.range, options.get(), nullptr);
    filter->ScaleFactor(s.scale);
    filter->PlotterUnits(s.units);
    filter->CurveResolution(0.0001);
    filter->RemoveHiddenLines(false);
    filter->AutomaticWeld(false);
    // Finish is the call that writes the file.
    filter->Finish();
}

// Curve1's 25.0124 × 10 mm box becomes a closed rectangle of 1000 × 400 units. Halving the scale
// or the units per inch both give 500 × 200.
TEST(StandinExport, WritesHpglOfWhatTheRangeAndOutputFlagsLetThrough) {
    struct Case {
        const char* what;
        const char* document;
        ExportSettings settings;
        const char* hpgl;
    };
    const char* oneBox = R"({"layers": [{"name": "Layer 1", "shapes": [
        {"name": "Curve1", "selected": true, "box": [0, 0, 25.0124, 10]}]}]})";
    // In kPage, TMark's two paths follow Curve1. 10 mm → 400, 12.5 mm → 500 and 1 mm → 40 give
    // PU400,800;PD500,800 and PU0,0;PD40,40,80,0. The Cut layer has no "output" key, so its
    // default of on lets TMark through.
    const Case cases[] = {
        {"the selection", oneBox, {}, "IN;PU0,0;PD1000,0,1000,400,0,400,0,0;"},
        {"half scale", oneBox, {1281, 2, 50.0, 1016, nullptr}, "IN;PU0,0;PD500,0,500,200,0,200,0,0;"},
        {"508 units per inch", oneBox, {1281, 2, 100.0, 508, nullptr},
         "IN;PU0,0;PD500,0,500,200,0,200,0,0;"},
        // Layer 1's bitmap is not a vector; MarkLayer's frame is not selected.
        {"selected shapes of output layers", kPage, {},
         "IN;PU0,0;PD1000,0,1000,400,0,400,0,0;PU400,800;PD500,800;PU0,0;PD40,40,80,0;"},
        {"the handed-over shape", kPage, {1281, 0, 100.0, 1016, "Curve1"},
         "IN;PU0,0;PD1000,0,1000,400,0,400,0,0;"},
        {"range 0 without a shape", kPage, {1281, 0, 100.0, 1016, nullptr}, "IN;"},
        {"an output flag off", R"({"layers": [{"name": "Layer 1", "output": false, "shapes": [
            {"name": "Curve1", "selected": true, "box": [0, 0, 1, 1]}]}]})", {}, "IN;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(c.document);
        // A host-side Windows path. The harness maps it onto its own folder for ReadFile.
        const std::string path = "C:\\Temp\\job.plt";
        Export(c.settings, path);
        // "IN;" alone is the file when no shape gets through.
        EXPECT_EQ(h.ReadFile(path), c.hpgl);
    }
}

// A file already at the path keeps its old content through all the setters and is replaced only at
// Finish.
TEST(StandinExport, LogsTheCallsAndWritesTheFileOnlyAtFinish) {
    Harness h;
    const std::string path = "C:\\Temp\\VantrelCDR-CUT-8.4.1\\VantrelPro1.tmp";
    h.WriteFile(path, "old");
    // Options made without the application and never enabled still produce the same HPGL as in the
    // cases above.
    HostRef<HostExportOptions> options = NewExportOptions();
    HostRef<HostExportFilter> filter =
        FirstApp()->ActiveDocument()->Export(path, 1281, 2, options.get(), nullptr);
    filter->ScaleFactor(100.0);
    filter->PlotterUnits(1016);
    filter->CurveResolution(0.0001);
    filter->RemoveHiddenLines(false);
    filter->AutomaticWeld(false);
    EXPECT_EQ(h.ReadFile(path), "old");
    filter->Finish();
    EXPECT_EQ(h.ReadFile(path), "IN;PU0,0;PD1000,0,1000,400,0,400,0,0;");

    json log = h.Log();
    std::string calls;
    // The first two entries are skipped. From ActiveDocument on, the log shows each call with its
    // arguments in order.
    for (size_t i = 2; i < log.size(); ++i) calls += log[i].dump() + "\n";
    // Keys are dumped in sorted order. Reals keep a decimal point (100.0), integers do not (1016).
    // The options object is logged by its type name and the null argument as null. Only the
    // ActiveDocument entry carries the application class it started from.
    EXPECT_EQ(calls,
              R"({"app":"{7A000001-8012-4257-B144-A4FA512BA689}","op":"HostApplication.ActiveDocument"}
{"args":["C:\\Temp\\VantrelCDR-CUT-8.4.1\\VantrelPro1.tmp",1281,2,"HostExportOptions",null],"op":"HostDocument.Export"}
{"args":[100.0],"op":"HostExportFilter.ScaleFactor"}
{"args":[1016],"op":"HostExportFilter.PlotterUnits"}
{"args":[0.0001],"op":"HostExportFilter.CurveResolution"}
{"args":[false],"op":"HostExportFilter.RemoveHiddenLines"}
{"args":[false],"op":"HostExportFilter.AutomaticWeld"}
{"op":"HostExportFilter.Finish"}
)");
}

TEST(StandinExport, AFixtureIsWrittenByteForByte) {
    Harness h;
    // The length is given explicitly because the bytes contain a NUL. Counting "IN;SP1;" (7), CR
    // LF (9), "PU0,0;" (15), NUL, 0xff and ";" gives 18.
    const std::string bytes("IN;SP1;\r\nPU0,0;\0\xff;", 18);
    h.WriteHostFile("fixtures/MS-fixture.plt", bytes);
    // The fixture is read when the document is loaded, relative to its folder.
    std::shared_ptr<StandinHost> host = ParseStandinDocument(
        R"({"layers": [], "exportFixture": "fixtures/MS-fixture.plt"})", h.root());
    // From here on, FirstApp reaches this host in place of the one the harness started with.
    InstallStandin(host, h.build());
    Export({}, "C:\\Temp\\MS.plt");
    // With a fixture named, Finish writes its bytes as they are, CR, LF, NUL and 0xff included, in
    // place of the generated HPGL.
    EXPECT_EQ(h.ReadFile("C:\\Temp\\MS.plt"), bytes);
}

TEST(StandinExport, RefusesAnotherFilterAndAFailingWrite) {
    Harness h;
    ExportSettings otherFilter;
    otherFilter.filter = 1282;
    // The throw comes from Document.Export itself, so no setter or Finish runs and no file is
    // created.
    EXPECT_THROW(Export(otherFilter, "C:\\Temp\\a.plt"), HostError);
    EXPECT_EQ(h.Ops().back(), "HostDocument.Export");
    EXPECT_FALSE(h.Exists("C:\\Temp\\a.plt"));

    // A writer that throws makes Finish fail. The runtime_error reaches the caller as a HostError
    // that names Finish.
    h.host().SetFileWriter([](const std::string&, const std::string&) {
        throw std::runtime_error("disk full");
    });
    try {
        Export({}, "C:\\Temp\\b.plt");
        // Reached only when Export returned normally.
        FAIL() << "Finish must fail";
    } catch (const HostError& e) {
        EXPECT_EQ(e.call, "HostExportFilter.Finish");
    }
}

// --- The further workflows' operations ---------------------------------------------

TEST(StandinWorkflows, ANewCurveShapeOnANewLayer) {
    Harness h(kPage);
    // The new layer is appended, so it becomes layers[3].
    HostRef<HostLayer> layer = FirstApp()->ActivePage()->CreateLayer("MarkLayer2");
    // Activating makes it the layer ActiveLayer returns below, where the curve shape is created.
    layer->Activate();
    HostRef<HostCurve> curve = FirstApp()->CreateCurve(FirstApp()->ActiveDocument().get());
    // The sub-path starts at (0, 0). The two lines take it to (10, 0) and then to (10, -5).
    HostRef<HostSubPath> path = curve->CreateSubPath(0, 0);
    path->AppendLine(10, 0, 0);
    path->AppendLine(10, -5, 0);
    HostRef<HostShape> shape = FirstApp()->ActiveLayer()->CreateCurveShape(curve.get());
    shape->SetName("MarkLine");
    shape->Outline()->SetWidth(0.0);

    double x = 0, y = 0, w = 0, ht = 0;
    // The box is [0, -5, 10, 0]. GetPosition gives its left and top, (0, 0), and GetSize gives 10
    // by 5.
    shape->GetPosition(x, y);
    shape->GetSize(w, ht);
    EXPECT_EQ(std::vector<double>({x, y, w, ht}), std::vector<double>({0, 0, 10, 5}));
    // A new layer defaults to output on. A created shape gets kind 3, an empty fill and selected
    // false, and keeps the width it was given.
    EXPECT_EQ(h.Document()["layers"][3].dump(),
              R"({"name":"MarkLayer2","output":true,"shapes":[{"box":[0.0,-5.0,10.0,0.0],)"
              R"("fill":"","kind":3,"name":"MarkLine","outlineWidth":0.0,)"
              R"("paths":[[[0.0,0.0],[10.0,0.0],[10.0,-5.0]]],"selected":false}]})");
}

TEST(StandinWorkflows, CopyPasteCombineAndDelete) {
    Harness h(kPage);
    // Copies the selection, Curve1 and TMark.
    FirstApp()->SelectionRange()->Copy();
    FirstApp()->ActivePage()->Layers()->Item("MarkLayer")->Activate();
    // Pasting puts the copies on MarkLayer, the layer activated just before.
    FirstApp()->ActiveLayer()->Paste();
    // The pasted copies are the selection now.
    EXPECT_EQ(Walk(*FirstApp()->SelectionRange()->NewEnum()),
              (std::vector<std::string>{"Curve1", "TMark"}));
    // MarkLine plus the two pasted copies.
    EXPECT_EQ(FirstApp()->ActivePage()->Layers()->Item("MarkLayer")->Shapes()->Count(), 3);

    HostRef<HostShapeRange> held = FirstApp()->SelectionRange();
    // The two selected copies become one shape that keeps the first one's name.
    HostRef<HostShape> combined = FirstApp()->SelectionShape()->Combine();
    // The range was taken before Combine and shrinks from 2 to 1.
    EXPECT_EQ(held->Count(), 1);  // a held range loses the shapes combined away
    EXPECT_EQ(combined->Name(), "Curve1");
    EXPECT_EQ(FirstApp()->ActivePage()->Layers()->Item("MarkLayer")->Shapes()->Count(), 2);
    // The pasted copies went in front of the layer's own shape.
    EXPECT_EQ(h.Document()["layers"][1]["shapes"][0]["paths"].size(), 3u);
    // Position 1 is the front shape, shapes[0] in the document.
    EXPECT_EQ(FirstApp()->ActivePage()->Layers()->Item("MarkLayer")->Shapes()->Item(int16_t{1})->Name(), "Curve1");

    FirstApp()->ActivePage()->Layers()->Item("Cut")->Delete();
    EXPECT_THROW(FirstApp()->ActivePage()->Layers()->Item("Cut"), HostError);
    // Deleting Cut removes TMark with it: Layer 1's two shapes plus MarkLayer's two leave four.
    EXPECT_EQ(FirstApp()->ActivePage()->Shapes()->Count(), 4);
}

TEST(StandinWorkflows, TracingABitmapSelectsTheTracedCurve) {
    Harness h(kPage);
    HostRef<HostShape> logo = FirstApp()->ActivePage()->Layers()->Item("Layer 1")->Shapes()->Item("Logo");
    EXPECT_EQ(logo->Kind(), 5);
    // No active shape is given in kPage, so the active shape is the selected Curve1. Asking a
    // non-bitmap for its bitmap throws.
    EXPECT_THROW(FirstApp()->ActiveShape()->Bitmap(), HostError);  // Curve1 is no bitmap
    // Finish of the trace leaves the traced curve as the only selected shape, at the bitmap's left
    // edge.
    logo->Bitmap()->Trace(4, 25, 0, 2, 0, 3, 0, -1, 0)->Finish();
    HostRef<HostShapeRange> traced = FirstApp()->SelectionRange();
    EXPECT_EQ(traced->Count(), 1);
    EXPECT_EQ(traced->LeftX(), 30.0);

    // The host names the colour made from these four values "Red". The document and the log below
    // show that name.
    traced->SetOutline(-1.0, nullptr, FirstApp()->CreateColor(0, 100, 100, 0).get(), nullptr,
                       nullptr, -2, -2, -1, -1, -9999.0, 0, -1.0, 0, 0, 0, 0);
    // The traced curve lies in front of the bitmap: item 1 of its layer.
    json shape = h.Document()["layers"][0]["shapes"][0];
    EXPECT_EQ(shape["outlineColor"], "Red");
    EXPECT_EQ(shape["outlineWidth"], -1.0);
    // The colour object is logged as its type and name. Null pointers are logged as null.
    EXPECT_EQ(h.Log().back()["args"].dump(),
              R"([-1.0,null,"HostColor Red",null,null,-2,-2,-1,-1,-9999.0,0,-1.0,0,0,0,0])");
    EXPECT_EQ(FirstApp()->ActivePage()->Layers()->Item("Layer 1")->Shapes()->Item(int16_t{1})->LeftX(), 30.0);
}

TEST(StandinWorkflows, FillColourNamesAndMoves) {
    Harness h(R"({"layers": [{"name": "L", "shapes": [
        {"name": "w", "box": [0, 0, 1, 1], "fill": "白"},
        {"name": "MarkLine1", "box": [0, 0, 1, 1]}]}]})");
    HostRef<HostShapes> shapes = FirstApp()->ActivePage()->Shapes();
    // The fill name comes back as stored in the document, non-ASCII UTF-8 included.
    EXPECT_EQ(shapes->Item("w")->Fill()->Color()->Name(0), "白");
    // MoveBy shifts all four box edges: [0, 0, 1, 1] becomes [0.1, -0.1, 1.1, 0.9].
    shapes->Item("MarkLine1")->MoveBy(0.1, -0.1);
    EXPECT_EQ(h.Document()["layers"][0]["shapes"][1]["box"].dump(), "[0.1,-0.1,1.1,0.9]");
}

// --- Documents ------------------------------------------------------------------------

TEST(StandinDocument, BadDocumentsAreRefusedWithAClearMessage) {
    struct Case {
        const char* text;
        const char* message;  // part of the error message
    };
    const Case cases[] = {
        {"{\n  \"layers\": [\n    { \"name\": \"L\" \n  ]\n}", "line 4"},
        {R"({"fail": [{"op": "HostShapeRange.Bottom"}]})", "unknown operation \"HostShapeRange.Bottom\""},
        {R"({"exportFixture": "missing.plt"})", "missing.plt"},
        {R"({"layers": [{"name": "L", "shapes": [{"name": "s", "box": [0, 0, 1]}]}]})",
         "layers[0].shapes[0].box"},
        {R"({"layers": [{"name": "L", "shapes": [{"name": "s"}]}]})", "needs a \"box\""},
        {R"({"activeLayer": "Nope"})", "no layer named \"Nope\""},
        {R"({"layer": []})", "unknown key \"layer\""},
        {R"({"fail": [{"op": "HostShapes.Count", "nth": 0}]})", "fail[0].nth"},
        {R"({"delayMs": "slow"})", "delayMs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // The folder is used only to resolve an export fixture. It does not exist, so a named
            // fixture cannot be found.
            ParseStandinDocument(c.text, "/nonexistent");
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const StandinDocumentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(StandinDocument, LoadingAFileThatDoesNotExistNamesIt) {
    try {
        // The error text must contain the full path that was asked for.
        LoadStandinDocument("/nonexistent/doc.json");
        FAIL() << "loaded";
    } catch (const StandinDocumentError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/doc.json"), std::string::npos);
    }
}

TEST(StandinDocument, DefaultsOfAShape) {
    Harness h(R"({"layers": [{"name": "L", "shapes": [{"box": [1, 2, 3, 4]}]}]})");
    // A shape given only a box gets an empty name and fill, kind 3, selected false, and one closed
    // path through the box corners (1,2), (3,2), (3,4), (1,4), (1,2).
    EXPECT_EQ(h.Document()["layers"][0]["shapes"][0].dump(),
              R"({"box":[1.0,2.0,3.0,4.0],"fill":"","kind":3,"name":"",)"
              R"("paths":[[[1.0,2.0],[3.0,2.0],[3.0,4.0],[1.0,4.0],[1.0,2.0]]],"selected":false})");
    // Without "activeLayer", the first layer is active.
    EXPECT_EQ(h.Document()["activeLayer"], "L");
    EXPECT_TRUE(h.Document()["activeShape"].is_null());  // nothing selected
}

}  // namespace
}  // namespace vantrel
