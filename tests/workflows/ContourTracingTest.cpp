// Contour tracing through the stand-in host: the rebuilt "TraceLayer", the
// outlined and named copies, the join, and the clean-up after a bitmap trace.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/ContourTracing.h"
#include "settings/ModuleIni.h"
#include "tests/workflows/WorkflowLog.h"

namespace vantrel::testing {
namespace {

using nlohmann::json;

// One selected vector shape "Art" on "Layer 1", an earlier "TraceLine" on
// "Layer 2", and the layers a run must remove: two "TraceLayer", one
// "MarkLayer".
json VectorPage() {
    return json::parse(R"({
      "layers": [
        { "name": "TraceLayer", "shapes": [ { "name": "OldTrace", "box": [0, 0, 1, 1] } ] },
        { "name": "Layer 1", "shapes": [ { "name": "Art", "selected": true, "box": [0, 0, 5, 5] } ] },
        { "name": "Layer 2", "shapes": [ { "name": "TraceLine", "box": [7, 7, 9, 9] } ] },
        { "name": "MarkLayer", "shapes": [ { "name": "MarkLine", "box": [-10, -10, 20, 20] } ] },
        { "name": "TraceLayer" }
      ],
      "activeLayer": "Layer 1",
      "activeShape": "Art"
    })");
}

// One selected bitmap "Photo" on "Layer 1", and white-ish shapes elsewhere.
json BitmapPage() {
    return json::parse(R"({
      "layers": [
        { "name": "Layer 1", "shapes": [ { "name": "Photo", "kind": 5, "selected": true, "box": [0, 0, 5, 5] } ] },
        { "name": "Layer 2", "shapes": [
            { "name": "W1", "fill": "White", "box": [0, 0, 1, 1] },
            { "name": "W2", "fill": "白", "box": [0, 0, 1, 1] },
            { "name": "W3", "fill": "white", "box": [0, 0, 1, 1] },
            { "name": "W4", "fill": "White ", "box": [0, 0, 1, 1] },
            { "name": "B1", "fill": "Blue", "box": [0, 0, 1, 1] } ] }
      ],
      "activeLayer": "Layer 1",
      "activeShape": "Photo"
    })");
}

const json kOutlineTail = {-2, -2, -1, -1, -9999.0, 0, -1.0, 0, 0, 0, 0};

json OutlineArgs(double width, const json& color) {
    json args = {width, nullptr, color, nullptr, nullptr};
    for (const auto& v : kOutlineTail) args.push_back(v);
    return args;
}

