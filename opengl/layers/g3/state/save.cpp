#include "opengl/layers/g3/state/save.h"

#include "opengl/layers/common/hardware_code_types.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/stencil_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

// The words that an internal operation overrides, in the order that the save writes the first kSentBySave of them;
// the restore writes them all but the scissor, which it writes with its own emitter, and the colour control word,
// which G3EmitColorControl writes. The vertex output word goes twice after the first part, both ways.
constexpr std::array<Register, 27> kSaved{clip_control::kRegister,
                                          vertex_format::kRouting,
                                          cull::kRegister,
                                          depth_stencil::kControl,
                                          depth_stencil::kFunctions,
                                          depth_stencil::kValues,
                                          fog::kControl,
                                          alpha_test::kRegister,
                                          depth_extra::kRegister,
                                          blend::kColor,
                                          blend::kLogicOp,
                                          vertex_format::kOutputA,
                                          vertex_format::kOutputB,
                                          vertex_format::kStreamLayout,
                                          streams::kControl,
                                          streams::kSwizzle,
                                          scissor::kFirst,
                                          scissor::kLast,
                                          polygon_mode::kRegister,
                                          color_mask::kRegister,
                                          vertex_route::kRegister,
                                          vertex_format::kRasterInputs,
                                          multisample::kControl,
                                          multisample::kPositionsA,
                                          multisample::kPositionsB,
                                          multisample::kMask,
                                          surface::kColorControl};
constexpr size_t kSentBySave = 22;

bool RestoredByItsOwnEmitter(Register r) {
  return r == scissor::kFirst || r == scissor::kLast || r == surface::kColorControl;
}

constexpr uint32_t kSaveWords = 54;
constexpr uint32_t kRestoreWords = 68;
constexpr uint32_t kAllCorner = scissor::Corner::kMax;

// The stream words live in the list, not in the shadow; the first word of each is the one the engine reads first.
uint32_t& Word(G3ContextState& state, Register r) {
  if (r == streams::kControl) return state.streamControlWords[0];
  if (r == streams::kSwizzle) return state.streamSwizzleWords[0];
  return state.registerShadow[r];
}

// An internal operation's draws come in window or screen coordinates as they are, and cull no face.
void SetInternalTransform(RegisterShadow& s, RenderStateFlags flags) {
  s[clip_control::kRegister] |= clip_control::kInternal;
  const uint32_t relative = flags.windowRelative ? rectangle::kAddWindowOffset : 0;
  s[vertex_format::kRouting] = (s[vertex_format::kRouting] & ~vertex_format::kViewportTransform) | relative;
  s[cull::kRegister] = 0;
}

// The depth and stencil that the operation writes, it writes whole: the test always passes and the stencil takes the
// clear value.
void SetInternalDepthStencil(const GlContext& ctx, RegisterShadow& s, RenderStateFlags flags) {
  using namespace depth_stencil;
  s[kControl] = ControlWord{StencilEnable::Encode(flags.stencil) | DepthEnable::Encode(flags.depth) |
                            DepthWrite::Encode(flags.depth)};
  auto functions = s[kFunctions];
  constexpr auto kAlways = static_cast<uint32_t>(CompareCode::kAlways);
  constexpr auto kNever = static_cast<uint32_t>(CompareCode::kNever);
  constexpr auto kReplace = static_cast<uint32_t>(StencilOpCode::kReplace);
  DepthFunction::Set(functions, flags.depth ? kAlways : kNever);
  if (flags.stencil) {
    FrontFunction::Set(functions, kAlways);
    FrontDepthPass::Set(functions, kReplace);
    BackFunction::Set(functions, kAlways);
    BackDepthPass::Set(functions, kReplace);
    Reference::Set(s[kValues], static_cast<uint32_t>(ctx.stencil->clearValue));
    WriteMask::Set(s[kValues], static_cast<uint32_t>(ctx.stencil->writeMask));
  } else {
    FrontFunction::Set(functions, kNever);
  }
}

