// The settings that choose how a context's vertices reach the card, read once when it is created.
#pragma once

namespace zrv::gl {

struct VertexPathSettings {
  bool FastTclEnabled = false;  // The card may transform and light.
  bool noBatchEmitters = false;
  bool noHardwareArrays = false;
  bool directImmediateWrites = false;  // The fast immediate path builds its batches in the packet stream.
};

}  // namespace zrv::gl
