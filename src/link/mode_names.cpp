#include "link/mode_names.h"

#include <array>

namespace vez {
namespace {

struct ModeRange {
    int first, last;
    const char* text;
    ModeColour colour;
};

constexpr std::array<ModeRange, 41> kModes = {{
    {0, 0, "ИНИЦИАЛИЗ.", ModeColour::Black},
    {1, 1, "ПРОСТОЙ", ModeColour::Black},
    {2, 2, "ТЕСТ ЗАВРШ.", ModeColour::Green},
    {5, 5, "ИЗМЕР. ESR", ModeColour::Black},
    {10, 10, "CHCC", ModeColour::Black},
    {17, 17, "CHCC", ModeColour::Black},
    {12, 12, "CHCP", ModeColour::Black},
    {19, 19, "CHCP", ModeColour::Black},
    {14, 14, "CHCV", ModeColour::Black},
    {22, 22, "CHCV", ModeColour::Black},
    {11, 11, "DCHCC", ModeColour::Black},
    {16, 16, "DCHCC", ModeColour::Black},
    {13, 13, "DCHCP", ModeColour::Black},
    {18, 18, "DCHCP", ModeColour::Black},
    {20, 20, "DCHCR", ModeColour::Black},
    {15, 15, "DCHCV", ModeColour::Black},
    {21, 21, "DCHCV", ModeColour::Black},
    {23, 24, "РЕЛАКСАЦИЯ", ModeColour::Black},
    {25, 28, "РАЗВЕРТКА U", ModeColour::Black},
    {29, 32, "РАЗВЕРТКА I", ModeColour::Black},
    {33, 36, "РАЗВЕРТКА P", ModeColour::Black},
    {37, 37, "РАЗВЕРТКА R", ModeColour::Black},
    {38, 41, "ИМПУЛЬС I", ModeColour::Black},
    {42, 45, "ИМПУЛЬС P", ModeColour::Black},
    {46, 46, "ИМПУЛЬС R", ModeColour::Black},
    {47, 48, "САМОПИСЕЦ", ModeColour::Black},
    {80, 135, "КАЛИБРОВКА", ModeColour::Magenta},
    {140, 183, "ПОВЕРКА", ModeColour::Magenta},
    {200, 200, "АВ. ОБЪЕКТА", ModeColour::Red},
    {201, 201, "ПЕРЕНАПР.U+", ModeColour::Red},
    {202, 202, "ПЕРЕНАПР.U-", ModeColour::Red},
    {203, 203, "ПЕРЕГРУЗКА", ModeColour::Red},
    {204, 204, "ПЕРЕГРЕВ", ModeColour::Red},
    {210, 210, "АВ. ПРОГР.", ModeColour::Red},
    {215, 215, "АВ. ПОВЕРКИ", ModeColour::Red},
    {220, 220, "ЛМТ U МИН.", ModeColour::Red},
    {221, 221, "ЛМТ U МАКС.", ModeColour::Red},
    {222, 222, "ЛМТ IC МАКС.", ModeColour::Red},
    {223, 223, "ЛМТ ID МАКС.", ModeColour::Red},
    {250, 250, "НЕТ СВЯЗИ", ModeColour::Red},
    {255, 255, "ОБЩ. АВАРИЯ", ModeColour::Red},
}};

const ModeRange* find(std::uint8_t mode) {
    for (const ModeRange& r : kModes) {
        if (mode >= r.first && mode <= r.last) return &r;
    }
    return nullptr;
}

}  // namespace

std::string modeText(std::uint8_t mode) {
    const ModeRange* r = find(mode);
    return r ? r->text : "";
}

ModeColour modeColour(std::uint8_t mode) {
    const ModeRange* r = find(mode);
    return r ? r->colour : ModeColour::Black;
}

}  // namespace vez
