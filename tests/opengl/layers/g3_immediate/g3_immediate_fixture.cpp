/*
 * Captures the command buffers that a test submits and turns their words back into points, lines
 * and triangles. SetUp replaces the layer's ParkOpenPrimitive with a hook that copies the buffer
 * being submitted into captured, reached through a static pointer, and TearDown undoes this.
 * Settle has to follow a state change, because validation replaces the entries under test.
 * DecodeBuffers then walks the packets, tracks the registers and passes vertices to an Assembler,
 * which builds the shapes when the primitive ends.
 */
#include "tests/opengl/layers/g3_immediate/g3_immediate_fixture.h"

#include "opengl/context/command_prologue.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/g3/draw/extension_draws.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/state/init.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"

namespace zrv::test {
namespace {

using namespace gl;

// The engine's own numbers, written out here so that a mistake in the driver's cannot cancel itself.
constexpr uint32_t kType = 0x821, kEnd = 0x92B, kColorRegs = 0x918, kPacked = 0x927;
constexpr uint32_t kPos2 = 0x924, kPos3 = 0x928, kPos4 = 0x8C0;

struct Assembler {
  Decoded& out;
  uint32_t code = 0;
  std::vector<DecodedVertex> v;

  // Vertices that do not complete a shape are dropped: five under code 4 give one triangle.
  void Close() {
    const size_t n = v.size();
    const auto tri = [&](size_t a, size_t b, size_t c) { out.triangles.push_back({v[a], v[b], v[c]}); };
    switch (code) {
      case 0x1: out.points.insert(out.points.end(), v.begin(), v.end()); break;
      case 0x2:
        for (size_t i = 0; i + 1 < n; i += 2) out.lines.push_back({v[i], v[i + 1]});
        break;
      case 0x3:
      case 0xC:
        for (size_t i = 0; i + 1 < n; ++i) out.lines.push_back({v[i], v[i + 1]});
        // A loop is a strip with one more line, from the last vertex back to the first.
        if (code == 0xC && n > 2) out.lines.push_back({v[n - 1], v[0]});
        break;
      case 0x4:
        for (size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
        break;
      case 0x6:
        // Odd triangles swap their first two corners to keep the winding: i = 1 gives 2, 1, 3.
        for (size_t i = 0; i + 2 < n; ++i) i % 2 == 0 ? tri(i, i + 1, i + 2) : tri(i + 1, i, i + 2);
        break;
      case 0x5:
      case 0xF:
        for (size_t i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
        break;
      case 0xD:
        for (size_t i = 0; i + 3 < n; i += 4) tri(i, i + 1, i + 2), tri(i, i + 2, i + 3);
        break;
      case 0xE:
        // Vertices come in pairs across the strip, so the outline of the first quad is 0, 1, 3, 2.
        for (size_t i = 0; i + 3 < n; i += 2) tri(i, i + 1, i + 3), tri(i, i + 3, i + 2);
        break;
      default: out.faults.push_back("unknown primitive code"); break;
    }
    v.clear();
    code = 0;
  }
};

}  // namespace

Decoded DecodeBuffers(const std::vector<Words>& buffers) {
  Decoded decoded;
  Assembler primitive{decoded};
  // Declared outside the loop because registers keep their values from one buffer to the next.
  std::map<uint32_t, uint32_t> regs;
  bool open = false;
  for (const Words& words : buffers) {
    for (size_t at = 0; at < words.size();) {
      const uint32_t header = words[at];
      const uint32_t kind = header >> 30;
      if (kind == 2) {
        ++at;
        continue;
      }
      const uint32_t count = ((header >> 16) & 0x3FFF) + 1;
      // Type 1 has a fixed length of three words, whatever its count bits say.
      if (kind == 1) {
        at += 3;
        continue;
      }
      if (at + 1 + count > words.size()) {
        decoded.faults.push_back("packet past the end of its buffer");
        break;
      }
      const uint32_t* data = &words[at + 1];
      at += 1 + count;
      // Type 3 data is stepped over, so vertices sent that way add no shapes; only their
      // primitives are counted.
      if (kind == 3) continue;
      const uint32_t first = header & 0x1FFF;
      for (uint32_t i = 0; i < count; ++i) regs[first + i] = data[i];
      if (first == kPacked) {
        // Spreads the packed bytes over the four float registers, lowest byte first, so that both
        // ways of setting a colour compare equal.
        for (uint32_t c = 0; c < 4; ++c) regs[kColorRegs + c] = Bits((data[0] >> 8 * c & 0xFF) / 255.0f);
      }
      if (first == kType) {
        if (open) decoded.faults.push_back("a primitive opened inside another");
        open = true;
        ++decoded.primitives;
        primitive.code = data[0];
      } else if (first == kEnd) {
        if (!open) decoded.faults.push_back("an end outside a primitive");
        open = false;
        primitive.Close();
      } else if (first == kPos2 || first == kPos3 || first == kPos4) {
        // The engine draws no vertex outside a primitive.
        if (!open) {
          decoded.faults.push_back("a vertex outside a primitive");
          continue;
        }
        primitive.v.push_back({FloatOf(data[0]),
                               FloatOf(data[1]),
                               {regs[kColorRegs], regs[kColorRegs + 1], regs[kColorRegs + 2], regs[kColorRegs + 3]}});
      }
    }
  }
  if (open) decoded.faults.push_back("a primitive left open");
  return decoded;
}

void G3Immediate::SetUp() {
  OpenBoardContext();
  ASSERT_EQ(ctx().generation, 3);
  buffers = &captured;
  // Every buffer, as it goes to the engine.
  park_ = std::exchange(ctx().layer->ParkOpenPrimitive, [](GlContext& c) {
    // Parking comes first, so that whatever it writes is inside the copied range.
    G3ParkOpenPrimitive(c);
    buffers->emplace_back(static_cast<const uint32_t*>(c.cursor->CommandStateMark),
                          static_cast<const uint32_t*>(c.cursor->CommandWritePointer));
  });
  ctx().layerVertices->ComputeVertexFog = G3EmitVertexFogCoord;
  ASSERT_NE(ctx().cursor->CommandWritePointer, nullptr);
  Settle();
  KifFlushCommandBuffer(ctx());
  // The packets of the set-up itself are flushed and forgotten, so captured starts with the test's
  // own.
  captured.clear();
}

// The generic validation installs the processor's entries; the layer's go in after it.
void G3Immediate::Settle() {
  CoreValidateIfPending(ctx());
  G3InstallDirectImmediateEntries(Table());
  G3InstallDirectAttributeEntries(Table());
  G3InstallMaterialEntries(Table());
  G3InstallExtensionDraws(Table());
  // The engine transforms: the layer's validation would have chosen its path.
  ctx().path->SoftwareTransformActive = false;
}

// The hook writes through buffers, now null, so the original has to be back before the base class
// tears the context down.
void G3Immediate::TearDown() {
  buffers = nullptr;
  ctx().layer->ParkOpenPrimitive = park_;
  BoardContextTest::TearDown();
}

void G3Immediate::FillStreamUpTo(size_t words) {
  while (ctx().cursor->FreeDwords() > words) *ctx().cursor->CommandWritePointer++ = kFillerWord;
}

std::vector<Words> G3Immediate::Flushed() {
  KifFlushCommandBuffer(ctx());
  return captured;
}

}  // namespace zrv::test
