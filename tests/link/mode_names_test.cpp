/*
 * Checks the display text and colour that modeText and modeColour give for a sample of mode codes,
 * including codes that share a text and codes that have none.
 */
#include <gtest/gtest.h>

#include "link/mode_names.h"

namespace vez {
namespace {

TEST(ModeNames, CodesMapToTheirTextAndColour) {
    struct Case { int code; const char* text; TextColour colour; };
    // Codes 3, 136 and 184 pin the fallback: empty text in black. 135 and 183 sit directly before
    // two of them, so a range that runs one code too far fails here.
    for (Case c : {Case{0, "ИНИЦИАЛИЗ.", TextColour::Black}, Case{2, "ТЕСТ ЗАВРШ.", TextColour::Green},
                   Case{10, "CHCC", TextColour::Black}, Case{17, "CHCC", TextColour::Black},
                   Case{21, "DCHCV", TextColour::Black}, Case{28, "РАЗВЕРТКА U", TextColour::Black},
                   Case{48, "САМОПИСЕЦ", TextColour::Black}, Case{80, "КАЛИБРОВКА", TextColour::Magenta},
                   Case{135, "КАЛИБРОВКА", TextColour::Magenta}, Case{183, "ПОВЕРКА", TextColour::Magenta},
                   Case{222, "ЛМТ IC МАКС.", TextColour::Red}, Case{250, "НЕТ СВЯЗИ", TextColour::Red},
                   Case{255, "ОБЩ. АВАРИЯ", TextColour::Red}, Case{3, "", TextColour::Black},
                   Case{136, "", TextColour::Black}, Case{184, "", TextColour::Black}}) {
        EXPECT_EQ(modeText(static_cast<std::uint8_t>(c.code)), c.text) << c.code;
        EXPECT_EQ(modeColour(static_cast<std::uint8_t>(c.code)), c.colour) << c.code;
    }
}

}  // namespace
}  // namespace vez
