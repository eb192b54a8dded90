// A small scene drawn into a modelling host's four viewports through a viewport driver's operation table, whichever
// generation of the host's interface the including file is built for.
#pragma once

#include <windows.h>

#include <maxsdk.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sim::max_scene {

inline constexpr int kViewportWidth = 320, kViewportHeight = 240;

// A checkerboard host bitmap of 32-bit pixels.
inline std::vector<BYTE> Checkerboard() {
  constexpr int kSize = 16;
  std::vector<BYTE> bytes(sizeof(BITMAPINFOHEADER) + kSize * kSize * 4);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = kSize;
  header.biHeight = kSize;
  header.biPlanes = 1;
  header.biBitCount = 32;
  std::memcpy(bytes.data(), &header, sizeof header);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const uint32_t pixel = ((x / 4 + y / 4) % 2) != 0 ? 0xFFE0A040 : 0xFF3060C0;
      std::memcpy(bytes.data() + sizeof header + static_cast<size_t>(y * kSize + x) * 4, &pixel, 4);
    }
  }
  return bytes;
}

// A tilted view of the unit square's neighbourhood, without perspective.
inline void SetCamera(HostGraphicsWindow& w) {
  w.SetViewport(0, 0, kViewportWidth, kViewportHeight);
  const float projection[16] = {0.9f, 0, 0, 0, 0, 1.2f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
  Matrix3 view;
  view.m[0][0] = 0.8f, view.m[0][1] = 0.3f, view.m[1][0] = -0.3f, view.m[1][1] = 0.8f;
  w.SetProjection(projection, view, 0, 1, 1000);
}

inline void Clear(HostGraphicsWindow& w, float r, float g, float b) {
  w.SetColor(3, r, g, b);
  w.Forward47(nullptr, 0);
}

inline void Present(HostGraphicsWindow& w) {
  w.AddDamage(nullptr);
  w.SwapOrClear();
}

// A lit, textured mesh of two groups: a quad of two triangles as one strip, and a triangle.
inline void DrawTexturedMesh(HostGraphicsWindow& w, TextureHandle texture) {
  static const float vertices[] = {-0.8f, -0.6f, 0,     0.4f, -0.6f, 0,     -0.8f, 0.6f, 0,    0.4f, 0.6f,
                                   0,     0.5f,  -0.4f, 0,    0.9f,  -0.4f, 0,     0.7f, 0.5f, 0};
  static const float normals[] = {0, 0, 1, 0.3f, 0, 0.95f};
  static const float coordinates[] = {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0};
  Light light;
  light.type = kDirectionalLight;
  light.color = {1, 1, 0.9f};
  w.SetLight(0, &light);
  w.SetRenderFlags(0x2 | 0x10 | 0x20);
  Clear(w, 0.25f, 0.25f, 0.3f);
  Material materials[2];
  materials[0].diffuse = {1, 1, 1};
  materials[0].ambient = {0.4f, 0.4f, 0.4f};
  MaterialTexture stage;
  stage.texture = texture;
  stage.colorOperation = 2;
  stage.colorScale = stage.alphaScale = 0;  // Unscaled.
  materials[0].textures.Append(stage);
  materials[1].diffuse = {0.9f, 0.3f, 0.2f};
  Tab<DWORD> quad, quadNormals, quadCoordinates, triangle, triangleNormals;
  for (DWORD i : {0u, 1u, 2u, 3u}) quad.Append(i), quadNormals.Append(0), quadCoordinates.Append(i);
  for (DWORD i : {4u, 5u, 6u}) triangle.Append(i), triangleNormals.Append(1);
  const MeshFaceGroup textured{0, &quad, &quadNormals, &quadCoordinates};
  const MeshFaceGroup plain{1, &triangle, &triangleNormals, nullptr};
  Tab<const MeshFaceGroup*> groups;
  groups.Append(&textured);
  groups.Append(&plain);
  w.SetParameterBlock(1, 0, vertices, 0, normals, 0, 0, coordinates, 2, materials);
  w.DrawMesh(1, 0, &groups, nullptr);
}

// The edges of a cube in wireframe, one of them hidden.
inline void DrawWireframe(HostGraphicsWindow& w) {
  w.SetRenderFlags(0x1);
  Clear(w, 0.1f, 0.1f, 0.1f);
  w.SetColor(0, 0.9f, 0.9f, 0.9f);
  const Point3 front[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  const Point3 back[4] = {{-0.2f, -0.2f, 0}, {0.8f, -0.2f, 0}, {0.8f, 0.8f, 0}, {-0.2f, 0.8f, 0}};
  const int edges[4] = {1, 1, 1, 0};
  w.DrawPolyline(4, front, nullptr, 1, nullptr);
  w.DrawPolyline(4, back, nullptr, 1, edges);
  w.BeginPolylines();
  for (int i = 0; i < 4; ++i) {
    const Point3 pair[2] = {front[i], back[i]};
    w.DrawSegment(pair, 1);
  }
  w.EndPrimitive();
}

// A row of every marker type and two labels.
inline void DrawMarkersAndText(HostGraphicsWindow& w) {
  w.SetRenderFlags(0);
  Clear(w, 0.15f, 0.2f, 0.15f);
  w.SetColor(0, 1, 1, 0.2f);
  for (int type = 0; type <= 14; ++type) {
    w.DrawMarker({-0.9f + 0.12f * static_cast<float>(type % 8), type < 8 ? 0.3f : -0.1f, 0}, type);
  }
  w.SetColor(2, 1, 1, 1);
  w.DrawText({-0.9f, -0.6f, 0}, "Markers");
  const IPoint3 corner{8, 8, 0};
  w.DrawAtWindowPoint80(&corner, "Top");
}

// A textured polygon beside triangles with vertex colours.
inline void DrawPolygons(HostGraphicsWindow& w, TextureHandle texture) {
  w.SetRenderFlags(0x10 | 0x400);
  Clear(w, 0.3f, 0.25f, 0.2f);
  w.LoadTextureStage(texture, 0);
  w.SetColor(1, 1, 1, 1);
  const Point3 square[4] = {{-0.9f, -0.5f, 0}, {-0.1f, -0.5f, 0}, {-0.1f, 0.5f, 0}, {-0.9f, 0.5f, 0}};
  const Point3 coordinates[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  w.DrawPolygon(4, square, nullptr, coordinates, 1);
  w.LoadTextureStage(0, 0);
  const Point3 triangle[3] = {{0.1f, -0.5f, 0}, {0.9f, -0.5f, 0}, {0.5f, 0.6f, 0}};
  const Point3 colors[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  w.BeginTriangles();
  w.DrawTriangleColored(triangle, colors);
  w.EndPrimitive();
}

// Draws the scene into the four windows, one part in each, and presents them. A window's first presentation shows
// only its background, as the host's first frame.
inline void DrawScene(const std::array<HostGraphicsWindow*, 4>& windows) {
  for (HostGraphicsWindow* w : windows) Present(*w);
  const std::vector<BYTE> bitmap = Checkerboard();
  TextureHandle texture = windows[0]->CreateTexture(reinterpret_cast<const BITMAPINFO*>(bitmap.data()));
  for (HostGraphicsWindow* w : windows) SetCamera(*w);
  DrawTexturedMesh(*windows[0], texture);
  DrawWireframe(*windows[1]);
  DrawMarkersAndText(*windows[2]);
  DrawPolygons(*windows[3], texture);
  for (HostGraphicsWindow* w : windows) Present(*w);
  windows[0]->DeleteTexture(texture);
}

// Opens the host's four viewports through the driver's export, draws the scene, lets `look` see the screen and closes
// them again. False when the driver gave no window for one of them.
template <typename Look>
bool ShowScene(GetGFXWindowProc getWindow, HWND parent, Look&& look) {
  std::array<HostGraphicsWindow*, 4> windows{};
  bool opened = true;
  for (int i = 0; i < 4 && opened; ++i) {
    HostWindowSetup setup;
    std::snprintf(setup.name, sizeof setup.name, "Viewport %d", i);
    setup.style = WS_CHILD | WS_VISIBLE;
    setup.x = (i % 2) * kViewportWidth;
    setup.y = (i / 2) * kViewportHeight;
    setup.width = kViewportWidth;
    setup.height = kViewportHeight;
    setup.childId = 100 + i;
    windows[static_cast<size_t>(i)] = getWindow(parent, &setup);
    opened = windows[static_cast<size_t>(i)] != nullptr;
  }
  if (opened) {
    windows[0]->StartRendering(0, 0);
    DrawScene(windows);
    look();
  }
  for (HostGraphicsWindow* w : windows) delete w;
  return opened;
}

}  // namespace sim::max_scene
