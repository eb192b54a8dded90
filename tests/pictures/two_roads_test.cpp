// The showcase and a lit scene agree on both roads, and a wrong word in the hardware's buffer shows.
#include <GL/glext.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "examples/showcase/mesh.h"
#include "examples/showcase/scene.h"
#include "tests/pictures/catalog.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

void Showcase(int width, int height) {
  const showcase::Scene scene;
  scene.Draw(width, height, 0);
}

// Directional, point and spot lights on spheres; linear fog; a stencilled window in a wall; blended glass in front.
void LitFoggedStencilledScene(int width, int height) {
  const showcase::Mesh sphere = showcase::Mesh::Sphere(0.75f);
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.12f, 0.2f, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  LookFrom(5);

  // Only the round window lets the lit spheres through.
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(0, 0, 0);
  for (int i = 0; i <= 48; ++i) glVertex3f(2.3f * std::cos(i * 0.1309f), 1.3f * std::sin(i * 0.1309f), 0);
  glEnd();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilFunc(GL_EQUAL, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

  const GLfloat ambient[] = {0.15f, 0.15f, 0.2f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const GLfloat sun[] = {-0.5f, 0.8f, 0.6f, 0}, sunColour[] = {0.8f, 0.7f, 0.5f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, sunColour);
  glLightfv(GL_LIGHT0, GL_SPECULAR, sunColour);
  const GLfloat lamp[] = {1.5f, -0.5f, 1.5f, 1}, lampColour[] = {0.3f, 0.6f, 0.9f, 1};
  glLightfv(GL_LIGHT1, GL_POSITION, lamp);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, lampColour);
  glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.3f);
  const GLfloat spot[] = {-1.5f, 1.5f, 1.2f, 1}, spotColour[] = {1, 0.4f, 0.3f, 1}, down[] = {1, -1, -1.2f};
  glLightfv(GL_LIGHT2, GL_POSITION, spot);
  glLightfv(GL_LIGHT2, GL_DIFFUSE, spotColour);
  glLightfv(GL_LIGHT2, GL_SPOT_DIRECTION, down);
  glLightf(GL_LIGHT2, GL_SPOT_CUTOFF, 30);
  glLightf(GL_LIGHT2, GL_SPOT_EXPONENT, 4);
  const GLfloat gloss[] = {0.6f, 0.6f, 0.6f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, gloss);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 24);
  for (GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) glEnable(light);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 3.5f);
  glFogf(GL_FOG_END, 9);
  const GLfloat haze[] = {0.3f, 0.3f, 0.35f, 1};
  glFogfv(GL_FOG_COLOR, haze);

  const GLfloat colours[][4] = {{0.9f, 0.3f, 0.2f, 1}, {0.3f, 0.8f, 0.4f, 1}, {0.4f, 0.5f, 0.9f, 1}};
  for (int i = 0; i < 9; ++i) {
    glPushMatrix();
    glTranslatef(-1.6f + 1.6f * (i % 3), -0.9f + 0.9f * (i / 3), -1.5f * (i % 2) - 0.6f * (i / 3));
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colours[i % 3]);
    sphere.DrawFromArrays();
    glPopMatrix();
  }

  // A pane of tinted glass across the lower half, in front of everything.
  glDisable(GL_LIGHTING);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  glColor4f(0.9f, 0.8f, 0.3f, 0.4f);
  glVertex3f(-2.4f, -1.8f, 1);
  glColor4f(0.2f, 0.9f, 0.8f, 0.6f);
  glVertex3f(2.4f, -1.8f, 1);
  glVertex3f(2.4f, -0.2f, 1);
  glColor4f(0.9f, 0.8f, 0.3f, 0.4f);
  glVertex3f(-2.4f, -0.2f, 1);
  glEnd();
}

// On the card of each generation that draws.
class Generations : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  Generations() : TwoRoads(kPictureArea, GetParam()) {}
};

// On the third generation the card's vertex engine transforms and lights the showcase's arrays and primitives, on the
// fourth the programs that the layer compiles for it do. The third's card smooths the orbits, smooth lines, through
// its pattern, whose ramps shade their edge pixels in a way of their own (held to GL's rule by the card's smoothing
// test): more pixels part from the processor's along them.
TEST_F(TwoRoads, TheShowcaseLooksTheSameOnTheThirdGeneration) {
  constexpr double kMostDifferingWithItsOrbits = 0.02;
  config.adapter.generation = sim::Generation::kG3;
  const sim::Image software = Picture(false, Showcase);
  const sim::Image hardware = Picture(true, Showcase);
  EXPECT_GT(programDraws_, 0u) << "the card drew none of the program's draws";
  EXPECT_LE(ShareDiffering(hardware, software), kMostDifferingWithItsOrbits);
}

