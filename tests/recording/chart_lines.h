#pragma once
// RAW and CLK lines at their fixed columns, for the chart tests.

#include <string>

#include "core/number_text.h"
#include "program/text_format.h"
#include "recording/raw_columns.h"

namespace vez::testing {

inline std::string field(double value, int decimals, int width) {
    return padLeft(fixedText(value, decimals), width);
}

struct RawPoint {
    int cycle = 1;
    double time = 0, u = 0, i = 0, esr = 0, q = 0, e = 0;
};

inline std::string rawLine(const RawPoint& p) {
    return padLeft(std::to_string(p.cycle), 7) + "  1DCC" + field(p.time, 3, 9) +
           field(p.u, 4, 7) + field(p.i, 1, 8) + field(p.esr, 4, 7) + field(p.q, 4, 9) +
           field(p.e, 4, 9);
}

// A cycle line ("  GNRL") with the nine figures ESRa, Q, E, C, ESRc, ESRd, Ilk, EFq, EFe.
inline std::string cycleLine(int cycle, double esr, double q, double e, double ilk = 0.5,
                             double efq = 98.5) {
    return padLeft(std::to_string(cycle), 7) + "  GNRL" + field(3600, 1, 9) + field(3.5, 4, 7) +
           field(-500, 1, 8) + field(esr, 4, 7) + field(q, 3, 9) + field(e, 3, 9) +
           field(12.5, 2, 8) + field(esr, 4, 7) + field(esr, 4, 7) + field(ilk, 3, 8) +
           field(efq, 1, 6) + field(efq, 1, 6);
}

}  // namespace vez::testing
