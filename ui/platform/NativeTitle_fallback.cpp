// Where Qt talks to no X server of ours (Windows, macOS, or a build without
// libxcb), the title stays as Qt sets it.
#include "ui/platform/NativeTitle.h"

namespace lanxitong {

void showEmptyNativeTitle(QWidget*) {}

}  // namespace lanxitong
