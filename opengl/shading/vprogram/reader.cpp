// Characters, tokens, numbers and subscripts.
#include <algorithm>
#include <charconv>
#include <limits>

#include "opengl/shading/vprogram/parser_state.h"

namespace zrv::gl {
namespace {

using enum VpError;

// The line count moves with the position, one newline at a time, so the two must be saved and
// restored together as one VpPlace.
void SkipBlanks(VpParserState& state) {
  VpPlace& place = state.place;
  for (; place.position < state.text.size() && IsProgramBlank(state.text[place.position]); ++place.position) {
    if (state.text[place.position] == '\n') ++place.line;
  }
}

// The place stays at the start of the replaced token, so the caller's next round reads the
// expansion itself and can find a further alias in it. `end` must be the raw end of that token,
// since everything from the place up to it is cut out.
bool ReplaceAlias(VpParserState& state, const VpMacro& alias, size_t end) {
  OwnedArray<char> expansion;
  if (!ProgExpandMacroBody(state, alias, {}, expansion)) return false;
  const size_t start = state.place.position;
  return state.text.Replace(start, end - start, ViewOf(expansion)) || state.Fail(kOutOfMemory);
}

// A number with a fraction is cut toward zero, so "2.9" gives 2. `value` keeps its old content
// when the token is no number.
bool ReadInteger(VpParserState& state, int32_t& value) {
  if (!ProgReadToken(state)) return false;
  const std::optional<int32_t> number = ProgIntegerOf(state.token);
  if (number) value = *number;
  return number || state.Fail(kInvalidName);
}

// The second point of a range is no token of its own when a digit follows it.
bool ReadRangePoint(VpParserState& state) {
  // In "0..3" the first point is spaced out but the second clings to the digit, which leaves "0 .
  // .3". Taking one character instead of a token consumes just the point, and the 3 remains for
  // ReadInteger. The blanks must go first, or ProgReadChar would deliver a blank.
  SkipBlanks(state);
  char c = 0;
  return ProgReadChar(state, c) && (c == '.' || state.Fail(kMalformedArray));
}

}  // namespace

// A whole run of blanks comes back as a single ' ', with newlines in it counted.
bool ProgReadChar(VpParserState& state, char& character) {
  if (state.place.position == state.text.size()) return state.Fail(kUnexpectedEnd);
  character = state.text[state.place.position];
  if (IsProgramBlank(character)) {
    character = ' ';
    SkipBlanks(state);
  } else {
    ++state.place.position;
  }
  return true;
}

// An empty result means either that no token starts here or that the token does not fit.
// ProgReadToken tells the two apart by whether `position` has moved.
VpToken ProgPeekRawToken(const VpParserState& state, size_t& position) {
  VpToken token;
  for (; position < state.text.size() && !IsProgramBlank(state.text[position]); ++position) {
    const char c = state.text[position];
    if (!token.Append(std::string_view(&c, 1))) return {};
  }
  return token;
}

// Aliases are substituted in the text itself, and the loop then reads again from the same place.
// An alias that expands to nothing therefore yields the token after it. The bound on the rounds
// stops aliases that lead back to themselves, which would otherwise never end.
bool ProgReadToken(VpParserState& state) {
  if (state.HasFinalError()) return false;
  state.tokenStart = state.place;
  for (uint32_t aliases = 0; aliases <= kMaxNesting; ++aliases) {
    SkipBlanks(state);
    size_t end = state.place.position;
    state.token = ProgPeekRawToken(state, end);
    if (state.token.empty()) return state.Fail(end == state.place.position ? kUnexpectedEnd : kTokenTooLong);

    const VpMacro* macro = ProgFindMacro(state, state.token);
    // The name of a macro with parameters is returned as it stands, because its arguments are
    // still unread; ProgParseStatement invokes it.
    if (!macro || macro->parameterCount != 0) {
      state.place.position = end;
      return true;
    }
    if (!ReplaceAlias(state, *macro, end)) return false;
  }
  return state.Fail(kRunawayExpansion);
}

bool ProgExpect(VpParserState& state, std::string_view token, VpError otherwise) {
  return ProgReadToken(state) && (token == state.token || state.Fail(otherwise));
}

// A mismatch restores the place only. `state.token` keeps the token that was read, and aliases
// replaced on the way stay replaced, which does no harm because they lie at or after `start`.
bool ProgAccept(VpParserState& state, std::string_view token) {
  const VpPlace start = state.place;
  if (ProgReadToken(state) && token == state.token) return true;
  state.place = start;
  return false;
}

// When the point is there but the word is not, the point is given back as well.
bool ProgAcceptSuffix(VpParserState& state, std::string_view word) {
  const VpPlace start = state.place;
  if (ProgAccept(state, ".") && ProgAccept(state, word)) return true;
  state.place = start;
  return false;
}

std::optional<double> ProgNumberOf(std::string_view token) {
  const bool negative = token.starts_with('-');
  // The sign is taken off by hand because std::from_chars accepts no leading plus. A '-' found
  // later can then only belong to the exponent.
  if (negative || token.starts_with('+')) token.remove_prefix(1);
  // Names that begin with "inf" or "nan" are no numbers.
  if (token.find_first_of(".0123456789") != 0) return std::nullopt;

  double value = 0;
  const auto [end, status] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (status == std::errc::invalid_argument) return std::nullopt;
  if (status == std::errc::result_out_of_range) {
    // A token has too few digits to leave the range without the help of its exponent.
    const bool tiny = std::find(token.data(), end, '-') != end;
    // So "1e-999" becomes 0, and "-1e999" becomes the lowest finite double once the sign is put
    // back.
    value = tiny ? 0.0 : std::numeric_limits<double>::max();
  }
  return negative ? -value : value;
}

std::optional<int32_t> ProgIntegerOf(std::string_view token) {
  const std::optional<double> number = ProgNumberOf(token);
  if (!number) return std::nullopt;
  // Clamping comes before the cast because converting a double outside the range of int32_t is
  // undefined.
  return static_cast<int32_t>(std::clamp<double>(*number, INT32_MIN, INT32_MAX));
}

bool ProgParseSubscript(VpParserState& state, int32_t& value) {
  return ProgExpect(state, "[", kMalformedArray) && ReadInteger(state, value) &&
         ProgExpect(state, "]", kMalformedArray);
}

bool ProgParseIndex(VpParserState& state, uint32_t limit, uint32_t& index) {
  int32_t value = 0;
  if (!ProgExpect(state, "[", kMalformedArray) || !ReadInteger(state, value)) return false;
  // A negative subscript turns into a huge unsigned one, -1 into 4294967295, so the single
  // comparison with `limit` rejects it too.
  index = static_cast<uint32_t>(value);
  return index < limit ? ProgExpect(state, "]", kMalformedArray) : state.Fail(kIndexOutOfRange);
}

bool ProgParseOptionalIndex(VpParserState& state, uint32_t limit, uint32_t& index) {
  // Without a bracket `index` keeps what the caller put there. With one, the bracket is handed
  // back, since ProgParseIndex expects to read it itself.
  if (!ProgAccept(state, "[")) return true;
  state.Unread();
  return ProgParseIndex(state, limit, index) || state.Fail(kUnexpectedEnd);
}

// Both ends are inclusive and may be equal, so "[4..4]" names one element.
bool ProgParseArrayRange(VpParserState& state, int32_t& first, int32_t& last) {
  return ProgExpect(state, "[", kMalformedArray) && ReadInteger(state, first) && ReadRangePoint(state) &&
         ReadRangePoint(state) && ReadInteger(state, last) && (first <= last || state.Fail(kMalformedArray)) &&
         ProgExpect(state, "]", kMalformedArray);
}

}  // namespace zrv::gl
