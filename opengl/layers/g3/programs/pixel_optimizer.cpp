// The passes of the pixel-shader optimiser and their order.
#include "opengl/layers/g3/programs/pixel_optimizer.h"

#include <algorithm>
#include <cstring>

#include "opengl/base/allocation.h"
#include "opengl/layers/g3/programs/code_addresses.h"

namespace zrv::gl {

// What the register allocation keeps per register of the form, and the stack of free chip temporaries.
struct Workspace {
  std::array<uint8_t, kG3FormRegisters> live;
  std::array<uint16_t, kG3FormRegisters> physical;
  std::array<uint16_t, kPixelTemporaries> freeStack;
  uint32_t freeCount;
  // The forwarding's value table: the channels of each register that hold a copy of another register.
  std::array<uint16_t, kG3FormRegisters> copyOf;
  std::array<uint8_t, kG3FormRegisters> copyChannels;
  std::array<pixel_inst::Modifier, kG3FormRegisters> copyModifier;
};

namespace {

constexpr uint16_t kMaskXyz = component_mask::kXyz, kMaskW = component_mask::kW;
constexpr uint32_t kColorOutputs = 4;
// The bits of a rasteriser word that belong to its colour delivery and to its texture-coordinate delivery.
constexpr std::array<uint32_t, 2> kRasterizerHalfBits{
    (rs_inst::ColorBits::kMask & ~rs_inst::ColorWrite::kMask) | rs_inst::ColorScaled::kMask,
    (rs_inst::TexBits::kMask & ~rs_inst::TexWrite::kMask) | rs_inst::TexScaled::kMask};
constexpr uint32_t kForwardingWalks = 16;  // each walk that changes something shortens a chain of copies

bool IsTemporary(uint16_t reg) { return reg < kG3FirstConstantRegister; }

bool Active(const G3PixelHalf& h) { return h.writeMask != 0 || h.outputMask != 0; }

bool HasEffect(const G3PixelEntry& e) { return e.kills || Active(e.half[0]) || Active(e.half[1]); }

// The source slot that a half copies (A × 1 + 0 in some order, without scale or clamp) through `modifier`, or -1.
int32_t CopiedSlot(const G3PixelEntry& e, uint32_t h, pixel_inst::Modifier& modifier) {
  using namespace pixel_inst;
  if (e.kind != G3EntryKind::kAlu) return -1;
  const uint32_t inst = e.half[h].inst;
  if (Operation::Get(inst) != 0 || OutputScale::Get(inst) != Scale::k1 || Clamp::Get(inst)) return -1;
  if (h == 0 && pixel_inst::Operation::Get(e.half[1].inst) == static_cast<uint32_t>(PixelAlphaOp::kDp)) return -1;
  const uint32_t zero = h == 0 ? pixel_rgb_sel::kZero : pixel_alpha_sel::kZero;
  const uint32_t one = h == 0 ? pixel_rgb_sel::kOne : pixel_alpha_sel::kOne;
  const uint32_t sel[3] = {ArgASel::Get(inst), ArgBSel::Get(inst), ArgCSel::Get(inst)};
  const Modifier mod[3] = {ArgAMod::Get(inst), ArgBMod::Get(inst), ArgCMod::Get(inst)};
  uint32_t source = 0;
  if (sel[1] == one && mod[1] == Modifier::kNone && sel[2] == zero) {
    source = 0;
  } else if (sel[0] == one && mod[0] == Modifier::kNone && sel[2] == zero) {
    source = 1;
  } else if ((sel[0] == zero || sel[1] == zero) && sel[0] >= zero && sel[1] >= zero && sel[0] <= zero + 2 &&
             sel[1] <= zero + 2) {
    source = 2;  // 0 × constant + C
  } else {
    return -1;
  }
  modifier = mod[source];
  for (uint32_t n = 0; n < 3; ++n) {
    if (h == 0 && sel[source] == pixel_rgb_sel::Operand(n, pixel_rgb_sel::kXyz)) return static_cast<int32_t>(n);
    if (h == 1 && sel[source] == pixel_alpha_sel::Operand(n, 3)) return static_cast<int32_t>(3 + n);
  }
  return -1;
}

// The register that a half copies unchanged, or kG3NoRegister.
uint16_t CopiedRegister(const G3PixelEntry& e, uint32_t h) {
  pixel_inst::Modifier modifier;
  const int32_t slot = CopiedSlot(e, h, modifier);
  return slot < 0 || modifier != pixel_inst::Modifier::kNone ? kG3NoRegister : e.src[slot];
}

bool Allocate(Workspace& w, uint16_t reg, bool renumber, uint32_t& highest) {
  if (!renumber || w.physical[reg] != kG3NoRegister) return true;
  if (w.freeCount == 0) return false;
  const uint16_t p = w.freeStack[--w.freeCount];
  w.physical[reg] = p;
  highest = std::max<uint32_t>(highest, p + 1u);
  return true;
}

// Which outputs a later entry still writes, walking back from the end: those before it need not.
struct LiveOutputs {
  std::array<uint8_t, kColorOutputs> color;
  bool depth = true;

