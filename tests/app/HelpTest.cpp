// The help button's popup, the help commands and the menu table.
#include <cstring>
#include <set>
#include <vector>

#include "app/HelpCommands.h"
#include "app/MenuCommands.h"
#include "output/ContourOutput.h"
#include "output/CutOutput.h"
#include "platform/Errors.h"
#include "tests/app/AppFixture.h"

namespace vantrel::testing {
namespace {

using Help = AppFixture;

// Every button press sets Image4's border to 1 and then back to 0, and only the Left button adds
// PopupHelpMenu between the two. Each case stores its own __LINE__ so that SCOPED_TRACE points a
// failure at the row that caused it.
TEST_F(Help, OnlyTheLeftButtonPopsUpTheMenuAndTheBorderAlwaysComesOff) {
    UsePlatform("C:\\Temp\\");
    struct Case {
        int line;
        MouseButton button;
        std::vector<std::string> calls;
    };
    const Case kCases[] = {
        {__LINE__, MouseButton::Left, {"SetBorder Image4 1", "PopupHelpMenu", "SetBorder Image4 0"}},
        {__LINE__, MouseButton::Right, {"SetBorder Image4 1", "SetBorder Image4 0"}},
        {__LINE__, MouseButton::Middle, {"SetBorder Image4 1", "SetBorder Image4 0"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // The recorded calls are cleared before each press, so each expectation holds only the
        // calls of that one press.
        view_.calls.clear();
        ShowHelpMenu(c.button);
        EXPECT_EQ(view_.calls, c.calls);
    }
}

// The folder has a blank on purpose: the program must still be named whole.
const char kAppFolder[] = "C:\\Program Files\\Vantrel";

// Each command must start exactly one program: the program folder joined to the file name by a
// backslash, with no arguments and in NormalFocus mode. The program file is created first because
// a missing file throws, as the next test shows.
TEST_F(Help, TutorialsAndToolsStartByNameWithoutArguments) {
    struct Case {
        int line;
        void (*command)();
        const char* program;
    };
    const Case kCases[] = {
        {__LINE__, &OpenCutTutorial, "CutTutorial.exe"},
        {__LINE__, &OpenAddMarkTutorial, "AddMarkTutorial.exe"},
        {__LINE__, &OpenContourTutorial, "ContourTutorial.exe"},
        {__LINE__, &OpenTraceContourTutorial, "TraceContourTutorial.exe"},
        {__LINE__, &RunLineTraceTool, "LineTrace.exe"},
        {__LINE__, &RunMarkShiftTool, "MarkShift.exe"},
    };
    NativePlatform& platform = UsePlatform("C:\\Temp\\", kAppFolder);
    std::set<std::string> names;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // The host path under the temporary root for C:\Program Files\Vantrel\<program>, so the
        // command finds its file there.
        Touch(OnC("Program Files/Vantrel/") + c.program);
        // Cleared on every case, so a size of 1 means only this command started something.
        platform.started.clear();
        c.command();
        ASSERT_EQ(platform.started.size(), 1u);
        EXPECT_EQ(platform.started[0].program, std::string(kAppFolder) + "\\" + c.program);
        EXPECT_EQ(platform.started[0].arguments, "");
        EXPECT_EQ(platform.started[0].mode, ShowMode::NormalFocus);
        names.insert(c.program);
    }
    // This checks the case table itself: a repeated program name in a row would leave fewer than
    // six names.
    EXPECT_EQ(names.size(), 6u) << "each program has its own name";
    // Starting a program never goes through the shell open, and it never touches the toolbar view.
    EXPECT_TRUE(platform.opened.empty());
    EXPECT_TRUE(view_.calls.empty()) << "the toolbar stays as it was";
}

// No program file is created here, so OpenCutTutorial throws FileError before it starts anything.
TEST_F(Help, AMissingProgramFailsToTheCaller) {
    NativePlatform& platform = UsePlatform("C:\\Temp\\", kAppFolder);
    EXPECT_THROW(OpenCutTutorial(), FileError);
    EXPECT_TRUE(platform.started.empty());
}

// Unlike programs, shell-opened files are not checked to exist: each command makes one "open" with
// the full path, an empty parameter and directory, and Normal mode. It starts no program and shows
// no message.
TEST_F(Help, PagesAndTheGuideOpenWithTheShell) {
    struct Case {
        int line;
        void (*command)();
        const char* file;
    };
    const Case kCases[] = {
        {__LINE__, &OpenImproveHelp, "C:\\Program Files\\Vantrel\\Help\\add nodes.html"},
        {__LINE__, &OpenProblemHelp, "C:\\Program Files\\Vantrel\\Help\\Help.html"},
        {__LINE__, &OpenUserGuide, "C:\\Program Files\\Vantrel\\VantrelCDR-M软件使用指南.doc"},
    };
    NativePlatform& platform = UsePlatform("C:\\Temp\\", kAppFolder);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        platform.opened.clear();
        c.command();  // the targets are missing: no failure, no message
        ASSERT_EQ(platform.opened.size(), 1u);
        EXPECT_EQ(platform.opened[0].verb, "open");
        EXPECT_EQ(platform.opened[0].file, c.file);
        EXPECT_EQ(platform.opened[0].parameters, "");
        EXPECT_EQ(platform.opened[0].directory, "");
        EXPECT_EQ(platform.opened[0].mode, ShowMode::Normal);
    }
    EXPECT_TRUE(platform.started.empty());
    EXPECT_TRUE(platform.messages.empty());
}

// Explorer is started by name, and the page path is wrapped in quotes so that the blank in
// "Program Files" does not split it into two arguments. It runs in MinimizedFocus mode.
TEST_F(Help, ExplorerGetsThePageAsOneQuotedArgument) {
    NativePlatform& platform = UsePlatform("C:\\Temp\\", kAppFolder);
    OpenHelpInExplorer();
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].program, "explorer");
    EXPECT_EQ(platform.started[0].arguments, "\"C:\\Program Files\\Vantrel\\Help\\Help.html\"");
    EXPECT_EQ(platform.started[0].mode, ShowMode::MinimizedFocus);
}

