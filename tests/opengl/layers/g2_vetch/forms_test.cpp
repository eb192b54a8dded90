// Each form of the attribute and vertex commands is compared in replay by the words that recording stored: a frame
// made of it replays as calls, decodes as it did from the stream, and shows a change in its first or last word.
#include "tests/opengl/layers/g2_vetch/vetch_fixture.h"

namespace zrv::test {
namespace {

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

}  // namespace
}  // namespace zrv::test
