/*
 * Runs the link transport against real loopback sockets and a pseudo-terminal, with the test
 * playing the data center at the far end. The fixtures share global state (app, link_config and
 * the transport), so it is reset before and after each test, and the link type and its address or
 * device are set before transport_open. Outgoing bytes enter through frame_send and are read at
 * the far end; incoming bytes come out of the receive queue after transport_receive. That same
 * call also moves a TCP connection through its states, so the TCP tests must keep stepping it even
 * when no data is expected.
 */
#include "link/transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "link/serial_port.h"
#include "link/transport_parts.h"
#include "net_helpers.h"
#include "protocol/messages.h"

namespace {

using bytes = std::vector<uint8_t>;

// The frame arrays are copied into vectors so that received bytes can be compared with ==, which
// looks at length and content together.
const bytes PROBE(std::begin(PRESENCE_PROBE_FRAME), std::end(PRESENCE_PROBE_FRAME));
const bytes ANSWER(std::begin(PRESENCE_ANSWER_FRAME), std::end(PRESENCE_ANSWER_FRAME));

// Repeats `step` until `done` or about two seconds; returns whether it got there.
template <class Step, class Done>
bool drive(Step step, Done done) {
    // Measured on the real clock, because the TCP tests freeze the link's own time with a
    // manual_clock and a limit based on that would never expire.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int k = 0; k < 1000000 && std::chrono::steady_clock::now() < deadline; ++k) {
        step();
        if (done()) return true;
        // Gives other threads and the kernel a chance to run between two steps that made no
        // progress.
        std::this_thread::yield();
    }
    // Reaching the limit is only reported; a caller that ignores the result has to check the
    // outcome itself.
    return false;
}

// Common base of the link fixtures. The queue belongs to the fixture object, which is destroyed
// after TearDown, so it outlives the state reset there.
class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wake_init();
        core_state_reset();
        queue = ring_create(RECEIVE_QUEUE_SIZE, false);
    }
    void TearDown() override { core_state_reset(); }
    std::unique_ptr<ring_buffer> queue;
};

// ---- UDP ----

class UdpLink : public LinkTest {
  protected:
    // The data center's socket takes a free port first, and the link is then pointed at it before
    // it opens. A failed assertion here skips the test body, but TearDown still runs, which is why
    // it checks dc before closing.
    void SetUp() override {
        LinkTest::SetUp();
        dc = net::udp_socket(1);
        ASSERT_GE(dc, 0);
        link_config.udp_port = net::local_port(dc);
        app.link_type = LINK_UDP;
        transport_open();
    }
    void TearDown() override {
        LinkTest::TearDown();
        if (dc >= 0) close(dc);
    }
    // Connects to the data center socket and learns the link's own port from a first frame.
    uint16_t connect_and_learn_port() {
        // The link picks its own local port, so the sender address of a first datagram is the way
        // to learn it. Reading that datagram also empties dc, so a later readable check on it sees
        // only new traffic.
        peer_address_set(net::loopback(1));
        frame_send(PROBE.data(), static_cast<int>(PROBE.size()));
        EXPECT_TRUE(net::readable(dc, 2000));
        uint8_t buf[64];
        sockaddr_in from{};
        socklen_t n = sizeof from;
        ssize_t got = recvfrom(dc, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n);
        EXPECT_EQ(bytes(buf, buf + (got > 0 ? got : 0)), PROBE);
        return ntohs(from.sin_port);
    }
    int dc = -1;
};

// The dump and the sending are independent: without a peer address the frame is still printed but
// no datagram leaves. The last line proves that the silence came from the absent peer and not from
// a broken socket.
TEST_F(UdpLink, WithoutPeerNothingIsSentButTheDumpIsPrinted) {
    app.print_sent_frames = 1;
    ::testing::internal::CaptureStdout();
    frame_send(PROBE.data(), static_cast<int>(PROBE.size()));
    std::string out = ::testing::internal::GetCapturedStdout();
    // rfind with start 0 is a prefix test, needed because the time stamp after "ts: " varies. The
    // seven printed bytes are the whole probe; its second byte, 05, counts the five bytes that
    // follow it.
    EXPECT_EQ(out.rfind("S: 800506000013C5 ts: ", 0), 0u) << out;
    EXPECT_FALSE(net::readable(dc, 50));
    EXPECT_NE(connect_and_learn_port(), 0) << "with a peer the frame goes out";
}

