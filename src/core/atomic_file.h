#pragma once
#include <string>
#include <string_view>

namespace vez {

// Writes the whole file beside its destination, flushes it to the disk and renames
// it over the old one: a crash or a full disk leaves the old file or the new one,
// never a truncated mix. False when any step fails (the old file then stays).
// Without `syncToDisk` the file is only as durable as the page cache: enough against a
// killed process, and cheap enough to repeat many times a second.
bool writeFileAtomically(const std::string& path, std::string_view bytes, bool syncToDisk = true);

}  // namespace vez
