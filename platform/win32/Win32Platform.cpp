/*
 * Implements the Platform interface on Windows. Paths and texts stay UTF-8 inside the program and
 * become UTF-16 for the W functions; the profile functions instead go through the ANSI code page
 * via AnsiArg. Files are opened as FileHandle owners, so every handle is closed even when a later
 * step throws. Open failures go through OpenErrorNumber, and each caller then adjusts "file"
 * against "path" to suit reading or writing before throwing FileErrorFor. Message boxes and
 * ShellOpen use the owner_ window.
 */
#include "platform/win32/Win32Platform.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Text.h"

namespace vantrel {

using win32::FileHandle;
using win32::FindHandle;
using win32::FromWide;
using win32::KernelHandle;
using win32::ToWide;

namespace {

// The error number for a file that could not be opened, from GetLastError.
int32_t OpenErrorNumber(DWORD lastError) {
    // Only a missing file maps to kFileNotFound, and a bad path or drive maps to kPathNotFound;
    // every other error, such as a sharing violation or denied access, becomes kPathFileAccess.
    switch (lastError) {
        case ERROR_FILE_NOT_FOUND: return err::kFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE: return err::kPathNotFound;
        default: return err::kPathFileAccess;
    }
}

FileHandle OpenForWriting(const std::string& path, DWORD disposition) {
    // FILE_SHARE_READ lets others read the file while it is held for writing, but not write to it.
    FileHandle h(CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) {
        const DWORD lastError = GetLastError();
        // A missing file is created by every disposition used here, so "not
        // found" can only mean the folder.
        int32_t number = OpenErrorNumber(lastError);
        throw FileErrorFor(number == err::kFileNotFound ? err::kPathNotFound : number, path);
    }
    return h;
}

void WriteAll(HANDLE h, std::string_view bytes, const std::string& path) {
    size_t done = 0;
    // WriteFile may take fewer bytes than asked, so the loop goes on from where it stopped. Each
    // chunk is capped at 2^30 bytes so the count fits a DWORD; 3 GiB goes out as three 1 GiB
    // calls. A write of zero bytes throws rather than looping forever.
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            throw FileErrorFor(err::kPathFileAccess, path);
        done += written;
    }
}

class Win32InputFile : public InputFile {
public:
    Win32InputFile(FileHandle h, std::string path) : h_(std::move(h)), path_(std::move(path)) {}
    size_t Read(char* buffer, size_t size) override {
        DWORD got = 0;
        // A request above 2^30 bytes reads at most that much; the caller learns the real count
        // from the return value, and 0 means the end of the file.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        if (!ReadFile(h_.get(), buffer, want, &got, nullptr)) throw FileErrorFor(err::kPathFileAccess, path_);
        return got;
    }
    uint64_t SizeHint() override {
        LARGE_INTEGER size;
        // Zero stands both for an empty file and for a size that could not be read, so this is
        // only a hint.
        return GetFileSizeEx(h_.get(), &size) && size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
    }

private:
    FileHandle h_;
    std::string path_;
};

class Win32OutputFile : public OutputFile {
public:
    Win32OutputFile(FileHandle h, std::string path) : h_(std::move(h)), path_(std::move(path)) {}
    void Write(const char* data, size_t size) override {
        // After Close has emptied the handle, any further Write throws kBadFileName.
        if (!h_) throw FileErrorFor(err::kBadFileName, path_);
        WriteAll(h_.get(), std::string_view(data, size), path_);
    }
    // WriteFile has taken or refused every byte already; closing the handle
    // reports nothing more.
    void Close() override { h_.reset(); }

private:
    FileHandle h_;
    std::string path_;
};

// A null pointer stays null: the profile functions give it a meaning.
struct AnsiArg {
    // A non-null text is converted to the ANSI code page and kept alive in text for as long as
    // get() is in use.
    explicit AnsiArg(const char* utf8) : isNull(utf8 == nullptr) {
        if (utf8) text = win32::Utf8ToAnsi(utf8);
    }
    const char* get() const { return isNull ? nullptr : text.c_str(); }
    bool isNull;
    std::string text;
};

// The full path of a program: a name without a folder is looked up on the
// search path, as the command interpreter would ("explorer").
std::wstring ResolveProgram(const std::string& program) {
    std::wstring wide = ToWide(program);
    // Anything containing a separator or a colon is taken as a path and is not searched for.
    if (wide.find_first_of(L"\\/:") != std::wstring::npos) return wide;
    wchar_t found[MAX_PATH];
    // SearchPathW adds ".exe" when the name has none. A result of MAX_PATH or more means the
    // buffer was too small; the empty result that follows makes StartProgram report kFileNotFound.
    DWORD n = SearchPathW(nullptr, wide.c_str(), L".exe", MAX_PATH, found, nullptr);
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    return std::wstring(found, n);
}

int ShowCommand(ShowMode mode) {
    // Only MinimizedFocus shows minimized; every other mode shows the window normally.
    return mode == ShowMode::MinimizedFocus ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
}

}  // namespace

