// The procedures of blending in software. Colours are in frame-buffer units.
#pragma once

#include <span>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;

// The colours as the factors see them: in [0, 1].
struct BlendOperands {
  Color source;
  Color destination;
  Color constant;
};

struct SwBlendProcs {
  // The RGB factor is the first three channels of the answer, the alpha factor the fourth.
  using Factor = Color (*)(const BlendOperands&);

  // Replaces each destination colour by its blend with the source colour of the same index.
  void (*BlendColors)(const GlContext&, const Color* sources, std::span<Color> destinations) = nullptr;
  bool readsDestination = true;  // otherwise zeros will do

  Factor BlendSrcRgbFactor = nullptr;
  Factor BlendDstRgbFactor = nullptr;
  Factor BlendSrcAlphaFactor = nullptr;
  Factor BlendDstAlphaFactor = nullptr;
};

}  // namespace zrv::gl
