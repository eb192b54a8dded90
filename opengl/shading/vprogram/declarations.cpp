// OPTION, and the statements that give names to registers and bindings.
#include "opengl/shading/vprogram/parser_state.h"

namespace zrv::gl {
namespace {

using enum VpError;
using vp::RegisterFile;

bool ExpectSemicolon(VpParserState& state) { return ProgExpect(state, ";", kMissingSemicolon); }

// Copies the token, because later reads replace state.token. The name is only checked here;
// callers add it once they know its register, so a declaration cannot refer to itself.
bool ReadNewName(VpParserState& state, VpToken& name) {
  if (!ProgReadToken(state)) return false;
  name = state.token;
  return !ProgFindIdentifier(state, name) || state.Fail(kNameInUse);
}

// The limit is exclusive, so sizes from 1 to kMaxProgramItems pass. ProgParseIndex reads the
// brackets too, which is why callers step back to before "[".
bool ParseArraySize(VpParserState& state, uint32_t& size) {
  return ProgParseIndex(state, kMaxProgramItems + 1, size) && (size != 0 || state.Fail(kIndexOutOfRange));
}

// Options come before everything else, so the position and the matrix take the first slots, where the translator
// looks for them.
bool AddPositionInvariance(VpParserState& state) {
  namespace word = parameter_word;
  constexpr vp::OptionWord kOption =
      vp::Kind::Encode(vp::WordKind::kOption) | vp::option::Number::Encode(vp::Option::kPositionInvariant);
  // The index, inverse and transpose fields stay zero, which selects the plain matrix.
  constexpr uint32_t kMatrix = word::MatrixKindField::Encode(word::MatrixKind::kModelviewProjection);

  if (!state.Append(state.program.options, kOption)) return false;
  if (!ProgAddAttribute(state, vp::AttributeClass::kPosition)) return false;
  // One parameter word holds one row, so the matrix fills four consecutive slots in the order x,
  // y, z, w.
  for (uint32_t row : {kX, kY, kZ, kW}) {
    if (!ProgAddParameter(state, word::Source::kMatrix, kMatrix | word::MatrixRowField::Encode(row))) return false;
  }
  return true;
}

// A list of names, each of which takes the next registers of its file.
bool ParseRegisterNames(VpParserState& state, RegisterFile file, uint32_t& registerCount) {
  do {
    VpToken name;
    // The registers start at the current count. With a count of 0, "a, b[3], c" gives a slot 0, b
    // slots 1 to 3 and c slot 4, and leaves the count at 5.
    VpRegister target{file, registerCount};
    if (!ReadNewName(state, name)) return false;
    // Only temporaries can be arrays; after an address name a "[" stays unread and fails the check
    // for ";".
    if (file == RegisterFile::kTemporary && ProgAccept(state, "[")) {
      state.Unread();
      target.isArray = true;
      if (!ParseArraySize(state, target.size)) return false;
    }
    registerCount += target.size;
    // Checked for every name, so the sum stays at most twice kMaxProgramItems and cannot wrap
    // before the test.
    if (registerCount > kMaxProgramItems) return state.Fail(kTooLarge);
    if (!ProgAddIdentifier(state, name, target)) return false;
  } while (ProgAccept(state, ","));
  return ProgExpect(state, ";", kMissingComma);
}

// The steps run strictly from left to right and stop at the first failure, so a name is added only
// after its binding has been parsed.
bool ParseBoundName(VpParserState& state, bool (*parseBinding)(VpParserState&, VpRegister&)) {
  VpToken name;
  VpRegister target;
  return ReadNewName(state, name) && ProgExpect(state, "=", kMalformedDeclaration) && parseBinding(state, target) &&
         ProgAddIdentifier(state, name, target) && ExpectSemicolon(state);
}

}  // namespace

// Options that mean nothing here are accepted.
bool ProgParseOption(VpParserState& state) {
  if (!ProgReadToken(state)) return false;
  if (std::string_view(state.token) == "ARB_position_invariant" && !AddPositionInvariance(state)) return false;
  return ExpectSemicolon(state);
}

bool ProgParseAddressDeclaration(VpParserState& state) {
  return ParseRegisterNames(state, RegisterFile::kAddress, state.shared.addressCount);
}

bool ProgParseTempDeclaration(VpParserState& state) {
  return ParseRegisterNames(state, RegisterFile::kTemporary, state.program.temporaryCount);
}

bool ProgParseParamDeclaration(VpParserState& state) {
  VpToken name;
  if (!ReadNewName(state, name)) return false;

  // Remembered because telling "[]" from "[4]" consumes the "[", which ParseArraySize needs to
  // read again.
  const VpPlace afterName = state.place;
  const bool isArray = ProgAccept(state, "[");
  const bool isOpen = isArray && ProgAccept(state, "]");
  uint32_t declaredSize = 1;
  if (isArray && !isOpen) {
    state.place = afterName;
    if (!ParseArraySize(state, declaredSize)) return false;
  }

  VpRegister target;
  if (!ProgExpect(state, "=", kMissingSemicolon) || !ProgParseParameterBinding(state, target)) return false;
  // A plain name counts as size 1, so a binding that yields four rows needs "[4]" or "[]"; with
  // "[]" the binding alone sets the size.
  if (!isOpen && target.size != declaredSize) return state.Fail(kMalformedDeclaration);
  // Set after the binding, which fills in the target. It follows the brackets and not the size, so
  // an array of one can still be subscripted.
  target.isArray = isArray;
  return ProgAddIdentifier(state, name, target) && ExpectSemicolon(state);
}

bool ProgParseAttribDeclaration(VpParserState& state) { return ParseBoundName(state, ProgParseAttributeBinding); }

bool ProgParseOutputDeclaration(VpParserState& state) { return ParseBoundName(state, ProgParseOutputBinding); }

}  // namespace zrv::gl
