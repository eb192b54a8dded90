// The fourth generation's pixel program, run on each fragment: its first temporaries start out holding the values
// that the rasteriser interpolated from the vertex program's exports of the same numbers, and what it exports to
// register 0 is the fragment's colour, or what it exports to the fogged colour register once the export unit has
// blended it towards the fog colour. A mask operation whose comparison fails kills the fragment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/adapter/engine/g4/program_batch.h"
#include "platform/adapter/engine/g4/program_code.h"
#include "platform/adapter/engine/g4/program_run.h"
#include "platform/adapter/engine/g4/texture_fetch.h"
#include "platform/adapter/engine/raster/texturing.h"

namespace sim::g4 {

// The rasteriser carries the interpolated vectors of the primary and secondary colours and of eight coordinate sets.
// The shade model reaches no register, so every primitive is shaded smoothly.
inline constexpr uint32_t kCoordinateSets = raster::kTextureUnits;
inline constexpr uint32_t kInterpolators = 2 + kCoordinateSets;

// What the export unit blends a fogged colour export towards; nothing while fog is off.
struct ExportFog {
  bool enabled = false;
  std::array<float, 3> colour{};
};

// The program of a draw, decoded, with the constants it reads and the textures it fetches from.
struct PixelShader {
  const ProgramCode& code;
  const ProgramCode* fetchPlaces;  // What a neighbour runs, where the program has it (FetchPlaces).
  ProgramBank bank;
  TextureFetches& textures;
  // Whether the fragments' lanes, and their neighbours', can run in lockstep (RunsInLockstep).
  bool lockstep = false;
};

class PixelProgram final : public raster::FragmentShading {
 public:
  // `inputs` says which interpolators the vertex program exported. With `gradients` each fragment's neighbours run
  // the program first, so that its texture fetches can choose their levels of detail by how their coordinates change.
  PixelProgram(const PixelShader& shader, uint32_t inputs, const ExportFog& fog = {}, bool gradients = false);
  // Its batch's steps hold on to its own batch.
  PixelProgram(const PixelProgram&) = delete;
  PixelProgram& operator=(const PixelProgram&) = delete;

  bool Active() const override { return true; }
  // A set that the vertex program did not export, or whose register no slot reads, need not be interpolated.
  bool UsesUnit(uint32_t unit) const override {
    return unit < kCoordinateSets && (inputs_ >> (2 + unit) & 1) != 0 &&
           (shader_.code.readRegisters >> (2 + unit) & 1) != 0;
  }
  // A neighbour's run that fetches no texture tells nothing, so it need not be interpolated either.
  bool WantsNeighbours() const override { return gradients_ && besideFetches_; }
  // A program that reads no coordinate set and no neighbour, and carries nothing from one run into the next, reads
  // nothing of a fragment but its colours: where every fragment brings the same, each is shaded the same.
  bool ShadesAlike() const override {
    for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) {
      if (UsesUnit(unit)) return false;
    }
    return !WantsNeighbours() && !shader_.code.readsPreviousScalar;
  }
  raster::ShadedFragment Run(const raster::TexturedFragment& fragment) const override;
  // A program that runs in lockstep shades a batch of fragments at a time, their neighbours first.
  bool ShadesInSpans() const override { return shader_.lockstep; }
  void RunSpan(std::span<const raster::TexturedFragment> fragments,
               std::span<raster::ShadedFragment> shaded) const override;
  // Why the program could not run on some fragment, which it then killed; empty when every fragment ran.
  const std::string& Fault() const { return fault_; }

 private:
  // Clears the temporaries that the code reads, then loads the interpolated values into the first ones.
  void Load(const ProgramCode& code, const raster::Rgba& primary, const raster::Rgba& secondary,
            const std::array<const std::array<float, 4>*, kCoordinateSets>& strq) const;
  // Runs a neighbour's part of the program there, for the places its fetches read.
  void RunBeside(const raster::Neighbour& at, std::vector<FetchCoordinates>& fetches) const;
  // Shades at most a batch of fragments in lockstep.
  void RunBatch(std::span<const raster::TexturedFragment> fragments, std::span<raster::ShadedFragment> shaded) const;
  // The fragment that a run's exports give, written in place; `fogShare` is null where the run gave none.
  void Exported(const Vector* colour, const Vector* fogged, const Vector* depth, bool killed, const float* fogShare,
                raster::ShadedFragment& shaded) const;

  PixelShader shader_;
  uint32_t inputs_;
  ExportFog fog_;
  bool gradients_;
  // Whether a neighbour's run fetches a texture at all; else it tells nothing.
  bool besideFetches_ = true;
  // One lane runs every fragment and its neighbours in turn, as it carries its last scalar result from each run
  // into the next; the neighbours' fetches are kept for the fragment's run.
  mutable ProgramLane lane_;
  mutable std::array<std::vector<FetchCoordinates>, 2> neighbourFetches_;
  // The lanes of a batch, and where each lane's neighbours fetched.
  mutable ProgramBatch batch_;
  mutable std::array<std::array<std::vector<FetchCoordinates>, 2>, kBatchLanes> batchNeighbourFetches_;
  // The program's steps, and its neighbours', on that batch.
  std::optional<BatchProgram> steps_;
  std::optional<BatchProgram> besideSteps_;
  mutable std::string fault_;
};

}  // namespace sim::g4
