/*
 * Keeps the register shadow in step with the surface drawn to, and sends that shadow whole into
 * the command stream. A reset fills it with defaults, and a change of draw surface puts in the
 * buffers' addresses, pitches and formats; both work mainly on the shadow, so most of what they
 * set reaches the engine with a later emit. The full state then walks fixed tables of register
 * runs in two parts, with the streams and texture slots between them and the pixel shader and
 * vertex engine after. The tables are written straight into reserved room, so a table and its
 * reservation must grow together.
 */
#include "opengl/layers/g3/state/surface.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <utility>

#include "opengl/context/state_change.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/state/raster_hooks.h"
#include "opengl/layers/g3/state/register_groups.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/surface/occlusion.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/object_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/submission_settings.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g3;

// The colour format code of each surface format; -1 where the format is not one of a colour buffer.
constexpr std::array<int8_t, 26> kColorFormatCodes{-1, -1, -1, 3,  4,  5, 6,  9,  9,  9, -1, 11, 12,
                                                   -1, 6,  15, 13, 10, 6, 13, 13, 10, 7, 6,  10, 6};

// A format past the table's end and one marked -1 both give 0, a code that no colour format in the
// table uses. Format 7 gives 9.
uint32_t ColorFormatCode(SurfaceFormat format) {
  const int8_t code = format < kColorFormatCodes.size() ? kColorFormatCodes[format] : -1;
  return code < 0 ? 0 : static_cast<uint32_t>(code);
}

constexpr uint32_t kTilingMask = surface::ColorTiling::kMax;
// One header and the three zero words that G3ResetRegisterState writes from kRasterXOffset on.
constexpr uint32_t kWriteStartWords = 4;
// Room for EmitOpeningRuns, the raster offset at a buffer's start included. The run writer does
// not reserve for itself, so a run added to kOpeningRuns has to fit in this number.
constexpr uint32_t kFullStateWords = 100;
// The same bound for EmitRasterAndFragmentRuns. It has to cover the words that only some states
// send as well as the four tables.
constexpr uint32_t kSecondPartWords = 99;
constexpr uint32_t kOcclusionWords = 10;

// The runs that open every buffer are known when the driver is built, so each plain or fixed one is written as its
// header and its words, with no walk over a table; the others go through the table's writer for one run.
template <const auto& kRuns, size_t... kIndex>
void WriteKnownRuns(GlContext& ctx, PacketWriter& out, std::index_sequence<kIndex...>) {
  // The words go through the raw pointer `at`, and the writer's own position stays at the start
  // until the Skip at the end. Nothing may be written through `out` in between, or it would land
  // on top of the runs.
  const uint32_t* const shadow = G3(ctx).registerShadow.words.data();
  uint32_t* at = out.Position();
  // The index is a template argument so that the run is a constant and just its own branch is
  // compiled. The fold over the comma operator below runs from left to right, which keeps the
  // packets in table order.
  const auto write = [&]<size_t kAt>() {
    constexpr RegisterRun kRun = kRuns[kAt];
    if constexpr (kRun.word == RunWord::kShadow) {
      // One header covers consecutive registers: a run of two takes three words.
      at[0] = RegistersHeader(kRun.first, kRun.count);
      for (uint32_t i = 0; i < kRun.count; ++i) at[1 + i] = shadow[kRun.first.index + i];
      at += 1 + kRun.count;
    } else if constexpr (kRun.word == RunWord::kFixed) {
      // A fixed run is one register whatever its count says, and its value does not go into the
      // shadow.
      at[0] = RegistersHeader(kRun.first, 1);
      at[1] = kRun.value;
      at += 2;
    } else {
      // These kinds need more than a copy, such as a patch entry for an address. The writer for
      // one run returns where it stopped, which becomes the next run's start.
      at = WriteRunWords(ctx, at, kRun);
    }
  };
  (write.template operator()<kIndex>(), ...);
  // Moves the writer past the words that were stored through the pointer.
  out.Skip(static_cast<size_t>(at - out.Position()));
}

