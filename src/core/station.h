#pragma once
// The Station: every process-wide record of the workstation in one object.
// Operations take a Station& so that tests can build as many as they like.

#include <array>
#include <cstdint>
#include <functional>

#include "core/device_step.h"
#include "core/live_state.h"
#include "core/measured_point.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/program_set.h"
#include "core/recording_state.h"
#include "core/service_state.h"

namespace vez {

struct Station;

// Calls from the link into subsystems that sit above it. Each stays a no-op
// until the subsystem that owns the work installs it.
struct StationHooks {
    std::function<void(Station&, const MeasuredPoint&)> processMeasuredPoint;
    // After the last point of a record frame: the moment to flush what it wrote.
    std::function<void(Station&)> recordFrameDone;
    std::function<void(Station&)> finishIdleChannels;
    std::function<void(Station&)> serviceSwitch;
    // Copies the editor's controls into the selected channel's program.
    std::function<void(Station&)> storeEditor;
    // The stop command: ends a calibration or verification run and routes the switch
    // away from the channel; true when a run was active.
    std::function<bool(Station&, int channel)> stopServiceRun;
};

struct Station {
    DeviceState device;
    std::array<ChannelState, kChannels> channels;
    LinkRequests requests;
    SwitchState switchState;
    AnalyzerConnection analyzer;
    SwitchConnection switchConnection;
    SwitchSelection switchSelection;

    // One receive buffer for both connections; nothing is carried between reads.
    std::array<std::uint8_t, 8192> receiveBuffer{};
    // Copy of the last valid record frame, for the repeat rule.
    std::array<std::uint8_t, 512> lastRecordFrame{};

    ProgramSet programSet;
    ProgramEditorState editor;

    // Device form of every channel's program and the per-channel current range
    // register of the packet encoder (also written by the editor's resolution check).
    std::array<DeviceProgram, kChannels> deviceSteps;
    std::array<std::uint8_t, kChannels> rangeRegister{};

    RawChartOptions rawChart;
    CycleChartOptions cycleChart;
    WindowOptions window;
    ServiceOptions service;
    AppState app;

    std::array<ChannelRecording, kChannels> recording;
    ResultViews views;

    ServiceRun serviceRun;
    ServiceReport serviceReport;
    ReferenceMeter meter;
    SupplyControl supply;

    MessageQueue messages;
    StationHooks hooks;
};

}  // namespace vez
