// An occlusion query answers the same count on the card as on the software pipeline: the samples that pass the
// scissor, stencil and depth tests count whatever the write masks let through, a clear draws none, and the count and
// the occlusion test's result hold however many command buffers the draws fill.
#include <GL/glext.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kSide = 64;

template <typename Pointer>
Pointer Command(const char* name) {
  return reinterpret_cast<Pointer>(wglGetProcAddress(name));
}

// A quad from (x0, y0) to (x1, y1) in window pixels at depth z (-1 near, 1 far).
void Quad(float x0, float y0, float x1, float y1, float z) {
  glBegin(GL_QUADS);
  glVertex3f(x0, y0, z);
  glVertex3f(x1, y0, z);
  glVertex3f(x1, y1, z);
  glVertex3f(x0, y1, z);
  glEnd();
}

// The depth buffer holds 0 (the middle of the range) over the left half, so that a quad at z < 0 passes there.
void LeftHalfAtMiddleDepth() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  Quad(0, 0, kSide / 2, kSide, 0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LESS);
}

struct CountCase {
  const char* name;
  std::function<void()> setUp;  // Outside the query.
  std::function<void()> draw;   // Inside it.
  GLuint expected;
};

const std::vector<CountCase>& Cases() {
  static const std::vector<CountCase> cases = {
      {"AQuad", [] {}, [] { Quad(8, 8, 40, 24, 0); }, 32 * 16},
      {"AnArrayDraw", [] {},
       [] {
         static const float corners[] = {8, 8, 0, 40, 8, 0, 40, 24, 0, 8, 24, 0};
         glEnableClientState(GL_VERTEX_ARRAY);
         glVertexPointer(3, GL_FLOAT, 0, corners);
         glDrawArrays(GL_QUADS, 0, 4);
         glDisableClientState(GL_VERTEX_ARRAY);
       },
       32 * 16},
      {"ColourMaskOff", [] { glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE); }, [] { Quad(8, 8, 40, 24, 0); },
       32 * 16},
      {"OneChannelMasked", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); }, [] { Quad(8, 8, 40, 24, 0); },
       32 * 16},
      {"DepthTestOffBehind", [] { LeftHalfAtMiddleDepth(), glDisable(GL_DEPTH_TEST); },
       [] { Quad(0, 0, kSide, 16, 0.5f); }, kSide * 16},
      {"DepthTestHalfPasses", LeftHalfAtMiddleDepth, [] { Quad(0, 0, kSide, 16, -0.5f); }, kSide / 2 * 16},
      {"DepthTestHalfPassesUnderAClosedMask",
       [] { LeftHalfAtMiddleDepth(), glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE), glDepthMask(GL_FALSE); },
       [] { Quad(0, 0, kSide, 16, -0.5f); }, kSide / 2 * 16},
      {"StencilFails",
       [] {
         glEnable(GL_STENCIL_TEST);
         glStencilFunc(GL_NEVER, 1, 0xFF);
         glStencilOp(GL_INCR, GL_KEEP, GL_KEEP);
       },
       [] { Quad(8, 8, 40, 24, 0); }, 0},
      {"StencilOnlyUnderAClosedMask",
       [] {
         glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
         glEnable(GL_STENCIL_TEST);
         glStencilFunc(GL_ALWAYS, 1, 0xFF);
         glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
       },
       [] { Quad(8, 8, 40, 24, 0); }, 32 * 16},
      {"Scissor",
       [] {
         glEnable(GL_SCISSOR_TEST);
         glScissor(16, 12, 10, 6);
       },
       [] { Quad(8, 8, 40, 24, 0); }, 10 * 6},
      {"AClear", [] {}, [] { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }, 0},
      {"AScissoredColourClear",
       [] {
         glEnable(GL_SCISSOR_TEST);
         glScissor(16, 12, 10, 6);
       },
       [] { glClear(GL_COLOR_BUFFER_BIT); }, 0},
      {"APixelDraw", [] {},
       [] {
         const std::vector<GLubyte> pixels(4 * 12 * 5, 200);
         glRasterPos2i(4, 4);
         glDrawPixels(12, 5, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
       },
       12 * 5},
      {"ACopy", [] {},
       [] {
         glRasterPos2i(30, 30);
         glCopyPixels(2, 3, 9, 7, GL_COLOR);
       },
       9 * 7},
      {"ABitmap", [] {},
       [] {
         // Two rows of 8: every other pixel, then all of them.
         const GLubyte rows[] = {0xAA, 0xFF};
         glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
         glRasterPos2i(10, 40);
         glBitmap(8, 2, 0, 0, 0, 0, rows);
       },
       4 + 8},
      {"APixelDrawUnderAClosedMask", [] { glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE); },
       [] {
         const std::vector<GLubyte> pixels(4 * 12 * 5, 200);
         glRasterPos2i(4, 4);
         glDrawPixels(12, 5, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
       },
       12 * 5},
  };
  return cases;
}

