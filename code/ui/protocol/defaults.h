#pragma once
// Factory defaults of every parameter and the preset file that carries them for all modes.
#include <cstddef>
#include <cstdint>

inline constexpr size_t PRESET_RECORD_SIZE = 8192;
inline constexpr int PRESET_RECORD_COUNT = 16;
inline constexpr size_t PRESET_FILE_SIZE = PRESET_RECORD_SIZE * PRESET_RECORD_COUNT;
inline constexpr size_t PRESET_TAG_OFFSET = 8152;  // "Factory" and a zero
inline constexpr size_t PRESET_CRC_OFFSET = 8190;  // CRC-16/MODBUS, low byte first
inline constexpr const char* PRESET_FILE_NAME = "preset.bin";

// Fills dst[0..count-1]: zero, then the built-in list, then the fixed overrides; entries
// beyond count are skipped.
void defaults_build(uint16_t* dst, size_t count);

// One 8,192-byte record of the preset file.
void preset_record_build(uint8_t* record);

// Makes the named file in the temporary directory (TMPDIR, else /tmp) current: a missing
// file, a file of another size or one with any differing byte is rewritten whole. The
// name must be a plain file name. Returns 0 when the file is current afterwards, -1 when
// it could not be written (callers may ignore it: failures are silent).
int preset_file_sync(const char* name);

// "-mkdef": brings "preset.bin" up to date. 0 on success, -1 on a file error.
int preset_file_write();