  LiveOutputs() { color.fill(kMaskXyz | kMaskW); }
};

void ResetWorkspace(Workspace& w) {
  w.live.fill(0);
  w.physical.fill(kG3NoRegister);
  w.freeCount = kPixelTemporaries;
  for (uint32_t i = 0; i < kPixelTemporaries; ++i) w.freeStack[i] = static_cast<uint16_t>(kPixelTemporaries - 1 - i);
}

// An ALU entry's copies onto themselves, and its writes of outputs that a later entry writes again, are dropped.
void DropDeadOutputs(G3PixelEntry& e, LiveOutputs& live) {
  for (uint32_t h = 0; h < 2; ++h) {
    if (CopiedRegister(e, h) == e.half[h].dest) e.half[h].writeMask = 0;
  }
  G3PixelHalf& rgb = e.half[0];
  G3PixelHalf& alpha = e.half[1];
  rgb.outputMask &= live.color[rgb.outputIndex] & kMaskXyz;
  live.color[rgb.outputIndex] &= ~rgb.outputMask;
  if ((alpha.outputMask & kG3AlphaOutput) != 0) {
    if ((live.color[alpha.outputIndex] & kMaskW) == 0) alpha.outputMask &= ~kG3AlphaOutput;
    live.color[alpha.outputIndex] &= ~kMaskW;
  }
  if ((alpha.outputMask & kG3DepthOutput) != 0) {
    if (!live.depth) alpha.outputMask &= ~kG3DepthOutput;
    live.depth = false;
  }
}

// Writes keep only what a later entry reads; a register that nothing reads any more goes back to the stack. Returns
// the physical registers of the halves' writes.
std::array<uint16_t, 2> KeepLiveWrites(Workspace& w, G3PixelEntry& e, bool renumber) {
  std::array<uint16_t, 2> destPhysical{0, 0};
  for (uint32_t h = 0; h < 2; ++h) {
    G3PixelHalf& half = e.half[h];
    if (half.writeMask == 0) continue;
    half.writeMask &= w.live[half.dest];
    if (renumber && half.writeMask != 0) destPhysical[h] = w.physical[half.dest];
  }
  for (G3PixelHalf& half : e.half) {
    if (half.writeMask != 0) w.live[half.dest] &= ~half.writeMask;
  }
  for (G3PixelHalf& half : e.half) {
    if (half.writeMask == 0 || w.live[half.dest] != 0 || !renumber) continue;
    if (w.physical[half.dest] != kG3NoRegister) {
      w.freeStack[w.freeCount++] = w.physical[half.dest];
      w.physical[half.dest] = kG3NoRegister;
    }
  }
  return destPhysical;
}

using SourceReads = std::array<uint16_t, 6>;

// Reads of the halves that still do something make their registers live; false when the temporaries run out.
bool MakeReadsLive(Workspace& w, G3PixelEntry& e, bool renumber, uint32_t& highest, SourceReads& needed) {
  for (uint32_t h = 0; h < 2; ++h) {
    const bool effect = e.kind == G3EntryKind::kTexture ? HasEffect(e) : Active(e.half[h]);
    if (!effect) continue;
    for (size_t s = 0; s < needed.size(); ++s) needed[s] |= e.half[h].reads[s];
  }
  for (size_t s = 0; s < needed.size(); ++s) {
    if (needed[s] == 0) {
      e.src[s] = kG3NoRegister;
      continue;
    }
    const uint16_t reg = e.src[s];
    if (!IsTemporary(reg)) continue;
    if (!Allocate(w, reg, renumber, highest)) return false;
    w.live[reg] |= needed[s];
  }
  return true;
}

// The entry's sources and writes in the physical registers, and its usage and source order again.
void Renumber(const Workspace& w, G3PixelEntry& e, const SourceReads& needed,
              const std::array<uint16_t, 2>& destPhysical) {
  for (size_t s = 0; s < needed.size(); ++s) {
    if (needed[s] != 0 && IsTemporary(e.src[s])) e.src[s] = w.physical[e.src[s]];
  }
  for (uint32_t h = 0; h < 2; ++h) {
    if (e.half[h].writeMask != 0) e.half[h].dest = destPhysical[h];
  }
  G3ComputeInstructionUsage(e);
  for (uint32_t h = 0; h < 2; ++h) G3OrderInstructionSources(e, h, 0);
}

// Keeps the entries that do something, in order; false when none but rasteriser entries are left.
bool KeepEntriesWithEffect(G3PixelShaderForm& form) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < form.count; ++i) {
    if (HasEffect(form.entries[i])) form.entries[kept++] = form.entries[i];
  }
  form.count = kept;
  bool any = false;
  for (uint32_t i = 0; i < kept; ++i) any = any || form.entries[i].kind != G3EntryKind::kRasterizer;
  return any;
}

}  // namespace

