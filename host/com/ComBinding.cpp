// Each operation of host/Host.h is one call at its position in the function
// table of the interface of the build's family; the positions and the names
// come from the operation table (host/HostOperations.inc).
#include "host/com/ComBinding.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/HostOperations.h"
#include "host/HostSession.h"
#include "host/com/ComIds.h"
#include "host/com/ComSupport.h"

namespace vantrel {

namespace com {
namespace {

// HRESULT is a signed 32-bit LONG, so the cast keeps every bit; E_FAIL becomes -2147467259, the
// number HostError reports.
int32_t AsCode(HRESULT hr) { return static_cast<int32_t>(hr); }

// Automation booleans are VARIANT_BOOL, where true is VARIANT_TRUE (-1, all bits set) rather than
// 1.
VARIANT_BOOL Flag(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

#if defined(__i386__)
// On i686 every member is __stdcall: the member removes its arguments from
// the stack when it returns. A member that takes other argument sizes than
// the call passes removes another number of bytes, and nothing shows it: the
// caller restores its stack pointer from its frame, while the member has read
// its arguments and out-pointers from the wrong places. So the arguments are
// laid out as they would be pushed, the call goes through the few lines of
// assembly below, and what the member removed is measured against what was
// passed.
extern "C" HRESULT vantrel_measured_stdcall(void* member, const void* arguments, unsigned size,
                                            unsigned* removed);
// The helper itself is a plain cdecl function whose label carries the leading underscore of i386 C
// names. It saves ebp, esi and edi, reserves `size` bytes, rounds the stack pointer down to 16
// bytes, copies the laid-out arguments there so `self` sits lowest, keeps that stack pointer in
// esi and calls the member. The distance the stack pointer then moved up is the number of bytes
// the member popped, stored through `removed`. Restoring esp from ebp undoes the reservation and
// anything the member left behind.
asm(R"(
    .text
    .globl _vantrel_measured_stdcall
_vantrel_measured_stdcall:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl 16(%ebp), %ecx
    subl %ecx, %esp
    andl $-16, %esp
    movl %esp, %edi
    movl 12(%ebp), %esi
    cld
    rep movsb
    movl %esp, %esi
    call *8(%ebp)
    movl %esp, %ecx
    subl %esi, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    leal -8(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebp
    ret
)");

// Every argument takes a whole number of 4-byte stack slots.
constexpr unsigned StackBytes(size_t size) { return static_cast<unsigned>((size + 3) / 4 * 4); }

template <class... Args>
HRESULT MeasuredCall(void* member, const char* name, IUnknown* self, Args... args) {
    // Counts `self` plus each argument rounded up to 4-byte slots, the bytes a matching member
    // pops. For MoveBy(dx, dy) that is 4 + 8 + 8 = 20; SetOutputFlag passes a 2-byte VARIANT_BOOL
    // that still takes a 4-byte slot, giving 8; a by-value VARIANT for Item takes 16.
    constexpr unsigned size = StackBytes(sizeof self) + (StackBytes(sizeof(Args)) + ... + 0u);
    // Zeroed, so the unused upper bytes of a slot holding a 2-byte value are defined.
    unsigned char arguments[size] = {};
    unsigned at = 0;
    auto lay = [&](const auto& value) {
        std::memcpy(arguments + at, &value, sizeof value);
        at += StackBytes(sizeof value);
    };
    // The interface pointer goes first, at the lowest address, where the member reads its object
    // pointer; the fold then lays the arguments out left to right, as stdcall pushes leave them.
    lay(self);
    (lay(args), ...);
    unsigned removed = 0;
    const HRESULT hr = vantrel_measured_stdcall(member, arguments, size, &removed);
    // The check runs after the member has run, so a mismatch throws even when the call did its
    // work, and the returned HRESULT is then not looked at. A member that popped 12 of 20 bytes
    // gives a message ending "(20 bytes of arguments passed, 12 removed)".
    if (removed != size)
        throw HostError(AsCode(DISP_E_BADPARAMCOUNT),
                        std::string(name) + " (" + std::to_string(size) + " bytes of arguments passed, " +
                            std::to_string(static_cast<int>(removed)) + " removed)");
    return hr;
}
#endif

// Common part of every bound object: the interface pointer, obtained by the
// kind's identifier of the build's family, and the build.
class Bound {
public:
    // The build is held by reference, so it must outlive every bound object; the rows of
    // kHostBuilds are static. The pointer is the interface of the build's family, so its function
    // table has the positions of that family's column.
    Bound(ComPtr<IUnknown> p, const HostBuild& build) : p_(std::move(p)), build_(build) {}
    virtual ~Bound() = default;
    IUnknown* Raw() const { return p_.Get(); }

protected:
    // Calls the operation's member at its position in the function table of
    // the build family's interface.
    template <class... Args>
    void Call(HostOp op, Args... args) const {
        // The first pointer-sized word of a COM object points to its function table, and the
        // operation's position for the build's family selects the entry. Operations whose position
        // is kByName must not come here; they go through PutNamed or Enumerate.
        void** table = *reinterpret_cast<void***>(p_.Get());
        void* const slot = table[OperationPosition(op, build_.family)];
#if defined(__i386__)
        // On i386 the call goes through MeasuredCall, so an argument layout that does not fit the
        // member shows up as a HostError instead of a displaced stack. Check reports a failing
        // HRESULT under the operation's name.
        Check(MeasuredCall(slot, OperationName(op), p_.Get(), args...), OperationName(op));
#else
        using Member = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Args...);
        // Elsewhere the member is called directly with the interface pointer first, and its
        // parameter types are deduced from what the caller passed. Callers therefore cast to the
        // exact types the member takes: LONG, double, VARIANT_BOOL or pointers.
        Check(reinterpret_cast<Member>(slot)(p_.Get(), args...), OperationName(op));
#endif
    }

    // A property read or a call whose result is a plain value in the last
    // out-parameter.
    template <class R, class... Args>
    R Value(HostOp op, Args... args) const {
        // Value-initialised, so a member that succeeds without writing it yields 0 or false. Its
        // address goes last, the out-parameter place of a property read.
        R result{};
        Call(op, args..., &result);
        return result;
    }

    // The member returns a BSTR into `result`, which is converted to UTF-8 for the caller.
    std::string Text(HostOp op) const {
        Bstr result;
        Call(op, result.Put());
        return result.Utf8();
    }

    // A result typed as the host interface of its kind.
    template <class... Args>
    ComPtr<IUnknown> Typed(HostOp op, Args... args) const {
        ComPtr<IUnknown> result;
        Call(op, args..., result.Put());
        // A call that succeeds but leaves the object null becomes an E_POINTER HostError, so every
        // wrapper built from Typed holds a live pointer.
        if (!result) throw HostError(AsCode(E_POINTER), OperationName(op));
        return result;
    }

    // A result returned as a plain object and taken as `kind`.
    template <class... Args>
    ComPtr<IUnknown> TakenAs(Kind kind, HostOp op, Args... args) const {
        // For members whose result is a generic object: it is queried for this family's interface
        // of `kind`, and a failing query is reported under the operation's name.
        return Typed(op, args...).Query(Iid(kind), OperationName(op));
    }

    // A call whose object result is dropped at once.
    template <class... Args>
    void Dropped(HostOp op, Args... args) const {
        // The object result goes to a local that is discarded when this function returns, so no
        // reference to it is kept.
        ComPtr<IUnknown> result;
        Call(op, args..., result.Put());
    }

    template <class W>
    std::shared_ptr<W> Wrap(ComPtr<IUnknown> p) const {
        // Each wrapper made from a bound object gets the same build, so results stay in the same
        // interface family.
        return std::make_shared<W>(std::move(p), build_);
    }

    const IID& Iid(Kind kind) const { return KindIid(kind, build_.family); }

    // The collection's standard enumerator (DISPID_NEWENUM).
    ComPtr<IEnumVARIANT> Enumerate(const char* name) const;
    // Puts a named property through the dispatch interface.
    void PutNamed(const char* property, const char* name, VARIANT value) const;

    const HostBuild& build() const { return build_; }

private:
    ComPtr<IUnknown> p_;
    const HostBuild& build_;
};

// The interface pointer behind a host object handed in as an argument;
// null for an empty reference.
IUnknown* RawOf(const void* object, const Bound* bound) {
    // An empty host reference reaches the host as a null interface pointer.
    if (!object) return nullptr;
    if (!bound) throw std::logic_error("a host object of another binding was passed to COM");
    return bound->Raw();
}
template <class T>
IUnknown* RawOf(T* object) {
    // The cross-cast from a host interface to Bound works because every Com wrapper derives from
    // both; call sites use this form so they can pass any host pointer type.
    return RawOf(object, dynamic_cast<const Bound*>(object));
}

ComPtr<IEnumVARIANT> Bound::Enumerate(const char* name) const {
    // The dispatch interface is queried again on every walk and kept only while the enumerator is
    // obtained.
    ComPtr<IUnknown> d = p_.Query(IID_IDispatch, name);
    auto* dispatch = static_cast<IDispatch*>(d.Get());
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant result;
    // DISPID_NEWENUM is invoked with no arguments and both method and property-get flags, so it
    // works whether the collection exposes it as a method or as a property.
    Check(dispatch->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT,
                           DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, result.Put(), nullptr,
                           nullptr),
          name);
    // The returned VARIANT must carry an object; anything else is a type mismatch.
    IUnknown* unknown = ObjectIn(result.Get());
    if (!unknown) throw HostError(AsCode(DISP_E_TYPEMISMATCH), name);
    ComPtr<IEnumVARIANT> e;
    // Only the IEnumVARIANT reference is kept; `result` and the dispatch reference are locals of
    // this call.
    Check(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(e.Put())), name);
    return e;
}

void Bound::PutNamed(const char* property, const char* name, VARIANT value) const {
    ComPtr<IUnknown> d = p_.Query(IID_IDispatch, name);
    auto* dispatch = static_cast<IDispatch*>(d.Get());
    std::wstring wide = win32::ToWide(property);
    LPOLESTR names[1] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    // `property` is the member's own name, such as "ScaleFactor", and is looked up by
    // GetIDsOfNames on every put; `name`, the full operation name, labels errors only.
    Check(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), name);
    DISPID named = DISPID_PROPERTYPUT;
    // Automation requires the one argument of a property put to be named DISPID_PROPERTYPUT, and
    // rejects a put without that named argument.
    DISPPARAMS params{&value, &named, 1, 1};
    Check(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                           nullptr, nullptr, nullptr),
          name);
}