uint32_t Win32Platform::GetTempPathA(char* buffer, uint32_t length) {
    // The ANSI reading, as the sender programs and the profile functions see
    // the folder: a name outside the code page comes back with its
    // replacement characters here as there, so the work folder, the job
    // files and "Config.ini" are either all reachable or none is. Handed on
    // in UTF-8; the count is that of the UTF-8 bytes.
    char ansi[MAX_PATH + 2];
    // The buffer has one byte more than is passed in, so a count above MAX_PATH + 1 can only mean
    // the buffer was too small, which is treated as failure.
    DWORD n = ::GetTempPathA(MAX_PATH + 1, ansi);
    if (n == 0 || n > MAX_PATH + 1) return 0;
    const std::string path = win32::AnsiToUtf8(std::string(ansi, n));
    const auto needed = static_cast<uint32_t>(path.size());
    // As with the Windows call, a short buffer gets the size needed including the NUL. For
    // "C:\Temp\" (8 bytes), length 8 returns 9, while length 9 copies 9 bytes with the NUL and
    // returns 8.
    if (buffer == nullptr || length <= needed) return needed + 1;
    std::memcpy(buffer, path.c_str(), needed + 1);
    return needed;
}

std::string Win32Platform::AppFolder() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        // A count equal to the buffer size means the name was cut, so the buffer doubles (260,
        // then 520, and so on) until the whole name fits.
        DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return std::string();
        if (n < name.size()) {
            std::wstring path(name.data(), n);
            size_t slash = path.find_last_of(L"\\/");
            // Returns the folder without its trailing separator, or the whole name when it has no
            // separator.
            return FromWide(slash == std::wstring::npos ? path : path.substr(0, slash));
        }
        name.resize(name.size() * 2);
    }
}

std::string Win32Platform::FindFirstName(const std::string& path) {
    WIN32_FIND_DATAW data;
    // Only the first match is reported, and an empty string means nothing matched; FindHandle
    // closes the search on return.
    FindHandle find(FindFirstFileW(ToWide(path).c_str(), &data));
    if (!find) return std::string();
    return FromWide(data.cFileName, wcslen(data.cFileName));
}

bool Win32Platform::FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
    // A folder of that name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Win32Platform::CreateFolder(const std::string& path) {
    if (!CreateDirectoryW(ToWide(path).c_str(), nullptr)) throw FileErrorFor(err::kPathFileAccess, path);
}

void Win32Platform::RemoveFile(const std::string& path) {
    // Checked first so that a missing file reports kFileNotFound rather than the access error
    // DeleteFileW would give.
    if (!FileExists(path)) throw FileErrorFor(err::kFileNotFound, path);
    if (!DeleteFileW(ToWide(path).c_str())) throw FileErrorFor(err::kPathFileAccess, path);
}

std::unique_ptr<InputFile> Win32Platform::OpenRead(const std::string& path) {
    FileHandle h(CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) {
        int32_t number = OpenErrorNumber(GetLastError());
        // When reading, a missing folder is reported as a missing file, the opposite of
        // OpenForWriting.
        throw FileErrorFor(number == err::kPathNotFound ? err::kFileNotFound : number, path);
    }
    return std::make_unique<Win32InputFile>(std::move(h), path);
}

void Win32Platform::OverwriteStart(const std::string& path, const std::string& bytes) {
    // OPEN_ALWAYS never truncates: the bytes replace the file's first bytes
    // and the rest of the file stays.
    FileHandle h = OpenForWriting(path, OPEN_ALWAYS);
    WriteAll(h.get(), bytes, path);
    // Closing can fail after the writes have returned, so its result is checked and turned into an
    // error.
    if (!h.reset()) throw FileErrorFor(err::kPathFileAccess, path);
}

void Win32Platform::Append(const std::string& path, const std::string& bytes) {
    FileHandle h = OpenForWriting(path, OPEN_ALWAYS);
    LARGE_INTEGER zero{};
    // OPEN_ALWAYS creates a missing file; the pointer then moves to the end so the bytes follow
    // the existing content.
    if (!SetFilePointerEx(h.get(), zero, nullptr, FILE_END)) throw FileErrorFor(err::kPathFileAccess, path);
    WriteAll(h.get(), bytes, path);
    if (!h.reset()) throw FileErrorFor(err::kPathFileAccess, path);
}

std::unique_ptr<OutputFile> Win32Platform::CreateOutput(const std::string& path) {
    // CREATE_ALWAYS truncates an existing file to empty.
    return std::make_unique<Win32OutputFile>(OpenForWriting(path, CREATE_ALWAYS), path);
}

