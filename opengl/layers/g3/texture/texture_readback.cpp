#include "opengl/layers/g3/texture/texture_readback.h"

#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/pixel/pixel_transfer.h"
#include "opengl/layers/g3/pixel/rectangle_words.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/surface_copies.h"
#include "opengl/layers/g3/texture/tex_layout.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texel_format_code.h"
#include "opengl/state/texture_object.h"

namespace zrv::gl {
namespace g3 {
namespace {

using namespace rectangle;

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

// x, y, z, then s, t
constexpr uint32_t kStripFormatWord =
    Halves(Stream(kThreeFloats, kPositionInput), Stream(kTwoFloats, kFirstSetInput, true));
constexpr uint32_t kStripSwizzleWord = Halves(streams::kSwizzleXyz1, streams::kSwizzleXy01);
constexpr uint32_t kStripLayout = 5;
constexpr uint32_t kRowAlignment = 32;
// The texture unit counts a source's pitch in units of this many bytes.
constexpr uint32_t kSourcePitchAlignment = 16;
// The words of one row: a cache flush, the colour address and the strip of four vertices of five floats.
constexpr uint32_t kRowWords = SingleRegisterWords(2) + 2 + 4 * 5;

// How the engine takes the words of a level as they are: an element of each size is one texel of a format that
// it writes back unchanged, into a colour buffer of the same format.
struct RawElement {
  GLenum format;
  GLenum type;
  SurfaceFormat surface;
};

std::optional<RawElement> RawElementOf(uint32_t bytes) {
  switch (bytes) {
    case 1: return RawElement{GL_RED, GL_UNSIGNED_BYTE, kSurfaceIndex8};
    case 2: return RawElement{GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kSurfaceRgb565};
    case 4: return RawElement{GL_BGRA, GL_UNSIGNED_BYTE, kSurfaceArgb8888};
    default: return std::nullopt;
  }
}

// The texel, unchanged, to colour output 0: no scale, bias or lookup of the pixel-transfer state applies to words
// that are copied back.
uint32_t* EmitPassThroughShader(uint32_t* position, SurfaceFormat surface) {
  PacketWriter out(position);
  Reg(out, kRgbInstruction, kRgbPass);
  Reg(out, kRgbAddress, kRgbToOutput | OutputIndex::Encode(0));
  Reg(out, kAlphaInstruction, kAlphaPass);
  Reg(out, kAlphaAddress, kAlphaToOutput | AlphaOutputIndex::Encode(0));
  Reg(out, kTextureInstruction, SampleUnit(0));
  Reg(out, kShaderStart, 0);
  const uint32_t format = output_format::kAsItStands | G3OutputFormatCode(surface);
  constexpr uint32_t kUnwritten = output_format::kUnwrittenAsItStands;
  out.Write(kOutputFormat, format, kUnwritten, kUnwritten, kUnwritten);
  Reg(out, kOutputControl, 0);
  Reg(out, kShaderConfig, kOneSamplingNode);
  Reg(out, kShaderCodeRange, 0);
  Reg(out, kShaderNode3, kColorNode);
  Reg(out, vertex_format::kRasterInputs, kOneSetRasterCount);
  Reg(out, kRasterInterpolation1, 0);
  Reg(out, kRasterInstruction, kOneSetRasterInstruction);
  Reg(out, vertex_format::kInterpolatorRoutes, kOneSetInterpolator);
  Reg(out, texture_slot::kEnables, kUnit0);
  return position;
}

// What one level is to the engine: its rows of elements, where they lie and how they are tiled.
struct LevelRows {
  uint32_t elementBytes = 0;
  uint32_t columns = 0;  // elements in a row
  uint32_t rows = 0;
  uint32_t rowBytes = 0;  // of the image, whose rows lie end to end
  uint32_t pitch = 0;     // in bytes, as the level is laid out in video memory
  uint32_t offsetWord = 0;
  uint32_t slices = 1;
};

LevelRows RowsOf(const TextureObject& texture, const TextureLevel& level, int index) {
  LevelRows r;
  const bool blocks = IsS3tc(level.texelCode);
  // Blocks are copied as words: those of eight bytes as four 16-bit words, those of sixteen as sixteen bytes.
  r.elementBytes = blocks ? (level.texelCode == TEXEL_DXT1 ? 2 : 1) : static_cast<uint32_t>(level.bytesPerTexel);
  const uint32_t blockBytes = level.texelCode == TEXEL_DXT1 ? 8 : 16;
  const uint32_t blockColumns = std::max(1u, static_cast<uint32_t>(level.width) / 4);
  r.rowBytes = blocks ? blockColumns * blockBytes : static_cast<uint32_t>(level.width) * r.elementBytes;
  r.columns = r.elementBytes != 0 ? r.rowBytes / r.elementBytes : 0;
  r.rows = blocks ? std::max(1u, static_cast<uint32_t>(level.height) / 4) : static_cast<uint32_t>(level.height);
  r.offsetWord = G3Texture(texture).levelOffsetWords[std::clamp(index, 0, kTextureLevels - 1)];
  r.pitch = blocks ? G3ComputeTexturePitch(blockColumns, blockBytes, level.texelCode, r.offsetWord)
                   : G3ComputeTexturePitch(r.columns, r.elementBytes, level.texelCode, r.offsetWord);
  r.slices = static_cast<uint32_t>(texture.dimensions == 3 ? std::max(level.depth, 1) : 1);
  return r;
}

bool Tiled(uint32_t offsetWord) {
  return level_offset::Macro::Get(offsetWord) || level_offset::Tiling::Get(offsetWord) != LevelTiling::kLinear;
}

void WriteLevelState(GlContext& ctx, const LevelRows& r, const RawElement& raw, uint32_t sourceWord, uint32_t pixels) {
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  PacketWriter out = ReservePackets(ctx, kTextureReadbackStateWords);
  Reg(out, texture_slot::kUnitControl, 0);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  position = G3EmitRowStripState(position);
  position = G3EmitRectangleProgram(position);
  position = EmitPassThroughShader(position, raw.surface);
  position = G3EmitBlitSourceTexture(position, static_cast<int32_t>(r.columns), static_cast<int32_t>(r.rows),
                                     static_cast<int32_t>(r.pitch / r.elementBytes), 0, raw.format, raw.type, 0);
  // Every channel of the row is the image's, whatever the colour mask says.
  Reg(out, color_mask::kRegister, kWriteAllChannels);
  Reg(out, surface::kColorControl, 0);
  const uint32_t pitchWord =
      ((pixels + 1) & pitch_word::Pitch::kMask) | pitch_word::Format::Encode(G3ColorBufferFormat(raw.surface));
  Reg(out, surface::kColorWord, pitchWord);
  Reg(out, texture_slot::kWord5, sourceWord);
}

// One row of the level into the image's row at `address`: the row starts `lead` elements into its 32-byte unit.
void WriteRow(PacketWriter& out, uint32_t lead, uint32_t columns, uint32_t row, uint32_t rows) {
  const auto left = static_cast<float>(lead);
  G3WriteRowStrip(out, {.left = left,
                        .right = left + static_cast<float>(columns),
                        .sLeft = 0.0f,
                        .sRight = 1.0f,
                        .tTop = static_cast<float>(row) / static_cast<float>(rows),
                        .tBottom = static_cast<float>(row + 1) / static_cast<float>(rows)});
}

}  // namespace

void G3WriteRowStrip(PacketWriter& out, const RowStrip& strip) {
  out.Put(DrawPacketHeader(1 + 4 * 5), kStripOfFour);
  out.Put(strip.left, 0.0f, 0.0f, strip.sLeft, strip.tTop);
  out.Put(strip.left, 1.0f, 0.0f, strip.sLeft, strip.tBottom);
  out.Put(strip.right, 0.0f, 0.0f, strip.sRight, strip.tTop);
  out.Put(strip.right, 1.0f, 0.0f, strip.sRight, strip.tBottom);
}

uint32_t* G3EmitRowStripState(uint32_t* position) {
  PacketWriter out(position);
  Reg(out, vertex_format::kReg0850, kValue0850);
  Reg(out, clip_control::kRegister, clip_control::kInternal);
  Reg(out, vertex_format::kRouting, 0);
  Reg(out, depth_stencil::kControl, 0);
  Reg(out, blend::kColor, 0);
  Reg(out, cull::kRegister, 0);
  Reg(out, fog::kControl, 0);
  Reg(out, alpha_test::kRegister, 0);
  Reg(out, depth_extra::kRegister, 0);
  Reg(out, blend::kLogicOp, 0);
  Reg(out, scissor::kFirst, 0);
  Reg(out, scissor::kLast, scissor::Corner::kMask);
  Reg(out, clip_rects::kMask, kClipNoneLow);
  Reg(out, polygon_mode::kRegister, 0);
  Reg(out, vertex_route::kRegister, 0);
  out.Write(vertex_format::kOutputA, vertex_outputs::Position::kMask, vertex_outputs::Coordinates(0, 4));
  Reg(out, vertex_format::kStreamLayout, kStripLayout);
  Reg(out, streams::kControl, kStripFormatWord);
  Reg(out, streams::kSwizzle, kStripSwizzleWord);
  return position;
}

}  // namespace g3

using namespace g3;

namespace {

// The engine's address of a slice of the level: each slice of a volume starts where the engine can begin a texture.
uint32_t SliceAddress(GlContext& ctx, TextureObject& texture, int index, uint32_t z) {
  return texture.dimensions == 3 ? G3ComputeSliceOffset(ctx, texture, index, static_cast<int>(z))
                                 : texture.levels[index]->videoOffset;
}

// Whether the engine can read the level: a texture of raw elements within its reach, whose slices it can address.
bool EngineReadsLevel(GlContext& ctx, TextureObject& texture, int index, const LevelRows& r,
                      const std::optional<RawElement>& raw) {
  const TextureLevel& level = *texture.levels[index];
  // The engine tiles by the element that it samples, which for blocks is not the block that they were tiled by.
  if (!raw || r.columns == 0 || r.rows == 0 || r.columns > kBlitMaxExtent || r.rows > kBlitMaxExtent ||
      (IsS3tc(level.texelCode) && Tiled(r.offsetWord)) || r.pitch % kSourcePitchAlignment != 0) {
    return false;
  }
  for (uint32_t z = 0; z < r.slices; ++z) {
    if ((SliceAddress(ctx, texture, index, z) & ~level_offset::kAddressMask) != 0) return false;
  }
  return std::bit_cast<uintptr_t>(level.image) % r.elementBytes == 0;
}

// A strip for each row of each slice into the locked image from `first` on, with the level's state again at each
// slice and each new buffer.
void WriteLevelRows(GlContext& ctx, TextureObject& texture, int index, const LevelRows& r, const RawElement& raw,
                    uint32_t first) {
  const uint32_t rows = r.rows * r.slices;
  uint32_t slice = ~0u;
  uint32_t lastUnit = ~0u;
  for (uint32_t k = 0; k < rows; ++k) {
    const uint32_t z = k / r.rows;
    if (z != slice || ctx.cursor->FreeDwords() < kRowWords) {
      slice = z;
      const uint32_t address = SliceAddress(ctx, texture, index, z);
      const uint32_t sourceWord = (address & level_offset::kAddressMask) | (r.offsetWord & ~level_offset::kAddressMask);
      WriteLevelState(ctx, r, raw, sourceWord, kRowAlignment / r.elementBytes + r.columns);
      lastUnit = ~0u;
    }
    // Row k of the image takes row k of the level: both run from the first row in memory.
    const uint32_t row = first + k * r.rowBytes;
    const uint32_t unit = row & ~(kRowAlignment - 1);
    PacketWriter out = StreamWriter(ctx);
    if (unit != lastUnit) {
      if (lastUnit != ~0u) Reg(out, color_cache::kRegister, color_cache::kFlush);
      lastUnit = unit;
      Reg(out, surface::kColorAddress, unit);
    }
    WriteRow(out, (row & (kRowAlignment - 1)) / r.elementBytes, r.columns, k % r.rows, r.rows);
  }
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(1));
  Reg(out, color_cache::kRegister, color_cache::kFlush);
}

}  // namespace

