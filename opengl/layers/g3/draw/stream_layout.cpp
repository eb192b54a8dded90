/*
 * Turns the enabled arrays and the current GL state into a list of vertex inputs, then sends the
 * engine the register words that describe them. G3LayOutArrayStreams fills the layout kept in the
 * context's array stream state; G3ArrayStreamDestinations gives each entry an engine input, and
 * G3EmitArrayStreamControl packs the entries into words and sends them when needed. The layout has
 * to be made before either of the other two reads it, and again when state that selects inputs
 * changes. Layout and emission both go through G3AddVertexStream and so share arrayStreamCount,
 * which each resets before use.
 */
#include "opengl/layers/g3/draw/stream_layout.h"

#include <algorithm>
#include <bit>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/array_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/current_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

using namespace g3;

// Bounds the units to match the slot words: units 0 to 7 take words 4 to 11, and word 12 already
// belongs to fog.
constexpr uint32_t kFixedFunctionUnits = 8;
constexpr uint32_t kEngineInputs = 16;

// Where each attribute's input is recorded among the slot words.
constexpr uint32_t kSlotPosition = 0, kSlotNormal = 1, kSlotColor = 2, kSlotSecondary = 3, kSlotFirstUnit = 4,
                   kSlotFog = 12, kSlotWeights = 13, kSlotStreamPosition = 14, kSlotStreamNormal = 15;

bool Enabled(const GlContext& ctx, uint32_t slot) { return HasBit(ctx.arrays->EnabledArrays, slot); }

class Builder {
 public:
  // Starts a new layout in place: constructing a Builder discards the previous one. A slot word of
  // -1 means that the attribute has no stream; otherwise it is the index of its entry in inputs.
  explicit Builder(GlContext& ctx) : ctx_(ctx), layout_(G3(ctx).arrayStreams->layout) {
    layout_.count = layout_.vertexDwords = layout_.fixedDwords = 0;
    layout_.slotWords.fill(-1);
  }

  // An input from its array when that is enabled, else from the current value.
  void Add(InputKind kind, uint32_t slot, uint32_t slotWord, const float* current, uint32_t currentComponents,
           uint32_t unit = 0) {
    // Once the list is full, further inputs are dropped without an error, so the order of the Add
    // calls decides which ones survive.
    if (layout_.count == kMaxArrayStreams) return;
    StreamInput& input = layout_.inputs[layout_.count];
    const ArrayRecord& record = ctx_.arrays->ArrayRecords[slot];
    // Assigning the whole entry returns the unnamed fields to their defaults. Entries are reused
    // from layout to layout, so a constant flag or pointer would otherwise carry over.
    input = {.kind = kind, .unit = static_cast<uint8_t>(unit), .slot = static_cast<uint8_t>(slot)};
    // An enabled array whose pointer is null is treated like a disabled one and takes the current
    // value.
    if (Enabled(ctx_, slot) && record.pointer != nullptr) {
      input.type = record.type;
      input.components = static_cast<uint32_t>(record.size);
      // Both colours are normalized whatever the record says, so an unsigned byte of 255 reads as
      // 1.0.
      input.normalized = record.normalized || kind == InputKind::kColor || kind == InputKind::kSecondaryColor;
    } else {
      input.constant = true;
      // Only the address is kept, so the memory behind it must outlive the layout, and a later
      // change of the current value shows through it.
      input.current = current;
      input.components = currentComponents;
    }
    // The size of the element as the engine reads it; the destination is given when the words are sent.
    G3(ctx_).arrayStreamCount = 0;
    // The call serves only to learn the element's size, with 0 as a placeholder destination. The
    // count is zeroed on both sides so that this trial stream is not taken for a real one.
    input.elementWords = G3AddVertexStream(ctx_, 0, input.type, input.components, input.normalized);
    G3(ctx_).arrayStreamCount = 0;
    if (input.elementWords == 0) return;  // a type that the engine cannot take is left out
    (input.constant ? layout_.fixedDwords : layout_.vertexDwords) += input.elementWords;
    // Reached only by accepted inputs. After a rejected one the count stays put, the slot word
    // stays -1 and the next Add overwrites the entry.
    layout_.slotWords[slotWord] = static_cast<int32_t>(layout_.count);
    ++layout_.count;
  }

 private:
  GlContext& ctx_;
  StreamLayout& layout_;
};

// Sphere map and normal map generation compute coordinates from the normal, so it is needed even
// with lighting off.
bool Reflects(const GlContext& ctx) {
  return ctx.texCoordSources->sphereMapGeneration || ctx.texCoordSources->normalMapGeneration;
}

