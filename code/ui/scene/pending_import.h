#pragma once
// The pending-import slot: the one text a file worker thread hands to the user-interface
// thread. The worker fills its copy completely, then publishes it with one atomic exchange;
// the user-interface thread takes it with another. Nothing else is shared.
#include <memory>
#include <string>

// Worker side: replaces (and frees) any text still waiting.
void pending_import_publish(std::string text);
// User-interface side: the waiting text, or null; the slot is empty afterwards.
std::unique_ptr<std::string> pending_import_take();
// Empties the slot (the Import button, tests).
void pending_import_clear();
