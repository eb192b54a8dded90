/*
 * Derives a compiled shader's routing words by walking constant tables. Each input slot in use
 * edits the words through Apply, each written output adds its bits to the format and enable words,
 * and a last test on the result picks the position-only value. The words are built in a local
 * array and stored in the compiled record at the end. The size of an immediate-mode vertex is
 * worked out separately, from the inputs read and the shader's symbols, and does not depend on the
 * words.
 */
#include "opengl/layers/g2/programs/vertex_engine/routing.h"

#include <optional>

#include "opengl/layers/g2/registers.h"

namespace zrv::gl {
namespace {

// Clears `clear` in one routing word, then sets `set`.
struct Change {
  G2RoutingWord word;
  uint32_t clear;
  uint32_t set;
};

// Clearing comes first, so a bit in both masks ends up set. A default Change has empty masks and
// alters nothing, which is how the rows of inputs 1 and 15 leave the lane words alone.
constexpr void Apply(std::array<uint32_t, 8>& words, const Change& change) {
  words[change.word] = (words[change.word] & ~change.clear) | change.set;
}

// What an input slot in use does to the format word and to the layer's lane word. Inputs 11 to 14 are formatted
// otherwise when they carry a material that the shader reads.
struct InputRow {
  uint32_t slot;
  Change format;
  Change lanes;
  std::optional<G2InputRead> material;
  Change materialFormat;
};

using namespace g2::routing;
namespace coordinates = g2::input_coordinates;

constexpr Change Lane(uint32_t input) { return {LaneWord(input), LaneCleared(input), LaneInUse(input)}; }
constexpr Change Sets(G2RoutingWord word, uint32_t bits) { return {word, 0, bits}; }
// Inputs 6 to 11 bring the coordinates of units 0 to 5.
constexpr Change Coordinates(uint32_t input) {
  const uint32_t shift = coordinates::Shift(input - 6);
  return {G2_W1, coordinates::kField << shift, coordinates::kFromUnit << shift};
}

namespace layout = vertex_layout;

constexpr InputRow kInputRows[] = {
    {1, Sets(G2_W0, layout::Normal::kMask), {}, {}, {}},
    {2, Sets(G2_W0, layout::VectorInput(2)), Lane(2), {}, {}},
    {3, Sets(G2_W0, layout::VectorInput(3)), Lane(3), {}, {}},
    {4, Sets(G2_W0, layout::VectorInput(4)), Lane(4), {}, {}},
    {5, Sets(G2_W0, layout::VectorInput(5)), Lane(5), {}, {}},
    {6, Coordinates(6), Lane(6), {}, {}},
    {7, Coordinates(7), Lane(7), {}, {}},
    {8, Coordinates(8), Lane(8), {}, {}},
    {9, Coordinates(9), Lane(9), {}, {}},
    {10, Coordinates(10), Lane(10), {}, {}},
    {11, Coordinates(11), Lane(11), G2_READ_BACK_EMISSION, Sets(G2_W0, layout::MaterialInput(11))},
    {12,
     {G2_W0, layout::Input12::kMask, layout::Input12::Encode(layout::kInput12Vector)},
     Lane(12),
     G2_READ_INPUT12,
     Sets(G2_W0, layout::MaterialInput(12))},
    {13, Sets(G2_W0, layout::Input13::kMask), Lane(13), G2_READ_INPUT13, Sets(G2_W0, layout::MaterialInput(13))},
    {14, Sets(G2_W0, layout::Input14::kMask), Lane(14), G2_READ_INPUT14, Sets(G2_W0, layout::MaterialInput(14))},
    {15, Sets(G2_W0, layout::ScalarInputs::kMask), Lane(15), {}, {}},
};

struct OutputRow {
  G2Output output;
  uint32_t format;  // into W2
  uint32_t enable;  // into W4
};

constexpr OutputRow kOutputRows[] = {
    {G2_OUT_POSITION, layout::kPosition, output_enables::Position::kMask},
    {G2_OUT_COLOR0, layout::PrimaryColor::kMask, output_enables::PrimaryColor::kMask},
    {G2_OUT_COLOR1, layout::SecondaryColor::kMask, output_enables::SecondaryColor::kMask},
    {G2_OUT_FOG, layout::Fog::kMask, output_enables::Fog::kMask},
    {G2_OUT_POINT_SIZE, layout::PointSize::kMask, output_enables::PointSize::kMask},
};

// The words that an immediate-mode vertex carries for an input.
constexpr uint32_t kPositionWords = 5;
constexpr uint32_t kNormalWords = 4;
constexpr uint32_t kVectorWords = 5;
constexpr uint32_t kScalarWords = 2;
constexpr G2InputRead kVectorInputs[] = {G2_READ_INPUT2,        G2_READ_INPUT3,  G2_READ_INPUT4,  G2_READ_INPUT5,
                                         G2_READ_BACK_EMISSION, G2_READ_INPUT12, G2_READ_INPUT13, G2_READ_INPUT14};

}  // namespace

void G2ComputeVertexRouting(const VertexShaderRecord&, G2CompiledVertexShader& compiled) {
  std::array<uint32_t, 8> w{layout::kInitialInput, 0, 0, 0, 0, shader_color_select::kInitial, 0, 0};
  // A slot past the end of the input map counts as unused, so a short map is not read out of
  // bounds.
  const auto inUse = [&](uint32_t slot) { return slot < compiled.inputMap.size() && compiled.inputMap[slot].inUse; };
  for (const InputRow& row : kInputRows) {
    if (!inUse(row.slot)) continue;
    // For input 11 the choice moves the edit from unit 5's field in W1 to bits 19 and 20 of W0.
    // The lane edit is the same either way.
    const bool material = row.material && compiled.inputRead[*row.material];
    Apply(w, material ? row.materialFormat : row.format);
    Apply(w, row.lanes);
    if (row.slot == 2) {
      // W5 changes only here: with inputs 2 and 3 both read it becomes 0x10001, otherwise it stays
      // 0x10000.
      const bool both = compiled.inputRead[G2_READ_INPUT2] && compiled.inputRead[G2_READ_INPUT3];
      w[G2_W5] = shader_color_select::kInitial | shader_color_select::BothColors::Encode(both);
    }
  }
  for (const OutputRow& row : kOutputRows) {
    if (!compiled.outputWritten[row.output]) continue;
    w[G2_W2] |= row.format;
    w[G2_W4] |= row.enable;
  }
  for (uint32_t unit = 0; unit < 6; ++unit) {
    if (!compiled.outputWritten[G2_OUT_TEXCOORD0 + unit]) continue;
    w[G2_W3] |= coordinates::kFromUnit << coordinates::Shift(unit);
    w[G2_W4] |= output_enables::TexCoord(unit);
  }
  // Has to follow both output loops, since it tests the bits they left in W2 and W3. A shader that
  // writes the position and a point size has bit 7 set in W2 and so does not get this value.
  if (!compiled.outputWritten[G2_OUT_COLOR0] && (w[G2_W2] & ~layout::kPosition) == 0 && w[G2_W3] == 0) {
    w[G2_W3] = kPositionOnly;
  }
  compiled.routing = w;
}

void G2ComputeImmediateVertexSize(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  const auto& read = compiled.inputRead;
  uint32_t size = kPositionWords;
  if (read[G2_READ_NORMAL]) size += kNormalWords;
  for (uint32_t unit = 0; unit < 6; ++unit) size += read[G2_READ_TEXCOORD0 + unit] ? kVectorWords : 0;
  for (const G2InputRead input : kVectorInputs) size += read[input] ? kVectorWords : 0;
  // Takes back one of the five words that the loop above counted for input 3, leaving 4.
  if (read[G2_READ_INPUT3] && shader.ownedByProgram) size -= 1;  // a three-component secondary colour
  size += (read[G2_READ_INPUT15Z] ? kScalarWords : 0) + (read[G2_READ_INPUT15W] ? kScalarWords : 0);
  for (const VsSymbol& symbol : shader.symbols.All()) {
    // A used variant that is not locked adds 2 words as a scalar, 5 as a vector and 20 otherwise.
    // With the normal, one coordinate set and one such matrix read, the size is 5 + 4 + 5 + 20 =
    // 34.
    if (!symbol.usedByCompiled || symbol.storage != GL_VARIANT_EXT || symbol.valueLocked) continue;
    size += symbol.dataType == GL_SCALAR_EXT   ? kScalarWords
            : symbol.dataType == GL_VECTOR_EXT ? kVectorWords
                                               : 4 * kVectorWords;
  }
  compiled.immediateVertexSize = size;
}

}  // namespace zrv::gl
