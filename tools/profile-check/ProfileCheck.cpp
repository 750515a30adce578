// Runs the profile-file case table against the real kernel32 functions, and
// again through Win32Platform (the program's own layer over them), then a few
// checks of Win32Platform's files and program start. Prints each case; exits
// 1 when any disagrees. Under Wine this is the reference the native stand-in
// is held to.
//
//     profile-check.exe [FOLDER]    (a Windows path; default: %TEMP%\vantrel-profile-check)
//     profile-check.exe --mark FOLDER ...   writes FOLDER\started-<own name>.txt
//                                           (the program that the start check runs)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Errors.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Win32Platform.h"
#include "tests/platform/ProfileCases.h"

namespace {

// Files made and read with the kernel directly.
struct Kernel32Files {
    // Wraps CreateFileA in a FileHandle that others may only read through; a failed open gives a
    // handle that tests false.
    static vantrel::win32::FileHandle Open(const std::string& path, DWORD access, DWORD disposition) {
        return vantrel::win32::FileHandle(CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr,
                                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    // Puts a case file into a known state. Attributes are cleared first so that a read-only file
    // left by an earlier run can be deleted; a null content then leaves the file absent.
    void Prepare(const std::string& path, const std::string* content, bool readOnly) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
        if (!content) return;
        {
            // The handle lives in an inner block so it is closed before the read-only attribute is
            // set.
            auto h = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
            if (!h) return;
            DWORD written = 0;
            WriteFile(h.get(), content->data(), static_cast<DWORD>(content->size()), &written, nullptr);
        }
        if (readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    // True when opening for writing fails, i.e. the read-only attribute is enforced; RunTable
    // reports the case as skipped otherwise.
    bool ReadOnlyHolds(const std::string& path) { return !Open(path, GENERIC_WRITE, OPEN_EXISTING); }
    bool Read(const std::string& path, std::string& content) {
        auto h = Open(path, GENERIC_READ, OPEN_EXISTING);
        if (!h) return false;
        content.clear();
        char block[4096];
        DWORD n = 0;
        while (ReadFile(h.get(), block, sizeof block, &n, nullptr) && n > 0) content.append(block, n);
        return true;
    }
};

// The kernel's own profile functions.
struct Kernel32Calls {
    // The member names match Win32Platform's, so RunTable can take either type; each call goes
    // straight to the global kernel function.
    uint32_t GetPrivateProfileStringA(const char* s, const char* k, const char* d, char* b,
                                      uint32_t n, const char* f) {
        return ::GetPrivateProfileStringA(s, k, d, b, n, f);
    }
    uint32_t GetPrivateProfileIntA(const char* s, const char* k, int32_t d, const char* f) {
        return ::GetPrivateProfileIntA(s, k, d, f);
    }
    bool WritePrivateProfileStringA(const char* s, const char* k, const char* v, const char* f) {
        return ::WritePrivateProfileStringA(s, k, v, f) != FALSE;
    }
};

// Each case gets a fresh Kernel32Files and its index from 0 upward; after the loop index is the
// number of cases. Only failures are returned, so skipped cases do not affect the exit code.
template <class Calls>
int RunTable(Calls& calls, const char* label, const std::string& folder) {
    using namespace vantrel::profilecases;
    int failed = 0, skipped = 0, index = 0;
    for (const ProfileCase& c : kProfileCases) {
        Kernel32Files files;
        Outcome o = RunCase(files, calls, c, folder, index++);
        if (o.skipped) {
            ++skipped;
            std::printf("skip %s: %s (the read-only attribute is not enforced here)\n", label, c.name);
        } else if (o.mismatch.empty()) {
            std::printf("ok   %s: %s\n", label, c.name);
        } else {
            ++failed;
            std::printf("FAIL %s: %s: %s\n", label, c.name, o.mismatch.c_str());
        }
    }
    std::printf("%s: %d cases, %d failed, %d skipped\n", label, index, failed, skipped);
    return failed;
}

// Counts the Check calls that failed in CheckPlatform; main adds it to the table failures.
int gPlatformFailures = 0;

// The detail follows ": " only when it is not empty.
void Check(bool ok, const char* what, const std::string& detail = std::string()) {
    if (!ok) ++gPlatformFailures;
    std::printf("%s platform: %s%s%s\n", ok ? "ok  " : "FAIL", what, detail.empty() ? "" : ": ",
                detail.c_str());
}

// Gives an empty string when the file cannot be opened, so a missing file and an empty file read
// the same.
std::string ReadBytes(const std::string& path) {
    std::string content;
    Kernel32Files().Read(path, content);
    return content;
}

// Returns the FileError number that f threw, or 0 when f returned normally; any other exception
// passes through.
int32_t ErrorOf(void (*f)(vantrel::Win32Platform&, const std::string&), vantrel::Win32Platform& p,
                const std::string& path) {
    try {
        f(p, path);
    } catch (const vantrel::FileError& e) {
        return e.number;
    }
    return 0;
}

// Files, the temporary path and program start through Win32Platform.
void CheckPlatform(const std::string& folder, const std::string& self) {
    vantrel::Win32Platform p;
    Kernel32Files k;
    const std::string job = folder + "\\job.tmp";  // a doubled separator, as WorkFolder has
    const std::string plot = "IN;PU0,0;PD100,0;";
    k.Prepare(job, &plot, false);
    // Only the first six bytes change: "IN;PU0" becomes "DB0,0,", so "IN;PU0,0;PD100,0;" turns
    // into "DB0,0,,0;PD100,0;" at the same 17-byte length.
    p.OverwriteStart(job, "DB0,0,");
    Check(ReadBytes(job) == "DB0,0,,0;PD100,0;", "OverwriteStart replaces the first bytes only", ReadBytes(job));
    p.Append(job, "TB;");
    Check(ReadBytes(job) == "DB0,0,,0;PD100,0;TB;", "Append adds at the end");
    Check(p.ReadAll(job) == ReadBytes(job), "ReadAll reads what is on disk");
    {
        // The output object lives in its own block so it is gone before the file is read back.
        auto out = p.CreateOutput(job);
        out->Write("PU1,1;");
        out->Close();
    }
    Check(ReadBytes(job) == "PU1,1;", "CreateOutput empties the file first");
    Check(p.FileExists(job) && !p.FileExists(folder), "FileExists tells files from folders");
    // The name is asked for in upper case; the match must ignore case and return the spelling
    // stored on disk, "job.tmp".
    Check(p.FindFirstName(folder + "\\JOB.TMP") == "job.tmp", "FindFirstName gives the name on disk",
          p.FindFirstName(folder + "\\JOB.TMP"));
    Check(ErrorOf([](vantrel::Win32Platform& q, const std::string& f) { q.OpenRead(f); }, p,
                  folder + "\\none.tmp") == vantrel::err::kFileNotFound,
          "OpenRead of a missing file is error 53");
    Check(ErrorOf([](vantrel::Win32Platform& q, const std::string& f) { q.Append(f, "x"); }, p,
                  folder + "\\no-folder\\x.tmp") == vantrel::err::kPathNotFound,
          "Append into a missing folder is error 76");
    Check(ErrorOf([](vantrel::Win32Platform& q, const std::string& f) { q.CreateFolder(f); }, p, folder) ==
              vantrel::err::kPathFileAccess,
          "CreateFolder of an existing folder is error 75");
    // The same path is removed twice: the first must delete it, the second must throw error 53.
    p.RemoveFile(job);
    Check(!p.FileExists(job), "DeleteFile deletes");
    Check(ErrorOf([](vantrel::Win32Platform& q, const std::string& f) { q.RemoveFile(f); }, p, job) ==
              vantrel::err::kFileNotFound,
          "DeleteFile of a missing file is error 53");

    char temp[256] = {};
    // The buffer has 256 bytes but only 255 are offered, so temp[n] stays inside the array
    // whenever n is below 255.
    uint32_t n = p.GetTempPathA(temp, 255);
    Check(n > 1 && n < 255 && temp[n - 1] == '\\' && temp[n] == '\0', "GetTempPathA ends in a backslash", temp);
    Check(!p.AppFolder().empty() && p.AppFolder().back() != '\\', "AppFolder has no trailing backslash",
          p.AppFolder());
    Check(p.DecimalSeparator().size() == 1, "DecimalSeparator", p.DecimalSeparator());

    // A program in a folder with a blank must start itself, never "<folder>\a.exe".
    const std::string blankFolder = folder + "\\a b";
    // The copy named a.exe is a decoy: an unquoted "<folder>\a b\prog.exe" would split at the
    // blank and start <folder>\a.exe, whose marker would be started-a.exe.txt.
    CreateDirectoryA(blankFolder.c_str(), nullptr);
    CopyFileA(self.c_str(), (folder + "\\a.exe").c_str(), FALSE);
    CopyFileA(self.c_str(), (blankFolder + "\\prog.exe").c_str(), FALSE);
    ::DeleteFileA((folder + "\\started-a.exe.txt").c_str());
    ::DeleteFileA((folder + "\\started-prog.exe.txt").c_str());
    // The folder is passed quoted so that a blank in it stays part of one --mark value.
    p.StartProgram(blankFolder + "\\prog.exe", "--mark \"" + folder + "\"", vantrel::ShowMode::NormalFocus);
    bool started = false;
    // Polls up to 100 times, 100 ms apart, so about ten seconds in all.
    for (int i = 0; i < 100 && !started; ++i) {
        started = p.FileExists(folder + "\\started-prog.exe.txt");
        if (!started) Sleep(100);
    }
    Check(started, "StartProgram runs a program whose folder has a blank");
    Check(!p.FileExists(folder + "\\started-a.exe.txt"), "StartProgram never runs the decoy a.exe");
    // A bare system program name is found on the search path.
    const std::string viaCmd = folder + "\\started-cmd.txt";
    ::DeleteFileA(viaCmd.c_str());
    // cmd's redirection writes the marker file, which shows that the bare name was found and run.
    p.StartProgram("cmd", "/c echo started>\"" + viaCmd + "\"", vantrel::ShowMode::MinimizedFocus);
    bool cmdRan = false;
    for (int i = 0; i < 100 && !cmdRan; ++i) {
        cmdRan = p.FileExists(viaCmd);
        if (!cmdRan) Sleep(100);
    }
    Check(cmdRan, "StartProgram finds a bare system program name (cmd) on the search path");
    Check(ErrorOf([](vantrel::Win32Platform& q, const std::string& f) {
                      q.StartProgram(f, "", vantrel::ShowMode::NormalFocus);
                  },
                  p, folder + "\\missing.exe") == vantrel::err::kFileNotFound,
          "StartProgram of a missing program is error 53");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantrel::profilecases;
    // --mark may stand at any position; i + 1 < argc makes sure a value follows it.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--mark") == 0) {
            char self[MAX_PATH] = {};
            GetModuleFileNameA(nullptr, self, MAX_PATH);
            const char* name = std::strrchr(self, '\\');
            // The marker is named after the program's own file name, for example
            // "started-prog.exe.txt" for prog.exe, so the check can tell which copy ran.
            std::string marker = std::string(argv[i + 1]) + "\\started-" + (name ? name + 1 : self) + ".txt";
            std::string none;
            // A pointer to an empty string, not null, so Prepare creates the file with no bytes
            // instead of leaving it absent.
            Kernel32Files().Prepare(marker, &none, false);
            return 0;
        }
    }
    std::string folder;
    if (argc > 1) {
        folder = argv[1];
    } else {
        char temp[MAX_PATH + 1] = {};
        // GetTempPathA returns 0 on failure, or the needed size when that exceeds the buffer; the
        // path it returns already ends in a backslash.
        DWORD n = GetTempPathA(MAX_PATH, temp);
        if (n == 0 || n > MAX_PATH) {
            std::printf("FAIL no temporary folder\n");
            return 2;
        }
        folder = std::string(temp) + "vantrel-profile-check";
    }
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // The result is not checked; an existing folder serves as well.
    CreateDirectoryA(folder.c_str(), nullptr);
    // RemoveDirectoryA removes only an empty folder, so an empty missing-folder left from an
    // earlier run is cleared.
    RemoveDirectoryA((folder + "\\missing-folder").c_str());

    Kernel32Calls kernel32;
    // The same calls through the program's platform layer (UTF-8 to the
    // ANSI code page and back).
    vantrel::Win32Platform platform;
    // kernel32 runs first as the reference, then the platform layer on the same folder and cases.
    int failed = RunTable(kernel32, "kernel32", folder);
    failed += RunTable(platform, "Win32Platform", folder);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    CheckPlatform(folder, self);
    failed += gPlatformFailures;
    std::fflush(stdout);
    // Exit 1 when any table case or platform check failed; skipped cases count as neither; exit 2
    // is only for a missing temporary folder.
    return failed ? 1 : 0;
}
