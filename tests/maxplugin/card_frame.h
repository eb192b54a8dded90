// One viewport frame drawn through a build's operation table, on the card or by the processor alone: the picture on
// the screen, the frame that the window reads back, and the hits that the host's point regions find on it. Each
// build's test instantiates it with its own window interface.
#pragma once

#include <gmock/gmock.h>
#include <windows.h>

#include <maxsdk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "opengl/state/settings.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/draw_engine.h"
#include "platform/kernel/video_port.h"
#include "tests/maxplugin/hit_scene.h"
#include "tests/maxplugin/max_host.h"

namespace zrv::test {

inline constexpr uint32_t kCardFace0 = 0xE02010, kCardFace1 = 0x10C040, kCardBackground = 0x1A334D;
// Host pixels: inside face 0, inside face 1, and on the background away from everything.
inline constexpr std::pair<int, int> kCardHitPixels[] = {{30, 95}, {112, 36}, {155, 5}};
inline constexpr char kCardHits[] = "10 00 00|01 00 00|00 00 00|";

struct CardFrame {
  sim::Image screen;
  sim::Image readBack;
  std::string hits;
  uint64_t cardDraws = 0;
};

// A build of the plug-in on a generation of board.
using BuildOnBoard = std::tuple<const char*, sim::Generation>;

inline std::string BuildOnBoardName(const ::testing::TestParamInfo<BuildOnBoard>& info) {
  return std::string(std::get<0>(info.param)) + "_G" + std::to_string(static_cast<int>(std::get<1>(info.param)));
}

template <typename Window>
class CardRoads : public MaxHost, public ::testing::WithParamInterface<BuildOnBoard> {
 protected:
  // Boots a machine whose driver draws on the card or on the processor alone, and opens two viewports; false when
  // the plug-in gives the host none.
  bool Open(bool card) {
    config = {};
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = std::get<1>(GetParam());
    const gl::Setting& force = gl::setting::kForceSoftware;
    const std::string key = force.scope == gl::SettingScope::kPublic ? "\\OpenGL" : "\\OpenGL\\Private";
    config.registry[sim::View::KeyPathOf(0) + key][force.name] = sim::RegistryValue::Dword(card ? 0 : 1);
    Start(std::get<0>(GetParam()));
    for (int i = 0; i < 2; ++i) {
      if (OpenViewport() == nullptr) return false;
    }
    window<Window>(0).StartRendering(0, 0);
    return true;
  }

  // The frame on the card (its layer draws) or on the processor (the driver's software rasteriser draws).
  CardFrame Draw(bool card) {
    if (!Open(card)) {
      ADD_FAILURE() << "no viewport";
      return {};
    }
    Window& w = window<Window>(1);
    // The first presentation of a window only clears it.
    w.AddDamage(nullptr);
    w.SwapOrClear();

    CardFrame frame;
    DrawScene(w);
    frame.readBack = ReadBack(w);
    w.AddDamage(nullptr);
    EXPECT_EQ(w.SwapOrClear(), TRUE);
    frame.screen = ChildImage(w.GetWindowHandle());
    frame.cardDraws = machine().adapter().drawEngine().GetTotals().draws;
    EnterHitTesting(w);
    for (const auto& [x, y] : kCardHitPixels) frame.hits += HitsAt(w, x, y) + "|";
    ShutDown();
    return frame;
  }

  // The card drew the frame's draws, its picture is the processor's but for a few pixels, and on each road the
  // read-back is the screen and the host finds each face where it shows.
  static void ExpectTheRoadsAgree(const CardFrame& software, const CardFrame& card) {
    EXPECT_GT(card.cardDraws, software.cardDraws) << "the card drew none of the viewport's draws";
    ASSERT_EQ(card.screen.pixels.size(), software.screen.pixels.size());
    EXPECT_LE(ShareDiffering(card.screen, software.screen), 0.01);
    for (const CardFrame* frame : {&software, &card}) {
      const char* road = frame == &card ? "card" : "software";
      const sim::Image& screen = frame->screen;
      EXPECT_EQ(frame->readBack.width, screen.width) << road;
      EXPECT_EQ(frame->readBack.pixels, screen.pixels) << road;
      EXPECT_GT(std::ranges::count_if(screen.pixels, [](uint32_t p) { return p != kCardBackground; }),
                static_cast<std::ptrdiff_t>(screen.pixels.size() / 10))
          << road << ": the picture is nearly empty";
      EXPECT_EQ(screen.At(30, 95), kCardFace0) << road;
      EXPECT_EQ(screen.At(112, 36), kCardFace1) << road;
      EXPECT_EQ(screen.At(155, 5), kCardBackground) << road;
      EXPECT_EQ(frame->hits, kCardHits) << road;
    }
  }