// Makes one index for each entry from the table's own length, so lengthening a table needs no
// change here.
template <const auto& kRuns>
void WriteKnownRuns(GlContext& ctx, PacketWriter& out) {
  WriteKnownRuns<kRuns>(ctx, out, std::make_index_sequence<std::size(kRuns)>{});
}

// Packs the pitch, tiling and format code of one buffer. The pitch is masked and not shifted, so
// any bits outside its field would be dropped.
uint32_t ColorWord(const DrawableBuffer& buffer) {
  uint32_t word = 0;
  // The pitch in pixels stands in its bits as it is: it is a multiple of their lowest.
  word |= static_cast<uint32_t>(buffer.pitchPixels) & surface::ColorPitch::kMask;
  surface::ColorTiling::Set(word, buffer.tiling & kTilingMask);
  surface::ColorFormat::Set(word, ColorFormatCode(buffer.format));
  return word;
}

// Needs at least one buffer, since the last step subtracts 1 from the count; G3UpdateDrawSurface
// falls back to HwColorBuffer to keep that true.
void SetColorBuffers(G3ContextState& state, std::span<const DrawableBuffer* const> buffers) {
  RegisterShadow& shadow = state.registerShadow;
  // Goes over every colour slot and not just those given, so that slots left from a surface with
  // more buffers are cleared to address 0 and format -1.
  for (uint32_t i = 0; i < surface::kColorBuffers; ++i) {
    const DrawableBuffer* buffer = i < buffers.size() ? buffers[i] : nullptr;
    shadow[surface::kColorAddress + i] = buffer ? buffer->gpuAddress : 0;
    shadow[surface::kColorWord + i] = buffer ? ColorWord(*buffer) : 0;
    // The pixel shaders' output formats follow the buffers drawn.
    state.texEnv->outputs.formatCodes[i] = buffer ? static_cast<int32_t>(buffer->format) : -1;
  }
  // The engine writes one, two or four buffers; a third is written with an empty fourth.
  const auto count = static_cast<uint32_t>(buffers.size());
  // The field holds 0 for one buffer, 1 for two, and 3 for three or four.
  surface::WrittenBuffers::Set(shadow[surface::kColorControl], count > 2 ? 3 : count - 1);
}

// Fills the shadow's depth words and sends nothing itself. The address, pitch and format words
// raise no dirty bit here; of the words set, the compression word alone does.
void SetDepthBuffer(GlContext& ctx, const DrawableBuffer& depth) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& shadow = state.registerShadow;
  shadow[depth_cache::kAddress] = depth.gpuAddress;
  uint32_t word = 0;
  word |= static_cast<uint32_t>(depth.pitchPixels) & surface::DepthPitch::kMask;
  // Any tiling other than 0 sets the first flag, and 2 and 4 each add one of their own.
  surface::DepthTiled::Set(word, depth.tiling != 0);
  surface::DepthTiling2::Set(word, depth.tiling == 2);
  surface::DepthTiling4::Set(word, depth.tiling == 4);
  shadow[surface::kDepthWord] = word;
  surface::DepthBits::Set(shadow[surface::kDepthFormat], ctx.ancillaryFormat->depthBits == 16 ? 0 : surface::kDepth24);
  shadow[surface::kDepthScale] = surface::kDepthScale24;
  shadow[surface::kDepthBias] = 0;
  // Compression of the depth buffer, where the drawable was given the area for it.
  const bool compressible =
      !ctx.rasterPathSettings->forceSoftware && ctx.drawable->settings.compression && depth.hasCompressedArea;
  // More than two active samples let a 16-bit depth buffer be compressed too: 16 bits with 4
  // samples qualifies, 16 bits with 2 does not.
  const bool manySamples = ctx.drawable->supersample.Active() && ctx.drawable->supersample.samples > 2;
  // Works on a copy, which keeps the word's other fields and leaves the old value in the shadow to
  // compare with below.
  hier_depth::CompressionWord compression = shadow[hier_depth::kCompression];
  const bool compressed = compressible && ctx.submissionSettings->localBuffers &&
                          ctx.engineSettings->depthDecompression &&
                          (manySamples || ctx.ancillaryFormat->depthBits != 16);
  hier_depth::compression::Compressed::Set(compression, compressed ? 0b11 : 0);
  // Does not depend on local buffers or on the depth's bits, so this flag can be set while the
  // compressed field is 0.
  hier_depth::compression::Tiled::Set(
      compression, compressible && ctx.engineSettings->depthDecompression && (depth.tiling == 2 || depth.tiling == 4));
  // An unchanged word raises no dirty bit, so setting the same surface again does not resend the
  // group.
  if (compression != shadow[hier_depth::kCompression]) {
    shadow[hier_depth::kCompression] = compression;
    state.layerDirty |= G3_DIRTY_HIER_DEPTH;
  }
}

