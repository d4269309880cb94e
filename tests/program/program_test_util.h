#pragma once
// Builders shared by the program tests.

#include <string>
#include <string_view>

#include "core/station.h"
#include "program/step_prepare.h"

namespace vez::test {

inline ProgramStep makeStep(int type, std::string v1, int u1, std::string v2 = "", int u2 = 0,
                            std::string v3 = "", int u3 = 0) {
    ProgramStep st;
    st.typeIndex = type;
    st.value1Text = std::move(v1);
    st.unit1 = u1;
    st.value2Text = std::move(v2);
    st.unit2 = u2;
    st.value3Text = std::move(v3);
    st.unit3 = u3;
    return st;
}

// An 8-channel analyzer on line with every channel idle and its memory empty.
inline void makeIdle(Station& station) {
    station.device.linkUp = true;
    station.device.deviceType = 21;
    station.device.channelCount = 8;
    for (ChannelState& ch : station.channels) ch.mode = kModeIdle;
}

// A program that may be started once its channel has a RAW file name.
inline TestProgram startableProgram() {
    TestProgram p;
    p.steps[0] = makeStep(1, "1", 0, "4.2", 0, "10", 2);
    p.cyclesText = "1";
    p.duText = "5";
    p.duUnit = 1;
    p.objectName = "Cell";
    return p;
}

// Seven pixels per character: wide enough to make the label widths matter.
inline int measureChars(std::string_view text) {
    int n = 0;
    for (char c : text) n += (c & 0xC0) != 0x80;
    return 7 * n;
}

struct Evaluated {
    bool ok;
    DeviceStep out;
    StepRows rows;
    std::uint8_t rangeRegister;
};

// Evaluates one step of the program for a group of n channels.
inline Evaluated evaluate(TestProgram& program, int s, int n = 1, bool optionFlag = true) {
    Evaluated e{};
    const StepContext ctx{n, optionFlag, true, &e.rangeRegister};
    e.ok = evaluateStep(program, s, ctx, e.out, e.rows);
    return e;
}

}  // namespace vez::test
