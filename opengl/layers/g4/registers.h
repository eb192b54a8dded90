// The fourth generation's register words: the codes that the words of a state set hold (the words themselves are the
// library's, named in its list), the draw packet and its control word, and the describer that names a word's write.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/bit_field.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/packets.h"

namespace zrv::gl::g4 {

// A code that a state word holds, the GL value that it stands for, and its name in a description. Each table below is
// read both ways: from GL's value by the hooks that write the word, from the code by the describer.
struct StateCode {
  uint32_t code;
  GLenum gl;
  std::string_view name;
};

// The code of GL's value in a table, or the fallback where the table has no row for it.
constexpr uint32_t CodeOf(std::span<const StateCode> table, GLenum gl, uint32_t fallback) {
  const auto row = std::ranges::find(table, gl, &StateCode::gl);
  return row == table.end() ? fallback : row->code;
}

// Comparison functions of the alpha, depth and stencil tests: GL's own order from GL_NEVER.
inline constexpr std::array<StateCode, 8> kCompareFunctions{{{0, GL_NEVER, "never"},
                                                             {1, GL_LESS, "less"},
                                                             {2, GL_EQUAL, "equal"},
                                                             {3, GL_LEQUAL, "lequal"},
                                                             {4, GL_GREATER, "greater"},
                                                             {5, GL_NOTEQUAL, "notequal"},
                                                             {6, GL_GEQUAL, "gequal"},
                                                             {7, GL_ALWAYS, "always"}}};

inline constexpr std::array<StateCode, 15> kBlendFactors{
    {{0, GL_ZERO, "zero"},
     {1, GL_ONE, "one"},
     {2, GL_SRC_COLOR, "src_color"},
     {3, GL_ONE_MINUS_SRC_COLOR, "one_minus_src_color"},
     {4, GL_DST_COLOR, "dst_color"},
     {5, GL_ONE_MINUS_DST_COLOR, "one_minus_dst_color"},
     {6, GL_SRC_ALPHA, "src_alpha"},
     {7, GL_ONE_MINUS_SRC_ALPHA, "one_minus_src_alpha"},
     {8, GL_DST_ALPHA, "dst_alpha"},
     {9, GL_ONE_MINUS_DST_ALPHA, "one_minus_dst_alpha"},
     {10, GL_SRC_ALPHA_SATURATE, "src_alpha_saturate"},
     {11, GL_CONSTANT_COLOR, "constant_color"},
     {12, GL_ONE_MINUS_CONSTANT_COLOR, "one_minus_constant_color"},
     {13, GL_CONSTANT_ALPHA, "constant_alpha"},
     {14, GL_ONE_MINUS_CONSTANT_ALPHA, "one_minus_constant_alpha"}}};
inline constexpr uint32_t kBlendFactorOne = 1;  // What a factor that the table lacks becomes.

inline constexpr std::array<StateCode, 5> kBlendEquations{{{0, GL_FUNC_ADD, "add"},
                                                           {1, GL_FUNC_SUBTRACT, "subtract"},
                                                           {2, GL_MIN, "min"},
                                                           {3, GL_MAX, "max"},
                                                           {4, GL_FUNC_REVERSE_SUBTRACT, "reverse_subtract"}}};

// The engine's raster operation of each of GL's logic operations.
inline constexpr std::array<StateCode, 16> kRasterOperations{{{0x00, GL_CLEAR, "clear"},
                                                              {0x88, GL_AND, "and"},
                                                              {0x44, GL_AND_REVERSE, "and_reverse"},
                                                              {0xCC, GL_COPY, "copy"},
                                                              {0x22, GL_AND_INVERTED, "and_inverted"},
                                                              {0xAA, GL_NOOP, "noop"},
                                                              {0x66, GL_XOR, "xor"},
                                                              {0xEE, GL_OR, "or"},
                                                              {0x11, GL_NOR, "nor"},
                                                              {0x99, GL_EQUIV, "equiv"},
                                                              {0x55, GL_INVERT, "invert"},
                                                              {0xDD, GL_OR_REVERSE, "or_reverse"},
                                                              {0x33, GL_COPY_INVERTED, "copy_inverted"},
                                                              {0xBB, GL_OR_INVERTED, "or_inverted"},
                                                              {0x77, GL_NAND, "nand"},
                                                              {0xFF, GL_SET, "set"}}};
inline constexpr uint32_t kRasterCopy = CodeOf(kRasterOperations, GL_COPY, 0);

inline constexpr std::array<StateCode, 8> kStencilOps{{{0, GL_KEEP, "keep"},
                                                       {1, GL_ZERO, "zero"},
                                                       {2, GL_REPLACE, "replace"},
                                                       {3, GL_INCR, "incr"},
                                                       {4, GL_DECR, "decr"},
                                                       {5, GL_INVERT, "invert"},
                                                       {6, GL_INCR_WRAP, "incr_wrap"},
                                                       {7, GL_DECR_WRAP, "decr_wrap"}}};

inline constexpr std::array<StateCode, 3> kPolygonModes{
    {{0, GL_POINT, "point"}, {1, GL_LINE, "line"}, {2, GL_FILL, "fill"}}};
inline constexpr std::array<StateCode, 2> kShadeModels{{{1, GL_FLAT, "flat"}, {2, GL_SMOOTH, "smooth"}}};
inline constexpr std::array<StateCode, 3> kFogModes{
    {{1, GL_EXP, "exp"}, {2, GL_EXP2, "exp2"}, {3, GL_LINEAR, "linear"}}};

// Word 955 of the blit sets; the main set leaves it at 0.
inline constexpr uint32_t kBlitWord955 = 0xFFFFFF;
// The texture format code that a blit gives a source of surface format 29, which has no colour format.
inline constexpr uint32_t kSurface29TextureFormat = 0x7E;

// Word 1 of a texture's record: a unit's tiled word takes its low byte.
namespace texture_tiling {
using UnitWord = BitField<7, 0>;
}  // namespace texture_tiling

// The draw packet that ends every draw: a command whose data is the control word, then whatever indices it carries.
inline constexpr Opcode kDraw = Opcode{0x36};
inline constexpr uint32_t kDrawPacket = CommandHeader(kDraw, 1);
inline constexpr uint32_t kDrawPacketWords = 2;  // The header and the control word.

// The control word of a draw packet.
namespace draw_control {
using Primitive = BitField<5, 0>;  // A code of kPrimitiveCodes, or kRectanglePrimitive.
using IndicesInPacket = Bit<6>;
using VerticesInOrder = Bit<7>;  // From the vertex streams, one after another.
using Count = BitField<31, 16>;  // Of vertices or of indices.
}  // namespace draw_control

// The control word of a draw of `vertices` in order from the streams.
constexpr uint32_t DrawWord(uint32_t vertices, uint32_t primitive) {
  using namespace draw_control;
  return Count::Encode(vertices) | VerticesInOrder::kMask | Primitive::Encode(primitive);
}

// The most indices that one draw packet carries, two to a word; and the widest range of indices that it can name,
// rebased to the range's first, as they are sixteen bits.
inline constexpr uint32_t kIndicesPerDrawPacket = 0x2000;
inline constexpr uint64_t kLargestRebasedIndexSpan = 0x10000;

// The vertices of a drawable copy travel in the command stream, behind a packet that the card skips.
inline constexpr uint32_t kSkipEighteenWords = CommandHeader(Opcode::kNop, 18);

// A write into a state set: the word's number and its value.
struct StateWordWrite {
  uint32_t word;
  uint32_t value;
};

// The name of a write and its value, as "blend_source_color[1]: src_alpha" or "streams[2].stride: 16", cut short at
// its capacity.
struct WordDescription {
  std::array<char, 96> text{};
  size_t length = 0;

  std::string_view View() const { return {text.data(), length}; }
};

WordDescription Describe(StateWordWrite write);

}  // namespace zrv::gl::g4