// The runs that open a buffer, each register's word as the shadow holds it unless the run says otherwise.
constexpr RegisterRun kOpeningRuns[] = {
    {color_cache::kRegister, 1, RunWord::kFixed, color_cache::kFlush},
    {depth_cache::kControl, 1, RunWord::kFixed, depth_cache::kFlush},
    {surface::kColorAddress, surface::kColorBuffers, RunWord::kColorAddress},
    {surface::kColorWord, surface::kColorBuffers},
    {blend::kDither},
    {surface::kSampleAddress, 2},
    {surface::kSampleWord, 2},
    {color_mask::kInterpolation},
    {polygon_offset::kEnables},
    {cull::kRegister},
    {polygon_mode::kRegister},
    {line::kControl},
    {misc::kReg10A3},
    {vertex_route::kRegister},
    {misc::kReg1085},
    {line::kStippleStep},
    {misc::kReg1098},
    {misc::kReg1099},
    {line::kSmooth},
    {fog::kRasterEnable},
    {multisample::kControl},
    {multisample::kPositionsA},
    {multisample::kPositionsB},
    {multisample::kMask},
    {misc::kReg13A2},
    {misc::kReg109D},
    {misc::kReg10A8},
    {vertex_format::kReg0850},
    {vertex_format::kReg0861},
    {vertex_format::kOutputA},
    {vertex_format::kOutputB},
    {vertex_format::kStreamLayout},
    {color_material_select::kRegister},
    {vertex_format::kRouting},
    {clip_control::kRegister},
    {misc::kReg08A2, 1, RunWord::kFixed, misc::kValue08A2},
    {misc::kReg084E, 1, RunWord::kFixed, 0},
    {misc::kReg084D, 1, RunWord::kFixed, misc::kValue084D},
    {rectangle::kEngineSync, 1, RunWord::kFixed, misc::kValue05C8},
    {board_config::kRegister},
    {misc::kReg10EA},
};
// Opens the second part. The viewport run goes through the writer for one run, and the words after
// it are copied from the shadow.
constexpr RegisterRun kViewportAndPointRuns[] = {
    {viewport::kTransform, 6, RunWord::kViewport},
    {point::kClamp},
    {point::kSize},
    {point::kReg1080},
    {point::kReg1081},
    {point::kSmoothA},
    {point::kSmoothB},
    {surface::kDepthAuxD},
    {surface::kDepthAuxE},
};
// The colour control goes by its own rule, so the word sent need not be the shadow's; the two
// beside it are plain copies.
constexpr RegisterRun kColorWriteRuns[] = {
    {blend::kLogicOp},
    {surface::kColorControl, 1, RunWord::kColorControl},
    {color_mask::kRegister},
};
// Sent when polygon offset is on for at least one face. With both off, changed values stay in the
// shadow.
constexpr RegisterRun kPolygonOffsetRuns[] = {
    {polygon_offset::kFrontBias},
    {polygon_offset::kBackBias},
    {polygon_offset::kFrontScale},
    {polygon_offset::kBackScale},
};
// The scissor run sends both corners although its count is 1, and the depth address run adds its
// patch entry first. The blend colour run of two also sends the register after it.
constexpr RegisterRun kFragmentTestRuns[] = {
    {scissor::kFirst, 1, RunWord::kScissor},
    {alpha_test::kRegister},
    {depth_extra::kRegister},
    {fog::kBlue},
    {fog::kGreen},
    {fog::kRed},
    {fog::kRasterEnable},
    {fog::kControl},
    {misc::kReg109F},
    {misc::kReg10A0},
    {blend::kColor, 2},
    {blend::kConstant},
    {depth_cache::kAddress, 1, RunWord::kDepthAddress},
    {surface::kDepthWord},
    {early_depth::kRegister},
    {surface::kDepthFormat},
    {depth_stencil::kFunctions},
    {hier_depth::kCompression},
    {depth_stencil::kControl},
    {hier_depth::kRaster},
    {surface::kDepthBias},
    {surface::kDepthScale},
    {surface::kDepthClearValue},
    {surface::kDepthAuxB},
    {surface::kDepthAuxC},
};

