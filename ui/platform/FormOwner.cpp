#include "ui/platform/FormOwner.h"

namespace lanxitong {

void TFormOwner::DestroyAll() noexcept {
  while (!forms_.empty()) {
    // Out of the list first: a form being destroyed is no longer the first.
    std::unique_ptr<TForm> newest = std::move(forms_.back());
    forms_.pop_back();
    newest.reset();
  }
}

}  // namespace lanxitong
