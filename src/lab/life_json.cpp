/*
 * Turns a test's life figures into one JSON object whose keys are the same for each test, with
 * null for a figure that could not be given.
 */
#include "lab/life_json.h"

namespace vez::lab {
namespace {

using nlohmann::json;

// A default json is null, which keeps a missing figure apart from a real 0.
json value(const std::optional<double>& v) { return v ? json(*v) : json(); }

// Cycle, low and high can each be null on their own, while the retention and the forecast flag are
// present in each crossing.
json crossing(const analysis::RetentionCrossing& c) {
    return {{"retention", c.retention},
            {"cycle", value(c.cycle)},
            {"forecast", c.forecast},
            {"low", value(c.low)},
            {"high", value(c.high)}};
}

}  // namespace

json lifeJson(const analysis::LifeFigures& life) {
    json out = {{"first_discharge_ah", value(life.firstDischargeAh)},
                {"to_90", crossing(life.to90)},
                {"to_80", crossing(life.to80)},
                {"knee", nullptr},
                {"fade_per_100", value(life.fadePer100)},
                {"esr_growth", value(life.esrGrowth)},
                {"mean_coulombic_efficiency", value(life.meanCoulombicEfficiency)}};
    // Replaces the null set above, so a reader tests the knee once and then has both its members.
    if (life.knee) out["knee"] = {{"cycle", life.knee->cycle}, {"onset", life.knee->onset}};
    return out;
}

}  // namespace vez::lab
