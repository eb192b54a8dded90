/*
 * Lays out the vertices of an array draw made with a vertex shader bound, as an ordered list of
 * fields, each fed by an array or by a value read once. G2SetupVertexShaderArrayFormats clears the
 * layout, fills it under the hardware lock through BuildFields, then sends the format when the
 * field count allows. The Add steps share one FieldList, which appends to the layout kept in the
 * G2 state, and may clear its fast path flag. G2SelectShaderArrayFastPath reads that stored layout
 * later, so the setup has to come first; it turns the array types into layout bits or refuses the
 * fast path.
 */
#include "opengl/layers/g2/programs/vertex_engine/array_formats.h"

#include <optional>

#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/programs/vertex_engine/compiled.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_registers.h"
#include "opengl/layers/g2/state.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/array_state.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kWordBytesHere = 4;
namespace values = g2::input_values;

constexpr Register kFirstScalarPlace = values::kInput15;  // Input 15's components, then input 12's.
constexpr uint32_t kScalarPlaces = 8;
// Not a usable index: a caller has to test for it before indexing a table by input.
constexpr uint32_t kNoPlace = UINT32_MAX;

// The input of a vector place's header, or kNoPlace.
uint32_t InputOfVectorHeader(uint32_t header) {
  for (const uint32_t input : values::kVectorInputs) {
    if (header == values::VectorHeader(input)) return input;
  }
  return kNoPlace;
}

// The variant arrays of the bound shader, by the place their variant was given.
struct VariantArrays {
  std::array<const ArrayRecord*, kScalarPlaces> scalars{};  // by register, from kFirstScalarPlace
  std::array<const ArrayRecord*, kG2InputSlots> vectors{};  // by input
  bool matrix = false;
};

// Matches each enabled generic array to the place its variant holds in the compiled shader. Arrays
// whose variant is unknown or not used by the compiled program are passed over. When two arrays
// land on one place, the one in the lowest slot is kept.
VariantArrays FindVariantArrays(const GlContext& ctx, const VertexShaderRecord& shader) {
  VariantArrays found;
  const VertexArrayState& arrays = *ctx.arrays;
  // Clears the lowest set bit on each round: slots of binary 1010 visit generic arrays 1 and 3,
  // then stop.
  for (uint32_t slots = arrays.EnabledGenericArrays; slots != 0; slots &= slots - 1) {
    const ArrayRecord& record = arrays.ArrayRecords[kGenericArray + std::countr_zero(slots)];
    const VsSymbol* variant = shader.symbols.Find(record.variantId);
    if (!variant || !variant->usedByCompiled) continue;
    const G2VsRegisterRecord* registers = RegistersOf(*variant);
    // Tested before the register record, so a matrix variant is noted even without one;
    // BuildFields then starts with the fast path off.
    if (variant->dataType == GL_MATRIX_EXT) {
      found.matrix = true;
    } else if (!registers) {
      continue;
    } else if (variant->dataType == GL_SCALAR_EXT) {
      // A header below the first scalar's wraps round to a huge unsigned number, so the single
      // test against kScalarPlaces rejects both ends. Places 0 to 3 are the lanes of input 15, and
      // 4 to 7 those of input 12.
      const uint32_t place = registers->headers[0] - values::ScalarHeader(kFirstScalarPlace);
      if (place < kScalarPlaces && !found.scalars[place]) found.scalars[place] = &record;
    } else if (const uint32_t input = InputOfVectorHeader(registers->headers[0]); input != kNoPlace) {
      if (!found.vectors[input]) found.vectors[input] = &record;
    }
  }
  return found;
}

