/*
 * Opens, advances and closes the service run, whose state is kept in station.serviceRun and
 * station.requests.serviceChannel. startService picks the kind of run and the first channel; from
 * then on serviceTick counts the step's time and calls the calibration and verification steps.
 * selectNextServiceChannel and checkServiceWatchdog return false after closing the run, so a
 * caller must stop there. Closing clears the running flags, while releasing the switch is a
 * separate step.
 */
#include "service/service_run.h"

#include "core/access_code.h"
#include "service/calibration.h"
#include "service/instruments.h"
#include "service/service_report.h"
#include "service/service_terms.h"
#include "service/verification.h"

namespace vez {
namespace {

constexpr int kMeterHighVoltageRange = 5;  // 1000 V: safe while nothing is routed

bool calibrating(const Station& station) { return station.serviceRun.calibrationRunning; }

void closeRun(ServiceRun& run) { run.calibrationRunning = run.verificationRunning = false; }

// The message of the open run's kind.
void post(Station& station, const char* calibration, const char* verification) {
    // Reads the running flag, so it must be called before the run is closed; afterwards a
    // calibration would get the verification text.
    station.messages.post(calibrating(station) ? calibration : verification, MessageKind::Warning);
}

void abortAutomatic(Station& station, const char* calibration, const char* verification) {
    ServiceRun& run = station.serviceRun;
    post(station, calibration, verification);
    if (run.calibrationRunning) {
        run.calibrationRunning = run.autoCalibration = false;
    } else {
        run.verificationRunning = run.autoVerification = false;
    }
    switchAllOff(station);
    stopServiceChannel(station);
}

bool channelChecked(const Station& station, int channel) {
    return station.service.channels[static_cast<std::size_t>(channel - 1)];
}

}  // namespace

void enterServicePassword(Station& station, const std::string& text) {
    // Once unlocked, further text is not compared, which spares the slow check, and a wrong text
    // does not lock the service again.
    if (station.serviceRun.serviceUnlocked) return;
    if (accessCodeAccepted(text, station.service.accessCodeHash)) {
        station.serviceRun.serviceUnlocked = true;
    }
}

bool startAllowed(const Station& station) {
    if (station.serviceRun.open()) return false;
    if (station.service.useSwitch && !station.switchState.switchLinkUp) return false;
    bool any = false;
    for (int c = 1; c <= kChannels; ++c) {
        if (!channelChecked(station, c)) continue;
        if (station.channels[static_cast<std::size_t>(c - 1)].mode != kModeIdle) return false;
        any = true;
    }
    return any;
}

void startService(Station& station, std::string_view startedAt) {
    ServiceRun& run = station.serviceRun;
    // The flags are set before the channel search because its messages differ by the kind of run.
    run.calibrationRunning = run.calibrationChosen;
    run.verificationRunning = !run.calibrationChosen;
    run.procedureStep = 0;
    run.errors = {};
    station.requests.serviceChannel = 0;
    if (!selectNextServiceChannel(station)) return;
    // A number above channelCount means the search found no checked channel; the run closes before
    // the old report is cleared, so that report survives.
    if (station.requests.serviceChannel > station.device.channelCount) {
        post(station, "  Каналы для калибровки не выбраны!", "  Каналы для поверки не выбраны!");
        closeRun(run);
        return;
    }
    station.serviceReport.lines.clear();
    if (!run.automaticChosen) {
        run.autoCalibration = run.autoVerification = false;
        return;
    }
    writeReportHeader(station, startedAt);
    run.autoCalibration = run.calibrationRunning;
    run.autoVerification = run.verificationRunning;
    run.stepSeconds = 0;
    switchAllOff(station);
}

void abortService(Station& station) {
    closeRun(station.serviceRun);
    switchAllOff(station);
    requestMeterRange(station, kMeterHighVoltageRange);
    requestSupplyOff(station);
    stopServiceChannel(station);
}

bool selectNextServiceChannel(Station& station) {
    ServiceRun& run = station.serviceRun;
    std::uint8_t& channel = station.requests.serviceChannel;
    const int count = station.device.channelCount;
    if (count == 0) {
        channel = 0;
        closeRun(run);
        station.messages.post(kChannelCountUnknown, MessageKind::Warning);
        return false;
    }
    // The search starts after the current channel. With 4 channels and boxes 2 and 4 checked,
    // calls starting from 0 give 2, then 4, then 5, which is past the count and tells the caller
    // that none is left.
    while (channel < count) {
        ++channel;
        if (!channelChecked(station, channel)) continue;
        if (station.channels[channel - 1].mode == kModeIdle) return true;
        // The number is copied first, because the channel is reset to 0 before the message is
        // built.
        const std::string number = std::to_string(channel);
        channel = 0;
        station.messages.post(
            (calibrating(station) ? "  Канал №" + number + " не готов для выполнения калибровки!"
                                  : "  Канал №" + number + " не готов для выполнения поверки!"),
            MessageKind::Warning);
        closeRun(run);
        return false;
    }
    ++channel;
    return true;
}

bool checkServiceWatchdog(Station& station) {
    // Time is tested first, so a run that is both overdue and without its switch gets one message,
    // the timeout.
    if (station.serviceRun.stepSeconds >= kServiceStepLimit) {
        abortAutomatic(station,
                       "  Превышено максимальное время шага автокалибровки. Калибровка прервана!",
                       "  Превышено максимальное время шага автоповерки. Поверка прервана!");
        return false;
    }
    if (!station.switchState.switchLinkUp) {
        abortAutomatic(station, "  Потеряна связь с Коммутатором. Калибровка прервана!",
                       "  Потеряна связь с Коммутатором. Поверка прервана!");
        return false;
    }
    return true;
}

void serviceTick(Station& station) {
    ServiceRun& run = station.serviceRun;
    // Stops counting at 60, which is already enough for the watchdog; progress sets it back to 0.
    if (run.stepSeconds < kServiceStepLimit) ++run.stepSeconds;
    const ServiceOptions& o = station.service;
    // Automatic runs need all three instruments; verification is all a locked service offers.
    if (!(o.useMeter && o.useSupply && o.useSwitch)) run.automaticChosen = false;
    if (!run.serviceUnlocked) run.calibrationChosen = false;
    calibrationStep(station);
    verificationStep(station);
}

void installServiceRun(Station& station) {
    station.hooks.stopServiceRun = [](Station& s, int channel) {
        ServiceRun& run = s.serviceRun;
        const bool wasOpen = run.open();
        closeRun(run);
        // The hook's channel counts from 0 and the selection's from 1: stopping index 2 clears the
        // switch only if channel 3 is routed, though the run closes for any index.
        if (s.switchSelection.channel == channel + 1) switchAllOff(s);
        return wasOpen;
    };
}

}  // namespace vez