uint32_t G3AllocatePixelShaderRegisters(G3PixelShaderForm& form, PixelShaderRecord* record) {
  Workspace& w = *form.workspace;
  const bool renumber = record != nullptr;
  ResetWorkspace(w);
  LiveOutputs outputs;
  uint32_t highest = 0;
  for (uint32_t i = form.count; i-- > 0;) {
    G3PixelEntry& e = form.entries[i];
    if (e.kind == G3EntryKind::kAlu) DropDeadOutputs(e, outputs);
    const std::array<uint16_t, 2> destPhysical = KeepLiveWrites(w, e, renumber);
    SourceReads needed{};
    if (!MakeReadsLive(w, e, renumber, highest, needed)) return kG3OptimizeTooLarge;
    if (renumber) Renumber(w, e, needed, destPhysical);
  }
  form.registerCount = highest;
  if (!KeepEntriesWithEffect(form)) return kG3OptimizeNothingLeft;
  return record != nullptr ? G3EncodePixelShaderInstructions(form, *record) : kG3OptimizeDone;
}

namespace {

// Moves what the copy in half `h` of entry `j` sends to one output (colour channels of `index`, or depth) onto the
// latest entry that computes it, as long as nothing in between writes the copied channels or that output.
bool ForwardOutput(G3PixelShaderForm& form, uint32_t j, uint32_t h, bool depth) {
  G3PixelEntry& copy = form.entries[j];
  G3PixelHalf& half = copy.half[h];
  const uint16_t from = CopiedRegister(copy, h);
  if (!IsTemporary(from)) return false;
  const uint16_t outputBits = depth ? kG3DepthOutput : h == 0 ? kMaskXyz : kG3AlphaOutput;
  uint16_t pending = half.outputMask & outputBits;
  bool moved = false;
  for (uint32_t i = j; i-- > 0 && pending != 0;) {
    G3PixelEntry& e = form.entries[i];
    const uint16_t channels = h == 0 ? pending : kMaskW;
    // Another write of the same output in between keeps the order as it is.
    if (e.kind == G3EntryKind::kAlu) {
      const G3PixelHalf& other = e.half[h];
      const bool sameOutput = depth || other.outputIndex == half.outputIndex;
      if ((other.outputMask & pending) != 0 && sameOutput) break;
    }
    uint16_t written = 0;
    for (const G3PixelHalf& any : e.half) {
      if (any.dest == from) written |= any.writeMask & channels;
    }
    if (written == 0) continue;
    G3PixelHalf& producer = e.half[h];
    const uint16_t produced = producer.dest == from ? producer.writeMask & channels : 0;
    if (e.kind != G3EntryKind::kAlu || produced != written) break;
    if (!depth) {
      const uint16_t colour = producer.outputMask & (h == 0 ? kMaskXyz : kG3AlphaOutput);
      if (colour != 0 && producer.outputIndex != half.outputIndex) break;
      producer.outputIndex = half.outputIndex;
    }
    const uint16_t taken = h == 0 ? produced : pending;
    producer.outputMask |= taken;
    half.outputMask &= ~taken;
    pending &= ~taken;
    moved = true;
  }
  return moved;
}

}  // namespace

