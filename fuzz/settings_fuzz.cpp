// Arbitrary bytes as Settings.bin: split into lines as the loader does and applied.
#include <string_view>

#include "core/settings_file.h"
#include "core/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vez::Station station;
    vez::applySettingsLines(station, vez::decodeTextLines(bytes));
    // Whatever was applied must write out as a whole layout again.
    const auto lines = vez::settingsLines(station);
    if (lines.size() != static_cast<std::size_t>(vez::kSettingsLines) + 1) __builtin_trap();
    return 0;
}