// One by-value VARIANT for an Item look-up: a BSTR name or a VT_I2 position.
class ItemKey {
public:
    explicit ItemKey(const HostItemKey& key) {
        // A name becomes a BSTR VARIANT. Detach moves the string into v_, so it lives as long as
        // this ItemKey.
        if (const auto* name = std::get_if<std::string>(&key)) {
            Bstr text(*name);
            v_.Put()->vt = VT_BSTR;
            v_.Get().bstrVal = text.Detach();
        } else {
            v_.Put()->vt = VT_I2;
            // A position becomes a VT_I2 value; kFirstShape gives iVal 1.
            v_.Get().iVal = std::get<int16_t>(key);
        }
    }
    VARIANT Get() { return v_.Get(); }  // a shallow copy; ownership stays here

private:
    Variant v_;
};

template <class T, class W>
class ComEnum : public HostEnum<T> {
public:
    ComEnum(ComPtr<IEnumVARIANT> e, const HostBuild& build, Kind kind)
        : e_(std::move(e)), build_(build), kind_(kind) {}
    HostRef<T> Next() override {
        Variant element;
        ULONG fetched = 0;
        // One element is fetched at a time, with the count read back in `fetched`.
        const HRESULT hr = e_->Next(1, element.Put(), &fetched);
        Check(hr, name_);
        // Check has already thrown on a failure, so what reaches here succeeded; S_FALSE or
        // nothing fetched marks the end of the walk.
        if (hr == S_FALSE || fetched == 0) return nullptr;
        // The element must carry an object, which is queried for the family's interface of kind_.
        // `element` is a local, so only `typed` holds a reference after Next returns.
        IUnknown* unknown = ObjectIn(element.Get());
        if (!unknown) throw HostError(AsCode(DISP_E_TYPEMISMATCH), name_);
        ComPtr<IUnknown> typed;
        Check(unknown->QueryInterface(KindIid(kind_, build_.family),
                                      reinterpret_cast<void**>(typed.Put())),
              name_);
        return std::make_shared<W>(std::move(typed), build_);
    }

private:
    ComPtr<IEnumVARIANT> e_;
    const HostBuild& build_;
    Kind kind_;
    static constexpr const char* name_ = "IEnumVARIANT.Next";
};