// The value an input takes when neither an array nor a variant of the program's own feeds it: the attribute or the
// material colour whose register it is.
const float* ConstantRecordOf(const GlContext& ctx, const VertexShaderRecord& shader, uint32_t input) {
  const CurrentAttributes& current = *ctx.current;
  const auto& [front, back] = ctx.faceMaterials->materials;
  switch (input) {
    // Several registers serve two purposes; the shader's input mask tells whether the attribute or
    // the material colour is meant.
    case 1: return current.normals[0].data();
    case 2: return shader.inputMask.Has(VsInput::kColor) ? current.color.data() : front.emission.data();
    case 3:
      return shader.inputMask.Has(VsInput::kSecondaryColor) ? current.secondaryColor.data() : front.ambient.data();
    case 4: return front.diffuse.data();
    case 5: return front.specular.data();
    case 11:
      // The shift binds before the mask, so this tests bit 5, the use of texture unit 5, whose
      // coordinates share input 11 with the back emission.
      return shader.inputMask.Has(VsInput::kTexCoords) && (shader.texCoordInputUsed >> 5 & 1)
                 ? current.texCoords[5].data()
                 : back.emission.data();
    case 12: return back.ambient.data();
    case 13: return back.diffuse.data();
    case 14: return back.specular.data();
    // Inputs 6 to 10 give units 0 to 4. For an input below 6 the subtraction wraps, and the
    // minimum brings it back to the last slot, so the index stays in range.
    default: return current.texCoords[std::min<uint32_t>(input - 6, kTextureCoordSlots - 1)].data();
  }
}

// Appends fields to the layout in the G2 state, keeping the format word and the dword totals in
// step. It holds references alone, so it must not outlive the shader and compiled form it was
// given.
class FieldList {
 public:
  FieldList(GlContext& ctx, const VertexShaderRecord& shader, const G2CompiledVertexShader& compiled)
      : ctx_(ctx), shader_(shader), compiled_(compiled), format_(G2(ctx).shaderEngine.arrays) {}

  // An input past the end of the map counts as unused.
  bool InUse(uint32_t input) const { return input < compiled_.inputMap.size() && compiled_.inputMap[input].inUse; }

  void AddArray(uint32_t input, const ArrayRecord& array, bool normalise) {
    // The call returns the dwords that the input takes in a vertex, which go into both the format
    // word and the running total.
    const uint32_t n = G2AddVertexArrayFormat(ctx_, input, array.type, static_cast<uint32_t>(array.size), normalise);
    // An array in video memory is read at its stride; one in client memory is packed into the stream.
    const uint32_t second = array.objectBuffer ? static_cast<uint32_t>(array.effectiveStride) / kWordBytesHere : n;
    // With n of 3, a stride of 32 bytes in a buffer object gives 3 | 8 << 8, or 0x803; in client
    // memory the word is 0x303. The record's address is stored, and FastPathBitsOf later
    // identifies the array by it, so callers must pass the context's own record and not a copy.
    Append({.input = input,
            .array = &array,
            .components = static_cast<uint32_t>(array.size),
            .formatWord = n | second << 8});
    format_.clientDwords += n;
  }

  // Keeps the pointer and not the floats, so the value's storage has to stay valid as long as the
  // layout. The format word's second byte stays zero, as there is no array to step through.
  void AddConstant(uint32_t input, const float* value, bool normalise, uint32_t components = 4) {
    const uint32_t n = G2AddVertexArrayFormat(ctx_, input, GL_FLOAT, components, normalise);
    Append({.input = input, .value = value, .components = components, .formatWord = n});
    format_.constantDwords += n;
  }

  // A constant from the program's vector variant on the input, else from the input's own record.
  void AddVariantOrRecord(uint32_t input, bool normalise) {
    const VsSymbol* variant = G2FindVectorVariantOnInput(shader_.symbols, input);
    AddConstant(input, variant ? variant->value : ConstantRecordOf(ctx_, shader_, input), normalise);
  }

 private:
  // A field past the table's end is counted but not stored, so readers must check the count
  // against the table's size before walking it.
  void Append(const G2ShaderArrayField& field) {
    if (format_.count < format_.fields.size()) format_.fields[format_.count] = field;
    ++format_.count;
  }

  GlContext& ctx_;
  const VertexShaderRecord& shader_;
  const G2CompiledVertexShader& compiled_;
  G2ShaderArrayFormat& format_;
};

bool Enabled(const GlContext& ctx, uint32_t slot) { return HasBit(ctx.arrays->EnabledArrays, slot); }

// What the steps that lay out an array draw's fields read, and whether the fast path can still send them.
struct FieldInputs {
  GlContext& ctx;
  const VertexShaderRecord& shader;
  const VariantArrays& variants;
  const std::array<bool, kG2InputReads>& read;
  const std::array<ArrayRecord, kArraySlots>& records;
  // Refers to the flag in the stored layout: a step that clears it here clears it for
  // G2SelectShaderArrayFastPath too.
  bool& fastPath;
};

