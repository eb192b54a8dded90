// The wire-frame mesh draw refuses what it cannot read alike on every board and road: a list that is not there, or a
// corner that names no vertex, draws nothing and records GL_INVALID_VALUE.
#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

// One parameter of the suite: a card generation paired with the setting that forces software, so
// that the same refusals are checked on the hardware road and on the software one.
struct Board {
  sim::Generation generation;
  bool forceSoftware;
};

// Handed to the driver as it lies in memory, so the order and sizes of the members belong to the
// call: three indices and a flag word, 16 bytes. The corners are signed, which is what lets a test
// pass -1.
struct WireTriangle {
  std::array<GLint, 3> corners;
  uint32_t flags;
};

class MeshDraws : public WglTest, public testing::WithParamInterface<Board> {
 protected:
  // Generation and setting are stored before Start so that the driver comes up with them. The
  // watcher counts what the card decodes, not what the test calls.
  MeshDraws() {
    config.adapter.generation = GetParam().generation;
    Set(gl::setting::kForceSoftware, GetParam().forceSoftware);
    Start();
    machine().adapter().drawEngine().Watch([this](const sim::Draw&) { ++draws_; });
  }

  // The draws that the card decoded for the call.
  size_t DrawsOf(const std::function<void()>& call) {
    // Work still queued from earlier calls would be counted as this call's, so it is finished
    // before the counter is cleared; the second glFinish lets the call's own draws arrive before
    // the counter is read.
    glFinish();
    draws_ = 0;
    call();
    glFinish();
    return draws_;
  }

  // The entry point takes the number of vertices in a parameter of pointer type, so a count of 4
  // travels as the address value 4 and is not dereferenced here.
  void Draw(GLsizei count, const WireTriangle* triangles, intptr_t vertices, const GLfloat* positions) {
    ext.glDrawWireTrianglesQVL(count, triangles, reinterpret_cast<const void*>(vertices), positions);
  }

  // Twelve floats make four points, so the corners 0 to 3 are valid and 4 is the first that is
  // not.
  static constexpr GLfloat kPositions[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0};
  static constexpr WireTriangle kShown[] = {{{0, 1, 2}, 7}, {{1, 3, 2}, 7}};
  size_t draws_ = 0;
};

TEST_P(MeshDraws, TheWireFrameRefusesAListThatItCannotRead) {
  ASSERT_NE(ext.glDrawWireTrianglesQVL, nullptr);
  // The first triangle is sound and the second names vertex 4. As no draw at all is expected, the
  // whole list has to be checked before anything is emitted.
  static constexpr WireTriangle kOutside[] = {{{0, 1, 2}, 7}, {{1, 4, 2}, 7}};
  static constexpr WireTriangle kNegative[] = {{{0, -1, 2}, 7}};
  // At twelve bytes a vertex, corner 1 << 30 lies 3 * 2^32 bytes on, which wraps to 0 in 32 bits;
  // a check made on the wrapped offset would take it for vertex 0.
  static constexpr WireTriangle kFarOutside[] = {{{0, 1, 1 << 30}, 7}};
  struct Call {
    const char* name;
    std::function<void()> call;
  };
  const Call refused[] = {
      {"no triangles", [&] { Draw(2, nullptr, 4, kPositions); }},
      {"no positions", [&] { Draw(2, kShown, 4, nullptr); }},
      {"no vertices", [&] { Draw(2, kShown, 0, kPositions); }},
      {"a negative count", [&] { Draw(-1, kShown, 4, kPositions); }},
      {"a corner past the vertices", [&] { Draw(2, kOutside, 4, kPositions); }},
      {"a negative corner", [&] { Draw(1, kNegative, 4, kPositions); }},
      {"a corner far past them", [&] { Draw(1, kFarOutside, 4, kPositions); }},
  };
  for (const Call& each : refused) {
    EXPECT_EQ(DrawsOf(each.call), 0u) << each.name;
    // Reading the error also clears it, so each case starts without the one before.
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE}) << each.name;
  }
  // A sound list after the refusals raises no error, and the polygon mode has to read GL_FILL
  // afterwards: the wire frame may not leak into the caller's state.
  DrawsOf([&] { Draw(2, kShown, 4, kPositions); });
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  GLint modes[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
}

// Two settings times four generations give eight boards. The suffix keeps the names unique, as in
// G1 and G1Software, which the test framework demands.
INSTANTIATE_TEST_SUITE_P(Boards, MeshDraws, testing::ValuesIn([] {
                           std::vector<Board> boards;
                           for (const bool forceSoftware : {false, true}) {
                             for (int g = 1; g <= 4; ++g) boards.push_back({sim::Generation(g), forceSoftware});
                           }
                           return boards;
                         }()),
                         [](const auto& info) {
                           return "G" + std::to_string(static_cast<int>(info.param.generation)) +
                                  (info.param.forceSoftware ? "Software" : "");
                         });

}  // namespace
}  // namespace zrv::test
