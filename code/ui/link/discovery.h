#pragma once
// Finding data centers: the discovery pass behind the device list, the start-up presence
// probe and the blocking wait of "-wdc". Everything here blocks the calling thread.
#include <ifaddrs.h>

#include <cstdint>
#include <vector>

constexpr int DEVICE_LIST_MAX = 256;
constexpr int DEVICE_NAME_MAX = 31;
constexpr int DISCOVERY_WAIT_MS = 200;
constexpr int DISCOVERY_REPLY_MAX = 256;

// One mixer that answered: its address (network order, the reply's source) and name.
struct device_entry {
    uint32_t address = 0;
    char name[DEVICE_NAME_MAX + 1] = {};
};

using device_list = std::vector<device_entry>;

// One discovery pass: empties `list`, sends the identity request to every target of
// discovery_targets, and collects the valid replies in arrival order. Returns the count.
int discovery_run(device_list& list);

// Where the identity request goes: the broadcast address of every IPv4 interface that is up
// (from its own netmask), then 127.0.0.1 for a data center on this host. Network order,
// without duplicates.
std::vector<uint32_t> discovery_targets(const ifaddrs* interfaces);

// Checks one reply datagram and appends it to `list` when it is a valid identity reply of our
// model from a source not listed yet (at most DEVICE_LIST_MAX entries). Returns whether it
// was appended.
bool discovery_accept(device_list& list, const uint8_t* datagram, int len, uint32_t source);

// "%u.%u.%u.%u" of a network-order address.
const char* device_address_text(uint32_t address);

// Start-up probe: true when a data center on 127.0.0.1 answers within three tries of 100 ms.
bool local_probe();

// "-wdc": blocks until a local data center has answered three probes; false only when the
// probe socket cannot be created or bound.
bool wait_for_data_center();

// The probe loop behind both: stops after `wanted` valid replies or `max_tries` unanswered
// tries (0: no limit), waiting `wait_ms` per try and pausing `pause_ms` after each answer.
// -1 when the socket cannot be created or bound, else the number of valid replies.
int probe_local(int wanted, int wait_ms, int max_tries, int pause_ms);