// Each stranger differs from the peer in one respect, so the address check and the port check are
// tested separately.
TEST_F(UdpLink, AcceptsFramesOnlyFromThePeer) {
    uint16_t link_port = connect_and_learn_port();
    int other_host = net::udp_socket(2, link_config.udp_port);  // 127.0.0.2, same port
    int other_port = net::udp_socket(1);                        // 127.0.0.1, other port
    ASSERT_GE(other_host, 0);
    ASSERT_GE(other_port, 0);
    bytes forged = net::frame(MSG_PARAM_NOTIFY, {0x08, 0x94, 0x00, 0x01});
    bytes good = net::frame(MSG_PARAM_READ, {0x00, 0x01, 0x12, 0x34});
    // The forged frames go first. They are 9 bytes long like the good one (4 of payload plus 5),
    // so an accepted forgery could satisfy the length check below; comparing the queue's content
    // is what exposes it.
    net::send_to(other_host, forged, net::loopback(1), link_port);
    net::send_to(other_port, forged, net::loopback(1), link_port);
    net::send_to(dc, good, net::loopback(1), link_port);
    EXPECT_EQ(net::receive_at_least(queue.get(), static_cast<int>(good.size())),
              static_cast<int>(good.size()));
    EXPECT_EQ(net::queued(queue.get()), good);
    close(other_host);
    close(other_port);
}

// Address 0 means that no peer is chosen. The port is learnt while a peer is still set, because
// without one the link sends nothing to learn it from.
TEST_F(UdpLink, BeforeAPeerIsChosenNothingIsAccepted) {
    uint16_t link_port = connect_and_learn_port();
    peer_address_set(0);
    net::send_to(dc, PROBE, net::loopback(1), link_port);
    EXPECT_FALSE(net::readable(wake_init(), 100)) << "no wake-up for a refused datagram";
    EXPECT_EQ(transport_receive(queue.get()), 0);
}

// Steps the link, emptying the receive queue into the result after each step, until `want`
// bytes came or about two seconds passed.
bytes drain_link(ring_buffer* q, size_t want) {
    // Waits only when a step brought nothing, at most 10 ms each time, so 200 rounds make the two
    // seconds. Clearing the queue after each step keeps its capacity from limiting how much can be
    // collected.
    bytes out;
    int wake = wake_init();
    for (int round = 0; round < 200 && out.size() < want; ++round) {
        if (transport_receive(q) == 0 && net::readable(wake, 10)) wake_drain();
        bytes now = net::queued(q);
        out.insert(out.end(), now.begin(), now.end());
        ring_clear(q);
    }
    return out;
}

// Byte k is k * 7 + salt modulo 256, so salt 1 gives 1, 8, 15 and so on. A different salt for each
// datagram makes two of equal size distinguishable.
bytes numbered(size_t size, int salt) {
    bytes d(size);
    for (size_t k = 0; k < size; ++k)
        d[k] = static_cast<uint8_t>(k * 7 + static_cast<size_t>(salt));
    return d;
}

// Datagrams up to the receive buffer's size arrive whole and in order, however many come
// before the link is drained; a larger one is dropped whole and cuts nothing.
TEST_F(UdpLink, DatagramsUpToTheBufferSizeArriveWholeAndLargerOnesAreDroppedWhole) {
    uint16_t link_port = connect_and_learn_port();
    // Covers the limit itself, one below it and a single byte. The three datagrams of
    // UDP_DATAGRAM_MAX bytes get salts 1, 3 and 7, so swapping them would show.
    const size_t sizes[] = {UDP_DATAGRAM_MAX, 1500, UDP_DATAGRAM_MAX, UDP_DATAGRAM_MAX - 1, 1, 700,
                            UDP_DATAGRAM_MAX};
    bytes want;
    int salt = 0;
    for (size_t size : sizes) {
        bytes d = numbered(size, ++salt);
        net::send_to(dc, d, net::loopback(1), link_port);
        // A datagram above the limit is sent all the same but left out of the expected bytes, so
        // even a part of it reaching the queue would break the comparison.
        if (size <= static_cast<size_t>(UDP_DATAGRAM_MAX))
            want.insert(want.end(), d.begin(), d.end());
    }
    // Draining starts only after the last send, so the datagrams have to wait in line together.
    // The comparison inside EXPECT_TRUE keeps a failure from printing both long buffers.
    bytes got = drain_link(queue.get(), want.size());
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "a datagram was cut or reordered";
}

