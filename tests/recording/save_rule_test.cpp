/*
 * Pins the rule that decides which cycles are saved, and the ESR duty factor, with tables of
 * inputs and expected results. The saving tests differ in the last argument of isCycleSaved, which
 * switches from plain every-nth saving to the logarithmic table.
 */
#include "recording/save_rule.h"

#include <gtest/gtest.h>

namespace vez {
namespace {

TEST(SaveRule, EveryNthCycleWithoutLogarithm) {
    // Cycles 0 and 1 and every cycle from the last programmed one on are always saved.
    const struct {
        std::uint32_t cycle;
        bool saved;
    } cases[] = {{0, true},   {1, true},  {2, false},  {9, false}, {10, true},
                 {15, false}, {20, true}, {24, false}, {25, true}, {26, true}};
    // With 25 cycles programmed and n = 10, cycles 10 and 20 are saved as multiples and 24 is
    // dropped; 25 and 26 are saved although neither is a multiple.
    for (const auto& c : cases) EXPECT_EQ(isCycleSaved(c.cycle, 25, 10, false), c.saved) << c.cycle;
}

// Rows sharing a cycle bracket the n at which the answer flips. Cycle 35 is dropped at n = 2 and
// saved at 3, but 250 goes the other way, saved at 10 and dropped at 20, so a larger n does not
// simply mean fewer cycles.
TEST(SaveRule, LogarithmicTableAndItsExceptions) {
    const struct {
        std::uint32_t cycle;
        int n;
        bool saved;
    } cases[] = {
        {7, 1000, true},      {11, 1000, false},     {12, 1000, true},      {15, 1, true},
        {15, 2, false},       {25, 5, false},        {35, 2, false},        {35, 3, true},
        {35, 5, true},        {40, 1000, true},      {190, 1000, false},    {190, 10, true},
        {250, 10, true},      {250, 20, false},      {450, 20, false},      {450, 50, true},
        {900, 1000, true},    {1100, 1000, true},    {2100, 1000, false},   {2200, 1000, true},
        {2500, 100, true},    {2500, 200, false},    {8500, 500, true},     {20000, 10000, true},
        {24000, 10000, true}, {25000, 1000, true},   {25000, 2000, false},  {85000, 5000, true},
        {90000, 10000, true}, {95000, 10000, false}, {100000, 10000, true},
    };
    // A million programmed cycles keeps every row below the last cycle, so the rule that saves
    // from there on cannot hide a wrong table answer.
    for (const auto& c : cases) {
        EXPECT_EQ(isCycleSaved(c.cycle, 1000000, c.n, true), c.saved) << c.cycle << " n=" << c.n;
    }
}

// The nonzero rows have the form a / (a + b), just under 1: 60 / 60.52 is about 0.9914. A first
// argument of 0 must give exactly 1, hence the strict comparison there.
TEST(SaveRule, EsrDutyFactor) {
    EXPECT_EQ(esrDutyFactor(0, 15), 1.0);
    EXPECT_DOUBLE_EQ(esrDutyFactor(1, 0), 0.99 / (0.99 + 0.0008));
    EXPECT_DOUBLE_EQ(esrDutyFactor(15, 15), 86400 / (86400 + 60.02));
    EXPECT_DOUBLE_EQ(esrDutyFactor(6, 9), 60 / (60 + 0.52));
}

}  // namespace
}  // namespace vez
