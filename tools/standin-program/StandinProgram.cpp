// Stands in for a program that the toolbar starts (tutorials, sender
// programs, a page's default handler). Copied under the name of the program
// it replaces; when started it appends one line to a log and exits:
//   <its own file name> TAB <its full command line> LF      (UTF-8)
// The log is %VANTREL_STARTED_LOG%, or started.log beside the program.
#include <windows.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                        nullptr);
    return out;
}

std::wstring OwnPath() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(n);
    return path;
}

std::wstring LogPath(const std::wstring& own) {
    std::wstring fromEnv(32768, L'\0');
    DWORD n = GetEnvironmentVariableW(L"VANTREL_STARTED_LOG", &fromEnv[0],
                                      static_cast<DWORD>(fromEnv.size()));
    if (n > 0 && n < fromEnv.size()) return fromEnv.substr(0, n);
    return own.substr(0, own.find_last_of(L"\\/") + 1) + L"started.log";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring own = OwnPath();
    const std::string line = Utf8(own.substr(own.find_last_of(L"\\/") + 1)) + "\t" +
                             Utf8(GetCommandLineW()) + "\n";
    HANDLE log = CreateFileW(LogPath(own).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
    return ok ? 0 : 1;
}
