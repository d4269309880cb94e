#pragma once
#include <string>
#include <string_view>

namespace vez {

// Writes the whole file beside its destination, flushes it to the disk, renames it over the
// old one and syncs the directory: a crash, a power cut or a full disk leaves the old file or
// the new one, never a truncated mix. False when any step fails (the old file then stays,
// unless only the directory's sync failed). Without `syncToDisk` the file is only as
// durable as the page cache: enough against a killed process.
bool writeFileAtomically(const std::string& path, std::string_view bytes, bool syncToDisk = true);

}  // namespace vez
