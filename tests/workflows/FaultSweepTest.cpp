// Each host call of a good run is made to fail in turn; every run must keep
// its procedure's stance: skipped steps never escape, a handler reports once.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/AuxProcedures.h"
#include "output/ContourTracing.h"
#include "output/LayerOutputs.h"
#include "settings/ModuleIni.h"
#include "tests/workflows/WorkflowLog.h"

namespace vantrel::testing {
namespace {

using nlohmann::json;

// Every (operation, nth call) of a good run of `procedure` on `page`.
std::vector<std::pair<std::string, int>> CallsOfGoodRun(const json& page,
                                                        const std::function<void()>& procedure,
                                                        bool load) {
    Harness h(page.dump());
    if (load) h.Load();
    procedure();
    std::map<std::string, int> seen;
    std::vector<std::pair<std::string, int>> calls;
    for (const auto& op : h.Ops()) calls.emplace_back(op, ++seen[op]);
    return calls;
}

// load: run the toolbar's start-up first (work folder, settings, messages).
template <class Check>
void Sweep(const json& page, const std::function<void()>& procedure, bool load, Check check) {
    const auto calls = CallsOfGoodRun(page, procedure, load);
    ASSERT_FALSE(calls.empty());
    for (const auto& [op, nth] : calls) {
        SCOPED_TRACE(op + " #" + std::to_string(nth));
        json faulty = page;
        faulty["fail"] = json::array({{{"op", op}, {"nth", nth}}});
        Harness h(faulty.dump());
        if (load) h.Load();
        check(h);
    }
}

json TracePage(int kind) {
    json page = json::parse(R"({
      "layers": [
        { "name": "Layer 1", "shapes": [ { "name": "Art", "selected": true, "box": [0, 0, 5, 5] } ] },
        { "name": "Layer 2", "shapes": [ { "name": "TraceLine", "box": [7, 7, 9, 9] },
                                         { "name": "W", "fill": "White", "box": [7, 7, 9, 9] } ] },
        { "name": "MarkLayer", "shapes": [ { "name": "MarkLine", "box": [-10, -10, 20, 20] } ] }
      ],
      "activeShape": "Art"
    })");
    page["layers"][0]["shapes"][0]["kind"] = kind;
    return page;
}

TEST(FaultSweep, TracingSkipsEveryFailingStep) {
    for (int kind : {3, 5}) {
        SCOPED_TRACE(kind);
        Sweep(TracePage(kind), Trace0, false, [](Harness& h) {
            EXPECT_NO_THROW(Trace0());
            EXPECT_TRUE(h.platform().messages.empty());
            EXPECT_FALSE(h.view().unloaded);
        });
    }
}

TEST(FaultSweep, TestShapeSkipsEveryFailingStep) {
    Sweep(TracePage(3), DrawTestShape, false, [](Harness&) { EXPECT_NO_THROW(DrawTestShape()); });
}

TEST(FaultSweep, SingleMarkLayerExportReportsEveryFailureOnce) {
    const json page = json::parse(R"({
      "layers": [
        { "name": "Layer 1", "shapes": [ { "name": "Art", "selected": true, "box": [0, 0, 5, 5] } ] },
        { "name": "CutLineLayer", "shapes": [ { "name": "CutLine", "box": [10, 30, 40, 50] } ] },
        { "name": "MarkLayer", "shapes": [ { "name": "MarkLine", "box": [-10, 10, 60, 70] } ] }
      ]
    })");
    const std::string job = R"(C:\Temp\\VantrelCDR-CUT-8.4.1\VantrelPro1.tmp)";
    Sweep(page, [&] { ExportCutLine(job); }, true, [&](Harness& h) {
        bool exported = true;
        EXPECT_NO_THROW(exported = ExportCutLine(job));
        EXPECT_FALSE(exported);
        ASSERT_EQ(h.platform().messages.size(), 1u);
        EXPECT_EQ(h.platform().messages[0].text, MessageText(18));
        EXPECT_EQ(h.platform().messages[0].icon, MessageIcon::Critical);
    });
}

}  // namespace
}  // namespace vantrel::testing
