/*
 * Defines and fills the mipmap chain above a given level. Defining halves the shape until it stops
 * shrinking; filling averages the level below into a float buffer, stores the result through a
 * TexelWindow and moves on, so each level is built from the one just stored. The levels must be
 * defined before they are filled, and one buffer serves all faces.
 */
#include "opengl/texture/image/mipmaps.h"

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/texture/image/upload.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/levels.h"
#include "opengl/texture/span/image_transfer.h"

namespace zrv::gl {
namespace {

// The two texels of the finer level under one of the coarser, along one axis. A border is made of the border alone.
std::array<int, 2> TexelsUnder(int index, int coarseSize, int fineSize) {
  if (index < 0) return {-1, -1};
  if (index >= coarseSize) return {fineSize, fineSize};
  // A fine size of 5 has a coarse size of 2, so index 1 covers texels 2 and 3, and the fifth goes
  // unread. A fine size of 1 gives texel 0 twice.
  return {2 * index, std::min(2 * index + 1, fineSize - 1)};
}

Color BoxFilter(const TextureObject& texture, const TextureLevel& fine, const TextureLevel& coarse, int x, int y,
                int z) {
  const auto columns = TexelsUnder(x, coarse.innerWidth, fine.innerWidth);
  const auto rows = TexelsUnder(y, coarse.innerHeight, fine.innerHeight);
  const auto slices = TexelsUnder(z, coarse.innerDepth, fine.innerDepth);
  // One bit per axis picks the first or second texel: 2, 4 or 8 corners for one, two or three
  // dimensions. Axes beyond those keep their first texel.
  const uint32_t corners = 1u << texture.dimensions;
  Color average{};
  for (uint32_t corner = 0; corner < corners; ++corner) {
    Color texel{0.0f, 0.0f, 0.0f, 1.0f};
    fine.fetchProc(fine, texture, slices[HasBit(corner, kZ)], rows[HasBit(corner, kY)], columns[HasBit(corner, kX)],
                   texel);
    for (size_t i = 0; i < texel.size(); ++i) average[i] += texel[i] / corners;
  }
  return average;
}

// Neither the unpack state nor the pixel transfer has anything to do with texels that the driver made.
bool StoreComputedLevel(GlContext& ctx, TextureObject& texture, int index, const Color* texels) {
  const TextureRegion image = TexWholeImage(texture, *texture.levels[index]);
  TexelWindow window(ctx, texture, index, image);
  if (!window) return false;
  ImageDescriptor descriptor{.destination = window.Layout(), .dimensionCount = texture.dimensions};
  PixSetupUnpackDescriptor(ctx, descriptor, image.width, image.height, image.depth, GL_RGBA, GL_FLOAT, texels, true);
  PixInitImageDescriptor(descriptor);
  PixComputeImageStart(descriptor);
  PixTransferImageFromTexels(ctx, descriptor, false);
  window.Commit();
  return true;
}

bool ComputeLevel(GlContext& ctx, TextureObject& texture, int index, OwnedArray<Color>& buffer) {
  const TextureLevel& fine = *texture.levels[index - 1];
  const TextureLevel& coarse = *texture.levels[index];
  // Levels are stored through the colour path, which has no way into depth texels.
  if (fine.baseFormat == GL_DEPTH_COMPONENT) return false;
  // TexelsUnder doubles the index, which lines up when the coarser level is exactly half: 8 x 4
  // needs 4 x 2.
  if (!fine.fetchProc || !coarse.fetchProc || LevelShape::Of(coarse) != LevelShape::Of(fine).Halved()) return false;

  const TextureRegion image = TexWholeImage(texture, coarse);
  if (!buffer.Reserve(size_t{1} * image.width * image.height * image.depth)) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return false;
  }
  const int border = coarse.border;
  // Coordinates start in the border on the axes that the texture has: with a border of 1, a 2D
  // image runs from row -1, while a 1D one stays on row 0.
  const int firstRow = texture.dimensions >= 2 ? -border : 0;
  const int firstSlice = texture.dimensions >= 3 ? -border : 0;
  Color* texel = buffer.data();
  for (int z = 0; z < image.depth; ++z) {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        *texel++ = BoxFilter(texture, fine, coarse, x - border, firstRow + y, firstSlice + z);
      }
    }
  }
  return StoreComputedLevel(ctx, texture, index, buffer.data());
}

void TexComputeMipmapFace(GlContext& ctx, TextureObject& texture, int base, OwnedArray<Color>& buffer) {
  // Stops at the first failure, because the next level would be averaged from texels that were not
  // filled in.
  for (int index = base + 1; index <= texture.LastLevel(); ++index) {
    if (!ComputeLevel(ctx, texture, index, buffer)) return;
  }
}

}  // namespace

void TexGenerateMipmaps(GlContext& ctx, TextureObject& texture, int level) {
  if (!texture.levels[level]->image || texture.targetIndex == kTextureRectangle) return;
  if (!TexUndoAutoCompression(ctx, texture)) return;
  // Read after the undoing above, which can change the level's format.
  const GLenum internalFormat = texture.levels[level]->internalFormat;
  // Halving leaves 1 x 1 as it is, which ends the loop: 4 x 2 gives 2 x 1, then 1 x 1.
  for (LevelShape shape = LevelShape::Of(*texture.levels[level]); shape != shape.Halved();) {
    shape = shape.Halved();
    if (!TexDefineLevel(ctx, texture, ++level, internalFormat, shape)) break;
  }
  TexMarkTextureChanged(ctx, texture);
}

void TexComputeMipmaps(GlContext& ctx, TextureObject& texture, int base) {
  if (!TexUndoAutoCompression(ctx, texture)) return;
  OwnedArray<Color> buffer;
  for (int face = texture.FirstFace(); face < texture.faceCount; ++face) {
    // ComputeLevel finds its levels through this pointer, which stays on the last face afterwards.
    texture.levels = texture.faceLevels[face];
    TexComputeMipmapFace(ctx, texture, base, buffer);
  }
}

}  // namespace zrv::gl
