#include "platform/adapter/engine/g4/pixel_program.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace sim::g4 {
namespace {

constexpr uint32_t kColourExport = 0;
constexpr uint32_t kDepthExport = 61;  // its z, when the program writes the depth
constexpr uint32_t kFoggedColourExport = 16;

// What a pixel program's fetches read: textures, and no vertex streams. A neighbour's run, which only tells where
// its fetches read, need not sample where nothing that it samples reaches those places.
struct PixelReads {
  TextureFetches& textures;
  const std::array<std::vector<FetchCoordinates>, 2>* neighbours;  // Null for a neighbour's run.
  bool samples;

  bool HasStreams() const { return false; }
  std::optional<uint32_t> FetchWord(uint32_t, uint32_t) const { return std::nullopt; }
  bool Samples(FetchSlot::Kind) const { return true; }
  Vector Sample(FetchSlot::Kind kind, uint32_t constant, const Vector& at, const FetchGradient& change,
                std::optional<float> lod) const {
    if (samples) return textures.Sample(kind, constant, at, change, lod);
    textures.Prepare(kind, constant);
    return {0, 0, 0, 1};
  }
  const FetchCoordinates* Neighbour(uint32_t axis, size_t nth) const {
    if (neighbours == nullptr || nth >= (*neighbours)[axis].size()) return nullptr;
    return &(*neighbours)[axis][nth];
  }
};

// A neighbour's run that has no texture fetch gives an empty list of places.
bool HasTextureFetch(const ProgramCode& code) {
  for (const Slot& slot : code.slots) {
    if (slot.kind == Slot::Kind::kFetch &&
        (slot.fetch.kind == FetchSlot::Kind::kTexture || slot.fetch.kind == FetchSlot::Kind::kBorderShare)) {
      return true;
    }
  }
  return false;
}

}  // namespace

PixelProgram::PixelProgram(const PixelShader& shader, uint32_t inputs, const ExportFog& fog, bool gradients)
    : shader_(shader),
      inputs_(inputs),
      fog_(fog),
      gradients_(gradients),
      besideFetches_(shader.fetchPlaces == nullptr || HasTextureFetch(*shader.fetchPlaces)) {}

void PixelProgram::Load(const ProgramCode& code, const raster::Rgba& primary, const raster::Rgba& secondary,
                        const std::array<const std::array<float, 4>*, kCoordinateSets>& strq) const {
  ClearRead(code, lane_);
  lane_.registers[0] = primary;
  lane_.registers[1] = secondary;
  for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) lane_.registers[2 + unit] = *strq[unit];
}

// Where the program's fetches follow nothing that it samples and no run carries a result into the next, the
// neighbour runs only the part that places its fetches; else the whole program, sampling where later fetches may
// depend on it.
void PixelProgram::RunBeside(const raster::Neighbour& at, std::vector<FetchCoordinates>& fetches) const {
  const ProgramCode& code = shader_.fetchPlaces != nullptr ? *shader_.fetchPlaces : shader_.code;
  std::array<const std::array<float, 4>*, kCoordinateSets> strq;
  for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) strq[unit] = &at.strq[unit];
  Load(code, at.primary, at.secondary, strq);
  PixelReads reads{shader_.textures, nullptr, code.fetchesFollowSamples};
  RunProgram(code, shader_.bank, lane_, reads);
  std::swap(fetches, lane_.fetchedCoordinates);
}

raster::ShadedFragment PixelProgram::Run(const raster::TexturedFragment& fragment) const {
  const ProgramCode& code = shader_.code;
  // The neighbours first, whose fetches only tell where they read.
  const bool beside = fragment.beside && besideFetches_;
  if (beside) {
    for (uint32_t axis = 0; axis < 2; ++axis) RunBeside((*fragment.beside)[axis], neighbourFetches_[axis]);
  }
  std::array<const std::array<float, 4>*, kCoordinateSets> strq;
  for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) strq[unit] = &fragment.units[unit].strq;
  Load(code, fragment.primary, fragment.secondary, strq);
  PixelReads reads{shader_.textures, beside ? &neighbourFetches_ : nullptr, true};
  if (!RunProgram(code, shader_.bank, lane_, reads)) {
    if (fault_.empty()) fault_ = lane_.fault;
    return {.killed = true};
  }
  std::optional<float> depth;
  if (const Vector* written = lane_.exports.Find(kDepthExport)) depth = std::clamp((*written)[2], 0.0f, 1.0f);
  if (const Vector* colour = lane_.exports.Find(kColourExport)) {
    return {.colour = *colour, .killed = lane_.killed, .depth = depth};
  }
  const Vector* fogged = lane_.exports.Find(kFoggedColourExport);
  if (fogged == nullptr) return {.killed = true};
  Vector colour = *fogged;
  if (fog_.enabled && lane_.fogShare) {
    const float share = *lane_.fogShare;
    for (uint32_t c = 0; c < 3; ++c) colour[c] = share * colour[c] + (1 - share) * fog_.colour[c];
  }
  return {.colour = colour, .killed = lane_.killed, .depth = depth};
}

}  // namespace sim::g4
