// The settings file and the language, on the native platform over a
// temporary folder that stands for drive C.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/native/NativePlatform.h"
#include "settings/ModuleIni.h"
#include "tests/platform/TempRoot.h"
#include "tests/support/ProgramState.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The tests expect IniFile to be exactly this folder followed by "\\Config.ini", so these two
// constants must change together.
const char kWorkFolder[] = "C:\\Temp\\\\VantrelCDR-CUT-8.4.1";
const char kIniFile[] = "C:\\Temp\\\\VantrelCDR-CUT-8.4.1\\Config.ini";

// Each test gets a fresh temporary root, with the native platform mapping "C:\..." paths to
// root_/C/..., so no file survives from one test to the next.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // The work folder exists on disk before any test runs, so writes to Config.ini can
        // succeed; the missing-folder test points WorkFolder elsewhere instead.
        fs::create_directories(root_ + "/C/Temp/VantrelCDR-CUT-8.4.1");
        // The reset runs before WorkFolder is set below, so kWorkFolder is the value every test
        // starts from unless it sets its own.
        testing::ResetProgramState();
        platform_ = std::make_unique<NativePlatform>(root_);
        SetPlatform(platform_.get());
        WorkFolder = kWorkFolder;
    }
    // The global platform pointer is cleared here because platform_ is destroyed with the fixture
    // right after.
    void TearDown() override { SetPlatform(nullptr); }

    // This is the on-disk twin of kIniFile, used to read and write the file directly without going
    // through the program's settings code.
    std::string IniPath() const { return root_ + "/C/Temp/VantrelCDR-CUT-8.4.1/Config.ini"; }
    // Binary mode keeps the "\r\n" line ends exactly as the tests write them.
    void WriteIni(const std::string& text) { std::ofstream(IniPath(), std::ios::binary) << text; }
    std::string ReadIni() const {
        std::ifstream in(IniPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The value as the platform reads it back, "<none>" when missing.
    std::string Stored(const char* section, const char* key) {
        // The buffer is far larger than the 10000-character value in the long-value test, so
        // Stored can show that the full value is still in the file.
        char buffer[20000] = {};
        // Reading through the platform bypasses ReadIniString, so neither its 143-character cut
        // nor its writing of defaults affects what is checked.
        platform_->GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof buffer,
                                            kIniFile);
        return buffer;
    }

    TempRoot temp_;
    // temp_ is declared before root_, and members are initialised in declaration order, so the
    // folder exists when its path is taken.
    const std::string root_ = temp_.path();
    std::unique_ptr<NativePlatform> platform_;
};

TEST_F(Settings, FirstStartCreatesTheFileWithChinese) {
    InitLanguage();
    EXPECT_EQ(IniFile, kIniFile);
    EXPECT_EQ(LangId, 1);
    EXPECT_EQ(Stored("SYS", "LANG"), "CH");
}

