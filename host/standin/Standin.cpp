/*
 * Builds an in-process host from a JSON document and records every call made on it.
 * LoadStandinDocument and ParseStandinDocument hand the parsed JSON to ReadDocument, which rejects
 * unknown keys and bad values and fills a State of layers, shapes, active layer and shape, an
 * optional export fixture and injected faults. Each logged call is bracketed by State::Begin,
 * which counts it and applies the delay, closure and any matching fault, and State::Finish, which
 * appends the entry to the log and notifies the observer. DocumentJson and LogJson expose the
 * resulting state. InstallStandin routes application creation and the export-options factory to a
 * host.
 */
#include "host/standin/Standin.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include "host/HostOperations.h"
#include "host/HostSession.h"
#include "host/standin/StandinObjects.h"
#include "platform/Platform.h"

namespace vantrel {

using nlohmann::json;
using standin::LayerPtr;
using standin::ShapePtr;

namespace {

// RPC_E_DISCONNECTED: what every call on a closed host instance returns.
constexpr int32_t kDisconnected = static_cast<int32_t>(0x80010108);

// Every operation a fault can be injected into: the host's, and the two
// calls around them that the binding makes.
const std::set<std::string>& OperationNames() {
    // Built once; the set also removes a name that kHostOperations lists twice.
    static const std::set<std::string> names = [] {
        std::set<std::string> all = {"CoCreateInstance", "IEnumVARIANT.Next"};
        for (const HostOperation& op : kHostOperations) all.insert(op.name);
        return all;
    }();
    return names;
}

// --- Reading the document ---------------------------------------------------

[[noreturn]] void Bad(const std::string& where, const std::string& what) {
    // Declared [[noreturn]], so callers can use it as the whole body of an if; where is a JSON
    // path such as layers[0].shapes[2].box.
    throw StandinDocumentError("stand-in document: " + where + ": " + what);
}

// Only rejects keys outside the list, so a misspelt key fails instead of being ignored; it does
// not require any key to be present.
void OnlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> keys) {
    if (!object.is_object()) Bad(where, "expected an object");
    for (const auto& item : object.items()) {
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; }))
            Bad(where, "unknown key \"" + item.key() + "\"");
    }
}

bool GetBool(const json& object, const char* key, bool fallback, const std::string& where) {
    // An absent key yields the fallback, but a present key holding 1 or "true" is an error.
    if (!object.contains(key)) return fallback;
    if (!object[key].is_boolean()) Bad(where + "." + key, "expected true or false");
    return object[key].get<bool>();
}

// Callers check contains first; the key must be present.
std::string GetString(const json& object, const char* key, const std::string& where) {
    if (!object[key].is_string()) Bad(where + "." + key, "expected a string");
    return object[key].get<std::string>();
}

// Callers check contains first. Both bounds are inclusive, and a number written with a fraction,
// such as 3.0, is rejected as not an integer.
int64_t GetInt(const json& object, const char* key, int64_t low, int64_t high,
               const std::string& where) {
    const json& value = object[key];
    if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high)
        Bad(where + "." + key,
            "expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
    return value.get<int64_t>();
}

// Either coordinate may be an integer or a floating-point number.
standin::Point GetPoint(const json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        Bad(where, "expected a point [x, y]");
    return {value[0].get<double>(), value[1].get<double>()};
}

