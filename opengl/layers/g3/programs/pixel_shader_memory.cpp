// Placement of pixel shaders in the chip's instruction memory, the register image of the loaded shader, and their
// packets.
#include "opengl/layers/g3/programs/pixel_shader_memory.h"

#include <algorithm>
#include <bit>

#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/fragment_stage.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/fragment_program_enables.h"

namespace zrv::gl {

namespace {

namespace regs = g3::rectangle;
// Index of slot 0 in one of the five instruction arrays. PutRun adds the first slot to such a
// base, so slot n is written at base + n.
constexpr uint32_t kTexInstBase = regs::kTextureInstruction.index;
constexpr uint32_t kRgbInstBase = regs::kRgbInstruction.index;
constexpr uint32_t kRgbAddrBase = regs::kRgbAddress.index;
constexpr uint32_t kAlphaInstBase = regs::kAlphaInstruction.index;
constexpr uint32_t kAlphaAddrBase = regs::kAlphaAddress.index;
// The configuration, the pixel size and the code offset.
constexpr uint32_t kConfigHeader = RegistersHeader(regs::kShaderConfig, 3);
constexpr uint32_t kWFormatHeader = RegistersHeader(regs::kOutputControl, 1);
constexpr uint32_t kNodeHeader = RegistersHeader(regs::kShaderNode0, 4);
constexpr uint32_t kOutputFormatHeader = RegistersHeader(regs::kOutputFormat, regs::kColorOutputs);
// Constant k takes four consecutive registers from here, at kConstantBase + 4 * k, in the order
// red, green, blue, alpha.
constexpr uint32_t kConstantBase = g3::tex_env_color::kFirst.index;
// The count word and the instruction count.
constexpr uint32_t kRsCountHeader = RegistersHeader(g3::vertex_format::kRasterInputs, 2);
constexpr uint32_t kRsInstBase = regs::kRasterInstruction.index;
constexpr uint32_t kInterpolatorHeader =
    RegistersHeader(g3::vertex_format::kInterpolatorRoutes, g3::vertex_format::kInterpolatorRouteCount);
constexpr uint32_t kPatchListLimit = 1000;
constexpr uint32_t kFirstCoreConstant = 8;  // constants 0-7 are the environment colours without a program

using DefaultMask = BitField<21, 6>;  // of the default shader's first key word: the colour buffers it was adapted to

// Builds the header of a run of consecutive registers: the count less one from bit 16 up, the
// first register's index below. Twelve registers from index f give 11 << 16 | f. The count must be
// at least 1, since 0 would wrap in the subtraction and spill over the whole word.
uint32_t Header(uint32_t count, uint32_t first) { return (count - 1) << 16 | first; }

// Writes count + 1 words, the header and then the payload, with `first` counted in slots from
// `base`. Callers leave out empty runs, because Header can't express a count of 0.
void PutRun(PacketWriter& out, uint32_t base, uint32_t first, const uint32_t* words, uint32_t count) {
  out.Put(Header(count, base + first));
  out.PutWords({words, count});
}

// Comparing, loading and emitting constants all start from this index. Without a fragment program
// constants 0-7 are left out of the three, so a shader load doesn't disturb the environment
// colours there. The three must agree, or a constant would be compared but never loaded, or loaded
// but never sent.
uint32_t FirstConstant(const GlContext& ctx) { return G3FragmentProgramEnabled(ctx) ? 0 : kFirstCoreConstant; }

// Whether the record's constants are other than those the register image holds.
bool ConstantsDiffer(const GlContext& ctx, const PixelShaderRecord& record) {
  const G3LoadedPixelShader& loaded = G3(ctx).pixelShaders->loaded;
  // The whole masks are compared, low eight bits included, which matches G3LoadPixelShaderState
  // storing the record's mask uncut.
  if (loaded.loadedConstantMask != record.constantMask) return true;
  // Visits the set bits from the lowest up; mask &= mask - 1 drops the one just handled. Without a
  // program a mask of 0x40003 is cut to 0x40000, so only constant 18 is compared.
  for (uint32_t mask = record.constantMask & (~0u << FirstConstant(ctx)); mask != 0; mask &= mask - 1) {
    const auto k = static_cast<uint32_t>(std::countr_zero(mask));
    const std::array<uint32_t, 4> words{record.constRed[k], record.constGreen[k], record.constBlue[k],
                                        record.constAlpha[k]};
    if (loaded.constants[k] != words) return true;
  }
  return false;
}

// Record 0 as a fresh pool has it: the default shader adapted to colour buffer 0, with its rasteriser words.
void ResetDefaultShader(GlContext& ctx) {
  G3TexEnvContext& texEnv = *G3(ctx).texEnv;
  if (texEnv.cache.pool.empty()) return;
  PixelShaderRecord& record = texEnv.cache.pool[0];
  G3InitDefaultPixelShader(record, !texEnv.floatColorBuffer);
  // The key's buffer mask and aluCount[0] must describe the same adaptation: mask 1 goes with a
  // count of 1. G3ActivatePixelShader compares this mask with the draw buffers and adapts the
  // record only when they differ.
  DefaultMask::Set(record.key[0], 1);
  record.aluCount[0] = 1;
  G3InitDefaultRasterizerWords(ctx, record);
  G3SetPixelShaderCodeAddresses(record, true, texEnv.outputs);
}

}  // namespace

bool G3FragmentProgramEnabled(const GlContext& ctx) {
  return ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading);
}

