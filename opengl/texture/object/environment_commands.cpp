// glTexEnv and the bump-mapping parameters. The record is what queries read; the key words are derived from it.
#include <algorithm>
#include <optional>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/texture_units.h"
#include "opengl/texture/object/arguments.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/entries.h"
#include "opengl/texture/object/unit_key.h"

namespace zrv::gl {
namespace {

// Each of these answers nothing for a value that the parameter does not take.

std::optional<EnvModeCode> ModeCode(GLenum mode) {
  using enum EnvModeCode;
  // Serves as the validity test as well as the translation: SetEnumerant stores only a mode that
  // has a code, so PackEnvironment finds a code for each mode set that way.
  switch (mode) {
    case GL_REPLACE: return kReplace;
    case GL_MODULATE: return kModulate;
    case GL_ADD: return kAdd;
    case GL_DECAL: return kDecal;
    case GL_BLEND: return kBlend;
    case GL_COMBINE: return kCombine;
    default: return std::nullopt;
  }
}

// The RGB and the alpha codes are separate types whose enumerators have the same names, so one
// switch serves both. Functions that only RGB takes are handled in RgbFunctionCode, and are
// therefore refused for alpha.
template <typename Code>
std::optional<Code> CombineCode(GLenum function) {
  switch (function) {
    case GL_REPLACE: return Code::kReplace;
    case GL_MODULATE: return Code::kModulate;
    case GL_ADD: return Code::kAdd;
    case GL_ADD_SIGNED: return Code::kAddSigned;
    case GL_INTERPOLATE: return Code::kInterpolate;
    case GL_SUBTRACT: return Code::kSubtract;
    case GL_MODULATE_ADD_ZRV: return Code::kModulateAdd;
    case GL_MODULATE_SIGNED_ADD_ZRV: return Code::kModulateSignedAdd;
    case GL_MODULATE_SUBTRACT_ZRV: return Code::kModulateSubtract;
    default: return std::nullopt;
  }
}

// The core and the EXT enumerants of a dot product have different values but share a code. The
// record keeps the one that was given, so a query can return it unchanged.
std::optional<CombineRgbCode> RgbFunctionCode(GLenum function) {
  switch (function) {
    case GL_BUMP_ENVMAP_ZRV: return CombineRgbCode::kBumpEnvMap;
    case GL_DOT3_RGB:
    case GL_DOT3_RGB_EXT: return CombineRgbCode::kDot3Rgb;
    case GL_DOT3_RGBA:
    case GL_DOT3_RGBA_EXT: return CombineRgbCode::kDot3Rgba;
    default: return CombineCode<CombineRgbCode>(function);
  }
}

// Exact comparison is enough, because 1, 2 and 4 have exact float values. A scale of 3 has no
// code, and SetScale refuses it.
std::optional<CombineScaleCode> ScaleCode(float scale) {
  if (scale == 1.0f) return CombineScaleCode::kOne;
  if (scale == 2.0f) return CombineScaleCode::kTwo;
  if (scale == 4.0f) return CombineScaleCode::kFour;
  return std::nullopt;
}

// The bound is the fixed number of slots and not the count of units that this context offers.
// GL_TEXTURE0 + kTextureCoordSlots is the first value outside.
bool NamesUnit(GLenum value) { return value >= GL_TEXTURE0 && value < GL_TEXTURE0 + kTextureCoordSlots; }

std::optional<CombineSourceCode> SourceCode(GLenum source) {
  using enum CombineSourceCode;
  // The codes of the unit sources must be consecutive: GL_TEXTURE2 becomes the code of kTexture0
  // plus 2.
  if (NamesUnit(source)) return static_cast<CombineSourceCode>(ToUnderlying(kTexture0) + (source - GL_TEXTURE0));
  switch (source) {
    case GL_TEXTURE: return kTexture;
    case GL_CONSTANT: return kConstant;
    case GL_PRIMARY_COLOR: return kPrimaryColor;
    case GL_PREVIOUS: return kPrevious;
    case GL_ZERO: return kZero;
    case GL_ONE: return kOne;
    case GL_FOG: return kFog;
    default: return std::nullopt;
  }
}

// Relies on the four enumerants from GL_SRC_COLOR to GL_ONE_MINUS_SRC_ALPHA being consecutive, and
// on the codes following the same order. GL_SRC_ALPHA, the third of them, becomes 2.
std::optional<CombineOperandCode> OperandCode(GLenum operand) {
  if (operand < GL_SRC_COLOR || operand > GL_ONE_MINUS_SRC_ALPHA) return std::nullopt;
  return static_cast<CombineOperandCode>(operand - GL_SRC_COLOR);
}

// Differs from the alpha sources in two ways: the secondary colour is accepted although it has no
// code, and fog is refused although it has one.
bool IsRgbSource(GLenum source) {
  return source == GL_SECONDARY_COLOR_ZRVX || (source != GL_FOG && SourceCode(source));
}
// With only these two operands allowed, one bit in the key is enough to tell them apart.
bool IsAlphaOperand(GLenum operand) { return operand == GL_SRC_ALPHA || operand == GL_ONE_MINUS_SRC_ALPHA; }

// The secondary colour has no code, and leaves its field as it was.
template <typename Field, typename Code>
void Pack(uint32_t& key, std::optional<Code> code) {
  if (code) Field::Set(key, *code);
}

// The index is a template parameter because each key field is a type of its own. The RGB sources
// are not packed here, since those of arguments 0 and 1 lie in the other key word.
template <unsigned kIndex>
void PackArgument(uint32_t& keyB, const TextureEnvRecord& env) {
  Pack<unit_key_b::SourceAlpha<kIndex>>(keyB, SourceCode(env.sourceAlpha[kIndex]));
  Pack<unit_key_b::OperandRgb<kIndex>>(keyB, OperandCode(env.operandRgb[kIndex]));
  unit_key_b::InvertsAlpha<kIndex>::Set(keyB, env.operandAlpha[kIndex] == GL_ONE_MINUS_SRC_ALPHA);
}

// Derives all the environment's fields again, whichever parameter was set, so callers need not say
// what changed. Binding a texture writes other fields of the same key word, and these must
// survive; hence the field by field updates.
void PackEnvironment(GlContext& ctx, uint32_t unit) {
  const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
  TextureUnitKeys& keys = *ctx.unitKeys;
  uint32_t& keyA = keys.unitKeyA[unit];
  uint32_t& keyB = keys.unitKeyB[unit];
  Pack<unit_key_a::Mode>(keyA, ModeCode(env.mode));
  Pack<unit_key_a::CombineRgb>(keyA, RgbFunctionCode(env.combineRgb));
  Pack<unit_key_a::CombineAlpha>(keyA, CombineCode<CombineAlphaCode>(env.combineAlpha));
  Pack<unit_key_a::RgbScale>(keyA, ScaleCode(env.rgbScale));
  Pack<unit_key_a::AlphaScale>(keyA, ScaleCode(env.alphaScale));
  Pack<unit_key_a::Source0Rgb>(keyA, SourceCode(env.sourceRgb[0]));
  Pack<unit_key_a::Source1Rgb>(keyA, SourceCode(env.sourceRgb[1]));
  Pack<unit_key_b::Source2Rgb>(keyB, SourceCode(env.sourceRgb[2]));
  PackArgument<0>(keyB, env);
  PackArgument<1>(keyB, env);
  PackArgument<2>(keyB, env);
  // Stored as an enumerant and packed as an index: GL_TEXTURE3 becomes 3. The record must hold a
  // unit enumerant even before the first command, or the unsigned subtraction would wrap.
  unit_key_b::BumpTarget::Set(keyB, env.bumpTarget - GL_TEXTURE0);
  SetBits(keys.PointCoordReplaceMask, 1u << unit, env.coordReplace);
}

// The setters answer the error to record, if any.

template <typename Accepted>
GLenum Store(GLenum& field, GLenum value, Accepted accepted) {
  // The argument is either a bool or an optional code. For a code, what is tested is whether there
  // is one and not its value, so a code of zero is accepted too. On refusal the field keeps its
  // old value.
  if (!accepted) return GL_INVALID_ENUM;
  field = value;
  return GL_NO_ERROR;
}

GLenum SetScale(float& field, float scale) {
  // A scale is a number and not an enumerant, so a bad one gives GL_INVALID_VALUE where the other
  // setters give GL_INVALID_ENUM.
  if (!ScaleCode(scale)) return GL_INVALID_VALUE;
  field = scale;
  return GL_NO_ERROR;
}

// The three names of each source or operand group are consecutive, so subtraction gives the
// argument's index: GL_SOURCE2_RGB - GL_SOURCE0_RGB is 2.
GLenum SetEnumerant(TextureEnvRecord& env, GLenum name, GLenum value) {
  switch (name) {
    case GL_TEXTURE_ENV_MODE: return Store(env.mode, value, ModeCode(value));
    case GL_COMBINE_RGB: return Store(env.combineRgb, value, RgbFunctionCode(value));
    case GL_COMBINE_ALPHA: return Store(env.combineAlpha, value, CombineCode<CombineAlphaCode>(value));
    case GL_SOURCE0_RGB:
    case GL_SOURCE1_RGB:
    case GL_SOURCE2_RGB: return Store(env.sourceRgb[name - GL_SOURCE0_RGB], value, IsRgbSource(value));
    case GL_SOURCE0_ALPHA:
    case GL_SOURCE1_ALPHA:
    case GL_SOURCE2_ALPHA: return Store(env.sourceAlpha[name - GL_SOURCE0_ALPHA], value, SourceCode(value));
    case GL_OPERAND0_RGB:
    case GL_OPERAND1_RGB:
    case GL_OPERAND2_RGB: return Store(env.operandRgb[name - GL_OPERAND0_RGB], value, OperandCode(value));
    case GL_OPERAND0_ALPHA:
    case GL_OPERAND1_ALPHA:
    case GL_OPERAND2_ALPHA: return Store(env.operandAlpha[name - GL_OPERAND0_ALPHA], value, IsAlphaOperand(value));
    // Zero is allowed beside the unit names. Neither output unit goes into the key words; they
    // live in the record alone.
    case GL_TEXTURE_OUTPUT_RGB_ZRVX: return Store(env.outputRgbUnit, value, value == 0 || NamesUnit(value));
    case GL_TEXTURE_OUTPUT_ALPHA_ZRVX: return Store(env.outputAlphaUnit, value, value == 0 || NamesUnit(value));
    case GL_BUMP_TARGET_ZRV: return Store(env.bumpTarget, value, NamesUnit(value));
    default: return GL_INVALID_ENUM;
  }
}

void SetEnvColor(GlContext& ctx, TextureEnvRecord& env, const Color& color) {
  CoreScaleClampColor(ctx, env.envColor, color.data());
  env.envColorSet = true;
  // Packed before the loop below multiplies the components by the buffer scale. In the other order
  // the packed colour would be made from the scaled values.
  env.envColorPacked = CorePackColor(env.envColor);
  for (size_t i = 0; i < color.size(); ++i) env.envColor[i] *= ctx.scaling->bufferScale[i];
  CoreMarkDirty(ctx, DirtyBitB::kTextureEnv);
  CoreMarkFragmentProgramParameters(ctx);
}

void SetLodBias(GlContext& ctx, TextureEnvRecord& env, float bias) {
  const float limit = ctx.limits->maxTextureLodBias;
  // The comparison is arranged so that a NaN, for which it is false, ends up at -limit. With a
  // limit of 4, a bias of 6 is stored as 4 and one of -9 as -4.
  env.lodBias = bias > -limit ? std::min(bias, limit) : -limit;
  CallIfSet(ctx.layerTextures->SetTextureLodBias, ctx, env);
}

// Tries the parameters that are not plain enumerants first and leaves the rest to SetEnumerant,
// which also refuses unknown names. The colour is the one parameter that needs more than
// values[0].
template <typename T>
GLenum SetEnvironment(GlContext& ctx, TextureEnvRecord& env, GLenum name, const T* values) {
  switch (name) {
    case GL_RGB_SCALE: return SetScale(env.rgbScale, static_cast<float>(values[0]));
    case GL_ALPHA_SCALE: return SetScale(env.alphaScale, static_cast<float>(values[0]));
    case GL_TEXTURE_ENV_COLOR: SetEnvColor(ctx, env, CoreReadColor(values)); return GL_NO_ERROR;
    case GL_TEXTURE_LOD_BIAS: SetLodBias(ctx, env, static_cast<float>(values[0])); return GL_NO_ERROR;
    case GL_COORD_REPLACE_ARB: env.coordReplace = values[0] != 0; return GL_NO_ERROR;
    default: return SetEnumerant(env, name, AsEnum(values[0]));
  }
}

// A combiner that reads the secondary colour needs the transform stage to pass it on.
void NoteSecondaryColorUse(GlContext& ctx) {
  // The flag belongs to the whole context, so all units are searched: when one unit stops reading
  // the secondary colour, another may still do so.
  const auto units = std::span(ctx.textureUnits->units).first(ctx.textureUnitCounts->MaxTextureUnits);
  const bool used = std::ranges::any_of(units, [](const TextureUnitState& unit) {
    return std::ranges::count(unit.env.sourceRgb, GL_SECONDARY_COLOR_ZRVX);
  });
  // Leaves early when nothing has changed, to spare the lighting state a needless update on every
  // glTexEnv.
  if (used == ctx.fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor)) return;
  ctx.fragmentInputEnables->flags.Set(FragmentInputEnable::kCombinerSecondaryColor, used);
  CoreMarkDirty(ctx, DirtyBitA::kLighting);
}

// GL_TEXTURE_ENV lets every name through and leaves the judgement to SetEnvironment. The other two
// targets take one name each.
bool TargetHas(GLenum target, GLenum name) {
  return target == GL_TEXTURE_ENV || (target == GL_TEXTURE_FILTER_CONTROL && name == GL_TEXTURE_LOD_BIAS) ||
         (target == GL_POINT_SPRITE_ARB && name == GL_COORD_REPLACE_ARB);
}

template <typename T>
void TexTexEnvv(GLenum target, GLenum name, const T* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx) || RefusedWithoutImageUnit(ctx)) return;
  if (!TargetHas(target, name)) return IcdSetGlError(GL_INVALID_ENUM);

  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
  // Has to be read before SetEnvironment overwrites the mode. Going from GL_DECAL to GL_MODULATE
  // marks the unit as changed, while GL_MODULATE to GL_ADD only marks it as edited.
  const bool wasDecal = env.mode == GL_DECAL;
  // A refused value leaves the record as it was, so the key words still agree with it and need no
  // packing.
  if (const GLenum error = SetEnvironment(ctx, env, name, values)) return IcdSetGlError(error);
  PackEnvironment(ctx, unit);

  // A decal has no use for some textures that every other mode takes.
  const bool mayResolveOtherwise = wasDecal != (env.mode == GL_DECAL);
  // On a disabled unit the record and the keys are still updated; only the mark is left out.
  if (TexIsUnitEnabled(ctx, unit)) {
    (mayResolveOtherwise ? CoreMarkTextureUnitsChanged : CoreMarkTextureUnitsEdited)(ctx, 1u << unit);
  }
  NoteSecondaryColorUse(ctx);
}

