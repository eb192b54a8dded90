#include "opengl/layers/g3/draw/pass_through.h"

#include <array>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/vertex_emit.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/programs/program_upload.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/state/tcl_hooks.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/fixed/builder.h"
#include "opengl/shading/fixed/stages.h"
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
constexpr uint32_t kInPosition = 1u << input_bits::kPosition;
constexpr uint32_t kInPrimary = 1u << input_bits::kColor;
constexpr uint32_t kInSecondary = 1u << input_bits::kSecondaryColor;
constexpr uint32_t kInBackColors = 1u << input_bits::kBackColor | 1u << input_bits::kBackSecondaryColor;
constexpr uint32_t kInPointSize = 1u << input_bits::kPointSize;
constexpr uint32_t kInFirstUnit = input_bits::kFirstUnit;
// Output format word 0: what the engine hands on.
constexpr uint32_t kOutPosition = 1u << output_bits::kPosition;
constexpr uint32_t kOutPrimary = 1u << output_bits::kColor;
constexpr uint32_t kOutSecondary = 1u << output_bits::kSecondaryColor;
constexpr uint32_t kOutBackColors = 1u << output_bits::kBackColor | 1u << output_bits::kBackSecondaryColor;
constexpr uint32_t kOutPointSize = 1u << output_bits::kPointSize;
// Output format word 1: four components for each unit, three bits a unit.
constexpr uint32_t kFourComponents = output_bits::kFourComponents;
constexpr uint32_t kComponentBits = output_bits::kComponentBits;

// Position, point size, four colours and eight sets of coordinates.
constexpr uint32_t kMostInputs = 14;

struct PassThroughFormat {
  std::array<uint32_t, kMostInputs> streams{};  // element format of each, in input order
  uint32_t count = 0;
  uint32_t floats = 0;
  uint32_t inputs = 0;
  uint32_t outputs = 0;
  uint32_t coordinates = 0;

  void Add(uint32_t format, uint32_t floatCount) {
    streams[count++] = format;
    floats += floatCount;
  }
};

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
    f.inputs |= 1u << (kInFirstUnit + units[set]);
    f.coordinates |= kFourComponents << (kComponentBits * units[set]);
  }
  return f;
}

// Each input is copied to the output of its own number, counted in the order of the streams, by the same stages as
// a generated program's copies. Null for want of memory.
Owned<VertexProgramBuilder> BuildCopies(GlContext& ctx, uint32_t index,
                                        const std::array<uint32_t, layout::kMaxUnits>& units) {
  Owned<VertexProgramBuilder> builder = ProgCreateVertexProgramBuilder(ctx, VP_TARGET_VERTEX_ENGINE, false);
  if (!builder) return nullptr;
  VpInputMap& in = builder->inputs;
  VpOutputMap& out = builder->outputs;
  int32_t next = 0;
  const auto take = [&](int32_t& input, int32_t& output) { input = output = next++; };

  const uint32_t bits = index % layout::kPerUnit;
  take(in.positions[0], out.position);
  ProgEmitPositionCopy(*builder, std::nullopt);
  if ((bits & layout::kPointSize) != 0) {
    take(in.pointSize, out.pointSize);
    ProgEmitPointSizeCopy(*builder);
  }
  take(in.colors[0], out.colors[0]);
  ProgEmitColorCopy(*builder, 0);
  if ((bits & layout::kSecondary) != 0) {
    take(in.colors[1], out.colors[1]);
    const bool fog = (bits & layout::kFog) != 0;
    if (fog) {
      // The fog value rides in the fourth component, which the colour's copy then leaves to its own.
      in.fogCoord = out.fog = out.colors[1];
      in.fogCoordComponent = kW;
    }
    ProgEmitColorCopy(*builder, 1);
    if (fog) ProgEmitFogCoordCopy(*builder);
    if ((bits & layout::kBackColors) != 0) {
      take(in.colors[2], out.colors[2]);
      ProgEmitColorCopy(*builder, 2);
      take(in.colors[3], out.colors[3]);
      ProgEmitColorCopy(*builder, 3);
    }
  }
  const uint32_t sets = std::min(index / layout::kPerUnit, layout::kMaxUnits);
  for (uint32_t set = 0; set < sets; ++set) {
    take(in.texCoords[units[set]], out.texCoords[units[set]]);
    ProgEmitTexCoordCopy(*builder, units[set]);
  }
  if (ProgFinishVertexProgramBuilder(*builder) != VPB_OK) return nullptr;
  return builder;
}

