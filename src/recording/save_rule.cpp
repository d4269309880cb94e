/*
 * Decides by table and arithmetic which cycles are saved, and works out the time share left beside
 * ESR pulses. Both functions depend on their arguments alone and keep no state between calls.
 */
#include "recording/save_rule.h"

#include <algorithm>
#include <array>

namespace vez {
namespace {

// The logarithmic series: dense for the first cycles, sparser as the test goes on.
bool inLogList(std::uint32_t a) {
    // Both ends of a run belong to it: 12, 14 and 30 are in the second run, 13 is not.
    struct Run {
        std::uint32_t from, to, step;
    };
    static constexpr std::array<Run, 9> kRuns = {{
        {2, 10, 1},
        {12, 30, 2},
        {40, 180, 10},
        {200, 400, 20},
        {500, 2000, 100},
        {2200, 4000, 200},
        {5000, 20000, 1000},
        {22000, 40000, 2000},
        {50000, 90000, 10000},
    }};
    return std::any_of(kRuns.begin(), kRuns.end(), [a](const Run& r) {
        return a >= r.from && a <= r.to && (a - r.from) % r.step == 0;
    });
}

struct Exception {
    std::uint32_t values[5];  // unused slots are 0, a cycle that is always saved
    int above;                // the exception holds when n > above
    bool saved;               // ... and then decides this
};

// Between the list's entries some cycles follow n instead.
constexpr std::array<Exception, 8> kExceptions = {{
    {{15, 25}, 1, false},
    {{35, 45, 55, 65, 75}, 2, true},
    {{250, 350}, 10, false},
    {{450, 550, 650, 750, 850}, 20, true},
    {{2500, 3500}, 100, false},
    {{4500, 5500, 6500, 7500, 8500}, 200, true},
    {{25000, 35000}, 1000, false},
    {{45000, 55000, 65000, 75000, 85000}, 2000, true},
}};

}  // namespace

bool isCycleSaved(std::uint32_t a, std::uint32_t cyclesSet, int n, bool logarithmic) {
    // The last cycle is kept whatever n is; with cyclesSet 0 this holds for every cycle.
    if (a == 0 || a == 1 || a >= cyclesSet) return true;
    // The test of n comes first, since a remainder by 0 is undefined.
    const bool everyN = n > 0 && a % static_cast<std::uint32_t>(n) == 0;
    if (!logarithmic) return everyN;
    if (inLogList(a)) return true;
    for (const Exception& e : kExceptions) {
        if (std::find(std::begin(e.values), std::end(e.values), a) != std::end(e.values)) {
            // Cycle 15 with n = 5 is not saved although 5 divides it, as 5 > 1; cycle 45 with n =
            // 7 is saved although 7 does not. At or below the limit the plain every-n rule
            // decides.
            return n > e.above ? e.saved : everyN;
        }
    }
    return everyN;
}

double esrDutyFactor(std::uint8_t periodCode, std::uint8_t pulseCode) {
    static constexpr std::array<double, 16> kPeriod = {
        0, 0.99, 1.99, 4.99, 9.99, 20, 60, 120, 300, 600, 1200, 3600, 7200, 18000, 36000, 86400};
    static constexpr std::array<double, 16> kPulse = {0.0008, 0.0015, 0.003, 0.009, 0.016, 0.029,
                                                      0.06,   0.11,   0.22,  0.52,  1.02,  2.02,
                                                      5.02,   10.02,  20.02, 60.02};
    // Without this return, code 0 would give a factor of 0 instead of 1.
    if (periodCode == 0 || periodCode > 15) return 1.0;
    const double tp = kPeriod[periodCode];
    // A pulse code above 15 counts as 15, while such a period code gives 1. Codes 6 and 6 give 60
    // / 60.06, about 0.999.
    const double ti = kPulse[std::min<std::uint8_t>(pulseCode, 15)];
    return tp / (tp + ti);
}

}  // namespace vez
