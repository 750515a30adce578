// The stand-in's host objects (internal to host/standin; the COM server sees
// them only as the interfaces of host/Host.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/HostOperations.h"
#include "host/standin/StandinState.h"

namespace vantrel::standin {

// Every object keeps the host (and so the document) alive and is counted
// while it lives.
class StandinObject {
public:
    explicit StandinObject(std::shared_ptr<StandinHost> host);
    ~StandinObject();
    StandinObject(const StandinObject&) = delete;
    StandinObject& operator=(const StandinObject&) = delete;

protected:
    std::shared_ptr<StandinHost> host_;
    // A reference into the host's shared state. It is declared after host_, so host_ is
    // initialized first and keeps that state alive for as long as the reference is used.
    StandinHost::State& s;
};

// StandinObject is inherited privately (the default for a class), so callers reach these objects
// only through the Host interfaces. Each subclass below follows the same pattern.
class StandinApplication : public HostApplication, StandinObject {
public:
    StandinApplication(std::shared_ptr<StandinHost> host, std::string classId);
    HostRef<HostDocument> ActiveDocument() override;
    HostRef<HostPage> ActivePage() override;
    HostRef<HostShapeRange> SelectionRange() override;
    HostRef<HostShape> ActiveShape() override;
    HostRef<HostExportOptions> ExportOptions() override;
    HostRef<HostLayer> ActiveLayer() override;
    HostRef<HostShape> SelectionShape() override;
    HostRef<HostColor> CreateColor(int32_t c1, int32_t c2, int32_t c3, int32_t c4) override;
    HostRef<HostCurve> CreateCurve(HostDocument* document) override;

private:
    // Given at construction and never changed afterwards.
    std::string classId_;
};

// Holds no data of its own. The preamble setters, export and selection hand-over all work on the
// host state reached through s.
class StandinDocument : public HostDocument, StandinObject {
public:
    using StandinObject::StandinObject;
    void SetPreambleRealA(double value) override;
    void SetPreambleRealB(double value) override;
    void SetPreambleCodeA(int32_t value) override;
    void SetPreambleCodeB(int32_t value) override;
    // The returned filter is built from a path and a shape list (see StandinExportFilter's
    // constructor). The scale and plotter settings are then set on the filter, not here.
    HostRef<HostExportFilter> Export(const std::string& path, int32_t filter, int32_t rangeCode,
                                     HostExportOptions* options, HostExportAuxOptions* aux) override;
    // Per the State field's comment, this is what fills State::handedOver.
    void SelectShapes(HostShape* shape) override;
    void ProbeObject() override;
};

class StandinPage : public HostPage, StandinObject {
public:
    using StandinObject::StandinObject;
    HostRef<HostLayers> Layers() override;
    HostRef<HostShapes> Shapes() override;
    HostRef<HostLayer> CreateLayer(const std::string& name) override;
};

class StandinLayers : public HostLayers, StandinObject {
public:
    using StandinObject::StandinObject;
    HostRef<HostLayer> Item(const HostItemKey& key) override;
    // The enumerator gets a copy of the layer list, so adding or deleting layers during the walk
    // does not change what it yields.
    std::unique_ptr<HostEnum<HostLayer>> NewEnum() override;
};

class StandinLayer : public HostLayer, StandinObject {
public:
    StandinLayer(std::shared_ptr<StandinHost> host, LayerPtr layer)
        : StandinObject(std::move(host)), layer(std::move(layer)) {}
    std::string Name() override;
    HostRef<HostShapes> Shapes() override;
    void SetOutputFlag(bool on) override;
    void Activate() override;
    void Delete() override;
    HostRef<HostShape> CreateCurveShape(HostCurve* curve) override;
    void Paste() override;
    void CreateTestShape(double a, double b, double c, double d, double e, double f,
                         int32_t g) override;
    // Shared ownership keeps the Layer record readable after the layer is deleted. Layer only sets
    // its deleted flag, so callers can still see a stale layer.
    LayerPtr layer;
};

class StandinShapes : public HostShapes, StandinObject {
public:
    // Page and Layer name collections that live in the host state, while Fixed uses the vector
    // passed in at construction. Current() turns whichever is chosen into a list of shapes.
    enum class Source { Page, Layer, Fixed };
    // layer is only meaningful for Source::Layer, and fixed only for Source::Fixed. Both defaults
    // leave the other sources unaffected.
    StandinShapes(std::shared_ptr<StandinHost> host, Source source, LayerPtr layer = nullptr,
                  std::vector<ShapePtr> fixed = {});
    HostRef<HostShape> Item(const HostItemKey& key) override;
    int32_t Count() override;
    HostRef<HostShapeRange> All() override;
    std::unique_ptr<HostEnum<HostShape>> NewEnum() override;

private:
    std::vector<ShapePtr> Current() const;
    Source source_;
    LayerPtr layer_;
    std::vector<ShapePtr> fixed_;
};

class StandinShapeRange : public HostShapeRange, StandinObject {
public:
    StandinShapeRange(std::shared_ptr<StandinHost> host, std::vector<ShapePtr> shapes);
    int32_t Count() override;
    HostRef<HostShapes> Shapes() override;
    double LeftX() override;
    double RightX() override;
    double TopY() override;
    double BottomY() override;
    void Copy() override;
    void Delete() override;
    void PrepareTrace() override;
    void MarkAction() override;
    void AfterPasteAction() override;
    void ApplyColor(HostColor* color) override;
    void SetOutline(double width, HostOutlineArgA* a, HostColor* color, HostOutlineArgB* b1,
                    HostOutlineArgB* b2, int32_t v6, int32_t v7, int32_t v8, int32_t v9,
                    double v10, int32_t v11, double v12, int32_t v13, int32_t v14, int32_t v15,
                    int32_t v16) override;
    void AfterCleanupAction() override;
    std::unique_ptr<HostEnum<HostShape>> NewEnum() override;

private:
    // shapes_ is fixed when the range is built, but a shape can later get its deleted flag set.
    // Alive is the view that allows for that.
    std::vector<ShapePtr> Alive() const;
    // The pointer-to-member picks one of Box's four edges, so LeftX, RightX, TopY and BottomY
    // share one routine. For example, RightX can pass &Box::right, and op names the operation
    // being performed.
    double Edge(HostOp op, double Box::*edge);
    std::vector<ShapePtr> shapes_;
};

class StandinShape : public HostShape, StandinObject {
public:
    // shape null: the selection seen as one shape.
    StandinShape(std::shared_ptr<StandinHost> host, ShapePtr shape)
        : StandinObject(std::move(host)), shape(std::move(shape)) {}
    std::string Name() override;
    HostRef<HostLayer> Layer() override;
    double LeftX() override;
    double RightX() override;
    double TopY() override;
    double BottomY() override;
    void SetName(const std::string& name) override;
    HostRef<HostBitmap> Bitmap() override;
    int32_t Kind() override;
    HostRef<HostOutline> Outline() override;
    HostRef<HostFill> Fill() override;
    void Delete() override;
    void MoveBy(double dx, double dy) override;
    void Copy() override;
    void BeforePasteAction() override;
    void GetPosition(double& x, double& y) override;
    void GetSize(double& width, double& height) override;
    HostRef<HostShape> Combine() override;
    bool Selected() override;
    void SetSelected(bool selected) override;
    void Select() override;
    HostRef<HostShapeRange> AsRange() override;
    ShapePtr shape;

private:
    // The shape an operation acts on: the stored shape, or, when shape is null, whatever stands
    // for the selection.
    ShapePtr Target() const;
    // Works like the range's Edge, but points into Shape, because a single shape keeps its own
    // left/bottom/right/top fields rather than a Box.
    double Edge(HostOp op, double Shape::*edge);
};

class StandinExportOptions : public HostExportOptions, StandinObject {
public:
    using StandinObject::StandinObject;
    void EnableOption(bool on) override;
    // Starts false and is changed only through EnableOption.
    bool enabled = false;
};

class StandinExportFilter : public HostExportFilter, StandinObject {
public:
    StandinExportFilter(std::shared_ptr<StandinHost> host, std::string path,
                        std::vector<ShapePtr> shapes);
    void ScaleFactor(double value) override;
    void PlotterUnits(int16_t value) override;
    void CurveResolution(double value) override;
    void RemoveHiddenLines(bool value) override;
    void AutomaticWeld(bool value) override;
    void Finish() override;

private:
    // Builds the plotter text from shapes_ using the current scale factor and plotter-unit
    // settings.
    std::string Hpgl() const;
    std::string path_;
    std::vector<ShapePtr> shapes_;
    // Kept if ScaleFactor is never called before the output is produced.
    double scaleFactor_ = 100.0;
    // Kept if PlotterUnits is never called. The int16_t argument of PlotterUnits is widened into
    // this int.
    int plotterUnits_ = 1016;
};

class StandinColor : public HostColor, StandinObject {
public:
    StandinColor(std::shared_ptr<StandinHost> host, std::string name)
        : StandinObject(std::move(host)), name(std::move(name)) {}
    std::string Name(int32_t index) override;
    std::string name;
};

class StandinFill : public HostFill, StandinObject {
public:
    StandinFill(std::shared_ptr<StandinHost> host, ShapePtr shape)
        : StandinObject(std::move(host)), shape(std::move(shape)) {}
    HostRef<HostColor> Color() override;
    ShapePtr shape;
};

class StandinOutline : public HostOutline, StandinObject {
public:
    StandinOutline(std::shared_ptr<StandinHost> host, ShapePtr shape)
        : StandinObject(std::move(host)), shape(std::move(shape)) {}
    void SetWidth(double value) override;
    ShapePtr shape;
};

class StandinBitmap : public HostBitmap, StandinObject {
public:
    StandinBitmap(std::shared_ptr<StandinHost> host, ShapePtr shape)
        : StandinObject(std::move(host)), shape(std::move(shape)) {}
    HostRef<HostTrace> Trace(int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                             int32_t s6, int32_t s7, int32_t s8, int32_t s9) override;
    ShapePtr shape;
};

class StandinTrace : public HostTrace, StandinObject {
public:
    StandinTrace(std::shared_ptr<StandinHost> host, ShapePtr bitmap)
        : StandinObject(std::move(host)), bitmap(std::move(bitmap)) {}
    void Finish() override;
    ShapePtr bitmap;
};

class StandinCurve : public HostCurve, StandinObject {
public:
    StandinCurve(std::shared_ptr<StandinHost> host, std::shared_ptr<CurveData> data)
        : StandinObject(std::move(host)), data(std::move(data)) {}
    HostRef<HostSubPath> CreateSubPath(double x, double y) override;
    // Shared with every StandinSubPath created from this curve, so points they append land in the
    // same CurveData.
    std::shared_ptr<CurveData> data;
};

class StandinSubPath : public HostSubPath, StandinObject {
public:
    // The subpath is held as an index into curve->subpaths, not as a reference to a Path. Later
    // CreateSubPath calls can grow the vector and reallocate it, and an index stays valid where a
    // reference would dangle.
    StandinSubPath(std::shared_ptr<StandinHost> host, std::shared_ptr<CurveData> curve, size_t index)
        : StandinObject(std::move(host)), curve(std::move(curve)), index(index) {}
    void AppendLine(double x, double y, int32_t type) override;
    std::shared_ptr<CurveData> curve;
    size_t index;
};

// A walk over a snapshot of the collection taken when the walk starts.
template <class Kind, class Item, class Object>
class StandinEnum : public HostEnum<Kind>, StandinObject {
public:
    // items is taken by value, and that copy is the snapshot described above. The Object parameter
    // is the wrapper made for each item, for example StandinLayer for LayerPtr as in the aliases
    // below.
    StandinEnum(std::shared_ptr<StandinHost> host, std::vector<Item> items)
        : StandinObject(std::move(host)), items_(std::move(items)) {}
    // Yields items_[next_] wrapped in an Object and advances next_, so each snapshot element is
    // returned at most once per enumerator.
    HostRef<Kind> Next() override;

private:
    std::vector<Item> items_;
    // Position of the next element to yield. It only moves forward; once it reaches items_.size()
    // the walk is finished.
    size_t next_ = 0;
};
using StandinLayerEnum = StandinEnum<HostLayer, LayerPtr, StandinLayer>;
using StandinShapeEnum = StandinEnum<HostShape, ShapePtr, StandinShape>;

}  // namespace vantrel::standin
