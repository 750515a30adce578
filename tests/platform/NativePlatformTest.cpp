// The native stand-in's file, folder and process services, with the error
// numbers the procedures see.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/Errors.h"
#include "platform/native/NativePlatform.h"
#include "tests/platform/TempRoot.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary root, with C/Temp/Work and C/Vantrel created beneath it, so the
// Windows paths the tests use under C:\Temp\Work and C:\Vantrel have real folders to land in.
class NativePlatformTest : public ::testing::Test {
protected:
    // The platform is built from root's path in the initializer list. This works only because root
    // is declared before platform; swapping the two members would hand the platform the path of an
    // unconstructed TempRoot.
    NativePlatformTest() : platform(root.path()) {
        fs::create_directories(root.path() + "/C/Temp/Work");
        fs::create_directories(root.path() + "/C/Vantrel");
    }
    // Host and the helpers around it reach the disk directly instead of going through the
    // platform, so what a test checks never relies on the mapping it is testing.
    std::string Host(const std::string& rel) const { return root.path() + "/" + rel; }
    void Put(const std::string& rel, const std::string& bytes) const {
        // Opened in binary mode so that "\r\n" and embedded NUL bytes are stored exactly as given.
        std::ofstream(Host(rel), std::ios::binary) << bytes;
    }
    std::string Get(const std::string& rel) const {
        std::ifstream in(Host(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Clears every write bit (0444), which is what makes the later write, remove and profile calls
    // fail while reads still succeed.
    void MakeReadOnly(const std::string& rel) const { ::chmod(Host(rel).c_str(), 0444); }

    // Runs f and returns the number carried by a FileError, or 0 when f returns normally. Any
    // other exception passes through and fails the test.
    template <class F>
    int32_t ErrorNumber(F&& f) {
        try {
            f();
        } catch (const FileError& e) {
            return e.number;
        }
        return 0;
    }

    TempRoot root;
    NativePlatform platform;
};

TEST_F(NativePlatformTest, MapsWindowsPathsOntoTheRoot) {
    struct Case {
        int line;
        const char* windows;
        const char* host;
    };
    // The cases show four rules. Names match case-insensitively and come out spelled as they are
    // on disk. A doubled backslash counts as one. A path with no drive goes to C. A ".." never
    // climbs above the drive folder.
    const Case kCases[] = {
        {__LINE__, "C:\\Temp\\\\Work\\Config.ini", "C/Temp/Work/Config.ini"},
        {__LINE__, "c:\\TEMP\\work\\x.plt", "C/Temp/Work/x.plt"},  // the names on disk
        {__LINE__, "\\VantrelCDR-CUT-8.4.1", "C/VantrelCDR-CUT-8.4.1"},
        {__LINE__, "D:\\a\\b", "D/a/b"},
        {__LINE__, "C:/Temp/./Work/../Work/f1.plt", "C/Temp/Work/f1.plt"},
        {__LINE__, "C:\\..\\..\\etc\\passwd", "C/etc/passwd"},  // never above the drive
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Host(c.host), platform.HostPath(c.windows));
    }
}

TEST_F(NativePlatformTest, FindFirstNameGivesTheNameOnDisk) {
    Put("C/Temp/VantrelCDR-CUT-8.4.1", "a file, not a folder");
    fs::create_directories(Host("C/Temp/Other-Case"));
    // A plain file matches as well as a folder. The last three calls show that a missing name, a
    // missing parent or an empty pattern all give "".
    EXPECT_EQ("VantrelCDR-CUT-8.4.1", platform.FindFirstName("C:\\Temp\\\\VantrelCDR-CUT-8.4.1"));
    EXPECT_EQ("Other-Case", platform.FindFirstName("C:\\temp\\OTHER-CASE"));
    EXPECT_EQ("Other-Case", platform.FindFirstName("C:\\Temp\\Oth?r-*"));
    EXPECT_EQ("", platform.FindFirstName("C:\\Temp\\Missing"));
    EXPECT_EQ("", platform.FindFirstName("C:\\Nowhere\\Missing"));
    EXPECT_EQ("", platform.FindFirstName(""));
}

TEST_F(NativePlatformTest, GetTempPathFollowsWindowsBufferRules) {
    char buffer[256];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // 8 is the length of "C:\Temp\" without its NUL. With a buffer of 8 there is no room for the
    // NUL, so the call returns 9 and leaves the buffer untouched.
    EXPECT_EQ(8u, platform.GetTempPathA(buffer, 255));
    EXPECT_STREQ("C:\\Temp\\", buffer);
    // Too small: nothing copied, the size needed (NUL included) returned.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(9u, platform.GetTempPathA(buffer, 8));
    EXPECT_EQ('#', buffer[0]);

    // A platform whose temp path is empty returns 0 but still writes an empty string into the
    // buffer.
    NativePlatform empty(root.path(), "");
    EXPECT_EQ(0u, empty.GetTempPathA(buffer, 255));
    EXPECT_EQ('\0', buffer[0]);
}

TEST_F(NativePlatformTest, FilesAndFoldersWithTheirErrorNumbers) {
    Put("C/Temp/Work/a.txt", "abc");
    EXPECT_TRUE(platform.FileExists("C:\\Temp\\Work\\A.TXT"));
    EXPECT_FALSE(platform.FileExists("C:\\Temp\\Work"));  // a folder is no file
    EXPECT_FALSE(platform.FileExists("C:\\Temp\\Work\\b.txt"));

    platform.CreateFolder("C:\\Temp\\\\New");
    EXPECT_TRUE(fs::is_directory(Host("C/Temp/New")));
    // The call fails because "new" matches the existing "New" when case is ignored.
    EXPECT_EQ(err::kPathFileAccess, ErrorNumber([&] { platform.CreateFolder("C:\\Temp\\new"); }));
    EXPECT_EQ(err::kPathFileAccess, ErrorNumber([&] { platform.CreateFolder("C:\\No\\Such"); }));
    EXPECT_EQ(err::kPathFileAccess, ErrorNumber([&] { platform.CreateFolder("C:\\Temp\\Work\\a.txt"); }));

    EXPECT_EQ(err::kFileNotFound, ErrorNumber([&] { platform.RemoveFile("C:\\Temp\\Work\\b.txt"); }));
    // Removing a folder reports kFileNotFound, the same as a file that does not exist.
    EXPECT_EQ(err::kFileNotFound, ErrorNumber([&] { platform.RemoveFile("C:\\Temp\\Work"); }));
    MakeReadOnly("C/Temp/Work/a.txt");
    EXPECT_EQ(err::kPathFileAccess, ErrorNumber([&] { platform.RemoveFile("C:\\Temp\\Work\\a.txt"); }));
    EXPECT_EQ("abc", Get("C/Temp/Work/a.txt"));
    ::chmod(Host("C/Temp/Work/a.txt").c_str(), 0644);
    platform.RemoveFile("C:\\Temp\\Work\\a.txt");
    EXPECT_FALSE(fs::exists(Host("C/Temp/Work/a.txt")));
}

// As a Windows file handle: a write the disk cannot take fails in Write, and
// Close only closes, so a caller can go on with its next file.
TEST_F(NativePlatformTest, AFullDiskFailsTheWriteAndTheCloseStillSucceeds) {
    // /dev/full opens without trouble, but every write to it fails for lack of space. The symlink
    // makes it reachable through the mapped Windows path.
    fs::create_symlink("/dev/full", Host("C/Temp/Work/full.plt"));
    auto out = platform.CreateOutput("C:\\Temp\\Work\\full.plt");
    EXPECT_EQ(err::kPathFileAccess, ErrorNumber([&] { out->Write(std::string(100, 'x')); }));
    EXPECT_NO_THROW(out->Close());
    auto next = platform.CreateOutput("C:\\Temp\\Work\\next.plt");
    next->Write(std::string("PU0,0;"));
    EXPECT_NO_THROW(next->Close());
    EXPECT_EQ("PU0,0;", Get("C/Temp/Work/next.plt"));
}

TEST_F(NativePlatformTest, ReadsAndWritesBytes) {
    EXPECT_EQ(err::kFileNotFound, ErrorNumber([&] { platform.OpenRead("C:\\Temp\\Work\\none"); }));
    EXPECT_EQ(err::kPathFileAccess, ErrorNumber([&] { platform.OpenRead("C:\\Temp\\Work"); }));

    // The length of 12 is given explicitly so that the NUL after "IN;" is kept. Building the
    // string from the bare literal would stop at that NUL.
    std::string bytes("IN;\0PU0,0;\r\n", 12);
    auto out = platform.CreateOutput("C:\\Temp\\Work\\f1.plt");
    out->Write(bytes);
    out->Close();
    EXPECT_EQ(bytes, platform.ReadAll("C:\\Temp\\Work\\F1.PLT"));

    platform.Append("C:\\Temp\\Work\\f1.plt", "TB;");
    EXPECT_EQ(bytes + "TB;", Get("C/Temp/Work/f1.plt"));
    // Append creates the file when it does not exist yet.
    platform.Append("C:\\Temp\\Work\\new.plt", "x");
    EXPECT_EQ("x", Get("C/Temp/Work/new.plt"));

    // CreateOutput empties an existing file.
    platform.CreateOutput("C:\\Temp\\Work\\new.plt")->Close();
    EXPECT_EQ("", Get("C/Temp/Work/new.plt"));
}

TEST_F(NativePlatformTest, OverwriteStartReplacesFirstBytesAndNeverShortens) {
    struct Case {
        int line;
        const char* before;  // nullptr: no file
        const char* bytes;
        const char* after;
    };
    // In the first case the 6 bytes of "DB0,0," replace "IN;PU0", so the file keeps ",0;PD100,0;"
    // after them. Bytes longer than the file extend it, a missing file is created, and writing
    // empty bytes changes nothing.
    const Case kCases[] = {
        {__LINE__, "IN;PU0,0;PD100,0;", "DB0,0,", "DB0,0,,0;PD100,0;"},
        {__LINE__, "IN;", "DB0,0,1,2;", "DB0,0,1,2;"},
        {__LINE__, nullptr, "DB0,0,1;", "DB0,0,1;"},
        {__LINE__, "0123456789", "", "0123456789"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // The file is removed first so that the nullptr case starts with no file at all.
        fs::remove(Host("C/Temp/Work/job.tmp"));
        if (c.before) Put("C/Temp/Work/job.tmp", c.before);
        platform.OverwriteStart("C:\\Temp\\Work\\job.tmp", c.bytes);
        EXPECT_EQ(c.after, Get("C/Temp/Work/job.tmp"));
    }
}

TEST_F(NativePlatformTest, WritesThatCannotOpenLeaveTheFileAlone) {
    Put("C/Temp/Work/ro.plt", "IN;PU0,0;");
    MakeReadOnly("C/Temp/Work/ro.plt");
    // On a read-only file each of the three writers throws some nonzero number, and the content
    // stays the same.
    EXPECT_NE(0, ErrorNumber([&] { platform.OverwriteStart("C:\\Temp\\Work\\ro.plt", "DB0,0,"); }));
    EXPECT_NE(0, ErrorNumber([&] { platform.Append("C:\\Temp\\Work\\ro.plt", "TB;"); }));
    EXPECT_NE(0, ErrorNumber([&] { platform.CreateOutput("C:\\Temp\\Work\\ro.plt"); }));
    EXPECT_EQ("IN;PU0,0;", Get("C/Temp/Work/ro.plt"));

    // When the parent folder is missing, each writer reports kPathNotFound, and none of them
    // creates that folder.
    EXPECT_EQ(err::kPathNotFound,
              ErrorNumber([&] { platform.OverwriteStart("C:\\Temp\\Gone\\x.tmp", "DB"); }));
    EXPECT_EQ(err::kPathNotFound, ErrorNumber([&] { platform.Append("C:\\Temp\\Gone\\x.tmp", "x"); }));
    EXPECT_EQ(err::kPathNotFound, ErrorNumber([&] { platform.CreateOutput("C:\\Temp\\Gone\\x.tmp"); }));
    EXPECT_FALSE(fs::exists(Host("C/Temp/Gone")));
}

TEST_F(NativePlatformTest, ProfileWritesFailCleanly) {
    // The line that is not a key=value pair must survive as well, because a failed write has to
    // leave the file byte for byte as it was.
    const std::string ini = "[SYS]\r\nLANG=EN\r\n\r\ngarbage\r\n";
    Put("C/Temp/Work/Config.ini", ini);
    MakeReadOnly("C/Temp/Work/Config.ini");
    EXPECT_FALSE(platform.WritePrivateProfileStringA("SYS", "LANG", "CH", "C:\\Temp\\Work\\Config.ini"));
    EXPECT_EQ(ini, Get("C/Temp/Work/Config.ini"));
    EXPECT_FALSE(platform.WritePrivateProfileStringA("SYS", "LANG", "CH", "C:\\Temp\\Work"));
    EXPECT_FALSE(platform.WritePrivateProfileStringA("SYS", "LANG", "CH", "C:\\Gone\\Config.ini"));
    // A null value fails too, so a key cannot be deleted from a read-only file.
    EXPECT_FALSE(platform.WritePrivateProfileStringA("SYS", "LANG", nullptr, "C:\\Temp\\Work\\Config.ini"));
    EXPECT_FALSE(fs::exists(Host("C/Gone")));

    // Reading a read-only file still works.
    char buffer[144];
    // 2 is the length of "EN" without its NUL. The section, the key and the path all match
    // regardless of case.
    EXPECT_EQ(2u, platform.GetPrivateProfileStringA("sys", "lang", "", buffer, sizeof buffer,
                                                    "C:\\TEMP\\WORK\\CONFIG.INI"));
    EXPECT_STREQ("EN", buffer);
}

TEST_F(NativePlatformTest, ProgramsAndDocumentsAreRecorded) {
    Put("C/Vantrel/VantrelPro.exe", "MZ");
    platform.StartProgram("C:\\Vantrel\\VantrelPro.exe", "", ShowMode::NormalFocus);
    platform.StartProgram("EXPLORER.EXE", "\"C:\\Vantrel\\Help\\Help.html\"", ShowMode::MinimizedFocus);
    // A missing program throws kFileNotFound and is not recorded, which is why started holds
    // exactly 2 entries.
    EXPECT_EQ(err::kFileNotFound, ErrorNumber([&] {
                  platform.StartProgram("C:\\Vantrel\\Missing.exe", "", ShowMode::NormalFocus);
              }));
    ASSERT_EQ(2u, platform.started.size());
    EXPECT_EQ("C:\\Vantrel\\VantrelPro.exe", platform.started[0].program);
    EXPECT_EQ(ShowMode::MinimizedFocus, platform.started[1].mode);

    // In the ShellExecute convention, a return value above 32 means success.
    EXPECT_EQ(42, platform.ShellOpen("open", "C:\\Vantrel\\Help\\Help.html", "", "", ShowMode::Normal));
    ASSERT_EQ(1u, platform.opened.size());
    EXPECT_EQ("open", platform.opened[0].verb);

    platform.ShowMessageBox("text", "VantrelCDR", MessageIcon::Critical);
    ASSERT_EQ(1u, platform.messages.size());
    EXPECT_EQ(MessageIcon::Critical, platform.messages[0].icon);
}

TEST_F(NativePlatformTest, StringResourceReadsTheStringTable) {
    // The numbers 121 and 221 are read from the string table. Numbers with no entry, such as 125
    // and 0, give an empty string.
    EXPECT_EQ("输出插件损坏，请重新安装完整插件！", platform.StringResource(121));
    EXPECT_EQ("Lack output plugin,please install the full plugin!", platform.StringResource(221));
    EXPECT_EQ("", platform.StringResource(125));
    EXPECT_EQ("", platform.StringResource(0));
}

}  // namespace
}  // namespace vantrel