// With lighting on, the secondary colour never gets an input. With it off, it needs colour sum or
// a fragment stage that may read it.
bool SecondaryColorUsed(const GlContext& ctx) {
  return !ctx.lightingEnables->Has(LightingEnable::kLighting) &&
         (ctx.colorEnables->Has(ColorEnable::kColorSum) ||
          ctx.fragmentInputEnables->flags.Any(
              {FragmentInputEnable::kCombinerSecondaryColor, FragmentInputEnable::kFragmentShaderInForce}));
}

// The units whose coordinates go: those that the fragment program or shader reads, else those with a target.
uint32_t CoordinateUnits(const GlContext& ctx) {
  const uint32_t units = std::min(
      {ctx.textureUnitCounts->MaxTextureUnits, ctx.coordUnitCounts->MaxTextureCoordUnits, kFixedFunctionUnits});
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading))
    return ctx.features->fragmentTexCoordUnits & LowBits(units);
  // Without fragment shading, a unit counts when any texture target is enabled on it: units 0 and
  // 2 give the mask 0b101.
  uint32_t mask = 0;
  for (uint32_t unit = 0; unit < units; ++unit) {
    if (ctx.textureEnables->TexImageUnitEnables[unit].Any(UnitEnable::kAnyTarget)) mask |= 1u << unit;
  }
  return mask;
}

// The engine's input that the program reads an input's attribute from; inputs that it does not read take the
// inputs after the program's own.
int32_t ProgramInput(const VpInputMap& map, const StreamInput& input) {
  switch (input.kind) {
    case InputKind::kPosition: return map.positions[0];
    case InputKind::kNormal: return map.normals[0];
    case InputKind::kColor: return map.colors[0];
    case InputKind::kSecondaryColor: return map.colors[1];
    case InputKind::kTexCoord: return map.texCoords[input.unit];
    case InputKind::kStreamPosition: return map.positions[1];
    case InputKind::kStreamNormal: return map.normals[1];
    case InputKind::kFogCoord: return map.fogCoord;
    case InputKind::kWeights: return map.weights;
  }
  return kVpAbsent;
}

// The blend's weights, but for the last where they sum to one: that one the engine makes of the others.
void AddWeights(GlContext& ctx, Builder& add) {
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  const uint32_t units = std::popcount(vertexEnables.VertexUnitMask);
  const bool sumsToOne = vertexEnables.Has(VertexEnable::kWeightSumUnity);
  // With a unity sum, three units send two weights, and a single unit sends none because its
  // weight can only be one. Without it, three units send three.
  if (!sumsToOne || units > 1) {
    add.Add(InputKind::kWeights, kWeightArray, kSlotWeights, ctx.current->weights.data(),
            sumsToOne ? units - 1 : units);
  }
}

// The normal, the colours and each unit's coordinates, where the state reads them.
void AddAttributes(GlContext& ctx, Builder& add) {
  CurrentAttributes& current = *ctx.current;
  const bool lighting = ctx.lightingEnables->Has(LightingEnable::kLighting);
  if (lighting || Reflects(ctx) || G3(ctx).paths->curvettaActive) {
    add.Add(InputKind::kNormal, kNormalArray, kSlotNormal, current.normals[0].data(), 3);
  }
  // Under lighting the vertex colour matters only when colour material feeds it into the material.
  if (!lighting || ctx.colorEnables->Has(ColorEnable::kColorMaterial)) {
    add.Add(InputKind::kColor, kColorArray, kSlotColor, current.color.data(), 4);
  }
  if (SecondaryColorUsed(ctx)) {
    add.Add(InputKind::kSecondaryColor, kSecondaryColorArray, kSlotSecondary, current.secondaryColor.data(), 3);
  }
  const uint32_t coordinateUnits = CoordinateUnits(ctx);
  for (uint32_t unit = 0; unit < kFixedFunctionUnits; ++unit) {
    if ((coordinateUnits >> unit & 1) == 0) continue;
    add.Add(InputKind::kTexCoord, kTexCoordArray + unit, kSlotFirstUnit + unit, current.texCoords[unit].data(), 4,
            unit);
  }
}

// The blend's second position, and its second normal where the first has a stream.
void AddSecondStream(GlContext& ctx, Builder& add) {
  CurrentAttributes& current = *ctx.current;
  // Reads the slot word that AddAttributes sets, so this has to run after it; run earlier, it
  // would find -1 and leave out the second normal.
  const bool normals = G3(ctx).arrayStreams->layout.slotWords[kSlotNormal] >= 0;
  add.Add(InputKind::kStreamPosition, kVertexArray + 1, kSlotStreamPosition, current.streamPositions[1].data(), 4);
  if (normals) add.Add(InputKind::kStreamNormal, kNormalArray + 1, kSlotStreamNormal, current.normals[1].data(), 3);
}

}  // namespace

