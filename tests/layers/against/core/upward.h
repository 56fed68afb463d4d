// Runs upward: core stands below app.
#pragma once

#include "app/program.h"
