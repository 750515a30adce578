// A platform whose files live in memory, for the band splitter's tests, its
// fuzz target and its oracle comparisons. Only files, message boxes and the
// decimal separator are served; anything else is a test fault.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FilesOnlyPlatform.h"

namespace vantrel {

class MemoryPlatform : public FilesOnlyPlatform {
public:
    struct Message {
        std::string text, title;
        MessageIcon icon;
    };

    std::map<std::string, std::string> files;
    std::vector<Message> messages;
    std::string decimalSeparator = ".";
    // Given from the second reading on, when not empty: the user changed the
    // number format.
    std::string laterDecimalSeparator;
    // A write to this file fails once it holds this many bytes (-1: never).
    std::string failingFile;
    long failAfterBytes = -1;
    // Creating this file fails.
    std::string uncreatableFile;

    std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end()) throw FileError(err::kFileNotFound, "File not found", path);
        return std::make_unique<Input>(it->second);
    }
    std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override {
        if (path == uncreatableFile) throw FileError(err::kPathFileAccess, "Path/File access error", path);
        files[path].clear();
        long limit = path == failingFile ? failAfterBytes : -1;
        return std::make_unique<Output>(files[path], limit);
    }
    void ShowMessageBox(const std::string& text, const std::string& title, MessageIcon icon) override {
        messages.push_back({text, title, icon});
    }
    std::string DecimalSeparator() override {
        std::string now = decimalSeparator;
        if (!laterDecimalSeparator.empty()) decimalSeparator = laterDecimalSeparator;
        return now;
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const Message& m : messages) texts.push_back(m.text);
        return texts;
    }

    bool FileExists(const std::string& path) override { return files.count(path) != 0; }

private:
    class Input : public InputFile {
    public:
        explicit Input(const std::string& bytes) : bytes_(bytes) {}
        size_t Read(char* buffer, size_t size) override {
            size_t n = std::min(size, bytes_.size() - at_);
            bytes_.copy(buffer, n, at_);
            at_ += n;
            return n;
        }
        uint64_t SizeHint() override { return bytes_.size(); }

    private:
        std::string bytes_;
        size_t at_ = 0;
    };

    class Output : public OutputFile {
    public:
        Output(std::string& target, long limit) : target_(target), limit_(limit) {}
        void Write(const char* data, size_t size) override {
            if (limit_ >= 0 && static_cast<long>(target_.size() + size) > limit_) {
                target_.append(data, static_cast<size_t>(limit_) - target_.size());
                throw FileError(err::kPathFileAccess, "Path/File access error", "");
            }
            target_.append(data, size);
        }
        void Close() override {}

    private:
        std::string& target_;
        long limit_;
    };
};

}  // namespace vantrel