void Win32Platform::StartProgram(const std::string& program, const std::string& arguments,
                                 ShowMode mode) {
    const std::wstring application = ResolveProgram(program);
    if (application.empty()) throw FileErrorFor(err::kFileNotFound, program);
    // The resolved path is quoted so that a folder with spaces stays one token on the command
    // line.
    std::wstring commandLine = L"\"" + application + L"\"";
    if (!arguments.empty()) commandLine += L" " + ToWide(arguments);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(ShowCommand(mode));
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line; it gets its own copy.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    if (!CreateProcessW(application.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info))
        throw FileErrorFor(err::kFileNotFound, program);
    // The tool never waits for what it starts.
    KernelHandle process(info.hProcess);
    KernelHandle thread(info.hThread);
}

intptr_t Win32Platform::ShellOpen(const std::string& verb, const std::string& file,
                                  const std::string& parameters, const std::string& directory,
                                  ShowMode mode) {
    const std::wstring wVerb = ToWide(verb), wFile = ToWide(file), wParameters = ToWide(parameters),
                       wDirectory = ToWide(directory);
    HINSTANCE result = ShellExecuteW(static_cast<HWND>(owner_), wVerb.empty() ? nullptr : wVerb.c_str(),
                                     wFile.c_str(), wParameters.empty() ? nullptr : wParameters.c_str(),
                                     wDirectory.empty() ? nullptr : wDirectory.c_str(), ShowCommand(mode));
    // The value is ShellExecuteW's own result, which by its convention is above 32 on success;
    // empty texts were passed as null, so an empty verb picks the default action.
    return reinterpret_cast<intptr_t>(result);
}

uint32_t Win32Platform::GetPrivateProfileStringA(const char* section, const char* key,
                                                 const char* defaultValue, char* buffer,
                                                 uint32_t size, const char* file) {
    // No buffer means nothing can be returned, so the kernel is not called.
    if (buffer == nullptr || size == 0) return 0;
    AnsiArg s(section), k(key), d(defaultValue), f(file);
    std::string ansi(size, '\0');
    DWORD n = ::GetPrivateProfileStringA(s.get(), k.get(), d.get(), &ansi[0], size, f.get());
    // Back to UTF-8, cut to the caller's buffer at a character boundary.
    std::string utf8 = win32::AnsiToUtf8(ansi.substr(0, std::min<DWORD>(n, size)));
    size_t count = std::min<size_t>(utf8.size(), size - 1);
    // Backs off over UTF-8 continuation bytes so no character is split. For size 4 and "abé" (a,
    // b, C3, A9), count starts at 3, finds 0xA9 at index 3 and stops at 2, so "ab" is returned.
    while (count > 0 && count < utf8.size() && (static_cast<unsigned char>(utf8[count]) & 0xC0) == 0x80)
        --count;
    std::memcpy(buffer, utf8.data(), count);
    buffer[count] = '\0';
    return static_cast<uint32_t>(count);
}

uint32_t Win32Platform::GetPrivateProfileIntA(const char* section, const char* key,
                                              int32_t defaultValue, const char* file) {
    AnsiArg s(section), k(key), f(file);
    // The kernel's value is handed back as is, including its own parsing and wrapping of the
    // number.
    return ::GetPrivateProfileIntA(s.get(), k.get(), defaultValue, f.get());
}

bool Win32Platform::WritePrivateProfileStringA(const char* section, const char* key,
                                               const char* value, const char* file) {
    AnsiArg s(section), k(key), v(value), f(file);
    return ::WritePrivateProfileStringA(s.get(), k.get(), v.get(), f.get()) != FALSE;
}

void Win32Platform::ShowMessageBox(const std::string& text, const std::string& title,
                                   MessageIcon icon) {
    UINT type = MB_OK;
    // Only Exclamation and Critical add an icon; any other MessageIcon shows a box without one.
    if (icon == MessageIcon::Exclamation) type |= MB_ICONEXCLAMATION;
    if (icon == MessageIcon::Critical) type |= MB_ICONERROR;
    MessageBoxW(static_cast<HWND>(owner_), ToWide(text).c_str(), ToWide(title).c_str(), type);
}

std::string Win32Platform::StringResource(int id) {
    // With a length of 0, LoadStringW hands out a pointer into the resource
    // itself, so texts of any length come back whole.
    const wchar_t* text = nullptr;
    int n = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(id),
                        reinterpret_cast<LPWSTR>(&text), 0);
    // A missing resource gives an empty string.
    if (n <= 0 || text == nullptr) return std::string();
    return FromWide(text, static_cast<size_t>(n));
}

std::string Win32Platform::DecimalSeparator() {
    wchar_t separator[8] = {};
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    // n counts the NUL, so 1 or less means failure or an empty setting, and "." is used. A ","
    // gives n = 2 and one character.
    if (n <= 1) return ".";
    return FromWide(separator, static_cast<size_t>(n - 1));
}

}  // namespace vantrel
