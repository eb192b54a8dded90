#include "opengl/layers/g3/pixel/pixel_transfer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "opengl/base/driver.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_regs.h"
#include "opengl/layers/g3/pixel/blit.h"
#include "opengl/layers/g3/pixel/pixel_shader_record.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl::g3 {
namespace {

using namespace rectangle;

// The window-offset pair that the patch list moves to the window's origin before each submission.
constexpr PatchKind kWindowOffsetPatch = static_cast<PatchKind>(5);

// Output-format codes by surface format code 0-29; -1 for none.
constexpr std::array<int8_t, 30> kOutputFormats{-1, -1, -1, 1, 1, 1,  1,  1,  1,  1,  -1, 1, 1,  -1, 1,
                                                1,  3,  5,  4, 1, 16, 18, 21, 17, 20, 19, 1, 11, 12, 0};
constexpr std::array<int8_t, 30> kAlternateOutputFormats{-1, -1, -1, 1, 1, 1,  0,  1,  1,  1,  -1, 1, 1,  -1, 1,
                                                         1,  3,  5,  4, 1, 16, 18, 21, 17, 20, 19, 1, 11, 12, 10};

// The pixel maps that index lookups read, as rows of the pixel-map surface, and the format word of each unit.
struct MapUnit {
  GLenum map;
  uint32_t rowOffset;
  uint32_t format;
};
constexpr std::array<MapUnit, 4> kMapUnits{{{GL_PIXEL_MAP_I_TO_R, 0x800, 0x0012081B},
                                            {GL_PIXEL_MAP_I_TO_G, 0xC00, 0x0010481B},
                                            {GL_PIXEL_MAP_I_TO_B, 0x1000, 0x0002481B},
                                            {GL_PIXEL_MAP_I_TO_A, 0x1400, 0x0012401B}}};

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

uint32_t Fp24(float value) { return G3FloatToFp24(std::bit_cast<uint32_t>(value)); }

void WriteConstant(PacketWriter& out, uint32_t index, float r, float g, float b, float a) {
  out.Write(tex_env_color::kFirst + 4 * index, Fp24(r), Fp24(g), Fp24(b), Fp24(a));
}

void WriteInstruction(PacketWriter& out, uint32_t n, uint32_t rgbInstruction, uint32_t rgbAddress,
                      uint32_t alphaInstruction, uint32_t alphaAddress) {
  Reg(out, kRgbInstruction + n, rgbInstruction);
  Reg(out, kRgbAddress + n, rgbAddress);
  Reg(out, kAlphaInstruction + n, alphaInstruction);
  Reg(out, kAlphaAddress + n, alphaAddress);
}

uint32_t DrawOutputs(const GlContext& ctx) {
  return std::max<uint32_t>(G3OutputCount(ctx.drawBuffers->DrawBufferMask), 1);
}

int32_t MapSize(const GlContext& ctx, GLenum map) { return std::max(ctx.pixel->Map(map).size, 1); }

// 2 to the index shift, over the entries of the red map, by which an index becomes a map coordinate.
float IndexScale(const GlContext& ctx) {
  return std::ldexp(1.0f, ctx.pixel->transfer.indexShift) / static_cast<float>(MapSize(ctx, GL_PIXEL_MAP_I_TO_R));
}

bool NeedsColorMatrix(const GlContext& ctx) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  if (ctx.transform->ColorMatrix().matrix.type != MATRIX_TYPE_IDENTITY) return true;
  for (int c = 0; c < 4; ++c) {
    if (transfer.postColorMatrixBias[c] != 0.0f || transfer.postColorMatrixScale[c] != 1.0f) return true;
  }
  return false;
}

const DrawableBuffer* OutputBuffer(const GlContext& ctx, size_t binding) {
  const SwColorBufferRecord* record = ctx.surfaces->DrawSurfaces[binding];
  return record != nullptr ? record->buffer : nullptr;
}

const DrawableBuffer* DepthBuffer(const GlContext& ctx) {
  return ctx.drawable != nullptr && ctx.drawable->depth->Exists() ? ctx.drawable->depth : nullptr;
}

}  // namespace

uint32_t G3OutputFormatCode(uint32_t surfaceFormat) {
  const auto& table = HasCapability(kCapsAlternateColorFormats) ? kAlternateOutputFormats : kOutputFormats;
  const int8_t code = surfaceFormat < table.size() ? table[surfaceFormat] : -1;
  return static_cast<uint32_t>(code) & 0x1F;
}

