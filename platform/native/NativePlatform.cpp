#include "platform/native/NativePlatform.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/Errors.h"
#include "platform/native/ProfileText.h"
#include "resources/StringTable.h"

namespace fs = std::filesystem;

namespace vantrel {

namespace {

using profile::LowerAscii;
using profile::SameName;

// FindFirstFile's pattern match: '*' any run, '?' one character, letters in
// any case.
bool MatchPattern(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') {
        for (const char* n = name;; ++n) {
            if (MatchPattern(pattern + 1, n)) return true;
            if (*n == '\0') return false;
        }
    }
    if (*name == '\0') return false;
    if (*pattern != '?' && LowerAscii(*pattern) != LowerAscii(*name)) return false;
    return MatchPattern(pattern + 1, name + 1);
}

// The Windows path split into its drive ("C") and components; doubled
// separators, "." and ".." resolved the way Windows does, never above the
// drive's root.
struct WindowsPath {
    std::string drive;
    std::vector<std::string> parts;
    bool trailingSeparator = false;
};

WindowsPath SplitWindowsPath(const std::string& path) {
    WindowsPath w;
    std::string rest = path;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        w.drive = std::string(1, static_cast<char>(rest[0] & ~0x20));
        rest = rest.substr(2);
    } else {
        // "\dir" and relative paths are taken on the current drive, C:.
        w.drive = "C";
    }
    std::string part;
    auto flush = [&]() {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!w.parts.empty()) w.parts.pop_back();
        } else {
            w.parts.push_back(part);
        }
        part.clear();
    };
    for (char c : rest) {
        if (c == '\\' || c == '/') flush();
        else part += c;
    }
    flush();
    w.trailingSeparator = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
    return w;
}

// The name on disk in `folder` that matches `name` regardless of letter
// case; `name` itself when none does (a file about to be created).
std::string OnDiskName(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::exists(folder / name, ec)) return name;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (SameName(candidate, name)) return candidate;
    }
    return name;
}

// Where a Windows path lies under the root, each component in the letter
// case it has on disk.
fs::path OnDiskPath(const std::string& root, const WindowsPath& w) {
    fs::path host = fs::path(root) / w.drive;
    for (const std::string& part : w.parts) host /= OnDiskName(host, part);
    return host;
}

