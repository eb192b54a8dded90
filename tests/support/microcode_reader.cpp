/*
 * Assembles little-endian words from raw shader bytes and cuts them into named fields by shift and
 * mask. ReadCf takes a whole image and an entry number, because control-flow entries are six bytes
 * long and packed without padding; ReadAlu and ReadFetch take the bytes of one twelve-byte slot
 * and go through SlotWord. The readers do not look at the opcode to decide what to fill in, so the
 * same bits can appear in several fields and the caller uses those that suit the instruction.
 */
#include "tests/support/microcode_reader.h"

namespace zrv::test {

namespace {

// Both ends are inclusive. Shifting 2 rather than 1 keeps the full word possible: for 31 to 0 the
// shift gives 0 and the mask wraps to all ones, where 1u << 32 would be undefined. For 13 to 8 the
// mask is 64 - 1 = 63.
uint32_t Bits(uint32_t word, uint32_t high, uint32_t low) { return (word >> low) & ((2u << (high - low)) - 1); }
bool Bit(uint32_t word, uint32_t bit) { return (word >> bit) & 1; }
uint64_t Bits64(uint64_t value, uint32_t high, uint32_t low) {
  return (value >> low) & ((uint64_t{2} << (high - low)) - 1);
}

}  // namespace

uint32_t SlotWord(std::span<const std::byte> slot, uint32_t word) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= std::to_integer<uint32_t>(slot[4 * word + i]) << (8 * i);
  return value;
}

// Entry 1 begins at byte 6, in the middle of a word, so the value is built from bytes and not from
// SlotWord.
CfFields ReadCf(std::span<const std::byte> image, uint32_t entry) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < 6; ++i) v |= std::to_integer<uint64_t>(image[6 * entry + i]) << (8 * i);
  CfFields f{};
  f.raw = v;
  f.opcode = static_cast<uint32_t>(Bits64(v, 47, 44));
  f.address = static_cast<uint32_t>(Bits64(v, 11, 0));
  f.count = static_cast<uint32_t>(Bits64(v, 15, 12));
  f.serialize = static_cast<uint32_t>(Bits64(v, 33, 16));
  f.execReserved = static_cast<uint32_t>(Bits64(v, 42, 34));
  f.addressing = static_cast<uint32_t>(Bits64(v, 43, 43));
  f.allocSize = static_cast<uint32_t>(Bits64(v, 2, 0));
  // These are 38 bits, too many for the 32-bit fields around it.
  f.allocReserved = Bits64(v, 40, 3);
  f.bufferSelect = static_cast<uint32_t>(Bits64(v, 42, 41));
  f.loopConstant = static_cast<uint32_t>(Bits64(v, 20, 16));
  return f;
}

AluFields ReadAlu(std::span<const std::byte> slot) {
  uint32_t w0 = SlotWord(slot, 0), w1 = SlotWord(slot, 1), w2 = SlotWord(slot, 2);
  AluFields f{};
  f.words[0] = w0;
  f.words[1] = w1;
  f.words[2] = w2;
  f.vectorDest = Bits(w0, 5, 0);
  f.vectorDestRelative = Bit(w0, 6);
  f.constantAbsolute = Bit(w0, 7);
  f.scalarDest = Bits(w0, 13, 8);
  f.scalarDestRelative = Bit(w0, 14);
  f.exported = Bit(w0, 15);
  f.vectorMask = Bits(w0, 19, 16);
  f.scalarMask = Bits(w0, 23, 20);
  f.vectorClamp = Bit(w0, 24);
  f.scalarClamp = Bit(w0, 25);
  f.scalarOpcode = Bits(w0, 31, 26);
  // Source 0 has its bytes at bit 16, negate at bit 26 and temporary at bit 31; source 2 has them
  // at 0, 24 and 29.
  for (uint32_t k = 0; k < 3; ++k) {
    uint32_t low = 16 - 8 * k;  // Source 1 lies highest.
    f.sources[k] = {Bits(w1, low + 7, low), Bit(w1, 26 - k), Bits(w2, low + 7, low), Bit(w2, 31 - k)};
  }
  f.predicateCondition = Bit(w1, 27);
  f.predicated = Bit(w1, 28);
  f.relativeA0 = Bit(w1, 29);
  f.secondConstantRelative = Bit(w1, 30);
  f.firstConstantRelative = Bit(w1, 31);
  f.vectorOpcode = Bits(w2, 28, 24);
  return f;
}

FetchFields ReadFetch(std::span<const std::byte> slot) {
  uint32_t w0 = SlotWord(slot, 0), w1 = SlotWord(slot, 1), w2 = SlotWord(slot, 2);
  FetchFields f{};
  f.words[0] = w0;
  f.words[1] = w1;
  f.words[2] = w2;
  f.opcode = Bits(w0, 4, 0);
  f.source = Bits(w0, 10, 5);
  f.sourceMode = Bit(w0, 11);
  f.dest = Bits(w0, 17, 12);
  f.destRelative = Bit(w0, 18);
  f.fetchValid = Bit(w0, 19);
  f.constant = Bits(w0, 24, 20);
  // From here to coordinates, bits 25-31 are read both as a vertex fetch and as a texture fetch;
  // only one reading is meaningful.
  f.constantSelect = Bits(w0, 26, 25);
  f.sourceComponent = Bits(w0, 31, 30);
  f.unnormalized = Bit(w0, 25);
  f.coordinates[0] = Bits(w0, 27, 26);
  f.coordinates[1] = Bits(w0, 29, 28);
  f.coordinates[2] = Bits(w0, 31, 30);
  for (uint32_t i = 0; i < 4; ++i) f.destSelects[i] = Bits(w1, 3 * i + 2, 3 * i);
  f.isSigned = Bit(w1, 12);
  f.integer = Bit(w1, 13);
  f.glConvention = Bit(w1, 14);
  f.truncate = Bit(w1, 15);
  f.dataFormat = Bits(w1, 21, 16);
  f.exponentAdjust = Bits(w1, 29, 24);
  f.predicated = Bit(w1, 31);
  f.stride = Bits(w2, 7, 0);
  f.offset = Bits(w2, 30, 8);
  f.predicateCondition = Bit(w2, 31);
  return f;
}

}  // namespace zrv::test
