// A fixture for the output commands: a harness with the tool loaded, the two
// sender programs in the application folder, and the export's bytes captured
// on their way to disk.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/ModuleIni.h"
#include "tests/support/Harness.h"

namespace vantrel::testing {

class OutputTest : public ::testing::Test {
protected:
    struct Options {
        std::string build = "X4";
        bool singleSender = true;
        bool multiSender = true;
    };

    Harness& Start(const std::string& document) { return Start(document, Options()); }
    Harness& Start(const std::string& document, const Options& options) {
        h_.reset();
        HarnessOptions harness;
        harness.build = options.build;
        h_ = std::make_unique<Harness>(document, harness);
        h_->Load();
        if (options.singleSender) h_->WriteFile(h_->AppFile("VantrelPro.exe"), "MZ");
        if (options.multiSender) h_->WriteFile(h_->AppFile("VantrelCDR-Multi.exe"), "MZ");
        h_->host().SetFileWriter([this](const std::string& path, const std::string& bytes) {
            exports_.push_back({path, bytes});
            auto file = Sys().CreateOutput(path);
            file->Write(bytes);
            file->Close();
            if (onExport_) onExport_(path);
        });
        h_->platform().messages.clear();
        h_->view().looks.clear();
        exports_.clear();
        return *h_;
    }

    Harness& H() { return *h_; }
    NativePlatform& P() { return h_->platform(); }
    std::string Job() const { return h_->WorkFile("VantrelPro1.tmp"); }
    std::string MsJob() const { return h_->WorkFile("MS.plt"); }

    // A key of Config.ini; nullopt when it is missing.
    std::optional<std::string> Ini(const char* section, const char* key) {
        char buffer[256] = {};
        P().GetPrivateProfileStringA(section, key, "\x01", buffer, sizeof buffer, IniFile.c_str());
        if (std::string(buffer) == "\x01") return std::nullopt;
        return std::string(buffer);
    }
    void WriteIni(const char* section, const char* key, const char* value) {
        P().WritePrivateProfileStringA(section, key, value, IniFile.c_str());
    }

    // The layers' output flags, in page order.
    std::vector<std::pair<std::string, bool>> Flags() const {
        std::vector<std::pair<std::string, bool>> flags;
        const nlohmann::json document = h_->Document();
        for (const auto& layer : document.at("layers"))
            flags.emplace_back(layer.at("name").get<std::string>(), layer.at("output").get<bool>());
        return flags;
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : h_->platform().messages) texts.push_back(m.text);
        return texts;
    }

    std::vector<std::string> StartedPrograms() const {
        std::vector<std::string> programs;
        for (const auto& s : h_->platform().started) programs.push_back(s.program);
        return programs;
    }

    // Indices of the log entries of one operation.
    std::vector<size_t> OpIndices(const std::string& op) const {
        std::vector<size_t> at;
        const auto ops = h_->Ops();
        for (size_t i = 0; i < ops.size(); ++i)
            if (ops[i] == op) at.push_back(i);
        return at;
    }

    std::unique_ptr<Harness> h_;
    std::vector<std::pair<std::string, std::string>> exports_;  // path, bytes
    std::function<void(const std::string& path)> onExport_;
};

// The job files as the tool names them: the temporary path ends in a
// backslash and the work folder's name is joined with another one.
inline const char* const kJobPath = "C:\\Temp\\\\VantrelCDR-CUT-8.4.1\\VantrelPro1.tmp";
inline const char* const kMsJobPath = "C:\\Temp\\\\VantrelCDR-CUT-8.4.1\\MS.plt";

inline const char* const kNoDocumentText =
    "没有检测当前CorelDRAW软件文档，请关闭多余CorelDRAW软件文档或重启电脑。";

// A file of `size` bytes that no command would write.
inline std::string OldJob(size_t size) {
    std::string bytes;
    for (size_t i = 0; bytes.size() < size; ++i) bytes += static_cast<char>('a' + i % 26);
    return bytes;
}

// What a write over the first bytes leaves: `head`, then the rest of `before`.
inline std::string Overwritten(const std::string& before, const std::string& head) {
    return before.size() > head.size() ? head + before.substr(head.size()) : head;
}

}  // namespace vantrel::testing