// On a drawable wider than the engine's unshifted range, its coordinates are moved left.
void WriteRasterXOffset(PacketWriter& out, const Drawable& drawable) {
  // A drawable exactly kWidestUnshifted wide is not shifted. The register is written in both
  // cases, so the shift of a wide drawable does not carry over to a narrow one.
  const uint32_t wide = drawable.width > scissor::kWidestUnshifted
                            ? rectangle::XOffset::Encode(misc::kWideLimitBase -
                                                         misc::kWideLimitFactor * static_cast<uint32_t>(drawable.width))
                            : 0;
  out.Write(rectangle::kRasterXOffset, wide);
}

// The room is reserved before the position is looked at, because reserving may flush and begin a
// new buffer. The raster offset goes out just when these are the first words of the buffer.
void EmitOpeningRuns(GlContext& ctx) {
  PacketWriter out = ReservePackets(ctx, kFullStateWords);
  if (out.Position() == ctx.cursor->CommandBufferStart) WriteRasterXOffset(out, *ctx.drawable);
  WriteKnownRuns<kOpeningRuns>(ctx, out);
}

// The viewport, points, the colour writes and the fragment tests, with the words that only some states send.
void EmitRasterAndFragmentRuns(GlContext& ctx) {
  // One reservation covers the tables and the optional packets between them, so nothing in this
  // part can cause a flush halfway.
  const RegisterShadow& s = G3(ctx).registerShadow;
  PacketWriter out = ReservePackets(ctx, kSecondPartWords);
  WriteKnownRuns<kViewportAndPointRuns>(ctx, out);
  // The stencil reference and masks matter just when the test is on and there is a stencil buffer.
  // Otherwise the word waits in the shadow.
  if (ctx.fragmentEnables->Has(FragmentEnable::kStencilTest) && ctx.ancillaryFormat->hasStencil)
    out.Write(depth_stencil::kValues, s[depth_stencil::kValues]);
  WriteKnownRuns<kColorWriteRuns>(ctx, out);
  // Either of the two low bits is enough: 0b01 or 0b10 sends all four words, for front and back.
  if (polygon_offset::Faces::Get(s[polygon_offset::kEnables]) & 0b11) WriteKnownRuns<kPolygonOffsetRuns>(ctx, out);
  // The depth buffer gets an offset of its own when one of the depth and colour buffers is placed
  // relative to the window and the other is not. The patch entry takes the position where the
  // packet begins, so it must be added before the write moves it.
  const DrawableBuffer* depth = HwDepthBuffer(ctx);
  if (depth != nullptr && HwIsWindowRelative(*ctx.drawable, *depth) != HwIsWindowRelative(ctx)) {
    Hw(ctx).patches->Add(PatchKind::kDepthWindowOffset, out.Position());
    out.Write(surface::kDepthWindowOffset, uint32_t{0});
  }
  WriteKnownRuns<kFragmentTestRuns>(ctx, out);
}

// A program on the engine sends its own state; the fixed functions' is sent here.
void EmitVertexEngineState(GlContext& ctx) {
  // With fixed functions on the engine, the per-draw slot sends the state now. In the other cases
  // the engine control is marked pending for the next G3EmitVertexEngineControl, and the current
  // program is sent again if the engine's vertex path is in use.
  if (ctx.vertexPathSettings->FastTclEnabled && !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) &&
      ctx.layerValidation->EmitPerDrawState != nullptr) {
    ctx.layerValidation->EmitPerDrawState(ctx);
  } else {
    G3(ctx).vertexEngineControlPending = true;
    if (ctx.vertexPathSettings->FastTclEnabled) ProgReemitCurrentVertexProgram(ctx);
  }
}

