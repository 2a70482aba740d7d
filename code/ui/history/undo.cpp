#include "history/undo.h"

namespace {
int depth = 0;
}  // namespace

void undo_action_begin(const char*) { ++depth; }

void undo_action_end() {
    if (depth > 0) --depth;
}

bool undo_action_open() { return depth > 0; }

void undo_reset() { depth = 0; }
