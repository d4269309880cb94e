#pragma once
// The three analyzer models: their names, device type codes and channel counts.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vez::sim {

enum class Model { Dev01, Vur02, Dur08 };

struct ModelInfo {
    std::string_view name;
    std::uint8_t typeCode;
    std::uint8_t channels;
};

ModelInfo modelInfo(Model model);
std::optional<Model> modelFromName(std::string_view name);

}  // namespace vez::sim
