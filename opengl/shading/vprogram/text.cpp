/*
 * Holds a program's text as cells in a gap buffer, each cell pairing a character with its origin
 * in the source. Loading normalizes the source so that blanks alone part the tokens, and later
 * substitutions open the gap where they happen. A replacement first makes sure the gap is wide
 * enough, then moves it to the spot, writes into it and lets the replaced cells fall into it.
 * Positions seen from outside skip the gap.
 */
#include "opengl/shading/vprogram/text.h"

#include <algorithm>

namespace zrv::gl {
namespace {

// A point or a minus before a digit is part of a number.
bool StandsAlone(std::string_view rest) {
  if (std::string_view(";=[]{}").find(rest[0]) != rest.npos) return true;
  if (rest.size() == 1) return false;
  const bool digitFollows = rest[1] >= '0' && rest[1] <= '9';
  return rest[0] == ',' || ((rest[0] == '.' || rest[0] == '-') && !digitFollows);
}

// Calls `emit(character, origin)` for each character of the normal form.
template <typename Emit>
void ProgNormalizeProgramText(std::string_view source, Emit emit) {
  bool inComment = false;
  for (uint32_t at = 0; at < source.size(); ++at) {
    const std::string_view rest = source.substr(at);
    const char c = rest[0];
    if (c == '\r' || c == '\n') {
      emit('\n', at);
      inComment = false;
      if (rest.starts_with("\r\n")) ++at;
    } else if (inComment || c == '#') {
      inComment = true;
    } else if (c == '+') {
      emit(' ', at);
      emit(c, at);
      // A sign is joined to what follows, so "+ 5" is emitted as " +5" and reads as one number.
      if (rest.starts_with("+ ")) ++at;
    } else if (StandsAlone(rest)) {
      for (char spaced : {' ', c, ' '}) emit(spaced, at);
    } else {
      emit(c, at);
    }
  }
}

}  // namespace

bool VpText::LoadNormalized(std::string_view source) {
  size_t length = 0;
  // The first pass only counts and the second writes, so both must emit exactly the same
  // characters.
  ProgNormalizeProgramText(source, [&](char, uint32_t) { ++length; });
  if (!cells_.Allocate(length)) return false;

  Cell* next = cells_.data();
  ProgNormalizeProgramText(source, [&](char c, uint32_t origin) { *next++ = {c, origin}; });
  endOrigin_ = source.size();
  return true;
}

bool VpText::Load(std::string_view text, uint32_t origin) {
  // This has to be set first: the text is still empty, so Replace takes the origin of all new
  // characters from here.
  endOrigin_ = origin;
  return Replace(0, 0, text);
}

bool VpText::Replace(size_t start, size_t count, std::string_view text) {
  const uint32_t origin = OriginOf(start);
  if (!WidenGap(text.size())) return false;
  MoveGap(start);
  for (char c : text) cells_[gapStart_++] = {c, origin};
  // The replaced cells now lie right behind the gap and join it. With a gap of 10, putting 5
  // characters in place of 2 leaves 7.
  gapSize_ = gapSize_ + count - text.size();
  return true;
}

void VpText::MoveGap(size_t position) {
  Cell* const gap = cells_.data() + gapStart_;
  Cell* const target = cells_.data() + position;
  // Source and target can overlap, so the cells are copied from the back when they move up and
  // from the front when they move down.
  if (gapSize_ != 0 && target < gap) std::copy_backward(target, gap, gap + gapSize_);
  if (gapSize_ != 0 && target > gap) std::copy(gap + gapSize_, target + gapSize_, gap);
  gapStart_ = position;
}

bool VpText::WidenGap(size_t wanted) {
  if (gapSize_ >= wanted) return true;
  const size_t added = wanted + size() / 2;
  // With the gap at the very end, the cells that Resize adds simply extend it.
  MoveGap(size());
  if (!cells_.Resize(cells_.size() + added)) return false;
  gapSize_ += added;
  return true;
}

std::string_view TakeWord(std::string_view& text) {
  const auto start = std::ranges::find_if_not(text, IsProgramBlank);
  const auto end = std::find_if(start, text.end(), IsProgramBlank);
  const std::string_view word(start, end);
  text = {end, text.end()};
  return word;
}

}  // namespace zrv::gl