TEST_F(TwoRoads, TheShowcaseLooksTheSameOnTheFourthGeneration) {
  config.adapter.generation = sim::Generation::kG4;
  ExpectTheRoadsAgree(Showcase);
}

TEST_P(Generations, ALitFoggedStencilledBlendedSceneLooksTheSame) { ExpectTheRoadsAgree(LitFoggedStencilledScene); }

// The fourth generation loads its blend word with the rest of its register blocks from video memory, out of reach of
// the stream's rewriting: its blend fields are broken one by one in the layer's card tests instead.
class BlendWritingGenerations : public Generations {};

TEST_P(BlendWritingGenerations, AChangedBlendFactorShows) {
  const uint32_t kBlendControl = GetParam() == sim::Generation::kG3 ? 0x1381 : 0x708;
  constexpr uint32_t kSourceAlpha = 38;
  constexpr uint32_t kOne = 33;
  const sim::Image software = Picture(false, LitFoggedStencilledScene);
  const sim::Image changed = PictureWithRegisterChanged(
      LitFoggedStencilledScene, kBlendControl,
      [](uint32_t word, uint32_t, uint32_t) { return (word >> 16 & 0x3F) == kSourceAlpha; },
      [](uint32_t word) { return (word & ~0x3F0000u) | kOne << 16; });
  EXPECT_GT(ShareDiffering(changed, software), kMostDiffering);
}

// Bitmaps in the raster colour over a triangle, through depth test and blending: unpacked with the client's alignment,
// row length, skips and bit order, and from a display list.
void Bitmaps(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.12f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glEnable(GL_DEPTH_TEST);
  glBegin(GL_TRIANGLES);
  glColor3f(0.8f, 0.3f, 0.2f);
  glVertex3f(0, 0, 0.2f);
  glVertex3f(static_cast<float>(width), 0, 0.2f);
  glVertex3f(0, static_cast<float>(height), 0.2f);
  glEnd();

  std::vector<GLubyte> bits(8 * 40);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<GLubyte>(i * 37 ^ i >> 3 ^ 0x5A);
  struct Layout {
    GLint alignment, rowLength, skipRows, skipPixels;
    GLboolean lsbFirst;
  };
  const Layout layouts[] = {{4, 0, 0, 0, GL_FALSE},
                            {1, 0, 0, 0, GL_FALSE},
                            {2, 50, 3, 8, GL_FALSE},
                            {1, 0, 0, 3, GL_FALSE},
                            {4, 0, 2, 0, GL_TRUE}};
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (size_t i = 0; i < std::size(layouts); ++i) {
    const Layout& layout = layouts[i];
    glPixelStorei(GL_UNPACK_ALIGNMENT, layout.alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, layout.rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, layout.skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, layout.skipPixels);
    glPixelStorei(GL_UNPACK_LSB_FIRST, layout.lsbFirst);
    glColor4f(0.2f + 0.15f * static_cast<float>(i), 0.9f, 0.4f, i % 2 ? 0.5f : 1.0f);
    glRasterPos3f(4 + 36 * static_cast<float>(i), 10 + 20 * static_cast<float>(i), i % 2 ? 0.5f : -0.5f);
    for (int k = 0; k < 3; ++k) glBitmap(37, 30, 2, 1, 9, 40, bits.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glBitmap(64, 40, 0, 0, 70, 0, bits.data());
  glEndList();
  glColor3f(0.9f, 0.9f, 0.1f);
  glRasterPos2i(10, height - 50);
  glCallList(list);
  glCallList(list);
  glDeleteLists(list, 1);
}

TEST_P(Generations, BitmapsLookTheSame) { ExpectTheRoadsAgree(Bitmaps); }

// The second generation's layer draws a triangle on the card, then leaves a texture that clamps its mirror image to
// the processor and hands it the buffers through a strip over the whole window that the card draws: the strip is
// none of the program's draws, so the card drew one of them.
TEST_F(TwoRoads, TheStripOfAChangeOfRoadIsNoneOfTheProgramsDraws) {
  config.adapter.generation = sim::Generation::kG2;
  size_t strips = 0;
  Picture(true, [&](int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glColor3f(0.9f, 0.6f, 0.2f);
    glVertex2f(-0.9f, -0.9f), glVertex2f(0.9f, -0.9f), glVertex2f(0, 0.9f);
    glEnd();
    glFinish();
    WatchDraws([&](const sim::Draw& draw) { strips += IsWholeWindowStrip(draw, width, height); });
    const std::array<uint32_t, 4> texels{0xFF2080E0, 0xFFE0C040, 0xFF40E080, 0xFFC040A0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRROR_CLAMP_ZRV);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(-1, 0), glVertex2f(-0.8f, -0.8f);
    glTexCoord2f(2, 0), glVertex2f(0.8f, -0.8f);
    glTexCoord2f(2, 1), glVertex2f(0.8f, 0.8f);
    glTexCoord2f(-1, 1), glVertex2f(-0.8f, 0.8f);
    glEnd();
    glFinish();
    WatchDraws(nullptr);
  });
  EXPECT_GT(strips, 0u) << "the layer did not change road";
  EXPECT_EQ(programDraws_, 1u);
}

// The third generation draws a bitmap's set bits as one list of points.
TEST_F(TwoRoads, AThirdGenerationBitmapIsAListOfPoints) {
  config.adapter.generation = sim::Generation::kG3;
  Set(gl::setting::kForceSoftware, 0);
  Start(area_);
  std::vector<size_t> points;
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
    if (draw.primitive == sim::Primitive::kPoints) points.push_back(draw.vertices.size());
  });
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, area_.width, 0, area_.height, -1, 1);
  glRasterPos2i(20, 20);
  const GLubyte eight = 0xFF;
  glBitmap(8, 1, 0, 0, 0, 0, &eight);
  glFinish();
  EXPECT_THAT(points, ::testing::ElementsAre(8u));

  // More points than a packet holds, over more than one command buffer: each drawn once.
  points.clear();
  const std::vector<GLubyte> full(256 * 160 / 8, 0xFF);
  glBitmap(256, 160, 0, 0, 0, 0, full.data());
  glFinish();
  machine().adapter().drawEngine().Watch(nullptr);
  EXPECT_GT(points.size(), 10u);
  EXPECT_EQ(std::accumulate(points.begin(), points.end(), size_t{0}), 256u * 160u);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  ShutDown();
}

