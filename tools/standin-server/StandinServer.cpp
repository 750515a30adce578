// The stand-in host as a COM in-process server.
//
// Every object of the stand-in model is served behind function tables laid
// out at the host's member positions, answering IUnknown, IDispatch and its
// kind's interface identifiers of both families. Only HostDocument needs two
// layouts (Export and ProbeObject sit at other positions in family B); the
// other kinds share one table between the families. Unused slots answer
// E_NOTIMPL. Each slot forwards to the same operation of the model, so the
// model's operation log is the same as for a native run of the same calls.
//
// The model is loaded on the first object creation from the JSON file named
// by VANTREL_STANDIN_DOC and shared by every object of the process (the
// X7/X8 application classes reach the one document). Its operation log is
// rewritten to VANTREL_STANDIN_LOG after every logged operation. When
// VANTREL_STANDIN_FAMILIES names a file, the interface families the client
// asked for ("A", "B" or "AB") are written there as well.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/Host.h"
#include "host/HostBuilds.h"
#include "host/HostOperations.h"
#include "host/com/ComIds.h"
#include "host/com/ComSupport.h"
#include "host/standin/Standin.h"

namespace vantrel::com {
namespace {

// --- The model and its files ------------------------------------------

std::shared_ptr<StandinHost> gHost;
// The bits only ever get set. NoteFamily rewrites the families file only when a new bit appears,
// so the calls A, then B, then A write "A" and then "AB".
unsigned gFamilies = 0;  // bit 0: family A asked for, bit 1: family B

// Reads into a fixed buffer of 32768 characters. A result of 0 (unset or empty) gives an empty
// string. So does a result of 32768 or more, since GetEnvironmentVariableW then reports the size
// it would need. Callers treat an empty string as not set.
std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    return n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

// Owns one Win32 handle and closes it when it leaves scope, so every early return in
// WriteWholeFile closes the file. Copying is deleted so the handle is closed only once.
// INVALID_HANDLE_VALUE, which CreateFileW returns on failure, is never closed.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

// Writes the whole file; false when it could not be written.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS creates the file or truncates an existing one. Share mode 0 keeps other
    // openers out while it is being written.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A single WriteFile call. It counts as done only when the call succeeded and the reported
    // byte count equals the whole size.
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

// Replaces the file as a whole, so that a reader (or a kill) never meets a
// half-written one.
void ReplaceFile(const std::wstring& path, const std::string& bytes) {
    // An empty path means the environment variable was not set, and the file is then not written
    // at all.
    if (path.empty()) return;
    // The bytes go to PATH.part first. MOVEFILE_REPLACE_EXISTING then moves that file over the old
    // one, so a reader sees either the complete old content or the complete new content.
    const std::wstring temporary = path + L".part";
    if (!WriteWholeFile(temporary, bytes) ||
        !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // A failure is only reported on standard error. The caller goes on, so a log or families
        // file that cannot be written never fails the served call.
        std::fprintf(stderr, "standin-server: cannot write %s\n",
                     win32::FromWide(path.c_str(), path.size()).c_str());
    }
}

// Dumps the model's whole operation log as JSON indented by one space per level, ending with a
// newline. It runs after every logged operation, so the file always holds the log so far.
void WriteLog() {
    if (gHost) ReplaceFile(Environment(L"VANTREL_STANDIN_LOG"), gHost->LogJson().dump(1) + "\n");
}

// 'B' maps to bit 2, and every other letter maps to bit 1.
void NoteFamily(char family) {
    const unsigned bit = family == 'B' ? 2u : 1u;
    if (gFamilies & bit) return;
    gFamilies |= bit;
    // The file lists the families asked for so far, A before B. Bits 1 give "A", bits 2 give "B"
    // and bits 3 give "AB".
    const std::string text = std::string(gFamilies & 1 ? "A" : "") + (gFamilies & 2 ? "B" : "");
    ReplaceFile(Environment(L"VANTREL_STANDIN_FAMILIES"), text + "\n");
}

// Loads the document on first use, which FactoryCreateInstance reaches on the first object
// creation. Later calls return the same shared model.
StandinHost& Host() {
    if (!gHost) {
        const std::wstring doc = Environment(L"VANTREL_STANDIN_DOC");
        // This runs inside Serve when reached from FactoryCreateInstance, so the runtime_error
        // becomes E_FAIL with this message on standard error.
        if (doc.empty()) throw std::runtime_error("VANTREL_STANDIN_DOC is not set");
        gHost = LoadStandinDocument(win32::FromWide(doc.c_str(), doc.size()));
        // The model's file writes go through WriteWholeFile. A failed write raises HostError with
        // the Win32 last error as HRESULT and the context HostExportFilter.Finish, which Serve
        // hands back to the client as the call's result.
        gHost->SetFileWriter([](const std::string& path, const std::string& bytes) {
            if (!WriteWholeFile(win32::ToWide(path), bytes))
                throw HostError(static_cast<int32_t>(HRESULT_FROM_WIN32(GetLastError())),
                                "HostExportFilter.Finish");
        });
        // Every operation the model logs rewrites the log file at once.
        gHost->SetLogObserver([](const nlohmann::json&) { WriteLog(); });
        // Writes the log right after loading, so the log file exists before the first operation is
        // served.
        WriteLog();
    }
    return *gHost;
}

// Runs one served call: the model's HostError becomes its HRESULT, anything
// else a generic failure with a line on standard error.
template <class F>
HRESULT Serve(F&& body) {
    // Every served slot runs its body here, so no C++ exception crosses the COM boundary. A
    // HostError's hr is returned unchanged, other std::exception types give E_FAIL, and anything
    // else gives E_UNEXPECTED without a message.
    try {
        body();
        return S_OK;
    } catch (const HostError& e) {
        return static_cast<HRESULT>(e.hr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "standin-server: %s\n", e.what());
        return E_FAIL;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// --- Objects ------------------------------------------------------------

struct Object;

// One interface pointer of an object: its function table, its object and
// the family it was asked for by.
struct Face {
    // Must stay the first member. A Face pointer is handed out as the interface pointer, and
    // callers read the function table from its first word.
    void** table;
    Object* owner;
    // 'A' or 'B'. Objects returned through this face are given in the same family.
    char family;
};

// One model object behind two faces. Both faces share one reference count, so a reference taken
// through either face keeps the whole object alive.
struct Object {
    Kind kind;
    // Type-erased. Slot bodies cast it back through Model<T>, which matches because each face is
    // built with the table of its owner's kind.
    std::shared_ptr<void> model;  // a HostRef of the kind's class
    Face a, b;
    // Starts at 1 for the reference that Give hands to its caller.
    LONG refs = 1;
    // Any letter other than 'B' selects face a.
    Face* FaceOf(char family) { return family == 'B' ? &b : &a; }
};

void** TableOf(Kind kind, char family);
bool IsServedTable(void** table);

// Does no kind check of its own. Give only ever pairs a kind's tables with an object of that kind,
// so a body in a kind's table meets that kind's model.
template <class T>
T& Model(Face* self) {
    return *static_cast<T*>(self->owner->model.get());
}

// A new object for a model result, as the face of `family` (one reference
// for the caller); null for a null result.
template <class T>
IUnknown* Give(Kind kind, HostRef<T> model, char family) {
    // A null model result gives a null interface pointer, and no Object is made.
    if (!model) return nullptr;
    // The faces are filled in after construction because each one needs the new object's address.
    auto* o = new Object{kind, std::shared_ptr<void>(std::move(model)), {}, {}};
    o->a = Face{TableOf(kind, 'A'), o, 'A'};
    o->b = Face{TableOf(kind, 'B'), o, 'B'};
    // The Face itself is returned; it can be used as an IUnknown because its first member is the
    // function table.
    return reinterpret_cast<IUnknown*>(o->FaceOf(family));
}

// The model object behind an argument; null for an empty reference.
template <class T>
T* Take(IUnknown* argument, Kind kind) {
    // A null argument stands for an empty reference and reaches the model as nullptr.
    if (!argument) return nullptr;
    auto* face = reinterpret_cast<Face*>(argument);
    // The first word of the pointer must be one of this server's tables, and its owner must be of
    // the expected kind. Otherwise the call fails with E_INVALIDARG, and the model is never given
    // an object of another kind.
    if (!IsServedTable(face->table) || face->owner->kind != kind)
        throw HostError(static_cast<int32_t>(E_INVALIDARG), "argument of another kind");
    // The raw pointer is not owned by the model call; the argument's Object keeps the model alive.
    return static_cast<T*>(face->owner->model.get());
}

// Counts per object, not per face, so an AddRef through face b and a Release through face a
// balance.
ULONG STDMETHODCALLTYPE AddRef(Face* self) { return static_cast<ULONG>(++self->owner->refs); }

ULONG STDMETHODCALLTYPE Release(Face* self) {
    Object* o = self->owner;
    // When the last reference goes, the Object and its share of the model are freed together.
    const LONG left = --o->refs;
    if (left == 0) {
        delete o;
    }
    return static_cast<ULONG>(left);
}

// Hands out one of the object's two faces and adds one reference for the caller.
HRESULT STDMETHODCALLTYPE QueryInterface(Face* self, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    Object* o = self->owner;
    Face* face = nullptr;
    // IUnknown always resolves to face a, so asking through either face gives the same pointer.
    // COM compares object identity this way.
    if (IsEqualIID(iid, IID_IUnknown)) {
        face = &o->a;  // one identity per object
    } else if (IsEqualIID(iid, IID_IDispatch)) {
        // IDispatch stays on the face asked, which keeps the family the client reached the object
        // through.
        face = self;
    } else if (IsEqualIID(iid, KindIid(o->kind, 'A'))) {
        face = &o->a;
        // Asking for the export filter's family-A identifier is not recorded as family A; asking
        // for its family-B identifier is recorded as B.
        if (o->kind != Kind::ExportFilter) NoteFamily('A');
    } else if (IsEqualIID(iid, KindIid(o->kind, 'B'))) {
        face = &o->b;
        NoteFamily('B');
    }
    if (!face) return E_NOINTERFACE;
    // The reference is added before the pointer is stored, so on S_OK the caller owns exactly one
    // new reference.
    AddRef(face);
    *out = face;
    return S_OK;
}

// Reports no type information, so clients must go through GetIDsOfNames and Invoke by DISPID.
HRESULT STDMETHODCALLTYPE GetTypeInfoCount(Face*, UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

// Clears *info when a pointer is given, so the caller is left with null rather than an unset
// value.
HRESULT STDMETHODCALLTYPE GetTypeInfo(Face*, UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

// The five named properties of the export filter, with the type each takes.
struct NamedProperty {
    const char* name;
    VARTYPE type;
};
// Index i holds the property whose DISPID is i + 1, and Invoke checks a put value's vartype
// against its type. For example, "PlotterUnits" is at index 1, so it has DISPID 2 and takes VT_I2.
const NamedProperty kFilterProperties[] = {
    {"ScaleFactor", VT_R8},         {"PlotterUnits", VT_I2},   {"CurveResolution", VT_R8},
    {"RemoveHiddenLines", VT_BOOL}, {"AutomaticWeld", VT_BOOL},
};

HRESULT STDMETHODCALLTYPE GetIDsOfNames(Face* self, REFIID, LPOLESTR* names, UINT count, LCID,
                                        DISPID* ids) {
    // Every id is set to DISPID_UNKNOWN first, so an unknown name leaves DISPID_UNKNOWN in its
    // entry.
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    // Only the export filter has named members, and only a call with a single name is looked up,
    // so argument names are never resolved.
    if (self->owner->kind != Kind::ExportFilter || count != 1) return DISP_E_UNKNOWNNAME;
    const std::string name = win32::FromWide(names[0], wcslen(names[0]));
    // Exact, case-sensitive comparison of the UTF-8 name against the five entries. The match at
    // index id is reported as DISPID id + 1.
    for (DISPID id = 0; id < 5; ++id) {
        if (name == kFilterProperties[id].name) {
            ids[0] = id + 1;
            return S_OK;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

// --- The enumerator -------------------------------------------------------

struct EnumObject {
    // Must stay first, as in Face, because the EnumObject pointer itself is handed out as
    // IEnumVARIANT.
    void** table;
    LONG refs = 1;
    std::function<IUnknown*()> next;  // a new element, or null at the end
};

HRESULT STDMETHODCALLTYPE EnumQueryInterface(EnumObject* self, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown and IEnumVARIANT give the same pointer, since the object has only one table.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumVARIANT)) return E_NOINTERFACE;
    ++self->refs;
    *out = self;
    return S_OK;
}
ULONG STDMETHODCALLTYPE EnumAddRef(EnumObject* self) { return static_cast<ULONG>(++self->refs); }
ULONG STDMETHODCALLTYPE EnumRelease(EnumObject* self) {
    const LONG left = --self->refs;
    if (left == 0) {
        delete self;
    }
    return static_cast<ULONG>(left);
}
// Fills up to count elements from next() and stops early when next() returns null at the end of
// the walk.
HRESULT STDMETHODCALLTYPE EnumNext(EnumObject* self, ULONG count, VARIANT* elements,
                                   ULONG* fetched) {
    if (!elements) return E_POINTER;
    ULONG n = 0;
    // The walk runs inside Serve, so a HostError from the model becomes the returned HRESULT.
    // Elements already filled stay filled and are counted in *fetched.
    const HRESULT hr = Serve([&] {
        while (n < count) {
            IUnknown* element = self->next();
            if (!element) break;
            VariantInit(&elements[n]);
            // Each element is a new object with one reference, now owned by the VARIANT. The Face
            // pointer serves as IDispatch because every kind's table begins with the IDispatch
            // slots.
            elements[n].vt = VT_DISPATCH;
            elements[n].pdispVal = reinterpret_cast<IDispatch*>(element);
            ++n;
        }
    });
    if (fetched) *fetched = n;
    if (FAILED(hr)) return hr;
    // Fewer than count elements gives S_FALSE. For example, asking for 3 with 2 left gives n = 2
    // and S_FALSE, and the next call gives n = 0 and S_FALSE.
    return n == count ? S_OK : S_FALSE;
}
// Only forward walking is offered: Skip, Reset and Clone all answer E_NOTIMPL.
HRESULT STDMETHODCALLTYPE EnumSkip(EnumObject*, ULONG) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE EnumReset(EnumObject*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE EnumClone(EnumObject*, IEnumVARIANT** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

// Slot order of IEnumVARIANT: the three IUnknown members, then Next, Skip, Reset and Clone.
void* const kEnumTable[] = {
    reinterpret_cast<void*>(&EnumQueryInterface), reinterpret_cast<void*>(&EnumAddRef),
    reinterpret_cast<void*>(&EnumRelease),        reinterpret_cast<void*>(&EnumNext),
    reinterpret_cast<void*>(&EnumSkip),           reinterpret_cast<void*>(&EnumReset),
    reinterpret_cast<void*>(&EnumClone),
};

template <class T>
IUnknown* NewEnumerator(std::unique_ptr<HostEnum<T>> walk, Kind elementKind, char family) {
    // Starts with one reference, owned by whoever receives it from Enumerate.
    auto* e = new EnumObject{const_cast<void**>(kEnumTable), 1, {}};
    // The walk moves into a shared_ptr because std::function needs a copyable callable, and a
    // lambda that captures a unique_ptr cannot be copied.
    std::shared_ptr<HostEnum<T>> shared(std::move(walk));
    // Each element is given in the family of the collection face that made the enumerator.
    e->next = [shared, elementKind, family]() { return Give(elementKind, shared->Next(), family); };
    return reinterpret_cast<IUnknown*>(e);
}

// The collection's enumerator, for DISPID_NEWENUM.
IUnknown* Enumerate(Face* self) {
    // Only the three collection kinds have an enumerator. Invoke checks the kind before calling
    // here, so the default case yields null.
    switch (self->owner->kind) {
    case Kind::Layers:
        // Layers yields Layer objects, while Shapes and ShapeRange both yield Shape objects.
        return NewEnumerator(Model<HostLayers>(self).NewEnum(), Kind::Layer, self->family);
    case Kind::Shapes:
        return NewEnumerator(Model<HostShapes>(self).NewEnum(), Kind::Shape, self->family);
    case Kind::ShapeRange:
        return NewEnumerator(Model<HostShapeRange>(self).NewEnum(), Kind::Shape, self->family);
    default:
        return nullptr;
    }
}

// Reads the VARIANT member that matches the type Invoke already checked: dblVal for VT_R8 and iVal
// for VT_I2. For VT_BOOL, any nonzero boolVal counts as true.
void PutFilterProperty(HostExportFilter& filter, DISPID id, const VARIANT& value) {
    switch (id) {
    case 1: filter.ScaleFactor(value.dblVal); break;
    case 2: filter.PlotterUnits(value.iVal); break;
    case 3: filter.CurveResolution(value.dblVal); break;
    case 4: filter.RemoveHiddenLines(value.boolVal != VARIANT_FALSE); break;
    case 5: filter.AutomaticWeld(value.boolVal != VARIANT_FALSE); break;
    }
}

// Serves only DISPID_NEWENUM on the three collections and the five property puts on the export
// filter. Every other member answers DISP_E_MEMBERNOTFOUND.
HRESULT STDMETHODCALLTYPE Invoke(Face* self, DISPID id, REFIID, LCID, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT* argError) {
    const Kind kind = self->owner->kind;
    if (id == DISPID_NEWENUM &&
        (kind == Kind::Layers || kind == Kind::Shapes || kind == Kind::ShapeRange)) {
        // Either a method call or a property get is accepted for DISPID_NEWENUM.
        if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
        if (!result) return E_INVALIDARG;
        // vt is set only after the enumerator exists, so the result stays VT_EMPTY if the model
        // throws.
        VariantInit(result);
        return Serve([&] {
            result->punkVal = Enumerate(self);
            result->vt = VT_UNKNOWN;
        });
    }
    if (kind == Kind::ExportFilter && id >= 1 && id <= 5) {
        if (!(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
        // A put must carry exactly one argument, named DISPID_PROPERTYPUT, as IDispatch property
        // puts do.
        if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
        // No coercion is done. For example, PlotterUnits given a VT_I4 value fails with
        // DISP_E_TYPEMISMATCH and argError 0.
        if (params->rgvarg[0].vt != kFilterProperties[id - 1].type) {
            if (argError) *argError = 0;
            return DISP_E_TYPEMISMATCH;
        }
        return Serve([&] { PutFilterProperty(Model<HostExportFilter>(self), id, params->rgvarg[0]); });
    }
    return DISP_E_MEMBERNOTFOUND;
}

// Filler for table positions that no served member occupies; a call to such a slot answers
// E_NOTIMPL.
HRESULT STDMETHODCALLTYPE NotImplemented(Face*) { return E_NOTIMPL; }

// --- The function tables --------------------------------------------------

using Slots = std::vector<void*>;

// The host's members are __stdcall: on i686 the member removes its
// arguments from the stack, and the binding measures that it removed as many
// as it was passed. The slot bodies below are plain functions, so each is
// entered through a __stdcall forwarder of its signature, one of a small pool
// per signature (a body put into two tables keeps its one forwarder).
template <class... A>
struct Forwarders {
    using Body = HRESULT (*)(Face*, A...);
    // Up to kPool distinct bodies per argument list; For throws logic_error when a 33rd distinct
    // body of one signature arrives.
    static constexpr size_t kPool = 32;
    // bodies[I] is the target of Enter<I>. Entries are filled in order of first registration and
    // are never cleared.
    static inline Body bodies[kPool] = {};
    static inline size_t used = 0;

    template <size_t I>
    static HRESULT STDMETHODCALLTYPE Enter(Face* self, A... args) {
        return bodies[I](self, args...);
    }
    template <size_t... I>
    static void* EntryAt(size_t i, std::index_sequence<I...>) {
        // The entries array is built once per signature over all kPool indices, so any index in
        // use maps to its Enter<I> address.
        static void* const entries[] = {reinterpret_cast<void*>(&Enter<I>)...};
        return entries[i];
    }
    // Returns the same forwarder when a body is given again. Each table function runs once per
    // family, and its lambdas convert to the same pointer both times. The first (Face*, V) body
    // gets Enter<0>, the next distinct one gets Enter<1>, and the first again gets Enter<0>.
    static void* For(Body body) {
        size_t i = 0;
        while (i < used && bodies[i] != body) ++i;
        if (i == used) {
            if (used == kPool) throw std::logic_error("more slot bodies of one signature than forwarders");
            bodies[used++] = body;
        }
        return EntryAt(i, std::make_index_sequence<kPool>());
    }
};

// Places a body at the position OperationPosition gives for this operation and family.
template <class... A>
void Put(Slots& t, char family, HostOp op, HRESULT (*member)(Face*, A...)) {
    const int position = OperationPosition(op, family);
    // The table grows only as far as needed, so positions may be set in any order. Setting
    // position 9 in a table of 7 leaves positions 7 and 8 as NotImplemented.
    if (t.size() <= static_cast<size_t>(position)) t.resize(position + 1, reinterpret_cast<void*>(&NotImplemented));
    // A later Put at the same position replaces the earlier body.
    t[position] = Forwarders<A...>::For(member);
}

// Seven slots in IDispatch order: QueryInterface, AddRef, Release, then GetTypeInfoCount,
// GetTypeInfo, GetIDsOfNames and Invoke. Every kind's table starts with them.
Slots Base() {
    Slots t(7);
    t[0] = reinterpret_cast<void*>(&QueryInterface);
    t[1] = reinterpret_cast<void*>(&AddRef);
    t[2] = reinterpret_cast<void*>(&Release);
    t[3] = reinterpret_cast<void*>(&GetTypeInfoCount);
    t[4] = reinterpret_cast<void*>(&GetTypeInfo);
    t[5] = reinterpret_cast<void*>(&GetIDsOfNames);
    t[6] = reinterpret_cast<void*>(&Invoke);
    return t;
}

// Sets *out (when given) to the object made from a model result.
template <class T>
void Out(IUnknown** out, Kind kind, HostRef<T> model, char family) {
    // A missing out pointer is an E_POINTER error here, unlike in NoResult.
    if (!out) throw HostError(static_cast<int32_t>(E_POINTER), "out-parameter");
    *out = nullptr;
    *out = Give(kind, std::move(model), family);
}

template <class R>
void OutValue(R* out, R value) {
    // The value is written only through a given pointer; null gives E_POINTER.
    if (!out) throw HostError(static_cast<int32_t>(E_POINTER), "out-parameter");
    *out = value;
}

// The BSTR is detached from its wrapper, so the caller receives ownership and must free it.
void OutText(BSTR* out, const std::string& text) {
    if (!out) throw HostError(static_cast<int32_t>(E_POINTER), "out-parameter");
    *out = Bstr(text).Detach();
}

// An object result that the stand-in does not model: the caller drops it.
void NoResult(IUnknown** out) {
    // Unlike Out, a null out pointer is allowed here.
    if (out) *out = nullptr;
}

std::string Text(BSTR text) { return Bstr::ToUtf8(text); }

// Items are found by name (VT_BSTR) or by 16-bit index (VT_I2). Any other variant type, VT_I4
// included, gives DISP_E_TYPEMISMATCH.
HostItemKey KeyOf(const VARIANT& key) {
    if (key.vt == VT_BSTR) return Text(key.bstrVal);
    if (key.vt == VT_I2) return static_cast<int16_t>(key.iVal);
    throw HostError(static_cast<int32_t>(DISP_E_TYPEMISMATCH), "Item");
}

using V = IUnknown**;

// Unary + turns each capture-less lambda into a plain function pointer, so Put can deduce its
// argument list. Each result is given in the family of the face that was called.
Slots ApplicationTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostApplication_ActiveDocument, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Document, Model<HostApplication>(s).ActiveDocument(), s->family); }); });
    Put(t, family, HostOp::HostApplication_ActivePage, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Page, Model<HostApplication>(s).ActivePage(), s->family); }); });
    Put(t, family, HostOp::HostApplication_SelectionRange, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::ShapeRange, Model<HostApplication>(s).SelectionRange(), s->family); }); });
    Put(t, family, HostOp::HostApplication_ActiveShape, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Shape, Model<HostApplication>(s).ActiveShape(), s->family); }); });
    Put(t, family, HostOp::HostApplication_ExportOptions, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::ExportOptions, Model<HostApplication>(s).ExportOptions(), s->family); }); });
    Put(t, family, HostOp::HostApplication_ActiveLayer, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Layer, Model<HostApplication>(s).ActiveLayer(), s->family); }); });
    Put(t, family, HostOp::HostApplication_SelectionShape, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Shape, Model<HostApplication>(s).SelectionShape(), s->family); }); });
    // The four LONG components go to the model unchanged.
    Put(t, family, HostOp::HostApplication_CreateColor, +[](Face* s, LONG c1, LONG c2, LONG c3, LONG c4, V out) { return Serve([&] { Out(out, Kind::Color, Model<HostApplication>(s).CreateColor(c1, c2, c3, c4), s->family); }); });
    // The document argument must be a served Document object or null, which reaches the model as
    // an empty reference.
    Put(t, family, HostOp::HostApplication_CreateCurve, +[](Face* s, IUnknown* document, V out) { return Serve([&] { Out(out, Kind::Curve, Model<HostApplication>(s).CreateCurve(Take<HostDocument>(document, Kind::Document)), s->family); }); });
    return t;
}