// Names the layout and its units; never kG3NoPassThroughProgram.
uint64_t KeyOf(uint32_t index, const std::array<uint32_t, layout::kMaxUnits>& units) {
  uint64_t key = uint64_t{1} << 63 | index;
  for (uint32_t set = 0; set < layout::kMaxUnits; ++set) key |= uint64_t{units[set] & 7} << (16 + 3 * set);
  return key;
}

}  // namespace

void G3SetupPassThroughVertexFormat(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  PathRecords& paths = *state.paths;
  G3SoftwareVertexLayout& chosen = state.softwareLayout;
  chosen.index = paths.vertexLayoutIndex < layout::kCount ? paths.vertexLayoutIndex : 0;
  for (uint32_t set = 0; set < layout::kMaxUnits; ++set) {
    chosen.texCoordUnits[set] = static_cast<uint32_t>(paths.texCoordUnits[set]) % layout::kMaxUnits;
  }
  const PassThroughFormat f = FormatOf(chosen.index, chosen.texCoordUnits);

  state.streamControlWords.fill(0);
  state.streamSwizzleWords.fill(0);
  for (uint32_t k = 0; k < f.count; ++k) G3SetStreamFormat(ctx, k, f.streams[k], 0, k, k + 1 == f.count, false, false);
  state.streamCount = f.count;
  state.streamLayoutChanged = {true, true};

  RegisterShadow& s = state.registerShadow;
  s[vertex_format::kReg0861] = f.inputs;
  vertex_format::Floats::Set(s[vertex_format::kStreamLayout], f.floats);
  s[vertex_format::kOutputA] = f.outputs;
  s[vertex_format::kOutputB] = f.coordinates;
  // The interpolators are routed from what the vertices now bring, not from the format of the last validation.
  state.texEnv->vertexColorOutputs = f.outputs & vertex_format::Colors::kMask;
  state.texEnv->vertexTexCoordOutputs = f.coordinates;
  G3RouteInterpolators(ctx);
}

void G3BindPassThroughVertexProgram(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  state.immediate->passThroughWanted = true;
  G3SetupPassThroughVertexFormat(ctx);
  const G3SoftwareVertexLayout& chosen = state.softwareLayout;
  const PassThroughFormat f = FormatOf(chosen.index, chosen.texCoordUnits);
  const uint64_t key = KeyOf(chosen.index, chosen.texCoordUnits);
  if (state.immediate->passThroughProgram != key) {
    const Owned<VertexProgramBuilder> copies = BuildCopies(ctx, chosen.index, chosen.texCoordUnits);
    if (!copies) return IcdSetGlError(GL_OUT_OF_MEMORY);
    const std::span<const VertexEngineInstruction> code = copies->Code();
    // The position is final after the first instruction, and the last reads the last input; no constants.
    G3VpUploadCode(ctx, {.code = code, .firstField = 0, .lowField = static_cast<uint32_t>(code.size()) - 1});
    G3EmitVertexEngineControl(ctx, f.count, f.count, 0);
    state.immediate->passThroughProgram = key;
  }
  const RegisterShadow& s = state.registerShadow;
  PacketWriter out = ReservePackets(ctx, 4 * PacketWords(1));
  out.Write(vertex_format::kReg0861, s[vertex_format::kReg0861]);
  out.Write(vertex_format::kOutputA, s[vertex_format::kOutputA]);
  out.Write(vertex_format::kOutputB, s[vertex_format::kOutputB]);
  out.Write(vertex_format::kStreamLayout, s[vertex_format::kStreamLayout]);
  G3EmitStreamControl(ctx);
}

void G3ForgetDrawState(GlContext& ctx) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  immediate.drawStateLost = true;
  immediate.passThroughProgram = kG3NoPassThroughProgram;
}

void G3RestoreDrawState(GlContext& ctx) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  if (!immediate.drawStateLost) return;
  immediate.drawStateLost = false;
  // The full state brings the program back with it.
  immediate.passThroughProgram = immediate.passThroughWanted ? kG3NoPassThroughProgram : immediate.passThroughProgram;
  CallIfSet(ctx.layerValidation->EmitFullState, ctx);
}

void G3ResendPassThroughProgram(GlContext& ctx) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  if (!immediate.passThroughWanted || !ctx.path->SoftwareTransformActive) return;
  // Another context's buffers may have run between this one's.
  immediate.passThroughProgram = kG3NoPassThroughProgram;
  G3BindPassThroughVertexProgram(ctx);
}

}  // namespace zrv::gl
