// The busy look is what the user sees while a slow host works: it must be up
// while the host writes the job, not merely be applied and taken back
// somewhere in the command.
#include "output/ContourOutput.h"
#include "output/CutOutput.h"
#include "tests/output/OutputFixture.h"

namespace vantrel::testing {
namespace {

using BusyLook = OutputTest;

// A selected curve in a 40 x 30 mm mark frame: a one-part contour job, and
// a plain cut job for the cut output.
const char kDocument[] = R"({"layers": [
  {"name": "Art", "output": true,
   "shapes": [{"name": "Curve1", "selected": true, "box": [10, 10, 30, 20]}]},
  {"name": "MarkLayer", "shapes": [{"name": "MarkLine", "box": [0, 0, 40, 30]}]}],
  "activeShape": "Curve1"})";

// The window as the recorder holds it at one moment.
struct Window {
    bool bannerShown;
    bool buttonsShown;
    bool buttonsEnabled;
    int widthTwips;
    size_t programsStarted;
};

TEST_F(BusyLook, IsUpWhileTheHostWritesTheJob) {
    struct Case {
        int line;
        void (*command)();
        const char* sender;
    };
    const Case kCases[] = {
        {__LINE__, &RunCutOutput, "C:\\Vantrel\\VantrelPro.exe"},
        {__LINE__, &RunCutOutputMenu, "C:\\Vantrel\\VantrelPro.exe"},
        {__LINE__, &RunContourOutput, "C:\\Vantrel\\VantrelPro.exe"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Start(kDocument);
        auto now = [this] {
            const RecordingToolbarView& v = H().view();
            return Window{v.visible[2], v.visible[0] && v.visible[1], v.enabled[0] && v.enabled[1],
                          v.widthTwips, P().started.size()};
        };
        std::vector<Window> duringExport;
        onExport_ = [&](const std::string&) { duringExport.push_back(now()); };

        c.command();

        ASSERT_EQ(duringExport.size(), 1u);
        EXPECT_TRUE(duringExport[0].bannerShown);
        EXPECT_FALSE(duringExport[0].buttonsShown);
        EXPECT_FALSE(duringExport[0].buttonsEnabled);
        EXPECT_EQ(duringExport[0].widthTwips, 2240);
        EXPECT_EQ(duringExport[0].programsStarted, 0u);
        EXPECT_EQ(StartedPrograms(), std::vector<std::string>{c.sender});
        EXPECT_EQ(H().view().looks, (std::vector<std::string>{"busy", "normal"}));
        const Window after = now();
        EXPECT_FALSE(after.bannerShown);
        EXPECT_TRUE(after.buttonsShown);
        EXPECT_TRUE(after.buttonsEnabled);
        EXPECT_EQ(after.widthTwips, 1000);
    }
}

}  // namespace
}  // namespace vantrel::testing