Slots DocumentTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostDocument_SetPreambleRealA, +[](Face* s, double v) { return Serve([&] { Model<HostDocument>(s).SetPreambleRealA(v); }); });
    Put(t, family, HostOp::HostDocument_SetPreambleRealB, +[](Face* s, double v) { return Serve([&] { Model<HostDocument>(s).SetPreambleRealB(v); }); });
    Put(t, family, HostOp::HostDocument_SetPreambleCodeA, +[](Face* s, LONG v) { return Serve([&] { Model<HostDocument>(s).SetPreambleCodeA(v); }); });
    Put(t, family, HostOp::HostDocument_SetPreambleCodeB, +[](Face* s, LONG v) { return Serve([&] { Model<HostDocument>(s).SetPreambleCodeB(v); }); });
    // The auxiliary options argument is accepted only as null, so the model always receives
    // nullptr for it.
    Put(t, family, HostOp::HostDocument_Export, +[](Face* s, BSTR path, LONG filter, LONG range, IUnknown* options, IUnknown* aux, V out) {
        return Serve([&] {
            if (aux) throw HostError(static_cast<int32_t>(E_INVALIDARG), "HostExportAuxOptions");
            Out(out, Kind::ExportFilter,
                Model<HostDocument>(s).Export(Text(path), filter, range, Take<HostExportOptions>(options, Kind::ExportOptions), nullptr),
                s->family);
        });
    });
    // Expects a one-dimensional SAFEARRAY of VARIANT and hands the model only the element at index
    // 0.
    Put(t, family, HostOp::HostDocument_SelectShapes, +[](Face* s, SAFEARRAY** shapes) {
        return Serve([&] {
            if (!shapes || !*shapes) throw HostError(static_cast<int32_t>(E_POINTER), "SelectShapes");
            VARTYPE type = VT_EMPTY;
            Check(SafeArrayGetVartype(*shapes, &type), "SelectShapes");
            if (type != VT_VARIANT || SafeArrayGetDim(*shapes) != 1)
                throw HostError(static_cast<int32_t>(DISP_E_TYPEMISMATCH), "SelectShapes");
            Variant element;
            LONG index = 0;
            Check(SafeArrayGetElement(*shapes, &index, element.Put()), "SelectShapes");
            // That element must hold a served Shape, or Take fails the call.
            Model<HostDocument>(s).SelectShapes(Take<HostShape>(ObjectIn(element.Get()), Kind::Shape));
        });
    });
    // The model records the probe; its object result is not modelled and comes back null.
    Put(t, family, HostOp::HostDocument_ProbeObject, +[](Face* s, V out) { return Serve([&] { Model<HostDocument>(s).ProbeObject(); NoResult(out); }); });
    return t;
}

