/*
 * Appends each event as one line of text, in the order the calls arrive, with a leading letter
 * that tells the kinds apart. The constructor fixes the number format for all later lines, and the
 * column headings it writes must match the field order in the methods below.
 */
#include "sim/truth_file.h"

#include <locale>
#include <stdexcept>

#include "sim/wire.h"

namespace vez::sim {

TruthFile::TruthFile(const std::string& path) : out_(path, std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot create " + path);
    // Keeps the decimal point a dot and the digits ungrouped, whatever the global locale is.
    out_.imbue(std::locale::classic());
    // Significant digits, not decimals: 12345.67891 is written as 12345.6789.
    out_.precision(9);
    out_ << "# P channel cycle step mode time_s U_V I_A ESR_ohm range\n"
            "# S channel cycle step duration_s Q_Ah E_Wh\n"
            "# A channel cycle step capacity_Ah R0_ohm cycles days loss_cycling loss_calendar "
            "loss_knee\n"
            "# R points_released (the first that many P lines left the memory, acknowledged)\n";
}

void TruthFile::store(const MeasuredPoint& p) {
    // The int casts make one-byte fields print as numbers, not characters.
    out_ << "P " << int(p.channel) << ' ' << p.cycle << ' ' << int(p.stepIndex) << ' '
         << int(p.mode) << ' ' << static_cast<double>(p.stepTicks) * kTickSeconds << ' '
         << p.voltage << ' ' << p.current << ' ' << p.esr << ' ' << int(p.range) << '\n';
}

void TruthFile::stepEnded(const StepTotals& t) {
    out_ << "S " << int(t.channel) << ' ' << t.cycle << ' ' << int(t.stepIndex) << ' ' << t.seconds
         << ' ' << t.chargeAh << ' ' << t.energyWh << '\n';
}

void TruthFile::cellAged(const CellCondition& c) {
    out_ << "A " << int(c.channel) << ' ' << c.cycle << ' ' << int(c.stepIndex) << ' '
         << c.capacityAh << ' ' << c.seriesOhms << ' ' << c.equivalentCycles << ' ' << c.days
         << ' ' << c.cyclingLoss << ' ' << c.calendarLoss << ' ' << c.kneeLoss << '\n';
}

void TruthFile::released(std::uint64_t end) { out_ << "R " << end << '\n'; }

}  // namespace vez::sim
