// The vertex engine's constant memory as the fixed-function state fills it: which vector and scalar slot holds what,
// and the packets that write one slot.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/registers.h"

namespace zrv::gl::g2 {

namespace tcl_slot {
// Four matrices of four rows each: the combined modelview and projection, the modelview, the normal matrix and the
// first unit's texture matrix.
inline constexpr uint32_t kCombinedMatrix = 0x00;
inline constexpr uint32_t kLightModelAmbient = 0x5C;
inline constexpr uint32_t kFog = 0x5D;
inline constexpr uint32_t kEyeVector = 0x5E;
inline constexpr uint32_t kClipPlane = 0x60;  // The six user planes, in eye space.
inline constexpr uint32_t kCurvetta = 0x66;

// Vectors of light k: each row holds the eight lights.
inline constexpr uint32_t kLightAmbient = 40;
inline constexpr uint32_t kLightDiffuse = 48;
inline constexpr uint32_t kLightSpecular = 56;
inline constexpr uint32_t kLightPlace = 64;  // Position of a local light, direction of one at infinity.
inline constexpr uint32_t kLightAxis = 72;   // Negated spot direction of a local light, half-angle vector otherwise.
inline constexpr uint32_t kLightAttenuation = 80;

// Scalars of light k.
inline constexpr uint32_t kSpotCosine = 16;
inline constexpr uint32_t kSpotExponent = 24;
inline constexpr uint32_t kShininess = 32;
inline constexpr uint32_t kRange = 40;
inline constexpr uint32_t kSpotCutoff = 48;
}  // namespace tcl_slot

inline constexpr uint32_t kSlotWrite = 0x10000;

// The first three words of the eye vector; its fourth is the modelview's normal rescale factor.
inline constexpr std::array<float, 3> kEyeDirection{0.0f, 0.0f, 1.0f};

template <size_t N>
constexpr size_t VectorConstantWords() {
  return PacketWords(1) + PacketWords(N);
}
inline constexpr size_t kScalarConstantWords = PacketWords(1) + PacketWords(1);

// For a caller that has made room.
template <size_t N>
void PutVectorConstant(PacketWriter& out, uint32_t slot, const std::array<float, N>& value) {
  static_assert(N == 3 || N == 4);
  out.Write(kVectorIndex, slot | kSlotWrite);
  out.WritePort(kVectorData, value);
}
inline void PutScalarConstant(PacketWriter& out, uint32_t slot, float value) {
  out.Write(kVectorPortIndex, slot | kSlotWrite);
  out.WritePort(kVectorPortData, value);
}

template <size_t N>
void WriteVectorConstant(GlContext& ctx, uint32_t slot, const std::array<float, N>& value) {
  PacketWriter out = ReservePackets(ctx, VectorConstantWords<N>());
  PutVectorConstant(out, slot, value);
}

}  // namespace zrv::gl::g2
