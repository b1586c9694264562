// Planted: a project header in angle brackets still counts.
#include <query/QueryCard.h>
