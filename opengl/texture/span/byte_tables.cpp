/*
 * Fills the lookup tables by sending an image of all 256 byte values through the ordinary pixel
 * transfer. Each entry point leaves a table alone while its valid flag is set. The colour tables
 * also depend on the buffer scale, so BuildColorTable compares that with the scale last used, and
 * invalidates, before it trusts the flag.
 */
#include "opengl/texture/span/byte_tables.h"

#include <utility>

#include "opengl/context/context.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/pixel_state.h"
#include "opengl/texture/span/image_transfer.h"

namespace zrv::gl {
namespace {

// Sends every byte value through the ordinary stages, so a table cannot disagree with them.
template <typename Entry>
void TransferEveryByte(GlContext& ctx, GLenum from, GLenum to, GLenum type, ByteTable<Entry>& table) {
  const size_t components = PixComponentCount(from, GL_UNSIGNED_BYTE);
  std::array<uint8_t, kByteValues*(kAlpha + 1)> ramp;
  // All components of pixel v hold v: with four of them, bytes 40 to 43 are 10.
  for (size_t i = 0; i < kByteValues * components; ++i) ramp[i] = static_cast<uint8_t>(i / components);

  // The transfer writes directly into the entries, so Entry must match the layout of `to` and
  // `type`.
  ImageDescriptor descriptor{.source = {{.format = from, .type = GL_UNSIGNED_BYTE}, ramp.data()},
                             .destination = {{.format = to, .type = type}, table.entries.data()},
                             .width = kByteValues,
                             .height = 1};
  descriptor.source.rowLength = descriptor.destination.rowLength = kByteValues;
  PixInitImageDescriptor(descriptor);
  PixComputeImageStart(descriptor);
  PixTransferImage(ctx, descriptor, true);
  table.valid = true;
}

void BuildColorTable(GlContext& ctx, GLenum format, ByteTable<Color>& table) {
  const Color& scale = ctx.scaling->bufferScale;
  if (std::exchange(ctx.pixel->tables.bufferScale, scale) != scale) ctx.pixel->tables.Invalidate();
  if (table.valid) return;

  TransferEveryByte(ctx, format, GL_RGBA, GL_FLOAT, table);
  // Scaling here spares the renderers a multiplication per pixel. The early return above keeps a
  // finished table from being scaled twice.
  for (Color& color : table.entries) {
    for (size_t channel = 0; channel < color.size(); ++channel) color[channel] *= scale[channel];
  }
}

}  // namespace

void PixBuildRgbaModifyTables(GlContext& ctx) { BuildColorTable(ctx, GL_RGBA, ctx.pixel->tables.rgba); }

void PixBuildIndexToRgbaTables(GlContext& ctx) { BuildColorTable(ctx, GL_COLOR_INDEX, ctx.pixel->tables.indexToRgba); }

void PixBuildIndexModifyTable(GlContext& ctx) {
  ByteTable<uint32_t>& table = ctx.pixel->tables.index;
  if (!table.valid) TransferEveryByte(ctx, GL_COLOR_INDEX, GL_COLOR_INDEX, GL_UNSIGNED_INT, table);
}

}  // namespace zrv::gl
