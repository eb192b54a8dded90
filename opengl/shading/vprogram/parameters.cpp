// Parameter bindings: constants, program parameters and GL state, alone or in a list.
#include <algorithm>
#include <cfloat>

#include "opengl/base/unit_counts.h"
#include "opengl/shading/vprogram/parser_state.h"

namespace zrv::gl {
namespace {

using enum VpError;
using namespace parameter_word;

// Ranges and whole matrices can stand only in a list.
enum class Position { kAlone, kInList };
using ElementParser = bool (*)(VpParserState&, Position);

bool ExpectPoint(VpParserState& state) { return ProgExpect(state, ".", kMalformedDeclaration); }

// Reads a point and then one of the keywords. `otherwise` applies to an unknown keyword only; a
// missing point is a malformed declaration.
template <typename Value, size_t kCount>
bool ParseSuffix(VpParserState& state, const VpKeyword<Value> (&keywords)[kCount], Value& value,
                 VpError otherwise = kMalformedDeclaration) {
  return ExpectPoint(state) && ProgParseKeyword(state, keywords, value, otherwise);
}

// The unnamed Position parameter makes the signature fit ElementParser. The parsers that ignore it
// add a single slot, which is valid both alone and in a list.
bool ParseMaterial(VpParserState& state, Position) {
  MaterialProperty property{};
  bool back = false;
  return ProgParseMaterial(state, property, back) &&
         ProgAddParameter(state, Source::kMaterial,
                          MaterialPropertyField::Encode(property) | MaterialBackField::Encode(back));
}

bool ParseLight(VpParserState& state, Position) {
  using enum LightProperty;
  static constexpr VpKeyword<LightProperty> kProperties[] = {
      {"ambient", kAmbient}, {"diffuse", kDiffuse},         {"specular", kSpecular},  {"position", kPosition},
      {"half", kHalf},       {"attenuation", kAttenuation}, {"spot", kSpotDirection},
  };
  uint32_t light = 0;
  LightProperty property{};
  if (!ProgParseIndex(state, kMaxLights, light) || !ParseSuffix(state, kProperties, property)) return false;
  // The spot property is the only one of two words, as in state.light[0].spot.direction. For the
  // others the test stops at the comparison and reads nothing more.
  if (property == kSpotDirection && !(ExpectPoint(state) && ProgExpect(state, "direction", kMalformedDeclaration))) {
    return false;
  }
  return ProgAddParameter(state, Source::kLight, LightPropertyField::Encode(property) | IndexField::Encode(light));
}

bool ParseLightModel(VpParserState& state, Position) {
  if (ProgAcceptSuffix(state, "ambient")) return ProgAddParameter(state, Source::kLightModelAmbient);
  // The scene color is stored as a material property, not under a source of its own. The optional
  // face is taken here, before the point and "scenecolor" are expected, so
  // state.lightmodel.back.scenecolor sets the back field.
  const uint32_t fields = MaterialPropertyField::Encode(MaterialProperty::kSceneColor) |
                          MaterialBackField::Encode(ProgAcceptFaceSuffix(state));
  return ExpectPoint(state) && ProgExpect(state, "scenecolor", kMalformedDeclaration) &&
         ProgAddParameter(state, Source::kMaterial, fields);
}

bool ParseLightProduct(VpParserState& state, Position) {
  uint32_t light = 0;
  MaterialProperty property{};
  bool back = false;
  if (!ProgParseIndex(state, kMaxLights, light) || !ProgParseMaterial(state, property, back)) return false;
  // Depends on the order of MaterialProperty: kSpecular and the values before it have a light
  // product, and those after it are refused although ProgParseMaterial accepts them.
  if (property > MaterialProperty::kSpecular) return state.Fail(kMalformedDeclaration);
  return ProgAddParameter(
      state, Source::kLightProduct,
      ProductPropertyField::Encode(property) | ProductBackField::Encode(back) | IndexField::Encode(light));
}

bool ParseTexGen(VpParserState& state, Position) {
  static constexpr VpKeyword<Source> kPlanes[] = {{"eye", Source::kTexGenEye}, {"object", Source::kTexGenObject}};
  static constexpr VpKeyword<uint32_t> kCoordinates[] = {{"s", kX}, {"t", kY}, {"r", kZ}, {"q", kW}};
  uint32_t unit = 0;
  Source plane{};
  uint32_t coordinate = 0;
  // In state.texgen[1].eye.t the plane selects the source kTexGenEye, while t becomes coordinate
  // kY and 1 the index. An unknown coordinate gives kUnknownPlane, an unknown plane
  // kMalformedDeclaration.
  return ProgParseIndex(state, state.shared.unitCounts.MaxTextureCoordUnits, unit) &&
         ParseSuffix(state, kPlanes, plane) && ParseSuffix(state, kCoordinates, coordinate, kUnknownPlane) &&
         ProgAddParameter(state, plane, TexGenCoordField::Encode(coordinate) | IndexField::Encode(unit));
}

bool ParseFog(VpParserState& state, Position) {
  // The keyword maps straight to the source, so the parameter word needs no further fields.
  static constexpr VpKeyword<Source> kItems[] = {{"color", Source::kFogColor}, {"params", Source::kFogParams}};
  Source source{};
  return ParseSuffix(state, kItems, source) && ProgAddParameter(state, source);
}

bool ParseClipPlane(VpParserState& state, Position) {
  uint32_t plane = 0;
  return ProgParseIndex(state, kMaxClipPlanes, plane) && ExpectPoint(state) &&
         ProgExpect(state, "plane", kMalformedDeclaration) &&
         ProgAddParameter(state, Source::kClipPlane, IndexField::Encode(plane));
}

bool ParsePoint(VpParserState& state, Position) {
  static constexpr VpKeyword<Source> kItems[] = {{"size", Source::kPointSize},
                                                 {"attenuation", Source::kPointAttenuation}};
  Source source{};
  return ParseSuffix(state, kItems, source) && ProgAddParameter(state, source);
}

// Modelview and texture matrices may omit the index, which then keeps the caller's 0, while a
// program matrix must have one. The remaining kinds read nothing here, so a bracket behind them is
// left for the next reader and not taken as an index.
bool ParseMatrixIndex(VpParserState& state, MatrixKind kind, uint32_t& index) {
  const UnitCounts& units = state.shared.unitCounts;
  switch (kind) {
    case MatrixKind::kModelview: return ProgParseOptionalIndex(state, units.MaxVertexUnits, index);
    case MatrixKind::kTexture: return ProgParseOptionalIndex(state, units.MaxTextureCoordUnits, index);
    case MatrixKind::kProgram: return ProgParseIndex(state, kProgramMatrixSlots, index);
    default: return true;
  }
}

// Takes at most one modifier. "invtrans" stands for both operations and sets both bits; without a
// modifier the text stays unread.
uint32_t AcceptMatrixModifier(VpParserState& state) {
  if (ProgAcceptSuffix(state, "inverse")) return MatrixInverseField::kMask;
  if (ProgAcceptSuffix(state, "transpose")) return MatrixTransposeField::kMask;
  if (ProgAcceptSuffix(state, "invtrans")) return MatrixInverseField::kMask | MatrixTransposeField::kMask;
  return 0;
}

bool ParseRows(VpParserState& state, Position position, int32_t& first, int32_t& last) {
  constexpr int32_t kLastRow = MatrixRowField::kMax;
  // The defaults cover the whole matrix and remain only when no ".row" follows, which is allowed
  // in a list alone. A single binding needs one row: ".row[2]" makes both bounds 2.
  first = 0;
  last = kLastRow;
  if (!ProgAccept(state, ".")) return position == Position::kInList || state.Fail(kMalformedDeclaration);
  if (!ProgExpect(state, "row", kMalformedDeclaration)) return false;

  if (position == Position::kInList) {
    if (!ProgParseArrayRange(state, first, last)) return false;
  } else {
    if (!ProgParseSubscript(state, first)) return false;
    last = first;
  }
  // Checked before ParseMatrix encodes the rows, so that neither bound lies outside what the row
  // field can hold.
  return (first >= 0 && last <= kLastRow) || state.Fail(kMalformedDeclaration);
}

bool ParseMatrix(VpParserState& state, Position position) {
  using enum MatrixKind;
  static constexpr VpKeyword<MatrixKind> kMatrices[] = {
      {"projection", kProjection}, {"mvp", kModelviewProjection}, {"color", kColor},
      {"modelview", kModelview},   {"texture", kTexture},         {"program", kProgram},
  };
  MatrixKind kind{};
  uint32_t index = 0;
  if (!ParseSuffix(state, kMatrices, kind) || !ParseMatrixIndex(state, kind, index)) return false;
  // The modifier stands between the index and the row, so it is taken after ParseMatrixIndex and
  // before ParseRows. These bits are the same for all rows of the binding.
  const uint32_t matrix = MatrixKindField::Encode(kind) | IndexField::Encode(index) | AcceptMatrixModifier(state);

  int32_t first = 0;
  int32_t last = 0;
  if (!ParseRows(state, position, first, last)) return false;
  // Each row takes a parameter slot of its own, in rising order. In a list,
  // state.matrix.mvp.row[1..2] adds two words that differ only in slot and row.
  for (int32_t row = first; row <= last; ++row) {
    if (!ProgAddParameter(state, Source::kMatrix, matrix | MatrixRowField::Encode(row))) return false;
  }
  return true;
}

bool ParseStateItem(VpParserState& state, Position position) {
  static constexpr VpKeyword<ElementParser> kItems[] = {
      {"material", ParseMaterial},      {"light", ParseLight},   {"lightmodel", ParseLightModel},
      {"lightprod", ParseLightProduct}, {"texgen", ParseTexGen}, {"fog", ParseFog},
      {"clip", ParseClipPlane},         {"point", ParsePoint},   {"matrix", ParseMatrix},
  };
  ElementParser parse = nullptr;
  // The keyword selects the function, which then starts right behind that word.
  return ParseSuffix(state, kItems, parse) && parse(state, position);
}

bool ParseProgramParameters(VpParserState& state, Position position) {
  static constexpr VpKeyword<Source> kKinds[] = {{"env", Source::kEnv}, {"local", Source::kLocal}};
  Source source{};
  if (!ParseSuffix(state, kKinds, source)) return false;

  const VpPlace start = state.place;
  int32_t first = 0;
  int32_t last = 0;
  // One index is tried first. In a list a failure may only mean that a range follows, so the place
  // returns to the bracket and the text is read again; standing alone, the failure is the result.
  if (ProgParseSubscript(state, first)) {
    last = first;
  } else {
    if (position == Position::kAlone) return false;
    state.place = start;
    if (!ProgParseArrayRange(state, first, last)) return false;
  }

  // IndexField's maximum is the limit, so the Encode below loses no bits. The error is a final
  // one, and no other reading is tried after it.
  if (first < 0 || last > int32_t{IndexField::kMax}) return state.Fail(kIndexOutOfRange);
  for (int32_t index = first; index <= last; ++index) {
    // One slot per index, so env[2..4] adds three parameters in consecutive slots.
    if (!ProgAddParameter(state, source, IndexField::Encode(index))) return false;
  }
  return true;
}

bool ReadComponent(VpParserState& state, float& component) {
  if (!ProgReadToken(state)) return false;
  const std::optional<double> number = ProgNumberOf(state.token);
  // Converting a double beyond float's range is undefined behavior, so the value is clamped first:
  // 1e300 becomes FLT_MAX.
  if (number) component = static_cast<float>(std::clamp<double>(*number, -FLT_MAX, FLT_MAX));
  return number || state.Fail(kMalformedDeclaration);
}

bool AddConstant(VpParserState& state, const Vec4& value) {
  // Read before the append, so it is the new constant's own index: with two constants present the
  // next is number 2. Equal values are not merged; each call adds a constant and a parameter that
  // refers to it.
  const uint32_t number = state.program.constants.size();
  return state.Append(state.program.constants, value) &&
         ProgAddParameter(state, Source::kConstant, IndexField::Encode(number));
}

bool ParseConstantVector(VpParserState& state) {
  // Components that are left out keep these defaults, so {2, 3} becomes (2, 3, 0, 1).
  Vec4 value{0.0f, 0.0f, 0.0f, 1.0f};
  size_t count = 0;
  do {
    // The count is tested before the comma is looked for, so the fourth component ends the loop. A
    // comma behind it then fails the test for the closing brace, and value[count] stays in range.
    if (!ReadComponent(state, value[count++])) return false;
  } while (count < value.size() && ProgAccept(state, ","));
  return ProgExpect(state, "}", kMalformedDeclaration) && AddConstant(state, value);
}

bool ParseElement(VpParserState& state, Position position) {
  if (!ProgReadToken(state)) return false;
  const std::string_view first = state.token;
  if (first == "program") return ParseProgramParameters(state, position);
  if (first == "state") return ParseStateItem(state, position);
  if (first == "{") return ParseConstantVector(state);
  // A bare number is a constant only when it stands alone; within a list it needs braces of its
  // own.
  if (position == Position::kInList) return state.Fail(kMalformedDeclaration);

  state.Unread();
  float scalar = 0.0f;
  // A scalar fills all four components: 0.5 gives (0.5, 0.5, 0.5, 0.5), whereas {0.5} gives (0.5,
  // 0, 0, 1).
  return ReadComponent(state, scalar) && AddConstant(state, {scalar, scalar, scalar, scalar});
}

// A brace before a number opens a constant vector instead.
bool AcceptListStart(VpParserState& state) {
  const VpPlace start = state.place;
  if (ProgAccept(state, "{") && ProgReadToken(state) && !ProgNumberOf(state.token)) {
    // Returns only the token behind the brace, which ParseList needs as the start of its first
    // element. The brace itself stays taken.
    state.Unread();
    return true;
  }
  // Goes back before the brace, so that ParseElement meets it again. "{1, 2}" therefore reads as a
  // vector, and "{{1, 2}}" as a list that holds one.
  state.place = start;
  return false;
}

// Any token but the closing brace separates two elements.
bool ParseList(VpParserState& state) {
  // An element is read before the closing brace is looked for, so an empty list fails in
  // ParseElement.
  do {
    if (!ParseElement(state, Position::kInList) || !ProgReadToken(state)) return false;
  } while (std::string_view(state.token) != "}");
  return true;
}

}  // namespace

// The slot is the list's size before the append, and so the word's own index. `fields` must
// already be encoded and must not overlap the tag, slot or source. Nothing is shared: binding the
// same state twice takes two slots.
bool ProgAddParameter(VpParserState& state, Source source, uint32_t fields) {
  auto& parameters = state.program.parameters;
  return state.Append(
      parameters, TagField::Encode(kTag) | SlotField::Encode(parameters.size()) | SourceField::Encode(source) | fields);
}

bool ProgParseParameterBinding(VpParserState& state, VpRegister& bound) {
  // Elements are appended one after another, so the slots added since this point are the binding.
  // If 5 existed and the list adds three, first is 5, last is 7 and size is 3.
  const uint32_t first = state.program.parameters.size();
  if (!(AcceptListStart(state) ? ParseList(state) : ParseElement(state, Position::kAlone))) return false;

  const uint32_t last = state.program.parameters.size() - 1;
  bound = {vp::RegisterFile::kParameter, first, last - first + 1, last != first};
  // What makes an array is the number of slots, not the braces: a list of one element is a plain
  // register and gets no parameter array word.
  return !bound.isArray || state.Append(state.program.parameterArrays, vp::Kind::Encode(vp::WordKind::kParameterArray) |
                                                                           vp::parameter_array::First::Encode(first) |
                                                                           vp::parameter_array::Last::Encode(last));
}

}  // namespace zrv::gl