bool G3ReadBackLevelThroughEngine(GlContext& ctx, TextureObject& texture, int index) {
  TextureLevel& level = *texture.levels[index];
  if (texture.memory == nullptr || !texture.memory->HasMemory() || texture.memory->GetPlacement() != Placement::kAgp ||
      ctx.drawable == nullptr || ctx.rasterPathSettings->forceSoftware) {
    return false;
  }
  const LevelRows r = RowsOf(texture, level, index);
  const std::optional<RawElement> raw = RawElementOf(r.elementBytes);
  if (!EngineReadsLevel(ctx, texture, index, r, raw)) return false;

  UserMemoryRange range{
      .access = UserMemoryAccess::kEngineWrites, .start = level.image, .length = r.rowBytes * r.rows * r.slices};
  if (ctx.cursor->HoldsDrawing()) KifFlushCommandBuffer(ctx);
  if (!KifLockUserMemory(*ctx.device, range)) return false;
  WriteLevelRows(ctx, texture, index, r, *raw, range.gpuAddress);
  // The strips took the engine's shader, program, streams and texture unit 0; the next draw sets them up again.
  G3ReloadEngineStateAfterCopies(ctx);
  KifFlushCommandBuffer(ctx);
  IcdWaitForIdle(ctx);
  KifUnlockUserMemory(*ctx.device, range);
  return true;
}

}  // namespace zrv::gl
