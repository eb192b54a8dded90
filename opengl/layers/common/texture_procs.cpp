/*
 * Fills the slots through which texture work reaches the code of the first two generations, and
 * judges whether the sampler can take a given texture. The filling only stores function pointers
 * in two tables that hang off the context, so both tables have to exist before it runs. The
 * judgement is independent of the slots: it reads the texture object and changes nothing.
 */
#include "opengl/layers/common/texture_procs.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "opengl/context/context.h"
#include "opengl/layers/common/texture_drawing.h"
#include "opengl/layers/common/texture_memory.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/common/texture_words_of.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

// The card has no depth texels and no comparison of them.
bool HoldsDepths(const TextureObject& texture) {
  // The first face speaks for a cube map's others. A texture without a base level image counts as
  // holding no depths.
  const TextureLevel* base = texture.faceLevels[texture.FirstFace()][texture_unit::BaseLevelOf(texture)];
  return base != nullptr && base->baseFormat == GL_DEPTH_COMPONENT;
}

}  // namespace

void InstallTextureProcs(GlContext& ctx) {
  ctx.layerTextures->SetTextureMinFilter = G1SetTextureMinFilter;
  ctx.layerTextures->SetTextureMagFilter = G1SetTextureMagFilter;
  ctx.layerTextures->SetTextureWrapS = G1SetTextureWrapS;
  ctx.layerTextures->SetTextureWrapT = G1SetTextureWrapT;
  ctx.layerTextures->SetTextureWrapR = G1SetTextureWrapR;
  ctx.layerTextures->SetTextureBorderColor = G1SetTextureBorderColor;
  ctx.layerTextures->SetTextureLodBias = G1SetTextureLodBias;
  ctx.layerTextures->ApplyTextureParameters = G1ApplyTextureParameters;
  ctx.layerTextures->SetTextureFormat = G1SetTextureFormat;
  ctx.layerTextures->SetTextureLevelOffset = G1SetTextureLevelOffset;
  ctx.layerTextures->SetTextureLevelRange = G1SetTextureLevelRange;
  ctx.layerTextures->SetTextureSizeLog2 = G1SetTextureSizeLog2;
  ctx.layerTextures->SetCubeFaceOffset = G1SetCubeFaceOffset;
  ctx.layerTextures->SetTextureTiling = G1SetTextureTiling;
  ctx.layerTextures->CopyTextureHardwareState = G1CopyTextureHardwareState;

  // Goes into the validation table, unlike the slots around it.
  ctx.layerValidation->ValidateBoundTextures = TexValidateBoundTextures;
  ctx.layerTextures->GetTextureLayout = G1GetTextureLayout;
  ctx.layerTextures->ComputeTextureVideoSize = G1ComputeTextureSize;
  ctx.layerTextures->LoadTextureImage = G1LoadTextureLevel;
  ctx.layerTextures->UploadTextureLevels2D = TexUploadLevels2D;
  ctx.layerTextures->UploadTextureLevels3D = G1UploadTextureImage;
  ctx.layerTextures->UploadTextureLevelsCube = G1UploadTextureSubImage;
  ctx.layerTextures->FinishTextureLevels = G1FinishTextureLevels;
  ctx.layerTextures->ReadBackTextureImage = G1MakeTextureResident;
  ctx.layerTextures->WriteTextureLevel = G1WriteTextureLevel;
  ctx.layerTextures->WriteTextureSlice = G1WriteTextureSlice;
  ctx.layerTextures->GenerateMipmaps = G1GenerateMipmaps;
}

bool SamplerTakesTexture(const TextureObject& texture) {
  // The limits are compared with those of an untouched parameter set, so a texture passes only
  // with exactly the default values, even if another limit would cut off no level.
  constexpr TextureParameters kDefaults;
  // The filter word has a single PureBorder bit for both axes, so a mixed pair cannot be
  // expressed: GL_CLAMP_TO_BORDER on S with GL_REPEAT on T compares true with false and is turned
  // down.
  return !texture.hasBorder && !HoldsDepths(texture) && texture.minLod == kDefaults.minLod &&
         texture.maxLod == kDefaults.maxLod &&
         (texture.wrapS == GL_CLAMP_TO_BORDER) == (texture.wrapT == GL_CLAMP_TO_BORDER);
}

}  // namespace zrv::gl
