// What the names of a program stand for: fragment attributes, results, constants, program parameters and GL state.
#include <algorithm>
#include <initializer_list>

#include "opengl/base/limits.h"
#include "opengl/base/unit_counts.h"
#include "opengl/shading/fragment/parser.h"

namespace zrv::gl::fp {
namespace {

using enum TokenKind;
using P = Property;
using Parser = FragmentProgramParser;
using Binding = FragmentProgramBinding;

// Also the distance between the first rows of neighbouring matrices in FpItem, for example 26 for
// modelview and 30 for projection.
constexpr uint32_t kMatrixRows = 4;

// Only the items of an array may stand for several parameters.
enum class Usage { kSingle, kArrayItem };

// Consecutive program parameters, or consecutive rows of a matrix.
struct ParameterRun {
  Binding first;
  uint32_t count = 1;

  // Program parameters advance by index, while matrix rows advance by item and keep their matrix
  // number in `index`. Step 2 from env[4] is env[6]; step 2 from FP_ITEM_MODELVIEW_ROW0 (26) is
  // item 28. Every other binding comes as a run of one, so its step is 0.
  Binding operator[](int32_t step) const {
    Binding binding = first;
    if (first.item == FP_ITEM_ENV || first.item == FP_ITEM_LOCAL) {
      binding.index += step;
    } else {
      binding.item = static_cast<FpItem>(first.item + step);
    }
    return binding;
  }
};

// The slot starts at 0. Only ParseResultBinding sets it here, to tell colour from depth.
Binding Bind(FpRegisterKind kind, int32_t item, uint32_t index = 0, int32_t modifier = 0) {
  return {kind, 0, static_cast<FpItem>(item), static_cast<int32_t>(index), modifier};
}
Binding Parameter(int32_t item, uint32_t index = 0, int32_t modifier = 0) {
  return Bind(FP_REG_PARAM, item, index, modifier);
}

// Reports the error and yields an empty binding of kind FP_REG_NONE, so that a parsing function
// can end with it in one return.
Binding Refuse(Parser& parser, const char* message) {
  ProgFpSyntaxError(parser, message);
  return {};
}

// Takes one of the words and answers what it stands for.
template <typename T>
T Choose(Parser& parser, std::initializer_list<std::pair<Property, T>> choices, const char* message) {
  // The words are tried in order and only a match is consumed. After an error the first meaning is
  // returned, so the caller still holds a valid value of its type.
  for (const auto& [word, meaning] : choices) {
    if (parser.Accept(word)) return meaning;
  }
  ProgFpSyntaxError(parser, message);
  return choices.begin()->second;
}

// For words that must be followed by a dot. Words that may carry an index first, such as those for
// a light or a texture environment, are taken with plain Accept, and their parsers expect the dot
// later.
bool AcceptPrefix(Parser& parser, Property word) {
  if (!parser.Accept(word)) return false;
  parser.Expect(kDot);
  return true;
}

// Consumes nothing when no face is named. All callers then assume the front face.
std::optional<Face> ParseFace(Parser& parser) {
  if (AcceptPrefix(parser, P::kFront)) return kFrontFace;
  if (AcceptPrefix(parser, P::kBack)) return kBackFace;
  return std::nullopt;
}

// `count` is at least 1, as a single index is a run of one.
struct IndexRun {
  uint32_t first;
  uint32_t count;
};

// "[a]" or, in an array, "[a..b]".
IndexRun ParseIndexRun(Parser& parser, Usage usage, uint32_t limit, const char* badNumber, const char* badRange) {
  parser.Expect(kOpenBracket);
  const uint32_t first = parser.Number(limit, badNumber);
  uint32_t last = first;
  // For a single parameter the range sign is not accepted, so "[1..2]" fails at the closing
  // bracket.
  if (usage == Usage::kArrayItem && parser.Accept(kRange)) {
    if (parser.At(kInteger) && parser.token.value < first) ProgFpSyntaxError(parser, badRange);
    // "[2..5]" gives first 2 and count 4. Taking the maximum keeps `last - first` from wrapping
    // for a reversed range: "[5..2]" is reported and then treated as the single index 5.
    last = std::max(first, parser.Number(limit, badNumber));
  }
  parser.Expect(kCloseBracket);
  return {first, last - first + 1};
}

float ParseSignedNumber(Parser& parser) {
  // At most one sign is taken. In "+-1" the minus is left as the current token and is refused as
  // not being a number.
  const bool negative = !parser.Accept(kPlus) && parser.Accept(kMinus);
  if (!parser.token.IsNumber()) ProgFpSyntaxError(parser, "invalid constant");
  const auto value = static_cast<float>(parser.token.number);
  ProgFpNextToken(parser);
  return negative ? -value : value;
}

uint32_t ProgFpAddConstant(Parser& parser, const Vec4& value) {
  auto& constants = parser.constants;
  // Equal constants share one entry, so repeating a literal uses no more space in the table.
  const auto position = static_cast<uint32_t>(std::ranges::find(constants, value) - constants.begin());
  // Only a value that was not found can exceed the limit. The limit is tested before Append, so
  // the table never grows past it, and a failed Append is reported in the same way.
  if (position == constants.size() &&
      (std::cmp_greater_equal(position, parser.limits.parameters) || !constants.Append(value))) {
    ProgFpSyntaxError(parser, "too many constants");
  }
  return position;
}

Binding ProgFpParseConstant(Parser& parser) {
  // These defaults fill the components that a braced list leaves out: "{2, 3}" becomes (2,3,0,1).
  Vec4 value{0.0f, 0.0f, 0.0f, 1.0f};
  if (parser.Accept(kOpenBrace)) {
    size_t count = 0;
    do {
      value[count++] = ParseSignedNumber(parser);
    } while (count < value.size() && parser.Accept(kComma));
    parser.Expect(kCloseBrace);
  } else {
    // A number without braces fills all four components, so "2" becomes (2,2,2,2), while "{2}"
    // becomes (2,0,0,1).
    value.fill(ParseSignedNumber(parser));
  }
  return Parameter(FP_ITEM_CONSTANT, ProgFpAddConstant(parser, value));
}

ParameterRun ProgFpParseProgramParam(Parser& parser, Usage usage) {
  const FpItem item =
      Choose<FpItem>(parser, {{P::kEnv, FP_ITEM_ENV}, {P::kLocal, FP_ITEM_LOCAL}}, "invalid program parameter type");
  // Environment and local parameters have separate limits and messages but the same syntax.
  const bool env = item == FP_ITEM_ENV;
  const IndexRun run =
      ParseIndexRun(parser, usage, env ? parser.limits.envParameters : parser.limits.localParameters,
                    env ? "invalid program environment parameter number" : "invalid program local parameter number",
                    "invalid program parameter range");
  return {Parameter(item, run.first), run.count};
}

Binding ParseMaterial(Parser& parser) {
  // The face is optional and goes into `index`.
  const Face face = ParseFace(parser).value_or(kFrontFace);
  const FpItem item = Choose<FpItem>(parser,
                                     {{P::kAmbient, FP_ITEM_MATERIAL_AMBIENT},
                                      {P::kDiffuse, FP_ITEM_MATERIAL_DIFFUSE},
                                      {P::kSpecular, FP_ITEM_MATERIAL_SPECULAR},
                                      {P::kEmission, FP_ITEM_MATERIAL_EMISSION},
                                      {P::kShininess, FP_ITEM_MATERIAL_SHININESS}},
                                     "invalid material property");
  return Parameter(item, face);
}

// Also takes the dot after the bracket, so the callers start at the property or the face.
uint32_t ParseLightNumber(Parser& parser) {
  const uint32_t light = parser.Index(kMaxLights, "invalid light number");
  parser.Expect(kDot);
  return light;
}

Binding ParseLight(Parser& parser) {
  const uint32_t light = ParseLightNumber(parser);
  // The spot direction is spelled with two words, so it is handled before the single-word
  // properties.
  if (AcceptPrefix(parser, P::kSpot)) {
    if (!parser.Accept(P::kDirection)) return Refuse(parser, "invalid spot light property");
    return Parameter(FP_ITEM_LIGHT_SPOT_DIRECTION, light);
  }
  const FpItem item = Choose<FpItem>(parser,
                                     {{P::kAmbient, FP_ITEM_LIGHT_AMBIENT},
                                      {P::kDiffuse, FP_ITEM_LIGHT_DIFFUSE},
                                      {P::kSpecular, FP_ITEM_LIGHT_SPECULAR},
                                      {P::kPosition, FP_ITEM_LIGHT_POSITION},
                                      {P::kAttenuation, FP_ITEM_LIGHT_ATTENUATION},
                                      {P::kHalf, FP_ITEM_LIGHT_HALF}},
                                     "invalid light property");
  return Parameter(item, light);
}

Binding ParseLightModel(Parser& parser) {
  // The ambient colour has no face and is tried first. Once a face has been read, only the scene
  // colour can follow.
  if (parser.Accept(P::kAmbient)) return Parameter(FP_ITEM_LIGHTMODEL_AMBIENT);
  const Face face = ParseFace(parser).value_or(kFrontFace);
  if (!parser.Accept(P::kSceneColor)) return Refuse(parser, "invalid light model property");
  return Parameter(FP_ITEM_LIGHTMODEL_SCENECOLOR, face);
}

Binding ParseLightProduct(Parser& parser) {
  const uint32_t light = ParseLightNumber(parser);
  const Face face = ParseFace(parser).value_or(kFrontFace);
  const FpItem item = Choose<FpItem>(parser,
                                     {{P::kAmbient, FP_ITEM_LIGHTPROD_AMBIENT},
                                      {P::kDiffuse, FP_ITEM_LIGHTPROD_DIFFUSE},
                                      {P::kSpecular, FP_ITEM_LIGHTPROD_SPECULAR}},
                                     "invalid light product property");
  // A light product needs two numbers, so the light takes `index` and the face takes `modifier`.
  return Parameter(item, light, face);
}

Binding ParseFog(Parser& parser) {
  return Parameter(Choose<FpItem>(parser, {{P::kColor, FP_ITEM_FOG_COLOR}, {P::kParams, FP_ITEM_FOG_PARAMS}},
                                  "invalid fog property"));
}

Binding ParseDepth(Parser& parser) {
  return parser.Accept(P::kRange) ? Parameter(FP_ITEM_DEPTH_RANGE) : Refuse(parser, "invalid depth property");
}

Binding ParseTexEnv(Parser& parser) {
  // The unit stands between the word and its dot, which is why the dot is expected here and not by
  // the caller.
  const uint32_t unit = parser.OptionalIndex(parser.unitCounts.MaxTextureUnits, "invalid legacy texture unit");
  parser.Expect(kDot);
  return parser.Accept(P::kColor) ? Parameter(FP_ITEM_TEXENV_COLOR, unit) : Refuse(parser, "invalid texenv property");
}

// Shared by the texture coordinate attribute and the texture matrix, so both obey the same unit
// limit.
uint32_t ParseCoordinateSet(Parser& parser) {
  return parser.OptionalIndex(parser.unitCounts.MaxTextureCoordUnits, "invalid texture coordinate");
}

// Answers the matrix's first row.
Binding ParseMatrixName(Parser& parser) {
  if (parser.Accept(P::kModelview)) {
    const uint32_t units = parser.unitCounts.MaxVertexUnits;
    // The modelview number may be left out, whereas a program matrix must always name its index.
    return Parameter(FP_ITEM_MODELVIEW_ROW0, parser.OptionalIndex(units, "invalid modelview matrix number"));
  }
  if (parser.Accept(P::kProjection)) return Parameter(FP_ITEM_PROJECTION_ROW0);
  if (parser.Accept(P::kMvp)) return Parameter(FP_ITEM_MVP_ROW0);
  if (parser.Accept(P::kTexture)) return Parameter(FP_ITEM_TEXTURE_ROW0, ParseCoordinateSet(parser));
  if (parser.Accept(P::kProgram)) {
    return Parameter(FP_ITEM_PROGRAM_ROW0, parser.Index(kProgramMatrixSlots, "invalid program matrix number"));
  }
  if (parser.Accept(P::kPalette)) {
    // With a limit of 0 no index is in range, so every palette matrix is refused.
    return Parameter(FP_ITEM_PALETTE_ROW0, parser.Index(0, "invalid palette matrix number"));
  }
  return Refuse(parser, "invalid matrix property");
}

// Reads a matrix name, then an optional modifier, then an optional row selector. `continues` tells
// whether a dot has been taken and something must follow it.
ParameterRun ProgFpParseMatrixBinding(Parser& parser, Usage usage) {
  Binding matrix = ParseMatrixName(parser);
  bool continues = parser.Accept(kDot);
  // After the first dot comes either the row selector or a modifier. Only after a modifier is a
  // second dot looked for.
  if (continues && !parser.At(P::kRow)) {
    matrix.modifier = Choose<int32_t>(parser,
                                      {{P::kInverse, kFpMatrixInverse},
                                       {P::kTranspose, kFpMatrixTranspose},
                                       {P::kInvTrans, kFpMatrixInverse | kFpMatrixTranspose}},
                                      parser.At(kWord) ? "invalid matrix row selector" : "invalid matrix modifier");
    continues = parser.Accept(kDot);
  }

  // Without a row selector the binding means all four rows, which only an array can hold. A single
  // parameter has to name its row.
  if (!continues) {
    if (usage == Usage::kSingle) return {Refuse(parser, "missing matrix row selector")};
    return {matrix, kMatrixRows};
  }
  if (!parser.Accept(P::kRow)) return {Refuse(parser, "invalid matrix row selector")};
  const IndexRun rows =
      ParseIndexRun(parser, usage, kMatrixRows, "invalid matrix row number", "invalid matrix row range");
  // Stepping from the first row keeps the matrix number and the modifier. For "mvp.row[1..2]" the
  // item is 34 + 1 = 35 and the count is 2.
  return {ParameterRun{matrix}[rows.first], rows.count};
}

ParameterRun ProgFpParseStateBinding(Parser& parser, Usage usage) {
  if (AcceptPrefix(parser, P::kMatrix)) return ProgFpParseMatrixBinding(parser, usage);
  if (AcceptPrefix(parser, P::kMaterial)) return {ParseMaterial(parser)};
  if (AcceptPrefix(parser, P::kLightModel)) return {ParseLightModel(parser)};
  if (AcceptPrefix(parser, P::kFog)) return {ParseFog(parser)};
  if (AcceptPrefix(parser, P::kDepth)) return {ParseDepth(parser)};
  // The last three are taken without a dot because an index may come first. The bindings other
  // than matrices convert to a run with a count of 1.
  if (parser.Accept(P::kLight)) return {ParseLight(parser)};
  if (parser.Accept(P::kLightProd)) return {ParseLightProduct(parser)};
  if (parser.Accept(P::kTexEnv)) return {ParseTexEnv(parser)};
  return {Refuse(parser, "invalid state binding")};
}

// Names start with a word, so a number, a sign or an opening brace can only begin a constant.
ParameterRun ParseParameters(Parser& parser, Usage usage) {
  if (AcceptPrefix(parser, P::kProgram)) return ProgFpParseProgramParam(parser, usage);
  if (AcceptPrefix(parser, P::kState)) return ProgFpParseStateBinding(parser, usage);
  if (parser.token.IsNumber() || parser.At(kPlus) || parser.At(kMinus) || parser.At(kOpenBrace)) {
    return {ProgFpParseConstant(parser)};
  }
  return {Refuse(parser, "invalid parameter binding")};
}

// Adds to an array that has `size` of at most `capacity` elements.
void ProgFpParseParamListItem(Parser& parser, uint32_t& size, uint32_t capacity) {
  // Refuses a surplus element before reading it. This also keeps `size` from passing `capacity`,
  // so the subtraction below cannot wrap.
  if (size == capacity) return ProgFpSyntaxError(parser, "too many array initializers");
  const ParameterRun run = ParseParameters(parser, Usage::kArrayItem);
  // A run is added whole or not at all: with 3 of 4 elements filled, a complete matrix asks for 4
  // places where 1 is left, and none of its rows is added.
  if (run.count > capacity - size) return ProgFpSyntaxError(parser, "too many array initializers");
  for (uint32_t i = 0; i < run.count; ++i) parser.AddRegister(run[i], true);
  size += run.count;
}

// Nothing for "[]".
std::optional<uint32_t> ParseArraySize(Parser& parser) {
  if (parser.Accept(kCloseBracket)) return std::nullopt;
  // Zero is tested separately because Number checks only against an upper limit. That limit is
  // exclusive, hence the 1 added to let an array use every parameter.
  if (parser.token.value == 0) ProgFpSyntaxError(parser, "invalid parameter array size");
  const uint32_t size = parser.Number(parser.limits.parameters + 1, "invalid parameter array size");
  parser.Expect(kCloseBracket);
  return size;
}

}  // namespace

Binding ParseAttributeBinding(Parser& parser) {
  if (!AcceptPrefix(parser, P::kFragment)) return Refuse(parser, "invalid fragment attribute binding");
  if (parser.Accept(P::kColor)) {
    // A colour without a suffix is the primary one, with index 0, the same as writing "primary"
    // out.
    if (!parser.Accept(kDot)) return Bind(FP_REG_ATTRIB, FP_ITEM_COLOR);
    const auto color = Choose<uint32_t>(parser, {{P::kPrimary, 0}, {P::kSecondary, 1}}, "invalid color type");
    return Bind(FP_REG_ATTRIB, FP_ITEM_COLOR, color);
  }
  if (parser.Accept(P::kTexCoord)) return Bind(FP_REG_ATTRIB, FP_ITEM_TEXCOORD, ParseCoordinateSet(parser));
  if (parser.Accept(P::kFogCoord)) return Bind(FP_REG_ATTRIB, FP_ITEM_FOGCOORD);
  if (parser.Accept(P::kPosition)) return Bind(FP_REG_ATTRIB, FP_ITEM_POSITION);
  return Refuse(parser, "invalid fragment attribute binding item");
}

Binding ParseResultBinding(Parser& parser) {
  if (!AcceptPrefix(parser, P::kResult)) return Refuse(parser, "invalid result binding");
  Binding result = Bind(FP_REG_RESULT, FP_ITEM_RESULT);
  result.slot =
      Choose<int32_t>(parser, {{P::kColor, kFpColorResult}, {P::kDepth, kFpDepthResult}}, "invalid result binding");
  // Only the draw buffers option allows an index after the colour. Without it, `index` stays 0 and
  // a bracket is left for the caller to meet.
  if (result.slot == kFpColorResult && parser.HasOption(Option::kDrawBuffers)) {
    result.index = static_cast<int32_t>(parser.OptionalIndex(parser.unitCounts.maxDrawBuffers, "invalid output color"));
  }
  return result;
}

// Dropping the count loses nothing: with Usage::kSingle ranges are not accepted and a whole matrix
// is refused, so each run has one entry.
Binding ParseSingleParameter(Parser& parser) { return ParseParameters(parser, Usage::kSingle).first; }

// Adds the registers of one parameter declaration and returns the number of array elements, or 0
// for a parameter that is not an array.
uint32_t ProgFpParseParamDecl(Parser& parser) {
  if (!parser.Accept(kOpenBracket)) {
    parser.Expect(kEquals);
    parser.AddRegister(ParseSingleParameter(parser), true);
    return 0;
  }

  const std::optional<uint32_t> declaredSize = ParseArraySize(parser);
  parser.Expect(kEquals);
  parser.Expect(kOpenBrace);
  uint32_t size = 0;
  // The list is read at least once, so an empty pair of braces is an error.
  do {
    // One more than fits, so that an unsized array which is too long is reported as too many parameters.
    ProgFpParseParamListItem(parser, size, declaredSize.value_or(parser.limits.parameters + 1));
  } while (parser.Accept(kComma));
  parser.Expect(kCloseBrace);

  // Surplus elements are already refused while the list is read, so this finds arrays with too
  // few, such as three elements for a declared size of 4.
  if (declaredSize && size != *declaredSize) ProgFpSyntaxError(parser, "array size and binding count mismatch");
  return size;
}

}  // namespace zrv::gl::fp
