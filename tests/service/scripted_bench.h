#pragma once
// A bench for the service procedures in simulated seconds, without a network: the analyzer
// takes the mode it is asked for, the switch reports what is selected, the supply holds what
// it was told, and the meter reads what the switch routes to it. Each channel reads the truth
// through an error of its own that a reference packet removes.

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "core/station.h"
#include "link/switch_link.h"
#include "service/instruments.h"
#include "service/service_run.h"

namespace vez::testing {

struct ScriptedBench {
    Station s;
    double supplyVolts = 0;
    std::array<double, 8> relativeError{};  // of each channel's readings until calibrated
    // The current a channel drives in a mode, A.
    std::function<double(int mode)> drive = [](int) { return 0.0; };
    std::vector<std::uint16_t> oneShots;  // values of the one-shot packets
    // Runs after the devices answered: a test's own readings.
    std::function<void(Station&)> after = [](Station&) {};

    ScriptedBench(int channels = 2) {
        s.device.linkUp = true;
        s.device.channelCount = static_cast<std::uint8_t>(channels);
        s.device.deviceType = 21;
        s.switchState.switchLinkUp = true;
        s.serviceRun.serviceUnlocked = true;
        s.service.useMeter = s.service.useSupply = s.service.useSwitch = true;
        s.serviceRun.automaticChosen = true;
        for (auto& ch : s.channels) ch.mode = 1;
        installServiceRun(s);
    }

    // The devices answer, then the service tick.
    void second() {
        answer();
        serviceTick(s);
    }
    void seconds(int n) {
        for (int k = 0; k < n; ++k) second();
    }
    // Until the run closes; the number of seconds it took.
    int untilClosed(int limit = 20000) {
        int n = 0;
        while (s.serviceRun.open() && n < limit) {
            second();
            ++n;
        }
        return n;
    }

    void answer() {
        LinkRequests& rq = s.requests;
        for (std::size_t c = 0; c < s.channels.size(); ++c) {
            ChannelState& ch = s.channels[c];
            if (ch.stopRepeats > 0) {
                ch.mode = 1;
                ch.stopRepeats = 0;
            }
            if (rq.serviceChannel == c + 1 && rq.serviceRepeats > 0) {
                ch.mode = rq.serviceCode;
                rq.serviceRepeats = 0;
            }
        }
        if (rq.serviceOneShot) {
            oneShots.push_back(rq.serviceValue);
            rq.serviceOneShot = false;
            if (rq.serviceChannel >= 1) relativeError[rq.serviceChannel - 1] = 0;
        }
        const auto& volts = supplyVoltages();
        for (std::size_t k = 0; k < volts.size(); ++k) {
            if (s.supply.pendingVoltage[k]) supplyVolts = volts[k];
        }
        if (s.supply.pendingOutputOff) supplyVolts = 0;
        s.supply = {};
        const std::uint16_t relays = wantedRelayState(s.switchSelection);
        s.switchState.relayStateReported = relays;
        const double terminal = relays & 0x0800 ? supplyVolts : relays & 0x1000 ? -supplyVolts : 0;
        const unsigned channels = relays & 0xFF;
        double amps = 0;
        for (std::size_t c = 0; c < s.channels.size(); ++c) {
            ChannelState& ch = s.channels[c];
            const bool routed = channels == (1u << c);
            ch.voltage = routed ? terminal * (1 + relativeError[c]) : 0;
            ch.current = drive(ch.mode) * (1 + relativeError[c]);
            if (routed) amps = drive(ch.mode);
        }
        s.meter.reading = relays & 0x0100 ? terminal : relays & 0x0600 ? amps : 0;
        after(s);
    }
    ChannelState& channel(int number) { return s.channels[static_cast<std::size_t>(number - 1)]; }
    const std::vector<std::string>& report() const { return s.serviceReport.lines; }
    // Messages queued so far, oldest first; the queue is emptied.
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        while (!s.messages.empty()) texts.push_back(s.messages.take().text);
        return texts;
    }
};

}  // namespace vez::testing
