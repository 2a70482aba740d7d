/*
 * Simulates the mixer's media player: a disk of folders and songs, a play list with a running
 * clock, a recorder, other sources and a lock that says which client holds the player.
 * sim_media_init fills the disk before anything else is used. Client keys enter through
 * sim_media_command and local ones through sim_media_console; both, like sim_media_periodic, call
 * advance before they change the state, so that playing time is counted under the old one. Player
 * state goes out in the frame built by sim_media_status, while folder entries and loaded songs go
 * out as packets that send_packet cuts up. The lock is kept in sim_media and mirrored in the
 * parameter table.
 */
#include "sim_media.h"

#include <algorithm>
#include <sstream>

#include "link/frame.h"
#include "protocol/messages.h"

namespace {

constexpr int MEDIA_PAYLOAD = 12;  // type-113 frames are 17 bytes long
// The 12 payload bytes less the marker and the count that send_packet puts in front of each piece.
constexpr int LISTING_CHUNK = 10;
constexpr uint8_t KIND_PLAYING = 0;
constexpr uint8_t KIND_ENTRY = 1;
constexpr uint8_t KIND_EMPTY = 2;
// The flags are combined in one byte: a file with an accented name at the end of its folder has
// 0xC1.
constexpr uint8_t FLAG_FILE = 0x01;
constexpr uint8_t FLAG_LAST = 0x40;
constexpr uint8_t FLAG_UTF16 = 0x80;
// Another surface on the network, as the lock words name it.
constexpr uint16_t OTHER_CLIENT[4] = {0x7F00, 0x0063, 0x2222, 0x0001};

// True for names that can be sent with one byte per character, the empty name included.
bool plain(const std::u16string& s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

// Widens byte by byte, which is right for ASCII only. Accented names are therefore written as u""
// literals.
std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string numbered(const char* stem, int n, const char* ext) {
    char text[64];
    // Pads the number to two digits: stem "Pop", 3 and "mp3" give "Pop 03.mp3".
    std::snprintf(text, sizeof text, "%s %02d.%s", stem, n, ext);
    return u16(text);
}

// Returns the new id so that a folder can be used as the parent of later entries. The push may
// move the whole vector, so pointers from find or children do not outlive this call, while an
// index such as m.playing stays right because entries are only appended.
uint32_t add(sim_media& m, uint32_t parent, bool file, const std::u16string& name) {
    const uint32_t id = m.next_id++;
    m.disk.push_back({id, parent, file, name});
    return id;
}

std::vector<const sim_media_entry*> children(const sim_media& m, uint32_t folder) {
    std::vector<const sim_media_entry*> out;
    for (const auto& e : m.disk)
        if (e.parent == folder && e.id != folder) out.push_back(&e);
    // Keeps disk order, with files and folders mixed as they were added; item numbers in a listing
    // depend on it. The pointers lead into m.disk.
    return out;
}

const sim_media_entry* find(const sim_media& m, uint32_t id) {
    for (const auto& e : m.disk)
        if (e.id == id) return &e;
    return nullptr;
}

// One listing packet, cut into type-113 data frames of at most 10 bytes each.
void send_packet(uint8_t kind, uint16_t item, const sim_media_entry* e, bool last,
                 std::vector<sim_frame>& out) {
    // The name is encoded first, since its size in bytes goes into the length field of the header.
    std::vector<uint8_t> name;
    uint8_t flags = last ? FLAG_LAST : 0;
    if (e) {
        if (e->file) flags |= FLAG_FILE;
        if (plain(e->name)) {
            for (char16_t c : e->name)
                name.push_back(static_cast<uint8_t>(c));
        } else {
            // A single character outside ASCII switches the whole name to two bytes per character,
            // low byte first, unlike the header fields. The 12 characters of "Café Été.wav" take
            // 24 bytes.
            flags |= FLAG_UTF16;
            for (char16_t c : e->name) {
                name.push_back(static_cast<uint8_t>(c));
                name.push_back(static_cast<uint8_t>(c >> 8));
            }
        }
    }
    uint32_t id = e ? e->id : 0;
    // Counts what follows the length field: nine header bytes, the name and the checksum.
    // "Intro.mp3" gives 19, and the whole packet is 22 bytes long.
    uint16_t l = static_cast<uint16_t>(10 + name.size());
    std::vector<uint8_t> p = {0xAA,
                              static_cast<uint8_t>(l >> 8),
                              static_cast<uint8_t>(l),
                              kind,
                              static_cast<uint8_t>(item >> 8),
                              static_cast<uint8_t>(item),
                              flags,
                              0,
                              static_cast<uint8_t>(id >> 24),
                              static_cast<uint8_t>(id >> 16),
                              static_cast<uint8_t>(id >> 8),
                              static_cast<uint8_t>(id)};
    p.insert(p.end(), name.begin(), name.end());
    // Sum of all bytes before it, the leading 0xAA included, modulo 256.
    uint8_t sum = 0;
    for (uint8_t b : p)
        sum = static_cast<uint8_t>(sum + b);
    p.push_back(sum);
    for (size_t at = 0; at < p.size(); at += LISTING_CHUNK) {
        size_t n = std::min<size_t>(LISTING_CHUNK, p.size() - at);
        // Every piece is padded with zeros to the full payload, and its second byte tells how many
        // bytes count. A packet of 22 bytes goes out as 10, 10 and 2.
        std::vector<uint8_t> chunk(MEDIA_PAYLOAD, 0);
        chunk[0] = 0x82;
        chunk[1] = static_cast<uint8_t>(n);
        std::copy_n(p.begin() + static_cast<long>(at), n, chunk.begin() + 2);
        out.push_back(sim_build(MSG_MEDIA, chunk));
    }
}

// Answers entry `index` (0-based) of the current folder.
void send_entry(const sim_media& m, size_t index, std::vector<sim_frame>& out) {
    if (!m.disk_present) return;  // nothing to read: the surface's requests go unanswered
    auto list = children(m, m.folder);
    // An empty folder gets a packet of its own instead of silence. An id that no entry has as its
    // parent ends up here too.
    if (list.empty()) {
        send_packet(KIND_EMPTY, 0, nullptr, true, out);
        return;
    }
    if (index >= list.size()) return;  // past the last entry: nothing to tell
    // Items count from 1 and the index from 0: in a folder of five, index 4 is sent as item 5 with
    // the last flag.
    send_packet(KIND_ENTRY, static_cast<uint16_t>(index + 1), list[index], index + 1 == list.size(),
                out);
}

uint8_t file_type(const std::u16string& name) {
    auto ends = [&](const std::u16string& ext) {
        // Compares from the end of the name. `b | 0x20` turns an upper-case letter into lower case
        // and leaves the dot as it is, so "REC0001.WAV" matches ".wav"; the extension itself has
        // to be given in lower case.
        return name.size() >= ext.size() &&
               std::equal(ext.rbegin(), ext.rend(), name.rbegin(),
                          [](char16_t a, char16_t b) { return a == (b | 0x20); });
    };
    if (ends(u".mp3")) return 1;
    if (ends(u".wav")) return 2;
    if (ends(u".wma")) return 3;
    if (ends(u".ape")) return 4;
    if (ends(u".flac")) return 5;
    return 0;
}

// Files in walk order (a folder's files, then its subfolders), as the player numbers them.
void files_in_order(const sim_media& m, uint32_t folder, std::vector<int>& out) {
    // Collects positions in m.disk, not ids, which is also what m.playing holds.
    for (size_t i = 0; i < m.disk.size(); ++i)
        if (m.disk[i].parent == folder && m.disk[i].file && m.disk[i].id != folder)
            out.push_back(static_cast<int>(i));
    // Calls itself for each subfolder. The id test keeps an entry that is its own parent from
    // recursing without end.
    for (const auto& e : m.disk)
        if (e.parent == folder && !e.file && e.id != folder) files_in_order(m, e.id, out);
}

// Parent 0 is the top level. The list is built anew on each call, so a fresh recording is in it at
// once, and without a disk it is empty.
std::vector<int> playlist(const sim_media& m) {
    std::vector<int> out;
    if (m.disk_present) files_in_order(m, 0, out);
    return out;
}

// Has to run before sub_state changes. Time counts only while a song plays, but last_ms always
// moves on, so a pause is not added afterwards. The unsigned difference survives a wrap of the
// clock: from 0xFFFFFF00 to 0x00000100 is 512 ms.
void advance(sim_media& m, uint32_t now_ms) {
    if (m.sub_state == 2 && m.playing >= 0) m.elapsed_ms += now_ms - m.last_ms;
    m.last_ms = now_ms;
}

// Expects a valid position in m.disk. Announces the song, but leaves the status frame to the
// callers, which send it once they are done.
void load(sim_media& m, int index, std::vector<sim_frame>& out) {
    m.playing = index;
    m.elapsed_ms = 0;
    m.play_device = 2;
    m.sub_state = 2;
    send_packet(KIND_PLAYING, 0, &m.disk[static_cast<size_t>(index)], true, out);
}

// The next or previous song of the play list, wrapping round.
void step_song(sim_media& m, int dir, std::vector<sim_frame>& out) {
    const auto list = playlist(m);
    if (list.empty()) return;
    auto at = std::find(list.begin(), list.end(), m.playing);
    // When nothing is loaded, m.playing is not in the list and the first song is taken, whatever
    // the direction.
    long pos = at == list.end() ? 0 : (at - list.begin()) + dir;
    const long n = static_cast<long>(list.size());
    // % keeps the sign in C++, hence the second round. With 121 songs, -1 becomes 120, the last
    // one, and 121 becomes 0.
    pos = ((pos % n) + n) % n;
    load(m, list[static_cast<size_t>(pos)], out);
}

// Creates the folder at the first recording. This may append to m.disk, so pointers taken before
// the call must not be used after it.
uint32_t record_folder(sim_media& m) {
    for (const auto& e : m.disk)
        if (e.parent == 0 && !e.file && e.name == u"RECORD") return e.id;
    return add(m, 0, false, u"RECORD");
}

void set_lock(sim_media& m, sim_state& s, int holder, uint16_t alive) {
    m.lock_holder = holder;
    // With the lock free, the words still show this client, and only the flag below is absent.
    const uint16_t* who = holder == 2 ? OTHER_CLIENT : m.client;
    for (int i = 0; i < 4; ++i)
        s.params[SIM_LOCK_FIRST + i] = who[i];
    // The top bit of the first word marks the lock as held: the other client's 0x7F00 appears as
    // 0xFF00.
    if (holder != 0) s.params[SIM_LOCK_FIRST] |= 0x8000;
    s.params[SIM_LOCK_ALIVE] = alive;
}

}  // namespace

void sim_media_init(sim_media& m) {
    // Starting from a fresh object also restarts next_id, so the entries get the same ids after
    // each call.
    m = sim_media{};
    add(m, 0, true, u"Intro.mp3");
    const uint32_t music = add(m, 0, false, u"Music");
    const uint32_t pop = add(m, music, false, u"Pop");
    for (int i = 1; i <= 50; ++i)
        add(m, pop, true, numbered("Pop", i, "mp3"));
    const uint32_t rock = add(m, music, false, u"Rock");
    for (int i = 1; i <= 40; ++i)
        add(m, rock, true, numbered("Rock", i, "mp3"));
    // The folder name and the last file in it contain accents and are sent in two-byte form; the
    // nine numbered files are plain.
    const uint32_t accents = add(m, music, false, u"\u00C9clats");
    for (int i = 1; i <= 9; ++i)
        add(m, accents, true, numbered("Eclat", i, "flac"));
    add(m, accents, true, u"Caf\u00E9 \u00C9t\u00E9.wav");
    const uint32_t live = add(m, 0, false, u"Live");
    for (int i = 1; i <= 10; ++i)
        add(m, live, true, numbered("Live", i, "wav"));
    const uint32_t encore = add(m, live, false, u"Encore");
    for (int i = 1; i <= 5; ++i)
        add(m, encore, true, numbered("Encore", i, "ape"));
    // Has no children, so entering it brings the KIND_EMPTY packet.
    add(m, live, false, u"Empty");
    const uint32_t deep = add(m, 0, false, u"Deep");
    const uint32_t level2 = add(m, deep, false, u"Level 2");
    const uint32_t level3 = add(m, level2, false, u"Level 3");
    // These files lie three folders down and are reached only through the recursion in
    // files_in_order. They bring the disk to 121 songs.
    for (int i = 1; i <= 5; ++i)
        add(m, level3, true, numbered("Deep", i, "wma"));
    add(m, 0, false, u"Nothing here");
}

int sim_media_song_count(const sim_media& m) {
    if (!m.disk_present) return 0;
    return static_cast<int>(
        std::count_if(m.disk.begin(), m.disk.end(), [](const auto& e) { return e.file; }));
}

std::string sim_media_command(sim_media& m, const uint8_t* p, int len, uint32_t now_ms,
                              std::vector<sim_frame>& out) {
    advance(m, now_ms);
    // Nine bytes in groups of three, each closed by a marker: the upper half of the id, the lower
    // half, then the action. The length is tested first so that a shorter command is not read past
    // its end.
    if (len == 9 && p[2] == 0xD1 && p[5] == 0xD2 && p[8] == 0xD0 && (p[6] == 1 || p[6] == 2)) {
        // Both halves come low byte first, so p[1] is the highest byte and p[3] the lowest. With
        // p[0] and p[1] zero, p[3] = 5 and p[4] = 1 give id 261.
        uint32_t id = uint32_t{p[1]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[4]} << 8 | p[3];
        if (p[6] == 2) {
            // The id is not looked up: for an unknown folder send_entry finds no children and
            // reports it as empty.
            m.folder = id;
            send_entry(m, 0, out);
            return "media: enter folder " + std::to_string(id);
        }
        const sim_media_entry* e = find(m, id);
        if (!m.disk_present || !e || !e->file) return "media: play of no file";
        // The distance from the start of m.disk turns the pointer into the position that load
        // expects.
        load(m, static_cast<int>(e - m.disk.data()), out);
        out.push_back(sim_media_status(m, now_ms));
        return "media: play " + std::to_string(id);
    }
    if (len == 6 && p[2] == 0xD1 && p[3] == 0x08 && p[5] == 0xD0) {
        // Low byte first. Since items count from 1, item 3 used as an index means the fourth
        // entry. A client can walk a folder by sending back the last item it got, starting from 0.
        unsigned item = p[0] | p[1] << 8;
        send_entry(m, item, out);  // the entry after `item` (items count from 1)
        return "media: query item " + std::to_string(item);
    }
    if (len != 3 || p[1] != 0) return "media: unknown command";
    std::string what;
    switch (p[2]) {
        case 0xA0:  // play
            // Step 0 loads the first song when none is loaded; otherwise the song goes on from
            // where it stopped.
            if (m.playing < 0)
                step_song(m, 0, out);
            else
                m.sub_state = 2;
            what = "play";
            break;
        case 0xA1:
            // Acts only on a playing song, so a second press does not resume it; that takes the
            // play key.
            if (m.sub_state == 2) m.sub_state = 3;
            what = "pause";
            break;
        case 0xA2:
            m.bt_playing = !m.bt_playing;
            what = m.bt_playing ? "bluetooth play" : "bluetooth pause";
            break;
        case 0xA4:
            step_song(m, -1, out);
            what = "previous";
            break;
        case 0xA6:
            step_song(m, 1, out);
            what = "next";
            break;
        case 0xAA:
            m.repeat_one = !m.repeat_one;
            what = m.repeat_one ? "repeat one" : "repeat all";
            break;
        case 0xE0:
            if (m.play_device != 5 || !m.disk_present) return "media: record refused";
            // One key starts and stops. The state itself tells which, with 5 meaning that a
            // recording is running.
            if (m.sub_state != 5) {
                m.sub_state = 5;
                m.record_started_ms = now_ms;
                what = "record start";
            } else {
                m.sub_state = 1;
                char name[32];
                // The take number rises before it is used: after four takes the next file is
                // REC0005.WAV. The name is put on the disk only here, when the recording ends.
                std::snprintf(name, sizeof name, "REC%04d.WAV", ++m.takes);
                add(m, record_folder(m), true, u16(name));
                what = std::string("record saved ") + name;
            }
            break;
        case 0xA8:
            // The player is already selected, so the song goes on. Coming from another source, the
            // code below unloads it.
            if (m.play_device == 2) {
                what = "mode usb player (already)";
                break;
            }
            m.play_device = 2;
            m.sub_state = 1;
            m.playing = -1;
            what = "mode usb player";
            break;
        case 0xC8:
            m.play_device = 5;
            m.sub_state = 1;
            // Changing the source drops the loaded song, so a later play starts with the first one
            // of the list.
            m.playing = -1;
            what = "mode recorder";
            break;
        case 0xC7:
            m.play_device = 6;
            m.sub_state = 0;
            m.playing = -1;
            what = "mode bluetooth";
            break;
        case 0xB5:
            m.play_device = 9;
            m.sub_state = 0;
            m.playing = -1;
            what = "mode usb audio";
            break;
        case 0xC3:
            if (p[0] < 1 || p[0] > 3) return "media: unknown input";
            m.play_device = 10;
            // Inputs 1 to 3 are kept as 0 to 2 and are also reported as the sub-state. The kept
            // value serves again when the console selects this source.
            m.spdif_input = p[0] - 1;
            m.sub_state = m.spdif_input;
            m.playing = -1;
            what = "mode spdif " + std::to_string(m.spdif_input);
            break;
        default:
            return "media: unknown key";
    }
    // Follows each accepted key, also when it changed nothing; the early returns above send no
    // status.
    out.push_back(sim_media_status(m, now_ms));
    return "media: " + what;
}

std::vector<sim_frame> sim_media_periodic(sim_media& m, uint32_t now_ms) {
    advance(m, now_ms);
    std::vector<sim_frame> out;
    if (m.playing >= 0 && m.elapsed_ms >= SIM_SONG_SECONDS * 1000) {
        // Repeating only sets the clock back, without a new song packet, while step_song announces
        // the next song. Either way the time beyond the end of the song is dropped.
        if (m.repeat_one)
            m.elapsed_ms = 0;
        else
            step_song(m, 1, out);
    }
    // Built after the change of song, so it already describes the new one.
    out.push_back(sim_media_status(m, now_ms));
    if (m.play_device == 2 && m.playing >= 0) {
        const uint32_t id = m.disk[static_cast<size_t>(m.playing)].id;
        const uint32_t s = m.elapsed_ms / 1000;
        // Gives the seconds within the minute, the length of a song as minutes and seconds, and
        // the id with its high byte first. After 125 seconds the second byte is 5; the two minutes
        // are found only in the status frame.
        std::vector<uint8_t> p = {0x80,
                                  static_cast<uint8_t>(s % 60),
                                  static_cast<uint8_t>(SIM_SONG_SECONDS / 60),
                                  static_cast<uint8_t>(SIM_SONG_SECONDS % 60),
                                  static_cast<uint8_t>(id >> 24),
                                  static_cast<uint8_t>(id >> 16),
                                  static_cast<uint8_t>(id >> 8),
                                  static_cast<uint8_t>(id),
                                  0,
                                  0,
                                  0,
                                  0};
        out.push_back(sim_build(MSG_MEDIA, p));
    }
    return out;
}

sim_frame sim_media_status(const sim_media& m, uint32_t now_ms) {
    std::vector<uint8_t> p(MEDIA_PAYLOAD, 0);
    p[0] = m.disk_present ? 2 : 0;
    p[1] = static_cast<uint8_t>(m.play_device);
    p[2] = static_cast<uint8_t>(m.sub_state);
    if (m.play_device == 2) {
        const int files = sim_media_song_count(m);
        // Low byte first: 300 songs would be sent as 44 and 1.
        p[5] = static_cast<uint8_t>(files);
        p[6] = static_cast<uint8_t>(files >> 8);
        if (m.playing >= 0) {
            const auto list = playlist(m);
            const auto at = std::find(list.begin(), list.end(), m.playing);
            // Position in the play list counted from 1; 0 says that the song is not in it.
            const int number = at == list.end() ? 0 : static_cast<int>(at - list.begin()) + 1;
            const uint32_t elapsed = m.elapsed_ms / 1000;
            p[7] = static_cast<uint8_t>(number);
            p[8] = static_cast<uint8_t>(number >> 8);
            // 125 seconds are sent as 2 and 5. The minutes wrap at 256 to fit their byte.
            p[9] = static_cast<uint8_t>(elapsed / 60 % 256);
            p[10] = static_cast<uint8_t>(elapsed % 60);
            // The file type takes the upper four bits and leaves room for the repeat bit, which
            // has to be added after this assignment: a .flac file with repeat one gives 0x58.
            p[11] =
                static_cast<uint8_t>(file_type(m.disk[static_cast<size_t>(m.playing)].name) << 4);
        }
        if (m.repeat_one) p[11] |= 0x08;
    } else if (m.play_device == 5 && m.sub_state == 5) {
        // Recording time comes from the moment of the start, because advance counts only songs.
        const uint32_t t = (now_ms - m.record_started_ms) / 1000;
        p[9] = static_cast<uint8_t>(t / 60 % 256);
        p[10] = static_cast<uint8_t>(t % 60);
    } else if (m.play_device == 6) {
        // Bluetooth: p[10] = 0 paired, p[11] = 0 playing.
        p[10] = m.bt_connected ? 0 : 1;
        p[11] = m.bt_playing ? 0 : 1;
    }
    return sim_build(MSG_MEDIA, p);
}

void sim_media_client(sim_media& m, sim_state& s, uint32_t address, uint16_t port) {
    m.client[0] = static_cast<uint16_t>(address >> 16);
    m.client[1] = static_cast<uint16_t>(address);
    m.client[2] = port;
    m.client[3] = 0;
    // The lock words contain the holder's identity, so they are written again when the client that
    // holds the lock gets a new address or port.
    if (m.lock_holder == 1) set_lock(m, s, 1, 1);
}

void sim_media_after_write(sim_media& m, sim_state& s, const uint8_t* f, int len) {
    // Goes through the id and value pairs and stops before the two closing bytes of the frame.
    for (int at = FRAME_HEADER_SIZE; at + 4 <= len - 2; at += 4) {
        if (get_be16(f + at) != SIM_LOCK_ALIVE) continue;
        // Any value but 0 takes or keeps the lock, and 0 gives it back.
        const bool take = get_be16(f + at + 2) != 0;
        // The surface that takes part in the lock learns its own identity.
        for (int i = 0; i < 4; ++i)
            s.params[SIM_CLIENT_FIRST + i] = m.client[i];
        // Expects the write to be in s.params already. Setting the same holder again puts back the
        // lock words that the write has replaced.
        if (m.lock_holder == 2)
            set_lock(m, s, 2, 1);  // someone else's: the write changes nothing
        else if (take)
            set_lock(m, s, 1, 1);
        else
            set_lock(m, s, 0, 0);
    }
}

std::string sim_media_console(sim_media& m, sim_state& s, const std::string& args, uint32_t now_ms,
                              std::vector<sim_frame>& out) {
    std::istringstream in(args);
    std::string verb, what;
    in >> verb >> what;
    advance(m, now_ms);
    // To be called after set_lock, which has put the new words in the table. sim_notify stores
    // them once more unchanged and builds the frames. The loop relies on the ids from
    // SIM_LOCK_FIRST to SIM_LOCK_ALIVE following one another.
    auto notify_lock = [&] {
        std::vector<std::pair<uint16_t, uint16_t>> pairs;
        for (uint16_t id = SIM_LOCK_FIRST; id <= SIM_LOCK_ALIVE; ++id)
            pairs.emplace_back(id, s.params[id]);
        for (auto& f : sim_notify(s, pairs))
            out.push_back(std::move(f));
    };
    if (verb == "pull" || verb == "plug") {
        // Only the flag changes. The entries stay in m.disk, so the same files and ids are there
        // when the disk is plugged in again, but the song does not resume.
        m.disk_present = verb == "plug";
        if (!m.disk_present && m.play_device == 2) {
            m.playing = -1;
            m.sub_state = 1;
        }
        // A take without its disk is lost: the recorder stops and writes nothing.
        if (!m.disk_present && m.play_device == 5 && m.sub_state == 5) m.sub_state = 1;
        out.push_back(sim_media_status(m, now_ms));
        return m.disk_present ? "media: disk put back" : "media: disk pulled out";
    }
    if (verb == "lock" && what == "other") {
        // Takes the lock whoever holds it; from then on writes by this client leave it unchanged
        // until it is freed here.
        set_lock(m, s, 2, 1);
        notify_lock();
        return "media: another client holds the player";
    }
    if (verb == "lock" && what == "free") {
        set_lock(m, s, 0, 0);
        notify_lock();
        return "media: player lock free";
    }
    if (verb == "mode") {
        // atoi gives 0 for a missing or non-numeric argument, and the code is used without a range
        // check.
        const int code = std::atoi(what.c_str());
        m.play_device = code;
        // For source 10 the sub-state is the input chosen last; the others start at 1.
        m.sub_state = code == 10 ? m.spdif_input : 1;
        m.playing = -1;
        out.push_back(sim_media_status(m, now_ms));
        return "media: mode " + std::to_string(code) + " at the mixer";
    }
    return "media: unknown console command '" + args + "'";
}