// No fog, test, blend or logic op, one stream of the operation's own, the whole surface, filled polygons.
void SetInternalRaster(G3ContextState& state, RenderStateFlags flags) {
  RegisterShadow& s = state.registerShadow;
  s[fog::kControl] = s[alpha_test::kRegister] = s[depth_extra::kRegister] = 0;
  s[blend::kColor] = blend::kColorInternal;
  s[blend::kLogicOp] = 0;
  s[vertex_format::kOutputA] = 3;
  s[vertex_format::kOutputB] = 0;
  s[vertex_format::kStreamLayout] = 8;
  state.streamControlWords[0] = streams::kInternalControl;
  state.streamSwizzleWords[0] = streams::kInternalSwizzle;
  scissor::Corner::Set(s[scissor::kFirst], 0);
  scissor::Corner::Set(s[scissor::kLast], kAllCorner);
  s[polygon_mode::kRegister] = 0;
  if (!flags.keepColorMask) s[color_mask::kRegister] = 0;
  vertex_route::High::Set(s[vertex_route::kRegister], 0);
  uint32_t& inputs = s[vertex_format::kRasterInputs];
  vertex_format::InputsLow::Set(inputs, 0);
  vertex_format::InputsMid::Set(inputs, 0);
  vertex_format::InputsPassThrough::Set(inputs, true);
  if (flags.depth) {
    hier_depth::raster::Enable::Set(s[hier_depth::kRaster], false);
    hier_depth::compression::Enable::Set(s[hier_depth::kCompression], false);
  }
}

void WriteInternalState(GlContext& ctx, PacketWriter& out, RenderStateFlags flags) {
  G3ContextState& state = G3(ctx);
  const RegisterShadow& s = state.registerShadow;
  for (size_t i = 0; i < kSentBySave; ++i) out.Write(kSaved[i], Word(state, kSaved[i]));
  out.Write(vertex_format::kOutputB, Word(state, vertex_format::kOutputB));
  if (flags.depth) {
    out.Write(hier_depth::kRaster, s.Get(hier_depth::kRaster));
    out.Write(hier_depth::kCompression, s.Get(hier_depth::kCompression));
  }
  if (flags.windowRelative) {
    Hw(ctx).patches->Add(PatchKind::kViewport, out.Position() + 1);
    out.Write(viewport::kXOffset, uint32_t{0});
    out.Write(viewport::kYOffset, uint32_t{0});
  }
}

}  // namespace

void G3SaveRenderState(GlContext& ctx, RenderStateFlags flags, RenderStateSave& save) {
  // Room first: a flush would send the full state, which must still be the application's.
  PacketWriter out = ReservePackets(ctx, kSaveWords);
  G3ContextState& state = G3(ctx);
  for (size_t i = 0; i < kSaved.size(); ++i) save.words[i] = Word(state, kSaved[i]);
  save.windowRelative = flags.windowRelative;
  SetInternalTransform(state.registerShadow, flags);
  SetInternalDepthStencil(ctx, state.registerShadow, flags);
  SetInternalRaster(state, flags);
  WriteInternalState(ctx, out, flags);
}

uint32_t* G3RestoreRenderState(GlContext& ctx, const RenderStateSave& save) {
  G3ContextState& state = G3(ctx);
  for (size_t i = 0; i < kSaved.size(); ++i) Word(state, kSaved[i]) = save.words[i];
  PacketWriter out = ReservePackets(ctx, kRestoreWords);
  for (size_t i = 0; i < kSaved.size(); ++i) {
    if (!RestoredByItsOwnEmitter(kSaved[i])) out.Write(kSaved[i], Word(state, kSaved[i]));
    if (i + 1 == kSentBySave) out.Write(vertex_format::kOutputB, Word(state, vertex_format::kOutputB));
  }
  out.Skip(G3EmitColorControl(ctx, out.Position(), state.registerShadow[surface::kColorControl]) - out.Position());
  out.Skip(G3EmitScissor(ctx, out.Position()) - out.Position());
  if (save.windowRelative) out.Skip(G3EmitViewportTransform(ctx, out.Position()) - out.Position());
  return ctx.cursor->CommandWritePointer;
}

}  // namespace zrv::gl
