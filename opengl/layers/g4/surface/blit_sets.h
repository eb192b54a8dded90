// The built-in programs and state sets of the fourth generation's own drawing: the solid-fill quad of the clears, the
// surface copy, the textured rectangle and the drawable copy.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct G4BlitSet;
struct LwpClient;

// Each builds its pair of programs and its set through the client; false, with nothing kept, when any cannot be made.
[[nodiscard]] bool G4BuildFillStateSet(const LwpClient& client, G4BlitSet& blit, uint32_t colorPitch,
                                       uint32_t colorHeight);
[[nodiscard]] bool G4BuildSurfaceCopyStateSet(const LwpClient& client, G4BlitSet& blit);
[[nodiscard]] bool G4BuildRectStateSet(const LwpClient& client, G4BlitSet& blit);
[[nodiscard]] bool G4BuildDrawableCopySet(const LwpClient& client, G4BlitSet& blit);

// Gives back the programs and the set; what was never made is skipped.
void G4ReleaseBlitSet(const LwpClient& client, G4BlitSet& blit);

}  // namespace zrv::gl