// Appends the record's code after what is already placed and sends it at once. Slots are not
// reclaimed singly: placing a resident record again takes new slots, and the old copy stays until
// the next eviction empties everything. The set-up registers are not sent here, only the image's
// code offset is updated.
void G3PlacePixelShader(GlContext& ctx, PixelShaderRecord& record) {
  G3ContextState& state = G3(ctx);
  G3PixelShaderMemory& memory = state.pixelShaders->memory;
  const uint32_t aluTotal = std::min(record.aluTotal, kPixelAluSlots);
  const uint32_t texTotal = std::min(record.texTotal, kPixelTexSlots);
  // The test uses >=, so code that would exactly fill either memory also evicts first. The totals
  // are clamped above, so after an eviction the record fits from slot 0. Eviction resets both
  // counters, which is why the offsets are read only afterwards.
  if (memory.aluSlotsUsed + aluTotal >= kPixelAluSlots || memory.texSlotsUsed + texTotal >= kPixelTexSlots) {
    G3EvictPixelShaders(ctx);
  }
  const uint32_t a = memory.aluSlotsUsed;
  const uint32_t b = memory.texSlotsUsed;
  // Set after the possible eviction, which clears the flag on the records it reaches and could
  // otherwise undo this.
  record.resident = 1;
  uint32_t offset = 0;
  pixel_code_offset::AluOffset::Set(offset, a);
  // The field holds the total less one, and an empty program is stored as 0 to keep the
  // subtraction from wrapping. Ten ALU instructions placed at slot 20 give an offset of 20 and a
  // field of 9.
  pixel_code_offset::AluTotalMinus1::Set(offset, aluTotal == 0 ? 0 : aluTotal - 1);
  pixel_code_offset::TexOffset::Set(offset, b);
  pixel_code_offset::TexTotalMinus1::Set(offset, texTotal == 0 ? 0 : texTotal - 1);
  record.codeOffset = offset;
  // Written to the image as well as the record, because some callers load the image before placing
  // the code; without this the image would keep the offset of the previous placement.
  state.pixelShaders->loaded.codeOffset = offset;
  memory.aluSlotsUsed = a + aluTotal;
  memory.texSlotsUsed = b + texTotal;
  // The copy in memory has to mirror what is sent below, since G3EmitPixelShaderCode replays the
  // code from it without consulting a record.
  std::copy_n(record.rgbInst.begin(), aluTotal, memory.rgbInst.begin() + a);
  std::copy_n(record.rgbAddr.begin(), aluTotal, memory.rgbAddr.begin() + a);
  std::copy_n(record.alphaInst.begin(), aluTotal, memory.alphaInst.begin() + a);
  std::copy_n(record.alphaAddr.begin(), aluTotal, memory.alphaAddr.begin() + a);
  std::copy_n(record.texInst.begin(), texTotal, memory.texInst.begin() + b);
  if (aluTotal == 0 && texTotal == 0) return;

  // Four words an ALU instruction, one a texture instruction, and up to five run headers: 10 ALU
  // and 3 texture instructions need at most 48 words.
  PacketWriter out = ReservePackets(ctx, texTotal + 4 * aluTotal + 5);
  if (aluTotal > 0) {
    PutRun(out, kRgbInstBase, a, record.rgbInst.data(), aluTotal);
    PutRun(out, kRgbAddrBase, a, record.rgbAddr.data(), aluTotal);
    PutRun(out, kAlphaInstBase, a, record.alphaInst.data(), aluTotal);
    PutRun(out, kAlphaAddrBase, a, record.alphaAddr.data(), aluTotal);
  }
  if (texTotal > 0) PutRun(out, kTexInstBase, b, record.texInst.data(), texTotal);
}

