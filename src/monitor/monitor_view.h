#pragma once
// The channel monitor as a view model: the window caption, the eight channel panels
// and the device figures, computed from the live state at every refresh.

#include <array>
#include <string>

#include "core/station.h"
#include "link/mode_names.h"

namespace vez {

struct ColouredText {
    std::string text;
    TextColour colour = TextColour::Black;
    bool operator==(const ColouredText&) const = default;
};

struct ChannelPanelView {
    bool visible = false;      // GroupBxCtrlChN
    std::string scheme;        // LabelSchChN
    ColouredText mode;         // LblMdChN
    std::string cycle;         // LabelChNClkNm
    std::string step;          // LabelChNStpNm
    std::string voltage;       // LabelChNU
    std::string rangeLabel;    // LabelIRngChN
    std::string current;       // LabelChNI
    std::string esr;           // LabelChNESR
    bool stopEnabled = false;  // B_ChNStop
};

struct MonitorView {
    std::string caption;
    std::array<ChannelPanelView, kChannels> panels;
    bool channelSelectorVisible = false;  // GrpBChSlct
    std::string clock;                    // Label_DTime
    std::string period;                   // LabelPntTmStp
    std::string operatingHours;           // LblOprTm
    std::string linkQuality;              // LblSPIQlty
    std::string recordsWaiting;           // LblDKpCnt
    std::string memoryPercent;            // LblDKpCntPnt
    int transferProgress = 0;             // PrgrssBrDFlshTrsfr, 0..100
    ColouredText halfFull, overflow, bufferOverflow, memoryState;
};

inline constexpr int kDeviceMemoryRecords = 270336;

// `previous` is the view shown until now: the data period keeps its text while the
// measured period is 100 s or more.
MonitorView monitorView(const Station& station, const MonitorView& previous);

// Texts of single figures, shared with other live displays.
std::string voltageText(double volts);
std::string currentRangeLabel(std::uint8_t rangeCode);
std::string currentText(double amperes, std::uint8_t rangeCode);

}  // namespace vez
