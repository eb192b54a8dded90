// The extensions that add state and queries rather than a look of their own: matrices given transposed, raster
// positions given in window coordinates, saved buffer regions, arrays that live in object buffers and buffers mapped
// for the processor to write. On every card each is drawn by the card and by the software rasteriser, what it
// reports is checked on both, and where it stands for plainer calls the card's picture is that of the plainer calls.
#include <GL/glext.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

using Matrix = std::array<float, 16>;

Matrix Transposed(const Matrix& m) {
  Matrix t{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) t[row * 4 + column] = m[column * 4 + row];
  }
  return t;
}

std::array<double, 16> Doubles(const Matrix& m) {
  std::array<double, 16> d{};
  std::copy(m.begin(), m.end(), d.begin());
  return d;
}

Matrix Queried(GLenum name) {
  Matrix m{};
  glGetFloatv(name, m.data());
  return m;
}

std::vector<uint32_t> Pixels(int x, int y, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
  glReadPixels(x, y, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

uint32_t Pixel(int x, int y) { return Pixels(x, y, 1, 1)[0]; }

// A 4 x 4 checker of four colours on unit 0, modulating the colour.
void CheckerTexture() {
  std::array<uint32_t, 16> texels{};
  const uint32_t colours[] = {0xFF2080E0, 0xFFE0C040, 0xFF40E080, 0xFFC040A0};
  for (int i = 0; i < 16; ++i) texels[i] = colours[(i % 4 + i / 4) % 4];
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
}

// A fan of coloured, textured triangles around the origin, in a unit square.
void TexturedFan() {
  glBegin(GL_TRIANGLE_FAN);
  glColor3f(1, 1, 1);
  glTexCoord2f(0.5f, 0.5f);
  glVertex3f(0, 0, 0);
  for (int i = 0; i <= 8; ++i) {
    const float corners[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    glColor3f(0.4f + 0.07f * i, 1 - 0.08f * i, 0.6f);
    glTexCoord2f(0.5f + 0.5f * corners[i][0], 0.5f + 0.5f * corners[i][1]);
    glVertex3f(corners[i][0], corners[i][1], 0.3f * corners[i][0]);
  }
  glEnd();
}

class StateExtensions : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  StateExtensions() : TwoRoads(kPictureArea, GetParam()) {}

  static void Background(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.25f, 0.3f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
};

// A projection, a modelview and a texture matrix, none of them symmetric, each given transposed or as it is.
void MatrixScene(const gl::DispatchTable& ext, bool transposed) {
  const Matrix projection = {1.2f, 0, 0, 0, 0, 1.4f, 0, 0, 0.1f, -0.05f, -1.5f, -1, 0, 0, -2.5f, 0};
  const Matrix modelview = {0.8f, 0.3f, 0, 0, -0.3f, 0.8f, 0.2f, 0, 0, -0.2f, 0.9f, 0, 0.15f, -0.1f, -3, 1};
  const Matrix texture = {1.5f, 0.25f, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1, 0, -0.2f, 0.1f, 0, 1};
  glMatrixMode(GL_PROJECTION);
  if (transposed) {
    ext.glLoadTransposeMatrixfARB(Transposed(projection).data());
  } else {
    glLoadMatrixf(projection.data());
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (transposed) {
    ext.glMultTransposeMatrixdARB(Doubles(Transposed(modelview)).data());
  } else {
    glMultMatrixd(Doubles(modelview).data());
  }
  glMatrixMode(GL_TEXTURE);
  if (transposed) {
    ext.glLoadTransposeMatrixdARB(Doubles(Transposed(texture)).data());
  } else {
    glLoadMatrixd(Doubles(texture).data());
  }
  glMatrixMode(GL_MODELVIEW);
  // Each matrix reads back as itself, and transposed through the transpose queries.
  const std::pair<GLenum, const Matrix*> kQueries[] = {
      {GL_PROJECTION_MATRIX, &projection}, {GL_MODELVIEW_MATRIX, &modelview}, {GL_TEXTURE_MATRIX, &texture}};
  const GLenum kTransposeQueries[] = {GL_TRANSPOSE_PROJECTION_MATRIX_ARB, GL_TRANSPOSE_MODELVIEW_MATRIX_ARB,
                                      GL_TRANSPOSE_TEXTURE_MATRIX_ARB};
  for (size_t i = 0; i < std::size(kQueries); ++i) {
    EXPECT_EQ(Queried(kQueries[i].first), *kQueries[i].second) << kQueries[i].first;
    EXPECT_EQ(Queried(kTransposeQueries[i]), Transposed(*kQueries[i].second)) << kTransposeQueries[i];
  }
  // The texture matrix is judged by its queries alone: how the cards apply one is the texture-matrix pictures' matter.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  CheckerTexture();
  glEnable(GL_DEPTH_TEST);
  TexturedFan();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
}

TEST_P(StateExtensions, TransposedMatricesDrawAsTheMatricesTheyStandFor) {
  const auto scene = [this](bool transposed) {
    return [this, transposed](int width, int height) {
      Background(width, height);
      MatrixScene(ext, transposed);
    };
  };
  ExpectTheRoadsAgree(scene(true));
  const sim::Image transposed = Picture(true, scene(true));
  const sim::Image plain = Picture(true, scene(false));
  EXPECT_EQ(ShareDiffering(transposed, plain), 0);
}

// Bitmaps and pixel rectangles placed in window coordinates under matrices that would have moved a raster position
// anywhere else.
void WindowPositions(const gl::DispatchTable& ext) {
  glBegin(GL_TRIANGLES);
  glColor3f(0.3f, 0.5f, 0.7f);
  glVertex3f(-1, -1, 0), glVertex3f(1, -1, 0), glVertex3f(0, 1, 0);
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glFrustum(-0.3, 0.5, -0.2, 0.4, 1, 5);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(3, -2, -4);
  glRotatef(40, 0.2f, 1, 0.4f);

  glColor3f(0.8f, 0.6f, 0.2f);
  ext.glWindowPos2fARB(20, 30);
  float position[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
  EXPECT_THAT(position, ::testing::ElementsAre(20, 30, 0, 1));
  GLboolean valid = GL_FALSE;
  glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  EXPECT_TRUE(valid);
  float colour[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_COLOR, colour);
  EXPECT_THAT(colour, ::testing::Pointwise(::testing::FloatNear(1e-6f), {0.8f, 0.6f, 0.2f, 1.0f}));
  const std::vector<GLubyte> solid(4 * 24, 0xFF);
  glBitmap(32, 24, 0, 0, 40, 6, solid.data());
  // The bitmap's move carries on from the window position.
  glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
  EXPECT_THAT(position, ::testing::ElementsAre(60, 36, 0, 1));
  glBitmap(32, 24, 0, 0, 0, 0, solid.data());
  for (const auto& [x, y] : {std::pair{20, 30}, {51, 53}, {60, 36}, {91, 59}}) EXPECT_EQ(Pixel(x, y), 0xFFCC9933u);
  for (const auto& [x, y] : {std::pair{19, 30}, {20, 29}, {56, 33}}) EXPECT_NE(Pixel(x, y), 0xFFCC9933u);

  // A rectangle partly over a square, each at its window position; the third coordinate is the raster depth.
  ext.glWindowPos3fARB(110, 50, 0.2f);
  glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
  EXPECT_THAT(position, ::testing::Pointwise(::testing::FloatNear(1e-6f), {110.0f, 50.0f, 0.2f, 1.0f}));
  std::vector<uint32_t> square(30 * 30, 0xFF2040F0);
  glDrawPixels(30, 30, GL_BGRA_EXT, GL_UNSIGNED_BYTE, square.data());
  const GLshort at[3] = {120, 60, 0};
  ext.glWindowPos3svARB(at);
  glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
  EXPECT_THAT(position, ::testing::ElementsAre(120, 60, 0, 1));
  std::vector<uint32_t> rectangle(50 * 40);
  for (size_t i = 0; i < rectangle.size(); ++i) rectangle[i] = 0xFF000000 | static_cast<uint32_t>(i * 2654435761u >> 8);
  glDrawPixels(50, 40, GL_BGRA_EXT, GL_UNSIGNED_BYTE, rectangle.data());
  EXPECT_EQ(Pixel(115, 55), 0xFF2040F0u);
  EXPECT_EQ(Pixel(125, 65), rectangle[5 * 50 + 5]);
  EXPECT_EQ(Pixel(150, 85), rectangle[25 * 50 + 30]);
}

TEST_P(StateExtensions, WindowPositionsPlaceBitmapsAndPixelsWhateverTheMatrices) {
  ExpectTheRoadsAgree([this](int width, int height) {
    Background(width, height);
    WindowPositions(ext);
  });
}

// A scene whose colours and depths are saved into regions, drawn over, and put back in another place (the colours)
// and in the same place (the depths), where a later square is tested against them.
void Regions(const gl::DispatchTable& ext, int width, int height) {
  EXPECT_EQ(ext.glBufferRegionEnabled(), 1u);
  glEnable(GL_DEPTH_TEST);
  glBegin(GL_TRIANGLES);
  glColor3f(0.9f, 0.3f, 0.2f);
  glVertex3f(-0.9f, -0.9f, -0.5f), glVertex3f(0.2f, -0.9f, 0.5f), glVertex3f(-0.9f, 0.4f, 0.5f);
  glColor3f(0.2f, 0.8f, 0.3f);
  glVertex3f(-0.6f, -0.2f, 0.8f), glVertex3f(0.3f, 0.1f, -0.8f), glVertex3f(-0.7f, 0.6f, 0);
  glEnd();
  const GLuint colours = ext.glNewBufferRegion(GL_KTX_BACK_REGION);
  const GLuint depths = ext.glNewBufferRegion(GL_KTX_Z_REGION);
  ASSERT_NE(colours, 0u);
  ASSERT_NE(depths, 0u);
  ext.glReadBufferRegion(colours, 10, 10, 80, 60);
  ext.glReadBufferRegion(depths, 0, 0, width, height);
  const std::vector<uint32_t> saved = Pixels(10, 10, 80, 60);

  glClearColor(0.5f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBegin(GL_QUADS);
  glColor3f(0.1f, 0.2f, 0.9f);
  glVertex3f(0, -1, 0.9f), glVertex3f(1, -1, 0.9f), glVertex3f(1, 1, 0.9f), glVertex3f(0, 1, 0.9f);
  glEnd();
  // A draw that reaches past what was read does nothing.
  ext.glDrawBufferRegion(colours, 0, 0, 81, 60, 100, 70);
  EXPECT_NE(Pixels(100, 70, 80, 60), saved);
  ext.glDrawBufferRegion(colours, 0, 0, 80, 60, 100, 70);
  EXPECT_EQ(Pixels(100, 70, 80, 60), saved);
  ext.glDrawBufferRegion(depths, 0, 0, width, height, 0, 0);

  // Where the scene was, the square passes only where it lies nearer than the scene's depths.
  glBegin(GL_QUADS);
  glColor3f(1, 1, 1);
  glVertex3f(-1, -1, 0), glVertex3f(0.5f, -1, 0), glVertex3f(0.5f, 0.5f, 0), glVertex3f(-1, 0.5f, 0);
  glEnd();
  glDisable(GL_DEPTH_TEST);
  ext.glDeleteBufferRegion(colours);
  ext.glDeleteBufferRegion(depths);
}

TEST_P(StateExtensions, ABufferRegionPutsBackWhatItSaved) {
  ExpectTheRoadsAgree([this](int width, int height) {
    Background(width, height);
    Regions(ext, width, height);
  });
}

struct Vertex {
  float position[3];
  uint8_t colour[4];
};
static_assert(sizeof(Vertex) == 16);

// A strip of quads across the window, its colours changing along it; `lift` raises the far end.
void Strip(std::span<Vertex> vertices, float lift) {
  for (size_t i = 0; i < vertices.size(); ++i) {
    const float t = static_cast<float>(i / 2) / static_cast<float>(vertices.size() / 2 - 1);
    vertices[i] = {{-0.9f + 1.8f * t, (i % 2 ? 0.5f : -0.5f) + lift * t, 0},
                   {static_cast<uint8_t>(255 * t), static_cast<uint8_t>(80 + 100 * (i % 2)),
                    static_cast<uint8_t>(255 - 200 * t), 255}};
  }
}

// Vertices written through a mapped buffer, drawn once it is unmapped; mapped again, it holds what was written, and
// what is written then is what the next draw shows.
void MappedStrip(const gl::DispatchTable& ext) {
  constexpr int kVertices = 12;
  const GLuint buffer = ext.glNewObjectBufferZRV(kVertices * sizeof(Vertex), nullptr, GL_DYNAMIC_ZRV);
  ASSERT_NE(buffer, 0u);
  auto* mapped = static_cast<Vertex*>(ext.glMapObjectBufferZRV(buffer));
  ASSERT_NE(mapped, nullptr);
  std::array<Vertex, kVertices> written{};
  Strip(written, 0);
  std::memcpy(mapped, written.data(), sizeof(written));
  ext.glUnmapObjectBufferZRV(buffer);
  ext.glArrayObjectZRV(GL_VERTEX_ARRAY, 3, GL_FLOAT, sizeof(Vertex), buffer, 0);
  ext.glArrayObjectZRV(GL_COLOR_ARRAY, 4, GL_UNSIGNED_BYTE, sizeof(Vertex), buffer, offsetof(Vertex, colour));
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glDrawArrays(GL_QUAD_STRIP, 0, kVertices);

  mapped = static_cast<Vertex*>(ext.glMapObjectBufferZRV(buffer));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(std::memcmp(mapped, written.data(), sizeof(written)), 0);
  Strip({mapped, kVertices}, 0.4f);
  ext.glUnmapObjectBufferZRV(buffer);
  glTranslatef(0, 0.3f, 0);
  glDrawArrays(GL_QUAD_STRIP, 0, kVertices);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  ext.glFreeObjectBufferZRV(buffer);
}

TEST_P(StateExtensions, AMappedBufferFeedsItsArraysOnceUnmapped) {
  ExpectTheRoadsAgree([this](int width, int height) {
    Background(width, height);
    MappedStrip(ext);
  });
}

// Every array draw, from arrays in a buffer that is mapped, and so may be changing under the application's hand: each
// is refused, by the card's road and by the processor's alike, and draws nothing.
TEST_P(StateExtensions, ADrawFromAMappedBufferIsRefused) {
  constexpr int kVertices = 12;
  std::array<Vertex, kVertices> vertices{};
  Strip(vertices, 0);
  std::array<GLushort, kVertices> indices{};
  std::iota(indices.begin(), indices.end(), GLushort{0});
  const GLint firsts[] = {0, 4};
  const GLsizei counts[] = {6, 8};
  const void* const starts[] = {indices.data(), indices.data() + 4};
  const std::pair<const char*, std::function<void()>> draws[] = {
      {"glDrawArrays", [] { glDrawArrays(GL_QUAD_STRIP, 0, kVertices); }},
      {"glDrawElements", [&] { glDrawElements(GL_QUAD_STRIP, kVertices, GL_UNSIGNED_SHORT, indices.data()); }},
      {"glDrawRangeElements",
       [&] { ext.glDrawRangeElements(GL_QUAD_STRIP, 0, kVertices - 1, kVertices, GL_UNSIGNED_SHORT, indices.data()); }},
      {"glMultiDrawArraysEXT", [&] { ext.glMultiDrawArraysEXT(GL_QUAD_STRIP, firsts, counts, 2); }},
      {"glMultiDrawElementsEXT",
       [&] { ext.glMultiDrawElementsEXT(GL_QUAD_STRIP, counts, GL_UNSIGNED_SHORT, starts, 2); }},
      {"glArrayElement",
       [] {
         glBegin(GL_QUAD_STRIP);
         for (int i = 0; i < kVertices; ++i) glArrayElement(i);
         glEnd();
       }},
  };
  for (const bool hardware : {false, true}) {
    const sim::Image picture = Picture(hardware, [&](int width, int height) {
      Background(width, height);
      const GLuint buffer = ext.glNewObjectBufferZRV(sizeof(vertices), vertices.data(), GL_STATIC_ZRV);
      ASSERT_NE(buffer, 0u);
      ext.glArrayObjectZRV(GL_VERTEX_ARRAY, 3, GL_FLOAT, sizeof(Vertex), buffer, 0);
      ext.glArrayObjectZRV(GL_COLOR_ARRAY, 4, GL_UNSIGNED_BYTE, sizeof(Vertex), buffer, offsetof(Vertex, colour));
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_COLOR_ARRAY);
      ASSERT_NE(ext.glMapObjectBufferZRV(buffer), nullptr);
      for (const auto& [name, draw] : draws) {
        draw();
        EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION})
            << name << (hardware ? " on the card" : " on the processor");
      }
      ext.glUnmapObjectBufferZRV(buffer);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_COLOR_ARRAY);
      ext.glFreeObjectBufferZRV(buffer);
    });
    EXPECT_TRUE(std::ranges::all_of(picture.pixels, [&](uint32_t pixel) { return pixel == picture.pixels[0]; }))
        << "a refused draw drew" << (hardware ? " on the card" : " on the processor");
  }
}

// Positions, colours and coordinates of a textured fan, drawn from client memory or from an object
// buffer that holds the same bytes after a header, its colours given by an update.
struct FanVertex {
  float position[3];
  uint8_t colour[4];
  float coordinates[2];
};

std::vector<FanVertex> FanVertices() {
  std::vector<FanVertex> vertices;
  vertices.push_back({{0, 0, 0.2f}, {255, 255, 255, 255}, {0.5f, 0.5f}});
  for (int i = 0; i <= 10; ++i) {
    const float a = 0.628f * static_cast<float>(i), x = std::cos(a), y = std::sin(a);
    vertices.push_back({{0.8f * x, 0.7f * y, 0},
                        {static_cast<uint8_t>(120 + 12 * i), static_cast<uint8_t>(250 - 20 * i), 160, 255},
                        {0.5f + 0.5f * x, 0.5f + 0.5f * y}});
  }
  return vertices;
}

void ArraysFan(const gl::DispatchTable& ext, bool inBuffer) {
  constexpr GLuint kHeader = 64;
  const std::vector<FanVertex> vertices = FanVertices();
  const GLsizei bytes = static_cast<GLsizei>(vertices.size() * sizeof(FanVertex));
  const GLsizei stride = sizeof(FanVertex);
  GLuint buffer = 0;
  if (inBuffer) {
    std::vector<uint8_t> contents(kHeader + bytes, 0xCD);
    std::memcpy(contents.data() + kHeader, vertices.data(), bytes);
    for (size_t v = 0; v < vertices.size(); ++v) {
      std::memset(contents.data() + kHeader + v * stride + offsetof(FanVertex, colour), 0, 4);
    }
    buffer = ext.glNewObjectBufferZRV(kHeader + bytes, contents.data(), GL_STATIC_ZRV);
    ASSERT_NE(buffer, 0u);
    for (size_t v = 0; v < vertices.size(); ++v) {
      ext.glUpdateObjectBufferZRV(buffer, static_cast<GLuint>(kHeader + v * stride + offsetof(FanVertex, colour)), 4,
                                  vertices[v].colour, GL_PRESERVE_ZRV);
    }
    ext.glArrayObjectZRV(GL_VERTEX_ARRAY, 3, GL_FLOAT, stride, buffer, kHeader);
    ext.glArrayObjectZRV(GL_COLOR_ARRAY, 4, GL_UNSIGNED_BYTE, stride, buffer, kHeader + offsetof(FanVertex, colour));
    ext.glArrayObjectZRV(GL_TEXTURE_COORD_ARRAY, 2, GL_FLOAT, stride, buffer,
                         kHeader + offsetof(FanVertex, coordinates));
    GLint named = 0, offset = 0;
    ext.glGetArrayObjectivZRV(GL_VERTEX_ARRAY, GL_ARRAY_OBJECT_BUFFER_ZRV, &named);
    ext.glGetArrayObjectivZRV(GL_COLOR_ARRAY, GL_ARRAY_OBJECT_OFFSET_ZRV, &offset);
    EXPECT_EQ(named, static_cast<GLint>(buffer));
    EXPECT_EQ(offset, static_cast<GLint>(kHeader + offsetof(FanVertex, colour)));
  } else {
    glVertexPointer(3, GL_FLOAT, stride, vertices[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, vertices[0].colour);
    glTexCoordPointer(2, GL_FLOAT, stride, vertices[0].coordinates);
  }
  for (const GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
    glEnableClientState(array);
  }
  CheckerTexture();
  glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(vertices.size()));
  glTranslatef(0.3f, 0.2f, 0);
  glScalef(0.5f, 0.5f, 1);
  const GLushort indices[] = {0, 3, 4, 0, 7, 8, 0, 9, 10};
  glDrawElements(GL_TRIANGLES, 9, GL_UNSIGNED_SHORT, indices);
  glDisable(GL_TEXTURE_2D);
  for (const GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
    glDisableClientState(array);
  }
  if (buffer != 0) {
    // A pointer command takes the array back out of the buffer.
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    GLint named = -1;
    ext.glGetArrayObjectivZRV(GL_VERTEX_ARRAY, GL_ARRAY_OBJECT_BUFFER_ZRV, &named);
    EXPECT_EQ(named, 0);
    ext.glFreeObjectBufferZRV(buffer);
  }
}

TEST_P(StateExtensions, ArraysInAnObjectBufferDrawAsTheSameArraysInMemory) {
  const auto fan = [this](bool inBuffer) {
    return [this, inBuffer](int width, int height) {
      Background(width, height);
      ArraysFan(ext, inBuffer);
    };
  };
  ExpectTheRoadsAgree(fan(true));
  const sim::Image fromBuffer = Picture(true, fan(true));
  const sim::Image fromMemory = Picture(true, fan(false));
  EXPECT_EQ(ShareDiffering(fromBuffer, fromMemory), 0);
}

// A grid of coloured triangles drawn from arrays by the extensions' draws (pointers that carry a count, locked
// arrays, a range of elements, many draws in one, and an element array where the card advertises one), or by one
// plain draw for each.
struct GridVertices {
  std::vector<float> positions;
  std::vector<uint8_t> colours;
};

GridVertices Grid() {
  GridVertices grid;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 6; ++column) {
      grid.positions.insert(grid.positions.end(), {-0.9f + 0.3f * column, -0.9f + 0.45f * row, 0});
      grid.colours.insert(grid.colours.end(), {static_cast<uint8_t>(40 * column), static_cast<uint8_t>(60 * row),
                                               static_cast<uint8_t>(200 - 30 * column), 255});
    }
  }
  return grid;
}