Slots PageTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostPage_Layers, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Layers, Model<HostPage>(s).Layers(), s->family); }); });
    Put(t, family, HostOp::HostPage_Shapes, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Shapes, Model<HostPage>(s).Shapes(), s->family); }); });
    // The name arrives as a BSTR and reaches the model as UTF-8.
    Put(t, family, HostOp::HostPage_CreateLayer, +[](Face* s, BSTR name, V out) { return Serve([&] { Out(out, Kind::Layer, Model<HostPage>(s).CreateLayer(Text(name)), s->family); }); });
    return t;
}

Slots LayersTable(char family) {
    Slots t = Base();
    // The key is converted before the lookup, so a key of the wrong type fails without reaching
    // Item.
    Put(t, family, HostOp::HostLayers_Item, +[](Face* s, VARIANT key, V out) { return Serve([&] { Out(out, Kind::Layer, Model<HostLayers>(s).Item(KeyOf(key)), s->family); }); });
    return t;
}

Slots LayerTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostLayer_Name, +[](Face* s, BSTR* out) { return Serve([&] { OutText(out, Model<HostLayer>(s).Name()); }); });
    Put(t, family, HostOp::HostLayer_Shapes, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Shapes, Model<HostLayer>(s).Shapes(), s->family); }); });
    // Any nonzero VARIANT_BOOL turns the flag on, not only VARIANT_TRUE.
    Put(t, family, HostOp::HostLayer_SetOutputFlag, +[](Face* s, VARIANT_BOOL on) { return Serve([&] { Model<HostLayer>(s).SetOutputFlag(on != VARIANT_FALSE); }); });
    Put(t, family, HostOp::HostLayer_Activate, +[](Face* s) { return Serve([&] { Model<HostLayer>(s).Activate(); }); });
    Put(t, family, HostOp::HostLayer_Delete, +[](Face* s) { return Serve([&] { Model<HostLayer>(s).Delete(); }); });
    Put(t, family, HostOp::HostLayer_CreateCurveShape, +[](Face* s, IUnknown* curve, V out) { return Serve([&] { Out(out, Kind::Shape, Model<HostLayer>(s).CreateCurveShape(Take<HostCurve>(curve, Kind::Curve)), s->family); }); });
    Put(t, family, HostOp::HostLayer_Paste, +[](Face* s, V out) { return Serve([&] { Model<HostLayer>(s).Paste(); NoResult(out); }); });
    // The six doubles and the LONG pass straight to the model, and no object comes back.
    Put(t, family, HostOp::HostLayer_CreateTestShape, +[](Face* s, double a, double b, double c, double d, double e, double f, LONG g, V out) { return Serve([&] { Model<HostLayer>(s).CreateTestShape(a, b, c, d, e, f, g); NoResult(out); }); });
    return t;
}

