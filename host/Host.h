// The host drawing program as the tool sees it: object kinds and their
// operations, named as the host binding names them (HostShapeRange.BottomY is
// HostShapeRange::BottomY here).
//
// Objects are reference-counted handles (HostRef<T> = std::shared_ptr<T>).
// A chain written as one statement, such as
//     FirstApp()->ActivePage()->Layers()->Item("MarkLayer")->SetOutputFlag(false);
// releases its intermediate objects at the end of that statement, as the
// binding requires. Keep a HostRef across statements only where the workflow
// explicitly holds the object (an export's options and filter, the preamble's
// document, a walk's enumerator, objects a workflow creates).
//
// Every operation throws HostError (host/HostError.h) when the host call fails;
// nothing is retried. Units: edges, positions and sizes are millimetres after
// the document preamble (Y grows upward); counts and codes are 32-bit.
//
// Implementations: host/com (the early-bound COM binding, Windows only) and
// host/standin (an in-memory document used by the tests, standin-run and the
// stand-in COM server).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "host/HostError.h"

namespace vantrel {

template <class T>
using HostRef = std::shared_ptr<T>;

class HostApplication;
class HostDocument;
class HostPage;
class HostLayers;
class HostLayer;
class HostShapes;
class HostShapeRange;
class HostShape;
class HostExportOptions;
class HostExportFilter;
class HostColor;
class HostFill;
class HostOutline;
class HostBitmap;
class HostTrace;
class HostCurve;
class HostSubPath;

// Types the tool only ever passes as empty references (null pointers).
class HostExportAuxOptions;
class HostOutlineArgA;
class HostOutlineArgB;

// The argument of an Item look-up: a name (a string VARIANT) or a 1-based
// position (a 16-bit integer VARIANT; only 1 is used).
using HostItemKey = std::variant<std::string, int16_t>;
// The one position an Item look-up uses: the first shape.
inline constexpr int16_t kFirstShape = 1;

// The filter code of HostDocument.Export that writes an HPGL plot file.
inline constexpr int32_t kPltFilter = 1281;

// The host's standard Automation enumerator over a collection. Next returns
// the next element taken as T, or null at the end. Destroying the enumerator
// releases it (an early exit from a walk).
template <class T>
class HostEnum {
public:
    virtual ~HostEnum() = default;
    virtual HostRef<T> Next() = 0;
};

class HostApplication {
public:
    virtual ~HostApplication() = default;
    virtual HostRef<HostDocument> ActiveDocument() = 0;
    virtual HostRef<HostPage> ActivePage() = 0;
    virtual HostRef<HostShapeRange> SelectionRange() = 0;
    virtual HostRef<HostShape> ActiveShape() = 0;
    virtual HostRef<HostExportOptions> ExportOptions() = 0;
    virtual HostRef<HostLayer> ActiveLayer() = 0;
    virtual HostRef<HostShape> SelectionShape() = 0;
    virtual HostRef<HostColor> CreateColor(int32_t c1, int32_t c2, int32_t c3, int32_t c4) = 0;
    virtual HostRef<HostCurve> CreateCurve(HostDocument* document) = 0;
};

class HostDocument {
public:
    virtual ~HostDocument() = default;
    virtual void SetPreambleRealA(double value) = 0;
    virtual void SetPreambleRealB(double value) = 0;
    virtual void SetPreambleCodeA(int32_t value) = 0;
    virtual void SetPreambleCodeB(int32_t value) = 0;
    virtual HostRef<HostExportFilter> Export(const std::string& path, int32_t filter,
                                             int32_t rangeCode, HostExportOptions* options,
                                             HostExportAuxOptions* aux) = 0;
    // Hands the document the one shape of a range-0 export (a one-element
    // SAFEARRAY of VARIANT on the wire).
    virtual void SelectShapes(HostShape* shape) = 0;
    virtual void ProbeObject() = 0;  // read, result dropped
};

class HostPage {
public:
    virtual ~HostPage() = default;
    virtual HostRef<HostLayers> Layers() = 0;
    virtual HostRef<HostShapes> Shapes() = 0;
    virtual HostRef<HostLayer> CreateLayer(const std::string& name) = 0;
};

class HostLayers {
public:
    virtual ~HostLayers() = default;
    virtual HostRef<HostLayer> Item(const HostItemKey& key) = 0;
    virtual std::unique_ptr<HostEnum<HostLayer>> NewEnum() = 0;
};

class HostLayer {
public:
    virtual ~HostLayer() = default;
    virtual std::string Name() = 0;
    virtual HostRef<HostShapes> Shapes() = 0;
    virtual void SetOutputFlag(bool on) = 0;
    virtual void Activate() = 0;
    virtual void Delete() = 0;
    virtual HostRef<HostShape> CreateCurveShape(HostCurve* curve) = 0;
    virtual void Paste() = 0;  // result dropped
    virtual void CreateTestShape(double a, double b, double c, double d, double e, double f,
                                 int32_t g) = 0;  // result dropped
};

class HostShapes {
public:
    virtual ~HostShapes() = default;
    virtual HostRef<HostShape> Item(const HostItemKey& key) = 0;
    virtual int32_t Count() = 0;
    virtual HostRef<HostShapeRange> All() = 0;
    virtual std::unique_ptr<HostEnum<HostShape>> NewEnum() = 0;
};

class HostShapeRange {
public:
    virtual ~HostShapeRange() = default;
    virtual int32_t Count() = 0;
    virtual HostRef<HostShapes> Shapes() = 0;
    virtual double LeftX() = 0;
    virtual double RightX() = 0;
    virtual double TopY() = 0;
    virtual double BottomY() = 0;
    virtual void Copy() = 0;
    virtual void Delete() = 0;
    virtual void PrepareTrace() = 0;
    virtual void MarkAction() = 0;  // result dropped
    virtual void AfterPasteAction() = 0;
    virtual void ApplyColor(HostColor* color) = 0;
    virtual void SetOutline(double width, HostOutlineArgA* a, HostColor* color, HostOutlineArgB* b1,
                            HostOutlineArgB* b2, int32_t v6, int32_t v7, int32_t v8, int32_t v9,
                            double v10, int32_t v11, double v12, int32_t v13, int32_t v14,
                            int32_t v15, int32_t v16) = 0;
    virtual void AfterCleanupAction() = 0;
    // Walk over the shapes of the range (the selection walk).
    virtual std::unique_ptr<HostEnum<HostShape>> NewEnum() = 0;
};

class HostShape {
public:
    virtual ~HostShape() = default;
    virtual std::string Name() = 0;
    virtual HostRef<HostLayer> Layer() = 0;
    virtual double LeftX() = 0;
    virtual double RightX() = 0;
    virtual double TopY() = 0;
    virtual double BottomY() = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual HostRef<HostBitmap> Bitmap() = 0;
    virtual int32_t Kind() = 0;
    virtual HostRef<HostOutline> Outline() = 0;
    virtual HostRef<HostFill> Fill() = 0;
    virtual void Delete() = 0;
    virtual void MoveBy(double dx, double dy) = 0;
    virtual void Copy() = 0;
    virtual void BeforePasteAction() = 0;
    virtual void GetPosition(double& x, double& y) = 0;
    virtual void GetSize(double& width, double& height) = 0;
    virtual HostRef<HostShape> Combine() = 0;
    virtual bool Selected() = 0;
    virtual void SetSelected(bool selected) = 0;
    virtual void Select() = 0;
    virtual HostRef<HostShapeRange> AsRange() = 0;
};

class HostExportOptions {
public:
    virtual ~HostExportOptions() = default;
    virtual void EnableOption(bool on) = 0;
};

// The filter that an export returns. The five named properties are put by
// name through the filter's dispatch interface, before Finish.
class HostExportFilter {
public:
    virtual ~HostExportFilter() = default;
    virtual void ScaleFactor(double value) = 0;
    virtual void PlotterUnits(int16_t value) = 0;
    virtual void CurveResolution(double value) = 0;
    virtual void RemoveHiddenLines(bool value) = 0;
    virtual void AutomaticWeld(bool value) = 0;
    virtual void Finish() = 0;
};

class HostColor {
public:
    virtual ~HostColor() = default;
    virtual std::string Name(int32_t index) = 0;
};

class HostFill {
public:
    virtual ~HostFill() = default;
    virtual HostRef<HostColor> Color() = 0;
};

class HostOutline {
public:
    virtual ~HostOutline() = default;
    virtual void SetWidth(double value) = 0;
};

class HostBitmap {
public:
    virtual ~HostBitmap() = default;
    virtual HostRef<HostTrace> Trace(int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                                     int32_t s6, int32_t s7, int32_t s8, int32_t s9) = 0;
};

class HostTrace {
public:
    virtual ~HostTrace() = default;
    virtual void Finish() = 0;  // result dropped
};

class HostCurve {
public:
    virtual ~HostCurve() = default;
    virtual HostRef<HostSubPath> CreateSubPath(double x, double y) = 0;
};

class HostSubPath {
public:
    virtual ~HostSubPath() = default;
    virtual void AppendLine(double x, double y, int32_t type) = 0;  // result dropped
};

// Every member above has the signature of its line in the operation table.
namespace host_table {
template <class Kind, class Function>
using Member = Function Kind::*;
#define HOST_OPERATION(kind, name, positionA, positionB, ...)                   \
    static_assert(std::is_same_v<decltype(&kind::name), Member<kind, __VA_ARGS__>>, \
                  #kind "." #name " differs from host/HostOperations.inc");
#define HOST_ENUMERATOR(kind, element)                                                          \
    static_assert(std::is_same_v<decltype(&kind::NewEnum),                                      \
                                 Member<kind, std::unique_ptr<HostEnum<element>>()>>,         \
                  #kind "._NewEnum differs from host/HostOperations.inc");
#include "host/HostOperations.inc"
#undef HOST_OPERATION
#undef HOST_ENUMERATOR
}  // namespace host_table

}  // namespace vantrel
