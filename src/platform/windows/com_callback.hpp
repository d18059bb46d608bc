// The COM objects the program hands to WebView2: a handler (one Invoke each)
// calling a C++ function, made with one reference, which the caller hands
// over with Attach or releases after registering it; and a COM pointer.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

namespace cq::platform::win {

// Whether T declares its own IID (`iid` with `iid_owner` naming T, as
// CQ_WV2_IID in webview2_interfaces.hpp writes them), rather than inheriting
// its base's.
template <class T, class = void>
inline constexpr bool has_own_iid = false;
template <class T>
inline constexpr bool has_own_iid<T, std::void_t<typename T::iid_owner>> = std::is_same_v<typename T::iid_owner, T>;

// The IUnknown part of an object the program hands to the runtime: answers
// for IUnknown and `Interface`, reference counted, made with one reference.
template <class Derived, class Interface>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        static_assert(has_own_iid<Interface>, "the interface answered for declares no IID of its own");
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Interface::iid)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

template <class Interface, class... Args>
class ComCallback final : public ComObject<ComCallback<Interface, Args...>, Interface> {
public:
    explicit ComCallback(std::function<HRESULT(Args...)> call) : call_(std::move(call)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return call_ ? call_(args...) : S_OK; }

private:
    std::function<HRESULT(Args...)> call_;
};

// A COM pointer that releases what it holds.
template <class T>
class ComRef {
public:
    ComRef() = default;
    explicit ComRef(T* taken) : p_(taken) {}  // takes over one reference
    ComRef(const ComRef& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    ComRef& operator=(ComRef other) {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComRef() {
        if (p_) p_->Release();
    }
    // Holds `p` with a reference of its own.
    static ComRef share(T* p) {
        if (p) p->AddRef();
        return ComRef(p);
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** out() {
        *this = ComRef();
        return &p_;
    }
    template <class U>
    ComRef<U> query() const {
        static_assert(has_own_iid<U>, "this interface declares no IID of its own: it would be asked for its base's");
        ComRef<U> result;
        if (p_) p_->QueryInterface(U::iid, reinterpret_cast<void**>(result.out()));
        return result;
    }

private:
    T* p_ = nullptr;
};

}  // namespace cq::platform::win
