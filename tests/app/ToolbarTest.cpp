// The toolbar's load (window steps, work folder, language), its close and its
// two looks.
#include <filesystem>
#include <vector>

#include "app/frmMain.h"
#include "platform/Errors.h"
#include "tests/app/AppFixture.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

using Toolbar = AppFixture;

// The load calls the view in this order: ClearIcon, MakeTopmost, then left 900 and top 2300 twips.
// WorkFolder is the temporary path plus "\" plus the folder name, so a temporary path that already
// ends in a backslash gives a doubled separator. The folder is still made at the expected place on
// disk.
TEST_F(Toolbar, LoadPlacesTheWindowAndMakesTheWorkFolderWithItsSettings) {
    fs::create_directories(OnC("Users/me/Temp"));
    UsePlatform("C:\\Users\\me\\Temp\\");
    LoadToolbarWindow();
    const std::vector<std::string> expected = {"ClearIcon", "MakeTopmost", "SetLeftTwips 900",
                                               "SetTopTwips 2300"};
    EXPECT_EQ(view_.calls, expected);
    EXPECT_EQ(WorkFolder, "C:\\Users\\me\\Temp\\\\VantrelCDR-CUT-8.4.1");
    EXPECT_TRUE(fs::is_directory(OnC("Users/me/Temp/VantrelCDR-CUT-8.4.1")));
    EXPECT_EQ(IniFile, WorkFolder + "\\Config.ini");
    EXPECT_EQ(LangId, 1);
    char lang[16] = {};
    // Read back through the platform's profile call, so the value comes from the Config.ini the
    // load wrote.
    platform_->GetPrivateProfileStringA("SYS", "LANG", "", lang, sizeof lang, IniFile.c_str());
    EXPECT_STREQ(lang, "CH");
}

// Drive, 300 letters and a backslash: longer than the buffer the load reads the temporary path
// into.
const std::string kLongTempPath = "C:\\" + std::string(300, 'a') + "\\";

// An empty path, a lone backslash and a path too long for the buffer all leave the folder at the
// drive root. A path with non-ASCII characters is kept as it is.
TEST_F(Toolbar, WorkFolderFollowsTheTemporaryPath) {
    struct Case {
        int line;
        const char* tempPath;     // what the platform's GetTempPathA gives
        const char* workFolder;   // expected WorkFolder
        const char* madeOnC;      // the folder expected on disk, below C
    };
    const Case kCases[] = {
        {__LINE__, "", "\\VantrelCDR-CUT-8.4.1", "VantrelCDR-CUT-8.4.1"},
        {__LINE__, "\\", "\\VantrelCDR-CUT-8.4.1", "VantrelCDR-CUT-8.4.1"},
        {__LINE__, "C:\\临时\\", "C:\\临时\\\\VantrelCDR-CUT-8.4.1", "临时/VantrelCDR-CUT-8.4.1"},
        // Too long for the buffer: the platform copies nothing and returns
        // the size it needs, which must not be read past the buffer.
        {__LINE__, kLongTempPath.c_str(), "\\VantrelCDR-CUT-8.4.1", "VantrelCDR-CUT-8.4.1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // Made on every case, so the third case's parent exists; for the other cases it is not
        // used.
        fs::create_directories(OnC("临时"));
        // Each case installs a fresh platform. WorkFolder, IniFile and LangId are set again by
        // every load.
        UsePlatform(c.tempPath);
        LoadToolbarWindow();
        EXPECT_EQ(WorkFolder, c.workFolder);
        EXPECT_TRUE(fs::is_directory(OnC(c.madeOnC)));
        // Config.ini is written inside each work folder, wherever that folder is.
        EXPECT_TRUE(fs::exists(OnC(c.madeOnC) + "/Config.ini"));
        EXPECT_EQ(LangId, 1);
    }
}

// Folder names match without regard to case: the existing lower-case folder is reused, no second
// folder is made, and WorkFolder keeps the program's own spelling.
TEST_F(Toolbar, AnExistingNameInOtherCaseIsUsedAndNotDuplicated) {
    fs::create_directories(OnC("Temp/vantrelcdr-cut-8.4.1"));
    UsePlatform("C:\\Temp\\");
    LoadToolbarWindow();
    EXPECT_EQ(WorkFolder, "C:\\Temp\\\\VantrelCDR-CUT-8.4.1");
    std::vector<std::string> names;
    // Exactly one entry under Temp shows that the load made no second folder with a different
    // case.
    for (const auto& entry : fs::directory_iterator(OnC("Temp"))) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"vantrelcdr-cut-8.4.1"});
    EXPECT_TRUE(fs::exists(OnC("Temp/vantrelcdr-cut-8.4.1/Config.ini")));
    EXPECT_EQ(LangId, 1);
}

// A file that sits where the folder should be is neither removed nor overwritten. The load still
// sets WorkFolder and LangId.
TEST_F(Toolbar, AFileOfTheFolderNameIsLeftAloneAndTheWindowStillOpens) {
    Touch(OnC("Temp/VantrelCDR-CUT-8.4.1"), "keep me");
    UsePlatform("C:\\Temp\\");
    LoadToolbarWindow();
    EXPECT_EQ(WorkFolder, "C:\\Temp\\\\VantrelCDR-CUT-8.4.1");
    EXPECT_TRUE(fs::is_regular_file(OnC("Temp/VantrelCDR-CUT-8.4.1")));
    // Read through the platform with a single backslash, to show the file's bytes are unchanged.
    EXPECT_EQ(platform_->ReadAll("C:\\Temp\\VantrelCDR-CUT-8.4.1"), "keep me");
    EXPECT_EQ(LangId, 1);
}

