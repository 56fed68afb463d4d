// A header without a folder: the neighbour in its own folder is found; one
// that is not beside it (pcx.h is in src/picture, not here) is refused.
#include "neighbour.h"
#include "pcx.h"