// On the cards whose engines transform the scene's vertices.
class TransformingGenerations : public Generations {};

// The third generation's card draws the showcase's floor in 16-bit runs with red and blue swapped.
TEST_P(TransformingGenerations, TheShowcaseLooksTheSame) { ExpectTheRoadsAgree(Showcase); }

// The first entry of the combined modelview and projection matrix, whose rows the first generation loads from vector
// 16 on and the second from vector 0.
TEST_P(TransformingGenerations, AChangedMatrixEntryShows) {
  constexpr uint32_t kVectorData = 0x881;
  constexpr uint32_t kFirstIndex = 4 << 2 | 0x10000, kSecondIndex = 0x10000;
  const Pick firstRow =
      GetParam() == sim::Generation::kG1
          ? Pick{[](uint32_t, uint32_t index, uint32_t since) { return index == kFirstIndex && since == 0; }}
          : Pick{[](uint32_t, uint32_t index, uint32_t since) { return index == kSecondIndex && since == 0; }};
  const sim::Image software = Picture(false, LitFoggedStencilledScene);
  const sim::Image changed = PictureWithRegisterChanged(
      LitFoggedStencilledScene, kVectorData, firstRow,
      [](uint32_t word) { return std::bit_cast<uint32_t>(std::bit_cast<float>(word) * 1.3f); });
  EXPECT_GT(ShareDiffering(changed, software), kMostDiffering);
}

// Depth and stencil cleared whole, within scissor boxes and through write masks, then drawn over with the depth and
// stencil tests: every band shows which clear reached it.
void DepthAndStencilClears(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.15f, 1);
  glClearDepth(1.0);
  glClearStencil(0x30);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(width / 4, 0, width / 2, height);
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  glScissor(0, height / 3, width, height / 3);
  glStencilMask(0x0F);
  glClearStencil(0x05);
  glClear(GL_STENCIL_BUFFER_BIT);
  glStencilMask(0xFF);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glClearDepth(0.0);
  glClear(GL_DEPTH_BUFFER_BIT);  // writes nothing
  glDepthMask(GL_TRUE);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const auto quad = [](float z, float r, float g, float b) {
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, z);
    glVertex3f(1, -1, z);
    glVertex3f(1, 1, z);
    glVertex3f(-1, 1, z);
    glEnd();
  };
  quad(0.0f, 0.9f, 0.3f, 0.2f);  // window depth 0.5: only outside the middle band's cleared 0.25
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 0x35, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glDepthFunc(GL_ALWAYS);
  quad(0.0f, 0.2f, 0.8f, 0.9f);  // where the masked stencil clear left 0x35
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_TEST);
}