Slots ShapesTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostShapes_Item, +[](Face* s, VARIANT key, V out) { return Serve([&] { Out(out, Kind::Shape, Model<HostShapes>(s).Item(KeyOf(key)), s->family); }); });
    // The explicit LONG type argument converts the model's count to the out parameter's type.
    Put(t, family, HostOp::HostShapes_Count, +[](Face* s, LONG* out) { return Serve([&] { OutValue<LONG>(out, Model<HostShapes>(s).Count()); }); });
    Put(t, family, HostOp::HostShapes_All, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::ShapeRange, Model<HostShapes>(s).All(), s->family); }); });
    return t;
}

Slots ShapeRangeTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostShapeRange_Count, +[](Face* s, LONG* out) { return Serve([&] { OutValue<LONG>(out, Model<HostShapeRange>(s).Count()); }); });
    Put(t, family, HostOp::HostShapeRange_Shapes, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Shapes, Model<HostShapeRange>(s).Shapes(), s->family); }); });
    Put(t, family, HostOp::HostShapeRange_LeftX, +[](Face* s, double* out) { return Serve([&] { OutValue(out, Model<HostShapeRange>(s).LeftX()); }); });
    Put(t, family, HostOp::HostShapeRange_RightX, +[](Face* s, double* out) { return Serve([&] { OutValue(out, Model<HostShapeRange>(s).RightX()); }); });
    Put(t, family, HostOp::HostShapeRange_TopY, +[](Face* s, double* out) { return Serve([&] { OutValue(out, Model<HostShapeRange>(s).TopY()); }); });
    Put(t, family, HostOp::HostShapeRange_BottomY, +[](Face* s, double* out) { return Serve([&] { OutValue(out, Model<HostShapeRange>(s).BottomY()); }); });
    Put(t, family, HostOp::HostShapeRange_Copy, +[](Face* s) { return Serve([&] { Model<HostShapeRange>(s).Copy(); }); });
    Put(t, family, HostOp::HostShapeRange_Delete, +[](Face* s) { return Serve([&] { Model<HostShapeRange>(s).Delete(); }); });
    Put(t, family, HostOp::HostShapeRange_PrepareTrace, +[](Face* s) { return Serve([&] { Model<HostShapeRange>(s).PrepareTrace(); }); });
    Put(t, family, HostOp::HostShapeRange_MarkAction, +[](Face* s, V out) { return Serve([&] { Model<HostShapeRange>(s).MarkAction(); NoResult(out); }); });
    Put(t, family, HostOp::HostShapeRange_AfterPasteAction, +[](Face* s) { return Serve([&] { Model<HostShapeRange>(s).AfterPasteAction(); }); });
    Put(t, family, HostOp::HostShapeRange_ApplyColor, +[](Face* s, IUnknown* color) { return Serve([&] { Model<HostShapeRange>(s).ApplyColor(Take<HostColor>(color, Kind::Color)); }); });
    // Of the four object arguments, only the color is modelled. The other three must be null and
    // reach the model as nullptr, while the eleven scalars after them pass through in order.
    Put(t, family, HostOp::HostShapeRange_SetOutline, +[](Face* s, double width, IUnknown* a, IUnknown* color, IUnknown* b1, IUnknown* b2,
                   LONG v6, LONG v7, LONG v8, LONG v9, double v10, LONG v11, double v12, LONG v13,
                   LONG v14, LONG v15, LONG v16) {
        return Serve([&] {
            if (a || b1 || b2) throw HostError(static_cast<int32_t>(E_INVALIDARG), "SetOutline");
            Model<HostShapeRange>(s).SetOutline(width, nullptr, Take<HostColor>(color, Kind::Color), nullptr, nullptr,
                                                v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16);
        });
    });
    Put(t, family, HostOp::HostShapeRange_AfterCleanupAction, +[](Face* s) { return Serve([&] { Model<HostShapeRange>(s).AfterCleanupAction(); }); });
    return t;
}

