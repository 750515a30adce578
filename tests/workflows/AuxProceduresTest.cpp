// The toolbar window's auxiliary procedures through the stand-in host.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AuxProcedures.h"
#include "host/HostError.h"
#include "tests/workflows/WorkflowLog.h"

namespace vantrel::testing {
namespace {

using nlohmann::json;

// "MarkLayer" holds two shapes whose joint box is 10 mm wide and 5 mm high.
json MarkPage() {
    // Art is the page's only selected shape, and MarkLine1 is the second shape of MarkLayer, which
    // the tests below index as shapes[1].
    return json::parse(R"({
      "layers": [
        { "name": "Layer 1", "shapes": [ { "name": "Art", "selected": true, "box": [0, 0, 5, 5] } ] },
        { "name": "MarkLayer", "shapes": [ { "name": "MarkLine", "box": [2, 1, 6, 6] },
                                           { "name": "MarkLine1", "box": [8, 3, 12, 4] } ] }
      ],
      "activeLayer": "Layer 1"
    })");
}

TEST(BuildMarkHeaderFile, WritesTheFrameLineBeforeTheBody) {
    struct Case {
        int line;
        std::optional<std::string> body;    // VantrelPro3.tmp; nullopt: missing
        std::optional<std::string> header;  // VantrelPro4.tmp afterwards; nullopt: missing
    };
    // The frame line is TB with the MarkLayer box scaled: 10 by 5 mm gives 400,200, i.e. 40 per
    // mm. It is followed by CRLF, the body unchanged, and a closing CRLF, so an empty body yields
    // two CRLFs.
    const Case kCases[] = {
        {__LINE__, std::nullopt, std::nullopt},
        {__LINE__, "", "TB400,200;CT1;\r\n\r\n"},
        {__LINE__, "PU0,0;PD400,200;\r\nPU0,0;", "TB400,200;CT1;\r\nPU0,0;PD400,200;\r\nPU0,0;\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Harness h(MarkPage().dump());
        h.Load();
        // An earlier, longer header must not leave its tail behind.
        h.WriteFile(h.AppFile("VantrelPro4.tmp"), std::string(100, 'x'));
        if (c.body) h.WriteFile(h.AppFile("VantrelPro3.tmp"), *c.body);

        BuildMarkHeaderFile();

        if (c.header) {
            EXPECT_EQ(h.ReadFile(h.AppFile("VantrelPro4.tmp")), *c.header);
            EXPECT_EQ(h.ReadFile(h.AppFile("VantrelPro3.tmp")), *c.body);
            // Each of the four edges is read once, in this order.
            const std::vector<std::string> edges = {"HostShapeRange.LeftX", "HostShapeRange.RightX",
                                                    "HostShapeRange.BottomY", "HostShapeRange.TopY"};
            std::vector<std::string> read;
            for (const auto& op : h.Ops())
                if (op.rfind("HostShapeRange.", 0) == 0) read.push_back(op);
            EXPECT_EQ(read, edges);
            EXPECT_EQ(h.Document()["measuring"]["codeB"], 3);
        } else {
            // With no body, the stale header written above is gone too, and the host is never
            // called.
            EXPECT_FALSE(h.Exists(h.AppFile("VantrelPro4.tmp")));
            EXPECT_TRUE(h.Ops().empty());
        }
    }
}

TEST(BuildMarkHeaderFile, WithoutAMarkLayerTheErrorPassesAndNoHeaderIsLeft) {
    // erase(1) removes MarkLayer. The HostError reaches the caller, the old header is deleted, and
    // the body file is left alone.
    json page = MarkPage();
    page["layers"].erase(1);
    Harness h(page.dump());
    h.Load();
    h.WriteFile(h.AppFile("VantrelPro4.tmp"), "old");
    h.WriteFile(h.AppFile("VantrelPro3.tmp"), "body");

    EXPECT_THROW(BuildMarkHeaderFile(), HostError);

    EXPECT_FALSE(h.Exists(h.AppFile("VantrelPro4.tmp")));
    EXPECT_EQ(h.ReadFile(h.AppFile("VantrelPro3.tmp")), "body");
}

TEST(ShiftMarkLine1, MovesTheShapeWithoutTouchingTheMeasuringState) {
    Harness h(MarkPage().dump());
    h.Load();

    ShiftMarkLine1();

    // The path walks from the active page through the layer list and MarkLayer's shapes down to
    // MarkLine1.
    EXPECT_EQ(HostCalls(h), (std::vector<std::string>{"HostApplication.ActivePage", "HostPage.Layers",
                                                       "HostLayers.Item", "HostLayer.Shapes",
                                                       "HostShapes.Item", "HostShape.MoveBy"}));
    EXPECT_EQ(ArgsOf(h, "HostShapes.Item"), (std::vector<json>{{"MarkLine1"}}));
    // MoveBy(0.1, -0.1) on MarkLine1's box [8, 3, 12, 4] puts its first corner at 8.1, 2.9. codeA
    // stays null because the measuring state is not written.
    EXPECT_EQ(ArgsOf(h, "HostShape.MoveBy"), (std::vector<json>{{0.1, -0.1}}));
    const json doc = h.Document();
    EXPECT_EQ(doc["measuring"]["codeA"], nullptr);
    const json moved = LayerNamed(doc, "MarkLayer")["shapes"][1];
    EXPECT_DOUBLE_EQ(moved["box"][0].get<double>(), 8.1);
    EXPECT_DOUBLE_EQ(moved["box"][1].get<double>(), 2.9);
}

TEST(AuxProcedures, MissingHostObjectsPassToTheCaller) {
    // Each case removes one host object: without MarkLine1, ShiftMarkLine1 throws, and with
    // document false, ProbeSelection throws. Each Harness lives in its own block so that only one
    // exists at a time.
    json noShape = MarkPage();
    noShape["layers"][1]["shapes"].erase(1);
    json noDocument = MarkPage();
    noDocument["document"] = false;
    {
        Harness h(noShape.dump());
        EXPECT_THROW(ShiftMarkLine1(), HostError);
    }
    {
        Harness h(noDocument.dump());
        EXPECT_THROW(ProbeSelection(), HostError);
    }
}

TEST(ProbeSelection, ReadsTheSelectionAndTheProbeAndChangesNothing) {
    Harness h(MarkPage().dump());
    // There is no Load here, and comparing the whole document before and after shows that the
    // probe wrote nothing.
    const json before = h.Document();

    ProbeSelection();

    EXPECT_EQ(HostCalls(h), (std::vector<std::string>{"HostApplication.SelectionRange",
                                                       "HostApplication.ActiveDocument",
                                                       "HostDocument.ProbeObject"}));
    EXPECT_EQ(h.Document(), before);
}

TEST(DrawTestShape, AFailingStepIsSkippedAndTheNextRuns) {
    struct Case {
        int line;
        const char* failing;  // "" for none
        std::vector<std::string> calls;
        bool artDeleted;
    };
    const std::vector<std::string> all = {
        "HostApplication.ActiveLayer",    "HostLayer.CreateTestShape",  "HostApplication.SelectionRange",
        "HostApplication.CreateColor",    "HostShapeRange.ApplyColor",  "HostShapeRange.Delete"};
    // From the rows, a failing step is skipped on its own, with one exception. Without a selection
    // range, neither ApplyColor nor Delete runs and Art survives, while a failing CreateColor
    // skips only ApplyColor.
    const Case kCases[] = {
        {__LINE__, "", all, true},
        {__LINE__, "HostLayer.CreateTestShape", all, true},
        {__LINE__, "HostApplication.SelectionRange",
         {"HostApplication.ActiveLayer", "HostLayer.CreateTestShape", "HostApplication.SelectionRange",
          "HostApplication.CreateColor"},
         false},
        {__LINE__, "HostApplication.CreateColor",
         {"HostApplication.ActiveLayer", "HostLayer.CreateTestShape", "HostApplication.SelectionRange",
          "HostApplication.CreateColor", "HostShapeRange.Delete"},
         true},
        {__LINE__, "HostShapeRange.ApplyColor", all, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        json page = MarkPage();
        if (*c.failing) page["fail"] = json::array({{{"op", c.failing}}});
        Harness h(page.dump());

        EXPECT_NO_THROW(DrawTestShape());

        EXPECT_EQ(HostCalls(h), c.calls);
        // The arguments are logged even in the rows where that call fails.
        EXPECT_EQ(ArgsOf(h, "HostLayer.CreateTestShape"),
                  (std::vector<json>{{-118.1882, 14.9605, 3.5905, -2.6929, 90.0, 90.0, 0}}));
        EXPECT_EQ(ArgsOf(h, "HostApplication.CreateColor"), (std::vector<json>{{100, 0, 0, 0}}));
        const std::vector<std::string> names = ShapeNames(LayerNamed(h.Document(), "Layer 1"));
        // Art is the page's selected shape, so the range's Delete removes it whenever Delete runs.
        EXPECT_EQ(std::count(names.begin(), names.end(), "Art") == 0, c.artDeleted);
    }
}

TEST(CloseToolbar, UnloadsTheWindowWhileTheEmptyProceduresDoNothing) {
    Harness h(MarkPage().dump());
    // The empty procedures neither unload the window nor call the host. CloseToolbar then unloads
    // it, still without any host call.
    DoNothing();
    DoNothingTwoArgs(1, 2);
    EXPECT_FALSE(h.view().unloaded);

    CloseToolbar();

    EXPECT_TRUE(h.view().unloaded);
    EXPECT_TRUE(h.Ops().empty());
}

}  // namespace
}  // namespace vantrel::testing
