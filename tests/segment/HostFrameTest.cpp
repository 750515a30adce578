// DivideSegments as the contour output calls it: the job in the work folder,
// the mark frame from the host, each edge through its own chain.
#include <gtest/gtest.h>

#include "segment/DIVSegment.h"
#include "segment/Segmentation.h"
#include "tests/support/Harness.h"

namespace vantrel {
namespace {

// "MarkLine" on "MarkLayer": 0 .. 10 mm high, 400 plotter units.
const char kMarkDocument[] = R"({
  "document": true,
  "layers": [
    { "name": "Layer 1", "output": true,
      "shapes": [ { "name": "Curve1", "kind": 3, "box": [0, 0, 20, 10] } ] },
    { "name": "MarkLayer", "output": false,
      "shapes": [ { "name": "MarkLine", "kind": 3, "box": [-5, 0, 25, 10] } ] } ]
})";

// Drops the "app" field from each logged host call, so calls compare by op and args alone.
std::vector<nlohmann::json> FrameCalls(const testing::Harness& h) {
    std::vector<nlohmann::json> calls;
    for (const nlohmann::json& entry : h.Log()) {
        nlohmann::json call = entry;
        call.erase("app");
        calls.push_back(call);
    }
    return calls;
}

// The frame spans 0 to 10 mm, which is 400 plotter units, so two parts give bands of 200: the
// stroke from y 100 to 300 is cut at 200, where f1 ends with a pen-up and f2 begins with a
// pen-down.
TEST(SegmentsWithHost, FrameEdgesComeThroughTheirOwnChains) {
    testing::Harness h(kMarkDocument);
    h.Load();
    h.WriteFile(h.WorkFile("MS.plt"), "IN;PU0,100;PD0,300;PU;");
    PartCount = 2;
    DivideSegments();
    EXPECT_EQ("PU0,100;PD0,100;PD0,200;PU0,200;", h.ReadFile(h.WorkFile("f1.plt")));
    EXPECT_EQ("PU0,200;PD0,200;PD0,300;", h.ReadFile(h.WorkFile("f2.plt")));
    EXPECT_TRUE(h.platform().messages.empty());

    // Each edge is fetched through its own walk from the application down to the shape, so the
    // expected list is the chain once, ending in TopY, then again, ending in BottomY.
    std::vector<std::string> chain;
    for (const char* op : {"HostApplication.ActivePage", "HostPage.Layers", "HostLayers.Item", "HostLayer.Shapes",
                           "HostShapes.Item"})
        chain.push_back(op);
    std::vector<std::string> expected = chain;
    expected.push_back("HostShape.TopY");
    expected.insert(expected.end(), chain.begin(), chain.end());
    expected.push_back("HostShape.BottomY");
    std::vector<std::string> ops = h.Ops();
    // The application object may be created first.
    if (!ops.empty() && ops.front() == "CoCreateInstance") ops.erase(ops.begin());
    EXPECT_EQ(expected, ops);
    // Every layer and shape lookup must be by name, so a document holding other layers and shapes
    // still finds the frame.
    for (const nlohmann::json& call : FrameCalls(h)) {
        if (call["op"] == "HostLayers.Item") {
            EXPECT_EQ(nlohmann::json::array({"MarkLayer"}), call["args"]);
        }
        if (call["op"] == "HostShapes.Item") {
            EXPECT_EQ(nlohmann::json::array({"MarkLine"}), call["args"]);
        }
    }
}

// With no MarkLine the frame lookup throws after the plot is read; the earlier f1 keeps its
// content, no f2 appears and no message is shown.
TEST(SegmentsWithHost, MissingMarkLineEndsTheDivisionBeforeAnyPart) {
    testing::Harness h(R"({"document": true, "layers": [ { "name": "MarkLayer", "shapes": [] } ]})");
    h.Load();
    h.WriteFile(h.WorkFile("MS.plt"), "IN;PU1,2;PD3,4;PU;");
    h.WriteFile(h.WorkFile("f1.plt"), "earlier");
    PartCount = 2;
    EXPECT_THROW(DivideSegments(), ProgramError);
    EXPECT_EQ("earlier", h.ReadFile(h.WorkFile("f1.plt")));
    EXPECT_FALSE(h.Exists(h.WorkFile("f2.plt")));
    EXPECT_TRUE(h.platform().messages.empty());
    EXPECT_EQ("3", PltX.Text(2));  // the job was read before the host was asked
}

}  // namespace
}  // namespace vantrel
