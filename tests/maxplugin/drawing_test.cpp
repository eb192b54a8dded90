// What the host's drawing operations put on the screen: each one against the same picture drawn by plain GL calls
// in the same window, read back through the window's own frame read-back.
#include <gmock/gmock.h>
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/adapter/adapter.h"
#include "tests/maxplugin/max_host.h"

namespace zrv::test {
namespace {

constexpr int kWidth = 160, kHeight = 120;

using Frame = std::vector<uint32_t>;

// A 32-bit host bitmap, rows bottom-up, from pixels given top row first as 0xAARRGGBB.
std::vector<BYTE> HostBitmap(int width, int height, const std::vector<uint32_t>& topDown, WORD bits = 32) {
  std::vector<BYTE> bytes(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(width * height) * 4);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  std::memcpy(bytes.data(), &header, sizeof header);
  for (int row = 0; row < height; ++row) {
    std::memcpy(bytes.data() + sizeof header + static_cast<size_t>((height - 1 - row) * width) * 4,
                &topDown[static_cast<size_t>(row * width)], static_cast<size_t>(width) * 4);
  }
  return bytes;
}

const BITMAPINFO* Info(const std::vector<BYTE>& bytes) { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }

class Drawing : public MaxHost {
 protected:
  void SetUp() override {
    Start();
    OpenViewports(2);
    window(0).StartRendering(0, 0);
    w().SetViewport(0, 0, kWidth, kHeight);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    w().SetProjection(identity, Matrix3{}, 0, 1, 1000);
    w().SetRenderFlags(0);
    w().SetColor(0, 1, 1, 1);
    Blank();
  }
  HostGraphicsWindow& w() { return window(1); }

