// The vertex streams of array draws while a shader runs on the engine: one for each of the current variant's input
// registers, from the array or the current value of the attribute that it reads, an application's variant array,
// or the current value of the variant that the compile put there.
#include <array>

#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g3/draw/array_streams.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/shader_mode.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/symbols.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/array_state.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"

namespace zrv::gl {
namespace {

using namespace g3;

// Builds the stream layout that array draws use while a shader runs on the engine.
// G3SetupShaderArrayFormats takes the hardware lock, picks the current variant and hands it to
// ShaderStreams, whose constructor empties the context's layout and notes which variant arrays
// feed which register. Build then walks the variant's route mask, turning inputs into array
// streams or constants, and its answer becomes pathAvailable. Constants are kept as pointers, so
// packed values live in the context's shaderValues and not in the builder. The route mask must be
// settled before a build, since register numbers are counted from it.
constexpr uint32_t kFirstColorBit = kVsRouteFirstColorSlot;
constexpr uint32_t kFirstUnitBit = kVsRouteFirstTexCoordSlot;
constexpr uint32_t kLastRouteBit = kVsRouteGenericBit;

bool Referenced(const VsSymbol& symbol) { return symbol.usedByCompiled && symbol.storage == GL_VARIANT_EXT; }

// Answers the first match in symbol order. valueLocked separates the variants bound to GL state
// from the application's own, and matrices are passed over because they span several registers.
// Null means that no such variant holds the register.
const VsSymbol* FindVariantForInput(const VsSymbolList& symbols, uint32_t reg, bool bound) {
  for (const VsSymbol& symbol : symbols.All()) {
    if (!Referenced(symbol) || symbol.valueLocked != bound || symbol.dataType == GL_MATRIX_EXT) continue;
    const VsSymbolRegisters* registers = G3SymbolRegisters(symbol);
    if (registers != nullptr && registers->registerIndex == reg) return &symbol;
  }
  return nullptr;
}

// The enabled variant arrays of the shader's variants, by the input register that each feeds.
struct VariantArrays {
  std::array<int32_t, G3_VS_MAX_INPUTS> byRegister{};  // the array slot, or -1
  bool fastPathForbidden = false;
};

// An array whose variant the shader lacks or does not use is skipped and leaves the fast path
// open. A used matrix, or a second array for the same register, forbids it, because byRegister has
// room for one slot per register.
VariantArrays ClassifyVariantArrays(const GlContext& ctx, const VertexShaderRecord& shader) {
  VariantArrays found;
  found.byRegister.fill(-1);
  const ClientArrayState& arrays = *ctx.arrays;
  // Clearing the lowest set bit at each turn visits the enabled arrays alone: bits 0110 give
  // kGenericArray + 1, then kGenericArray + 2.
  for (uint32_t bits = arrays.EnabledGenericArrays; bits != 0; bits &= bits - 1) {
    const uint32_t slot = kGenericArray + static_cast<uint32_t>(std::countr_zero(bits));
    const VsSymbol* symbol = shader.symbols.Find(arrays.ArrayRecords[slot].variantId);
    if (symbol == nullptr || !symbol->usedByCompiled) continue;
    const VsSymbolRegisters* registers = G3SymbolRegisters(*symbol);
    if (registers == nullptr) continue;
    // A matrix takes four registers, which no stream of one element fills.
    if (symbol->dataType == GL_MATRIX_EXT) {
      found.fastPathForbidden = true;
      continue;
    }
    int32_t& entry = found.byRegister.at(registers->registerIndex % G3_VS_MAX_INPUTS);
    if (entry >= 0) found.fastPathForbidden = true;  // two arrays for one register: one would be lost
    entry = static_cast<int32_t>(slot);
  }
  return found;
}

class ShaderStreams {
 public:
  ShaderStreams(GlContext& ctx, const VertexShaderRecord& shader, const CompiledVertexShader& variant)
      : ctx_(ctx), shader_(shader), variant_(variant), layout_(G3(ctx).arrayStreams->layout) {
    // The layout belongs to the context and still holds the previous build, so the counts, totals
    // and slot words are cleared before any input is added.
    layout_.count = layout_.vertexDwords = layout_.fixedDwords = 0;
    layout_.slotWords.fill(-1);
    arrays_ = ClassifyVariantArrays(ctx, shader);
  }

