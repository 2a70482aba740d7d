#include "history/undo.h"

#include <array>
#include <deque>
#include <string>

#include "core/clock.h"
#include "core/hook_slot.h"
#include "protocol/param_table.h"

namespace {

struct entry {
    uint16_t id;
    uint16_t before;  // the value before the action's first write of the id
    uint16_t after;   // the value its last write left
};

struct mode_change {
    int mode = 0;
    std::shared_ptr<const scene_content> before;
    std::shared_ptr<const scene_content> after;
};

struct action {
    std::string what;
    std::vector<entry> entries;  // in the order first written
    mode_change mode;            // a stored mode replaced (mode 0: none)
    bool empty() const { return entries.empty() && mode.mode == 0; }
};

struct history_state {
    std::deque<action> done;    // oldest first
    std::deque<action> undone;  // the newest undo last
    int depth = 0;
    action open;  // the explicit action being recorded
    // The gesture being recorded is done.back() while gesture_open holds.
    bool gesture_open = false;
    int gesture_origin = 0;
    uint32_t gesture_last_ms = 0;
    // Where each id sits in the action being recorded: pos[id] is valid while stamp[id] == gen.
    std::array<uint32_t, PARAM_COUNT> stamp{};
    std::array<uint16_t, PARAM_COUNT> pos{};
    uint32_t gen = 1;
    int gesture_key = -1;   // the key of an open undo_gesture_scope, else -1
    bool applying = false;  // an undo or redo is writing: what a page does in answer is not new
};

history_state& hs() {
    static history_state s;
    return s;
}

hook_slot<undo_hooks> hooks;
hook_slot<undo_mode_ops> mode_ops;

void changed() {
    hooks.get().history_changed();
}

void record(action& a, uint16_t id, uint16_t before, uint16_t after) {
    history_state& s = hs();
    if (s.stamp[id] == s.gen) {
        a.entries[s.pos[id]].after = after;
        return;
    }
    s.stamp[id] = s.gen;
    s.pos[id] = static_cast<uint16_t>(a.entries.size());
    a.entries.push_back({id, before, after});
}

void push_done(action&& a) {
    history_state& s = hs();
    s.undone.clear();
    s.done.push_back(std::move(a));
    while (s.done.size() > static_cast<size_t>(UNDO_ACTIONS_MAX))
        s.done.pop_front();
}

void gesture_end() {
    history_state& s = hs();
    if (!s.gesture_open) return;
    s.gesture_open = false;
    ++s.gen;
    // A gesture that came back to where it started took nothing away.
    action& a = s.done.back();
    bool moved = false;
    for (const entry& e : a.entries)
        moved = moved || e.before != e.after;
    if (!moved) {
        s.done.pop_back();
        changed();
    }
}

struct observer final : param_write_observer {
    void surface_write(uint16_t id, uint16_t before, uint16_t after, int origin) override {
        history_state& s = hs();
        if (id >= PARAM_COUNT || s.applying) return;
        if (s.depth > 0) {
            record(s.open, id, before, after);
            return;
        }
        // A store outside a write is the surface's own housekeeping unless an action holds it.
        if (origin < 0) return;
        if (s.gesture_key >= 0) origin = s.gesture_key;
        const uint32_t now = tick_ms();
        const bool joins = s.gesture_open && origin == s.gesture_origin &&
                           now - s.gesture_last_ms <= UNDO_GESTURE_MS;
        if (!joins) {
            gesture_end();
            push_done(action{});
            s.gesture_open = true;
            s.gesture_origin = origin;
            ++s.gen;
        }
        s.gesture_last_ms = now;
        record(s.done.back(), id, before, after);
        if (!joins) changed();
    }
};

observer the_observer;

// Writes one side of an action back: `from` is the value each id must still hold, `to` the
// one written. The write goes through the table's store, so it is sent and acknowledged like
// any other, and is not recorded again (no surface write is under way).
undo_result apply(const action& a, bool backwards) {
    undo_result r;
    r.outcome = undo_outcome::done;
    bool groups = false;
    const size_t n = a.entries.size();
    for (size_t k = 0; k < n; ++k) {
        const entry& e = a.entries[backwards ? n - 1 - k : k];
        const uint16_t from = backwards ? e.after : e.before;
        const uint16_t to = backwards ? e.before : e.after;
        if (from == to) continue;
        if (param_get(e.id) != from) {
            r.skipped.push_back(e.id);
            continue;
        }
        param_store(e.id, to);
        param_notify(e.id);
        ++r.written;
        groups = groups || (e.id >= PARAM_LINK_GROUP_FIRST &&
                            e.id < PARAM_LINK_GROUP_FIRST + LINK_GROUP_SLOTS);
    }
    if (groups) link_groups_rebuild();
    return r;
}

undo_result step(std::deque<action>& from, std::deque<action>& to, bool backwards) {
    history_state& s = hs();
    undo_result r;
    if (s.depth > 0) {
        r.outcome = undo_outcome::busy;
        return r;
    }
    gesture_end();
    if (surface_locked()) {
        r.outcome = from.empty() ? undo_outcome::nothing : undo_outcome::locked;
        return r;
    }
    if (from.empty()) return r;
    // A stored mode goes back through a transfer; while one runs, the action waits.
    const mode_change& m = from.back().mode;
    if (m.mode != 0 && !mode_ops.get().mode_replace(m.mode, backwards ? m.after : m.before,
                                                    backwards ? m.before : m.after, !backwards)) {
        r.outcome = undo_outcome::busy;
        return r;
    }
    action a = std::move(from.back());
    from.pop_back();
    s.applying = true;
    r = apply(a, backwards);
    s.applying = false;
    r.what = a.what;
    r.first_id = a.entries.empty() ? 0 : a.entries.front().id;
    r.mode = a.mode.mode;
    // An action the mixer has overtaken entirely has nothing left to take back or repeat.
    if (r.written > 0 || r.mode != 0) to.push_back(std::move(a));
    changed();
    return r;
}

const char* next_what(const std::deque<action>& side) {
    return side.empty() ? "" : side.back().what.c_str();
}

}  // namespace

