/*
 * Works out which attributes a vertex carries, in what order, and where each one's current value
 * is stored. Both listing functions append through Builder, position first; one walks the
 * fixed-function state, the other the compiled shader's input bindings. They pack an entry's index
 * in the form that G4CurrentValueOf unpacks, so the two sides must change together. The addresses
 * it answers lead to stored state, so a reader sees later changes.
 */
#include "opengl/layers/g4/draw/attribute_list.h"

#include <GL/glext.h>

#include "opengl/context/context.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

constexpr uint8_t kNormalComponents = 3;
constexpr uint8_t kSecondaryComponents = 3;
constexpr uint8_t kFogComponents = 1;

class Builder {
 public:
  explicit Builder(G4AttributeList& list) : list_(list) {}
  void Add(G4Attribute kind, uint32_t index = 0, uint8_t components = 4) {
    // An entry past the array's 24 is dropped, so count never exceeds what Entries can span.
    if (list_.count < list_.entries.size())
      list_.entries[list_.count++] = {kind, static_cast<uint8_t>(index), components};
  }

 private:
  G4AttributeList& list_;
};

// An unlit vertex still sends a normal when the program needs one in eye space or coordinate
// generation uses it.
bool NormalNeeded(const GlContext& ctx) {
  return ctx.lightingEnables->Has(LightingEnable::kLighting) || ctx.fixedFunction->needs.eyeNormal ||
         ctx.fixedFunctionKey->state.Has(FixedFunctionBit::kGenerationNeedsNormals);
}

const Color& MaterialColorOf(const MaterialRecord& material, uint32_t color) {
  switch (color) {
    case kMaterialEmission: return material.emission;
    case kMaterialAmbient: return material.ambient;
    case kMaterialDiffuse: return material.diffuse;
    default: return material.specular;
  }
}

}  // namespace

// A component is one 32-bit float: position, normal, colour and one coordinate set make 4 + 3 + 4
// + 4 = 15 words. G4PrepareImmediateCopy takes the sum as the size of an immediate vertex.
uint32_t G4AttributeList::Words() const {
  uint32_t words = 0;
  for (const G4AttributeEntry& entry : Entries()) words += entry.components;
  return words;
}

G4AttributeList G4ListVertexAttributes(const GlContext& ctx) {
  const bool lighting = ctx.lightingEnables->Has(LightingEnable::kLighting);
  const bool twoSided = lighting && ctx.lighting->TwoSidedLighting;
  const bool mapped = ctx.fixedFunction->materialLayout == MaterialLayout::kMapped;
  G4AttributeList list;
  Builder add(list);
  add.Add(G4Attribute::kPosition);
  if (NormalNeeded(ctx)) add.Add(G4Attribute::kNormal, 0, kNormalComponents);
  // Unlit, and with materials mapped, the first colour input is the current colour.
  if (!lighting || mapped) {
    // With lighting and mapped materials this replaces only the front's emission; the front's
    // other three colours still follow.
    add.Add(G4Attribute::kColor);
  } else {
    add.Add(G4Attribute::kMaterial, kMaterialEmission);
  }
  if (lighting) {
    // Starts at 1 because emission, or the current colour in its place, is already listed.
    for (uint32_t color = 1; color < kMaterialColors; ++color) add.Add(G4Attribute::kMaterial, color);
  }
  if (twoSided) {
    for (uint32_t color = 0; color < kMaterialColors; ++color) add.Add(G4Attribute::kMaterial, kMaterialColors + color);
  }
  if (!lighting && ProgPassesSecondaryColor(ctx)) add.Add(G4Attribute::kSecondaryColor, 0, kSecondaryComponents);
  if (ctx.fogEnables->Has(FogEnable::kFixedFog) && ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT) {
    add.Add(G4Attribute::kFogCoord, 0, kFogComponents);
  }
  if (lighting) add.Add(G4Attribute::kShininess);
  // The index keeps the unit while the list stays dense: with sets 0 and 2 active, unit 2 comes
  // right after unit 0.
  for (uint32_t unit : ProgActiveCoordinateSets(ctx)) add.Add(G4Attribute::kTexCoord, unit);
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) {
    add.Add(G4Attribute::kWeights);
    // With a single blend unit only the weights are sent.
    if (ProgCurrentVertexBlend(ctx).UnitCount() >= 2) {
      add.Add(G4Attribute::kSecondPosition);
      if (lighting) add.Add(G4Attribute::kSecondNormal, 0, kNormalComponents);
    }
  }
  return list;
}

