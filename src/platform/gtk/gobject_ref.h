// Owning references to GObject instances and GLib allocations.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace pennon::platform::gtk {

// One strong reference to a GObject; copies take another reference. Adopt a reference that a
// call returned ("transfer full") with `adopt`, take a new one on a borrowed pointer with `retain`.
template <typename T>
class GRef {
  public:
    GRef() = default;
    static GRef adopt(T* object) { return GRef(object); }
    static GRef retain(T* object) {
        if (object != nullptr) g_object_ref(object);
        return GRef(object);
    }

    GRef(const GRef& other) : object_(other.object_) {
        if (object_ != nullptr) g_object_ref(object_);
    }
    GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GRef& operator=(GRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GRef() {
        if (object_ != nullptr) g_object_unref(object_);
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    explicit GRef(T* object) : object_(object) {}
    T* object_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace pennon::platform::gtk
