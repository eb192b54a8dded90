#include "kernel/miniport/support/chip_registers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <string_view>

namespace zrv::mini {
namespace {

struct RegisterRow {
  std::string_view space;
  std::string_view name;  // kRegister for the one register of its space
  uint32_t offset;
  std::string_view layout;
};

// A field or a flag of a layout. A flag is named when all of its bits are set; a field always, with its value.
struct FieldRow {
  std::string_view layout;
  std::string_view name;
  uint32_t mask;
  bool flag;
};

constexpr RegisterRow kRegisterRows[] = {
#define ZRV_REGISTER(space, name, at, layout) {#space, #name, space::name.offset, #layout},
#define ZRV_FIELD(space, name, high, low)
#define ZRV_BIT(space, name, bit)
#define ZRV_FLAG(space, name, bits)
#define ZRV_VALUE(space, name, value)
#define ZRV_CLOCK(space, name, at)
#define ZRV_MEMORY(space, name, at)
#include "kernel/miniport/support/chip_registers.inc"
#undef ZRV_REGISTER
#undef ZRV_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
#undef ZRV_CLOCK
#undef ZRV_MEMORY
};

constexpr FieldRow kFieldRows[] = {
#define ZRV_REGISTER(space, name, at, layout)
#define ZRV_FIELD(space, name, high, low) {#space, #name, space::name::kMask, false},
#define ZRV_BIT(space, name, bit) {#space, #name, space::name::kMask, false},
#define ZRV_FLAG(space, name, bits) {#space, #name, space::name, true},
#define ZRV_VALUE(space, name, value)
#define ZRV_CLOCK(space, name, at)
#define ZRV_MEMORY(space, name, at)
#include "kernel/miniport/support/chip_registers.inc"
#undef ZRV_REGISTER
#undef ZRV_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
#undef ZRV_CLOCK
#undef ZRV_MEMORY
};

// A register of the clock block or of the memory controller, by the index that its window selects.
struct IndexedRow {
  std::string_view space;
  std::string_view name;
  uint32_t index;
};

constexpr IndexedRow kClockRows[] = {
#define ZRV_REGISTER(space, name, at, layout)
#define ZRV_FIELD(space, name, high, low)
#define ZRV_BIT(space, name, bit)
#define ZRV_FLAG(space, name, bits)
#define ZRV_VALUE(space, name, value)
#define ZRV_CLOCK(space, name, at) {#space, #name, space::name.index},
#define ZRV_MEMORY(space, name, at)
#include "kernel/miniport/support/chip_registers.inc"
#undef ZRV_REGISTER
#undef ZRV_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
#undef ZRV_CLOCK
#undef ZRV_MEMORY
};

constexpr IndexedRow kMemoryRows[] = {
#define ZRV_REGISTER(space, name, at, layout)
#define ZRV_FIELD(space, name, high, low)
#define ZRV_BIT(space, name, bit)
#define ZRV_FLAG(space, name, bits)
#define ZRV_VALUE(space, name, value)
#define ZRV_CLOCK(space, name, at)
#define ZRV_MEMORY(space, name, at) {#space, #name, space::name.index},
#include "kernel/miniport/support/chip_registers.inc"
#undef ZRV_REGISTER
#undef ZRV_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
#undef ZRV_CLOCK
#undef ZRV_MEMORY
};

// The TV encoder's registers by their number, and their fields, from the encoder's own list. Its spaces that are
// reached without their name are named without it here too.
struct EncoderRow {
  std::string_view space;
  std::string_view name;
  uint32_t number;
  std::string_view layout;
};

constexpr EncoderRow kEncoderRows[] = {
#define ZRV_INLINE_SPACE(space)
#define ZRV_ENCODER(space, name, number, layout) {#space, #name, number, #layout},
#define ZRV_FIELD(space, name, high, low)
#define ZRV_SIGNED_FIELD(space, name, high, low)
#define ZRV_BIT(space, name, bit)
#define ZRV_FLAG(space, name, bits)
#define ZRV_VALUE(space, name, value)
#include "kernel/miniport/support/tv_encoder_registers.inc"
#undef ZRV_INLINE_SPACE
#undef ZRV_ENCODER
#undef ZRV_FIELD
#undef ZRV_SIGNED_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
};

constexpr FieldRow kEncoderFieldRows[] = {
#define ZRV_INLINE_SPACE(space)
#define ZRV_ENCODER(space, name, number, layout)
#define ZRV_FIELD(space, name, high, low) {#space, #name, BitField<high, low>::kMask, false},
#define ZRV_SIGNED_FIELD(space, name, high, low) {#space, #name, BitField<high, low>::kMask, false},
#define ZRV_BIT(space, name, bit) {#space, #name, Bit<bit>::kMask, false},
#define ZRV_FLAG(space, name, bits) {#space, #name, bits, true},
#define ZRV_VALUE(space, name, value)
#include "kernel/miniport/support/tv_encoder_registers.inc"
#undef ZRV_INLINE_SPACE
#undef ZRV_ENCODER
#undef ZRV_FIELD
#undef ZRV_SIGNED_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
};

constexpr std::string_view kEncoderInlineSpaces[] = {
#define ZRV_INLINE_SPACE(space) #space,
#define ZRV_ENCODER(space, name, number, layout)
#define ZRV_FIELD(space, name, high, low)
#define ZRV_SIGNED_FIELD(space, name, high, low)
#define ZRV_BIT(space, name, bit)
#define ZRV_FLAG(space, name, bits)
#define ZRV_VALUE(space, name, value)
#include "kernel/miniport/support/tv_encoder_registers.inc"
#undef ZRV_INLINE_SPACE
#undef ZRV_ENCODER
#undef ZRV_FIELD
#undef ZRV_SIGNED_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
};

// Writes what fits and counts all, so that the caller learns the length it needs.
class Writer {
 public:
  explicit Writer(std::span<char> out) : out_(out) {}

