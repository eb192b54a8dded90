// The attributes of a fourth-generation vertex, in the order in which the fixed-function program, or the compiled
// vertex shader, declares its input registers. One list serves the hardware vertex of immediate mode, its copy, and the
// streams of array draws, so that stream k always feeds input register k.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zrv::gl {

struct GlContext;

enum class G4Attribute : uint8_t {
  kPosition,
  kNormal,
  kColor,
  kMaterial,  // index: the face times four plus the material colour
  kSecondaryColor,
  kFogCoord,
  kShininess,  // the front's in z, the back's in w
  kTexCoord,   // index: the unit
  kWeights,
  kSecondPosition,
  kSecondNormal,
  kVariant,      // index: the shader's input register that the variant feeds
  kShininessOf,  // index: the face
};

struct G4AttributeEntry {
  G4Attribute kind = G4Attribute::kPosition;
  uint8_t index = 0;
  uint8_t components = 4;
  bool operator==(const G4AttributeEntry&) const = default;
};

inline constexpr uint32_t kG4MostAttributes = 24;

struct G4AttributeList {
  std::span<const G4AttributeEntry> Entries() const { return {entries.data(), count}; }
  uint32_t Words() const;

  std::array<G4AttributeEntry, kG4MostAttributes> entries{};
  uint32_t count = 0;
};

// What the current state sends with each vertex.
G4AttributeList G4ListVertexAttributes(const GlContext& ctx);
// Under a vertex program or shader that the card runs: one attribute for each of its input registers, in their order.
G4AttributeList G4ListShaderInputs(const GlContext& ctx);

// Where the current value of an attribute lies: the immediate copy and the constant streams read it from there.
const float* G4CurrentValueOf(const GlContext& ctx, const G4AttributeEntry& entry);

}  // namespace zrv::gl
