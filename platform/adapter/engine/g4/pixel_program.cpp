#include "platform/adapter/engine/g4/pixel_program.h"

#include <algorithm>
#include <bit>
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

// The coordinates of a set, at a fragment or at its neighbour.
const std::array<float, 4>& StrqOf(const raster::TexturedFragment& fragment, uint32_t unit) {
  return fragment.units[unit].strq;
}
const std::array<float, 4>& StrqOf(const raster::Neighbour& neighbour, uint32_t unit) { return neighbour.strq[unit]; }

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
      besideFetches_(shader.fetchPlaces == nullptr || HasTextureFetch(*shader.fetchPlaces)) {
  if (!shader.lockstep) return;
  steps_ = PrepareBatch(shader.code, shader.bank, batch_);
  besideSteps_ = shader.fetchPlaces != nullptr ? PrepareBatch(*shader.fetchPlaces, shader.bank, batch_) : steps_;
}

void PixelProgram::Load(const ProgramCode& code, const raster::Rgba& primary, const raster::Rgba& secondary,
                        const std::array<const std::array<float, 4>*, kCoordinateSets>& strq) const {
  ClearRead(code, lane_);
  lane_.registers[0] = primary;
  lane_.registers[1] = secondary;
  for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) {
    if ((code.readRegisters >> (2 + unit) & 1) != 0) lane_.registers[2 + unit] = *strq[unit];
  }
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

void PixelProgram::Exported(const Vector* colour, const Vector* fogged, const Vector* depthExport, bool killed,
                            const float* fogShare, raster::ShadedFragment& shaded) const {
  shaded.depth.reset();
  if (depthExport != nullptr) shaded.depth = std::clamp((*depthExport)[2], 0.0f, 1.0f);
  shaded.killed = killed;
  if (colour != nullptr) {
    shaded.colour = *colour;
    return;
  }
  if (fogged == nullptr) {
    shaded = {.killed = true};
    return;
  }
  shaded.colour = *fogged;
  if (fog_.enabled && fogShare != nullptr) {
    const float share = *fogShare;
    for (uint32_t c = 0; c < 3; ++c) shaded.colour[c] = share * shaded.colour[c] + (1 - share) * fog_.colour[c];
  }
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
  const ExportRegisters& exports = lane_.exports;
  raster::ShadedFragment shaded;
  Exported(exports.Find(kColourExport), exports.Find(kFoggedColourExport), exports.Find(kDepthExport), lane_.killed,
           lane_.fogShare ? &*lane_.fogShare : nullptr, shaded);
  return shaded;
}

void PixelProgram::RunSpan(std::span<const raster::TexturedFragment> fragments,
                           std::span<raster::ShadedFragment> shaded) const {
  if (!shader_.lockstep) return FragmentShading::RunSpan(fragments, shaded);
  for (size_t first = 0; first < fragments.size(); first += kBatchLanes) {
    const size_t count = std::min<size_t>(kBatchLanes, fragments.size() - first);
    RunBatch(fragments.subspan(first, count), shaded.subspan(first, count));
  }
}

namespace {

// Clears the temporaries that the code reads but for the interpolated ones, which LoadLanes loads.
void ClearBeyondInputs(const ProgramCode& code, ProgramBatch& batch) {
  constexpr uint64_t kInputs = (uint64_t{1} << kInterpolators) - 1;
  for (uint64_t bits = code.readRegisters & ~kInputs; bits != 0; bits &= bits - 1) {
    batch.registers[std::countr_zero(bits)] = {};
  }
}

// Loads every lane's interpolated values into the first temporaries that the code reads: each lane's from what
// `of(lane)` gives, a fragment or a neighbour. What no slot reads never matters.
template <typename Values>
void LoadLanes(const ProgramCode& code, ProgramBatch& batch, Values of) {
  const auto reads = [&](uint32_t r) { return (code.readRegisters >> r & 1) != 0; };
  std::array<const Vector*, kBatchLanes> lanes;
  if (reads(0)) {
    for (uint32_t lane = 0; lane < kBatchLanes; ++lane) lanes[lane] = &of(lane).primary;
    LoadLanes(batch.registers[0], lanes);
  }
  if (reads(1)) {
    for (uint32_t lane = 0; lane < kBatchLanes; ++lane) lanes[lane] = &of(lane).secondary;
    LoadLanes(batch.registers[1], lanes);
  }
  for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) {
    if (!reads(2 + unit)) continue;
    for (uint32_t lane = 0; lane < kBatchLanes; ++lane) lanes[lane] = &StrqOf(of(lane), unit);
    LoadLanes(batch.registers[2 + unit], lanes);
  }
}

}  // namespace

