#pragma once
// The body of every fuzz target. libFuzzer reaches one through LLVMFuzzerTestOneInput
// (libfuzzer_entry.cpp); tests/fuzz replays the kept inputs through all of them, so the
// same code runs with and without libFuzzer. Each returns 0, libFuzzer's convention.

#include <cstddef>
#include <cstdint>

namespace vez::fuzz {

using Target = int (*)(const std::uint8_t* data, std::size_t size);

int checkpointFuzz(const std::uint8_t* data, std::size_t size);
int clkFuzz(const std::uint8_t* data, std::size_t size);
int controlFuzz(const std::uint8_t* data, std::size_t size);
int dashboardFuzz(const std::uint8_t* data, std::size_t size);
int labFuzz(const std::uint8_t* data, std::size_t size);
int meterFuzz(const std::uint8_t* data, std::size_t size);
int prgFuzz(const std::uint8_t* data, std::size_t size);
int rawFuzz(const std::uint8_t* data, std::size_t size);
int recordFuzz(const std::uint8_t* data, std::size_t size);
int scanFuzz(const std::uint8_t* data, std::size_t size);
int settingsFuzz(const std::uint8_t* data, std::size_t size);
int statusFuzz(const std::uint8_t* data, std::size_t size);
int switchFuzz(const std::uint8_t* data, std::size_t size);

}  // namespace vez::fuzz
