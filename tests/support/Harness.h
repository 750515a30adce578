// A fixture for the native tests of the tool's procedures: a temporary folder
// that stands for the drives (C: is <root>/C), a NativePlatform over it, a
// RecordingToolbarView and a stand-in host loaded from JSON text, all
// installed as the program's platform, window and host binding.
//
//     Harness h(R"({"layers":[{"name":"Layer 1","shapes":[...]}]})");
//     h.Load();                        // LoadToolbarWindow
//     RunCutOutput();
//     EXPECT_EQ(h.ReadFile(h.WorkFile("VantrelPro1.tmp")).substr(0, 6), "DB0,0,");
//     EXPECT_EQ(h.Ops()[0], "CoCreateInstance");
//
// Only one Harness may exist at a time (the platform, window and host
// binding are program-wide). The destructor uninstalls everything and
// removes the folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/HostBuilds.h"
#include "host/standin/Standin.h"
#include "platform/native/NativePlatform.h"
#include "view/RecordingToolbarView.h"

namespace vantrel::testing {

// One layer "Layer 1" (output on) with one selected curve "Curve1" of
// 25.0124 x 10 mm at the origin: a plain cut job.
extern const char* const kOneShapeDocument;

struct HarnessOptions {
    std::string build = "X4";            // a name of kHostBuilds
    std::string tempPath = "C:\\Temp\\";  // what GetTempPathA returns
    std::string appFolder = "C:\\Vantrel";
};

class Harness {
public:
    // documentJson: a stand-in document (docs/standin-document.md); a
    // relative "exportFixture" is taken from the drive folder's root
    // (write it there with WriteHostFile first, or use an absolute path).
    explicit Harness(const std::string& documentJson = kOneShapeDocument,
                     HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Runs LoadToolbarWindow (start-up: work folder, language, ini path).
    void Load();

    NativePlatform& platform() { return *platform_; }
    RecordingToolbarView& view() { return *view_; }
    StandinHost& host() { return *host_; }
    const HostBuild& build() const { return *build_; }

    // The host operation log (a JSON array) and just its operation names.
    nlohmann::json Log() const;
    std::vector<std::string> Ops() const;
    // The stand-in document as it is now.
    nlohmann::json Document() const;

    // The folder standing for the drives, and the host path of a Windows path.
    const std::string& root() const { return root_; }
    std::string HostPath(const std::string& windowsPath) const;

    // "C:\Temp\VantrelCDR-CUT-8.4.1" (from the temp path option) and a file in it.
    std::string WorkFolderPath() const;
    std::string WorkFile(const std::string& name) const;
    // A file of the application folder ("C:\Vantrel\VantrelPro.exe").
    std::string AppFile(const std::string& name) const;

    // Files by Windows path, directly on disk (not through the platform, so
    // they are not part of what the procedure did). WriteFile makes missing
    // folders; ReadFile throws std::runtime_error when the file is missing.
    std::string ReadFile(const std::string& windowsPath) const;
    void WriteFile(const std::string& windowsPath, const std::string& bytes) const;
    bool Exists(const std::string& windowsPath) const;
    // A file relative to root(), e.g. a fixture the document names.
    void WriteHostFile(const std::string& relativePath, const std::string& bytes) const;

private:
    HarnessOptions options_;
    std::string root_;
    const HostBuild* build_ = nullptr;
    std::unique_ptr<NativePlatform> platform_;
    std::unique_ptr<RecordingToolbarView> view_;
    std::shared_ptr<StandinHost> host_;
};

}  // namespace vantrel::testing