// A failed creation is not raised: WorkFolder and IniFile are still set, nothing appears on disk,
// and LangId is still 1.
TEST_F(Toolbar, AFolderThatCannotBeCreatedIsSkipped) {
    UsePlatform("C:\\NoSuchParent\\");  // the parent is missing: creation fails
    LoadToolbarWindow();
    EXPECT_EQ(WorkFolder, "C:\\NoSuchParent\\\\VantrelCDR-CUT-8.4.1");
    EXPECT_FALSE(fs::exists(OnC("NoSuchParent")));
    EXPECT_EQ(LangId, 1);
    EXPECT_EQ(IniFile, WorkFolder + "\\Config.ini");
}

// A window whose move fails: the load goes on with the next step.
class StuckToolbarView : public RecordingToolbarView {
public:
    // Throws before recording anything, so SetLeftTwips never shows up in the recorded calls.
    void SetLeftTwips(int) override { throw ProgramError(5, "Invalid procedure call"); }
};

TEST_F(Toolbar, AFailingMoveDoesNotStopTheLoad) {
    StuckToolbarView stuck;
    // Replaces the fixture's view, and TearDown clears it again after the test.
    SetToolbarView(&stuck);
    fs::create_directories(OnC("Temp"));
    UsePlatform("C:\\Temp\\");
    LoadToolbarWindow();
    // SetTopTwips still follows the failed move, and the work folder is still made.
    EXPECT_EQ(stuck.calls, (std::vector<std::string>{"ClearIcon", "MakeTopmost", "SetTopTwips 2300"}));
    EXPECT_TRUE(fs::is_directory(OnC("Temp/VantrelCDR-CUT-8.4.1")));
    EXPECT_EQ(LangId, 1);
}

// The only files the close deletes from the program folder.
const char* const kLeftovers[] = {"dbposxy.txt", "dbposxy1.txt", "TB25.txt", "TBHeight.txt"};

// Files with a similar name, such as dbposxy2.txt, and other program files stay. A second close,
// with none of the four left, must not throw.
TEST_F(Toolbar, CloseDeletesTheLeftoverFilesOnly) {
    UsePlatform("C:\\Temp\\", "C:\\Program Files\\Vantrel");
    const std::string app = OnC("Program Files/Vantrel/");
    for (const char* name : kLeftovers) Touch(app + name);
    Touch(app + "dbposxy2.txt");
    Touch(app + "VantrelPro.exe");
    UnloadToolbarWindow();
    for (const char* name : kLeftovers) EXPECT_FALSE(fs::exists(app + name)) << name;
    EXPECT_TRUE(fs::exists(app + "dbposxy2.txt"));
    EXPECT_TRUE(fs::exists(app + "VantrelPro.exe"));
    UnloadToolbarWindow();  // none left: nothing to do, no failure
}

// The default program folder C:\Vantrel maps to the Vantrel folder under the host's C. A file that
// cannot be deleted neither stops the other three deletions nor makes the close throw.
TEST_F(Toolbar, ALockedLeftoverDoesNotSpareTheOthersNorStopTheClose) {
    UsePlatform("C:\\Temp\\");
    const std::string app = OnC("Vantrel/");
    for (const char* name : kLeftovers) Touch(app + name);
    // Read-only on Windows: the deletion fails.
    fs::permissions(app + "dbposxy1.txt", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_NO_THROW(UnloadToolbarWindow());
    EXPECT_TRUE(fs::exists(app + "dbposxy1.txt"));
    EXPECT_FALSE(fs::exists(app + "dbposxy.txt"));
    EXPECT_FALSE(fs::exists(app + "TB25.txt"));
    EXPECT_FALSE(fs::exists(app + "TBHeight.txt"));
}

// BeforeSend hides and disables Image2 and Image4, shows Image7 and widens the window to 2240
// twips. AfterSend undoes these steps in its own order and sets the width to 1000.
TEST_F(Toolbar, BusyAndNormalLooks) {
    BeforeSend();
    EXPECT_EQ(view_.calls, (std::vector<std::string>{
                               "SetVisible Image2 0", "SetVisible Image4 0", "SetEnabled Image2 0",
                               "SetEnabled Image4 0", "SetVisible Image7 1", "SetOuterWidthTwips 2240"}));
    // A second call in a row leaves the same width, so the looks can be applied more than once.
    BeforeSend();
    EXPECT_EQ(view_.widthTwips, 2240);
    view_.calls.clear();
    AfterSend();
    EXPECT_EQ(view_.calls, (std::vector<std::string>{
                               "SetVisible Image7 0", "SetVisible Image2 1", "SetVisible Image4 1",
                               "SetEnabled Image2 1", "SetEnabled Image4 1", "SetOuterWidthTwips 1000"}));
    AfterSend();
    EXPECT_EQ(view_.widthTwips, 1000);
    EXPECT_TRUE(view_.visible[0] && view_.visible[1] && !view_.visible[2]);
    EXPECT_TRUE(view_.enabled[0] && view_.enabled[1]);
}

}  // namespace
}  // namespace vantrel::testing
