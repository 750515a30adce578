// In the X7 and X8 builds, the procedures that reach the host through one
// application class only, and which class that is.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AuxProcedures.h"
#include "output/ContourTracing.h"
#include "output/LayerOutputs.h"
#include "tests/workflows/WorkflowLog.h"

namespace vantrel::testing {
namespace {

using nlohmann::json;

TEST(AppClass, SingleClassProceduresKeepToTheirClass) {
    // One page serves every case: a selected bitmap, and the TraceLayer, ImfileLayer and MarkLayer
    // layers by name.
    const json page = json::parse(R"({
      "layers": [
        { "name": "Layer 1", "shapes": [ { "name": "Photo", "kind": 5, "selected": true, "box": [0, 0, 5, 5] } ] },
        { "name": "TraceLayer", "shapes": [ { "name": "TraceLine", "box": [0, 0, 1, 1] } ] },
        { "name": "ImfileLayer" },
        { "name": "MarkLayer", "shapes": [ { "name": "MarkLine1", "box": [2, 1, 6, 6] } ] }
      ],
      "activeShape": "Photo"
    })");
    struct Case {
        int line;
        const char* build;
        std::function<void()> procedure;
        const char* cls;
    };
    // The line number goes to SCOPED_TRACE so that a failure names its row. cls is the suffix that
    // every application-class call of that case must end with.
    const Case kCases[] = {
        {__LINE__, "X8", BuildMarkHeaderFile, " second"}, {__LINE__, "X7", ShiftMarkLine1, " second"},
        {__LINE__, "X8", CreateImfileLayer, " second"},   {__LINE__, "X7", Comt, " second"},
        {__LINE__, "X8", ProbeSelection, " first"},       {__LINE__, "X7", DrawTestShape, " first"},
        {__LINE__, "X8", TraceBitmaps, " first"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        HarnessOptions options;
        options.build = c.build;
        // Each case gets a new Harness, since only one may exist at a time and each one starts
        // from reset program state.
        Harness h(page.dump(), options);
        // An empty body file gets BuildMarkHeaderFile past its body check. With the file missing,
        // that procedure makes no host calls and the emptiness assertion below would fail.
        h.WriteFile(h.AppFile("VantrelPro3.tmp"), "");

        c.procedure();

        const std::vector<std::string> calls = AppClassCalls(h);
        ASSERT_FALSE(calls.empty());
        for (const auto& call : calls) {
            const std::string suffix = c.cls;
            // Compares the call's last characters, e.g. HostApplication.ActivePage second against
            // " second".
            EXPECT_EQ(call.substr(call.size() - suffix.size()), suffix) << call;
        }
        // The other class is never even created.
        EXPECT_EQ(Entries(h, "CoCreateInstance").size(), 1u);
    }
}

}  // namespace
}  // namespace vantrel::testing
