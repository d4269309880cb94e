/*
 * Builds the JSON description of a cell's data file in two passes. The first writes the full set
 * of keys, with null or an empty array for what the test header supplies; the second overwrites
 * those when there is a header, so a reader finds the same keys either way.
 */
#include "lab/bdf_metadata.h"

#include "lab/life_json.h"

namespace vez::lab {

nlohmann::json bdfMetadata(const BdfSource& s, const analysis::LifeFigures& life) {
    using nlohmann::json;
    json out = {{"format", "Battery Data Format, CSV"},
                {"data_file", s.dataFile},
                {"institution", s.institution},
                {"cell", s.cell},
                {"current_sign", "positive charging (into the cell), negative discharging"},
                {"analyzer", nullptr},
                {"channel", nullptr},
                {"channels", json::array()},
                {"object_name", nullptr},
                {"program", nullptr},
                {"started_at", nullptr},
                {"calibration_date", s.calibrated ? json(*s.calibrated) : json()},
                {"life", lifeJson(life)}};
    if (s.header) {
        const TestHeader& h = *s.header;
        out["analyzer"] = {{"model", h.model}, {"address", h.address}};
        // front() on an empty list is undefined, so a header without channels leaves the null in
        // place.
        if (!h.channels.empty()) out["channel"] = h.channels.front();
        out["channels"] = h.channels;
        out["object_name"] = h.objectName;
        out["program"] = h.program;
        if (!h.startedAt.empty()) out["started_at"] = h.startedAt;
    }
    return out;
}

}  // namespace vez::lab
