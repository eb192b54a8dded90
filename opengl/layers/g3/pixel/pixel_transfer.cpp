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
#include "opengl/layers/g3/pixel/rectangle_words.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl::g3 {
namespace {

using namespace rectangle;
using namespace tex_env_words;

// The window-offset pair that the patch list moves to the window's origin before each submission.
constexpr PatchKind kWindowOffsetPatch = static_cast<PatchKind>(5);

// Output-format codes by surface format code 0-29; -1 for none.
constexpr std::array<int8_t, 30> kOutputFormats{-1, -1, -1, 1, 1, 1,  1,  1,  1,  1,  -1, 1, 1,  -1, 1,
                                                1,  3,  5,  4, 1, 16, 18, 21, 17, 20, 19, 1, 11, 12, 0};
constexpr std::array<int8_t, 30> kAlternateOutputFormats{-1, -1, -1, 1, 1, 1,  0,  1,  1,  1,  -1, 1, 1,  -1, 1,
                                                         1,  3,  5,  4, 1, 16, 18, 21, 17, 20, 19, 1, 11, 12, 10};

// The pixel maps that index lookups read, each a row of floats of the pixel-map surface in the order of the maps, and
// the format word of each unit, which takes the entry as that unit's channel.
struct MapUnit {
  GLenum map;
  uint32_t format;
};
constexpr std::array<MapUnit, 4> kMapUnits{
    {{GL_PIXEL_MAP_I_TO_R, source_texture::kRedOnly | source_texture::kTexelFloat},
     {GL_PIXEL_MAP_I_TO_G, source_texture::kGreenOnly | source_texture::kTexelFloat},
     {GL_PIXEL_MAP_I_TO_B, source_texture::kBlueOnly | source_texture::kTexelFloat},
     {GL_PIXEL_MAP_I_TO_A, source_texture::kAlphaOnly | source_texture::kTexelFloat}}};
constexpr uint32_t kMapRowBytes = kPixelMapRowEntries * sizeof(float);
constexpr uint32_t MapRowOffset(GLenum map) { return (map - GL_PIXEL_MAP_I_TO_I) * kMapRowBytes; }

// The shaders' constants and temporaries.
constexpr uint32_t kScale = 0, kBias = 1;  // Of the pixel transfer; the lookup's index scale and offset.
constexpr uint32_t kFirstMatrixRow = 2, kMatrixScale = 6, kMatrixBias = 7;
constexpr uint32_t kPixel = 0;         // The image's texel, sampled into it, then scaled and biased.
constexpr uint32_t kMatrixResult = 1;  // The colour matrix's product.
// texel x operand 1 + operand 2 in both halves.
constexpr uint32_t kRgbScaleBias = RgbMad(RgbOf(0), RgbOf(1), RgbOf(2));
constexpr uint32_t kAlphaScaleBias = AlphaMad(AlphaOf(0), AlphaOf(1), AlphaOf(2));
constexpr uint32_t kScaleBiasSources = Sources(kPixel, Constant(kScale), Constant(kBias));
// The pixel scaled and biased where it is.
constexpr uint32_t kRgbScaleBiasInPlace = RgbWrite(kScaleBiasSources, kPixel);
constexpr uint32_t kAlphaScaleBiasInPlace = AlphaWrite(kScaleBiasSources, kPixel);
// What the units of the lookups, and the image's, enable: units 0 to 4.
constexpr uint32_t kLookupUnits = (1u << (1 + kMapUnits.size())) - 1;
// The shader's output control when the pixels are depths.
constexpr uint32_t kTransferDepthOutputControl = 1;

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
  return output_format::Format::Encode(static_cast<uint32_t>(code));
}