// The captions of the shown entries below `parent`, submenus as "caption/".
std::vector<std::string> ShownBelow(const char* parent) {
    std::vector<std::string> out;
    // Walks kMenuEntries in table order, so the output keeps the table's order of siblings.
    for (size_t i = 0; i < kMenuEntryCount; ++i) {
        const MenuEntry& e = kMenuEntries[i];
        // Root entries have a null parent. That is checked before strcmp, which must not get a
        // null pointer. Entries whose shown flag is false are dropped with everything below them.
        if (!e.parent || std::strcmp(e.parent, parent) != 0 || !e.shown) continue;
        // An entry with no click procedure counts as a submenu and gets the trailing "/".
        out.push_back(std::string(e.caption) + (e.click ? "" : "/"));
        // The recursion adds two spaces per level, so a grandchild would be indented by four.
        for (const std::string& child : ShownBelow(e.name)) out.push_back("  " + child);
    }
    return out;
}

// Only entries whose shown flag is true appear: one submenu with its two shown children, then one
// leaf.
TEST(MenuTable, ThePopupShowsOnlyTheVisibleHelpEntries) {
    const std::vector<std::string> expected = {"常用操作/", "  如何直接将图像切割输出？",
                                               "  如何提高刻绘精度？", "常见问题"};
    EXPECT_EQ(ShownBelow("Help"), expected);
}

// FindMenuCommand looks an entry up by command id. Each row checks the entry's name, caption,
// shown flag and click procedure pointer, so both hidden and shown commands must keep their
// procedures.
TEST(MenuTable, EveryCommandIdRunsItsProcedure) {
    struct Case {
        int id;
        const char* name;
        const char* caption;
        bool shown;
        void (*click)();
    };
    const Case kCases[] = {
        {2001, "TraceContour", "如何提取矢量图形或位图轮廓？", false, &OpenTraceContourTutorial},
        {2002, "AddMark", "如何对矢量图添加Mark?", false, &OpenAddMarkTutorial},
        {2003, "Cut", "如何直接将图像切割输出？", true, &OpenCutTutorial},
        {2004, "Contour", "如何进行自动寻边输出?", false, &OpenContourTutorial},
        {2005, "Improve", "如何提高刻绘精度？", true, &OpenImproveHelp},
        {2006, "ProblemHelp", "常见问题", true, &OpenProblemHelp},
        {2101, "CutPolt", "切割输出", true, &RunCutOutputMenu},
        {2102, "Contourout", "轮廓输出", true, &RunContourOutput},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MenuEntry* e = FindMenuCommand(c.id);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, c.name);
        EXPECT_STREQ(e->caption, c.caption);
        EXPECT_EQ(e->shown, c.shown);
        EXPECT_EQ(e->click, c.click);
    }
    // An id outside the table gives nullptr, and 2007 is the id one past the last help command.
    EXPECT_EQ(FindMenuCommand(0), nullptr);
    EXPECT_EQ(FindMenuCommand(2007), nullptr);
}

}  // namespace
}  // namespace vantrel::testing
