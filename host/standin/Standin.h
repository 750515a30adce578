// The stand-in host: an in-memory drawing document behind the host object
// kinds of host/Host.h, used by the native tests, by standin-run and (wrapped
// in COM function tables) by the stand-in COM server under Wine.
//
// A StandinHost is loaded from a small JSON document (docs/standin-document.md).
// Every operation called on any of its objects is appended to one operation
// log, with its arguments, in order; the COM server produces the same log
// because it forwards each COM call to the same operation here.
//
// Each operation returns a fresh object (as a COM call returns a fresh
// reference), which refers to the shared document state; LiveObjectCount()
// tells how many such objects are still held, so a test can prove that a
// chain released its intermediates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "host/Host.h"
#include "host/HostBuilds.h"

namespace vantrel {

// A document that cannot be loaded: malformed JSON (the message names the
// line), a value of the wrong type, an unknown operation under "fail", a
// fixture or document file that does not exist.
class StandinDocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StandinHost;

// Loads the document file; a relative "exportFixture" is taken from the
// file's folder. Throws StandinDocumentError.
std::shared_ptr<StandinHost> LoadStandinDocument(const std::string& jsonFile);
// The same from JSON text; baseFolder resolves a relative "exportFixture"
// (a host path; empty: the current folder). Throws StandinDocumentError.
std::shared_ptr<StandinHost> ParseStandinDocument(const std::string& jsonText,
                                                  const std::string& baseFolder);

// Every operation name the stand-in logs and can be told to fail
// ("HostShapeRange.BottomY", "HostLayers._NewEnum", "IEnumVARIANT.Next",
// "CoCreateInstance", ...).
bool IsStandinOperation(const std::string& name);

class StandinHost : public std::enable_shared_from_this<StandinHost> {
public:
    // Writes an exported file. Default: Sys().CreateOutput(path), written
    // and closed. Throwing fails HostExportFilter.Finish.
    using FileWriter = std::function<void(const std::string& path, const std::string& bytes)>;

    // Use LoadStandinDocument / ParseStandinDocument.
    struct State;
    explicit StandinHost(std::unique_ptr<State> state);
    ~StandinHost();
    StandinHost(const StandinHost&) = delete;
    StandinHost& operator=(const StandinHost&) = delete;

    // The application object of a class (logged as "CoCreateInstance" with
    // the class identifier). Every HostApplication operation made on it is
    // logged with that class identifier. Throws HostError when the document
    // says the host is not reachable, or when the host was closed.
    HostRef<HostApplication> CreateApplication(const std::string& classId);
    // A new instance of an export-options class (logged as
    // "CoCreateInstance"). Throws HostError like CreateApplication.
    HostRef<HostExportOptions> CreateExportOptions(const std::string& classId);

    // The operation log: a JSON array, one object per operation
    // (docs/standin-document.md).
    nlohmann::json LogJson() const;
    // The document as it is now: layers in order with their output flags and
    // shapes, the selection, the active layer and shape, the measuring state.
    nlohmann::json DocumentJson() const;
    // Called after every entry appended to the log (the COM server rewrites
    // its log file from it).
    void SetLogObserver(std::function<void(const nlohmann::json& entry)> observer);

    void SetFileWriter(FileWriter writer);

    // The host is closed from now on: every later call fails, creation of an
    // application object included (references kept by the tool stay, as they
    // would to a closed instance).
    void Close();

    // Host objects (of any kind) handed out and still referenced.
    long LiveObjectCount() const;

    // Internal: the shared state of the objects.
    State& state() { return *state_; }

private:
    void CoCreate(const std::string& classId);

    std::unique_ptr<State> state_;
};

// SetHostBinding(build, a factory that creates the first or second class of
// `build` on `host`) and SetExportOptionsFactory(a new instance of the
// build's export-options class on `host`).
void InstallStandin(std::shared_ptr<StandinHost> host, const HostBuild& build);

}  // namespace vantrel