  // Clears the whole buffer to black, leaving the window's clear colour as it was.
  static void Blank() {
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
  }
  // The back buffer through the window's read-back, as 0x00RRGGBB from the bottom row up; blank after.
  Frame Take() {
    int size = 0;
    w().ReadFrame(nullptr, &size);
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    EXPECT_EQ(w().ReadFrame(reinterpret_cast<BITMAPINFO*>(bytes.data()), &size), 1);
    Frame frame(static_cast<size_t>(kWidth * kHeight));
    std::memcpy(frame.data(), bytes.data() + sizeof(BITMAPINFOHEADER), frame.size() * 4);
    for (uint32_t& pixel : frame) pixel &= 0xFFFFFF;
    Blank();
    return frame;
  }
  static size_t Lit(const Frame& frame) {
    return static_cast<size_t>(std::count_if(frame.begin(), frame.end(), [](uint32_t p) { return p != 0; }));
  }
  static uint32_t At(const Frame& frame, int x, int y) { return frame[static_cast<size_t>(y * kWidth + x)]; }
  // A line on a pixel boundary lights the row on one side of it.
  static bool RowLit(const Frame& frame, int x, int y) { return At(frame, x, y) != 0 || At(frame, x, y - 1) != 0; }
  static void V(const Point3& p) { glVertex3f(p.x, p.y, p.z); }
};

TEST_F(Drawing, PolylineEdgeValuesChooseItsStrips) {
  const Point3 square[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  const int edges[4] = {1, 1, 0, 1};
  w().DrawPolyline(4, square, nullptr, 1, edges);
  const Frame drawn = Take();

  glBegin(GL_LINE_STRIP);
  V(square[0]), V(square[1]), V(square[2]);
  glEnd();
  glBegin(GL_LINE_STRIP);
  V(square[3]), V(square[0]);
  glEnd();
  const Frame expected = Take();
  EXPECT_GT(Lit(expected), 100u);
  EXPECT_EQ(drawn, expected);

  // Without values the outline is whole, so the hidden edge was really left out.
  w().DrawPolyline(4, square, nullptr, 1, nullptr);
  EXPECT_GT(Lit(Take()), Lit(expected));
}

TEST_F(Drawing, StippledEdgesOnlyWithTheirFlag) {
  const Point3 line[3] = {{-0.8f, 0, 0}, {0, 0, 0}, {0.8f, 0.3f, 0}};
  const int edges[2] = {1, 2};
  w().DrawPolyline(3, line, nullptr, 0, edges);
  const Frame without = Take();
  glBegin(GL_LINES);
  V(line[0]), V(line[1]);
  glEnd();
  EXPECT_EQ(without, Take());

  w().SetRenderFlags(0x4000);
  w().DrawPolyline(3, line, nullptr, 0, edges);
  const Frame with = Take();
  glBegin(GL_LINES);
  V(line[0]), V(line[1]);
  glEnd();
  glEnable(GL_LINE_STIPPLE);
  glBegin(GL_LINES);
  V(line[1]), V(line[2]);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
  EXPECT_EQ(with, Take());
  EXPECT_GT(Lit(with), Lit(without));
}

TEST_F(Drawing, SegmentBatchAndWireTriangleEdgeFlags) {
  const Point3 a[2] = {{-0.9f, -0.9f, 0}, {0.9f, -0.9f, 0}};
  const Point3 b[2] = {{-0.9f, 0.9f, 0}, {0.9f, 0.9f, 0}};
  w().BeginPolylines();
  w().DrawSegment(a, 1);
  w().DrawSegment(b, 0);
  w().EndPrimitive();
  const Frame segments = Take();
  glBegin(GL_LINES);
  V(a[0]), V(a[1]);
  glEnd();
  EXPECT_EQ(segments, Take());

  // Edge values {1, 0, 2} without the stipple flag: only the first edge of the wire triangle.
  w().SetRenderFlags(0x1);
  const Point3 t[3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}};
  const int edges[3] = {1, 0, 2};
  w().BeginTriangles();
  w().DrawWireTriangle(t, edges);
  w().EndPrimitive();
  const Frame wire = Take();
  glBegin(GL_TRIANGLES);
  glEdgeFlag(GL_TRUE), V(t[0]);
  glEdgeFlag(GL_FALSE), V(t[1]), V(t[2]);
  glEnd();
  glEdgeFlag(GL_TRUE);
  const Frame edge = Take();
  EXPECT_GT(Lit(edge), 50u);
  EXPECT_EQ(wire, edge);
  glBegin(GL_TRIANGLES);
  V(t[0]), V(t[1]), V(t[2]);
  glEnd();
  EXPECT_GT(Lit(Take()), Lit(edge));
}

MeshCompletion Completion() {
  return [](int key) { return key + 1000; };
}

int completions = 0;

TEST_F(Drawing, MeshGroupsGoThroughTheDriversEntryPointToTheCard) {
  const float vertices[] = {-0.8f, -0.8f, 0, 0,    -0.8f, 0, -0.8f, 0,    0, 0,    0,    0,
                            0.2f,  0.2f,  0, 0.8f, 0.2f,  0, 0.2f,  0.8f, 0, 0.8f, 0.8f, 0};
  const float normals[] = {0, 0, 1, 0, 0.6f, 0.8f};
  Material materials[4];
  for (int i = 0; i < 4; ++i) materials[i].diffuse = {0.2f * static_cast<float>(i + 1), 0.5f, 0.1f};
  Light light;
  light.type = kDirectionalLight;
  w().SetLight(0, &light);
  w().SetRenderFlags(0x2);

  Tab<DWORD> triangle, triangleNormals, strip, stripNormals, shortNormals;
  for (DWORD i : {0u, 1u, 2u}) triangle.Append(i), triangleNormals.Append(0);
  for (DWORD i : {4u, 5u, 6u, 7u}) strip.Append(i), stripNormals.Append(1);
  shortNormals.Append(1);
  const MeshFaceGroup first{5, &triangle, &triangleNormals, nullptr};
  const MeshFaceGroup second{2, &strip, &stripNormals, nullptr};
  // Lists that do not cover the vertices: the group is left out.
  const MeshFaceGroup broken{0, &strip, &shortNormals, nullptr};
  const MeshFaceGroup empty{0, nullptr, nullptr, nullptr};
  Tab<const MeshFaceGroup*> groups;
  for (const MeshFaceGroup* group : {&first, &broken, &empty, &second}) groups.Append(group);

  completions = 0;
  const auto count = [](int key) { return completions += key; };
  w().SetParameterBlock(7, 0, vertices, 0, normals, 0, 0, nullptr, 4, materials);
  w().DrawMesh(8, 0, &groups, count);
  EXPECT_EQ(completions, 0) << "another key draws nothing and completes nothing";
  EXPECT_EQ(Lit(Take()), 0u);

  const auto before = machine().adapter().drawEngine().GetTotals().draws;
  w().DrawMesh(7, 0, &groups, count);
  glFinish();
  EXPECT_GT(machine().adapter().drawEngine().GetTotals().draws, before);
  EXPECT_EQ(completions, 7);
  // Index 5 of four materials is material 1; the last group's is material 2.
  GLfloat diffuse[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[0], 0.6f);
  const Frame drawn = Take();

  w().SetMaterial(materials[1], 0);
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 3; ++i) glNormal3fv(normals), glVertex3fv(vertices + 3 * i);
  glEnd();
  w().SetMaterial(materials[2], 0);
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 4; i < 8; ++i) glNormal3fv(normals + 3), glVertex3fv(vertices + 3 * i);
  glEnd();
  const Frame expected = Take();
  EXPECT_GT(Lit(expected), 1000u);
  EXPECT_EQ(drawn, expected);

