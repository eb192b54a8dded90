// Copies between a drawable's buffers, in-stream copies, fills and the pixel-format slots of the third generation.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <array>

#include "opengl/base/call_if_set.h"
#include "opengl/context/command_prologue.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/surface_copies.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"
#include "tests/opengl/layers/g3_pixel/g3_bare_context.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;
using ::testing::ElementsAre;

// Builds the commands for copies and fills between surfaces, decodes them with PacketLog and
// checks the registers, draws and vertices they contain. The DrawableCopies tests write into a
// plain array of words and need no context. The pixel-format tests question a bare context. The
// G3DrawableProcs tests start the driver and a window: its copies are run and checked pixel by
// pixel in the back buffer, while its fills are only decoded from the context's stream, whose
// write pointer is then set back so that the commands are dropped.
SurfaceDescription Buffer(uint32_t address, Rect rect, SurfaceFormat format = kSurfaceArgb8888) {
  return {.address = address,
          .width = 640,
          .height = 480,
          .pitchBytes = 640 * 4,
          .pitchPixels = 640,
          .format = format,
          .rect = rect,
          .glFormat = GL_BGRA,
          .glType = GL_UNSIGNED_BYTE};
}

class DrawableCopies : public ::testing::Test {
 protected:
  // The log covers the words from the start of words_ to the end that the builder returns, so a
  // builder that writes nothing gives an empty log. The next call refills words_, so finish with
  // one log before building another.
  PacketLog Build(const SurfaceCopyRequest& request, bool depth = false, bool withTemporary = true) {
    words_.assign(1 << 14, 0xDEADBEEF);
    // A null pointer tells the builder that there is no temporary surface to go through.
    const SurfaceDescription* temporary = withTemporary ? &temporary_ : nullptr;
    uint32_t* end = depth ? G3BuildDrawableDepthCopy(target_, words_.data(), request, temporary)
                          : G3BuildDrawableBlit(target_, words_.data(), request, temporary);
    return PacketLog({words_.data(), end});
  }

  BlitTarget target_{.windowWidth = 640, .windowHeight = 480, .screenWidth = 3200};
  // 16 x 16 pixels of four bytes, hence the pitch of 64: just large enough for the overlapping 16
  // x 16 copy below.
  SurfaceDescription temporary_{
      .address = 0x900000, .width = 16, .height = 16, .pitchBytes = 64, .pitchPixels = 16, .format = kSurfaceArgb8888};
  std::vector<uint32_t> words_;
};

// The fill's room is reserved before its state is written, multisampled or not.
TEST_F(DrawableCopies, AFillsStateFitsTheRoomThatIsReservedForIt) {
  words_.assign(1 << 12, 0xDEADBEEF);
  for (const bool multisampled : {false, true}) {
    BlitTarget target = target_;
    target.antialiased = multisampled;
    // Set in both passes, so only the antialiased flag and the destination's own flag tell them
    // apart.
    target.samples = 4;
    SurfaceDescription destination = Buffer(0x100000, {0, 0, 640, 480});
    destination.multisampled = multisampled;
    const uint32_t* end = G3EmitFillPointState(target, words_.data(), destination);
    EXPECT_LE(static_cast<size_t>(end - words_.data()), kMaxFillStateWords);
  }
}

// Moved right by 10, a 16-wide rectangle still shares columns 10 to 15 with its source. The second
// row shares a 6 x 6 corner. Identical rectangles are expected to answer false although they cover
// each other entirely.
TEST_F(DrawableCopies, OverlapWithinOneSurfaceIsTestedEdgeByEdge) {
  struct Row {
    Rect source;
    Rect destination;
    bool overlaps;
  };
  for (const Row& row :
       {Row{{0, 0, 16, 16}, {10, 0, 26, 16}, true},                                               // Moved right by 10.
        Row{{10, 10, 26, 26}, {0, 0, 16, 16}, true}, Row{{0, 0, 16, 16}, {0, 0, 16, 16}, false},  // Onto itself.
        Row{{0, 0, 16, 16}, {100, 100, 116, 116}, false}}) {
    EXPECT_EQ(G3CopyOverlaps(Buffer(0x1000, row.source), Buffer(0x1000, row.destination)), row.overlaps)
        << row.destination.left;
  }
  // The same rectangles as in the first row, which overlap there; here the different addresses
  // alone decide the answer.
  EXPECT_FALSE(G3CopyOverlaps(Buffer(0x1000, {0, 0, 16, 16}), Buffer(0x2000, {10, 0, 26, 16}))) << "Another buffer";
}

