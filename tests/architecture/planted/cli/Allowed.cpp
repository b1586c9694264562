// Allowed: the query from the command-line front; generated headers.
#include "query/QueryCard.h"
#include <lanxitong/BuildSettings.h>