// The fog, point, line and polygon registers as a new context finds them.
void ResetRasterRegisters(RegisterShadow& s) {
  // Sets shadow words and sends nothing. Registers not named here or in the other reset helpers
  // keep what they held.
  for (const Register r : {fog::kRed, fog::kGreen, fog::kBlue, alpha_test::kRegister, depth_extra::kRegister}) s[r] = 0;
  // The shadow holds raw bits, so a float register takes the bit pattern of 1.0f, 0x3F800000, and
  // not the integer 1.
  const uint32_t one = std::bit_cast<uint32_t>(1.0f);
  s[fog::kControl] = 0;
  s[vertex_route::kRegister] = vertex_route::kDefault;
  s[misc::kReg109D] = 2;
  s[fog::kRasterEnable] = 0;
  s[point::kReg1080] = s[point::kReg1081] = 0;
  s[point::kSmoothA] = s[point::kSmoothB] = one;
  s[misc::kReg1085] = misc::kValue1085;
  s[point::kSize] = s[point::kClamp] = 0;
  s[line::kControl] = line::kControlDefault;
  s[line::kStippleStep] = s[misc::kReg1098] = s[misc::kReg1099] = 0;
  s[line::kSmooth] = one;
  s[color_mask::kInterpolation] = color_mask::kInterpolationDefault;
  s[misc::kReg109F] = s[misc::kReg10A0] = s[polygon_mode::kRegister] = 0;
  s[misc::kReg10A3] = 1;
  s[fog::kRangeFar] = s[fog::kRangeNear] = 0;
}

// The sample grid follows the board: a fine one places the samples at sixteenths of a pixel.
void ResetSampleRegisters(G3ContextState& state, uint32_t boardWord) {
  // The grid and both position words must be chosen together, since the positions are counted in
  // steps of the grid: 16 to a pixel when fine, 12 when coarse. Without a drawable the board word
  // is 0, which gives the coarse grid.
  RegisterShadow& s = state.registerShadow;
  s[multisample::kControl] = 0;
  const bool fine = board_config::FineSampleGrid::Get(boardWord);
  state.subpixelGrid = fine ? 16 : 12;
  s[multisample::kPositionsA] = fine ? multisample::kFineA : multisample::kCoarseA;
  s[multisample::kPositionsB] = fine ? multisample::kFineB : multisample::kCoarseB;
}

// The logic op and colour mask words are edited in place, so their other bits survive the reset;
// most of the rest are overwritten whole.
void ResetColorRegisters(G3ContextState& state) {
  RegisterShadow& s = state.registerShadow;
  blend::LogicOpEnable::Set(s[blend::kLogicOp], false);
  s[color_mask::kRegister] |= color_mask::kAll;
  // Clears the bits outside the keep mask first and then sets its own, so bits in the mask
  // survive.
  s[misc::kReg10EA] = (s[misc::kReg10EA] & misc::k10EAKeep) | misc::k10EASet;
  s[misc::kReg13A2] = 0;
  s[surface::kColorControl] = surface::ColorControlWord{};
  s[blend::kColor] = blend::kColorDefault;
  // Address 0 stands for no buffer until G3UpdateDrawSurface fills the slots in.
  for (uint32_t i = 0; i < surface::kColorBuffers; ++i) s[surface::kColorAddress + i] = s[surface::kColorWord + i] = 0;
  for (uint32_t i = 0; i < 2; ++i) s[surface::kSampleAddress + i] = s[surface::kSampleWord + i] = 0;
  s[blend::kDither] = 0;
  s[hier_depth::kRaster] = hier_depth::kRasterDefault;
  s[scissor::kFirst] = s[scissor::kLast] = 0;
  s[multisample::kMask] = multisample::kAllSamples;
  s[cull::kRegister] = s[polygon_offset::kEnables] = s[misc::kReg10A8] = 0;
  // With no slot enabled, a full state sent now asks G3EmitTextureSlotRegisters for an empty mask.
  state.enabledTextureSlots = 0;
  for (uint32_t slot = 0; slot < kTextureSlots; ++slot) s[texture_slot::kWord0 + slot] = 0;
}

