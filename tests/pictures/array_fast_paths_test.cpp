// The third generation's array fast paths through the whole stack: bands of triangles in five vertex layouts (byte and
// float colours, double positions, lit normals, texture coordinates), drawn by each array command, look on the card as
// the software rasteriser draws them, and reach the card as register vertices, not streams.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "tests/pictures/catalog.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

enum class Command { kDrawArrays, kDrawElements, kMultiDrawArrays, kMultiDrawElements, kArrayElement };

constexpr int kColumns = 12;
constexpr int kBands = 5;
constexpr GLsizei kBandVertices = kColumns * 6;

// One band's arrays: two triangles a column, every vertex its own colour.
struct Band {
  std::vector<float> positions;
  std::vector<double> doublePositions;
  std::vector<GLubyte> byteColours;
  std::vector<float> colours3;
  std::vector<float> colours4;
  std::vector<float> normals;
  std::vector<float> coords;
};

Band MakeBand(int band, int width, int height) {
  Band b;
  const float bandHeight = static_cast<float>(height) / kBands;
  const float columnWidth = static_cast<float>(width) / kColumns;
  const float top = bandHeight * static_cast<float>(band);
  int vertex = 0;
  for (int column = 0; column < kColumns; ++column) {
    const float left = columnWidth * static_cast<float>(column);
    const std::array<std::array<float, 2>, 6> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}};
    for (const auto& corner : corners) {
      const float x = left + corner[0] * columnWidth, y = top + corner[1] * (bandHeight - 2) + 1;
      b.positions.insert(b.positions.end(), {x, y, 0});
      b.doublePositions.insert(b.doublePositions.end(), {x, y, 0});
      const float r = std::fmod(0.13f * static_cast<float>(vertex + 3 * band), 1.0f);
      const float g = std::fmod(0.29f * static_cast<float>(vertex), 1.0f);
      const float bl = 1.0f - 0.5f * corner[1];
      b.byteColours.insert(b.byteColours.end(), {static_cast<GLubyte>(r * 255), static_cast<GLubyte>(g * 255),
                                                 static_cast<GLubyte>(bl * 255), 255});
      b.colours3.insert(b.colours3.end(), {r, g, bl});
      b.colours4.insert(b.colours4.end(), {g, r, bl, 0.5f});
      // Normals that lean left and right across the band.
      const float lean = std::sin(static_cast<float>(column) * 0.7f + corner[0]);
      const float length = std::sqrt(lean * lean + 1);
      b.normals.insert(b.normals.end(), {lean / length, 0, 1 / length});
      b.coords.insert(b.coords.end(), {static_cast<float>(column) / 4 + corner[0] / 4, corner[1]});
      ++vertex;
    }
  }
  return b;
}

