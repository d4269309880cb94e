/*
 * Hashes service access codes with libcrypt and checks typed codes against a stored hash. The
 * functions share no state but the flag that limits the log note to once per process;
 * accessCodeAccepted builds on the other checks.
 */
#include "core/access_code.h"

#include <crypt.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>

namespace vez {

std::string hashAccessCode(const std::string& code) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random source lets libcrypt take the salt from the system.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt)) return {};
    auto data = std::make_unique<crypt_data>();
    const char* out = crypt_r(code.c_str(), salt, data.get());
    // libcrypt may report a failure as a string starting with '*' instead of null, so both are
    // tested.
    if (!out || out[0] == '*') return {};
    return out;
}

bool accessCodeHashReadable(const std::string& hash) {
    auto data = std::make_unique<crypt_data>();
    const char* out = crypt_r("", hash.c_str(), data.get());
    return out && out[0] != '*';
}

bool accessCodeMatches(const std::string& code, const std::string& hash) {
    if (hash.empty()) return code == kDefaultAccessCode;
    auto data = std::make_unique<crypt_data>();
    const char* out = crypt_r(code.c_str(), hash.c_str(), data.get());
    // The stored hash holds its own method and salt, so hashing the typed code under it reproduces
    // the same string on a match.
    return out && out[0] != '*' && hash == out;
}

bool accessCodeAccepted(const std::string& code, const std::string& storedHash) {
    if (!storedHash.empty() && !accessCodeHashReadable(storedHash)) {
        static std::once_flag noted;
        std::call_once(noted, [] {
            std::clog << "vez: the stored service access code hash does not read; "
                         "the default code applies\n";
        });
        return accessCodeMatches(code, {});
    }
    return accessCodeMatches(code, storedHash);
}

}  // namespace vez