class ComDocument;
class ComPage;
class ComLayers;
class ComLayer;
class ComShapes;
class ComShapeRange;
class ComShape;
class ComExportOptions;
class ComExportFilter;
class ComColor;
class ComFill;
class ComOutline;
class ComBitmap;
class ComTrace;
class ComCurve;
class ComSubPath;

// Each Com wrapper joins one host interface with Bound and takes Bound's constructor, so it is
// built from an interface pointer and the build. Its overrides pass their HostOp to Bound's
// helpers.
class ComApplication : public HostApplication, public Bound {
public:
    using Bound::Bound;
    HostRef<HostDocument> ActiveDocument() override;
    HostRef<HostPage> ActivePage() override;
    HostRef<HostShapeRange> SelectionRange() override;
    HostRef<HostShape> ActiveShape() override;
    HostRef<HostExportOptions> ExportOptions() override;
    HostRef<HostLayer> ActiveLayer() override;
    HostRef<HostShape> SelectionShape() override;
    HostRef<HostColor> CreateColor(int32_t c1, int32_t c2, int32_t c3, int32_t c4) override;
    HostRef<HostCurve> CreateCurve(HostDocument* document) override;
};

class ComDocument : public HostDocument, public Bound {
public:
    using Bound::Bound;
    void SetPreambleRealA(double value) override {
        Call(HostOp::HostDocument_SetPreambleRealA, value);
    }
    void SetPreambleRealB(double value) override {
        Call(HostOp::HostDocument_SetPreambleRealB, value);
    }
    void SetPreambleCodeA(int32_t value) override {
        // Args is deduced from the arguments, so codes are cast to LONG and flags go through Flag,
        // giving the exact types the function-table member takes.
        Call(HostOp::HostDocument_SetPreambleCodeA, static_cast<LONG>(value));
    }
    void SetPreambleCodeB(int32_t value) override {
        Call(HostOp::HostDocument_SetPreambleCodeB, static_cast<LONG>(value));
    }
    HostRef<HostExportFilter> Export(const std::string& path, int32_t filter, int32_t rangeCode,
                                     HostExportOptions* options,
                                     HostExportAuxOptions* aux) override;
    void SelectShapes(HostShape* shape) override;
    void ProbeObject() override { Dropped(HostOp::HostDocument_ProbeObject); }
};