TEST_P(Generations, DepthAndStencilClearsThroughScissorAndMasksLookTheSame) {
  ExpectTheRoadsAgree(DepthAndStencilClears);
}

// Three squares from arrays of one layout, between whose draws only the arrays' pointers change: each draw reads the
// arrays that its pointers name, though nothing else about them changed. A square is of one colour, as the roads may
// cut it along different diagonals.
void ArraysWhosePointersAloneChange(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.15f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  struct Square {
    std::array<float, 12> positions;
    std::array<float, 16> colours;
  };
  const auto square = [](float x, float y, float r, float g, float b) {
    constexpr float kSide = 0.5f;
    return Square{{x, y, 0, x + kSide, y, 0, x + kSide, y + kSide, 0, x, y + kSide, 0},
                  {r, g, b, 1, r, g, b, 1, r, g, b, 1, r, g, b, 1}};
  };
  const Square squares[] = {square(-0.9f, -0.8f, 0.9f, 0.15f, 0.1f), square(-0.2f, 0.1f, 0.1f, 0.8f, 0.25f),
                            square(0.35f, -0.5f, 0.2f, 0.3f, 0.95f)};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (const Square& s : squares) {
    glVertexPointer(3, GL_FLOAT, 0, s.positions.data());
    glColorPointer(4, GL_FLOAT, 0, s.colours.data());
    glDrawArrays(GL_QUADS, 0, 4);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

TEST_P(Generations, ArraysWhosePointersAloneChangeLookTheSame) { ExpectTheRoadsAgree(ArraysWhosePointersAloneChange); }

// A fan whose corners take their colours, or their secondary colours, from an array of one GL type: each type's
// values reach the card as the colours that GL makes of them. A blended fan shows the alpha: that of the array when
// it has four components, and 1 when it has three. Positions of three floats are of the layouts that the layers
// copy straight into their streams.
struct ColourArray {
  const char* name;
  bool secondary;
  GLenum type;
  GLint size;
  bool blended = false;
  GLint positionSize = 2;
};

template <typename T>
std::vector<std::byte> ColourBytes(GLint size, const float (&corners)[4][4]) {
  std::vector<T> values;
  for (const auto& corner : corners) {
    for (GLint c = 0; c < size; ++c) {
      if constexpr (std::is_floating_point_v<T>) {
        values.push_back(corner[c]);
      } else {
        values.push_back(static_cast<T>(corner[c] * std::numeric_limits<T>::max()));
      }
    }
  }
  std::vector<std::byte> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

void FanFromColourArray(const ColourArray& array, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.15f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  static const float kPositions[2][12] = {{-0.8f, -0.7f, 0.9f, -0.8f, 0.7f, 0.8f, -0.9f, 0.6f},
                                          {-0.8f, -0.7f, 0, 0.9f, -0.8f, 0, 0.7f, 0.8f, 0, -0.9f, 0.6f, 0}};
  static const float kCorners[4][4] = {
      {0.9f, 0.2f, 0.1f, 1}, {0.1f, 0.8f, 0.3f, 0.7f}, {0.2f, 0.3f, 0.9f, 0.85f}, {0.8f, 0.7f, 0.2f, 0.6f}};
  std::vector<std::byte> colours;
  switch (array.type) {
    case GL_BYTE: colours = ColourBytes<int8_t>(array.size, kCorners); break;
    case GL_UNSIGNED_BYTE: colours = ColourBytes<uint8_t>(array.size, kCorners); break;
    case GL_SHORT: colours = ColourBytes<int16_t>(array.size, kCorners); break;
    case GL_UNSIGNED_SHORT: colours = ColourBytes<uint16_t>(array.size, kCorners); break;
    case GL_FLOAT: colours = ColourBytes<float>(array.size, kCorners); break;
  }
  if (array.blended) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(array.positionSize, GL_FLOAT, 0, kPositions[array.positionSize == 3]);
  if (array.secondary) {
    const auto secondaryColorPointer =
        reinterpret_cast<PFNGLSECONDARYCOLORPOINTEREXTPROC>(wglGetProcAddress("glSecondaryColorPointerEXT"));
    ASSERT_NE(secondaryColorPointer, nullptr);
    glColor3f(0.05f, 0.1f, 0.05f);
    glEnable(GL_COLOR_SUM_EXT);
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY_EXT);
    secondaryColorPointer(array.size, array.type, 0, colours.data());
  } else {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(array.size, array.type, 0, colours.data());
  }
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glDisableClientState(array.secondary ? GL_SECONDARY_COLOR_ARRAY_EXT : GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_COLOR_SUM_EXT);
  glDisable(GL_BLEND);
}

// The arrays blended or not, on each generation, are tests of their own, so that they run side by side.
class ColourArrays : public TwoRoads, public ::testing::WithParamInterface<std::tuple<sim::Generation, bool>> {
 protected:
  ColourArrays() : TwoRoads(kPictureArea, std::get<0>(GetParam())) {}
};

TEST_P(ColourArrays, OfEveryIntegerTypeLookTheSame) {
  static constexpr ColourArray kArrays[] = {
      {"four unsigned bytes", false, GL_UNSIGNED_BYTE, 4},
      {"three unsigned bytes", false, GL_UNSIGNED_BYTE, 3},
      {"four bytes", false, GL_BYTE, 4},
      {"three bytes", false, GL_BYTE, 3},
      {"four unsigned shorts", false, GL_UNSIGNED_SHORT, 4},
      {"three unsigned shorts", false, GL_UNSIGNED_SHORT, 3},
      {"four shorts", false, GL_SHORT, 4},
      {"three shorts", false, GL_SHORT, 3},
      {"four unsigned bytes, blended", false, GL_UNSIGNED_BYTE, 4, true},
      {"three unsigned bytes, blended", false, GL_UNSIGNED_BYTE, 3, true},
      {"three bytes, blended", false, GL_BYTE, 3, true},
      {"four shorts, blended", false, GL_SHORT, 4, true},
      {"three unsigned shorts, blended", false, GL_UNSIGNED_SHORT, 3, true},
      {"three shorts, blended", false, GL_SHORT, 3, true},
      {"four floats, blended", false, GL_FLOAT, 4, true},
      {"three floats, blended", false, GL_FLOAT, 3, true},
  };
  for (const ColourArray& array : kArrays) {
    if (array.blended != std::get<1>(GetParam())) continue;
    SCOPED_TRACE(array.name);
    ExpectTheRoadsAgree([&](int width, int height) { FanFromColourArray(array, width, height); });
  }
}

std::string NameOfColourArrays(const ::testing::TestParamInfo<std::tuple<sim::Generation, bool>>& info) {
  return GenerationName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Blended" : "Unblended");
}

INSTANTIATE_TEST_SUITE_P(Cards, ColourArrays,
                         ::testing::Combine(::testing::ValuesIn(kDrawingGenerations), ::testing::Bool()),
                         NameOfColourArrays);

TEST_P(Generations, SecondaryColourArraysOfEveryTypeLookTheSame) {
  static constexpr ColourArray kArrays[] = {
      {"unsigned bytes", true, GL_UNSIGNED_BYTE, 3},
      {"bytes", true, GL_BYTE, 3},
      {"unsigned shorts", true, GL_UNSIGNED_SHORT, 3},
      {"shorts", true, GL_SHORT, 3},
      {"floats", true, GL_FLOAT, 3},
      {"unsigned bytes, positions of three floats", true, GL_UNSIGNED_BYTE, 3, false, 3},
      {"floats, positions of three floats", true, GL_FLOAT, 3, false, 3},
  };
  for (const ColourArray& array : kArrays) {
    SCOPED_TRACE(array.name);
    ExpectTheRoadsAgree([&](int width, int height) { FanFromColourArray(array, width, height); });
  }
}

// A face of one colour in fog: under a perspective projection leaning far back, from near the eye to past the fog's
// end or to just inside it, or leaning a little, well inside the fog's range; or seen square under an orthographic
// projection, where its depth still runs past the fog's end.
enum class Lean { kFar, kFarInside, kLittle, kSquare };

struct FoggedFace {
  GLenum mode;
  bool fromCoordinate;  // Else from the eye's depth.
  GLenum hint;
  Lean lean;
};

void DrawFoggedFace(const FoggedFace& face, const gl::DispatchTable& ext, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.12f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  face.lean == Lean::kSquare ? glOrtho(-1, 1, -0.75, 0.75, 0, 40) : glFrustum(-0.5, 0.5, -0.375, 0.375, 1, 40);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat haze[] = {0.2f, 0.3f, 0.9f, 1};
  glEnable(GL_FOG);
  glFogfv(GL_FOG_COLOR, haze);
  glFogi(GL_FOG_MODE, face.mode);
  glFogf(GL_FOG_START, 1);
  glFogf(GL_FOG_END, 20);
  glFogf(GL_FOG_DENSITY, face.mode == GL_EXP ? 0.15f : 0.09f);
  glHint(GL_FOG_HINT, face.hint);
  if (face.fromCoordinate) glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
  glColor3f(1, 0.9f, 0.3f);
  // Two triangles, so that no split of a quad can differ; every corner lies inside the view.
  using Corners = float[6][3];
  static constexpr Corners kFar = {{-0.45f, -0.3f, -1.1f}, {0.45f, -0.3f, -1.1f}, {13, 10, -30},
                                   {-0.45f, -0.3f, -1.1f}, {13, 10, -30},         {-13, 10, -30}};
  static constexpr Corners kFarInside = {{-0.45f, -0.3f, -1.1f}, {0.45f, -0.3f, -1.1f}, {8.5f, 6.5f, -19},
                                         {-0.45f, -0.3f, -1.1f}, {8.5f, 6.5f, -19},     {-8.5f, 6.5f, -19}};
  static constexpr Corners kLittle = {{-2.3f, -1.7f, -5}, {2.3f, -1.7f, -5},   {2.9f, 2.2f, -6.5f},
                                      {-2.3f, -1.7f, -5}, {2.9f, 2.2f, -6.5f}, {-2.9f, 2.2f, -6.5f}};
  static constexpr Corners kSquare = {{-0.9f, -0.7f, -1.1f}, {0.9f, -0.7f, -1.1f}, {0.9f, 0.7f, -30},
                                      {-0.9f, -0.7f, -1.1f}, {0.9f, 0.7f, -30},    {-0.9f, 0.7f, -30}};
  static constexpr const Corners* kCorners[] = {&kFar, &kFarInside, &kLittle, &kSquare};
  glBegin(GL_TRIANGLES);
  for (const auto& corner : *kCorners[static_cast<int>(face.lean)]) {
    if (face.fromCoordinate) ext.glFogCoordfEXT(-corner[2]);
    glVertex3fv(corner);
  }
  glEnd();
}

// Where the card is given the share of fog made at each vertex, not the fog value: the third generation's fixed
// functions and the fourth's programs make it in the vertex program, and the first and second generations' layers
// make it on the processor for a fog coordinate, which the first engine does not take and the second takes as each
// vertex's share.
bool SharesMadeAtVertices(sim::Generation generation, bool fromCoordinate) {
  return generation == sim::Generation::kG3 || generation == sim::Generation::kG4 ||
         (generation == sim::Generation::kG1 && fromCoordinate) ||
         (generation == sim::Generation::kG2 && fromCoordinate);
}

// The card is not told the fog hint: it corrects the fog value for perspective across a primitive, and where it has
// the distance it makes the share of fog at each fragment. That is GL's nicest fog as the software road makes it, which
// such a card must match on a face leaning far back past the fog's end in every mode. A card given the share at each
// vertex corrects that share for perspective, which is the nicest fog wherever the share is linear in the distance:
// linear fog on a face leaning far back but inside the fog's range; the exponential modes are compared on a face that
// leans a little, where the share is nearly linear across it.
// Under the other hints GL lets fog be made at each vertex, and the software road takes that share across the window
// as it is: on a face that leans far the two readings part, as GL allows, but on one that leans a little, with the fog
// changing slowly across it, they differ by less than a picture's tolerance, so a wrong fog function or source still
// shows there. The fourth generation is compared on the face seen square, where linear fog past its end must fade to
// the fog's colour and no further.
// Each hint on each generation is a test of its own, so that they run side by side.
class FoggedFaces : public TwoRoads, public ::testing::WithParamInterface<std::tuple<sim::Generation, GLenum>> {
 protected:
  FoggedFaces() : TwoRoads(kPictureArea, std::get<0>(GetParam())) {}
};

TEST_P(FoggedFaces, AFoggedFaceIsFoggedAsTheSoftwareDrawsIt) {
  Start();
  const bool coordinates =
      std::string_view(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))).find("GL_EXT_fog_coord ") !=
      std::string_view::npos;
  ShutDown();
  const auto [generation, hint] = GetParam();
  for (const GLenum mode : {GL_LINEAR, GL_EXP, GL_EXP2}) {
    for (const bool fromCoordinate : {false, true}) {
      if (fromCoordinate && !coordinates) continue;
      Lean lean = generation == sim::Generation::kG4 ? Lean::kSquare : Lean::kLittle;
      if (hint == GL_NICEST) {
        lean = !SharesMadeAtVertices(generation, fromCoordinate) ? Lean::kFar
               : mode == GL_LINEAR                               ? Lean::kFarInside
                                                                 : Lean::kLittle;
      }
      const FoggedFace face{mode, fromCoordinate, hint, lean};
      SCOPED_TRACE(testing::Message() << "hint 0x" << std::hex << hint << ", mode 0x" << mode
                                      << ", from the coordinate " << fromCoordinate);
      const Program program = [&](int width, int height) { DrawFoggedFace(face, ext, width, height); };
      ExpectTheRoadsAgree(program);
    }
  }
}

