/*
 * Looks a model up in one constant table, by enum value or by exact, case-sensitive name.
 */
#include "sim/model.h"

#include <array>

namespace vez::sim {

namespace {

// Rows must keep the order of Model's enumerators: an index and an enum value are cast into each
// other.
constexpr std::array<ModelInfo, 3> kModels = {{
    {"DEV-01", 19, 1},
    {"VUR-02", 20, 2},
    {"DUR-08", 21, 8},
}};

}  // namespace

ModelInfo modelInfo(Model model) { return kModels[static_cast<std::size_t>(model)]; }

std::optional<Model> modelFromName(std::string_view name) {
    for (std::size_t i = 0; i < kModels.size(); ++i) {
        if (kModels[i].name == name) return static_cast<Model>(i);
    }
    return std::nullopt;
}

}  // namespace vez::sim
