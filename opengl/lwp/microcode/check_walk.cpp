/*
 * Decodes a laid-out microcode image into short texts and hands them to the caller's sink. The
 * walk has two passes that share one record of slots: reading control flow, the EXEC entries mark
 * the slots they cover as ALU or fetch, and the second pass formats instruction slots by those
 * marks. The marks also bound both passes, since control flow stops at the lowest marked slot and
 * the second pass ends at the highest. So the control-flow pass has to come first.
 */
#include "opengl/lwp/microcode/check_walk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "opengl/lwp/microcode/format.h"
#include "opengl/lwp/microcode/names.h"

namespace zrv::gl::microcode {

namespace {

using Bytes = std::span<const std::byte>;

// A code past the table or a null entry gives an empty string, so the result can go straight to a
// %s.
template <size_t N>
const char* Name(const std::array<const char*, N>& table, uint32_t code) {
  return code < N && table[code] != nullptr ? table[code] : "";
}

// kUnmarked is zero, so the value-initialized kinds_ array starts with no slot covered.
enum class SlotKind : uint8_t { kUnmarked, kAlu, kFetch };

CfOpcode OpcodeOf(Bytes entry) { return static_cast<CfOpcode>(cf::kOpcode.Get(entry)); }

// One text at a time, built by appending into a fixed buffer; what does not fit is cut.
class Text {
 public:
  template <typename... Arguments>
  void Add(const char* format, Arguments... arguments) {
    if (used_ + 1 >= buffer_.size()) return;
    // snprintf returns the length the whole text would have had, so the sum is clamped to 95, the
    // index of the terminator in a full buffer.
    const int written = std::snprintf(buffer_.data() + used_, buffer_.size() - used_, format, arguments...);
    if (written > 0) used_ = std::min(buffer_.size() - 1, used_ + static_cast<size_t>(written));
  }
  // Bit 0 stands for x: a mask of 5 gives "x_z_".
  void Mask(uint32_t mask) {
    for (uint32_t i = 0; i < 4; ++i) Add("%c", (mask >> i) & 1 ? "xyzw"[i] : '_');
  }
  // Each two-bit field is an offset from the component's own position, not a component number: 0
  // gives "xyzw" and 0x1B gives "wwww".
  void Swizzle(uint32_t swizzle) {
    for (uint32_t i = 0; i < 4; ++i) Add("%c", "xyzw"[(i + ((swizzle >> (2 * i)) & 3)) & 3]);
  }
  void Selects(uint32_t selects) {
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t select = (selects >> (3 * i)) & 7;
      Add("%c", select < 6 ? names::kComponents[select] : '_');
    }
  }
  const char* Get() const { return buffer_.data(); }

 private:
  std::array<char, 96> buffer_{};
  size_t used_ = 0;
};

class CheckWalk {
 public:
  CheckWalk(Bytes image, bool vertex, const CheckSink& sink) : image_(image), vertex_(vertex), sink_(sink) {}

  void Run() {
    // Rounds down, so a partial slot at the end of the image is not read.
    const uint32_t slots = static_cast<uint32_t>(image_.size() / kSlotBytes);
    uint32_t slot = 0;
    bool ended = false;
    // Control flow is read a slot, two entries, at a time; it cannot reach into a slot that a clause runs.
    for (; slot < slots && slot < firstCovered_ && !ended; ++slot) {
      for (uint32_t half = 0; half < 2 && !ended; ++half) {
        ended = Entry(image_.subspan(size_t{slot} * kSlotBytes + half * kCfBytes, kCfBytes));
      }
    }
    // Starts just after the last control-flow slot read: with an EXEC_END in slot 0, at slot 1.
    // Gaps up to highest_ are visited too and end up in Unexpected.
    for (uint32_t number = slot; covered_ && number <= highest_ && number < slots; ++number) Slot(number);
  }

 private:
  void Show(const Text& text) {
    if (sink_.text != nullptr) sink_.text(sink_.data, text.Get());
  }
  void Unexpected() {
    if (sink_.unexpected != nullptr) sink_.unexpected(sink_.data);
  }

  // True after an EXEC_END.
  bool Entry(Bytes entry) {
    const CfOpcode opcode = OpcodeOf(entry);
    Text text;
    if (opcode == CfOpcode::kExec || opcode == CfOpcode::kExecEnd) {
      const uint32_t address = cf::kAddress.Get(entry);
      const uint32_t count = cf::kCount.Get(entry);
      const uint32_t serialize = cf::kSerialize.Get(entry);
      text.Add("%s %u %u %05x", opcode == CfOpcode::kExec ? "EXEC" : "EXEC_END", address, count, serialize);
      Mark(address, count, serialize);
      Show(text);
      return opcode == CfOpcode::kExecEnd;
    }
    if (opcode == CfOpcode::kAlloc) {
      text.Add("ALLOC %s %u", Name(names::kBufferSelects, cf::kBufferSelect.Get(entry)), cf::kAllocSize.Get(entry));
      Show(text);
      return false;
    }
    Unexpected();
    return false;
  }

