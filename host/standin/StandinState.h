// The stand-in host's shared document state and its call bookkeeping
// (internal to host/standin).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/HostError.h"
#include "host/standin/Standin.h"

namespace vantrel::standin {

using Point = std::pair<double, double>;
using Path = std::vector<Point>;

struct Layer;

struct Box {
    double left = 0, bottom = 0, right = 0, top = 0;
};

struct Shape {
    std::string name;
    int32_t kind = 3;
    bool selected = false;
    double left = 0, bottom = 0, right = 0, top = 0;
    std::vector<Path> paths;
    std::string fill;
    std::optional<double> outlineWidth;
    std::string outlineColor;
    bool deleted = false;
    Layer* layer = nullptr;  // the layer that holds it (layers outlive their shapes)

    void SetBoxFromPaths();
    void SetPathFromBox();  // the box outline, counter-clockwise from bottom-left
};
using ShapePtr = std::shared_ptr<Shape>;

struct Layer {
    std::string name;
    bool output = true;
    bool deleted = false;
    std::vector<ShapePtr> shapes;  // deleted shapes are removed
};
using LayerPtr = std::shared_ptr<Layer>;

struct Fault {
    std::string op;
    int nth = 0;  // 0: every call
    int32_t hr = hresult::kFail;
};

// A curve under construction: its subpaths.
struct CurveData {
    std::vector<Path> subpaths;
};

}  // namespace vantrel::standin

namespace vantrel {

struct StandinHost::State {
    // What the document file said.
    bool reachable = true;
    bool documentOpen = true;
    int delayMs = 0;
    std::vector<standin::LayerPtr> layers;  // the active page's, in order
    standin::LayerPtr activeLayer;
    standin::ShapePtr activeShape;
    bool hasFixture = false;
    std::string fixtureBytes;
    std::vector<standin::Fault> faults;

    // What the run changed.
    bool closed = false;
    std::vector<standin::ShapePtr> clipboard;
    std::vector<standin::ShapePtr> handedOver;  // by HostDocument.SelectShapes
    std::optional<double> preambleRealA, preambleRealB;
    std::optional<int32_t> preambleCodeA, preambleCodeB;

    // Bookkeeping.
    std::map<std::string, int> calls;
    nlohmann::json log = nlohmann::json::array();
    std::function<void(const nlohmann::json&)> observer;
    FileWriter writer;
    long live = 0;

    // Every shape of the page, in layer order.
    std::vector<standin::ShapePtr> PageShapes() const;
    // The selected shapes in document order.
    std::vector<standin::ShapePtr> Selection() const;
    void SelectOnly(const std::vector<standin::ShapePtr>& shapes);
    void DeleteShape(const standin::ShapePtr& shape);
    void DeleteLayer(const standin::LayerPtr& layer);

    // Starts an operation: counts it, sleeps the delay, and fails it (logged,
    // HostError thrown) when the host is closed or a fault rule matches.
    // Returns the log entry to complete with Finish.
    nlohmann::json Begin(const std::string& op, nlohmann::json args, const std::string& app = {});
    void Finish(nlohmann::json entry);
    [[noreturn]] void Fail(nlohmann::json entry, int32_t hr);
};

}  // namespace vantrel
