// The application's forms: built in the order that start-up relies on, and
// owned until they are destroyed.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/platform/Forms.h"

namespace lanxitong {

class TFormOwner {
 public:
  TFormOwner() = default;
  ~TFormOwner() { DestroyAll(); }
  TFormOwner(const TFormOwner&) = delete;
  TFormOwner& operator=(const TFormOwner&) = delete;

  // Builds a T from `args` and keeps it. `ref` designates the form from the
  // moment its storage is allocated, so that its constructor (which applies
  // the declared layout) already finds it there. When the constructor fails,
  // the storage and everything the constructor built are released, `ref` is
  // null and the failure propagates.
  template <class T, class... Args>
  T& Create(T*& ref, Args&&... args);

  // The first form created and not yet destroyed, or null.
  TForm* First() const { return forms_.empty() ? nullptr : forms_.front().get(); }

  // Destroys the forms, the newest first.
  void DestroyAll() noexcept;

 private:
  std::vector<std::unique_ptr<TForm>> forms_;
};

template <class T, class... Args>
T& TFormOwner::Create(T*& ref, Args&&... args) {
  static_assert(std::is_base_of_v<TForm, T>, "forms derive from TForm");
  // Room for the new form first, so that keeping it cannot fail once built.
  forms_.reserve(forms_.size() + 1);
  std::unique_ptr<T> form;
  try {
    const TFormAllocationWatch watch(
        [](void* context, void* storage) noexcept {
          *static_cast<T**>(context) = static_cast<T*>(storage);
        },
        &ref);
    form.reset(new T(std::forward<Args>(args)...));
  } catch (...) {
    ref = nullptr;
    throw;
  }
  ref = form.get();  // the same address, now that the form is built
  forms_.push_back(std::move(form));
  return *ref;
}

}  // namespace lanxitong
