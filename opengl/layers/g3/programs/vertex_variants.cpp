// The compiled variants of vertex shaders: one set for each shader in each context, with its cache keyed by the
// enables that the code depends on, the limits that are reported, and the setters of the values the code reads.
#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/layers/g3/programs/engine_limits.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

// Counts reported to the application.
constexpr VsCounts kOptimizedLimits{.instructions = G3_VS_MAX_INSTRUCTIONS,
                                    .variants = 17,
                                    .invariants = G3_VS_MAX_CONSTANTS,
                                    .localConstants = G3_VS_MAX_CONSTANTS,
                                    .locals = G3_VS_MAX_TEMPORARIES};

// Bits of the variant key. Bits 0-4 choose the bucket.
constexpr uint32_t kKeyPointSize = 1u << 0;
// This bit and the next three are set in G3ComputeVariantKey only when the code writes the output
// concerned and the matching enable is on.
constexpr uint32_t kKeyBackColors = 1u << 1;
constexpr uint32_t kKeyFogInColor1 = 1u << 2;
constexpr uint32_t kKeyFogCopy = 1u << 3;
constexpr uint32_t kKeyPositionCopy = 1u << 4;
// The interpolator numbers sit above the low five bits, so variants that differ only in them share
// a chain and are told apart by comparing the whole key. The fog number has bits 5 to 17 before it
// would run into the position number.
constexpr uint32_t kKeyFogUnitShift = 5;
constexpr uint32_t kKeyPositionUnitShift = 18;

// Returns a reference to the context's own pointer, so that G3InitVertexShaderLimits can fill it
// and G3VsFree can clear it through the same expression.
VsPlacementCounters*& PlacementOf(GlContext& ctx) {
  return reinterpret_cast<VsPlacementCounters*&>(ctx.vertexShader->vsMemoryRecord);
}

// Null until G3VsAllocCompiled has filled the slot, and again after FreeVariantSet, so callers
// test the result.
VertexShaderVariantSet* SetOf(const VertexShaderRecord& shader, uint32_t slot) {
  return CompiledFormIn<VertexShaderVariantSet>(shader.compiledSlots, slot);
}

// A fresh record: code for the whole engine, and empty register tables whose input 0 is the position.
CompiledVertexShader* NewVariant() {
  CompiledVertexShader* variant = IcdNew<CompiledVertexShader>();
  if (!variant) return nullptr;
  // The tables are allocated in turn and the first failure stops the chain. The record is then
  // deleted whole, so a caller gets either a complete variant or null.
  if (variant->code.Allocate(G3_VS_MAX_INSTRUCTIONS) && variant->inputRegisters.Allocate(G3_VS_MAX_INPUTS) &&
      variant->temporaries.Allocate(G3_VS_MAX_TEMPORARIES) && variant->constants.Allocate(G3_VS_MAX_CONSTANTS)) {
    variant->inputRegisters[kVsPositionInput].inUse = true;
    return variant;
  }
  IcdDelete(variant);
  return nullptr;
}

// Takes the variant out of its chain without freeing it. Every bucket is searched, so the result
// does not depend on the key stored in the variant.
void Unlink(VertexShaderVariantSet& set, const CompiledVertexShader& variant) {
  for (CompiledVertexShader*& head : set.buckets) {
    // Walking the address of each link lets the head of a chain and a later entry be removed by
    // the same assignment.
    for (CompiledVertexShader** link = &head; *link; link = &(*link)->nextVariant) {
      if (*link == &variant) {
        *link = variant.nextVariant;
        break;
      }
    }
  }
}

void FreeAllVariants(VertexShaderVariantSet& set) {
  // A current variant outside the cache is in no bucket and has to be freed here. A cached one is
  // left to the loop below, since freeing it here too would delete it twice.
  if (set.current && !set.current->inVariantCache) IcdDelete(set.current);
  for (CompiledVertexShader*& head : set.buckets) {
    while (CompiledVertexShader* variant = head) {
      // The head moves on before the delete, because the link to the next entry lives inside the
      // variant being freed.
      head = variant->nextVariant;
      IcdDelete(variant);
    }
  }
  set.current = nullptr;
}

