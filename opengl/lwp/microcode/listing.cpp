/*
 * Decodes a program image into text in one forward pass, printing piece by piece through the sink.
 * The image is read as a row of 6-byte control-flow entries; an EXEC or EXEC_END entry gives a
 * slot address, a count and serialize bits, which lead to the 12-byte slots of its clause. Those
 * serialize bits, not the slot's own contents, decide whether a slot is decoded as a fetch or as
 * an ALU instruction. Stopping at EXEC_END keeps the walk from taking instruction slots behind it
 * for control flow.
 */
#include "opengl/lwp/microcode/listing.h"

#include <array>
#include <cstdint>

#include "opengl/lwp/microcode/format.h"
#include "opengl/lwp/microcode/names.h"

namespace zrv::gl::microcode {

namespace {

using Bytes = std::span<const std::byte>;

template <size_t N>
const char* Name(const std::array<const char*, N>& table, uint32_t code) {
  // A table with fewer names than N ends in null pointers, and a null must not reach a %s, so both
  // a gap and a code past the end become an empty string.
  return code < N && table[code] != nullptr ? table[code] : "";
}

class Lister {
 public:
  Lister(Bytes image, const ListingSink& sink) : image_(image), sink_(sink) {}

  void Run() {
    // The division drops a tail shorter than 6 bytes, so the subspan below stays within the image.
    uint32_t entries = static_cast<uint32_t>(image_.size() / kCfBytes);
    for (uint32_t entry = 0; entry < entries; ++entry) {
      if (ListControlFlow(image_.subspan(entry * kCfBytes, kCfBytes))) return;
    }
  }

 private:
  template <typename... Arguments>
  void Print(const char* format, Arguments... arguments) {
    // The arguments go through C varargs, where nothing converts them to what the format expects;
    // each call has to match its own format string.
    sink_.print(sink_.device, format, arguments...);
  }

  Bytes SlotAt(uint32_t slot) const {
    // Widening before the addition keeps slot + 1 from wrapping. A slot that is not wholly inside
    // the image comes back empty, which ListClause takes as its signal to stop.
    if ((size_t{slot} + 1) * kSlotBytes > image_.size()) return {};
    return image_.subspan(size_t{slot} * kSlotBytes, kSlotBytes);
  }

  // True after an EXEC_END, which ends the program.
  bool ListControlFlow(Bytes bits) {
    uint32_t opcode = cf::kOpcode.Get(bits);
    bool end = false;
    if (opcode == static_cast<uint32_t>(CfOpcode::kNop)) {
      Print("nop");
    } else if (opcode == static_cast<uint32_t>(CfOpcode::kExec) ||
               opcode == static_cast<uint32_t>(CfOpcode::kExecEnd)) {
      end = opcode == static_cast<uint32_t>(CfOpcode::kExecEnd);
      ListExec(bits, end);
    } else if (opcode == static_cast<uint32_t>(CfOpcode::kAlloc)) {
      ListAlloc(bits);
    } else if (opcode > static_cast<uint32_t>(CfOpcode::kAlloc)) {
      // The opcode has four bits, so this covers 13 to 15. Opcodes 3 to 11 match no branch and
      // leave just the line break below.
      Print("unknown opcode = 0x%x", opcode);
    }
    Print("\n");
    return end;
  }

  void ListExec(Bytes bits, bool end) {
    Print(end ? "exec_end " : "exec ");
    uint32_t address = cf::kAddress.Get(bits);
    uint32_t count = cf::kCount.Get(bits);
    uint32_t serialize = cf::kSerialize.Get(bits);
    Print("address = 0x%x ", address);
    Print("count = 0x%x ", count);
    Print("serialize = 0x%x", serialize);
    // Fields expected to be zero appear only when they are not, set off by asterisks.
    if (uint32_t reserved = cf::kExecReserved.Get(bits); reserved != 0) Print("*** reserved = 0x%x", reserved);
    if (uint32_t addressing = cf::kAddressing.Get(bits); addressing != 0) Print("*** addressing = 0x%x", addressing);
    ListClause(address, count, serialize);
  }

