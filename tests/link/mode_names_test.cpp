#include <gtest/gtest.h>

#include "link/mode_names.h"

namespace vez {
namespace {

TEST(ModeNames, CodesMapToTheirTextAndColour) {
    struct Case { int code; const char* text; ModeColour colour; };
    for (Case c : {Case{0, "ИНИЦИАЛИЗ.", ModeColour::Black}, Case{2, "ТЕСТ ЗАВРШ.", ModeColour::Green},
                   Case{10, "CHCC", ModeColour::Black}, Case{17, "CHCC", ModeColour::Black},
                   Case{21, "DCHCV", ModeColour::Black}, Case{28, "РАЗВЕРТКА U", ModeColour::Black},
                   Case{48, "САМОПИСЕЦ", ModeColour::Black}, Case{80, "КАЛИБРОВКА", ModeColour::Magenta},
                   Case{135, "КАЛИБРОВКА", ModeColour::Magenta}, Case{183, "ПОВЕРКА", ModeColour::Magenta},
                   Case{222, "ЛМТ IC МАКС.", ModeColour::Red}, Case{250, "НЕТ СВЯЗИ", ModeColour::Red},
                   Case{255, "ОБЩ. АВАРИЯ", ModeColour::Red}, Case{3, "", ModeColour::Black},
                   Case{136, "", ModeColour::Black}, Case{184, "", ModeColour::Black}}) {
        EXPECT_EQ(modeText(static_cast<std::uint8_t>(c.code)), c.text) << c.code;
        EXPECT_EQ(modeColour(static_cast<std::uint8_t>(c.code)), c.colour) << c.code;
    }
}

}  // namespace
}  // namespace vez
