#include "tests/support/Harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app/frmMain.h"
#include "host/HostSession.h"
#include "platform/Platform.h"
#include "tests/support/ProgramState.h"
#include "view/ToolbarView.h"

namespace vantrel::testing {

namespace fs = std::filesystem;

const char* const kOneShapeDocument = R"({
  "document": true,
  "layers": [
    { "name": "Layer 1", "output": true,
      "shapes": [
        { "name": "Curve1", "kind": 3, "selected": true,
          "box": [0, 0, 25.0124, 10], "fill": "White" } ] } ],
  "activeLayer": "Layer 1",
  "activeShape": "Curve1"
})";

namespace {
// Uses TMPDIR unless it is unset or empty, and /tmp otherwise. mkdtemp replaces the six X's in
// place in the string's buffer, so the returned string is the created folder's path.
std::string MakeTempRoot() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantrel-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    return pattern;
}

// Writes the file whole, making missing folders; `name` is how an error names it.
void WriteBytes(const fs::path& path, const std::string& bytes, const std::string& name) {
    fs::create_directories(path.parent_path());
    // Truncation matters, because a shorter write must not leave behind the tail of an earlier,
    // longer file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The flush result reports a failed open or write, which the stream would otherwise not
    // surface.
    if (!out.flush()) throw std::runtime_error("cannot write " + name);
}
}  // namespace

Harness::Harness(const std::string& documentJson, HarnessOptions options)
    : options_(std::move(options)), root_(MakeTempRoot()) {
    // Looked up before anything else is made, so an unknown build name only has to remove the
    // still empty root.
    build_ = FindHostBuild(options_.build);
    if (build_ == nullptr) {
        fs::remove_all(root_);
        throw std::invalid_argument("no host build named " + options_.build);
    }

    fs::create_directories(fs::path(root_) / "C");
    platform_ = std::make_unique<NativePlatform>(root_, options_.tempPath, options_.appFolder);
    fs::create_directories(platform_->HostPath(options_.tempPath));
    fs::create_directories(platform_->HostPath(options_.appFolder));
    view_ = std::make_unique<RecordingToolbarView>();
    // A throwing constructor gets no destructor call, so the root is removed here before
    // rethrowing.
    try {
        host_ = ParseStandinDocument(documentJson, root_);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        throw;
    }

    // Clears first and then installs platform, view and host, so no program-wide state from an
    // earlier Harness carries over.
    ResetProgramState();
    SetPlatform(platform_.get());
    SetToolbarView(view_.get());
    InstallStandin(host_, *build_);
}

Harness::~Harness() {
    // Drop the application references, which keep the stand-in alive.
    SetHostBinding(*build_, nullptr);
    SetExportOptionsFactory(nullptr);
    SetToolbarView(nullptr);
    SetPlatform(nullptr);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void Harness::Load() { LoadToolbarWindow(); }

nlohmann::json Harness::Log() const { return host_->LogJson(); }

std::vector<std::string> Harness::Ops() const {
    std::vector<std::string> ops;
    for (const auto& entry : host_->LogJson()) ops.push_back(entry.at("op").get<std::string>());
    return ops;
}

nlohmann::json Harness::Document() const { return host_->DocumentJson(); }

std::string Harness::HostPath(const std::string& windowsPath) const {
    return platform_->HostPath(windowsPath);
}

std::string Harness::WorkFolderPath() const {
    std::string temp = options_.tempPath;
    if (temp.empty() || temp.back() != '\\') temp += '\\';
    return temp + "VantrelCDR-CUT-8.4.1";
}

std::string Harness::WorkFile(const std::string& name) const {
    return WorkFolderPath() + "\\" + name;
}

std::string Harness::AppFile(const std::string& name) const {
    return options_.appFolder + "\\" + name;
}

std::string Harness::ReadFile(const std::string& windowsPath) const {
    std::ifstream in(HostPath(windowsPath), std::ios::binary);
    if (!in) throw std::runtime_error("no file at " + windowsPath);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Harness::WriteFile(const std::string& windowsPath, const std::string& bytes) const {
    WriteBytes(HostPath(windowsPath), bytes, windowsPath);
}

bool Harness::Exists(const std::string& windowsPath) const {
    return fs::exists(HostPath(windowsPath));
}

void Harness::WriteHostFile(const std::string& relativePath, const std::string& bytes) const {
    fs::path path = fs::path(root_) / relativePath;
    WriteBytes(path, bytes, path.string());
}

}  // namespace vantrel::testing