  // The reserved field is 38 bits wide; a value that does not fit the line's 32 shows its upper 32 bits.
  void ListAlloc(Bytes bits) {
    Print("alloc size = 0x%x buffer sel = 0x%x", cf::kAllocSize.Get(bits), cf::kBufferSelect.Get(bits));
    if (uint32_t debug = cf::kDebug.Get(bits); debug != 0) Print("*** debug = 0x%x", debug);
    // The high part is widened before the shift because its nine bits end at bit 37. A high part
    // of 8 gives 8 << 29 = 2^32, which no longer fits 32 bits and is shown as 2^32 >> 6 =
    // 0x4000000.
    uint64_t reserved = cf::kAllocReservedLow.Get(bits) | uint64_t{cf::kAllocReservedHigh.Get(bits)}
                                                              << cf::kAllocReservedLow.width;
    if (reserved != 0) {
      uint32_t shown = reserved >> 32 == 0 ? static_cast<uint32_t>(reserved) : static_cast<uint32_t>(reserved >> 6);
      Print("*** reserved = 0x%x", shown);
    }
  }

  void ListClause(uint32_t address, uint32_t count, uint32_t serialize) {
    Print("\n");
    for (uint32_t i = 0; i < count; ++i) {
      // Instruction i owns bits 2i and 2i + 1. With serialize = 0x9 (binary 1001), instruction 0
      // has pair 1 and is a fetch, and instruction 1 has pair 2 and is an ALU instruction with
      // Sync. The count can reach 15 while the field holds nine pairs; from the tenth on the pair
      // reads as 0.
      uint32_t pair = (serialize >> (2 * i)) & 3;
      Bytes slot = SlotAt(address + i);
      if (slot.empty()) return;
      if (pair & cf::kSerializeFetch) {
        ListFetch(slot, address + i);
        Print("\n");
        continue;
      }
      // An ALU or known fetch entry starts with its own line break, so ListScalar can leave its
      // last line open.
      Print("\n(%d) alu %s", address + i, (pair & cf::kSerializeSync) ? "Sync" : "");
      if (alu::kPredicated.Get(slot)) Print(" %s", alu::kPredicateCondition.Get(slot) ? "?p" : "?!p");
      uint32_t vectorOpcode = alu::kVectorOpcode.Get(slot);
      ListVector(slot, vectorOpcode);
      // A vector operation with three sources occupies source 3, the one operand the scalar half
      // could read, so there is no scalar half to show. The five-bit opcode cannot index past the
      // 32 counts.
      if (names::kVectorSourceCounts[vectorOpcode] < 3) ListScalar(slot);
    }
  }

  void ListDestination(uint32_t number, uint32_t mask, bool exported, bool clamp, bool relative) {
    Print(" ");
    Print("%s%d", exported ? "export[" : "r[", number);
    // For an export the relative flag is ignored, since the number names an export and not a
    // register.
    Print(relative && !exported ? "+a0]" : "]");
    // A full mask gets no suffix; a mask of 5 prints ".xz". The scalar mask is also four bits
    // wide, so the vector field's maximum serves both halves.
    if (mask != alu::kVectorMask.Max()) {
      Print(".");
      for (uint32_t i = 0; i < 4; ++i) {
        if (mask & (1u << i)) Print("%c", "xyzw"[i]);
      }
    }
    Print(" ");
    if (clamp) Print("clamp ");
  }

  // One source, gathered from its scattered fields. The byte packs the index with the relative and
  // absolute flags; constantRelative comes from the caller, because a constant's relative bit
  // depends on the other sources.
  struct Source {
    uint32_t byte;
    bool temporary;
    bool negate;
    uint32_t swizzle;
    bool constantRelative;
  };

  Source SourceAt(Bytes slot, uint32_t k, bool constantRelative) const {
    const alu::SourceFields& fields = alu::kSources[k];
    return {fields.operand.Get(slot), fields.select.Get(slot) != 0, fields.negate.Get(slot) != 0,
            fields.swizzle.Get(slot), constantRelative};
  }

  // Each two-bit select counts forward from the component's own position, not from x, so zero
  // means the identity and prints nothing. For 0x6c the selects are 0, 3, 2, 1, which gives
  // ".xxxx".
  void ListSwizzle(uint32_t swizzle) {
    static constexpr const char* kRotations[] = {"xyzw", "yzwx", "zwxy", "wxyz"};
    if (swizzle == 0) return;
    Print(".");
    for (uint32_t i = 0; i < 4; ++i) Print("%c", kRotations[i][(swizzle >> (2 * i)) & 3]);
  }

