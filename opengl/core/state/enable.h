// Switching and asking for capabilities, and keeping what follows from them in step.
#pragma once

#include <GL/gl.h>

#include <optional>

namespace zrv::gl {

struct GlContext;

// The entries of glEnable, glDisable and glIsEnabled.
void CoreEnable(GLenum capability);
void CoreDisable(GLenum capability);
GLboolean CoreIsEnabled(GLenum capability);

// Nothing, with the error recorded, for an unknown name or one that the active texture unit does not have.
std::optional<bool> CoreReadCapability(GlContext& ctx, GLenum capability);

// Whether a client array is enabled; nothing for a name that is not an array's.
std::optional<bool> CoreIsArrayEnabled(const GlContext& ctx, GLenum array);

// Derives the fixed-path fog enable, and the fog, two-sided and colour-sum bits of RasterFeatureWord.
void CoreUpdateRasterFeatures(GlContext& ctx);

// The same, and marks what depends on fixed-path fog if that has come or gone.
void CoreUpdateFixedFog(GlContext& ctx);

// Sets the occlusion test's result if the software pipeline has counted a fragment since the result was last taken.
void CoreCollectSoftwareOcclusion(GlContext& ctx);

// Lets a layer that has separate colour entries for lit and unlit vertices install the right ones.
void CoreUpdateColorDispatch(GlContext& ctx);

}  // namespace zrv::gl
