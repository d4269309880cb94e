#pragma once
// A cell cycled by hand, as a lab supply and load would do it, in steps of `dt` seconds:
// constant current up to a voltage and then that voltage held until the current falls to
// a limit; constant current down to a voltage; constant current for a time; rests. Quicker than a channel for the
// hundreds of cycles that aging takes.

#include <algorithm>
#include <functional>

#include "sim/cell.h"

namespace vez::sim::test {

// Called with the terminal voltage and the charge (Ah, positive into the cell) of a step.
using Observer = std::function<void(double volts, double ah)>;

class HandCycler {
public:
    explicit HandCycler(Cell& cell, double dt = 1) : cell_(cell), dt_(dt) {}

    // CC-CV; the charge put in.
    double charge(double amps, double volts, double endAmps, const Observer& observe = {}) {
        double in = 0;
        while (cell_.voltage(amps) < volts) in += move(amps, observe);
        for (;;) {
            const double i = std::min(amps, cell_.currentForVoltage(volts));
            if (i <= endAmps) return in;
            in += move(i, {});
        }
    }
    // CC at `amps` (> 0) down to `volts`; the charge taken out.
    double discharge(double amps, double volts, const Observer& observe = {}) {
        double out = 0;
        while (cell_.voltage(-amps) > volts) out -= move(-amps, observe);
        return out;
    }
    // Constant current for a time, either direction; the charge moved.
    double run(double amps, double seconds) {
        double moved = 0;
        for (double t = 0; t < seconds; t += dt_) moved += move(amps, {});
        return moved;
    }
    void rest(double seconds) { cell_.flow(0, seconds); }

private:
    double move(double amps, const Observer& observe) {
        cell_.flow(amps, dt_);
        const double ah = amps * dt_ / 3600;
        if (observe) observe(cell_.voltage(amps), ah);
        return ah;
    }

    Cell& cell_;
    double dt_;
};

}  // namespace vez::sim::test