namespace {

// The attribute that feeds an input register, by the binding that the compile gave it.
G4AttributeEntry ShaderInputOf(const G4CompiledVertexShader::InputBinding& binding, uint32_t number) {
  const uint32_t code = binding.code;
  switch (code) {
    case VS_BIND_VERTEX: return {G4Attribute::kPosition};
    case VS_BIND_NORMAL: return {G4Attribute::kNormal, 0, kNormalComponents};
    case VS_BIND_TEXCOORD: return {G4Attribute::kTexCoord, static_cast<uint8_t>(binding.unit)};
    case VS_BIND_COLOR: return {G4Attribute::kColor};
    case VS_BIND_SECONDARY_COLOR: return {G4Attribute::kSecondaryColor, 0, kSecondaryComponents};
    case VS_BIND_FOG_COORD: return {G4Attribute::kFogCoord, 0, kFogComponents};
    case VS_BIND_WEIGHT: return {G4Attribute::kWeights};
    case VS_BIND_FRONT_SHININESS:
    case VS_BIND_BACK_SHININESS:
      return {G4Attribute::kShininessOf, static_cast<uint8_t>(code - VS_BIND_FRONT_SHININESS), 1};
    default: break;
  }
  if (code >= VS_BIND_FRONT_AMBIENT && code < VS_BIND_FRONT_SHININESS) {
    // The bindings name ambient, diffuse, specular and emission in turn, for the front and then the back.
    static constexpr std::array<uint32_t, kMaterialColors> kColors{kMaterialAmbient, kMaterialDiffuse,
                                                                   kMaterialSpecular, kMaterialEmission};
    // VS_BIND_FRONT_AMBIENT + 5 gives face 5 / 4 = 1 and kColors[5 % 4], the diffuse, so the
    // entry's index is 4 + kMaterialDiffuse.
    const uint32_t face = (code - VS_BIND_FRONT_AMBIENT) / kMaterialColors;
    const uint32_t color = kColors[(code - VS_BIND_FRONT_AMBIENT) % kMaterialColors];
    return {G4Attribute::kMaterial, static_cast<uint8_t>(face * kMaterialColors + color)};
  }
  // Any other code reads the shader's own input, which is found again by register number, not by
  // code.
  return {G4Attribute::kVariant, static_cast<uint8_t>(number)};
}

// The compiled form is used only while the compile slot holds this layer's own procedure, since
// the result is read as this layer's type. Null also covers a shader that is not marked compiled.
const G4CompiledVertexShader* CurrentCompiledShader(const GlContext& ctx) {
  if (ctx.vertexShader->vsTable == nullptr || ctx.vertexShader->procs.CompileVertexShader != G4CompileVertexShader) {
    return nullptr;
  }
  const G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, CurrentVertexShader(ctx));
  return compiled != nullptr && compiled->compiled ? compiled : nullptr;
}

}  // namespace

G4AttributeList G4ListShaderInputs(const GlContext& ctx) {
  G4AttributeList list;
  Builder add(list);
  add.Add(G4Attribute::kPosition);
  const G4CompiledVertexShader* compiled = CurrentCompiledShader(ctx);
  if (compiled == nullptr) return list;
  // Register 0 is the position whatever its binding says, so the bindings are read from 1.
  for (uint32_t number = 1; number < compiled->inputCount; ++number) {
    const G4AttributeEntry entry = ShaderInputOf(compiled->inputBindings[number], number);
    add.Add(entry.kind, entry.index, entry.components);
  }
  return list;
}

// TakeVertexValues also writes through this address, so it must lead to the stored value and not
// to a temporary. Read no more than the entry's components: the fog coordinate and a single face's
// shininess are lone floats. A variant answers null when no compiled shader is current.
const float* G4CurrentValueOf(const GlContext& ctx, const G4AttributeEntry& entry) {
  const CurrentAttributes& current = *ctx.current;
  switch (entry.kind) {
    case G4Attribute::kPosition: return current.streamPositions[0].data();
    case G4Attribute::kNormal: return current.normals[0].data();
    case G4Attribute::kColor: return current.vertexColor.data();
    case G4Attribute::kMaterial: {
      const MaterialRecord& material = ctx.faceMaterials->materials[entry.index / kMaterialColors];
      return MaterialColorOf(material, entry.index % kMaterialColors).data();
    }
    case G4Attribute::kSecondaryColor: return current.secondaryColor.data();
    case G4Attribute::kFogCoord: return &current.fogCoord;
    // Holds what G4TakeCurrentShininess last gathered, so that must run again before a changed
    // shininess shows here.
    case G4Attribute::kShininess: return G4(ctx).draw.shininessInput.data();
    case G4Attribute::kTexCoord: return current.texCoords[entry.index].data();
    case G4Attribute::kWeights: return current.weights.data();
    case G4Attribute::kSecondPosition: return current.streamPositions[1].data();
    case G4Attribute::kSecondNormal: return current.normals[1].data();
    case G4Attribute::kVariant: {
      // The index is a register of the shader current now, so a variant entry is meaningful only
      // while the shader it was listed for stays current.
      const G4CompiledVertexShader* compiled = CurrentCompiledShader(ctx);
      return compiled != nullptr ? compiled->inputs[entry.index].value.data() : nullptr;
    }
    case G4Attribute::kShininessOf: return &ctx.faceMaterials->materials[entry.index].shininess;
  }
  return nullptr;
}

}  // namespace zrv::gl