// Input 12's x: a scalar of the program's own; its other lanes cannot come from an array.
void AddInput12Scalar(const FieldInputs& in, FieldList& list) {
  // Place 4 is input 12's x, as input 15 takes the first four places.
  if (in.variants.scalars[4]) {
    list.AddArray(12, *in.variants.scalars[4], false);
  } else if (in.variants.scalars[5] || in.variants.scalars[6] || in.variants.scalars[7]) {
    in.fastPath = false;
  } else if (list.InUse(12) && !in.read[G2_READ_INPUT12] && !G2FindVectorVariantOnInput(in.shader.symbols, 12)) {
    in.fastPath = false;
  }
}

void AddNormal(const FieldInputs& in, FieldList& list) {
  if (in.read[G2_READ_NORMAL]) {
    if (Enabled(in.ctx, kNormalArray)) {
      list.AddArray(1, in.records[kNormalArray], true);
    } else {
      // The current normal goes out as three components, without the normalise flag that the array
      // gets.
      list.AddConstant(1, in.ctx.current->normals[0].data(), false, 3);
    }
  }
}

void AddInput15Scalar(const FieldInputs& in, FieldList& list) {
  if (in.variants.scalars[0]) list.AddArray(15, *in.variants.scalars[0], false);
  // An array can feed x alone here; one on y, z or w, or a program that reads z or w, rules the
  // fast path out.
  if (in.variants.scalars[1] || in.read[G2_READ_INPUT15Z] || in.variants.scalars[2] || in.read[G2_READ_INPUT15W] ||
      in.variants.scalars[3]) {
    in.fastPath = false;
  }
}

// Input 2: the colour the program reads, else its variant's array, else a value.
void AddColor(const FieldInputs& in, FieldList& list) {
  // The order of the branches is the precedence: the conventional colour hides a variant array on
  // input 2, and that array hides the single value. A program that reads input 2 without the
  // colour bit in its mask falls through to the front emission.
  if (in.read[G2_READ_INPUT2] && in.shader.inputMask.Has(VsInput::kColor)) {
    if (Enabled(in.ctx, kColorArray)) {
      list.AddArray(2, in.records[kColorArray], true);
    } else {
      list.AddConstant(2, in.ctx.current->color.data(), true);
    }
  } else if (in.variants.vectors[2]) {
    list.AddArray(2, *in.variants.vectors[2], in.variants.vectors[2]->normalized);
  } else if (in.read[G2_READ_INPUT2] || list.InUse(2)) {
    list.AddVariantOrRecord(2, true);
  }
}

// Inputs 3 to 5: material colours, or the secondary colour the program reads in input 3.
void AddMaterialColors(const FieldInputs& in, FieldList& list) {
  for (uint32_t input = 3; input <= 5; ++input) {
    const bool reads = in.read[G2_READ_INPUT3 + (input - 3)];
    if (reads && input == 3 && in.shader.inputMask.Has(VsInput::kSecondaryColor) &&
        Enabled(in.ctx, kSecondaryColorArray)) {
      list.AddArray(3, in.records[kSecondaryColorArray], true);
    } else if (reads) {
      // Also covers a secondary colour without an enabled array, for which ConstantRecordOf
      // returns the current one.
      list.AddConstant(input, ConstantRecordOf(in.ctx, in.shader, input), false);
    } else if (in.variants.vectors[input]) {
      list.AddArray(input, *in.variants.vectors[input], in.variants.vectors[input]->normalized);
    } else if (list.InUse(input)) {
      list.AddVariantOrRecord(input, true);
    }
  }
}

// The back material's emission, ambient and diffuse colours.
void AddBackMaterial(const FieldInputs& in, FieldList& list) {
  // Runs before AddTexCoords, which relies on input 11 being filled already when the back emission
  // is read.
  for (const auto& [input, entry] :
       {std::pair{11u, G2_READ_BACK_EMISSION}, std::pair{12u, G2_READ_INPUT12}, std::pair{13u, G2_READ_INPUT13}}) {
    if (in.read[entry]) list.AddConstant(input, ConstantRecordOf(in.ctx, in.shader, input), false);
  }
  if (in.read[G2_READ_INPUT14]) {
    list.AddConstant(14, ConstantRecordOf(in.ctx, in.shader, 14), false);
  } else if (list.InUse(14)) {
    list.AddVariantOrRecord(14, true);
  }
}

