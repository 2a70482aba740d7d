#pragma once
#include <cstddef>
#include <string>

// Host settings in "nativecfg.ini" (working directory), section [app].

inline constexpr const char* SETTINGS_FILE_DEFAULT = "nativecfg.ini";

// Reads key LANG into buf (always terminated within size). A missing or empty key gives
// "zh-cn" when the system language is Chinese (PRC), else "en".
void settings_get_lang(char* buf, size_t size);

// Writes key LANG, keeping every other line of the file. Returns 0, or -1 on failure (the
// file is then as it was, even on a full or read-only disk).
int settings_set_lang(const char* text);

// Key LAST_IP: the address last connected to (dotted quad), listed first in the device list
// next time; empty when none was stored. The caller checks what it reads.
std::string settings_get_last_address();
int settings_set_last_address(const char* text);
// Key SCENE_DIR: the folder the scene file chooser used last (opened there next time); empty
// when none was stored. The caller checks that it still exists.
std::string settings_get_scene_folder();
int settings_set_scene_folder(const char* path);
// The value of a key of any section ("" when missing).
std::string settings_get(const char* section, const char* key);
// Writes a key of any section as settings_set_lang does; 0, or -1 on failure.
int settings_set(const char* section, const char* key, const char* text);

// The system's default language name from the locale environment ("zh-cn" or "en").
std::string settings_system_lang();

// Path of the settings file (SETTINGS_FILE_DEFAULT at start); tests point it elsewhere.
void settings_set_path(const std::string& path);
