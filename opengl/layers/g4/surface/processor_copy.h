// The processor's copies of a drawable's pixels, from a tiled surface into a linear one, converting each pixel; and
// the resolve of its samples, which goes to the card's drawable copy.
#pragma once

namespace zrv::gl {

struct Drawable;
struct SurfaceCopyRequest;

// Pixels go one for one: a request that stretches is left to the caller's other road.
bool G4CopyDrawableRect(Drawable& drawable, const SurfaceCopyRequest& request);

}  // namespace zrv::gl