void UseCheckerTexture() {
  std::array<GLubyte, 8 * 8 * 4> texels{};
  for (int i = 0; i < 64; ++i) {
    const bool dark = ((i % 8) / 2 + (i / 8) / 2) % 2 == 0;
    for (int c = 0; c < 3; ++c) texels[4 * i + c] = dark ? 60 : 230;
    texels[4 * i + 3] = 255;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void UseLight() {
  const float direction[] = {0.3f, 0.2f, 1.0f, 0.0f};
  const float ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glEnable(GL_LIGHT0);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
}

template <typename Pointer>
Pointer ExtensionCommand(const char* name) {
  return reinterpret_cast<Pointer>(wglGetProcAddress(name));
}

// The band's triangles by one command, the indexed ones from the last vertex back.
void DrawBand(Command command) {
  std::vector<GLushort> indices(kBandVertices);
  std::iota(indices.rbegin(), indices.rend(), GLushort{0});
  const GLsizei half = kBandVertices / 2;
  switch (command) {
    case Command::kDrawArrays: glDrawArrays(GL_TRIANGLES, 0, kBandVertices); break;
    case Command::kDrawElements: glDrawElements(GL_TRIANGLES, kBandVertices, GL_UNSIGNED_SHORT, indices.data()); break;
    case Command::kMultiDrawArrays: {
      const GLint firsts[] = {0, 5, half};
      const GLsizei counts[] = {half, 0, half};
      ExtensionCommand<PFNGLMULTIDRAWARRAYSEXTPROC>("glMultiDrawArraysEXT")(GL_TRIANGLES, firsts, counts, 3);
      break;
    }
    case Command::kMultiDrawElements: {
      const void* lists[] = {indices.data(), indices.data(), indices.data() + half};
      const GLsizei counts[] = {half, -1, half};
      ExtensionCommand<PFNGLMULTIDRAWELEMENTSEXTPROC>("glMultiDrawElementsEXT")(GL_TRIANGLES, counts, GL_UNSIGNED_SHORT,
                                                                                lists, 3);
      break;
    }
    case Command::kArrayElement:
      glBegin(GL_TRIANGLES);
      for (GLint i = 0; i < kBandVertices; ++i) glArrayElement(i);
      glEnd();
      break;
  }
}

// How the bands are drawn: by which command, which of them in that order, and whether their arrays are locked, which
// sends them as streams.
struct BandDraws {
  Command command = Command::kDrawArrays;
  std::vector<int> bands{0, 1, 2, 3, 4};
  bool locked = false;
  bool generateS = false;
};

// The five bands' layouts: float positions with byte colours; doubles with three-float colours; lit normals with
// four-float colours; textured with byte colours; and everything, doubles and four-float colours. The picture is
// cleared first, and the bands cover width by height of the viewport.
void DrawBands(const BandDraws& draws, int width, int height) {
  SpanTheViewport(width, height);
  glShadeModel(GL_SMOOTH);
  UseCheckerTexture();
  UseLight();
  if (draws.generateS) {
    // s from the object's x, t from the array; the current coordinates are neither.
    const float plane[] = {0.05f, 0, 0, 0};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, plane);
    glEnable(GL_TEXTURE_GEN_S);
    glTexCoord2f(0.3f, 0.6f);
  }
  const auto lockArrays = ExtensionCommand<PFNGLLOCKARRAYSEXTPROC>("glLockArraysEXT");
  const auto unlockArrays = ExtensionCommand<PFNGLUNLOCKARRAYSEXTPROC>("glUnlockArraysEXT");
  for (const int band : draws.bands) {
    const Band b = MakeBand(band, width, height);
    const bool lit = band == 2 || band == 4;
    const bool textured = band == 3 || band == 4;
    const bool doubles = band == 1 || band == 4;
    lit ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    textured ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (doubles) {
      glVertexPointer(3, GL_DOUBLE, 0, b.doublePositions.data());
    } else {
      glVertexPointer(3, GL_FLOAT, 0, b.positions.data());
    }
    glEnableClientState(GL_COLOR_ARRAY);
    if (band == 0 || band == 3) glColorPointer(4, GL_UNSIGNED_BYTE, 0, b.byteColours.data());
    if (band == 1) glColorPointer(3, GL_FLOAT, 0, b.colours3.data());
    if (band == 2 || band == 4) glColorPointer(4, GL_FLOAT, 0, b.colours4.data());
    lit ? glEnableClientState(GL_NORMAL_ARRAY) : glDisableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, b.normals.data());
    textured ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, b.coords.data());
    if (draws.locked) lockArrays(0, kBandVertices);
    DrawBand(draws.command);
    if (draws.locked) unlockArrays();
  }
  // An immediate primitive after the draws takes the current colour, which the draws left as it was.
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glColor3f(1, 1, 0);
  glBegin(GL_TRIANGLES);
  glVertex2f(4, 4);
  glVertex2f(30, 4);
  glVertex2f(4, 30);
  glEnd();
}

void ClearBands() {
  glClearColor(0.1f, 0.1f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The bands by every command, each command's in a column of its own.
void ArrayLayouts(int width, int height) {
  ClearBands();
  constexpr Command kCommands[] = {Command::kDrawArrays, Command::kDrawElements, Command::kMultiDrawArrays,
                                   Command::kMultiDrawElements, Command::kArrayElement};
  const int columns = static_cast<int>(std::size(kCommands));
  const int columnWidth = width / columns;
  for (int c = 0; c < columns; ++c) {
    glViewport(c * columnWidth, 0, columnWidth, height);
    DrawBands({.command = kCommands[c]}, columnWidth, height);
  }
  glViewport(0, 0, width, height);
}

[[maybe_unused]] const bool kCatalogued = Catalogue({{"ArrayLayouts", ArrayLayouts}});

class ArrayFastPaths : public TwoRoads, public ::testing::WithParamInterface<Command> {
 protected:
  ArrayFastPaths() : TwoRoads(kPictureArea, sim::Generation::kG3) {}

  void Program(int width, int height) {
    ClearBands();
    DrawBands({.command = GetParam(), .bands = bands_, .locked = locked_, .generateS = generateS_}, width, height);
  }

  std::vector<int> bands_{0, 1, 2, 3, 4};
  bool locked_ = false;
  bool generateS_ = false;
};

TEST_P(ArrayFastPaths, TheCardDrawsWhatTheSoftwarePipelineDraws) {
  size_t streamed = 0;
  size_t registerVertices = 0;
  ExpectTheRoadsAgree([&](int width, int height) {
    WatchDraws([&](const sim::Draw& draw) {
      streamed += draw.fromArrays;
      if (!draw.fromArrays && draw.format != 0) registerVertices += draw.vertices.size();
    });
    Program(width, height);
    glFinish();
    WatchDraws(nullptr);
  });
  // On the card's road every band went as register vertices, each vertex once, and so did the closing triangle.
  EXPECT_EQ(streamed, 0u);
  EXPECT_EQ(registerVertices, size_t{kBands * kBandVertices + 3});
}

// The lit, textured band right after the unlit, textured one: turning lighting on changes the vertex format but not
// the pixel shader, and the rasteriser must still be given the texture coordinates, by register vertices or streams.
TEST_P(ArrayFastPaths, LightingTurnedOnUnderOneTextureKeepsItsCoordinates) {
  bands_ = {3, 4};
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "streams" : "register vertices");
    locked_ = locked;
    size_t streamed = 0;
    ExpectTheRoadsAgree([&](int width, int height) {
      WatchDraws([&](const sim::Draw& draw) { streamed += draw.fromArrays; });
      Program(width, height);
      glFinish();
      WatchDraws(nullptr);
    });
    if (locked && GetParam() != Command::kArrayElement) {
      EXPECT_GT(streamed, 0u);
    }
  }
}