uint32_t* G3EmitPixelDrawState(GlContext& ctx, uint32_t* position, bool depth) {
  const DrawableBuffer* buffer = depth ? DepthBuffer(ctx) : OutputBuffer(ctx, 0);
  const bool onScreen = buffer != nullptr && !buffer->isPrivate;
  PacketWriter out(position);
  Reg(out, vertex_format::kReg0850, 0x100);
  Reg(out, clip_control::kRegister, 0x1C000);
  Reg(out, vertex_format::kRouting, onScreen ? kAddWindowOffset : 0);
  Reg(out, cull::kRegister, 0);
  Reg(out, polygon_mode::kRegister, 0);
  Reg(out, vertex_route::kRegister, 0);
  Reg(out, vertex_format::kOutputA, 1);
  Reg(out, vertex_format::kOutputB, 4);
  Reg(out, vertex_format::kStreamLayout, 4);
  Reg(out, streams::kControl, 0x26010001);
  Reg(out, streams::kSwizzle, 0xFB08FB08);
  Reg(out, early_depth::kRegister, depth ? 0 : 1);
  Reg(out, depth_extra::kRegister, depth ? 1 : 0);
  if (onScreen) {
    Reg(out, viewport::kXOffset, 0);
    Hw(ctx).patches.Add(kWindowOffsetPatch, position - 1);
    Reg(out, viewport::kYOffset, 0);
  }
  return position;
}

uint32_t* G3EmitColorTransferShader(GlContext& ctx, uint32_t* position, uint32_t flags, GLenum format, GLenum type) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  const bool depth = flags & kTransferWritesDepth;
  const uint32_t outputs = (depth || format == GL_STENCIL_INDEX) ? 1 : DrawOutputs(ctx);
  const bool matrix = !depth && NeedsColorMatrix(ctx);
  PacketWriter out(position);

  uint32_t source = 0x21800;
  uint32_t first = 0;
  if (matrix) {
    const MatrixElements& m = ctx.transform->ColorMatrix().matrix.m;
    WriteInstruction(out, 0, 0x00020200, 0x03821800, 0x0002C509, 0x00821800);
    struct Row {
      uint32_t rgbAddress, alphaAddress;
    };
    constexpr std::array<Row, 4> kRows{
        {{0x00861880, 0x00061880}, {0x010618C0, 0x000618C0}, {0x02061900, 0x00061900}, {0x00061940, 0x00861940}}};
    for (uint32_t row = 0; row < 4; ++row) {
      WriteInstruction(out, row + 1, 0x01020200, kRows[row].rgbAddress, 0x0082C509, kRows[row].alphaAddress);
      WriteConstant(out, 2 + row, m[row], m[4 + row], m[8 + row], m[12 + row]);
    }
    const Color& scale = transfer.postColorMatrixScale;
    const Color& bias = transfer.postColorMatrixBias;
    WriteConstant(out, 6, scale[0], scale[1], scale[2], scale[3]);
    WriteConstant(out, 7, bias[0], bias[1], bias[2], bias[3]);
    source = 0x27981;
    first = 5;
  }

  if (format == GL_STENCIL_INDEX) {
    float s = IndexScale(ctx);
    // Sixteen-bit stencil values reach the shader scaled down by the texture's range.
    if (type == GL_SHORT || type == GL_UNSIGNED_SHORT) s *= 256.0f;
    const float offset = 4.0f * static_cast<float>(transfer.indexOffset);
    WriteConstant(out, 0, 4 * s, 4 * s, 4 * s, 4 * s);
    WriteConstant(out, 1, offset, offset, offset, offset);
  } else if (format == GL_DEPTH_COMPONENT) {
    const float scale = 4 * transfer.depthScale;
    const float bias = 4 * transfer.depthBias;
    WriteConstant(out, 0, scale, scale, scale, scale);
    WriteConstant(out, 1, bias, bias, bias, bias);
  } else {
    const Color& scale = transfer.colorScale;
    const Color& bias = transfer.colorBias;
    WriteConstant(out, 0, scale[0], scale[1], scale[2], scale[3]);
    WriteConstant(out, 1, bias[0], bias[1], bias[2], bias[3]);
  }

  const uint32_t j = depth ? source : source | 0x1C000000;
  const uint32_t k = depth ? source | 0x09000000 : source | 0x01000000;
  for (uint32_t i = 0; i < outputs; ++i) {
    WriteInstruction(out, first + i, 0x00020200, j | OutputIndex::Encode(i), 0x0002C509,
                     k | AlphaOutputIndex::Encode(i));
  }
  const uint32_t last = (first + outputs - 1) << 6;
  Reg(out, kShaderConfig, 8);
  Reg(out, kShaderCodeRange, last);
  Reg(out, kShaderNode3, (depth ? 0x800000u : 0x400000u) | last);
  Reg(out, kShaderStart, matrix ? 1 : 0);
  Reg(out, texture_slot::kEnables, 1);
  Reg(out, kTextureInstruction, 0x8000);
  return position;
}

