#include "opengl/layers/g4/programs/fixed_function.h"

#include <array>
#include <optional>

#include "opengl/context/context.h"
#include "opengl/layers/g4/draw/attribute_list.h"
#include "opengl/layers/g4/programs/il_listing.h"
#include "opengl/layers/g4/programs/il_writer.h"
#include "opengl/shading/fixed/builder.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"

namespace zrv::gl {
namespace {

// The fog coordinate arrives in x of its own register.
constexpr int32_t kFogCoordComponent = kX;

IlWriter Writer(VertexProgramBuilder& builder) { return IlWriter({builder.ilTokens, builder.ilTokenCount}); }

void Finish(VertexProgramBuilder& builder, const IlWriter& writer) {
  if (writer.Failed()) builder.outOfMemory = true;
}

uint32_t RegisterWord(uint32_t type, int32_t index) {
  return IlRegisterWord(static_cast<IlRegisterType>(type), static_cast<uint32_t>(index));
}

// The generator numbers the secondary colour 1 among the colours and the fog output 1; a pixel program reads them as
// the secondary colour and the fog of number 0, and the library links an output to the input of the same register.
uint32_t ExportWord(uint32_t type, int32_t index) {
  if (type == kIlColor0 && index == 1) return IlRegisterWord(kIlColor1, 0);
  if (type == kIlFog) return IlRegisterWord(kIlFog, 0);
  return RegisterWord(type, index);
}

uint32_t SourceModifier(const VpSource& source) {
  uint32_t modifier = 0;
  for (uint32_t component = 0; component < 4; ++component) {
    const uint32_t negate = HasBit(source.negateMask, component) ? kIlNegateBit : 0;
    modifier = IlWithComponentField(modifier, component, source.selects[component] | negate);
  }
  return modifier;
}

// Omitted when it would say nothing.
std::optional<uint32_t> OptionalSourceModifier(const VpSource& source) {
  const uint32_t modifier = SourceModifier(source);
  if (modifier == kIlIdentitySwizzle) return std::nullopt;
  return modifier;
}

std::optional<uint32_t> OptionalDestinationModifier(const VpDestination& to) {
  if (to.writeMask == kVpAllLanes) return std::nullopt;
  return IlWriteModifier(to.writeMask);
}

// How an operation's operands differ from the plain form.
enum class Form { kPlain, kFirstSourceTimes2, kClampedResult };

// The library fogs a fragment by x of the fog input, where the generator leaves the factor in w: an instruction that
// writes w of the fog output writes x as well, each source's x read as its w.
VpDestination WithFogFactorInX(const VpDestination& to, std::span<VpSource> sources) {
  if (to.type != kIlFog || !HasBit(to.writeMask, kW)) return to;
  for (VpSource& source : sources) {
    source.selects[kX] = source.selects[kW];
    source.negateMask = (source.negateMask & ~(1u << kX)) | (HasBit(source.negateMask, kW) ? 1u << kX : 0);
  }
  return {to.type, to.index, to.writeMask | 1u << kX};
}

template <IlOpcode kOpcode, uint32_t kControl, uint32_t kSources, Form kForm = Form::kPlain>
void G4BuildInstruction(VertexProgramBuilder& builder, const VpDestination& original, std::span<const VpSource> given) {
  std::array<VpSource, kSources> operands;
  for (uint32_t i = 0; i < kSources; ++i) operands[i] = given[std::min<size_t>(i, given.size() - 1)];
  const VpDestination to = WithFogFactorInX(original, operands);
  const std::span<const VpSource> sources = operands;
  IlWriter writer = Writer(builder);
  writer.Opcode(kOpcode, kControl);
  if constexpr (kForm == Form::kClampedResult) {
    writer.Operand(ExportWord(to.type, to.index), IlWriteModifier(to.writeMask) | IlClamp::Encode(true));
  } else {
    writer.Operand(ExportWord(to.type, to.index), OptionalDestinationModifier(to));
  }
  for (uint32_t i = 0; i < kSources; ++i) {
    const VpSource& source = sources[std::min<size_t>(i, sources.size() - 1)];
    if (kForm == Form::kFirstSourceTimes2 && i == 0) {
      writer.Operand(RegisterWord(source.type, source.index), SourceModifier(source) | IlTimes2::Encode(true));
    } else {
      writer.Operand(RegisterWord(source.type, source.index), OptionalSourceModifier(source));
    }
  }
  Finish(builder, writer);
}

// The IL has no clamped multiply, and the generator asks for one only for outputs that this layer does not map.
void G4BuildNothing(VertexProgramBuilder&, const VpDestination&, std::span<const VpSource>) {}

// LIT reads N.L from x, N.H from y and the exponent from w of one register.
void G4BuildLightCoefficients(VertexProgramBuilder& builder, const VpDestination& to,
                              std::span<const VpSource> sources) {
  VpValue gathered;
  if (ProgAllocTemporary(builder, TemporaryKind::kWhole, gathered) != VPB_OK) return;
  const VpSource& nDotH = sources[0];
  const VpSource& nDotL = sources[std::min<size_t>(1, sources.size() - 1)];
  const VpSource& exponent = sources[std::min<size_t>(2, sources.size() - 1)];
  constexpr auto mov = G4BuildInstruction<IL_MOV, 0, 1>;
  const VpDestination lanes = gathered.Destination();
  mov(builder, {lanes.type, lanes.index, 1u << kX}, std::span(&nDotL, 1));
  mov(builder, {lanes.type, lanes.index, 1u << kY}, std::span(&nDotH, 1));
  mov(builder, {lanes.type, lanes.index, 1u << kW}, std::span(&exponent, 1));
  const VpSource whole{gathered.source.type, gathered.source.index};
  G4BuildInstruction<IL_LIT, 0, 1>(builder, to, std::span(&whole, 1));
  ProgReleaseTemporary(builder, gathered);
}

// Numbers the input registers in the order of the vertex's attributes, which is also the order of its streams.
class InputNumbers {
 public:
  int32_t Next() { return next_++; }
  int32_t Count() const { return next_; }