// The blocks that nothing else writes before their first use start out cleared on the engine.
void ClearUnwrittenBlocks(GlContext& ctx) {
  // Each block has its own reservation, sized for one header and its zeros, so the blocks need not
  // fit in a buffer together.
  const auto clear = [&](Register first, uint32_t count) {
    PacketWriter out = ReservePackets(ctx, PacketWords(count));
    out.Put(RegistersHeader(first, count));
    for (uint32_t i = 0; i < count; ++i) out.Put(uint32_t{0});
  };
  clear(texture_slot::kWord0, cleared_blocks::kTextureWordCount);
  WriteRegisters(ctx, texture_slot::kUnitControl, uint32_t{0});
  clear(rectangle::kTextureInstruction, cleared_blocks::kBlockACount);
  clear(rectangle::kRgbAddress, cleared_blocks::kPixelShaderCodeCount);
  clear(tex_env_color::kFirst, cleared_blocks::kPixelShaderConstantCount);
}

// As with the colour words, some registers here are edited by field and keep their other bits:
// kReg0850, the two auxiliary depth words and the early depth word.
void ResetVertexAndDepthRegisters(G3ContextState& state) {
  RegisterShadow& s = state.registerShadow;
  s[vertex_format::kReg0850] = (s[vertex_format::kReg0850] & ~misc::kVertexControlClear) | misc::kVertexControlSet;
  s[depth_stencil::kValues] = depth_stencil::kValuesDefault;
  s[vertex_format::kReg0861] = s[vertex_format::kOutputA] = s[vertex_format::kOutputB] = 0;
  state.guardBand = {1.0f, 1.0f, 1.0f, 1.0f};
  s[clip_control::kRegister] = 0;
  s[hier_depth::kCompression] = hier_depth::CompressionWord{};
  for (const Register r : {surface::kDepthClearValue, depth_cache::kAddress, surface::kDepthWord, surface::kDepthFormat,
                           surface::kDepthBias, surface::kDepthAuxB, surface::kDepthAuxC}) {
    s[r] = 0;
  }
  // The reset leaves engineBudget alone, so without this flag a next draw with the same budget
  // would send no engine control.
  state.vertexEngineControlPending = true;
  s[vertex_format::kRouting] = vertex_format::kRoutingDefault;
  s[depth_stencil::kControl] = depth_stencil::kControlDefault;
  s[surface::kDepthScale] = surface::kDepthScaleDefault;
  surface::AuxDClear::Set(s[surface::kDepthAuxD], 0);
  early_depth::Enable::Set(s[early_depth::kRegister], true);
  surface::AuxEClear::Set(s[surface::kDepthAuxE], 0);
  s[depth_stencil::kFunctions] = depth_stencil::FunctionsWord{};
}

}  // namespace