// A queue with little room takes only what fits; the rest waits in the fifo, nothing is lost.
TEST_F(UdpLink, AFullQueueTakesOnlyWhatFitsAndTheRestLater) {
    uint16_t link_port = connect_and_learn_port();
    // Leaves exactly 24 free bytes, so the 100-byte datagram is split into 24 now and 76 later.
    const bytes filler(RECEIVE_QUEUE_SIZE - 24, 0x11);
    ASSERT_TRUE(ring_write(queue.get(), filler.data(), static_cast<int32_t>(filler.size())));
    bytes datagram(100);
    for (size_t k = 0; k < datagram.size(); ++k)
        datagram[k] = static_cast<uint8_t>(k + 1);
    net::send_to(dc, datagram, net::loopback(1), link_port);
    // Waits for the reader's wake-up first; otherwise the first receive could run before the
    // datagram has arrived and return 0.
    ASSERT_TRUE(net::readable(wake_init(), 2000));
    EXPECT_EQ(transport_receive(queue.get()), 24);
    EXPECT_EQ(transport_receive(queue.get()), 0) << "the queue is full";
    // Removes the oldest bytes, which are the filler, and keeps the 24 datagram bytes behind it.
    // The next 76 then join them in order, giving 1 to 100.
    ring_drop(queue.get(), static_cast<int32_t>(filler.size()));
    EXPECT_EQ(transport_receive(queue.get()), 76);
    EXPECT_EQ(net::queued(queue.get()), datagram);
}

// ---- TCP ----

class TcpLink : public LinkTest {
  protected:
    // Does not open the link: each test first chooses a port with or without a listener and then
    // opens it.
    void SetUp() override {
        LinkTest::SetUp();
        app.link_type = LINK_TCP;
    }
    // Advances the connection by one step. Received bytes stay in the queue, but their count is
    // discarded, so tests that need the count call transport_receive directly.
    void step() { transport_receive(queue.get()); }
    // Opens the link to a listener of this test and accepts it: the data center's end, or -1.
    int connected_server() {
        // The kernel completes a connection into the listener's backlog by itself, so the link can
        // reach TCP_CONNECTED before accept is called, and accept then finds it waiting.
        listener = net::tcp_listener();
        link_config.tcp_port = net::local_port(listener);
        transport_open();
        if (!drive([&] { step(); }, [] { return tcp_status_get().state == TCP_CONNECTED; }))
            return -1;
        return accept(listener, nullptr, nullptr);
    }
    void TearDown() override {
        LinkTest::TearDown();
        if (listener >= 0) close(listener);
    }
    // Starts at 100000 ms and moves only when a test advances it, so no link timeout can expire
    // while drive waits in real time.
    manual_clock clock{100000};
    int listener = -1;
};

TEST_F(TcpLink, ReconnectsOnlyAfterMoreThan5000msDisconnected) {
    // A connection to this port is refused, which brings the link to TCP_DISCONNECTED without
    // waiting for a timeout.
    link_config.tcp_port = net::unused_tcp_port();
    transport_open();
    ASSERT_TRUE(drive([&] { step(); }, [] { return tcp_status_get().state == TCP_DISCONNECTED; }));
    uint32_t since = tcp_status_get().state_since;
    // The wait must be exceeded, not just reached: at exactly 5000 ms the step leaves state_since
    // alone, and one more millisecond triggers the attempt.
    clock.advance(TCP_RECONNECT_AFTER_MS);
    step();
    EXPECT_EQ(tcp_status_get().state, TCP_DISCONNECTED);
    EXPECT_EQ(tcp_status_get().state_since, since) << "exactly 5000 ms: no attempt yet";
    clock.advance(1);
    step();
    // The time stamp is checked rather than the state, because a refused attempt can fall back to
    // TCP_DISCONNECTED at once.
    EXPECT_EQ(tcp_status_get().state_since, clock.now()) << "a new attempt was made";
}

TEST_F(TcpLink, AbandonsAnAttemptAfter2001ms) {
    // This local variable hides the fixture's member of the same name, so TearDown does not close
    // it and the test does so at its end.
    int listener = net::tcp_listener();
    link_config.tcp_port = net::local_port(listener);
    transport_open();
    EXPECT_EQ(tcp_status_get().state, TCP_CONNECTING);
    ASSERT_TRUE(net::readable(listener, 2000));
    // Takes the first connection out of the backlog, so that the listener turning readable again
    // can only mean a second one. The link has not been stepped since it opened and therefore
    // still counts itself as connecting.
    close(accept(listener, nullptr, nullptr));
    clock.advance(TCP_CONNECT_TIMEOUT_MS);
    step();
    EXPECT_EQ(tcp_status_get().state, TCP_CONNECTING);
    // The state reads TCP_CONNECTING before and after, so the new time stamp is what shows that
    // the attempt was started over.
    EXPECT_EQ(tcp_status_get().state_since, clock.now());
    EXPECT_TRUE(net::readable(listener, 2000)) << "a second connection attempt";
    close(listener);
}

