// The software rasteriser's depth tests and stencil access on a third-generation context's buffers.
#include <gmock/gmock.h>

#include <cstring>

#include "opengl/context/context.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/surface/depth_access.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/stencil_state.h"
#include "tests/opengl/layers/board_context.h"

namespace zrv::test {
namespace {

using namespace gl;

struct HookCall {
  int x, y;
  std::byte* address;
};
// Global because the hook is a plain function with no fixture to write to. Start empties it, so
// calls from an earlier test do not count.
std::vector<HookCall> hookCalls;
void RecordHook(GlContext&, int x, int y, std::byte* address) { hookCalls.push_back({x, y, address}); }

// A context made on a third-generation board as programs make one, with the depth buffer of its pixel format.
class G3DepthAccess : public BoardContextTest {
 protected:
  G3DepthAccess() : BoardContextTest(sim::Generation::kG3) {}

  // May be called again within a test for another format: the access that is open ends first, on
  // the context it began on. If the assertion fails, opened_ stays false and TearDown does not end
  // an access that never began.
  void Start(int depthBits, int stencilBits) {
    if (opened_) EndAccess();
    OpenBoardContext([&](const PIXELFORMATDESCRIPTOR& format) {
      return format.cDepthBits == depthBits && format.cStencilBits == stencilBits;
    });
    ASSERT_EQ(ctx().ancillaryFormat->depthBits, depthBits);
    ctx().procs->BeginBufferAccessProc(ctx(), SW_ACCESS_DEPTH | SW_ACCESS_STENCIL);
    opened_ = true;
    hookCalls.clear();
  }
  // The access has to end while the context still exists, so this comes before the base class
  // takes it down.
  void TearDown() override {
    if (opened_) EndAccess();
    BoardContextTest::TearDown();
  }
  void EndAccess() {
    ctx().procs->EndBufferAccessProc(ctx(), SW_ACCESS_DEPTH | SW_ACCESS_STENCIL);
    opened_ = false;
  }

  SwDepthBufferRecord& Depth() { return ctx().buffers->depth; }
  SwStencilBufferRecord& Stencil() { return ctx().buffers->stencil; }
  // Where the layer finds the pixel, as the software rasteriser does.
  std::byte* At(int x, int y) {
    return ctx().layerSurfaces->GetDepthAddress(ctx(), *Depth().buffer, kWindowOrigin + x, kWindowOrigin + y);
  }
  // A 16-bit buffer fills two bytes of the word and the rest stay zero, so results on both widths
  // compare as plain numbers.
  uint32_t Word(int x, int y) {
    uint32_t word = 0;
    std::memcpy(&word, At(x, y), Depth().bits > 16 ? 4 : 2);
    return word;
  }
  void SetWord(int x, int y, uint32_t word) { std::memcpy(At(x, y), &word, Depth().bits > 16 ? 4 : 2); }

  // A z as the rasteriser gives it: the stored value, before the record's shift.
  bool Test(int index, int x, int y, uint32_t stored) {
    Depth().SelectDepthTestProc(Depth(), index);
    return Depth().DepthPixelTest(Depth(), kWindowOrigin + x, kWindowOrigin + y, stored << Depth().shift);
  }