std::string NameOfFog(const ::testing::TestParamInfo<std::tuple<sim::Generation, GLenum>>& info) {
  const auto [generation, hint] = info.param;
  return GenerationName(generation) + (hint == GL_NICEST ? "Nicest" : hint == GL_FASTEST ? "Fastest" : "DontCare");
}

INSTANTIATE_TEST_SUITE_P(Cards, FoggedFaces,
                         ::testing::Combine(::testing::ValuesIn(kDrawingGenerations),
                                            ::testing::Values(GLenum{GL_NICEST}, GLenum{GL_DONT_CARE},
                                                              GLenum{GL_FASTEST})),
                         NameOfFog);

// Vertices that take the current fog coordinate, given once before the face: right after the fog was set, or before the
// fog was turned on, its mode or its end changed, or its source switched to the coordinate. Each vertex is fogged by
// the coordinate under the fog in force when the face is drawn.
TEST_P(Generations, TheCurrentFogCoordinateIsFoggedByTheFogInForce) {
  struct Change {
    const char* name;
    void (*before)();  // before the coordinate is given
    void (*after)();   // after it, before the face is drawn
  };
  static constexpr Change kChanges[] = {
      {"fog set just before", [] {}, [] {}},
      {"fog turned on", [] { glDisable(GL_FOG); }, [] { glEnable(GL_FOG); }},
      {"mode changed", [] {}, [] { glFogi(GL_FOG_MODE, GL_EXP), glFogf(GL_FOG_DENSITY, 0.3f); }},
      {"end moved", [] {}, [] { glFogf(GL_FOG_END, 6); }},
      {"source switched", [] { glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FRAGMENT_DEPTH_EXT); },
       [] { glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT); }},
  };
  Start();
  const bool coordinates =
      std::string_view(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))).find("GL_EXT_fog_coord ") !=
      std::string_view::npos;
  ShutDown();
  // Every board offers the fog coordinate; one that stopped would leave the face unfogged by it.
  ASSERT_TRUE(coordinates) << "the board offers no fog coordinate";
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    ExpectTheRoadsAgree([&](int width, int height) {
      SpanTheViewport(width, height);
      glClearColor(0.1f, 0.12f, 0.2f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      const GLfloat haze[] = {0.2f, 0.3f, 0.9f, 1};
      glEnable(GL_FOG);
      glFogfv(GL_FOG_COLOR, haze);
      glFogi(GL_FOG_MODE, GL_LINEAR);
      glFogf(GL_FOG_START, 0);
      glFogf(GL_FOG_END, 10);
      glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
      change.before();
      ext.glFogCoordfEXT(4);
      change.after();
      glColor3f(1, 0.9f, 0.3f);
      glBegin(GL_QUADS);
      glVertex2f(10, 10), glVertex2f(190, 10), glVertex2f(190, 140), glVertex2f(10, 140);
      glEnd();
    });
  }
}

