// The media module's state machine without a window: status frames, commands, the listing
// packets and the walk through a disk played by a small module in the test.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "link/frame.h"
#include "media/listing_packet.h"
#include "media/media_scanner.h"
#include "protocol/engine.h"
#include "protocol/messages.h"

namespace {

using bytes = std::vector<uint8_t>;

// Takes the place of the real link: it copies each frame the module sends into a list and never
// delivers input. Tests feed input straight to media_on_frame instead.
struct capture_link : protocol_io {
    std::vector<bytes> sent;
    int receive(ring_buffer*) override { return 0; }
    void send(const uint8_t* f, int len) override { sent.emplace_back(f, f + len); }
    void peer_clear() override {}
};

// Wraps a payload in a link frame. A 12-byte payload gives 17 bytes, and the buffer is cut to the
// length that frame_build returns.
bytes media_frame(const bytes& payload12) {
    bytes out(32);
    const int n = frame_build(out.data(), 32, MSG_MEDIA, payload12.data(),
                              static_cast<int>(payload12.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

using media_test::listing;

bytes ascii(const std::string& s) {
    return bytes(s.begin(), s.end());
}

// A tree of the disk the test module lists.
struct disk_entry {
    std::string name;
    bool file;
    // Empty for files. A folder without children is answered with a packet of kind
    // LISTING_KIND_EMPTY.
    std::vector<disk_entry> children;
};

// Drives the media module by hand: frames go in through media_on_frame, time passes only in
// tick_for, commands are caught by capture_link, and the callbacks write what the module reports
// into the lists below.
class media_scan : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes first, so that the link, log level and callbacks installed after it stay
        // in force for the test.
        core_state_reset();
        protocol_io_set(&link);
        app.scanner_log_level = 0;
        media_callbacks cb;
        cb.file_found = [this](const media_node* folder, const char* name, uint32_t, uint16_t,
                               bool first) {
            // Keeps only the name of the folder that holds the file, not the whole path, so a
            // nested file reads "Deep/d1.wav". The entry at the same index in firsts belongs to
            // it.
            files.push_back(folder->name + "/" + name);
            firsts.push_back(first);
        };
        cb.scan_finished = [this](int count, int reason) {
            // The time of the report is kept so that tests can measure how long the scan took to
            // end.
            finished.push_back({count, reason, clock.now()});
        };
        cb.play_device_changed = [this](int code) {
            // The remaining callbacks write short texts into one list, so a test checks their
            // values and their order with a single comparison.
            events.push_back("device " + std::to_string(code));
        };
        cb.sub_state_changed = [this](int s) { events.push_back("sub " + std::to_string(s)); };
        cb.udisk_attached = [this] { events.push_back("disk in"); };
        cb.udisk_removed = [this] { events.push_back("disk out"); };
        cb.bluetooth_changed = [this](bool c, bool p) {
            // Both flags print as digits, so "bt 10" means the first is true and the second false.
            events.push_back("bt " + std::to_string(c) + std::to_string(p));
        };
        cb.progress = [this](int total, int number, int m, int s, int type, bool one) {
            events.push_back("progress " + std::to_string(total) + " " + std::to_string(number) +
                             " " + std::to_string(m) + ":" + std::to_string(s) + " type " +
                             std::to_string(type) + (one ? " one" : " all"));
        };
        cb.extra_status = [this](int a, int b, int c, uint32_t x, uint32_t y) {
            events.push_back("extra " + std::to_string(a) + " " + std::to_string(b) + " " +
                             std::to_string(c) + " " + std::to_string(x) + " " + std::to_string(y));
        };
        cb.playing_file = [this](const char* name, uint32_t id, uint16_t) {
            events.push_back(std::string("playing ") + name + " " + std::to_string(id));
        };
        media_set_callbacks(cb);
    }
    void TearDown() override { core_state_reset(); }

    // Feeds a listing packet as the module does: data frames of at most 10 bytes.
    void feed_packet(const bytes& p) {
        // A frame's payload is 0x82, the number of data bytes, then ten places padded with zeros.
        // An 18-byte packet therefore travels as two frames of 10 and 8 data bytes, and the count
        // keeps the padding out of the packet.
        for (size_t at = 0; at < p.size(); at += 10) {
            bytes chunk(12, 0);
            const size_t n = std::min<size_t>(10, p.size() - at);
            chunk[0] = 0x82;
            chunk[1] = static_cast<uint8_t>(n);
            std::copy_n(p.begin() + static_cast<long>(at), n, chunk.begin() + 2);
            const bytes f = media_frame(chunk);
            media_on_frame(f.data(), static_cast<int>(f.size()));
        }
    }
    void status(bytes p) {
        // Pads to the 12 bytes of a status payload, so that tests write only the leading bytes
        // they care about.
        p.resize(12, 0);
        const bytes f = media_frame(p);
        media_on_frame(f.data(), static_cast<int>(f.size()));
    }
    void tick_for(uint32_t ms, uint32_t step = 10) {
        // The clock moves before each tick, so the module sees the new time. A span that is no
        // multiple of the step is rounded up to the next one.
        for (uint32_t t = 0; t < ms; t += step) {
            clock.advance(step);
            media_tick();
        }
    }
    // Type-114 payloads sent since the last call.
    std::vector<bytes> commands() {
        // Strips the three bytes before the payload and the two after it. The list of sent frames
        // is emptied as well, so a call made just to discard earlier commands is a normal use.
        std::vector<bytes> out;
        for (const bytes& f : link.sent)
            if (f.size() > 5 && f[2] == MSG_MEDIA_CMD) out.emplace_back(f.begin() + 3, f.end() - 2);
        link.sent.clear();
        return out;
    }

    // Answers every command with the disk's entries (items count from 1), ticking between,
    // until the scan ends or `limit` passes are made.
    void serve(const disk_entry& root, int limit = 5000) {
        // Remembered between commands, because a query for an item does not name the folder it
        // refers to.
        const disk_entry* folder = &root;
        for (int k = 0; k < limit && media_is_scanning(); ++k) {
            for (const bytes& c : commands()) {
                size_t index = 0;
                // Nine bytes with 0x02 at offset 6 ask to enter a folder; play commands have the
                // same length but 0x01 there. The id is sent high half first, low byte first
                // within each half.
                if (c.size() == 9 && c[6] == 0x02) {
                    const uint32_t id =
                        uint32_t{c[1]} << 24 | uint32_t{c[0]} << 16 | uint32_t{c[4]} << 8 | c[3];
                    // Entering is answered with the first entry, since index stays 0. The id must
                    // be known already: the test registers the root as 0, and the other ids are
                    // given out when the entries are listed.
                    folder = ids.at(id);
                } else if (c.size() == 6) {
                    // A query carries the number of the last entry received. As items count from
                    // 1, that number is also the index of the next entry: after item 4 comes index
                    // 4, sent as item 5.
                    index = static_cast<size_t>(c[0] | c[1] << 8);
                } else {
                    continue;
                }
                if (folder->children.empty()) {
                    feed_packet(listing(LISTING_KIND_EMPTY, 0, LISTING_FLAG_LAST, 0, {}));
                } else if (index < folder->children.size()) {
                    const disk_entry& e = folder->children[index];
                    const uint32_t id = id_of(&e);
                    uint8_t flags = e.file ? LISTING_FLAG_FILE : 0;
                    // Tells the scanner that the folder ends here and that no further query is
                    // needed.
                    if (index + 1 == folder->children.size()) flags |= LISTING_FLAG_LAST;
                    feed_packet(
                        listing(1, static_cast<uint16_t>(index + 1), flags, id, ascii(e.name)));
                }
            }
            // Fed packets are handled in the tick, so the next command appears only after time has
            // passed.
            tick_for(10);
        }
    }
    // Gives an entry the same id each time it is listed. With the root stored first, new ids start
    // at 0x01000001, so both halves of the id are non-zero and must survive the round trip.
    uint32_t id_of(const disk_entry* e) {
        for (const auto& [id, p] : ids)
            if (p == e) return id;
        const uint32_t id = 0x01000000u + static_cast<uint32_t>(ids.size());
        ids[id] = e;
        return id;
    }

    struct finish_note {
        int count;
        int reason;
        uint32_t at;
    };
    // Starts at 100000 ms and is moved by tick_for, which makes the timing checks exact to one
    // tick.
    manual_clock clock{100000};
    capture_link link;
    std::vector<std::string> files;
    std::vector<bool> firsts;
    std::vector<finish_note> finished;
    std::vector<std::string> events;
    // Points into the tree owned by the test, which must stay unchanged while the scan runs.
    std::map<uint32_t, const disk_entry*> ids;
};

// The order a depth-first walk reports: a folder's files, then each subfolder in turn.
void expected_order(const disk_entry& folder, std::vector<std::string>& out) {
    // Two passes, because a listing may mix files and folders: l1, Sub, l2 is reported as l1, l2
    // and then the contents of Sub.
    for (const disk_entry& e : folder.children)
        if (e.file) out.push_back(folder.name + "/" + e.name);
    for (const disk_entry& e : folder.children)
        if (!e.file) expected_order(e, out);
}

TEST_F(media_scan, every_command_has_its_payload) {
    struct row {
        const char* what;
        std::function<void()> send;
        // Left empty when the call must not send a command at all.
        bytes payload;
    };
    const row rows[] = {
        {"usb player", media_select_usb_player, {0x00, 0x00, 0xA8}},
        {"recorder", media_select_recorder, {0x00, 0x00, 0xC8}},
        {"bluetooth", media_select_bluetooth, {0x00, 0x00, 0xC7}},
        {"usb audio", media_select_usb_audio, {0x00, 0x00, 0xB5}},
        {"coaxial", [] { media_select_spdif(0); }, {0x01, 0x00, 0xC3}},
        {"optical", [] { media_select_spdif(2); }, {0x03, 0x00, 0xC3}},
        {"spdif 3 ignored", [] { media_select_spdif(3); }, {}},
        {"play entry",
         [] { media_play_entry(0x12345678); },
         {0x34, 0x12, 0xD1, 0x78, 0x56, 0xD2, 0x01, 0x00, 0xD0}},
        {"play", [] { media_key(MEDIA_KEY_PLAY); }, {0x00, 0x00, 0xA0}},
        {"pause", [] { media_key(MEDIA_KEY_PAUSE); }, {0x00, 0x00, 0xA1}},
        {"bt play", [] { media_key(MEDIA_KEY_BT_PLAY_PAUSE); }, {0x00, 0x00, 0xA2}},
        {"previous", [] { media_key(MEDIA_KEY_PREVIOUS); }, {0x00, 0x00, 0xA4}},
        {"next", [] { media_key(MEDIA_KEY_NEXT); }, {0x00, 0x00, 0xA6}},
        {"repeat", [] { media_key(MEDIA_KEY_REPEAT); }, {0x00, 0x00, 0xAA}},
        {"record", [] { media_key(MEDIA_KEY_RECORD); }, {0x00, 0x00, 0xE0}},
    };
    for (const row& r : rows) {
        r.send();
        // Taking the commands after each call empties the list, so a row sees only what its own
        // call sent.
        const auto sent = commands();
        if (r.payload.empty()) {
            EXPECT_TRUE(sent.empty()) << r.what;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << r.what;
        EXPECT_EQ(sent[0], r.payload) << r.what;
    }
    uint8_t p[9];
    ASSERT_EQ(media_enter_folder_payload(0xA1B2C3D4, p), 9);
    // Differs from playing an entry only in the 02 where play has 01. The id 0xA1B2C3D4 goes out
    // as B2 A1 and then D4 C3.
    EXPECT_EQ(bytes(p, p + 9), (bytes{0xB2, 0xA1, 0xD1, 0xD4, 0xC3, 0xD2, 0x02, 0x00, 0xD0}));
    ASSERT_EQ(media_query_item_payload(0x0102, p), 6);
    // The item number goes low byte first, so 0x0102 becomes 02 01.
    EXPECT_EQ(bytes(p, p + 6), (bytes{0x02, 0x01, 0xD1, 0x08, 0x00, 0xD0}));
}

TEST_F(media_scan, an_empty_root_ends_after_about_100_ms_with_no_songs) {
    // The scan begins by entering the root, whose id is 0, so the id bytes of the first command
    // are zeros.
    media_scan_start();
    ASSERT_EQ(commands(),
              (std::vector<bytes>{{0x00, 0x00, 0xD1, 0x00, 0x00, 0xD2, 0x02, 0x00, 0xD0}}));
    feed_packet(listing(LISTING_KIND_EMPTY, 0, LISTING_FLAG_LAST, 0, {}));
    const uint32_t answered = clock.now();
    // The end is not reported at once: the module rests about 100 ms after a folder. At 90 ms
    // nothing may be reported, and the upper limit of 130 ms leaves room for the 10 ms ticks.
    tick_for(90);
    EXPECT_TRUE(finished.empty()) << "the folder pause is not over";
    tick_for(60);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].count, 0);
    EXPECT_EQ(finished[0].reason, MEDIA_SCAN_DONE);
    EXPECT_GE(finished[0].at - answered, 100u);
    EXPECT_LE(finished[0].at - answered, 130u);
    EXPECT_FALSE(media_is_scanning());
    // The root node is freed as well by the time the scan has ended.
    EXPECT_EQ(media_live_nodes(), 0);
}

TEST_F(media_scan, the_walk_visits_folders_depth_first_in_listed_order_and_frees_them) {
    // Folders of folders, an empty folder, files before and after subfolders, nesting.
    const disk_entry root{
        "ROOT",
        false,
        {{"Albums",
          false,
          {{"A", false, {{"a1.mp3", true, {}}, {"a2.mp3", true, {}}}},
           {"B", false, {{"b1.mp3", true, {}}, {"Deep", false, {{"d1.wav", true, {}}}}}},
           {"Empty", false, {}}}},
         {"top.mp3", true, {}},
         {"Live",
          false,
          {{"l1.flac", true, {}}, {"Sub", false, {{"s1.mp3", true, {}}}}, {"l2.flac", true, {}}}}}};
    // The scan enters the root with id 0, and serve looks that id up, so it has to be registered
    // before serving starts.
    ids[0] = &root;
    media_scan_start();
    serve(root);
    std::vector<std::string> want;
    expected_order(root, want);
    EXPECT_EQ(files, want);
    ASSERT_EQ(finished.size(), 1u);
    // Eight files in this tree; folders are not counted.
    EXPECT_EQ(finished[0].count, static_cast<int>(want.size()));
    EXPECT_EQ(finished[0].reason, MEDIA_SCAN_DONE);
    EXPECT_EQ(media_live_nodes(), 0);
    // The first file of each folder is marked so the page can start a folder row.
    const std::vector<bool> want_firsts = {true, true, false, true, true, true, false, true};
    // In reported order: top, a1, a2, b1, d1, l1, l2, s1. Only a2 and l2 follow another file of
    // the same folder.
    EXPECT_EQ(firsts, want_firsts);
}

TEST_F(media_scan, a_utf16_name_arrives_as_utf8) {
    struct row {
        // UTF-16 with the low byte first, so 2D 4E is the unit 0x4E2D. The pair D83D DCB5 combines
        // to U+1F4B5, four bytes in UTF-8, while a lone half becomes the replacement character
        // U+FFFD.
        bytes units;
        std::string utf8;
    };
    const row rows[] = {
        {{'C', 0, 'a', 0, 'f', 0, 0xC9, 0x00}, "Caf\xC3\x89"},
        {{0x2D, 0x4E, 0x87, 0x65}, "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文
        {{0x3D, 0xD8, 0xB5, 0xDC}, "\xF0\x9F\x92\xB5"},          // a surrogate pair
        {{0x3D, 0xD8, 'x', 0}, "\xEF\xBF\xBDx"},                 // a lone surrogate
        {{'a', 0, 0, 0, 'b', 0}, "a"},                           // a zero unit ends it
        {{'a', 0, 'b'}, "a"},                                    // an odd byte is dropped
    };
    for (const row& r : rows) {
        listing_entry e;
        // The name is decoded as UTF-16 because of LISTING_FLAG_UTF16, not because of its content.
        const bytes p = listing(1, 1, LISTING_FLAG_FILE | LISTING_FLAG_UTF16, 7, r.units);
        ASSERT_TRUE(listing_decode(p.data(), static_cast<int>(p.size()), e));
        EXPECT_EQ(e.name, r.utf8);
    }
    // Cut at 126 bytes without splitting a character.
    bytes many;
    // Eighty characters of two bytes each would need 160 bytes of UTF-8, and 63 of them fill the
    // 126 allowed.
    for (int i = 0; i < 80; ++i)
        many.insert(many.end(), {0xC9, 0x00});
    listing_entry e;
    const bytes p = listing(1, 1, LISTING_FLAG_UTF16, 7, many);
    ASSERT_TRUE(listing_decode(p.data(), static_cast<int>(p.size()), e));
    EXPECT_EQ(e.name.size(), 126u);
    // The last byte is the second half of C3 89, so the final character is whole.
    EXPECT_EQ(static_cast<uint8_t>(e.name.back()), 0x89);
}

TEST_F(media_scan, a_0x81_frame_is_only_a_sign_of_life_and_other_sizes_are_ignored) {
    // Makes device 2 known and starts the module's watch for silence; the events this causes are
    // not of interest here.
    status({2, 2, 2});
    events.clear();
    tick_for(3000, 100);
    // The other bytes differ from the last status on purpose: taken as a status they would report
    // a new device, but this frame only restarts the silence timer.
    status({0x81, 6, 5, 0, 0, 9, 0, 9, 0, 1, 1, 0x18});
    EXPECT_TRUE(events.empty());
    tick_for(2000, 100);  // 5 s after the status frame, 2 s after the sign of life
    EXPECT_TRUE(events.empty()) << events.front();
    EXPECT_EQ(media_play_device(), 2);
    // 18 bytes: not even a sign of life.
    bytes p(13, 0);
    p[0] = 0x81;
    bytes f(32);
    f.resize(static_cast<size_t>(frame_build(f.data(), 32, MSG_MEDIA, p.data(), 13)));
    ASSERT_EQ(f.size(), 18u);
    media_on_frame(f.data(), 18);
    // Now 4100 ms have passed since the sign of life, and the module reports everything gone. Had
    // the 18-byte frame counted, only 2100 ms would have passed, less than the 3000 ms of silence
    // that caused no report earlier.
    tick_for(2100, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"sub 1", "device 0", "disk out"}));
}