TEST_F(DrawableCopies, AnOverlappingCopyGoesThroughTheTemporarySurfaceAndNoneWithoutIt) {
  // One address for both sides, and columns 10 to 15 belong to both rectangles.
  const SurfaceCopyRequest request{Buffer(0x1000, {0, 0, 16, 16}), Buffer(0x1000, {10, 0, 26, 16})};
  const PacketLog log = Build(request);
  ASSERT_EQ(log.Draws().size(), 2u);
  EXPECT_EQ(log.AtDraw(0, 0x138A), 0x900000u) << "First into the temporary";
  EXPECT_EQ(log.AtDraw(0, 0x10F4), 0xFFFFFFFFu);
  EXPECT_EQ(log.AtDraw(1, 0x1150), 0x900000u) << "Then out of it";
  EXPECT_EQ(log.AtDraw(1, 0x138A), 0x1000u);
  // The vertex gives the destination's left and top, 10 and 0, then 0 and 0 as the place to read
  // from.
  EXPECT_EQ(log.Draws()[1].Vertices<4>()[1], (std::array<float, 4>{10, 0, 0, 0}));

  EXPECT_TRUE(Build(request, false, false).Words().empty()) << "Without its temporary surface nothing is written";
}

TEST_F(DrawableCopies, APlainCopyIsOneRectangleAndIndicesExpandThroughThePalette) {
  // The addresses differ, so no overlap arises and one draw is enough.
  const PacketLog plain = Build({Buffer(0x1000, {0, 0, 16, 16}), Buffer(0x80000, {32, 32, 48, 48})});
  ASSERT_EQ(plain.Draws().size(), 1u);
  EXPECT_THAT(plain.Run(0x13C0, 2), ElementsAre(0u, 7u));
  EXPECT_EQ(plain.Last(0x1383), 0xFu);

  const PacketLog expanded =
      Build({Buffer(0x1000, {0, 0, 16, 16}, kSurfaceIndex8), Buffer(0x80000, {0, 0, 16, 16}, kSurfaceRgb565)});
  EXPECT_EQ(expanded.Last(0x11A9), 0x3901u);
  EXPECT_EQ(expanded.Last(0x1041), 3u);
  EXPECT_EQ(expanded.Count(0x10F4), 0u) << "Clipped like any copy";
}

TEST_F(DrawableCopies, ASourceThatReachesFarRightTakesTheSectionedPath) {
  // Buffer() describes 640 pixels a row, but this rectangle ends at column 2700. Width and both
  // pitches must grow together, with pitchBytes four times pitchPixels.
  SurfaceDescription source = Buffer(0x1000, {2600, 0, 2700, 16});
  source.width = 3200;
  source.pitchPixels = 3200;
  source.pitchBytes = 3200 * 4;
  SurfaceDescription destination = Buffer(0x800000, {0, 0, 100, 16});
  destination.width = 3000;
  const PacketLog log = Build({source, destination});
  ASSERT_EQ(log.Draws().size(), 1u);
  // (2656 - 3000) * 12 is -4128, whose low 16 bits are 0xEFE0. The cast and mask reduce the
  // expected negative number to that form.
  EXPECT_EQ(log.Last(0x10A4), static_cast<uint32_t>((2656 - 3000) * 12) & 0xFFFF);
  EXPECT_EQ(log.Count(0x10F4), 0u) << "Unclipped, unflipped";
}

TEST_F(DrawableCopies, ADepthCopyWritesDepthOnlyAndGivesTheChannelsBack) {
  const PacketLog log = Build({Buffer(0x1000, {0, 0, 16, 16}), Buffer(0x2000, {0, 0, 16, 16})}, true);
  ASSERT_EQ(log.Draws().size(), 1u);
  EXPECT_EQ(log.AtDraw(0, 0x13C0), 6u);
  // AtDraw looks at the draw itself and Last at the end of the stream: the channels are off while
  // the rectangle is drawn and on again after it.
  EXPECT_EQ(log.AtDraw(0, 0x1383), 0u);
  // The destination's address goes to this register, not to 0x138A as in the colour copies above.
  EXPECT_EQ(log.AtDraw(0, 0x13C8), 0x2000u);
  EXPECT_EQ(log.Last(0x1383), 0xFu);
}