template <typename T>
void TexTexEnv(GLenum target, GLenum name, T value) {
  // The colour exists only in the vector form. Let through, it would be read from beyond the
  // single value whose address is passed below.
  if (name == GL_TEXTURE_ENV_COLOR) return IcdSetGlError(GL_INVALID_ENUM);
  TexTexEnvv(target, name, &value);
}

// Null, with the error recorded, when the active unit has no bump state to get at.
Vec4* ActiveBumpMatrix(GlContext& ctx) {
  if (RefusedInsidePrimitive(ctx)) return nullptr;
  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  // The limit is MaxTextureUnits here, not the image units that RefusedWithoutImageUnit goes by.
  if (unit < ctx.textureUnitCounts->MaxTextureUnits) return &ctx.textureUnits->units[unit].bumpRotMatrix;
  IcdSetGlError(GL_INVALID_OPERATION);
  return nullptr;
}

template <typename T>
void TexTexBumpParameterZRV(GLenum name, const T* values) {
  GlContext& ctx = CurrentContext();
  Vec4* matrix = ActiveBumpMatrix(ctx);
  if (!matrix) return;
  // Checked after the unit, so on a unit without bump state a bad name gives GL_INVALID_OPERATION.
  if (name != GL_BUMP_ROT_MATRIX_ZRV) return IcdSetGlError(GL_INVALID_ENUM);
  for (float& element : *matrix) element = AsFraction(*values++);
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
  // A layer keeps the matrix with the unit's environment, and sends it again only when that is edited.
  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  if (TexIsUnitEnabled(ctx, unit)) CoreMarkTextureUnitsEdited(ctx, 1u << unit);
}

