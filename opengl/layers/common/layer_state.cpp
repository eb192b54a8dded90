#include "opengl/layers/common/layer_state.h"

#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/vetch/recording.h"
#include "opengl/state/linear_block.h"

namespace zrv::gl {

// Each record is value-initialised, so that the state starts cleared however it is made, as it did before the patch
// list had a block of its own.
HwLayerState::HwLayerState()
    : data(),
      patches(MakeOwned<PatchList>()),
      savedFirstVertex(),
      SmoothPointTexture(),
      smoothPointAddress(),
      occlusionTest(),
      staging(),
      vetch() {}

HwLayerState::~HwLayerState() = default;

// Whichever layer drew smooth points with the coverage texture, the texture is the common state's.
void HwReleaseLayerBlocks(GlContext& ctx) { HwFreeSmoothPointTexture(ctx); }

}  // namespace zrv::gl
