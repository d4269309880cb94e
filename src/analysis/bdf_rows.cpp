/*
 * Formats test points as table rows in a buffer and passes it on in large blocks. The buffer
 * starts with the header, so a test without points still yields one. Running totals and the step
 * count live in the object, so points must come in test order and one object serves one test.
 */
#include "analysis/bdf_rows.h"

#include "analysis/csv_rows.h"
#include "analysis/csv_text.h"

namespace vez::analysis {
namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

void appendFigure(std::string& row, std::string_view text, int places, double value) {
    row.push_back(',');
    // A group's object has no digits of its own in the files.
    if (text.empty()) {
        appendDecimal(row, value, kCsvFigureDecimals);
    } else {
        appendScaled(row, text, places);
    }
}

}  // namespace

std::string bdfHeader(bool unixTime) {
    return std::string("Test Time / s,Voltage / V,Current / A,") +
           (unixTime ? "Unix Time / s," : "") +
           "Cycle Count / 1,Step Count / 1,Step ID,Charging Capacity / Ah,"
           "Discharging Capacity / Ah,Charging Energy / Wh,Discharging Energy / Wh,"
           "Internal Resistance / ohm\r\n";
}

BdfRows::BdfRows(std::optional<double> startUnixSeconds, Write write)
    : start_(startUnixSeconds), write_(std::move(write)), rows_(bdfHeader(start_.has_value())) {}

// The totals are updated before the row is written, so they include its own point. Changes are
// split by sign: +0.5 then -0.2 Ah gives 0.5 charged and 0.2 discharged.
void BdfRows::point(const TestPoint& p) {
    ++points;
    // The first point opens step 1 even without its start mark.
    if (p.stepStart || steps_ == 0) ++steps_;
    (p.dCharge > 0 ? chargedAh_ : dischargedAh_) += p.dCharge > 0 ? p.dCharge : -p.dCharge;
    (p.dEnergy > 0 ? chargedWh_ : dischargedWh_) += p.dEnergy > 0 ? p.dEnergy : -p.dEnergy;
    appendDecimal(rows_, p.testSeconds, kCsvSecondsDecimals);
    appendFigure(rows_, p.texts.voltage, 0, p.volts);
    appendFigure(rows_, p.texts.current, 3, p.amps);
    // The same condition chose the header, which keeps the columns aligned.
    if (start_) {
        rows_.push_back(',');
        appendDecimal(rows_, *start_ + p.testSeconds, 3);
    }
    rows_.push_back(',');
    appendInteger(rows_, p.cycle);
    rows_.push_back(',');
    appendInteger(rows_, steps_);
    rows_.push_back(',');
    appendInteger(rows_, p.step);
    for (const double v : {chargedAh_, dischargedAh_, chargedWh_, dischargedWh_}) {
        rows_.push_back(',');
        appendDecimal(rows_, v, kCsvFigureDecimals);
    }
    appendFigure(rows_, p.texts.esr, 0, p.ohms);
    rows_.append("\r\n");
    if (rows_.size() >= kFlushBytes) flush();
}

bool BdfRows::flush() {
    // After one failed write later blocks are dropped, not written after a gap; clearing
    // regardless keeps memory bounded.
    ok_ = ok_ && write_(rows_);
    rows_.clear();
    return ok_;
}

bool BdfRows::finish() { return flush(); }

}  // namespace vez::analysis