// The box and the paths fill each other in: a box alone gives a rectangular path, paths alone give
// their bounding box, and when both are given both are kept as written. Each polyline needs at
// least one point.
ShapePtr ReadShape(const json& in, const std::string& where, standin::Layer* layer) {
    OnlyKeys(in, where, {"name", "kind", "selected", "box", "paths", "fill"});
    auto shape = std::make_shared<standin::Shape>();
    // DeleteShape later reaches the owning layer's list through this pointer.
    shape->layer = layer;
    if (in.contains("name")) shape->name = GetString(in, "name", where);
    if (in.contains("kind"))
        shape->kind = static_cast<int32_t>(GetInt(in, "kind", INT32_MIN, INT32_MAX, where));
    shape->selected = GetBool(in, "selected", false, where);
    if (in.contains("fill")) shape->fill = GetString(in, "fill", where);
    if (in.contains("paths")) {
        const json& paths = in["paths"];
        if (!paths.is_array()) Bad(where + ".paths", "expected a list of polylines");
        for (size_t p = 0; p < paths.size(); ++p) {
            std::string at = where + ".paths[" + std::to_string(p) + "]";
            if (!paths[p].is_array() || paths[p].empty()) Bad(at, "expected a list of points");
            standin::Path path;
            for (size_t i = 0; i < paths[p].size(); ++i)
                path.push_back(GetPoint(paths[p][i], at + "[" + std::to_string(i) + "]"));
            shape->paths.push_back(std::move(path));
        }
    }
    if (in.contains("box")) {
        const json& box = in["box"];
        if (!box.is_array() || box.size() != 4 ||
            !std::all_of(box.begin(), box.end(), [](const json& v) { return v.is_number(); }))
            Bad(where + ".box", "expected [left, bottom, right, top]");
        shape->left = box[0].get<double>();
        shape->bottom = box[1].get<double>();
        shape->right = box[2].get<double>();
        shape->top = box[3].get<double>();
        // A degenerate box with left equal to right, or bottom equal to top, is accepted.
        if (shape->left > shape->right || shape->bottom > shape->top)
            Bad(where + ".box", "left must not exceed right, nor bottom top");
        if (!in.contains("paths")) shape->SetPathFromBox();
    } else if (!shape->paths.empty()) {
        shape->SetBoxFromPaths();
    } else {
        // "paths": [] with no box also ends here, because the path list stays empty.
        Bad(where, "a shape needs a \"box\" or \"paths\"");
    }
    return shape;
}

// The whole file; nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Reads the file in binary mode, so the bytes are kept exactly, with no line-ending
    // translation.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts a leading slash or backslash, or a drive letter such as C: in the second position, as
