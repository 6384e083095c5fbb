#pragma once
// Base of everything that lives in a scene (objects and components), and Ref<T>: a reference
// that reads as empty once its target is destroyed, so game code can hold on to objects that
// other code may destroy (traffic cars, ad panels) and test them like a pointer.
#include <memory>
#include <string>

namespace engine {

class Object {
 public:
  Object() : alive_(std::make_shared<Object*>(this)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { mark_destroyed(); }

  // False once destroyed (or scheduled for destruction and then removed).
  bool alive() const { return alive_ != nullptr; }
  std::weak_ptr<Object*> token() const { return alive_; }

 protected:
  // A new token for an object built again in the same memory (a pooled copy): references to
  // its last life stay empty.
  void revive() { alive_ = std::make_shared<Object*>(this); }
  void mark_destroyed() {
    if (alive_) *alive_ = nullptr;
    alive_.reset();
  }

 private:
  std::shared_ptr<Object*> alive_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  void reset(T* target = nullptr) {
    target_ = target;
    token_ = target ? static_cast<const Object*>(target)->token() : std::weak_ptr<Object*>{};
  }
  T* get() const {
    if (!target_) return nullptr;
    auto p = token_.lock();
    return (p && *p) ? target_ : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  // Reads as the plain pointer (null once the target is gone), so a reference passes where a
  // pointer is taken; a pointer kept from it is only as good as the frame it was read in.
  operator T*() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  Ref& operator=(T* target) {
    reset(target);
    return *this;
  }

 private:
  T* target_ = nullptr;
  std::weak_ptr<Object*> token_;
};

}  // namespace engine