uint32_t* G3EmitPixelDrawState(GlContext& ctx, uint32_t* position, bool depth) {
  const DrawableBuffer* buffer = depth ? DepthBuffer(ctx) : OutputBuffer(ctx, 0);
  const bool onScreen = buffer != nullptr && !buffer->isPrivate;
  PacketWriter out(position);
  Reg(out, vertex_format::kReg0850, kValue0850);
  Reg(out, clip_control::kRegister, clip_control::kInternal);
  Reg(out, vertex_format::kRouting, onScreen ? kAddWindowOffset : 0);
  Reg(out, cull::kRegister, 0);
  Reg(out, polygon_mode::kRegister, 0);
  Reg(out, vertex_route::kRegister, 0);
  Reg(out, vertex_format::kOutputA, vertex_outputs::Position::kMask);
  Reg(out, vertex_format::kOutputB, vertex_outputs::Coordinates(0, 4));
  Reg(out, vertex_format::kStreamLayout, 4);
  Reg(out, streams::kControl, kOneSetStreams);
  Reg(out, streams::kSwizzle, kTwoLanesEach);
  Reg(out, early_depth::kRegister, early_depth::Enable::Encode(!depth));
  Reg(out, depth_extra::kRegister, depth_extra::ShaderDepth::Encode(depth));
  if (onScreen) {
    Reg(out, viewport::kXOffset, 0);
    Hw(ctx).patches->Add(kWindowOffsetPatch, position - 1);
    Reg(out, viewport::kYOffset, 0);
  }
  return position;
}

namespace {

// Where the colour matrix's instructions leave the pixel, and the slot after them.
struct MatrixStage {
  uint32_t source = kScaleBiasSources;
  uint32_t first = 0;
};

// The colour matrix: each row's four-component dot product goes into one channel of the result, red, green and blue
// in the RGB half, alpha in the alpha half; then the scale and bias after it.
MatrixStage WriteColorMatrix(GlContext& ctx, PacketWriter& out) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  const MatrixElements& m = ctx.transform->ColorMatrix().matrix.m;
  WriteInstruction(out, 0, kRgbScaleBias, kRgbScaleBiasInPlace, kAlphaScaleBias, kAlphaScaleBiasInPlace);
  constexpr uint32_t kRows = 4;
  constexpr uint32_t kRgbDot = RgbWord(PixelRgbOp::kDp4, RgbOf(0), RgbOf(1), RgbOf(2));
  constexpr uint32_t kAlphaDot = AlphaWord(PixelAlphaOp::kDp, AlphaOf(0), AlphaOf(1), AlphaOf(2));
  for (uint32_t row = 0; row < kRows; ++row) {
    const uint32_t sources = Sources(kPixel, Constant(kFirstMatrixRow + row), Constant(kBias));
    const bool alpha = row == kRows - 1;
    const uint32_t rgbAddress = RgbWrite(sources, kMatrixResult, alpha ? 0 : 1u << row);
    const uint32_t alphaAddress =
        alpha ? AlphaWrite(sources, kMatrixResult) : sources | pixel_addr::Dest::Encode(kMatrixResult);
    WriteInstruction(out, row + 1, kRgbDot, rgbAddress, kAlphaDot, alphaAddress);
    WriteConstant(out, kFirstMatrixRow + row, m[row], m[4 + row], m[8 + row], m[12 + row]);
  }
  const Color& scale = transfer.postColorMatrixScale;
  const Color& bias = transfer.postColorMatrixBias;
  WriteConstant(out, kMatrixScale, scale[0], scale[1], scale[2], scale[3]);
  WriteConstant(out, kMatrixBias, bias[0], bias[1], bias[2], bias[3]);
  return {Sources(kMatrixResult, Constant(kMatrixScale), Constant(kMatrixBias)), 1 + kRows};
}

// The scale and bias of the format's transfer.
void WriteScaleAndBias(GlContext& ctx, PacketWriter& out, GLenum format, GLenum type) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  if (format == GL_STENCIL_INDEX) {
    float s = IndexScale(ctx);
    // Sixteen-bit stencil values reach the shader scaled down by the texture's range.
    if (type == GL_SHORT || type == GL_UNSIGNED_SHORT) s *= 256.0f;
    const float offset = 4.0f * static_cast<float>(transfer.indexOffset);
    WriteConstant(out, kScale, 4 * s, 4 * s, 4 * s, 4 * s);
    WriteConstant(out, kBias, offset, offset, offset, offset);
  } else if (format == GL_DEPTH_COMPONENT) {
    const float scale = 4 * transfer.depthScale;
    const float bias = 4 * transfer.depthBias;
    WriteConstant(out, kScale, scale, scale, scale, scale);
    WriteConstant(out, kBias, bias, bias, bias, bias);
  } else {
    const Color& scale = transfer.colorScale;
    const Color& bias = transfer.colorBias;
    WriteConstant(out, kScale, scale[0], scale[1], scale[2], scale[3]);
    WriteConstant(out, kBias, bias[0], bias[1], bias[2], bias[3]);
  }
}

}  // namespace

