// Reads the fourth generation's render registers into the state of the shared rasteriser: the colour and depth
// surfaces, the per-fragment tests and writes, the viewport, the scissor, culling and the sizes of points and lines.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g4 {

struct RenderState {
  raster::RasterState state;
  UnknownField unknownState;  // A field holds a value that the engine gives no meaning to.
  raster::Viewport viewport;
  bool clipSpace = false;  // Positions are clipped and mapped by the viewport; else they are the window's already.
  std::vector<raster::Vec4> userPlanes;  // The enabled ones, in clip space; read only where positions are.
  float pointHalfWidth = 0.5f;
  float pointHalfHeight = 0.5f;
  // A face's offset: on, its factor and its units in depth steps.
  struct FaceOffset {
    bool enabled = false;
    float factor = 0;
    float units = 0;
  };
  // The front face's, then the back face's: drawn by its corners, its edges or filled.
  enum class FaceMode : uint32_t { kCorners = 0, kEdges = 1, kFilled = 2 };
  std::array<FaceMode, 2> faceModes{FaceMode::kFilled, FaceMode::kFilled};
  std::array<FaceOffset, 2> faceOffsets;
  bool Unfilled() const { return faceModes != std::array{FaceMode::kFilled, FaceMode::kFilled}; }
  // Puts the offset of one face in force for the rasteriser, for every kind of primitive that the face is drawn as.
  void OffsetFace(bool front) {
    const FaceOffset& offset = faceOffsets[front ? 0 : 1];
    state.offsetEnabled.fill(offset.enabled);
    state.offsetFactor = offset.factor;
    state.offsetUnits = offset.units;
  }
};

RenderState ReadRenderState(const Chip& chip);

}  // namespace sim::g4