  // No materials at all: the groups draw in the material that is there, material 2 since the last one.
  w().SetParameterBlock(9, 0, vertices, 0, normals, 0, 0, nullptr, 0, nullptr);
  w().DrawMesh(9, 0, &groups, nullptr);
  const Frame plain = Take();
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 3; ++i) glNormal3fv(normals), glVertex3fv(vertices + 3 * i);
  glEnd();
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 4; i < 8; ++i) glNormal3fv(normals + 3), glVertex3fv(vertices + 3 * i);
  glEnd();
  EXPECT_EQ(plain, Take());
}

TEST_F(Drawing, MeshEdgesThroughTheWireEntryPoint) {
  const float vertices[] = {-0.8f, -0.8f, 0, 0.8f, -0.8f, 0, 0, 0.8f, 0};
  const MeshFace faces[2] = {{{0, 1, 2}, 0x1 | 0x4}, {{0, 1, 2}, 0x8 | 0x7}};
  EXPECT_EQ(w().DrawMeshEdges(3, vertices, 2, faces, 0, nullptr, nullptr, 0, 0, Completion()), 1000);
  const Frame drawn = Take();
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glBegin(GL_TRIANGLES);
  const bool flags[3] = {true, false, true};
  for (int i = 0; i < 3; ++i) glEdgeFlag(flags[i]), glVertex3fv(vertices + 3 * i);
  glEnd();
  glEdgeFlag(GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  const Frame expected = Take();
  EXPECT_GT(Lit(expected), 100u);
  EXPECT_EQ(drawn, expected);
}

// A host whose user interface shows unselected edges red and selected ones green.
class EdgeColours final : public HostCore {
 public:
  TimeValue CurrentTime() const override { return 0; }
  int AtmosphericCount() const override { return 0; }
  const AtmosphericEffect* Atmospheric(int) const override { return nullptr; }
  HostViewport* FindViewport(HWND) override { return nullptr; }
  void ReleaseViewport(HostViewport*) override {}
  int AutoCrossing() const override { return 0; }
  int AutoCrossingDirection() const override { return 0; }
  COLORREF UIColor(int index) const override { return index == 0 ? RGB(255, 0, 0) : RGB(0, 255, 0); }
};

TEST_F(Drawing, MeshSelectionInTheHostsColours) {
  EdgeColours host;
  SetCOREInterface(&host);
  const float vertices[] = {-0.9f, -0.8f, 0, -0.1f, -0.8f, 0, -0.5f, 0.8f, 0,
                            0.1f,  -0.8f, 0, 0.9f,  -0.8f, 0, 0.5f,  0.8f, 0};
  const MeshFace faces[3] = {{{0, 1, 2}, 0x7}, {{3, 4, 5}, 0x3}, {{3, 4, 5}, 0x8 | 0x7}};
  const auto outline = [&](int face, const bool(&flags)[3]) {
    glBegin(GL_TRIANGLES);
    for (int j = 0; j < 3; ++j) glEdgeFlag(flags[j]), glVertex3fv(vertices + 3 * faces[face].vertex[j]);
    glEnd();
    glEdgeFlag(GL_TRUE);
  };

  // Face selection: the selected face green, the other red; the hidden face not at all.
  BitArray selectedFaces(3);
  selectedFaces.Set(1);
  selectedFaces.Set(2);
  w().DrawMeshEdges(3, vertices, 3, faces, 0x100 | 0x800, &selectedFaces, nullptr, 0, 0, nullptr);
  const Frame byFace = Take();
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor3f(1, 0, 0);
  outline(0, {true, true, true});
  glColor3f(0, 1, 0);
  outline(1, {true, true, false});
  const Frame faceExpected = Take();
  EXPECT_GT(Lit(faceExpected), 200u);
  EXPECT_EQ(byFace, faceExpected);

  // Edge selection: face 0's first edge selected, face 1's invisible third edge selected and stippled.
  BitArray selectedEdges(9);
  selectedEdges.Set(0);
  selectedEdges.Set(5);
  w().DrawMeshEdges(3, vertices, 3, faces, 0x100 | 0x1000, nullptr, &selectedEdges, 0, 0, nullptr);
  const Frame byEdge = Take();
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor3f(1, 0, 0);
  outline(0, {false, true, true});
  outline(1, {true, true, false});
  glColor3f(0, 1, 0);
  outline(0, {true, false, false});
  glEnable(GL_LINE_STIPPLE);
  outline(1, {false, false, true});
  glDisable(GL_LINE_STIPPLE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  EXPECT_EQ(byEdge, Take());
  SetCOREInterface(nullptr);
}

TEST_F(Drawing, TexturedPolygonSamplesTheHostsBitmap) {
  // Red above, blue below; the border of the texture is transparent, which untextured blending ignores.
  std::vector<uint32_t> pixels(64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i < 32 ? 0xFFFF0000 : 0xFF0000FF;
  const auto bitmap = HostBitmap(8, 8, pixels);
  const TextureHandle texture = w().CreateTexture(Info(bitmap));
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(w().LoadTextureStage(texture, 0), 1);
  w().SetRenderFlags(0x10);
  w().SetColor(1, 1, 1, 1);
  const Point3 quad[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  const Point3 coordinates[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  w().DrawPolygon(4, quad, nullptr, coordinates, 1);
  const Frame drawn = Take();
  // The host's top row is the texture's first row, at t = 0.
  EXPECT_NE(At(drawn, 80, 45) & 0xFF0000, 0u);
  EXPECT_EQ(At(drawn, 80, 45) & 0x0000FF, 0u);
  EXPECT_NE(At(drawn, 80, 75) & 0x0000FF, 0u);
  EXPECT_EQ(At(drawn, 80, 75) & 0xFF0000, 0u);

  glBegin(GL_POLYGON);
  for (int i = 0; i < 4; ++i) glTexCoord2f(coordinates[i].x, coordinates[i].y), V(quad[i]);
  glEnd();
  EXPECT_EQ(drawn, Take());
  w().DeleteTexture(texture);
}

TEST_F(Drawing, MarkersGlyphsDotsAndWindowShapes) {
  const Point3 centre{0, 0, 0};
  w().DrawMarker(centre, 2);
  const Frame plus = Take();
  EXPECT_EQ(Lit(plus), 17u) << "a plus of nine by nine pixels";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (At(plus, x, y) != 0) {
        EXPECT_TRUE(std::abs(x - 80) <= 5 && std::abs(y - 60) <= 5) << x << ", " << y;
      }
    }
  }

  // A type the table does not hold draws nothing, in model space or in window coordinates.
  w().DrawMarker(centre, 15);
  const IPoint3 point{80, 60, 0};
  w().DrawWindowMarker(&point, -1);
  EXPECT_EQ(Lit(Take()), 0u);

  // At the viewport's corner the window marker is kept inside and still drawn.
  const IPoint3 corner{0, 0, 0};
  w().DrawWindowMarker(&corner, 1);
  const Frame clamped = Take();
  EXPECT_GT(Lit(clamped), 0u);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (At(clamped, x, y) != 0) {
        EXPECT_TRUE(x <= 4 && y <= 4) << x << ", " << y;
      }
    }
  }

  w().BeginMarkers();
  w().DrawMarker(centre, 13);
  w().DrawMarker({0.5f, 0.5f, 0}, 13);
  w().EndMarkers();
  EXPECT_GE(Lit(Take()), 2u);
}

TEST_F(Drawing, WindowPolylinesAndTheirRoutineChoice) {
  const IPoint3 line[2] = {{10, 20, 0}, {100, 20, 0}};
  w().Forward77(2, line, 0, 0, nullptr);
  const Frame drawn = Take();
  EXPECT_TRUE(RowLit(drawn, 50, 20));
  EXPECT_GE(Lit(drawn), 90u);
  // The flipped form takes host coordinates, y downward from the viewport's top.
  w().DrawPolylineWindowCoords(2, line, 0, 0, nullptr);
  EXPECT_TRUE(RowLit(Take(), 50, 100));
  // With the z-buffer flag the window routine only makes the context current.
  w().SetRenderFlags(0x20);
  w().Forward77(2, line, 0, 0, nullptr);
  EXPECT_EQ(Lit(Take()), 0u);
  // Lit shading without a shade limit hides what the host says is hidden.
  w().SetRenderFlags(0x2);
  w().Forward77(2, line, 1, 0, nullptr);
  EXPECT_EQ(Lit(Take()), 0u);
}

TEST_F(Drawing, AWindowPolylineDrawnBySegmentsStipplesItsSecondKindOfEdge) {
  // A non-zero second byte of the flag word draws segment by segment, as two-point polylines are drawn.
  const IPoint3 line[3] = {{10, 20, 0}, {80, 20, 0}, {150, 90, 0}};
  const int edges[2] = {1, 2};
  w().Forward77(3, line, 0, 0x100, edges);
  const Frame bySegments = Take();
  for (int i = 0; i < 2; ++i) w().Forward77(2, line + i, 0, 0, &edges[i]);
  const Frame pairs = Take();
  EXPECT_EQ(bySegments, pairs);
  w().Forward77(2, line, 0, 0, &edges[0]);
  EXPECT_GT(Lit(pairs), Lit(Take())) << "the stippled segment was drawn";
}

TEST_F(Drawing, TextInModelSpaceAndInWindowCoordinates) {
  w().SetColor(2, 1, 1, 0);
  w().DrawText({-0.5f, 0, 0}, "Front");
  const Frame text = Take();
  EXPECT_GT(Lit(text), 10u);
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](uint32_t p) { return p == 0 || p == 0xFFFF00; }));
  SIZE size{};
  w().GetTextExtent("Front", &size);
  EXPECT_GT(size.cx, 0);
  EXPECT_GT(size.cy, 0);
  const IPoint3 at{10, 10, 0};
  w().Forward75(&at, "Front");
  const Frame placed = Take();
  EXPECT_EQ(Lit(placed), Lit(text));
}

