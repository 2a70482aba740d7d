/*
 * Writes one stored mode as text lines between begin and end markers, leaving the state unchanged.
 */
#include "sim_modes.h"

#include "protocol/messages.h"

bool sim_mode_dump(const sim_state& s, int mode, std::FILE* out) {
    // Modes count from 1, so mode 1 reads modes[0]; 0 would wrap to a huge index.
    if (mode < 1 || mode > MODE_COUNT) return false;
    const sim_mode& m = s.modes[static_cast<size_t>(mode - 1)];
    std::fprintf(out, "mode %d begin\n", mode);
    std::fprintf(out, "title=%s\n", m.name.c_str());
    for (size_t k = 0; k < m.strip_names.size(); ++k)
        if (!m.strip_names[k].empty())
            std::fprintf(out, "name %zu=%s\n", k, m.strip_names[k].c_str());
    for (int id = 0; id < PARAM_COUNT; ++id)
        std::fprintf(out, "%d=%u\n", id, m.values[static_cast<size_t>(id)]);
    std::fprintf(out, "mode %d end\n", mode);
    // Without this the end line could sit in the stdio buffer while a reader waits.
    std::fflush(out);
    return true;
}