// Forgets all placements by setting the counters to 0; the mirrored words stay and are overwritten
// later. The resident flags must be cleared along with the counters: a record still marked
// resident would be activated by its old code offset, where another shader's code may have been
// written since.
void G3EvictPixelShaders(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  G3PixelShaderState& shaders = *state.pixelShaders;
  // With no loaded record, the next activation can't take the path that checks constants alone; it
  // has to look at the resident flag and load the image again.
  shaders.loadedPixelShader = nullptr;
  shaders.memory.aluSlotsUsed = 0;
  shaders.memory.texSlotsUsed = 0;
  G3TexEnvPool& pool = state.texEnv->cache.pool;
  for (uint32_t i = 0; i < pool.size(); ++i) pool[i].resident = 0;
  // Through the shared tables: every compiled program and shader of this context, not only the stage's record.
  // Other contexts may change the tables meanwhile, so they are walked under the hardware lock.
  {
    const HardwareLock lock(ctx.SharesObjects);
    if (lock) G3MarkFragmentStageRecordsEvicted(ctx);
  }
  // The working record's storage may not exist, hence the check on its pointer.
  if (state.workPixelShader.data() != nullptr) state.workPixelShader[0].resident = 0;
  for (PixelShaderRecord& builtin : shaders.builtins) builtin.resident = 0;
}

// Copies the record's set-up into the register image and marks it dirty, without writing any
// packets; G3EmitPixelShaderSetup sends the image later. The record's codeOffset must be current
// by then, or be followed by G3PlacePixelShader, which corrects the image.
void G3LoadPixelShaderState(GlContext& ctx, const PixelShaderRecord& record) {
  G3ContextState& state = G3(ctx);
  G3LoadedPixelShader& loaded = state.pixelShaders->loaded;
  loaded.config = record.config;
  loaded.pixelSize = record.pixelSize;
  loaded.wFormat = record.wFormat;
  loaded.codeOffset = record.codeOffset;
  loaded.nodeAddress = record.nodeAddress;
  loaded.outputFormat = record.outputFormat;
  // Works on the image's copy of the output formats, so the record keeps the formats it was built
  // with.
  G3SetOutputFormatWords(loaded.outputFormat, state.texEnv->outputs);
  loaded.loadedConstantMask = record.constantMask;
  static_assert(kPixelConstants == 32, "a constant a bit of the mask");
  for (uint32_t mask = record.constantMask & (~0u << FirstConstant(ctx)); mask != 0; mask &= mask - 1) {
    const auto k = static_cast<uint32_t>(std::countr_zero(mask));
    loaded.constants[k] = {record.constRed[k], record.constGreen[k], record.constBlue[k], record.constAlpha[k]};
  }
  loaded.rsCount = record.rsCount;
  loaded.rsInstCount = record.rsInstCount;
  // Only the instructions in use are copied; entries past this count keep words of earlier
  // shaders, and the emitter stops at the same count.
  loaded.rsInstUsed = std::min(record.rsInstUsed, kG3RasterInstructions);
  std::copy_n(record.rsInst.begin(), loaded.rsInstUsed, loaded.rsInst.begin());
  loaded.rsInterp = record.rsInterp;
  // The address serves as the identity of the loaded shader: G3ActivatePixelShader compares
  // against it to tell whether a load is needed.
  state.pixelShaders->loadedPixelShader = const_cast<PixelShaderRecord*>(&record);
  state.layerDirty |= G3_DIRTY_PIXEL_SHADER;
}

