// Planted: a path that names a folder but no file.
#include "query/NoSuchHeader.h"