TEST(Trace0, NothingSelectedAsksForASelectionAndClosesTheWindow) {
    json page = VectorPage();
    page["layers"][1]["shapes"][0]["selected"] = false;
    Harness h(page.dump());
    h.Load();

    Trace0();

    ASSERT_EQ(h.platform().messages.size(), 1u);
    EXPECT_EQ(h.platform().messages[0].text, MessageText(3));
    EXPECT_EQ(h.platform().messages[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(h.view().unloaded);
    EXPECT_EQ(HostCalls(h), (std::vector<std::string>{"HostApplication.SelectionRange", "HostShapeRange.Count"}));
    EXPECT_EQ(LayerNames(h.Document()), LayerNames(page));
}

TEST(Trace0, CopiesAVectorShapeOntoANewTraceLayerAndJoinsEveryTraceLine) {
    Harness h(VectorPage().dump());
    h.Load();

    Trace0();

    const json doc = h.Document();
    EXPECT_EQ(LayerNames(doc), (std::vector<std::string>{"Layer 1", "Layer 2", "TraceLayer"}));
    EXPECT_EQ(ShapeNames(LayerNamed(doc, "Layer 1")), (std::vector<std::string>{"Art"}));
    EXPECT_EQ(ArgsOf(h, "HostPage.CreateLayer"), (std::vector<json>{{"TraceLayer"}}));
    EXPECT_EQ(ArgsOf(h, "HostApplication.CreateColor"), (std::vector<json>{{0, 100, 100, 0}}));
    EXPECT_EQ(ArgsOf(h, "HostShapeRange.SetOutline"),
              (std::vector<json>{OutlineArgs(0.2, nullptr), OutlineArgs(-1.0, "HostColor Red")}));
    EXPECT_EQ(ArgsOf(h, "HostShape.SetName"), (std::vector<json>{{"TraceLine"}}));
    // The copy and the earlier "TraceLine" end as one shape: the join keeps
    // the first in page order and takes in the other's path.
    std::vector<json> traceLines;
    for (const auto& layer : doc["layers"])
        for (const auto& shape : layer["shapes"])
            if (shape["name"] == "TraceLine") traceLines.push_back(shape);
    ASSERT_EQ(traceLines.size(), 1u);
    EXPECT_EQ(traceLines[0]["paths"].size(), 2u);
    EXPECT_EQ(traceLines[0]["box"], (json({0, 0, 9, 9})));
    EXPECT_EQ(doc["measuring"]["codeB"], 3);
    // Comt's last step finds no "MarkLayer" any more and changes nothing.
    const std::vector<json> items = Entries(h, "HostLayers.Item");
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back()["args"], (json{"MarkLayer"}));
    EXPECT_TRUE(items.back().contains("hr"));
    EXPECT_TRUE(h.platform().messages.empty());
    EXPECT_FALSE(h.view().unloaded);
}

TEST(Trace0, TracesABitmapAndDeletesWhiteFilledShapesOfThePage) {
    Harness h(BitmapPage().dump());
    h.Load();

    Trace0();

    EXPECT_EQ(ArgsOf(h, "HostBitmap.Trace"), (std::vector<json>{{4, 25, 0, 2, 0, 3, 0, -1, 0}}));
    EXPECT_EQ(Entries(h, "HostTrace.Finish").size(), 1u);
    EXPECT_TRUE(Entries(h, "HostShape.BeforePasteAction").empty());
    // Only the exact names go, in either language.
    EXPECT_EQ(ShapeNames(LayerNamed(h.Document(), "Layer 2")), (std::vector<std::string>{"W3", "W4", "B1"}));
    // The user's bitmap stays; the trace result, copied onto the trace
    // layer, is gone from the bitmap's layer.
    EXPECT_EQ(ShapeNames(LayerNamed(h.Document(), "Layer 1")), std::vector<std::string>{"Photo"});
    EXPECT_EQ(ShapeNames(LayerNamed(h.Document(), "TraceLayer")), std::vector<std::string>{"TraceLine"});
    // Each page shape's fill name is read once per comparison: the bitmap,
    // its trace and the five shapes of "Layer 2".
    EXPECT_EQ(Entries(h, "HostColor.Name").size(), 2u * 7u);
    EXPECT_EQ(ArgsOf(h, "HostShape.SetName"), (std::vector<json>{{"TraceLine"}}));
    const std::vector<std::string> cleanup = {"HostShapeRange.AfterCleanupAction",
                                              "HostApplication.SelectionShape", "HostShape.Combine"};
    const std::vector<std::string> ops = HostCalls(h);
    EXPECT_NE(std::search(ops.begin(), ops.end(), cleanup.begin(), cleanup.end()), ops.end());
}

TEST(Trace0, ATraceThatLeavesNoResultDeletesNoneOfTheUsersShapes) {
    // "Front" lies in front of the bitmap on its layer and is not selected:
    // with no trace result it is what the tracing steps find first there.
    json page = BitmapPage();
    page["layers"][0]["shapes"].insert(page["layers"][0]["shapes"].begin(),
                                       json::parse(R"({"name": "Front", "box": [1, 1, 2, 2]})"));
    for (const char* failing : {"HostTrace.Finish", "HostBitmap.Trace"}) {
        SCOPED_TRACE(failing);
        page["fail"] = json::array({{{"op", failing}}});
        Harness h(page.dump());
        h.Load();

        Trace0();

        EXPECT_EQ(ShapeNames(LayerNamed(h.Document(), "Layer 1")), (std::vector<std::string>{"Front", "Photo"}));
        EXPECT_TRUE(Entries(h, "HostShapeRange.Delete").empty());
    }
}

TEST(Trace0, TwoClassBuildsReachThePastedResultThroughTheFirstClass) {
    HarnessOptions x8;
    x8.build = "X8";
    json page = VectorPage();
    Harness h(page.dump(), x8);
    h.Load();

    Trace0();

    const std::vector<std::string> expected = {
        "HostApplication.SelectionRange second",  // count
        "HostApplication.ActiveShape second",     // working layer
        "HostApplication.ActivePage second",      // layer deletions
        "HostApplication.ActivePage second",      // new "TraceLayer"
        "HostApplication.SelectionRange second",  // walk over the selection
        "HostApplication.ActivePage second",      // select on the working layer
        "HostApplication.ActiveLayer first",      // paste
        "HostApplication.SelectionRange first",   // the pasted copy
        "HostApplication.CreateColor first",
        "HostApplication.SelectionShape second",  // join
        "HostApplication.ActivePage second",      // Comt: select on "TraceLayer"
        "HostApplication.ActiveDocument second",  // preamble
        "HostApplication.ActivePage second",      // walk over the page
        "HostApplication.SelectionShape second",  // join
        "HostApplication.ActivePage second",      // "MarkLayer" flag
    };
    EXPECT_EQ(AppClassCalls(h), expected);
}

TEST(Trace0, AnUnreadableValueCountsAsATestNotMet) {
    struct Case {
        int line;
        json page;
        const char* failing;  // every call of it fails
        std::vector<std::string> layersAfter;
        std::vector<std::string> layer2After;
        bool bitmapRoad;
    };
    const Case kCases[] = {
        // An unreadable count is no empty selection: the run goes on.
        {__LINE__, VectorPage(), "HostShapeRange.Count", {"Layer 1", "Layer 2", "TraceLayer"}, {"TraceLine"}, false},
        // A layer whose name cannot be read is kept.
        {__LINE__, VectorPage(), "HostLayer.Name",
         {"TraceLayer", "Layer 1", "Layer 2", "MarkLayer", "TraceLayer", "TraceLayer"}, {}, false},
        // A bitmap whose kind cannot be read is copied like a vector shape.
        {__LINE__, BitmapPage(), "HostShape.Kind", {"Layer 1", "Layer 2", "TraceLayer"},
         {"W1", "W2", "W3", "W4", "B1"}, false},
        // A fill colour whose name cannot be read keeps its shape.
        {__LINE__, BitmapPage(), "HostColor.Name", {"Layer 1", "Layer 2", "TraceLayer"},
         {"W1", "W2", "W3", "W4", "B1"}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        json page = c.page;
        page["fail"] = json::array({{{"op", c.failing}}});
        Harness h(page.dump());
        h.Load();

        EXPECT_NO_THROW(Trace0());

        EXPECT_TRUE(h.platform().messages.empty());
        EXPECT_FALSE(h.view().unloaded);
        const json doc = h.Document();
        EXPECT_EQ(LayerNames(doc), c.layersAfter);
        EXPECT_EQ(ShapeNames(LayerNamed(doc, "Layer 2")), c.layer2After);
        EXPECT_EQ(Entries(h, "HostBitmap.Trace").size(), c.bitmapRoad ? 1u : 0u);
        EXPECT_EQ(Entries(h, "HostShape.BeforePasteAction").size(), c.bitmapRoad ? 0u : 1u);
    }
}

TEST(Comt, AnUnreadableShapeNameKeepsTheShapeOutOfTheJoin) {
    json page = VectorPage();
    page["fail"] = json::parse(R"([{"op": "HostShape.Name"}])");
    Harness h(page.dump());
    h.Load();

    Comt();

    EXPECT_TRUE(Entries(h, "HostShape.SetSelected").empty());
    EXPECT_TRUE(Entries(h, "HostShape.Selected").empty());
}

}  // namespace
}  // namespace vantrel::testing
