// Each form of the attribute and vertex commands is compared in replay by the words that recording stored: a frame
// made of it replays as calls, decodes as it did from the stream, and shows a change in its first or last word.
#include <bit>
#include <cmath>
#include <functional>
#include <string>

#include "tests/opengl/layers/g2_vetch/vetch_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::Gt;

struct Form {
  const char* name;
  void (*send)(const Seen& v);
};

GLubyte Byte(float f) { return static_cast<GLubyte>(f * 255); }

const Form kForms[] = {
    {"colour_4ub_vertex_2f",
     [](const Seen& v) {
       glColor4ub(Byte(v.colour[0]), Byte(v.colour[1]), Byte(v.colour[2]), 255);
       glVertex2f(v.position[0], v.position[1]);
     }},
    {"colour_3ubv_texcoord_1f_vertex_3d",
     [](const Seen& v) {
       const GLubyte rgb[3] = {Byte(v.colour[0]), Byte(v.colour[1]), Byte(v.colour[2])};
       glColor3ubv(rgb);
       glTexCoord1f(v.position[2]);
       glVertex3d(v.position[0], v.position[1], v.position[2]);
     }},
    {"colour_4f_texcoord_2s_vertex_4f",
     [](const Seen& v) {
       glColor4f(v.colour[0], v.colour[1], v.colour[2], 1);
       glTexCoord2s(1, 2);
       glVertex4f(v.position[0], v.position[1], v.position[2], 1);
     }},
    {"normal_3b_colour_3us_texcoord_3f_vertex_2d",
     [](const Seen& v) {
       glNormal3b(0, 0, 127);
       glColor3us(static_cast<GLushort>(v.colour[0] * 65535), static_cast<GLushort>(v.colour[1] * 65535), 65535);
       glTexCoord3f(v.position[0], 0, 1);
       glVertex2d(v.position[0], v.position[1]);
     }},
    {"normal_3f_colour_3d_vertex_3fv",
     [](const Seen& v) {
       glNormal3f(0, v.position[1], 1);
       glColor3d(v.colour[0], v.colour[1], v.colour[2]);
       glVertex3fv(v.position.data());
     }},
};

class Forms : public VetchTest, public ::testing::WithParamInterface<Form> {
 protected:
  FrameSeen Frame(const Scene& scene) {
    return RunFrame([&] {
      for (const Shape& shape : scene.shapes) {
        glBegin(shape.mode);
        for (const Seen& v : shape.vertices) GetParam().send(v);
        glEnd();
      }
    });
  }
};

