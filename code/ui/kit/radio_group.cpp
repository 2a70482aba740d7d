/*
 * Keeps one member of a group of widgets checked. A click reaches clicked(), which unchecks the
 * old member, checks the new one and then calls the handler; radio_group_select does the same from
 * code without the handler. The group doesn't own its members: it drops a destroyed one through
 * its destroyed signal, and radio_group_free detaches the rest before deleting the group.
 */
#include "kit/radio_group.h"

#include "kit/kit_ext.h"
#include "kit/kit_style.h"

using kit_detail::add_click;
using kit_detail::remove_clicks;

void radio_group::attach(QWidget* member) {
    add_click(member, this, [this, member] { clicked(member); });
    connections_.push_back(
        connect(member, &QObject::destroyed, this, [this](QObject* o) { forget(o); }));
}

void radio_group::detach(QWidget* member) {
    remove_clicks(member, this);
}

// The place becomes null instead of being erased, so other members keep their indices and
// radio_group_add can fill it later. The pointer is just compared, since the widget part is
// already destroyed when this signal arrives.
void radio_group::forget(QObject* member) {
    for (auto& m : members_) {
        if (m != member) continue;
        m = nullptr;
        --count_;
    }
    if (checked_ == member) checked_ = nullptr;
}

void radio_group::check(QWidget* member, bool on) {
    obj_set_checked(member, on);
    member->update();
    emit value_changed(member);
}

// Clicking the checked member unchecks and rechecks it, so value_changed fires twice. Listeners
// run before checked_ takes the new member; the handler runs after.
void radio_group::clicked(QWidget* member) {
    if (checked_) check(checked_, false);
    check(member, true);
    checked_ = member;
    if (handler_) handler_(this, member);
}

radio_group* radio_group_create(QWidget* const* objects, int n) {
    qRegisterMetaType<QWidget*>();  // value_changed can be queued and spied on
    auto* g = new radio_group();
    radio_group_add(g, objects, n);
    return g;
}

void radio_group_add(radio_group* group, QWidget* const* objects, int n) {
    if (!group) return;
    if (!objects || n <= 0) {
        for (QWidget* m : group->members_)
            if (m) group->detach(m);
        // Without this, a former member's destruction would still call forget(). The handler and
        // user data survive the emptying.
        for (auto& c : group->connections_)
            QObject::disconnect(c);
        group->connections_.clear();
        group->members_.clear();
        group->count_ = 0;
        group->checked_ = nullptr;
        return;
    }
    // The search moves forward across the whole batch: adding D and E to [A, null, C] gives [A, D,
    // C, E].
    size_t slot = 0;
    for (int i = 0; i < n; ++i) {
        QWidget* w = objects[i];
        if (!w) continue;
        while (slot < group->members_.size() && group->members_[slot])
            ++slot;
        if (slot < group->members_.size())
            group->members_[slot] = w;
        else
            group->members_.push_back(w);
        ++group->count_;
        group->attach(w);
    }
}

void radio_group_set_handler(radio_group* group, radio_group::handler fn) {
    if (group) group->handler_ = std::move(fn);
}

void radio_group_set_user_data(radio_group* group, void* data) {
    if (group) group->user_data_ = data;
}

void* radio_group_get_user_data(const radio_group* group) {
    return group ? group->user_data_ : nullptr;
}

void radio_group_select(radio_group* group, QWidget* member) {
    if (!group || member == group->checked_) return;
    if (group->checked_) group->check(group->checked_, false);
    group->checked_ = nullptr;
    if (!member) return;
    group->check(member, true);
    group->checked_ = member;
}

QWidget* radio_group_selected(const radio_group* group) {
    return group ? group->checked_ : nullptr;
}

const std::vector<QWidget*>& radio_group_members(const radio_group* group, int* count) {
    // Gives a null group an empty list that outlives the call.
    static const std::vector<QWidget*> none;
    if (count) *count = group ? group->count_ : 0;
    return group ? group->members_ : none;
}

void radio_group_free(radio_group* group) {
    if (!group) return;
    // The click callbacks capture the group, so they must go before it is deleted.
    radio_group_add(group, nullptr, 0);
    delete group;
}
