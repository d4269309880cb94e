/*
 * Looks up the display text and colour of a one-byte mode code in a constant table of inclusive
 * ranges. Both public functions use the same linear search and supply their own fallback when no
 * range holds the code.
 */
#include "link/mode_names.h"

#include <array>

namespace vez {
namespace {

struct ModeRange {
    int first, last;
    const char* text;
    TextColour colour;
};

// The ranges do not overlap, so their order does not affect the result. The array size must follow
// the number of rows: extra rows fail to compile, while missing ones become rows for code 0 with a
// null text.
constexpr std::array<ModeRange, 41> kModes = {{
    {0, 0, "ИНИЦИАЛИЗ.", TextColour::Black},
    {1, 1, "ПРОСТОЙ", TextColour::Black},
    {2, 2, "ТЕСТ ЗАВРШ.", TextColour::Green},
    {5, 5, "ИЗМЕР. ESR", TextColour::Black},
    {10, 10, "CHCC", TextColour::Black},
    {17, 17, "CHCC", TextColour::Black},
    {12, 12, "CHCP", TextColour::Black},
    {19, 19, "CHCP", TextColour::Black},
    {14, 14, "CHCV", TextColour::Black},
    {22, 22, "CHCV", TextColour::Black},
    {11, 11, "DCHCC", TextColour::Black},
    {16, 16, "DCHCC", TextColour::Black},
    {13, 13, "DCHCP", TextColour::Black},
    {18, 18, "DCHCP", TextColour::Black},
    {20, 20, "DCHCR", TextColour::Black},
    {15, 15, "DCHCV", TextColour::Black},
    {21, 21, "DCHCV", TextColour::Black},
    {23, 24, "РЕЛАКСАЦИЯ", TextColour::Black},
    {25, 28, "РАЗВЕРТКА U", TextColour::Black},
    {29, 32, "РАЗВЕРТКА I", TextColour::Black},
    {33, 36, "РАЗВЕРТКА P", TextColour::Black},
    {37, 37, "РАЗВЕРТКА R", TextColour::Black},
    {38, 41, "ИМПУЛЬС I", TextColour::Black},
    {42, 45, "ИМПУЛЬС P", TextColour::Black},
    {46, 46, "ИМПУЛЬС R", TextColour::Black},
    {47, 48, "САМОПИСЕЦ", TextColour::Black},
    {80, 135, "КАЛИБРОВКА", TextColour::Magenta},
    {140, 183, "ПОВЕРКА", TextColour::Magenta},
    {200, 200, "АВ. ОБЪЕКТА", TextColour::Red},
    {201, 201, "ПЕРЕНАПР.U+", TextColour::Red},
    {202, 202, "ПЕРЕНАПР.U-", TextColour::Red},
    {203, 203, "ПЕРЕГРУЗКА", TextColour::Red},
    {204, 204, "ПЕРЕГРЕВ", TextColour::Red},
    {210, 210, "АВ. ПРОГР.", TextColour::Red},
    {215, 215, "АВ. ПОВЕРКИ", TextColour::Red},
    {220, 220, "ЛМТ U МИН.", TextColour::Red},
    {221, 221, "ЛМТ U МАКС.", TextColour::Red},
    {222, 222, "ЛМТ IC МАКС.", TextColour::Red},
    {223, 223, "ЛМТ ID МАКС.", TextColour::Red},
    {250, 250, "НЕТ СВЯЗИ", TextColour::Red},
    {255, 255, "ОБЩ. АВАРИЯ", TextColour::Red},
}};

// Code 30 falls in 29..32 and gives that row; 137 lies between 135 and 140 and gives null.
const ModeRange* find(std::uint8_t mode) {
    for (const ModeRange& r : kModes) {
        if (mode >= r.first && mode <= r.last) return &r;
    }
    return nullptr;
}

}  // namespace

std::string modeText(std::uint8_t mode) {
    const ModeRange* r = find(mode);
    // A std::string must not be built from a null pointer, so a code without a row is caught here.
    return r ? r->text : "";
}

TextColour modeColour(std::uint8_t mode) {
    const ModeRange* r = find(mode);
    // Ordinary modes are black too, so the colour alone does not reveal an undefined code.
    return r ? r->colour : TextColour::Black;
}

}  // namespace vez
