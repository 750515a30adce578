// Each host call of a good run is made to fail in turn; every run must keep
// its procedure's stance: skipped steps never escape, a handler reports once.
#include <algorithm>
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
// check(h, i): the failing call is entry i of the log, as in the good run.
template <class Check>
void Sweep(const json& page, const std::function<void()>& procedure, bool load, Check check) {
    const auto calls = CallsOfGoodRun(page, procedure, load);
    ASSERT_FALSE(calls.empty());
    for (size_t i = 0; i < calls.size(); ++i) {
        const auto& [op, nth] = calls[i];
        SCOPED_TRACE(op + " #" + std::to_string(nth));
        json faulty = page;
        faulty["fail"] = json::array({{{"op", op}, {"nth", nth}}});
        Harness h(faulty.dump());
        if (load) h.Load();
        check(h, i);
    }
}

// The end of a good run: its last call (operation and arguments), and how
// many calls its last statement makes.
struct RunEnd {
    json lastCall;
    size_t firstOfLastStatement;
};

RunEnd EndOfGoodRun(const json& page, const std::function<void()>& procedure, size_t lastStatementCalls) {
    Harness good(page.dump());
    procedure();
    const json log = good.Log();
    return {{log.back()["op"], log.back().value("args", json())}, log.size() - lastStatementCalls};
}

// Under the skip stance the steps after a failed one still run: unless the
// failure hit the last statement itself, the good run's last call is made
// after the failed call `failed`.
void ExpectRunReachedItsEnd(Harness& h, const RunEnd& end, size_t failed) {
    if (failed >= end.firstOfLastStatement) return;
    const json log = h.Log();
    ASSERT_GT(log.size(), failed);
    bool reached = false;
    for (size_t j = failed; j < log.size(); ++j)
        if (json{log[j]["op"], log[j].value("args", json())} == end.lastCall) reached = true;
    EXPECT_TRUE(reached) << "the steps after the failed one did not run";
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
        const json page = TracePage(kind);
        // The last statement: the mark layer's flag, through page, layers, item.
        const RunEnd end = EndOfGoodRun(page, Trace0, 3);
        Sweep(page, Trace0, false, [&](Harness& h, size_t failed) {
            EXPECT_NO_THROW(Trace0());
            EXPECT_TRUE(h.platform().messages.empty());
            EXPECT_FALSE(h.view().unloaded);
            ExpectRunReachedItsEnd(h, end, failed);
            // A bitmap is traced from, never deleted, whatever step fails.
            if (kind == 5) {
                const auto names = ShapeNames(LayerNamed(h.Document(), "Layer 1"));
                EXPECT_NE(std::find(names.begin(), names.end(), "Art"), names.end());
            }
        });
    }
}

TEST(FaultSweep, TestShapeSkipsEveryFailingStep) {
    // The colour, its application and the delete need the selection read
    // just before them; a failure from that read on may end the run early.
    const RunEnd end = EndOfGoodRun(TracePage(3), DrawTestShape, 4);
    Sweep(TracePage(3), DrawTestShape, false, [&](Harness& h, size_t failed) {
        EXPECT_NO_THROW(DrawTestShape());
        ExpectRunReachedItsEnd(h, end, failed);
    });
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
    Sweep(page, [&] { ExportCutLine(job); }, true, [&](Harness& h, size_t) {
        bool exported = true;
        EXPECT_NO_THROW(exported = ExportCutLine(job));
        EXPECT_FALSE(exported);
        // The handler's stance: the failed call is the last one made.
        const auto log = h.Log();
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(log.back().contains("hr")) << "a step ran after the failed one";
        ASSERT_EQ(h.platform().messages.size(), 1u);
        EXPECT_EQ(h.platform().messages[0].text, MessageText(18));
        EXPECT_EQ(h.platform().messages[0].icon, MessageIcon::Critical);
    });
}

}  // namespace
}  // namespace vantrel::testing
