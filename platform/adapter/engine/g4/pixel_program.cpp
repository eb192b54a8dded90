#include "platform/adapter/engine/g4/pixel_program.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace sim::g4 {
namespace {

constexpr uint32_t kColourExport = 0;
constexpr uint32_t kDepthExport = 61;  // its z, when the program writes the depth

}  // namespace

PixelProgram::PixelProgram(std::vector<std::byte> image, const ShaderMachine& machine, uint32_t inputs,
                           const ExportFog& fog, bool gradients)
    : image_(std::move(image)), machine_(machine), inputs_(inputs), fog_(fog), gradients_(gradients) {}

raster::ShadedFragment PixelProgram::Run(const raster::TexturedFragment& fragment) const {
  const auto load = [&](const raster::Neighbour& at) {
    machine_.registers = {};
    machine_.registers[0] = at.primary;
    machine_.registers[1] = at.secondary;
    for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) machine_.registers[2 + unit] = at.strq[unit];
  };
  // The neighbours first, whose fetches only tell where they read.
  std::array<std::vector<ShaderMachine::Coordinates>, 2> besideFetches;
  machine_.neighbourFetches = {};
  if (fragment.beside) {
    for (uint32_t axis = 0; axis < 2; ++axis) {
      load((*fragment.beside)[axis]);
      machine_.Run(image_);
      besideFetches[axis] = std::move(machine_.fetchedCoordinates);
    }
    machine_.neighbourFetches = {&besideFetches[0], &besideFetches[1]};
  }
  raster::Neighbour centre{.primary = fragment.primary, .secondary = fragment.secondary};
  for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) centre.strq[unit] = fragment.units[unit].strq;
  load(centre);
  if (!machine_.Run(image_)) {
    if (fault_.empty()) fault_ = machine_.fault;
    return {.killed = true};
  }
  std::optional<float> depth;
  if (const auto written = machine_.exports.find(kDepthExport); written != machine_.exports.end()) {
    depth = std::clamp(written->second[2], 0.0f, 1.0f);
  }
  if (const auto colour = machine_.exports.find(kColourExport); colour != machine_.exports.end()) {
    return {.colour = colour->second, .killed = machine_.killed, .depth = depth};
  }
  const auto fogged = machine_.exports.find(ShaderMachine::kFoggedColourExport);
  if (fogged == machine_.exports.end()) return {.killed = true};
  ShaderMachine::Vector colour = fogged->second;
  if (fog_.enabled && machine_.fogShare) {
    const float share = *machine_.fogShare;
    for (uint32_t c = 0; c < 3; ++c) colour[c] = share * colour[c] + (1 - share) * fog_.colour[c];
  }
  return {.colour = colour, .killed = machine_.killed, .depth = depth};
}

}  // namespace sim::g4
