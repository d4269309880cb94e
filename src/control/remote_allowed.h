#pragma once
// Whether this workstation takes requests from the lab: the window's "Разрешить удалённое
// управление", kept in a small file beside Settings.bin (whose layout is fixed). Off when the
// file is missing or does not read.

#include <string>

namespace vez::control {

inline constexpr const char* kRemoteControlFileName = "RemoteControl.txt";

bool readRemoteAllowed(const std::string& settingsDir);
// Written whole; false when it could not be.
bool writeRemoteAllowed(const std::string& settingsDir, bool allowed);

}  // namespace vez::control