bool G3ForwardPixelShaderCopies(G3PixelShaderForm& form) {
  Workspace& w = *form.workspace;
  w.copyOf.fill(kG3NoRegister);
  w.copyChannels.fill(0);
  w.copyModifier.fill(pixel_inst::Modifier::kNone);
  bool changed = false;
  for (uint32_t i = 0; i < form.count; ++i) {
    G3PixelEntry& e = form.entries[i];
    // Reads of a register that holds a copy in every channel read take the original.
    for (size_t s = 0; s < e.src.size(); ++s) {
      const uint16_t reg = e.src[s];
      if (!IsTemporary(reg) || w.copyChannels[reg] == 0) continue;
      const uint16_t read = e.half[0].reads[s] | e.half[1].reads[s];
      const uint16_t original = w.copyOf[reg];
      if (read == 0 || (read & ~w.copyChannels[reg]) != 0) continue;
      if (e.kind == G3EntryKind::kTexture && !IsTemporary(original)) continue;
      if (w.copyModifier[reg] == pixel_inst::Modifier::kNone) {
        e.src[s] = original;
        changed = true;
      } else {
        changed = G3ForwardModifiedSource(e, static_cast<uint32_t>(s), original, w.copyModifier[reg]) || changed;
      }
    }
    // Writes end the copies that they overwrite, and those of what they overwrite.
    for (const G3PixelHalf& h : e.half) {
      if (h.writeMask == 0) continue;
      w.copyChannels[h.dest] &= ~h.writeMask;
      for (uint32_t r = 0; r < kG3FormRegisters; ++r) {
        if (w.copyOf[r] == h.dest) w.copyChannels[r] &= ~h.writeMask;
      }
    }
    for (uint32_t h = 0; h < 2; ++h) {
      const G3PixelHalf& half = e.half[h];
      pixel_inst::Modifier modifier;
      const int32_t slot = CopiedSlot(e, h, modifier);
      if (half.writeMask == 0 || slot < 0 || e.src[slot] == half.dest || e.src[slot] == kG3NoRegister) continue;
      const uint16_t from = e.src[slot];
      if (w.copyOf[half.dest] != from || w.copyModifier[half.dest] != modifier) w.copyChannels[half.dest] = 0;
      w.copyOf[half.dest] = from;
      w.copyModifier[half.dest] = modifier;
      w.copyChannels[half.dest] |= half.writeMask;
    }
  }
  return changed;
}

bool G3ForwardPixelShaderOutputs(G3PixelShaderForm& form) {
  bool moved = false;
  for (uint32_t j = 0; j < form.count; ++j) {
    if (form.entries[j].kind != G3EntryKind::kAlu) continue;
    moved = ForwardOutput(form, j, 0, false) || moved;
    moved = ForwardOutput(form, j, 1, false) || moved;
    moved = ForwardOutput(form, j, 1, true) || moved;
  }
  return moved;
}

