/*
 * Turns one register write into a line of text by looking its target up in a generation's rows.
 * DescribeRegisterWrite takes the first register row that holds the index, then reads the field
 * rows right behind it until the next register's row. The order of the rows therefore carries
 * meaning.
 */
#include "opengl/layers/common/register_list.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace zrv::gl {
namespace {

template <size_t kDigits>
std::string_view Hex(uint32_t value, std::array<char, kDigits + 2>& text) {
  // The zeros written first serve as padding, since to_chars adds none: 0x123 with four digits
  // becomes "0x0123". The value must fit in kDigits digits, or it would run over the prefix. The
  // view points into the caller's array.
  text.fill('0');
  text[1] = 'x';
  std::array<char, 8> digits;
  const auto end = std::to_chars(digits.begin(), digits.end(), value, 16).ptr;
  const auto count = static_cast<size_t>(end - digits.begin());
  std::transform(digits.begin(), end, text.end() - count, [](char c) { return c >= 'a' ? c - 'a' + 'A' : c; });
  return {text.data(), text.size()};
}

// Ten characters hold the largest value, 4294967295.
std::string_view Decimal(uint32_t value, std::array<char, 10>& text) {
  const auto end = std::to_chars(text.begin(), text.end(), value).ptr;
  return {text.data(), static_cast<size_t>(end - text.begin())};
}

// The register's name: its group's before it, and its place in its block after it.
void AppendName(RegisterText& text, const RegisterListRow& row, Register target) {
  if (!row.group.empty()) text.Append(row.group, ".");
  text.Append(row.name);
  if (row.count > 1) {
    std::array<char, 10> place;
    text.Append("[", Decimal(target.index - row.index, place), "]");
  }
}

}  // namespace

RegisterText DescribeRegisterWrite(std::span<const RegisterListRow> rows, RegisterWrite write) {
  RegisterText text;
  const auto named = std::ranges::find_if(rows, [&](const RegisterListRow& row) { return row.Holds(write.target); });
  std::array<char, 10> value;
  if (named == rows.end()) {
    std::array<char, 6> index;
    text.Append(Hex<4>(write.target.index, index), "=", Hex<8>(write.value, value));
    return text;
  }
  AppendName(text, *named, write.target);
  // Registers of a block have one word each, so they pass this test and show their fields.
  if (const uint32_t word = write.target.index - named->index; named->words > 1 && word != 0) {
    std::array<char, 10> place;
    text.Append("[", Decimal(word, place), "]=", Hex<8>(write.value, value));
    return text;
  }
  const auto fields = std::span(named + 1, rows.end());
  const auto end = std::ranges::find_if(fields, [](const RegisterListRow& row) { return !row.field; });
  if (end == fields.begin()) {
    text.Append("=", Hex<8>(write.value, value));
    return text;
  }
  text.Append(":");
  for (const RegisterListRow& field : std::span(fields.begin(), end)) {
    // For bits 7 to 4 the mask is ~0u >> 28, or 15, so 0xA5 gives 10. A field of all 32 bits
    // shifts by 0.
    const uint32_t bits = (write.value >> field.low) & (~0u >> (31 - (field.high - field.low)));
    text.Append(" ", field.name, "=", Decimal(bits, value));
  }
  return text;
}

}  // namespace zrv::gl