// Gathers the colour buffers, brings the shadow's surface words up to date, and marks the draw
// surface valid as its last step. It can run again at any change of surface, since unused colour
// slots are cleared each time.
void G3UpdateDrawSurface(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  Drawable& drawable = *ctx.drawable;
  G3CopyViewport(ctx);
  std::array<const DrawableBuffer*, surface::kColorBuffers> buffers{};
  size_t count = 0;
  // Drawing to both sides gives two buffers, or four on a stereo format, with the left eye's pair
  // first.
  if (ctx.surfaces->DrawFrontAndBack) {
    buffers[count++] = drawable.frontLeft;
    buffers[count++] = drawable.backLeft;
    if (ctx.bufferSetFormat->stereo) {
      buffers[count++] = drawable.frontRight;
      buffers[count++] = drawable.backRight;
    }
  } else {
    // Each draw buffer that the application names, both eyes of a stereo one included.
    for (const SwColorBufferRecord* record : ctx.surfaces->DrawSurfaces) {
      // Empty records are skipped without leaving a gap, so the buffers kept always fill the slots
      // from 0. The count test stops at the array's end.
      if (record != nullptr && record->buffer != nullptr && count < buffers.size()) buffers[count++] = record->buffer;
    }
    // SetColorBuffers must have at least one buffer.
    if (count == 0) buffers[count++] = &HwColorBuffer(ctx);
  }
  // A copy, taken before SetColorBuffers overwrites the codes, so that the comparison below sees
  // old against new.
  const std::array<int32_t, 4> formats = state.texEnv->outputs.formatCodes;
  SetColorBuffers(state, {buffers.data(), count});
  // The loaded pixel shader's output words depend on the buffer formats. They are rebuilt when a
  // code differs, and a move to another buffer of the same format leaves the shader as it is.
  if (state.texEnv->outputs.formatCodes != formats) {
    G3SetOutputFormatWords(state.pixelShaders->loaded.outputFormat, state.texEnv->outputs);
    state.layerDirty |= G3_DIRTY_PIXEL_SHADER;
  }
  // Without an existing depth buffer the shadow's depth words stay as they were.
  if (const DrawableBuffer* depth = HwDepthBuffer(ctx); depth != nullptr && depth->Exists())
    SetDepthBuffer(ctx, *depth);
  ctx.commands->DrawSurfaceValid = true;
}

// Rebuilds the shadow's defaults with the dirty masks and texture bank put back to 0, and marks
// everything dirty once the values are in place. It also works for a context with no drawable or
// no command stream.
void G3ResetRegisterState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  const uint32_t boardWord = ctx.drawable ? ctx.drawable->layer->boardRegister : 0;
  state.registerShadow[board_config::kRegister] = boardWord;
  state.layerDirty = 0;
  state.textureSlotDirty = 0;
  state.textureBankBase = state.textureBankNext = 0;
  ResetRasterRegisters(state.registerShadow);
  // Without a stream yet (a context made for its state alone) there is nothing to write them into.
  const bool streaming = ctx.cursor->CommandWritePointer != nullptr;
  // Clears kRasterXOffset and the two registers after it.
  if (streaming) ReservePackets(ctx, kWriteStartWords).Write(rectangle::kRasterXOffset, std::array<uint32_t, 3>{});
  ResetSampleRegisters(state, boardWord);
  ResetColorRegisters(state);
  // Written directly, because the opening and fragment runs do not cover these blocks.
  if (streaming) ClearUnwrittenBlocks(ctx);
  ResetVertexAndDepthRegisters(state);
  CoreMarkAllDirty(ctx);
}

// Sends the state in a fixed order, and each step makes its own reservation. The shadow must
// already describe the current surface, since the colour and depth words come straight from what
// G3UpdateDrawSurface left there.
void G3EmitFullState(GlContext& ctx) {
  // The state comes again inside a buffer after a pixel operation or when the context is bound again.
  const bool drawnInBuffer = ctx.cursor->HoldsDrawing();
  // The question above is asked before this first packet, because the emits below move the cursor
  // that answers it.
  EmitOpeningRuns(ctx);
  G3EmitStreamControl(ctx);
  G3EmitTextureSlotRegisters(ctx, G3(ctx).enabledTextureSlots);
  EmitRasterAndFragmentRuns(ctx);
  // Another client's buffers, a swap's among them, may have loaded their own pixel shaders since.
  G3EmitPixelShaderCode(ctx);
  // Follows the code, so that the setup comes after the program it belongs to.
  G3EmitPixelShaderSetup(ctx);
  EmitVertexEngineState(ctx);
  // The counters of an active query run on from buffer to buffer, as they do through the test's collections. While
  // the test counts alone they start again with each buffer, and inside one they hold what it has passed so far.
  if (ctx.features->occlusionTestActive && ctx.objects->activeQuery == 0 && !drawnInBuffer) {
    // Reached when the test is active with no query, at the first state of a buffer that holds no
    // drawing yet. With a query active, or with drawing already in the buffer, the counts go on.
    G3StartOcclusionCountersAgain(ctx);
  }
  G3ResendPassThroughProgram(ctx);
}

}  // namespace zrv::gl
