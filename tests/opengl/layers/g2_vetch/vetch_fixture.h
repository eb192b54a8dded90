// A second-generation context that draws the same frame again and again, as programs do, and what the card decodes and
// runs of each frame: its primitives, and whether its vertices came in the stream or through calls of a recording.
#pragma once

#include <GL/glext.h>

#include <functional>
#include <vector>

#include "opengl/base/driver.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/state/context_handle.h"
#include "tests/opengl/layers/g2_arrays/arrays_fixture.h"

namespace zrv::test {

inline constexpr uint32_t kCallHeader = 0x000101CC;
inline constexpr uint32_t kPositionHeader = 0x00020924;

// A vertex as the card must see it.
struct Seen {
  std::array<float, 4> position;
  std::array<float, 4> colour;
  bool operator==(const Seen&) const = default;
};
using Primitives = std::vector<std::vector<Seen>>;

inline void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "(" << seen.position[0] << " " << seen.position[1] << " " << seen.position[2] << " / " << seen.colour[0]
       << " " << seen.colour[1] << " " << seen.colour[2] << ")";
}

// One object of a frame: a primitive of immediate-mode calls, each vertex with its colour unless `keepColour`.
struct Shape {
  GLenum mode = GL_TRIANGLES;
  std::vector<Seen> vertices;
  bool keepColour = false;  // The first vertex takes the colour in force.
};

struct Scene {
  std::vector<Shape> shapes;
};

// What a frame gave the card.
struct FrameSeen {
  Primitives primitives;
  uint32_t calls = 0;             // Call packets in the streams that the application's buffers held.
  uint32_t streamedVertices = 0;  // Position packets in those same streams.
};

class VetchTest : public G2Test {
 public:
  // Vertex i of a shape in the view, with a colour of its own.
  static Seen VertexAt(uint32_t shape, uint32_t i, float xOffset = 0) {
    const float x = -0.9f + 0.0045f * static_cast<float>(i % 400) + xOffset;
    const float y = -0.9f + 0.025f * static_cast<float>(shape % 72);
    const float z = 0.001f * static_cast<float>(i % 7);
    return {{x, y + 0.01f * static_cast<float>(i % 3), z, 1},
            {static_cast<float>(i % 256) / 256, static_cast<float>(shape % 256) / 256, 0.5f, 1}};
  }
  static Shape ShapeOf(GLenum mode, uint32_t index, uint32_t vertices, float xOffset = 0) {
    Shape shape{.mode = mode};
    for (uint32_t i = 0; i < vertices; ++i) shape.vertices.push_back(VertexAt(index, i, xOffset));
    return shape;
  }

 protected:
  VetchTest() { hardwareTransform = true; }

