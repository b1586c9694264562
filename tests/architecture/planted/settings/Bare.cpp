// Planted: an include by bare file name.
#include "IniText.h"