class OcclusionCounts : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  OcclusionCounts() : TwoRoads({40, 30, kSide, kSide}, GetParam()) {}

  // What the query around each case's draw answers, on the card or on the processor.
  std::vector<GLuint> Counts(bool hardware) {
    Set(gl::setting::kForceSoftware, hardware ? 0 : 1);
    Start(area_);
    const auto gen = Command<PFNGLGENOCCLUSIONQUERIESNVPROC>("glGenOcclusionQueriesNV");
    const auto begin = Command<PFNGLBEGINOCCLUSIONQUERYNVPROC>("glBeginOcclusionQueryNV");
    const auto end = Command<PFNGLENDOCCLUSIONQUERYNVPROC>("glEndOcclusionQueryNV");
    const auto result = Command<PFNGLGETOCCLUSIONQUERYUIVNVPROC>("glGetOcclusionQueryuivNV");
    EXPECT_NE(gen, nullptr);
    if (gen == nullptr) return {};
    GLuint query = 0;
    gen(1, &query);
    std::vector<GLuint> counts;
    for (const CountCase& c : Cases()) {
      SpanTheViewport(kSide, kSide);
      glClearColor(0.1f, 0.2f, 0.3f, 1);
      glClearDepth(1);
      glClearStencil(0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      glColor3f(0.9f, 0.5f, 0.2f);
      c.setUp();
      begin(query);
      c.draw();
      end();
      GLuint count = 0xDEAD;
      result(query, GL_PIXEL_COUNT_NV, &count);
      counts.push_back(count);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDepthMask(GL_TRUE);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_STENCIL_TEST);
      glDisable(GL_SCISSOR_TEST);
    }
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    if (hardware) ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
    ShutDown();
    return counts;
  }
};

TEST_P(OcclusionCounts, TheCardAnswersWhatTheSoftwareAnswers) {
  const std::vector<GLuint> software = Counts(false);
  const std::vector<GLuint> hardware = Counts(true);
  ASSERT_EQ(software.size(), Cases().size());
  ASSERT_EQ(hardware.size(), Cases().size());
  for (size_t i = 0; i < Cases().size(); ++i) {
    SCOPED_TRACE(Cases()[i].name);
    EXPECT_EQ(software[i], Cases()[i].expected) << "software";
    EXPECT_EQ(hardware[i], Cases()[i].expected) << "card";
  }
}