Slots ShapeTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostShape_Name, +[](Face* s, BSTR* out) { return Serve([&] { OutText(out, Model<HostShape>(s).Name()); }); });
    Put(t, family, HostOp::HostShape_Layer, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Layer, Model<HostShape>(s).Layer(), s->family); }); });
    Put(t, family, HostOp::HostShape_LeftX, +[](Face* s, double* out) { return Serve([&] { OutValue(out, Model<HostShape>(s).LeftX()); }); });
    Put(t, family, HostOp::HostShape_RightX, +[](Face* s, double* out) { return Serve([&] { OutValue(out, Model<HostShape>(s).RightX()); }); });
    Put(t, family, HostOp::HostShape_TopY, +[](Face* s, double* out) { return Serve([&] { OutValue(out, Model<HostShape>(s).TopY()); }); });
    Put(t, family, HostOp::HostShape_BottomY, +[](Face* s, double* out) { return Serve([&] { OutValue(out, Model<HostShape>(s).BottomY()); }); });
    Put(t, family, HostOp::HostShape_SetName, +[](Face* s, BSTR name) { return Serve([&] { Model<HostShape>(s).SetName(Text(name)); }); });
    Put(t, family, HostOp::HostShape_Bitmap, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Bitmap, Model<HostShape>(s).Bitmap(), s->family); }); });
    // This Kind is the model's own value for the shape, returned as a LONG, not the server's Kind
    // enum.
    Put(t, family, HostOp::HostShape_Kind, +[](Face* s, LONG* out) { return Serve([&] { OutValue<LONG>(out, Model<HostShape>(s).Kind()); }); });
    Put(t, family, HostOp::HostShape_Outline, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Outline, Model<HostShape>(s).Outline(), s->family); }); });
    Put(t, family, HostOp::HostShape_Fill, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Fill, Model<HostShape>(s).Fill(), s->family); }); });
    Put(t, family, HostOp::HostShape_Delete, +[](Face* s) { return Serve([&] { Model<HostShape>(s).Delete(); }); });
    Put(t, family, HostOp::HostShape_MoveBy, +[](Face* s, double dx, double dy) { return Serve([&] { Model<HostShape>(s).MoveBy(dx, dy); }); });
    Put(t, family, HostOp::HostShape_Copy, +[](Face* s) { return Serve([&] { Model<HostShape>(s).Copy(); }); });
    Put(t, family, HostOp::HostShape_BeforePasteAction, +[](Face* s) { return Serve([&] { Model<HostShape>(s).BeforePasteAction(); }); });
    // Both out pointers are checked before the model writes through them.
    Put(t, family, HostOp::HostShape_GetPosition, +[](Face* s, double* x, double* y) {
        return Serve([&] {
            if (!x || !y) throw HostError(static_cast<int32_t>(E_POINTER), "out-parameter");
            Model<HostShape>(s).GetPosition(*x, *y);
        });
    });
    Put(t, family, HostOp::HostShape_GetSize, +[](Face* s, double* w, double* h) {
        return Serve([&] {
            if (!w || !h) throw HostError(static_cast<int32_t>(E_POINTER), "out-parameter");
            Model<HostShape>(s).GetSize(*w, *h);
        });
    });
    Put(t, family, HostOp::HostShape_Combine, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Shape, Model<HostShape>(s).Combine(), s->family); }); });
    // The model's bool comes back as VARIANT_TRUE (-1) or VARIANT_FALSE (0), the two COM boolean
    // values.
    Put(t, family, HostOp::HostShape_Selected, +[](Face* s, VARIANT_BOOL* out) { return Serve([&] { OutValue<VARIANT_BOOL>(out, Model<HostShape>(s).Selected() ? VARIANT_TRUE : VARIANT_FALSE); }); });
    Put(t, family, HostOp::HostShape_SetSelected, +[](Face* s, VARIANT_BOOL on) { return Serve([&] { Model<HostShape>(s).SetSelected(on != VARIANT_FALSE); }); });
    Put(t, family, HostOp::HostShape_Select, +[](Face* s) { return Serve([&] { Model<HostShape>(s).Select(); }); });
    Put(t, family, HostOp::HostShape_AsRange, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::ShapeRange, Model<HostShape>(s).AsRange(), s->family); }); });
    return t;
}