 private:
  // The share of pixels that differ by more than a few steps in a channel.
  static double ShareDiffering(const sim::Image& a, const sim::Image& b) {
    constexpr int kTolerance = 3;
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
      const auto apart = [&](int shift) {
        return std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels.at(i) >> shift & 0xFF));
      };
      differing += std::max({apart(0), apart(8), apart(16)}) > kTolerance;
    }
    return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
  }

  static void DrawScene(Window& w) {
    w.SetViewport(0, 0, kHitViewWidth, kHitViewHeight);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    w.SetProjection(identity, Matrix3{}, 0, 1, 1000);
    w.SetRenderFlags(0x20);
    w.SetColor(3, 0x1A / 255.0f, 0x33 / 255.0f, 0x4D / 255.0f);
    w.Forward47(nullptr, 0);

    // A lit mesh in the upper left, through the driver's element entry point, and its edges through the wire one.
    Light light;
    light.type = kDirectionalLight;
    light.color = {0.9f, 0.8f, 0.7f};
    w.SetLight(0, &light);
    w.SetRenderFlags(0x22);
    static const float vertices[] = {-0.9f, 0.1f, 0, -0.1f, 0.1f, 0, -0.9f, 0.9f, 0, -0.1f, 0.9f, 0};
    static const float normals[] = {0, 0, 1, 0, 0.6f, 0.8f};
    Material material = PlainMaterial(1);
    material.diffuse = {0.3f, 0.6f, 0.9f};
    w.SetParameterBlock(7, 0, vertices, 0, normals, 0, 0, nullptr, 1, &material);
    Tab<DWORD> strip, stripNormals;
    for (DWORD i : {0u, 1u, 2u, 3u}) strip.Append(i), stripNormals.Append(i % 2);
    const MeshFaceGroup group{0, &strip, &stripNormals, nullptr};
    Tab<const MeshFaceGroup*> groups;
    groups.Append(&group);
    w.DrawMesh(7, 0, &groups, nullptr);
    if constexpr (requires { w.DrawMeshEdges(0, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, 0, nullptr); }) {
      const MeshFace faces[2] = {{{0, 1, 2}, 0x7}, {{2, 1, 3}, 0x3}};
      w.SetColor(0, 1, 1, 1);
      w.DrawMeshEdges(7, vertices, 2, faces, 0, nullptr, nullptr, 0, 0, nullptr);
    }

    // A textured polygon in the lower right.
    std::vector<BYTE> bitmap(sizeof(BITMAPINFOHEADER) + 4 * 4 * 4);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 4;
    header.biHeight = 4;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::memcpy(bitmap.data(), &header, sizeof header);
    for (int i = 0; i < 16; ++i) {
      const uint32_t texel = (i / 4 + i) % 2 != 0 ? 0xFFF0D020 : 0xFF2040F0;
      std::memcpy(bitmap.data() + sizeof header + static_cast<size_t>(i) * 4, &texel, 4);
    }
    const TextureHandle texture = w.CreateTexture(reinterpret_cast<const BITMAPINFO*>(bitmap.data()));
    ASSERT_NE(texture, 0u);
    w.SetMaterial(PlainMaterial(1), 0);
    w.SetRenderFlags(0x30);
    w.LoadTextureStage(texture, 0);
    const Point3 square[4] = {{0.1f, -0.9f, 0}, {0.9f, -0.9f, 0}, {0.9f, -0.1f, 0}, {0.1f, -0.1f, 0}};
    const Point3 coordinates[4] = {{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.1f, 0.9f, 0}};
    w.DrawPolygon(4, square, nullptr, coordinates, 1);
    w.LoadTextureStage(0, 0);

    // Lines with a stippled edge, markers and a label.
    w.SetRenderFlags(0x4020);
    w.SetColor(0, 1, 0.5f, 0);
    const Point3 line[3] = {{-0.95f, 0.02f, 0}, {0, 0.02f, 0}, {0.95f, 0.05f, 0}};
    const int edges[2] = {1, 2};
    w.DrawPolyline(3, line, nullptr, 0, edges);
    w.DrawMarker({0.5f, 0.5f, 0}, 1);
    w.DrawMarker({-0.5f, -0.2f, 0}, 13);
    w.SetColor(2, 1, 1, 0);
    w.DrawText({-0.95f, -0.95f, 0}, "Top");

    // The two faces that the hit tests look for, each in a colour of its own.
    w.SetRenderFlags(0x420);
    for (size_t f = 0; f < kHitFaces.size(); ++f) {
      const uint32_t rgb = f == 0 ? kCardFace0 : kCardFace1;
      const Point3 color{(rgb >> 16 & 0xFF) / 255.0f, (rgb >> 8 & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f};
      const Point3 colors[3] = {color, color, color};
      w.BeginTriangles();
      w.DrawTriangleColored(kHitFaces[f].data(), colors);
      w.EndPrimitive();
    }
    w.DeleteTexture(texture);
  }

  // The window's own frame read-back, top row first.
  static sim::Image ReadBack(Window& w) {
    int size = 0;
    w.ReadFrame(nullptr, &size);
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    EXPECT_EQ(w.ReadFrame(reinterpret_cast<BITMAPINFO*>(bytes.data()), &size), 1);
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes.data(), sizeof header);
    sim::Image image{static_cast<uint32_t>(header.biWidth), static_cast<uint32_t>(header.biHeight), {}};
    for (uint32_t y = 0; y < image.height; ++y) {
      for (uint32_t x = 0; x < image.width; ++x) {
        uint32_t pixel = 0;
        const size_t row = image.height - 1 - y;
        std::memcpy(&pixel, bytes.data() + sizeof header + (row * image.width + x) * 4, 4);
        image.pixels.push_back(pixel & 0xFFFFFF);
      }
    }
    return image;
  }

  sim::Image ChildImage(HWND child) {
    machine().PassTime(std::chrono::milliseconds(20));
    const sim::Image screen = machine().adapter().ScanOut();
    RECT client{};
    POINT origin{0, 0};
    GetClientRect(child, &client);
    ClientToScreen(child, &origin);
    sim::Image image{static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom), {}};
    for (uint32_t y = 0; y < image.height; ++y) {
      for (uint32_t x = 0; x < image.width; ++x) {
        image.pixels.push_back(screen.At(static_cast<uint32_t>(origin.x) + x, static_cast<uint32_t>(origin.y) + y));
      }
    }
    return image;
  }
};

}  // namespace zrv::test
