// Names and their blocks, and the language's extensions that work on text: MACRO and ALIAS.
#include <algorithm>

#include "opengl/shading/vprogram/parser_state.h"

namespace zrv::gl {
namespace {

using enum VpError;

// Substitute replaces whole words only, so every token here stands between blanks: written as
// "dst.x", the parameter dst would not be found. The count must equal the number of names listed.
constexpr VpMacro kBuiltinMacros[] = {
    {"MVMULT", "dst mat vec", 3,
     "DP4 dst . x , mat [ 0 ] , vec ;\n"
     "DP4 dst . y , mat [ 1 ] , vec ;\n"
     "DP4 dst . z , mat [ 2 ] , vec ;\n"
     "DP4 dst . w , mat [ 3 ] , vec ;"},
    {"TMVMULT", "dst mat vec tmp", 4,
     "MUL tmp , mat [ 0 ] , vec . x ;\n"
     "MAD tmp , mat [ 1 ] , vec . y , tmp ;\n"
     "MAD tmp , mat [ 2 ] , vec . z , tmp ;\n"
     "MAD dst , mat [ 3 ] , vec . w , tmp ;\n"},
};

// Text whose length is not known in advance.
class TextBuilder {
 public:
  explicit TextBuilder(VpParserState& state) : state_(state) {}

  bool Add(std::string_view piece) {
    // Growing to twice the need keeps repeated appends cheap: 5 characters make room for 10, and a
    // total of 12 then makes room for 24. A resize may move the text, so a view taken earlier must
    // not be used after another Add.
    const size_t needed = size_ + piece.size();
    if (needed > text_.size() && !text_.Resize(2 * needed)) return state_.Fail(kOutOfMemory);
    std::ranges::copy(piece, text_.data() + std::exchange(size_, needed));
    return true;
  }
  bool AddWord(std::string_view word) { return Add(word) && Add(" "); }

  size_t size() const { return size_; }
  std::string_view View() const { return {text_.data(), size_}; }
  // The array handed over can be longer than the text, since it keeps the spare room. Views of it
  // have to be made before this call, while size_ still says where the text ends.
  OwnedArray<char> Take() { return std::move(text_); }