  void ListSource(Bytes slot, const Source& source) {
    bool absolute = source.byte & alu::kOperandAbsolute;
    uint32_t index = source.byte & alu::kOperandIndexMask;
    // The literal form is the three addressing bits equal to 1: the a0 bit set with both relative
    // bits clear. A constant with either relative bit set therefore never counts as a literal.
    bool literal = !source.temporary && alu::kConstantAddressing.Get(slot) == alu::kLiteralAddressing;
    if (source.negate) Print("-");
    if (absolute) Print("|");
    if (literal) {
      Print("k[%d", index);
      Print("]");
    } else {
      Print("%c[%d", source.temporary ? 'r' : 'c', index);
      // A temporary carries its relative flag in the operand byte, whereas a constant's flag sits
      // in word 1 together with the choice between a0 and the loop index.
      if (source.temporary) {
        if (source.byte & alu::kOperandRelative) Print("+a0");
        Print("]");
      } else if (source.constantRelative) {
        Print(alu::kRelativeA0.Get(slot) ? "+a0]" : "aLoop]");
      } else {
        Print("]");
      }
    }
    ListSwizzle(source.swizzle);
    if (absolute) Print("|");
  }

  void ListVector(Bytes slot, uint32_t opcode) {
    Print("\nVector:");
    uint32_t mask = alu::kVectorMask.Get(slot);
    // A half that writes no component is shown as nop, whatever its opcode says.
    if (mask == 0) {
      Print("nop\n");
      return;
    }
    Print("%s", Name(names::kVectorOpcodes, opcode));
    ListDestination(alu::kVectorDest.Get(slot), mask, alu::kExport.Get(slot), alu::kVectorClamp.Get(slot),
                    alu::kVectorDestRelative.Get(slot));
    Print(" = ");

    bool first = alu::kFirstConstantRelative.Get(slot);
    bool second = alu::kSecondConstantRelative.Get(slot);
    bool constant1 = !alu::kSources[0].select.Get(slot);
    bool constant2 = !alu::kSources[1].select.Get(slot);
    bool constant3 = !alu::kSources[2].select.Get(slot);
    // A constant takes the first relative bit when no constant comes before it.
    std::array<bool, 3> relative{first, constant1 ? second : first,
                                 (!constant1 && !constant2) || (constant1 && constant2 && constant3) ? first : second};
    uint32_t count = names::kVectorSourceCounts[opcode];
    for (uint32_t k = 0; k < count; ++k) {
      if (k != 0) Print(" ");
      ListSource(slot, SourceAt(slot, k, relative[k]));
    }
    Print("\n");
  }

  void ListScalar(Bytes slot) {
    Print("Scalar:");
    uint32_t mask = alu::kScalarMask.Get(slot);
    if (mask == 0) {
      Print("nop\n");
      return;
    }
    Print("%s ", Name(names::kScalarOpcodes, alu::kScalarOpcode.Get(slot)));
    ListDestination(alu::kScalarDest.Get(slot), mask, alu::kExport.Get(slot), alu::kScalarClamp.Get(slot),
                    alu::kScalarDestRelative.Get(slot));
    // The scalar half has no operand fields of its own and reads source 3, index 2 here.
    ListSource(slot, SourceAt(slot, 2, false));
  }

  void ListDestSelects(Bytes slot) {
    uint32_t selects = fetch::kDestSwizzle.Get(slot);
    // Selects 0 to 3 copy a component, 4 and 5 force zero and one, and 6 and 7 show as "_". A
    // field of 0xb08 holds 0, 1, 4, 5 and prints "xy01".
    for (uint32_t i = 0; i < 4; ++i) Print("%c", names::kComponents[(selects >> (3 * i)) & 7]);
  }

  void ListFetchSource(Bytes slot) {
    bool absolute = fetch::kSourceMode.Get(slot);
    if (absolute) Print("|");
    Print("%c[%d", 'r', fetch::kSource.Get(slot));
    Print("]");
    if (absolute) Print("|");
  }

  void ListFetch(Bytes slot, uint32_t number) {
    if (fetch::kPredicated.Get(slot)) Print(" %s", fetch::kPredicateCondition.Get(slot) ? "?p" : "?!p");
    uint32_t opcode = fetch::kOpcode.Get(slot);
    if (opcode == fetch::kVertexFetch) {
      ListVertexFetch(slot, number);
    } else if (fetch::IsTextureFetch(opcode)) {
      ListTextureFetch(slot, number, opcode);
    } else {
      // Reached by opcodes 5 to 15, 20 to 23 and 28 to 31.
      Print(" ?? some other fetch ");
    }
  }

