// How the layer's parts meet: what immediate mode, the staging path and the vertex-shader back end offer path
// selection and validation, and the context's slots that they serve.
#pragma once

namespace zrv::gl {

struct GlContext;

// Once, while the context is initialised, before the validation procedures are installed. A part that has not come
// up leaves its procedures empty, and the pickers and path selection then keep the software pipeline's.
void G3JoinLayerParts(GlContext& ctx);

}  // namespace zrv::gl