 private:
  VpParserState& state_;
  OwnedArray<char> text_;
  size_t size_ = 0;
};

void ForgetNamesFrom(VpProgramState& shared, const VpScope& scope) {
  shared.identifiers.Truncate(scope.firstIdentifier);
  shared.macros.Truncate(scope.firstMacro);
}

VpScope ScopeStartingHere(const VpProgramState& shared) { return {shared.identifiers.size(), shared.macros.size()}; }

// Calls `emit(word, separator)` for each word of the body, with arguments in place of parameters.
template <typename Emit>
void Substitute(const VpMacro& macro, std::span<const std::string_view> arguments, Emit emit) {
  // Has room for kMaxMacroParameters names, a limit that ReadParameterNames enforces on
  // definitions. If a name is listed twice, the search below finds the first, so the earlier
  // argument is used.
  std::array<std::string_view, kMaxMacroParameters> storage;
  const std::span names = std::span(storage).first(arguments.size());
  std::string_view nameList = macro.parameterNames;
  for (std::string_view& name : names) name = TakeWord(nameList);

  for (std::string_view rest = macro.body;;) {
    // TakeWord moves `rest` past the word, so the old start is kept to examine the blanks between
    // it and the word for a line end.
    const char* const blanks = rest.data();
    const std::string_view word = TakeWord(rest);
    if (word.empty()) return;
    const bool onNewLine = std::find(blanks, word.data(), '\n') != word.data();
    const size_t parameter = std::ranges::find(names, word) - names.begin();
    emit(parameter < names.size() ? arguments[parameter] : word, onNewLine ? '\n' : ' ');
  }
}

// Takes the text up to the terminator, and the terminator. Line ends are all that is kept of the layout.
bool ReadBody(VpParserState& state, char terminator, bool keepLines, TextBuilder& text) {
  for (char c = 0;;) {
    const uint32_t line = state.place.line;
    if (!ProgReadChar(state, c)) return false;
    if (c == terminator) return true;
    // A run of blanks arrives as one space. If the line number moved during that read, the run
    // held a line end, which is stored in place of the space.
    if (keepLines && state.place.line != line) c = '\n';
    if (!text.Add({&c, 1})) return false;
  }
}

// The text holds the name, the names of the parameters and, from `bodyStart` on, the body.
bool ProgAddMacro(VpParserState& state, TextBuilder& text, size_t bodyStart, VpMacro macro) {
  // For "add d a " followed by the body, bodyStart is 8: TakeWord removes "add" as the name and
  // leaves the two parameters. The views point into the buffer that moves into the definition's
  // storage, so they depend on the move keeping its address.
  macro.parameterNames = text.View().substr(0, bodyStart);
  macro.name = TakeWord(macro.parameterNames);
  macro.body = text.View().substr(bodyStart);
  return state.Append(state.shared.macros, VpMacroDefinition{macro, text.Take()});
}

bool ReadParameterNames(VpParserState& state, TextBuilder& text, uint32_t& count) {
  do {
    if (!ProgReadToken(state) || !text.AddWord(state.token)) return false;
    // The check keeps the fixed arrays in Substitute and ExpandUse large enough. At least one name
    // is required, as the loop reads before it looks for a comma.
    if (++count > kMaxMacroParameters) return state.Fail(kTooLarge);
  } while (ProgAccept(state, ","));
  return ProgExpect(state, "}", kMissingComma);
}

bool CheckArgumentCount(VpParserState& state, const VpMacro& macro) {
  // Looks ahead to the semicolon, counting commas, and then returns to the start for ReadArgument.
  // "R0, c, v;" has two commas and so three arguments. The count starts at 1, which suits macros
  // that have at least one parameter.
  const VpPlace start = state.place;
  size_t count = 1;
  while (!ProgAccept(state, ";")) {
    if (!ProgReadToken(state)) return false;
    if (std::string_view(state.token) == ",") ++count;
  }
  state.place = start;
  return count == macro.parameterCount || state.Fail(kArgumentCount);
}

// Up to and including the comma or semicolon behind it.
bool ReadArgument(VpParserState& state, TextBuilder& text) {
  const size_t start = text.size();
  while (ProgReadToken(state)) {
    const std::string_view token = state.token;
    if (token == "," || token == ";") return true;
    if (!text.AddWord(token)) return false;
    // The length includes the blank that AddWord puts behind each token. The test follows each
    // addition, so an argument can pass the limit by no more than its last token.
    if (text.size() - start > kMaxArgumentLength) return state.Fail(kTooLarge);
  }
  return false;
}

bool ExpandUse(VpParserState& state, const VpMacro& macro, OwnedArray<char>& expansion) {
  if (!CheckArgumentCount(state, macro)) return false;

  TextBuilder text(state);
  // Offsets are kept while the text grows, because growth can move it; views are made only after
  // the last argument. For "R0, c, v;" the text is "R0 c v " and the offsets are 0, 3, 5 and 7.
  std::array<size_t, kMaxMacroParameters + 1> starts{};
  for (uint32_t i = 0; i < macro.parameterCount; ++i) {
    if (!ReadArgument(state, text)) return false;
    starts[i + 1] = text.size();
  }

  std::array<std::string_view, kMaxMacroParameters> arguments;
  for (uint32_t i = 0; i < macro.parameterCount; ++i) {
    arguments[i] = text.View().substr(starts[i], starts[i + 1] - starts[i]);
  }
  return ProgExpandMacroBody(state, macro, std::span(arguments).first(macro.parameterCount), expansion);
}

}  // namespace

const VpRegister* ProgFindIdentifier(const VpParserState& state, std::string_view name) {
  // Names from enclosing blocks lie before firstIdentifier and are skipped. Of equal names in one
  // scope, the earliest is found.
  for (const VpIdentifier& identifier : state.shared.identifiers.Span().subspan(state.scope.firstIdentifier)) {
    if (ViewOf(identifier.name) == name) return &identifier.target;
  }
  return nullptr;
}

bool ProgAddIdentifier(VpParserState& state, std::string_view name, const VpRegister& target) {
  VpIdentifier identifier{{}, target};
  // Keeps its own copy of the name, so the caller may pass a view of state.token, which the next
  // read overwrites. It does not look for an existing entry of that name.
  if (!identifier.name.Allocate(name.size())) return state.Fail(kOutOfMemory);
  std::ranges::copy(name, identifier.name.data());
  return state.Append(state.shared.identifiers, std::move(identifier));
}

const VpMacro* ProgFindMacro(const VpParserState& state, std::string_view name) {
  // Built-in macros are searched first and in every scope, so a definition of the same name cannot
  // replace one.
  for (const VpMacro& macro : kBuiltinMacros) {
    if (macro.name == name) return &macro;
  }
  for (const VpMacroDefinition& definition : state.shared.macros.Span().subspan(state.scope.firstMacro)) {
    if (definition.macro.name == name) return &definition.macro;
  }
  return nullptr;
}

bool ProgExpandMacroBody(VpParserState& state, const VpMacro& macro, std::span<const std::string_view> arguments,
                         OwnedArray<char>& expansion) {
  size_t length = 0;
  Substitute(macro, arguments, [&](std::string_view word, char) { length += word.size() + 1; });
  // The budget is shared by the whole parse and charged before anything is allocated. Depth alone
  // would not bound the output: if each macro uses the one before it twice, the text doubles at
  // each level.
  if (length > state.shared.expansionBudget) return state.Fail(kRunawayExpansion);
  state.shared.expansionBudget -= length;

  if (!expansion.Allocate(length)) return state.Fail(kOutOfMemory);
  char* next = expansion.data();
  // Repeats the counting pass with the same inputs, so it writes exactly `length` characters: each
  // word and one separator.
  Substitute(macro, arguments, [&](std::string_view word, char separator) {
    next = std::ranges::copy(word, next).out;
    *next++ = separator;
  });
  return true;
}

bool ProgParseBlock(VpParserState& state) {
  if (ProgAccept(state, "START")) {
    // The outer scope is saved before the new one replaces it, and a full list ends the parse with
    // kTooLarge. The new scope starts at the ends of both lists, which hides all earlier names.
    if (!state.Append(state.outerScopes, state.scope)) return false;
    state.scope = ScopeStartingHere(state.shared);
  } else {
    if (!ProgExpect(state, "END", kUnknownBlockParameter)) return false;
    // The list belongs to this text alone, so an END inside a macro body cannot close a block
    // opened outside it.
    if (state.outerScopes.empty()) return state.Fail(kUnknownBlockParameter);
    // Must come before the outer scope is restored, since the current scope tells where the names
    // to drop begin.
    ForgetNamesFrom(state.shared, state.scope);
    state.scope = state.outerScopes.back();
    state.outerScopes.Truncate(state.outerScopes.size() - 1);
  }
  return ProgExpect(state, ";", kMissingSemicolon);
}

// MACRO { name first, second } = { body };
bool ProgParseMacroDefinition(VpParserState& state) {
  TextBuilder text(state);
  VpMacro macro;
  if (!ProgExpect(state, "{", kMalformedDeclaration) || !ProgReadToken(state) || !text.AddWord(state.token))
    return false;
  if (!ReadParameterNames(state, text, macro.parameterCount)) return false;
  if (!ProgExpect(state, "=", kMalformedDeclaration) || !ProgExpect(state, "{", kMalformedDeclaration)) return false;

  const size_t bodyStart = text.size();
  macro.bodyLine = state.place.line;
  // The macro is added only once the closing semicolon has been read, so a malformed definition
  // leaves no entry behind.
  return ReadBody(state, '}', true, text) && ProgExpect(state, ";", kMissingSemicolon) &&
         ProgAddMacro(state, text, bodyStart, macro);
}

// ALIAS name = text;
bool ProgParseAlias(VpParserState& state) {
  TextBuilder text(state);
  if (!ProgReadToken(state) || !text.AddWord(state.token) || !ProgExpect(state, "=", kMalformedDeclaration))
    return false;
  const size_t bodyStart = text.size();
  // ReadBody takes the semicolon as its terminator, so none is expected afterwards. The empty
  // VpMacro supplies a parameter count of 0.
  return ReadBody(state, ';', false, text) && ProgAddMacro(state, text, bodyStart, {});
}

// The body sees the names of the place where it is used, and takes its own with it when it ends.
bool ProgInvokeMacro(VpParserState& state, const VpMacro& macro) {
  if (state.macroDepth == kMaxNesting) return state.Fail(kRunawayExpansion);
  // Entered right behind the macro's name, so going back by its length gives the name's start.
  // Passing the origin to the body's text lets positions in the expansion refer to the use.
  const uint32_t origin = state.text.OriginOf(state.place.position - macro.name.size());
  OwnedArray<char> expansion;
  if (!ExpandUse(state, macro, expansion)) return false;

  VpParserState body(state.shared);
  if (!body.text.Load(ViewOf(expansion), origin)) return state.Fail(kOutOfMemory);
  // The expansion begins directly with statements, without the options stage of a program's text.
  body.stage = VpParserState::Stage::kStatements;
  body.macroDepth = state.macroDepth + 1;
  body.scope = state.scope;

  // Taken after the arguments are read and before the body runs, so that only names the body adds
  // are dropped at the end.
  const VpScope ownNames = ScopeStartingHere(state.shared);
  if (!ProgParseStatements(body)) {
    ProgFormatParseError(body);
    state.shared.failure.line = macro.bodyLine + body.place.line;
    return false;
  }
  ForgetNamesFrom(state.shared, ownNames);
  return true;
}

}  // namespace zrv::gl