  // Adds position, then normal, then the routed slots in ascending bit order. False means that the
  // fast path cannot be used; the layout may still hold the inputs that were added.
  bool Build() {
    bool available = !arrays_.fastPathForbidden && !G3(ctx_).paths->curvettaActive;
    if (ArrayEnabled(kVertexArray)) {
      FromArray(kVsPositionInput, kVertexArray, false);
    } else {
      available = false;  // without positions there is nothing to stream
    }
    if (variant_.usesNormal) {
      ArrayOrCurrent(kVsNormalInput, kNormalArray, true, ctx_.current->normals[0].data(), 3, true);
    }
    // Registers are counted by set route bits, not by bit position: with only the first and third
    // colour bits set, the first reads kVsFirstSlotInput and the third kVsFirstSlotInput + 1. The
    // count advances even when Input adds no stream, so later inputs keep their registers.
    uint32_t reg = kVsFirstSlotInput;
    for (uint32_t bit = kFirstColorBit; bit <= kLastRouteBit; ++bit) {
      if ((variant_.inputRouteMask >> bit & 1) == 0) continue;
      Input(bit, reg);
      ++reg;
    }
    // Tested after the walk, as Add can set it at any input.
    if (overflow_) available = false;
    return available;
  }

 private:
  bool ArrayEnabled(uint32_t slot) const {
    const ClientArrayState& arrays = *ctx_.arrays;
    return (arrays.EnabledArrays >> slot & 1) != 0 && arrays.ArrayRecords[slot].pointer != nullptr;
  }

  // The range of the route bit tells what the register may hold. Where the variant does not use
  // the attribute of a colour or texture coordinate slot, control falls to the last line and the
  // register is taken as an application's variant.
  void Input(uint32_t bit, uint32_t reg) {
    const FaceMaterials& faceMaterials = *ctx_.faceMaterials;
    const auto& front = faceMaterials.materials[kFrontFace];
    const auto& back = faceMaterials.materials[kBackFace];
    if (bit < kFirstUnitBit) {
      const uint32_t slot = bit - kFirstColorBit;
      if (variant_.usesColorSlot[slot]) return BoundColorSlot(slot, reg);
    } else if (bit < kVsRoutePackedScalarsBit) {
      const uint32_t unit = bit - kFirstUnitBit;
      if (variant_.usesTexCoord[unit]) {
        return ArrayOrCurrent(reg, kTexCoordArray + unit, false, ctx_.current->texCoords[unit].data(), 4, false);
      }
    } else if (bit == kVsRoutePackedScalarsBit) {
      return PackedScalars(reg, front.shininess, back.shininess);
    } else if (bit == kVsRouteWeightBit) {
      if (variant_.usesWeight) {
        return ArrayOrCurrent(reg, kWeightArray, true, ctx_.current->weights.data(), 4, true);
      }
      return VariantArrayOrValues(reg, 1);
    }
    VariantArrayOrValues(reg, 4);
  }

  // Serves a slot from the attribute or material that the shader reads there. Materials go in as
  // constants for the whole draw, through pointers into the face material state.
  void BoundColorSlot(uint32_t slot, uint32_t reg) {
    const FaceMaterials& faceMaterials = *ctx_.faceMaterials;
    const auto& front = faceMaterials.materials[kFrontFace];
    const auto& back = faceMaterials.materials[kBackFace];
    switch (slot) {
      case 0:
        // The slot serves the colour, or the front emission where the shader reads that instead.
        if (const VsSymbol* bound = G3FindBoundVariantForInput(shader_.symbols, reg);
            bound != nullptr && bound->bindingKey != VS_BIND_COLOR) {
          return Constant(reg, front.emission.data(), 4, false);
        }
        return ArrayOrCurrent(reg, kColorArray, true, ctx_.current->color.data(), 4, true);
      case 1:
        // Slot 1 has two meanings: the secondary colour for a vertex program, the front ambient
        // material for a vertex shader.
        if (shader_.ownedByProgram) {
          return ArrayOrCurrent(reg, kSecondaryColorArray, true, ctx_.current->secondaryColor.data(), 3, true);
        }
        return Constant(reg, front.ambient.data(), 4, false);
      case 2: return Constant(reg, front.diffuse.data(), 4, false);
      case 3: return Constant(reg, front.specular.data(), 4, false);
      case 4: return Constant(reg, back.emission.data(), 4, false);
      case 5: return Constant(reg, back.ambient.data(), 4, false);
      case 6: return Constant(reg, back.diffuse.data(), 4, false);
      default: return Constant(reg, back.specular.data(), 4, false);
    }
  }