void FreeVariantSet(VertexShaderRecord& shader, uint32_t slot) {
  VertexShaderVariantSet* set = SetOf(shader, slot);
  if (!set) return;
  FreeAllVariants(*set);
  IcdDelete(set);
  // Clearing the slot makes later lookups answer null, and a second call for the same slot does
  // nothing.
  shader.compiledSlots[slot] = nullptr;
}

// Shared front of the value setters: finds this context's current variant and the registers given
// to the symbol, then hands both to the callback with the symbol's value. Without a variant or
// registers, nothing is written.
template <typename Write>
void WriteConstantRows(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol, Write write) {
  CompiledVertexShader* variant = G3CurrentVariant(ctx, shader);
  const VsSymbolRegisters* registers = G3SymbolRegisters(symbol);
  if (!variant || !registers) return;
  write(*variant, *registers, symbol.Value());
}

// The code reads a matrix by rows, and values are kept by columns.
Vec4 RowOf(std::span<const float> matrix, uint32_t row) {
  // Row 1, for example, gathers elements 1, 5, 9 and 13 of the sixteen.
  return {matrix[row], matrix[4 + row], matrix[8 + row], matrix[12 + row]};
}

void StoreShadow(CompiledVertexShader& variant, uint32_t reg, const Vec4& value, uint32_t components) {
  // Registers past the count are given out only to code that does not fit the engine.
  if (reg >= variant.constantShadow.size()) return;
  // Only the first components are replaced, so a scalar write leaves the other three values of the
  // register as they were.
  std::copy_n(value.begin(), components, variant.constantShadow[reg].begin());
}

void StoreInput(CompiledVertexShader& variant, uint32_t reg, const Vec4& value) {
  if (reg < variant.inputRegisters.size()) variant.inputRegisters[reg].value = value;
}

}  // namespace

// The answer is per context, because a shader keeps one set for each context slot. Null means that
// there is no set, or that its current variant was discarded and not replaced.
CompiledVertexShader* G3CurrentVariant(const GlContext& ctx, const VertexShaderRecord& shader) {
  const VertexShaderVariantSet* set = SetOf(shader, ctx.vertexShader->vsContextSlot);
  return set ? set->current : nullptr;
}

VsPlacementCounters* G3VsPlacement(GlContext& ctx) { return PlacementOf(ctx); }

VertexShaderVariantSet* G3VariantSet(const VertexShaderRecord& shader, uint32_t slot) { return SetOf(shader, slot); }

void G3InitVertexShaderLimits(GlContext& ctx) {
  VsPlacementCounters*& placement = PlacementOf(ctx);
  // A repeated call keeps the existing record and only resets its counters. If the allocation
  // fails the pointer stays null, while the limits are still reported.
  if (!placement) placement = IcdNew<VsPlacementCounters>();
  if (placement) *placement = {0, VS_CONSTANT_ADDRESS_BASE};
  ctx.vertexShader->vsMaxOptimizedLimits = kOptimizedLimits;
}

void G3VsFree(GlContext& ctx) { IcdDelete(std::exchange(PlacementOf(ctx), nullptr)); }

// Gives every context slot a fresh current variant to compile into; other cached variants stay in
// their buckets. On failure it stops at once: earlier slots keep their new variants, and the
// failing slot has no current one.
bool G3VsAllocCompiled(GlContext& ctx, VertexShaderRecord& shader) {
  const uint32_t slots = std::min<uint32_t>(ctx.vertexShader->vsTable->contextSlotCount,
                                            static_cast<uint32_t>(shader.compiledSlots.size()));
  for (uint32_t slot = 0; slot < slots; ++slot) {
    VertexShaderVariantSet* set = SetOf(shader, slot);
    if (set && set->current) {
      // A recompile discards the variant that was current, cached or not.
      CompiledVertexShader* old = std::exchange(set->current, nullptr);
      // The bucket must let go of the variant before the delete, or its chain would lead to freed
      // memory.
      if (old->inVariantCache) Unlink(*set, *old);
      IcdDelete(old);
    }
    CompiledVertexShader* fresh = NewVariant();
    if (!fresh) return false;
    if (!set) {
      set = IcdNew<VertexShaderVariantSet>();
      if (!set) {
        // No set owns the new variant yet, so it has to be freed here.
        IcdDelete(fresh);
        return false;
      }
      shader.compiledSlots[slot] = set;
    }
    set->current = fresh;
  }
  return true;
}

