// Where the engine takes each attribute of an array draw from.
#include "opengl/layers/common/array_pointers.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/g1/draw/arrays.h"
#include "opengl/layers/g1/draw/attributes.h"
#include "opengl/layers/g1/validate/draw_paths.h"
#include "opengl/state/array_device_formats.h"
#include "opengl/state/array_state.h"
#include "opengl/state/component_types.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

using Origin = G1ArraySource::Origin;

// The caller passes a SourceSlot; one without a case of its own is counted as a texture unit, so
// kTexCoordSource + 2 gives kTexCoordArray + 2.
constexpr uint32_t ArraySlotOf(uint32_t slot) {
  switch (slot) {
    case kPositionSource: return kVertexArray;
    case kWeightSource: return kWeightArray;
    case kNormalSource: return kNormalArray;
    case kColorSource: return kColorArray;
    case kSecondaryColorSource: return kSecondaryColorArray;
    case kStreamPositionSource: return kVertexArray + 1;
    case kStreamNormalSource: return kNormalArray + 1;
    default: return kTexCoordArray + (slot - kTexCoordSource);
  }
}

// An array that was enabled but never given a source is not read.
bool IsRead(const GlContext& ctx, uint32_t arraySlot) {
  return HasBit(ctx.arrays->EnabledArrays, arraySlot) && ctx.arrays->ArrayRecords[arraySlot].fetchProc;
}

// The OR keeps the low bits of both numbers, so one remainder tests both for word alignment. With
// four-byte words, an address of 0x1000 and a stride of 14 fail, while a stride of 16 leaves only
// the test against the packet's stride field.
bool EngineReadsInPlace(const ArrayRecord& array) {
  const uint32_t stride = array.effectiveStride;
  return array.deviceFormatOk && (array.deviceAddress | stride) % kWordBytes == 0 &&
         stride / kWordBytes <= ArrayPointerPacket::StrideWords::kMax;
}

// Texture coordinates count as s, t and q whatever the size of the array, and weights follow the
// blend state, so a current weight always passes the test in EngineCanTake.
uint32_t CurrentValueWords(const GlContext& ctx, uint32_t slot, const ArrayRecord& array) {
  if (slot == kWeightSource) return ctx.vertexBlend->WeightsPerVertex;
  return IsTexCoordSource(slot) || slot == kSecondaryColorSource ? kWordsOf<Vec3> : array.currentCount;
}

G1ArraySource SourceOf(const GlContext& ctx, uint32_t slot) {
  const ArrayRecord& array = ctx.arrays->ArrayRecords[ArraySlotOf(slot)];
  if (!IsRead(ctx, ArraySlotOf(slot)))
    return {slot, &array, Origin::kCurrentValue, CurrentValueWords(ctx, slot, array)};
  // Unsigned bytes travel packed in one word, so their size does not count; in other types each
  // component becomes a word.
  return {slot, &array, EngineReadsInPlace(array) ? Origin::kObjectBuffer : Origin::kClientArray,
          array.type == GL_UNSIGNED_BYTE ? kPackedColorWords : array.size,
          CoreConverterTable(ctx.generation).Find(array.normalized, array.type, array.size)};
}

bool EngineCanTake(const GlContext& ctx, const G1ArraySource& source) {
  const bool fromArray = source.origin != Origin::kCurrentValue;
  if (fromArray && source.array->type == GL_UNSIGNED_BYTE) {
    // G1FormatBits has a packed form for the two colours only, so packed bytes in another slot
    // could not be announced.
    return source.slot == kColorSource || source.slot == kSecondaryColorSource;
  }
  if (source.slot == kWeightSource) return source.words == ctx.vertexBlend->WeightsPerVertex;
  if (!IsTexCoordSource(source.slot)) return true;
  const bool cubeMap =
      ctx.textureEnables->TexCoordUnitEnables[source.slot - kTexCoordSource].Has(UnitEnable::kTextureCubeMap);
  // Three words would be announced as s, t and q, but the third component of an array is r, so an
  // array passes only with exactly two. A current value passes because its three words already
  // hold q.
  return !cubeMap && (!fromArray || source.words == kWordsOf<Vec2>);
}

}  // namespace

void G1InitArrayFormats(GlContext& ctx) {
  ByTypeAndSize<uint8_t>& formats = ctx.arrayFormats->deviceFormats;
  formats.At(GL_UNSIGNED_BYTE, kMaxComponents) = true;
  for (int32_t size = 1; size <= kMaxComponents; ++size) formats.At(GL_FLOAT, size) = true;
}

void G1SetupArrayFormats(GlContext& ctx) {
  const G1TexGenAnalysis& texGen = G1(ctx).derived.texGen;
  G1ArrayFormat& format = G1(ctx).draw.arrays;
  Hw(ctx).data->VertexSourcesChanged = true;
  // Both flags are cleared before the checks, so a refusal is remembered too, and
  // PrepareEngineDraw does not work it out again for each draw.
  ctx.arrays->VertexFormatChanged = format.stale = false;

  format.sources.Clear();
  format.vertexFormat = format.wordsFromArrays = format.wordsFromCurrent = 0;
  format.allowed = !ctx.vertexPathSettings->noHardwareArrays && IsRead(ctx, kVertexArray) &&
                   !HasBit(ctx.arrays->EnabledArrays, kFogCoordArray) && !texGen.softwareTexGenUsed &&
                   !texGen.volumeOnUnit0;
  if (!format.allowed) return;

  G1ForEachAttribute(ctx, [&](uint32_t slot) {
    const G1ArraySource& source = format.sources.Add(SourceOf(ctx, slot));
    format.allowed &= EngineCanTake(ctx, source);
    format.vertexFormat |= G1FormatBits(slot, source.words);
    // A position of three floats and coordinates of two, both from client memory, make
    // wordsFromArrays 5. With the position in an object buffer it is 2.
    if (source.origin == Origin::kClientArray) format.wordsFromArrays += source.words;
    if (source.origin == Origin::kCurrentValue) format.wordsFromCurrent += source.words;
  });
}

}  // namespace zrv::gl