Slots ExportOptionsTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostExportOptions_EnableOption, +[](Face* s, VARIANT_BOOL on) { return Serve([&] { Model<HostExportOptions>(s).EnableOption(on != VARIANT_FALSE); }); });
    return t;
}

Slots ExportFilterTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostExportFilter_Finish, +[](Face* s) { return Serve([&] { Model<HostExportFilter>(s).Finish(); }); });
    return t;
}

Slots ColorTable(char family) {
    Slots t = Base();
    // The index goes to the model unchanged, and the name comes back as a new BSTR owned by the
    // caller.
    Put(t, family, HostOp::HostColor_Name, +[](Face* s, LONG index, BSTR* out) { return Serve([&] { OutText(out, Model<HostColor>(s).Name(index)); }); });
    return t;
}

Slots FillTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostFill_Color, +[](Face* s, V out) { return Serve([&] { Out(out, Kind::Color, Model<HostFill>(s).Color(), s->family); }); });
    return t;
}

Slots OutlineTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostOutline_SetWidth, +[](Face* s, double v) { return Serve([&] { Model<HostOutline>(s).SetWidth(v); }); });
    return t;
}

Slots BitmapTable(char family) {
    Slots t = Base();
    // The nine LONG settings pass to the model in order.
    Put(t, family, HostOp::HostBitmap_Trace, +[](Face* s, LONG s1, LONG s2, LONG s3, LONG s4, LONG s5, LONG s6, LONG s7, LONG s8, LONG s9, V out) {
        return Serve([&] { Out(out, Kind::Trace, Model<HostBitmap>(s).Trace(s1, s2, s3, s4, s5, s6, s7, s8, s9), s->family); });
    });
    return t;
}