TEST_F(media_scan, status_frames_report_changes_and_progress) {
    // Counts go low byte first: 2C 01 is 300 in total and 05 00 is number 5. The next two bytes
    // are the time 3:7, and the last one yields type 1 and the "one" mode.
    status({2, 2, 2, 0, 0, 0x2C, 0x01, 0x05, 0x00, 3, 7, 0x18});
    EXPECT_EQ(events, (std::vector<std::string>{"disk in", "device 2", "sub 2",
                                                "progress 300 5 3:7 type 1 one"}));
    events.clear();
    // Only differences are reported: the first byte is still 2, so "disk in" is not repeated.
    status({2, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(events, (std::vector<std::string>{"device 6", "bt 11", "sub 0"}));
    EXPECT_EQ(std::string(media_device_name(media_play_device())), "bluetooth");
    events.clear();
    status({0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(events, (std::vector<std::string>{"disk out", "bt 10"}));
    events.clear();
    // Here the two numbers go high byte first, unlike the counts in a status: 00 00 01 02 is 258
    // and FF 00 00 01 is 4278190081.
    status({0x80, 1, 2, 3, 0, 0, 1, 2, 0xFF, 0, 0, 1});
    EXPECT_EQ(events, (std::vector<std::string>{"extra 1 2 3 258 4278190081"}));
    EXPECT_EQ(std::string(media_device_name(42)), "unknown");
}

TEST_F(media_scan, a_source_switch_rests_the_walk_for_2_s) {
    media_scan_start();
    // Discards the first enter command, so the later check for an empty list concerns the pause
    // alone.
    commands();
    media_select_bluetooth();
    commands();
    // The packet arrives during the pause and is kept rather than dropped: it is still unhandled
    // after 1990 ms and reported once 2020 ms have passed.
    feed_packet(listing(1, 1, LISTING_FLAG_FILE, 5, ascii("x.mp3")));
    tick_for(1990);
    EXPECT_TRUE(files.empty()) << "a listing packet was handled during the pause";
    EXPECT_TRUE(commands().empty()) << "a retry was sent during the pause";
    tick_for(30);
    EXPECT_EQ(files, (std::vector<std::string>{"ROOT/x.mp3"}));
}

TEST_F(media_scan, ten_unanswered_retries_end_the_scan_with_reason_2) {
    media_scan_start();
    // Starts at 1 for the first request; each retry adds one more command.
    int enters = static_cast<int>(commands().size());
    for (int k = 0; k < 30 && finished.empty(); ++k) {
        tick_for(1000, 50);
        enters += static_cast<int>(commands().size());
    }
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].reason, MEDIA_SCAN_NO_ANSWER);
    // Giving up comes after the last retry has also gone unanswered, so the total is the first
    // request plus MEDIA_RETRIES_MAX.
    EXPECT_EQ(enters, 1 + MEDIA_RETRIES_MAX);
    EXPECT_EQ(media_live_nodes(), 0);
}

TEST_F(media_scan, an_answer_resets_the_retries) {
    media_scan_start();
    // Long enough for nine retries, one short of the limit. Without a reset by the answer, the
    // same span again would exceed the limit and end the scan.
    tick_for(2100 * 9, 50);
    feed_packet(listing(1, 1, LISTING_FLAG_FILE, 5, ascii("x.mp3")));
    tick_for(2100 * 9, 50);
    EXPECT_TRUE(finished.empty()) << "nine more retries after an answer are allowed";
}

TEST_F(media_scan, a_retry_asks_again_for_the_item_asked_even_after_a_playing_file_packet) {
    media_scan_start();
    commands();
    // The walk continues from the number in the packet: after item 4 the next query carries 4.
    feed_packet(listing(1, 4, LISTING_FLAG_FILE, 5, ascii("four.mp3")));
    tick_for(20);
    uint8_t ask4[9];
    // The buffer is filled while the second argument is evaluated, before the constructor reads
    // from it.
    const bytes asked(ask4, ask4 + media_query_item_payload(4, ask4));
    ASSERT_EQ(commands(), std::vector<bytes>{asked});
    // The module reports what it plays in the middle of the walk.
    feed_packet(listing(LISTING_KIND_PLAYING, 77, LISTING_FLAG_FILE, 0x0177, ascii("Song.mp3")));
    // Just past the retry time, so exactly one repeated query is due. The id 0x0177 in the playing
    // packet is 375 in the report.
    tick_for(MEDIA_RETRY_MS + 50);
    EXPECT_EQ(events, (std::vector<std::string>{"playing Song.mp3 375"}));
    EXPECT_EQ(commands(), std::vector<bytes>{asked}) << "the retry asks for item 4, not 77";
}

// A damaged disk: folders nested past the bound, a folder that lists itself, a listing that
// never ends. Each walk ends, says so, and frees what it held.
TEST_F(media_scan, a_damaged_disk_ends_the_walk_at_its_bounds) {
    // Far deeper than the walk may go, so the bound ends the walk and not the end of the tree.
    constexpr uint32_t DEEP_FOLDERS = 100;
    struct row {
        const char* name;
        // The entry the module lists for a query of `item` in folder `folder`.
        bytes (*answer)(uint32_t folder, uint16_t item);
        // A file is counted in the root and in each of the 32 levels below it, which gives
        // MEDIA_DEPTH_MAX + 1.
        int songs;
        const char* warning;
    };
    const row rows[] = {
        {"nested 100 deep",
         [](uint32_t folder, uint16_t item) {
             // Entering arrives as item 0 and is answered with a file; the query that follows gets
             // a subfolder as item 2, the last entry. Each folder thus holds one song and one
             // deeper folder whose id is one higher.
             if (item == 0 || folder == DEEP_FOLDERS)
                 return listing(1, 1, LISTING_FLAG_FILE | (folder == DEEP_FOLDERS ? 0x40 : 0),
                                0x100 + folder, ascii("f.mp3"));
             return listing(1, 2, LISTING_FLAG_LAST, folder + 1, ascii("d"));
         },
         MEDIA_DEPTH_MAX + 1, "[WARNING] more than 32 folders deep, skipped: d"},
        {"a folder that lists itself",
         [](uint32_t folder, uint16_t item) {
             if (item == 0) return listing(1, 1, LISTING_FLAG_FILE, 0x100, ascii("f.mp3"));
             // The subfolder carries the id of the folder that contains it, so entering it leads
             // to the same listing again. The depth bound is what stops this walk.
             return listing(1, 2, LISTING_FLAG_LAST, folder, ascii("again"));
         },
         MEDIA_DEPTH_MAX + 1, "[WARNING] more than 32 folders deep, skipped: again"},
        {"a listing without end",
         [](uint32_t, uint16_t) { return listing(1, 1, LISTING_FLAG_FILE, 0x100, ascii("f.mp3")); },
         MEDIA_ENTRIES_MAX, "[WARNING] more than 65536 entries, scan cut short!"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();  // a fresh module and callbacks for each disk
        // Must follow SetUp, which sets the level to 0; warnings are printed from level 2 on.
        app.scanner_log_level = 2;
        testing::internal::CaptureStdout();
        media_scan_start();
        uint32_t folder = 0;
        // Each pass answers at most one entry in these walks, so the limit lies above the longest
        // one and only stops a scan that would never end.
        for (int k = 0; k < MEDIA_ENTRIES_MAX + 1000 && media_is_scanning(); ++k) {
            for (const bytes& c : commands()) {
                uint16_t item = 0;
                if (c.size() == 9)
                    folder =
                        uint32_t{c[1]} << 24 | uint32_t{c[0]} << 16 | uint32_t{c[4]} << 8 | c[3];
                else
                    item = static_cast<uint16_t>(c[0] | c[1] << 8);
                // After an enter command the item stays 0, and folder keeps its value for the
                // queries that follow.
                feed_packet(r.answer(folder, item));
            }
            tick_for(10);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(media_is_scanning());
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].reason, MEDIA_SCAN_CUT);
        EXPECT_EQ(finished[0].count, r.songs);
        EXPECT_EQ(media_live_nodes(), 0);
        // A failure prints only the first 300 characters, since the captured log can be long.
        EXPECT_NE(out.find(r.warning), std::string::npos) << out.substr(0, 300);
        // SetUp does not empty these lists, so the results of this row would otherwise be counted
        // in the next.
        finished.clear();
        files.clear();
    }
}

// However deep a tree is, freeing it does not recurse (a Release build crashed here).
TEST(media_tree, a_tree_500000_folders_deep_is_freed_without_running_out_of_stack) {
    // The chain has DEPTH nodes including the root. One more node beside the deepest makes DEPTH +
    // 1, the number that media_tree_free has to return.
    constexpr int DEPTH = 500000;
    // Runs in a child process, so a stack overflow would end only the child and show up as a wrong
    // exit status. Exit code 0 also confirms the number of freed nodes.
    EXPECT_EXIT(
        {
            auto* root = new media_node;
            media_node* n = root;
            for (int i = 1; i < DEPTH; ++i) {
                n->first_child = new media_node;
                n->first_child->parent = n;
                n = n->first_child;
            }
            n->next = new media_node;  // siblings below and beside are freed too
            n->next->parent = n->parent;
            std::exit(media_tree_free(root) == DEPTH + 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(media_scan, broken_packets_are_skipped_and_counted_without_losing_the_next) {
    media_scan_start();
    commands();
    bytes bad_sum = listing(1, 1, LISTING_FLAG_FILE, 5, ascii("bad.mp3"));
    // Changes only the checksum, so the packet has the right length and fails on the sum alone.
    bad_sum.back() ^= 0x55;
    // A valid checksum over a length too short to hold the packet's own header.
    bytes short_len = {0xAA, 0x00, 0x02, 0x01};
    uint8_t sum = 0;
    for (uint8_t b : short_len)
        sum = static_cast<uint8_t>(sum + b);
    short_len.push_back(sum);
    // Announces a length of 0x0100, or 256 bytes, of which none beyond the kind byte follow.
    const bytes oversize = {0xAA, 0x01, 0x00, 0x01};
    for (const bytes& junk : {bad_sum, short_len, oversize}) {
        // Fed and ticked one at a time, so that each piece is judged before the next arrives and
        // cannot be taken for part of it.
        feed_packet(junk);
        tick_for(20);
    }
    // A data frame claiming more bytes than it holds.
    status({0x82, 11, 0xAA, 0, 10});
    // The count is checked before the good packet, whose file must then come through although
    // nothing but broken input preceded it.
    EXPECT_EQ(media_bad_packets(), 3u);
    EXPECT_TRUE(files.empty());
    feed_packet(listing(1, 1, LISTING_FLAG_FILE | LISTING_FLAG_LAST, 5, ascii("good.mp3")));
    tick_for(200);
    EXPECT_EQ(files, (std::vector<std::string>{"ROOT/good.mp3"}));
}

TEST_F(media_scan, a_playing_file_packet_is_reported_outside_a_scan) {
    feed_packet(listing(LISTING_KIND_PLAYING, 3, LISTING_FLAG_FILE, 0x0101, ascii("Song.mp3")));
    // The report comes from the tick, not from feeding the frame. The id 0x0101 is 257, and the
    // item number 3 does not appear.
    tick_for(20);
    EXPECT_EQ(events, (std::vector<std::string>{"playing Song.mp3 257"}));
}

TEST_F(media_scan, stop_reports_reason_1_and_a_second_start_is_refused) {
    media_scan_start();
    media_scan_start();
    // The refused second start sends no command of its own, so only the enter command of the first
    // is there.
    EXPECT_EQ(commands().size(), 1u);
    // The report is made inside the call, with no tick in between.
    media_scan_stop();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].reason, MEDIA_SCAN_STOPPED);
    media_scan_stop();
    EXPECT_EQ(finished.size(), 1u) << "no report without a running scan";
}

TEST_F(media_scan, log_lines_follow_the_level_of_their_prefix) {
    struct row {
        int level;
        bool info, warning;
    };
    for (const row r :
         {row{0, false, false}, row{1, false, false}, row{2, false, true}, row{3, true, true}}) {
        // Ends the scan left running by the row before; otherwise the first start would already be
        // refused. The capturing link is installed again after it.
        core_state_reset();
        protocol_io_set(&link);
        app.scanner_log_level = r.level;
        testing::internal::CaptureStdout();
        // The first start logs the info line, and the second, refused because a scan is running,
        // logs the warning. Level 2 shows only the warning, level 3 both, and lower levels
        // neither.
        media_scan_start();
        media_scan_start();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("[INFO] enter folder: ROOT") != std::string::npos, r.info) << r.level;
        EXPECT_EQ(out.find("[WARNING] scanner is working!") != std::string::npos, r.warning)
            << r.level;
    }
}

}  // namespace