  // Serialize holds two bits per instruction, lowest first: address 3 and count 2 mark slot 3 from
  // bits 0-1 and slot 4 from bits 2-3. Where clauses overlap, the later one decides the kind.
  void Mark(uint32_t address, uint32_t count, uint32_t serialize) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t slot = address + i;
      // The address comes from the image, so this keeps the index inside kinds_.
      if (slot >= kMaxSlots) return;
      kinds_[slot] = (serialize >> (2 * i)) & cf::kSerializeFetch ? SlotKind::kFetch : SlotKind::kAlu;
      if (slot > highest_ || !covered_) highest_ = slot;
      firstCovered_ = std::min(firstCovered_, slot);
      covered_ = true;
    }
  }

  void Slot(uint32_t number) {
    const Bytes slot = image_.subspan(size_t{number} * kSlotBytes, kSlotBytes);
    if (kinds_[number] == SlotKind::kUnmarked) {
      Unexpected();
      return;
    }
    Text text;
    text.Add("%u ", number);
    if (kinds_[number] == SlotKind::kAlu) {
      Alu(text, slot);
    } else if (vertex_) {
      VertexFetch(text, slot);
    } else {
      TextureFetch(text, slot);
    }
    Show(text);
  }

  // A clear select bit puts "c" before the index, as in " -c5.xyzw" for a negated operand with
  // swizzle 0.
  static void Source(Text& text, Bytes slot, uint32_t k) {
    const alu::SourceFields& fields = alu::kSources[k];
    text.Add(" %s%s%u.", fields.negate.Get(slot) ? "-" : "", fields.select.Get(slot) ? "" : "c",
             fields.operand.Get(slot) & alu::kOperandIndexMask);
    text.Swizzle(fields.swizzle.Get(slot));
  }

  static void Alu(Text& text, Bytes slot) {
    const uint32_t vector = alu::kVectorOpcode.Get(slot);
    text.Add("%s %u.", Name(names::kTerseVectorOpcodes, vector), alu::kVectorDest.Get(slot));
    text.Mask(alu::kVectorMask.Get(slot));
    for (uint32_t k = 0; k < names::kVectorSourceCounts[vector]; ++k) Source(text, slot, k);
    text.Add(" ; %s %u.", Name(names::kTerseScalarOpcodes, alu::kScalarOpcode.Get(slot)), alu::kScalarDest.Get(slot));
    text.Mask(alu::kScalarMask.Get(slot));
    // The scalar half is shown with the third source, which a vector opcode of three sources
    // prints as well.
    Source(text, slot, 2);
  }

  static void VertexFetch(Text& text, Bytes slot) {
    text.Add("VFETCH %u.", fetch::kDest.Get(slot));
    text.Selects(fetch::kDestSwizzle.Get(slot));
    text.Add(" %u.%c %s", fetch::kSource.Get(slot), "xyzw"[fetch::kSourceComponent.Get(slot)],
             Name(names::kDataFormats, fetch::kDataFormat.Get(slot)));
  }

  static void TextureFetch(Text& text, Bytes slot) {
    text.Add("%s %u.", Name(names::kTerseFetchOpcodes, fetch::kOpcode.Get(slot)), fetch::kDest.Get(slot));
    text.Selects(fetch::kDestSwizzle.Get(slot));
    text.Add(" %u.", fetch::kSource.Get(slot));
    // These fields name the component directly, unlike the relative swizzle of ALU sources.
    for (const Field& coordinate : fetch::kCoordinateSwizzle) text.Add("%c", "xyzw"[coordinate.Get(slot)]);
    text.Add(" %u", fetch::kConstant.Get(slot));
  }

  Bytes image_;
  bool vertex_;
  const CheckSink& sink_;
  std::array<SlotKind, kMaxSlots> kinds_{};
  uint32_t highest_ = 0;
  // Starts past the last possible slot, so it does not stop control flow before a clause is
  // marked.
  uint32_t firstCovered_ = kMaxSlots;
  bool covered_ = false;
};

}  // namespace

void CheckTranslatedImage(std::span<const std::byte> image, bool vertex, const CheckSink& sink) {
  CheckWalk(image, vertex, sink).Run();
}

}  // namespace zrv::gl::microcode
