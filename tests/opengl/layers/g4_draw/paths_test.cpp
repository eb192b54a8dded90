// Which of the card and the processor transforms and rasterises, as validation decides it.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/validate/validate.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/path_state.h"
#include "opengl/state/validation_state.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

namespace zrv::test {
namespace {

using ::testing::IsEmpty;

class G4Paths : public G4Draw {
 protected:
  // True when the card got the triangle.
  bool DrawTriangle() {
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0);
    glVertex2f(0.5f, 0);
    glVertex2f(0, 0.5f);
    glEnd();
    return !Drawn().empty();
  }
  bool SoftwareTransforms() const { return context().path->SoftwareTransformActive; }
  bool SoftwareRasterises() const { return context().path->SoftwareRasterPath; }
  const gl::GlContext& context() const { return const_cast<G4Paths*>(this)->ctx(); }

  void BindTexture() {
    glBindTexture(GL_TEXTURE_2D, 1);
    const GLubyte texel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
  }
};

TEST_F(G4Paths, SelectionGoesToTheProcessorAndComesBack) {
  ASSERT_TRUE(DrawTriangle());
  GLuint names[16];
  glSelectBuffer(16, names);
  glRenderMode(GL_SELECT);
  EXPECT_FALSE(DrawTriangle());
  EXPECT_TRUE(SoftwareTransforms());
  EXPECT_TRUE(SoftwareRasterises());
  EXPECT_EQ(glRenderMode(GL_RENDER), 1);
  EXPECT_TRUE(DrawTriangle());
  EXPECT_FALSE(SoftwareTransforms());
  EXPECT_FALSE(SoftwareRasterises());
}

TEST_F(G4Paths, ATextureWithLevelOfDetailLimitsIsDrawnByTheProcessor) {
  BindTexture();
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -999.0f);
  EXPECT_FALSE(DrawTriangle());
  EXPECT_TRUE(SoftwareTransforms());
  EXPECT_TRUE(SoftwareRasterises());
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -1000.0f);
  EXPECT_TRUE(DrawTriangle());
}

// The card samples mipmaps; what its words cannot describe is drawn by the processor, and the card takes the
// texture back once it can.
TEST_F(G4Paths, TexturesThatTheCardsWordsCannotDescribeAreDrawnByTheProcessor) {
  BindTexture();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_TRUE(DrawTriangle());
  const struct {
    const char* what;
    std::function<void()> set, reset;
  } cases[] = {
      {"anisotropy", [] { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f); },
       [] { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f); }},
      {"a level-of-detail bias", [] { glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.5f); },
       [] { glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.0f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    EXPECT_FALSE(DrawTriangle());
    EXPECT_TRUE(SoftwareRasterises());
    c.reset();
    EXPECT_TRUE(DrawTriangle());
  }
  // A cube map is the card's whether or not its filters agree: both roads take its level from the place on the face.
  const GLubyte texel[4] = {255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_CUBE_MAP, 3);
  for (GLenum face = 0; face < 6; ++face) {
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_CUBE_MAP);
  EXPECT_TRUE(DrawTriangle());
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  EXPECT_TRUE(DrawTriangle());
  glDisable(GL_TEXTURE_CUBE_MAP);

  // No word gives a volume's depth.
  glBindTexture(GL_TEXTURE_3D, 2);
  gl::glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_3D);
  EXPECT_FALSE(DrawTriangle());
  EXPECT_TRUE(SoftwareRasterises());
  glDisable(GL_TEXTURE_3D);
  EXPECT_TRUE(DrawTriangle());
}

// The card clamps to the border on both axes or on neither.
TEST_F(G4Paths, ABorderClampOnOneAxisOnlyIsRasterisedByTheProcessor) {
  BindTexture();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  EXPECT_FALSE(DrawTriangle());
  EXPECT_TRUE(SoftwareRasterises());
  EXPECT_TRUE(SoftwareTransforms()) << "the processor draws what it rasterises";
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  EXPECT_TRUE(DrawTriangle());
  EXPECT_FALSE(SoftwareRasterises());
  EXPECT_THAT(machine().report().Take(), IsEmpty());
}

