// How the software pipeline makes each unit's coordinates and samples its texture.
#pragma once

#include <array>

#include "opengl/base/limits.h"
#include "opengl/state/sampler.h"

namespace zrv::gl {

struct GlContext;
struct SwVertex;

struct SwTextureState {
  std::array<void (*)(GlContext&, SwVertex&), kTextureCoordSlots> TexGenProcs{};
  std::array<TextureSampler, kTextureUnitSlots> samplers{};
};

}  // namespace zrv::gl
