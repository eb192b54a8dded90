// Commands that programs give between the primitives of a frame: the matrix, viewport, fog, material, flush, finish
// and texture-binding calls. The recorder goes on comparing across each of them, so that the calls after them are
// still served from the recording; any other command pauses it until the next primitive. Inside a primitive, where
// such a command is an error, immediate mode takes the primitive over and draws it whole.
#include <GL/glext.h>

#include <array>
#include <functional>
#include <string>

#include "opengl/frontend/entry_stubs.h"
#include "opengl/state/dispatch_table.h"
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr std::array<double, 16> kIdentityD{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Between {
  const char* name;
  std::function<void()> call;  // changes nothing that the frame draws
  bool allowedInside = false;  // between glBegin and glEnd
};

const Between kBetween[] = {
    {"Rotated", [] { glRotated(0, 0, 0, 1); }},
    {"Rotatef", [] { glRotatef(0, 0, 0, 1); }},
    {"Scaled", [] { glScaled(1, 1, 1); }},
    {"Scalef", [] { glScalef(1, 1, 1); }},
    {"Translated", [] { glTranslated(0, 0, 0); }},
    {"Translatef", [] { glTranslatef(0, 0, 0); }},
    {"Viewport", [] { glViewport(0, 0, 64, 64); }},
    {"LoadTransposeMatrixf", [] { gl::glLoadTransposeMatrixfARB(kIdentity.data()); }},
    {"LoadTransposeMatrixd", [] { gl::glLoadTransposeMatrixdARB(kIdentityD.data()); }},
    {"MultTransposeMatrixf", [] { gl::glMultTransposeMatrixfARB(kIdentity.data()); }},
    {"MultTransposeMatrixd", [] { gl::glMultTransposeMatrixdARB(kIdentityD.data()); }},
    {"Fogf", [] { glFogf(GL_FOG_DENSITY, 0.5f); }},
    {"Fogfv", [] { glFogfv(GL_FOG_COLOR, kIdentity.data()); }},
    {"Fogi", [] { glFogi(GL_FOG_MODE, GL_EXP2); }},
    {"Fogiv",
     [] {
       const GLint mode = GL_LINEAR;
       glFogiv(GL_FOG_MODE, &mode);
     }},
    {"Materialf", [] { glMaterialf(GL_FRONT, GL_SHININESS, 12.0f); }, true},
    {"Materialfv", [] { glMaterialfv(GL_FRONT, GL_SPECULAR, kIdentity.data()); }, true},
    {"Materiali", [] { glMateriali(GL_BACK, GL_SHININESS, 7); }, true},
    {"Materialiv",
     [] {
       const std::array<GLint, 4> emission{0, 0, 0, 0x7FFFFFFF};
       glMaterialiv(GL_BACK, GL_EMISSION, emission.data());
     },
     true},
    {"Finish", [] { glFinish(); }},
    {"Flush", [] { glFlush(); }},
    {"Frustum",
     [] {
       glPushMatrix();
       glFrustum(-1, 1, -1, 1, 1, 3);
       glPopMatrix();
     }},
    {"LoadIdentity", [] { glLoadIdentity(); }},
    {"LoadMatrixf", [] { glLoadMatrixf(kIdentity.data()); }},
    {"LoadMatrixd", [] { glLoadMatrixd(kIdentityD.data()); }},
    {"MatrixMode", [] { glMatrixMode(GL_MODELVIEW); }},
    {"MultMatrixf", [] { glMultMatrixf(kIdentity.data()); }},
    {"MultMatrixd", [] { glMultMatrixd(kIdentityD.data()); }},
    {"Ortho", [] { glOrtho(-1, 1, -1, 1, 1, -1); }},  // the identity
    {"PushAndPopMatrix",
     [] {
       glPushMatrix();
       glPopMatrix();
     }},
    {"BindTexture", [] { glBindTexture(GL_TEXTURE_2D, 0); }},
};

using Colour = std::array<float, 4>;

// A frame of primitives of their own colours, large enough to be recorded. Between two of them, a command of the list
// and then a colour, which the primitive after them takes for all its vertices.
class G3VetchBetweenCalls : public G3VetchTest, public ::testing::WithParamInterface<Between> {
 protected:
  static constexpr uint32_t kPrimitives = 120, kVertices = 120, kAfterCall = 60;

  // What the frame draws, and what the recorder did across the command.
  struct Seen {
    FrameSeen frame;
    std::vector<Colour> colours;  // of each vertex of the primitive after the command
    bool tableKept = true;        // the recorder's table was still current after the command
    gl::VetchState state{};       // what the recorder did when the command came
  };

  Seen Frame(const Colour& between, const std::function<void()>& inside = nullptr) {
    Seen seen;
    seen.frame = RunFrame([&] {
      for (uint32_t p = 0; p < kPrimitives; ++p) {
        const Draw positions = DrawOf(p, kVertices);
        if (p == kAfterCall) {
          gl::DispatchTable* const table = ctx->dispatch;
          seen.state = Recorder().active ? Recorder().state : gl::VetchState::kIdle;
          GetParam().call();
          seen.tableKept = ctx->dispatch == table;
          glColor4fv(between.data());
        }
        glBegin(GL_TRIANGLES);
        for (uint32_t v = 0; v < kVertices; ++v) {
          if (p != kAfterCall) glColor4f(0.002f * static_cast<float>(v), 0.5f, 0.004f * static_cast<float>(p), 1);
          if (p == kAfterCall && v == kVertices / 2 && inside) inside();
          glVertex3fv(&positions.positions[3 * v]);
        }
        glEnd();
      }
    });
    // The primitive after the command is the kAfterCall-th of the frame's triangles' primitives.
    size_t first = size_t{kAfterCall} * kVertices;
    for (const sim::Draw& draw : draws_) {
      if (draw.vertices.empty() || draw.vertices[0].position[0] >= 100) continue;
      for (size_t v = 0; v < draw.vertices.size() && v < draw.inputs.size(); ++v) {
        if (first == 0 && seen.colours.size() < kVertices) {
          seen.colours.push_back(draw.inputs[v][1]);
        } else if (first > 0) {
          first -= 1;
        }
      }
    }
    return seen;
  }

  static Scene Positions() {
    Scene scene;
    for (uint32_t p = 0; p < kPrimitives; ++p) scene.push_back(DrawOf(p, kVertices));
    return scene;
  }

  bool Replaying() { return Recorder().state == gl::VetchState::kReplay && Recorder().active; }
};

TEST_P(G3VetchBetweenCalls, LeaveTheRecorderComparingAndTheColourAfterThemShowsInItsFrame) {
  const Colour between{0.25f, 0.5f, 0.75f, 1};
  const Primitives expected = Expected(Positions());
  bool recorded = false;
  for (int frame = 0; frame < 6 && !Replaying(); ++frame) {
    const Seen seen = Frame(between);
    if (seen.state != gl::VetchState::kRecord) continue;
    recorded = true;
    EXPECT_TRUE(seen.tableKept) << "the recording table was left";
  }
  ASSERT_TRUE(Replaying());
  EXPECT_TRUE(recorded);

  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    const uint32_t misses = Recorder().missCount;
    const Seen seen = Frame(between);
    ExpectSame(seen.frame.primitives, expected);
    EXPECT_EQ(seen.colours, std::vector<Colour>(kVertices, between));
    EXPECT_EQ(seen.state, gl::VetchState::kReplay);
    EXPECT_TRUE(seen.tableKept) << "the compare table was left";
    EXPECT_EQ(Recorder().missCount, misses) << "the calls after the command were not compared";
    EXPECT_TRUE(Replaying());
  }

  // Another colour after the command: it shows in its frame, and the frame after is whole again.
  const Colour other{0.75f, 0.25f, 0.125f, 1};
  EXPECT_EQ(Frame(other).colours, std::vector<Colour>(kVertices, other));
  const Seen again = Frame(between);
  ExpectSame(again.frame.primitives, expected);
  EXPECT_EQ(again.colours, std::vector<Colour>(kVertices, between));
}