void G3EmitPixelShaderSetup(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  const G3LoadedPixelShader& loaded = state.pixelShaders->loaded;
  // The set-up holds nothing that depends on the window's position, so it records no patch; a full list is
  // still emptied first, as every writer of a long set-up does.
  if (state.patches->Entries().size() + 4 > kPatchListLimit) KifFlushCommandBuffer(ctx);
  const uint32_t p = std::min(loaded.rsInstUsed, kG3RasterInstructions);
  // Beyond the p rasteriser instructions at most 158 words are written: 16 for the fixed
  // registers, 129 for all 32 constants in one run, and 13 for the rasteriser counts, headers and
  // routes. Gaps in the mask don't raise this, as a missing constant saves four words and adds at
  // most one header.
  PacketWriter stream = ReservePackets(ctx, p + 159);
  // Every buffer sends the set-up: its words go through a cursor of its own, which none of their stores moves.
  uint32_t* cursor = stream.Position();
  PacketWriter out(cursor);
  out.Put(kConfigHeader, loaded.config, loaded.pixelSize, loaded.codeOffset);
  out.Put(kWFormatHeader, loaded.wFormat);
  out.Put(kNodeHeader);
  out.PutWords(loaded.nodeAddress);
  out.Put(kOutputFormatHeader);
  out.PutWords(loaded.outputFormat);

  uint32_t mask = loaded.loadedConstantMask & (~0u << FirstConstant(ctx));
  // Sends neighbouring constants as one run. A mask of 0x40700 gives first 8 and length 3, so 12
  // registers from kConstantBase + 32, and then a second run of 4 registers for constant 18.
  while (mask != 0) {
    const auto first = static_cast<uint32_t>(std::countr_zero(mask));
    const auto length = static_cast<uint32_t>(std::countr_one(mask >> first));
    out.Put(Header(4 * length, kConstantBase + 4 * first));
    for (uint32_t k = first; k < first + length; ++k) out.PutWords(loaded.constants[k]);
    // Clears the bits up to the end of the run. A run that reaches constant 31 makes the shift 32,
    // which is undefined for a 32-bit value, so that case yields 0 directly and ends the loop.
    mask &= length + first >= 32 ? 0u : ~0u << (first + length);
  }

  // With no rasteriser instructions the whole group is left out, counts and routes included;
  // Header could not describe an empty run anyway.
  if (p != 0) {
    out.Put(kRsCountHeader);
    out.Put(loaded.rsCount, loaded.rsInstCount);
    out.Put(Header(p, kRsInstBase));
    out.PutWords({loaded.rsInst.data(), p});
    out.Put(kInterpolatorHeader);
    out.PutWords(loaded.rsInterp);
  }
  // Moves the stream on by the words really written, which are usually fewer than were reserved.
  stream.Skip(static_cast<size_t>(cursor - stream.Position()));
}

