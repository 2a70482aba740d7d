/*
 * Checks how identity replies turn into a list of devices, from one datagram in memory up to a
 * full discovery pass over sockets. Replies built by identity_reply go straight into
 * discovery_accept, or a responder thread sends them to discovery_run. The roster tests drive
 * pass_begun, seen and pass_ended in that order, while the thread tests replace the network pass
 * with a callable they control. Target selection runs on a hand-linked interface list. The
 * DiscoveryRun tests set the shared link_config and read what their responder thread recorded only
 * after joining it.
 */
#include "link/discovery.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "net_helpers.h"
#include "protocol/messages.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes identity_reply(uint16_t code, uint8_t subcode, const std::string& name, bool terminate,
                     uint8_t type = MSG_IDENTITY) {
    // The device code goes in high byte first, so 0xE002 becomes E0 02, followed by the sub-code
    // and a zero byte. The name starts right after these five bytes.
    bytes p = {0x00, uint8_t(code >> 8), uint8_t(code), subcode, 0x00};
    p.insert(p.end(), name.begin(), name.end());
    // Without this zero the name runs straight up to the CRC, so the parser has to find its end
    // from the frame length.
    if (terminate) p.push_back(0);
    return net::frame(type, p);
}

// ---- accepting replies ----

struct reply_case {
    const char* name;
    bytes datagram;
    // True when discovery_accept must return true and add one entry. When false the list must stay
    // empty and listed_name is not looked at.
    bool listed;
    const char* listed_name;
};

// Test names in listings show the row name instead of the bytes.
void PrintTo(const reply_case& c, std::ostream* os) {
    *os << c.name;
}

class DiscoveryAccept : public ::testing::TestWithParam<reply_case> {};

TEST_P(DiscoveryAccept, ValidatesAndNamesTheReply) {
    const auto& c = GetParam();
    device_list list;
    EXPECT_EQ(discovery_accept(list, c.datagram.data(), static_cast<int>(c.datagram.size()),
                               net::loopback(9)),
              c.listed);
    // An assertion that ends the test here, because list[0] below may be read only when an entry
    // exists.
    ASSERT_EQ(list.size(), c.listed ? 1u : 0u);
    if (c.listed) {
        EXPECT_STREQ(list[0].name, c.listed_name);
        EXPECT_EQ(list[0].address, net::loopback(9));
    }
}

// Flips one bit of the last CRC byte and leaves length, type and payload intact, so the checksum
// is the sole reason to reject the result.
bytes with_bad_crc(bytes f) {
    f.back() ^= 0x01;
    return f;
}

// 42 characters long. The first 31 end exactly after "balcony", which is the text the cut row
// expects.
const std::string LONG_NAME = "Front-of-house console, balcony, left side";