// Without all, only an uncached current variant of the calling context goes, since cached ones
// belong to the buckets. With all, the sets of every slot go, including slots of other contexts.
void G3VsFreeCompiled(GlContext& ctx, VertexShaderRecord& shader, bool all) {
  if (!all) {
    VertexShaderVariantSet* set = SetOf(shader, ctx.vertexShader->vsContextSlot);
    if (set && set->current && !set->current->inVariantCache) IcdDelete(std::exchange(set->current, nullptr));
    return;
  }
  for (uint32_t slot = 0; slot < shader.compiledSlots.size(); ++slot) FreeVariantSet(shader, slot);
}

void G3VsFreeLeavingCompiled(GlContext& ctx, VertexShaderRecord& shader) {
  FreeVariantSet(shader, ctx.vertexShader->vsContextSlot);
}

// An enable counts only if the code writes the output it affects, so toggling an irrelevant one
// does not ask for another variant. The write flags of the variant must therefore be set before
// this is called.
uint32_t G3ComputeVariantKey(const GlContext& ctx, const CompiledVertexShader& variant) {
  const VertexProgramEnables& vertexProgramEnables = *ctx.vertexProgramEnables;
  const FragmentInputEnables& fragmentInputEnables = *ctx.fragmentInputEnables;
  const DerivedFragmentProgramState& copies = ctx.fragmentProgram->derived;
  uint32_t key = 0;
  if (variant.programWritesPointSize && vertexProgramEnables.Has(VertexProgramEnable::kVertexProgramPointSize))
    key |= kKeyPointSize;
  if (variant.programWritesBackColors && vertexProgramEnables.Has(VertexProgramEnable::kVertexProgramTwoSide))
    key |= kKeyBackColors;
  if (variant.writesFog && variant.writesColor1 &&
      fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramSecondaryColor)) {
    key |= kKeyFogInColor1;
  }
  if (variant.writesFog && fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramFog)) {
    // The shift binds tighter than the or: with fog interpolator 3 this adds 8 + (3 << 5) = 104 to
    // the key.
    key |= kKeyFogCopy | copies.fogInterpolator << kKeyFogUnitShift;
  }
  if (variant.writesPosition && fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramPosition)) {
    key |= kKeyPositionCopy | copies.positionInterpolator << kKeyPositionUnitShift;
  }
  return key;
}

void G3CacheVertexShaderVariant(GlContext& ctx, VertexShaderRecord& shader) {
  VertexShaderVariantSet* set = SetOf(shader, ctx.vertexShader->vsContextSlot);
  // A variant that is already linked must not be inserted again, as that would overwrite its link
  // and could make the chain loop.
  if (!set || !set->current || set->current->inVariantCache) return;
  CompiledVertexShader& variant = *set->current;
  variant.variantKey = G3ComputeVariantKey(ctx, variant);
  CompiledVertexShader*& head = set->buckets[variant.variantKey % VertexShaderVariantSet::kBuckets];
  // Insertion is at the head, so a lookup meets the newest variant of a key first.
  variant.nextVariant = std::exchange(head, &variant);
  variant.inVariantCache = true;
  ++set->variantCount;
}

