// Runs the profile-file case table against the real kernel32 functions and
// prints each case; exits 1 when any case disagrees. Under Wine this is the
// reference the native stand-in is held to.
//
//     profile-check.exe [FOLDER]    (a Windows path; default: %TEMP%\vantrel-profile-check)
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/platform/ProfileCases.h"

namespace {

struct Kernel32Side {
    void Prepare(const std::string& path, const std::string* content, bool readOnly) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
        if (!content) return;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        WriteFile(h, content->data(), static_cast<DWORD>(content->size()), &written, nullptr);
        CloseHandle(h);
        if (readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    bool ReadOnlyHolds(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return true;
        CloseHandle(h);
        return false;
    }
    bool Read(const std::string& path, std::string& content) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        content.clear();
        char block[4096];
        DWORD n = 0;
        while (ReadFile(h, block, sizeof block, &n, nullptr) && n > 0) content.append(block, n);
        CloseHandle(h);
        return true;
    }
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

}  // namespace

int main(int argc, char** argv) {
    using namespace vantrel::profilecases;
    std::string folder;
    if (argc > 1) {
        folder = argv[1];
    } else {
        char temp[MAX_PATH + 1] = {};
        DWORD n = GetTempPathA(MAX_PATH, temp);
        if (n == 0 || n > MAX_PATH) {
            std::printf("FAIL no temporary folder\n");
            return 2;
        }
        folder = std::string(temp) + "vantrel-profile-check";
    }
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    CreateDirectoryA(folder.c_str(), nullptr);
    RemoveDirectoryA((folder + "\\missing-folder").c_str());

    Kernel32Side side;
    int failed = 0, skipped = 0, index = 0;
    for (const ProfileCase& c : kProfileCases) {
        Outcome o = RunCase(side, c, folder, index++);
        if (o.skipped) {
            ++skipped;
            std::printf("skip %s (the read-only attribute is not enforced here)\n", c.name);
        } else if (o.mismatch.empty()) {
            std::printf("ok   %s\n", c.name);
        } else {
            ++failed;
            std::printf("FAIL %s: %s\n", c.name, o.mismatch.c_str());
        }
    }
    std::printf("%d cases, %d failed, %d skipped\n", index, failed, skipped);
    std::fflush(stdout);
    return failed ? 1 : 0;
}