void GridDraws(const gl::DispatchTable& ext, bool byExtensions, bool elementArray) {
  const GridVertices grid = Grid();
  const std::vector<GLuint> strip = {0, 6, 1, 7, 2, 8, 3, 9};
  const std::vector<GLushort> triangles = {7, 13, 8, 8, 13, 14, 9, 15, 10, 10, 15, 16};
  const GLint firsts[] = {12, 16};
  const GLsizei counts[] = {3, 4};
  const GLushort fanA[] = {18, 19, 13}, fanB[] = {20, 21, 15, 14};
  const GLushort* fans[] = {fanA, fanB};
  const GLsizei fanCounts[] = {3, 4};
  const GLuint elements[] = {2, 3, 8, 3, 9, 8};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  if (byExtensions) {
    ext.glVertexPointerEXT(3, GL_FLOAT, 0, 24, grid.positions.data());
    ext.glColorPointerEXT(4, GL_UNSIGNED_BYTE, 0, 24, grid.colours.data());
    ext.glLockArraysEXT(0, 24);
    glDrawElements(GL_TRIANGLE_STRIP, 8, GL_UNSIGNED_INT, strip.data());
    ext.glUnlockArraysEXT();
    ext.glDrawRangeElements(GL_TRIANGLES, 7, 16, 12, GL_UNSIGNED_SHORT, triangles.data());
    ext.glMultiDrawArraysEXT(GL_TRIANGLE_FAN, firsts, counts, 2);
    ext.glMultiDrawElementsEXT(GL_TRIANGLE_FAN, fanCounts, GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void* const*>(fans), 2);
  } else {
    glVertexPointer(3, GL_FLOAT, 0, grid.positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, grid.colours.data());
    glDrawElements(GL_TRIANGLE_STRIP, 8, GL_UNSIGNED_INT, strip.data());
    glDrawElements(GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, triangles.data());
    for (int i = 0; i < 2; ++i) glDrawArrays(GL_TRIANGLE_FAN, firsts[i], counts[i]);
    for (int i = 0; i < 2; ++i) glDrawElements(GL_TRIANGLE_FAN, fanCounts[i], GL_UNSIGNED_SHORT, fans[i]);
  }
  glTranslatef(0.15f, 0.9f, 0);
  if (elementArray && byExtensions) {
    ext.glElementPointerZRV(GL_UNSIGNED_INT, elements);
    glEnableClientState(GL_ELEMENT_ARRAY_ZRV);
    ext.glDrawElementArrayZRV(GL_TRIANGLES, 3);
    ext.glDrawRangeElementArrayZRV(GL_TRIANGLES, 2, 9, 6);
    glDisableClientState(GL_ELEMENT_ARRAY_ZRV);
  } else if (elementArray) {
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, elements);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, elements);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}