// Sends all placed code again from the mirror, slot 0 up to the used counts. The positions are the
// same as when it was placed, so the code offsets held by resident records still hold.
void G3EmitPixelShaderCode(GlContext& ctx) {
  const G3PixelShaderMemory& memory = G3(ctx).pixelShaders->memory;
  const uint32_t a = memory.aluSlotsUsed;
  const uint32_t b = memory.texSlotsUsed;
  if (a == 0 && b == 0) return;
  PacketWriter stream = ReservePackets(ctx, 4 * a + b + 5);
  uint32_t* cursor = stream.Position();
  PacketWriter out(cursor);
  if (a > 0) {
    PutRun(out, kRgbInstBase, 0, memory.rgbInst.data(), a);
    PutRun(out, kRgbAddrBase, 0, memory.rgbAddr.data(), a);
    PutRun(out, kAlphaInstBase, 0, memory.alphaInst.data(), a);
    PutRun(out, kAlphaAddrBase, 0, memory.alphaAddr.data(), a);
  }
  if (b > 0) PutRun(out, kTexInstBase, 0, memory.texInst.data(), b);
  stream.Skip(static_cast<size_t>(cursor - stream.Position()));
}

// Brings the record into force by the least work that will do: nothing if it is loaded with the
// same constants, a load of the image if its code is resident, and placement as well if it isn't.
// `force` does both whatever the flags say, for a record whose code has changed. Code packets go
// out here, while the set-up is only marked dirty.
void G3ActivatePixelShader(GlContext& ctx, PixelShaderRecord* record, bool force) {
  G3ContextState& state = G3(ctx);
  G3PixelShaderState& shaders = *state.pixelShaders;
  if (shaders.poolResets != state.texEnv->cache.resets) {
    // The pool was emptied since: its records now hold other shaders, so nothing placed from it is trusted, and
    // the default shader is set up again.
    shaders.poolResets = state.texEnv->cache.resets;
    // Runs before the eviction, so record 0 ends up not resident whatever the reset leaves in its
    // flag.
    ResetDefaultShader(ctx);
    G3EvictPixelShaders(ctx);
    state.texEnv->cache.lastPrimitiveMode = -1;
    shaders.loaded.loadedConstantMask = 0;
  }
  if (record == nullptr) {
    G3TexEnvCache& cache = state.texEnv->cache;
    if (cache.pool.empty()) return;
    record = &cache.pool[0];
    // The default shader follows the draw buffers. Its count reaches up to the highest enabled
    // buffer, gaps included: a mask of 0x5 gives 3, and an empty mask still gives 1.
    const uint32_t mask = ctx.drawBuffers->DrawBufferMask & DefaultMask::kMax;
    if (DefaultMask::Get(record->key[0]) != mask) {
      DefaultMask::Set(record->key[0], mask);
      record->aluCount[0] = mask == 0 ? 1 : static_cast<uint32_t>(std::bit_width(mask));
      G3SetPixelShaderCodeAddresses(*record, true, state.texEnv->outputs);
      G3LoadPixelShaderState(ctx, *record);
      // Placed even if resident, since the record was just changed. If placing evicts,
      // loadedPixelShader becomes null and the next activation loads the image again; the image
      // itself is already right, with the new offset written by the placement.
      G3PlacePixelShader(ctx, *record);
      record->changed = 0;
      return;
    }
  }
  if (force) {
    G3LoadPixelShaderState(ctx, *record);
    G3PlacePixelShader(ctx, *record);
  } else if (record == shaders.loadedPixelShader) {
    // A cached shader found again may carry constants that are not in its key (a bump matrix, an ambient value)
    // refreshed since it was loaded, and the chip must be given them.
    if (ConstantsDiffer(ctx, *record)) G3LoadPixelShaderState(ctx, *record);
  } else {
    if (!record->resident) {
      // Placing comes first, because it sets the codeOffset that the load copies, and because an
      // eviction inside it would clear the loadedPixelShader that the load sets.
      G3PlacePixelShader(ctx, *record);
      G3LoadPixelShaderState(ctx, *record);
    } else {
      G3LoadPixelShaderState(ctx, *record);
    }
  }
  record->changed = 0;
}