// As Run does each fragment in turn: the neighbours of every fragment that has them first, along x and then along
// y, a batch of lanes each; then the fragments. A lane past the last fragment, or a neighbour's lane of a fragment
// without neighbours, runs another lane's values again, and what it gives is dropped.
void PixelProgram::RunBatch(std::span<const raster::TexturedFragment> fragments,
                            std::span<raster::ShadedFragment> shaded) const {
  const size_t count = fragments.size();
  const auto fragmentOf = [&](uint32_t lane) -> const raster::TexturedFragment& {
    return fragments[lane < count ? lane : 0];
  };
  uint32_t besideLanes = 0;
  for (uint32_t lane = 0; lane < count; ++lane) {
    if (fragments[lane].beside && besideFetches_) besideLanes |= 1u << lane;
  }
  batch_.neighbours = {};
  if (besideLanes != 0) {
    const ProgramCode& code = shader_.fetchPlaces != nullptr ? *shader_.fetchPlaces : shader_.code;
    PixelReads reads{shader_.textures, nullptr, code.fetchesFollowSamples};
    const uint32_t filler = static_cast<uint32_t>(std::countr_zero(besideLanes));
    for (uint32_t axis = 0; axis < 2; ++axis) {
      ClearBeyondInputs(code, batch_);
      LoadLanes(code, batch_, [&](uint32_t lane) -> const raster::Neighbour& {
        return (*fragments[(besideLanes >> lane & 1) != 0 ? lane : filler].beside)[axis];
      });
      if (besideSteps_) {
        RunProgram(*besideSteps_, code, batch_, reads);
      } else {
        RunProgram(code, shader_.bank, batch_, reads);
      }
      for (uint32_t lane = 0; lane < count; ++lane) {
        if ((besideLanes >> lane & 1) != 0)
          std::swap(batchNeighbourFetches_[lane][axis], batch_.fetchedCoordinates[lane]);
      }
    }
    for (uint32_t lane = 0; lane < count; ++lane) {
      if ((besideLanes >> lane & 1) == 0) continue;
      for (uint32_t axis = 0; axis < 2; ++axis) batch_.neighbours[lane][axis] = &batchNeighbourFetches_[lane][axis];
    }
  }

  const ProgramCode& code = shader_.code;
  ClearBeyondInputs(code, batch_);
  LoadLanes(code, batch_, fragmentOf);
  PixelReads reads{shader_.textures, nullptr, true};
  const bool ran = steps_ ? RunProgram(*steps_, code, batch_, reads) : RunProgram(code, shader_.bank, batch_, reads);
  if (!ran) {
    if (fault_.empty()) fault_ = batch_.fault;
    for (raster::ShadedFragment& each : shaded) each = {.killed = true};
    return;
  }
  // Each lane's value of each export that the fragment takes, all lanes' at once.
  std::array<std::array<Vector, kBatchLanes>, 3> values;
  std::array<bool, 3> written{};
  for (uint32_t k = 0; const uint32_t number : {kColourExport, kFoggedColourExport, kDepthExport}) {
    written[k] = (batch_.exported >> number & 1) != 0;
    if (written[k]) StoreLanes(batch_.exports[number], values[k]);
    ++k;
  }
  for (uint32_t lane = 0; lane < count; ++lane) {
    const auto exported = [&](uint32_t k) { return written[k] ? &values[k][lane] : nullptr; };
    const float share = batch_.fogShare[lane];
    Exported(exported(0), exported(1), exported(2), (batch_.killed >> lane & 1) != 0,
             batch_.fogShared ? &share : nullptr, shaded[lane]);
  }
}

}  // namespace sim::g4
