// What the bound fragment program, and whether it is enabled, asks of the rest of the pipeline.
#include <algorithm>
#include <bit>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/enable.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"

namespace zrv::gl {
namespace {

// Indexed by the numeric value of FpTarget, so the entries must keep the order of that
// enumeration. Entry zero is empty: a unit whose target has the value zero asks for no texture
// target.
constexpr std::array<Flags<UnitEnable>, 6> kTargetBits{Flags<UnitEnable>{},         UnitEnable::kTexture1D,
                                                       UnitEnable::kTexture2D,      UnitEnable::kTexture3D,
                                                       UnitEnable::kTextureCubeMap, UnitEnable::kTextureRectangle};

// Assigning an empty record first drops what was derived for the previous program, interpolators
// included, so this has to run before ChooseInterpolators adds to the result.
void DescribeProgram(GlContext& ctx, const FragmentProgramUsage& usage) {
  DerivedFragmentProgramState& derived = ctx.fragmentProgram->derived = {};
  derived.texCoordMask = usage.texCoordMask;
  derived.textureUnitMask = usage.textureUnitMask;
  const uint32_t units =
      (usage.texCoordMask | usage.textureUnitMask) & LowBits(ctx.textureUnitCounts->MaxActiveTextureUnits);
  // The index of the highest bit, or -1 when no unit is used: coordinate set 0 and image unit 2
  // give 0b101, a width of 3 and a highest unit of 2.
  derived.highestUnit = static_cast<int32_t>(std::bit_width(units)) - 1;
  std::ranges::transform(usage.unitTargets, derived.unitTargetBits.begin(),
                         [](FpTarget target) { return kTargetBits[ToUnderlying(target)]; });
}

void UpdateFlag(GlContext& ctx, FragmentInputEnable flag, bool on, auto group) {
  if (ctx.fragmentInputEnables->Has(flag) == on) return;
  ctx.fragmentInputEnables->flags.Set(flag, on);
  CoreMarkDirty(ctx, group);
}

// While the request stands, another program may want the value in another coordinate set.
void RequestFromVertexStage(GlContext& ctx, FragmentInputEnable flag, FixedFunctionBit request, bool on) {
  // Has must still give the previous state here, so the mark comes before the store. A request
  // being withdrawn marks the vertex stage once more; one that was off and stays off marks
  // nothing.
  if (on || ctx.fragmentInputEnables->Has(flag)) CoreMarkDirty(ctx, DirtyBitA::kVertexShader);
  ctx.fragmentInputEnables->flags.Set(flag, on);
  ctx.fixedFunctionKey->state.Set(request, on);
}

// Fog coordinate and position travel in the first coordinate sets that the program does not read.
void ChooseInterpolators(GlContext& ctx, const FragmentProgramUsage& usage) {
  DerivedFragmentProgramState& derived = ctx.fragmentProgram->derived;
  // With eight coordinate sets and a program that reads sets 0 and 1, the free mask is 0b11111100:
  // fog takes set 2 and position set 3, or position takes set 2 if fog is not read.
  uint32_t freeSets = ~usage.texCoordMask & LowBits(ctx.coordUnitCounts->MaxTextureCoordUnits);
  const auto takeSet = [&]() -> uint32_t {
    // The count is one past the last set, so it names none of them, and highestUnit is not raised
    // for it.
    if (!freeSets) return ctx.coordUnitCounts->MaxTextureCoordUnits;
    const int32_t set = std::countr_zero(freeSets);
    freeSets &= freeSets - 1;
    derived.highestUnit = std::max(derived.highestUnit, set);
    return set;
  };
  if (usage.usesFog) derived.fogInterpolator = takeSet();
  if (usage.readsPosition) derived.positionInterpolator = takeSet();
  // Copied even when fog is not read, so that the geometry state does not keep the set of an
  // earlier program.
  ctx.geometry->fragmentFogUnit = derived.fogInterpolator;
}

void TakeOverTextureUnits(GlContext& ctx, Flags<FragmentProgramPart> parts) {
  const DerivedFragmentProgramState& derived = ctx.fragmentProgram->derived;
  // The bounds and arrays taken once: the stores to the enables would otherwise have them read again each unit.
  uint32_t changed = 0;
  const uint32_t count = std::min(ctx.textureUnitCounts->MaxTextureImageUnits, kFpTextureUnitSlots);
  const std::array<Flags<UnitEnable>, kFpTextureUnitSlots> targets = derived.unitTargetBits;
  Flags<UnitEnable>* const unitEnables = ctx.textureEnables->TexCoordUnitEnables.data();
  for (uint32_t unit = 0; unit < count; ++unit) {
    Flags<UnitEnable> enables = unitEnables[unit];
    const Flags<UnitEnable> before = enables;
    // Only the target bits are replaced; whatever else is enabled for the unit survives.
    enables.Clear(UnitEnable::kAnyTarget);
    enables |= targets[unit];
    unitEnables[unit] = enables;
    if (enables != before) changed |= 1u << unit;
  }
  // A highestUnit of -1 becomes 0 here and leaves the limit alone. The limit is raised to cover
  // the sets taken for fog and position too, and is not lowered.
  ctx.features->EnabledUnitLimit = std::max<uint32_t>(ctx.features->EnabledUnitLimit, derived.highestUnit + 1);

  // Every unit is resolved again; a layer may pass over those that only this marked and whose targets stayed.
  DirtyState& dirty = *ctx.dirty;
  const uint32_t units = LowBits(ctx.textureUnitCounts->MaxActiveTextureUnits);
  // Read before the marks below, so that it holds just the units already pending for another
  // reason; units left over from an earlier pass that kept their targets do not count.
  const uint32_t markedOtherwise = dirty.DirtyD & ~dirty.DirtyUnitsRetakenAlike;
  CoreMarkFragmentProgram(ctx, parts);
  CoreMarkTextureUnitsChanged(ctx, units);
  // With units 0b1111, changed 0b0010 and markedOtherwise 0b0100, units 0 and 3 remain: 0b1001.
  dirty.DirtyUnitsRetakenAlike = units & ~changed & ~markedOtherwise;
}

}  // namespace

void ProgUpdateFragmentProgramState(GlContext& ctx, Flags<FragmentProgramPart> parts) {
  // A record without a valid program has used nothing.
  const FragmentProgramUsage& bound = ProgBoundFragmentProgram(ctx).usage;
  // The bound program is described even while disabled; the flags and interpolators below follow
  // the effective usage instead.
  DescribeProgram(ctx, bound);

  const bool enabled = ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram);
  // An empty usage sends the disabled case down the same path, which withdraws each flag and
  // request that the program had set.
  const FragmentProgramUsage usage = enabled ? bound : FragmentProgramUsage{};
  const bool secondaryColor = enabled ? usage.readsSecondaryColor
                                      : ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShaderValid);
  UpdateFlag(ctx, FragmentInputEnable::kFragmentProgramDepth, usage.writesDepth, DirtyBitB::kDepth);
  UpdateFlag(ctx, FragmentInputEnable::kFragmentProgramSecondaryColor, usage.readsSecondaryColor,
             DirtyBitA::kVertexShader);
  UpdateFlag(ctx, FragmentInputEnable::kFragmentShaderInForce, secondaryColor, DirtyBitA::kLighting);
  UpdateFlag(ctx, FragmentInputEnable::kFragmentProgramKil, usage.containsKil, DirtyBitA::kGeneral);
  RequestFromVertexStage(ctx, FragmentInputEnable::kFragmentProgramFog, FixedFunctionBit::kFogInterpolant,
                         usage.usesFog);
  RequestFromVertexStage(ctx, FragmentInputEnable::kFragmentProgramPosition, FixedFunctionBit::kPositionInterpolant,
                         usage.readsPosition);
  ChooseInterpolators(ctx, usage);
  CoreUpdateFixedFog(ctx);

  ctx.features->fragmentTexCoordUnits = enabled ? usage.texCoordMask : ctx.fragmentShaders->textureUnitMask;
  enabled ? TakeOverTextureUnits(ctx, parts) : CoreMarkDirty(ctx, DirtyBitB::kBufferSelection);
}

}  // namespace zrv::gl
