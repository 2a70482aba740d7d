#pragma once
#include <QObject>
#include <QWidget>
#include <functional>
#include <vector>

// Checkable objects of which exactly one is checked once the user clicked one; a click on the
// checked member keeps it checked and calls the handler again.
class radio_group : public QObject {
    Q_OBJECT
  public:
    using handler = std::function<void(radio_group* group, QWidget* member)>;

  signals:
    // A member was checked or unchecked (also when a click re-checks the checked member).
    void value_changed(QWidget* member);

  private:
    friend radio_group* radio_group_create(QWidget* const* objects, int n);
    friend void radio_group_add(radio_group*, QWidget* const*, int);
    friend void radio_group_set_handler(radio_group*, handler);
    friend void radio_group_set_user_data(radio_group*, void*);
    friend void* radio_group_get_user_data(const radio_group*);
    friend void radio_group_select(radio_group*, QWidget*);
    friend QWidget* radio_group_selected(const radio_group*);
    friend const std::vector<QWidget*>& radio_group_members(const radio_group*, int*);
    friend void radio_group_free(radio_group*);

    radio_group() = default;
    void attach(QWidget* member);
    void detach(QWidget* member);
    void clicked(QWidget* member);
    void check(QWidget* member, bool on);
    void forget(QObject* member);

    std::vector<QWidget*> members_;  // a destroyed member becomes null
    std::vector<QMetaObject::Connection> connections_;
    int count_ = 0;
    QWidget* checked_ = nullptr;
    handler handler_;
    void* user_data_ = nullptr;
};

radio_group* radio_group_create(QWidget* const* objects, int n);
// Adds members, re-using empty places first; with no objects removes every member.
void radio_group_add(radio_group* group, QWidget* const* objects, int n);
void radio_group_set_handler(radio_group* group, radio_group::handler fn);
void radio_group_set_user_data(radio_group* group, void* data);
void* radio_group_get_user_data(const radio_group* group);
// Checks `member` (null: unchecks) without calling the handler; nothing if already checked.
void radio_group_select(radio_group* group, QWidget* member);
QWidget* radio_group_selected(const radio_group* group);
// The member array (may hold nulls) and, in *count, the number of members present.
const std::vector<QWidget*>& radio_group_members(const radio_group* group, int* count);
// Removes the click handling from the members that still exist and deletes the group.
void radio_group_free(radio_group* group);
