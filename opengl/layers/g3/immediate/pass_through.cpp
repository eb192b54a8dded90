/*
 * Sets up the vertex engine to hand vertices through unchanged, for draws whose transformation has
 * already been done in software. A layout index and a list of texture units are turned into stream
 * formats, register words and a program with one copy instruction per input. Binding fills the
 * register shadow first, uploads the program if its key differs from the one recorded in the
 * immediate state, and then writes the format registers. That recorded key is what the forget,
 * restore and resend paths clear to force a new upload.
 */
#include "opengl/layers/g3/immediate/pass_through.h"

#include <array>

#include "opengl/context/context.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_regs.h"
#include "opengl/layers/g3/immediate/vertex_emit.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/validate/tcl_hooks.h"
#include "opengl/shading/fixed/engine_instruction.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/path_state.h"

namespace zrv::gl {
namespace {

using namespace g3;
namespace layout = g3::vertex_layout;

// Element formats of the streams: one, three or four floats.
constexpr uint32_t kOneFloat = 0;
constexpr uint32_t kThreeFloats = 2;
constexpr uint32_t kFourFloats = 3;

// Input format word 0: what a vertex carries.
constexpr uint32_t kInPosition = 1u << 0;
constexpr uint32_t kInPrimary = 1u << 2;
constexpr uint32_t kInSecondary = 1u << 3;
constexpr uint32_t kInBackColors = 3u << 4;
constexpr uint32_t kInPointSize = 1u << 18;
// Unit u has bit 10 + u, so the eight units take bits 10 to 17, directly below the point size at
// bit 18.
constexpr uint32_t kInFirstUnit = 10;
// Output format word 0: what the engine hands on.
constexpr uint32_t kOutPosition = 1u << 0;
constexpr uint32_t kOutPrimary = 1u << 1;
constexpr uint32_t kOutSecondary = 1u << 2;
constexpr uint32_t kOutBackColors = 3u << 3;
constexpr uint32_t kOutPointSize = 1u << 16;
// Output format word 1: four components for each unit, three bits a unit.
constexpr uint32_t kFourComponents = 4;
constexpr uint32_t kComponentBits = 3;
constexpr uint32_t kFloatCountMask = 0x7F;

// Position, point size, four colours and eight sets of coordinates.
constexpr uint32_t kMostInputs = 14;

// What one layout means to the engine. The stream entries and the copy instructions share one
// numbering, so the order of the Add calls decides which input and output each value uses.
struct PassThroughFormat {
  std::array<uint32_t, kMostInputs> streams{};  // element format of each, in input order
  uint32_t count = 0;
  uint32_t floats = 0;
  uint32_t inputs = 0;
  uint32_t outputs = 0;
  uint32_t coordinates = 0;