void undo_action_begin(const char* what) {
    history_state& s = hs();
    if (s.depth++ > 0) return;
    gesture_end();
    s.open = action{};
    s.open.what = what ? what : "";
    ++s.gen;
}

void undo_action_end() {
    history_state& s = hs();
    if (s.depth == 0 || --s.depth > 0) return;
    ++s.gen;
    action a = std::move(s.open);
    s.open = action{};
    std::erase_if(a.entries, [](const entry& e) { return e.before == e.after; });
    if (a.empty()) return;
    push_done(std::move(a));
    changed();
}

bool undo_action_open() {
    return hs().depth > 0;
}

void undo_reset() {
    history_state& s = hs();
    s.done.clear();
    s.undone.clear();
    s.depth = 0;
    s.open = action{};
    s.gesture_open = false;
    s.gesture_origin = 0;
    s.gesture_last_ms = 0;
    s.gesture_key = -1;
    ++s.gen;
    hooks.set(nullptr);
    mode_ops.set(nullptr);
    undo_install();
}

undo_gesture_scope::undo_gesture_scope(uint16_t key) : outer_(hs().gesture_key < 0) {
    if (outer_) hs().gesture_key = key;
}

undo_gesture_scope::~undo_gesture_scope() {
    if (outer_) hs().gesture_key = -1;
}

void undo_install() {
    param_write_observer_set(&the_observer);
}

int undo_count() {
    return static_cast<int>(hs().done.size());
}
int redo_count() {
    return static_cast<int>(hs().undone.size());
}
const char* undo_next_what() {
    return next_what(hs().done);
}
const char* redo_next_what() {
    return next_what(hs().undone);
}

undo_result undo_last() {
    history_state& s = hs();
    return step(s.done, s.undone, true);
}

undo_result redo_last() {
    history_state& s = hs();
    return step(s.undone, s.done, false);
}

void undo_hooks_set(undo_hooks* h) {
    hooks.set(h);
}

void undo_mode_ops_set(undo_mode_ops* ops) {
    mode_ops.set(ops);
}

void undo_record_mode(int mode, const scene_content& before, const scene_content& after) {
    undo_action_scope scope("导入");
    mode_change& m = hs().open.mode;
    m.mode = mode;
    m.before = std::make_shared<const scene_content>(before);
    m.after = std::make_shared<const scene_content>(after);
}