// The test finds nothing in a clear and still finds the draws before one; a query leaves out the clears between its
// draws.
TEST_P(OcclusionCounts, NeitherTheTestNorAQueryFindsThePixelsOfAClear) {
  Set(gl::setting::kForceSoftware, 0);
  Start(area_);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, kSide, 0, kSide, -1, 1);
  const auto found = [] {
    GLboolean any = GL_TRUE;
    glGetBooleanv(GL_OCCLUSION_TEST_RESULT_HP, &any);
    return any == GL_TRUE;
  };
  glEnable(GL_OCCLUSION_TEST_HP);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  EXPECT_FALSE(found());
  Quad(0, 0, 4, 4, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(found());
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_FALSE(found());
  glDisable(GL_OCCLUSION_TEST_HP);

  const auto gen = Command<PFNGLGENOCCLUSIONQUERIESNVPROC>("glGenOcclusionQueriesNV");
  const auto begin = Command<PFNGLBEGINOCCLUSIONQUERYNVPROC>("glBeginOcclusionQueryNV");
  const auto end = Command<PFNGLENDOCCLUSIONQUERYNVPROC>("glEndOcclusionQueryNV");
  const auto result = Command<PFNGLGETOCCLUSIONQUERYUIVNVPROC>("glGetOcclusionQueryuivNV");
  ASSERT_NE(gen, nullptr);
  GLuint query = 0;
  gen(1, &query);
  begin(query);
  Quad(0, 0, 4, 4, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  Quad(0, 0, 2, 4, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  end();
  GLuint count = 0;
  result(query, GL_PIXEL_COUNT_NV, &count);
  EXPECT_EQ(count, 16u + 8u);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// A quad of one pixel on every pixel of the window, all in one glBegin: more vertices than one command buffer holds.
void AQuadOnEveryPixel() {
  glBegin(GL_QUADS);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      glVertex2i(x, y);
      glVertex2i(x + 1, y);
      glVertex2i(x + 1, y + 1);
      glVertex2i(x, y + 1);
    }
  }
  glEnd();
}

// A query's count and the occlusion test's result, where the one runs inside the other and the counted draws fill
// several command buffers.
class CountsOverBuffers : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  CountsOverBuffers() : TwoRoads({40, 30, kSide, kSide}, GetParam()) {}

  struct Found {
    GLuint count = 0xDEAD;
    bool test = false;
    size_t buffers = 0;  // That the card ran from the first draw to the end of the query.
  };

  // `lead` is drawn before the query begins, with the test already on when `testOn`.
  Found Count(bool hardware, bool testOn, const std::function<void()>& lead, const std::function<void()>& draw) {
    Set(gl::setting::kForceSoftware, hardware ? 0 : 1);
    Start(area_);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, kSide, 0, kSide, -1, 1);
    GLuint query = 0;
    ext.glGenOcclusionQueriesNV(1, &query);
    if (testOn) glEnable(GL_OCCLUSION_TEST_HP);
    glFinish();
    Found found;
    machine().adapter().commandProcessor().Watch([&](std::span<const uint32_t>) { ++found.buffers; });
    lead();
    ext.glBeginOcclusionQueryNV(query);
    draw();
    ext.glEndOcclusionQueryNV();
    glFinish();
    machine().adapter().commandProcessor().Watch(nullptr);
    ext.glGetOcclusionQueryuivNV(query, GL_PIXEL_COUNT_NV, &found.count);
    GLboolean any = GL_FALSE;
    glGetBooleanv(GL_OCCLUSION_TEST_RESULT_HP, &any);
    found.test = any == GL_TRUE;
    if (testOn) glDisable(GL_OCCLUSION_TEST_HP);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    ShutDown();
    return found;
  }
};

TEST_P(CountsOverBuffers, AQueryCountsEveryBufferItsDrawsFill) {
  struct Case {
    const char* name;
    std::function<void()> draw;
    GLuint expected;
  };
  const Case cases[] = {
      {"one glBegin", AQuadOnEveryPixel, kSide * kSide},
      {"around a clear",
       [] {
         AQuadOnEveryPixel();
         glClear(GL_COLOR_BUFFER_BIT);
         AQuadOnEveryPixel();
       },
       2 * kSide * kSide},
  };
  for (const Case& c : cases) {
    for (const bool testOn : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (testOn ? ", inside the test" : ", alone"));
      const Found software = Count(
          false, testOn, [] {}, c.draw);
      const Found card = Count(
          true, testOn, [] {}, c.draw);
      EXPECT_EQ(software.count, c.expected);
      EXPECT_EQ(card.count, c.expected);
      EXPECT_EQ(software.test, testOn);
      EXPECT_EQ(card.test, testOn);
      // The fourth generation's processor draws while something counts.
      if (GetParam() != sim::Generation::kG4) {
        EXPECT_GE(card.buffers, 2u);
      }
    }
  }
}

