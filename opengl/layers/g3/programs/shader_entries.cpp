// The attribute entries of shader mode. The immediate entries write an attribute to a fixed input register of the
// engine; the compile numbers a shader's inputs densely, so that register may hold a value of the shader's own. Such
// an attribute is only stored, unless the shader reads it.
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/errors.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/core/vertex/selectors.h"
#include "opengl/core/vertex/weights.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/begin_end.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/programs/shader_mode.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/services/dispatch.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g3::vertex_input;

// The fixed input registers of the attributes.
constexpr uint32_t kFirstTexCoordInput = 10;
constexpr uint32_t kColorInput = 2;
constexpr uint32_t kSecondaryColorInput = 3;
constexpr uint32_t kFogCoordInput = 18;
constexpr uint32_t kWeightInput = 19;

bool InputInUse(const CompiledVertexShader& variant, uint32_t reg) {
  return reg < variant.inputRegisters.size() && variant.inputRegisters[reg].inUse;
}

// The rule: send when the shader reads the attribute, or when its register holds nothing of the shader's.
bool Sends(const CompiledVertexShader* variant, bool read, uint32_t reg) {
  return variant == nullptr || read || !InputInUse(*variant, reg);
}

const CompiledVertexShader* CurrentVariant(const GlContext& ctx) {
  return G3CurrentVariant(ctx, CurrentVertexShader(ctx));
}

template <size_t kCount>
void TakeTexCoord(GlContext& ctx, uint32_t unit, const Vec4& st, bool send) {
  ctx.current->texCoords[unit] = st;
  // An older packet of the first unit must not be read back over this value.
  if (unit == 0) G3(ctx).readBack.texCoord0Packet = nullptr;
  if (!send) return;
  PacketWriter out = StreamWriter(ctx);
  const Register reg = TexCoord(unit);
  if constexpr (kCount <= 2) out.Write(reg, st[kX], st[kY]);
  if constexpr (kCount == 3) out.Write(reg, st[kX], st[kY], st[kZ]);
  if constexpr (kCount == 4) out.Write(reg, st);
  G3AfterImmediatePacket(ctx);
}

template <bool kSend>
struct TexCoordEntry {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    TakeTexCoord<kCount>(CurrentContext(), 0, PlainVector<kCount>(v), kSend);
  }
};

// Decides by the unit of each call, as the unit is an argument.
struct ShaderModeMultiTexCoord {
  template <size_t kCount, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    const std::optional<uint32_t> found = DecodeTextureUnit(target, ctx.coordUnitCounts->MaxTextureCoordUnits);
    if (!found) return;
    const uint32_t unit = *found;
    const HardwareLock lock(ctx.SharesObjects);
    if (!lock) return;
    const CompiledVertexShader* variant = CurrentVariant(ctx);
    const bool read = variant != nullptr && unit < kVsTexCoordSlots && variant->usesTexCoord[unit];
    TakeTexCoord<kCount>(ctx, unit, PlainVector<kCount>(v), Sends(variant, read, kFirstTexCoordInput + unit));
  }
};

template <bool kSend>
struct SecondaryColorEntry {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    static_assert(kCount == 3);
    GlContext& ctx = CurrentContext();
    const Vec4 c = NormalizedVector<kCount>(v);
    ctx.current->secondaryColor = ctx.current->vertexSecondaryColor = {c[kX], c[kY], c[kZ], 0.0f};
    if (!kSend) return;
    StreamWriter(ctx).Write(kSecondaryColor, c[kX], c[kY], c[kZ]);
    G3AfterImmediatePacket(ctx);
  }
};

template <bool kSend>
struct WeightEntry {
  template <typename T>
  static void Take(GLint size, const T* weights) {
    GlContext& ctx = CurrentContext();
    if (!CoreStoreWeights(ctx, size, weights)) return;
    const std::array<float, kVertexUnitSlots>& current = ctx.current->weights;
    if (!kSend) return;
    PacketWriter out = StreamWriter(ctx);
    for (GLint i = 0; i < size; ++i) out.Write(Weight(static_cast<uint32_t>(i)), current[i]);
    G3AfterImmediatePacket(ctx);
  }
};

// The sending form hands the value to the per-vertex fog procedure, which writes it to the register.
template <bool kSend>
struct FogCoordEntry {
  template <size_t, typename T>
  static void Take(const T* coordinate) {
    GlContext& ctx = CurrentContext();
    const auto value = static_cast<float>(*coordinate);
    ctx.current->fogCoord = value;
    if (kSend) ctx.layerVertices->ComputeVertexFog(ctx, value);
  }
};

template <template <bool> typename Entry, typename Install>
void InstallEither(bool send, Install install) {
  send ? install(Entry<true>{}) : install(Entry<false>{});
}

}  // namespace

void G3InstallVertexShaderDispatch(GlContext& ctx) {
  // The patch path keeps its own entries.
  if (G3(ctx).paths->vertexBufferPathActive) return;
  DispatchTable& table = *ctx.immediate;
  {
    const HardwareLock lock(ctx.SharesObjects);
    if (!lock) return;
    const CompiledVertexShader* variant = CurrentVariant(ctx);
    const bool texCoord0 = Sends(variant, variant && variant->usesTexCoord[0], kFirstTexCoordInput);
    const bool secondary = Sends(variant, variant && variant->usesColorSlot[1], kSecondaryColorInput);
    const bool fog = Sends(variant, variant && variant->usesFogCoord, kFogCoordInput);
    const bool weights = Sends(variant, variant && variant->usesWeight, kWeightInput);
    // The colour's input serves the front emission for some shaders, and a value of the shader's own for others:
    // then the colour is only stored.
    const bool colorRead = variant != nullptr && variant->usesColorSlot[0] &&
                           !G3EmissionTakesColorInput(CurrentVertexShader(ctx), *variant);
    G3InstallDirectAttributeEntries(table);
    if (!Sends(variant, colorRead, kColorInput)) CoreInstallCurrentColorEntries(table);
    InstallEither<TexCoordEntry>(texCoord0, [&]<typename E>(E) { InstallTexCoordFamily<E>(table); });
    InstallMultiTexCoordFamily<ShaderModeMultiTexCoord>(table);
    InstallEither<SecondaryColorEntry>(secondary, [&]<typename E>(E) { InstallSecondaryColorFamily<E>(table); });
    InstallEither<WeightEntry>(weights, [&]<typename E>(E) { InstallWeightFamily<E>(table); });
    InstallEither<FogCoordEntry>(fog, [&]<typename E>(E) {
      InstallForms<E>(table.glFogCoordfEXT, table.glFogCoordfvEXT);
      InstallForms<E>(table.glFogCoorddEXT, table.glFogCoorddvEXT);
    });
  }
  if (ctx.validation->ListCompileMode == 0) IcdSetDispatchTable(ctx, table);
  table.dispatchChangeWord = 0;
}

}  // namespace zrv::gl