// The rejected rows start from a good reply and spoil one property: sub-code, device code, type,
// CRC, payload length or datagram length. In the truncated row LEN 0x0C promises 14 bytes in
// total, but 9 are present. The two "unnamed" rows differ only in the closing zero: with it the
// product name is listed, without it the text is kept as sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoveryAccept,
    ::testing::Values(
        reply_case{"named_mixer", identity_reply(0xE002, 0x30, "Stage Left", true), true,
                   "Stage Left"},
        reply_case{"unnamed_is_listed_as_the_product",
                   identity_reply(0xE002, 0x30, "unnamed", true), true, "QX-R90"},
        reply_case{"unnamed_running_into_the_crc_stays",
                   identity_reply(0xE002, 0x30, "unnamed", false), true, "unnamed"},
        reply_case{"name_filling_the_datagram_is_cut_to_31",
                   identity_reply(0xE002, 0x30, LONG_NAME, false), true,
                   "Front-of-house console, balcony"},
        reply_case{"empty_name", identity_reply(0xE002, 0x30, "", false), true, ""},
        reply_case{"sub_code_0x31", identity_reply(0xE002, 0x31, "Other", true), false, ""},
        reply_case{"foreign_device_code", identity_reply(0xE003, 0x30, "Other", true), false, ""},
        reply_case{"not_an_identity_reply", identity_reply(0xE002, 0x30, "x", true, MSG_PARAM_READ),
                   false, ""},
        reply_case{"wrong_crc", with_bad_crc(identity_reply(0xE002, 0x30, "x", true)), false, ""},
        reply_case{"too_short_for_the_codes", net::frame(MSG_IDENTITY, {0x00, 0xE0}), false, ""},
        reply_case{"truncated_datagram",
                   bytes({0x80, 0x0C, 0x00, 0x00, 0xE0, 0x02, 0x30, 0x00, 'a'}), false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The source address identifies a device, not its name: the same bytes from a second address make
// a second entry, while a repeat from the first address returns false and adds nothing.
TEST(DiscoveryList, SameSourceIsListedOnce) {
    device_list list;
    bytes r = identity_reply(0xE002, 0x30, "A", true);
    EXPECT_TRUE(discovery_accept(list, r.data(), static_cast<int>(r.size()), net::loopback(1)));
    EXPECT_FALSE(discovery_accept(list, r.data(), static_cast<int>(r.size()), net::loopback(1)));
    EXPECT_TRUE(discovery_accept(list, r.data(), static_cast<int>(r.size()), net::loopback(2)));
    EXPECT_EQ(list.size(), 2u);
}

TEST(DiscoveryList, HoldsAtMost256Entries) {
    device_list list;
    bytes r = identity_reply(0xE002, 0x30, "A", true);
    for (uint32_t k = 0; k < 300; ++k)
        discovery_accept(list, r.data(), static_cast<int>(r.size()), htonl(0x0A000000u + k));
    EXPECT_EQ(list.size(), static_cast<size_t>(DEVICE_LIST_MAX));
}

TEST(DiscoveryList, AddressText) {
    // Addresses are held in network byte order, hence the htonl around the readable value.
    EXPECT_STREQ(device_address_text(htonl(0xC0000205)), "192.0.2.5");
    EXPECT_STREQ(device_address_text(0), "0.0.0.0");
}

// ---- what the list keeps across passes ----

device_entry named(uint32_t address, const char* name) {
    device_entry e;
    e.address = address;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    return e;
}

// Joins the names in list order with single spaces, so one string comparison checks membership,
// order and renames together.
std::string shown(const device_list& list) {
    std::string out;
    for (const auto& e : list)
        out += std::string(out.empty() ? "" : " ") + e.name;
    return out;
}

TEST(DeviceRoster, KeepsAMixerThatAnsweredWithinTheLastThreePasses) {
    struct pass {
        std::vector<device_entry> answers;
        const char* shown_after;
    };
    // An entry goes at the end of its third silent pass in a row, and an answer restarts that
    // count. B answers in pass 2, misses 3 and 4, answers in 5, then misses 6, 7 and 8 and is gone
    // after pass 8. A returning device joins at the end, while a rename keeps its place.
    const std::vector<pass> passes = {
        {{named(1, "A"), named(2, "B")}, "A B"},
        {{named(2, "B")}, "A B"},  // A missed one pass
        {{}, "A B"},               // a pass lost whole
        {{named(3, "C")}, "B C"},  // A missed three passes: gone
        {{named(2, "B")}, "B C"},
        {{named(1, "A2"), named(3, "C")}, "B C A2"},  // back, at the end, new name
        {{named(3, "C3")}, "B C3 A2"},                // renamed in place
        {{}, "C3 A2"},                                // B missed three passes
        {{}, "C3"},
    };
    device_roster roster;
    int n = 0;
    for (const pass& p : passes) {
        ++n;
        // The pass has to be opened before its answers and closed after them, because the list may
        // shrink when pass_ended runs, even with no answers at all.
        roster.pass_begun();
        for (const auto& e : p.answers)
            roster.seen(e);
        roster.pass_ended();
        EXPECT_EQ(shown(roster.devices()), p.shown_after) << "after pass " << n;
    }
}

// The return values tell a caller when to redraw: seen is true for a new or renamed entry, and
// pass_ended is true only when the pass removed something.
TEST(DeviceRoster, ReportsWhenTheShownListChanges) {
    device_roster roster;
    roster.pass_begun();
    EXPECT_TRUE(roster.seen(named(1, "A")));
    EXPECT_FALSE(roster.seen(named(1, "A"))) << "the same again";
    EXPECT_TRUE(roster.seen(named(1, "A2"))) << "renamed";
    EXPECT_FALSE(roster.pass_ended());
    // With three kept passes this loop covers two silent ones, after which the entry must still be
    // there. The next silent pass removes it.
    for (int k = 0; k < DISCOVERY_KEEP_PASSES - 1; ++k) {
        roster.pass_begun();
        EXPECT_FALSE(roster.pass_ended());
    }
    roster.pass_begun();
    EXPECT_TRUE(roster.pass_ended());
    EXPECT_TRUE(roster.devices().empty());
}

// ---- the discovery thread ----

// A pass that reports one mixer, then waits for the test before reporting a second.
struct gated_pass {
    // Guards open and runs, which the test thread and the pass thread share.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int runs = 0;
    int operator()(device_list& list, const discovery_reply_fn& on_reply,
                   const std::atomic<bool>*) {
        // The first device is reported before the gate is reached, so the test can receive it
        // while the pass is still held.
        list = {named(1, "first")};
        on_reply(list[0]);
        std::unique_lock<std::mutex> lock(m);
        ++runs;
        // The predicate also covers a release that came before the wait. Since open stays true, a
        // second run passes straight through. The five-second limit keeps a failed test from
        // hanging.
        cv.wait_for(lock, std::chrono::seconds(5), [this] { return open; });
        list.push_back(named(2, "second"));
        on_reply(list[1]);
        return 2;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

// Takes from `t` until `done` or about two seconds.
template <class Done>
bool take_until(discovery_thread& t, device_list& got, bool& ended, Done done) {
    // At most 400 rounds of 5 ms, about two seconds. The condition is tested again after each take
    // so that success does not cost another sleep.
    for (int k = 0; k < 400 && !done(); ++k) {
        // take has to be called first in this expression, or short-circuiting would skip it once
        // ended is true. The result is accumulated because take reports the end of a pass once and
        // returns false afterwards.
        ended = t.take(got) || ended;
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST(DiscoveryThread, HandsRepliesOverAsTheyArriveWhileThePassRuns) {
    // Declared before the thread object so that it is destroyed after it. The pass uses the gate
    // by reference.
    gated_pass gate;
    // Wrapped in a lambda because the gate holds a mutex and cannot be copied into the thread
    // object.
    discovery_thread t([&gate](device_list& l, const discovery_reply_fn& f,
                               const std::atomic<bool>* s) { return gate(l, f, s); });
    EXPECT_FALSE(t.running());
    ASSERT_TRUE(t.start());
    EXPECT_TRUE(t.running());
    device_list got;
    bool ended = false;
    ASSERT_TRUE(take_until(t, got, ended, [&] { return !got.empty(); }));
    EXPECT_EQ(shown(got), "first");
    EXPECT_FALSE(ended) << "the pass still runs";
    EXPECT_FALSE(t.start()) << "one pass at a time";

    gate.release();
    ASSERT_TRUE(take_until(t, got, ended, [&] { return ended; }));
    EXPECT_EQ(shown(got), "first second");
    EXPECT_FALSE(t.running());
    // Once the end has been reported, a further take returns false and leaves the cleared list
    // empty, so a finished pass is not delivered twice.
    got.clear();
    EXPECT_FALSE(t.take(got));
    EXPECT_TRUE(got.empty());

    ASSERT_TRUE(t.start()) << "a new pass after the end";
    ended = false;
    ASSERT_TRUE(take_until(t, got, ended, [&] { return ended; }));
    EXPECT_EQ(gate.runs, 2);
}

TEST(DiscoveryThread, EndingTheOwnerStopsARunningPass) {
    // Lives outside the inner block, since the pass writes it while the thread object is being
    // destroyed.
    std::atomic<bool> stopped{false};
    {
        discovery_thread t(
            [&](device_list&, const discovery_reply_fn&, const std::atomic<bool>* stop) {
                // Gives up after about five seconds. In that case stopped would be false and the
                // test would fail instead of hanging.
                for (int k = 0; k < 1000 && !stop->load(); ++k)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                stopped = stop->load();
                return 0;
            });
        ASSERT_TRUE(t.start());
    }
    EXPECT_TRUE(stopped) << "the pass saw the stop and was joined";
}

// ---- where the request goes ----

struct fake_interface {
    const char* name;
    // Zero as broadcast means the adapter has none, which interface_list turns into a null
    // pointer.
    uint32_t address, broadcast;  // host order
    unsigned flags;
    sa_family_t family = AF_INET;
};

// Links crafted entries into a getifaddrs-style list.
class interface_list {
  public:
    explicit interface_list(const std::vector<fake_interface>& list) : items_(list.size()) {
        // Two slots per interface, own address and broadcast, sized once up front. The list
        // entries point into this vector, so growing it later would leave them dangling.
        addrs_.resize(list.size() * 2);
        for (size_t k = 0; k < list.size(); ++k) {
            auto& a = addrs_[2 * k];
            auto& b = addrs_[2 * k + 1];
            a.sin_family = list[k].family;
            a.sin_addr.s_addr = htonl(list[k].address);
            b.sin_family = AF_INET;
            b.sin_addr.s_addr = htonl(list[k].broadcast);
            items_[k].ifa_name = const_cast<char*>(list[k].name);
            items_[k].ifa_flags = list[k].flags;
            items_[k].ifa_addr = reinterpret_cast<sockaddr*>(&a);
            items_[k].ifa_broadaddr = list[k].broadcast ? reinterpret_cast<sockaddr*>(&b) : nullptr;
            // The last entry ends the chain with null, as a getifaddrs list does.
            items_[k].ifa_next = k + 1 < list.size() ? &items_[k + 1] : nullptr;
        }
    }
    const ifaddrs* head() const { return items_.empty() ? nullptr : &items_[0]; }

  private:
    std::vector<ifaddrs> items_;
    std::vector<sockaddr_in> addrs_;
};

TEST(DiscoveryTargets, EachUpAdapterAtItsOwnBroadcastThenTheLocalHost) {
    const unsigned UP = IFF_UP | IFF_BROADCAST;
    interface_list ifs({
        {"lo", 0x7F000001, 0, IFF_UP | IFF_LOOPBACK},
        {"eth0", 0x0A010203, 0x0A01FFFF, UP},             // a /16: not x.y.z.255
        {"wlan0", 0xC0A80105, 0xC0A801FF, UP},            // a /24
        {"eth1", 0xAC100001, 0xAC1000FF, IFF_BROADCAST},  // down
        {"vmnet8", 0xC0A83801, 0xC0A838FF, UP},           // hypervisor adapter
        {"eth2", 0x0A010204, 0x0A01FFFF, UP},             // same network as eth0
        {"eth3", 0, 0x0AFFFFFF, UP},                      // no address yet
        {"eth4", 0x0A020304, 0x0A02FFFF, UP, AF_INET6},
    });
    std::vector<uint32_t> want = {htonl(0x0A01FFFF), htonl(0xC0A801FF), htonl(0x7F000001)};
    EXPECT_EQ(discovery_targets(ifs.head()), want);
    EXPECT_EQ(discovery_targets(nullptr), std::vector<uint32_t>{htonl(0x7F000001)});
}

// ---- a real pass, only inside a private network namespace ----

class DiscoveryRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping returns from SetUp before the reset, and the test body does not run. TearDown
        // still does.
        if (!net::in_private_namespace())
            GTEST_SKIP() << "discovery broadcasts: runs only with QX_NETNS=1 inside unshare -n";
        core_state_reset();
    }
    void TearDown() override { core_state_reset(); }
};

TEST_F(DiscoveryRun, ListsValidRepliesOnceInArrivalOrder) {
    int dc = net::udp_socket(1);  // a free port: other tests may run beside this one
    link_config.udp_port = net::local_port(dc);
    int second = net::udp_socket(2);
    int third = net::udp_socket(3);
    ASSERT_GE(dc, 0);
    bytes request;
    // The sockets are already bound, so a request sent before this thread gets going waits in the
    // socket's queue.
    std::thread responder([&] {
        if (!net::readable(dc, 2000)) return;
        uint8_t buf[64];
        sockaddr_in from{};
        socklen_t n = sizeof from;
        ssize_t got = recvfrom(dc, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n);
        // A failed receive returns -1. Treating it as zero gives an empty request, which fails the
        // comparison below instead of forming an invalid range.
        request.assign(buf, buf + (got > 0 ? got : 0));
        uint32_t to = from.sin_addr.s_addr;
        uint16_t port = ntohs(from.sin_port);
        net::send_to(dc, identity_reply(0xE002, 0x30, "unnamed", true), to, port);
        net::send_to(dc, identity_reply(0xE002, 0x30, "unnamed", true), to, port);  // again
        net::send_to(second, identity_reply(0xE002, 0x31, "Other", true), to, port);
        net::send_to(third, identity_reply(0xE002, 0x30, "FOH", true), to, port);
    });
    device_list list;
    ::testing::internal::CaptureStdout();
    int n = discovery_run(list);
    std::string out = ::testing::internal::GetCapturedStdout();
    responder.join();
    // A private namespace leaves the local host as the only target, hence a single line of output.
    EXPECT_EQ(out, "discover 127.0.0.1\n");
    EXPECT_EQ(request, bytes(std::begin(IDENTITY_REQUEST_FRAME), std::end(IDENTITY_REQUEST_FRAME)));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[0].address, net::loopback(1));
    EXPECT_STREQ(list[0].name, "QX-R90");
    EXPECT_EQ(list[1].address, net::loopback(3));
    EXPECT_STREQ(list[1].name, "FOH");
    for (int fd : {dc, second, third})
        close(fd);
}

// The request goes out several times within a pass: a mixer whose first requests or answers
// were lost is still found.
TEST_F(DiscoveryRun, AsksAgainWithinThePassSoALateAnswerIsListed) {
    int dc = net::udp_socket(1);
    ASSERT_GE(dc, 0);
    link_config.udp_port = net::local_port(dc);
    int requests = 0;
    // Stops after ten datagrams or 700 ms of silence. Counting goes on past the answered request,
    // so one request too many would also fail the test.
    std::thread responder([&] {
        uint8_t buf[64];
        // Answers only the last request of the pass, as if the others were lost.
        for (int k = 0; k < 10 && net::readable(dc, 700); ++k) {
            sockaddr_in from{};
            socklen_t n = sizeof from;
            ssize_t got = recvfrom(dc, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (got != sizeof IDENTITY_REQUEST_FRAME) continue;
            if (++requests == DISCOVERY_REQUESTS)
                net::send_to(dc, identity_reply(0xE002, 0x30, "Late", true), from.sin_addr.s_addr,
                             ntohs(from.sin_port));
        }
    });
    device_list list;
    ::testing::internal::CaptureStdout();
    const int n = discovery_run(list);
    ::testing::internal::GetCapturedStdout();
    responder.join();
    EXPECT_EQ(requests, DISCOVERY_REQUESTS);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(list[0].name, "Late");
    close(dc);
}

TEST_F(DiscoveryRun, NothingAnsweringLeavesTheListEmpty) {
    // Starts with one stale entry to prove that a pass clears the list it is given, even when
    // nothing replies.
    device_list list = {device_entry{}};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(discovery_run(list), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(list.empty());
}

TEST_F(DiscoveryRun, LocalProbeSendsFromItsFixedPort) {
    // Binds the fixed port only to learn whether it is free, then closes it so that local_probe
    // can bind it itself.
    int held = net::udp_socket(1, LOCAL_PROBE_PORT);
    if (held < 0) GTEST_SKIP() << "port 1080 is in use by another program";
    close(held);
    int dc = net::udp_socket(1);
    ASSERT_GE(dc, 0);
    link_config.udp_port = net::local_port(dc);
    uint16_t probe_from = 0;
    std::thread responder([&] {
        if (!net::readable(dc, 2000)) return;
        uint8_t buf[64];
        sockaddr_in from{};
        socklen_t n = sizeof from;
        recvfrom(dc, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n);
        probe_from = ntohs(from.sin_port);
        net::send_to(dc, bytes(std::begin(PRESENCE_ANSWER_FRAME), std::end(PRESENCE_ANSWER_FRAME)),
                     from.sin_addr.s_addr, probe_from);
    });
    EXPECT_TRUE(local_probe());
    responder.join();
    EXPECT_EQ(probe_from, LOCAL_PROBE_PORT);
    close(dc);
}

}  // namespace
