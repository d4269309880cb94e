#include "sim/truth_file.h"

#include <stdexcept>

#include "sim/wire.h"

namespace vez::sim {

TruthFile::TruthFile(const std::string& path) : out_(path, std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot create " + path);
    out_.precision(9);
    out_ << "# P channel cycle step mode time_s U_V I_A ESR_ohm range\n"
            "# S channel cycle step duration_s Q_Ah E_Wh\n";
}

void TruthFile::store(const MeasuredPoint& p) {
    out_ << "P " << int(p.channel) << ' ' << p.cycle << ' ' << int(p.stepIndex) << ' '
         << int(p.mode) << ' ' << static_cast<double>(p.stepTicks) * kTickSeconds << ' '
         << p.voltage << ' ' << p.current << ' ' << p.esr << ' ' << int(p.range) << '\n';
}

void TruthFile::stepEnded(const StepTotals& t) {
    out_ << "S " << int(t.channel) << ' ' << t.cycle << ' ' << int(t.stepIndex) << ' ' << t.seconds
         << ' ' << t.chargeAh << ' ' << t.energyWh << '\n';
}

}  // namespace vez::sim