template <typename T>
void TexGetTexBumpParameterZRV(GLenum name, T* values) {
  GlContext& ctx = CurrentContext();
  const Vec4* matrix = ActiveBumpMatrix(ctx);
  if (!matrix) return;
  const TextureLayerTraits& traits = *ctx.textureTraits;
  switch (name) {
    case GL_BUMP_ROT_MATRIX_ZRV:
      // A plain copy to integers would cut the fractions off and turn 0.5 into 0, so the integer
      // form converts each element instead.
      if constexpr (std::is_integral_v<T>) {
        std::ranges::transform(*matrix, values, CoreNormalizedToInt);
      } else {
        std::ranges::copy(*matrix, values);
      }
      break;
    case GL_BUMP_ROT_MATRIX_SIZE_ZRV: *values = static_cast<T>(matrix->size()); break;
    case GL_BUMP_NUM_TEX_UNITS_ZRV: *values = static_cast<T>(traits.bumpUnitCount); break;
    // Writes as many values as GL_BUMP_NUM_TEX_UNITS_ZRV reports, so the application must ask for
    // that number first to make its array large enough.
    case GL_BUMP_TEX_UNITS_ZRV: std::copy_n(traits.bumpUnitEnums.begin(), traits.bumpUnitCount, values); break;
    default: IcdSetGlError(GL_INVALID_ENUM);
  }
}

}  // namespace

