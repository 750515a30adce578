// Files on the local disk for the band split's benchmark programs: paths
// with backslashes taken as separators, messages counted and printed.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/Errors.h"
#include "platform/FilesOnlyPlatform.h"

namespace vantrel::bench {

// Every backslash becomes a forward slash, so "out\f1.plt" opens as "out/f1.plt". Nothing else in
// the path changes.
inline std::string HostPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Files on the local disk, paths with backslashes taken as separators.
class DiskPlatform : public FilesOnlyPlatform {
public:
    // Incremented by each ShowMessageBox call, so a benchmark can check how many messages a run
    // raised.
    int messages = 0;

    std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
        // Any failure of open, not only a missing file, is reported as kFileNotFound.
        int fd = ::open(HostPath(path).c_str(), O_RDONLY);
        if (fd < 0) throw FileError(err::kFileNotFound, "File not found", path);
        return std::make_unique<Input>(fd);
    }
    std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override {
        // An existing file is truncated; a new one gets mode 0644 before the umask.
        int fd = ::open(HostPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw FileError(err::kPathFileAccess, "Path/File access error", path);
        return std::make_unique<Output>(fd);
    }
    // The caption and icon are ignored; only the text is printed.
    void ShowMessageBox(const std::string& text, const std::string&, MessageIcon) override {
        ++messages;
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    std::string DecimalSeparator() override { return "."; }

private:
    class Input : public InputFile {
    public:
        // Owns the descriptor and closes it on destruction.
        explicit Input(int fd) : fd_(fd) {}
        ~Input() override { ::close(fd_); }
        // Returns 0 at end of file and passes short counts through; a read error throws with an
        // empty path.
        size_t Read(char* buffer, size_t size) override {
            ssize_t n = ::read(fd_, buffer, size);
            if (n < 0) throw FileError(err::kPathFileAccess, "Path/File access error", "");
            return static_cast<size_t>(n);
        }
        // 0 when fstat fails or reports no positive size.
        uint64_t SizeHint() override {
            struct stat st;
            return ::fstat(fd_, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        }

    private:
        int fd_;
    };
    class Output : public OutputFile {
    public:
        explicit Output(int fd) : fd_(fd) {}
        // Closes only if Close has not already succeeded, since a successful Close sets fd_ to -1.
        ~Output() override {
            if (fd_ >= 0) ::close(fd_);
        }
        void Write(const char* data, size_t size) override {
            // write may accept fewer bytes than asked for, so the loop advances past each partial
            // write. A return of zero or less throws.
            while (size > 0) {
                ssize_t n = ::write(fd_, data, size);
                if (n <= 0) throw FileError(err::kPathFileAccess, "Path/File access error", "");
                data += n;
                size -= static_cast<size_t>(n);
            }
        }
        // After a successful close, fd_ is -1, so a second Close and the destructor do nothing.
        void Close() override {
            if (fd_ >= 0 && ::close(fd_) != 0) throw FileError(err::kPathFileAccess, "Path/File access error", "");
            fd_ = -1;
        }

    private:
        int fd_;
    };
};

}  // namespace vantrel::bench
