#pragma once
// Which cycles reach the result files, and the share of a step's time that its
// ESR pulses leave to the programmed current.

#include <cstdint>

namespace vez {

// a = cycle, cyclesSet = the program's cycle count, n = "Сохр. каждый" N.
bool isCycleSaved(std::uint32_t a, std::uint32_t cyclesSet, int n, bool logarithmic);

// Tp / (Tp + Ti) of the ESR period and pulse codes; 1 when the period code is 0.
double esrDutyFactor(std::uint8_t periodCode, std::uint8_t pulseCode);

}  // namespace vez
