#pragma once
// Weak handles to scene objects. A Ref reads as null once its object has been destroyed, so components can
// hold references to other objects across frames without caring who frees what.
#include <memory>
#include <type_traits>

namespace zen {

// Shared between an object and every Ref to it; the engine clears `alive` when the object is destroyed.
struct Anchor {
    bool alive = true;
};

// Base of everything a Ref can point at (GameObject, Transform, Component).
class Object {
public:
    Object() : anchor_(std::make_shared<Anchor>()) {}
    explicit Object(std::shared_ptr<Anchor> shared) : anchor_(std::move(shared)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    const std::shared_ptr<Anchor>& anchor() const { return anchor_; }
    bool alive() const { return anchor_->alive; }

private:
    std::shared_ptr<Anchor> anchor_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {  // NOLINT: implicit on purpose, `Ref<T> r = obj;` reads naturally
        if (object) {
            anchor_ = static_cast<const Object*>(object)->anchor();
            ptr_ = object;
        }
    }
    Ref(T& object) : Ref(&object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : anchor_(other.anchor_), ptr_(other.ptr_) {}

    T* get() const { return anchor_ && anchor_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        anchor_.reset();
        ptr_ = nullptr;
    }

    template <class U>
    bool operator==(const Ref<U>& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    template <class U> friend class Ref;
    std::shared_ptr<Anchor> anchor_;
    T* ptr_ = nullptr;
};

}  // namespace zen
