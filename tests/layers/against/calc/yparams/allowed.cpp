// Within the layers: its own module and the ones below.
#include "calc/yparams/yparams_model.h"
#include "catalogue/transistor.h"
#include "core/report.h"
