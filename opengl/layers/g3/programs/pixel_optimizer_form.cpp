// The optimiser's intermediate form: reading the words of a pixel shader into entries, what each entry reads, and
// writing the entries back in node order.
#include <algorithm>

#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/pixel_optimizer.h"

namespace zrv::gl {

namespace {

constexpr uint16_t kMaskXyz = component_mask::kXyz, kMaskYz = component_mask::kY | component_mask::kZ,
                   kMaskW = component_mask::kW, kMaskAll = component_mask::kAll;
// Bits outside this mask travel through `extra` and are ORed back by EncodeTexture, so the mask
// has to cover every field the encoder fills; otherwise an old register number would mix with the
// new one.
constexpr uint32_t kTexKnownBits = pixel_tex_inst::kWrittenBits;
// Plays the same part for rasteriser words: a half whose write bit is clear loses its interpolator
// and destination on decoding and comes back as zero bits.
constexpr uint32_t kRsKnownBits = rs_inst::TexInterpolator::kMask | rs_inst::TexWrite::kMask | rs_inst::TexDest::kMask |
                                  rs_inst::ColorInterpolator::kMask | rs_inst::ColorWrite::kMask |
                                  rs_inst::ColorDest::kMask;

// Temporaries keep their number and constants move up to 128 + k, so one 16-bit number tells the
// two apart and a constant can't be taken for a temporary when registers are compared.
uint16_t SourceRegister(uint32_t address) {
  return address >= kPixelConstantBit ? kG3FirstConstantRegister + (address - kPixelConstantBit) : address;
}

uint32_t SourceAddress(uint16_t reg) {
  // This test has to come before the range test: kG3NoRegister is 255, which would otherwise
  // encode as constant 255 - 128 = 127.
  if (reg == kG3NoRegister) return kPixelConstantBit;  // constant 0 in a slot that nothing reads
  return reg >= kG3FirstConstantRegister ? kPixelConstantBit + (reg - kG3FirstConstantRegister) : reg;
}

// How many arguments, counted from A, the colour operation uses. G3ComputeInstructionUsage stops
// there, so a leftover select in an ignored argument doesn't count as a read. The replicate has
// none of its own because it takes the alpha half's result, which is added separately.
uint32_t RgbArguments(uint32_t op) {
  switch (static_cast<PixelRgbOp>(op)) {
    case PixelRgbOp::kDp3:
    case PixelRgbOp::kDp4:
    case PixelRgbOp::kMin:
    case PixelRgbOp::kMax: return 2;
    case PixelRgbOp::kFrc: return 1;
    case PixelRgbOp::kRepl: return 0;
    default: return 3;
  }
}

// The alpha counterpart of RgbArguments. The dot product counts zero since its reads are merged in
// from the colour half; operations not listed count as using all three arguments.
uint32_t AlphaArguments(uint32_t op) {
  switch (static_cast<PixelAlphaOp>(op)) {
    case PixelAlphaOp::kDp: return 0;
    case PixelAlphaOp::kMin:
    case PixelAlphaOp::kMax: return 2;
    case PixelAlphaOp::kFrc:
    case PixelAlphaOp::kEx2:
    case PixelAlphaOp::kLn2:
    case PixelAlphaOp::kRcp:
    case PixelAlphaOp::kRsq: return 1;
    default: return 3;
  }
}

using Reads = std::array<uint16_t, 6>;

// Channel c of the pre-subtract value, computed with the colour word's operation for x, y, z and the alpha word's
// for w; operations 0 and 3 read only operand 0.
void AddPresub(uint32_t c, uint32_t rgbPresub, uint32_t alphaPresub, Reads& reads) {
  // The channel decides the operation, not the half that reads: an alpha argument that selects the
  // pre-subtract's x depends on the colour word's operation.
  const uint32_t op = c < 3 ? rgbPresub : alphaPresub;
  const uint32_t base = c < 3 ? 0 : 3;
  reads[base] |= 1u << c;
  // Operand 1 counts as read for these two operations alone. With kSum in the alpha word and c =
  // 3, bit 3 is set in reads[3] and reads[4], the first two alpha address sources.
  if (op == static_cast<uint32_t>(pixel_inst::Presub::kOneMinus0Of1) ||
      op == static_cast<uint32_t>(pixel_inst::Presub::kSum)) {
    reads[base + 1] |= 1u << c;
  }
}

// Adds the channels that one colour select reads to `reads`, which is indexed like `src`: 0-2 for
// the colour address word, 3-5 for the alpha one. Selects between kPresubWww and kYzx match no
// branch and add nothing, as befits constants.
void AddRgbSelect(uint32_t sel, uint32_t rgbPresub, uint32_t alphaPresub, Reads& reads) {
  using namespace pixel_rgb_sel;
  if (sel < kWww) {
    // Four patterns per slot: the whole vector first, then x, y and z replicated. Select 6 gives
    // slot 6 / 4 = 1 and pattern 6 % 4 = 2, so bit 1, the y channel.
    const uint32_t pattern = sel % 4;
    reads[sel / 4] |= pattern == pixel_rgb_sel::kXyz ? kMaskXyz : 1u << (pattern - 1);
  } else if (sel < kPresubXyz) {
    reads[3 + sel - kWww] |= kMaskW;
  } else if (sel == kPresubXyz) {
    for (uint32_t c = 0; c < 3; ++c) AddPresub(c, rgbPresub, alphaPresub, reads);
  } else if (sel <= kPresubWww) {
    AddPresub(sel - kPresubXxx, rgbPresub, alphaPresub, reads);
  } else if (sel >= kYzx && sel < kWzy) {
    // These selects come in groups of three, one group per swizzle and one select per slot. The
    // swizzle only reorders x, y and z, so the slot number is all that matters here.
    reads[(sel - kYzx) % 3] |= kMaskXyz;
  } else if (sel >= kWzy) {
    // The one kind of select that takes channels from both address words: y and z from a colour
    // source and w from the alpha source of the same position.
    reads[sel - kWzy] |= kMaskYz;
    reads[3 + sel - kWzy] |= kMaskW;
  }
}

void AddAlphaSelect(uint32_t sel, uint32_t rgbPresub, uint32_t alphaPresub, Reads& reads) {
  using namespace pixel_alpha_sel;
  if (sel < pixel_alpha_sel::kW) {
    // Three channels per slot: select 5 is slot 5 / 3 = 1, channel 5 % 3 = 2, which is z. Reading
    // a colour source from the alpha half like this is what later sets crosses[1].
    reads[sel / 3] |= 1u << (sel % 3);
  } else if (sel < kPresubX) {
    reads[3 + sel - pixel_alpha_sel::kW] |= kMaskW;
  } else if (sel <= kPresubW) {
    AddPresub(sel - kPresubX, rgbPresub, alphaPresub, reads);
  }
}

uint32_t Select(uint32_t inst, uint32_t argument) {
  using namespace pixel_inst;
  return argument == 0 ? ArgASel::Get(inst) : argument == 1 ? ArgBSel::Get(inst) : ArgCSel::Get(inst);
}

void Merge(Reads& into, const Reads& from) {
  for (size_t i = 0; i < into.size(); ++i) into[i] |= from[i];
}

// `otherFirst` is the first slot of the other half's address word: 3 when asking for the colour
// half, 0 for the alpha half.
bool CrossesHalves(const Reads& reads, size_t otherFirst) {
  return (reads[otherFirst] | reads[otherFirst + 1] | reads[otherFirst + 2]) != 0;
}

// One rasteriser word can load two registers, so the colour interpolator goes to half 0 and the
// texture coordinate to half 1. Each write covers all four channels, unlike an ALU half's, and a
// write mask of 0 marks an unused half.
void DecodeRasterizerInstruction(G3PixelEntry& entry, const PixelShaderRecord& record, uint32_t index) {
  G3PixelHalf& rgb = entry.half[0];
  G3PixelHalf& alpha = entry.half[1];
  const uint32_t word = record.rsInst[index];
  entry.extra = word & ~kRsKnownBits;
  if (rs_inst::ColorWrite::Get(word)) {
    rgb.dest = rs_inst::ColorDest::Get(word);
    rgb.writeMask = kMaskAll;
    rgb.inst = rs_inst::ColorInterpolator::Get(word);
  }
  if (rs_inst::TexWrite::Get(word)) {
    alpha.dest = rs_inst::TexDest::Get(word);
    alpha.writeMask = kMaskAll;
    alpha.inst = rs_inst::TexInterpolator::Get(word);
  }
}

void DecodeTextureInstruction(G3PixelEntry& entry, const PixelShaderRecord& record, uint32_t index) {
  G3PixelHalf& rgb = entry.half[0];
  const uint32_t word = record.texInst[index];
  entry.extra = word & ~kTexKnownBits;
  const auto op = pixel_tex_inst::Opcode::Get(word);
  entry.src[0] = pixel_tex_inst::SrcAddr::Get(word);
  rgb.inst = word & (pixel_tex_inst::Unit::kMask | pixel_tex_inst::Opcode::kMask);
  // A kill writes no register, so its empty write mask alone would make it look as if it did
  // nothing; this flag records the effect, and EncodeTexture keeps the opcode because of it.
  entry.kills = op == pixel_tex_inst::Op::kKill;
  const bool samples =
      op == pixel_tex_inst::Op::kSample || op == pixel_tex_inst::Op::kProjective || op == pixel_tex_inst::Op::kBias;
  // Other opcodes leave the write mask at 0, and unless they kill, EncodeTexture writes their unit
  // and opcode back as zero.
  if (samples) {
    rgb.dest = pixel_tex_inst::DestAddr::Get(word);
    rgb.writeMask = kMaskAll;
  }
}

void DecodeAluInstruction(G3PixelEntry& entry, const PixelShaderRecord& record, uint32_t index) {
  G3PixelHalf& rgb = entry.half[0];
  G3PixelHalf& alpha = entry.half[1];
  const uint32_t addr[2] = {record.rgbAddr[index], record.alphaAddr[index]};
  for (uint32_t h = 0; h < 2; ++h) {
    // Slots 0-2 come from the colour address word and 3-5 from the alpha word. The selects of
    // either half may point at any of the six.
    entry.src[3 * h] = SourceRegister(pixel_addr::Src0::Get(addr[h]));
    entry.src[3 * h + 1] = SourceRegister(pixel_addr::Src1::Get(addr[h]));
    entry.src[3 * h + 2] = SourceRegister(pixel_addr::Src2::Get(addr[h]));
    entry.half[h].dest = pixel_addr::Dest::Get(addr[h]);
  }
  rgb.writeMask = pixel_rgb_addr::WriteMask::Get(addr[0]);
  rgb.outputMask = pixel_rgb_addr::OutputMask::Get(addr[0]);
  rgb.outputIndex = pixel_rgb_addr::OutputTarget::Get(addr[0]);
  // The wait bit depends on which slot follows and on the final registers, both of which can
  // change after decoding. It is dropped here and worked out again by EncodeNodes.
  rgb.inst = pixel_inst::NopAfter::With(record.rgbInst[index], false);
  // The alpha word has a single write bit; it is spread to channel bit 3 so that masks and reads
  // of both halves use the same layout.
  alpha.writeMask = pixel_alpha_addr::Write::Get(addr[1]) ? kMaskW : 0;
  alpha.outputMask = (pixel_alpha_addr::Output::Get(addr[1]) ? kG3AlphaOutput : 0) |
                     (pixel_alpha_addr::DepthOutput::Get(addr[1]) ? kG3DepthOutput : 0);
  alpha.outputIndex = pixel_alpha_addr::OutputTarget::Get(addr[1]);
  alpha.inst = record.alphaInst[index];
}

}  // namespace

// Resets the entry completely, so nothing of its previous contents survives. `node` stays 0 here,
// yet NumberNodes compares the old node words of texture entries, so that field has to be filled
// in separately.
void G3DecodePixelShaderInstruction(G3PixelEntry& entry, G3EntryKind kind, const PixelShaderRecord& record,
                                    uint32_t index) {
  entry = {};
  entry.kind = kind;
  entry.index = index;
  switch (kind) {
    case G3EntryKind::kRasterizer: DecodeRasterizerInstruction(entry, record, index); break;
    case G3EntryKind::kTexture: DecodeTextureInstruction(entry, record, index); break;
    case G3EntryKind::kAlu: DecodeAluInstruction(entry, record, index); break;
  }
  // Needed even before the simplification, which recomputes the reads only when it changes
  // something.
  G3ComputeInstructionUsage(entry);
  if (kind == G3EntryKind::kAlu) G3SimplifyPixelShaderInstruction(entry);
}

namespace {

struct Argument {
  uint32_t sel;
  pixel_inst::Modifier mod;
};

// `a` counts 0 for A, 1 for B and 2 for C; anything higher is read as C, whereas SetArgument
// ignores it.
Argument GetArgument(uint32_t inst, uint32_t a) {
  using namespace pixel_inst;
  if (a == 0) return {ArgASel::Get(inst), ArgAMod::Get(inst)};
  if (a == 1) return {ArgBSel::Get(inst), ArgBMod::Get(inst)};
  return {ArgCSel::Get(inst), ArgCMod::Get(inst)};
}

void SetArgument(uint32_t& inst, uint32_t a, Argument arg) {
  using namespace pixel_inst;
  if (a == 0) inst = ArgAMod::With(ArgASel::With(inst, arg.sel), arg.mod);
  if (a == 1) inst = ArgBMod::With(ArgBSel::With(inst, arg.sel), arg.mod);
  if (a == 2) inst = ArgCMod::With(ArgCSel::With(inst, arg.sel), arg.mod);
}

// Relies on bit 0 of a modifier being its sign, so that kNone pairs with kNegate and kAbsolute
// with kNegatedAbsolute.
pixel_inst::Modifier Negated(pixel_inst::Modifier mod) {
  return static_cast<pixel_inst::Modifier>(static_cast<uint32_t>(mod) ^ 1u);
}

// Puts A × B + C into its plainest form: a zero product leaves a move of C, a register comes first, a negation sits
// on A, and A × 1 + C with a constant A becomes C × 1 + A.
bool SimplifyMad(uint32_t& inst, uint32_t zero) {
  using pixel_inst::Modifier;
  // The three constant selects follow each other, with one directly after zero. Both halves have
  // this layout at different positions, which is why the caller passes its own zero.
  const uint32_t one = zero + 1;
  const auto isConstant = [zero](const Argument& arg) { return arg.sel >= zero && arg.sel <= zero + 2; };
  Argument a = GetArgument(inst, 0), b = GetArgument(inst, 1), c = GetArgument(inst, 2);
  const uint32_t before = inst;
  // C keeps its modifier when it moves: 0 × r1 + (-r2) becomes -r2 × 1 + 0. The inputs of the
  // product are no longer selected, so their registers may become free.
  if (a.sel == zero || b.sel == zero) {
    a = c;
    b = {one, Modifier::kNone};
    c = {zero, Modifier::kNone};
  }
  // 1 × r1 + r2 turns into r1 × 1 + r2. A constant times one is left as it is, since a swap would
  // take the one away from B, where the step below looks for it.
  if (isConstant(a) && b.sel != one) std::swap(a, b);
  // Flipping both signs leaves the product as it was: r1 × -1 becomes -r1 × 1. Doing this before
  // the next test lets a factor of minus one count as a plain one.
  if (static_cast<uint32_t>(b.mod) & 1u) {
    a.mod = Negated(a.mod);
    b.mod = Negated(b.mod);
  }
  // Without the test on C, the move of a constant K × 1 + 0 would turn into 0 × 1 + K, which is no
  // longer a move of A.
  if (b.sel == one && b.mod == Modifier::kNone && isConstant(a) && c.sel != zero) std::swap(a, c);
  SetArgument(inst, 0, a);
  SetArgument(inst, 1, b);
  SetArgument(inst, 2, c);
  return inst != before;
}

}  // namespace

namespace {

bool IsPresubSelect(uint32_t h, uint32_t sel) {
  return h == 0 ? sel >= pixel_rgb_sel::kPresubXyz && sel <= pixel_rgb_sel::kPresubWww
                : sel >= pixel_alpha_sel::kPresubX && sel <= pixel_alpha_sel::kPresubW;
}

// The select `sel` of half `reader` with source slot `from` of address word `word` renamed `to`, and whether it
// still reads what it read. A select that reads a slot of both address words at once cannot follow one of them alone.
bool RenameSlot(uint32_t reader, uint32_t& sel, uint32_t word, uint32_t from, uint32_t to) {
  using namespace pixel_rgb_sel;
  // Exchanges the two slots rather than renaming one way. `slot` is a copy, so the second test
  // isn't misled by the select that the first has just set. For select 6 (slot 1, y) with slots 1
  // and 2 exchanged, the result is 6 % 4 + 4 × 2 = 10, y of slot 2.
  const auto rename = [&](uint32_t base, uint32_t stride, uint32_t slot) {
    if (slot == from) sel = base + stride * to;
    if (slot == to) sel = base + stride * from;
  };
  if (reader == 0) {
    if (sel < kWww) {
      if (word == 0) rename(sel % 4, 4, sel / 4);
    } else if (sel < kPresubXyz) {
      if (word == 1) rename(kWww, 1, sel - kWww);
    } else if (sel >= kYzx && sel < kWzy) {
      // Within a group of three the slot is the remainder, so the base keeps the group and thus
      // the swizzle: the stride is 1 here instead of 4.
      if (word == 0) rename(kYzx + 3 * ((sel - kYzx) / 3), 1, (sel - kYzx) % 3);
    } else if (sel >= kWzy) {
      const uint32_t slot = sel - kWzy;
      // One number names the slot in both address words, so moving it for one word would also move
      // the read in the other. Such a select passes only when neither exchanged slot is its own.
      return slot != from && slot != to;
    }
  } else {
    using pixel_alpha_sel::kW;
    if (sel < kW) {
      if (word == 0) rename(sel % 3, 3, sel / 3);
    } else if (sel < pixel_alpha_sel::kPresubX) {
      if (word == 1) rename(kW, 1, sel - kW);
    }
  }
  return true;
}

// Looks at all three arguments of both halves, even those the operation ignores. That can refuse a
// swap that would have been possible, but can't miss a pre-subtract read.
bool ReadsThroughPresub(const G3PixelEntry& entry) {
  for (uint32_t h = 0; h < 2; ++h) {
    for (uint32_t a = 0; a < 3; ++a) {
      if (IsPresubSelect(h, Select(entry.half[h].inst, a))) return true;
    }
  }
  return false;
}

}  // namespace

bool G3SwapInstructionSources(G3PixelEntry& entry, uint32_t half, uint32_t first, uint32_t second) {
  if (entry.kind != G3EntryKind::kAlu || half > 1 || first > 2 || second > 2 || first == second) return false;
  // The pre-subtract reads slots 0 and 1 of both address words by position.
  if ((first < 2 || second < 2) && ReadsThroughPresub(entry)) return false;
  // The renaming works on copies, so a select that can't follow leaves the entry untouched
  // although earlier arguments were already renamed.
  std::array<uint32_t, 2> insts{entry.half[0].inst, entry.half[1].inst};
  // Both halves are visited whichever address word changes, because an alpha argument can read a
  // colour source and the reverse.
  for (uint32_t h = 0; h < 2; ++h) {
    for (uint32_t a = 0; a < 3; ++a) {
      Argument arg = GetArgument(insts[h], a);
      if (!RenameSlot(h, arg.sel, half, first, second)) return false;
      SetArgument(insts[h], a, arg);
    }
  }
  entry.half[0].inst = insts[0];
  entry.half[1].inst = insts[1];
  std::swap(entry.src[3 * half + first], entry.src[3 * half + second]);
  // The reads are stored by slot, so after the exchange the old masks would belong to the wrong
  // registers.
  G3ComputeInstructionUsage(entry);
  return true;
}

// Three compare-and-swap steps sort three slots: registers 9, 5, 2 become 9, 2, 5, then 2, 9, 5,
// then 2, 5, 9. A refused swap leaves its pair as it stands, so the result may be only partly
// sorted. In ascending order temporaries come first, then constants, then empty slots (255).
bool G3OrderInstructionSources(G3PixelEntry& entry, uint32_t half, uint32_t direction) {
  if (entry.kind != G3EntryKind::kAlu || half > 1) return false;
  const auto outOfOrder = [&](uint32_t a, uint32_t b) {
    const uint16_t x = entry.src[3 * half + a], y = entry.src[3 * half + b];
    return direction == 0 ? x > y : x < y;
  };
  bool changed = false;
  for (const auto& [a, b] : {std::pair{1u, 2u}, std::pair{0u, 1u}, std::pair{1u, 2u}}) {
    // The swap stands left of the `||` so that it still runs once `changed` is true.
    if (outOfOrder(a, b)) changed = G3SwapInstructionSources(entry, half, a, b) || changed;
  }
  return changed;
}

bool G3SimplifyPixelShaderInstruction(G3PixelEntry& entry) {
  if (entry.kind != G3EntryKind::kAlu) return false;
  bool changed = false;
  uint32_t& rgb = entry.half[0].inst;
  uint32_t& alpha = entry.half[1].inst;
  if (pixel_inst::Operation::Get(rgb) == static_cast<uint32_t>(PixelRgbOp::kMad)) {
    changed = SimplifyMad(rgb, pixel_rgb_sel::kZero) || changed;
  }
  // The colour half's four-component dot product reads the alpha half's A and B as they stand.
  if (pixel_inst::Operation::Get(alpha) == static_cast<uint32_t>(PixelAlphaOp::kMad) &&
      pixel_inst::Operation::Get(rgb) != static_cast<uint32_t>(PixelRgbOp::kDp4)) {
    changed = SimplifyMad(alpha, pixel_alpha_sel::kZero) || changed;
  }
  // The swaps below refresh the reads only if one succeeds, so a rewritten multiply-add needs its
  // own refresh first.
  if (changed) G3ComputeInstructionUsage(entry);
  for (uint32_t h = 0; h < 2; ++h) changed = G3OrderInstructionSources(entry, h, 0) || changed;
  return changed;
}

namespace {

// What an argument with modifier `arg` makes of a register that holds `copy` applied to another.
pixel_inst::Modifier Compose(pixel_inst::Modifier arg, pixel_inst::Modifier copy) {
  using pixel_inst::Modifier;
  // An absolute argument hides the sign that the copy applied: |-x| and |x| are equal, so the
  // argument's modifier stays as it is.
  const bool argAbsolute = arg == Modifier::kAbsolute || arg == Modifier::kNegatedAbsolute;
  if (copy == Modifier::kNone || argAbsolute) return arg;
  if (copy == Modifier::kNegate) return arg == Modifier::kNone ? Modifier::kNegate : Modifier::kNone;
  // The result is an absolute value whose sign comes from both sides: -(-|x|) has two negations
  // and gives |x|, while a plain read of -|x| has one and gives -|x|.
  const bool negative = (arg == Modifier::kNegate) != (copy == Modifier::kNegatedAbsolute);
  return negative ? Modifier::kNegatedAbsolute : Modifier::kAbsolute;
}

}  // namespace

// Checks every argument before changing any, because the slot has one register for all its
// readers: if a single argument can't take the modifier, the register can't be replaced for the
// others either. `slot` counts through all six sources, 0-5, and isn't range-checked.
bool G3ForwardModifiedSource(G3PixelEntry& entry, uint32_t slot, uint16_t reg, pixel_inst::Modifier modifier) {
  if (entry.kind != G3EntryKind::kAlu) return false;
  const uint32_t rgbPresub = static_cast<uint32_t>(pixel_inst::PresubOp::Get(entry.half[0].inst));
  const uint32_t alphaPresub = static_cast<uint32_t>(pixel_inst::PresubOp::Get(entry.half[1].inst));
  std::array<std::array<bool, 3>, 2> rewrite{};
  for (uint32_t h = 0; h < 2; ++h) {
    for (uint32_t a = 0; a < 3; ++a) {
      const uint32_t sel = Select(entry.half[h].inst, a);
      Reads reads{};
      (h == 0 ? AddRgbSelect : AddAlphaSelect)(sel, rgbPresub, alphaPresub, reads);
      if (reads[slot] == 0) continue;
      const bool presub = h == 0 ? sel >= pixel_rgb_sel::kPresubXyz && sel <= pixel_rgb_sel::kPresubWww
                                 : sel >= pixel_alpha_sel::kPresubX && sel <= pixel_alpha_sel::kPresubW;
      uint16_t others = 0;
      for (uint32_t s = 0; s < reads.size(); ++s) others |= s == slot ? 0 : reads[s];
      // A modifier applies to everything its argument selects. On a pre-subtract it would act on
      // the combined result instead of one operand, and on a select with two sources it would also
      // change the channels of the other slot.
      if (presub || others != 0) return false;
      rewrite[h][a] = true;
    }
  }
  for (uint32_t h = 0; h < 2; ++h) {
    for (uint32_t a = 0; a < 3; ++a) {
      if (!rewrite[h][a]) continue;
      Argument arg = GetArgument(entry.half[h].inst, a);
      arg.mod = Compose(arg.mod, modifier);
      SetArgument(entry.half[h].inst, a, arg);
    }
  }
  // The register is replaced even when no argument reads the slot; in that case no modifier
  // changes.
  entry.src[slot] = reg;
  G3ComputeInstructionUsage(entry);
  return true;
}

// Rebuilds `reads` and `crosses` from the instruction words alone, so it has to run again after
// any change to a select, an operation or the slot order. Arguments that the operation ignores
// don't count, apart from the products that a four-component dot product borrows.
void G3ComputeInstructionUsage(G3PixelEntry& entry) {
  G3PixelHalf& rgb = entry.half[0];
  G3PixelHalf& alpha = entry.half[1];
  rgb.reads = {};
  alpha.reads = {};
  entry.crosses = {};
  if (entry.kind == G3EntryKind::kRasterizer) return;
  if (entry.kind == G3EntryKind::kTexture) {
    // All four coordinate channels count as read, whatever the opcode or texture needs.
    rgb.reads[0] = kMaskAll;
    return;
  }
  const uint32_t rgbPresub = static_cast<uint32_t>(pixel_inst::PresubOp::Get(rgb.inst));
  const uint32_t alphaPresub = static_cast<uint32_t>(pixel_inst::PresubOp::Get(alpha.inst));
  const uint32_t rgbOp = pixel_inst::Operation::Get(rgb.inst);
  const uint32_t alphaOp = pixel_inst::Operation::Get(alpha.inst);

  Reads alphaOwn{}, alphaProducts{};
  for (uint32_t a = 0; a < AlphaArguments(alphaOp); ++a) {
    AddAlphaSelect(Select(alpha.inst, a), rgbPresub, alphaPresub, alphaOwn);
    // Keeps the reads of A and B apart from those of C, since a four-component dot product in the
    // colour half needs the first two only.
    if (a == 1) alphaProducts = alphaOwn;
  }
  Reads rgbOwn{};
  for (uint32_t a = 0; a < RgbArguments(rgbOp); ++a) AddRgbSelect(Select(rgb.inst, a), rgbPresub, alphaPresub, rgbOwn);

  // Taken before the merges below, so these flags reflect the selects themselves; the merges then
  // set a flag for borrowed arguments or results.
  entry.crosses = {CrossesHalves(rgbOwn, 3), CrossesHalves(alphaOwn, 0)};
  rgb.reads = rgbOwn;
  // The four-component dot product takes the w products from the alpha half's A and B; the replicate takes the
  // alpha half's result; the alpha half's dot product is the colour half's.
  if (rgbOp == static_cast<uint32_t>(PixelRgbOp::kDp4)) {
    // With an alpha operation of fewer than two arguments, such as a reciprocal, the loop above
    // never reached B and the products are still empty. The chip's dot product uses A and B
    // regardless, so they are added here.
    if (AlphaArguments(alphaOp) < 2) {
      for (uint32_t a = 0; a < 2; ++a) AddAlphaSelect(Select(alpha.inst, a), rgbPresub, alphaPresub, alphaProducts);
    }
    Merge(rgb.reads, alphaProducts);
    entry.crosses[0] = true;
  }
  if (rgbOp == static_cast<uint32_t>(PixelRgbOp::kRepl)) {
    Merge(rgb.reads, alphaOwn);
    entry.crosses[0] = true;
  }
  alpha.reads = alphaOwn;
  if (alphaOp == static_cast<uint32_t>(PixelAlphaOp::kDp)) {
    // Has to follow the merge for the four-component dot product: by now the colour reads include
    // the w products, on which the alpha result depends too.
    Merge(alpha.reads, rgb.reads);
    entry.crosses[1] = true;
  }
}

namespace {

namespace node = pixel_node_address;

bool ReadsPresub(const G3PixelEntry& entry) {
  for (uint32_t a = 0; a < 3; ++a) {
    const uint32_t rgb = Select(entry.half[0].inst, a), alpha = Select(entry.half[1].inst, a);
    if (rgb >= pixel_rgb_sel::kPresubXyz && rgb <= pixel_rgb_sel::kPresubWww) return true;
    if (alpha >= pixel_alpha_sel::kPresubX && alpha <= pixel_alpha_sel::kPresubW) return true;
  }
  return false;
}

// The chip waits a cycle before a slot that reads, beside a pre-subtract, a register that the slot before wrote.
bool NeedsIdleCycle(const G3PixelEntry& before, const G3PixelEntry& after) {
  // The comparison below covers all six sources, including slots that no argument selects, so it
  // may ask for a wait that isn't strictly needed. Constants start at 128 and don't match a
  // temporary's number.
  if (!ReadsPresub(after)) return false;
  for (const G3PixelHalf& h : before.half) {
    if (h.writeMask == 0) continue;
    for (uint16_t reg : after.src) {
      if (reg == h.dest) return true;
    }
  }
  return false;
}

// Turns an entry back into the four words of one slot. A half that writes no register gets
// destination 0, so no stale number remains. The wait bit is still clear at this point;
// EncodeNodes sets it when the next slot turns out to need it.
void EncodeAlu(const G3PixelEntry& e, uint32_t slot, PixelShaderRecord& record) {
  const G3PixelHalf& rgb = e.half[0];
  const G3PixelHalf& alpha = e.half[1];
  uint32_t addr[2];
  for (uint32_t h = 0; h < 2; ++h) {
    addr[h] = pixel_addr::Src0::Encode(SourceAddress(e.src[3 * h])) |
              pixel_addr::Src1::Encode(SourceAddress(e.src[3 * h + 1])) |
              pixel_addr::Src2::Encode(SourceAddress(e.src[3 * h + 2])) |
              pixel_addr::Dest::Encode(e.half[h].writeMask != 0 ? e.half[h].dest : 0);
  }
  record.rgbAddr[slot] = addr[0] | pixel_rgb_addr::WriteMask::Encode(rgb.writeMask & kMaskXyz) |
                         pixel_rgb_addr::OutputMask::Encode(rgb.outputMask & kMaskXyz) |
                         pixel_rgb_addr::OutputTarget::Encode(rgb.outputIndex);
  record.alphaAddr[slot] = addr[1] | pixel_alpha_addr::Write::Encode((alpha.writeMask & kMaskW) != 0) |
                           pixel_alpha_addr::Output::Encode((alpha.outputMask & kG3AlphaOutput) != 0) |
                           pixel_alpha_addr::OutputTarget::Encode(alpha.outputIndex) |
                           pixel_alpha_addr::DepthOutput::Encode((alpha.outputMask & kG3DepthOutput) != 0);
  record.rgbInst[slot] = rgb.inst;
  record.alphaInst[slot] = alpha.inst;
}

uint32_t EncodeTexture(const G3PixelEntry& e) {
  const G3PixelHalf& h = e.half[0];
  // A fetch whose write was removed and that doesn't kill loses its unit and opcode but still
  // occupies a texture word.
  const bool effect = h.writeMask != 0 || e.kills;
  return e.extra | pixel_tex_inst::SrcAddr::Encode(e.src[0] == kG3NoRegister ? 0 : e.src[0]) |
         pixel_tex_inst::DestAddr::Encode(h.writeMask != 0 ? h.dest : 0) |
         (effect ? h.inst & (pixel_tex_inst::Unit::kMask | pixel_tex_inst::Opcode::kMask) : 0);
}

uint32_t EncodeRasterizer(const G3PixelEntry& e) {
  uint32_t word = e.extra;
  const G3PixelHalf& color = e.half[0];
  const G3PixelHalf& tex = e.half[1];
  if (color.writeMask != 0) {
    word |= rs_inst::ColorDest::Encode(color.dest) | rs_inst::ColorInterpolator::Encode(color.inst) |
            rs_inst::ColorWrite::Encode(true);
  }
  if (tex.writeMask != 0) {
    word |= rs_inst::TexDest::Encode(tex.dest) | rs_inst::TexInterpolator::Encode(tex.inst) |
            rs_inst::TexWrite::Encode(true);
  }
  return word;
}

}  // namespace

namespace {

// Node numbers, from the last entry back: an ALU entry just before a texture entry closes a node, and so does the
// boundary between texture entries of different nodes, which may read what the earlier ones fetched. False when the
// program needs more nodes than there are.
bool NumberNodes(G3PixelShaderForm& form) {
  // Programs fill the nodes from the last one back, so a shader with two nodes uses kPixelNodes -
  // 2 and kPixelNodes - 1.
  int32_t number = kPixelNodes - 1;
  int32_t filledFrom = -1;  // the node word of the texture entries in the node being filled
  for (uint32_t i = form.count; i-- > 0;) {
    G3PixelEntry& e = form.entries[i];
    if (e.kind == G3EntryKind::kRasterizer) continue;
    // Examines just the directly following entry. A node's texture words are stored apart from its
    // ALU slots, so an ALU entry that precedes a fetch can keep its place only by lying in an
    // earlier node.
    const bool beforeTexture = i + 1 < form.count && form.entries[i + 1].kind == G3EntryKind::kTexture;
    if (e.kind == G3EntryKind::kAlu && beforeTexture) {
      --number;
      // Forgets the texture group after the boundary, so the fetches before this ALU entry don't
      // open another node. For fetch (node 2), ALU, fetch (node 3), ALU the walk steps down once,
      // giving two nodes.
      filledFrom = -1;
    } else if (e.kind == G3EntryKind::kTexture) {
      // `e.node` still holds the old node word here; the new number overwrites it at the end of
      // the loop body. Going back, a smaller old number means that the later fetches belong to a
      // separate node.
      if (filledFrom >= 0 && static_cast<int32_t>(e.node) < filledFrom) --number;
      filledFrom = static_cast<int32_t>(e.node);
    }
    // Entries visited earlier already carry new numbers when this fails, but the record hasn't
    // been touched.
    if (number < 0) return false;
    e.node = static_cast<uint32_t>(number);
  }
  return true;
}

// What each node holds, and the first node that holds anything.
struct NodeSizes {
  std::array<uint32_t, kPixelNodes> alu{}, tex{};
  std::array<bool, kPixelNodes> colorOut{}, depthOut{};
  uint32_t rasterizers = 0;
  uint32_t first = kPixelNodes;
};

// Uses the node numbers as array indices, so NumberNodes has to succeed first.
NodeSizes SizeNodes(const G3PixelShaderForm& form) {
  NodeSizes sizes;
  for (uint32_t i = 0; i < form.count; ++i) {
    const G3PixelEntry& e = form.entries[i];
    if (e.kind == G3EntryKind::kRasterizer) {
      ++sizes.rasterizers;
      continue;
    }
    sizes.first = std::min(sizes.first, e.node);
    (e.kind == G3EntryKind::kAlu ? sizes.alu : sizes.tex)[e.node]++;
    if (e.kind == G3EntryKind::kAlu) {
      sizes.colorOut[e.node] = sizes.colorOut[e.node] || (e.half[0].outputMask & kMaskXyz) != 0 ||
                               (e.half[1].outputMask & kG3AlphaOutput) != 0;
      sizes.depthOut[e.node] = sizes.depthOut[e.node] || (e.half[1].outputMask & kG3DepthOutput) != 0;
    }
  }
  // A form without texture or ALU entries still gets one node, the last, which EncodeNodes fills
  // with an empty slot.
  if (sizes.first == kPixelNodes) sizes.first = kPixelNodes - 1;
  return sizes;
}

// Counts exactly what EncodeNodes will emit, including the empty slots, and runs before ClearCode
// so that a program that doesn't fit leaves the record's words in place.
bool FitsTheCodeMemory(const NodeSizes& sizes, const PixelShaderRecord& record) {
  uint32_t aluTotal = 0, texTotal = 0;
  for (uint32_t n = sizes.first; n < kPixelNodes; ++n) {
    aluTotal += std::max<uint32_t>(sizes.alu[n], 1);  // a node without ALU work runs one empty slot
    texTotal += sizes.tex[n];
  }
  return aluTotal <= kPixelAluSlots && texTotal <= kPixelTexSlots && sizes.rasterizers <= record.rsInst.size();
}

// Zeroing gives the empty ALU slots, the unused nodes and the unused tail of each array their
// contents, as the encoders write just the positions they fill. `codeOffset` and `pixelSize` are
// left out; later steps replace single fields in them.
void ClearCode(PixelShaderRecord& record) {
  record.config = 0;
  record.nodeAddress = {};
  record.texInst = {};
  record.rgbAddr = {};
  record.alphaAddr = {};
  record.rgbInst = {};
  record.alphaInst = {};
  record.rsInst = {};
  record.rsInstCount = 0;
}

void EncodeRasterizers(const G3PixelShaderForm& form, PixelShaderRecord& record) {
  uint32_t rs = 0;
  for (uint32_t i = 0; i < form.count; ++i) {
    if (form.entries[i].kind == G3EntryKind::kRasterizer) record.rsInst[rs++] = EncodeRasterizer(form.entries[i]);
  }
  // The field holds the count less one, so no rasteriser entry and one entry both store 0; with
  // none, the first word is the zero left by ClearCode.
  RsInstCountMinus1::Set(record.rsInstCount, rs > 0 ? rs - 1 : 0);
}

// Where the encoded code ends: the ALU slots and texture entries used.
struct CodeEnd {
  uint32_t slot = 0;
  uint32_t tex = 0;
};

// Each node's entries in order, and the node's address word.
CodeEnd EncodeNodes(const G3PixelShaderForm& form, const NodeSizes& sizes, PixelShaderRecord& record) {
  CodeEnd end;
  uint32_t& slot = end.slot;
  uint32_t& tex = end.tex;
  for (uint32_t n = sizes.first; n < kPixelNodes; ++n) {
    const uint32_t aluStart = slot, texStart = tex;
    // Starts afresh for each node, so waits are considered between neighbouring ALU slots of the
    // same node only.
    const G3PixelEntry* previous = nullptr;
    for (uint32_t i = 0; i < form.count; ++i) {
      const G3PixelEntry& e = form.entries[i];
      if (e.kind == G3EntryKind::kRasterizer || e.node != n) continue;
      if (e.kind == G3EntryKind::kTexture) {
        record.texInst[tex++] = EncodeTexture(e);
        continue;
      }
      EncodeAlu(e, slot, record);
      // The bit belongs to the earlier slot, which is already written, hence `slot - 1`;
      // `previous` being set guarantees that it exists.
      if (previous != nullptr && NeedsIdleCycle(*previous, e))
        pixel_inst::NopAfter::Set(record.rgbInst[slot - 1], true);
      previous = &e;
      ++slot;
    }
    // The size field stores slots less one and can't express zero, so a node without ALU entries
    // claims one slot, left zero by ClearCode.
    if (slot == aluStart) ++slot;
    uint32_t& word = record.nodeAddress[n];
    node::AluStart::Set(word, aluStart);
    // A node that starts at slot 5 and ends with `slot` at 8 holds three slots and stores 2.
    node::AluSizeMinus1::Set(word, slot - aluStart - 1);
    node::TexStart::Set(word, texStart);
    node::TexSizeMinus1::Set(word, tex > texStart ? tex - texStart - 1 : 0);
    node::ColorOut::Set(word, sizes.colorOut[n]);
    node::DepthOut::Set(word, sizes.depthOut[n]);
  }
  return end;
}

// The per-node counts and totals that the rest of the record keeps, last node executed first.
void RecordCounts(const NodeSizes& sizes, CodeEnd end, PixelShaderRecord& record) {
  record.aluCount = {};
  record.texCount = {};
  record.outputFlags = 0;
  for (uint32_t n = sizes.first; n < kPixelNodes; ++n) {
    // Reverses the order: the last node goes to index 0, the one before it to index 1.
    const uint32_t k = kPixelNodes - 1 - n;
    record.aluCount[k] = node::AluSizeMinus1::Get(record.nodeAddress[n]) + 1;
    // Taken from the sizes and not from the node word, where zero and one texture entry look the
    // same.
    record.texCount[k] = sizes.tex[n];
    record.outputFlags |= (sizes.colorOut[n] ? 1u << k : 0) | (sizes.depthOut[n] ? 1u << (k + 4) : 0);
  }
  // Can't wrap below zero: SizeNodes leaves at least one node and each node takes at least one
  // slot.
  pixel_code_offset::AluTotalMinus1::Set(record.codeOffset, end.slot - 1);
  pixel_code_offset::TexTotalMinus1::Set(record.codeOffset, end.tex > 0 ? end.tex - 1 : 0);
}

}  // namespace

uint32_t G3EncodePixelShaderInstructions(G3PixelShaderForm& form, PixelShaderRecord& record) {
  if (!NumberNodes(form)) return kG3OptimizeTooLarge;
  const NodeSizes sizes = SizeNodes(form);
  // Both checks come before ClearCode, because after it the old words are gone and a failure could
  // no longer leave them intact.
  if (!FitsTheCodeMemory(sizes, record)) return kG3OptimizeTooLarge;
  ClearCode(record);
  EncodeRasterizers(form, record);
  const CodeEnd end = EncodeNodes(form, sizes, record);
  pixel_config::NodesMinus1::Set(record.config, kPixelNodes - 1 - sizes.first);
  // NumberNodes opens a further node only in front of texture entries, so the first node alone can
  // be without any. Its stored texture size of 0 would be ambiguous, and this flag settles it.
  pixel_config::FirstNodeSamples::Set(record.config, sizes.tex[sizes.first] > 0);
  // `registerCount` has to be current, so the register allocation comes before encoding. The field
  // holds the highest number: 3 registers store 2, and none stores 0.
  PixelSizeHighestTemporary::Set(record.pixelSize, form.registerCount > 0 ? form.registerCount - 1 : 0);
  RecordCounts(sizes, end, record);
  return kG3OptimizeDone;
}

}  // namespace zrv::gl