TEST_F(Drawing, FirstPresentationClearsToTheBackground) {
  w().SetColor(3, 0, 0, 1);
  glClearColor(1, 0, 0, 0);
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  w().AddDamage(nullptr);
  EXPECT_EQ(w().SwapOrClear(), TRUE);
  std::vector<uint32_t> front(static_cast<size_t>(kWidth * kHeight));
  glReadBuffer(GL_FRONT);
  glReadPixels(0, 0, kWidth, kHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE, front.data());
  glReadBuffer(GL_BACK);
  for (uint32_t& pixel : front) pixel &= 0xFFFFFF;
  EXPECT_THAT(front, ::testing::Each(0x0000FFu));
}

TEST_F(Drawing, ClearsKeepToTheirRectangle) {
  w().SetColor(3, 0, 1, 0);
  const RECT top{10, 10, 50, 30};  // Host coordinates: y downward.
  w().Forward47(&top, 0);
  const Frame cleared = Take();
  EXPECT_EQ(At(cleared, 30, 100), 0x00FF00u);
  EXPECT_EQ(At(cleared, 30, 50), 0u);
  EXPECT_EQ(At(cleared, 100, 100), 0u);
  const RECT above{10, -40, 50, -10};
  w().Forward47(&above, 0);
  EXPECT_EQ(Lit(Take()), 0u);
  w().Forward47(nullptr, 0);
  EXPECT_THAT(Take(), ::testing::Each(0x00FF00u));
}

