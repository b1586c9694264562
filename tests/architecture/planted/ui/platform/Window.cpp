// Planted: the platform knows nothing of the window.
#include "ui/Unit1.h"
#include "ui_Unit1.h"