// Makes the current variant fit the present state: it keeps the current one, switches to a cached
// one, or recompiles, in that order of cost. False means that there was nothing to start from or
// that the recompile failed.
bool G3SelectVertexShaderVariant(GlContext& ctx, VertexShaderRecord& shader) {
  VertexShaderVariantSet* set = SetOf(shader, ctx.vertexShader->vsContextSlot);
  if (!set || !set->current) return false;
  CompiledVertexShader& current = *set->current;
  // The write flags of the current variant stand for the whole shader here, and the resulting key
  // is also used to look up the other variants.
  const uint32_t key = G3ComputeVariantKey(ctx, current);
  if (key == current.variantKey && !current.needsRecompile && current.instructionCount == shader.counts.instructions) {
    return true;
  }
  for (CompiledVertexShader* variant = set->buckets[key % VertexShaderVariantSet::kBuckets]; variant;
       variant = variant->nextVariant) {
    if (variant->variantKey != key) continue;
    // A match marked for recompilation ends the search, and control falls through to the recompile
    // below.
    if (variant->needsRecompile) break;
    set->current = variant;
    // The counts must follow the switch, because the shortcut above compares them with the current
    // variant on the next call.
    shader.counts.instructions = ctx.vertexShader->vsCurrentCounts.instructions = variant->instructionCount;
    return true;
  }
  return ProgRecompileVertexShader(ctx, shader);
}

void G3VsMarkDirty(GlContext& ctx, VertexShaderRecord& shader) {
  // Only a flag is set, and only on this context's current variant. The work waits until
  // G3SelectVertexShaderVariant sees it.
  if (CompiledVertexShader* variant = G3CurrentVariant(ctx, shader)) variant->needsRecompile = true;
}

// The three SetVariant functions write the constant shadow; the Software setters further down
// write the input table instead.
void G3VsSetVariant1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  WriteConstantRows(ctx, shader, symbol,
                    [](CompiledVertexShader& variant, const VsSymbolRegisters& registers,
                       std::span<const float> value) { StoreShadow(variant, registers.registerIndex, {value[0]}, 1); });
}

void G3VsSetVariant4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  WriteConstantRows(
      ctx, shader, symbol,
      [](CompiledVertexShader& variant, const VsSymbolRegisters& registers, std::span<const float> value) {
        StoreShadow(variant, registers.registerIndex, {value[0], value[1], value[2], value[3]}, 4);
      });
}

void G3VsSetVariant16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  WriteConstantRows(
      ctx, shader, symbol,
      [](CompiledVertexShader& variant, const VsSymbolRegisters& registers, std::span<const float> value) {
        // Each row has its own register index, so the four registers need not be adjacent.
        for (uint32_t row = 0; row < 4; ++row) StoreShadow(variant, registers.rows[row], RowOf(value, row), 4);
      });
}

void G3VsSetConstant1Software(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  WriteConstantRows(
      ctx, shader, symbol,
      [](CompiledVertexShader& variant, const VsSymbolRegisters& registers, std::span<const float> value) {
        // A scalar can share its register with other values, so component picks the one float to
        // replace. Both indices are checked, and a value without a valid place is dropped.
        if (registers.component >= 4 || registers.registerIndex >= variant.inputRegisters.size()) return;
        variant.inputRegisters[registers.registerIndex].value[registers.component] = value[0];
      });
}

void G3VsSetConstant4Software(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  WriteConstantRows(
      ctx, shader, symbol,
      [](CompiledVertexShader& variant, const VsSymbolRegisters& registers, std::span<const float> value) {
        StoreInput(variant, registers.registerIndex, {value[0], value[1], value[2], value[3]});
      });
}

void G3VsSetConstant16Software(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol) {
  WriteConstantRows(
      ctx, shader, symbol,
      [](CompiledVertexShader& variant, const VsSymbolRegisters& registers, std::span<const float> value) {
        // The matrix is turned into rows as for the constant shadow, and a row whose register lies
        // past the table is skipped while the others are still stored.
        for (uint32_t row = 0; row < 4; ++row) StoreInput(variant, registers.rows[row], RowOf(value, row));
      });
}

}  // namespace zrv::gl
