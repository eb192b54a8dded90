/*
 * Handles glMaterial by checking the command, storing the new values in the context's material
 * records and writing the matching register packets. The direct entries and the recording
 * functions share WriteMaterial, whose template argument decides how values are grouped into
 * packets and when a call without effect is left out. Direct packets go to the command stream,
 * recorded ones to the caller's pointer, but both change the context's material.
 * G2UpdateMaterialState sends everything again from the stored records and clears the mark that
 * WriteMaterial sets.
 */
#include "opengl/layers/g2/draw/material_entries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <type_traits>

#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/state_change.h"
#include "opengl/layers/common/material_staging.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/color_entries.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The specular term below which the engine stops computing it.
constexpr double kSpecularFloor = 0.0007;

// Drops the alpha for the registers that take three values. Only the diffuse colour is sent with
// its alpha, which is the alpha of a lit vertex in OpenGL.
std::array<float, 3> Rgb(const Color& color) { return {color[0], color[1], color[2]}; }

// The direct entries write a register group in one packet (the ambient and diffuse colours, the shininess of both
// faces); a recording holds a packet for each value of each face, and the specular cut-off behind every shininess.
enum class MaterialPackets { kGroups, kEachValue };

template <MaterialPackets kPackets>
void WriteColorPacket(PacketWriter& out, const FaceMaterialRegisters& registers, MaterialName part,
                      const MaterialRecord& material) {
  // A recording gets two packets a face here, 4 + 5 = 9 words, where the grouped form below takes
  // 1 + 8 = 9. Either way both faces come to 18 words, the largest output of a call.
  if constexpr (kPackets == MaterialPackets::kEachValue) {
    if (part == MaterialName::kAmbientAndDiffuse) {
      out.Write(registers.ambient, Rgb(material.ambient));
      return out.Write(registers.diffuse, material.diffuse);
    }
  }
  switch (part) {
    case MaterialName::kEmission: return out.Write(registers.emission, Rgb(material.emission));
    case MaterialName::kAmbient: return out.Write(registers.ambient, Rgb(material.ambient));
    case MaterialName::kDiffuse: return out.Write(registers.diffuse, material.diffuse);
    case MaterialName::kSpecular: return out.Write(registers.specular, Rgb(material.specular));
    // One packet runs from the ambient registers into the diffuse ones, so the ambient colour goes
    // with all four components to fill the place before the diffuse group.
    case MaterialName::kAmbientAndDiffuse: return out.Write(registers.ambient, material.ambient, material.diffuse);
    default: return;
  }
}

// Kept for the lighting constants that the full state sends again.
float SpecularCutoff(const GlContext& ctx) {
  const float front = ctx.faceMaterials->materials[kFrontFace].shininess;
  const float back = ctx.faceMaterials->materials[kBackFace].shininess;
  // The cut-off c solves c^shininess = kSpecularFloor: a shininess of 2 gives about 0.026, and 128
  // gives about 0.945. A single value serves both faces, so it is used only when they agree;
  // otherwise, and for a shininess of 0, which would divide by zero, it is 0.
  return front == back && front != 0 ? static_cast<float>(std::pow(kSpecularFloor, 1.0 / front)) : 0.0f;
}

void WriteSpecularCutoff(PacketWriter& out, float cutoff) {
  std::array<float, kMaxLights> copies;
  copies.fill(cutoff);
  // The index has to be set before the data, as it says where the values sent through the data
  // port go. The same cut-off is sent kMaxLights times.
  out.Write(kVectorPortIndex, kSpecularCutoffSlot);
  out.WritePort(kVectorPortData, copies);
}

// A recording leaves out a float call that changes nothing, and keeps every integer one; the direct entries leave
// out a shininess that changes nothing, whatever its type.
template <MaterialPackets kPackets, typename T>
constexpr bool kLeavesOutNoChange = kPackets == MaterialPackets::kGroups || std::is_same_v<T, GLfloat>;

bool HoldsColor(const MaterialRecord& material, MaterialName part, const Color& color) {
  switch (part) {
    case MaterialName::kEmission: return material.emission == color;
    case MaterialName::kAmbient: return material.ambient == color;
    case MaterialName::kDiffuse: return material.diffuse == color;
    case MaterialName::kSpecular: return material.specular == color;
    case MaterialName::kAmbientAndDiffuse: return material.ambient == color && material.diffuse == color;
    default: return false;
  }
}

// Returns false without writing when the call changes nothing and such a call is left out.
template <MaterialPackets kPackets, typename T>
bool WriteShininess(GlContext& ctx, PacketWriter& out, std::span<const Face> faces, float shininess) {
  PerFace<MaterialRecord>& materials = ctx.faceMaterials->materials;
  const auto holds = [&](Face face) { return materials[face].shininess == shininess; };
  // Must be tested before the records are changed. With two faces both must already hold the
  // value: setting 32 while the front has 32 and the back 10 writes both.
  if (kLeavesOutNoChange<kPackets, T> && std::ranges::all_of(faces, holds)) return false;
  for (Face face : faces) materials[face].shininess = shininess;
  if (kPackets == MaterialPackets::kGroups && faces.size() == 2) {
    // The back face's shininess register follows the front's, so one packet covers the pair. A
    // single face needs a packet to its own register.
    out.Write(kMaterialRegisters[kFrontFace].shininess, shininess, shininess);
  } else {
    for (Face face : faces) out.Write(kMaterialRegisters[face].shininess, shininess);
  }
  // Between glBegin and glEnd a direct call sends only the shininess. The cut-off in the state and
  // in the engine then keeps its earlier value until a later shininess write that includes it, or
  // until G2UpdateMaterialState. A recording includes it in either case.
  if (kPackets == MaterialPackets::kEachValue || ctx.validation->BeginMode != BeginState::kInsidePrimitive) {
    G2(ctx).specularCutoff = SpecularCutoff(ctx);
    WriteSpecularCutoff(out, G2(ctx).specularCutoff);
  }
  return true;
}

