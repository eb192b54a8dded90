#include "platform/adapter/engine/g4/pixel_program.h"

#include <utility>

namespace sim::g4 {
namespace {

constexpr uint32_t kColourExport = 0;

}  // namespace

PixelProgram::PixelProgram(std::vector<std::byte> image, const ShaderMachine& machine, uint32_t inputs)
    : image_(std::move(image)), machine_(machine), inputs_(inputs) {}

raster::ShadedFragment PixelProgram::Run(const raster::TexturedFragment& fragment) const {
  machine_.registers = {};
  machine_.registers[0] = fragment.primary;
  machine_.registers[1] = fragment.secondary;
  for (uint32_t unit = 0; unit < raster::kTextureUnits; ++unit)
    machine_.registers[2 + unit] = fragment.units[unit].strq;
  if (!machine_.Run(image_)) {
    if (fault_.empty()) fault_ = machine_.fault;
    return {.killed = true};
  }
  const auto colour = machine_.exports.find(kColourExport);
  if (colour == machine_.exports.end()) return {.killed = true};
  return {.colour = colour->second, .killed = machine_.killed};
}

}  // namespace sim::g4
