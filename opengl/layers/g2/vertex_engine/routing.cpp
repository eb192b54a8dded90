/*
 * Turns what the compiler found out about a shader into the register words that describe its
 * vertices, and into the length of an immediate-mode vertex. Both functions read the finished
 * inputMap, inputRead and outputWritten of the compiled shader and store their result in it, so
 * compilation has to be over before they run. The routing is driven by constant tables: each input
 * in use changes a format word and a lane word, and each output written adds its bits.
 */
#include "opengl/layers/g2/vertex_engine/routing.h"

#include <optional>

namespace zrv::gl {
namespace {

// Clears `clear` in one routing word, then sets `set`.
struct Change {
  G2RoutingWord word;
  uint32_t clear;
  uint32_t set;
};

// Clearing comes first, so a change can replace a field that is already filled; bits outside both
// masks are kept.
constexpr void Apply(std::array<uint32_t, 8>& words, const Change& change) {
  words[change.word] = (words[change.word] & ~change.clear) | change.set;
}

// What an input slot in use does to the format word and to the layer's lane word. Inputs 11 to 14 are formatted
// otherwise when they carry a material that the shader reads.
struct InputRow {
  uint32_t slot;
  Change format;
  Change lanes;
  // Empty for an input that has a single format.
  std::optional<G2InputRead> material;
  Change materialFormat;
};

// Sets the lowest bit of a three-bit field and clears the two above it. Lane(G2_W6, 12) clears
// 0x6000 and sets 0x1000.
constexpr Change Lane(G2RoutingWord word, uint32_t low) { return {word, 3u << (low + 1), 1u << low}; }

// Slot 0 has no row, because the words start out with bits of their own in W0.
constexpr InputRow kInputRows[] = {
    {1, {G2_W0, 0, 0x40}, {G2_W6, 0, 0}, {}, {}},
    {2, {G2_W0, 0, 0x1800}, {G2_W6, 0, 0x100}, {}, {}},
    {3, {G2_W0, 0, 0x6000}, Lane(G2_W6, 12), {}, {}},
    {4, {G2_W0, 0, 0x18000}, Lane(G2_W6, 16), {}, {}},
    {5, {G2_W0, 0, 0x60000}, Lane(G2_W6, 20), {}, {}},
    {6, {G2_W1, 0, 0x4}, Lane(G2_W6, 24), {}, {}},
    {7, {G2_W1, 0x18, 0x20}, Lane(G2_W6, 28), {}, {}},
    {8, {G2_W1, 0xC0, 0x100}, {G2_W7, 0, 0x1}, {}, {}},
    {9, {G2_W1, 0x600, 0x800}, Lane(G2_W7, 4), {}, {}},
    {10, {G2_W1, 0x3000, 0x4000}, Lane(G2_W7, 8), {}, {}},
    {11, {G2_W1, 0x18000, 0x20000}, Lane(G2_W7, 12), G2_READ_BACK_EMISSION, {G2_W0, 0, 0x180000}},
    {12, {G2_W0, 0xC, 0x10}, Lane(G2_W7, 16), G2_READ_INPUT12, {G2_W0, 0, 0x600000}},
    {13, {G2_W0, 0, 0x70000000}, Lane(G2_W7, 20), G2_READ_INPUT13, {G2_W0, 0, 0x1800000}},
    {14, {G2_W0, 0, 0x80000000}, Lane(G2_W7, 24), G2_READ_INPUT14, {G2_W0, 0, 0x6000000}},
    {15, {G2_W0, 0, 0x780}, Lane(G2_W7, 28), {}, {}},
};

struct OutputRow {
  G2Output output;
  uint32_t format;  // into W2
  uint32_t enable;  // into W4
};

constexpr OutputRow kOutputRows[] = {
    {G2_OUT_POSITION, 0x3, 0x1},   {G2_OUT_COLOR0, 0x1800, 0x100},      {G2_OUT_COLOR1, 0x6000, 0x200},
    {G2_OUT_FOG, 0x100, 1u << 24}, {G2_OUT_POINT_SIZE, 0x80, 1u << 25},
};
// Unit 2 gives 4 << 6, which is 0x100 in W3, and sets bit 18 of W4.
constexpr uint32_t kTexCoordFormat = 4;  // in W3, three bits for each unit
constexpr uint32_t kTexCoordEnableShift = 16;
// The same bits as the format of unit 5, 4 << 15, but used without setting that unit's enable.
constexpr uint32_t kNoColourFormat = 0x20000;

// The words that an immediate-mode vertex carries for an input.
constexpr uint32_t kPositionWords = 5;
constexpr uint32_t kNormalWords = 4;
constexpr uint32_t kVectorWords = 5;
constexpr uint32_t kScalarWords = 2;
constexpr G2InputRead kVectorInputs[] = {G2_READ_INPUT2,        G2_READ_INPUT3,  G2_READ_INPUT4,  G2_READ_INPUT5,
                                         G2_READ_BACK_EMISSION, G2_READ_INPUT12, G2_READ_INPUT13, G2_READ_INPUT14};

}  // namespace

void G2ComputeVertexRouting(const VertexShaderRecord&, G2CompiledVertexShader& compiled) {
  std::array<uint32_t, 8> w{3, 0, 0, 0, 0, 0x10000, 0, 0};
  // The input map may be shorter than the table; a slot past its end counts as unused.
  const auto inUse = [&](uint32_t slot) { return slot < compiled.inputMap.size() && compiled.inputMap[slot].inUse; };
  for (const InputRow& row : kInputRows) {
    if (!inUse(row.slot)) continue;
    // The material format replaces the ordinary one, but the lanes are set either way. Input 12
    // with a material sets 0x600000 in W0; without one it clears 0xC and sets 0x10.
    const bool material = row.material && compiled.inputRead[*row.material];
    Apply(w, material ? row.materialFormat : row.format);
    Apply(w, row.lanes);
    if (row.slot == 2) {
      const bool both = compiled.inputRead[G2_READ_INPUT2] && compiled.inputRead[G2_READ_INPUT3];
      // The low bit is set when inputs 2 and 3 are both read, giving 0x10001.
      w[G2_W5] = 0x10000 | uint32_t{both};
    }
  }
  for (const OutputRow& row : kOutputRows) {
    if (!compiled.outputWritten[row.output]) continue;
    w[G2_W2] |= row.format;
    w[G2_W4] |= row.enable;
  }
  for (uint32_t unit = 0; unit < 6; ++unit) {
    if (!compiled.outputWritten[G2_OUT_TEXCOORD0 + unit]) continue;
    w[G2_W3] |= kTexCoordFormat << 3 * unit;
    w[G2_W4] |= 1u << (kTexCoordEnableShift + unit);
  }
  // Applies when no output but the position, at most, has been given a format. The mask ~3 leaves
  // the position's bits out of the test, which is why this must follow both output loops.
  if (!compiled.outputWritten[G2_OUT_COLOR0] && (w[G2_W2] & ~3u) == 0 && w[G2_W3] == 0) w[G2_W3] = kNoColourFormat;
  compiled.routing = w;
}

// A shader that reads the normal, one texture coordinate and the front shininess needs 5 + 4 + 5 +
// 2 = 16 words.
void G2ComputeImmediateVertexSize(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  const auto& read = compiled.inputRead;
  uint32_t size = kPositionWords;
  if (read[G2_READ_NORMAL]) size += kNormalWords;
  for (uint32_t unit = 0; unit < 6; ++unit) size += read[G2_READ_TEXCOORD0 + unit] ? kVectorWords : 0;
  for (const G2InputRead input : kVectorInputs) size += read[input] ? kVectorWords : 0;
  if (read[G2_READ_INPUT3] && shader.ownedByProgram) size -= 1;  // a three-component secondary colour
  size += (read[G2_READ_INPUT15Z] ? kScalarWords : 0) + (read[G2_READ_INPUT15W] ? kScalarWords : 0);
  for (const VsSymbol& symbol : shader.symbols.All()) {
    // Variants that the compiled code does not use, or whose value is locked, take no space in the
    // vertex.
    if (!symbol.usedByCompiled || symbol.storage != GL_VARIANT_EXT || symbol.valueLocked) continue;
    // A type that is neither scalar nor vector counts as four vectors, 20 words.
    size += symbol.dataType == GL_SCALAR_EXT   ? kScalarWords
            : symbol.dataType == GL_VECTOR_EXT ? kVectorWords
                                               : 4 * kVectorWords;
  }
  compiled.immediateVertexSize = size;
}

}  // namespace zrv::gl
