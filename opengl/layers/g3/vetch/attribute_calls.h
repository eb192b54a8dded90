// The packets that the colour, normal, texture-coordinate and vertex commands stand for in the compare stream, from
// their arguments, and the current values that they leave. Compare and record entries of a command both form its word
// from these, so that a recorded call matches itself.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <type_traits>

#include "opengl/layers/g3/vetch/words.h"

namespace zrv::gl {

// Four bytes as one packed word; any other colour as floats, three with an alpha of 1 or four.
template <typename T, size_t N>
G3VetchCall G3VetchColorCall(const std::array<T, N>& c) {
  if constexpr (std::is_same_v<T, GLubyte>) {
    return G3VetchPackedColor(c[0], c[1], c[2], N == 4 ? c[3] : 0xFF);
  } else {
    std::array<float, N> f{};
    for (size_t i = 0; i < N; ++i) f[i] = G3VetchComponent(c[i]);
    return G3VetchFloats(N == 3 ? vetch_packet::kColor3 : vetch_packet::kColor4, f);
  }
}

// The compare word of G3VetchColorCall(c), formed without the packet.
template <typename T, size_t N>
[[gnu::always_inline]] inline uint32_t G3VetchColorWord(const std::array<T, N>& c) {
  if constexpr (std::is_same_v<T, GLubyte>) {
    const uint32_t packed = c[0] | c[1] << 8 | c[2] << 16 | uint32_t{N == 4 ? c[3] : GLubyte{0xFF}} << 24;
    return G3VetchPacketWord<vetch_packet::kPackedColor>(std::array<uint32_t, 1>{packed});
  } else {
    std::array<float, N> f{};
    for (size_t i = 0; i < N; ++i) f[i] = G3VetchComponent(c[i]);
    return G3VetchPacketWord < N == 3 ? vetch_packet::kColor3 : vetch_packet::kColor4 > (f);
  }
}

template <typename T, size_t N>
std::array<float, 4> G3VetchColorValue(const std::array<T, N>& c) {
  std::array<float, 4> value{0, 0, 0, 1};
  for (size_t i = 0; i < N; ++i) value[i] = G3VetchComponent(c[i]);
  return value;
}

template <typename T>
std::array<float, 3> G3VetchNormalValue(const std::array<T, 3>& n) {
  return {G3VetchComponent(n[0]), G3VetchComponent(n[1]), G3VetchComponent(n[2])};
}

template <typename T>
G3VetchCall G3VetchNormalCall(const std::array<T, 3>& n) {
  return G3VetchFloats(vetch_packet::kNormal, G3VetchNormalValue(n));
}

template <typename T>
[[gnu::always_inline]] inline uint32_t G3VetchNormalWord(const std::array<T, 3>& n) {
  return G3VetchPacketWord<vetch_packet::kNormal>(G3VetchNormalValue(n));
}

// Coordinates and positions are taken by value, without scaling.
template <typename T, size_t N>
std::array<float, N> G3VetchValues(const std::array<T, N>& v) {
  std::array<float, N> f{};
  for (size_t i = 0; i < N; ++i) f[i] = static_cast<float>(v[i]);
  return f;
}

// One coordinate stands for (s, 0), as two do.
template <typename T, size_t N>
G3VetchCall G3VetchTexCoordCall(const std::array<T, N>& v) {
  const std::array<float, N> f = G3VetchValues(v);
  if constexpr (N == 1) {
    const std::array<float, 2> st{f[0], 0.0f};
    return G3VetchFloats(vetch_packet::kTexCoord2, st);
  } else {
    constexpr uint32_t kHeaders[] = {0, 0, vetch_packet::kTexCoord2, vetch_packet::kTexCoord3,
                                     vetch_packet::kTexCoord4};
    return G3VetchFloats(kHeaders[N], f);
  }
}

template <typename T, size_t N>
[[gnu::always_inline]] inline uint32_t G3VetchTexCoordWord(const std::array<T, N>& v) {
  const std::array<float, N> f = G3VetchValues(v);
  if constexpr (N == 1) {
    return G3VetchPacketWord<vetch_packet::kTexCoord2>(std::array<float, 2>{f[0], 0.0f});
  } else {
    constexpr uint32_t kHeaders[] = {0, 0, vetch_packet::kTexCoord2, vetch_packet::kTexCoord3,
                                     vetch_packet::kTexCoord4};
    return G3VetchPacketWord<kHeaders[N]>(f);
  }
}

template <typename T, size_t N>
std::array<float, 4> G3VetchTexCoordValue(const std::array<T, N>& v) {
  std::array<float, 4> value{0, 0, 0, 1};
  const std::array<float, N> f = G3VetchValues(v);
  for (size_t i = 0; i < N; ++i) value[i] = f[i];
  return value;
}

template <typename T, size_t N>
G3VetchCall G3VetchVertexCall(const std::array<T, N>& v) {
  constexpr uint32_t kHeaders[] = {0, 0, vetch_packet::kPosition2, vetch_packet::kPosition3, vetch_packet::kPosition4};
  return G3VetchFloats(kHeaders[N], G3VetchValues(v));
}

template <typename T, size_t N>
[[gnu::always_inline]] inline uint32_t G3VetchVertexWord(const std::array<T, N>& v) {
  constexpr uint32_t kHeaders[] = {0, 0, vetch_packet::kPosition2, vetch_packet::kPosition3, vetch_packet::kPosition4};
  return G3VetchPacketWord<kHeaders[N]>(G3VetchValues(v));
}

}  // namespace zrv::gl

