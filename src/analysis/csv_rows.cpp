/*
 * Turns points, cycles and curves into CSV text and passes it on in large pieces. CsvRows finds
 * the CsvOut of a kind by its enum value, appends fields to the string from row() and closes the
 * row with endRow(), which calls flush() once enough has gathered. Smaller remainders stay in
 * memory, so the owner has to call flush() after the last row.
 */
#include "analysis/csv_rows.h"

#include "analysis/csv_export.h"
#include "analysis/csv_text.h"

namespace vez::analysis {
namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

struct KindText {
    const char* header;
    const char* suffix;
};
// Indexed by CsvKind, so the entries keep the enum's order. The column names must match the order
// in which the row functions append their fields.
constexpr std::array<KindText, kCsvKinds> kKinds = {{
    {"cycle,step,mode,time_s,test_time_s,voltage_V,current_A,esr_ohm,charge_Ah,energy_Wh",
     "-points.csv"},
    {"cycle,charge_Ah,discharge_Ah,charge_energy_Wh,discharge_energy_Wh,coulombic_efficiency,"
     "energy_efficiency,capacity_retention,mean_discharge_voltage_V,esr_ohm,esr_charge_ohm,"
     "esr_discharge_ohm,duration_s,points",
     "-cycles.csv"},
    {"cycle,step,direction,voltage_V,dqdv_Ah_per_V", "-dqdv.csv"},
    {"cycle,step,direction,charge_Ah,dvdq_V_per_Ah", "-dvdq.csv"},
}};

void writeCurve(CsvOut* out, const StepCurves& step, const Curve& curve) {
    if (!out) return;
    for (std::size_t k = 0; k < curve.x.size(); ++k) {
        std::string& r = out->row();
        appendInteger(r, step.cycle);
        r.append(",");
        appendInteger(r, step.step);
        r.append(",").append(directionName(step.direction)).append(",");
        appendDecimal(r, curve.x[k], kCsvFigureDecimals);
        r.append(",");
        appendDecimal(r, curve.y[k], kCsvFigureDecimals);
        out->endRow();
    }
}

}  // namespace

const char* csvHeader(CsvKind kind) { return kKinds[static_cast<std::size_t>(kind)].header; }
const char* csvSuffix(CsvKind kind) { return kKinds[static_cast<std::size_t>(kind)].suffix; }

CsvOut::CsvOut(CsvKind kind) {
    // The header is far shorter than kFlushBytes, so endRow() does not reach the pure virtual
    // write() while the derived object is still unbuilt.
    row_.append(csvHeader(kind));
    endRow();
}

void CsvOut::endRow() {
    row_.append("\r\n");
    if (row_.size() >= kFlushBytes) flush();
}

bool CsvOut::flush() {
    // After one failed write ok_ stays false and later rows are discarded without another attempt,
    // so they do not pile up in memory.
    ok_ = ok_ && (row_.empty() || write(row_));
    row_.clear();
    return ok_;
}

void CsvRows::point(const TestPoint& p) {
    // Counted before the out is looked up, so the total holds even when no points file is made.
    ++points;
    CsvOut* out = outs_[static_cast<std::size_t>(CsvKind::Points)];
    if (!out) return;
    appendPointFields(out->row(), p, ',');
    out->endRow();
}

void CsvRows::cycle(const CycleFigures& c) {
    ++cycles;
    CsvOut* out = outs_[static_cast<std::size_t>(CsvKind::Cycles)];
    if (!out) return;
    std::string& r = out->row();
    appendInteger(r, c.cycle);
    // The plain sums are wrapped as optionals so one loop serves them all. A missing figure still
    // gets its comma, which keeps the later columns in place.
    for (const std::optional<double>& figure :
         {std::optional(c.chargeAh), std::optional(c.dischargeAh), std::optional(c.chargeWh),
          std::optional(c.dischargeWh), c.coulombicEfficiency, c.energyEfficiency, c.retention,
          c.meanDischargeVolts, c.esr, c.esrCharge, c.esrDischarge}) {
        r.append(",");
        appendDecimal(r, figure, kCsvFigureDecimals);
    }
    r.append(",");
    appendDecimal(r, c.seconds, kCsvSecondsDecimals);
    r.append(",");
    appendInteger(r, c.points);
    out->endRow();
}

void CsvRows::curves(const StepCurves& c) {
    writeCurve(outs_[static_cast<std::size_t>(CsvKind::Dqdv)], c, c.dqdv);
    writeCurve(outs_[static_cast<std::size_t>(CsvKind::Dvdq)], c, c.dvdq);
}

}  // namespace vez::analysis