// A texture that sends the context to the processor leaves the layer's array streams as the card's last draw set them:
// the processor's depth writes are forgotten by this layer's own slot, and nothing of another layer's state is
// written into this one's.
TEST_F(G4Paths, GoingToTheProcessorLeavesTheArrayStreamsAsTheyWere) {
  static constexpr GLfloat kPositions[] = {0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0};
  static constexpr GLfloat kNormals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  static constexpr GLfloat kCoordinates[] = {0, 0, 1, 0, 0, 1};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, kPositions);
  glNormalPointer(GL_FLOAT, 0, kNormals);
  glTexCoordPointer(2, GL_FLOAT, 0, kCoordinates);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  BindTexture();
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ASSERT_FALSE(Drawn().empty());
  const gl::G4DrawState& draw = gl::G4(ctx()).draw;
  ASSERT_GE(draw.arrayStreamCount, 8u) << "a stream for each material colour, as the test needs";
  const auto streams = [&] {
    std::vector<std::pair<const void*, const void*>> sources;
    for (uint32_t i = 0; i < draw.arrayStreamCount; ++i) {
      sources.emplace_back(draw.arrayStreams[i].array, draw.arrayStreams[i].constant);
    }
    return sources;
  };
  const auto before = streams();

  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  EXPECT_TRUE(Drawn().empty());
  ASSERT_TRUE(SoftwareRasterises());
  EXPECT_EQ(streams(), before);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  EXPECT_FALSE(Drawn().empty());
  EXPECT_THAT(machine().report().Take(), IsEmpty());
}