// Inputs 6 to 11: the texture coordinates of the six units.
void AddTexCoords(const FieldInputs& in, FieldList& list) {
  for (uint32_t unit = 0; unit < 6; ++unit) {
    const uint32_t input = 6 + unit;
    // Unit 5 and the back emission share input 11. When the emission is read its field is already
    // in the list, so the coordinates must not claim the input as well.
    if (in.read[G2_READ_TEXCOORD0 + unit] && !(unit == 5 && in.read[G2_READ_BACK_EMISSION])) {
      if (Enabled(in.ctx, kTexCoordArray + unit)) {
        list.AddArray(input, in.records[kTexCoordArray + unit], false);
      } else {
        const ArrayRecord& record = in.records[kTexCoordArray + unit];
        // Sends as many components as the current coordinate was given, or all four when no count
        // is recorded.
        list.AddConstant(input, in.ctx.current->texCoords[unit].data(), false,
                         record.currentCount > 0 ? static_cast<uint32_t>(record.currentCount) : 4);
      }
    } else if (in.variants.vectors[input]) {
      list.AddArray(input, *in.variants.vectors[input], in.variants.vectors[input]->normalized);
    } else if (list.InUse(input) && !(unit == 5 && in.read[G2_READ_BACK_EMISSION])) {
      list.AddVariantOrRecord(input, true);
    }
  }
}

void AddInput13(const FieldInputs& in, FieldList& list) {
  if (in.variants.vectors[13]) {
    // A variant's array brings its own normalise setting, unlike the conventional arrays, whose
    // setting is fixed by their kind.
    list.AddArray(13, *in.variants.vectors[13], in.variants.vectors[13]->normalized);
  } else if (list.InUse(13) && !in.read[G2_READ_INPUT13]) {
    // When the program reads input 13 as the back diffuse colour, AddBackMaterial has already
    // added it.
    list.AddVariantOrRecord(13, true);
  }
}

// The part under the lock: the fields, and whether the fast path can send them. False when there is no layout.
bool BuildFields(GlContext& ctx) {
  G2ShaderArrayFormat& format = G2(ctx).shaderEngine.arrays;
  const VertexShaderRecord& shader = CurrentVertexShader(ctx);
  const G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader);
  if (!compiled) return false;
  const VariantArrays variants = FindVariantArrays(ctx, shader);

  // Set before the position test, so both flags hold even when the draw has no position array and
  // no layout results.
  format.arraysSet = format.arraysChecked = true;
  // The fast path starts out allowed or not by these conditions; the steps below can only take it
  // away.
  format.fastPath = !ctx.vertexPathSettings->noBatchEmitters && !variants.matrix && !G2(ctx).vertexBufferPath;
  if (!Enabled(ctx, kVertexArray)) return false;

  const FieldInputs in{ctx, shader, variants, compiled->inputRead, ctx.arrays->ArrayRecords, format.fastPath};
  FieldList list(ctx, shader, *compiled);
  // The order of these calls is the order of the fields, and it does not follow the input numbers:
  // 12 and 15 come among the first. Moving a call changes the format that is sent.
  list.AddArray(0, in.records[kVertexArray], false);
  AddInput12Scalar(in, list);
  AddNormal(in, list);
  AddInput15Scalar(in, list);
  AddColor(in, list);
  AddMaterialColors(in, list);
  AddBackMaterial(in, list);
  AddTexCoords(in, list);
  AddInput13(in, list);
  return true;
}