class ComPage : public HostPage, public Bound {
public:
    using Bound::Bound;
    HostRef<HostLayers> Layers() override;
    HostRef<HostShapes> Shapes() override;
    HostRef<HostLayer> CreateLayer(const std::string& name) override;
};

class ComLayers : public HostLayers, public Bound {
public:
    using Bound::Bound;
    HostRef<HostLayer> Item(const HostItemKey& key) override;
    std::unique_ptr<HostEnum<HostLayer>> NewEnum() override;
};

class ComLayer : public HostLayer, public Bound {
public:
    using Bound::Bound;
    std::string Name() override { return Text(HostOp::HostLayer_Name); }
    HostRef<HostShapes> Shapes() override;
    void SetOutputFlag(bool on) override { Call(HostOp::HostLayer_SetOutputFlag, Flag(on)); }
    void Activate() override { Call(HostOp::HostLayer_Activate); }
    void Delete() override { Call(HostOp::HostLayer_Delete); }
    HostRef<HostShape> CreateCurveShape(HostCurve* curve) override;
    void Paste() override { Dropped(HostOp::HostLayer_Paste); }
    void CreateTestShape(double a, double b, double c, double d, double e, double f,
                         int32_t g) override {
        // The six reals go as doubles (8 stack bytes each) and the code as a LONG; the object the
        // member returns is not kept.
        Dropped(HostOp::HostLayer_CreateTestShape, a, b, c, d, e, f, static_cast<LONG>(g));
    }
};

class ComShapes : public HostShapes, public Bound {
public:
    using Bound::Bound;
    HostRef<HostShape> Item(const HostItemKey& key) override;
    // The count is read as a LONG and returned as int32_t; both are 32 bits wide.
    int32_t Count() override { return Value<LONG>(HostOp::HostShapes_Count); }
    HostRef<HostShapeRange> All() override;
    std::unique_ptr<HostEnum<HostShape>> NewEnum() override;
};