// A face whose s and t are made from the eye-space position, with planes given after the modelview moved. Its
// vertices come from arrays, or from immediate mode with two or four coordinates of their own, of which the generated
// s and t take the place of the first two: q stays 1. A corner quad drawn first gives the unit's coordinates an r and
// a q too. Generated coordinates must be divided by q, never by the eye's depth, and under a projective texture matrix
// by its q, whatever the vertices gave.
enum class GivenCoordinates { kFromArrays, kTwo, kFour };

struct EyePlanedCase {
  GivenCoordinates given;
  bool projective;
};

void EyePlanedFace(const EyePlanedCase& face, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.2f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.2f, -0.1f, -3);
  glRotatef(25, 1, 1, 0);
  std::vector<uint32_t> texels(16 * 16);
  for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = ((i / 2 ^ i / 32) & 1) != 0 ? 0xFF20E0F0u : 0xFFF04010u;
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  for (const auto& [x, y] : {std::pair{-0.9f, -0.9f}, {-0.5f, -0.9f}, {-0.5f, -0.5f}, {-0.9f, -0.5f}}) {
    glTexCoord4f(x, y, 0.5f, 1);
    glVertex3f(x, y, 0);
  }
  glEnd();
  constexpr GLfloat kS[] = {0.3f, 0.2f, 0.1f, 0.2f}, kT[] = {-0.1f, 0.4f, 0.2f, 0.5f};
  for (const auto& [coordinate, plane] : {std::pair{GL_S, kS}, std::pair{GL_T, kT}}) {
    glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGenfv(coordinate, GL_EYE_PLANE, plane);
  }
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  if (face.projective) {
    // q = 1 + s / 2 + t / 4, which stays well above 0 across the face.
    constexpr GLfloat kLeaning[] = {1, 0, 0, 0.5f, 0, 1, 0, 0.25f, 0, 0, 1, 0, 0, 0, 0, 1};
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(kLeaning);
    glMatrixMode(GL_MODELVIEW);
  }
  constexpr GLfloat kCorners[][3] = {{-1.5f, -1.5f, 0.5f}, {1.5f, -1.5f, -0.5f}, {1.5f, 1.5f, 0.5f}, {-1.5f, 1.5f, 1}};
  if (face.given == GivenCoordinates::kFromArrays) {
    glVertexPointer(3, GL_FLOAT, 0, kCorners);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_QUADS, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
  } else {
    glBegin(GL_QUADS);
    for (const auto& corner : kCorners) {
      if (face.given == GivenCoordinates::kTwo) {
        glTexCoord2f(0.5f, 0.5f);
      } else {
        glTexCoord4f(0.5f, 0.5f, 0.5f, 1);
      }
      glVertex3fv(corner);
    }
    glEnd();
  }
}