uint32_t* G3EmitIndexLookupShader(GlContext& ctx, uint32_t* position, GLenum type) {
  const uint32_t outputs = DrawOutputs(ctx);
  PacketWriter out(position);
  WriteInstruction(out, 0, 0x00020200, 0x03821800, 0x0002C509, 0x00821800);
  for (uint32_t i = 0; i < outputs; ++i) {
    WriteInstruction(out, 1 + i, 0x00050A81, 0x04000001 | OutputIndex::Encode(i), 0x0002C509, 0x00021801);
  }
  for (uint32_t i = 0; i < outputs; ++i) {
    WriteInstruction(out, 1 + outputs + i, 0x00050A82, 0x08000002 | OutputIndex::Encode(i), 0x0002C509, 0x00021800);
  }
  for (uint32_t i = 0; i < outputs; ++i) {
    WriteInstruction(out, 1 + 2 * outputs + i, 0x00050A83, 0x10000003 | OutputIndex::Encode(i), 0x00040889,
                     0x01021804 | AlphaOutputIndex::Encode(i));
  }
  float range = 1.0f;
  switch (type) {
    case GL_BYTE: range = 127.0f; break;
    case GL_UNSIGNED_BYTE: range = 255.0f; break;
    case GL_SHORT: range = 32767.0f; break;
    case GL_UNSIGNED_SHORT: range = 65535.0f; break;
    default: break;
  }
  const float entries = static_cast<float>(MapSize(ctx, GL_PIXEL_MAP_I_TO_R));
  WriteConstant(out, 0, IndexScale(ctx) * range, 0, 0, 0);
  WriteConstant(out, 1, 0.5f / entries + static_cast<float>(ctx.pixel->transfer.indexOffset), 0, 0, 1.0f);

  Reg(out, kShaderConfig, 9);
  Reg(out, kShaderCodeRange, 0x100000 | (3 * outputs) << 6);
  Reg(out, kShaderNode3, 0x461001 + ((3 * outputs - 1) << 6));
  Reg(out, kShaderNode2, 0);
  Reg(out, kShaderStart, 4);
  Reg(out, texture_slot::kEnables, 31);
  for (uint32_t n = 0; n < 5; ++n) Reg(out, kTextureInstruction + n, 0x8000 + n * 0x840);

  const uint32_t maps = G3(ctx).pixelMaps.address;
  for (uint32_t u = 1; u <= kMapUnits.size(); ++u) {
    const MapUnit& unit = kMapUnits[u - 1];
    // A row holds 256 entries; the draws that need more do not come here.
    const auto size = static_cast<uint32_t>(std::min(MapSize(ctx, unit.map), kPixelMapRowEntries));
    Reg(out, ForUnit(texture_slot::kWord0, u), u << 28 | 0xA90);
    Reg(out, ForUnit(texture_slot::kWord1, u), 0);
    Reg(out, ForUnit(texture_slot::kWord2, u), ((size - 1) & 0x7FF) | 0x800);
    Reg(out, ForUnit(texture_slot::kWord3, u), unit.format);
    Reg(out, ForUnit(texture_slot::kWord5, u), maps + unit.rowOffset);
  }
  return position;
}

uint32_t* G3EmitPixelTransferShader(GlContext& ctx, uint32_t* position, GLenum format, GLenum type, uint32_t flags) {
  const bool mapColor = ctx.pixel->transfer.mapColor;
  bool lookup = false;
  if (!mapColor) {
    lookup = format == GL_COLOR_INDEX;
    position = lookup ? G3EmitIndexLookupShader(ctx, position, type)
                      : G3EmitColorTransferShader(ctx, position, flags, format, type);
  } else if (format == GL_COLOR_INDEX || format == GL_STENCIL_INDEX) {
    lookup = true;
    position = G3EmitIndexLookupShader(ctx, position, type);
  }

  std::array<uint32_t, kColorOutputs> formats{};
  if ((format == GL_STENCIL_INDEX || format == GL_DEPTH_COMPONENT) && !lookup) {
    const DrawableBuffer* depth = DepthBuffer(ctx);
    formats = {G3OutputFormatCode(depth != nullptr ? depth->format : kSurfaceUnknown) | 0x1B00, 0x1B0F, 0x1B0F, 0x1B0F};
  } else {
    for (uint32_t i = 0; i < kColorOutputs; ++i) {
      const DrawableBuffer* buffer = OutputBuffer(ctx, i);
      const uint32_t code = buffer != nullptr ? G3OutputFormatCode(buffer->format) : 0xF;
      formats[i] = code + ((flags & kTransferWideOutputs) ? 0x3900 : 0x1B00);
    }
  }
  PacketWriter out(position);
  out.Write(kOutputFormat, formats);
  Reg(out, vertex_format::kRasterInputs, 0x40084);
  Reg(out, kRasterInterpolation1, 0);
  Reg(out, kRasterInstruction, 0x20008);
  Reg(out, vertex_format::kInterpolatorRoutes, 0xD10040);
  if (flags & kTransferWritesDepth) Reg(out, kOutputControl, 1);
  return position;
}

}  // namespace zrv::gl::g3
