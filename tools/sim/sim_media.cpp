#include "sim_media.h"

#include <algorithm>

#include "protocol/messages.h"

namespace {

constexpr int MEDIA_PAYLOAD = 12;  // type-113 frames are 17 bytes long
constexpr int LISTING_CHUNK = 10;
constexpr uint8_t KIND_PLAYING = 0;
constexpr uint8_t KIND_ENTRY = 1;
constexpr uint8_t KIND_EMPTY = 2;
constexpr uint8_t FLAG_FILE = 0x01;
constexpr uint8_t FLAG_LAST = 0x40;
constexpr uint8_t FLAG_UTF16 = 0x80;

bool plain(const std::u16string& s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

std::vector<const sim_media_entry*> children(const sim_media& m, uint32_t folder) {
    std::vector<const sim_media_entry*> out;
    for (const auto& e : m.disk)
        if (e.parent == folder && e.id != folder) out.push_back(&e);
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
    std::vector<uint8_t> name;
    uint8_t flags = last ? FLAG_LAST : 0;
    if (e) {
        if (e->file) flags |= FLAG_FILE;
        if (plain(e->name)) {
            for (char16_t c : e->name)
                name.push_back(static_cast<uint8_t>(c));
        } else {
            flags |= FLAG_UTF16;
            for (char16_t c : e->name) {
                name.push_back(static_cast<uint8_t>(c));
                name.push_back(static_cast<uint8_t>(c >> 8));
            }
        }
    }
    uint32_t id = e ? e->id : 0;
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
    uint8_t sum = 0;
    for (uint8_t b : p)
        sum = static_cast<uint8_t>(sum + b);
    p.push_back(sum);
    for (size_t at = 0; at < p.size(); at += LISTING_CHUNK) {
        size_t n = std::min<size_t>(LISTING_CHUNK, p.size() - at);
        std::vector<uint8_t> chunk(MEDIA_PAYLOAD, 0);
        chunk[0] = 0x82;
        chunk[1] = static_cast<uint8_t>(n);
        std::copy_n(p.begin() + static_cast<long>(at), n, chunk.begin() + 2);
        out.push_back(sim_build(MSG_MEDIA, chunk));
    }
}

// Answers entry `index` (0-based) of the current folder.
void send_entry(const sim_media& m, size_t index, std::vector<sim_frame>& out) {
    auto list = children(m, m.folder);
    if (list.empty()) {
        send_packet(KIND_EMPTY, 0, nullptr, true, out);
        return;
    }
    if (index >= list.size()) return;  // past the last entry: nothing to tell
    send_packet(KIND_ENTRY, static_cast<uint16_t>(index + 1), list[index], index + 1 == list.size(),
                out);
}

uint8_t file_type(const std::u16string& name) {
    auto ends = [&](const std::u16string& ext) {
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

}  // namespace

void sim_media_init(sim_media& m) {
    m = sim_media{};
    m.disk = {
        {0x00000100, 0, false, u"Music"},         {0x00000200, 0, false, u"Live"},
        {0x00000300, 0, true, u"Intro.mp3"},      {0x00000101, 0x100, true, u"Song A.mp3"},
        {0x00000102, 0x100, true, u"Song B.wav"}, {0x00000103, 0x100, true, u"Caf\u00e9.flac"},
        {0x00000201, 0x200, false, u"Encore"},    {0x00000202, 0x200, true, u"Set 1.flac"},
    };
}

std::string sim_media_command(sim_media& m, const uint8_t* p, int len, uint32_t now_ms,
                              std::vector<sim_frame>& out) {
    if (len == 9 && p[2] == 0xD1 && p[5] == 0xD2 && p[8] == 0xD0 && (p[6] == 1 || p[6] == 2)) {
        uint32_t id = uint32_t{p[1]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[4]} << 8 | p[3];
        if (p[6] == 2) {
            m.folder = id;
            send_entry(m, 0, out);
            return "media: enter folder " + std::to_string(id);
        }
        const sim_media_entry* e = find(m, id);
        if (!e || !e->file) return "media: play of no file";
        m.playing = static_cast<int>(e - m.disk.data());
        m.play_device = 2;
        m.sub_state = 2;
        m.play_started_ms = now_ms;
        send_packet(KIND_PLAYING, 0, e, true, out);
        return "media: play " + std::to_string(id);
    }
    if (len == 6 && p[2] == 0xD1 && p[3] == 0x08 && p[5] == 0xD0) {
        unsigned item = p[0] | p[1] << 8;
        send_entry(m, item, out);  // the entry after `item` (items count from 1)
        return "media: query item " + std::to_string(item);
    }
    if (len == 3 && p[1] == 0) {
        switch (p[2]) {
            case 0xA8:
                m.play_device = 2;
                m.sub_state = 1;
                break;
            case 0xC8:
                m.play_device = 5;
                m.sub_state = 1;
                break;
            case 0xC7:
                m.play_device = 6;
                m.sub_state = 0;
                break;
            case 0xB5:
                m.play_device = 9;
                m.sub_state = 0;
                break;
            case 0xC3:
                if (p[0] < 1 || p[0] > 3) return "media: unknown input";
                m.play_device = 10;
                m.spdif_input = p[0] - 1;
                m.sub_state = m.spdif_input;
                break;
            default:
                return "media: unknown mode";
        }
        m.playing = -1;
        out.push_back(sim_media_status(m, now_ms));
        return "media: mode " + std::to_string(m.play_device);
    }
    return "media: unknown command";
}

sim_frame sim_media_status(const sim_media& m, uint32_t now_ms) {
    std::vector<uint8_t> p(MEDIA_PAYLOAD, 0);
    p[0] = 2;  // a USB disk is attached
    p[1] = static_cast<uint8_t>(m.play_device);
    p[2] = static_cast<uint8_t>(m.sub_state);
    if (m.play_device == 2 || m.play_device == 5) {
        int files = static_cast<int>(
            std::count_if(m.disk.begin(), m.disk.end(), [](const auto& e) { return e.file; }));
        p[5] = static_cast<uint8_t>(files);
        p[6] = static_cast<uint8_t>(files >> 8);
        if (m.playing >= 0) {
            int number =
                1 + static_cast<int>(std::count_if(m.disk.begin(), m.disk.begin() + m.playing,
                                                   [](const auto& e) { return e.file; }));
            uint32_t elapsed = (now_ms - m.play_started_ms) / 1000;
            p[7] = static_cast<uint8_t>(number);
            p[8] = static_cast<uint8_t>(number >> 8);
            p[9] = static_cast<uint8_t>(elapsed / 60 % 256);
            p[10] = static_cast<uint8_t>(elapsed % 60);
            p[11] = static_cast<uint8_t>(file_type(m.disk[m.playing].name) << 4);
        }
    }
    // Bluetooth: a paired, playing phone (p[10] = 0 and p[11] = 0).
    return sim_build(MSG_MEDIA, p);
}