  void SetUp() override {
    Start();
    SetSetting(gl::setting::kFastTcl.name, 1);
    AdjustSettings(gl::Driver());
    Open();
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws_.push_back(draw); });
    machine().adapter().commandProcessor().Watch(
        [this](std::span<const uint32_t> words) { streams_.emplace_back(words.begin(), words.end()); });
  }
  void TearDown() override {
    machine().adapter().drawEngine().Watch(nullptr);
    machine().adapter().commandProcessor().Watch(nullptr);
    G2Test::TearDown();
  }

  // Before the context is made: the recorder's settings as the process read them.
  virtual void AdjustSettings(gl::DeviceProcRecord&) {}

  gl::VetchContextState& Recorder() { return gl::Vetch(*ctx); }

  // Says where two lists of primitives first part, rather than printing both whole.
  static void ExpectSame(const Primitives& seen, const Primitives& expected) {
    const auto [at, _] = std::ranges::mismatch(seen, expected);
    if (at == seen.end() && seen.size() == expected.size()) return;
    const size_t index = static_cast<size_t>(at - seen.begin());
    ADD_FAILURE() << "primitive " << index << " of " << seen.size() << " (expected " << expected.size()
                  << "): " << (at != seen.end() ? ::testing::PrintToString(*at) : "none") << " for "
                  << (index < expected.size() ? ::testing::PrintToString(expected[index]) : "none");
  }

  // Enough words a frame for the recorder: 60 shapes of 300 vertices, about 0x23000 words.
  static Scene LargeScene(GLenum mode = GL_TRIANGLES, uint32_t vertices = 300, uint32_t shapes = 60) {
    Scene scene;
    for (uint32_t s = 0; s < shapes; ++s) scene.shapes.push_back(ShapeOf(mode, s, vertices));
    return scene;
  }

  static void Send(const Shape& shape) {
    glBegin(shape.mode);
    for (size_t i = 0; i < shape.vertices.size(); ++i) {
      const Seen& v = shape.vertices[i];
      if (!(i == 0 && shape.keepColour)) glColor3f(v.colour[0], v.colour[1], v.colour[2]);
      glVertex3f(v.position[0], v.position[1], v.position[2]);
    }
    glEnd();
  }

  // One frame as a program draws it: a clear, the calls, and the swap.
  FrameSeen RunFrame(const std::function<void()>& calls) {
    glClear(GL_COLOR_BUFFER_BIT);
    Settle();
    draws_.clear();
    streams_.clear();
    calls();
    EXPECT_TRUE(DrvSwapBuffers(ctx->handle->dc));
    glFinish();
    return Observed();
  }
  FrameSeen RunFrame(const Scene& scene) {
    return RunFrame([&] {
      for (const Shape& shape : scene.shapes) Send(shape);
    });
  }

  // What the scene must decode to: each shape's primitives, the colour in force carried into a shape that keeps it.
  static Primitives Expected(const Scene& scene) {
    Primitives all;
    std::array<float, 4> colour{1, 1, 1, 1};
    for (const Shape& shape : scene.shapes) {
      std::vector<Seen> vertices = shape.vertices;
      if (shape.keepColour && !vertices.empty()) vertices[0].colour = colour;
      if (!vertices.empty()) colour = vertices.back().colour;
      std::ranges::move(ExpectedOf(shape.mode, vertices), std::back_inserter(all));
    }
    return all;
  }

  static Primitives ExpectedOf(GLenum mode, const std::vector<Seen>& vertices) {
    sim::Draw draw{.primitive = PrimitiveOf(mode), .format = 0, .fromArrays = false};
    for (const Seen& seen : vertices) draw.vertices.push_back({.position = seen.position, .colour = seen.colour});
    return PrimitivesOf(draw);
  }

  std::vector<sim::Draw> draws_;

 private:
  static sim::Primitive PrimitiveOf(GLenum mode) {
    return std::ranges::find(kModes, mode, &std::pair<GLenum, sim::Primitive>::first)->second;
  }

  // Polygons as the fans that they are drawn as, so that one split into two parts reads as the whole.
  static Primitives PrimitivesOf(const sim::Draw& draw) {
    Primitives primitives;
    for (const auto& each : draw.Primitives()) {
      std::vector<Seen> seen;
      for (const sim::DrawVertex& v : each) seen.push_back({v.position, v.colour});
      if (draw.primitive == sim::Primitive::kPolygon) {
        for (size_t i = 2; i < seen.size(); ++i) primitives.push_back({seen[0], seen[i - 1], seen[i]});
      } else {
        primitives.push_back(std::move(seen));
      }
    }
    return primitives;
  }

  FrameSeen Observed() {
    FrameSeen seen;
    for (const sim::Draw& draw : draws_) {
      const auto atOrigin = [](const sim::DrawVertex& v) { return v.position == sim::DrawVertex::Vector{0, 0, 0, 1}; };
      if (draw.vertices.size() == 3 && std::ranges::all_of(draw.vertices, atOrigin)) continue;
      std::ranges::move(PrimitivesOf(draw), std::back_inserter(seen.primitives));
    }
    // The streams that call recordings are the application's buffers; what they call is the recording's copy.
    for (const std::vector<uint32_t>& stream : streams_) {
      const auto calls = static_cast<uint32_t>(std::ranges::count(stream, kCallHeader));
      if (calls == 0) continue;
      seen.calls += calls;
      seen.streamedVertices += static_cast<uint32_t>(std::ranges::count(stream, kPositionHeader));
    }
    return seen;
  }

  std::vector<std::vector<uint32_t>> streams_;
};

}  // namespace zrv::test