TEST_P(Generations, EyePlanedCoordinatesLookTheSameFromImmediateVerticesAndArrays) {
  using enum GivenCoordinates;
  for (const bool projective : {false, true}) {
    for (const GivenCoordinates given : {kFromArrays, kTwo, kFour}) {
      SCOPED_TRACE(testing::Message() << (given == kFromArrays ? "arrays"
                                          : given == kTwo      ? "two coordinates"
                                                               : "four coordinates")
                                      << (projective ? ", projective texture matrix" : ""));
      ExpectTheRoadsAgree([&](int width, int height) { EyePlanedFace({given, projective}, width, height); });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, Generations, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });
INSTANTIATE_TEST_SUITE_P(Cards, BlendWritingGenerations,
                         ::testing::Values(sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3),
                         [](const auto& info) { return GenerationName(info.param); });
INSTANTIATE_TEST_SUITE_P(Cards, TransformingGenerations, ::testing::Values(sim::Generation::kG1, sim::Generation::kG2),
                         [](const auto& info) { return GenerationName(info.param); });

// Clears (whole, scissored and through a colour mask), a copy that overlaps itself, and a swap, around a triangle.
void ClearsCopiesAndASwap(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.12f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0.2f, 0.2f);
  glVertex2f(-0.8f, -0.8f);
  glColor3f(0.2f, 1, 0.2f);
  glVertex2f(0.6f, -0.7f);
  glColor3f(0.2f, 0.2f, 1);
  glVertex2f(-0.1f, 0.8f);
  glEnd();
  glEnable(GL_SCISSOR_TEST);
  glScissor(width / 2, height / 2, width / 4, height / 4);
  glClearColor(0.9f, 0.8f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(10, 10, width / 3, height / 3);
  glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
  glClearColor(0.5f, 0.7f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glRasterPos2i(width / 8, height / 8);
  glCopyPixels(0, 0, width / 2, height / 2, GL_COLOR);
}

[[maybe_unused]] const bool kCatalogued = Catalogue({
    {"Showcase", Showcase},
    {"LitFoggedStencilledScene", LitFoggedStencilledScene},
    {"Bitmaps", Bitmaps},
    {"DepthAndStencilClears", DepthAndStencilClears},
    {"ClearsCopiesAndASwap", ClearsCopiesAndASwap},
});

// The third generation's card makes the frame's clears, copies and swap, while its layer leaves the triangle to the
// processor: the picture is the first generation's software road's.
TEST_F(TwoRoads, TheThirdGenerationsClearsCopiesAndSwapAreTheFirstGenerationsOnes) {
  config.adapter.generation = sim::Generation::kG3;
  const sim::Image third = Picture(true, ClearsCopiesAndASwap);
  config.adapter.generation = sim::Generation::kG1;
  const sim::Image first = Picture(false, ClearsCopiesAndASwap);
  EXPECT_LE(ShareDiffering(third, first), kMostDiffering);
}

}  // namespace
}  // namespace zrv::test