TEST_P(StateExtensions, TheArrayExtensionsDrawsLookAsPlainDraws) {
  const bool elementArray = GetParam() >= sim::Generation::kG2;
  const auto grid = [this, elementArray](bool byExtensions) {
    return [this, byExtensions, elementArray](int width, int height) {
      Background(width, height);
      GridDraws(ext, byExtensions, elementArray);
    };
  };
  ExpectTheRoadsAgree(grid(true));
  EXPECT_EQ(ShareDiffering(Picture(true, grid(true)), Picture(true, grid(false))), 0);
}

// A frame presented whole, then a second one of which only a hinted rectangle need be presented: the swap shows the
// second frame at least there.
TEST_P(StateExtensions, ASwapPresentsTheHintedRectangle) {
  ExpectTheRoadsAgree([this](int width, int height) {
    Background(width, height);
    TexturedFan();
    EXPECT_TRUE(SwapBuffers(dc()));
    glClearColor(0.7f, 0.2f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TexturedFan();
    ext.glAddSwapHintRectWIN(30, 20, 100, 80);
    ext.glAddSwapHintRectWIN(120, 90, 40, 30);
  });
  // The back buffer's rectangle, read before the swap that the pictures end with, is what the window shows there.
  Set(gl::setting::kForceSoftware, 0);
  Start(area_, format_);
  Background(area_.width, area_.height);
  TexturedFan();
  EXPECT_TRUE(SwapBuffers(dc()));
  glClearColor(0.7f, 0.2f, 0.4f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  TexturedFan();
  const std::vector<uint32_t> hinted = Pixels(30, 20, 100, 80);
  ext.glAddSwapHintRectWIN(30, 20, 100, 80);
  EXPECT_TRUE(SwapBuffers(dc()));
  const sim::Image shown = WindowImage();
  ShutDown();
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 100; x += 9) {
      const uint32_t expected = hinted[static_cast<size_t>(y * 100 + x)] & 0xFFFFFF;
      ASSERT_EQ(shown.At(30 + x, shown.height - 1 - (20 + y)), expected) << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, StateExtensions, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
