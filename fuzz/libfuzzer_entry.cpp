// libFuzzer's entry for one target: the build names the target's function in
// VEZ_FUZZ_TARGET (settings_fuzz.cpp defines settingsFuzz).
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vez::fuzz::VEZ_FUZZ_TARGET(data, size);
}
