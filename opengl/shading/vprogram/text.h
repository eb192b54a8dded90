// The text that the vertex-program parser reads: spaced out so that blanks alone separate its tokens, and open to the
// substitution of aliases. Every character remembers where in the application's string it came from.
#pragma once

#include <cstdint>
#include <string_view>

#include "opengl/base/allocation.h"

namespace zrv::gl {

constexpr bool IsProgramBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// All three operations answer false when memory runs out.
class VpText {
 public:
  // Drops comments, unifies line ends and puts blanks around punctuation.
  [[nodiscard]] bool LoadNormalized(std::string_view source);
  // For a text that is normal already, and stands for the token at `origin`.
  [[nodiscard]] bool Load(std::string_view text, uint32_t origin);
  // The new characters come from where the first of the replaced ones did.
  [[nodiscard]] bool Replace(size_t start, size_t count, std::string_view text);

  size_t size() const { return cells_.size() - gapSize_; }
  char operator[](size_t position) const { return At(position).character; }
  uint32_t OriginOf(size_t position) const { return position < size() ? At(position).origin : endOrigin_; }

 private:
  struct Cell {
    char character;
    uint32_t origin;
  };

  const Cell& At(size_t position) const { return cells_[position < gapStart_ ? position : position + gapSize_]; }
  void MoveGap(size_t position);
  bool WidenGap(size_t size);

  // Unused cells stay where the last substitution was, so that each costs only the distance from the one before.
  OwnedArray<Cell> cells_;
  size_t gapStart_ = 0;
  size_t gapSize_ = 0;
  uint32_t endOrigin_ = 0;
};

// Takes the first token off the front of a normal text; empty when none is left.
std::string_view TakeWord(std::string_view& text);

}  // namespace zrv::gl