  // The fog coordinate in y and the shininesses in z and w, or values of the application's scalars.
  void PackedScalars(uint32_t reg, float frontShininess, float backShininess) {
    if (variant_.usesFogCoord && ArrayEnabled(kFogCoordArray)) {
      FromArray(reg, kFogCoordArray, false);
      if (layout_.count > 0) layout_.inputs[layout_.count - 1].xAlsoInY = true;
      return;
    }
    if (!variant_.usesFogCoord && arrays_.byRegister[reg] >= 0) return VariantArray(reg, 1);
    // Every lane from its own source: a stream of the fog alone would lose the others.
    PackedValue& value = NextValue();
    // Application scalars go in first and the bound values then overwrite their own lanes. With a
    // fog coordinate of 0.25, a front shininess of 32 and nothing else, (0, 0, 0, 1) becomes (0,
    // 0.25, 32, 1).
    FillScalars(value, reg);
    if (variant_.usesFogCoord) value[1] = ctx_.current->fogCoord;
    if (variant_.usesFrontShininess) value[2] = frontShininess;
    if (variant_.usesBackShininess) value[3] = backShininess;
    Constant(reg, value.data(), 4, false);
  }

  // The layout keeps a pointer to the value after this builder is gone, so the storage comes from
  // the context. It starts as (0, 0, 0, 1), which is what lanes without a source keep.
  PackedValue& NextValue() {
    auto& values = G3(ctx_).arrayStreams->shaderValues;
    PackedValue& value = values[packedValues_++ % values.size()];
    value = {0, 0, 0, 1};
    return value;
  }

  // The application's scalars that share the register, one a lane.
  void FillScalars(PackedValue& value, uint32_t reg) const {
    for (const VsSymbol& symbol : shader_.symbols.All()) {
      const VsSymbolRegisters* registers = G3SymbolRegisters(symbol);
      if (Referenced(symbol) && !symbol.valueLocked && symbol.dataType == GL_SCALAR_EXT && registers != nullptr &&
          registers->registerIndex == reg) {
        // A scalar placed in component 2 with value 7 turns (0, 0, 0, 1) into (0, 0, 7, 1).
        value[registers->component % 4] = symbol.value[0];
      }
    }
  }

  // An application's variant array, else the value of the variant that the register holds.
  void VariantArrayOrValues(uint32_t reg, uint32_t arrayComponents) {
    // An array takes precedence over the variant's current value.
    if (arrays_.byRegister[reg] >= 0) return VariantArray(reg, arrayComponents);
    if (const VsSymbol* symbol = G3FindUserVariantForInput(shader_.symbols, reg)) {
      // A vector fills the register alone and can be read in place. Scalars may share it, so they
      // are gathered into one packed value first.
      if (symbol->dataType != GL_SCALAR_EXT) return Constant(reg, symbol->value, 4, true);
      PackedValue& value = NextValue();
      FillScalars(value, reg);
      return Constant(reg, value.data(), 4, true);
    }
    // A bound variant that no attribute stream serves keeps its register; an input of nothing reads (0, 0, 0, 1).
    if (G3FindBoundVariantForInput(shader_.symbols, reg) != nullptr) return;
    Constant(reg, ctx_.current->color.data(), 4, true);
  }

  // The caller must have checked that byRegister holds a slot here, since -1 would index far
  // outside the records. One component is streamed for a scalar variant or when the caller asks
  // for one; otherwise the array's own size counts, so a vector array of size 3 streams three.
  void VariantArray(uint32_t reg, uint32_t components) {
    const auto slot = static_cast<uint32_t>(arrays_.byRegister[reg]);
    const ArrayRecord& record = ctx_.arrays->ArrayRecords[slot];
    const VsSymbol* symbol = shader_.symbols.Find(record.variantId);
    const uint32_t size =
        symbol != nullptr && symbol->dataType == GL_SCALAR_EXT ? 1 : static_cast<uint32_t>(record.size);
    Add(reg, slot, false, record.type, components == 1 ? 1 : size, record.normalized, nullptr);
  }

