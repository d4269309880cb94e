#pragma once
// Account passwords, kept only as Argon2id hashes (libsodium's string form, carrying its salt
// and costs): memory-hard, so a stolen table of hashes is slow to guess at even on a GPU.

#include <string>
#include <string_view>

namespace vez::dashboard {

// Throws std::runtime_error when libsodium cannot work (no memory for the hash).
std::string hashPassword(std::string_view password);
// False for a wrong password and for a hash that is not one of ours.
bool passwordMatches(const std::string& hash, std::string_view password);
// Checks a password against a hash no one has, taking as long as passwordMatches: a login for a
// name that does not exist is not told apart by its time.
void spendPasswordCheck(std::string_view password);

}  // namespace vez::dashboard