TEST_F(Drawing, BackgroundImageOfAnotherSizeGetsItsOwnCopy) {
  w().SetColor(3, 0, 0, 0);
  const auto small = HostBitmap(2, 2, std::vector<uint32_t>(4, 0xFF00FF00));
  ASSERT_EQ(w().SetBackgroundImage(kWidth, kHeight, Info(small)), 1);
  w().Forward47(nullptr, 1);
  EXPECT_EQ(At(Take(), 80, 60), 0x00FF00u);
  // Same height, more bytes: the earlier copy cannot hold it.
  const auto wide = HostBitmap(64, 2, std::vector<uint32_t>(128, 0xFFFF0000));
  ASSERT_EQ(w().SetBackgroundImage(kWidth, kHeight, Info(wide)), 1);
  w().Forward47(nullptr, 1);
  EXPECT_EQ(At(Take(), 80, 60), 0xFF0000u);
  // Without the background flag only the colour is cleared; -1 changes only the displayed size.
  w().Forward47(nullptr, 0);
  EXPECT_EQ(Lit(Take()), 0u);
  EXPECT_EQ(w().SetBackgroundImage(20, 20, reinterpret_cast<const BITMAPINFO*>(-1)), 1);
  w().Forward47(nullptr, 1);
  const Frame framed = Take();
  EXPECT_EQ(At(framed, 80, 60), 0xFF0000u);
  EXPECT_EQ(At(framed, 10, 10), 0u);
  const auto eight = HostBitmap(2, 2, std::vector<uint32_t>(4), 8);
  EXPECT_EQ(w().SetBackgroundImage(20, 20, Info(eight)), 0);
}