bool G3PairPixelShaderInstructions(G3PixelShaderForm& form) {
  bool moved = false;
  for (uint32_t k = 1; k < form.count; ++k) {
    G3PixelEntry& r = form.entries[k - 1];
    G3PixelEntry& s = form.entries[k];
    if (r.kind != s.kind || r.kind == G3EntryKind::kTexture) continue;
    uint32_t h = 2;
    if (Active(r.half[0]) && !Active(r.half[1]) && !Active(s.half[0]) && Active(s.half[1])) h = 0;
    if (!Active(r.half[0]) && Active(r.half[1]) && Active(s.half[0]) && !Active(s.half[1])) h = 1;
    // The moving half takes its address word along, which the half that stays in the receiving entry must not read.
    if (h == 2 || r.crosses[h] || s.crosses[1 - h]) continue;
    if (r.kind == G3EntryKind::kRasterizer) {
      // The bits of a rasteriser word that the optimiser does not read go with their delivery, or must agree.
      const uint32_t moving = kRasterizerHalfBits[h];
      const uint32_t shared = ~(kRasterizerHalfBits[0] | kRasterizerHalfBits[1]);
      if ((r.extra & shared) != (s.extra & shared)) continue;
      s.extra = (s.extra & ~moving) | (r.extra & moving);
    }
    s.half[h] = r.half[h];
    for (uint32_t n = 0; n < 3; ++n) s.src[3 * h + n] = r.src[3 * h + n];
    r.half[h].writeMask = 0;
    r.half[h].outputMask = 0;
    G3ComputeInstructionUsage(r);
    G3ComputeInstructionUsage(s);
    moved = true;
  }
  return moved;
}

