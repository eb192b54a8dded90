// What a context is made from: its pixel format, its settings, the generation of its card, its plane and its layer.
#pragma once

#include "opengl/state/context_settings.h"
#include "opengl/state/drawable_format.h"

namespace zrv::gl {

struct HardwareLayer;

struct ContextDescription {
  DrawableFormat format;
  ContextSettings settings;
  int generation = 1;
  int plane = 0;
  const HardwareLayer* layer = nullptr;
};

}  // namespace zrv::gl