// A window whose buffers found no room in video memory keeps them in the processor's memory, which the card cannot
// reach: its primitives are the processor's, and none is lost.
TEST_F(G4Paths, AWindowWhoseBuffersFoundNoVideoMemoryIsDrawnByTheProcessor) {
  const auto litPixels = [] {
    std::vector<uint32_t> pixels(static_cast<size_t>(kArea.Width() * kArea.Height()));
    glReadPixels(0, 0, kArea.Width(), kArea.Height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return std::ranges::count_if(pixels, [](uint32_t pixel) { return (pixel & 0xFFFFFF) != 0; });
  };
  const auto drawWhite = [&] {
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    return DrawTriangle();
  };
  ASSERT_TRUE(drawWhite());
  const auto onTheCard = litPixels();
  ASSERT_GT(onTheCard, 0);

  AlwaysAnswer(PacketOf(MemoryService::kAllocateBlock), KIF_STATUS_NO_LOCAL_MEMORY);
  OpenBoardContext();
  StopAnswering();
  ASSERT_FALSE(drawable().backLeft->inVideoMemory);
  EXPECT_FALSE(drawWhite());
  EXPECT_TRUE(SoftwareRasterises());
  EXPECT_EQ(litPixels(), onTheCard);
}

// The card clips by the planes in clip space, which the projection's inverse gives.
TEST_F(G4Paths, ClipPlanesReachTheMainSetInClipSpace) {
  glMatrixMode(GL_PROJECTION);
  glScalef(2.0f, 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  const GLdouble plane[] = {1.0, 0.0, 0.0, 0.5};
  glClipPlane(GL_CLIP_PLANE2, plane);
  glEnable(GL_CLIP_PLANE2);
  ASSERT_TRUE(DrawTriangle());
  const gl::LwpStateSet& set = *gl::G4(ctx()).stateSet;
  constexpr uint32_t kPlane2 = 68 + 5 * 2;
  EXPECT_EQ(gl::G4GetStateWord(set, kPlane2), 1u);
  EXPECT_EQ(gl::G4GetStateWord(set, kPlane2 + 1), Bits(0.5f)) << "x is twice as wide in clip space";
  EXPECT_EQ(gl::G4GetStateWord(set, kPlane2 + 4), Bits(0.5f));
  glDisable(GL_CLIP_PLANE2);
  ASSERT_TRUE(DrawTriangle());
  EXPECT_EQ(gl::G4GetStateWord(set, kPlane2), 0u);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Near the end of a buffer the room of the set's loads and of the draw packet is found before the vertices are
// written, so no flush comes between the streams and the packet that draws from them.
TEST_F(G4Paths, ADrawNearTheEndOfABufferDrawsItsOwnVertices) {
  ASSERT_TRUE(DrawTriangle());
  static GLfloat positions[] = {0.25f, 0.25f, 0.75f, 0.25f, 0.25f, 0.75f};
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glEnableClientState(GL_VERTEX_ARRAY);
  for (uint32_t spare : {1030u, 1100u, 1500u, 2500u}) {
    // New lighting needs a new program, whose loads the commit writes.
    spare % 2 == 0 ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    gl::CommandCursor& cursor = *ctx().cursor;
    while (cursor.FreeDwords() > spare) *cursor.CommandWritePointer++ = gl::kFillerWord;
    const size_t buffers = executed.size();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    const std::vector<sim::Draw> draws = Drawn();
    EXPECT_GT(executed.size(), buffers);
    ASSERT_EQ(draws.size(), 1u) << spare;
    EXPECT_EQ(Primitives(draws),
              (std::vector<std::vector<Vector>>{{{0.25f, 0.25f, 0, 1}, {0.75f, 0.25f, 0, 1}, {0.25f, 0.75f, 0, 1}}}))
        << spare;
  }
  EXPECT_THAT(machine().report().Take(), IsEmpty());
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// The fog output and the secondary colour of a fixed-function program are the registers that its pixel program reads
// them from, so a fogged state, with or without colour sum, links and is drawn by the card.
TEST_F(G4Paths, FogAndColourSumAreDrawnByTheCard) {
  ASSERT_TRUE(DrawTriangle());
  glEnable(GL_FOG);
  EXPECT_TRUE(DrawTriangle());
  EXPECT_FALSE(SoftwareTransforms());
  glEnable(GL_COLOR_SUM_EXT);
  EXPECT_TRUE(DrawTriangle());
  EXPECT_FALSE(SoftwareTransforms());
  glDisable(GL_FOG);
  EXPECT_TRUE(DrawTriangle());
  EXPECT_THAT(machine().report().Take(), IsEmpty());
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// A vertex program takes validation into its own procedure and the card runs it on the vertices as given, until it
// is disabled again; what the card cannot do of a program goes back to the processor.
TEST_F(G4Paths, AVertexProgramRunsOnTheCardUntilItIsDisabled) {
  const auto load = [](const std::string& text) {
    gl::glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                           text.data());
  };
  gl::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 1);
  load("!!ARBvp1.0\nADD result.position, vertex.position, {0.25, 0, 0, 0};\nMOV result.color, vertex.color;\nEND\n");
  glEnable(GL_VERTEX_PROGRAM_ARB);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  ASSERT_TRUE(DrawTriangle());
  EXPECT_EQ(ctx().validation->ValidateProc, gl::G4ValidateShaderState);
  glBegin(GL_TRIANGLES);
  glVertex2f(0, 0);
  glVertex2f(0.5f, 0);
  glVertex2f(0, 0.5f);
  glEnd();
  EXPECT_EQ(Primitives(Drawn()),
            (std::vector<std::vector<Vector>>{{{0.25f, 0, 0, 1}, {0.75f, 0, 0, 1}, {0.25f, 0.5f, 0, 1}}}));

  // The card has no back colours: two-sided colouring of a program that writes them is the processor's.
  gl::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 2);
  load(
      "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.color, vertex.color;\n"
      "MOV result.color.back, vertex.color;\nEND\n");
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  EXPECT_TRUE(DrawTriangle());
  glEnable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
  EXPECT_FALSE(DrawTriangle());
  EXPECT_TRUE(SoftwareTransforms());
  glDisable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
  EXPECT_TRUE(DrawTriangle());

  glDisable(GL_VERTEX_PROGRAM_ARB);
  glBegin(GL_TRIANGLES);
  glVertex2f(0, 0);
  glVertex2f(0.5f, 0);
  glVertex2f(0, 0.5f);
  glEnd();
  EXPECT_EQ(Primitives(Drawn()), (std::vector<std::vector<Vector>>{{{0, 0, 0, 1}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}}));
  EXPECT_EQ(ctx().validation->ValidateProc, gl::G4ValidateState);
  EXPECT_THAT(machine().report().Take(), IsEmpty());
}

}  // namespace
}  // namespace zrv::test
