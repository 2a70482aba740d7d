/*
 * Builds the byte sequence of one listing packet, header, name and checksum, so that tests can
 * feed it to the scanner whole, split or deliberately damaged. The overloads for text and braced
 * bytes convert the name and hand it to the vector version, which does the work.
 */
#pragma once
// Listing packets as the media module sends them, for the scanner and player page tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace media_test {

// Start, L, kind, item, flags, spare, entry id, name, checksum.
inline std::vector<uint8_t> listing(uint8_t kind, uint16_t item, uint8_t flags, uint32_t id,
                                    const std::vector<uint8_t>& name) {
    // Counts what follows the length field: 9 header bytes, the name and the checksum. A 5-byte
    // name gives 15, in a packet of 18 bytes.
    const uint16_t l = static_cast<uint16_t>(10 + name.size());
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
    // Sum modulo 256 of the bytes so far, start byte and length included.
    uint8_t sum = 0;
    for (uint8_t b : p)
        sum = static_cast<uint8_t>(sum + b);
    p.push_back(sum);
    return p;
}

inline std::vector<uint8_t> listing(uint8_t kind, uint16_t item, uint8_t flags, uint32_t id,
                                    const std::string& name) {
    return listing(kind, item, flags, id, std::vector<uint8_t>(name.begin(), name.end()));
}

// Also makes an empty {} name compile: it prefers this overload, while the vector and string
// versions alone would be ambiguous.
inline std::vector<uint8_t> listing(uint8_t kind, uint16_t item, uint8_t flags, uint32_t id,
                                    std::initializer_list<uint8_t> name) {
    return listing(kind, item, flags, id, std::vector<uint8_t>(name));
}

}  // namespace media_test
