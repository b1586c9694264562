// Planted: the bottom layer reaches up to the query.
#include "query/QueryCard.h"
