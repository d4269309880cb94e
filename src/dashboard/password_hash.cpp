#include "dashboard/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace vez::dashboard {
namespace {

// Two passes over 19 MiB: a login costs a few tens of milliseconds and the memory of one
// worker, while each guess at a stolen hash costs as much.
constexpr unsigned long long kPasses = 2;
constexpr std::size_t kMemory = 19 * 1024 * 1024;

void ready() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

std::string hashPassword(std::string_view password) {
    ready();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), kPasses, kMemory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("no memory to hash a password");
    }
    return out;
}

bool passwordMatches(const std::string& hash, std::string_view password) {
    ready();
    return hash.size() < crypto_pwhash_STRBYTES &&
           crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void spendPasswordCheck(std::string_view password) {
    static const std::string nobody = hashPassword("no account has this password");
    passwordMatches(nobody, password);
}

}  // namespace vez::dashboard
