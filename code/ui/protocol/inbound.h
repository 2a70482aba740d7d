#pragma once
// Inbound messages: what the surface does with each frame the data center sends.
#include <cstdint>

// Full-screen notice shown when the data center reports a foreign identity.
inline constexpr char IDENTITY_NOTICE_TEXT[] =
    "您的设备连接出现了问题.\n可能是浏览器使用了过期的缓存数据造成的.\n"
    "你可以通过清除浏览器缓存然后重新连接设备来解决此问题.";

inline constexpr char DEVICE_NAME_DEFAULT[] = "QX-R90";
inline constexpr char DEVICE_NAME_UNNAMED[] = "unnamed";

// Handles one whole, CRC-checked frame of `len` bytes. The frame may be modified (the text
// of types 57 and 58 is terminated in place).
void protocol_handle_frame(uint8_t* frame, int len);
