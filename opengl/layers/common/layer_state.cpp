#include "opengl/layers/common/layer_state.h"

#include "opengl/layers/common/patch_list.h"

namespace zrv::gl {

HwLayerState::HwLayerState() : patches(MakeOwned<PatchList>()) {}

HwLayerState::~HwLayerState() = default;

}  // namespace zrv::gl