// A unit that generates s alone still takes t from its array.
TEST_P(ArrayFastPaths, AUnitThatGeneratesSAloneTakesTFromItsArray) {
  bands_ = {3, 4};
  generateS_ = true;
  ExpectTheRoadsAgree([&](int width, int height) { Program(width, height); });
}

std::string CommandName(const ::testing::TestParamInfo<Command>& info) {
  constexpr const char* kNames[] = {"DrawArrays", "DrawElements", "MultiDrawArrays", "MultiDrawElements",
                                    "ArrayElement"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(ThirdGeneration, ArrayFastPaths,
                         ::testing::Values(Command::kDrawArrays, Command::kDrawElements, Command::kMultiDrawArrays,
                                           Command::kMultiDrawElements, Command::kArrayElement),
                         CommandName);

// What the card is sent for the commands themselves, through the whole stack.
class FastPathWords : public WglTest {
 protected:
  FastPathWords() {
    config.adapter.generation = sim::Generation::kG3;
    Set(gl::setting::kForceSoftware, 0);
  }
  // Every word that the command processor is handed while `draw` runs.
  std::vector<uint32_t> Sent(const std::function<void()>& draw) {
    std::vector<uint32_t> words;
    machine().adapter().commandProcessor().Rewrite(
        [&](std::span<uint32_t> stream) { words.insert(words.end(), stream.begin(), stream.end()); });
    draw();
    glFinish();
    machine().adapter().commandProcessor().Rewrite(nullptr);
    return words;
  }
};

TEST_F(FastPathWords, ATriangleOfByteColoursIsTwentyTwoWords) {
  Start({40, 30, 64, 64});
  const float positions[] = {1, 2, 0, 30, 2, 0, 1, 40, 0};
  const GLubyte colours[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
  glDrawArrays(GL_TRIANGLES, 0, 3);  // validation's words go with the first draw
  std::vector<uint32_t> expected{0x00000821, 4};
  for (int v = 0; v < 3; ++v) {
    uint32_t colour = 0;
    std::memcpy(&colour, colours + 4 * v, 4);
    expected.insert(expected.end(), {0x00000927, colour, 0x00020928});
    for (int c = 0; c < 3; ++c) expected.push_back(std::bit_cast<uint32_t>(positions[3 * v + c]));
  }
  expected.insert(expected.end(), {0x0000092B, 0});
  const std::vector<uint32_t> words = Sent([] { glDrawArrays(GL_TRIANGLES, 0, 3); });
  ASSERT_EQ(expected.size(), 22u);
  EXPECT_NE(std::ranges::search(words, expected).begin(), words.end()) << "the draw's 22 words";
}

TEST_F(FastPathWords, AMultiDrawOfElementsDrawsTheEntriesThatHaveIndices) {
  Start({40, 30, 64, 64});
  std::vector<float> positions;
  for (int i = 0; i < 16; ++i) positions.insert(positions.end(), {static_cast<float>(i), 3.0f, 0.0f});
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  const GLubyte first[] = {0, 1, 2, 3, 4, 5};
  const GLubyte second[] = {9, 10, 11};
  const void* lists[] = {first, first, first, second};
  const GLsizei counts[] = {6, 0, -1, 3};
  std::vector<std::vector<float>> primitives;
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
    if (draw.vertices.empty() || draw.vertices[0].position[1] != 3.0f) return;
    EXPECT_FALSE(draw.fromArrays);
    std::vector<float> xs;
    for (const sim::DrawVertex& vertex : draw.vertices) xs.push_back(vertex.position[0]);
    primitives.push_back(xs);
  });
  ext.glMultiDrawElementsEXT(GL_TRIANGLES, counts, GL_UNSIGNED_BYTE, lists, 4);
  glFinish();
  machine().adapter().drawEngine().Watch(nullptr);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(primitives, (std::vector<std::vector<float>>{{0, 1, 2, 3, 4, 5}, {9, 10, 11}}));
}

}  // namespace
}  // namespace zrv::test