namespace {

namespace node = pixel_node_address;

// The counts that callers read from the record, from the words that it holds.
void StoreCounts(PixelShaderRecord& record) {
  const uint32_t nodes = pixel_config::NodesMinus1::Get(record.config) + 1;
  record.nodeCount = nodes;
  record.rsInstTotal = RsInstCountMinus1::Get(record.rsInstCount) + 1;
  record.texTotal = 0;
  record.aluTotal = 0;
  record.texUnitCount = 0;
  record.texUnits = {};
  for (uint32_t w = kPixelNodes - nodes; w < kPixelNodes; ++w) {
    const uint32_t word = record.nodeAddress[w];
    record.aluTotal += node::AluSizeMinus1::Get(word) + 1;
    if (w == kPixelNodes - nodes && !pixel_config::FirstNodeSamples::Get(record.config)) continue;
    const uint32_t start = node::TexStart::Get(word), size = node::TexSizeMinus1::Get(word) + 1;
    record.texTotal += size;
    for (uint32_t t = start; t < start + size && t < kPixelTexSlots; ++t) {
      const uint32_t inst = record.texInst[t];
      if (pixel_tex_inst::Opcode::Get(inst) == pixel_tex_inst::Op::kKill) continue;
      const uint32_t unit = pixel_tex_inst::Unit::Get(inst);
      const auto listed = record.texUnits.begin() + record.texUnitCount;
      if (std::find(record.texUnits.begin(), listed, unit) != listed) continue;
      if (record.texUnitCount < record.texUnits.size()) record.texUnits[record.texUnitCount++] = unit;
    }
  }
}

// The entries that the record's words describe: rasteriser words first, then per node its texture words and slots.
uint32_t CountInstructions(const PixelShaderRecord& record) {
  uint32_t count = RsInstCountMinus1::Get(record.rsInstCount) + 1;
  const uint32_t nodes = pixel_config::NodesMinus1::Get(record.config) + 1;
  for (uint32_t w = kPixelNodes - nodes; w < kPixelNodes; ++w) {
    const uint32_t word = record.nodeAddress[w];
    count += node::AluSizeMinus1::Get(word) + 1;
    if (w != kPixelNodes - nodes || pixel_config::FirstNodeSamples::Get(record.config)) {
      count += node::TexSizeMinus1::Get(word) + 1;
    }
  }
  return count;
}

void Decode(const PixelShaderRecord& record, G3PixelShaderForm& form) {
  const uint32_t rasterizers = RsInstCountMinus1::Get(record.rsInstCount) + 1;
  for (uint32_t i = 0; i < rasterizers; ++i) {
    G3DecodePixelShaderInstruction(form.entries[form.count++], G3EntryKind::kRasterizer, record, i);
  }
  const uint32_t nodes = pixel_config::NodesMinus1::Get(record.config) + 1;
  for (uint32_t w = kPixelNodes - nodes; w < kPixelNodes; ++w) {
    const uint32_t word = record.nodeAddress[w];
    if (w != kPixelNodes - nodes || pixel_config::FirstNodeSamples::Get(record.config)) {
      const uint32_t start = node::TexStart::Get(word), size = node::TexSizeMinus1::Get(word) + 1;
      for (uint32_t t = start; t < start + size && t < kPixelTexSlots; ++t) {
        G3PixelEntry& e = form.entries[form.count++];
        G3DecodePixelShaderInstruction(e, G3EntryKind::kTexture, record, t);
        e.node = w;
      }
    }
    const uint32_t start = node::AluStart::Get(word), size = node::AluSizeMinus1::Get(word) + 1;
    for (uint32_t s = start; s < start + size && s < kPixelAluSlots; ++s) {
      G3PixelEntry& e = form.entries[form.count++];
      G3DecodePixelShaderInstruction(e, G3EntryKind::kAlu, record, s);
      e.node = w;
    }
  }
}

uint32_t Optimize(uint32_t passFlags, PixelShaderRecord& record, G3PixelShaderForm& form) {
  Decode(record, form);
  if (uint32_t result = G3AllocatePixelShaderRegisters(form, nullptr); result != kG3OptimizeDone) return result;
  if ((passFlags & kG3PassForwarding) != 0) {
    for (uint32_t walk = 0; walk < kForwardingWalks && G3ForwardPixelShaderCopies(form); ++walk) {
      if (uint32_t result = G3AllocatePixelShaderRegisters(form, nullptr); result != kG3OptimizeDone) return result;
    }
    if (G3ForwardPixelShaderOutputs(form)) {
      if (uint32_t result = G3AllocatePixelShaderRegisters(form, nullptr); result != kG3OptimizeDone) return result;
    }
  }
  if ((passFlags & kG3PassPairing) != 0 && G3PairPixelShaderInstructions(form)) {
    if (uint32_t result = G3AllocatePixelShaderRegisters(form, nullptr); result != kG3OptimizeDone) return result;
  }
  PixelShaderRecord* work = IcdNew<PixelShaderRecord>(record);
  if (work == nullptr) return kG3OptimizeNoMemory;
  const uint32_t result = G3AllocatePixelShaderRegisters(form, work);
  if (result == kG3OptimizeDone) record = *work;
  IcdDelete(work);
  return result;
}

}  // namespace

uint32_t G3FinishPixelShader(uint32_t passFlags, PixelShaderRecord& record) {
  uint32_t result = kG3OptimizeDone;
  if (passFlags != 0) {
    G3PixelShaderForm form;
    form.capacity = CountInstructions(record);
    form.entries = static_cast<G3PixelEntry*>(IcdAlloc(sizeof(G3PixelEntry) * form.capacity));
    form.workspace = static_cast<Workspace*>(IcdAlloc(sizeof(Workspace)));
    result =
        form.entries != nullptr && form.workspace != nullptr ? Optimize(passFlags, record, form) : kG3OptimizeNoMemory;
    IcdFree(form.workspace);
    IcdFree(form.entries);
  }
  StoreCounts(record);
  return result;
}

}  // namespace zrv::gl