class G3PreferredPixelFormat : public G3BareTest {};

TEST_F(G3PreferredPixelFormat, AnswersTheEnginesLayoutForEachRequest) {
  struct Row {
    GLenum format, type;
    PreferredPixelFormat answer;
  };
  // The answer may differ from the request in format, type and size. Alpha as GL_INT becomes
  // 16-bit unsigned, two bytes a pixel, and luminance bytes become four-byte BGRA. GL_BGR in 5_6_5
  // stays at two bytes a pixel, whereas GL_RGB in 5_6_5 widens to four.
  for (const Row& row : {Row{GL_RED, GL_BYTE, {GL_RED, GL_UNSIGNED_BYTE, 1, 8}},
                         Row{GL_ALPHA, GL_INT, {GL_ALPHA, GL_UNSIGNED_SHORT, 2, 16}},
                         Row{GL_GREEN, GL_FLOAT, {GL_GREEN, GL_FLOAT, 4, 25}},
                         Row{GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV, {GL_BGRA, GL_UNSIGNED_SHORT, 8, 17}},
                         Row{GL_RGBA, GL_FLOAT, {GL_BGRA, GL_FLOAT, 16, 22}},
                         Row{GL_BGR, GL_UNSIGNED_SHORT_5_6_5, {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, 4}},
                         Row{GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_BGRA, GL_UNSIGNED_BYTE, 4, 6}},
                         Row{GL_LUMINANCE, GL_UNSIGNED_BYTE, {GL_BGRA, GL_UNSIGNED_BYTE, 4, 6}}}) {
    const PreferredPixelFormat answer = ctx().layerSurfaces->GetPreferredPixelFormat(ctx(), row.format, row.type);
    EXPECT_EQ(answer.format, row.answer.format) << std::hex << row.format << " " << row.type;
    EXPECT_EQ(answer.type, row.answer.type) << std::hex << row.format << " " << row.type;
    EXPECT_EQ(answer.bytesPerPixel, row.answer.bytesPerPixel) << std::hex << row.format << " " << row.type;
    EXPECT_EQ(answer.surfaceFormat, row.answer.surfaceFormat) << std::hex << row.format << " " << row.type;
  }
}

TEST_F(G3PreferredPixelFormat, FrontAndBackIsTwoDrawBuffersForWidePixelsOnly) {
  EXPECT_EQ(ctx().layerValidation->SetDrawBufferFrontAndBack, nullptr) << "32 bits a pixel draw both with one output";
  // Called directly, because the slot is null in this context. GL_BACK alone is declined; only the
  // combined request below is taken.
  EXPECT_FALSE(G3SetDrawBufferFrontAndBack(ctx(), GL_BACK));
  ASSERT_TRUE(G3SetDrawBufferFrontAndBack(ctx(), GL_FRONT_AND_BACK));
  EXPECT_EQ(ctx().drawBuffers->DrawBufferMask, 0b11u);
  EXPECT_THAT(ctx().drawBuffers->resolved, ::testing::ElementsAre(GL_FRONT, GL_BACK, GL_NONE, GL_NONE));
  GLint selected = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &selected);
  // The query gives back the value that was asked for, not the first of the two buffers it was
  // resolved into.
  EXPECT_EQ(selected, GL_FRONT_AND_BACK);
}

// On a third-generation board, through the kernel drivers: the copies run in buffers of their own.
class G3DrawableProcs : public DriverTest {
 protected:
  // The generation has to be chosen before Start() runs in SetUp, so it is set in the constructor.
  G3DrawableProcs() { config.adapter.generation = sim::Generation::kG3; }
  void SetUp() override {
    Start();
    ctx = &CreateContext(OpenWindow({0, 0, 640, 480}));
  }
  Drawable& drawable() { return *ctx->drawable; }
  // Source and destination start as copies of one description, so they share address, pitch and
  // format. Only the rectangles decide whether the copy overlaps.
  SurfaceCopyRequest WithinBack(Rect source, Rect destination) {
    SurfaceDescription back = IcdDescribeBuffer(drawable(), *drawable().backLeft);
    SurfaceCopyRequest request{back, back};
    request.source.rect = source;
    request.destination.rect = destination;
    return request;
  }
  GlContext* ctx = nullptr;
};

