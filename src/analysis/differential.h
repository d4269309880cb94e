#pragma once
// Incremental capacity (dQ/dV against V) and differential voltage (dV/dQ against Q) of each
// constant-current, constant-power or constant-resistance step, a curve per step, so that
// two charges of one cycle at different currents are never mixed. Steps that hold the
// voltage (CV) move charge at one voltage and are left out, as are rests and pulses.
//
// dQ/dV is a charge histogram over a uniform voltage grid: bins of `binVolts` (10 mV by
// default) with edges at whole multiples of it, each holding the charge that moved while
// the measured voltage was in it, divided by the bin width. The charge of a sample interval
// is spread evenly over the voltages between its two samples, so a cell whose voltage moves
// more than a bin per sample leaves no empty bins; a step's first sample, whose interval
// began at a voltage not measured, puts its charge into its own bin. The histogram never
// divides by a voltage difference of two samples, so neither the 0.2 s sample period nor
// noise in the voltage can make it blow up: the curve it gives is the true dQ/dV averaged
// over the bin and over the spread of the noise, and the charge under it is exactly the
// charge of the steps.
//
// dV/dQ is taken on a uniform grid of the charge moved since the step began: the mean voltage of
// each charge bin, and the central difference of the means of the two neighbouring bins over twice
// the bin width. The bins are a power-of-two multiple of 1 uAh, the largest that leaves the curve
// at least kChargeBins / 2 bins. Averaging inside the bin is the smoothing; bins without a point
// are left out.
//
// Both are given positive for either direction: Q is the charge into the cell, so in a
// discharge both Q and V fall.

#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace vez::analysis {

enum class Direction { Charge, Discharge };
inline constexpr int kDirections = 2;

// The direction whose dQ/dV a point of this mode enters; none for the others.
std::optional<Direction> differentialDirection(std::string_view mode);
std::string_view directionName(Direction direction);  // "charge", "discharge"

// x against y, both in SI units.
struct Curve {
    std::vector<double> x, y;
};

inline constexpr double kDefaultBinVolts = 0.01;
inline constexpr std::size_t kChargeBins = 128;

class IncrementalCapacity {
public:
    explicit IncrementalCapacity(double binVolts);
    // It keeps a place in its own bins.
    IncrementalCapacity(const IncrementalCapacity&) = delete;
    IncrementalCapacity& operator=(const IncrementalCapacity&) = delete;
    // `charge` (Ah) moved while the voltage went from `from` (none at a step's start) to
    // `volts`.
    void add(std::optional<double> from, double volts, double charge);
    // Bin centres (V) against dQ/dV (Ah/V), every bin between the first and the last one
    // that holds charge.
    Curve curve() const;
    bool empty() const { return bins_.empty(); }

private:
    long long tenthsOf(double volts) const { return std::llround(volts * 1e4); }
    long long binOf(long long tenths) const;

    long long binTenths_;               // the bin width in 0.1 mV, the voltage column's unit
    std::map<long long, double> bins_;  // bin index: charge (Ah)
    std::map<long long, double>::iterator last_ = bins_.end();  // most points stay in one bin
};

class DifferentialVoltage {
public:
    explicit DifferentialVoltage(Direction direction) : direction_(direction) {}
    void add(double volts, double charge);
    // Bin centres (Ah since the direction began) against dV/dQ (V/Ah).
    Curve curve() const;

private:
    struct Bin {
        double voltSum = 0;
        long long points = 0;
    };
    void halve();

    Direction direction_;
    double binAh_ = 1e-6;
    double moved_ = 0;  // Ah, counted positive
    std::vector<Bin> bins_;
};

// The curves of one step.
struct StepCurves {
    long long cycle = 0;
    int step = 0;
    Direction direction = Direction::Charge;
    Curve dqdv, dvdq;
};

}  // namespace vez::analysis
