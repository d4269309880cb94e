#pragma once
// The service access code is a setting, kept only as a salted one-way hash.

#include <string>

namespace vez {

inline constexpr const char* kDefaultAccessCode = "8203";

// A new salted hash of the code (crypt format); empty if hashing failed.
std::string hashAccessCode(const std::string& code);

// Whether a stored hash is one the system can check codes against.
bool accessCodeHashReadable(const std::string& hash);

// An empty hash stands for the default code.
bool accessCodeMatches(const std::string& code, const std::string& hash);

// Whether the typed code opens the service: a stored hash that does not read is noted once
// and leaves the default code in force. Slow on purpose, like the hash.
bool accessCodeAccepted(const std::string& code, const std::string& storedHash);

}  // namespace vez