// The window's size comes from the host as it likes: a frame whose bytes no size word can count is refused, not
// read into a buffer of a wrapped size.
TEST_F(Drawing, ReadFrameRefusesAFrameTooLargeToCount) {
  w().MoveWindow(0, 0, 65536, 8192);
  int size = -1;
  EXPECT_EQ(w().ReadFrame(nullptr, &size), 0);
  EXPECT_EQ(size, 0);
  std::vector<BYTE> bytes(sizeof(BITMAPINFOHEADER) + 64, 0xCD);
  EXPECT_EQ(w().ReadFrame(reinterpret_cast<BITMAPINFO*>(bytes.data()), &size), 0);
  EXPECT_EQ(bytes[0], 0xCD) << "the header was written";
  w().MoveWindow(0, 0, kWidth, kHeight);
  EXPECT_EQ(w().ReadFrame(nullptr, &size), 1);
  EXPECT_EQ(size, kWidth * kHeight * 4 + 40);
}

TEST_F(Drawing, ReadFrameAlwaysAsksRoomForThirtyTwoBits) {
  int size = 0;
  EXPECT_EQ(w().ReadFrame(nullptr, &size), 1);
  EXPECT_EQ(size, kWidth * kHeight * 4 + 40);
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  w().ReadFrame(reinterpret_cast<BITMAPINFO*>(bytes.data()), &size);
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, kWidth);
  EXPECT_EQ(header.biHeight, kHeight);
  EXPECT_EQ(header.biBitCount, 32);
  EXPECT_EQ(header.biSizeImage, static_cast<DWORD>(kWidth * kHeight * 4));
  EXPECT_EQ(header.biXPelsPerMeter, 3779);
}

TEST_F(Drawing, DamageIsClippedUnitedAndWholeWhenUnbounded) {
  RECT out{};
  EXPECT_EQ(w().GetDamage(&out), 0);
  RECT first{-5, 10, 40, 400};
  w().AddDamage(&first);
  EXPECT_EQ(first.left, 0) << "the caller's rectangle is clipped in place";
  EXPECT_EQ(first.bottom, kHeight);
  RECT second{30, 5, 500, 20};
  w().AddDamage(&second);
  ASSERT_EQ(w().GetDamage(&out), 1);
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.top, 5);
  EXPECT_EQ(out.right, kWidth);
  EXPECT_EQ(out.bottom, kHeight);
  w().ClearDamage();
  w().AddDamage(nullptr);
  ASSERT_EQ(w().GetDamage(&out), 1);
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.top, 0);
  EXPECT_EQ(out.right, kWidth);
  EXPECT_EQ(out.bottom, kHeight);
  w().ClearDamage();
  EXPECT_EQ(w().GetDamage(&out), 0);
}

}  // namespace
}  // namespace zrv::test
