// Small owners for COM resources and the one HRESULT-to-exception boundary.
// Shared by the binding and the stand-in COM server.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>

#include "host/HostError.h"
#include "platform/win32/Text.h"

namespace vantrel::com {

inline void Check(HRESULT hr, const char* call) {
    if (FAILED(hr)) throw HostError(static_cast<int32_t>(hr), call);
}

// A counted reference to a COM interface. The only place that calls Release.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already owns.
    static ComPtr Adopt(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static ComPtr Share(T* p) {
        if (p) p->AddRef();
        return Adopt(p);
    }
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Address for an out-parameter; releases what was held first.
    T** Put() {
        Reset();
        return &p_;
    }
    T* Detach() { return std::exchange(p_, nullptr); }

    // QueryInterface for iid; throws HostError(hr, call) when refused.
    ComPtr<IUnknown> Query(REFIID iid, const char* call) const {
        ComPtr<IUnknown> r;
        if (!p_) throw HostError(static_cast<int32_t>(E_POINTER), call);
        Check(p_->QueryInterface(iid, reinterpret_cast<void**>(r.Put())), call);
        return r;
    }

private:
    T* p_ = nullptr;
};

// An owned BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const std::string& utf8);
    ~Bstr() { Reset(); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}

    void Reset() {
        if (BSTR b = std::exchange(b_, nullptr)) SysFreeString(b);
    }
    BSTR Get() const { return b_; }
    BSTR* Put() {
        Reset();
        return &b_;
    }
    BSTR Detach() { return std::exchange(b_, nullptr); }
    std::string Utf8() const { return ToUtf8(b_); }
    static std::string ToUtf8(BSTR b) { return b ? win32::FromWide(b, static_cast<size_t>(SysStringLen(b))) : std::string(); }

private:
    BSTR b_ = nullptr;
};

// An owned VARIANT, cleared on destruction.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    ~Variant() { VariantClear(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT& Get() { return v_; }
    VARIANT* Put() {
        VariantClear(&v_);
        return &v_;
    }

private:
    VARIANT v_;
};

// The object a VARIANT holds as VT_DISPATCH or VT_UNKNOWN (no reference
// added); null for any other content.
inline IUnknown* ObjectIn(const VARIANT& v) {
    if (v.vt == VT_DISPATCH) return v.pdispVal;
    if (v.vt == VT_UNKNOWN) return v.punkVal;
    return nullptr;
}

// An owned SAFEARRAY.
class SafeArray {
public:
    explicit SafeArray(SAFEARRAY* a = nullptr) : a_(a) {}
    ~SafeArray() {
        if (a_) SafeArrayDestroy(a_);
    }
    SafeArray(const SafeArray&) = delete;
    SafeArray& operator=(const SafeArray&) = delete;
    SAFEARRAY* Get() const { return a_; }
    SAFEARRAY** Address() { return &a_; }

private:
    SAFEARRAY* a_;
};

// "{XXXXXXXX-XXXX-...}" to a GUID; throws HostError(E_INVALIDARG) when the
// text is not one.
GUID ParseGuid(const char* text);

}  // namespace vantrel::com
