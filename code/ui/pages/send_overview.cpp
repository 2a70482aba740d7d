#include "pages/send_overview.h"

// Filled in with the overview itself; until then the hosts can already name the destination.
void send_overview_set_destination(int, int) {}