 private:
  bool opened_ = false;
};

// A table index is the function's distance from GL_NEVER, 0 to 7, plus 8 for no write and 16 for a
// buffer wider than 16 bits. GL_ALWAYS without a write on 24 bits is 7 + 8 + 16 = 31.
constexpr int kWithoutWrite = 8;
constexpr int kWide = 16;
int IndexOf(GLenum function) { return static_cast<int>(function - GL_NEVER); }

TEST_F(G3DepthAccess, APassingWriteKeepsTheStencilByteBelowTheDepth) {
  Start(24, 8);
  // Depth sits in the upper 24 bits and stencil in the low byte: the farthest depth over stencil
  // 0x7F. The incoming 0x123456 is less, so the word becomes 0x1234567F.
  SetWord(3, 4, 0xFFFFFF7F);
  EXPECT_TRUE(Test(kWide + IndexOf(GL_LESS), 3, 4, 0x123456));
  EXPECT_EQ(Word(3, 4), 0x1234567Fu);
  EXPECT_EQ(Depth().ReadDepth(Depth(), kWindowOrigin + 3, kWindowOrigin + 4), 0x123456u);
  EXPECT_EQ(Stencil().ReadStencil(Stencil(), kWindowOrigin + 3, kWindowOrigin + 4), 0x7Fu);

  EXPECT_FALSE(Test(kWide + IndexOf(GL_LESS), 3, 4, 0x200000)) << "a failing test leaves the word";
  EXPECT_EQ(Word(3, 4), 0x1234567Fu);
}

// Each function and write mode, on either width that a pixel format offers, against a stored depth below, equal to
// and above the incoming one.
TEST_F(G3DepthAccess, EveryEntryOfTheTableComparesAndWritesAsItsFunctionSays) {
  for (const int depthBits : {16, 24}) {
    Start(depthBits, depthBits == 24 ? 8 : 0);
    const int wide = depthBits > 16 ? kWide : 0;
    const uint32_t keep = depthBits == 24 ? 0x5A : 0;
    // On 24 bits the stencil byte 0x5A goes under the depth, so 0x200 is stored as 0x2005A and a
    // write that disturbs the stencil fails the comparison. On 16 bits the depth is the whole
    // word.
    const auto place = [&](uint32_t depth) { return depthBits == 24 ? depth << 8 | keep : depth; };
    for (GLenum function = GL_NEVER; function <= GL_ALWAYS; ++function) {
      for (const bool writes : {true, false}) {
        for (const uint32_t stored : {0x100u, 0x200u, 0x300u}) {
          SetWord(1, 1, place(stored));
          // The incoming depth, 0x200, stands on the left of each comparison, as OpenGL defines
          // it: GL_LESS passes over a stored 0x300 and fails over 0x100.
          const bool expected =
              function == GL_ALWAYS || (function == GL_LESS && 0x200 < stored) ||
              (function == GL_EQUAL && 0x200 == stored) || (function == GL_LEQUAL && 0x200 <= stored) ||
              (function == GL_GREATER && 0x200 > stored) || (function == GL_NOTEQUAL && 0x200 != stored) ||
              (function == GL_GEQUAL && 0x200 >= stored);
          const int index = IndexOf(function) + (writes ? 0 : kWithoutWrite) + wide;
          EXPECT_EQ(Test(index, 1, 1, 0x200), expected) << depthBits << " bits, entry " << index << " over " << stored;
          // The word changes only when the test passes and the entry writes; otherwise the stored
          // depth must still be there.
          EXPECT_EQ(Word(1, 1), place(expected && writes ? 0x200 : stored)) << depthBits << " bits, entry " << index;
        }
      }
    }
  }
}

TEST_F(G3DepthAccess, ANarrowBufferComparesAndStoresTheLowSixteenBits) {
  Start(16, 0);
  Depth().shift = 0;  // so that z keeps a bit above the buffer's
  SetWord(0, 0, 0x2345);
  // Cut to 16 bits, 0x11234 is 0x1234, which is less than 0x2345; the full value would fail.
  // Likewise 0x11000 becomes 0x1000 below, not greater than the 0x1234 just stored, though the
  // full value is.
  EXPECT_TRUE(Test(IndexOf(GL_LESS), 0, 0, 0x1'1234));
  EXPECT_EQ(Word(0, 0), 0x1234u);
  EXPECT_FALSE(Test(IndexOf(GL_GREATER), 0, 0, 0x1'1000));
}

TEST_F(G3DepthAccess, NeverAndUnwrittenAlwaysDoNotTouchTheBuffer) {
  Start(24, 8);
  // Outside the buffer a read would come back empty; these answer without finding the pixel at all.
  ctx().layerSurfaces->GetDepthAddress = [](GlContext&, const DrawableBuffer&, int, int) -> std::byte* {
    ADD_FAILURE() << "the depth buffer was read";
    return nullptr;
  };
  // Entries 16, 0 and 31. Their answers do not depend on the stored depth, so a call to the
  // replaced address function is reported as a failure.
  EXPECT_FALSE(Test(kWide + IndexOf(GL_NEVER), 0, 0, 1));
  EXPECT_FALSE(Test(IndexOf(GL_NEVER), 0, 0, 1));
  EXPECT_TRUE(Test(kWide + kWithoutWrite + IndexOf(GL_ALWAYS), 0, 0, 1));
}

TEST_F(G3DepthAccess, EachWriteThatPassesCallsTheSampleHookOnce) {
  Start(24, 8);
  // Set after Start, which opens the context that holds the hook.
  G3(ctx()).DepthWriteHook32 = RecordHook;
  // This is depth 1 over stencil 0. Depth 0x10 fails GL_LESS, then passes GL_GREATER and is
  // written, the one recorded call. Depth 0x20 passes against that 0x10, but its entry does not
  // write.
  SetWord(2, 5, 0x00000100);
  EXPECT_FALSE(Test(kWide + IndexOf(GL_LESS), 2, 5, 0x10));
  EXPECT_TRUE(hookCalls.empty()) << "a failed test calls nothing";
  EXPECT_TRUE(Test(kWide + IndexOf(GL_GREATER), 2, 5, 0x10));
  EXPECT_TRUE(Test(kWide + kWithoutWrite + IndexOf(GL_GREATER), 2, 5, 0x20)) << "passes without a write";
  ASSERT_EQ(hookCalls.size(), 1u);
  EXPECT_EQ(hookCalls[0].x, kWindowOrigin + 2);
  EXPECT_EQ(hookCalls[0].y, kWindowOrigin + 5);
  EXPECT_EQ(hookCalls[0].address, At(2, 5));
}

TEST_F(G3DepthAccess, AStencilWriteKeepsTheBitsOutsideTheMask) {
  Start(24, 8);
  ctx().stencil->writeMask = 0x0F;
  SetWord(1, 2, 0xABCDEF30);
  // The mask takes 0x0B from 0xAB and keeps 0x30 of the old stencil, which gives 0x3B; the depth
  // bits above stay 0xABCDEF.
  Stencil().WriteStencilMasked(Stencil(), kWindowOrigin + 1, kWindowOrigin + 2, 0xAB);
  EXPECT_EQ(Word(1, 2), 0xABCDEF3Bu);
}

}  // namespace
}  // namespace zrv::test