// Inside a compared primitive such a command is an error (a material is not), which leaves the primitive as it was:
// what was matched of it and what follows draw once, as immediate mode draws them.
TEST_P(G3VetchBetweenCalls, InsideAComparedPrimitiveLeaveItWhole) {
  const Colour between{0.25f, 0.5f, 0.75f, 1};
  const Primitives expected = Expected(Positions());
  for (int frame = 0; frame < 6 && !Replaying(); ++frame) Frame(between);
  ASSERT_TRUE(Replaying());
  while (glGetError() != GL_NO_ERROR) {
  }
  const Seen seen = Frame(between, [&] { GetParam().call(); });
  EXPECT_EQ(glGetError(), GetParam().allowedInside ? GLenum{GL_NO_ERROR} : GLenum{GL_INVALID_OPERATION});
  ExpectSame(seen.frame.primitives, expected);
  EXPECT_EQ(seen.colours, std::vector<Colour>(kVertices, between));
  const Seen after = Frame(between);
  ExpectSame(after.frame.primitives, expected);
}

// The same in every frame from the first, so that the frames that record meet the command inside the primitive too.
TEST_P(G3VetchBetweenCalls, InsideARecordedPrimitiveLeaveItWhole) {
  const Colour between{0.25f, 0.5f, 0.75f, 1};
  const Primitives expected = Expected(Positions());
  bool recorded = false;
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    while (glGetError() != GL_NO_ERROR) {
    }
    const Seen seen = Frame(between, [&] {
      recorded = recorded || Recorder().state == gl::VetchState::kRecord;
      GetParam().call();
    });
    EXPECT_EQ(glGetError(), GetParam().allowedInside ? GLenum{GL_NO_ERROR} : GLenum{GL_INVALID_OPERATION});
    ExpectSame(seen.frame.primitives, expected);
    EXPECT_EQ(seen.colours, std::vector<Colour>(kVertices, between));
  }
  EXPECT_TRUE(recorded);
}

INSTANTIATE_TEST_SUITE_P(Commands, G3VetchBetweenCalls, ::testing::ValuesIn(kBetween),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test