// absolute.
bool IsAbsolute(const std::string& path) {
    return !path.empty() &&
           (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// The order of steps matters: layers must be read before activeLayer and activeShape are looked
// up, and shapes' selected flags set before the default active shape is chosen.
std::unique_ptr<StandinHost::State> ReadDocument(const json& doc, const std::string& baseFolder) {
    OnlyKeys(doc, "top level",
             {"document", "reachable", "delayMs", "layers", "activeLayer", "activeShape",
              "exportFixture", "fail"});
    auto state = std::make_unique<StandinHost::State>();
    state->documentOpen = GetBool(doc, "document", true, "top level");
    state->reachable = GetBool(doc, "reachable", true, "top level");
    // delayMs must lie between 0 and 60000; every logged call then sleeps that long in Begin.
    if (doc.contains("delayMs"))
        state->delayMs = static_cast<int>(GetInt(doc, "delayMs", 0, 60000, "top level"));

    if (doc.contains("layers")) {
        const json& layers = doc["layers"];
        if (!layers.is_array()) Bad("layers", "expected a list of layers");
        for (size_t l = 0; l < layers.size(); ++l) {
            std::string where = "layers[" + std::to_string(l) + "]";
            OnlyKeys(layers[l], where, {"name", "output", "shapes"});
            if (!layers[l].contains("name")) Bad(where, "a layer needs a \"name\"");
            auto layer = std::make_shared<standin::Layer>();
            layer->name = GetString(layers[l], "name", where);
            layer->output = GetBool(layers[l], "output", true, where);
            if (layers[l].contains("shapes")) {
                const json& shapes = layers[l]["shapes"];
                if (!shapes.is_array()) Bad(where + ".shapes", "expected a list of shapes");
                for (size_t i = 0; i < shapes.size(); ++i)
                    layer->shapes.push_back(ReadShape(
                        shapes[i], where + ".shapes[" + std::to_string(i) + "]", layer.get()));
            }
            state->layers.push_back(layer);
        }
    }

    if (doc.contains("activeLayer")) {
        std::string name = GetString(doc, "activeLayer", "top level");
        // With duplicate layer names, the first match wins because later matches are skipped once
        // activeLayer is set.
        for (const auto& layer : state->layers)
            if (layer->name == name && !state->activeLayer) state->activeLayer = layer;
        if (!state->activeLayer) Bad("activeLayer", "no layer named \"" + name + "\"");
    } else if (!state->layers.empty()) {
        // Without activeLayer, the first layer becomes active; with no layers it stays unset.
        state->activeLayer = state->layers.front();
    }

    if (doc.contains("activeShape")) {
        std::string name = GetString(doc, "activeShape", "top level");
        // Searches shapes across all layers in layer order, and the first shape with the name
        // wins.
        for (const auto& shape : state->PageShapes())
            if (shape->name == name && !state->activeShape) state->activeShape = shape;
        if (!state->activeShape) Bad("activeShape", "no shape named \"" + name + "\"");
    } else {
        // Without activeShape, the first selected shape in page order becomes active; with nothing
        // selected it stays unset.
        auto selection = state->Selection();
        if (!selection.empty()) state->activeShape = selection.front();
    }

    if (doc.contains("exportFixture")) {
        std::string fixture = GetString(doc, "exportFixture", "top level");
        // A relative fixture path resolves against baseFolder: "out.bin" with base "tests" gives
        // "tests/out.bin"; with an empty base the path is used as given, relative to the working
        // directory.
        std::string path = IsAbsolute(fixture) || baseFolder.empty()
                               ? fixture
                               : baseFolder + "/" + fixture;
        std::optional<std::string> bytes = ReadWholeFile(path);
        if (!bytes) Bad("exportFixture", "no readable file at " + path);
        state->hasFixture = true;
        state->fixtureBytes = std::move(*bytes);
    }

    if (doc.contains("fail")) {
        const json& fail = doc["fail"];
        if (!fail.is_array()) Bad("fail", "expected a list of {\"op\": ..., \"nth\": ...}");
        for (size_t i = 0; i < fail.size(); ++i) {
            std::string where = "fail[" + std::to_string(i) + "]";
            OnlyKeys(fail[i], where, {"op", "nth", "hr"});
            if (!fail[i].contains("op")) Bad(where, "a fault needs an \"op\"");
            standin::Fault fault;
            fault.op = GetString(fail[i], "op", where);
            // The op must be a name from OperationNames, which includes CoCreateInstance and
            // IEnumVARIANT.Next as well as the host's own operations.
            if (!IsStandinOperation(fault.op))
                Bad(where + ".op", "unknown operation \"" + fault.op + "\"");
            // nth must be at least 1 here; a fault without nth keeps its default, and Begin treats
            // an nth of 0 as matching every call.
            if (fail[i].contains("nth"))
                fault.nth = static_cast<int>(GetInt(fail[i], "nth", 1, INT32_MAX, where));
            if (fail[i].contains("hr"))
                fault.hr = static_cast<int32_t>(GetInt(fail[i], "hr", INT32_MIN, UINT32_MAX, where));
            state->faults.push_back(fault);
        }
    }

    // The default writer writes through the platform's file output; SetFileWriter replaces it.
    state->writer = [](const std::string& path, const std::string& bytes) {
        auto file = Sys().CreateOutput(path);
        file->Write(bytes);
        file->Close();
    };
    return state;
}

// Each point becomes a two-element array [x, y], mirroring the input format.
json PointsJson(const std::vector<standin::Path>& paths) {
    json out = json::array();
    for (const auto& path : paths) {
        json points = json::array();
        for (const auto& point : path) points.push_back({point.first, point.second});
        out.push_back(std::move(points));
    }
    return out;
}

}  // namespace

// --- State ----------------------------------------------------------------------

namespace standin {

void Shape::SetPathFromBox() {
    // A closed rectangle of five points, starting at the bottom-left corner and returning to it.
    paths = {{{left, bottom}, {right, bottom}, {right, top}, {left, top}, {left, bottom}}};
}

void Shape::SetBoxFromPaths() {
    // The first point seeds all four edges, so the bounds come from real points rather than from
    // earlier values; with no points at all the box is left unchanged.
    bool first = true;
    for (const auto& path : paths)
        for (const auto& [x, y] : path) {
            if (first) {
                left = right = x;
                bottom = top = y;
                first = false;
            }
            // For example, points (1,5) and (3,2) give left 1, right 3, bottom 2, top 5.
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
}

}  // namespace standin

// Returns a new vector of shared pointers each call, in layer order and then shape order, so
// callers may change the layers while iterating over the result.
std::vector<ShapePtr> StandinHost::State::PageShapes() const {
    std::vector<ShapePtr> all;
    for (const auto& layer : layers) all.insert(all.end(), layer->shapes.begin(), layer->shapes.end());
    return all;
}

std::vector<ShapePtr> StandinHost::State::Selection() const {
    std::vector<ShapePtr> selected;
    for (const auto& shape : PageShapes())
        if (shape->selected) selected.push_back(shape);
    return selected;
}

// Shapes in the argument are marked selected even if they are no longer on the page; an empty
// argument clears the selection but keeps the active shape.
void StandinHost::State::SelectOnly(const std::vector<ShapePtr>& shapes) {
    for (const auto& shape : PageShapes()) shape->selected = false;
    for (const auto& shape : shapes) shape->selected = true;
    if (!shapes.empty()) activeShape = shapes.front();
}

// The Shape object lives on while other ShapePtr holders exist; the deleted flag records that it
// has left the page.
void StandinHost::State::DeleteShape(const ShapePtr& shape) {
    shape->deleted = true;
    shape->selected = false;
    // Removes every occurrence of the shape from its own layer's list only.
    auto& list = shape->layer->shapes;
    list.erase(std::remove(list.begin(), list.end(), shape), list.end());
    if (activeShape == shape) activeShape = nullptr;
}

void StandinHost::State::DeleteLayer(const LayerPtr& layer) {
    // Iterates over a copy because DeleteShape erases from this same vector, which would
    // invalidate the loop's iterators.
    for (const auto& shape : std::vector<ShapePtr>(layer->shapes)) DeleteShape(shape);
    layer->deleted = true;
    layers.erase(std::remove(layers.begin(), layers.end(), layer), layers.end());
    // When the active layer is deleted, the first remaining layer becomes active, or none if no
    // layers remain.
    if (activeLayer == layer) activeLayer = layers.empty() ? nullptr : layers.front();
}

// The call counter is raised before the delay, closure and fault checks, so failed calls count
// too: with a fault of nth 2, the second call of the op fails whether or not the first one did.
// Fail throws, so the first matching fault wins. On success the entry is returned for the caller
// to complete and pass to Finish.
json StandinHost::State::Begin(const std::string& op, json args, const std::string& app) {
    json entry = {{"op", op}};
    if (!app.empty()) entry["app"] = app;
    if (!args.empty()) entry["args"] = std::move(args);
    int nth = ++calls[op];
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // Once Close has been called, every operation is logged with RPC_E_DISCONNECTED and throws.
    if (closed) Fail(std::move(entry), kDisconnected);
    for (const auto& fault : faults)
        if (fault.op == op && (fault.nth == 0 || fault.nth == nth)) Fail(std::move(entry), fault.hr);
    return entry;
}

void StandinHost::State::Finish(json entry) {
    log.push_back(std::move(entry));
    // The observer is called after the entry is in the log and receives a reference to that stored
    // entry.
    if (observer) observer(log.back());
}

// The failure is logged with its hr before HostError is thrown, so failed calls appear in the log
// too.
void StandinHost::State::Fail(json entry, int32_t hr) {
    entry["hr"] = hr;
    std::string op = entry["op"].get<std::string>();
    Finish(std::move(entry));
    throw HostError(hr, op);
}

// --- StandinHost ------------------------------------------------------------------

bool IsStandinOperation(const std::string& name) { return OperationNames().count(name) != 0; }

// JSON syntax errors and numbers too large to hold are rethrown as StandinDocumentError;
// ReadDocument already throws that type for content errors.
std::shared_ptr<StandinHost> ParseStandinDocument(const std::string& jsonText,
                                                  const std::string& baseFolder) {
    json doc;
    try {
        doc = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        // e.what() names the line and column of the fault.
        throw StandinDocumentError(std::string("stand-in document: malformed JSON: ") + e.what());
    } catch (const json::out_of_range& e) {
        // A number no double holds ("1e400"): the parser's message names it.
        throw StandinDocumentError(std::string("stand-in document: number out of range: ") + e.what());
    }
    // The host must live in a shared_ptr because CreateApplication and CreateExportOptions call
    // shared_from_this.
    return std::make_shared<StandinHost>(ReadDocument(doc, baseFolder));
}

std::shared_ptr<StandinHost> LoadStandinDocument(const std::string& jsonFile) {
    std::optional<std::string> text = ReadWholeFile(jsonFile);
    if (!text) throw StandinDocumentError("stand-in document: cannot read " + jsonFile);
    // The folder is the text before the last slash or backslash: "dir/doc.json" gives "dir", and a
    // bare file name gives ".".
    size_t slash = jsonFile.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? "." : jsonFile.substr(0, slash);
    // Prefixes the file name to any document error, so the message names both the file and the
    // JSON path.
    try {
        return ParseStandinDocument(*text, folder);
    } catch (const StandinDocumentError& e) {
        throw StandinDocumentError(jsonFile + ": " + e.what());
    }
}

StandinHost::StandinHost(std::unique_ptr<State> state) : state_(std::move(state)) {}
StandinHost::~StandinHost() = default;

// Logs the creation of an instance of classId, or fails it when the host
// cannot be reached.
void StandinHost::CoCreate(const std::string& classId) {
    // Begin runs first, so the delay, closure and faults injected on CoCreateInstance apply before
    // the reachability check.
    json entry = state_->Begin("CoCreateInstance", json::array({classId}));
    // With reachable set to false, the creation is logged and fails with class-not-registered.
    if (!state_->reachable) state_->Fail(std::move(entry), hresult::kClassNotRegistered);
    state_->Finish(std::move(entry));
}

HostRef<HostApplication> StandinHost::CreateApplication(const std::string& classId) {
    CoCreate(classId);
    // The application object holds a shared reference to this host.
    return std::make_shared<standin::StandinApplication>(shared_from_this(), classId);
}

HostRef<HostExportOptions> StandinHost::CreateExportOptions(const std::string& classId) {
    CoCreate(classId);
    return std::make_shared<standin::StandinExportOptions>(shared_from_this());
}

json StandinHost::LogJson() const { return state_->log; }

// Lists only the shapes still in their layers' lists, so deleted shapes are absent; the four
// measuring values are null until set, and the clipboard is reported only as its size.
json StandinHost::DocumentJson() const {
    const State& s = *state_;
    json layers = json::array();
    for (const auto& layer : s.layers) {
        json shapes = json::array();
        for (const auto& shape : layer->shapes) {
            json out = {{"name", shape->name},
                        {"kind", shape->kind},
                        {"selected", shape->selected},
                        {"box", {shape->left, shape->bottom, shape->right, shape->top}},
                        {"paths", PointsJson(shape->paths)},
                        {"fill", shape->fill}};
            // The outline fields appear only once they have been set.
            if (shape->outlineWidth) out["outlineWidth"] = *shape->outlineWidth;
            if (!shape->outlineColor.empty()) out["outlineColor"] = shape->outlineColor;
            shapes.push_back(std::move(out));
        }
        layers.push_back({{"name", layer->name}, {"output", layer->output}, {"shapes", shapes}});
    }
    auto optional = [](const auto& value) -> json {
        if (value) return *value;
        return nullptr;
    };
    return {
        {"document", s.documentOpen},
        {"layers", std::move(layers)},
        {"activeLayer", s.activeLayer ? json(s.activeLayer->name) : json(nullptr)},
        {"activeShape", s.activeShape ? json(s.activeShape->name) : json(nullptr)},
        {"measuring", {{"realA", optional(s.preambleRealA)},
                       {"realB", optional(s.preambleRealB)},
                       {"codeA", optional(s.preambleCodeA)},
                       {"codeB", optional(s.preambleCodeB)}}},
        {"clipboard", s.clipboard.size()},
    };
}

void StandinHost::SetLogObserver(std::function<void(const json& entry)> observer) {
    state_->observer = std::move(observer);
}

void StandinHost::SetFileWriter(FileWriter writer) { state_->writer = std::move(writer); }

// Affects only later calls, which then fail in Begin.
void StandinHost::Close() { state_->closed = true; }

long StandinHost::LiveObjectCount() const { return state_->live; }

void InstallStandin(std::shared_ptr<StandinHost> host, const HostBuild& build) {
    // Only a pointer to build is kept, so build must outlive the installed factories; the lambdas
    // hold shared references that keep the host alive.
    const HostBuild* b = &build;
    SetHostBinding(build, [host, b](AppClass cls) {
        // The second application class falls back to the first when the build defines no second
        // class.
        const char* classId = cls == AppClass::Second && b->appClassSecond != nullptr
                                  ? b->appClassSecond
                                  : b->appClassFirst;
        return host->CreateApplication(classId);
    });
    SetExportOptionsFactory([host, b] { return host->CreateExportOptions(b->exportOptionsClass); });
}

}  // namespace vantrel
