#pragma once
// Finding data centers: the discovery pass behind the device list, the thread that runs it
// away from the user-interface thread, the list of devices kept across passes, the start-up
// presence probe and the blocking wait of "-wdc". The functions block the calling thread.
#include <ifaddrs.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

constexpr int DEVICE_LIST_MAX = 256;
constexpr int DEVICE_NAME_MAX = 31;
constexpr int DISCOVERY_WAIT_MS = 200;
constexpr int DISCOVERY_REPLY_MAX = 256;
// A pass sends the identity request several times, so that one lost request or reply does
// not hide a mixer; the last request has the rest of the pass to be answered.
constexpr int DISCOVERY_REQUESTS = 3;
constexpr int DISCOVERY_REQUEST_SPACING_MS = 300;
constexpr int DISCOVERY_PASS_MS = 1000;
// A mixer stays listed until it has failed to answer this many passes in a row.
constexpr int DISCOVERY_KEEP_PASSES = 3;

// One mixer that answered: its address (network order, the reply's source) and name.
struct device_entry {
    uint32_t address = 0;
    char name[DEVICE_NAME_MAX + 1] = {};
};

using device_list = std::vector<device_entry>;

// Called for each mixer as its first valid reply of the pass arrives.
using discovery_reply_fn = std::function<void(const device_entry&)>;

// One discovery pass of DISCOVERY_PASS_MS: empties `list`, sends the identity request to
// every target of discovery_targets DISCOVERY_REQUESTS times, DISCOVERY_REQUEST_SPACING_MS
// apart, and collects the valid replies in arrival order, each also given to `on_reply`.
// A set `stop` ends the pass early. Returns the count.
int discovery_run(device_list& list, const discovery_reply_fn& on_reply = {},
                  const std::atomic<bool>* stop = nullptr);

// Runs discovery passes on a thread of its own, which it joins, so that the thread that owns
// it never waits for the network. The owner starts a pass and takes what has arrived; the
// replies are handed over through a queue under a mutex.
class discovery_thread {
  public:
    using pass_fn =
        std::function<int(device_list&, const discovery_reply_fn&, const std::atomic<bool>* stop)>;
    explicit discovery_thread(pass_fn pass = {});  // empty: discovery_run
    ~discovery_thread();                           // ends a running pass and joins
    discovery_thread(const discovery_thread&) = delete;
    discovery_thread& operator=(const discovery_thread&) = delete;

    // Starts a pass; false while one runs (or the thread cannot be started).
    bool start();
    // True from start until take has reported the end of the pass.
    bool running() const { return running_; }
    // Moves the mixers that answered since the last call into `arrived`; true when the pass
    // has ended and everything it found has been taken.
    bool take(device_list& arrived);

  private:
    pass_fn pass_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    std::mutex mutex_;  // guards the two below
    device_list arrived_;
    bool ended_ = false;
};

// The mixers the device list shows: each that answered within the last
// DISCOVERY_KEEP_PASSES passes, in the order they first answered, under the name of their
// latest reply; so one pass lost on a bad network does not empty the list.
class device_roster {
  public:
    void pass_begun();
    // A reply of the current pass; true when the shown list changed (new mixer or name).
    bool seen(const device_entry& entry);
    // Forgets the mixers that answered none of the last passes; true when any went.
    bool pass_ended();
    device_list devices() const;

  private:
    struct kept {
        device_entry entry;
        unsigned last_pass;
    };
    std::vector<kept> kept_;
    unsigned pass_ = 0;
};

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