// The commands that have compare and record entries, each as X(kind, name, T, N): the colours, normals, texture
// coordinates and vertices, by the type suffixes that their commands come in.
#define ZRV_G3_VETCH_SIGNED(F, X) F(X, b, GLbyte) F(X, s, GLshort) F(X, i, GLint) F(X, f, GLfloat) F(X, d, GLdouble)
#define ZRV_G3_VETCH_UNSIGNED(F, X) F(X, ub, GLubyte) F(X, us, GLushort) F(X, ui, GLuint)
#define ZRV_G3_VETCH_COORDS(F, X) F(X, d, GLdouble) F(X, f, GLfloat) F(X, i, GLint) F(X, s, GLshort)
#define ZRV_G3_VETCH_COLOR(X, suffix, T) X(Color, Color3##suffix, T, 3) X(Color, Color4##suffix, T, 4)
#define ZRV_G3_VETCH_NORMAL(X, suffix, T) X(Normal, Normal3##suffix, T, 3)
#define ZRV_G3_VETCH_TEXCOORD(X, suffix, T) \
  X(TexCoord, TexCoord1##suffix, T, 1)      \
  X(TexCoord, TexCoord2##suffix, T, 2) X(TexCoord, TexCoord3##suffix, T, 3) X(TexCoord, TexCoord4##suffix, T, 4)
#define ZRV_G3_VETCH_VERTEX(X, suffix, T) \
  X(Vertex, Vertex2##suffix, T, 2) X(Vertex, Vertex3##suffix, T, 3) X(Vertex, Vertex4##suffix, T, 4)
#define ZRV_G3_VETCH_ATTRIBUTE_COMMANDS(X)     \
  ZRV_G3_VETCH_SIGNED(ZRV_G3_VETCH_COLOR, X)   \
  ZRV_G3_VETCH_UNSIGNED(ZRV_G3_VETCH_COLOR, X) \
  ZRV_G3_VETCH_SIGNED(ZRV_G3_VETCH_NORMAL, X)  \
  ZRV_G3_VETCH_COORDS(ZRV_G3_VETCH_TEXCOORD, X) ZRV_G3_VETCH_COORDS(ZRV_G3_VETCH_VERTEX, X)