  Writer& operator<<(std::string_view text) {
    for (char c : text) {
      if (length_ < out_.size()) out_[length_] = c;
      ++length_;
    }
    return *this;
  }
  Writer& Hex(uint32_t value) {
    char digits[8];
    const auto end = std::to_chars(digits, std::end(digits), value, 16).ptr;
    *this << "0x";
    for (const char* c = digits; c != end; ++c) *this << std::string_view(c, 1);
    return *this;
  }
  size_t length() const { return length_; }

 private:
  std::span<char> out_;
  size_t length_ = 0;
};

// The flags' names are written without their k, as the fields' are.
std::string_view Bare(std::string_view name) { return name.size() > 1 && name[0] == 'k' ? name.substr(1) : name; }

void WriteName(Writer& out, std::string_view space, std::string_view name) {
  out << space;
  if (name != "kRegister") out << "::" << name;
}

void WriteValue(Writer& out, std::string_view name, uint32_t value) {
  out << " " << name << "=";
  out.Hex(value);
}

// The flags that are set, each as a word (one that is partly set with its bits), then every field with its value, then
// whatever bits no name covers. Two flags may share bits, as a group and its members do.
void WriteFields(Writer& out, std::string_view layout, uint32_t value, std::span<const FieldRow> rows = kFieldRows) {
  uint32_t named = 0;
  for (const FieldRow& field : rows) {
    if (field.layout != layout) continue;
    named |= field.mask;
    const uint32_t bits = value & field.mask;
    if (!field.flag || bits == 0) continue;
    if (bits == field.mask) {
      out << " " << Bare(field.name);
    } else {
      WriteValue(out, Bare(field.name), bits);
    }
  }
  for (const FieldRow& field : rows) {
    if (field.layout == layout && !field.flag) {
      WriteValue(out, field.name, (value & field.mask) >> std::countr_zero(field.mask));
    }
  }
  if (named == 0) {
    out << " ";
    out.Hex(value);
  } else if (const uint32_t rest = value & ~named; rest != 0) {
    WriteValue(out, "unnamed", rest);
  }
}

// A write through a window, by the register at the index; one that no name covers, by the window and the index.
size_t DescribeIndexedWrite(std::span<const IndexedRow> rows, std::string_view window, uint32_t index, uint32_t value,
                            std::span<char> out) {
  Writer writer(out);
  const auto row = std::ranges::find(rows, index, &IndexedRow::index);
  if (row == rows.end()) {
    writer << window << "[";
    writer.Hex(index) << "]: ";
    writer.Hex(value);
    return writer.length();
  }
  WriteName(writer, row->space, row->name);
  writer << ":";
  WriteFields(writer, row->space, value);
  return writer.length();
}

}  // namespace

size_t chip_registers::DescribeTvEncoderWrite(uint32_t number, uint32_t value, std::span<char> out) {
  Writer writer(out);
  const auto* row = std::ranges::find(kEncoderRows, number, &EncoderRow::number);
  if (row == std::end(kEncoderRows)) {
    writer << "tv_encoder[";
    writer.Hex(number) << "]: ";
    writer.Hex(value);
    return writer.length();
  }
  writer << "tv_encoder::";
  if (std::ranges::find(kEncoderInlineSpaces, row->space) == std::end(kEncoderInlineSpaces)) {
    writer << row->space << "::";
  }
  writer << row->name << ":";
  WriteFields(writer, row->layout, value, kEncoderFieldRows);
  return writer.length();
}

size_t chip_registers::DescribeRegisterWrite(ChipRegister reg, uint32_t value, std::span<char> out) {
  Writer writer(out);
  const auto* row = std::ranges::find(kRegisterRows, reg.offset, &RegisterRow::offset);
  if (row == std::end(kRegisterRows)) {
    writer.Hex(reg.offset) << ": ";
    writer.Hex(value);
    return writer.length();
  }
  WriteName(writer, row->space, row->name);
  writer << ":";
  WriteFields(writer, row->layout, value);
  return writer.length();
}

size_t RegisterWriteDescriber::Describe(ChipRegister reg, uint32_t value, std::span<char> out) {
  if (reg == clock_window::kIndex) clockIndex_ = clock_window::Address::Get(value);
  if (reg == memory_window::kIndex) memoryIndex_ = memory_window::WidestAddress::Get(value);
  if (reg == tv_encoder_window::kIndex) encoderNumber_ = tv_encoder_index::Number::Get(value);
  if (reg == tv_encoder_window::kData) return DescribeTvEncoderWrite(encoderNumber_, value, out);
  if (reg == clock_window::kData) return DescribeIndexedWrite(kClockRows, "clock_window", clockIndex_, value, out);
  if (reg == memory_window::kData) return DescribeIndexedWrite(kMemoryRows, "memory_window", memoryIndex_, value, out);
  return DescribeRegisterWrite(reg, value, out);
}

}  // namespace zrv::mini