 private:
  int32_t next_ = 0;
};

VpInputMap AssignInputs(const GlContext& ctx, InputNumbers& numbers) {
  VpInputMap map;
  const G4AttributeList attributes = G4ListVertexAttributes(ctx);
  for (const G4AttributeEntry& entry : attributes.Entries()) {
    const int32_t number = numbers.Next();
    switch (entry.kind) {
      case G4Attribute::kPosition: map.positions[0] = number; break;
      case G4Attribute::kNormal: map.normals[0] = number; break;
      case G4Attribute::kColor: map.colors[0] = number; break;
      case G4Attribute::kMaterial: map.colors[entry.index] = number; break;
      case G4Attribute::kSecondaryColor: map.colors[1] = number; break;
      case G4Attribute::kFogCoord:
        map.fogCoord = number;
        map.fogCoordComponent = kFogCoordComponent;
        break;
      case G4Attribute::kShininess: map.shininess = number; break;
      case G4Attribute::kTexCoord: map.texCoords[entry.index] = number; break;
      case G4Attribute::kWeights: map.weights = number; break;
      case G4Attribute::kSecondPosition: map.positions[1] = number; break;
      case G4Attribute::kSecondNormal: map.normals[1] = number; break;
      case G4Attribute::kVariant:
      case G4Attribute::kShininessOf: break;  // Only the inputs of a shader.
    }
  }
  return map;
}

VpOutputMap AssignOutputs(const GlContext& ctx, const VpInputMap& inputs) {
  const bool lighting = ctx.lightingEnables->Has(LightingEnable::kLighting);
  const bool twoSided = lighting && ctx.lighting->TwoSidedLighting;
  const bool fog = ctx.fogEnables->Has(FogEnable::kFixedFog);
  const bool secondary =
      (lighting && (twoSided || ctx.lighting->SeparateSpecular)) || ProgPassesSecondaryColor(ctx) || fog;

  // No back colours: the card selects no colours by face, so a back face lit on its own side is the processor's,
  // and what the card draws under two-sided lighting takes the front colours. Exported, they would take the
  // interpolators of the coordinate sets, which the rasteriser has only so many of.
  VpOutputMap outputs;
  outputs.position = 0;
  outputs.colors[0] = 0;
  if (secondary) outputs.colors[1] = 1;
  if (fog) outputs.fog = 1;
  for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) {
    if (inputs.texCoords[unit] != kVpAbsent) outputs.texCoords[unit] = static_cast<int32_t>(unit);
  }
  // A fragment program's fog distance and window position ride in sets of their own, which no input fills.
  const auto carry = [&](FragmentInputEnable requested, uint32_t unit) {
    if (ctx.fragmentInputEnables->Has(requested) && unit < kTextureCoordSlots)
      outputs.texCoords[unit] = static_cast<int32_t>(unit);
  };
  carry(FragmentInputEnable::kFragmentProgramFog, ctx.fragmentProgram->derived.fogInterpolator);
  carry(FragmentInputEnable::kFragmentProgramPosition, ctx.fragmentProgram->derived.positionInterpolator);
  return outputs;
}

}  // namespace