uint32_t G3LayOutArrayStreams(GlContext& ctx) {
  StreamLayout& layout = G3(ctx).arrayStreams->layout;
  Builder add(ctx);
  add.Add(InputKind::kPosition, kVertexArray, kSlotPosition, nullptr, 0);
  // Has to be tested before anything else is added: here a count of one proves that the position
  // itself was accepted. It must also come from a real array, not from a constant.
  layout.pathAvailable = Enabled(ctx, kVertexArray) && layout.count == 1 && !layout.inputs[0].constant;
  const bool blending = ctx.vertexEnables->Has(VertexEnable::kVertexBlend) && ctx.vertexEnables->VertexUnitMask != 0;
  if (blending) AddWeights(ctx, add);
  AddAttributes(ctx, add);
  if (blending && G3(ctx).paths->blend.blendClass > 1) AddSecondStream(ctx, add);
  const bool fogged = ctx.fogEnables->Has(FogEnable::kFixedFog) ||
                      ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramFog);
  if (fogged && ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT) {
    add.Add(InputKind::kFogCoord, kFogCoordArray, kSlotFog, &ctx.current->fogCoord, 1);
  }
  return layout.count;
}

// Raises the changed flag as well, so the next emission sends its words even if they equal the
// last ones sent.
void G3SetupArrayFormats(GlContext& ctx) {
  G3LayOutArrayStreams(ctx);
  G3(ctx).streamLayoutChanged[0] = true;
}

std::array<uint8_t, kMaxArrayStreams> G3ArrayStreamDestinations(const GlContext& ctx) {
  const G3ContextState& state = G3(ctx);
  const StreamLayout& layout = state.arrayStreams->layout;
  const VpInputMap& map = ctx.fixedFunction->inputLayouts[0];
  const auto programInputs = static_cast<int32_t>(std::popcount(state.registerShadow[vertex_format::kReg0861]));
  // Spare inputs start after as many as the register has bits set: three bits make 3 the first
  // spare. The minimum of 1 keeps input 0 from being handed out as a spare.
  int32_t spare = std::max<int32_t>(programInputs, 1);
  uint32_t used = 0;
  std::array<uint8_t, kMaxArrayStreams> destinations{};
  for (uint32_t i = 0; i < layout.count; ++i) {
    const StreamInput& input = layout.inputs[i];
    int32_t destination = input.engineInput >= 0 ? input.engineInput : ProgramInput(map, input);
    // An input moves to a spare when the program has no valid place for it or when an earlier
    // entry holds that place. Once the spares run out at 16, the remaining entries all get input
    // 15.
    if (destination < 0 || destination >= static_cast<int32_t>(kEngineInputs) || (used >> destination & 1) != 0) {
      destination = spare < static_cast<int32_t>(kEngineInputs) ? spare++ : static_cast<int32_t>(kEngineInputs) - 1;
    }
    used |= 1u << destination;
    destinations[i] = static_cast<uint8_t>(destination);
  }
  return destinations;
}

void G3EmitArrayStreamControl(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  StreamLayout& layout = state.arrayStreams->layout;
  if (layout.count == 0) return;
  const std::array<uint8_t, kMaxArrayStreams> destinations = G3ArrayStreamDestinations(ctx);

  // Zero filled so that unused words compare equal to those recorded at the last emission.
  std::array<uint32_t, kMaxArrayStreams / 2> control{};
  std::array<uint32_t, kMaxArrayStreams / 2> swizzle{};
  state.arrayStreamCount = 0;
  for (uint32_t i = 0; i < layout.count; ++i) {
    const StreamInput& input = layout.inputs[i];
    G3AddVertexStream(ctx, destinations[i], input.type, input.components, input.normalized);
    // Has to follow the add that sets up this stream's swizzle and precede G3EndVertexStreams,
    // which produces the final words.
    if (input.xAlsoInY) state.arrayStreamSwizzle[i] &= ~streams::kYSelect;
  }
  G3EndVertexStreams(ctx, control, swizzle);

  // Another context's buffers may have run since the words were sent.
  bool& stale = state.streamLayoutChanged[0];
  // The flag is a reference into the context state, so a new submission marks the words stale
  // there until they are actually sent.
  stale = stale || layout.controlSubmission != ctx.commands->LastSubmitTimestamp;
  if (!stale && control == layout.controlSent && swizzle == layout.swizzleSent) return;
  // Each word describes two streams, rounded up: five streams take three words, and the two
  // register runs with their headers reserve eight.
  const uint32_t words = (layout.count + 1) / 2;
  PacketWriter out = ReservePackets(ctx, 2 * (words + 1));
  out.Put(RegistersHeader(streams::kControl, words));
  out.PutWords({control.data(), words});
  out.Put(RegistersHeader(streams::kSwizzle, words));
  out.PutWords({swizzle.data(), words});
  layout.controlSent = control;
  layout.swizzleSent = swizzle;
  layout.controlSubmission = ctx.commands->LastSubmitTimestamp;
  stale = false;
}

}  // namespace zrv::gl