TEST_P(Forms, ReplayAsCallsAndShowAChange) {
  const Scene scene = LargeScene(GL_TRIANGLES, 300, 100);  // At least 0x20000 words of the smallest form.
  Scene changed = scene;
  changed.shapes[10].vertices[5].position[0] += 0.125f;  // The first data word of the vertex.
  changed.shapes[40].vertices[9].colour[0] = 0;          // The first of the colour's.
  const Primitives changedFromStream = Frame(changed).primitives;
  const Primitives fromStream = Frame(scene).primitives;
  ASSERT_NE(changedFromStream, fromStream);
  for (int frame = 3; frame <= 5; ++frame) {
    SCOPED_TRACE(frame);
    const FrameSeen seen = Frame(scene);
    ExpectSame(seen.primitives, fromStream);
    if (frame >= 4) {
      EXPECT_THAT(seen.calls, Gt(0u));
      EXPECT_EQ(seen.streamedVertices, 0u);
    }
  }
  ExpectSame(Frame(changed).primitives, changedFromStream);
  ExpectSame(Frame(scene).primitives, fromStream);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

INSTANTIATE_TEST_SUITE_P(EachForm, Forms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// A recorded material call holds a packet for each value of each face, front first, and a shininess the specular
// cut-off of every light behind it, inside a primitive too; the frame that replays it gives the card the same values.
TEST_F(VetchTest, ARecordedMaterialCallHoldsAPacketForEachValueAndFace) {
  const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
  const GLfloat colour[] = {0.25f, 0.5f, 0.75f, 0.125f};
  const auto recorded = [&](const std::function<void()>& call) {
    const uint32_t from = Recorder().copyWrite;
    call();
    const uint32_t* words = Recorder().Current().CopyWord(from);
    return std::vector<uint32_t>(words, words + (Recorder().copyWrite - from));
  };
  ASSERT_TRUE(VetchInit(*ctx));
  Settle();
  Recorder().wordsLastFrame = Recorder().wordsThisFrame = 0x20000;
  VetchOnClear(*ctx);
  ASSERT_EQ(Recorder().state, VetchState::kRecord);
  Send(ShapeOf(GL_TRIANGLES, 0, 30));  // The gate of the first primitive starts the recording.
  const uint32_t r = bits(colour[0]), g = bits(colour[1]), b = bits(colour[2]), a = bits(colour[3]);
  EXPECT_THAT(recorded([&] { glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour); }),
              ElementsAre(0x000208CC, r, g, b, 0x000308D0, r, g, b, a, 0x000208DC, r, g, b, 0x000308E0, r, g, b, a));
  const float cutoff = static_cast<float>(std::pow(0.0007, 1.0 / 10));
  const std::vector<uint32_t> shininess = recorded([] {
    glBegin(GL_TRIANGLES);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
    glEnd();
  });
  const std::vector<uint32_t> expected = {0x00000902, bits(10), 0x00000903, bits(10), 0x00000882, 0x10020, 0x00078883};
  ASSERT_GE(shininess.size(), expected.size() + 8);
  const size_t at = static_cast<size_t>(std::ranges::search(shininess, expected).begin() - shininess.begin());
  ASSERT_LT(at, shininess.size()) << ::testing::PrintToString(shininess);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(shininess.at(at + expected.size() + i), bits(cutoff));

  // A float call that changes nothing is left out; an integer one is recorded all the same.
  EXPECT_THAT(recorded([&] { glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour); }), ElementsAre());
  EXPECT_THAT(recorded([] { glMaterialf(GL_FRONT, GL_SHININESS, 10); }), ElementsAre());
  const std::vector<uint32_t> again = recorded([] { glMateriali(GL_FRONT, GL_SHININESS, 10); });
  ASSERT_FALSE(again.empty());
  EXPECT_THAT(std::vector(again.begin(), again.begin() + 4), ElementsAre(0x00000902, bits(10), 0x00000882, 0x10020));
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// A material call goes into the recording in hand while the room of its form is left there: the specular cut-off of
// eight lights and 21 words for the scalar form, 35 for the vector form. With a word less it starts a fresh one.
TEST_F(VetchTest, AMaterialCallStaysInItsRecordingWhileTheRoomOfItsFormIsLeft) {
  ASSERT_TRUE(VetchInit(*ctx));
  Settle();
  Recorder().wordsLastFrame = Recorder().wordsThisFrame = 0x20000;
  VetchOnClear(*ctx);
  ASSERT_EQ(Recorder().state, VetchState::kRecord);
  Send(ShapeOf(GL_TRIANGLES, 0, 30));
  GLfloat shininess = 4;
  GLfloat grey = 0.1f;
  struct Call {
    const char* name;
    uint32_t room;
    std::function<void()> send;
  };
  const Call calls[] = {
      {"glMaterialf", 8 + 21, [&] { glMaterialf(GL_FRONT, GL_SHININESS, shininess += 1); }},
      {"glMateriali", 8 + 21, [&] { glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<GLint>(shininess)); }},
      {"glMaterialfv", 8 + 35, [&] { glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &(shininess += 1)); }},
      {"glMaterialfv colour", 8 + 35,
       [&] {
         grey += 0.1f;
         const GLfloat colour[] = {grey, grey, grey, 1};
         glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
       }},
  };
  for (const Call& call : calls) {
    for (const uint32_t left : {call.room, call.room - 1}) {
      SCOPED_TRACE(std::string(call.name) + ", words left " + std::to_string(left));
      const VetchRecording* const before = &Recorder().Current();
      const uint32_t limit = Recorder().copyLimit;
      const uint32_t from = Recorder().copyWrite;
      Recorder().copyLimit = from + left;
      call.send();
      const bool stayed = &Recorder().Current() == before;
      EXPECT_EQ(stayed, left == call.room);
      EXPECT_EQ(Recorder().state, VetchState::kRecord);
      if (!stayed) continue;
      EXPECT_GT(Recorder().copyWrite, from) << "the call was not recorded";
      Recorder().copyLimit = limit;
    }
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::test