class ComShapeRange : public HostShapeRange, public Bound {
public:
    using Bound::Bound;
    int32_t Count() override { return Value<LONG>(HostOp::HostShapeRange_Count); }
    HostRef<HostShapes> Shapes() override;
    double LeftX() override { return Value<double>(HostOp::HostShapeRange_LeftX); }
    double RightX() override { return Value<double>(HostOp::HostShapeRange_RightX); }
    double TopY() override { return Value<double>(HostOp::HostShapeRange_TopY); }
    double BottomY() override { return Value<double>(HostOp::HostShapeRange_BottomY); }
    void Copy() override { Call(HostOp::HostShapeRange_Copy); }
    void Delete() override { Call(HostOp::HostShapeRange_Delete); }
    void PrepareTrace() override { Call(HostOp::HostShapeRange_PrepareTrace); }
    void MarkAction() override { Dropped(HostOp::HostShapeRange_MarkAction); }
    void AfterPasteAction() override { Call(HostOp::HostShapeRange_AfterPasteAction); }
    void ApplyColor(HostColor* color) override {
        Call(HostOp::HostShapeRange_ApplyColor, RawOf(color));
    }
    void SetOutline(double width, HostOutlineArgA* a, HostColor* color, HostOutlineArgB* b1,
                    HostOutlineArgB* b2, int32_t v6, int32_t v7, int32_t v8, int32_t v9,
                    double v10, int32_t v11, double v12, int32_t v13, int32_t v14, int32_t v15,
                    int32_t v16) override {
        // The three argument types are only ever empty references here.
        if (a || b1 || b2) throw std::logic_error("HostShapeRange.SetOutline takes empty references");
        // Passing `none` keeps the three empty references pointer-sized, so the 16 arguments line
        // up with the member: a double, four pointers, four LONGs, a double, a LONG, a double and
        // four LONGs.
        IUnknown* none = nullptr;
        Call(HostOp::HostShapeRange_SetOutline, width, none, RawOf(color), none, none,
             static_cast<LONG>(v6), static_cast<LONG>(v7), static_cast<LONG>(v8),
             static_cast<LONG>(v9), v10, static_cast<LONG>(v11), v12, static_cast<LONG>(v13),
             static_cast<LONG>(v14), static_cast<LONG>(v15), static_cast<LONG>(v16));
    }
    void AfterCleanupAction() override { Call(HostOp::HostShapeRange_AfterCleanupAction); }
    std::unique_ptr<HostEnum<HostShape>> NewEnum() override;
};

class ComShape : public HostShape, public Bound {
public:
    using Bound::Bound;
    std::string Name() override { return Text(HostOp::HostShape_Name); }
    HostRef<HostLayer> Layer() override;
    double LeftX() override { return Value<double>(HostOp::HostShape_LeftX); }
    double RightX() override { return Value<double>(HostOp::HostShape_RightX); }
    double TopY() override { return Value<double>(HostOp::HostShape_TopY); }
    double BottomY() override { return Value<double>(HostOp::HostShape_BottomY); }
    void SetName(const std::string& name) override {
        Bstr text(name);
        Call(HostOp::HostShape_SetName, text.Get());
    }
    HostRef<HostBitmap> Bitmap() override;
    int32_t Kind() override { return Value<LONG>(HostOp::HostShape_Kind); }
    HostRef<HostOutline> Outline() override;
    HostRef<HostFill> Fill() override;
    void Delete() override { Call(HostOp::HostShape_Delete); }
    void MoveBy(double dx, double dy) override { Call(HostOp::HostShape_MoveBy, dx, dy); }
    void Copy() override { Call(HostOp::HostShape_Copy); }
    void BeforePasteAction() override { Call(HostOp::HostShape_BeforePasteAction); }
    void GetPosition(double& x, double& y) override {
        double px = 0, py = 0;
        // The results go to locals and are copied out only after Call returns, so the caller's
        // variables stay untouched when the call throws.
        Call(HostOp::HostShape_GetPosition, &px, &py);
        x = px;
        y = py;
    }
    void GetSize(double& width, double& height) override {
        double w = 0, h = 0;
        Call(HostOp::HostShape_GetSize, &w, &h);
        width = w;
        height = h;
    }
    HostRef<HostShape> Combine() override {
        return Wrap<ComShape>(TakenAs(com::Kind::Shape, HostOp::HostShape_Combine));
    }
    // Any non-zero VARIANT_BOOL counts as selected, not only VARIANT_TRUE.
    bool Selected() override { return Value<VARIANT_BOOL>(HostOp::HostShape_Selected) != VARIANT_FALSE; }
    void SetSelected(bool selected) override { Call(HostOp::HostShape_SetSelected, Flag(selected)); }
    void Select() override { Call(HostOp::HostShape_Select); }
    HostRef<HostShapeRange> AsRange() override {
        return Wrap<ComShapeRange>(TakenAs(com::Kind::ShapeRange, HostOp::HostShape_AsRange));
    }
};

class ComExportOptions : public HostExportOptions, public Bound {
public:
    using Bound::Bound;
    void EnableOption(bool on) override { Call(HostOp::HostExportOptions_EnableOption, Flag(on)); }
};