TEST_F(TcpLink, ConnectsCarriesFramesAndDropsWhenThePeerCloses) {
    int server = connected_server();
    ASSERT_GE(server, 0);

    frame_send(PROBE.data(), static_cast<int>(PROBE.size()));
    ASSERT_TRUE(net::readable(server, 2000));
    uint8_t buf[64];
    EXPECT_EQ(bytes(buf, buf + read(server, buf, sizeof buf)), PROBE);

    bytes reply = net::frame(MSG_PARAM_READ, {0x00, 0x00, 0x00, 0x07});
    ASSERT_EQ(write(server, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    int got = 0;
    // The result of drive is not needed: if the 9 reply bytes do not all arrive, the comparison of
    // the queue fails.
    drive([&] { got += transport_receive(queue.get()); },
          [&] { return got >= static_cast<int>(reply.size()); });
    EXPECT_EQ(net::queued(queue.get()), reply);

    // Closing the far end has to be noticed by the link itself during a later step.
    close(server);
    EXPECT_TRUE(drive([&] { step(); }, [] { return tcp_status_get().state == TCP_DISCONNECTED; }));
}

TEST_F(TcpLink, AFullQueueTakesOnlyWhatFitsAndTheRestLater) {
    int server = connected_server();
    ASSERT_GE(server, 0);
    const bytes filler(RECEIVE_QUEUE_SIZE - 24, 0x11);
    ASSERT_TRUE(ring_write(queue.get(), filler.data(), static_cast<int32_t>(filler.size())));
    bytes stream(100);
    for (size_t k = 0; k < stream.size(); ++k)
        stream[k] = static_cast<uint8_t>(k + 1);
    ASSERT_EQ(write(server, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    int got = 0;
    // Data may take several steps to arrive, so receiving repeats until 24 bytes came. The exact
    // check after it shows that no step took more than the free room.
    ASSERT_TRUE(drive([&] { got += transport_receive(queue.get()); }, [&] { return got >= 24; }));
    EXPECT_EQ(got, 24);
    ring_drop(queue.get(), static_cast<int32_t>(filler.size()));
    // Once the filler is gone there is room for the other 76 bytes, which brings the total to 100.
    drive([&] { got += transport_receive(queue.get()); }, [&] { return got >= 100; });
    EXPECT_EQ(net::queued(queue.get()), stream);
    close(server);
}

// The descriptor of this process's socket connected to `server`'s end: the TCP link's own.
int link_socket_of(int server) {
    // Matches on the two ends being mirror images: the link's local address and port are the
    // server's peer, and the link's peer port is the server's local port.
    sockaddr_in peer{}, local{};
    socklen_t n = sizeof peer;
    if (getpeername(server, reinterpret_cast<sockaddr*>(&peer), &n) != 0) return -1;
    n = sizeof local;
    getsockname(server, reinterpret_cast<sockaddr*>(&local), &n);
    // Tries each descriptor above the standard streams. One that is closed, not a socket or not
    // connected fails one of the two calls and is skipped.
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_in mine{}, theirs{};
        socklen_t a = sizeof mine, b = sizeof theirs;
        if (fd == server || getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &a) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &b) != 0)
            continue;
        if (mine.sin_family == AF_INET && mine.sin_port == peer.sin_port &&
            theirs.sin_port == local.sin_port && mine.sin_addr.s_addr == peer.sin_addr.s_addr)
            return fd;
    }
    return -1;
}

// A data center that stops reading fills the socket. A frame the socket takes in part is
// finished before anything else goes out, so what the data center reads later is whole
// frames, in order, however long it stalled.
TEST_F(TcpLink, AStalledPeerReadsOnlyWholeFramesInOrder) {
    int server = connected_server();
    ASSERT_GE(server, 0);
    // A small send buffer on the link's own socket, so that it fills within a few frames and
    // then takes a frame in part.
    int link = link_socket_of(server);
    ASSERT_GE(link, 0);
    // Must be set before the first frame is sent, so that the buffer fills while the data center
    // is not reading.
    int small = 4096;
    ASSERT_EQ(setsockopt(link, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);

    constexpr int FRAMES = 3000;
    int next = 0;
    auto send_next = [&] {
        bytes payload(200, static_cast<uint8_t>(next));
        // The first two payload bytes carry the sequence number, high byte first, so frame 300
        // starts with 01 2C. Each frame is 205 bytes long: 200 of payload plus 5.
        payload[0] = static_cast<uint8_t>(next >> 8);
        payload[1] = static_cast<uint8_t>(next);
        bytes f = net::frame(MSG_PARAM_WRITE, payload);
        frame_send(f.data(), static_cast<int>(f.size()));
        ++next;
    };
    // The data center does not read: far more than the sockets can hold.
    while (next < FRAMES / 2)
        send_next();
    // Half of the frames, 1500 of 205 bytes or 307500 bytes, have been offered by now without a
    // single read at the far end.
    const int sent_while_stalled = next;

    // Now it reads everything, while the surface goes on sending.
    bytes stream;
    uint8_t buf[4096];
    // Reads without blocking and at most 64 times per call, so reading and sending take turns
    // instead of the socket being emptied in one go.
    auto read_some = [&] {
        ssize_t n;
        int reads = 0;
        while (reads++ < 64 && (n = recv(server, buf, sizeof buf, MSG_DONTWAIT)) > 0)
            stream.insert(stream.end(), buf, buf + n);
    };
    // Counts rounds in a row that brought no bytes after the last frame was sent; a new byte sets
    // it back to 0. Twenty such rounds, each waiting up to 5 ms, are taken as the end of the
    // stream.
    int quiet = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int round = 0; round < 20000 && quiet < 20 && std::chrono::steady_clock::now() < deadline;
         ++round) {
        const size_t before = stream.size();
        read_some();
        if (next < FRAMES) send_next();
        step();
        quiet = next == FRAMES && stream.size() == before ? quiet + 1 : 0;
        if (next == FRAMES) net::readable(server, 5);
    }
    ASSERT_EQ(tcp_status_get().state, TCP_CONNECTED);

    // Walks the stream frame by frame. A frame cut short or mixed with another fails the validity
    // check at the position where it starts.
    size_t at = 0;
    int frames = 0, last = -1;
    while (at < stream.size()) {
        const int left = static_cast<int>(stream.size() - at);
        ASSERT_TRUE(frame_is_valid(stream.data() + at, left))
            << "bytes " << at << ".. are no whole frame, after frame " << last;
        // The payload begins at offset 3, so these are the two sequence bytes. Numbers must rise
        // but may skip, which allows for frames the stalled link did not take.
        const int seq = stream[at + 3] << 8 | stream[at + 4];
        ASSERT_GT(seq, last) << "frames out of order";
        last = seq;
        ++frames;
        // Byte 1 counts what follows it, so the whole frame is 2 longer: 203 + 2 = 205.
        at += stream[at + 1] + 2u;
    }
    EXPECT_EQ(at, stream.size()) << "the stream ends inside a frame";
    // Frames are numbered from 0, so a number above 1500 can only belong to a frame sent after
    // reading began.
    EXPECT_GT(last, sent_while_stalled) << "frames sent after the stall arrive";
    EXPECT_GT(frames, 0);
    close(server);
}

TEST_F(TcpLink, ClosedTransportIsNotReopened) {
    link_config.tcp_port = net::unused_tcp_port();
    transport_open();
    transport_close();
    EXPECT_FALSE(tcp_status_get().open);
    // Well past the reconnect wait of 5000 ms, so a link that was merely disconnected would try
    // again here. The open flag is what tells a deliberate close from a lost connection.
    clock.advance(10000);
    EXPECT_EQ(transport_receive(queue.get()), 0);
    EXPECT_FALSE(tcp_status_get().open);
}

// ---- serial (a pseudo-terminal stands in for the adapter) ----

class SerialLink : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The master end plays the remote device, and the link opens the other end by name. That
        // end can be opened only after grantpt and unlockpt.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        // Copied because ptsname returns a static buffer that a later call may overwrite. The
        // string must live as long as link_config refers to it, and TearDown resets the state
        // while it still does.
        device = ptsname(master);
        link_config.serial_device = device.c_str();
        app.link_type = LINK_SERIAL;
    }
    void TearDown() override {
        LinkTest::TearDown();
        if (master >= 0) close(master);
    }
    int master = -1;
    std::string device;
};