// The card runs the rectangle's own vertex program, which hands on the coordinates that its streams bring: each
// pixel comes from its own texel, not all from one.
TEST_F(G3DrawableProcs, TheCardCopiesEveryPixelOfTheSource) {
  const DrawableBuffer& back = *drawable().backLeft;
  const auto pixel = [&](int x, int y) -> uint32_t& {
    return *reinterpret_cast<uint32_t*>(back.address + ptrdiff_t{y} * back.pitchBytes + x * 4);
  };
  for (int y = 0; y < 32; ++y) {
    // Every pixel gets a value of its own: x = 5, y = 3 gives 0xFF050306. Both coordinates stay
    // below 256, so neither spills into the next byte.
    for (int x = 0; x < 48; ++x) pixel(x, y) = 0xFF000000u | x << 16 | y << 8 | (x ^ y);
  }
  // The pixels are read right after this call, without a glFinish, so the copy must have landed by
  // the time it returns true.
  ASSERT_TRUE(G3RunDrawableBlit(drawable(), WithinBack({0, 0, 48, 32}, {100, 200, 148, 232})));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) ASSERT_EQ(pixel(100 + x, 200 + y), pixel(x, y)) << x << ", " << y;
  }
}

// The drawable's copy into the context's own stream lands as the one-shot copy does, also through the temporary
// surface when the rectangles overlap.
TEST_F(G3DrawableProcs, ACopyInTheContextsStreamLandsAsTheOneShotCopy) {
  const DrawableBuffer& back = *drawable().backLeft;
  const auto pixel = [&](int x, int y) -> uint32_t& {
    return *reinterpret_cast<uint32_t*>(back.address + ptrdiff_t{y} * back.pitchBytes + x * 4);
  };
  ASSERT_NE(drawable().layer->BlitSurfaceInStream, nullptr);
  // The first destination lies clear of the source; the second shares columns 20 to 47 and rows 10
  // to 31 with it.
  for (const Rect destination : {Rect{100, 200, 148, 232}, Rect{20, 10, 68, 42}}) {
    SCOPED_TRACE(destination.left);
    // An overlapping copy overwrites part of its own source, so the expected values are kept here
    // instead of being read back from the buffer.
    std::vector<uint32_t> source;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 48; ++x) source.push_back(pixel(x, y) = 0xFF000000u | x << 16 | y << 8 | (x ^ y));
    }
    drawable().layer->BlitSurfaceInStream(*ctx, WithinBack({0, 0, 48, 32}, destination));
    // The copy is only in the context's stream until now; the pixels may be read once the card has
    // finished it.
    glFinish();
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 48; ++x) {
        ASSERT_EQ(pixel(destination.left + x, destination.top + y), source[y * 48 + x]) << x << ", " << y;
      }
    }
  }
}

TEST_F(G3DrawableProcs, ACopyWhoseTemporarySurfaceCannotBeHadAnswersFalse) {
  const size_t submitted = Submissions().size();
  // The rectangles share columns 10 to 63, so the copy needs a temporary surface, and this answer
  // makes its allocation fail.
  AlwaysAnswer(PacketOf(MemoryService::kAllocateBlock), KIF_STATUS_NO_LOCAL_MEMORY);
  EXPECT_FALSE(G3RunDrawableBlit(drawable(), WithinBack({0, 0, 64, 64}, {10, 0, 74, 64})));
  StopAnswering();
  // The failure must come before anything is sent: no half of the copy may reach the card.
  EXPECT_EQ(Submissions().size(), submitted);
}

