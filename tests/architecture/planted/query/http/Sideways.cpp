// Planted: one query piece includes another.
#include <string>

#include "query/charset/Decode.h"
