// The one place that knows which hardware layers there are.
#pragma once

#include <cstddef>

namespace zrv::gl {

struct Drawable;
struct GlContext;

struct HardwareLayer {
  size_t (*GetContextSize)();  // Of the layer's own state, GlContext::layerState.
  size_t (*GetTextureDataSize)();
  // Fills InitContext and whatever the first command buffer needs. After a failure DestroyContext still runs, where it
  // is set.
  bool (*AttachContext)(GlContext&);
  void (*InitDrawable)(Drawable&);
};

// Null for a generation without a layer, whose contexts work with the processor alone.
const HardwareLayer* IcdFindLayer(int generation);

// Fills the slots that generic code calls untested, for a context that has no layer or whose layer is not attached yet.
void IcdInstallProcessorOnlyProcs(GlContext& ctx);

}  // namespace zrv::gl