Slots TraceTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostTrace_Finish, +[](Face* s, V out) { return Serve([&] { Model<HostTrace>(s).Finish(); NoResult(out); }); });
    return t;
}

Slots CurveTable(char family) {
    Slots t = Base();
    Put(t, family, HostOp::HostCurve_CreateSubPath, +[](Face* s, double x, double y, V out) { return Serve([&] { Out(out, Kind::SubPath, Model<HostCurve>(s).CreateSubPath(x, y), s->family); }); });
    return t;
}

Slots SubPathTable(char family) {
    Slots t = Base();
    // The appended segment's object result is not modelled; NoResult leaves it null.
    Put(t, family, HostOp::HostSubPath_AppendLine, +[](Face* s, double x, double y, LONG type, V out) { return Serve([&] { Model<HostSubPath>(s).AppendLine(x, y, type); NoResult(out); }); });
    return t;
}

// The function tables of each kind's interface in family A and in family B.
struct Tables {
    // Indexed [family][kind], with family 0 for A. The vectors are never changed after
    // construction, so their data() pointers stay valid as function tables.
    Slots kinds[2][kKindCount];
    // Holds the data() pointer of every non-empty table, which lets Take tell a served object from
    // a foreign interface pointer.
    std::set<void**> served;
    Tables() {
        for (int f = 0; f < 2; ++f) {
            const char family = f == 0 ? 'A' : 'B';
            Slots* t = kinds[f];
            t[int(Kind::Application)] = ApplicationTable(family);
            t[int(Kind::Document)] = DocumentTable(family);
            t[int(Kind::Page)] = PageTable(family);
            t[int(Kind::Layers)] = LayersTable(family);
            t[int(Kind::Layer)] = LayerTable(family);
            t[int(Kind::Shapes)] = ShapesTable(family);
            t[int(Kind::ShapeRange)] = ShapeRangeTable(family);
            t[int(Kind::Shape)] = ShapeTable(family);
            t[int(Kind::ExportOptions)] = ExportOptionsTable(family);
            t[int(Kind::ExportFilter)] = ExportFilterTable(family);
            t[int(Kind::Color)] = ColorTable(family);
            t[int(Kind::Fill)] = FillTable(family);
            t[int(Kind::Outline)] = OutlineTable(family);
            t[int(Kind::Bitmap)] = BitmapTable(family);
            t[int(Kind::Trace)] = TraceTable(family);
            t[int(Kind::Curve)] = CurveTable(family);
            t[int(Kind::SubPath)] = SubPathTable(family);
            // Every filled table holds at least the seven Base slots. Only kinds left without a
            // table are skipped.
            for (int k = 0; k < kKindCount; ++k)
                if (!t[k].empty()) served.insert(t[k].data());
        }
    }
};