class ComExportFilter : public HostExportFilter, public Bound {
public:
    using Bound::Bound;
    template <class Fill>
    void Put(HostOp op, VARTYPE type, Fill fill) const {
        // VariantInit empties the VARIANT before the type is set. It only ever holds a scalar (a
        // real, a 16-bit integer or a VARIANT_BOOL), so nothing needs clearing after the put.
        VARIANT v;
        VariantInit(&v);
        v.vt = type;
        fill(v);
        // The member's own name is the dispatch property name and the full operation name labels
        // errors, e.g. "ScaleFactor" and "HostExportFilter.ScaleFactor".
        PutNamed(Operation(op).member, OperationName(op), v);
    }
    void ScaleFactor(double value) override {
        Put(HostOp::HostExportFilter_ScaleFactor, VT_R8, [&](VARIANT& v) { v.dblVal = value; });
    }
    void PlotterUnits(int16_t value) override {
        Put(HostOp::HostExportFilter_PlotterUnits, VT_I2, [&](VARIANT& v) { v.iVal = value; });
    }
    void CurveResolution(double value) override {
        Put(HostOp::HostExportFilter_CurveResolution, VT_R8,
            [&](VARIANT& v) { v.dblVal = value; });
    }
    void RemoveHiddenLines(bool value) override {
        Put(HostOp::HostExportFilter_RemoveHiddenLines, VT_BOOL,
            [&](VARIANT& v) { v.boolVal = Flag(value); });
    }
    void AutomaticWeld(bool value) override {
        Put(HostOp::HostExportFilter_AutomaticWeld, VT_BOOL,
            [&](VARIANT& v) { v.boolVal = Flag(value); });
    }
    void Finish() override { Call(HostOp::HostExportFilter_Finish); }
};

class ComColor : public HostColor, public Bound {
public:
    using Bound::Bound;
    std::string Name(int32_t index) override {
        Bstr result;
        // The index goes as a LONG ahead of the BSTR out-parameter.
        Call(HostOp::HostColor_Name, static_cast<LONG>(index), result.Put());
        return result.Utf8();
    }
};

class ComFill : public HostFill, public Bound {
public:
    using Bound::Bound;
    HostRef<HostColor> Color() override { return Wrap<ComColor>(Typed(HostOp::HostFill_Color)); }
};

class ComOutline : public HostOutline, public Bound {
public:
    using Bound::Bound;
    void SetWidth(double value) override { Call(HostOp::HostOutline_SetWidth, value); }
};

class ComTrace : public HostTrace, public Bound {
public:
    using Bound::Bound;
    void Finish() override { Dropped(HostOp::HostTrace_Finish); }
};

class ComBitmap : public HostBitmap, public Bound {
public:
    using Bound::Bound;
    HostRef<HostTrace> Trace(int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                             int32_t s6, int32_t s7, int32_t s8, int32_t s9) override {
        // The nine trace settings are passed as LONGs; the result is a generic object, taken as
        // the trace interface.
        return Wrap<ComTrace>(TakenAs(com::Kind::Trace, HostOp::HostBitmap_Trace,
                                      static_cast<LONG>(s1), static_cast<LONG>(s2),
                                      static_cast<LONG>(s3), static_cast<LONG>(s4),
                                      static_cast<LONG>(s5), static_cast<LONG>(s6),
                                      static_cast<LONG>(s7), static_cast<LONG>(s8),
                                      static_cast<LONG>(s9)));
    }
};

class ComSubPath : public HostSubPath, public Bound {
public:
    using Bound::Bound;
    void AppendLine(double x, double y, int32_t type) override {
        Dropped(HostOp::HostSubPath_AppendLine, x, y, static_cast<LONG>(type));
    }
};

class ComCurve : public HostCurve, public Bound {
public:
    using Bound::Bound;
    HostRef<HostSubPath> CreateSubPath(double x, double y) override {
        // The start point goes as two doubles; the new sub-path must come back non-null.
        return Wrap<ComSubPath>(Typed(HostOp::HostCurve_CreateSubPath, x, y));
    }
};

// --- HostApplication ---------------------------------------------------

HostRef<HostDocument> ComApplication::ActiveDocument() {
    return Wrap<ComDocument>(Typed(HostOp::HostApplication_ActiveDocument));
}
HostRef<HostPage> ComApplication::ActivePage() {
    return Wrap<ComPage>(Typed(HostOp::HostApplication_ActivePage));
}
HostRef<HostShapeRange> ComApplication::SelectionRange() {
    return Wrap<ComShapeRange>(Typed(HostOp::HostApplication_SelectionRange));
}
HostRef<HostShape> ComApplication::ActiveShape() {
    return Wrap<ComShape>(Typed(HostOp::HostApplication_ActiveShape));
}
// Unlike the other application properties, ExportOptions returns a generic object, which is
// queried for the export-options interface.
HostRef<HostExportOptions> ComApplication::ExportOptions() {
    return Wrap<ComExportOptions>(
        TakenAs(com::Kind::ExportOptions, HostOp::HostApplication_ExportOptions));
}
HostRef<HostLayer> ComApplication::ActiveLayer() {
    return Wrap<ComLayer>(Typed(HostOp::HostApplication_ActiveLayer));
}
HostRef<HostShape> ComApplication::SelectionShape() {
    return Wrap<ComShape>(Typed(HostOp::HostApplication_SelectionShape));
}
HostRef<HostColor> ComApplication::CreateColor(int32_t c1, int32_t c2, int32_t c3, int32_t c4) {
    return Wrap<ComColor>(Typed(HostOp::HostApplication_CreateColor, static_cast<LONG>(c1),
                                static_cast<LONG>(c2), static_cast<LONG>(c3),
                                static_cast<LONG>(c4)));
}
HostRef<HostCurve> ComApplication::CreateCurve(HostDocument* document) {
    // The document must be a COM document or empty; RawOf rejects objects of another binding.
    return Wrap<ComCurve>(Typed(HostOp::HostApplication_CreateCurve, RawOf(document)));
}