// Changes only the named fields of the words and keeps their other bits. The result is a single
// rasteriser instruction that writes colour interpolator 0 to register 0, with no texture
// coordinates delivered by the units covered.
void G3InitDefaultRasterizerWords(GlContext& ctx, PixelShaderRecord& record) {
  const uint32_t units = std::min(G3(ctx).texEnv->unitCount, kG3Interpolators);
  for (uint32_t i = 0; i < units; ++i) {
    record.rsInterp[i] = (record.rsInterp[i] & ~(interpolator::FirstComponent::kMask | interpolator::Selects::kMask)) |
                         interpolator::kIdentity;
    record.rsInst[i] &= ~(rs_inst::TexBits::kMask | rs_inst::ColorBits::kMask);
  }
  // Must follow the loop, which clears the colour bits of instruction 0 too.
  rs_inst::ColorInterpolator::Set(record.rsInst[0], 0);
  rs_inst::ColorWrite::Set(record.rsInst[0], true);
  rs_inst::ColorDest::Set(record.rsInst[0], 0);
  record.rsInterp[0] &= ~(interpolator::ColorGroup::kMask | interpolator::Routing::kMask);
  record.rsCount = 1u << 7;
  RsInstCountMinus1::Set(record.rsInstCount, 0);
  // Agrees with the count field above, which stores one instruction as 0. The emitter sends this
  // many instruction words.
  record.rsInstUsed = 1;
  record.rsEmulationKind = 0;
}

void G3InitBuiltinPixelShaders(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  G3PixelShaderState& shaders = *state.pixelShaders;
  G3TexEnvContext& texEnv = *state.texEnv;
  ResetDefaultShader(ctx);
  // Taking over the pool's reset count tells the next activation that this reset is already dealt
  // with, so it doesn't evict and set up the default shader a second time.
  shaders.poolResets = texEnv.cache.resets;
  texEnv.cache.lastPrimitiveMode = -1;
  G3EvictPixelShaders(ctx);
  texEnv.cache.currentPixelShader = texEnv.cache.pool.empty() ? nullptr : &texEnv.cache.pool[0];
  texEnv.cache.current = 0;
  shaders.loaded.loadedConstantMask = 0;
  // The position in the table is the built-in's number, so kG3FillShader must stay first.
  static constexpr std::array<void (*)(PixelShaderRecord&), kG3BuiltinPixelShaders> kInit{
      G3InitBuiltinShader0, G3InitBuiltinShader1, G3InitBuiltinShader2,
      G3InitBuiltinShader3, G3InitBuiltinShader4, G3InitBuiltinShader5};
  for (uint32_t k = 0; k < kG3BuiltinPixelShaders; ++k) {
    PixelShaderRecord& builtin = shaders.builtins[k];
    kInit[k](builtin);
    // The fill shader starts out adapted to one colour output; G3UseBuiltinPixelShader changes its
    // count when another number is asked for.
    if (k == 0) {
      DefaultMask::Set(builtin.key[0], 1);
      builtin.aluCount[0] = 1;
    }
    G3SetPixelShaderCodeAddresses(builtin, true, texEnv.outputs);
  }
}

void G3UseBuiltinPixelShader(GlContext& ctx, uint32_t builtin, const std::array<float, 4>& color) {
  const uint32_t mask = ctx.drawBuffers->DrawBufferMask;
  // Counts outputs up to the highest enabled buffer, between 1 and 4: a mask of 0 gives 1, 0x5
  // gives 3 and 0x20 is cut from 6 to 4.
  const uint32_t outputs = mask == 0 ? 1 : std::min<uint32_t>(static_cast<uint32_t>(std::bit_width(mask)), 4);
  G3UseBuiltinPixelShader(ctx, builtin, color, outputs);
}

