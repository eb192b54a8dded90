/*
 * Translates what the IL scan finds in a token stream into a FragmentProgramUsage, turning sampler
 * kinds into texture targets on the way.
 */
#include "opengl/shading/fragment/il_usage.h"

#include <span>

#include "opengl/il/pixel_program.h"

namespace zrv::gl {
namespace {

// A sampler that the stream does not declare samples a two-dimensional texture.
FpTarget TargetOf(uint32_t kind, bool rectangle) {
  // The rectangle flag counts only for kinds without a case of their own; a 1D, 3D or cube sampler
  // ignores it.
  switch (kind) {
    case 1: return FpTarget::k1D;
    case 3: return FpTarget::k3D;
    case 4: return FpTarget::kCube;
    default: return rectangle ? FpTarget::kRectangle : FpTarget::k2D;
  }
}

}  // namespace

bool ProgDescribeIlFragmentProgram(std::string_view tokens, FragmentProgramUsage& usage) {
  IlPixelProgramInfo info;
  // A rejected stream returns before usage is touched, so the caller's record keeps its contents.
  if (!IlDescribePixelProgram(std::as_bytes(std::span(tokens)), info)) return false;
  usage = {};
  usage.readsSecondaryColor = info.readsSecondaryColor;
  usage.usesFog = info.readsFog;
  usage.readsPosition = info.readsPosition;
  usage.containsKil = info.kills;
  usage.writesDepth = info.writesDepth;
  usage.texCoordMask = info.texCoordSets;
  // Samplers beyond the slots are dropped, which keeps the mask in step with the targets filled in
  // below.
  usage.textureUnitMask = info.samplers & LowBits(kFpTextureUnitSlots);
  for (uint32_t unit = 0; unit < kFpTextureUnitSlots; ++unit) {
    if (HasBit(usage.textureUnitMask, unit))
      usage.unitTargets[unit] = TargetOf(info.samplerKinds[unit], HasBit(info.rectangleSamplers, unit));
  }
  return true;
}

}  // namespace zrv::gl