// --- HostDocument ------------------------------------------------------

HostRef<HostExportFilter> ComDocument::Export(const std::string& path, int32_t filter,
                                              int32_t rangeCode, HostExportOptions* options,
                                              HostExportAuxOptions* aux) {
    // `aux` must be empty; a null pointer goes in its place.
    if (aux) throw std::logic_error("HostDocument.Export takes an empty HostExportAuxOptions");
    // The BSTR path is a local of this function, so it stays valid for the whole call.
    Bstr file(path);
    IUnknown* none = nullptr;
    // The arguments follow the member's order: path, filter code (kPltFilter for HPGL), range
    // code, options or null, null. The filter that comes back is queried for the export-filter
    // interface.
    return Wrap<ComExportFilter>(TakenAs(com::Kind::ExportFilter, HostOp::HostDocument_Export, file.Get(),
                                         static_cast<LONG>(filter), static_cast<LONG>(rangeCode),
                                         RawOf(options), none));
}

void ComDocument::SelectShapes(HostShape* shape) {
    const char* name = OperationName(HostOp::HostDocument_SelectShapes);
    // A one-dimensional array of VARIANT with lower bound 0 and one element.
    SafeArray shapes(SafeArrayCreateVector(VT_VARIANT, 0, 1));
    // SafeArrayCreateVector returns null when it cannot allocate the array.
    if (!shapes.Get()) throw HostError(AsCode(E_OUTOFMEMORY), name);
    Variant element;
    // For an empty shape the element is left as constructed.
    if (IUnknown* raw = RawOf(shape)) {
        // The element holds the shape's dispatch interface when it has one.
        ComPtr<IUnknown> held;
        // Detach hands the dispatch reference from the query to the element.
        if (SUCCEEDED(raw->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(held.Put())))) {
            element.Put()->vt = VT_DISPATCH;
            element.Get().pdispVal = static_cast<IDispatch*>(held.Detach());
        } else {
            element.Put()->vt = VT_UNKNOWN;
            // Without a dispatch interface the element holds the plain interface with a reference
            // of its own.
            element.Get().punkVal = ComPtr<IUnknown>::Share(raw).Detach();
        }
    }
    LONG index = 0;
    // SafeArrayPutElement copies the VARIANT into the array, adding its own reference to an
    // object, so `element` is released independently.
    Check(SafeArrayPutElement(shapes.Get(), &index, &element.Get()), name);
    Call(HostOp::HostDocument_SelectShapes, shapes.Address());
}

// --- HostPage, HostLayers, HostLayer --------------------------------------

HostRef<HostLayers> ComPage::Layers() { return Wrap<ComLayers>(Typed(HostOp::HostPage_Layers)); }
HostRef<HostShapes> ComPage::Shapes() { return Wrap<ComShapes>(Typed(HostOp::HostPage_Shapes)); }
HostRef<HostLayer> ComPage::CreateLayer(const std::string& name) {
    Bstr text(name);
    // The BSTR name is a local of this function, so it lives through the call.
    return Wrap<ComLayer>(Typed(HostOp::HostPage_CreateLayer, text.Get()));
}

HostRef<HostLayer> ComLayers::Item(const HostItemKey& key) {
    // k.Get() is a shallow copy of the VARIANT, so `k` must, and does, outlive the call that reads
    // its BSTR.
    ItemKey k(key);
    return Wrap<ComLayer>(Typed(HostOp::HostLayers_Item, k.Get()));
}
std::unique_ptr<HostEnum<HostLayer>> ComLayers::NewEnum() {
    const char* name = OperationName(HostOp::HostLayers_NewEnum);
    // Each layer is queried for the family's layer interface and wrapped as ComLayer; destroying
    // the returned enumerator ends the walk.
    return std::make_unique<ComEnum<HostLayer, ComLayer>>(Enumerate(name), build(), com::Kind::Layer);
}

