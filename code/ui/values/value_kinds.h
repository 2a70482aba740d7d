#pragma once
// The value kinds are named next to the parameter table; this header keeps the name the
// pages and tests include.
#include "protocol/param_kinds.h"