// Stores the colour in the built-in, forces the generator's choice to it, activates it and sends
// the set-up at once. `outputs` matters only for the fill shader. G3EndBuiltinPixelShader must
// follow, or the forced record stays in place for later selections.
void G3UseBuiltinPixelShader(GlContext& ctx, uint32_t builtin, const std::array<float, 4>& color, uint32_t outputs) {
  G3ContextState& state = G3(ctx);
  G3TexEnvContext& texEnv = *state.texEnv;
  // A number past the end selects the last built-in: 9 becomes 5.
  PixelShaderRecord& record = state.pixelShaders->builtins[std::min(builtin, kG3BuiltinPixelShaders - 1)];
  const uint32_t k = kG3BuiltinConstant;
  record.constRed[k] = G3FloatToFp24(std::bit_cast<uint32_t>(color[0]));
  record.constGreen[k] = G3FloatToFp24(std::bit_cast<uint32_t>(color[1]));
  record.constBlue[k] = G3FloatToFp24(std::bit_cast<uint32_t>(color[2]));
  record.constAlpha[k] = G3FloatToFp24(std::bit_cast<uint32_t>(color[3]));
  // A record changed since its last activation is placed again, as its resident copy may be out of
  // date.
  bool reload = record.changed != 0;
  if (builtin == kG3FillShader) {
    // aluCount[0] doubles as the memory of the last output count, so repeated fills with the same
    // count skip the new code addresses and the placement.
    if (record.aluCount[0] != outputs) {
      record.aluCount[0] = outputs;
      G3SetPixelShaderCodeAddresses(record, true, texEnv.outputs);
      reload = true;
    }
  }
  tex_env_key::Forced::Set(texEnv.key[0], true);
  texEnv.cache.forced = &record;
  G3BuildTexEnvPixelShader(texEnv);
  // The constant changes with every use, so its registers are loaded again even while the record is loaded.
  if (!reload && state.pixelShaders->loadedPixelShader == &record) G3LoadPixelShaderState(ctx, record);
  G3ActivatePixelShader(ctx, texEnv.cache.currentPixelShader, reload);
  // Sent here, after any code packets the activation wrote, so the operation that follows runs
  // with this shader. Clearing the bit keeps the same set-up from being sent again.
  if (state.layerDirty & G3_DIRTY_PIXEL_SHADER) {
    G3EmitPixelShaderSetup(ctx);
    state.layerDirty &= ~G3_DIRTY_PIXEL_SHADER;
  }
}

// Withdraws the forced record and lets the generator choose again. Activation is not forced, so a
// shader whose code is still resident costs only its set-up; one evicted by the built-in's
// placement is placed anew.
void G3EndBuiltinPixelShader(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  G3TexEnvContext& texEnv = *state.texEnv;
  tex_env_key::Forced::Set(texEnv.key[0], false);
  // Must be cleared before the rebuild below, together with the key bit, so that the choice is
  // made from the fragment state again.
  texEnv.cache.forced = nullptr;
  G3BuildTexEnvPixelShader(texEnv);
  G3ActivatePixelShader(ctx, texEnv.cache.currentPixelShader, false);
  if (state.layerDirty & G3_DIRTY_PIXEL_SHADER) {
    G3EmitPixelShaderSetup(ctx);
    state.layerDirty &= ~G3_DIRTY_PIXEL_SHADER;
  }
}

void G3FreePixelShaderCache(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  // A context whose attach ran out of memory may have no generator's record yet.
  if (state.texEnv) {
    G3TexEnvCache& cache = state.texEnv->cache;
    cache.pool.Release();
    cache.buckets.fill(kG3TexEnvChainEnd);
    // All chains are ended except that of bucket 0, which starts at record 0, the default shader's
    // place in the pool.
    cache.buckets[0] = 0;
    cache.pixelShaderCount = 0;
    cache.current = 0;
    // This pointer can lead into the pool just released, as can loadedPixelShader below, so both
    // are cleared with it.
    cache.currentPixelShader = nullptr;
  }
  if (state.pixelShaders) {
    state.pixelShaders->memory.aluSlotsUsed = 0;
    state.pixelShaders->memory.texSlotsUsed = 0;
    state.pixelShaders->loadedPixelShader = nullptr;
  }
}

}  // namespace zrv::gl