// A query starts the card's counter again when it begins and when it ends.
TEST_P(CountsOverBuffers, TheTestFindsWhatPassedBeforeAndInsideAQuery) {
  const auto aQuad = [] { Quad(0, 0, 4, 4, 0); };
  const auto nothing = [] {};
  struct Case {
    const char* name;
    std::function<void()> lead, draw;
    GLuint expected;
  };
  const Case cases[] = {{"before", aQuad, nothing, 0}, {"inside", nothing, aQuad, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Found software = Count(false, true, c.lead, c.draw);
    const Found card = Count(true, true, c.lead, c.draw);
    EXPECT_EQ(software.count, c.expected);
    EXPECT_EQ(card.count, c.expected);
    EXPECT_TRUE(software.test);
    EXPECT_TRUE(card.test);
  }
}

// What the occlusion test answers at each read, and the query's count, where a query counts through the test's reads
// and the test goes on or off inside the query. A read takes what passed since the read before, or since the test went
// on, and never finds it again.
class TestReadsAndAQuery : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  TestReadsAndAQuery() : TwoRoads({40, 30, kSide, kSide}, GetParam()) {}

  enum class Step { kBegin, kEnd, kOn, kOff, kRead, kDraw, kHidden, kHiddenBitmap };

  struct Found {
    std::vector<bool> reads;
    GLuint count = 0xDEAD;
  };

  bool cardTransforms_ = true;

  Found Run(bool hardware, std::span<const Step> steps) {
    Set(gl::setting::kForceSoftware, hardware ? 0 : 1);
    Set(gl::setting::kFastTcl, cardTransforms_ ? 1 : 0);
    Start(area_);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, kSide, 0, kSide, -1, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);  // so that every draw passes again
    GLuint query = 0;
    ext.glGenOcclusionQueriesNV(1, &query);
    Found found;
    for (const Step step : steps) {
      switch (step) {
        case Step::kBegin: ext.glBeginOcclusionQueryNV(query); break;
        case Step::kEnd: ext.glEndOcclusionQueryNV(); break;
        case Step::kOn: glEnable(GL_OCCLUSION_TEST_HP); break;
        case Step::kOff: glDisable(GL_OCCLUSION_TEST_HP); break;
        case Step::kRead: {
          GLboolean any = GL_FALSE;
          glGetBooleanv(GL_OCCLUSION_TEST_RESULT_HP, &any);
          found.reads.push_back(any == GL_TRUE);
          break;
        }
        case Step::kDraw: Quad(0, 0, 4, 4, 0); break;
        case Step::kHidden:
          // Every pixel fails the depth test.
          glDepthFunc(GL_NEVER);
          Quad(0, 0, 8, 8, 0);
          glDepthFunc(GL_LESS);
          break;
        case Step::kHiddenBitmap: {
          // A bitmap that every pixel fails, drawn by the card apart from the draws' state.
          const GLubyte rows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
          glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
          glDepthFunc(GL_NEVER);
          glRasterPos2i(0, 0);
          glBitmap(8, 8, 0, 0, 0, 0, rows);
          glDepthFunc(GL_LESS);
          glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
          break;
        }
      }
    }
    ext.glGetOcclusionQueryuivNV(query, GL_PIXEL_COUNT_NV, &found.count);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    ShutDown();
    return found;
  }
};

