/*
 * Walks a program image as packed 6-byte control-flow entries and appends the slots of the clauses
 * they name to one shared list, so an entry refers to its slots by first index and count. Problems
 * become texts in a fault list, and slots and entries hold indices into it, which lets decoding
 * carry on past them. Facts about the whole program are worked out afterwards from the finished
 * lists. FetchPlaces then cuts a decoded program down to the slots that decide its fetches,
 * reusing the same flow and fault indices and working those facts out again for the shorter slot
 * list.
 */
#include "platform/adapter/engine/g4/program_code.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <optional>

namespace sim::g4 {
namespace {

// Bytes in one ALU or fetch slot: three 32-bit words, or the room of two control-flow entries.
// Clause addresses count in this unit from the start of the image.
constexpr size_t kSlot = 12;
constexpr uint32_t kSetTextureLod = 24;         // A fetch opcode.
constexpr uint32_t kBorderColourFraction = 16;  // A fetch opcode.
constexpr uint32_t kFoggedColourExport = 16;

// Copies the word out, since the image's bytes need not be aligned for a uint32_t.
uint32_t Word(std::span<const std::byte> slot, uint32_t w) {
  uint32_t value;
  std::memcpy(&value, slot.data() + 4 * w, 4);
  return value;
}
// The mask is built in 64 bits so that a width of 32 stays a defined shift. Bits(0b1101000, 3, 2)
// shifts to 0b1101 and keeps 0b01, which is 1.
uint32_t Bits(uint32_t word, uint32_t low, uint32_t width) { return word >> low & ((1ull << width) - 1); }
uint64_t Bits64(uint64_t value, uint32_t low, uint32_t width) { return value >> low & ((1ull << width) - 1); }

// Entries are 48 bits and packed, so entry 3 starts at byte 18. The six bytes land in the low end
// of a zeroed value, and the top 16 bits stay clear. The caller keeps `entry` below size / 6.
uint64_t CfEntry(std::span<const std::byte> image, uint32_t entry) {
  uint64_t value = 0;
  std::memcpy(&value, image.data() + 6 * entry, 6);
  return value;
}

// These opcode ranges restate the switches in RunAlu and VectorResult. An opcode added there must
// be admitted here too, or its slot still decodes to a fault.
bool KnownVectorOp(uint32_t op) { return op <= 29; }
bool KnownScalarOp(uint32_t op) { return op <= 40 && op != 4; }
bool ScalarSetsA0(uint32_t op) { return op == 23 || op == 24; }
bool ScalarSetsPredicate(uint32_t op) { return op >= 27 && op <= 34; }
// The three operations that add, multiply by or subtract the scalar result before them.
bool ScalarReadsPrevious(uint32_t op) { return op == 1 || op == 3 || op == 26; }
bool VectorSetsPredicate(uint32_t op) { return op >= 20 && op <= 23; }
constexpr uint32_t kVectorSetA0 = 29;
constexpr uint32_t kSignBit = 0x80000000u;

constexpr uint32_t kVectorMax = 2;

// Compares what was decoded and leaves out plain, relative, outside and the sign masks, which
// follow from these fields.
bool SameSource(const AluSource& a, const AluSource& b) {
  return a.from == b.from && a.index == b.index && a.byA0 == b.byA0 && a.byLoop == b.byLoop &&
         a.absolute == b.absolute && a.negate == b.negate && a.swizzle == b.swizzle;
}

// The maximum of a source and itself, with nothing else that the slot does.
bool Copies(const AluSlot& alu) {
  const auto fixed = [](const AluSource& source) { return !source.relative && !source.outside; };
  // The third source must be fixed too, although a maximum ignores it: RunAlu resolves all three
  // addresses and fails on a bad one, which the shortcut for copies would skip. An empty scalar
  // mask matters because a scalar half would replace the lane's previous scalar result.
  return alu.vectorMask != 0 && alu.vectorOp == kVectorMax && SameSource(alu.sources[0], alu.sources[1]) &&
         std::ranges::all_of(alu.sources, fixed) && alu.scalarMask == 0 && !alu.vectorDestByA0;
}

// The sources that a vector operation reads: the first alone, the first two, or all three.
uint8_t VectorOpReads(uint32_t op) {
  const bool firstOnly = (op >= 8 && op <= 10) || op == 18 || op == 19 || op == 29;
  // An unknown opcode counts as reading everything; RunAlu stops on its fault before using the
  // values.
  const bool three = (op >= 11 && op <= 14) || op == 17 || !KnownVectorOp(op);
  return firstOnly ? 0b001 : three ? 0b111 : 0b011;
}

// How many 32-bit words an element takes, as VertexElement unpacks them: format 26 holds four
// 16-bit fields, so two words. Zero means that the format cannot be read, and Fetch turns it into
// a fault.
uint32_t VertexFormatDwords(uint32_t format) {
  switch (format) {
    case 36: return 1;
    case 37: return 2;
    case 38: return 4;
    case 6:
    case 7:
    case 25: return 1;
    case 26: return 2;
    default: return 0;
  }
}

bool ReadsPreviousScalar(const std::vector<Slot>& slots) {
  for (const Slot& slot : slots) {
    if (slot.kind == Slot::Kind::kAlu && slot.alu.scalarMask != 0 && ScalarReadsPrevious(slot.alu.scalarOp)) {
      return true;
    }
  }
  return false;
}

// May name more registers than matter, since it counts sources that the operation ignores. Indices
// are six bits wide, which keeps the shifts below 64.
uint64_t ReadRegisters(const std::vector<Slot>& slots) {
  uint64_t read = 0;
  for (const Slot& slot : slots) {
    if (slot.kind == Slot::Kind::kFetch && slot.fetch.kind != FetchSlot::Kind::kRefused) {
      read |= uint64_t{1} << slot.fetch.source;
    }
    if (slot.kind != Slot::Kind::kAlu) continue;
    for (const AluSource& source : slot.alu.sources) {
      if (source.from != AluSource::From::kTemporary) continue;
      // The register is known only at run time, so each of the 64 counts as read.
      if (source.byA0) return ~uint64_t{0};
      read |= uint64_t{1} << source.index;
    }
  }
  return read;
}

// Follows the flow as a run would and stops at the first EXEC_END, so faults and loops behind that
// point do not count. Slots that hold faults stay in the list and still fire in their place.
std::optional<ProgramCode::Straight> StraightRun(const std::vector<FlowEntry>& flows) {
  ProgramCode::Straight straight;
  for (const FlowEntry& flow : flows) {
    if (flow.fault >= 0) return std::nullopt;
    switch (flow.kind) {
      case FlowEntry::Kind::kNop: break;
      case FlowEntry::Kind::kAlloc:
        // With three slots gathered so far, `before` is 3: the reservation happens ahead of the
        // fourth slot run.
        straight.reserves.push_back({static_cast<uint32_t>(straight.slots.size()), flow.buffer, flow.size});
        break;
      case FlowEntry::Kind::kExec:
      case FlowEntry::Kind::kExecEnd:
        for (uint32_t i = flow.first; i < flow.first + flow.count; ++i) straight.slots.push_back(i);
        if (flow.kind == FlowEntry::Kind::kExecEnd) return straight;
        break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;  // It runs off its end.
}

class Decoder {
 public:
  explicit Decoder(std::span<const std::byte> image) : image_(image) {}

  ProgramCode Decode() {
    const auto entries = static_cast<uint32_t>(image_.size() / 6);
    code_.flow.reserve(entries);
    // The whole image is read as entries, the bytes that hold slots included, because the faults
    // this gives matter only if a run reaches them. Flow also fills the slot list, so the facts
    // below must wait until this loop is done.
    for (uint32_t entry = 0; entry < entries; ++entry) code_.flow.push_back(Flow(entry));
    code_.fetchesFollowSamples = FetchesFollowSamples();
    code_.readsPreviousScalar = ReadsPreviousScalar(code_.slots);
    code_.readRegisters = ReadRegisters(code_.slots);
    code_.straight = StraightRun(code_.flow);
    // Moves the result out, so a Decoder serves for one call.
    return std::move(code_);
  }

 private:
  // Returns the new text's index. Holders start at -1 for no fault, which is why tests elsewhere
  // ask for >= 0.
  int16_t Fault(std::string why) {
    code_.faults.push_back(std::move(why));
    return static_cast<int16_t>(code_.faults.size() - 1);
  }

  FlowEntry Flow(uint32_t entry) {
    const uint64_t cf = CfEntry(image_, entry);
    FlowEntry flow;
    switch (Bits64(cf, 44, 4)) {
      case 0: flow.kind = FlowEntry::Kind::kNop; break;
      case 1:
      case 2:
        flow.kind = Bits64(cf, 44, 4) == 1 ? FlowEntry::Kind::kExec : FlowEntry::Kind::kExecEnd;
        Exec(cf, flow);
        break;
      case 7:
        flow.kind = FlowEntry::Kind::kLoop;
        flow.loopConstant = static_cast<uint8_t>(Bits64(cf, 16, 5));
        // A LOOP uses bits 0-11 for an address, 16-20 for its constant and 44-47 for the opcode;
        // the bits between must be zero.
        if (Bits64(cf, 12, 4) != 0 || Bits64(cf, 21, 23) != 0) {
          flow.fault = Fault("reserved bits of a LOOP");
        } else {
          FindLoopEnd(entry, flow);
        }
        break;
      case 8:
        flow.kind = FlowEntry::Kind::kLoopEnd;
        flow.loopConstant = static_cast<uint8_t>(Bits64(cf, 16, 5));
        if (Bits64(cf, 12, 4) != 0 || Bits64(cf, 21, 23) != 0) flow.fault = Fault("reserved bits of a LOOP_END");
        break;
      case 12:
        flow.kind = FlowEntry::Kind::kAlloc;
        flow.buffer = static_cast<uint8_t>(Bits64(cf, 41, 2));
        // The field holds the size less one: 3 stands for 4.
        flow.size = static_cast<uint32_t>(Bits64(cf, 0, 3)) + 1;
        break;
      default:
        flow.kind = FlowEntry::Kind::kFault;
        flow.fault = Fault("control-flow opcode " + std::to_string(Bits64(cf, 44, 4)));
        break;
    }
    return flow;
  }

  void Exec(uint64_t cf, FlowEntry& flow) {
    // Returning here leaves first and count at zero, so the faulted entry owns no slots.
    if (Bits64(cf, 34, 10) != 0) {
      flow.fault = Fault("reserved or addressing bits of an EXEC");
      return;
    }
    const auto address = static_cast<uint32_t>(Bits64(cf, 0, 12));
    const auto count = static_cast<uint32_t>(Bits64(cf, 12, 4));
    const auto serialize = static_cast<uint32_t>(Bits64(cf, 16, 18));
    flow.first = static_cast<uint32_t>(code_.slots.size());
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = kSlot * (size_t{address} + i);
      // The reference holds through this pass because Fetch and Alu append to the fault list, not
      // to the slots.
      Slot& slot = code_.slots.emplace_back();
      // The fault takes the place of the first slot that does not fit and ends the clause. The
      // slots before it are kept and run first.
      if (at + kSlot > image_.size()) {
        slot.kind = Slot::Kind::kFault;
        slot.fault = Fault("a clause leaves the image");
        break;
      }
      const std::span<const std::byte> bytes = image_.subspan(at, kSlot);
      // Two bits per slot, of which the low one picks fetch over ALU: 0b0100 makes the second slot
      // a fetch and the first an ALU slot.
      if ((serialize >> 2 * i & 1) != 0) {
        Fetch(bytes, slot);
      } else {
        Alu(bytes, slot);
      }
    }
    flow.count = static_cast<uint32_t>(code_.slots.size()) - flow.first;
  }

  // The LOOP_END of the LOOP at `loop`, found by nesting, once both address fields agree with what lies around them.
  void FindLoopEnd(uint32_t loop, FlowEntry& flow) {
    const auto entries = static_cast<uint32_t>(image_.size() / 6);
    // The slot of the first clause at or after `entry`, if a clause follows.
    const auto clauseAt = [&](uint32_t entry) -> std::optional<uint64_t> {
      for (; entry < entries; ++entry) {
        const uint64_t cf = CfEntry(image_, entry);
        const uint64_t opcode = Bits64(cf, 44, 4);
        if (opcode == 1 || opcode == 2) return Bits64(cf, 0, 12);
      }
      return std::nullopt;
    };
    uint32_t depth = 0;
    for (uint32_t entry = loop + 1; entry < entries; ++entry) {
      const uint64_t cf = CfEntry(image_, entry);
      const uint64_t opcode = Bits64(cf, 44, 4);
      if (opcode == 7) ++depth;
      if (opcode != 8) continue;
      // For LOOP LOOP END END, the inner LOOP raises depth to 1, the first END finds 1 and lowers
      // it to 0, and the second finds 0 and is the match.
      if (depth-- != 0) continue;
      const uint64_t loopAddress = Bits64(CfEntry(image_, loop), 0, 12);
      const std::optional<uint64_t> body = clauseAt(loop + 1), behind = clauseAt(entry + 1);
      if (!body || Bits64(cf, 0, 12) != *body) {
        flow.loopFault = Fault("a LOOP_END that does not name its body");
      } else if (behind && loopAddress != *behind) {
        flow.loopFault = Fault("a LOOP that does not name what follows it");
      } else {
        flow.loopEnd = entry;
      }
      return;
    }
    flow.loopFault = Fault("a LOOP without its LOOP_END");
  }

  void Alu(std::span<const std::byte> bytes, Slot& slot) {
    const uint32_t w0 = Word(bytes, 0), w1 = Word(bytes, 1), w2 = Word(bytes, 2);
    slot.kind = Slot::Kind::kAlu;
    AluSlot& alu = slot.alu;
    alu.predicated = Bits(w1, 28, 1) != 0;
    alu.condition = Bits(w1, 27, 1) != 0;
    // Bit 29 has two meanings. Alone among the top three bits it makes the constants literals;
    // beside bit 30 or 31, which make a constant relative, it chooses a0 over the loop index. A
    // literal therefore does not come out relative here.
    const bool literal = Bits(w1, 29, 3) == 1;
    const bool relativeA0 = Bits(w1, 29, 1) != 0;
    uint32_t constantSources = 0;
    for (uint32_t k = 0; k < 3; ++k) {
      AluSource& source = alu.sources[k];
      const uint32_t byte = Bits(w2, 16 - 8 * k, 8);
      if (Bits(w2, 31 - k, 1) != 0) {
        source.from = AluSource::From::kTemporary;
        source.index = static_cast<uint8_t>(byte & 0x3F);
        source.byA0 = (byte & 0x40) != 0;
        source.absolute = (byte & 0x80) != 0;
      } else {
        // Constants share their modifier bits by order of appearance, not by source number: the
        // first one met uses bit 31 and may take the absolute value, later ones use bit 30 and may
        // not.
        const bool first = constantSources++ == 0;
        const bool relative = Bits(w1, first ? 31 : 30, 1) != 0;
        source.from = literal ? AluSource::From::kLiteral : AluSource::From::kConstant;
        // A fixed constant index keeps eight bits and so stays below 256, which is why Read can
        // use it without a range check.
        source.index = static_cast<uint8_t>(relative ? byte & 0x3F : byte);
        source.byA0 = relative && relativeA0;
        source.byLoop = relative && !relativeA0;
        source.absolute = first && Bits(w0, 7, 1) != 0;
      }
      const uint32_t swizzle = Bits(w1, 16 - 8 * k, 8);
      // Swizzle fields are offsets from the component's own place, so a zero byte means no
      // swizzle. For y, a field of 3 gives (1 + 3) & 3 = 0, which is x.
      for (uint32_t i = 0; i < 4; ++i) source.swizzle[i] = static_cast<uint8_t>((i + Bits(swizzle, 2 * i, 2)) & 3);
      source.negate = Bits(w1, 26 - k, 1) != 0;
      source.plain = !source.byA0 && !source.byLoop && !source.absolute && !source.negate &&
                     source.swizzle == std::array<uint8_t, 4>{0, 1, 2, 3};
      source.relative = source.byA0 || source.byLoop;
      source.outside = !source.relative && source.from == AluSource::From::kLiteral && source.index >= 32;
      source.clearSign = source.absolute ? kSignBit : 0;
      source.flipSign = source.negate ? kSignBit : 0;
    }
    alu.vectorOp = static_cast<uint8_t>(Bits(w2, 24, 5));
    alu.vectorMask = static_cast<uint8_t>(Bits(w0, 16, 4));
    alu.scalarOp = static_cast<uint8_t>(Bits(w0, 26, 6));
    alu.scalarMask = static_cast<uint8_t>(Bits(w0, 20, 4));
    const uint32_t swizzle3 = Bits(w1, 0, 8);
    // The scalar operands use the same kind of offset, the first counted from w and the second
    // from x: a zero byte selects w and x, and a top field of 1 wraps the first round to x.
    alu.scalarFirst = static_cast<uint8_t>((3 + Bits(swizzle3, 6, 2)) & 3);
    alu.scalarSecond = static_cast<uint8_t>(Bits(swizzle3, 0, 2));
    alu.exported = Bits(w0, 15, 1) != 0;
    alu.vectorDest = static_cast<uint8_t>(Bits(w0, 0, 6));
    alu.vectorDestByA0 = Bits(w0, 6, 1) != 0;
    alu.vectorClamp = Bits(w0, 24, 1) != 0;
    alu.scalarDest = static_cast<uint8_t>(Bits(w0, 8, 6));
    alu.scalarDestByA0 = Bits(w0, 14, 1) != 0;
    alu.scalarClamp = Bits(w0, 25, 1) != 0;
    alu.fogShare = alu.exported && !alu.scalarDestByA0 && alu.scalarDest == kFoggedColourExport;
    if (alu.vectorMask != 0) alu.vectorReads = VectorOpReads(alu.vectorOp);
    // Copies looks at the sources, masks, opcode and destination mode, so it has to come after
    // they are set.
    alu.copies = Copies(alu);
    if (alu.vectorMask != 0 && !KnownVectorOp(alu.vectorOp)) {
      alu.vectorFault = Fault("vector opcode " + std::to_string(alu.vectorOp));
    }
    if (alu.scalarMask != 0 && !KnownScalarOp(alu.scalarOp)) {
      alu.scalarFault = Fault("scalar opcode " + std::to_string(alu.scalarOp));
    }
  }

  void Fetch(std::span<const std::byte> bytes, Slot& slot) {
    const uint32_t w0 = Word(bytes, 0), w1 = Word(bytes, 1), w2 = Word(bytes, 2);
    if (Bits(w0, 18, 1) != 0 || Bits(w0, 11, 1) != 0) {
      slot.kind = Slot::Kind::kFault;
      slot.fault = Fault("relative fetch registers");
      return;
    }
    slot.kind = Slot::Kind::kFetch;
    FetchSlot& fetch = slot.fetch;
    const uint32_t opcode = Bits(w0, 0, 5);
    fetch.predicated = Bits(w1, 31, 1) != 0;
    fetch.condition = Bits(w2, 31, 1) != 0;
    fetch.source = static_cast<uint8_t>(Bits(w0, 5, 6));
    fetch.dest = static_cast<uint8_t>(Bits(w0, 12, 6));
    fetch.constant = static_cast<uint8_t>(Bits(w0, 20, 5));
    for (uint32_t i = 0; i < 4; ++i) fetch.select[i] = static_cast<uint8_t>(Bits(w1, 3 * i, 3));
    if (opcode == 0) {
      fetch.kind = FetchSlot::Kind::kVertex;
      // Prepared for each vertex fetch, because decoding does not know whether the machine will
      // have streams.
      fetch.noStreamFault = Fault("a fetch from stream " + std::to_string(fetch.constant) + ", which has no data");
      fetch.indexComponent = static_cast<uint8_t>(Bits(w0, 30, 2));
      fetch.stride = static_cast<uint8_t>(Bits(w2, 0, 8));
      fetch.offset = Bits(w2, 8, 23);
      fetch.format = static_cast<uint8_t>(Bits(w1, 16, 6));
      fetch.isSigned = Bits(w1, 12, 1) != 0;
      fetch.integer = Bits(w1, 13, 1) != 0;
      fetch.truncateIndex = Bits(w1, 15, 1) != 0;
      fetch.dwords = static_cast<uint8_t>(VertexFormatDwords(fetch.format));
      if (fetch.dwords == 0) fetch.fault = Fault("vertex data format " + std::to_string(fetch.format));
    } else if (opcode == kSetTextureLod) {
      fetch.kind = FetchSlot::Kind::kSetLod;
      fetch.lodComponent = static_cast<uint8_t>(Bits(w0, 26, 2));
    } else if (opcode == 1 || opcode == 4 || opcode == kBorderColourFraction) {
      fetch.kind = opcode == kBorderColourFraction ? FetchSlot::Kind::kBorderShare : FetchSlot::Kind::kTexture;
      for (uint32_t k = 0; k < 3; ++k) fetch.swizzle[k] = static_cast<uint8_t>(Bits(w0, 26 + 2 * k, 2));
      fetch.registerLod = Bits(w1, 29, 2) != 0;
      fetch.computedLod = Bits(w1, 28, 1) != 0;
    } else {
      fetch.kind = FetchSlot::Kind::kRefused;
      fetch.fault = Fault("fetch opcode " + std::to_string(opcode));
    }
  }

  // Follows what the texture fetches read through every slot, in any order and as often as it takes, since a loop
  // may run a slot after those behind it and a pixel carries its last scalar result into the next pixel's run. Any
  // slot that reads what is marked marks what it writes.
  bool FetchesFollowSamples() const {
    // The registers that may hold something derived from a fetch. Marks are added and not taken
    // away, even when a slot overwrites the register with a clean value, so the answer errs
    // towards true.
    std::bitset<64> marked;
    bool a0 = false, predicate = false, previous = false, readsPrevious = false;
    for (const Slot& slot : code_.slots) {
      const bool texture = slot.kind == Slot::Kind::kFetch && slot.fetch.kind != FetchSlot::Kind::kSetLod;
      if (texture) marked.set(slot.fetch.dest);
      if (slot.kind == Slot::Kind::kAlu) readsPrevious |= ScalarReadsPrevious(slot.alu.scalarOp);
    }
    // Ends because `changed` needs a new mark, and there are only 64 registers and three flags to
    // mark.
    for (bool changed = true; changed;) {
      changed = false;
      const auto mark = [&](bool& flag) {
        changed |= !flag;
        flag = true;
      };
      const auto markRegister = [&](uint32_t index, bool byA0) {
        if (byA0) {
          changed |= !marked.all();
          marked.set();
        } else if (!marked.test(index)) {
          changed = true;
          marked.set(index);
        }
      };
      for (const Slot& slot : code_.slots) {
        if (slot.kind == Slot::Kind::kFetch) {
          const FetchSlot& fetch = slot.fetch;
          if (fetch.kind == FetchSlot::Kind::kVertex && marked.test(fetch.source)) markRegister(fetch.dest, false);
          continue;
        }
        if (slot.kind != Slot::Kind::kAlu) continue;
        const AluSlot& alu = slot.alu;
        // Under a marked predicate, whether the slot writes at all depends on a sample, so its
        // results do too.
        bool reads = alu.predicated && predicate;
        for (const AluSource& source : alu.sources) {
          // A marked a0 taints even a constant, since it decides which one is read.
          if (source.byA0 && a0) reads = true;
          if (source.from != AluSource::From::kTemporary) continue;
          reads |= source.byA0 ? marked.any() : marked.test(source.index);
        }
        if (alu.scalarMask != 0 && ScalarReadsPrevious(alu.scalarOp) && previous) reads = true;
        // Where a0 is marked, which register a relative destination writes is too.
        const bool vectorMoves = alu.vectorDestByA0 && a0, scalarMoves = alu.scalarDestByA0 && a0;
        // Exports are left out because ALU sources and fetches take their inputs from registers
        // and banks, not from exports.
        if (alu.vectorMask != 0 && !alu.exported && (reads || vectorMoves)) {
          markRegister(alu.vectorDest, alu.vectorDestByA0);
        }
        if (alu.scalarMask != 0 && !alu.exported && (reads || scalarMoves)) {
          markRegister(alu.scalarDest, alu.scalarDestByA0);
        }
        if (!reads) continue;
        if (alu.scalarMask != 0) mark(previous);
        if ((alu.vectorMask != 0 && alu.vectorOp == kVectorSetA0) ||
            (alu.scalarMask != 0 && ScalarSetsA0(alu.scalarOp))) {
          mark(a0);
        }
        if ((alu.vectorMask != 0 && VectorSetsPredicate(alu.vectorOp)) ||
            (alu.scalarMask != 0 && ScalarSetsPredicate(alu.scalarOp))) {
          mark(predicate);
        }
      }
    }
    // A marked a0 settles it at once: it can push an address out of range, where RunAlu ends the
    // run.
    if (a0 || (previous && readsPrevious)) return true;
    // A fetch that reads a marked place, or whose predicate is marked, and a refused slot that a marked predicate
    // may skip, may each change the fetches that follow.
    for (const Slot& slot : code_.slots) {
      if (slot.kind == Slot::Kind::kAlu) {
        const AluSlot& alu = slot.alu;
        if (alu.predicated && predicate && (alu.vectorFault >= 0 || alu.scalarFault >= 0)) return true;
        continue;
      }
      if (slot.kind != Slot::Kind::kFetch) continue;
      const FetchSlot& fetch = slot.fetch;
      if (fetch.predicated && predicate) return true;
      if (fetch.kind != FetchSlot::Kind::kSetLod && marked.test(fetch.source)) return true;
    }
    return false;
  }

  std::span<const std::byte> image_;
  ProgramCode code_;
};

// The slots that a neighbour's run keeps: every texture fetch, whatever may end the run early, and whatever those
// read, found backwards through the slots as often as it takes.
class FetchPlaceSlice {
 public:
  explicit FetchPlaceSlice(const ProgramCode& code) : code_(code), kept_(code.slots.size()) {}

  // Starts from the slots that must stay, then adds ALU slots that write what the kept ones need
  // until a pass adds nothing. Several passes are needed because keeping a slot can create a need
  // that an earlier or, in a loop, a later slot meets.
  ProgramCode Slice() {
    for (size_t i = 0; i < code_.slots.size(); ++i) {
      if (EndsOrFetches(code_.slots[i])) Keep(i);
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 0; i < code_.slots.size(); ++i) {
        if (kept_[i] || code_.slots[i].kind != Slot::Kind::kAlu || !WritesNeeded(code_.slots[i].alu)) continue;
        Keep(i);
        changed = true;
      }
    }
    // Flow and faults are copied whole so that loopEnd and the fault indices in kept slots stay
    // valid.
    ProgramCode slice{.flow = code_.flow, .faults = code_.faults, .fetchesFollowSamples = false};
    for (FlowEntry& flow : slice.flow) {
      const uint32_t first = flow.first, end = flow.first + flow.count;
      // Renumbers the entry for the shorter list: if one slot was kept before it and two of its
      // own three survive, it becomes first 1, count 2. Entries without slots have a count of zero
      // and copy nothing.
      flow.first = static_cast<uint32_t>(slice.slots.size());
      for (uint32_t i = first; i < end; ++i) {
        if (kept_[i]) slice.slots.push_back(code_.slots[i]);
      }
      flow.count = static_cast<uint32_t>(slice.slots.size()) - flow.first;
    }
    slice.readsPreviousScalar = ReadsPreviousScalar(slice.slots);
    slice.readRegisters = ReadRegisters(slice.slots);
    slice.straight = StraightRun(slice.flow);
    return slice;
  }

 private:
  // A texture fetch, which tells where it reads, or a slot that may refuse to run.
  static bool EndsOrFetches(const Slot& slot) {
    if (slot.kind != Slot::Kind::kAlu)
      return slot.kind == Slot::Kind::kFault || slot.fetch.kind != FetchSlot::Kind::kSetLod;
    const AluSlot& alu = slot.alu;
    if (alu.vectorFault >= 0 || alu.scalarFault >= 0) return true;
    // A relative register write can leave the registers and end the run, so it stays whatever it
    // writes. Exports do not go through that range check.
    if ((alu.vectorMask != 0 && alu.vectorDestByA0 && !alu.exported) ||
        (alu.scalarMask != 0 && alu.scalarDestByA0 && !alu.exported && !alu.fogShare)) {
      return true;
    }
    for (const AluSource& source : alu.sources) {
      if (source.byA0 || source.byLoop) return true;
      if (source.from == AluSource::From::kLiteral && source.index >= 32) return true;
    }
    return false;
  }

  // Works by whole registers, not components, so it may keep a slot whose written components go
  // unread.
  bool WritesNeeded(const AluSlot& alu) const {
    if (!alu.exported) {
      if (alu.vectorMask != 0 && registers_.test(alu.vectorDest)) return true;
      if (alu.scalarMask != 0 && registers_.test(alu.scalarDest)) return true;
    }
    if (predicate_ && ((alu.vectorMask != 0 && VectorSetsPredicate(alu.vectorOp)) ||
                       (alu.scalarMask != 0 && ScalarSetsPredicate(alu.scalarOp)))) {
      return true;
    }
    return a0_ && ((alu.vectorMask != 0 && alu.vectorOp == kVectorSetA0) ||
                   (alu.scalarMask != 0 && ScalarSetsA0(alu.scalarOp)));
  }

  // Records what the slot needs as well as keeping it; setting kept_ alone would leave its inputs
  // out of the slice.
  void Keep(size_t i) {
    kept_[i] = true;
    const Slot& slot = code_.slots[i];
    if (slot.kind == Slot::Kind::kFetch) {
      predicate_ |= slot.fetch.predicated;
      registers_.set(slot.fetch.source);
      return;
    }
    if (slot.kind != Slot::Kind::kAlu) return;
    const AluSlot& alu = slot.alu;
    predicate_ |= alu.predicated;
    a0_ |= alu.vectorDestByA0 || alu.scalarDestByA0;
    for (const AluSource& source : alu.sources) {
      a0_ |= source.byA0;
      if (source.from != AluSource::From::kTemporary) continue;
      if (source.byA0) {
        // Any register might be the one read, so writers of each become needed.
        registers_.set();
      } else {
        registers_.set(source.index);
      }
    }
  }

  const ProgramCode& code_;
  std::vector<bool> kept_;
  std::bitset<64> registers_;
  bool predicate_ = false;
  bool a0_ = false;
};

}  // namespace

ProgramCode DecodeProgram(std::span<const std::byte> image) { return Decoder(image).Decode(); }

std::optional<ProgramCode> FetchPlaces(const ProgramCode& code) {
  // The slice does not track the previous scalar result and may drop the slots that set it, so a
  // program that reads it cannot be cut.
  if (code.fetchesFollowSamples || code.readsPreviousScalar) return std::nullopt;
  return FetchPlaceSlice(code).Slice();
}

}  // namespace sim::g4