TEST_F(Settings, AnyLanguageFoundIsReplacedByChineseAndTheRestKept) {
    struct Case {
        int line;
        const char* langLine;
    };
    const Case kCases[] = {
        {__LINE__, "LANG=EN"},
        {__LINE__, "LANG="},
        {__LINE__, "LANG=   "},
        {__LINE__, "lang=EN"},
        {__LINE__, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // The empty case leaves a SYS section with no LANG key, and the "lang=EN" case shows that
        // a lower-case key is still found and replaced.
        WriteIni(std::string("[ADVANCE]\r\nLENGTH=4000\r\n[SYS]\r\n") + c.langLine +
                 "\r\n[MARK]\r\nNUM=3\r\n");
        // Starting from 0 shows that the 1 seen afterwards was set by InitLanguage.
        LangId = 0;
        InitLanguage();
        EXPECT_EQ(LangId, 1);
        EXPECT_EQ(Stored("SYS", "LANG"), "CH");
        EXPECT_EQ(Stored("ADVANCE", "LENGTH"), "4000");
        EXPECT_EQ(Stored("MARK", "NUM"), "3");
    }
}

TEST_F(Settings, SetLanguageWritesTheCodeAndKeepsIt) {
    // Id 2 is the one stored as "EN", as the Stored check below shows.
    const int32_t english = 2;
    SetLanguage(english);
    EXPECT_EQ(IniFile, kIniFile);
    EXPECT_EQ(LangId, 2);
    EXPECT_EQ(Stored("SYS", "LANG"), "EN");
}

TEST_F(Settings, ReadIniStringWritesTheDefaultOnlyWhenThereIsNoValue) {
    IniFile = kIniFile;
    WriteIni("[ADVANCE]\r\nLENGTH=1234\r\nWIDTH=\r\n");
    EXPECT_EQ(ReadIniString("ADVANCE", "LENGTH", "9"), "1234");
    EXPECT_EQ(ReadIniString("ADVANCE", "WIDTH", "55"), "55");  // empty counts as missing
    EXPECT_EQ(ReadIniString("PLT", "NUM", "2"), "2");          // missing section
    EXPECT_EQ(Stored("ADVANCE", "LENGTH"), "1234");
    EXPECT_EQ(Stored("ADVANCE", "WIDTH"), "55");
    EXPECT_EQ(Stored("PLT", "NUM"), "2");
}

TEST_F(Settings, LongValuesComeBackCutTo143Characters) {
    IniFile = kIniFile;
    const std::string huge(10000, 'x');
    // 143 'a' characters followed by 'b' pin the cut to an exact position: a cut one character
    // later would let a 'b' through.
    const std::string long200 = std::string(143, 'a') + std::string(57, 'b');
    WriteIni("[SYS]\r\nLANG=CH\r\n[ADVANCE]\r\nLENGTH=" + huge + "\r\nWIDTH=" + long200 +
             "\r\n[MARK]\r\nNUM=7\r\n");
    const std::string before = ReadIni();
    EXPECT_EQ(ReadIniString("ADVANCE", "LENGTH", "0"), std::string(143, 'x'));
    EXPECT_EQ(ReadIniString("ADVANCE", "WIDTH", "0"), std::string(143, 'a'));
    EXPECT_EQ(ReadIniInt("MARK", "NUM", 0), 7);
    // The file is compared byte for byte, and the Stored check below confirms that writing WIDTH
    // leaves all 10000 characters of LENGTH in place.
    EXPECT_EQ(ReadIni(), before);  // a cut read writes nothing back
    WriteIniString("ADVANCE", "WIDTH", "80");
    EXPECT_EQ(Stored("ADVANCE", "LENGTH"), huge);
    EXPECT_EQ(Stored("MARK", "NUM"), "7");
}

TEST_F(Settings, GarbageLinesDoNotHideValuesAndSurviveWrites) {
    IniFile = kIniFile;
    // Garbage lines appear both before the section and inside it, ahead of NUM, so a key is still
    // found when garbage sits between it and its section header.
    const std::string garbage =
        "just some words\r\n=no key\r\n[unclosed\r\n;comment=1\r\n\x01\x02\xff\r\n";
    WriteIni(garbage + "[MARK]\r\nMULTIMARK=1\r\n" + garbage + "NUM=12\r\n");
    EXPECT_EQ(ReadIniInt("MARK", "MULTIMARK", 0), 1);
    EXPECT_EQ(ReadIniInt("MARK", "NUM", 0), 12);
    WriteIniString("ADVANCE", "LENGTH", "400");
    WriteIniString("MARK", "NUM", "13");
    const std::string after = ReadIni();
    EXPECT_NE(after.find("just some words"), std::string::npos);
    EXPECT_NE(after.find("\x01\x02\xff"), std::string::npos);
    EXPECT_EQ(Stored("ADVANCE", "LENGTH"), "400");
    EXPECT_EQ(ReadIniInt("MARK", "NUM", 0), 13);
    EXPECT_EQ(ReadIniInt("MARK", "MULTIMARK", 0), 1);
}

TEST_F(Settings, ReadIniIntGivesTheDefaultForAbsentKeysAndWritesNothing) {
    IniFile = kIniFile;
    // Unlike ReadIniString, an absent key here returns the default without writing it, which is
    // why no file is created.
    EXPECT_EQ(ReadIniInt("MARK", "MULTIMARK", 0), 0);
    EXPECT_EQ(ReadIniInt("MARK", "NUM", 0), 0);
    EXPECT_FALSE(fs::exists(IniPath()));
}

TEST_F(Settings, WriteIniStringCreatesAndReplaces) {
    IniFile = kIniFile;
    WriteIniString("PLT", "NUM", "3");
    WriteIniString("PLT", "Delete", "3");
    WriteIniString("PLT", "NUM", "-4");
    EXPECT_EQ(Stored("PLT", "NUM"), "-4");
    EXPECT_EQ(Stored("PLT", "Delete"), "3");
}

TEST_F(Settings, AReadOnlyFileIsLeftAsItIsWithoutAFailure) {
    IniFile = kIniFile;
    WriteIni("[SYS]\r\nLANG=EN\r\n[ADVANCE]\r\nLENGTH=10\r\n");
    // With the file read-only, every write must fail quietly; LangId is still 1 afterwards even
    // though the file says EN, and the file stays unchanged.
    fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadIni();
    InitLanguage();
    WriteIniString("ADVANCE", "LENGTH", "20");
    EXPECT_EQ(ReadIniString("PLT", "NUM", "5"), "5");
    EXPECT_EQ(LangId, 1);
    EXPECT_EQ(ReadIni(), before);
}

TEST_F(Settings, AMissingWorkFolderGivesTheDefaultsAndNoFailure) {
    // Nothing creates this folder, yet IniFile is still built from it, and the final check shows
    // that writing does not create the folder.
    WorkFolder = "C:\\Temp\\\\NotThere";
    InitLanguage();
    EXPECT_EQ(LangId, 1);
    EXPECT_EQ(IniFile, "C:\\Temp\\\\NotThere\\Config.ini");
    EXPECT_EQ(ReadIniString("SYS", "LANG", "CH"), "CH");
    EXPECT_EQ(ReadIniInt("MARK", "NUM", 0), 0);
    WriteIniString("ADVANCE", "LENGTH", "1");
    EXPECT_FALSE(fs::exists(root_ + "/C/Temp/NotThere"));
}

TEST_F(Settings, MessagesFollowTheLanguageAndCarryTheTitle) {
    InitLanguage();
    EXPECT_EQ(MessageText(21), "输出插件损坏，请重新安装完整插件！");
    // This message is shown while LangId is 1, so it is recorded in Chinese even though the
    // language changes afterwards.
    ShowMessage(18, MessageIcon::Exclamation);
    ShowText("固定文字", MessageIcon::Critical);
    LangId = 2;
    EXPECT_EQ(MessageText(21), "Lack output plugin,please install the full plugin!");
    ASSERT_EQ(platform_->messages.size(), 2u);
    EXPECT_EQ(platform_->messages[0].text, "输出失败，请检查是否生成轮廓或Mark点！");
    EXPECT_EQ(platform_->messages[0].title, "VantrelCDR");
    EXPECT_EQ(platform_->messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(platform_->messages[1].text, "固定文字");
    EXPECT_EQ(platform_->messages[1].title, "VantrelCDR");
    EXPECT_EQ(platform_->messages[1].icon, MessageIcon::Critical);
}

}  // namespace
}  // namespace vantrel