TEST_P(TestReadsAndAQuery, EachReadFindsWhatPassedSinceTheLastAndTheQueryCountsItAll) {
  using enum Step;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> reads;
    GLuint count;
  };
  const Case cases[] = {
      {"read twice inside the query",
       {kOn, kBegin, kDraw, kRead, kHidden, kRead, kDraw, kRead, kEnd, kOff},
       {true, false, true},
       32},
      {"read inside, then after the end", {kOn, kBegin, kDraw, kRead, kEnd, kHidden, kRead, kOff}, {true, false}, 16},
      {"the end between a draw and the read", {kOn, kBegin, kDraw, kEnd, kRead, kRead, kOff}, {true, false}, 16},
      {"the test goes on inside the query",
       {kBegin, kDraw, kOn, kHidden, kRead, kDraw, kRead, kRead, kEnd, kOff},
       {false, true, false},
       32},
      {"the test goes off inside the query", {kOn, kBegin, kDraw, kRead, kOff, kDraw, kEnd}, {true}, 32},
      {"off and on again inside the query",
       {kOn, kBegin, kDraw, kRead, kOff, kDraw, kOn, kRead, kDraw, kRead, kEnd, kOff},
       {true, false, true},
       48},
      {"the query begins after a read",
       {kOn, kDraw, kRead, kBegin, kHidden, kRead, kDraw, kEnd, kRead, kOff},
       {true, false, true},
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Found software = Run(false, c.steps);
    const Found card = Run(true, c.steps);
    EXPECT_EQ(software.reads, c.reads) << "software";
    EXPECT_EQ(card.reads, c.reads) << "card";
    EXPECT_EQ(software.count, c.count) << "software";
    EXPECT_EQ(card.count, c.count) << "card";
  }
}

// Where the processor transforms, the card takes its draw state again after a bitmap, inside the same buffer.
TEST_P(TestReadsAndAQuery, AReadFindsWhatPassedBeforeABitmapWhereTheProcessorTransforms) {
  using enum Step;
  cardTransforms_ = false;
  const std::vector<Step> steps{kOn,    kDraw, kHiddenBitmap, kHidden, kRead, kHiddenBitmap, kRead,
                                kBegin, kDraw, kHiddenBitmap, kHidden, kEnd,  kRead,         kOff};
  const Found software = Run(false, steps);
  const Found card = Run(true, steps);
  const std::vector<bool> reads{true, false, true};
  EXPECT_EQ(software.reads, reads) << "software";
  EXPECT_EQ(card.reads, reads) << "card";
  EXPECT_EQ(software.count, 16u) << "software";
  EXPECT_EQ(card.count, 16u) << "card";
}

INSTANTIATE_TEST_SUITE_P(Cards, TestReadsAndAQuery, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

INSTANTIATE_TEST_SUITE_P(Cards, CountsOverBuffers, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

// The fourth generation's card counts no pixels: the processor draws while a query or the occlusion test counts, and
// the card takes the draws again once neither does.
class FourthGenerationCounting : public TwoRoads {
 protected:
  FourthGenerationCounting() : TwoRoads({40, 30, kSide, kSide}, sim::Generation::kG4) {}

  uint64_t CardDrawsOfAQuad() {
    glFinish();
    const uint64_t before = machine().adapter().drawEngine().GetTotals().draws;
    Quad(0, 0, 4, 4, 0);
    glFinish();
    return machine().adapter().drawEngine().GetTotals().draws - before;
  }
};

TEST_F(FourthGenerationCounting, TheProcessorDrawsOnlyWhileSomethingCounts) {
  Set(gl::setting::kForceSoftware, 0);
  Start(area_);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, kSide, 0, kSide, -1, 1);
  const auto gen = Command<PFNGLGENOCCLUSIONQUERIESNVPROC>("glGenOcclusionQueriesNV");
  const auto begin = Command<PFNGLBEGINOCCLUSIONQUERYNVPROC>("glBeginOcclusionQueryNV");
  const auto end = Command<PFNGLENDOCCLUSIONQUERYNVPROC>("glEndOcclusionQueryNV");
  ASSERT_NE(gen, nullptr);
  GLuint query = 0;
  gen(1, &query);
  struct Counter {
    const char* name;
    std::function<void()> start, stop;
  };
  const Counter counters[] = {
      {"query", [&] { begin(query); }, [&] { end(); }},
      {"test", [] { glEnable(GL_OCCLUSION_TEST_HP); }, [] { glDisable(GL_OCCLUSION_TEST_HP); }},
  };
  EXPECT_GT(CardDrawsOfAQuad(), 0u);
  for (const Counter& counter : counters) {
    SCOPED_TRACE(counter.name);
    counter.start();
    EXPECT_EQ(CardDrawsOfAQuad(), 0u);
    counter.stop();
    EXPECT_GT(CardDrawsOfAQuad(), 0u);
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

INSTANTIATE_TEST_SUITE_P(Cards, OcclusionCounts, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