// The transport does not answer by itself: the test takes the frame from the queue, recognizes it
// with link_is_presence_probe and sends the answer through frame_send.
TEST_F(SerialLink, AnswersThePresenceProbe) {
    ::testing::internal::CaptureStdout();
    transport_open();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "open serial port '" + device + "' success!\r\n");
    ASSERT_EQ(write(master, PROBE.data(), PROBE.size()), static_cast<ssize_t>(PROBE.size()));
    ASSERT_EQ(net::receive_at_least(queue.get(), 7), 7);
    uint8_t f[FRAME_BUFFER_SIZE];
    int n = frame_extract(queue.get(), f, sizeof f, false);
    ASSERT_EQ(n, 7);
    ASSERT_TRUE(link_is_presence_probe(f, n));
    frame_send(PRESENCE_ANSWER_FRAME, sizeof PRESENCE_ANSWER_FRAME);
    ASSERT_TRUE(net::readable(master, 2000));
    uint8_t buf[32];
    EXPECT_EQ(bytes(buf, buf + read(master, buf, sizeof buf)), ANSWER);

    bytes other = net::frame(MSG_PARAM_READ, {0x00, 0x01});
    EXPECT_FALSE(link_is_presence_probe(other.data(), static_cast<int>(other.size())));
}

// Closing the master hangs up the line, which ends the link's reader without a call to
// transport_close.
TEST_F(SerialLink, ReaderEndsWhenTheDeviceDisappears) {
    transport_open();
    ASSERT_NE(serial_transport_port(), nullptr);
    EXPECT_TRUE(serial_port_reading(serial_transport_port()));
    close(master);
    // Keeps TearDown from closing the same descriptor a second time.
    master = -1;
    // The step is empty because the reader notices the hang-up by itself; the test only waits for
    // it.
    EXPECT_TRUE(drive([] {}, [] { return !serial_port_reading(serial_transport_port()); }));
    frame_send(PROBE.data(), static_cast<int>(PROBE.size()));  // a no-op now
    EXPECT_EQ(transport_receive(queue.get()), 0);
}

