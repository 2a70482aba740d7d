#pragma once
// The system pages as the engine and the program see them: the engine's system_hooks served
// by the network, system and copy pages and the password dialog, and one reset for tests.
#include "protocol/system_hooks.h"

class system_page_hooks final : public system_hooks {
  public:
    void network_apply(const char* key, const char* value) override;
    void network_saved() override;
    void network_save_failed(const char* result) override;
    void network_wifi_list(std::span<const std::string> names) override;
    void device_name_show(const char* name) override;
    void firmware_show(const char* version) override;
    void password_changed(bool ok) override;
    void lock_result(bool ok) override;
    void factory_reset_done() override;
    void copy_wait_clear() override;
};

// Forgets the dialogs, the reset overlay, the lock flag and the copy flag.
void system_pages_reset();
