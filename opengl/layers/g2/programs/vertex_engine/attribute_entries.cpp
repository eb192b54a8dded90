/*
 * Turns the immediate-mode calls for colour, secondary colour, texture coordinates, fog and
 * weights into stored current values and, where allowed, register writes to the stream.
 * G2InstallVertexShaderAttributeEntries first works out from the compiled shader which inputs are
 * guarded and whether fog and weights are read, keeps this in the G2 state, and then fills the
 * dispatch table. Each entry later consults that state, so it has to match the shader that is
 * running. The current value is updated before the test, so a value that is not written is still
 * remembered.
 */
#include "opengl/layers/g2/programs/vertex_engine/attribute_entries.h"

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/core/vertex/selectors.h"
#include "opengl/core/vertex/weights.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/draw/color_entries.h"
#include "opengl/layers/g2/state.h"
#include "opengl/services/dispatch.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kFirstTexCoordInput = 6;
constexpr uint32_t kColorInput = 2;
constexpr uint32_t kSecondaryColorInput = 3;
constexpr uint32_t kInputRegisterWords = 4;

// Bit n stands for input n. The shift binds tighter than the mask, so with guardedInputs 0x44
// inputs 2 and 6 are guarded and input 3 is not.
bool Guarded(const GlContext& ctx, uint32_t input) { return G2(ctx).shaderEngine.guardedInputs >> input & 1; }

// The shared end of both texture-coordinate entries; `unit` must already be within range, as it
// indexes the current coordinates unchecked. The remembered unit 0 packet is dropped even for a
// guarded input, because the current value has changed by then.
void TakeCoordinates(GlContext& ctx, uint32_t unit, const Vec4& coordinates) {
  ctx.current->texCoords[unit] = coordinates;
  G2State& state = G2(ctx);
  if (unit == 0) state.attributePackets.texCoord0 = nullptr;
  if (Guarded(ctx, kFirstTexCoordInput + unit)) return;
  // Each input takes four words, so unit 2 is written at kTexCoord0.index + 8.
  StreamWriter(ctx).Write(Register{kTexCoord0.index + kInputRegisterWords * unit}, coordinates);
  G2AfterDirectPacket(ctx);
}

struct ShaderTexCoord {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    TakeCoordinates(CurrentContext(), 0, PlainVector<kCount>(v));
  }
};

struct ShaderMultiTexCoord {
  template <size_t kCount, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    const uint32_t unit = G2TextureUnitOfTarget(target);
    // The unit is unsigned, so a target below its base has wrapped to a very large number and this
    // one comparison turns it away too, before anything is stored.
    if (unit >= ctx.coordUnitCounts->MaxTextureCoordUnits) return IcdSetGlError(GL_INVALID_ENUM);
    TakeCoordinates(ctx, unit, PlainVector<kCount>(v));
  }
};

struct ShaderSecondaryColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    Vec4 color = NormalizedVector<kCount>(v);
    // The fourth component is forced to zero whatever the caller passed, and the stored values get
    // the same zero as the register.
    color[kW] = 0.0f;
    ctx.current->secondaryColor = ctx.current->vertexSecondaryColor = color;
    if (Guarded(ctx, kSecondaryColorInput)) return;
    StreamWriter(ctx).Write(kSecondaryColor, color);
    G2AfterDirectPacket(ctx);
  }
};

// The colour shares input 2 with the front emission and with a variant's place: while one of those holds it, the
// current colour is kept and not written.
struct ShaderColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    Vec4 color = NormalizedVector<kCount>(v);
    // Three components mean an opaque colour; with four, the caller's alpha stays.
    if constexpr (kCount == 3) color[kW] = 1.0f;
    ctx.current->color = color;
    G2State& state = G2(ctx);
    state.attributePackets.color = nullptr;
    if (Guarded(ctx, kColorInput)) return;
    StreamWriter(ctx).Write(kColor, color);
    G2AfterDirectPacket(ctx);
  }
};

struct ShaderFogCoord {
  template <size_t, typename T>
  static void Take(const T* coordinate) {
    GlContext& ctx = CurrentContext();
    ctx.current->fogCoord = static_cast<float>(*coordinate);
    // Fog and weights use a flag of their own in place of a guard bit: without a reader the value
    // is only kept.
    if (!G2(ctx).shaderEngine.readsFogCoord) return;
    StreamWriter(ctx).Write(kFogFactor, ctx.current->fogCoord);
    G2AfterDirectPacket(ctx);
  }
};