  // Does no bounds check: the array holds because FormatOf adds 14 inputs at the most, which is
  // kMostInputs.
  void Add(uint32_t format, uint32_t floatCount) {
    streams[count++] = format;
    floats += floatCount;
  }
};

// The index packs two things: its remainder by kPerUnit holds the flags for optional values, its
// quotient the number of coordinate sets. Two sets with only the point size flag give streams of
// 4, 1, 4, 4 and 4 floats, so count is 5 and floats is 17.
PassThroughFormat FormatOf(uint32_t index, const std::array<uint32_t, layout::kMaxUnits>& units) {
  const uint32_t bits = index % layout::kPerUnit;
  PassThroughFormat f;
  f.Add(kFourFloats, 4);
  f.inputs |= kInPosition;
  f.outputs |= kOutPosition;
  if ((bits & layout::kPointSize) != 0) {
    f.Add(kOneFloat, 1);
    f.inputs |= kInPointSize;
    f.outputs |= kOutPointSize;
  }
  f.Add(kFourFloats, 4);
  f.inputs |= kInPrimary;
  f.outputs |= kOutPrimary;
  if ((bits & layout::kSecondary) != 0) {
    // The fog value rides in the secondary colour's fourth component.
    const bool fog = (bits & layout::kFog) != 0;
    // Fog and back colours count only together with the secondary colour; without that flag their
    // bits have no effect. With fog the stream grows from three floats to four, and no input is
    // added.
    f.Add(fog ? kFourFloats : kThreeFloats, fog ? 4 : 3);
    f.inputs |= kInSecondary;
    f.outputs |= kOutSecondary;
    if ((bits & layout::kBackColors) != 0) {
      f.Add(kFourFloats, 4);
      f.Add(kThreeFloats, 3);
      f.inputs |= kInBackColors;
      f.outputs |= kOutBackColors;
    }
  }
  const uint32_t sets = std::min(index / layout::kPerUnit, layout::kMaxUnits);
  for (uint32_t set = 0; set < sets; ++set) {
    f.Add(kFourFloats, 4);
    // The set's position in the vertex and the unit it feeds are independent. A set for unit 2
    // raises input bit 12 and writes 4 << 6, which is 0x100, into the coordinate word.
    f.inputs |= 1u << (kInFirstUnit + units[set]);
    f.coordinates |= kFourComponents << (kComponentBits * units[set]);
  }
  return f;
}

// Output k = input k x (1, 1, 1, 1), in every lane.
VertexEngineInstruction CopyInstruction(uint32_t k) {
  constexpr uint32_t kAllLanes = 0xF;
  const uint32_t input = VeSrcType::Encode(kVeSrcInput) | VeSrcIndex::Encode(k);
  const uint32_t straight = VeSelectX::Encode(kX) | VeSelectX::Encode(kY) << kVeSelectBits |
                            VeSelectX::Encode(kZ) << 2 * kVeSelectBits | VeSelectX::Encode(kW) << 3 * kVeSelectBits;
  uint32_t ones = 0;
  // The ones come from the select field of each lane, not from a constant register, so the program
  // needs no constants uploaded. The second and third sources therefore name input k without
  // reading its value.
  for (uint32_t lane = 0; lane < 4; ++lane) ones = VeWithSelect(ones, lane, kVeSelectOne);
  return {.control = VeOpcodeByte::Encode(VE_MULTIPLY) | VeDstType::Encode(kVeDstOutput) | VeDstIndex::Encode(k) |
                     VeWriteMask::Encode(kAllLanes),
          .sources = {input | straight, input | ones, input | ones}};
}

// Names the layout and its units; never kG3NoPassThroughProgram.
uint64_t KeyOf(uint32_t index, const std::array<uint32_t, layout::kMaxUnits>& units) {
  // Bit 63 marks a real key, the index sits in the low bits and each unit takes three bits from
  // bit 16 up. Index 5 with unit 1 in set 1 and unit 0 elsewhere gives bit 63, bit 19 and 5. The
  // index has to stay below 65536, or it would run into the units.
  uint64_t key = uint64_t{1} << 63 | index;
  for (uint32_t set = 0; set < layout::kMaxUnits; ++set) key |= uint64_t{units[set] & 7} << (16 + 3 * set);
  return key;
}

}  // namespace

// Fills only the context's images of the registers; the packets follow in
// G3BindPassThroughVertexProgram. An index out of range falls back to layout 0.
void G3SetupPassThroughVertexFormat(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  PathRecords& paths = state.paths;
  G3SoftwareVertexLayout& chosen = state.immediate.softwareLayout;
  chosen.index = paths.vertexLayoutIndex < layout::kCount ? paths.vertexLayoutIndex : 0;
  for (uint32_t set = 0; set < layout::kMaxUnits; ++set) {
    // The conversion to unsigned comes before the remainder, so even a negative unit ends up below
    // kMaxUnits and is usable as a shift count.
    chosen.texCoordUnits[set] = static_cast<uint32_t>(paths.texCoordUnits[set]) % layout::kMaxUnits;
  }
  const PassThroughFormat f = FormatOf(chosen.index, chosen.texCoordUnits);

  state.streamControlWords.fill(0);
  state.streamSwizzleWords.fill(0);
  // The words are cleared beforehand so that nothing of a longer earlier layout remains. The flag
  // k + 1 == f.count marks the last stream of the list.
  for (uint32_t k = 0; k < f.count; ++k) G3SetStreamFormat(ctx, k, f.streams[k], 0, k, k + 1 == f.count, false, false);
  state.streamCount = f.count;
  state.streamLayoutChanged = {true, true};

  RegisterShadow& s = state.registerShadow;
  s[vertex_format::kReg0861] = f.inputs;
  uint32_t& floats = s[vertex_format::kStreamLayout];
  // Only the low seven bits hold the float count; the rest of the word belongs to other settings
  // and is kept.
  floats = (floats & ~kFloatCountMask) | f.floats;
  s[vertex_format::kOutputA] = f.outputs;
  s[vertex_format::kOutputB] = f.coordinates;
  // The interpolators are routed from what the vertices now bring, not from the format of the last validation.
  state.texEnv.vertexColorOutputs = f.outputs & 0x1E;
  // The mask 0x1E above keeps bits 1 to 4, the primary, secondary and both back colours, and drops
  // the position and the point size. Both fields must be stored before the routing procedure is
  // called.
  state.texEnv.vertexTexCoordOutputs = f.coordinates;
  CallIfSet(paths.peers.routeInterpolators, ctx);
}

// The setup has to come first, since it chooses the layout that the key and the program are built
// from. The format registers and stream control are written on every call, even when the program
// is already loaded.
void G3BindPassThroughVertexProgram(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  state.immediate.passThroughWanted = true;
  G3SetupPassThroughVertexFormat(ctx);
  const G3SoftwareVertexLayout& chosen = state.immediate.softwareLayout;
  const PassThroughFormat f = FormatOf(chosen.index, chosen.texCoordUnits);
  const uint64_t key = KeyOf(chosen.index, chosen.texCoordUnits);
  if (state.immediate.passThroughProgram != key) {
    std::array<VertexEngineInstruction, kMostInputs> code{};
    for (uint32_t k = 0; k < f.count; ++k) code[k] = CopyInstruction(k);
    // The position is final after the first instruction, and the last reads the last input; no constants.
    G3VpUploadCode(ctx, {.code = std::span(code).first(f.count), .firstField = 0, .lowField = f.count - 1});
    G3EmitVertexEngineControl(ctx, f.count, f.count, 0);
    state.immediate.passThroughProgram = key;
  }
  const RegisterShadow& s = state.registerShadow;
  // The reservation covers exactly the four single-value packets below; another register needs a
  // larger one.
  PacketWriter out = ReservePackets(ctx, 4 * PacketWords(1));
  out.Write(vertex_format::kReg0861, s[vertex_format::kReg0861]);
  out.Write(vertex_format::kOutputA, s[vertex_format::kOutputA]);
  out.Write(vertex_format::kOutputB, s[vertex_format::kOutputB]);
  out.Write(vertex_format::kStreamLayout, s[vertex_format::kStreamLayout]);
  G3EmitStreamControl(ctx);
}

// Sends nothing. It notes that the engine's state is gone and drops the key, so that the next bind
// uploads the program even for an unchanged layout.
void G3ForgetDrawState(GlContext& ctx) {
  G3ImmediateState& immediate = G3(ctx).immediate;
  immediate.drawStateLost = true;
  immediate.passThroughProgram = kG3NoPassThroughProgram;
}

void G3RestoreDrawState(GlContext& ctx) {
  G3ImmediateState& immediate = G3(ctx).immediate;
  // Without a preceding G3ForgetDrawState this does nothing. The flag is cleared before the full
  // state is emitted, so a nested call returns here.
  if (!immediate.drawStateLost) return;
  immediate.drawStateLost = false;
  // The full state brings the program back with it.
  immediate.passThroughProgram = immediate.passThroughWanted ? kG3NoPassThroughProgram : immediate.passThroughProgram;
  CallIfSet(ctx.layerValidation->EmitFullState, ctx);
}

// Applies only while the pass-through program is wanted and software transformation is active. The
// key has to be cleared before binding, because an equal key would skip the upload.
void G3ResendPassThroughProgram(GlContext& ctx) {
  G3ImmediateState& immediate = G3(ctx).immediate;
  if (!immediate.passThroughWanted || !ctx.path->SoftwareTransformActive) return;
  // Another context's buffers may have run between this one's.
  immediate.passThroughProgram = kG3NoPassThroughProgram;
  G3BindPassThroughVertexProgram(ctx);
}

}  // namespace zrv::gl
