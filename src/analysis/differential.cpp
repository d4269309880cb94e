#include "analysis/differential.h"

#include <cmath>

namespace vez::analysis {
namespace {

// 4 x kChargeBins fine bins are kept before two and two are joined, so a step of any
// length is summed in fixed memory.
constexpr std::size_t kFineBins = 4 * kChargeBins;

}  // namespace

std::optional<Direction> differentialDirection(std::string_view mode) {
    if (mode == "CCC" || mode == "CCP") return Direction::Charge;
    if (mode == "DCC" || mode == "DCP" || mode == "DCR") return Direction::Discharge;
    return std::nullopt;
}

std::string_view directionName(Direction direction) {
    return direction == Direction::Charge ? "charge" : "discharge";
}

IncrementalCapacity::IncrementalCapacity(double binVolts)
    : binTenths_(std::max(1LL, std::llround(binVolts * 1e4))) {}

long long IncrementalCapacity::binOf(long long tenths) const {
    // Voltages are whole 0.1 mV, the voltage column's unit, so that a voltage on a bin edge
    // falls in the bin above it whatever the binary rounding.
    const long long q = tenths / binTenths_;
    return tenths % binTenths_ < 0 ? q - 1 : q;
}

void IncrementalCapacity::add(std::optional<double> from, double volts, double charge) {
    // A step's first point at its start time moved nothing and marks no voltage.
    if (charge == 0) return;
    const long long to = tenthsOf(volts);
    const long long start = from ? tenthsOf(*from) : to;
    const long long low = std::min(start, to), high = std::max(start, to);
    if (low == high) {
        const long long bin = binOf(to);
        if (last_ == bins_.end() || last_->first != bin) last_ = bins_.try_emplace(bin, 0.0).first;
        last_->second += charge;
        return;
    }
    const double perTenth = charge / static_cast<double>(high - low);
    for (long long b = binOf(low); b <= binOf(high - 1); ++b) {
        const long long edge = b * binTenths_;
        const long long inBin = std::min(high, edge + binTenths_) - std::max(low, edge);
        bins_[b] += perTenth * static_cast<double>(inBin);
    }
}

Curve IncrementalCapacity::curve() const {
    Curve c;
    if (bins_.empty()) return c;
    const double width = static_cast<double>(binTenths_) * 1e-4;
    for (long long b = bins_.begin()->first; b <= bins_.rbegin()->first; ++b) {
        const auto it = bins_.find(b);
        c.x.push_back((static_cast<double>(b) + 0.5) * width);
        c.y.push_back(it == bins_.end() ? 0.0 : std::fabs(it->second) / width);
    }
    return c;
}

void DifferentialVoltage::add(double volts, double charge) {
    moved_ += std::fabs(charge);
    auto bin = static_cast<std::size_t>(moved_ / binAh_);
    while (bin >= kFineBins) {
        halve();
        bin = static_cast<std::size_t>(moved_ / binAh_);
    }
    if (bin >= bins_.size()) bins_.resize(bin + 1);
    bins_[bin].voltSum += volts;
    ++bins_[bin].points;
}

void DifferentialVoltage::halve() {
    for (std::size_t k = 0; k < bins_.size(); ++k) {
        Bin& into = bins_[k / 2];
        const Bin from = bins_[k];
        if (k % 2 == 0) {
            into = from;
        } else {
            into.voltSum += from.voltSum;
            into.points += from.points;
        }
    }
    bins_.resize((bins_.size() + 1) / 2);
    binAh_ *= 2;
}

Curve DifferentialVoltage::curve() const {
    // Joins fine bins until no more than kChargeBins remain.
    std::size_t join = 1;
    while ((bins_.size() + join - 1) / join > kChargeBins) join *= 2;
    std::vector<Bin> bins((bins_.size() + join - 1) / join);
    for (std::size_t k = 0; k < bins_.size(); ++k) {
        bins[k / join].voltSum += bins_[k].voltSum;
        bins[k / join].points += bins_[k].points;
    }
    const double width = binAh_ * static_cast<double>(join);
    const auto mean = [&bins](std::size_t k) {
        return bins[k].voltSum / static_cast<double>(bins[k].points);
    };
    const double sign = direction_ == Direction::Charge ? 1.0 : -1.0;
    Curve c;
    for (std::size_t k = 1; k + 1 < bins.size(); ++k) {
        if (bins[k - 1].points == 0 || bins[k + 1].points == 0) continue;
        c.x.push_back((static_cast<double>(k) + 0.5) * width);
        c.y.push_back(sign * (mean(k + 1) - mean(k - 1)) / (2 * width));
    }
    return c;
}

}  // namespace vez::analysis
