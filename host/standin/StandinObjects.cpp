// The host object kinds of the stand-in: thin objects over the shared
// document state. Each operation goes through Run, which logs it with its
// arguments (and its result, for plain values) or logs and throws its failure.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "host/standin/StandinObjects.h"

namespace vantrel::standin {

namespace {

using nlohmann::json;

// A layer's shapes run from front to back, as the host's do: item 1 is the
// front-most. Whatever the host makes (created, pasted, traced) goes in
// front, in the order given.
void PutInFront(Layer& layer, const std::vector<ShapePtr>& shapes) {
    // Inserting the whole batch at the start keeps its order: with shapes [A, B] and a batch [X,
    // Y], the layer becomes [X, Y, A, B], so X is item 1 and A moves from 1 to 3.
    layer.shapes.insert(layer.shapes.begin(), shapes.begin(), shapes.end());
}

// Thrown by an operation's body: the host refuses the call with this HRESULT.
struct Refused {
    // The HRESULT handed to State::Fail; bodies raise it through Refuse rather than throwing this
    // directly.
    int32_t hr;
};

template <class Body>
auto Run(StandinHost::State& s, const char* op, json args, Body body,
         const std::string& app = {}) {
    // The entry is begun before the body runs, so it takes its place in the log in call order. The
    // body gets it by reference and may add a "result" before Finish or Fail records it.
    json entry = s.Begin(op, std::move(args), app);
    using R = decltype(body(entry));
    try {
        if constexpr (std::is_void_v<R>) {
            body(entry);
            s.Finish(std::move(entry));
        } else {
            // The result is kept while Finish records the entry, so the value returned is the one
            // the body produced, after the entry is complete.
            R result = body(entry);
            s.Finish(std::move(entry));
            return result;
        }
    } catch (const Refused& refused) {
        // Only Refused is caught here; any other exception thrown by a body leaves Run with
        // neither Finish nor Fail called for its entry.
        s.Fail(std::move(entry), refused.hr);
    }
}

// Maps an operation id to its logged name through OperationName. The enumerator's Next calls the
// string overload directly with its own name.
template <class Body>
auto Run(StandinHost::State& s, HostOp op, json args, Body body, const std::string& app = {}) {
    return Run(s, OperationName(op), std::move(args), std::move(body), app);
}

// Without an argument the refusal carries kFail; look-ups and argument checks pass kInvalidArg,
// and the shape with no shape behind it passes kNoInterface.
[[noreturn]] void Refuse(int32_t hr = hresult::kFail) { throw Refused{hr}; }

// A name key is logged as a JSON string and a position key as a number, so the log tells Item("2")
// apart from Item(2).
json ItemKeyJson(const HostItemKey& key) {
    if (const auto* name = std::get_if<std::string>(&key)) return *name;
    return std::get<int16_t>(key);
}

// The element a look-up names, among `items` (by exact name, or by 1-based
// position); refused when there is none.
template <class T>
std::shared_ptr<T> Lookup(const std::vector<std::shared_ptr<T>>& items, const HostItemKey& key) {
    // A name key matches only exact, case-sensitive equality, and the first match in list order
    // wins when two items share a name.
    if (const auto* name = std::get_if<std::string>(&key)) {
        for (const auto& item : items)
            if (item->name == *name) return item;
        Refuse(hresult::kInvalidArg);
    }
    int16_t position = std::get<int16_t>(key);
    // Positions are 1-based: with 3 items, key 2 returns items[1], while 0, negative values and 4
    // are refused with kInvalidArg.
    if (position < 1 || static_cast<size_t>(position) > items.size())
        Refuse(hresult::kInvalidArg);
    return items[position - 1];
}

// The union of the shapes' boxes: (0,0,10,5) and (4,-2,12,3) give left 0, bottom -2, right 12, top
// 5. An empty list returns the Box as default-constructed.
Box BoxOf(const std::vector<ShapePtr>& shapes) {
    Box box;
    bool first = true;
    for (const auto& shape : shapes) {
        if (first) {
            // The first shape seeds all four edges, so the minima and maxima below are never
            // compared against the Box defaults.
            box = {shape->left, shape->bottom, shape->right, shape->top};
            first = false;
            continue;
        }
        box.left = std::min(box.left, shape->left);
        box.bottom = std::min(box.bottom, shape->bottom);
        box.right = std::max(box.right, shape->right);
        box.top = std::max(box.top, shape->top);
    }
    return box;
}

// Four exact value sets have names; any other set is spelled out, so (10, 20, 30, 40) becomes "C10
// M20 Y30 K40". The name is what the log shows and what fills and outlines store.
std::string ColorName(int32_t c, int32_t m, int32_t y, int32_t k) {
    if (c == 0 && m == 100 && y == 100 && k == 0) return "Red";
    if (c == 100 && m == 0 && y == 0 && k == 0) return "Cyan";
    if (c == 0 && m == 0 && y == 0 && k == 0) return "White";
    if (c == 0 && m == 0 && y == 0 && k == 100) return "Black";
    char text[64];
    std::snprintf(text, sizeof text, "C%d M%d Y%d K%d", c, m, y, k);
    return text;
}

json ShapeRef(HostShape* shape) {
    if (shape == nullptr) return nullptr;
    auto* own = dynamic_cast<StandinShape*>(shape);
    if (own == nullptr || !own->shape) return "HostShape";
    return "HostShape " + own->shape->name;
}

json ColorRef(HostColor* color) {
    if (color == nullptr) return nullptr;
    auto* own = dynamic_cast<StandinColor*>(color);
    return own ? "HostColor " + own->name : std::string("HostColor");
}

// Objects that carry no document state are logged only by kind, or as null when absent.
template <class T>
json ObjectRef(T* object, const char* kind) {
    if (object == nullptr) return nullptr;
    return kind;
}

// Every operation that needs an open document refuses with kFail once documentOpen is false.
void CheckDocument(StandinHost::State& s) {
    if (!s.documentOpen) Refuse();
}

// A missing or deleted shape or layer is refused with kFail, so objects kept after a delete fail
// on their next call.
void CheckAlive(const ShapePtr& shape) {
    if (!shape || shape->deleted) Refuse();
}

void CheckAlive(const LayerPtr& layer) {
    if (!layer || layer->deleted) Refuse();
}

}  // namespace

// --- Object bookkeeping ---------------------------------------------------

StandinObject::StandinObject(std::shared_ptr<StandinHost> host)
    : host_(std::move(host)), s(host_->state()) {
    ++s.live;
}

StandinObject::~StandinObject() { --s.live; }

// --- HostApplication --------------------------------------------------------

StandinApplication::StandinApplication(std::shared_ptr<StandinHost> host, std::string classId)
    : StandinObject(std::move(host)), classId_(std::move(classId)) {}

HostRef<HostDocument> StandinApplication::ActiveDocument() {
    // The application operations pass classId_ as the last argument to Run, so each of their log
    // entries carries the class it was created for.
    return Run(s, HostOp::HostApplication_ActiveDocument, json::array(), [&](json&) -> HostRef<HostDocument> {
        CheckDocument(s);
        return std::make_shared<StandinDocument>(host_);
    }, classId_);
}

HostRef<HostPage> StandinApplication::ActivePage() {
    return Run(s, HostOp::HostApplication_ActivePage, json::array(), [&](json&) -> HostRef<HostPage> {
        CheckDocument(s);
        return std::make_shared<StandinPage>(host_);
    }, classId_);
}

HostRef<HostShapeRange> StandinApplication::SelectionRange() {
    return Run(s, HostOp::HostApplication_SelectionRange, json::array(), [&](json&) -> HostRef<HostShapeRange> {
        CheckDocument(s);
        return std::make_shared<StandinShapeRange>(host_, s.Selection());
    }, classId_);
}

HostRef<HostShape> StandinApplication::ActiveShape() {
    return Run(s, HostOp::HostApplication_ActiveShape, json::array(), [&](json& e) -> HostRef<HostShape> {
        CheckDocument(s);
        // Refused when no shape is active or the active shape has been deleted; the log result
        // names the shape only when one is handed out.
        CheckAlive(s.activeShape);
        e["result"] = "HostShape " + s.activeShape->name;
        return std::make_shared<StandinShape>(host_, s.activeShape);
    }, classId_);
}

HostRef<HostExportOptions> StandinApplication::ExportOptions() {
    return Run(s, HostOp::HostApplication_ExportOptions, json::array(), [&](json&) -> HostRef<HostExportOptions> {
        // Unlike the other application operations this one does not check that a document is open.
        return std::make_shared<StandinExportOptions>(host_);
    }, classId_);
}

HostRef<HostLayer> StandinApplication::ActiveLayer() {
    return Run(s, HostOp::HostApplication_ActiveLayer, json::array(), [&](json& e) -> HostRef<HostLayer> {
        CheckDocument(s);
        CheckAlive(s.activeLayer);
        e["result"] = "HostLayer " + s.activeLayer->name;
        return std::make_shared<StandinLayer>(host_, s.activeLayer);
    }, classId_);
}

HostRef<HostShape> StandinApplication::SelectionShape() {
    return Run(s, HostOp::HostApplication_SelectionShape, json::array(), [&](json&) -> HostRef<HostShape> {
        CheckDocument(s);
        // A shape object with no shape behind it: it answers Combine on the current selection, and
        // every other shape operation refuses with kNoInterface.
        return std::make_shared<StandinShape>(host_, nullptr);
    }, classId_);
}

HostRef<HostColor> StandinApplication::CreateColor(int32_t c1, int32_t c2, int32_t c3, int32_t c4) {
    return Run(s, HostOp::HostApplication_CreateColor, json::array({c1, c2, c3, c4}),
               [&](json& e) -> HostRef<HostColor> {
                   std::string name = ColorName(c1, c2, c3, c4);
                   e["result"] = "HostColor " + name;
                   // The colour object keeps only the name; ApplyColor and SetOutline copy that
                   // name into the shapes.
                   return std::make_shared<StandinColor>(host_, name);
               }, classId_);
}

HostRef<HostCurve> StandinApplication::CreateCurve(HostDocument* document) {
    return Run(s, HostOp::HostApplication_CreateCurve, json::array({ObjectRef(document, "HostDocument")}),
               [&](json&) -> HostRef<HostCurve> {
                   CheckDocument(s);
                   // Any non-null document object is accepted; the new curve starts with no
                   // subpaths.
                   if (document == nullptr) Refuse(hresult::kInvalidArg);
                   return std::make_shared<StandinCurve>(host_, std::make_shared<CurveData>());
               }, classId_);
}

// --- HostDocument -----------------------------------------------------------

void StandinDocument::SetPreambleRealA(double value) {
    // The preamble values are stored in the shared state without checks, not even for an open
    // document.
    Run(s, HostOp::HostDocument_SetPreambleRealA, json::array({value}), [&](json&) { s.preambleRealA = value; });
}

void StandinDocument::SetPreambleRealB(double value) {
    Run(s, HostOp::HostDocument_SetPreambleRealB, json::array({value}), [&](json&) { s.preambleRealB = value; });
}

void StandinDocument::SetPreambleCodeA(int32_t value) {
    Run(s, HostOp::HostDocument_SetPreambleCodeA, json::array({value}), [&](json&) { s.preambleCodeA = value; });
}

void StandinDocument::SetPreambleCodeB(int32_t value) {
    Run(s, HostOp::HostDocument_SetPreambleCodeB, json::array({value}), [&](json&) { s.preambleCodeB = value; });
}

HostRef<HostExportFilter> StandinDocument::Export(const std::string& path, int32_t filter,
                                                  int32_t rangeCode, HostExportOptions* options,
                                                  HostExportAuxOptions* aux) {
    json args = json::array({path, filter, rangeCode, ObjectRef(options, "HostExportOptions"),
                             ObjectRef(aux, "HostExportAuxOptions")});
    return Run(s, HostOp::HostDocument_Export, std::move(args), [&](json&) -> HostRef<HostExportFilter> {
        // Only the one filter code is accepted. rangeCode 2 exports the current selection and 0
        // exports what SelectShapes last handed over; any other code is refused.
        if (filter != kPltFilter) Refuse(hresult::kInvalidArg);
        std::vector<ShapePtr> shapes;
        if (rangeCode == 2)
            shapes = s.Selection();
        else if (rangeCode == 0)
            shapes = s.handedOver;
        else
            Refuse(hresult::kInvalidArg);
        // Only what the layers' output flags let through is exported; the
        // filter writes vectors, so bitmaps are left out.
        std::vector<ShapePtr> exported;
        // Shapes deleted since they were selected or handed over, shapes on a layer whose output
        // flag is off, and kind 5 shapes are dropped; the filter keeps the survivors and writes
        // them only at Finish.
        for (const auto& shape : shapes)
            if (!shape->deleted && shape->layer->output && shape->kind != 5)
                exported.push_back(shape);
        return std::make_shared<StandinExportFilter>(host_, path, std::move(exported));
    });
}

void StandinDocument::SelectShapes(HostShape* shape) {
    Run(s, HostOp::HostDocument_SelectShapes, json::array({ShapeRef(shape)}), [&](json&) {
        auto* own = dynamic_cast<StandinShape*>(shape);
        // A shape from elsewhere, or the selection shape with nothing behind it, is refused before
        // anything changes.
        if (shape != nullptr && (own == nullptr || !own->shape)) Refuse(hresult::kInvalidArg);
        s.handedOver.clear();
        if (own != nullptr) {
            CheckAlive(own->shape);
            s.handedOver.push_back(own->shape);
        }
    });
}

void StandinDocument::ProbeObject() {
    Run(s, HostOp::HostDocument_ProbeObject, json::array(), [&](json&) {});
}

// --- HostPage, HostLayers, HostLayer -----------------------------------------

HostRef<HostLayers> StandinPage::Layers() {
    return Run(s, HostOp::HostPage_Layers, json::array(), [&](json&) -> HostRef<HostLayers> {
        CheckDocument(s);
        return std::make_shared<StandinLayers>(host_);
    });
}

HostRef<HostShapes> StandinPage::Shapes() {
    return Run(s, HostOp::HostPage_Shapes, json::array(), [&](json&) -> HostRef<HostShapes> {
        CheckDocument(s);
        return std::make_shared<StandinShapes>(host_, StandinShapes::Source::Page);
    });
}

HostRef<HostLayer> StandinPage::CreateLayer(const std::string& name) {
    // The new layer is appended, so existing layers keep their positions and the new one becomes
    // the last position for HostLayers.Item.
    return Run(s, HostOp::HostPage_CreateLayer, json::array({name}), [&](json&) -> HostRef<HostLayer> {
        CheckDocument(s);
        auto layer = std::make_shared<Layer>();
        layer->name = name;
        s.layers.push_back(layer);
        return std::make_shared<StandinLayer>(host_, layer);
    });
}

HostRef<HostLayer> StandinLayers::Item(const HostItemKey& key) {
    return Run(s, HostOp::HostLayers_Item, json::array({ItemKeyJson(key)}), [&](json& e) -> HostRef<HostLayer> {
        // The layer list is read at the time of the call, so a layer created after the Layers
        // object was obtained can still be looked up.
        LayerPtr layer = Lookup(s.layers, key);
        e["result"] = "HostLayer " + layer->name;
        return std::make_shared<StandinLayer>(host_, layer);
    });
}

std::unique_ptr<HostEnum<HostLayer>> StandinLayers::NewEnum() {
    return Run(s, HostOp::HostLayers_NewEnum, json::array(), [&](json&) -> std::unique_ptr<HostEnum<HostLayer>> {
        return std::make_unique<StandinLayerEnum>(host_, s.layers);
    });
}

std::string StandinLayer::Name() {
    return Run(s, HostOp::HostLayer_Name, json::array(), [&](json& e) {
        CheckAlive(layer);
        e["result"] = layer->name;
        return layer->name;
    });
}

HostRef<HostShapes> StandinLayer::Shapes() {
    return Run(s, HostOp::HostLayer_Shapes, json::array(), [&](json&) -> HostRef<HostShapes> {
        CheckAlive(layer);
        // The Shapes object reads layer->shapes at each call, so it sees later creates, pastes and
        // deletes on this layer.
        return std::make_shared<StandinShapes>(host_, StandinShapes::Source::Layer, layer);
    });
}

void StandinLayer::SetOutputFlag(bool on) {
    Run(s, HostOp::HostLayer_SetOutputFlag, json::array({on}), [&](json&) {
        CheckAlive(layer);
        layer->output = on;
    });
}

void StandinLayer::Activate() {
    Run(s, HostOp::HostLayer_Activate, json::array(), [&](json&) {
        CheckAlive(layer);
        // Only the state's active layer changes; this object and the layer's shapes are left as
        // they are.
        s.activeLayer = layer;
    });
}

void StandinLayer::Delete() {
    Run(s, HostOp::HostLayer_Delete, json::array(), [&](json&) {
        CheckAlive(layer);
        s.DeleteLayer(layer);
    });
}

HostRef<HostShape> StandinLayer::CreateCurveShape(HostCurve* curve) {
    return Run(s, HostOp::HostLayer_CreateCurveShape, json::array({ObjectRef(curve, "HostCurve")}),
               [&](json&) -> HostRef<HostShape> {
                   CheckAlive(layer);
                   auto* own = dynamic_cast<StandinCurve*>(curve);
                   if (own == nullptr) Refuse(hresult::kInvalidArg);
                   auto shape = std::make_shared<Shape>();
                   shape->kind = 3;
                   shape->paths = own->data->subpaths;
                   shape->SetBoxFromPaths();
                   // The shape records its layer by raw pointer; HostShape.Layer finds the
                   // LayerPtr by comparing against this pointer.
                   shape->layer = layer.get();
                   PutInFront(*layer, {shape});
                   return std::make_shared<StandinShape>(host_, shape);
               });
}

void StandinLayer::Paste() {
    Run(s, HostOp::HostLayer_Paste, json::array(), [&](json&) {
        CheckAlive(layer);
        // Pasting with nothing copied is refused with kFail, and nothing is logged as changed.
        if (s.clipboard.empty()) Refuse();
        std::vector<ShapePtr> pasted;
        for (const auto& original : s.clipboard) {
            // Each paste makes new shapes from the clipboard's shapes as they are now, so edits
            // made after Copy show up in the paste. The copy also keeps the name and fill.
            auto copy = std::make_shared<Shape>(*original);
            // A shape deleted after it was copied can still be pasted, since the copy's deleted
            // flag is cleared.
            copy->deleted = false;
            copy->layer = layer.get();
            pasted.push_back(copy);
        }
        PutInFront(*layer, pasted);
        // The pasted shapes, in clipboard order, replace the selection.
        s.SelectOnly(pasted);
    });
}

void StandinLayer::CreateTestShape(double a, double b, double c, double d, double e, double f,
                                   int32_t g) {
    Run(s, HostOp::HostLayer_CreateTestShape, json::array({a, b, c, d, e, f, g}), [&](json&) {
        CheckAlive(layer);
        // An ellipse in the box of the first four values (left, top, right,
        // bottom); its outline stands in as the box.
        auto shape = std::make_shared<Shape>();
        shape->kind = 2;
        // The box is normalised whatever the order of the corners: (10, 5, 2, 8) gives left 2,
        // right 10, bottom 5, top 8.
        shape->left = std::min(a, c);
        shape->right = std::max(a, c);
        shape->bottom = std::min(b, d);
        shape->top = std::max(b, d);
        // The shape's path is built from the box just set, so the export writes this outline.
        shape->SetPathFromBox();
        shape->layer = layer.get();
        PutInFront(*layer, {shape});
    });
}

// --- HostShapes ---------------------------------------------------------------

StandinShapes::StandinShapes(std::shared_ptr<StandinHost> host, Source source, LayerPtr layer,
                             std::vector<ShapePtr> fixed)
    : StandinObject(std::move(host)), source_(source), layer_(std::move(layer)),
      fixed_(std::move(fixed)) {}

// Page shapes come from the state, layer shapes from the layer's list, and for Source::Fixed the
// switch breaks to the filter below, which keeps the fixed shapes not yet deleted.
std::vector<ShapePtr> StandinShapes::Current() const {
    switch (source_) {
    case Source::Page:
        return s.PageShapes();
    case Source::Layer:
        // A deleted layer reads as empty rather than refused, so Count gives 0 and every Item
        // lookup is refused.
        return layer_->deleted ? std::vector<ShapePtr>{} : layer_->shapes;
    case Source::Fixed:
        break;
    }
    std::vector<ShapePtr> alive;
    for (const auto& shape : fixed_)
        if (!shape->deleted) alive.push_back(shape);
    return alive;
}

HostRef<HostShape> StandinShapes::Item(const HostItemKey& key) {
    return Run(s, HostOp::HostShapes_Item, json::array({ItemKeyJson(key)}), [&](json& e) -> HostRef<HostShape> {
        // Positions count in the current front-to-back order, so item 1 is the front-most shape at
        // the time of the call.
        ShapePtr shape = Lookup(Current(), key);
        e["result"] = "HostShape " + shape->name;
        return std::make_shared<StandinShape>(host_, shape);
    });
}

int32_t StandinShapes::Count() {
    return Run(s, HostOp::HostShapes_Count, json::array(), [&](json& e) {
        auto count = static_cast<int32_t>(Current().size());
        e["result"] = count;
        return count;
    });
}

HostRef<HostShapeRange> StandinShapes::All() {
    return Run(s, HostOp::HostShapes_All, json::array(), [&](json&) -> HostRef<HostShapeRange> {
        // The range gets the shapes present now; it never gains shapes created later.
        return std::make_shared<StandinShapeRange>(host_, Current());
    });
}

std::unique_ptr<HostEnum<HostShape>> StandinShapes::NewEnum() {
    return Run(s, HostOp::HostShapes_NewEnum, json::array(), [&](json&) -> std::unique_ptr<HostEnum<HostShape>> {
        return std::make_unique<StandinShapeEnum>(host_, Current());
    });
}

// --- HostShapeRange -------------------------------------------------------------

StandinShapeRange::StandinShapeRange(std::shared_ptr<StandinHost> host, std::vector<ShapePtr> shapes)
    : StandinObject(std::move(host)), shapes_(std::move(shapes)) {}

// Called by every range operation, so a range shrinks as its shapes are deleted but never grows.
std::vector<ShapePtr> StandinShapeRange::Alive() const {
    std::vector<ShapePtr> alive;
    for (const auto& shape : shapes_)
        if (!shape->deleted) alive.push_back(shape);
    return alive;
}

int32_t StandinShapeRange::Count() {
    return Run(s, HostOp::HostShapeRange_Count, json::array(), [&](json& e) {
        auto count = static_cast<int32_t>(Alive().size());
        e["result"] = count;
        return count;
    });
}

HostRef<HostShapes> StandinShapeRange::Shapes() {
    return Run(s, HostOp::HostShapeRange_Shapes, json::array(), [&](json&) -> HostRef<HostShapes> {
        // The Shapes object gets a fixed list taken from the shapes alive at this call.
        return std::make_shared<StandinShapes>(host_, StandinShapes::Source::Fixed, nullptr, Alive());
    });
}

// One body for the four edges: the member pointer picks which edge of the union box is read and
// logged.
double StandinShapeRange::Edge(HostOp op, double Box::*edge) {
    return Run(s, op, json::array(), [&](json& e) {
        double value = BoxOf(Alive()).*edge;
        e["result"] = value;
        return value;
    });
}

double StandinShapeRange::LeftX() { return Edge(HostOp::HostShapeRange_LeftX, &Box::left); }
double StandinShapeRange::RightX() { return Edge(HostOp::HostShapeRange_RightX, &Box::right); }
double StandinShapeRange::TopY() { return Edge(HostOp::HostShapeRange_TopY, &Box::top); }
double StandinShapeRange::BottomY() { return Edge(HostOp::HostShapeRange_BottomY, &Box::bottom); }

void StandinShapeRange::Copy() {
    // The clipboard holds the shapes themselves, not copies; Paste makes the copies when it runs.
    Run(s, HostOp::HostShapeRange_Copy, json::array(), [&](json&) { s.clipboard = Alive(); });
}

void StandinShapeRange::Delete() {
    Run(s, HostOp::HostShapeRange_Delete, json::array(), [&](json&) {
        // Alive() is taken once before the loop, so the loop walks that list and not the range as
        // the deletes change it.
        for (const auto& shape : Alive()) s.DeleteShape(shape);
    });
}

void StandinShapeRange::PrepareTrace() {
    Run(s, HostOp::HostShapeRange_PrepareTrace, json::array(), [&](json&) {});
}

void StandinShapeRange::MarkAction() {
    Run(s, HostOp::HostShapeRange_MarkAction, json::array(), [&](json&) {});
}

void StandinShapeRange::AfterPasteAction() {
    Run(s, HostOp::HostShapeRange_AfterPasteAction, json::array(), [&](json&) {});
}

void StandinShapeRange::ApplyColor(HostColor* color) {
    Run(s, HostOp::HostShapeRange_ApplyColor, json::array({ColorRef(color)}), [&](json&) {
        auto* own = dynamic_cast<StandinColor*>(color);
        // A null colour or one from elsewhere is refused, and no fill changes.
        if (own == nullptr) Refuse(hresult::kInvalidArg);
        for (const auto& shape : Alive()) shape->fill = own->name;
    });
}

void StandinShapeRange::SetOutline(double width, HostOutlineArgA* a, HostColor* color,
                                   HostOutlineArgB* b1, HostOutlineArgB* b2, int32_t v6,
                                   int32_t v7, int32_t v8, int32_t v9, double v10, int32_t v11,
                                   double v12, int32_t v13, int32_t v14, int32_t v15,
                                   int32_t v16) {
    json args = json::array({width, ObjectRef(a, "HostOutlineArgA"), ColorRef(color),
                             ObjectRef(b1, "HostOutlineArgB"), ObjectRef(b2, "HostOutlineArgB"),
                             v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16});
    Run(s, HostOp::HostShapeRange_SetOutline, std::move(args), [&](json&) {
        auto* own = dynamic_cast<StandinColor*>(color);
        for (const auto& shape : Alive()) {
            shape->outlineWidth = width;
            if (own != nullptr) shape->outlineColor = own->name;
        }
    });
}

void StandinShapeRange::AfterCleanupAction() {
    Run(s, HostOp::HostShapeRange_AfterCleanupAction, json::array(), [&](json&) {});
}

std::unique_ptr<HostEnum<HostShape>> StandinShapeRange::NewEnum() {
    return Run(s, HostOp::HostShapeRange_NewEnum, json::array(), [&](json&) -> std::unique_ptr<HostEnum<HostShape>> {
        return std::make_unique<StandinShapeEnum>(host_, Alive());
    });
}

// --- HostShape ---------------------------------------------------------------------

// A shape object with no shape behind it is the selection seen as one shape
// (HostApplication.SelectionShape): it answers Combine only.
ShapePtr StandinShape::Target() const {
    // The selection shape has nothing behind it and refuses with kNoInterface; a deleted shape
    // then refuses with kFail.
    if (!shape) Refuse(hresult::kNoInterface);
    CheckAlive(shape);
    return shape;
}

std::string StandinShape::Name() {
    return Run(s, HostOp::HostShape_Name, json::array(), [&](json& e) {
        std::string name = Target()->name;
        e["result"] = name;
        return name;
    });
}

HostRef<HostLayer> StandinShape::Layer() {
    return Run(s, HostOp::HostShape_Layer, json::array(), [&](json& e) -> HostRef<HostLayer> {
        ShapePtr target = Target();
        // The shape's raw layer pointer is matched against the layers still in the list; when none
        // matches the call is refused.
        for (const auto& layer : s.layers) {
            if (layer.get() == target->layer) {
                e["result"] = "HostLayer " + layer->name;
                return std::make_shared<StandinLayer>(host_, layer);
            }
        }
        Refuse();
    });
}

double StandinShape::Edge(HostOp op, double Shape::*edge) {
    return Run(s, op, json::array(), [&](json& e) {
        // Reads one edge of the shape's own box, chosen by the member pointer, so left and right
        // come from the same box that GetSize uses.
        double value = (*Target()).*edge;
        e["result"] = value;
        return value;
    });
}

double StandinShape::LeftX() { return Edge(HostOp::HostShape_LeftX, &Shape::left); }
double StandinShape::RightX() { return Edge(HostOp::HostShape_RightX, &Shape::right); }
double StandinShape::TopY() { return Edge(HostOp::HostShape_TopY, &Shape::top); }
double StandinShape::BottomY() { return Edge(HostOp::HostShape_BottomY, &Shape::bottom); }

void StandinShape::SetName(const std::string& name) {
    Run(s, HostOp::HostShape_SetName, json::array({name}), [&](json&) { Target()->name = name; });
}

HostRef<HostBitmap> StandinShape::Bitmap() {
    return Run(s, HostOp::HostShape_Bitmap, json::array(), [&](json&) -> HostRef<HostBitmap> {
        ShapePtr target = Target();
        // Only kind 5 shapes have a bitmap; any other kind is refused.
        if (target->kind != 5) Refuse();
        return std::make_shared<StandinBitmap>(host_, target);
    });
}

int32_t StandinShape::Kind() {
    return Run(s, HostOp::HostShape_Kind, json::array(), [&](json& e) {
        int32_t kind = Target()->kind;
        e["result"] = kind;
        return kind;
    });
}

HostRef<HostOutline> StandinShape::Outline() {
    return Run(s, HostOp::HostShape_Outline, json::array(), [&](json&) -> HostRef<HostOutline> {
        return std::make_shared<StandinOutline>(host_, Target());
    });
}

HostRef<HostFill> StandinShape::Fill() {
    return Run(s, HostOp::HostShape_Fill, json::array(), [&](json&) -> HostRef<HostFill> {
        return std::make_shared<StandinFill>(host_, Target());
    });
}

void StandinShape::Delete() {
    Run(s, HostOp::HostShape_Delete, json::array(), [&](json&) { s.DeleteShape(Target()); });
}

void StandinShape::MoveBy(double dx, double dy) {
    Run(s, HostOp::HostShape_MoveBy, json::array({dx, dy}), [&](json&) {
        ShapePtr target = Target();
        // The box and every path point move by the same offsets, so the box and the exported
        // outline stay in step.
        target->left += dx;
        target->right += dx;
        target->bottom += dy;
        target->top += dy;
        for (auto& path : target->paths)
            for (auto& point : path) {
                point.first += dx;
                point.second += dy;
            }
    });
}

void StandinShape::Copy() {
    // The clipboard is replaced by this one shape, not added to.
    Run(s, HostOp::HostShape_Copy, json::array(), [&](json&) { s.clipboard = {Target()}; });
}

void StandinShape::BeforePasteAction() {
    // Does nothing but make the usual shape checks, so it fails on the selection shape or a
    // deleted shape.
    Run(s, HostOp::HostShape_BeforePasteAction, json::array(), [&](json&) { Target(); });
}

void StandinShape::GetPosition(double& x, double& y) {
    Run(s, HostOp::HostShape_GetPosition, json::array(), [&](json& e) {
        ShapePtr target = Target();
        // The position is the top-left corner: left and top of the box.
        x = target->left;
        y = target->top;
        e["result"] = json::array({x, y});
    });
}

void StandinShape::GetSize(double& width, double& height) {
    Run(s, HostOp::HostShape_GetSize, json::array(), [&](json& e) {
        ShapePtr target = Target();
        // For left 2, right 10, bottom 5, top 8 the size is 8 by 3.
        width = target->right - target->left;
        height = target->top - target->bottom;
        e["result"] = json::array({width, height});
    });
}

HostRef<HostShape> StandinShape::Combine() {
    return Run(s, HostOp::HostShape_Combine, json::array(), [&](json& e) -> HostRef<HostShape> {
        // A real shape combines with nothing but gets kind 3 and a box from its paths; the
        // selection shape combines the current selection.
        std::vector<ShapePtr> parts = shape ? std::vector<ShapePtr>{Target()} : s.Selection();
        if (parts.empty()) Refuse();
        // The first shape takes in the others' paths; the others go.
        ShapePtr combined = parts.front();
        for (size_t i = 1; i < parts.size(); ++i) {
            combined->paths.insert(combined->paths.end(), parts[i]->paths.begin(),
                                   parts[i]->paths.end());
            s.DeleteShape(parts[i]);
        }
        combined->kind = 3;
        combined->SetBoxFromPaths();
        s.SelectOnly({combined});
        e["result"] = "HostShape " + combined->name;
        return std::make_shared<StandinShape>(host_, combined);
    });
}

bool StandinShape::Selected() {
    return Run(s, HostOp::HostShape_Selected, json::array(), [&](json& e) {
        bool selected = Target()->selected;
        e["result"] = selected;
        return selected;
    });
}

void StandinShape::SetSelected(bool selected) {
    Run(s, HostOp::HostShape_SetSelected, json::array({selected}), [&](json&) {
        Target()->selected = selected;
        // Selecting also makes this the active shape; deselecting leaves the active shape as it
        // was.
        if (selected) s.activeShape = shape;
    });
}

void StandinShape::Select() {
    // Unlike SetSelected, this replaces the whole selection with this shape.
    Run(s, HostOp::HostShape_Select, json::array(), [&](json&) { s.SelectOnly({Target()}); });
}

HostRef<HostShapeRange> StandinShape::AsRange() {
    return Run(s, HostOp::HostShape_AsRange, json::array(), [&](json&) -> HostRef<HostShapeRange> {
        return std::make_shared<StandinShapeRange>(host_, std::vector<ShapePtr>{Target()});
    });
}

// --- Export -------------------------------------------------------------------------

void StandinExportOptions::EnableOption(bool on) {
    // The flag lives on this options object, not in the document state.
    Run(s, HostOp::HostExportOptions_EnableOption, json::array({on}), [&](json&) { enabled = on; });
}

StandinExportFilter::StandinExportFilter(std::shared_ptr<StandinHost> host, std::string path,
                                         std::vector<ShapePtr> shapes)
    : StandinObject(std::move(host)), path_(std::move(path)), shapes_(std::move(shapes)) {}

void StandinExportFilter::ScaleFactor(double value) {
    Run(s, HostOp::HostExportFilter_ScaleFactor, json::array({value}), [&](json&) { scaleFactor_ = value; });
}

void StandinExportFilter::PlotterUnits(int16_t value) {
    Run(s, HostOp::HostExportFilter_PlotterUnits, json::array({value}), [&](json&) {
        // Zero and negative unit counts are refused with kInvalidArg and the earlier value stays.
        if (value <= 0) Refuse(hresult::kInvalidArg);
        plotterUnits_ = value;
    });
}

void StandinExportFilter::CurveResolution(double value) {
    // These three settings are logged and accepted; nothing else changes.
    Run(s, HostOp::HostExportFilter_CurveResolution, json::array({value}), [&](json&) {});
}

void StandinExportFilter::RemoveHiddenLines(bool value) {
    Run(s, HostOp::HostExportFilter_RemoveHiddenLines, json::array({value}), [&](json&) {});
}

void StandinExportFilter::AutomaticWeld(bool value) {
    Run(s, HostOp::HostExportFilter_AutomaticWeld, json::array({value}), [&](json&) {});
}

std::string StandinExportFilter::Hpgl() const {
    // Millimetres to plotter units: units per inch / 25.4, scaled by the
    // percentage; the nearest unit.
    const double factor = plotterUnits_ / 25.4 * scaleFactor_ / 100.0;
    // With 1016 plotter units and a scale of 100 the factor is 40, so 25.4 mm becomes 1016 and
    // 0.01 mm rounds to 0.
    auto unit = [&](double mm) { return std::to_string(std::llround(mm * factor)); };
    std::string out = "IN;";
    for (const auto& shape : shapes_) {
        for (const auto& path : shape->paths) {
            if (path.empty()) continue;
            // Each path lifts the pen to its first point and puts it down through the rest: (0,0),
            // (10,0), (10,5) at factor 40 gives "PU0,0;PD400,0,400,200;". A one-point path gets
            // only the lift.
            out += "PU" + unit(path[0].first) + "," + unit(path[0].second) + ";";
            if (path.size() < 2) continue;
            out += "PD";
            for (size_t i = 1; i < path.size(); ++i) {
                if (i > 1) out += ",";
                out += unit(path[i].first) + "," + unit(path[i].second);
            }
            out += ";";
        }
    }
    return out;
}

void StandinExportFilter::Finish() {
    Run(s, HostOp::HostExportFilter_Finish, json::array(), [&](json&) {
        // A fixture named in the document is written as it is, in place of the HPGL made from the
        // exported shapes.
        std::string bytes = s.hasFixture ? s.fixtureBytes : Hpgl();
        try {
            s.writer(path_, bytes);
        } catch (const std::exception&) {
            // A writer that throws a std::exception makes Finish refuse with kFail.
            Refuse();
        }
    });
}

// --- Colours, fills, outlines, bitmaps, traces, curves -----------------------------

std::string StandinColor::Name(int32_t index) {
    // The index is logged, but the answer is the same name whatever its value.
    return Run(s, HostOp::HostColor_Name, json::array({index}), [&](json& e) {
        e["result"] = name;
        return name;
    });
}

HostRef<HostColor> StandinFill::Color() {
    return Run(s, HostOp::HostFill_Color, json::array(), [&](json&) -> HostRef<HostColor> {
        CheckAlive(shape);
        // A new colour object is built from the fill name on each call.
        return std::make_shared<StandinColor>(host_, shape->fill);
    });
}

void StandinOutline::SetWidth(double value) {
    Run(s, HostOp::HostOutline_SetWidth, json::array({value}), [&](json&) {
        // Refused once the shape has been deleted, even through an outline obtained before the
        // delete.
        CheckAlive(shape);
        shape->outlineWidth = value;
    });
}

HostRef<HostTrace> StandinBitmap::Trace(int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                                        int32_t s6, int32_t s7, int32_t s8, int32_t s9) {
    // The nine settings are logged; the trace only records the bitmap shape, and nothing is drawn
    // until HostTrace.Finish.
    return Run(s, HostOp::HostBitmap_Trace, json::array({s1, s2, s3, s4, s5, s6, s7, s8, s9}),
               [&](json&) -> HostRef<HostTrace> {
                   CheckAlive(shape);
                   return std::make_shared<StandinTrace>(host_, shape);
               });
}

void StandinTrace::Finish() {
    Run(s, HostOp::HostTrace_Finish, json::array(), [&](json&) {
        // Refused when the bitmap shape has been deleted since the trace was made.
        CheckAlive(bitmap);
        // The traced result: a curve around the bitmap, beside it on its
        // layer, and the new selection.
        auto traced = std::make_shared<Shape>();
        traced->kind = 3;
        traced->left = bitmap->left;
        traced->bottom = bitmap->bottom;
        traced->right = bitmap->right;
        traced->top = bitmap->top;
        traced->SetPathFromBox();
        traced->layer = bitmap->layer;
        PutInFront(*bitmap->layer, {traced});
        s.SelectOnly({traced});
    });
}

HostRef<HostSubPath> StandinCurve::CreateSubPath(double x, double y) {
    return Run(s, HostOp::HostCurve_CreateSubPath, json::array({x, y}), [&](json&) -> HostRef<HostSubPath> {
        // Each subpath starts with its first point; its index is its position, so the third
        // subpath made gets index 2.
        data->subpaths.push_back({{x, y}});
        return std::make_shared<StandinSubPath>(host_, data, data->subpaths.size() - 1);
    });
}

void StandinSubPath::AppendLine(double x, double y, int32_t type) {
    Run(s, HostOp::HostSubPath_AppendLine, json::array({x, y, type}),
        [&](json&) { curve->subpaths[index].push_back({x, y}); });
}

// --- Walks ---------------------------------------------------------------------------

template <class Kind, class Item, class Object>
HostRef<Kind> StandinEnum<Kind, Item, Object>::Next() {
    return Run(s, "IEnumVARIANT.Next", json::array(), [&](json& e) -> HostRef<Kind> {
        // Once the walk passes the end, every further call logs a null result and returns null.
        if (next_ >= items_.size()) {
            e["result"] = nullptr;
            return nullptr;
        }
        const Item& item = items_[next_++];
        // The log label follows the walked kind: layers are logged as HostLayer and shapes as
        // HostShape, each with its name.
        e["result"] = std::string(std::is_same_v<Kind, HostLayer> ? "HostLayer " : "HostShape ") +
                      item->name;
        return std::make_shared<Object>(host_, item);
    });
}

// Next is defined in this file, so the two walks in use, over layers and over shapes, are
// instantiated here for the code that calls them.
template class StandinEnum<HostLayer, LayerPtr, StandinLayer>;
template class StandinEnum<HostShape, ShapePtr, StandinShape>;

}  // namespace vantrel::standin
