/*
 * Collects the words a context writes to its command buffers and turns them back into primitives
 * named by vertex number. SetUp puts KeepBuffer in the layer's ParkOpenPrimitive slot, where each
 * call saves the words written so far and then runs the proc it displaced. Take adds what the
 * current buffer holds and hands everything over. StreamPrimitives splits such words with
 * PacketsOf and expands each draw through PrimitivesOfCode, in a form that compares equal however
 * a triangle or line was started.
 */
#include "tests/opengl/layers/g3_arrays/g3_arrays_fixture.h"

#include <algorithm>

#include "opengl/context/command_prologue.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/layers/g3/state/init.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/path_state.h"

namespace zrv::test {
namespace {

// KeepBuffer is a plain function that gets only the context, so it finds its test here; one
// fixture can be set up at a time.
G3ArraysTest* watching = nullptr;

// (7, 3, 5) becomes {3, 5, 7} but (7, 5, 3) becomes {3, 7, 5}, so opposite windings stay
// different.
Primitive Triangle(uint32_t a, uint32_t b, uint32_t c) {
  // Rotate so that the lowest comes first; the order around the triangle stays.
  Primitive t{a, b, c};
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return t;
}

Primitive Line(uint32_t a, uint32_t b) { return {std::min(a, b), std::max(a, b)}; }

}  // namespace

std::vector<WordPacket> PacketsOf(const Words& words) {
  std::vector<WordPacket> packets;
  for (size_t i = 0; i < words.size();) {
    const uint32_t header = words[i];
    // A header with top bits 2 has no data; otherwise bits 16 to 29 hold the count less one, so
    // 0x00020928 is followed by three words.
    const size_t count = header >> 30 == 2 ? 0 : (header >> 16 & 0x3FFF) + 1;
    // A packet cut off by the end of the words keeps just the data that is there.
    const size_t end = std::min(words.size(), i + 1 + count);
    packets.push_back({header, Words(words.begin() + i + 1, words.begin() + end)});
    i = end;
  }
  return packets;
}

std::vector<Primitive> PrimitivesOfCode(uint32_t code, const std::vector<uint32_t>& v) {
  std::vector<Primitive> out;
  const size_t n = v.size();
  switch (code) {
    case 0x1:
      for (uint32_t x : v) out.push_back({x});
      break;
    case 0x2:
      for (size_t i = 0; i + 1 < n; i += 2) out.push_back(Line(v[i], v[i + 1]));
      break;
    case 0x3:
      for (size_t i = 0; i + 1 < n; ++i) out.push_back(Line(v[i], v[i + 1]));
      break;
    case 0xC:
      for (size_t i = 0; i + 1 < n; ++i) out.push_back(Line(v[i], v[i + 1]));
      // With two vertices the closing line would repeat the one already added.
      if (n > 2) out.push_back(Line(v[n - 1], v[0]));
      break;
    case 0x4:
      for (size_t i = 0; i + 2 < n; i += 3) out.push_back(Triangle(v[i], v[i + 1], v[i + 2]));
      break;
    case 0x6:
      for (size_t i = 0; i + 2 < n; ++i) {
        // Odd triangles swap their first two vertices to keep the strip's winding: 0, 1, 2, 3
        // gives {0, 1, 2} and {1, 3, 2}.
        out.push_back(i % 2 == 0 ? Triangle(v[i], v[i + 1], v[i + 2]) : Triangle(v[i + 1], v[i], v[i + 2]));
      }
      break;
    case 0x5:
    case 0xF:
      for (size_t i = 1; i + 1 < n; ++i) out.push_back(Triangle(v[0], v[i], v[i + 1]));
      break;
    case 0xD:
      for (size_t i = 0; i + 3 < n; i += 4) {
        out.push_back(Triangle(v[i], v[i + 1], v[i + 2]));
        out.push_back(Triangle(v[i], v[i + 2], v[i + 3]));
      }
      break;
    case 0xE:
      for (size_t i = 0; i + 3 < n; i += 2) {
        out.push_back(Triangle(v[i], v[i + 1], v[i + 3]));
        out.push_back(Triangle(v[i], v[i + 3], v[i + 2]));
      }
      break;
    default: ADD_FAILURE() << "primitive code " << code;
  }
  return out;
}

std::vector<Primitive> PrimitivesOf(uint32_t mode, const std::vector<uint32_t>& vertices) {
  // Indexed by GL mode, so the mode must not exceed GL_POLYGON (9).
  constexpr uint32_t kCodes[] = {0x1, 0x2, 0xC, 0x3, 0x4, 0x6, 0x5, 0xD, 0xE, 0xF};
  return PrimitivesOfCode(kCodes[mode], vertices);
}

void G3ArraysTest::SetUp() {
  OpenBoardContext();
  ASSERT_EQ(ctx().generation, 3);
  gl::CoreValidateIfPending(ctx());
  ctx().path->SoftwareTransformActive = false;  // As the layer's validation chooses once the engine transforms.
  watching = this;
  park_ = std::exchange(ctx().layer->ParkOpenPrimitive, KeepBuffer);
  from_ = ctx().cursor->CommandWritePointer;
}

void G3ArraysTest::TearDown() {
  watching = nullptr;
  // Put back before the base class tears down, since KeepBuffer would dereference the cleared
  // pointer.
  ctx().layer->ParkOpenPrimitive = park_;
  BoardContextTest::TearDown();
}

void G3ArraysTest::KeepBuffer(gl::GlContext& ctx) {
  G3ArraysTest& test = *watching;
  // A null from_ means a flush came since the last Take, so the unread words begin at the state
  // mark.
  const uint32_t* from = test.from_ ? test.from_ : ctx.cursor->CommandStateMark;
  test.kept_.insert(test.kept_.end(), from, static_cast<const uint32_t*>(ctx.cursor->CommandWritePointer));
  test.from_ = nullptr;
  ++test.flushes_;
  if (test.park_) test.park_(ctx);
}

Words G3ArraysTest::Take() {
  const uint32_t* from = from_ ? from_ : ctx().cursor->CommandStateMark;
  kept_.insert(kept_.end(), from, static_cast<const uint32_t*>(ctx().cursor->CommandWritePointer));
  from_ = ctx().cursor->CommandWritePointer;
  return std::exchange(kept_, {});
}

void G3ArraysTest::FillUpTo(size_t words) {
  // PacketsOf reads this word as a packet without data, so filling does not disturb the packets
  // after it.
  constexpr uint32_t kFiller = 0x80000000;
  while (ctx().cursor->FreeDwords() > words) *ctx().cursor->CommandWritePointer++ = kFiller;
}

std::vector<Primitive> G3ArraysTest::StreamPrimitives(const Words& words, uint32_t baseAddress, uint32_t strideBytes) {
  std::vector<Primitive> out;
  uint32_t firstVertex = 0;
  for (const WordPacket& packet : PacketsOf(words)) {
    // With base 0x1000 and stride 12, address 0x1018 gives vertex 2, which holds for the draws up
    // to the next such packet.
    if (packet.IsRegisters(0x830)) firstVertex = (packet.data.at(2) - baseAddress) / strideBytes;
    if (!packet.IsCommand(0x34)) continue;
    const uint32_t control = packet.data.at(0);
    const uint32_t count = control >> 16;
    std::vector<uint32_t> vertices;
    if ((control & 0x30) == 0x20) {
      for (uint32_t i = 0; i < count; ++i) vertices.push_back(firstVertex + i);
    } else {
      EXPECT_EQ(packet.data.size(), 1 + (count + 1) / 2);
      // Two indices share a word, low half first.
      for (uint32_t i = 0; i < count; ++i)
        vertices.push_back(firstVertex + (packet.data.at(1 + i / 2) >> (i % 2 * 16) & 0xFFFF));
    }
    const std::vector<Primitive> batch = PrimitivesOfCode(control & 0xF, vertices);
    out.insert(out.end(), batch.begin(), batch.end());
  }
  return out;
}

}  // namespace zrv::test
