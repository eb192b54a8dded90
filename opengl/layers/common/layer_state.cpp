#include "opengl/layers/common/layer_state.h"

#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/vetch/recording.h"

namespace zrv::gl {

HwLayerState::HwLayerState() : patches(MakeOwned<PatchList>()), vetch(MakeOwned<VetchContextState>()) {}

HwLayerState::~HwLayerState() = default;

}  // namespace zrv::gl