// The fill writes into the context's stream, which a context on the kernel drivers has.
TEST_F(G3DrawableProcs, AClearIsOnePointCentredOnTheRectangleWithHalfSizesOnTheGrid) {
  ASSERT_NE(ctx->cursor->CommandWritePointer, nullptr);
  ASSERT_TRUE(drawable().backLeft->isPrivate);
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  // Empties the stream of pending commands first, so that the log from start holds what the fill
  // itself writes.
  KifFlushCommandBuffer(*ctx);
  uint32_t* start = ctx->cursor->CommandWritePointer;
  G3FillBufferRect(*ctx, *drawable().backLeft, drawable(), {0, 0, 640, 480}, 0);
  const PacketLog log({start, static_cast<const uint32_t*>(ctx->cursor->CommandWritePointer)});
  ASSERT_EQ(log.Draws().size(), 1u);
  EXPECT_EQ(log.Draws()[0].header, 0xC0083500u);
  EXPECT_EQ(log.Draws()[0].control, 0x00010031u);
  // Width in the high half and height in the low half, each as half the size in twelfths of a
  // pixel: 640 * 6 = 0x0F00 and 480 * 6 = 0x0B40.
  EXPECT_EQ(log.AtDraw(0, 0x1087), 0x0F000B40u);
  EXPECT_EQ(log.AtDraw(0, 0x138A), drawable().backLeft->gpuAddress);
  // The centre of the 640 x 480 rectangle, depth 0 and w 1, then the clear colour.
  EXPECT_THAT(log.Draws()[0].Vertices<8>()[0], ElementsAre(320.0f, 240.0f, 0.0f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(log.Last(0x1087), 6u | 6u << 16) << "The points' own size comes back";
  // The card does not yet draw this generation's points.
  ctx->cursor->CommandWritePointer = start;
}

// The fill draws with the engine set up for itself; what the application set is in force again afterwards.
TEST_F(G3DrawableProcs, AClearLeavesTheEngineWithTheApplicationsState) {
  // Each of these differs from GL's initial state, so a fill that merely went back to the defaults
  // would be noticed.
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);
  glEnable(GL_CULL_FACE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 0.5f);
  // Validation writes the state into the stream and the flush submits it, so that the card's
  // registers hold it before the comparison.
  CoreValidateIfPending(*ctx);
  CallIfSet(ctx->layerValidation->EmitDirtyState, *ctx);
  KifFlushCommandBuffer(*ctx);
  constexpr std::array kRestored{0x1383u, 0x13C0u, 0x13C1u, 0x10AEu, 0x12F5u, 0x854u, 0x878u, 0x82Du};
  // What the engine holds when it reaches the fill: the card's registers as the last submission left them, then what
  // the new buffer's full state writes ahead of the fill (the application's stream list among them).
  uint32_t* start = ctx->cursor->CommandWritePointer;
  const PacketLog ahead({static_cast<const uint32_t*>(ctx->cursor->CommandBufferStart), start});
  std::array<uint32_t, kRestored.size()> before{};
  for (size_t i = 0; i < kRestored.size(); ++i) {
    // A value in the current buffer comes after anything already submitted, so it takes
    // precedence; the chip's stored register counts only when the buffer does not write it.
    const bool written = ahead.Count(kRestored[i]) != 0;
    before[i] = written ? ahead.Last(kRestored[i]) : machine().adapter().chip().Stored(kRestored[i]);
  }
  G3FillBufferRect(*ctx, *drawable().backLeft, drawable(), {0, 0, 64, 64}, 0);
  const PacketLog log({start, static_cast<const uint32_t*>(ctx->cursor->CommandWritePointer)});
  ASSERT_EQ(log.Draws().size(), 1u);
  EXPECT_EQ(log.AtDraw(0, 0x13C0) & 0x3, 0u) << "no depth test for the point";
  for (size_t i = 0; i < kRestored.size(); ++i) {
    // Last takes the final write in the fill's own commands, so each of these registers must be
    // written again with its earlier value.
    EXPECT_EQ(log.Last(kRestored[i]), before[i]) << "as the card had it before, " << std::hex << kRestored[i];
  }
  // Bits 0 and 2 are set, for the two channels that are enabled.
  EXPECT_EQ(log.Last(0x1383) & 0xF, 0x5u) << "red and blue, as glColorMask left them";
  // Drops the fill's commands from the stream, so they are not submitted later.
  ctx->cursor->CommandWritePointer = start;
}

}  // namespace
}  // namespace zrv::test
