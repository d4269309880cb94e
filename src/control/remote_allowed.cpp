/*
 * Stores the permission for remote control as one fixed line of text and reads it back by
 * comparing the whole file with the line that allows.
 */
#include "control/remote_allowed.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/atomic_file.h"

namespace vez::control {
namespace {

constexpr const char* kAllowed = "remote_control\tallowed\n";
constexpr const char* kRefused = "remote_control\toff\n";

std::string pathIn(const std::string& dir) {
    return (std::filesystem::path(dir) / kRemoteControlFileName).string();
}

}  // namespace

bool readRemoteAllowed(const std::string& settingsDir) {
    std::ifstream in(pathIn(settingsDir), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that did not open gives an empty text, which differs from kAllowed and so means off.
    return text == kAllowed;
}

bool writeRemoteAllowed(const std::string& settingsDir, bool allowed) {
    return writeFileAtomically(pathIn(settingsDir), allowed ? kAllowed : kRefused);
}

}  // namespace vez::control
