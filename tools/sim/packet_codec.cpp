/*
 * Turns raw packet bytes into a header and, for a start, into a program of step slots. readPacket
 * checks the type byte and the sums before it reads a field; decodeProgram checks neither, so it
 * belongs after a successful readPacket. Each slot is decoded with its successor at hand, because
 * a pulse step keeps part of its settings there.
 */
#include "sim/packet_codec.h"

#include "sim/frame_sums.h"
#include "sim/units.h"

namespace vez::sim {

bool isPulse(StepType type) {
    return type == StepType::PulseI || type == StepType::PulseP || type == StepType::PulseR;
}

namespace {

// Stop and calibration must match the whole flag byte, while a start needs only its bit: on
// channel 1, flags 1 give Stop but flags 3 give Program.
PacketKind kindOf(std::uint8_t channelNumber, std::uint8_t flags) {
    if (channelNumber == 0) return flags == 0 ? PacketKind::Acknowledge : PacketKind::Unknown;
    if (flags == kStopFlags) return PacketKind::Stop;
    if (flags == kCalibrationFlags) return PacketKind::Calibration;
    if (flags & kStartFlag) return PacketKind::Program;
    return PacketKind::Unknown;
}

// A level in the unit of its step type: amperes, watts, ohms or volts.
double levelFromCode(StepType type, std::uint16_t code, int range) {
    // The same 16-bit code means a different quantity for each step type, so the type must be
    // known before any level is converted. Types not listed are read as currents.
    switch (type) {
        case StepType::ChargeCp:
        case StepType::DischargeCp:
        case StepType::SweepP:
        case StepType::PulseP:
            return powerFromCode(code, range);
        case StepType::DischargeCr:
        case StepType::SweepR:
        case StepType::PulseR:
            return resistanceFromCode(code, range);
        case StepType::TopUpCv:
        case StepType::FinalDischargeCv:
        case StepType::SweepU:
            return voltageFromCode(code);
        default:
            return currentFromCode(code, range);
    }
}

ProgramStep decodeStep(const std::uint8_t* slot, const std::uint8_t* next) {
    ProgramStep step;
    // Byte 0 carries two fields: 0x83 is type 3 with minusDu set.
    step.type = static_cast<StepType>(slot[0] & 0x7F);
    step.minusDu = (slot[0] & 0x80) != 0;
    step.range = slot[1] & 7;
    const std::uint16_t p1 = get16(slot + 2);
    const std::uint16_t p2 = get16(slot + 4);
    step.durationTicks = durationTicks(get24(slot + 6));
    step.level = levelFromCode(step.type, p1, step.range);
    switch (step.type) {
        case StepType::TopUpCv:
        case StepType::FinalDischargeCv:
            // The code 0xFFFF means no end current and leaves the field at its default.
            if (p2 != 0xFFFF) step.endCurrent = currentFromCode(p2, step.range);
            break;
        case StepType::SweepU:
        case StepType::SweepI:
        case StepType::SweepP:
        case StepType::SweepR:
            step.level2 = levelFromCode(step.type, p2, step.range);
            break;
        case StepType::PulseI:
        case StepType::PulseP:
        case StepType::PulseR:
            // The second pulse level has a range of its own, so converting it with step.range
            // would scale it wrongly whenever the two differ.
            step.range2 = slot[9] & 7;
            step.level2 = levelFromCode(step.type, p2, step.range2);
            // A pulse in the last slot has no successor and keeps the defaults of these three
            // fields.
            if (next != nullptr) {
                step.duration2Ticks = durationTicks(get24(next + 1));
                step.endVoltage = optionalVoltage(get16(next + 4));
                step.totalTicks = durationTicks(get24(next + 6));
            }
            break;
        case StepType::Rest:
        case StepType::None:
            break;
        default:  // CC, CP, CR and the recorder end on a voltage
            step.endVoltage = optionalVoltage(p2);
            break;
    }
    // The two range comparisons rely on the order of the StepType enumerators; a type inserted
    // between their ends would be taken as measuring ESR too.
    const bool measuresEsr =
        step.type == StepType::ChargeCc || step.type == StepType::ChargeCp ||
        (step.type >= StepType::DischargeCc && step.type <= StepType::DischargeCr) ||
        (step.type >= StepType::SweepI && step.type <= StepType::SweepR);
    if (measuresEsr) {
        // For example, 0x52 gives period code 2 and duration code 5.
        step.esrPeriodCode = slot[9] & 0x0F;
        step.esrDurationCode = slot[9] >> 4;
    }
    return step;
}

}  // namespace

std::optional<PacketHeader> readPacket(const std::uint8_t* packet) {
    if (packet[0] != kPacketType || !packetSumsValid(packet)) return std::nullopt;
    PacketHeader h;
    h.channelNumber = packet[1];
    h.flags = packet[2];
    h.kind = kindOf(h.channelNumber, h.flags);
    h.schemeOrCommand = packet[7];
    h.value = get16(packet + 8);
    return h;
}

DeviceProgram decodeProgram(const std::uint8_t* packet) {
    DeviceProgram p;
    // Channels count from 1 in the packet and from 0 here, so 3 becomes 2; a 0 stays 0 instead of
    // wrapping to 255.
    p.channel = static_cast<std::uint8_t>(packet[1] == 0 ? 0 : packet[1] - 1);
    p.flags = packet[2];
    p.cycles = get24(packet + 3);
    p.dataPeriodCode = packet[6] & 0x0F;
    p.schemeMask = packet[7];
    p.voltageMin = optionalVoltage(get16(packet + 10));
    p.voltageMax = optionalVoltage(get16(packet + 12));
    p.chargeCurrentMax = limitCurrentFromCode(get16(packet + 14));
    p.dischargeCurrentMax = limitCurrentFromCode(get16(packet + 16));
    p.voltageStep = optionalVoltage(get16(packet + 22));
    for (std::size_t s = 0; s < kStepSlots; ++s) {
        const std::uint8_t* slot = packet + 24 + 10 * s;
        // Slots are 10 bytes from offset 24, so slot 2 starts at 44 and its successor at 54.
        const std::uint8_t* next = s + 1 < kStepSlots ? slot + 10 : nullptr;
        p.steps[s] = decodeStep(slot, next);
    }
    return p;
}

}  // namespace vez::sim
