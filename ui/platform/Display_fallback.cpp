// displayFound where the window system is always there (Windows, macOS).
#include "ui/platform/Display.h"

namespace lanxitong {

bool displayFound() { return true; }

}  // namespace lanxitong
