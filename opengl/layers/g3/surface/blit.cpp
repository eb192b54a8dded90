/*
 * Turns a copy between surfaces into command words. G3EmitBlit appends the engine state, a
 * pass-through vertex program, a pixel shader, the destination, the source texture and two
 * triangles, and returns the advanced write position. A PacketWriter built on a position moves
 * that same pointer, so writes through the writer and calls that take and return the position can
 * be mixed, as long as their order is kept. The request's flags choose the path, and several
 * helpers test the same flags on their own, so those tests must agree. G3EmitBlitSplit cuts a
 * large source into sections and draws them with G3EmitBlit; the functions that build single
 * register words keep no state and can be called alone.
 */
#include "opengl/layers/g3/surface/blit.h"

#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g3/pixel/rectangle_words.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/surface/multisample.h"
#include "opengl/layers/g3/surface/resolve.h"
#include "opengl/layers/g3/surface/tiled_address.h"

namespace zrv::gl::g3 {
namespace {

using namespace rectangle;
using namespace source_texture;
namespace bf = blit_flags;

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

// Internal type codes beside the GL types: the layouts of the engine's own colour buffers.
constexpr GLenum kType565 = 0;
constexpr GLenum kType1555 = 2;
constexpr GLenum kType4444 = 3;
constexpr GLenum kTypeHalf = 5;

// What a destination's surface format code gives: the colour-buffer format field (-1 where it has none), the bits of a
// pixel for the micro-tiled pitch (0 for the codes that have no colour buffer), and the output format's low bits for
// the plain output orders.
struct DestinationFormat {
  int8_t colorBuffer;
  uint8_t bits;
  uint8_t output;
};
constexpr DestinationFormat kNoDestination{-1, 0, 1};
constexpr std::array<DestinationFormat, 29> kDestinationFormats{{
    kNoDestination, kNoDestination, kNoDestination, {3, 16, 0},  {4, 16, 0},   {5, 0, 1},    {6, 32, 1},   {9, 0, 1},
    {9, 8, 1},      {9, 8, 1},      kNoDestination, {11, 0, 1},  {12, 0, 1},   {-1, 0, 1},   {6, 0, 1},    {15, 16, 0},
    {13, 16, 3},    {10, 64, 5},    {6, 32, 4},     {13, 16, 1}, {13, 16, 16}, {10, 64, 18}, {7, 128, 21}, {6, 32, 17},
    {10, 64, 20},   {6, 32, 19},    {5, 32, 13},    {6, 32, 11}, {6, 32, 12},
}};

// A 16-bit depth buffer written as a colour buffer takes this colour-buffer format.
constexpr uint32_t kShortDepthColorBuffer = 13;

// The table is indexed by the surface format code itself, so a new row must go at its code's
// position. Codes of 29 and above fall back to kNoDestination, which gives 0 bits and output 1, so
// no caller has to check the range first.
DestinationFormat DestinationFormatOf(uint32_t code) {
  return code < kDestinationFormats.size() ? kDestinationFormats[code] : kNoDestination;
}
uint32_t DestinationBits(uint32_t code) { return DestinationFormatOf(code).bits; }
uint32_t OutputFormatCode(uint32_t code) { return DestinationFormatOf(code).output; }

// True when the copy writes the depth buffer as such. With kShortDepth set, a depth destination is
// written as a colour buffer instead. WriteCommonState, WriteInlineShader and WriteDestination all
// branch on this test: if they disagreed, the shader would put its result where no buffer is bound
// for it.
bool DepthPath(uint32_t flags) { return (flags & bf::kDepthDestination) && !(flags & bf::kShortDepth); }

uint32_t OutputFormatWord(const BlitRequest& request) {
  const uint32_t flags = request.flags;
  const SurfaceDescription& destination = request.destination;
  uint32_t word;
  // A 16-bit depth destination filled from a source that is not depth. When the source is depth
  // too, this test fails and the word comes from the branches below.
  const bool shortDepthColour =
      (flags & bf::kDepthDestination) && (flags & bf::kShortDepth) && !(flags & bf::kDepthSource);
  // The first branch that matches wins, so the two base flags override whatever the destination's
  // GL format and type would give.
  if (shortDepthColour || (flags & bf::kOutputBase4100)) {
    word = output_format::kDepthAsColor;
  } else if (flags & bf::kOutputBase4E00) {
    word = output_format::kPairsExchanged;
  } else {
    const GLenum format = destination.glFormat;
    const GLenum type = destination.glType;
    // Half floats and the GL types, which lie above the internal codes, but for the 10-bit packings.
    const bool wide = (format == GL_RGBA || format == GL_RGB) && type >= kTypeHalf &&
                      type != GL_UNSIGNED_INT_10_10_10_2 && type != GL_UNSIGNED_INT_2_10_10_10_REV;
    // For example, surface format code 6 with GL_RGBA and GL_UNSIGNED_BYTE counts as wide, since
    // GL_UNSIGNED_BYTE is far above 5, and gives kWide with low bits 1. The same code with GL_BGRA
    // gives kAsItStands with the same low bits.
    word = (wide ? output_format::kWide : output_format::kAsItStands) | OutputFormatCode(destination.format);
  }
  // Applied last, so that it adds to the word of whichever branch was taken.
  if (flags & bf::kOutputBit16) word = output_format::HighBits::With(word, 1);
  return word;
}

// The samples block of the destination; answers the colour-control word that goes with it. A description knows no
// sample buffer beside the surface, so a copy never resolves on write.
uint32_t WriteMultisampleBlock(PacketWriter& out, const BlitTarget& target, const SurfaceDescription& surface) {
  const SampleBufferRecord samples{.address = surface.address,
                                   .pitchPixels = surface.pitchPixels,
                                   .pitchBytes = surface.pitchBytes,
                                   .rect = surface.rect};
  uint32_t colourControl = 0;
  // G3BuildMultisampleState writes straight into the stream at this address and returns the end of
  // what it wrote. The writer knows nothing of those words until Skip moves it past them; without
  // the skip, the next write would land on top of the block.
  uint32_t* const at = out.Position();
  out.Skip(static_cast<size_t>(
      G3BuildMultisampleState(target, at, surface.multisampled ? &samples : nullptr, colourControl) - at));
  return colourControl;
}

// The rectangles' vertex program: output k is input `kRectangleInputs[k]` times one, so the position and what inputs 6
// and 7 bring (the coordinates, or the fill's colour) pass through unchanged.
constexpr std::array<uint32_t, 3> kRectangleInputs{kPositionInput, kFirstSetInput, kSecondSetInput};

// Each instruction takes four words: the operation with its output number, the whole input, and
// two operands made of ones. The three inputs give twelve words. The same program serves all the
// layouts of WriteCommonState, whose output masks decide which of the three results count.
void WriteRectangleProgram(PacketWriter& out) {
  using namespace vertex_program;
  constexpr auto kCount = static_cast<uint32_t>(kRectangleInputs.size());
  std::array<uint32_t, 4 * kCount> code{};
  for (uint32_t k = 0; k < kCount; ++k) {
    const uint32_t input = kRectangleInputs[k];
    code[4 * k] = PassThroughOperation(k);
    code[4 * k + 1] = WholeInput(input);
    code[4 * k + 2] = code[4 * k + 3] = OnesOfInput(input);
  }
  // The index goes first because the data port fills program memory from where the index stands.
  // The upload starts at zero and so overwrites the beginning of whatever program a draw left
  // there; a later draw must load its own again.
  out.Write(kReg08A1, uint32_t{0});
  out.Write(vertex_constants::kIndex, uint32_t{0});
  out.WritePort(vertex_constants::kData, code);
  // The position is final after the first instruction; no constants; the last instruction reads the last input.
  out.Write(kControl, LastInstruction::Encode(kCount - 1), uint32_t{0}, LowField::Encode(kCount - 1));
}

}  // namespace

// Gives the rectangles' vertex program alone, for code that builds its own rectangle state. It
// returns the position after the program's last word.
uint32_t* G3EmitRectangleProgram(uint32_t* position) {
  PacketWriter out(position);
  WriteRectangleProgram(out);
  return out.Position();
}

namespace {

// What a rectangle's vertices bring besides their position.
enum class RectLayout { kOneSet, kTwoSets, kColor };

// G3EmitBlitQuad tests the same flag to decide between four and six words a vertex. The two must
// agree, or the engine would read the vertices at the wrong stride.
RectLayout LayoutOf(uint32_t flags) {
  return (flags & bf::kDestinationCoordinates) ? RectLayout::kTwoSets : RectLayout::kOneSet;
}

// The streams of a rectangle: its position goes to input 0, and its coordinates, or the fill's colour, to inputs 6
// and 7, which the rectangles' vertex program passes on.
constexpr uint32_t kTwoFloatsFromInput0 = Stream(kTwoFloats, kPositionInput);
constexpr uint32_t kTwoFloatsToInput6 = Stream(kTwoFloats, kFirstSetInput);
// The third argument marks the last stream of a layout. Of the streams combined in
// WriteCommonState, the one that ends the layout carries the mark, so a stream added after it
// needs the mark moved to it.
constexpr uint32_t kTwoFloatsLastToInput7 = Stream(kTwoFloats, kSecondSetInput, true);
constexpr uint32_t kFourFloatsFromInput0 = Stream(streams::kFourFloats, kPositionInput);
constexpr uint32_t kFourFloatsLastToInput6 = Stream(streams::kFourFloats, kFirstSetInput, true);

// The vertex engine's outputs: the position, then the first unit's four coordinates (and the second's), or the primary
// colour.
constexpr uint32_t kOutputPosition = vertex_outputs::Position::kMask;
constexpr uint32_t kOutputPositionAndColor = kOutputPosition | vertex_outputs::Color::kMask;
constexpr uint32_t kOneUnitOfFour = vertex_outputs::Coordinates(0, 4);
constexpr uint32_t kTwoUnitsOfFour = kOneUnitOfFour | vertex_outputs::Coordinates(1, 4);

// The rectangle's common engine state, before the destination and the source.
void WriteCommonState(PacketWriter& out, const BlitTarget& target, uint32_t flags, RectLayout layout) {
  Reg(out, texture_slot::kUnitControl, 0);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  Reg(out, depth_cache::kControl, depth_cache::kFlush);
  Reg(out, vertex_route::kRegister, 0);
  Reg(out, kEngineSync, kSyncBeforeRectangle);
  Reg(out, board_config::kRegister, target.boardWord);
  Reg(out, vertex_format::kReg0850, kValue0850);
  Reg(out, clip_control::kRegister, clip_control::kInternal);
  Reg(out, vertex_format::kRouting, 0);
  Reg(out, cull::kRegister, 0);
  Reg(out, fog::kControl, 0);
  Reg(out, alpha_test::kRegister, 0);
  Reg(out, blend::kColor, blend::kColorInternal);
  Reg(out, blend::kLogicOp, 0);
  // The stream layout value is the number of floats in a vertex: position and one coordinate pair
  // make 4, a second pair makes 6, and a four-float position with a four-float colour makes 8. The
  // output masks, the streams and this number have to change together.
  switch (layout) {
    case RectLayout::kOneSet:
      Reg(out, vertex_format::kOutputA, kOutputPosition);
      Reg(out, vertex_format::kOutputB, kOneUnitOfFour);
      Reg(out, vertex_format::kStreamLayout, 4);
      Reg(out, streams::kControl, kOneSetStreams);
      Reg(out, streams::kSwizzle, kTwoLanesEach);
      break;
    case RectLayout::kTwoSets:
      Reg(out, vertex_format::kOutputA, kOutputPosition);
      Reg(out, vertex_format::kOutputB, kTwoUnitsOfFour);
      Reg(out, vertex_format::kStreamLayout, 6);
      Reg(out, streams::kControl, Halves(kTwoFloatsFromInput0, kTwoFloatsToInput6));
      Reg(out, streams::kSwizzle, kTwoLanesEach);
      Reg(out, kVertexFormat1, kTwoFloatsLastToInput7);
      Reg(out, kVertexSwizzle1, kTwoLanesEach);
      break;
    case RectLayout::kColor:
      Reg(out, vertex_format::kOutputA, kOutputPositionAndColor);
      Reg(out, vertex_format::kOutputB, 0);
      Reg(out, vertex_format::kStreamLayout, 8);
      Reg(out, streams::kControl, Halves(kFourFloatsFromInput0, kFourFloatsLastToInput6));
      Reg(out, streams::kSwizzle, Halves(streams::kSwizzleXyzw, streams::kSwizzleXyzw));
      break;
  }
  const bool depth = DepthPath(flags);
  // The early depth test runs before the pixel shader. When the shader itself gives the depth,
  // that test would use a value that is not yet known, so it is turned off and the shader's depth
  // is turned on in its place.
  Reg(out, early_depth::kRegister, early_depth::Enable::Encode(!depth));
  Reg(out, depth_extra::kRegister, depth_extra::ShaderDepth::Encode(depth));
  // Opens the scissor to its full range, from zero to the largest corner the field holds. Cutting
  // the rectangle to the target is left to Coordinates, which moves the texture coordinates along
  // with the edges.
  Reg(out, scissor::kFirst, 0);
  Reg(out, scissor::kLast, scissor::Corner::kMask);
  if (flags & bf::kNoClipRects) Reg(out, clip_rects::kMask, kClipNone);
  Reg(out, polygon_mode::kRegister, 0);
  // What the engine ran last may be a draw's program: every rectangle brings its own.
  WriteRectangleProgram(out);
}

// The shader samples unit 0 once and then runs one pass-through instruction for each output, so a
// copy to three draw buffers has three of them, all reading the same texel. `outputs` must be at
// least 1, because the code sizes are stored less one; G3EmitBlit returns before this when the
// count is zero.
void WriteInlineShader(PacketWriter& out, const BlitRequest& request, uint32_t outputs) {
  const bool depth = DepthPath(request.flags);
  // On the depth path the colour half of the instruction writes nowhere, and the value travels in
  // alpha, which goes to the output and to depth.
  const uint32_t rgbAddress = depth ? 0 : kRgbToOutput;
  const uint32_t alphaAddress = depth ? kAlphaToOutputAndDepth : kAlphaToOutput;
  for (uint32_t i = 0; i < outputs; ++i) {
    Reg(out, kRgbInstruction + i, kRgbPass);
    Reg(out, kRgbAddress + i, rgbAddress | OutputIndex::Encode(i));
    Reg(out, kAlphaInstruction + i, kAlphaPass);
    Reg(out, kAlphaAddress + i, alphaAddress | AlphaOutputIndex::Encode(i));
  }
  Reg(out, kTextureInstruction, SampleUnit(0));
  Reg(out, kShaderStart, 0);
  const uint32_t format = OutputFormatWord(request);
  std::array<uint32_t, kColorOutputs> formats{};
  // Outputs past the count still get a format word, in its unwritten form, so that the whole
  // register group is replaced and nothing of a former draw's formats stays.
  for (uint32_t i = 0; i < kColorOutputs; ++i) formats[i] = i < outputs ? format : output_format::Unwritten(format);
  out.Write(kOutputFormat, formats);
  Reg(out, kOutputControl, 0);
  Reg(out, kShaderConfig, kOneSamplingNode);
  Reg(out, kShaderCodeRange, pixel_code_offset::AluTotalMinus1::Encode(outputs - 1));
  Reg(out, kShaderNode3, (depth ? kDepthNode : kColorNode) | pixel_node_address::AluSizeMinus1::Encode(outputs - 1));
  Reg(out, vertex_format::kRasterInputs, kOneSetRasterCount);
  Reg(out, kRasterInterpolation1, 0);
  Reg(out, kRasterInstruction, kOneSetRasterInstruction);
  Reg(out, vertex_format::kInterpolatorRoutes, kOneSetInterpolator);
  // Overrides the zero written above. It has to stay after it, or the depth output would be
  // switched off again.
  if (depth) Reg(out, kOutputControl, kDepthOutputControl);
}

void WriteDestination(PacketWriter& out, const BlitRequest& request, uint32_t outputs) {
  const SurfaceDescription& destination = request.destination;
  // The depth path leaves the colour buffer registers untouched: its shader directs the result to
  // depth, and the address and pitch go to the depth buffer's own registers.
  if (DepthPath(request.flags)) {
    Reg(out, depth_cache::kAddress, destination.address);
    Reg(out, surface::kDepthWord, G3DepthPitchWord(destination.pitchPixels, destination.tiling));
    return;
  }
  uint32_t pitch = G3ColorPitchWord(destination);
  // A 16-bit depth surface is described with the 5-6-5 format, whose own colour-buffer field would
  // make the engine split the value into three channels. The field is replaced, while the pitch
  // and the tiling bits stay.
  if (destination.format == kSurfaceRgb565 && (request.flags & bf::kDepthDestination)) {
    pitch = pitch_word::Format::With(pitch, kShortDepthColorBuffer);
  }
  // Pixels still in the colour cache belong to the buffer bound until now, so they are flushed
  // before the addresses change.
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  // Outputs that are in use all get the same destination address. The others are cleared to zero
  // so that a buffer bound by an earlier draw is not left attached.
  for (uint32_t n = 0; n < kColorOutputs; ++n) {
    const bool active = n < outputs;
    Reg(out, surface::kColorAddress + n, active ? destination.address : 0);
    Reg(out, surface::kColorWord + n, active ? pitch : 0);
  }
}

// The corners' texture coordinates, and the destination cut to the clip size with them.
QuadCoordinates Coordinates(const BlitRequest& request, Rect& rect, int32_t clipWidth, int32_t clipHeight) {
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  const float width = static_cast<float>(source.width);
  const float height = static_cast<float>(source.height);
  QuadCoordinates c;
  c.sLeft = static_cast<float>(source.rect.left) / width;
  c.sRight = static_cast<float>(source.rect.right) / width;
  if (request.flags & bf::kSameRowOrder) {
    c.tTop = static_cast<float>(source.rect.top) / height;
    c.tBottom = static_cast<float>(source.rect.bottom) / height;
  } else {
    // The texture's rows run the other way, so the top edge takes its coordinate from the source's
    // bottom. With a height of 100 and source rows 10 to 30, tTop is 0.7 and tBottom is 0.9.
    c.tTop = 1.0f - static_cast<float>(source.rect.bottom) / height;
    c.tBottom = 1.0f - static_cast<float>(source.rect.top) / height;
  }
  if (!(request.flags & bf::kUnclipped)) {
    // The steps are taken from the uncut rectangle, before any edge moves, so that cutting one
    // side does not change the scale used for the other. A rectangle without width or height gets
    // a step of zero instead of a division by zero.
    const float dsdx = rect.Width() != 0 ? (c.sRight - c.sLeft) / static_cast<float>(rect.Width()) : 0.0f;
    const float dtdy = rect.Height() != 0 ? (c.tBottom - c.tTop) / static_cast<float>(rect.Height()) : 0.0f;
    if (rect.left < 0) {
      // For a destination from -10 to 90 that shows the whole source, dsdx is 0.01 and sLeft
      // becomes 0.1: the ten columns cut off are the ones skipped in the source, and the image is
      // not squeezed into what is left.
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
  // These coordinates address the destination itself as a second texture. They are computed after
  // the cut, from the final edges, so that they match the pixels really drawn.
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
  return components == 1 ? one : components == 2 ? two : four;
}

// How a GL format is sampled: the channel selects for the format word, and the number of
// components that the texel code and the texel's size are derived from.
struct Swizzle {
  uint32_t bits;
  uint32_t components;
};

// GL_RGB and GL_BGR count as four components, so with a byte type they are read as four-byte
// texels. The depth formats are listed as plain byte groups, for copies that treat depth values as
// colour. A format that is not listed, such as GL_STENCIL_INDEX, counts as one component with no
// selects.
Swizzle FormatSwizzle(GLenum format) {
  switch (format) {
    case GL_COLOR_INDEX:
    case GL_RED: return {kRedOnly, 1};
    case GL_GREEN: return {kGreenOnly, 1};
    case GL_BLUE: return {kBlueOnly, 1};
    case GL_ALPHA: return {kAlphaOnly, 1};
    case GL_RGB: return {kRgb, 4};
    case GL_RGBA: return {kRgba, 4};
    case GL_LUMINANCE: return {kLuminance, 1};
    case GL_LUMINANCE_ALPHA: return {kLuminanceAlpha, 2};
    case GL_ABGR_EXT: return {kAbgr, 4};
    case GL_BGR: return {kBgr, 4};
    case GL_BGRA: return {kBgra, 4};
    case GL_DEPTH_COMPONENT16: return {kLuminanceAlpha, 2};
    case GL_DEPTH_COMPONENT32: return {kBgra, 4};
    default: return {0, 1};
  }
}

// The format word's select of a channel.
constexpr uint32_t kSelectMax = (1u << kSelectBits) - 1;
constexpr uint32_t SelectShift(Channel channel) { return level_format::Sources::kShift + kSelectBits * channel; }
uint32_t Select(uint32_t word, Channel channel) { return (word >> SelectShift(channel)) & kSelectMax; }
// `select` is not masked here. A value above kSelectMax would spill into the neighbouring
// channel's field.
uint32_t WithSelect(uint32_t word, Channel channel, uint32_t select) {
  const uint32_t shift = SelectShift(channel);
  return (word & ~(kSelectMax << shift)) | select << shift;
}

// The selects of a packed type, whose first component lies in its highest bits, from those of the same components in
// memory order: the engine numbers a texel's components from its lowest bits.
uint32_t HighestFirst(uint32_t word, uint32_t components) {
  for (Channel c : {kAlphaChannel, kRedChannel, kGreenChannel, kBlueChannel}) {
    const uint32_t select = Select(word, c);
    // With four components select 0 becomes 3 and 1 becomes 2; with three, 0 becomes 2 and 1
    // stays. Selects at or above the count do not name a component of the packed texel and are
    // left alone.
    if (select < components) word = WithSelect(word, c, components - 1 - select);
  }
  return word;
}

// Adapts the selects to a destination that holds its channels elsewhere than the output puts them.
// For a single-channel destination all four channels take that channel's select, so the value
// arrives whichever output channel the buffer stores. For GL_RGB red and blue trade places. Other
// formats, including the 0 from SwizzledDestinationFormat, leave the word unchanged.
uint32_t DestinationSwizzle(uint32_t word, GLenum destinationFormat) {
  Channel channel;
  switch (destinationFormat) {
    case GL_ALPHA: channel = kAlphaChannel; break;
    case GL_RED: channel = kRedChannel; break;
    case GL_GREEN: channel = kGreenChannel; break;
    case GL_BLUE: channel = kBlueChannel; break;
    case GL_RGB: {
      const uint32_t red = Select(word, kRedChannel);
      return WithSelect(WithSelect(word, kRedChannel, Select(word, kBlueChannel)), kBlueChannel, red);
    }
    default: return word;
  }
  const uint32_t select = Select(word, channel);
  for (Channel c : {kAlphaChannel, kRedChannel, kGreenChannel, kBlueChannel}) word = WithSelect(word, c, select);
  return word;
}

// The red and blue exchange of an RGB destination is for bytes in that order; a packed 5-6-5 destination holds red
// in its high bits, as the engine's own colour buffers do, and takes the texel as it is.
GLenum SwizzledDestinationFormat(const SurfaceDescription& destination) {
  if (destination.glFormat == GL_RGB && destination.glType == GL_UNSIGNED_SHORT_5_6_5) return 0;
  return destination.glFormat;
}

// One texture unit's register words, without the address, which goes out separately through
// kWord5. Keeping them in a struct lets G3EmitBlitSourceTexture change the format word before
// WriteUnitWords sends it.
struct TextureWords {
  uint32_t control;
  uint32_t size;
  uint32_t format;
  uint32_t pitch;
};

// The format word before the type's texel code: the cache blocks, the signs, and the depth or colour components,
// whose number it also gives.
uint32_t BaseFormatWord(uint32_t flags, GLenum format, uint32_t unit, uint32_t& components) {
  // When the destination is sampled as well, two units are active and take different cache blocks:
  // unit 0 gets 2 and unit 1 gets 3.
  uint32_t word = (flags & bf::kDestinationCoordinates) ? texture_slot::CacheBlocks::Encode(unit + 2) : 0;
  if (flags & bf::kSourceFormatBits) word += kSigned;
  const bool depth = flags & bf::kDepthSource;
  const bool shortDepth = flags & (bf::kShortDepth | bf::kOutputBase4100);
  components = 1;
  // Depth keeps one component and picks its texel code here, so ApplyType leaves that code alone
  // for the unsigned integer types. The unqualified kShortDepth is a part of the format word,
  // while bf::kShortDepth is the request's flag.
  if (depth) {
    if (shortDepth) {
      word |= format == GL_DEPTH_COMPONENT16 ? kShortDepth | kTexel8x2 : kDepthHighBytesOnly | kTexel8888;
    } else if (flags & bf::kDepthDestination) {
      word |= kTexelDepth;
    } else {
      word |= format == GL_DEPTH_COMPONENT16 ? kShortDepth | kTexel8x2 : kDepthHighBytes | kTexel8888;
    }
  } else {
    const Swizzle swizzle = FormatSwizzle(format);
    word |= swizzle.bits;
    components = swizzle.components;
  }
  return word;
}

// The type's texel code and the order of its components in `word`; returns the bytes of a texel.
uint32_t ApplyType(uint32_t& word, uint32_t flags, GLenum format, GLenum type, uint32_t components) {
  const bool depth = flags & bf::kDepthSource;
  const bool shortDepth = flags & (bf::kShortDepth | bf::kOutputBase4100);
  const auto code = [&](uint32_t value) { word = level_format::Format::With(word, value); };
  const auto selects = [&](uint32_t value) { word = (word & ~level_format::Sources::kMask) | value; };
  const auto byCount = [&](Texel one, Texel two, Texel four) { code(ByCount(components, one, two, four)); };
  const bool stencil = format == GL_STENCIL_INDEX;
  // The reversed types hold the first component in their lowest bits, as bytes hold it in the first; the others in
  // their highest.
  const uint32_t inOrder = FormatSwizzle(format).bits;
  // For a type such as GL_UNSIGNED_INT_8_8_8_8 the first component sits in the highest bits, so
  // the format's selects are mirrored over four components. The 5-6-5 and 3-3-2 types have three,
  // and are mirrored over three.
  const uint32_t packed = HighestFirst(inOrder, 4);
  const uint32_t packedThree = HighestFirst(inOrder, 3);
  uint32_t bytes = components;
  switch (type) {
    case kType565: selects(kBgr), code(kTexel565), bytes = 2; break;
    case GL_UNSIGNED_SHORT_5_6_5: selects(packedThree), code(kTexel565), bytes = 2; break;
    case kType1555: selects(kBgra), code(kTexel1555), bytes = 2; break;
    case kType4444: selects(kBgra), code(kTexel4444), bytes = 2; break;
    case kTypeHalf: byCount(kTexelHalf, kTexelHalf2, kTexelHalf4), bytes = 2 * components; break;
    case GL_BYTE:
      if (!stencil) word += kSigned;
      byCount(kTexel8, kTexel8x2, kTexel8888), bytes = components;
      break;
    case GL_UNSIGNED_BYTE:
      if (depth) {
        // A depth texel always counts one component, so its size cannot follow from the count and
        // is given by the flags.
        bytes = shortDepth ? 2 : 4;
      } else {
        byCount(kTexel8, kTexel8x2, kTexel8888), bytes = components;
      }
      break;
    case GL_SHORT:
      if (!stencil) word += kSigned;
      byCount(kTexel16, kTexel16x2, kTexel16x4), bytes = 2 * components;
      break;
    case GL_UNSIGNED_SHORT:
      if (!depth) byCount(kTexel16, kTexel16x2, kTexel16x4);
      bytes = 2 * components;
      break;
    case GL_UNSIGNED_INT:
      if (!depth) code(kTexel8888);
      bytes = 4 * components;
      break;
    case GL_FLOAT: byCount(kTexelFloat, kTexelFloat2, kTexelFloat4), bytes = 4 * components; break;
    case GL_UNSIGNED_BYTE_3_3_2: selects(packedThree), code(kTexel332), bytes = 1; break;
    case GL_UNSIGNED_SHORT_4_4_4_4: selects(packed), code(kTexel4444), bytes = 2; break;
    case GL_UNSIGNED_SHORT_5_5_5_1: selects(packed), code(kTexel1555), bytes = 2; break;
    case GL_UNSIGNED_INT_8_8_8_8: selects(packed), code(kTexel8888), bytes = 4; break;
    case GL_UNSIGNED_INT_10_10_10_2: selects(packed), code(kTexel2101010), bytes = 4; break;
    case GL_UNSIGNED_SHORT_5_6_5_REV: selects(inOrder), code(kTexel565), bytes = 2; break;
    case GL_UNSIGNED_SHORT_4_4_4_4_REV: selects(inOrder), code(kTexel4444), bytes = 2; break;
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: selects(inOrder), code(kTexel1555), bytes = 2; break;
    case GL_UNSIGNED_INT_8_8_8_8_REV: selects(inOrder), code(kTexel8888), bytes = 4; break;
    case GL_UNSIGNED_INT_2_10_10_10_REV: selects(inOrder), code(kTexel2101010), bytes = 4; break;
    default: break;
  }
  return bytes;
}

// Width and height must be at least 1, since the size fields hold them less one. The address is
// not needed here, and nothing is written: the caller gets the words and sends them.
TextureWords UnitWords(int32_t width, int32_t height, int32_t pitchPixels, uint32_t flags, GLenum format, GLenum type,
                       uint32_t unit) {
  TextureWords words{};
  words.control = ((flags & bf::kBilinear) ? source_texture::kBilinear : kNearest) | texture_slot::Unit::Encode(unit);
  words.size = level_size::HeightLess1::Encode(static_cast<uint32_t>(height - 1)) |
               level_size::WidthLess1::Encode(static_cast<uint32_t>(width - 1)) | Bit31::kMask;
  uint32_t components = 1;
  uint32_t word = BaseFormatWord(flags, format, unit, components);
  const uint32_t bytes = ApplyType(word, flags, format, type, components);
  words.format = word;
  // The engine steps a texture's rows by 16 bytes.
  constexpr uint32_t kRowAlignment = 16;
  const uint32_t pitchBytes = static_cast<uint32_t>(pitchPixels) * bytes;
  // The pitch field holds texels less one, after rounding the row up to 16 bytes. At 4 bytes a
  // texel, 100 texels are 400 bytes and stay, giving 99; 101 texels are 404 bytes, round to 416
  // and give 103. Rounding does not move the rows in memory, so a surface must pass
  // G3SamplesAtPitch for its rows to be found where they are.
  words.pitch = Pitch::Encode((pitchBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment / bytes - 1);
  return words;
}

uint32_t* WriteUnitWords(uint32_t* position, const TextureWords& words, uint32_t unit) {
  PacketWriter out(position);
  Reg(out, ForUnit(texture_slot::kWord0, unit), words.control);
  Reg(out, ForUnit(texture_slot::kWord2, unit), words.size);
  Reg(out, ForUnit(texture_slot::kWord3, unit), words.format);
  Reg(out, ForUnit(kTexturePitch, unit), words.pitch);
  return position;
}

// A destination given right to left or bottom to top is drawn the usual way round, its source turned with it.
void OrderCorners(BlitRequest& request) {
  Rect& rect = request.destination.rect;
  Rect& source = request.source.rect;
  if (rect.left > rect.right) {
    std::swap(rect.left, rect.right);
    std::swap(source.left, source.right);
  }
  if (rect.top > rect.bottom) {
    std::swap(rect.top, rect.bottom);
    std::swap(source.top, source.bottom);
  }
}

}  // namespace

// The shape, in pixels, of the smallest block whose start can serve as a texture address. For 1, 2
// and 4 byte pixels each shape holds 32 bytes: 4 bytes give 8 by 1 when linear and 4 by 2 when
// micro-tiled. Macro tiling multiplies both sides by 8, which makes it 2048 bytes. A size of zero
// is treated as one byte.
TileShape G3SourceTile(uint32_t bytesPerPixel, uint32_t tiling) {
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

// The highest buffer set in the mask decides, since outputs are numbered from zero without gaps: a
// mask of 0b101 needs 3 outputs, and an empty mask gives 0.
uint32_t G3OutputCount(uint32_t mask) { return static_cast<uint32_t>(std::bit_width(mask)); }

uint32_t G3ColorBufferFormat(uint32_t surfaceFormat) {
  const DestinationFormat row = DestinationFormatOf(surfaceFormat);
  // A row can carry a format field and still have 0 bits, as code 5 does, and then it is no colour
  // buffer. Both cases answer the field's largest value.
  return row.bits == 0 || row.colorBuffer < 0 ? pitch_word::Format::kMax : static_cast<uint32_t>(row.colorBuffer);
}

// The address bits below the macro bit are cleared to make room for the tiling flags, so the
// address has to be aligned beyond them. With both micro bits set, plain micro tiling wins here,
// as in G3SourceTile, whereas the two pitch words let square micro tiling win.
uint32_t G3TextureOffsetWord(uint32_t address, uint32_t tiling) {
  uint32_t word = address & ~(level_offset::Macro::kMask - 1);
  if (tiling & kMacroTiled) word |= level_offset::Macro::kMask;
  if (tiling & kMicroTiled) word |= level_offset::Tiling::Encode(LevelTiling::kMicro);
  if ((tiling & kSquareMicro) && !(tiling & kMicroTiled)) word |= level_offset::Tiling::Encode(LevelTiling::kSquare);
  return word;
}

// Takes the pitch as it is given, without rounding it to the tiling as G3ColorPitchWord does. The
// tiling bits are cleared first, so that they reflect `tiling` alone.
uint32_t G3DepthPitchWord(int32_t pitchPixels, uint32_t tiling) {
  uint32_t word =
      static_cast<uint32_t>(pitchPixels) & ~(pitch_word::MicroTiled::kMask | pitch_word::SquareMicroTiled::kMask);
  if (tiling & kSquareMicro) {
    word |= pitch_word::SquareMicroTiled::kMask;
  } else if (tiling & kMicroTiled) {
    word |= pitch_word::MicroTiled::kMask;
  }
  return pitch_word::MacroTiled::With(word, (tiling & kMacroTiled) ? 1 : 0);
}

// Starts from the pixel pitch and lays the format and tiling fields over it. Tiled surfaces have
// the pitch rounded up, to 4 pixels for square micro tiles and to 16 bytes' worth for micro tiles;
// a linear pitch stays. The word can therefore differ from the surface's real pitch, which
// G3WritesAtPitch detects.
uint32_t G3ColorPitchWord(const SurfaceDescription& surface) {
  using namespace pitch_word;
  const uint32_t pixels = static_cast<uint32_t>(surface.pitchPixels);
  uint32_t word = MacroTiled::With(pixels, (surface.tiling & kMacroTiled) ? 1 : 0);
  word = pitch_word::Format::With(word, G3ColorBufferFormat(surface.format));
  // A format without a pixel size is taken as 16 bits, which also keeps the division below from
  // dividing by zero.
  const uint32_t bits = DestinationBits(surface.format) != 0 ? DestinationBits(surface.format) : 16;
  const auto withPixels = [&](uint32_t rounded) { return PitchPixels::With(word, rounded); };
  if (surface.tiling & kSquareMicro) {
    word = withPixels((pixels + 3) & ~3u);
    word = MicroTiled::With(word, 0);
    word = SquareMicroTiled::With(word, 1);
  } else if (surface.tiling & kMicroTiled) {
    // At 32 bits this is 4 pixels, so a pitch of 101 becomes 104; at 8 bits it is 16 pixels and at
    // 128 bits 1.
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

// UnitWords rounds a row up to 16 bytes. A surface whose pitch is not a multiple of that would be
// sampled with rows drifting sideways, so it has to be copied some other way.
bool G3SamplesAtPitch(const SurfaceDescription& surface) {
  constexpr int32_t kSourcePitchUnit = 16;
  return surface.pitchBytes % kSourcePitchUnit == 0;
}

// Compares the pitch field before and after the rounding for tiled surfaces. A micro-tiled 32-bit
// surface with a pitch of 102 pixels would be written at 104 and fails; a linear one passes.
bool G3WritesAtPitch(const SurfaceDescription& surface) {
  return PitchPixels::Get(G3ColorPitchWord(surface)) == PitchPixels::Get(static_cast<uint32_t>(surface.pitchPixels));
}

// A format given as its count of components.
constexpr GLenum kOneComponent = 1;

// Replaces formats by one that gives the texel's value to the colour channels too. A red or alpha
// source is read as luminance, so that DestinationSwizzle finds the value in whichever channel it
// picks. An 8-bit index surface keeps GL_RED, because its value is an index and not a colour.
GLenum G3SampledFormat(GLenum format, uint32_t surfaceFormat) {
  if (format == kOneComponent) return GL_LUMINANCE_ALPHA;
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

// Describes the source on unit 0. DestinationSwizzle has to come after UnitWords, since the packed
// types replace the selects there and would undo it. The texture's address is not written;
// G3EmitBlit sends it beforehand.
uint32_t* G3EmitBlitSourceTexture(uint32_t* position, int32_t width, int32_t height, int32_t pitchPixels,
                                  uint32_t flags, GLenum format, GLenum type, GLenum destinationFormat) {
  TextureWords words = UnitWords(width, height, pitchPixels, flags, format, type, 0);
  words.format = DestinationSwizzle(words.format, destinationFormat);
  return WriteUnitWords(position, words, 0);
}

uint32_t* G3EmitTextureUnitWords(uint32_t* position, int32_t width, int32_t height, int32_t pitchPixels, uint32_t flags,
                                 GLenum format, GLenum type, uint32_t unit) {
  return WriteUnitWords(position, UnitWords(width, height, pitchPixels, flags, format, type, unit), unit);
}

// Sets up a whole unit from a surface, address included, without adapting the channels to a
// destination. It suits a unit that the caller's own shader reads, such as unit 1 for a copy that
// also samples its destination.
uint32_t* G3EmitSurfaceTextureUnit(uint32_t* position, const SurfaceDescription& surface, uint32_t flags,
                                   uint32_t unit) {
  position = G3EmitTextureUnitWords(position, surface.width, surface.height, surface.pitchPixels, flags,
                                    G3SampledFormat(surface.glFormat, surface.format), surface.glType, unit);
  PacketWriter out(position);
  Reg(out, ForUnit(texture_slot::kWord5, unit), G3TextureOffsetWord(surface.address, surface.tiling));
  return position;
}

// Writes the draw itself, so all state must be in the stream before it. The packet has one word
// for the primitive and six vertices: 25 words with one coordinate set, 37 with two. The order
// within a vertex is position, source coordinates, then destination coordinates, as the streams of
// WriteCommonState read them.
uint32_t* G3EmitBlitQuad(uint32_t* position, uint32_t flags, const Rect& rect, const QuadCoordinates& c) {
  const bool second = flags & bf::kDestinationCoordinates;
  const uint32_t vertexWords = second ? 6 : 4;
  PacketWriter out(position);
  out.Put(DrawPacketHeader(1 + 6 * vertexWords), kTrianglesOfSix);
  const float left = static_cast<float>(rect.left), right = static_cast<float>(rect.right);
  const float top = static_cast<float>(rect.top), bottom = static_cast<float>(rect.bottom);
  struct Corner {
    bool right;
    bool bottom;
  };
  // Two triangles that share the diagonal from bottom left to top right: bottom left, top left,
  // top right, then top right, bottom right, bottom left.
  for (const Corner corner :
       {Corner{false, true}, {false, false}, {true, false}, {true, false}, {true, true}, {false, true}}) {
    out.Put(corner.right ? right : left, corner.bottom ? bottom : top, corner.right ? c.sRight : c.sLeft,
            corner.bottom ? c.tBottom : c.tTop);
    if (second) out.Put(corner.right ? c.uRight : c.uLeft, corner.bottom ? c.vBottom : c.vTop);
  }
  return position;
}

// The second read depends on the result of the first, so the shader has two nodes: the first
// samples the index, and the second samples the lookup at that place and outputs the colour. Alpha
// is written as one instead of being taken from the lookup. Unit 1 is described here in full, but
// G3EmitBlit enables it and sets up unit 0.
uint32_t* G3EmitPaletteLookupShader(const BlitTarget& target, uint32_t* position) {
  PacketWriter out(position);
  // Unit 0 samples the source's index into temporary 0, and unit 1 reads the lookup there into temporary 1, which the
  // shader passes on.
  constexpr uint32_t kLookupUnit = 1;
  constexpr uint32_t kLookedUp = kLookupUnit;
  Reg(out, kRgbInstruction, kRgbPass);
  Reg(out, kRgbAddress, kRgbToOutput | pixel_addr::Src0::Encode(kLookedUp));
  Reg(out, kAlphaInstruction, kAlphaOne);
  Reg(out, kAlphaAddress, kAlphaToOutput | pixel_addr::Src0::Encode(kLookedUp));
  Reg(out, kShaderConfig, kTwoNodesFirstSampling);
  Reg(out, kShaderCodeRange, pixel_code_offset::TexTotalMinus1::Encode(1));
  Reg(out, kShaderNode3, kColorNode | pixel_node_address::TexStart::Encode(1));
  Reg(out, kShaderNode2, 0);
  Reg(out, kShaderStart, 1);
  Reg(out, kTextureInstruction, SampleUnit(0));
  Reg(out, kTextureInstruction + 1, SampleUnit(kLookupUnit));
  Reg(out, ForUnit(texture_slot::kWord0, kLookupUnit), texture_slot::Unit::Encode(kLookupUnit) | kLookup);
  Reg(out, ForUnit(texture_slot::kWord1, kLookupUnit), 0);
  // The height is stored less one, so the lookup is described as two rows of lookupWidth entries.
  // lookupWidth must be at least 1.
  Reg(out, ForUnit(texture_slot::kWord2, kLookupUnit),
      level_size::WidthLess1::Encode(static_cast<uint32_t>(target.lookupWidth - 1)) |
          level_size::HeightLess1::Encode(1));
  Reg(out, ForUnit(texture_slot::kWord3, kLookupUnit), kBgra | kTexel8888);
  Reg(out, ForUnit(texture_slot::kWord5, kLookupUnit), target.lookupAddress);
  Reg(out, kOutputFormat, output_format::kWide | OutputFormatCode(kSurfaceArgb8888));
  Reg(out, vertex_format::kRasterInputs, kOneSetRasterCount);
  Reg(out, kRasterInterpolation1, 0);
  Reg(out, kRasterInstruction, kOneSetRasterInstruction);
  Reg(out, vertex_format::kInterpolatorRoutes, kOneSetInterpolator);
  return position;
}

// Prepares a colour fill without drawing it: the layout has a colour in place of coordinates, and
// no texture unit is enabled. The pixel shader and the vertices are the caller's to add. With the
// request's flags at zero, WriteDestination takes the colour path with one output.
uint32_t* G3EmitFillPointState(const BlitTarget& target, uint32_t* position, const SurfaceDescription& destination) {
  const BlitRequest request{.destination = destination};
  PacketWriter out(position);
  WriteCommonState(out, target, 0, RectLayout::kColor);
  // The samples block enters the stream before this register, because the argument is evaluated,
  // and so writes its words, before Reg writes its own.
  Reg(out, surface::kColorControl, WriteMultisampleBlock(out, target, destination));
  Reg(out, texture_slot::kUnitControl, 0);
  WriteDestination(out, request, 1);
  Reg(out, texture_slot::kEnables, 0);
  return position;
}

uint32_t* G3EmitBlit(const BlitTarget& target, uint32_t* position, const BlitRequest& original) {
  // A copy, because ordering the corners and clipping change the rectangles; the caller's request
  // stays as it was. All the tests that can drop the blit stand before the first write, so a
  // dropped one returns the position unchanged with no half-written state behind it.
  BlitRequest request = original;
  OrderCorners(request);
  Rect& rect = request.destination.rect;
  // Texture coordinates are fractions of the source.
  if (request.source.width <= 0 || request.source.height <= 0) return position;

  const uint32_t flags = request.flags;
  // An antialiased window is clipped to the window's size instead of the surface's.
  const bool useWindow = target.antialiased && request.destination.multisampled;
  const int32_t clipWidth = useWindow ? target.windowWidth : request.destination.width;
  const int32_t clipHeight = useWindow ? target.windowHeight : request.destination.height;
  if (!(flags & bf::kUnclipped) &&
      (rect.left > clipWidth || rect.right < 0 || rect.top > clipHeight || rect.bottom < 0)) {
    return position;
  }
  uint32_t outputs = 1;
  // Stencil and depth copies have one target, so the draw buffer mask does not apply to them.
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
  // With kOwnPixelShader and no palette lookup, nothing is written here and the shader already in
  // the stream is used. The caller must then have emitted one that fits the layout.
  if (!(flags & bf::kOwnPixelShader)) {
    WriteInlineShader(out, request, outputs);
  } else if (flags & bf::kPaletteLookup) {
    position = G3EmitPaletteLookupShader(target, position);
  }
  WriteDestination(out, request, outputs);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  Reg(out, texture_slot::kWord5, G3TextureOffsetWord(request.source.address, request.source.tiling));
  // With kDestinationCoordinates unit 1 is enabled, but its words are not written here unless the
  // palette shader did so; the caller emits them, for example with G3EmitSurfaceTextureUnit.
  Reg(out, texture_slot::kEnables, (flags & (bf::kDestinationCoordinates | bf::kPaletteLookup)) ? kUnits01 : kUnit0);
  position = G3EmitBlitSourceTexture(position, request.source.width, request.source.height, request.source.pitchPixels,
                                     flags, G3SampledFormat(request.source.glFormat, request.source.format),
                                     request.source.glType, SwizzledDestinationFormat(request.destination));
  // Cuts `rect` as well as computing the coordinates, so it must run before the quad is written
  // from both.
  const QuadCoordinates coordinates = Coordinates(request, rect, clipWidth, clipHeight);
  position = G3EmitBlitQuad(position, flags, rect, coordinates);
  // Pushes the copied pixels out of the caches, so that whatever next reads the surface from
  // memory finds them.
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  Reg(out, depth_cache::kControl, depth_cache::kFlush);
  return position;
}

// For sources larger than one texture can span. The copy is one to one: sizes come from the source
// rectangle, and of the destination rectangle just the left and top are used. The sections are
// drawn unclipped, so the caller must keep the result inside the destination.
uint32_t* G3EmitBlitSplit(const BlitTarget& target, uint32_t* position, const BlitRequest& request) {
  const SurfaceDescription& source = request.source;
  if (source.pitchPixels <= 0 || source.rect.Empty()) return position;
  const auto bytes = static_cast<uint32_t>(source.pitchBytes / source.pitchPixels);
  const TileShape tile = G3SourceTile(bytes, source.tiling);
  const uint32_t alignment = static_cast<uint32_t>(tile.width * tile.height) * bytes - 1;
  // A section may start up to tile.width - 1 pixels into its tile, and those pixels count towards
  // the texture's width. Taking them off beforehand keeps the worst case at exactly
  // kBlitMaxExtent. The same holds for the rows.
  const int32_t columns = kBlitMaxExtent + 1 - tile.width;
  const int32_t rows = kBlitMaxExtent + 1 - tile.height;

  for (int32_t dy = 0; dy < source.rect.Height(); dy += rows) {
    for (int32_t dx = 0; dx < source.rect.Width(); dx += columns) {
      const int32_t width = std::min(columns, source.rect.Width() - dx);
      const int32_t height = std::min(rows, source.rect.Height() - dy);
      const int32_t x = source.rect.left + dx;
      const int32_t y = source.rect.top + dy;
      BlitRequest section = request;
      // Replaces the request's flags instead of adding to them, so filtering, depth or palette
      // handling do not carry over to a split copy. The mask of 1 goes with the single output that
      // results.
      section.flags = bf::kUnclipped | bf::kSameRowOrder;
      section.drawBufferMask = 1;
      SurfaceDescription& texture = section.source;
      const uint32_t address = G3ComputeTiledAddress(source.address, bytes, static_cast<uint32_t>(source.pitchPixels),
                                                     source.tiling, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      int32_t offsetX = 0;
      int32_t offsetY = 0;
      // A texture must begin at a tile's start. With linear 4-byte pixels, tiles are 8 wide: x = 5
      // in the first row lies 20 bytes in, the address is rounded down to 0, and the section's
      // texture starts 5 pixels early with its rectangle from 5 to 5 + width. This needs a surface
      // whose base and rows begin on tile boundaries.
      if (address & alignment) {
        offsetX = x % tile.width;
        offsetY = y % tile.height;
      }
      texture.address = address & ~alignment;
      texture.width = width + offsetX;
      texture.height = height + offsetY;
      texture.rect = {offsetX, offsetY, offsetX + width, offsetY + height};
      section.destination.rect =
          Rect{0, 0, width, height}.Moved(request.destination.rect.left + dx, request.destination.rect.top + dy);
      position = G3EmitBlit(target, position, section);
    }
  }
  return position;
}

}  // namespace zrv::gl::g3