struct ShaderWeights {
  template <typename T>
  static void Take(GLint size, const T* weights) {
    GlContext& ctx = CurrentContext();
    // A refused call ends here, before any register is touched. After a successful store the whole
    // current array is sent, not just the `size` values that the caller gave.
    if (!CoreStoreWeights(ctx, size, weights)) return;
    const std::array<float, kVertexUnitSlots>& current = ctx.current->weights;
    if (!G2(ctx).shaderEngine.readsWeights) return;
    StreamWriter(ctx).Write(kShaderWeights, current);
    G2AfterDirectPacket(ctx);
  }
};

// An input is guarded when an unbound variant holds it and the program does not read it as its attribute.
uint32_t GuardedInputs(const VertexShaderRecord& shader, const G2CompiledVertexShader& compiled) {
  // Inputs beyond the map count as free. A variant that shares its input with an attribute the
  // program does read leaves the input unguarded.
  const auto heldByVariant = [&](uint32_t input, G2InputRead attribute) {
    return input < compiled.inputMap.size() && compiled.inputMap[input].inUse && !compiled.inputRead[attribute];
  };
  uint32_t guarded = 0;
  for (uint32_t unit = 0; unit < 6; ++unit) {
    if (heldByVariant(kFirstTexCoordInput + unit, static_cast<G2InputRead>(G2_READ_TEXCOORD0 + unit))) {
      guarded |= 1u << (kFirstTexCoordInput + unit);
    }
  }
  // A shader bound to the front ambient reads input 3 too, but not as the secondary colour.
  if (heldByVariant(kSecondaryColorInput, G2_READ_INPUT3)) guarded |= 1u << kSecondaryColorInput;
  // A read of input 2 alone does not tell what is read there, so the colour bit of the input mask
  // has to agree. A program that reads input 2 without the colour bit gives readsColor false and
  // heldOtherwise true, and so sets bit 2, the value 4.
  const bool readsColor = compiled.inputRead[G2_READ_INPUT2] && shader.inputMask.Has(VsInput::kColor);
  const bool heldOtherwise = compiled.inputRead[G2_READ_INPUT2] ||
                             (kColorInput < compiled.inputMap.size() && compiled.inputMap[kColorInput].inUse);
  if (!readsColor && heldOtherwise) guarded |= 1u << kColorInput;
  return guarded;
}

}  // namespace

uint32_t G2TextureUnitOfTarget(GLenum target) {
  // Two bits of the target pick the base to subtract. Nothing is checked here, so a caller has to
  // compare the result with its number of units.
  return target - MULTITEXCOORD_TARGET_BASES[target >> kTargetInterfaceShift & 3];
}

void G2InstallVertexShaderAttributeEntries(GlContext& ctx, const G2CompiledVertexShader& compiled) {
  G2State& state = G2(ctx);
  if (state.vertexBufferPath) return;
  state.shaderEngine.guardedInputs = GuardedInputs(CurrentVertexShader(ctx), compiled);
  DispatchTable& table = *ctx.immediate;
  InstallColorFamily<ShaderColor>(table);
  state.shaderEngine.readsFogCoord = compiled.inputRead[G2_READ_FOG_COORD];
  state.shaderEngine.readsWeights = compiled.inputRead[G2_READ_WEIGHT];
  InstallForms<ShaderFogCoord>(table.glFogCoordfEXT, table.glFogCoordfvEXT);
  InstallForms<ShaderFogCoord>(table.glFogCoorddEXT, table.glFogCoorddvEXT);
  InstallWeightFamily<ShaderWeights>(table);
  InstallTexCoordFamily<ShaderTexCoord>(table);
  InstallMultiTexCoordFamily<ShaderMultiTexCoord>(table);
  InstallSecondaryColorFamily<ShaderSecondaryColor>(table);
  // While a display list is being compiled the table is filled but not made the current one.
  if (!ctx.validation->ListCompileMode) IcdSetDispatchTable(ctx, table);
  table.dispatchChangeWord = 0;
}

}  // namespace zrv::gl