Tables& AllTables() {
    // Built on first use, from TableOf through Give or from IsServedTable through Take. A
    // function-local static is initialized once, even with concurrent callers.
    static Tables tables;
    return tables;
}

// Any family letter other than 'B' selects family A.
void** TableOf(Kind kind, char family) { return AllTables().kinds[family == 'B' ? 1 : 0][int(kind)].data(); }

bool IsServedTable(void** table) { return AllTables().served.count(table) != 0; }

// --- Class objects ----------------------------------------------------------

struct ClassObject {
    // First member, so a ClassObject pointer can serve as IClassFactory.
    void** table;
    // The class identifier text, parsed by DllGetClassObject and passed to the model on creation.
    std::string classId;
    // When true, CreateInstance makes an export-options object; otherwise it makes an application
    // object.
    bool exportOptions;
};

HRESULT STDMETHODCALLTYPE FactoryQueryInterface(ClassObject* self, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Class objects are not counted, so the pointer is returned without AddRef.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = self;
    return S_OK;
}
// The class objects are static: counting is not needed.
ULONG STDMETHODCALLTYPE FactoryAddRef(ClassObject*) { return 2; }
ULONG STDMETHODCALLTYPE FactoryRelease(ClassObject*) { return 1; }

// Builds the object as its family-A face, then asks it for iid. The family recorded therefore
// depends on the interface requested, not on the face made first.
HRESULT STDMETHODCALLTYPE FactoryCreateInstance(ClassObject* self, IUnknown* outer, REFIID iid,
                                                void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is not offered.
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* object = nullptr;
    // Host() runs inside Serve, so an unset VANTREL_STANDIN_DOC makes creation return E_FAIL.
    const HRESULT hr = Serve([&] {
        StandinHost& host = Host();
        object = self->exportOptions
                     ? Give(Kind::ExportOptions, host.CreateExportOptions(self->classId), 'A')
                     : Give(Kind::Application, host.CreateApplication(self->classId), 'A');
    });
    if (FAILED(hr)) return hr;
    // A null model result gives no object, reported as E_UNEXPECTED.
    if (!object) return E_UNEXPECTED;
    auto* face = reinterpret_cast<Face*>(object);
    // QueryInterface adds the caller's reference and Release drops the one Give made. On success
    // the object holds exactly one reference; on E_NOINTERFACE it is freed.
    const HRESULT query = QueryInterface(face, iid, out);
    Release(face);
    return query;
}

// Locks are accepted and ignored, since DllCanUnloadNow never allows unloading.
HRESULT STDMETHODCALLTYPE FactoryLockServer(ClassObject*, BOOL) { return S_OK; }

// IClassFactory slot order: the three IUnknown members, then CreateInstance and LockServer.
void* const kFactoryTable[] = {
    reinterpret_cast<void*>(&FactoryQueryInterface), reinterpret_cast<void*>(&FactoryAddRef),
    reinterpret_cast<void*>(&FactoryRelease), reinterpret_cast<void*>(&FactoryCreateInstance),
    reinterpret_cast<void*>(&FactoryLockServer),
};

// Every deliverable's application classes and export-options class.
std::vector<ClassObject>& ClassObjects() {
    // Built once and never changed afterwards, so the element addresses that DllGetClassObject
    // hands out stay valid.
    static std::vector<ClassObject> objects = [] {
        std::vector<ClassObject> list;
        // Skips an identifier already listed, so builds that share a class get one class object.
        // For a repeated identifier, the options flag of its first listing is kept.
        auto add = [&](const char* id, bool options) {
            for (const ClassObject& c : list)
                if (c.classId == id) return;
            list.push_back({const_cast<void**>(kFactoryTable), id, options});
        };
        for (const HostBuild& build : kHostBuilds) {
            add(build.appClassFirst, false);
            // The second application class is optional and is skipped when null.
            if (build.appClassSecond) add(build.appClassSecond, false);
            add(build.exportOptionsClass, true);
        }
        return list;
    }();
    return objects;
}

}  // namespace
}  // namespace vantrel::com

// Compares clsid with every listed class in turn, parsing each identifier text on every call.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    using namespace vantrel::com;
    if (!out) return E_POINTER;
    *out = nullptr;
    for (ClassObject& c : ClassObjects()) {
        if (IsEqualCLSID(clsid, ParseGuid(c.classId.c_str())))
            return FactoryQueryInterface(&c, iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// The stand-in's count of host objects still referenced (0 before the first
// creation), for the proof that the client releases what it is handed.
extern "C" LONG STDAPICALLTYPE StandinLiveObjects() {
    // Reads the shared model without creating it, so calling this never loads the document.
    return vantrel::com::gHost ? static_cast<LONG>(vantrel::com::gHost->LiveObjectCount()) : 0;
}

// The model lives as long as the process: every application object created
// in it must reach the same document, so the server is never unloaded.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }
