// The simulator as the surface meets it: a child process on free loopback ports, spoken to
// with the surface's own frame, transport and discovery code.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "link/discovery.h"
#include "link/frame.h"
#include "link/transport.h"
#include "platform/wake.h"
#include "protocol/messages.h"
#include "protocol/param_table.h"
#include "sim_process.h"

namespace {

using bytes = std::vector<uint8_t>;
using pairs = std::vector<std::pair<uint16_t, uint16_t>>;

// Sizes the buffer for the payload plus FRAME_OVERHEAD, lets frame_build fill it, then cuts it to
// the length frame_build reports, so no unused bytes go out with the frame.
bytes frame(uint8_t type, const bytes& payload) {
    bytes out(payload.size() + FRAME_OVERHEAD);
    out.resize(static_cast<size_t>(frame_build(out.data(), static_cast<int>(out.size()), type,
                                               payload.data(), static_cast<int>(payload.size()))));
    return out;
}

// Four bytes per pair, id before value and high byte first: {1956, 0x84B0} becomes 07 A4 84 B0.
// pairs_of reads the same layout back.
bytes pair_payload(const pairs& list) {
    bytes p;
    for (auto [id, v] : list)
        p.insert(p.end(), {uint8_t(id >> 8), uint8_t(id), uint8_t(v >> 8), uint8_t(v)});
    return p;
}

// Two bytes per id, high byte first: 4000 (0x0FA0) becomes 0F A0.
bytes id_payload(const std::vector<uint16_t>& ids) {
    bytes p;
    for (uint16_t id : ids)
        p.insert(p.end(), {uint8_t(id >> 8), uint8_t(id)});
    return p;
}

// The payload starts at byte 3 and f[1] is the index just past its end, so a frame with one pair
// has f[1] = 7 and the loop runs once, at k = 3. An incomplete pair at the end is ignored. Needs a
// frame that has passed frame_is_valid, as those from client::expect have.
pairs pairs_of(const bytes& f) {
    pairs out;
    for (size_t k = 3; k + 4 <= static_cast<size_t>(f[1]); k += 4)
        out.emplace_back(get_be16(&f[k]), get_be16(&f[k + 2]));
    return out;
}

// The payload as text, bounded by f[1] and not by a terminator. In the replies about mode names
// and scene titles the first character is the mode number, so those tests put "\x05" or "\x06"
// before the expected name.
std::string text_of(const bytes& f) {
    return std::string(f.begin() + 3, f.begin() + f[1]);
}

// A surface-side UDP socket on 127.0.0.1 talking to the simulator.
class client {
  public:
    // The port in the address stays 0, so bind picks a free one. Clients open together therefore
    // have different source ports, which is how one test can play several surfaces to a single
    // simulator.
    explicit client(int port) : port_(port) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~client() { close(fd_); }

    // One datagram per frame with no wait for a result. A frame that gets lost shows up later, as
    // a timeout in expect.
    void send(const bytes& f) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port_));
        sendto(fd_, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    // The next valid frame of `type` within `timeout_ms` (others are skipped).
    std::optional<bytes> expect(uint8_t type, int timeout_ms = 2000) {
        // The deadline is fixed before the loop, so skipped frames use up the time and do not
        // extend it. Skipped frames are gone for good: a test that waits for two types must ask
        // for them in the order they arrive.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (int k = 0; k < 1000; ++k) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
            uint8_t buf[2048];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // Byte 1 plus 2 is the whole frame's length, so anything after the frame in the
            // datagram is cut off and the result can be indexed as one frame.
            if (n > 0 && frame_is_valid(buf, static_cast<int>(n)) && buf[2] == type)
                return bytes(buf, buf + buf[1] + 2);
        }
        return std::nullopt;
    }

    // Takes the first frame of reply_type, including one already waiting in the socket from before
    // the request. Heartbeats are MSG_PARAM_READ frames, the same type as the answer to a read; a
    // test that turns them on has to allow for both.
    std::optional<bytes> ask(uint8_t type, const bytes& payload, uint8_t reply_type,
                             int timeout_ms = 2000) {
        send(frame(type, payload));
        return expect(reply_type, timeout_ms);
    }

    // Empty on a timeout and also when the reply lacks the id, so comparing the result with a
    // number fails in both cases.
    std::optional<uint16_t> read(uint16_t id) {
        auto r = ask(MSG_PARAM_READ, id_payload({id}), MSG_PARAM_READ);
        if (!r) return std::nullopt;
        for (auto [i, v] : pairs_of(*r))
            if (i == id) return v;
        return std::nullopt;
    }

  private:
    int fd_ = -1;
    int port_;
};

// The surface's link code is linked into this test program and keeps its settings in globals such
// as app and link_config. Resetting them before and after each test keeps one test's ports and
// peer from reaching the next.
class Simulator : public ::testing::Test {
  protected:
    void SetUp() override { core_state_reset(); }
    void TearDown() override { core_state_reset(); }
    void start(std::vector<std::string> args = {}, bool tcp = false,
               const std::vector<std::pair<std::string, std::string>>& env = {}) {
        // The defaults go in front of the test's own arguments, so a test can override them:
        // {"--heartbeat-ms", "50"} comes out as "--heartbeat-ms 0 -v --heartbeat-ms 50", and the
        // later value is the one that counts.
        args.insert(args.begin(), {"--heartbeat-ms", "0", "-v"});
        ASSERT_TRUE(sim.start(args, tcp, env)) << "qxr90-sim did not start from " QX_BINARY_DIR;
        // The port is known once the simulator has started, so this must follow sim.start.
        // Transport and discovery code called from a test then reaches this simulator and not a
        // default port.
        link_config.udp_port = static_cast<uint16_t>(sim.udp_port);
        link_config.probe_port = 0;
    }
    sim_process sim;
};

TEST_F(Simulator, IdentityReadWriteAndAcknowledge) {
    start();
    client c(sim.udp_port);

    auto id = c.ask(MSG_IDENTITY, {0x00}, MSG_IDENTITY);
    ASSERT_TRUE(id);
    device_list list;
    ASSERT_TRUE(discovery_accept(list, id->data(), static_cast<int>(id->size()), 1));
    EXPECT_STREQ(list[0].name, "QX-R90") << "an unnamed mixer is listed by the product name";

    // Mixes ordinary ids with the end marker and an id the table lacks. The reply keeps the order
    // of the request and leaves 4000 out, so 100 is found at index 1 and the marker at index 2.
    auto values =
        c.ask(MSG_PARAM_READ, id_payload({0, 100, PARAM_END_MARKER, 4000}), MSG_PARAM_READ);
    ASSERT_TRUE(values);
    pairs got = pairs_of(*values);
    ASSERT_EQ(got.size(), 3u) << "ids beyond the table are not answered";
    EXPECT_EQ(got[1].first, 100);
    EXPECT_EQ(got[2].first, PARAM_END_MARKER);

    // The acknowledgement names just the pairs that were taken, so 4000 is missing from it. 0x84B0
    // has its top bit set and two different bytes, which would show a sign or byte order mistake.
    auto ack = c.ask(MSG_PARAM_WRITE, pair_payload({{100, 7}, {4000, 1}, {1956, 0x84B0}}),
                     MSG_PARAM_WRITE);
    ASSERT_TRUE(ack);
    EXPECT_EQ(pairs_of(*ack), (pairs{{100, 7}, {1956, 0x84B0}}));
    EXPECT_EQ(c.read(100), 7);
    EXPECT_EQ(c.read(1956), 0x84B0);
}

TEST_F(Simulator, SurfaceTransportTalksToIt) {
    start();
    // Link type and port must be set before transport_open, and the peer before the first send.
    // The request then takes the path the surface itself uses, with no client object involved.
    app.link_type = LINK_UDP;
    transport_open();
    peer_address_set(htonl(INADDR_LOOPBACK));
    frame_send(IDENTITY_REQUEST_FRAME, sizeof IDENTITY_REQUEST_FRAME);
    auto q = ring_create(RECEIVE_QUEUE_SIZE, false);
    uint8_t f[FRAME_BUFFER_SIZE];
    int n = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (n == 0 && std::chrono::steady_clock::now() < deadline) {
        // Waits at most 20 ms for a wake, then looks for data whether or not one came, so a missed
        // wake costs one short pass and not the whole two seconds.
        pollfd p{wake_init(), POLLIN, 0};
        poll(&p, 1, 20);
        wake_drain();
        transport_receive(q.get());
        n = frame_extract(q.get(), f, sizeof f, false);
    }
    ASSERT_GT(n, 0);
    EXPECT_EQ(f[2], MSG_IDENTITY);
    EXPECT_EQ(get_be16(f + IDENTITY_CODE_AT), DEVICE_CODE);
    EXPECT_EQ(f[IDENTITY_SUBCODE_AT], DEVICE_SUBCODE);
}

// link_config stays the same between the two probes, so the different result comes from the
// process being gone and not from another port.
TEST_F(Simulator, LocalProbeFindsItAndMissesWithoutIt) {
    start();
    EXPECT_TRUE(local_probe());
    EXPECT_TRUE(wait_for_data_center());
    sim.stop();
    EXPECT_FALSE(local_probe());
}

TEST_F(Simulator, MetersMove) {
    start();
    client c(sim.udp_port);
    auto first = c.read(PARAM_VOLATILE_FIRST);
    ASSERT_TRUE(first);
    bool moved = false;
    // Up to 40 reads about 25 ms apart, ending at the first value that differs. A read that times
    // out counts as no movement and the loop goes on.
    for (int k = 0; k < 40 && !moved; ++k) {
        c.expect(MSG_IDENTITY, 25);  // nothing comes: a 25 ms pause between reads
        auto v = c.read(PARAM_VOLATILE_FIRST);
        moved = v && *v != *first;
    }
    EXPECT_TRUE(moved);
}

TEST_F(Simulator, ModesRecallWhatWasSaved) {
    start();
    client c(sim.udp_port);
    ASSERT_TRUE(c.ask(MSG_PARAM_WRITE, pair_payload({{100, 11}}), MSG_PARAM_WRITE));
    // Saves while 100 holds 11 and then overwrites it with 22, so the later read of 11 can come
    // only from the recall. Byte 3 is the first payload byte, in which the reply repeats the mode
    // number.
    auto saved = c.ask(MSG_MODE_SAVE, {2}, MSG_MODE_SAVE);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)[3], 2);
    ASSERT_TRUE(c.ask(MSG_PARAM_WRITE, pair_payload({{100, 22}}), MSG_PARAM_WRITE));
    auto recalled = c.ask(MSG_MODE_RECALL, {2}, MSG_MODE_RECALL);
    ASSERT_TRUE(recalled);
    EXPECT_EQ((*recalled)[3], 2);
    EXPECT_EQ(c.read(100), 11);
    EXPECT_EQ(c.read(PARAM_CURRENT_MODE), 2);

    // The payload is the mode number followed by the bare name, with neither length nor
    // terminator; the end of the frame ends the name.
    bytes rename = {5};
    for (char ch : std::string("Matinee"))
        rename.push_back(static_cast<uint8_t>(ch));
    ASSERT_TRUE(c.ask(MSG_MODE_NAME_WRITE, rename, MSG_MODE_NAME_WRITE));
    auto name = c.ask(MSG_MODE_NAME_READ, {5}, MSG_MODE_NAME_READ);
    ASSERT_TRUE(name);
    EXPECT_EQ(text_of(*name), std::string("\x05") + "Matinee");
    c.send(frame(MSG_MODE_RECALL, {17}));
    EXPECT_FALSE(c.expect(MSG_MODE_RECALL, 200)) << "mode 17 does not exist";
}

// A scene's title is its mode's name: an import's title write renames the mode, a rename
// changes the title an export reads.
TEST_F(Simulator, SceneTitleIsTheModeName) {
    start();
    client c(sim.udp_port);
    const auto text = [](uint8_t mode, const std::string& t) {
        bytes b = {mode};
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    ASSERT_TRUE(c.ask(MSG_SCENE_TITLE_WRITE, text(6, "Festival"), MSG_SCENE_TITLE_WRITE));
    auto name = c.ask(MSG_MODE_NAME_READ, {6}, MSG_MODE_NAME_READ);
    ASSERT_TRUE(name);
    EXPECT_EQ(text_of(*name), std::string("\x06") + "Festival");
    // Uses a different word from the title written above, so the title read below cannot pass on
    // the text left from the first half.
    ASSERT_TRUE(c.ask(MSG_MODE_NAME_WRITE, text(6, "Matinee"), MSG_MODE_NAME_WRITE));
    auto title = c.ask(MSG_SCENE_TITLE_READ, {6}, MSG_SCENE_TITLE_READ);
    ASSERT_TRUE(title);
    EXPECT_EQ(text_of(*title), std::string("\x06") + "Matinee");
}

TEST_F(Simulator, SceneValuesAreStoredAndReadBack) {
    start();
    client c(sim.udp_port);
    bytes chunk = {4, 3, 0x0A, 0x32};  // scene 4, 3 values from id 2610
    for (uint16_t v : {0x1111, 0x2222, 0x3333})
        chunk.insert(chunk.end(), {uint8_t(v >> 8), uint8_t(v)});
    auto ack = c.ask(MSG_SCENE_WRITE, chunk, MSG_SCENE_WRITE);
    ASSERT_TRUE(ack);
    EXPECT_EQ(bytes(ack->begin() + 3, ack->begin() + 7), bytes({4, 3, 0x0A, 0x32}));
    // Reads 12 values where 3 were written. The reply repeats the four header bytes, so value n
    // sits at byte 7 + 2n: the third at 11, and the tenth, id 2619, at 25.
    auto back = c.ask(MSG_SCENE_READ, {4, 12, 0x0A, 0x32}, MSG_SCENE_READ);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[4], 12);
    EXPECT_EQ(get_be16(&(*back)[7]), 0x1111);
    EXPECT_EQ(get_be16(&(*back)[11]), 0x3333);
    EXPECT_EQ(get_be16(&(*back)[7 + 2 * 9]), 0) << "ids beyond the table read as 0";
    EXPECT_TRUE(c.ask(MSG_SCENE_COMMIT, {4}, MSG_SCENE_COMMIT));
}

TEST_F(Simulator, LockNeedsThePasswordFromItsOption) {
    // The command line carries the name of an environment variable and the password travels in the
    // environment, so the arguments do not show it.
    start({"--password-env", "QX_SIM_TEST_SECRET"}, false, {{"QX_SIM_TEST_SECRET", "s3cr3t"}});
    client c(sim.udp_port);
    auto text = [](const std::string& t) { return bytes(t.begin(), t.end()); };
    auto refused = c.ask(MSG_KV_COMMAND, text("CMD=CHGLOCK\nPWD=wrong\nLOCK=ON"), MSG_KV_COMMAND);
    ASSERT_TRUE(refused);
    EXPECT_EQ(text_of(*refused), "CMD=CHGLOCK\nRESULT=FAIL");
    auto ok = c.ask(MSG_KV_COMMAND, text("CMD=CHGLOCK\nPWD=s3cr3t\nLOCK=ON"), MSG_KV_COMMAND);
    ASSERT_TRUE(ok);
    EXPECT_EQ(text_of(*ok), "CMD=CHGLOCK\nRESULT=OK");
    // The lock notice is expected after the OK reply. Were it sent first, the ask above would have
    // skipped and lost it.
    auto notice = c.expect(MSG_PARAM_NOTIFY);
    ASSERT_TRUE(notice);
    EXPECT_EQ(pairs_of(*notice), (pairs{{PARAM_LOCK_STATE, 1}}));
    // Stopping comes first so that the search covers the output up to the process's exit. With
    // "-v" the frames received are printed, among them the one that carried the password.
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(sim.output().find("s3cr3t"), std::string::npos) << "the password is never printed";
}

TEST_F(Simulator, FactoryResetRestoresTheDefaults) {
    start();
    client c(sim.udp_port);
    auto before = c.read(100);
    ASSERT_TRUE(before);
    // Moves the value off its default so that the reset has something to undo. The cast lets 65535
    // wrap to 0, which still differs.
    ASSERT_TRUE(
        c.ask(MSG_PARAM_WRITE, pair_payload({{100, uint16_t(*before + 1)}}), MSG_PARAM_WRITE));
    // Sent without waiting for a write acknowledgement: the outcome of a reset arrives as a
    // MSG_KV_COMMAND text.
    c.send(frame(MSG_PARAM_WRITE, pair_payload({{PARAM_FACTORY_RESET, FACTORY_RESET_CONFIRM}})));
    auto result = c.expect(MSG_KV_COMMAND);
    ASSERT_TRUE(result);
    EXPECT_EQ(text_of(*result), "CMD=RESET\nRESULT=OK");
    EXPECT_EQ(c.read(100), *before);
}

TEST_F(Simulator, PushesNotificationsAndHeartbeats) {
    start({"--heartbeat-ms", "50", "--push", "2196=3@300"});
    client c(sim.udp_port);
    ASSERT_TRUE(c.read(1));  // makes this socket the surface the simulator talks to
    auto hb = c.expect(MSG_PARAM_READ);
    ASSERT_TRUE(hb);
    EXPECT_EQ(pairs_of(*hb).at(0).first, PARAM_STATUS);
    auto pushed = c.expect(MSG_PARAM_NOTIFY);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pairs_of(*pushed), (pairs{{PARAM_CURRENT_MODE, 3}}));
    // The command takes id and value in turn, and both pairs must arrive together in one
    // notification, in the order given.
    sim.command("set 100 9 101 10");
    auto set = c.expect(MSG_PARAM_NOTIFY);
    ASSERT_TRUE(set);
    EXPECT_EQ(pairs_of(*set), (pairs{{100, 9}, {101, 10}}));
}

// Another surface's write reaches each surface as a notification, sent again with the id's
// value of the moment until echoed with it, a bounded number of times.
TEST_F(Simulator, TellsTheOtherSurfacesOfAWriteUntilEchoed) {
    start();
    client a(sim.udp_port), b(sim.udp_port), c(sim.udp_port), d(sim.udp_port);
    // The order of these first reads matters: the "clients" listing checked at the end has b, c, d
    // and a at indexes 0 to 3.
    for (client* k : {&b, &c, &d, &a})
        ASSERT_TRUE(k->read(1));  // each one a surface the simulator serves

    a.send(frame(MSG_PARAM_WRITE, pair_payload({{100, 7}, {101, 5}})));
    auto ack = a.expect(MSG_PARAM_WRITE);
    ASSERT_TRUE(ack);
    EXPECT_EQ(pairs_of(*ack), (pairs{{100, 7}, {101, 5}}));
    // b and d stay silent here and c echoes, which sets up the cases that follow: b is told again,
    // c is not, and d runs into the limit on attempts.
    for (client* k : {&b, &c, &d}) {
        auto told = k->expect(MSG_PARAM_NOTIFY);
        ASSERT_TRUE(told);
        EXPECT_EQ(pairs_of(*told), (pairs{{100, 7}, {101, 5}}));
        if (k == &c) c.send(*told);  // echoed: done
    }
    EXPECT_FALSE(a.expect(MSG_PARAM_NOTIFY, 300)) << "the writer has its acknowledgement";
    EXPECT_FALSE(c.expect(MSG_PARAM_NOTIFY, 300));
    auto again = b.expect(MSG_PARAM_NOTIFY);
    ASSERT_TRUE(again);
    EXPECT_EQ(pairs_of(*again), (pairs{{100, 7}, {101, 5}}));

    // A newer value replaces the old one in what is sent again; an echo of the old value
    // settles nothing.
    b.send(frame(MSG_PARAM_NOTIFY, pair_payload({{101, 5}})));
    // b's echo has just settled 101, so from this write on b is owed 100 alone. c settled both ids
    // earlier, so its new notice holds {100, 8} without 101.
    a.send(frame(MSG_PARAM_WRITE, pair_payload({{100, 8}})));
    ASSERT_TRUE(a.expect(MSG_PARAM_WRITE));
    auto told_c = c.expect(MSG_PARAM_NOTIFY);
    ASSERT_TRUE(told_c);
    EXPECT_EQ(pairs_of(*told_c), (pairs{{100, 8}}));
    c.send(*told_c);
    bool newer = false;  // resends already on their way carry the old value
    for (int k = 0; k < 12 && !newer; ++k) {
        auto told = b.expect(MSG_PARAM_NOTIFY);
        ASSERT_TRUE(told);
        newer = pairs_of(*told) == pairs{{100, 8}};
    }
    ASSERT_TRUE(newer);
    // Each pass answers with the outdated 7 and still gets 8 on the next one: an echo counts only
    // if it carries the id's present value. The echo of 8 after the loop is what ends the notices
    // to b.
    for (int k = 0; k < 3; ++k) {
        auto told = b.expect(MSG_PARAM_NOTIFY);
        ASSERT_TRUE(told);
        EXPECT_EQ(pairs_of(*told), (pairs{{100, 8}}));
        b.send(frame(MSG_PARAM_NOTIFY, pair_payload({{100, 7}})));
    }
    b.send(frame(MSG_PARAM_NOTIFY, pair_payload({{100, 8}})));
    // d never echoes: its notices end after a bounded number of attempts.
    int to_d = 0;
    // Counts what has piled up for d and what still comes, until 400 ms pass in silence. That gap
    // has to stay longer than the pause between two resends, or the count would end early.
    while (d.expect(MSG_PARAM_NOTIFY, 400))
        ASSERT_LT(++to_d, 30);
    EXPECT_FALSE(b.expect(MSG_PARAM_NOTIFY, 200));

    sim.command("clients");
    std::vector<std::string> lines;
    // Ends at "clients end", or at an empty line if nothing more comes within two seconds. Other
    // output, such as the frames printed by "-v", lacks the "client " prefix and is passed over.
    for (std::string l; (l = sim.read_line(2000)) != "clients end" && !l.empty();)
        if (l.rfind("client ", 0) == 0) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[3].find("writes 2 "), std::string::npos) << lines[3];  // a, heard last
    EXPECT_NE(lines[0].find("pending 0"), std::string::npos) << lines[0];  // b
    EXPECT_NE(lines[1].find("resent 0 given_up 0 pending 0"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("given_up 2 pending 0"), std::string::npos) << lines[2];  // d
    EXPECT_LE(to_d, 2 * 10);
}

// An effect program one surface loads reaches the others with what it loaded.
TEST_F(Simulator, AProgramLoadedByOneSurfaceIsToldWholeToTheOthers) {
    start();
    client a(sim.udp_port), b(sim.udp_port);
    ASSERT_TRUE(b.read(1));
    const std::optional<uint16_t> loaded = a.read(PARAM_EFFECT_PROGRAM_FIRST);
    ASSERT_TRUE(loaded);
    // Picks a program that is not loaded already, so the write is a real change: 2 leads to 3, and
    // anything else leads to 2.
    const uint16_t program = *loaded == 2 ? 3 : 2;
    a.send(frame(MSG_PARAM_WRITE, pair_payload({{PARAM_EFFECT_PROGRAM_FIRST, program}})));
    auto told = b.expect(MSG_PARAM_NOTIFY);
    ASSERT_TRUE(told);
    pairs expected = {{PARAM_EFFECT_PROGRAM_FIRST, program}};
    // The values that came with the program are read back through a, so the test needs no copy of
    // the simulator's programs. The acknowledgement of a's write is still queued, and read skips
    // it as another type.
    for (int sub : {FX_TYPE, FX_PARAM1, FX_PARAM2}) {
        const uint16_t id = param_id(BLOCK_EFFECT, 0, sub);
        const std::optional<uint16_t> v = a.read(id);
        ASSERT_TRUE(v);
        expected.emplace_back(id, *v);
    }
    pairs got = pairs_of(*told);
    // Both lists are sorted because the order of the pairs inside the notification is not part of
    // what is tested.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// A surface that has gone quiet is no longer served; the one heard from last always is.
TEST_F(Simulator, StopsServingASurfaceThatWentQuiet) {
    start({"--heartbeat-ms", "50", "--client-idle-ms", "300"});
    client a(sim.udp_port), b(sim.udp_port);
    ASSERT_TRUE(a.read(1));
    ASSERT_TRUE(b.read(1));
    ASSERT_TRUE(a.expect(MSG_PARAM_READ));
    // More than twice the 300 ms idle limit, with both clients silent. b spoke after a, so b is
    // the one that must be kept.
    usleep(700 * 1000);
    // Heartbeats come every 50 ms and a 60 ms gap ends the loop, which empties a's socket. If a
    // were still served, the loop would stop at 40 passes and the check below would receive
    // another heartbeat and fail.
    for (int k = 0; k < 40 && a.expect(MSG_PARAM_READ, 60); ++k) {
    }  // the heartbeats sent before it was dropped
    EXPECT_FALSE(a.expect(MSG_PARAM_READ, 300));
    EXPECT_TRUE(b.expect(MSG_PARAM_READ, 300)) << "quiet too, but heard from last";
    ASSERT_TRUE(a.read(1));
    EXPECT_TRUE(a.expect(MSG_PARAM_READ, 300)) << "served again once it talks";
}

// One row of the fault table: the options that cause the fault and what a client should then see.
struct fault_case {
    const char* name;
    std::vector<std::string> args;
    // Compared only when the identity request is answered, so its value has no effect in the two
    // rows that expect no answers.
    bool identity_ours;
    bool write_acknowledged;
    // Whether requests get a reply at all. Kept apart from write_acknowledged because with
    // "--no-ack" identity and reads are still answered.
    bool answers;
};

// Test names in listings show the row name instead of the bytes.
void PrintTo(const fault_case& c, std::ostream* os) {
    *os << c.name;
}

class SimulatorFault : public Simulator, public ::testing::WithParamInterface<fault_case> {};

TEST_P(SimulatorFault, MisbehavesOnRequest) {
    const auto& f = GetParam();
    start(f.args);
    client c(sim.udp_port);
    // Answers on the loopback take a few milliseconds; half a second tells silence apart.
    auto id = c.ask(MSG_IDENTITY, {0x00}, MSG_IDENTITY, 500);
    ASSERT_EQ(id.has_value(), f.answers);
    if (id) {
        device_list list;
        EXPECT_EQ(discovery_accept(list, id->data(), static_cast<int>(id->size()), 1),
                  f.identity_ours);
    }
    auto ack = c.ask(MSG_PARAM_WRITE, pair_payload({{300, 5}}), MSG_PARAM_WRITE, 500);
    EXPECT_EQ(ack.has_value(), f.write_acknowledged);
    // Reading back shows that a missing acknowledgement does not mean a missing write. The rows
    // without answers are left out, since their reads would time out too.
    if (f.answers) {
        EXPECT_EQ(c.read(300), 5) << "the write is applied all the same";
    }
}

// The row name becomes part of the test's name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatorFault,
    ::testing::Values(
        fault_case{"well_behaved", {}, true, true, true},
        fault_case{"foreign_identity", {"--foreign-identity"}, false, true, true},
        fault_case{"never_acknowledges", {"--no-ack"}, true, false, true},
        fault_case{"drops_everything", {"--drop", "1", "--seed", "7"}, true, false, false},
        fault_case{"silent_from_the_start", {"--silent-after", "0"}, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Simulator, DropsAboutTheRequestedFraction) {
    start({"--drop", "0.5", "--seed", "42"});
    client c(sim.udp_port);
    int answered = 0;
    // One request at a time with 100 ms to answer, so a run takes four seconds at the very most.
    // The bounds are wide, yet they catch an ignored option (40 answers) and a total loss (none).
    for (int k = 0; k < 40; ++k) {
        c.send(frame(MSG_PARAM_READ, id_payload({uint16_t(100 + k)})));
        if (c.expect(MSG_PARAM_READ, 100)) ++answered;
    }
    EXPECT_GT(answered, 5) << "seeded: the same count on every run";
    EXPECT_LT(answered, 35);
}

TEST_F(Simulator, TcpCarriesTheSameMessages) {
    start({}, true);
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(sim.tcp_port));
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Two frames go out in a single write, so the simulator has to find the boundary between them
    // itself; a TCP stream does not keep messages apart as datagrams do.
    bytes both = frame(MSG_IDENTITY, {0});
    bytes read = frame(MSG_PARAM_READ, id_payload({100}));
    both.insert(both.end(), read.begin(), read.end());
    ASSERT_EQ(write(s, both.data(), both.size()), static_cast<ssize_t>(both.size()));
    auto q = ring_create(RECEIVE_QUEUE_SIZE, false);
    std::vector<uint8_t> types;
    uint8_t f[FRAME_BUFFER_SIZE];
    for (int k = 0; k < 50 && types.size() < 2; ++k) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        uint8_t buf[512];
        // The leading :: is needed because the local variable read hides the system call.
        ssize_t n = ::read(s, buf, sizeof buf);
        if (n <= 0) break;
        ring_write(q.get(), buf, static_cast<int32_t>(n));
        // One read may bring both frames or part of one. The inner loop takes out the complete
        // frames, and a partial one stays in the ring until more bytes arrive.
        for (int m; (m = frame_extract(q.get(), f, sizeof f, false)) > 0;)
            types.push_back(f[2]);
    }
    close(s);
    EXPECT_EQ(types, (std::vector<uint8_t>{MSG_IDENTITY, MSG_PARAM_READ}));
}

// Listing packets of the media module, reassembled from the type-113 data frames.
struct listing {
    // 2 marks an empty folder and 0 the file being played, as the media test below checks.
    uint8_t kind;
    // Passed to query_item to ask for the entry after this one.
    uint16_t item;
    // Bit 0x01 is set for a file and clear for a folder, 0x40 marks the last entry and 0x80 a name
    // in UTF-16.
    uint8_t flags;
    // Handed back through enter_folder to open the folder or play the file.
    uint32_t id;
    // Raw bytes as sent; a UTF-16 name has the low byte of each character first.
    bytes name;
};

std::optional<listing> next_listing(client& c) {
    bytes stream;
    for (int k = 0; k < 64; ++k) {
        auto f = c.expect(MSG_MEDIA, 1000);
        if (!f) return std::nullopt;
        if (f->size() != 17 || (*f)[3] != 0x82) continue;  // status frames pass by
        stream.insert(stream.end(), f->begin() + 5, f->begin() + 5 + (*f)[4]);
        // Bytes 1 and 2 hold the count of what follows them, checksum included, so they must have
        // arrived before the total is known. "Intro.mp3" gives 12 + 9 + 1 = 22 bytes with a count
        // of 19, spread over at least three frames, since one has room for 10.
        if (stream.size() < 3 || stream.size() < size_t(get_be16(&stream[1]) + 3)) continue;
        size_t total = get_be16(&stream[1]) + 3;
        // The last byte is the sum of the ones before it, modulo 256. A mismatch ends the search
        // with no result, where a status frame is merely passed over.
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < total; ++i)
            sum = uint8_t(sum + stream[i]);
        if (stream[0] != 0xAA || stream[total - 1] != sum) return std::nullopt;
        return listing{stream[3], get_be16(&stream[4]), stream[6],
                       uint32_t(get_be16(&stream[8])) << 16 | get_be16(&stream[10]),
                       bytes(stream.begin() + 12, stream.begin() + long(total) - 1)};
    }
    return std::nullopt;
}

// The upper half of the id goes first, each half with its low byte in front: 0x11223344 gives 22
// 11 D1 44 33 D2 and then the action. 0x02 enters a folder; the media test uses 0x01 to play a
// file.
bytes enter_folder(uint32_t e, uint8_t action = 0x02) {
    return {uint8_t(e >> 16),
            uint8_t(e >> 24),
            0xD1,
            uint8_t(e),
            uint8_t(e >> 8),
            0xD2,
            action,
            0x00,
            0xD0};
}