  void ListVertexFetch(Bytes slot, uint32_t number) {
    Print("\n(%d)vfetch r[%d] ", number, fetch::kDest.Get(slot));
    if (fetch::kDestRelative.Get(slot)) Print("rel ");
    ListDestSelects(slot);
    Print(" ");
    ListFetchSource(slot);
    Print(".%c", names::kComponents[fetch::kSourceComponent.Get(slot)]);
    if (!fetch::kFetchValid.Get(slot)) Print(" fetch_valid %d", 0);
    Print(" const %d[%d]", fetch::kConstant.Get(slot), fetch::kConstantSelect.Get(slot));
    Print(" stride = 0x%x offset = 0x%x\n", fetch::kStride.Get(slot), fetch::kOffset.Get(slot));
    Print("%s %s %s %s data format: %s ", fetch::kSigned.Get(slot) ? "" : "unsigned ",
          fetch::kInteger.Get(slot) ? "int" : "rep fract", fetch::kGlConvention.Get(slot) ? " ogl" : " dx",
          fetch::kTruncate.Get(slot) ? " trucate" : " round", Name(names::kDataFormats, fetch::kDataFormat.Get(slot)));
    // Only the presence of an adjustment is shown, not its amount.
    if (fetch::kExponentAdjust.Get(slot) != 0) Print("exp_adjust_all on ");
  }

  // A filter field that holds all ones is left to the sampler and not shown.
  template <size_t N>
  void ListFilter(Bytes slot, const Field& field, const std::array<const char*, N>& table) {
    uint32_t value = field.Get(slot);
    // For a two-bit field the hidden value is 3, for a three-bit field 7.
    if (value != (1u << field.width) - 1) Print("%s ", Name(table, value));
  }

  void ListTextureFetch(Bytes slot, uint32_t number, uint32_t opcode) {
    Print("\n(%d)%s r[%d]%s ", number, Name(names::kFetchOpcodes, opcode), fetch::kDest.Get(slot),
          fetch::kDestRelative.Get(slot) ? "rel " : " ");
    ListDestSelects(slot);
    Print(" ");
    ListFetchSource(slot);
    for (const Field& coordinate : fetch::kCoordinateSwizzle) Print("%c", names::kComponents[coordinate.Get(slot)]);
    if (!fetch::kFetchValid.Get(slot)) {
      Print(" (fetch_valid %d) ", 0);
    } else {
      Print(" ");
    }
    Print(" const %d ", fetch::kConstant.Get(slot));
    if (fetch::kUnnormalized.Get(slot)) Print(" texture coordinate unnormalized ");
    ListFilter(slot, fetch::kMagFilter, names::kMagMinFilters);
    ListFilter(slot, fetch::kMinFilter, names::kMagMinFilters);
    ListFilter(slot, fetch::kMipFilter, names::kMipFilters);
    ListFilter(slot, fetch::kAnisoFilter, names::kAnisoFilters);
    ListFilter(slot, fetch::kArbitraryFilter, names::kArbitraryFilters);
    ListFilter(slot, fetch::kVolumeMagFilter, names::kVolumeFilters);
    ListFilter(slot, fetch::kVolumeMinFilter, names::kVolumeFilters);
    if (!fetch::kUseComputedLod.Get(slot)) Print(" LOD not used ");
    if (uint32_t lod = fetch::kRegisterLod.Get(slot); lod != 0) Print("%s ", Name(names::kRegisterLod, lod));
    if (fetch::kRegisterGradients.Get(slot)) Print(" use register gradients ");
    if (!fetch::kSampleCentre.Get(slot)) Print(" sample location centroid ");
    // These values print bare and unsigned, in this order and without labels; a seven-bit bias of
    // all ones appears as 127.
    for (const Field& field :
         {fetch::kLodBias, fetch::kTextureReserved, fetch::kOffsetX, fetch::kOffsetY, fetch::kOffsetZ}) {
      if (uint32_t value = field.Get(slot); value != 0) Print("%d ", value);
    }
  }

  Bytes image_;
  // Held by reference, so the sink must outlive the Lister; ListProgram uses its Lister within a
  // single expression.
  const ListingSink& sink_;
};

}  // namespace

void ListProgram(std::span<const std::byte> image, const ListingSink& sink) { Lister(image, sink).Run(); }

}  // namespace zrv::gl::microcode
