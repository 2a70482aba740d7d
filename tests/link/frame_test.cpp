/*
 * Tests the framing layer and the ring buffer beneath it: building frames, pulling them out of a
 * byte stream, and validating whole datagrams. A frame is 0x80, LEN, a type byte, the payload and
 * a two-byte CRC, where LEN counts everything after itself, so the full size is LEN + 2. The
 * extraction tests write bytes into a ring and let pump call frame_extract, first strictly and
 * then, if bytes remain, resynchronising. The ring tests cover wrapping, overwriting and refusal
 * directly, since extraction depends on exact counts of what stays queued.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/crc16.h"
#include "protocol/messages.h"

namespace {

using bytes = std::vector<uint8_t>;

// frame_build reports the number of bytes written, or 0 when it refuses, so an impossible request
// gives an empty vector here.
bytes make_frame(uint8_t type, const bytes& payload) {
    bytes out(payload.size() + FRAME_OVERHEAD);
    int n = frame_build(out.data(), static_cast<int>(out.size()), type, payload.data(),
                        static_cast<int>(payload.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

bytes join(std::initializer_list<bytes> parts) {
    bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// LEN 4 covers type, one payload byte and the CRC, giving 6 bytes in all. PROBE carries one
// payload byte more and so has LEN 5 and 7 bytes.
const bytes IDENTITY = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
const bytes PROBE = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};

// A frame with LEN 255 and a correct CRC over its 255 bytes.
bytes oversize_frame() {
    // 257 bytes is LEN 255 plus the start and length bytes. The CRC fills the last two positions,
    // so a rejection must come from the length and not from the checksum.
    bytes f(257, 0x11);
    f[0] = 0x80;
    f[1] = 0xFF;
    f[2] = 0x06;
    put_be16(&f[255], crc16_modbus(f.data(), 255));
    return f;
}

// The reassembly policy of the pump: strict pass until 0, then a resynchronising pass when
// bytes remain. Records every frame and every oversize discard.
struct pump_result {
    std::vector<bytes> frames;
    int oversize = 0;
    // Bytes still queued after both passes, which shows whether an incomplete frame was kept or
    // thrown away.
    int32_t left = 0;
};

bool known_type(uint8_t type) {
    return message_type_known(type);
}

void pump_pass(ring_buffer* q, bool resync, pump_result& r) {
    uint8_t out[FRAME_BUFFER_SIZE];
    // A correct extractor reaches 0 long before 2000 rounds. The limit turns one that makes no
    // progress into a failure instead of an endless loop.
    for (int guard = 0; guard < 2000; ++guard) {
        int n = frame_extract(q, out, sizeof out, resync, known_type);
        if (n == 0) return;
        // A negative result means an oversize frame was removed from the queue, so the loop goes
        // on to look for frames behind it.
        if (n < 0) {
            ++r.oversize;
        } else {
            r.frames.emplace_back(out, out + n);
        }
    }
    ADD_FAILURE() << "extractor did not settle";
}

pump_result pump(ring_buffer* q) {
    pump_result r;
    pump_pass(q, false, r);
    // The second pass runs only on leftovers. It may skip a start that cannot belong to a real
    // frame, but has to leave a plausible incomplete one alone.
    if (ring_count(q) > 0) pump_pass(q, true, r);
    r.left = ring_count(q);
    return r;
}

struct extract_case {
    const char* name;
    bytes input;
    std::vector<bytes> frames;
    // How many times frame_extract must report an oversize discard for this input.
    int oversize;
    int32_t left;
};

// Test names in listings show the row name instead of the bytes.
void PrintTo(const extract_case& c, std::ostream* os) {
    *os << c.name;
}

class FrameExtract : public ::testing::TestWithParam<extract_case> {};

TEST_P(FrameExtract, ReassemblesAsThePumpDoes) {
    const auto& c = GetParam();
    auto q = ring_create(RECEIVE_QUEUE_SIZE, false);
    // A refused write would leave the queue empty, and the rows that expect no frames and nothing
    // left would then pass for the wrong reason.
    ASSERT_TRUE(ring_write(q.get(), c.input.data(), static_cast<int32_t>(c.input.size())));
    pump_result r = pump(q.get());
    EXPECT_EQ(r.frames, c.frames);
    EXPECT_EQ(r.oversize, c.oversize);
    EXPECT_EQ(r.left, c.left);
}

// 251 payload bytes plus 5 of overhead make 256, the longest frame the extractor accepts.
const bytes FULL_254 = make_frame(0x03, bytes(251, 0x42));  // LEN 254, 256 bytes
const bytes EMPTY_PAYLOAD = make_frame(0x11, {});           // smallest frame
// LEN 2: no TYPE byte, but the CRC over "80 02" matches.
bytes len_two_frame() {
    // Only four bytes: start, LEN and CRC. With LEN 2 nothing is left between the length and the
    // checksum.
    bytes f = {0x80, 0x02, 0, 0};
    put_be16(&f[2], crc16_modbus(f.data(), 2));
    return f;
}

bytes truncated(bytes b, size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

const bytes WRONG_CRC = {0x80, 0x04, 0x00, 0x00, 0x25, 0x69};
const bytes FOREIGN_ID = make_frame(0x00, {0x00, 0xE0, 0x03, 0x30, 0x00, 'x', 0x00});

// The left column separates waiting from dropping. In incomplete_head_then_valid_frame LEN 0x30
// asks for 50 bytes and only 4 + 7 are present, so all 11 stay. The same head with type 0xEE,
// which is not a known type, is skipped and the probe comes out. The truncated list frame has 16
// payload bytes, so 21 in total, and 19 remain after the cut. The zero appended in the last row
// brings the queue to five bytes and is then discarded as noise.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameExtract,
    ::testing::Values(
        extract_case{"one_frame_in_one_chunk", IDENTITY, {IDENTITY}, 0, 0},
        extract_case{"two_frames_back_to_back", join({IDENTITY, PROBE}), {IDENTITY, PROBE}, 0, 0},
        extract_case{
            "noise_before_a_frame", join({{0x01, 0x02, 0x7F, 0xFF}, PROBE}), {PROBE}, 0, 0},
        extract_case{"false_start_with_wrong_crc_in_noise",
                     join({{0x13, 0x80, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00}, IDENTITY}),
                     {IDENTITY},
                     0,
                     0},
        // A plausible start waits for its end, whatever its payload seems to hold.
        extract_case{
            "incomplete_head_then_valid_frame", join({{0x80, 0x30, 0x06, 0x00}, PROBE}), {}, 0, 11},
        extract_case{
            "frame_inside_an_incomplete_frame_is_not_taken",
            truncated(make_frame(MSG_WIFI_LIST, join({{2}, PROBE, {0}, IDENTITY, {0}})), 2),
            {},
            0,
            19},
        extract_case{"incomplete_head_of_an_unknown_type_is_skipped",
                     join({{0x80, 0x30, 0xEE, 0x00}, PROBE}),
                     {PROBE},
                     0,
                     0},
        extract_case{"fewer_than_five_bytes", {0x80, 0x04, 0x00, 0x00}, {}, 0, 4},
        extract_case{"truncated_frame_waits", {0x80, 0x04, 0x00, 0x00, 0x25}, {}, 0, 5},
        extract_case{"wrong_crc_is_dropped", WRONG_CRC, {}, 0, 0},
        extract_case{"empty_payload", EMPTY_PAYLOAD, {EMPTY_PAYLOAD}, 0, 0},
        extract_case{"len_254_is_accepted", FULL_254, {FULL_254}, 0, 0},
        extract_case{"len_255_is_discarded", oversize_frame(), {}, 1, 0},
        extract_case{"len_255_then_valid_frame", join({oversize_frame(), PROBE}), {PROBE}, 1, 0},
        extract_case{"foreign_identity_is_still_a_frame", FOREIGN_ID, {FOREIGN_ID}, 0, 0},
        extract_case{
            "len_below_three_without_matching_crc", {0x80, 0x01, 0x00, 0x00, 0x00}, {}, 0, 0},
        extract_case{
            "len_two_with_matching_crc", join({len_two_frame(), {0x00}}), {len_two_frame()}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameExtractStream, OneByteAtATimeCompletesOnTheLastByte) {
    auto q = ring_create(RECEIVE_QUEUE_SIZE, false);
    uint8_t out[FRAME_BUFFER_SIZE];
    for (size_t k = 0; k < IDENTITY.size(); ++k) {
        ASSERT_TRUE(ring_write(q.get(), &IDENTITY[k], 1));
        int n = frame_extract(q.get(), out, sizeof out, false);
        // The first five bytes must give 0 without losing anything. Only the sixth completes the
        // frame and returns its length.
        EXPECT_EQ(n, k + 1 == IDENTITY.size() ? 6 : 0) << "after byte " << k;
    }
    EXPECT_EQ(bytes(out, out + 6), IDENTITY);
    EXPECT_EQ(ring_count(q.get()), 0);
}

TEST(FrameExtractStream, AnIncompleteHeadIsWaitedForByBothPassesAndCompletedLater) {
    auto q = ring_create(RECEIVE_QUEUE_SIZE, false);
    // The payload of a name list holds a whole probe frame; only the list may come out.
    const bytes list = make_frame(MSG_WIFI_LIST, join({{1}, PROBE, {0}}));
    // The whole list frame is 14 bytes. Its first six already include the 80 05 that opens the
    // inner probe, so an extractor that skipped the outer head too early would find a false start.
    ring_write(q.get(), list.data(), 6);
    uint8_t out[FRAME_BUFFER_SIZE];
    for (bool resync : {false, true})
        EXPECT_EQ(frame_extract(q.get(), out, sizeof out, resync, known_type), 0) << resync;
    EXPECT_EQ(ring_count(q.get()), 6);
    ring_write(q.get(), list.data() + 6, static_cast<int32_t>(list.size()) - 6);
    ASSERT_EQ(frame_extract(q.get(), out, sizeof out, false, known_type),
              static_cast<int>(list.size()));
    EXPECT_EQ(bytes(out, out + list.size()), list);
    EXPECT_EQ(ring_count(q.get()), 0);
}

TEST(FrameExtractStream, ResyncPassDropsNothingWithoutAFrame) {
    auto q = ring_create(RECEIVE_QUEUE_SIZE, false);
    // Two incomplete heads, promising 50 and 18 bytes. With no complete frame behind them, even
    // the resynchronising pass must leave the queue as it was.
    bytes in = {0x80, 0x30, 0x06, 0x00, 0x80, 0x10, 0x01};
    ring_write(q.get(), in.data(), static_cast<int32_t>(in.size()));
    uint8_t out[FRAME_BUFFER_SIZE];
    EXPECT_EQ(frame_extract(q.get(), out, sizeof out, true, known_type), 0);
    EXPECT_EQ(ring_count(q.get()), static_cast<int32_t>(in.size()));
}

TEST(FrameExtractStream, AHeadThatCanNeverCompleteInAFullQueueIsSkipped) {
    const bytes in = join({{0x80, 0x30, 0x06, 0x00}, PROBE});
    // The capacity equals the 11 bytes written, so the 50 bytes announced by the head can never
    // fit. In the large queue the same input waits, but here waiting would block the probe for
    // good, so the resynchronising pass steps over the head.
    auto q = ring_create(static_cast<int32_t>(in.size()), false);  // one datagram's worth
    ring_write(q.get(), in.data(), static_cast<int32_t>(in.size()));
    uint8_t out[FRAME_BUFFER_SIZE];
    EXPECT_EQ(frame_extract(q.get(), out, sizeof out, false, known_type), 0);
    EXPECT_EQ(frame_extract(q.get(), out, sizeof out, true, known_type), 7);
    EXPECT_EQ(bytes(out, out + 7), PROBE);
}

TEST(FrameExtractStream, FrameLargerThanTheCallersBufferIsDiscarded) {
    auto q = ring_create(RECEIVE_QUEUE_SIZE, false);
    bytes in = join({{0x55}, make_frame(0x06, bytes(20, 1)), PROBE});
    ring_write(q.get(), in.data(), static_cast<int32_t>(in.size()));
    // The middle frame takes 25 bytes and cannot fit in 16. It has to leave the queue with the -1,
    // or the next call would meet it again and not reach the probe.
    uint8_t out[16];
    EXPECT_EQ(frame_extract(q.get(), out, sizeof out, false), -1);
    EXPECT_EQ(frame_extract(q.get(), out, sizeof out, false), 7);
}

TEST(FrameBuild, KnownFrames) {
    EXPECT_EQ(make_frame(0x00, {0x00}), IDENTITY);
    EXPECT_EQ(make_frame(0x06, {0x00, 0x00}), PROBE);
    EXPECT_EQ(make_frame(0x06, {0, 0, 0, 0}),
              bytes(std::begin(PRESENCE_ANSWER_FRAME), std::end(PRESENCE_ANSWER_FRAME)));
    EXPECT_EQ(bytes(std::begin(IDENTITY_REQUEST_FRAME), std::end(IDENTITY_REQUEST_FRAME)),
              IDENTITY);
    EXPECT_EQ(bytes(std::begin(PRESENCE_PROBE_FRAME), std::end(PRESENCE_PROBE_FRAME)), PROBE);
}

TEST(FrameBuild, PayloadAlreadyInPlace) {
    uint8_t buf[FRAME_BUFFER_SIZE] = {};
    buf[3] = 0x00;
    buf[4] = 0x00;
    // The source is already the payload's final position, three bytes in, so the builder has to
    // accept input that overlaps its own output.
    EXPECT_EQ(frame_build(buf, sizeof buf, 0x06, buf + 3, 2), 7);
    EXPECT_EQ(bytes(buf, buf + 7), PROBE);
}

TEST(FrameBuild, Limits) {
    uint8_t buf[300];
    uint8_t payload[260] = {};
    // One payload byte needs 1 + 5 = 6 bytes, so a capacity of 5 is refused and 6 is just enough.
    // The largest payload, 251, gives 256.
    EXPECT_EQ(frame_build(buf, 5, 0x01, payload, 1), 0) << "capacity below payload + 5";
    EXPECT_EQ(frame_build(buf, 6, 0x01, payload, 1), 6);
    EXPECT_EQ(frame_build(buf, FRAME_BUFFER_SIZE, 0x01, payload, FRAME_PAYLOAD_MAX), 256);
    EXPECT_EQ(frame_build(buf, FRAME_BUFFER_SIZE, 0x01, payload, FRAME_PAYLOAD_MAX + 1), 0);
    // LEN would be 253 + 3 = 256. The 300-byte buffer has room for it, so the length field alone
    // is the reason for refusal.
    EXPECT_EQ(frame_build(buf, sizeof buf, 0x01, payload, 253), 0) << "LEN beyond one byte";
    EXPECT_EQ(frame_build(buf, sizeof buf, 0x01, payload, -1), 0);
    // A null payload is accepted when its length is zero and gives the five-byte minimum frame.
    EXPECT_EQ(frame_build(buf, 5, 0x01, nullptr, 0), 5);
}

struct valid_case {
    const char* name;
    bytes datagram;
    bool valid;
};

// Test names in listings show the row name instead of the bytes.
void PrintTo(const valid_case& c, std::ostream* os) {
    *os << c.name;
}

// Second and third bytes of 0xFF mark the extended form, whose CRC sits at offset 262 and covers
// the 262 bytes before it.
bytes extended_frame(size_t total) {
    bytes f(total, 0x22);
    f[0] = 0x80;
    f[1] = 0xFF;
    f[2] = 0xFF;
    // At 263 bytes the second CRC byte would fall past the end of the vector, so the shorter
    // variant is left without a checksum.
    if (total >= 264) put_be16(&f[262], crc16_modbus(f.data(), 262));
    return f;
}

class FrameIsValid : public ::testing::TestWithParam<valid_case> {};

TEST_P(FrameIsValid, ChecksTheWholeDatagram) {
    const auto& c = GetParam();
    EXPECT_EQ(frame_is_valid(c.datagram.data(), static_cast<int>(c.datagram.size())), c.valid);
}

// Bytes after the frame do not make a datagram invalid, but a missing byte does. LEN 255 with an
// ordinary type is valid here, although the stream extractor discards it, so the two checks are
// not interchangeable.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameIsValid,
    ::testing::Values(valid_case{"identity_request", IDENTITY, true},
                      valid_case{"trailing_bytes_allowed", join({PROBE, {1, 2, 3}}), true},
                      valid_case{"wrong_crc", WRONG_CRC, false},
                      valid_case{"truncated", {0x80, 0x04, 0x00, 0x00, 0x25}, false},
                      valid_case{"wrong_start", {0x81, 0x04, 0x00, 0x00, 0x25, 0x68}, false},
                      valid_case{"one_byte", {0x80}, false}, valid_case{"empty", {}, false},
                      valid_case{"extended_form", extended_frame(264), true},
                      valid_case{"extended_form_truncated", extended_frame(263), false},
                      valid_case{"len_255_plain", oversize_frame(), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexDump, PrefixBytesAndTick) {
    // hex_dump takes no time argument, so the manual clock has to be in place before the call for
    // the printed tick to be predictable.
    manual_clock clock(4321);
    ::testing::internal::CaptureStdout();
    hex_dump("S: ", IDENTITY.data(), static_cast<int>(IDENTITY.size()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "S: 800400002568 ts: 4321\n");
}

// ---- ring buffer ----

std::string contents(const ring_buffer* q) {
    // Sized from the count because the stored bytes may include zeros. ring_copy_out does not
    // consume, so a test can look at the contents and carry on with the same queue.
    std::string s(static_cast<size_t>(ring_count(q)), '\0');
    ring_copy_out(q, reinterpret_cast<uint8_t*>(s.data()), ring_count(q), 0);
    return s;
}

// Writes the characters without the closing zero, so counts in the tests equal the visible text.
int32_t write_text(ring_buffer* q, const char* text) {
    return ring_write(q, reinterpret_cast<const uint8_t*>(text),
                      static_cast<int32_t>(std::char_traits<char>::length(text)));
}

TEST(RingBuffer, CreateLimits) {
    EXPECT_EQ(ring_create(0, false), nullptr);
    EXPECT_EQ(ring_create(-5, false), nullptr);
    EXPECT_EQ(ring_create(RING_CAPACITY_MAX + 1, false), nullptr);
    auto q = ring_create(8, false);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(ring_count(q.get()), 0);
}

TEST(RingBuffer, WrapsAroundTheEnd) {
    auto q = ring_create(8, false);
    ASSERT_TRUE(write_text(q.get(), "abcdef"));
    // Leaves "ef" at positions 4 and 5. The next five bytes then take 6 and 7 and continue at 0 to
    // 2, which makes the reads below cross the end of storage.
    EXPECT_EQ(ring_drop(q.get(), 4), 4);
    ASSERT_TRUE(write_text(q.get(), "ghijk"));  // ends past the end of storage
    EXPECT_EQ(ring_count(q.get()), 7);
    EXPECT_EQ(contents(q.get()), "efghijk");
    uint8_t b = 0;
    // Positions count from the oldest byte, not from the start of storage. With seven bytes
    // stored, 6 is the last valid one, and 7 and -1 are refused.
    EXPECT_TRUE(ring_peek(q.get(), 6, &b));
    EXPECT_EQ(b, 'k');
    EXPECT_FALSE(ring_peek(q.get(), 7, &b));
    EXPECT_FALSE(ring_peek(q.get(), -1, &b));
    uint8_t part[4] = {};
    EXPECT_EQ(ring_copy_out(q.get(), part, 4, 2), 4);
    EXPECT_EQ(std::string(part, part + 4), "ghij");
    EXPECT_EQ(ring_copy_out(q.get(), part, 4, 5), 2) << "limited to what is stored";
    EXPECT_EQ(ring_copy_out(q.get(), part, 4, 7), 0);
    EXPECT_EQ(ring_copy_out(q.get(), part, 0, 0), 0);
}

TEST(RingBuffer, FullWithoutOverwriteRefusesWholeWrites) {
    auto q = ring_create(8, false);
    ASSERT_TRUE(write_text(q.get(), "12345"));
    // 5 + 4 exceeds 8. Nothing is stored, not even the three bytes that would fit, so a datagram
    // cannot end up half in the queue.
    EXPECT_FALSE(write_text(q.get(), "6789")) << "does not fit: refused whole";
    EXPECT_EQ(contents(q.get()), "12345");
    ASSERT_TRUE(write_text(q.get(), "678"));
    EXPECT_EQ(q->is_full, 1);
    EXPECT_EQ(ring_count(q.get()), 8);
    EXPECT_FALSE(write_text(q.get(), "9"));
    EXPECT_EQ(ring_drop(q.get(), 0), 0);
    EXPECT_EQ(ring_count(q.get()), 8) << "dropping nothing keeps a full queue full";
    EXPECT_EQ(ring_drop(q.get(), 3), 3);
    EXPECT_EQ(q->is_full, 0);
    EXPECT_EQ(contents(q.get()), "45678");
}

TEST(RingBuffer, OverwriteDiscardsTheOldest) {
    auto q = ring_create(8, true);
    ASSERT_TRUE(write_text(q.get(), "123456"));
    // 6 + 4 is two more than the capacity, so the two oldest bytes, "12", make way. A write of
    // exactly 8 replaces everything, but 9 is refused even in overwrite mode.
    ASSERT_TRUE(write_text(q.get(), "abcd"));
    EXPECT_EQ(contents(q.get()), "3456abcd");
    EXPECT_EQ(q->is_full, 1);
    ASSERT_TRUE(write_text(q.get(), "XYZWVUTS"));
    EXPECT_EQ(contents(q.get()), "XYZWVUTS");
    EXPECT_FALSE(write_text(q.get(), "123456789")) << "longer than the capacity";
}

TEST(RingBuffer, WriteLimitsAndZeroFill) {
    auto q = ring_create(8, false);
    EXPECT_FALSE(ring_write(q.get(), nullptr, 0));
    EXPECT_FALSE(ring_write(q.get(), nullptr, -3));
    ASSERT_TRUE(write_text(q.get(), "ab"));
    // A null source with a positive length appends that many zero bytes, whereas zero and negative
    // lengths are refused.
    ASSERT_TRUE(ring_write(q.get(), nullptr, 3));
    EXPECT_EQ(contents(q.get()), std::string("ab\0\0\0", 5));
    // Dropping more than is stored empties the queue and returns the number actually removed, here
    // 2 + 3 = 5.
    EXPECT_EQ(ring_drop(q.get(), 100), 5);
    EXPECT_EQ(ring_drop(q.get(), 1), 0);
    ASSERT_TRUE(write_text(q.get(), "xyz"));
    ring_clear(q.get());
    EXPECT_EQ(ring_count(q.get()), 0);
    EXPECT_EQ(contents(q.get()), "");
}

}  // namespace