HostRef<HostShapes> ComLayer::Shapes() { return Wrap<ComShapes>(Typed(HostOp::HostLayer_Shapes)); }
HostRef<HostShape> ComLayer::CreateCurveShape(HostCurve* curve) {
    return Wrap<ComShape>(Typed(HostOp::HostLayer_CreateCurveShape, RawOf(curve)));
}

// --- HostShapes, HostShapeRange, HostShape ---------------------------------

HostRef<HostShape> ComShapes::Item(const HostItemKey& key) {
    ItemKey k(key);
    return Wrap<ComShape>(Typed(HostOp::HostShapes_Item, k.Get()));
}
HostRef<HostShapeRange> ComShapes::All() {
    return Wrap<ComShapeRange>(Typed(HostOp::HostShapes_All));
}
std::unique_ptr<HostEnum<HostShape>> ComShapes::NewEnum() {
    const char* name = OperationName(HostOp::HostShapes_NewEnum);
    return std::make_unique<ComEnum<HostShape, ComShape>>(Enumerate(name), build(), com::Kind::Shape);
}

HostRef<HostShapes> ComShapeRange::Shapes() {
    return Wrap<ComShapes>(Typed(HostOp::HostShapeRange_Shapes));
}
std::unique_ptr<HostEnum<HostShape>> ComShapeRange::NewEnum() {
    const char* name = OperationName(HostOp::HostShapeRange_NewEnum);
    // A range walk yields shapes, wrapped like those of a shape collection.
    return std::make_unique<ComEnum<HostShape, ComShape>>(Enumerate(name), build(), com::Kind::Shape);
}

HostRef<HostLayer> ComShape::Layer() { return Wrap<ComLayer>(Typed(HostOp::HostShape_Layer)); }
HostRef<HostBitmap> ComShape::Bitmap() { return Wrap<ComBitmap>(Typed(HostOp::HostShape_Bitmap)); }
HostRef<HostOutline> ComShape::Outline() {
    return Wrap<ComOutline>(Typed(HostOp::HostShape_Outline));
}
HostRef<HostFill> ComShape::Fill() { return Wrap<ComFill>(Typed(HostOp::HostShape_Fill)); }

// --- Creation ----------------------------------------------------------

ComPtr<IUnknown> Create(const char* classId, Kind kind, const HostBuild& build) {
    // The class identifier comes as text from the build table and is parsed into a CLSID here.
    const CLSID clsid = ParseGuid(classId);
    ComPtr<IUnknown> object;
    // CLSCTX_ALL lets COM use an in-process, local or remote server. The object is asked for the
    // family's interface of `kind` straight away, so a server without that interface fails here
    // with E_NOINTERFACE.
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, KindIid(kind, build.family),
                           reinterpret_cast<void**>(object.Put())),
          "CoCreateInstance");
    return object;
}

}  // namespace
}  // namespace com

void InstallComBinding(const HostBuild& build) {
    // Both factories capture `build` by reference, so it must outlive every host access; the rows
    // of kHostBuilds are static.
    SetHostBinding(build, [&build](AppClass cls) -> HostRef<HostApplication> {
        // The second class is used only when it is asked for and the build has one; every other
        // request creates from the first class.
        const char* classId = cls == AppClass::Second && build.appClassSecond
                                  ? build.appClassSecond
                                  : build.appClassFirst;
        // The application reference lives until the process ends and is
        // never released: a release during static destruction, after COM is
        // uninitialised, would call into a server or proxy that is gone.
        auto* app = new com::ComApplication(com::Create(classId, com::Kind::Application, build), build);
        return HostRef<HostApplication>(app, [](HostApplication*) {});
    });
    // Each NewExportOptions call creates a new object, released normally when its last reference
    // goes, unlike the application.
    SetExportOptionsFactory([&build]() -> HostRef<HostExportOptions> {
        return std::make_shared<com::ComExportOptions>(
            com::Create(build.exportOptionsClass, com::Kind::ExportOptions, build), build);
    });
}

ComApartment::ComApartment() {
    // CoInitialize also succeeds, with S_FALSE, on a thread that is already initialised. FAILED
    // lets that through, and the destructor's CoUninitialize balances it either way.
    const HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr)) throw HostError(static_cast<int32_t>(hr), "CoInitialize");
}

// No destructor runs for an apartment whose constructor threw, so CoUninitialize follows only a
// successful CoInitialize.
ComApartment::~ComApartment() { CoUninitialize(); }

}  // namespace vantrel
