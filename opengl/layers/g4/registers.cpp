#include "opengl/layers/g4/registers.h"

#include <bit>
#include <charconv>
#include <type_traits>

#include "opengl/lwp/state_words.h"

namespace zrv::gl::g4 {
namespace {

// How a word's value reads: a code of one of the tables, a float, or a number.
struct ValueKind {
  uint32_t first;
  uint32_t count;
  std::span<const StateCode> codes;  // Empty for a float.
};

constexpr std::span<const StateCode> kFloat{};

constexpr std::array<ValueKind, 33> kValueKinds{{
    {lwp_word::kBlendSourceColor, 4, kBlendFactors},
    {lwp_word::kBlendEquationColor, 1, kBlendEquations},
    {lwp_word::kBlendEquationAlpha, 1, kBlendEquations},
    {lwp_word::kBlendColor, 4, kFloat},
    {lwp_word::kAlphaReference, 1, kFloat},
    {lwp_word::kAlphaFunction, 1, kCompareFunctions},
    {lwp_word::kRasterOperation, 1, kRasterOperations},
    {lwp_word::kDepthFunction, 1, kCompareFunctions},
    {lwp_word::kFrontOffsetUnits, 2, kFloat},
    {lwp_word::kBackOffsetUnits, 2, kFloat},
    {lwp_word::kClearDepth, 1, kFloat},
    {lwp_word::kStencilFailOp, 3, kStencilOps},
    {lwp_word::kStencilFunction, 1, kCompareFunctions},
    {lwp_word::kClearStencil, 1, kFloat},
    {lwp_word::kPointSize, 1, kFloat},
    {lwp_word::kViewport, 6, kFloat},
    {lwp_word::kWord124, 4, kFloat},
    {lwp_word::kFogColor, 3, kFloat},
    {lwp_word::kFogMode, 1, kFogModes},
    {lwp_word::kFrontPolygonMode, 2, kPolygonModes},
    {lwp_word::kShadeModel, 1, kShadeModels},
    {lwp_word::kLineWidth, 1, kFloat},
    {lwp_word::kWord1011, 1, kFloat},
    {lwp_word::kColorWord1015, 1, kFloat},
    {lwp_word::kAuxClearColor, 4, kFloat},
    {lwp_word::kSecondColorWord, 1, kFloat},
    {lwp_word::kWord31, 1, kFloat},
    // A clip plane's word 0 says whether it is on.
    {lwp_word::ClipPlane(0) + 1, 4, kFloat},
    {lwp_word::ClipPlane(1) + 1, 4, kFloat},
    {lwp_word::ClipPlane(2) + 1, 4, kFloat},
    {lwp_word::ClipPlane(3) + 1, 4, kFloat},
    {lwp_word::ClipPlane(4) + 1, 4, kFloat},
    {lwp_word::ClipPlane(5) + 1, 4, kFloat},
}};

// Text added at the end of a description, cut short at its capacity.
class Writer {
 public:
  explicit Writer(WordDescription& out) : out_(out) {}

  Writer& operator<<(std::string_view text) {
    const size_t room = out_.text.size() - out_.length;
    const size_t taken = std::min(room, text.size());
    std::copy_n(text.begin(), taken, out_.text.begin() + static_cast<ptrdiff_t>(out_.length));
    out_.length += taken;
    return *this;
  }

  template <typename Number>
  Writer& Put(Number value, int base = 10) {
    std::array<char, 32> digits{};
    const auto end = [&] {
      if constexpr (std::is_floating_point_v<Number>) {
        return std::to_chars(digits.begin(), digits.end(), value).ptr;
      } else {
        return std::to_chars(digits.begin(), digits.end(), value, base).ptr;
      }
    }();
    return *this << std::string_view(digits.data(), static_cast<size_t>(end - digits.data()));
  }

  // A name of the list as a reader spells it: kBlendSourceColor as blend_source_color.
  Writer& Name(std::string_view constant) {
    if (constant.starts_with('k')) constant.remove_prefix(1);
    for (size_t i = 0; i < constant.size(); ++i) {
      const char c = constant[i];
      const bool upper = c >= 'A' && c <= 'Z';
      if (upper && i > 0) *this << "_";
      const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
      *this << std::string_view(&lower, 1);
    }
    return *this;
  }

 private:
  WordDescription& out_;
};

const LwpWordName* RowOf(std::span<const LwpWordName> names, uint32_t word) {
  for (const LwpWordName& row : names) {
    if (word >= row.first && word < row.first + row.count) return &row;
  }
  return nullptr;
}

// A word of a list by its row's name, with its place among the row's words where the row names several.
void PutWordName(Writer& out, std::span<const LwpWordName> names, uint32_t word) {
  const LwpWordName* row = RowOf(names, word);
  if (row == nullptr) {
    out << "word";
    out.Put(word);
    return;
  }
  out.Name(row->name);
  if (row->count > 1) {
    out << "[";
    out.Put(word - row->first) << "]";
  }
}

// A word of the texture units or the vertex streams: the record's number and the word within it.
void PutRecordWordName(Writer& out, const LwpWordName& records, uint32_t recordWords,
                       std::span<const LwpWordName> fields, uint32_t word) {
  const uint32_t index = word - records.first;
  out.Name(records.name) << "[";
  out.Put(index / recordWords) << "].";
  PutWordName(out, fields, index % recordWords);
}

void PutValue(Writer& out, uint32_t word, uint32_t value) {
  const auto* kind = std::ranges::find_if(
      kValueKinds, [&](const ValueKind& k) { return word >= k.first && word < k.first + k.count; });
  if (kind != kValueKinds.end() && kind->codes.empty()) {
    out.Put(std::bit_cast<float>(value));
    return;
  }
  if (kind != kValueKinds.end()) {
    const auto code = std::ranges::find(kind->codes, value, &StateCode::code);
    if (code != kind->codes.end()) {
      out << code->name;
      return;
    }
  }
  // Addresses and masks read best in hexadecimal, counts and flags in decimal.
  constexpr uint32_t kSmallestHexValue = 1u << 16;
  if (value < kSmallestHexValue) {
    out.Put(value);
  } else {
    out << "0x";
    out.Put(value, 16);
  }
}

}  // namespace

WordDescription Describe(StateWordWrite write) {
  WordDescription description;
  Writer out(description);
  const LwpWordName* row = RowOf(kLwpStateWordNames, write.word);
  if (row != nullptr && row->first == lwp_word::kTextureUnits) {
    PutRecordWordName(out, *row, lwp_word::kTextureUnitWords, kLwpUnitWordNames, write.word);
  } else if (row != nullptr && row->first == lwp_word::kStreams) {
    PutRecordWordName(out, *row, lwp_word::kStreamWords, kLwpStreamWordNames, write.word);
  } else {
    PutWordName(out, kLwpStateWordNames, write.word);
  }
  out << ": ";
  PutValue(out, write.word, write.value);
  return description;
}

}  // namespace zrv::gl::g4
