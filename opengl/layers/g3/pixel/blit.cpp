/*
 * Builds the command words that copy a rectangle between surfaces by drawing it as a textured quad
 * on the 3D engine. G3EmitBlit orders the corners, drops a copy that can't show, then writes
 * common state, sample block, pixel shader, destination, source texture and, last, the quad, with
 * cache flushes around them. G3EmitBlitSplit cuts a large source into sections and passes each to
 * G3EmitBlit. The fill-point and texture-unit emitters reuse the same helpers. Nothing is kept
 * between calls: an emitter takes a write position and returns the one after its words, and room
 * in the buffer isn't checked here.
 */
#include "opengl/layers/g3/pixel/blit.h"

#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g3/g3_regs.h"
#include "opengl/layers/g3/surface/multisample.h"
#include "opengl/layers/g3/surface/resolve.h"
#include "opengl/layers/g3/surface/tiled_address.h"

namespace zrv::gl::g3 {
namespace {

using namespace rectangle;
namespace bf = blit_flags;

constexpr uint32_t kMaskAll = 0xFFFFFFFF;

// The uint32_t parameter turns plain literals such as 0 or 0x100 into one 32-bit word before they
// reach the writer.
void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

// Internal type codes beside the GL types: the layouts of the engine's own colour buffers.
constexpr GLenum kType565 = 0;
constexpr GLenum kType1555 = 2;
constexpr GLenum kType4444 = 3;
// Lies above 4, so OutputFormatWord counts it as wide along with the GL enums, while codes 0, 2
// and 3 stay narrow.
constexpr GLenum kTypeHalf = 5;

// The colour-buffer format field by surface format code; -1 where a code has none.
constexpr std::array<int8_t, 29> kColorBufferFormat{-1, -1, -1, 3, 4,  5,  6,  9, 9, 9,  -1, 11, 12, -1, 6,
                                                    15, 13, 10, 6, 13, 13, 10, 7, 6, 10, 6,  5,  6,  6};

// The bits of a pixel by surface format code, for the micro-tiled pitch; 0 for the codes that have no colour buffer.
uint32_t DestinationBits(uint32_t code) {
  // A 0 makes G3ColorBufferFormat answer 0xF even where the table above has an entry, as for codes
  // 5, 7, 11, 12 and 14. G3ColorPitchWord replaces a 0 with 16, since it divides by the result.
  switch (code) {
    case 3:
    case 4:
    case 15:
    case 16:
    case 19:
    case 20: return 16;
    case 6:
    case 18:
    case 23:
    case 25:
    case 26:
    case 27:
    case 28: return 32;
    case 8:
    case 9: return 8;
    case 17:
    case 21:
    case 24: return 64;
    case 22: return 128;
    default: return 0;
  }
}

// The output format's low bits for the plain output bases, by the destination's surface format code.
uint32_t OutputFormatCode(uint32_t code) {
  // The result is ORed into the low bits of the base word: code 6 with GL_RGBA bytes takes the
  // default 1 and gives 0x3901.
  switch (code) {
    case 3:
    case 4:
    case 15: return 0;
    case 16: return 3;
    case 17: return 5;
    case 18: return 4;
    case 20: return 0x10;
    case 21: return 0x12;
    case 22: return 0x15;
    case 23: return 0x11;
    case 24: return 0x14;
    case 25: return 0x13;
    case 26: return 0xD;
    case 27: return 0xB;
    case 28: return 0xC;
    default: return 1;
  }
}

// A depth destination with kShortDepth doesn't count: it is bound as a colour buffer and written
// through the colour output. Common state, shader and destination all ask here, so they have to
// agree on the answer.
bool DepthPath(uint32_t flags) { return (flags & bf::kDepthDestination) && !(flags & bf::kShortDepth); }

// The first base that matches wins: 0x4100 goes before 0x4E00, and only without either does the
// destination's own format decide.
uint32_t OutputFormatWord(const BlitRequest& request) {
  const uint32_t flags = request.flags;
  const SurfaceDescription& destination = request.destination;
  uint32_t word;
  const bool shortDepthColour =
      (flags & bf::kDepthDestination) && (flags & bf::kShortDepth) && !(flags & bf::kDepthSource);
  if (shortDepthColour || (flags & bf::kOutputBase4100)) {
    word = 0x4100;
  } else if (flags & bf::kOutputBase4E00) {
    word = 0x4E00;
  } else {
    const GLenum format = destination.glFormat;
    const GLenum type = destination.glType;
    // Four-channel and three-channel destinations get the wide base, except the packed 10-bit
    // types and the internal 16-bit codes, whose values are 4 or less.
    const bool wide = (format == GL_RGBA || format == GL_RGB) && type > 4 && type != GL_UNSIGNED_INT_10_10_10_2 &&
                      type != GL_UNSIGNED_INT_2_10_10_10_REV;
    word = (wide ? 0x3900u : 0x1B00u) | OutputFormatCode(destination.format);
  }
  // Bits 16 to 19 are replaced, not added to: 0x3901 becomes 0x13901.
  if (flags & bf::kOutputBit16) word = (word & ~0xF0000u) | 0x10000u;
  return word;
}

// An output that is not written still needs a format word, with no channels.
constexpr uint32_t Unwritten(uint32_t format) { return (format & ~0x10u) | 0xFu; }

// The samples block of the destination; answers the colour-control word that goes with it. A description knows no
// sample buffer beside the surface, so a copy never resolves on write.
uint32_t WriteMultisampleBlock(PacketWriter& out, const BlitTarget& target, const SurfaceDescription& surface) {
  // The sample record describes the surface itself, so the samples lie at the surface's own
  // address and pitch.
  const SampleBufferRecord samples{.address = surface.address,
                                   .pitchPixels = surface.pitchPixels,
                                   .pitchBytes = surface.pitchBytes,
                                   .rect = surface.rect};
  uint32_t colourControl = 0;
  uint32_t* const at = out.Position();
  // A null record stands for a surface without samples. The builder writes straight into the
  // buffer, and the writer is then moved past what it wrote.
  out.Skip(static_cast<size_t>(
      G3BuildMultisampleState(target, at, surface.multisampled ? &samples : nullptr, colourControl) - at));
  return colourControl;
}

// The rectangles' vertex program: output k is input `kRectangleInputs[k]` times one, so the position and what inputs 6
// and 7 bring (the coordinates, or the fill's colour) pass through unchanged.
constexpr std::array<uint32_t, 3> kRectangleInputs{0, 6, 7};
constexpr uint32_t kMultiplyToOutput = 0x00F00202;  // all four lanes of output register 0
constexpr uint32_t kInputLanes = 0x00D10001;        // input register 0 as it stands
constexpr uint32_t kOnes = 0x016DA001;              // every lane reads 1
constexpr uint32_t kOutputShift = 13;
constexpr uint32_t kInputShift = 5;

void WriteRectangleProgram(PacketWriter& out) {
  using namespace vertex_program;
  constexpr auto kCount = static_cast<uint32_t>(kRectangleInputs.size());
  std::array<uint32_t, 4 * kCount> code{};
  for (uint32_t k = 0; k < kCount; ++k) {
    // For k = 1 the input is 6, and 6 << 5 is 0xC0: the four words are 0x00F02202, 0x00D100C1 and
    // twice 0x016DA0C1. The operands of ones name the same input, so an instruction refers to one
    // input only.
    const uint32_t input = kRectangleInputs[k] << kInputShift;
    code[4 * k] = kMultiplyToOutput | k << kOutputShift;
    code[4 * k + 1] = kInputLanes | input;
    code[4 * k + 2] = code[4 * k + 3] = kOnes | input;
  }
  out.Write(kReg08A1, uint32_t{0});
  // The index goes before the data: the twelve words of the three instructions all go to one port,
  // starting from the place set here.
  out.Write(vertex_constants::kIndex, uint32_t{0});
  out.WritePort(vertex_constants::kData, code);
  // The position is final after the first instruction; no constants; the last instruction reads the last input.
  out.Write(kControl, LastInstruction::Encode(kCount - 1), uint32_t{0}, LowField::Encode(kCount - 1));
}

}  // namespace

uint32_t* G3EmitRectangleProgram(uint32_t* position) {
  PacketWriter out(position);
  WriteRectangleProgram(out);
  return out.Position();
}

namespace {

// What a rectangle's vertices bring besides their position.
enum class RectLayout { kOneSet, kTwoSets, kColor };

// Never answers kColor, which only G3EmitFillPointState asks for.
RectLayout LayoutOf(uint32_t flags) {
  return (flags & bf::kDestinationCoordinates) ? RectLayout::kTwoSets : RectLayout::kOneSet;
}

// The streams of a rectangle: its position goes to input 0, and its coordinates, or the fill's colour, to inputs 6
// and 7, which the rectangles' vertex program passes on.
constexpr uint32_t kTwoFloatsFromInput0 = 0x0001;
// The low bits tell the float count (1 for two, 3 for four), bits 8 and up the input, and 0x2000
// marks the last stream: 0x2601 is two floats to input 6, with no stream after it. Exactly the
// final stream must carry the mark.
constexpr uint32_t kTwoFloatsLastToInput6 = 0x2601;
constexpr uint32_t kTwoFloatsToInput6 = 0x0601;
constexpr uint32_t kTwoFloatsLastToInput7 = 0x2701;
constexpr uint32_t kFourFloatsFromInput0 = 0x0003;
constexpr uint32_t kFourFloatsLastToInput6 = 0x2603;
// Three bits per lane from the lowest: 0xB08 reads 0, 1, 4, 5, where 4 gives zero and 5 gives one.
// The 0x688 below reads 0, 1, 2, 3.
constexpr uint32_t kTwoLanesOf = 0xFB08;   // (x, y, 0, 1)
constexpr uint32_t kFourLanesOf = 0xF688;  // (x, y, z, w)
// The first stream or swizzle goes in the low half: 0x0001 and 0x2601 make 0x26010001.
constexpr uint32_t Halves(uint32_t low, uint32_t high) { return low | high << 16; }

// The vertex engine's outputs: the position, then the first unit's four coordinates (and the second's), or the primary
// colour.
constexpr uint32_t kOutputPosition = 0x1;
constexpr uint32_t kOutputPositionAndColor = 0x3;
constexpr uint32_t kOneUnitOfFour = 0x4;
// Three bits per unit: 4 for the first and 4 << 3 for the second.
constexpr uint32_t kTwoUnitsOfFour = 0x24;

// The rectangle's common engine state, before the destination and the source.
void WriteCommonState(PacketWriter& out, const BlitTarget& target, uint32_t flags, RectLayout layout) {
  // Sets each register a copy depends on rather than trusting what the context's last draw left.
  // What it overwrites isn't put back here, so the caller's own state has to be sent again before
  // it draws.
  Reg(out, texture_slot::kUnitControl, 0);
  // What earlier draws left in the colour and depth caches goes out before the surfaces change, as
  // this copy may read it as a texture.
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  Reg(out, depth_cache::kControl, depth_cache::kFlush);
  Reg(out, vertex_route::kRegister, 0);
  Reg(out, kEngineSync, kSyncBeforeRectangle);
  Reg(out, board_config::kRegister, target.boardWord);
  Reg(out, vertex_format::kReg0850, 0x100);
  Reg(out, clip_control::kRegister, 0x1C000);
  Reg(out, vertex_format::kRouting, 0);
  Reg(out, cull::kRegister, 0);
  Reg(out, fog::kControl, 0);
  Reg(out, alpha_test::kRegister, 0);
  Reg(out, blend::kColor, 0x20200000);
  Reg(out, blend::kLogicOp, 0);
  switch (layout) {
    case RectLayout::kOneSet:
      Reg(out, vertex_format::kOutputA, kOutputPosition);
      Reg(out, vertex_format::kOutputB, kOneUnitOfFour);
      // The floats of one vertex: two of position and two of coordinates. It has to equal what
      // G3EmitBlitQuad puts per corner, 4 here and 6 for two sets; otherwise the engine would read
      // the vertices out of step.
      Reg(out, vertex_format::kStreamLayout, 4);
      Reg(out, streams::kControl, Halves(kTwoFloatsFromInput0, kTwoFloatsLastToInput6));
      Reg(out, streams::kSwizzle, Halves(kTwoLanesOf, kTwoLanesOf));
      break;
    case RectLayout::kTwoSets:
      Reg(out, vertex_format::kOutputA, kOutputPosition);
      Reg(out, vertex_format::kOutputB, kTwoUnitsOfFour);
      Reg(out, vertex_format::kStreamLayout, 6);
      // With three streams the last mark moves to the one in the second register pair, so input 6
      // takes the variant without it.
      Reg(out, streams::kControl, Halves(kTwoFloatsFromInput0, kTwoFloatsToInput6));
      Reg(out, streams::kSwizzle, Halves(kTwoLanesOf, kTwoLanesOf));
      Reg(out, kVertexFormat1, kTwoFloatsLastToInput7);
      Reg(out, kVertexSwizzle1, Halves(kTwoLanesOf, kTwoLanesOf));
      break;
    case RectLayout::kColor:
      Reg(out, vertex_format::kOutputA, kOutputPositionAndColor);
      Reg(out, vertex_format::kOutputB, 0);
      Reg(out, vertex_format::kStreamLayout, 8);
      Reg(out, streams::kControl, Halves(kFourFloatsFromInput0, kFourFloatsLastToInput6));
      Reg(out, streams::kSwizzle, Halves(kFourLanesOf, kFourLanesOf));
      break;
  }
  const bool depth = DepthPath(flags);
  // On the depth path the depth is an output of the pixel shader and is known only once that has
  // run, so these two words change together.
  Reg(out, early_depth::kRegister, depth ? 0 : 1);
  Reg(out, depth_extra::kRegister, depth ? 1 : 0);
  // The context's scissor doesn't cut a copy. The rectangle is cut beforehand in Coordinates,
  // unless kUnclipped is set.
  Reg(out, scissor::kFirst, 0);
  Reg(out, scissor::kLast, 0x3FFFFFF);
  // Without the flag the mask isn't touched, and the clip rectangles already in force go on
  // cutting the copy.
  if (flags & bf::kNoClipRects) Reg(out, clip_rects::kMask, kClipNone);
  Reg(out, polygon_mode::kRegister, 0);
  // What the engine ran last may be a draw's program: every rectangle brings its own.
  WriteRectangleProgram(out);
}

// One texture fetch followed by one instruction per output, each of which writes the same texel to
// its own output. On the depth path the value goes to depth instead.
void WriteInlineShader(PacketWriter& out, const BlitRequest& request, uint32_t outputs) {
  const bool depth = DepthPath(request.flags);
  const uint32_t j = depth ? 0 : 0x1C000000;
  const uint32_t k = depth ? 0x09000000 : 0x01000000;
  for (uint32_t i = 0; i < outputs; ++i) {
    Reg(out, kRgbInstruction + i, 0x00050A80);
    Reg(out, kRgbAddress + i, j | OutputIndex::Encode(i));
    Reg(out, kAlphaInstruction + i, 0x00040889);
    Reg(out, kAlphaAddress + i, k | AlphaOutputIndex::Encode(i));
  }
  Reg(out, kTextureInstruction, 0x8000);
  Reg(out, kShaderStart, 0);
  const uint32_t format = OutputFormatWord(request);
  std::array<uint32_t, kColorOutputs> formats{};
  // The format register of every output is written, so that one left on by an earlier draw can't
  // stay active. Those from `outputs` up get a word without channels.
  for (uint32_t i = 0; i < kColorOutputs; ++i) formats[i] = i < outputs ? format : Unwritten(format);
  out.Write(kOutputFormat, formats);
  Reg(out, kOutputControl, 0);
  Reg(out, kShaderConfig, 8);
  // The field holds the instruction count less one: one output gives 0, four give 0xC0. It needs
  // outputs to be at least 1, which G3EmitBlit ensures by returning early on 0.
  Reg(out, kShaderCodeRange, (outputs - 1) << 6);
  Reg(out, kShaderNode3, (depth ? 0x800000u : 0x400000u) | (outputs - 1) << 6);
  Reg(out, vertex_format::kRasterInputs, 0x40084);
  Reg(out, kRasterInterpolation1, 0);
  Reg(out, kRasterInstruction, 0x20008);
  Reg(out, vertex_format::kInterpolatorRoutes, 0xD10040);
  // Has to come after the 0 written to the same register above, as the later value stands.
  if (depth) Reg(out, kOutputControl, 2);
}

void WriteDestination(PacketWriter& out, const BlitRequest& request, uint32_t outputs) {
  const SurfaceDescription& destination = request.destination;
  // A depth destination is set through the depth registers alone, and `outputs` plays no part.
  if (DepthPath(request.flags)) {
    Reg(out, depth_cache::kAddress, destination.address);
    Reg(out, surface::kDepthWord, G3DepthPitchWord(destination.pitchPixels, destination.tiling));
    return;
  }
  uint32_t pitch = G3ColorPitchWord(destination);
  // Only short depth gets here, as DepthPath took the rest. The 16-bit value is stored through a
  // colour buffer whose field, 0xD, is the one that the table gives to the 16-bit codes 16, 19 and
  // 20.
  if (destination.format == kSurfaceRgb565 && (request.flags & bf::kDepthDestination)) {
    pitch = pitch_word::Format::With(pitch, 0xD);
  }
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  for (uint32_t n = 0; n < kColorOutputs; ++n) {
    const bool active = n < outputs;
    // Outputs that aren't used get address and pitch 0, so no buffer of an earlier draw stays
    // bound.
    Reg(out, surface::kColorAddress + n, active ? destination.address : 0);
    Reg(out, surface::kColorWord + n, active ? pitch : 0);
  }
}

// The corners' texture coordinates, and the destination cut to the clip size with them.
QuadCoordinates Coordinates(const BlitRequest& request, Rect& rect, int32_t clipWidth, int32_t clipHeight) {
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  // The coordinates are divided by these, so neither may be 0; G3EmitBlit turns such a source
  // away.
  const float width = static_cast<float>(source.width);
  const float height = static_cast<float>(source.height);
  QuadCoordinates c;
  c.sLeft = static_cast<float>(source.rect.left) / width;
  c.sRight = static_cast<float>(source.rect.right) / width;
  if (request.flags & bf::kSameRowOrder) {
    c.tTop = static_cast<float>(source.rect.top) / height;
    c.tBottom = static_cast<float>(source.rect.bottom) / height;
  } else {
    // Rows are counted from the other end: rows 10 to 30 of 100 give 0.7 and 0.9 instead of 0.1
    // and 0.3. The top still has the smaller value, so this picks other rows and doesn't mirror
    // them.
    c.tTop = 1.0f - static_cast<float>(source.rect.bottom) / height;
    c.tBottom = 1.0f - static_cast<float>(source.rect.top) / height;
  }
  if (!(request.flags & bf::kUnclipped)) {
    // Texels per destination pixel, as a fraction of the source. They are taken before any edge
    // moves, since each cut below has to use the scale of the whole rectangle; an empty extent
    // gives 0 instead of a division by zero.
    const float dsdx = rect.Width() != 0 ? (c.sRight - c.sLeft) / static_cast<float>(rect.Width()) : 0.0f;
    const float dtdy = rect.Height() != 0 ? (c.tBottom - c.tTop) / static_cast<float>(rect.Height()) : 0.0f;
    if (rect.left < 0) {
      // Cutting an edge moves its coordinate by the same share: with left -10, right 90 and s from
      // 0 to 1 the step is 0.01, so sLeft becomes 0.1 as left becomes 0. The coordinate goes
      // first, as it needs the old edge.
      c.sLeft -= static_cast<float>(rect.left) * dsdx;
      rect.left = 0;
    }
    if (rect.right > clipWidth) {
      c.sRight -= static_cast<float>(rect.right - clipWidth) * dsdx;
      rect.right = clipWidth;
    }
    if (rect.top < 0) {
      c.tTop -= static_cast<float>(rect.top) * dtdy;
      rect.top = 0;
    }
    if (rect.bottom > clipHeight) {
      c.tBottom -= static_cast<float>(rect.bottom - clipHeight) * dtdy;
      rect.bottom = clipHeight;
    }
  }
  // Comes after the cut, because the second set addresses the destination at the corners that are
  // really drawn. A top of 20 in a height of 100 gives 0.2 in the same row order and 0.8
  // otherwise.
  if (request.flags & bf::kDestinationCoordinates) {
    const float dw = static_cast<float>(destination.width);
    const float dh = static_cast<float>(destination.height);
    c.uLeft = static_cast<float>(rect.left) / dw;
    c.uRight = static_cast<float>(rect.right) / dw;
    const float top = static_cast<float>(rect.top) / dh;
    const float bottom = static_cast<float>(rect.bottom) / dh;
    const bool same = request.flags & bf::kSameRowOrder;
    c.vTop = same ? top : 1.0f - top;
    c.vBottom = same ? bottom : 1.0f - bottom;
  }
  return c;
}

// The texel code that a type gives to one, two and four components.
uint32_t ByCount(uint32_t components, uint32_t one, uint32_t two, uint32_t four) {
  // Any count other than 1 or 2 takes the four-component code.
  return components == 1 ? one : components == 2 ? two : four;
}

// Bits are the channel selects, already in their place in the format word. Components picks the
// texel code and, for the unpacked types, the bytes of a pixel in UnitWords.
struct Swizzle {
  uint32_t bits;
  uint32_t components;
};

Swizzle FormatSwizzle(GLenum format) {
  switch (format) {
    case GL_COLOR_INDEX:
    case GL_RED: return {0x120800, 1};
    case GL_GREEN: return {0x104800, 1};
    case GL_BLUE: return {0x024800, 1};
    case GL_ALPHA: return {0x124000, 1};
    // Counted as four components, so GL_RGB bytes are sampled as pixels of four bytes.
    case GL_RGB: return {0x088A00, 4};
    // Read three bits at a time from bit 9, 0x088600 is alpha 3, red 0, green 1, blue 2. GL_BGRA's
    // 0x00A600 has red 2 and blue 0, and GL_RGB has 5 in place of alpha's 3.
    case GL_RGBA: return {0x088600, 4};
    case GL_LUMINANCE: return {0x000A00, 1};
    case GL_LUMINANCE_ALPHA: return {0x000200, 2};
    case GL_ABGR_EXT: return {0x053000, 4};
    case GL_BGR: return {0x00AA00, 4};
    case GL_BGRA: return {0x00A600, 4};
    // Used only when kDepthSource is not set: the depth value then travels as plain components,
    // two for 16 bits and four for 32.
    case GL_DEPTH_COMPONENT16: return {0x000200, 2};
    case GL_DEPTH_COMPONENT32: return {0x00A600, 4};
    default: return {0, 1};
  }
}

constexpr uint32_t kSwizzleMask = 0x1FFE00;  // Bits 9-20: the alpha, red, green and blue selects.
constexpr uint32_t kCodeMask = 0x1F;
// Bits 5 to 8, between the texel code and the selects.
constexpr uint32_t kSignedBits = 0x1E0;

// The format word's selects by a channel: alpha bits 9-11, red 12-14, green 15-17, blue 18-20.
uint32_t Select(uint32_t word, int channel) { return (word >> (9 + 3 * channel)) & 7; }
// The new select is ORed in unmasked, so it has to be below 8.
uint32_t WithSelect(uint32_t word, int channel, uint32_t select) {
  const uint32_t shift = 9 + 3 * channel;
  return (word & ~(7u << shift)) | select << shift;
}

// Makes the texel fit what the destination stores. A single-channel destination gets its channel's
// select in all four places, so the value arrives whichever channel is kept: for GL_ALPHA,
// 0x088600 becomes 0x0DB600.
uint32_t DestinationSwizzle(uint32_t word, GLenum destinationFormat) {
  int channel = -1;
  switch (destinationFormat) {
    case GL_ALPHA: channel = 0; break;
    case GL_RED: channel = 1; break;
    case GL_GREEN: channel = 2; break;
    case GL_BLUE: channel = 3; break;
    case GL_RGB: {
      // GL_RGB exchanges the red and blue selects: 0x088600 becomes 0x00A600.
      const uint32_t red = Select(word, 1);
      return WithSelect(WithSelect(word, 1, Select(word, 3)), 3, red);
    }
    default: return word;
  }
  // Read before the loop, which overwrites the select it came from.
  const uint32_t select = Select(word, channel);
  for (int c = 0; c < 4; ++c) word = WithSelect(word, c, select);
  return word;
}

// The red and blue exchange of an RGB destination is for bytes in that order; a packed 5-6-5 destination holds red
// in its high bits, as the engine's own colour buffers do, and takes the texel as it is.
GLenum SwizzledDestinationFormat(const SurfaceDescription& destination) {
  // No case in DestinationSwizzle matches 0, so the word passes through it unchanged.
  if (destination.glFormat == GL_RGB && destination.glType == GL_UNSIGNED_SHORT_5_6_5) return 0;
  return destination.glFormat;
}

struct TextureWords {
  uint32_t control;
  uint32_t size;
  uint32_t format;
  uint32_t pitch;
};

// Works out a unit's words in two steps: the format sets selects and component count, then the
// type sets the texel code, replaces the selects where its packing demands it, and gives the bytes
// per pixel for the pitch.
TextureWords UnitWords(int32_t width, int32_t height, int32_t pitchPixels, uint32_t flags, GLenum format, GLenum type,
                       uint32_t unit) {
  TextureWords words{};
  words.control = ((flags & bf::kBilinear) ? 0x3492u : 0x2A92u) | unit << 28;
  // Each extent is stored less one in 11 bits: 256 by 64 gives 0x8001F8FF. The largest extent is
  // 2048; 2049 would wrap round to 1.
  words.size =
      (static_cast<uint32_t>(height - 1) & 0x7FF) << 11 | (static_cast<uint32_t>(width - 1) & 0x7FF) | 0x80000000u;

  uint32_t word = (flags & bf::kDestinationCoordinates) ? (unit + 2) << 27 : 0;
  if (flags & bf::kSourceFormatBits) word += kSignedBits;
  const bool depth = flags & bf::kDepthSource;
  const bool shortDepth = flags & (bf::kShortDepth | bf::kOutputBase4100);
  uint32_t components = 1;
  // A depth source takes its whole format word from here and stays at one component. The unsigned
  // byte, short and int cases below therefore leave its texel code alone and only set the bytes.
  if (depth) {
    if (shortDepth) {
      word |= format == GL_DEPTH_COMPONENT16 ? 0x41003u : 0x12340Cu;
    } else if (flags & bf::kDepthDestination) {
      word |= 0x1E;
    } else {
      word |= format == GL_DEPTH_COMPONENT16 ? 0x41003u : 0x4340Cu;
    }
  } else {
    const Swizzle swizzle = FormatSwizzle(format);
    word |= swizzle.bits;
    components = swizzle.components;
  }

  // Both helpers clear their field before setting it, so what the type says replaces what the
  // format put there instead of mixing with it.
  const auto code = [&](uint32_t value) { word = (word & ~kCodeMask) | value; };
  const auto selects = [&](uint32_t value) { word = (word & ~kSwizzleMask) | value; };
  // Signed types set the signed bits except for stencil indices, which are plain numbers.
  const bool stencil = format == GL_STENCIL_INDEX;
  uint32_t bytes = components;
  switch (type) {
    case kType565:
    // The selects of GL_RGB are replaced by those of GL_BGR, since red is in the high bits of the
    // packed pixel.
    case GL_UNSIGNED_SHORT_5_6_5: selects(0x00AA00), code(6), bytes = 2; break;
    case kType1555: selects(0x00A600), code(0xB), bytes = 2; break;
    case kType4444: selects(0x00A600), code(0xA), bytes = 2; break;
    case kTypeHalf: code(ByCount(components, 0x18, 0x19, 0x1A)), bytes = 2 * components; break;
    case GL_BYTE:
      if (!stencil) word += kSignedBits;
      code(ByCount(components, 0x00, 0x03, 0x0C)), bytes = components;
      break;
    case GL_UNSIGNED_BYTE:
      if (depth) {
        // One component is counted for depth, so the true size is given here: 2 bytes for short
        // depth, 4 otherwise.
        bytes = shortDepth ? 2 : 4;
      } else {
        code(ByCount(components, 0x00, 0x03, 0x0C)), bytes = components;
      }
      break;
    case GL_SHORT:
      if (!stencil) word += kSignedBits;
      code(ByCount(components, 0x01, 0x04, 0x0E)), bytes = 2 * components;
      break;
    case GL_UNSIGNED_SHORT:
      if (!depth) code(ByCount(components, 0x01, 0x04, 0x0E));
      bytes = 2 * components;
      break;
    case GL_UNSIGNED_INT:
      if (!depth) code(0x0C);
      bytes = 4 * components;
      break;
    case GL_FLOAT: code(ByCount(components, 0x1B, 0x1C, 0x1D)), bytes = 4 * components; break;
    case GL_UNSIGNED_BYTE_3_3_2: selects(0x00AA00), code(5), bytes = 1; break;
    // The order of the channels in a packed pixel depends on the format, so GL_BGRA gets selects
    // of its own here and in the 2-10-10-10 case.
    case GL_UNSIGNED_SHORT_4_4_4_4: selects(format == GL_BGRA ? 0x00A600 : 0x053000), code(0xA), bytes = 2; break;
    case GL_UNSIGNED_SHORT_5_5_5_1: selects(0x053000), code(0xB), bytes = 2; break;
    case GL_UNSIGNED_INT_8_8_8_8: selects(0x053000), code(0xC), bytes = 4; break;
    case GL_UNSIGNED_INT_10_10_10_2: selects(0x053000), code(0xD), bytes = 4; break;
    case GL_UNSIGNED_SHORT_5_6_5_REV: selects(0x088A00), code(6), bytes = 2; break;
    case GL_UNSIGNED_SHORT_4_4_4_4_REV: selects(0x088600), code(0xA), bytes = 2; break;
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: selects(0x088600), code(0xB), bytes = 2; break;
    case GL_UNSIGNED_INT_8_8_8_8_REV: selects(0x088600), code(0xC), bytes = 4; break;
    case GL_UNSIGNED_INT_2_10_10_10_REV: selects(format == GL_BGRA ? 0x00A600 : 0x088600), code(0xD), bytes = 4; break;
    default: break;
  }
  words.format = word;
  const uint32_t pitchBytes = static_cast<uint32_t>(pitchPixels) * bytes;
  // Rows are rounded up to 16 bytes, and the field is in pixels less one: 101 pixels of 2 bytes
  // are 202, rounded to 208, so 103. A surface whose rows aren't such a multiple would be read
  // askew; G3SamplesAtPitch tells beforehand.
  words.pitch = (((pitchBytes + 15) & ~15u) / bytes - 1) & 0x3FFF;
  return words;
}

// The surface's address isn't among these words: whoever calls has to write kWord5 too, as
// G3EmitBlit and G3EmitSurfaceTextureUnit do.
uint32_t* WriteUnitWords(uint32_t* position, const TextureWords& words, uint32_t unit) {
  PacketWriter out(position);
  Reg(out, ForUnit(texture_slot::kWord0, unit), words.control);
  Reg(out, ForUnit(texture_slot::kWord2, unit), words.size);
  Reg(out, ForUnit(texture_slot::kWord3, unit), words.format);
  Reg(out, ForUnit(kTexturePitch, unit), words.pitch);
  // Nothing assigns `position` here, so the result depends on the writer moving the pointer it was
  // given.
  return position;
}

}  // namespace

// The block of pixels that lies together in memory, 32 bytes for pixels of 1, 2, 4 or 8 bytes. At
// 4 bytes it is 8 by 1 when linear and 4 by 2 when micro-tiled; macro tiling makes them 64 by 8
// and 32 by 16, both 2048 bytes.
TileShape G3SourceTile(uint32_t bytesPerPixel, uint32_t tiling) {
  // A size of 0 is taken as 1, to avoid a division by zero.
  TileShape tile{static_cast<int32_t>(32 / std::max(bytesPerPixel, 1u)), 1};
  if (tiling & kMicroTiled) {
    switch (bytesPerPixel) {
      case 1: tile = {8, 4}; break;
      case 2: tile = {8, 2}; break;
      case 4: tile = {4, 2}; break;
      default: tile = {2, 2}; break;
    }
  } else if ((tiling & kSquareMicro) && bytesPerPixel == 2) {
    tile = {4, 4};
  }
  if (tiling & kMacroTiled) tile = {tile.width * 8, tile.height * 8};
  return tile;
}

// Counts up to the highest set bit, gaps included: mask 5 gives 3, and 0 gives 0.
uint32_t G3OutputCount(uint32_t mask) { return static_cast<uint32_t>(std::bit_width(mask)); }

uint32_t G3ColorBufferFormat(uint32_t surfaceFormat) {
  // The size test has to come first, as it guards the table's index. 0xF is the answer for a code
  // that can't be drawn to.
  if (surfaceFormat >= kColorBufferFormat.size() || DestinationBits(surfaceFormat) == 0) return 0xF;
  const int8_t field = kColorBufferFormat[surfaceFormat];
  return field < 0 ? 0xFu : static_cast<uint32_t>(field);
}

uint32_t G3TextureOffsetWord(uint32_t address, uint32_t tiling) {
  // Only the lowest two bits are cleared, while the tiling flags use bits 2 to 4. The address
  // therefore has to be a multiple of 32, or its own bits would read as tiling.
  uint32_t word = address & ~3u;
  if (tiling & kMacroTiled) word |= 0x4;
  if (tiling & kMicroTiled) word |= 0x8;
  if ((tiling & kSquareMicro) && !(tiling & kMicroTiled)) word |= 0x10;
  return word;
}

uint32_t G3DepthPitchWord(int32_t pitchPixels, uint32_t tiling) {
  uint32_t word =
      static_cast<uint32_t>(pitchPixels) & ~(pitch_word::MicroTiled::kMask | pitch_word::SquareMicroTiled::kMask);
  // The two micro-tiling bits exclude each other in the word, and the square one is tested first,
  // as in G3ColorPitchWord. Unlike there, the pitch isn't rounded.
  if (tiling & kSquareMicro) {
    word |= pitch_word::SquareMicroTiled::kMask;
  } else if (tiling & kMicroTiled) {
    word |= pitch_word::MicroTiled::kMask;
  }
  return pitch_word::MacroTiled::With(word, (tiling & kMacroTiled) ? 1 : 0);
}

// Packs pitch, format and tiling. A micro-tiled pitch is rounded up to what the engine takes, so
// the word may hold a longer row than the surface has; G3WritesAtPitch tests for that.
uint32_t G3ColorPitchWord(const SurfaceDescription& surface) {
  using namespace pitch_word;
  constexpr uint32_t kPixelsMask = 0x3FFF;
  const uint32_t pixels = static_cast<uint32_t>(surface.pitchPixels);
  uint32_t word = MacroTiled::With(pixels, (surface.tiling & kMacroTiled) ? 1 : 0);
  word = Format::With(word, G3ColorBufferFormat(surface.format));
  const uint32_t bits = DestinationBits(surface.format) != 0 ? DestinationBits(surface.format) : 16;
  // Captures `word` by reference, so it replaces the pixels and keeps the format and macro bits
  // set so far.
  const auto withPixels = [&](uint32_t rounded) { return (word & ~kPixelsMask) | (rounded & kPixelsMask); };
  if (surface.tiling & kSquareMicro) {
    word = withPixels((pixels + 3) & ~3u);
    word = MicroTiled::With(word, 0);
    word = SquareMicroTiled::With(word, 1);
  } else if (surface.tiling & kMicroTiled) {
    // At 32 bits the multiple is 4, so 101 pixels become 104; at 128 bits it is 1 and nothing
    // changes.
    const uint32_t multiple = 128 / bits;  // Pixels of 16 bytes.
    word = withPixels((pixels + multiple - 1) / multiple * multiple);
    word = MicroTiled::With(word, 1);
    word = SquareMicroTiled::With(word, 0);
  } else {
    word = MicroTiled::With(word, 0);
    word = SquareMicroTiled::With(word, 0);
  }
  return word;
}

bool G3SamplesAtPitch(const SurfaceDescription& surface) {
  constexpr int32_t kSourcePitchUnit = 16;
  // The same 16 bytes that UnitWords rounds to: a row of 404 bytes would be sampled as 416, each
  // row drifting further off.
  return surface.pitchBytes % kSourcePitchUnit == 0;
}

bool G3WritesAtPitch(const SurfaceDescription& surface) {
  constexpr uint32_t kPixelsMask = 0x3FFF;
  // Only a micro-tiled pitch is ever rounded, so any other surface passes.
  return (G3ColorPitchWord(surface) & kPixelsMask) == (static_cast<uint32_t>(surface.pitchPixels) & kPixelsMask);
}

GLenum G3SampledFormat(GLenum format, uint32_t surfaceFormat) {
  if (format == 1) return GL_LUMINANCE_ALPHA;
  // GL_RED would leave green and blue at zero, whereas GL_LUMINANCE puts the value in all three
  // colours. An 8-bit index surface keeps GL_RED.
  if (format == GL_RED && surfaceFormat != kSurfaceIndex8) return GL_LUMINANCE;
  if (format == GL_ALPHA) return GL_LUMINANCE;
  return format;
}

// The faster of the two side-by-side modes resolves by its own rule.
constexpr uint32_t kFastResolveMode = 4;

BlitTarget G3DescribeBlitTarget(const Drawable& drawable, uint32_t boardWord) {
  return {
      .antialiased = drawable.supersample.Interleaved(),
      .samples = drawable.supersample.samples,
      .resolveMode = drawable.supersample.mode == kFastResolveMode,
      .windowWidth = drawable.width,
      .windowHeight = drawable.height,
      .boardWord = boardWord,
      .lookupAddress = drawable.overlayPalette.gpuAddress,
      .lookupWidth = static_cast<int32_t>(drawable.overlayPalette.size),
      .screenWidth = drawable.screenWidth,
  };
}

uint32_t* G3EmitBlitSourceTexture(uint32_t* position, int32_t width, int32_t height, int32_t pitchPixels,
                                  uint32_t flags, GLenum format, GLenum type, GLenum destinationFormat) {
  TextureWords words = UnitWords(width, height, pitchPixels, flags, format, type, 0);
  // Has to follow UnitWords, whose type step may replace the selects that are rearranged here.
  words.format = DestinationSwizzle(words.format, destinationFormat);
  return WriteUnitWords(position, words, 0);
}

uint32_t* G3EmitTextureUnitWords(uint32_t* position, int32_t width, int32_t height, int32_t pitchPixels, uint32_t flags,
                                 GLenum format, GLenum type, uint32_t unit) {
  return WriteUnitWords(position, UnitWords(width, height, pitchPixels, flags, format, type, unit), unit);
}

uint32_t* G3EmitSurfaceTextureUnit(uint32_t* position, const SurfaceDescription& surface, uint32_t flags,
                                   uint32_t unit) {
  position = G3EmitTextureUnitWords(position, surface.width, surface.height, surface.pitchPixels, flags,
                                    G3SampledFormat(surface.glFormat, surface.format), surface.glType, unit);
  PacketWriter out(position);
  Reg(out, ForUnit(texture_slot::kWord5, unit), G3TextureOffsetWord(surface.address, surface.tiling));
  return position;
}

uint32_t* G3EmitBlitQuad(uint32_t* position, uint32_t flags, const Rect& rect, const QuadCoordinates& c) {
  const bool second = flags & bf::kDestinationCoordinates;
  // Position and one or two coordinate pairs; it has to match the stream layout that
  // WriteCommonState chose from the same flag.
  const uint32_t vertexWords = second ? 6 : 4;
  PacketWriter out(position);
  // The count is the primitive word plus six vertices: 25 words with one coordinate set, 37 with
  // two.
  out.Put(DrawPacketHeader(1 + 6 * vertexWords), kTrianglesOfSix);
  const float left = static_cast<float>(rect.left), right = static_cast<float>(rect.right);
  const float top = static_cast<float>(rect.top), bottom = static_cast<float>(rect.bottom);
  struct Corner {
    bool right;
    bool bottom;
  };
  // Two triangles that share the diagonal: bottom left, top left, top right, then top right,
  // bottom right, bottom left.
  for (const Corner corner :
       {Corner{false, true}, {false, false}, {true, false}, {true, false}, {true, true}, {false, true}}) {
    out.Put(corner.right ? right : left, corner.bottom ? bottom : top, corner.right ? c.sRight : c.sLeft,
            corner.bottom ? c.tBottom : c.tTop);
    if (second) out.Put(corner.right ? c.uRight : c.uLeft, corner.bottom ? c.vBottom : c.vTop);
  }
  return position;
}

// Two fetches in a row: unit 0 brings the index from the source, and the second looks it up in the
// table on unit 1. The second needs the first's result, hence a second shader node and a start
// value of 1.
uint32_t* G3EmitPaletteLookupShader(const BlitTarget& target, uint32_t* position) {
  PacketWriter out(position);
  Reg(out, kRgbInstruction, 0x50A80);
  Reg(out, kRgbAddress, 0x1C000001);
  Reg(out, kAlphaInstruction, 0x40891);
  Reg(out, kAlphaAddress, 0x01000001);
  Reg(out, kShaderConfig, 9);
  Reg(out, kShaderCodeRange, 0x40000);
  Reg(out, kShaderNode3, 0x401000);
  Reg(out, kShaderNode2, 0);
  Reg(out, kShaderStart, 1);
  Reg(out, kTextureInstruction, 0x8000);
  Reg(out, kTextureInstruction + 1, 0x8840);
  Reg(out, ForUnit(texture_slot::kWord0, 1), 0x10000A90);
  Reg(out, ForUnit(texture_slot::kWord1, 1), 0);
  // Laid out as in UnitWords, without its top bit: a table of 256 entries gives 0x8FF, which is
  // 256 wide and 2 high.
  Reg(out, ForUnit(texture_slot::kWord2, 1), (static_cast<uint32_t>(target.lookupWidth - 1) & 0x7FF) | 0x800);
  Reg(out, ForUnit(texture_slot::kWord3, 1), 0xA60C);
  Reg(out, ForUnit(texture_slot::kWord5, 1), target.lookupAddress);
  Reg(out, kOutputFormat, 0x3901);
  // The same four raster words as in WriteInlineShader, repeated because G3EmitBlit skips that
  // function when this shader is used.
  Reg(out, vertex_format::kRasterInputs, 0x40084);
  Reg(out, kRasterInterpolation1, 0);
  Reg(out, kRasterInstruction, 0x20008);
  Reg(out, vertex_format::kInterpolatorRoutes, 0xD10040);
  return position;
}

uint32_t* G3EmitFillPointState(const BlitTarget& target, uint32_t* position, const SurfaceDescription& destination) {
  const BlitRequest request{.destination = destination};
  PacketWriter out(position);
  WriteCommonState(out, target, 0, RectLayout::kColor);
  // The sample block is written while the argument is evaluated, so it lands in the buffer before
  // the colour-control word.
  Reg(out, surface::kColorControl, WriteMultisampleBlock(out, target, destination));
  Reg(out, texture_slot::kUnitControl, 0);
  WriteDestination(out, request, 1);
  // No texture is on, as the colour comes with the vertices. Neither a pixel shader nor a vertex
  // is written here; the caller has to add both.
  Reg(out, texture_slot::kEnables, 0);
  return position;
}

uint32_t* G3EmitBlit(const BlitTarget& target, uint32_t* position, const BlitRequest& original) {
  // Works on a copy, because the corners are swapped and the rectangle is cut below.
  BlitRequest request = original;
  Rect& rect = request.destination.rect;
  Rect& source = request.source.rect;
  if (rect.left > rect.right) {
    std::swap(rect.left, rect.right);
    // The source is swapped along with the destination, so a mirrored copy stays mirrored: 50 to
    // 10 from 0 to 40 becomes 10 to 50 from 40 to 0.
    std::swap(source.left, source.right);
  }
  if (rect.top > rect.bottom) {
    std::swap(rect.top, rect.bottom);
    std::swap(source.top, source.bottom);
  }
  // Texture coordinates are fractions of the source.
  if (request.source.width <= 0 || request.source.height <= 0) return position;

  const uint32_t flags = request.flags;
  // An antialiased window is clipped to its size in pixels and not to the size of its surface.
  const bool useWindow = target.antialiased && request.destination.multisampled;
  const int32_t clipWidth = useWindow ? target.windowWidth : request.destination.width;
  const int32_t clipHeight = useWindow ? target.windowHeight : request.destination.height;
  if (!(flags & bf::kUnclipped) &&
      (rect.left > clipWidth || rect.right < 0 || rect.top > clipHeight || rect.bottom < 0)) {
    // Every early return comes before the first write, so a copy that can't show leaves the buffer
    // as it was.
    return position;
  }
  uint32_t outputs = 1;
  // Stencil and depth copies use one output whatever the draw-buffer mask says.
  if ((flags & bf::kAllDrawBuffers) && !(flags & (bf::kStencil | bf::kDepthDestination))) {
    outputs = G3OutputCount(request.drawBufferMask);
    // Drawing to no buffer draws nothing.
    if (outputs == 0) return position;
  }

  PacketWriter out(position);
  WriteCommonState(out, target, flags, LayoutOf(flags));
  const uint32_t colorControl = WriteMultisampleBlock(out, target, request.destination);
  Reg(out, surface::kColorControl, colorControl);
  Reg(out, texture_slot::kUnitControl, 0);
  // With kOwnPixelShader and no palette lookup nothing is written, and the shader that the caller
  // has set stays in force.
  if (!(flags & bf::kOwnPixelShader)) {
    WriteInlineShader(out, request, outputs);
  } else if (flags & bf::kPaletteLookup) {
    // The writer `out` goes on after this assignment, so it has to follow `position` itself and
    // not a copy of it.
    position = G3EmitPaletteLookupShader(target, position);
  }
  WriteDestination(out, request, outputs);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  Reg(out, texture_slot::kWord5, G3TextureOffsetWord(request.source.address, request.source.tiling));
  // The value 3 turns on units 0 and 1. The palette shader has set up unit 1; for
  // kDestinationCoordinates the caller has to do so, as only unit 0 is described here.
  Reg(out, texture_slot::kEnables, (flags & (bf::kDestinationCoordinates | bf::kPaletteLookup)) ? 3 : 1);
  position = G3EmitBlitSourceTexture(position, request.source.width, request.source.height, request.source.pitchPixels,
                                     flags, G3SampledFormat(request.source.glFormat, request.source.format),
                                     request.source.glType, SwizzledDestinationFormat(request.destination));
  // Also cuts `rect` to the clip size, so it has to run before the quad is written from it.
  const QuadCoordinates coordinates = Coordinates(request, rect, clipWidth, clipHeight);
  position = G3EmitBlitQuad(position, flags, rect, coordinates);
  // Pushes the result out of the caches, so that a later read of the destination finds it.
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  Reg(out, depth_cache::kControl, depth_cache::kFlush);
  return position;
}

uint32_t* G3EmitBlitSplit(const BlitTarget& target, uint32_t* position, const BlitRequest& request) {
  const SurfaceDescription& source = request.source;
  // Also keeps the division by the pitch below from meeting a zero.
  if (source.pitchPixels <= 0 || source.rect.Empty()) return position;
  const auto bytes = static_cast<uint32_t>(source.pitchBytes / source.pitchPixels);
  const TileShape tile = G3SourceTile(bytes, source.tiling);
  // One less than the bytes of a tile, used as a mask: a 4 by 2 tile of 4-byte pixels gives 31.
  // This works only where the tile's size is a power of two.
  const uint32_t alignment = static_cast<uint32_t>(tile.width * tile.height) * bytes - 1;
  // A section may begin up to tile.width - 1 pixels into a tile, and the texture grows by that
  // much. Leaving this room keeps width plus offset within kBlitMaxExtent; the rows work alike.
  const int32_t columns = kBlitMaxExtent + 1 - tile.width;
  const int32_t rows = kBlitMaxExtent + 1 - tile.height;

  for (int32_t dy = 0; dy < source.rect.Height(); dy += rows) {
    for (int32_t dx = 0; dx < source.rect.Width(); dx += columns) {
      const int32_t width = std::min(columns, source.rect.Width() - dx);
      const int32_t height = std::min(rows, source.rect.Height() - dy);
      const int32_t x = source.rect.left + dx;
      const int32_t y = source.rect.top + dy;
      BlitRequest section = request;
      // The request's own flags and mask are replaced, so a split copy is always plain, unclipped
      // and to one output.
      section.flags = bf::kUnclipped | bf::kSameRowOrder;
      section.drawBufferMask = 1;
      SurfaceDescription& texture = section.source;
      const uint32_t address = G3ComputeTiledAddress(source.address, bytes, static_cast<uint32_t>(source.pitchPixels),
                                                     source.tiling, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      int32_t offsetX = 0;
      int32_t offsetY = 0;
      // A texture has to start at a tile, so the address is rounded down and the rest becomes an
      // offset within the texture. With linear 4-byte pixels and an aligned surface, x = 10 lies
      // at byte 40: the base moves to 32 and offsetX is 2.
      if (address & alignment) {
        offsetX = x % tile.width;
        offsetY = y % tile.height;
      }
      texture.address = address & ~alignment;
      // The pitch stays that of the whole surface; only the extent shrinks to the section and its
      // offset.
      texture.width = width + offsetX;
      texture.height = height + offsetY;
      texture.rect = {offsetX, offsetY, offsetX + width, offsetY + height};
      // Only the left and top of the destination are used and each section keeps its source size,
      // so a split copy never scales.
      section.destination.rect =
          Rect{0, 0, width, height}.Moved(request.destination.rect.left + dx, request.destination.rect.top + dy);
      // Each section is a whole copy with its own state and flushes, so the words needed grow with
      // the number of sections.
      position = G3EmitBlit(target, position, section);
    }
  }
  return position;
}

}  // namespace zrv::gl::g3
