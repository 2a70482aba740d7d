/*
 * Checks crc16_modbus() against byte strings with known results, and that a null pointer gives the
 * initial value whatever length comes with it.
 */
#include "core/crc16.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct crc_case {
    const char* name;
    const char* bytes;
    // Given explicitly because the data may contain zero bytes, where strlen() would stop.
    size_t len;
    uint16_t crc;
};

const crc_case CRC_CASES[] = {
    {"check_string", "123456789", 9, 0x4B37},
    {"empty", "", 0, 0xFFFF},
    {"single_zero", "\0", 1, 0x40BF},
    {"modbus_read_request", "\x01\x03\x00\x00\x00\x01", 6, 0x0A84},
};

TEST(Crc16Modbus, KnownValues) {
    for (const crc_case& c : CRC_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crc16_modbus(reinterpret_cast<const uint8_t*>(c.bytes), c.len), c.crc);
    }
}

TEST(Crc16Modbus, NullDataGivesInitialValue) {
    EXPECT_EQ(crc16_modbus(nullptr, 5), 0xFFFF);
}

}  // namespace