// The number goes out low byte first, though a listing carries it high byte first: item 4 gives 04
// 00 D1 08 00 D0.
bytes query_item(uint16_t n) {
    return {uint8_t(n), uint8_t(n >> 8), 0xD1, 0x08, 0x00, 0xD0};
}

bytes ascii(const char* s) {
    return bytes(s, s + std::char_traits<char>::length(s));
}

TEST_F(Simulator, MediaModuleListsItsDiskOneEntryAtATime) {
    start({"--media-ms", "0"});
    client c(sim.udp_port);
    c.send(frame(MSG_MEDIA_CMD, enter_folder(0)));
    auto first = next_listing(c);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, ascii("Intro.mp3"));
    EXPECT_EQ(first->flags & 0x41, 0x01) << "a file, not the last entry";
    c.send(frame(MSG_MEDIA_CMD, query_item(first->item)));
    auto second = next_listing(c);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, ascii("Music"));
    EXPECT_EQ(second->flags & 0x41, 0x00) << "a folder, not the last entry";
    c.send(frame(MSG_MEDIA_CMD, query_item(4)));
    auto third = next_listing(c);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->name, ascii("Nothing here"));
    EXPECT_EQ(third->flags & 0x41, 0x40) << "a folder, the last entry";

    c.send(frame(MSG_MEDIA_CMD, enter_folder(second->id)));
    auto pop = next_listing(c);
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->name, ascii("Pop"));
    c.send(frame(MSG_MEDIA_CMD, query_item(2)));
    auto utf16 = next_listing(c);
    ASSERT_TRUE(utf16);
    EXPECT_EQ(utf16->flags & 0x80, 0x80);
    EXPECT_EQ(utf16->name, bytes({0xC9, 0, 'c', 0, 'l', 0, 'a', 0, 't', 0, 's', 0}));
    c.send(frame(MSG_MEDIA_CMD, enter_folder(pop->id)));
    auto song = next_listing(c);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->name, ascii("Pop 01.mp3"));

    c.send(frame(MSG_MEDIA_CMD, enter_folder(third->id)));
    auto empty = next_listing(c);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->kind, 2) << "an empty folder";

    c.send(frame(MSG_MEDIA_CMD, enter_folder(song->id, 0x01)));
    auto playing = next_listing(c);
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->kind, 0);
    EXPECT_EQ(playing->name, ascii("Pop 01.mp3"));

    c.send(frame(MSG_MEDIA_CMD, {0x00, 0x00, 0xC8}));  // recorder
    // The play answered with a status frame too: the recorder's is the next status frame.
    auto status = c.expect(MSG_MEDIA);
    // A value below 0x80 in byte 3 means a status frame, as opposed to 0x82 for listing data, and
    // the byte after it is the active mode. Up to four further frames are taken while that mode is
    // not yet 5.
    for (int k = 0; k < 4 && status && (*status)[3] < 0x80 && (*status)[3 + 1] != 5; ++k)
        status = c.expect(MSG_MEDIA);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->size(), 17u);
    EXPECT_EQ((*status)[3 + 1], 5) << "the recorder is the active mode";
}

// Discovery broadcasts on every adapter: only inside the private namespace of tools/test.sh.
TEST_F(Simulator, DiscoveryListsIt) {
    const char* netns = std::getenv("QX_NETNS");
    ifaddrs* ifs = nullptr;
    bool loopback_only = getifaddrs(&ifs) == 0 &&
                         discovery_targets(ifs) == std::vector<uint32_t>{htonl(INADDR_LOOPBACK)};
    if (ifs) freeifaddrs(ifs);
    // The variable alone is not enough: the adapters must also show loopback as the sole target.
    // The check comes before start, so a skipped run launches no simulator and sends nothing.
    if (!netns || std::string(netns) != "1" || !loopback_only)
        GTEST_SKIP() << "discovery broadcasts: runs only with QX_NETNS=1 inside unshare -n";
    start({"--name", "Studio B"});
    device_list list;
    ::testing::internal::CaptureStdout();
    discovery_run(list);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].name, "Studio B");
    EXPECT_STREQ(device_address_text(list[0].address), "127.0.0.1");
}

TEST_F(Simulator, StopsCleanlyOnInterrupt) {
    start();
    // An exit code of 0 together with the closing line shows that the simulator handled the
    // signal; a process killed by SIGINT would not get to print it.
    EXPECT_EQ(sim.stop(SIGINT), 0);
    EXPECT_NE(sim.output().find("qxr90-sim: stopped"), std::string::npos);
}

}  // namespace