uint32_t* G3EmitColorTransferShader(GlContext& ctx, uint32_t* position, uint32_t flags, GLenum format, GLenum type) {
  const bool depth = flags & kTransferWritesDepth;
  const uint32_t outputs = (depth || format == GL_STENCIL_INDEX) ? 1 : DrawOutputs(ctx);
  const bool matrix = !depth && NeedsColorMatrix(ctx);
  PacketWriter out(position);
  const MatrixStage stage = matrix ? WriteColorMatrix(ctx, out) : MatrixStage{};
  WriteScaleAndBias(ctx, out, format, type);

  const uint32_t rgbAddress = depth ? stage.source : stage.source | kRgbToOutput;
  const uint32_t alphaAddress = stage.source | (depth ? kAlphaToOutputAndDepth : kAlphaToOutput);
  for (uint32_t i = 0; i < outputs; ++i) {
    WriteInstruction(out, stage.first + i, kRgbScaleBias, rgbAddress | OutputIndex::Encode(i), kAlphaScaleBias,
                     alphaAddress | AlphaOutputIndex::Encode(i));
  }
  const uint32_t last = stage.first + outputs - 1;
  Reg(out, kShaderConfig, kOneSamplingNode);
  Reg(out, kShaderCodeRange, pixel_code_offset::AluTotalMinus1::Encode(last));
  Reg(out, kShaderNode3, (depth ? kDepthNode : kColorNode) | pixel_node_address::AluSizeMinus1::Encode(last));
  Reg(out, kShaderStart, matrix ? 1 : 0);
  Reg(out, texture_slot::kEnables, kUnit0);
  Reg(out, kTextureInstruction, SampleUnit(0));
  return position;
}

namespace {

// The index, scaled and offset, is the coordinate at which units 1 to 4 read the maps into temporaries 1 to 4; each
// output then takes red, green and blue from the x of the first three and alpha from the fourth.
void WriteLookupChannels(PacketWriter& out, uint32_t outputs) {
  constexpr uint32_t kRed = 1, kGreen = 2, kBlue = 3, kAlpha = 4;
  const auto channelOf = [](uint32_t map, uint32_t select, uint32_t mask) {
    return std::array<uint32_t, 2>{RgbMad(select, pixel_rgb_sel::kOne, pixel_rgb_sel::kZero),
                                   pixel_rgb_addr::OutputMask::Encode(mask) | pixel_addr::Src0::Encode(map)};
  };
  WriteInstruction(out, 0, kRgbScaleBias, kRgbScaleBiasInPlace, kAlphaScaleBias, kAlphaScaleBiasInPlace);
  const auto red = channelOf(kRed, pixel_rgb_sel::kXxx, component_mask::kX);
  const auto green = channelOf(kGreen, pixel_rgb_sel::kYyy, component_mask::kY);
  const auto blue = channelOf(kBlue, pixel_rgb_sel::kZzz, component_mask::kZ);
  for (uint32_t i = 0; i < outputs; ++i) {
    WriteInstruction(out, 1 + i, red[0], red[1] | OutputIndex::Encode(i), kAlphaScaleBias,
                     Sources(kRed, Constant(kScale), Constant(kBias)));
  }
  for (uint32_t i = 0; i < outputs; ++i) {
    WriteInstruction(out, 1 + outputs + i, green[0], green[1] | OutputIndex::Encode(i), kAlphaScaleBias,
                     kScaleBiasSources);
  }
  for (uint32_t i = 0; i < outputs; ++i) {
    WriteInstruction(out, 1 + 2 * outputs + i, blue[0], blue[1] | OutputIndex::Encode(i), kAlphaPass,
                     Sources(kAlpha, Constant(kScale), Constant(kBias)) | kAlphaToOutput | AlphaOutputIndex::Encode(i));
  }
}

// The index's scale to the maps' coordinates, by the range of the image's type, and the offset to an entry's centre.
void WriteIndexScale(GlContext& ctx, PacketWriter& out, GLenum type) {
  float range = 1.0f;
  switch (type) {
    case GL_BYTE: range = 127.0f; break;
    case GL_UNSIGNED_BYTE: range = 255.0f; break;
    case GL_SHORT: range = 32767.0f; break;
    case GL_UNSIGNED_SHORT: range = 65535.0f; break;
    default: break;
  }
  const float entries = static_cast<float>(MapSize(ctx, GL_PIXEL_MAP_I_TO_R));
  WriteConstant(out, kScale, IndexScale(ctx) * range, 0, 0, 0);
  WriteConstant(out, kBias, 0.5f / entries + static_cast<float>(ctx.pixel->transfer.indexOffset), 0, 0, 1.0f);
}

// The units that read the maps, each a row of the maps' texture.
void WriteMapUnits(GlContext& ctx, PacketWriter& out) {
  const uint32_t maps = G3(ctx).pixelMaps.address;
  for (uint32_t u = 1; u <= kMapUnits.size(); ++u) {
    const MapUnit& unit = kMapUnits[u - 1];
    // A row holds 256 entries; the draws that need more do not come here.
    const auto size = static_cast<uint32_t>(std::min(MapSize(ctx, unit.map), kPixelMapRowEntries));
    Reg(out, ForUnit(texture_slot::kWord0, u), texture_slot::Unit::Encode(u) | source_texture::kLookup);
    Reg(out, ForUnit(texture_slot::kWord1, u), 0);
    Reg(out, ForUnit(texture_slot::kWord2, u),
        level_size::WidthLess1::Encode(size - 1) | level_size::HeightLess1::Encode(1));
    Reg(out, ForUnit(texture_slot::kWord3, u), unit.format);
    Reg(out, ForUnit(texture_slot::kWord5, u), maps + MapRowOffset(unit.map));
  }
}

}  // namespace

