// Arbitrary bytes as Settings.bin, split into lines as the loader does and applied to a
// fresh station. A state that loads whole must save as lines that load back to the same
// lines (compared as the saved text, every line ended by CR LF). Whatever was applied,
// the workstation then runs on (a load that stops half way keeps what it read), so
// measured points go through recording on every channel: a restored recording state
// that point processing cannot take faults here.
#include <string>
#include <string_view>

#include "core/cp1251.h"
#include "core/settings_file.h"
#include "fuzz_targets.h"
#include "recording_points.h"

namespace {

// `input` is the UTF-8 text the station was loaded from. When it is already the text the
// station saves, the reload would apply those very lines to a fresh station once more and
// could only come out the same: only a different text needs loading back.
void checkRoundTrip(vez::Station& loaded, std::string_view input) {
    const std::string saved = vez::settingsText(loaded);
    if (saved == input) return;
    vez::Station again;
    if (!vez::applySettingsText(again, saved) || vez::settingsText(again) != saved) {
        __builtin_trap();
    }
}

}  // namespace

int vez::fuzz::settingsFuzz(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        vez::cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    {
        vez::Station station;
        if (vez::applySettingsText(station, text)) {
            checkRoundTrip(station, text);
        }
        vez::fuzz::feedPoints(station);
    }
    vez::fuzz::scratch().clear();
    return 0;
}
