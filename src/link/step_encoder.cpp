/*
 * Packs one programmed step of a channel into its ten-byte slot. encodeStep picks the layout by
 * type code: byte 0 is the type, byte 1 the current range, bytes 2..5 two main values, bytes 6..8
 * a duration, and byte 9 depends on the type. The channel's range register links the steps:
 * automatic encoders set it and constant-voltage steps use what earlier ones left, so a channel's
 * steps must be encoded in ascending order. A pulse fills two slots, the second belonging to a
 * step of type 0.
 */
#include <cmath>

#include "link/packets.h"
#include "link/value_encoders.h"

namespace vez {
namespace {

// The values go out as byte 0 of the slot, so the order here is fixed. 0 stays free for the second
// slot of a pulse.
enum StepCode : std::uint8_t {
    ChargeCC = 1, ChargeCP, TopUpCV, DischargeCC, DischargeCP, DischargeCR, FinalDischargeCV,
    Rest, SweepU, SweepI, SweepP, SweepR, PulseI, PulseP, PulseR, RecorderU
};

using AutoEncoder = std::int16_t (*)(std::uint8_t&, double);
using InRangeEncoder = std::int16_t (*)(std::uint8_t, double);

std::uint16_t optionalVoltage(double v) {
    return v == notSet ? 0xFFFF : static_cast<std::uint16_t>(encodeVoltage(v));
}

// The period goes in the low four bits and the duration in the high four: 3 and 2 give 0x23.
std::uint8_t esrCodes(const DeviceStep& st) {
    return static_cast<std::uint8_t>((st.esrPeriodCode & 0x0F) | (st.esrDurationCode << 4));
}

AutoEncoder autoEncoderFor(std::uint8_t code) {
    switch (code) {
        case ChargeCP: case DischargeCP: case SweepP: case PulseP: return encodePowerAuto;
        case DischargeCR: case SweepR: case PulseR: return encodeResistanceAuto;
        default: return encodeCurrentAuto;
    }
}

InRangeEncoder inRangeEncoderFor(std::uint8_t code) {
    switch (code) {
        case SweepP: return encodePowerInRange;
        case SweepR: return encodeResistanceInRange;
        default: return encodeCurrentInRange;
    }
}

// Sweeps: one value picks the range, the other is encoded in it. Larger current or
// power picks; for resistance the smaller one does (it means the larger current).
void encodeSweepPair(std::uint8_t code, const DeviceStep& st, std::uint8_t& reg,
                     std::uint8_t* slot) {
    // From 0.01 A to 2 A the second value picks range 0 with 25600 counts, and the first becomes
    // 128 counts in it. The pick must run before the follow, which reads the register the pick
    // sets.
    const bool resistance = code == SweepR;
    const bool firstChooses = resistance ? std::fabs(st.p1) < std::fabs(st.p2)
                                         : std::fabs(st.p1) > std::fabs(st.p2);
    const AutoEncoder pick = autoEncoderFor(code);
    const InRangeEncoder follow = inRangeEncoderFor(code);
    if (firstChooses) {
        wire::put16(slot + 2, static_cast<std::uint16_t>(pick(reg, st.p1)));
        wire::put16(slot + 4, static_cast<std::uint16_t>(follow(reg, st.p2)));
    } else {
        wire::put16(slot + 4, static_cast<std::uint16_t>(pick(reg, st.p2)));
        wire::put16(slot + 2, static_cast<std::uint16_t>(follow(reg, st.p1)));
    }
    slot[1] = reg;
}

void encodePulse(std::uint8_t code, const DeviceStep& st, std::uint8_t& reg, std::uint8_t* slot,
                 bool hasNextSlot) {
    const AutoEncoder level = autoEncoderFor(code);
    wire::put16(slot + 2, static_cast<std::uint16_t>(level(reg, st.p1)));
    const std::uint8_t firstRange = reg;
    slot[1] = firstRange;
    // Each level gets its own range. With 2 A and then 0.004 A, byte 1 is 0, byte 9 is 4 and the
    // register ends at 0.
    wire::put16(slot + 4, static_cast<std::uint16_t>(level(reg, st.p2)));
    slot[9] = reg;
    // The finer code is the larger range number; the step leaves the coarser one.
    reg = std::min(firstRange, reg);
    if (!hasNextSlot) return;  // a pulse never ends a group, so this is only a guard
    std::uint8_t* next = slot + 10;
    // encodeStep only writes byte 0 again for a step of type 0, so these values survive when that
    // slot's turn comes after this one.
    next[0] = 0;
    wire::put24(next + 1, encodeDuration(st.p4));
    wire::put16(next + 4, optionalVoltage(st.p5));
    wire::put24(next + 6, encodeDuration(st.p6));
    next[9] = 0;
}

}  // namespace

void encodeStep(Station& station, int channelIndex, int stepIndex, std::uint8_t* slot) {
    const DeviceStep& st = station.deviceSteps[channelIndex][stepIndex];
    std::uint8_t& reg = station.rangeRegister[channelIndex];
    const std::uint8_t code = st.typeCode;
    slot[0] = code;
    if (code == 0) return;  // keeps the second half of a pulse step in place
    switch (code) {
        case ChargeCC: case ChargeCP: case DischargeCC: case DischargeCP: case DischargeCR:
            if (st.minusDu) slot[0] |= 0x80;
            wire::put16(slot + 2, static_cast<std::uint16_t>(autoEncoderFor(code)(reg, st.p1)));
            slot[1] = reg;
            wire::put16(slot + 4, optionalVoltage(st.p2));
            slot[9] = esrCodes(st);
            break;
        case TopUpCV: case FinalDischargeCV:
            // These steps pick no range: the current in p2 is encoded in the one the preceding
            // steps left in the register.
            slot[1] = reg;
            wire::put16(slot + 2, static_cast<std::uint16_t>(encodeVoltage(st.p1)));
            wire::put16(slot + 4, st.p2 == notSet
                                      ? 0xFFFF
                                      : static_cast<std::uint16_t>(encodeCurrentInRange(reg, st.p2)));
            slot[9] = 0;
            break;
        case Rest:
            // The fixed 7 goes into the slot only; the register keeps its range for a
            // constant-voltage step after the rest.
            slot[1] = 7;
            wire::put16(slot + 2, 0);
            wire::put16(slot + 4, 0);
            slot[9] = 0;
            break;
        case SweepU:
            slot[1] = st.currentRange;
            wire::put16(slot + 2, static_cast<std::uint16_t>(encodeVoltage(st.p1)));
            wire::put16(slot + 4, static_cast<std::uint16_t>(encodeVoltage(st.p2)));
            slot[9] = 0;
            break;
        case SweepI: case SweepP: case SweepR:
            encodeSweepPair(code, st, reg, slot);
            slot[9] = esrCodes(st);
            break;
        case PulseI: case PulseP: case PulseR:
            encodePulse(code, st, reg, slot, stepIndex + 1 < kSteps);
            break;
        case RecorderU:
            slot[1] = 7;
            wire::put16(slot + 2, 0);
            wire::put16(slot + 4, optionalVoltage(st.p2));
            slot[9] = 0;
            break;
        default:
            return;  // unknown codes are sent as their Md byte alone
    }
    wire::put24(slot + 6, encodeDuration(st.p3));
}

}  // namespace vez
