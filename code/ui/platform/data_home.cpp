/*
 * Works out the data folder from the environment on each call; it only builds the path, creating
 * nothing.
 */
#include "platform/data_home.h"

#include <cstdlib>

std::string data_home_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/qxr90";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.local/share/qxr90";
}
