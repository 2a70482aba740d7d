#pragma once
#include <cstddef>
#include <cstdint>

// CRC-16/MODBUS (polynomial 0xA001 reflected, initial value 0xFFFF, no final xor).
// The frame layer stores it high byte first, the preset file low byte first.
uint16_t crc16_modbus(const uint8_t* data, size_t len);