template <MaterialPackets kPackets, typename T>
MaterialWrite WriteMaterial(GlContext& ctx, uint32_t*& at, GLenum face, GLenum name, const T* values) {
  const std::span<const Face> faces = FacesOf(face);
  const std::optional<MaterialName> part = HwMaterialNameOf(name);
  // Face and name are checked before the value, so a call with a bad name and a bad shininess
  // reports GL_INVALID_ENUM. A refused call leaves the records, the mark and the packets
  // untouched.
  if (faces.empty() || !part) {
    IcdSetGlError(GL_INVALID_ENUM);
    return MaterialWrite::kRefused;
  }
  const float shininess = static_cast<float>(values[0]);
  // Written as a negated range test so that NaN, for which both comparisons fail, is refused too.
  if (part == MaterialName::kShininess && !(shininess >= 0 && shininess <= kLargestShininess)) {
    IcdSetGlError(GL_INVALID_VALUE);
    return MaterialWrite::kRefused;
  }
  // Colour indexes are a valid name but have no registers here, so the call succeeds without an
  // error, a packet or the mark.
  if (part == MaterialName::kColorIndexes) return MaterialWrite::kNothing;

  PacketWriter out(at);
  if (part == MaterialName::kShininess) {
    if (!WriteShininess<kPackets, T>(ctx, out, faces, shininess)) {
      // The mark is set although nothing was written, so it tells that a material command was
      // accepted, not that a register changed.
      G2(ctx).materialWritten = true;
      return MaterialWrite::kNothing;
    }
  } else {
    const Color color = HwMaterialColorOf(values);
    const auto holds = [&](Face each) { return HoldsColor(ctx.faceMaterials->materials[each], *part, color); };
    // For the direct entries kLeavesOutNoChange is true because of the shininess alone; the first
    // test keeps it from applying to colours, which they write every time.
    if (kPackets == MaterialPackets::kEachValue && kLeavesOutNoChange<kPackets, T> &&
        std::ranges::all_of(faces, holds)) {
      G2(ctx).materialWritten = true;
      return MaterialWrite::kNothing;
    }
    for (Face each : faces) {
      // The store comes first because the packet is built from the record, not from the arguments.
      HwStoreMaterialColor(ctx.faceMaterials->materials[each], *part, color);
      WriteColorPacket<kPackets>(out, kMaterialRegisters[each], *part, ctx.faceMaterials->materials[each]);
    }
  }
  G2(ctx).materialWritten = true;
  return MaterialWrite::kWritten;
}

template <typename T>
void DirectMaterial(GLenum face, GLenum name, const T* values) {
  GlContext& ctx = CurrentContext();
  // The packets are at most 18 words, which the room behind the stream's limit holds.
  if (WriteMaterial<MaterialPackets::kGroups>(ctx, ctx.cursor->CommandWritePointer, face, name, values) !=
      MaterialWrite::kRefused) {
    G2AfterDirectPacket(ctx);
  }
}

template <typename T>
void DirectShininess(GLenum face, GLenum name, T value) {
  // The scalar commands accept the shininess only. Any other name would make WriteMaterial read a
  // colour from the address of a single value.
  if (name != GL_SHININESS) return IcdSetGlError(GL_INVALID_ENUM);
  DirectMaterial(face, name, &value);
}

}  // namespace

// `at` belongs to the caller, who must have room behind it. It moves past the packets on kWritten
// and stays where it was on the other results.
MaterialWrite G2WriteRecordedMaterial(GlContext& ctx, uint32_t*& at, GLenum face, GLenum name, const GLfloat* values) {
  return WriteMaterial<MaterialPackets::kEachValue>(ctx, at, face, name, values);
}
MaterialWrite G2WriteRecordedMaterial(GlContext& ctx, uint32_t*& at, GLenum face, GLenum name, const GLint* values) {
  return WriteMaterial<MaterialPackets::kEachValue>(ctx, at, face, name, values);
}

void G2UpdateMaterialState(GlContext& ctx) {
  // Must equal what is written below: 2 * 17 + 3 = 37 words of material, one packet for the port
  // index and one with a cut-off for each light.
  constexpr uint32_t kWords = kMaterialPacketWords + PacketWords(1) + PacketWords(kMaxLights);
  PacketWriter out = ReservePackets(ctx, kWords);
  G2WriteMaterialPackets(out.Skip(kMaterialPacketWords), ctx.faceMaterials->materials);
  G2State& state = G2(ctx);
  // Worked out afresh from the records, which also catches up with a shininess changed inside a
  // primitive.
  state.specularCutoff = SpecularCutoff(ctx);
  WriteSpecularCutoff(out, state.specularCutoff);
  state.materialWritten = false;
  // The whole material has just been sent, so changes noted in the staging are covered as well.
  state.staging->materialChanges = 0;
}

void G2MaterialfvTcl(GLenum face, GLenum name, const GLfloat* values) { DirectMaterial(face, name, values); }
void G2MaterialfTcl(GLenum face, GLenum name, GLfloat value) { DirectShininess(face, name, value); }
void G2MaterialivTcl(GLenum face, GLenum name, const GLint* values) { DirectMaterial(face, name, values); }
void G2MaterialiTcl(GLenum face, GLenum name, GLint value) { DirectShininess(face, name, value); }

}  // namespace zrv::gl