void G4InstallIlVertexProgramProcs(VertexProgramProcs& procs) {
  procs.PrintVertexProgram = G4PrintVertexProgram;
  procs.AssignVertexProgramOutputs = G4AssignVertexProgramOutputs;
  // In the order of VpOperation.
  procs.VpBuildInstruction = {
      G4BuildInstruction<IL_DP4, 0, 2>,
      G4BuildInstruction<IL_MOV, 0, 1>,
      G4BuildInstruction<IL_MUL, 0, 2>,
      G4BuildInstruction<IL_ADD, 0, 2>,
      G4BuildInstruction<IL_MAD, 0, 3>,
      G4BuildInstruction<IL_MAD, 0, 3, Form::kFirstSourceTimes2>,
      G4BuildNothing,
      G4BuildInstruction<IL_MIN, 0, 2>,
      G4BuildInstruction<IL_MAX, 0, 2>,
      G4BuildInstruction<IL_SET, kIlSetLt, 2>,
      G4BuildInstruction<IL_SET, kIlSetGe, 2>,
      G4BuildInstruction<IL_ROUND, 0, 1>,
      G4BuildInstruction<IL_RCP, 0, 1>,
      G4BuildInstruction<IL_RSQ, 0, 1>,
      G4BuildInstruction<IL_EXP, 0, 1>,
      G4BuildInstruction<IL_EXPE, 0, 1>,
      G4BuildInstruction<IL_POW, 0, 2>,
      G4BuildInstruction<IL_POW, 0, 2, Form::kClampedResult>,
      G4BuildLightCoefficients,
  };
}

uint32_t G4AssignVertexProgramOutputs(GlContext& ctx, VertexProgramBuilder& builder) {
  InputNumbers numbers;
  const VpInputMap inputs = AssignInputs(ctx, numbers);
  ctx.fixedFunction->inputLayouts.fill(inputs);
  builder.outputs = AssignOutputs(ctx, inputs);

  IlWriter writer = Writer(builder);
  for (int32_t number = 0; number < numbers.Count(); ++number) {
    for (uint32_t word : IlInputDeclaration(static_cast<uint32_t>(number))) writer.Word(word);
  }
  Finish(builder, writer);
  return static_cast<uint32_t>(numbers.Count());
}

void G4BeginIlVertexProgram(VertexProgramBuilder& builder) {
  IlWriter writer = Writer(builder);
  writer.Word(kIlStreamMark);
  writer.Word(kIlGeneratedVertexVersion);
  Finish(builder, writer);
}

void G4EndIlVertexProgram(VertexProgramBuilder& builder) {
  // With lighting the generator keeps the fog factor in a temporary and sends it on only in the secondary colour's
  // alpha; the library reads it from the fog export.
  const VpValue& factor = builder.values.fogFactor;
  if (factor.IsPresent() && builder.outputs.fog != kVpAbsent) {
    G4BuildInstruction<IL_MOV, 0, 1>(builder, {kIlFog, builder.outputs.fog, 1u << kX | 1u << kW},
                                     std::span(&factor.source, 1));
  }
  IlWriter writer = Writer(builder);
  writer.Word(kIlEnd);
  Finish(builder, writer);
}

}  // namespace zrv::gl