// Windows' read-only attribute, seen on the host as a file without its
// owner's write permission. Checked explicitly: the tests may run as root,
// to whom the permission bits mean nothing.
bool IsReadOnly(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The checks every write makes before it touches a file.
void CheckWritable(const fs::path& host, const std::string& path) {
    if (!IsFolder(host.parent_path())) throw FileErrorFor(err::kPathNotFound, path);
    if (IsFolder(host)) throw FileErrorFor(err::kPathFileAccess, path);
    if (IsFile(host) && IsReadOnly(host)) throw FileErrorFor(err::kPathFileAccess, path);
}

class HostInputFile : public InputFile {
public:
    HostInputFile(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    ~HostInputFile() override { std::fclose(file_); }
    size_t Read(char* buffer, size_t size) override {
        size_t n = std::fread(buffer, 1, size, file_);
        if (n < size && std::ferror(file_)) throw FileErrorFor(err::kPathFileAccess, path_);
        return n;
    }
    uint64_t SizeHint() override {
        struct stat st;
        return ::fstat(::fileno(file_), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }

private:
    std::FILE* file_;
    std::string path_;
};

// Unbuffered, as a Windows file handle is: a write the disk cannot take fails
// in Write, where the caller reports it, and Close has nothing left to lose.
class HostOutputFile : public OutputFile {
public:
    HostOutputFile(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {
        if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    ~HostOutputFile() override {
        if (file_) std::fclose(file_);
    }
    void Write(const char* data, size_t size) override {
        if (!file_) throw FileErrorFor(err::kBadFileName, path_);
        if (std::fwrite(data, 1, size, file_) != size) throw FileErrorFor(err::kPathFileAccess, path_);
    }
    // Only closes the handle, as CloseHandle does: a part whose writes failed
    // has been reported by its writer, and the next part follows.
    void Close() override {
        if (file_) std::fclose(std::exchange(file_, nullptr));
    }

private:
    std::FILE* file_;
    std::string path_;
};

// Writes bytes through a just-opened file (null when the open failed) and
// closes it; a failed write is raised.
void WriteWhole(std::FILE* f, const std::string& path, const std::string& bytes) {
    if (!f) throw FileErrorFor(err::kPathFileAccess, path);
    HostOutputFile out(f, path);
    out.Write(bytes.data(), bytes.size());
    out.Close();
}

std::optional<std::string> ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

// Replaces a file's content through a temporary file beside it, so that a
// failed write leaves the old content whole.
bool ReplaceText(const fs::path& file, const std::string& text) {
    fs::path temp = file;
    temp += ".vantrel-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

}  // namespace

NativePlatform::NativePlatform(std::string root, std::string tempPath, std::string appFolder)
    : root_(std::move(root)), tempPath_(std::move(tempPath)), appFolder_(std::move(appFolder)) {}

std::string NativePlatform::HostPath(const std::string& windowsPath) const {
    return OnDiskPath(root_, SplitWindowsPath(windowsPath)).string();
}

uint32_t NativePlatform::GetTempPathA(char* buffer, uint32_t length) {
    const auto needed = static_cast<uint32_t>(tempPath_.size());
    // As Windows: when the buffer is too small, nothing is copied and the
    // size needed (with its NUL) is returned.
    if (buffer == nullptr || length <= needed) return needed + 1;
    std::memcpy(buffer, tempPath_.c_str(), needed + 1);
    return needed;
}

std::string NativePlatform::AppFolder() { return appFolder_; }

std::string NativePlatform::FindFirstName(const std::string& path) {
    WindowsPath w = SplitWindowsPath(path);
    if (w.parts.empty() || w.trailingSeparator) return {};
    const std::string pattern = w.parts.back();
    w.parts.pop_back();
    const fs::path folder = OnDiskPath(root_, w);
    std::error_code ec;
    std::string first;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The directory order of a host file system is arbitrary; take the
        // smallest name so that a search with wildcards is repeatable.
        if (MatchPattern(pattern.c_str(), name.c_str()) && (first.empty() || name < first))
            first = name;
    }
    return first;
}

bool NativePlatform::FileExists(const std::string& path) { return IsFile(HostPath(path)); }

void NativePlatform::CreateFolder(const std::string& path) {
    fs::path host = HostPath(path);
    std::error_code ec;
    if (fs::exists(host, ec) || !IsFolder(host.parent_path()) || !fs::create_directory(host, ec) || ec)
        throw FileErrorFor(err::kPathFileAccess, path);
}

void NativePlatform::RemoveFile(const std::string& path) {
    fs::path host = HostPath(path);
    if (!IsFile(host)) throw FileErrorFor(err::kFileNotFound, path);
    if (IsReadOnly(host)) throw FileErrorFor(err::kPathFileAccess, path);
    std::error_code ec;
    if (!fs::remove(host, ec) || ec) throw FileErrorFor(err::kPathFileAccess, path);
}

std::unique_ptr<InputFile> NativePlatform::OpenRead(const std::string& path) {
    fs::path host = HostPath(path);
    if (!fs::exists(host)) throw FileErrorFor(err::kFileNotFound, path);
    if (IsFolder(host)) throw FileErrorFor(err::kPathFileAccess, path);
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) throw FileErrorFor(err::kPathFileAccess, path);
    return std::make_unique<HostInputFile>(f, path);
}

void NativePlatform::OverwriteStart(const std::string& path, const std::string& bytes) {
    fs::path host = HostPath(path);
    CheckWritable(host, path);
    // "r+b" never truncates; a missing file is created first.
    std::FILE* f = std::fopen(host.c_str(), "r+b");
    if (!f) f = std::fopen(host.c_str(), "w+b");
    WriteWhole(f, path, bytes);
}

void NativePlatform::Append(const std::string& path, const std::string& bytes) {
    fs::path host = HostPath(path);
    CheckWritable(host, path);
    WriteWhole(std::fopen(host.c_str(), "ab"), path, bytes);
}

std::unique_ptr<OutputFile> NativePlatform::CreateOutput(const std::string& path) {
    fs::path host = HostPath(path);
    CheckWritable(host, path);
    std::FILE* f = std::fopen(host.c_str(), "wb");
    if (!f) throw FileErrorFor(err::kPathFileAccess, path);
    return std::make_unique<HostOutputFile>(f, path);
}

void NativePlatform::StartProgram(const std::string& program, const std::string& arguments,
                                  ShowMode mode) {
    bool system = false;
    for (const std::string& name : systemPrograms)
        if (SameName(program, name) || SameName(program, name + ".exe")) system = true;
    if (!system && !FileExists(program)) throw FileErrorFor(err::kFileNotFound, program);
    started.push_back({program, arguments, mode});
}

intptr_t NativePlatform::ShellOpen(const std::string& verb, const std::string& file,
                                   const std::string& parameters, const std::string& directory,
                                   ShowMode mode) {
    opened.push_back({verb, file, parameters, directory, mode});
    return 42;
}

uint32_t NativePlatform::GetPrivateProfileStringA(const char* section, const char* key,
                                                  const char* defaultValue, char* buffer,
                                                  uint32_t size, const char* file) {
    if (buffer == nullptr || size == 0) return 0;
    std::optional<std::string> value;
    if (section && key && file) {
        fs::path host = HostPath(file);
        if (IsFile(host))
            if (auto text = ReadText(host)) value = profile::FindValue(*text, section, key);
    }
    return profile::CopyValue(value ? *value : profile::DefaultValue(defaultValue), buffer, size);
}

uint32_t NativePlatform::GetPrivateProfileIntA(const char* section, const char* key,
                                               int32_t defaultValue, const char* file) {
    // The kernel reads the value through a buffer of 30 characters.
    char buffer[30];
    if (GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file) == 0)
        return static_cast<uint32_t>(defaultValue);
    return profile::IntegerValue(buffer);
}

bool NativePlatform::WritePrivateProfileStringA(const char* section, const char* key,
                                                const char* value, const char* file) {
    // Deleting a key or a section (a null value or key) is not something this
    // program does; refuse rather than guess.
    if (!section || !key || !value || !file) return false;
    fs::path host = HostPath(file);
    if (!IsFolder(host.parent_path()) || IsFolder(host)) return false;
    std::string text;
    if (IsFile(host)) {
        if (IsReadOnly(host)) return false;
        auto existing = ReadText(host);
        if (!existing) return false;
        text = std::move(*existing);
    }
    std::string updated = profile::WriteValue(text, section, key, value);
    if (updated == text && IsFile(host)) return true;
    return ReplaceText(host, updated);
}

void NativePlatform::ShowMessageBox(const std::string& text, const std::string& title,
                                    MessageIcon icon) {
    messages.push_back({text, title, icon});
}

std::string NativePlatform::StringResource(int id) {
    const char* text = StringTableEntry(id);
    return text ? text : "";
}

std::string NativePlatform::DecimalSeparator() { return decimalSeparator; }

}  // namespace vantrel