  // Either the caller or the array record can ask for normalization. Positions pass false and so
  // follow the record alone.
  void FromArray(uint32_t reg, uint32_t slot, bool normalized) {
    const ArrayRecord& record = ctx_.arrays->ArrayRecords[slot];
    Add(reg, slot, false, record.type, static_cast<uint32_t>(record.size), normalized || record.normalized, nullptr);
  }

  void ArrayOrCurrent(uint32_t reg, uint32_t slot, bool normalized, const float* current, uint32_t components,
                      bool currentNormalized) {
    // The component count and currentNormalized describe the current value only; an enabled array
    // brings its size and type from its record.
    if (ArrayEnabled(slot)) return FromArray(reg, slot, normalized);
    Constant(reg, current, components, currentNormalized);
  }

  void Constant(uint32_t reg, const float* value, uint32_t components, bool normalized) {
    // Slot 0 is only a filler here; the constant flag tells it from a real array slot.
    Add(reg, 0, true, GL_FLOAT, components, normalized, value);
  }

  void Add(uint32_t reg, uint32_t slot, bool constant, GLenum type, uint32_t components, bool normalized,
           const float* current) {
    // A full layout drops the input and raises overflow_, which makes Build refuse the fast path.
    if (layout_.count == kMaxArrayStreams) {
      overflow_ = true;
      return;
    }
    StreamInput& input = layout_.inputs[layout_.count];
    input = {.slot = static_cast<uint8_t>(slot),
             .constant = constant,
             .type = type,
             .components = components,
             .normalized = normalized,
             .current = current,
             .engineInput = static_cast<int8_t>(reg)};
    G3ContextState& state = G3(ctx_);
    // G3AddVertexStream is called here for the element's size in words. Zeroing the stream count
    // on both sides makes the call start from an empty list and leaves no stream counted
    // afterwards.
    state.arrayStreamCount = 0;
    input.elementWords = G3AddVertexStream(ctx_, 0, type, components, normalized);
    state.arrayStreamCount = 0;
    if (input.elementWords == 0) {
      overflow_ = true;  // a type that the engine cannot fetch
      return;
    }
    (constant ? layout_.fixedDwords : layout_.vertexDwords) += input.elementWords;
    // The count moves only once the engine accepts the type, so a refused entry is overwritten by
    // the next input and stays out of the totals. An array of 3 words and a constant of 4 leave
    // vertexDwords at 3 and fixedDwords at 4.
    ++layout_.count;
  }

  GlContext& ctx_;
  const VertexShaderRecord& shader_;
  const CompiledVertexShader& variant_;
  StreamLayout& layout_;
  VariantArrays arrays_;
  uint32_t packedValues_ = 0;
  bool overflow_ = false;
};

}  // namespace

const VsSymbol* G3FindUserVariantForInput(const VsSymbolList& symbols, uint32_t reg) {
  return FindVariantForInput(symbols, reg, false);
}

const VsSymbol* G3FindBoundVariantForInput(const VsSymbolList& symbols, uint32_t reg) {
  return FindVariantForInput(symbols, reg, true);
}

void G3SetupShaderArrayFormats(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  StreamLayout& layout = state.arrayStreams->layout;
  // Cleared before the lock is tried, so that a failed lock leaves the fast path off and not with
  // the answer of an earlier build.
  layout.pathAvailable = false;
  {
    // The inner block holds the lock just while the shader record and its variant are read.
    const HardwareLock lock(ctx.SharesObjects);
    if (!lock) return;
    VertexShaderRecord& shader = CurrentVertexShader(ctx);
    const CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
    if (variant == nullptr || !shader.hardwareCapable) {
      layout.count = 0;
    } else {
      layout.pathAvailable = ShaderStreams(ctx, shader, *variant).Build();
    }
  }
  // Marked even when no fast path came out, as the layout has been emptied or rebuilt by now.
  state.layerDirty |= G3_DIRTY_VERTEX_FORMAT;
  state.streamLayoutChanged = {true, true};
}

}  // namespace zrv::gl