// Brings the layer and the key words into line with the records. These must already hold their
// initial values, since everything here is read from them.
void TexInitEnvironments(GlContext& ctx) {
  for (uint32_t unit = 0; unit < ctx.textureUnitCounts->MaxTextureImageUnits; ++unit) {
    CallIfSet(ctx.layerTextures->SetTextureLodBias, ctx, ctx.textureUnits->units[unit].env);
    PackEnvironment(ctx, unit);
  }
}

// The integer and the float commands are two instances of the same templates, so a change to one
// form reaches the other.
void TexInstallEnvironmentEntries(DispatchTable& table) {
  table.glTexEnvf = TexTexEnv<GLfloat>;
  table.glTexEnvi = TexTexEnv<GLint>;
  table.glTexEnvfv = TexTexEnvv<GLfloat>;
  table.glTexEnviv = TexTexEnvv<GLint>;
  table.glTexBumpParameterfvZRV = TexTexBumpParameterZRV<GLfloat>;
  table.glTexBumpParameterivZRV = TexTexBumpParameterZRV<GLint>;
  table.glGetTexBumpParameterfvZRV = TexGetTexBumpParameterZRV<GLfloat>;
  table.glGetTexBumpParameterivZRV = TexGetTexBumpParameterZRV<GLint>;
}

}  // namespace zrv::gl
