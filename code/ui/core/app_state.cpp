/*
 * Defines the single shared state object, starting from its member defaults.
 */
#include "core/app_state.h"

app_state app;