uint32_t* G3EmitIndexLookupShader(GlContext& ctx, uint32_t* position, GLenum type) {
  const uint32_t outputs = DrawOutputs(ctx);
  PacketWriter out(position);
  WriteLookupChannels(out, outputs);
  WriteIndexScale(ctx, out, type);

  // The first node samples the image; the second the maps, then runs the channels' instructions.
  constexpr auto kMaps = static_cast<uint32_t>(kMapUnits.size());
  using namespace pixel_node_address;
  Reg(out, kShaderConfig, kTwoNodesFirstSampling);
  Reg(out, kShaderCodeRange,
      pixel_code_offset::TexTotalMinus1::Encode(kMaps) | pixel_code_offset::AluTotalMinus1::Encode(3 * outputs));
  Reg(out, kShaderNode3,
      kColorNode | TexSizeMinus1::Encode(kMaps - 1) | TexStart::Encode(1) | AluStart::Encode(1) |
          AluSizeMinus1::Encode(3 * outputs - 1));
  Reg(out, kShaderNode2, 0);
  Reg(out, kShaderStart, 4);
  Reg(out, texture_slot::kEnables, kLookupUnits);
  for (uint32_t n = 0; n <= kMaps; ++n) Reg(out, kTextureInstruction + n, SampleUnit(n));
  WriteMapUnits(ctx, out);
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
    constexpr uint32_t kUnwritten = output_format::kUnwrittenAsItStands;
    formats = {G3OutputFormatCode(depth != nullptr ? depth->format : kSurfaceUnknown) | output_format::kAsItStands,
               kUnwritten, kUnwritten, kUnwritten};
  } else {
    for (uint32_t i = 0; i < kColorOutputs; ++i) {
      const DrawableBuffer* buffer = OutputBuffer(ctx, i);
      const uint32_t code = buffer != nullptr ? G3OutputFormatCode(buffer->format) : output_format::AbsentFormat::kMax;
      formats[i] = code + ((flags & kTransferWideOutputs) ? output_format::kWide : output_format::kAsItStands);
    }
  }
  PacketWriter out(position);
  out.Write(kOutputFormat, formats);
  Reg(out, vertex_format::kRasterInputs, kOneSetRasterCount);
  Reg(out, kRasterInterpolation1, 0);
  Reg(out, kRasterInstruction, kOneSetRasterInstruction);
  Reg(out, vertex_format::kInterpolatorRoutes, kOneSetInterpolator);
  if (flags & kTransferWritesDepth) Reg(out, kOutputControl, kTransferDepthOutputControl);
  return position;
}

}  // namespace zrv::gl::g3