// Tests the speed setting alone, on a descriptor of its own and without opening the transport.
// 128000 is not among the standard termios rates, and the returned value is the rate that was set.
TEST_F(SerialLink, LineRunsAtTheCustomRate) {
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(serial_set_speed(fd, 128000), 128000u);
    close(fd);
}

TEST_F(SerialLink, OpenFailureIsReported) {
    // Replaces the pseudo-terminal's name before opening. After the failed open, sending and
    // receiving must still be callable and simply do nothing.
    link_config.serial_device = "/dev/qx-no-such-port";
    ::testing::internal::CaptureStdout();
    transport_open();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "open serial port '/dev/qx-no-such-port' fail\r\n");
    frame_send(PROBE.data(), static_cast<int>(PROBE.size()));
    EXPECT_EQ(transport_receive(queue.get()), 0);
}

// A Windows-style port name, a bare name without its directory and a null pointer each yield no
// port object.
TEST(SerialPort, RefusesNamesThatAreNotDevicePaths) {
    EXPECT_EQ(serial_port_open("COM8", 128000), nullptr);
    EXPECT_EQ(serial_port_open("ttyUSB0", 128000), nullptr);
    EXPECT_EQ(serial_port_open(nullptr, 128000), nullptr);
}

// ---- demo and stopped ----

struct quiet_case {
    const char* name;
    uint32_t link_type;
};

// Test names in listings show the row name instead of the bytes.
void PrintTo(const quiet_case& c, std::ostream* os) {
    *os << c.name;
}

// Combines the usual reset and queue with a link type taken from the table below.
class QuietLink : public LinkTest, public ::testing::WithParamInterface<quiet_case> {};

// These link types carry no traffic, yet the dump of sent frames still works. The probe that a
// serial link recognizes is not treated as one here, so the answer of link_is_presence_probe
// depends on the link type and not on the bytes alone.
TEST_P(QuietLink, SendsNothingReceivesNothingButDumps) {
    app.link_type = GetParam().link_type;
    transport_open();
    app.print_sent_frames = 1;
    ::testing::internal::CaptureStdout();
    frame_send(PROBE.data(), static_cast<int>(PROBE.size()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("S: 800506000013C5 ts: ", 0), 0u);
    EXPECT_EQ(transport_receive(queue.get()), 0);
    EXPECT_FALSE(link_is_presence_probe(PROBE.data(), static_cast<int>(PROBE.size())));
}

// The row name becomes the last part of the test name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, QuietLink,
                         ::testing::Values(quiet_case{"demo", LINK_DEMO},
                                           quiet_case{"stopped", LINK_STOPPED}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