// The fast path's layout bits of one array field, or none when the field is of another kind.
std::optional<G2FastPathFormat> FastPathBitsOf(const GlContext& ctx, const G2ShaderArrayField& field) {
  const ArrayRecord& array = *field.array;
  const auto& records = ctx.arrays->ArrayRecords;
  if (&array == &records[kVertexArray]) {
    if (array.size != 3 || (array.type != GL_FLOAT && array.type != GL_DOUBLE)) return std::nullopt;
    return array.type == GL_DOUBLE ? G2_FAST_PATH_POSITION_DOUBLE : 0;
  }
  if (&array == &records[kNormalArray]) {
    if (array.size != 3 || array.type != GL_FLOAT) return std::nullopt;
    return G2_FAST_PATH_NORMAL;
  }
  if (&array == &records[kColorArray]) {
    if (array.type == GL_UNSIGNED_BYTE && array.size == 4) return G2_FAST_PATH_COLOR_UBYTE4;
    if (array.type == GL_FLOAT && array.size == 3) return G2_FAST_PATH_COLOR_FLOAT3;
    if (array.type == GL_FLOAT && array.size == 4) return G2_FAST_PATH_COLOR_FLOAT4;
    return std::nullopt;
  }
  // Unit 0 with two floats is the one texture coordinate layout accepted; other units end at the
  // refusal below.
  if (&array == &records[kTexCoordArray] && array.type == GL_FLOAT && array.size == 2) return G2_FAST_PATH_TEXCOORD0;
  return std::nullopt;
}

}  // namespace

// Returns the first match, or null. A variant with a locked value, or one given no register
// header, is skipped.
const VsSymbol* G2FindVectorVariantOnInput(const VsSymbolList& symbols, uint32_t input) {
  for (const VsSymbol& symbol : symbols.All()) {
    const G2VsRegisterRecord* registers = RegistersOf(symbol);
    if (symbol.usedByCompiled && symbol.storage == GL_VARIANT_EXT && !symbol.valueLocked &&
        symbol.dataType == GL_VECTOR_EXT && registers && registers->headers[0] != 0 &&
        registers->registers[0] == input) {
      return &symbol;
    }
  }
  return nullptr;
}

void G2SetupVertexShaderArrayFormats(GlContext& ctx) {
  G2State& state = G2(ctx);
  G2ShaderArrayFormat& format = state.shaderEngine.arrays;
  // Append counts on from what it finds, so an old layout has to be cleared before the new fields
  // are added.
  format = {};
  state.arrayFormat = {};
  bool laidOut = false;
  // The lock lives to the end of this statement, so finishing and emitting the format below happen
  // after its release. Failing to get it counts as having no layout.
  if (const HardwareLock lock(ctx.SharesObjects); lock) laidOut = BuildFields(ctx);
  if (!laidOut) {
    format.fastPath = false;
    return;
  }
  format.countCopy = format.count;
  // A lone position, or more fields than the packet holds, cannot be sent this way.
  constexpr uint32_t kTooManyFields = 13;
  // Counts from 2 to 12 are sent. That also keeps a layout too long for the 19-entry table from
  // going further.
  if (format.count != 1 && format.count < kTooManyFields) {
    G2FinishVertexArrayFormat(ctx);
    G2EmitVertexArrayFormat(ctx);
  } else {
    format.fastPath = false;
  }
}

// Combines the bits of all array fields, and a single unsuitable one refuses the whole draw. Float
// positions with float normals and four-byte colours give G2_FAST_PATH_NORMAL |
// G2_FAST_PATH_COLOR_UBYTE4.
G2FastPathFormat G2SelectShaderArrayFastPath(const GlContext& ctx) {
  const G2ShaderArrayFormat& format = G2(ctx).shaderEngine.arrays;
  // The count is compared with the table's size because it can exceed the stored fields, and the
  // loop below would then read past them. Selection and feedback modes do not take the fast path.
  if (!format.fastPath || ctx.feedback->RenderMode != GL_RENDER || format.count > format.fields.size()) {
    return G2_FAST_PATH_NONE;
  }
  G2FastPathFormat layout = 0;
  for (uint32_t i = 0; i < format.count; ++i) {
    const G2ShaderArrayField& field = format.fields[i];
    // A value read once is in its register already.
    if (!field.array) continue;
    const std::optional<G2FastPathFormat> bits = FastPathBitsOf(ctx, field);
    if (!bits) return G2_FAST_PATH_NONE;
    layout |= *bits;
  }
  return layout;
}

}  // namespace zrv::gl
