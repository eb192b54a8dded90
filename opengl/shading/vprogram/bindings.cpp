// The bindings that begin with "vertex" and with "result".
#include "opengl/shading/vprogram/parser_state.h"

#include "opengl/base/unit_counts.h"

namespace zrv::gl {
namespace {

using enum VpError;
using parameter_word::MaterialProperty;
using vp::AttributeClass;
using vp::OutputClass;

// There is no keyword for kSecondaryColor: "color" yields kColor, and ParseAttributeFields changes
// the class when ".secondary" follows. The outputs below are handled the same way by
// ParseOutputFields.
constexpr VpKeyword<AttributeClass> kAttributes[] = {
    {"position", AttributeClass::kPosition}, {"normal", AttributeClass::kNormal},
    {"color", AttributeClass::kColor},       {"fogcoord", AttributeClass::kFogCoord},
    {"texcoord", AttributeClass::kTexCoord}, {"weight", AttributeClass::kWeight},
    {"attrib", AttributeClass::kGeneric},    {"material", AttributeClass::kMaterial},
};

constexpr VpKeyword<OutputClass> kOutputs[] = {
    {"position", OutputClass::kPosition},   {"color", OutputClass::kColor},       {"fogcoord", OutputClass::kFogCoord},
    {"pointsize", OutputClass::kPointSize}, {"texcoord", OutputClass::kTexCoord},
};

// Only properties stored in a material record have a keyword; the scene colour that MaterialState
// computes cannot be named through this table.
constexpr VpKeyword<MaterialProperty> kMaterialProperties[] = {
    {"ambient", MaterialProperty::kAmbient},     {"diffuse", MaterialProperty::kDiffuse},
    {"specular", MaterialProperty::kSpecular},   {"emission", MaterialProperty::kEmission},
    {"shininess", MaterialProperty::kShininess},
};

// Fails with kMalformedDeclaration when the word is not there. ProgParseDestination looks for that
// error to tell an unknown destination from other failures.
bool ExpectPrefix(VpParserState& state, std::string_view word) {
  return ProgExpect(state, word, kMalformedDeclaration) && ProgExpect(state, ".", kMalformedDeclaration);
}

// An optional ".primary" or ".secondary"; true for the second.
bool AcceptColorSuffix(VpParserState& state) {
  // After ".primary" the second test is not made, so a ".secondary" behind it stays unread and is
  // left for the caller to trip over.
  return !ProgAcceptSuffix(state, "primary") && ProgAcceptSuffix(state, "secondary");
}

// What follows the attribute's name.
bool ParseAttributeFields(VpParserState& state, AttributeClass& attributeClass, uint32_t& fields) {
  const UnitCounts& units = state.shared.unitCounts;
  switch (attributeClass) {
    case AttributeClass::kColor:
      if (AcceptColorSuffix(state)) attributeClass = AttributeClass::kSecondaryColor;
      return true;
    // The index lands in fields unshifted and is later ORed into the word as it is, so the index
    // has to occupy the lowest bits of an attribute word. The same goes for the texture coordinate
    // outputs.
    case AttributeClass::kTexCoord: return ProgParseOptionalIndex(state, units.MaxTextureCoordUnits, fields);
    // The limit is exclusive, hence the 1 added to the largest index that the field can hold.
    case AttributeClass::kWeight: return ProgParseOptionalIndex(state, vp::attribute::Index::kMax + 1, fields);
    case AttributeClass::kGeneric: return ProgParseIndex(state, units.maxVertexAttributes, fields);
    case AttributeClass::kMaterial: {
      MaterialProperty property{};
      bool back = false;
      if (!ProgParseMaterial(state, property, back)) return false;
      fields = vp::attribute::Material::Encode(property) | vp::attribute::MaterialBack::Encode(back);
      return true;
    }
    default: return true;
  }
}

bool ParseOutputFields(VpParserState& state, OutputClass& outputClass, uint32_t& fields) {
  switch (outputClass) {
    // A position-invariant program gets its position from the matrix rows that
    // AddPositionInvariance binds, so it may not write result.position itself.
    case OutputClass::kPosition: return !state.shared.IsPositionInvariant() || state.Fail(kPositionIsInvariant);
    case OutputClass::kColor:
      // The face is read before the colour, which fixes the order of the suffixes:
      // "result.color.back.secondary" sets ColorBack and then changes the class, while
      // "result.color" means front and primary.
      fields = vp::output::ColorBack::Encode(ProgAcceptFaceSuffix(state));
      if (AcceptColorSuffix(state)) outputClass = OutputClass::kSecondaryColor;
      return true;
    case OutputClass::kTexCoord:
      return ProgParseOptionalIndex(state, state.shared.unitCounts.MaxTextureCoordUnits, fields);
    default: return true;
  }
}

}  // namespace

// False for the front, which is also the answer when no face is given.
bool ProgAcceptFaceSuffix(VpParserState& state) {
  return !ProgAcceptSuffix(state, "front") && ProgAcceptSuffix(state, "back");
}

// The face is optional, so "diffuse" and "back.diffuse" are both accepted after the material's
// dot. This works only if a suffix that does not match leaves its dot unread for the ProgExpect
// below.
bool ProgParseMaterial(VpParserState& state, MaterialProperty& property, bool& back) {
  back = ProgAcceptFaceSuffix(state);
  return ProgExpect(state, ".", kMalformedDeclaration) && ProgParseKeyword(state, kMaterialProperties, property);
}

// The word carries its own slot, taken from the list's size before the append. Callers that need
// the slot must therefore read the size before calling, as ProgParseAttributeBinding does.
bool ProgAddAttribute(VpParserState& state, AttributeClass attributeClass, uint32_t fields) {
  auto& attributes = state.program.attributes;
  return state.Append(attributes, vp::Kind::Encode(vp::WordKind::kAttribute) | vp::Slot::Encode(attributes.size()) |
                                      vp::attribute::Class::Encode(attributeClass) | fields);
}

bool ProgParseAttributeBinding(VpParserState& state, VpRegister& bound) {
  AttributeClass attributeClass{};
  uint32_t fields = 0;
  if (!ExpectPrefix(state, "vertex") || !ProgParseKeyword(state, kAttributes, attributeClass)) return false;
  if (!ParseAttributeFields(state, attributeClass, fields)) return false;

  bound = {vp::RegisterFile::kAttribute};
  // The option has already added the position as the first attribute. The slot keeps its default,
  // which has to mean that first slot, and no second word is added.
  if (attributeClass == AttributeClass::kPosition && state.shared.IsPositionInvariant()) return true;
  bound.slot = state.program.attributes.size();
  return ProgAddAttribute(state, attributeClass, fields);
}

bool ProgParseOutputBinding(VpParserState& state, VpRegister& bound) {
  OutputClass outputClass{};
  uint32_t fields = 0;
  if (!ExpectPrefix(state, "result") || !ProgParseKeyword(state, kOutputs, outputClass)) return false;
  if (!ParseOutputFields(state, outputClass, fields)) return false;

  // Each binding takes a new slot, without a search for an earlier one of the same output.
  bound = {vp::RegisterFile::kOutput, static_cast<uint32_t>(state.program.outputs.size())};
  return state.Append(state.program.outputs, vp::Kind::Encode(vp::WordKind::kOutput) | vp::Slot::Encode(bound.slot) |
                                                 vp::output::Class::Encode(outputClass) | fields);
}

}  // namespace zrv::gl
