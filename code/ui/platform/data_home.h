#pragma once
// The program's own folder in the user's data home: $XDG_DATA_HOME/qxr90, or
// ~/.local/share/qxr90 when XDG_DATA_HOME is unset or not an absolute path. Snapshots and the
// local show live below it.
#include <string>

// Empty when neither XDG_DATA_HOME nor HOME is an absolute path.
std::string data_home_folder();
