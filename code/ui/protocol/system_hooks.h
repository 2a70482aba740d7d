#pragma once
// What the protocol engine hands to the system pages (network, device information, password,
// factory reset, copy). Those pages will live in system/, which the engine may not include, so
// their hooks are declared here. Until they are built the default logs what it receives, with
// the values of secret keys masked.
#include <span>
#include <string>

struct system_hooks {
    virtual ~system_hooks() = default;

    // A key of a query reply other than DEVNAME, FW_VER and FW_BUILD.
    virtual void network_apply(const char* key, const char* value);
    // A command reply without CMD (network settings stored by the data center).
    virtual void network_saved();
    // A command reply without CMD whose RESULT is not OK: the settings were refused, and
    // `result` is what the data center answered.
    virtual void network_save_failed(const char* result);
    virtual void network_wifi_list(std::span<const std::string> names);
    virtual void device_name_show(const char* name);
    virtual void firmware_show(const char* version);
    // The result of a password change; the screens tell the user and close the dialog.
    virtual void password_changed(bool ok);
    // The result of a lock or unlock command.
    virtual void lock_result(bool ok);
    // The data center reported a successful factory reset.
    virtual void factory_reset_done();
    // Every write has been acknowledged or given up (copy page's wait flag).
    virtual void copy_wait_clear();
};

// Installs the hooks (not owned); null restores the default.
void system_hooks_set(system_hooks* hooks);
system_hooks& system_hooks_get();
