/*
 * Sends numbered vertices between glBegin and glEnd and checks what the simulated engine decoded:
 * where batches break, which attributes travel and which vertices survive an interruption. A test
 * starts the context, issues GL calls and then collects draws, which also empties the record, so
 * what one check takes the next no longer sees. BothPaths repeats its tests with the fast
 * immediate path on and off, and the expectations must hold for both. The Staging tests go on to
 * vertices with weights and generated coordinates. A setting has to be given before Start.
 */
#include "tests/opengl/layers/g1_draw/draw_fixture.h"

namespace zrv::test {
namespace {

using namespace testing;

using FastPath = G1DrawTest;

// A batch ends at 72 vertices, and the next repeats what the primitive needs to go on. The strip
// of 100 repeats two, so 72 + 30 = 102 arrive. The loop of 150 repeats one at each break and
// returns to its first vertex at the end: 0 to 71, 71 to 142, then 142 to 149 and 0, which makes
// 9.
TEST_F(FastPath, BatchesHoldSeventyTwoVerticesInline) {
  Start();
  BindTexture();
  Immediate(GL_TRIANGLE_STRIP, Sequence(100));
  const std::vector<sim::Draw> strip = TakeDraws();
  ASSERT_THAT(strip, ElementsAre(Field(&sim::Draw::vertices, SizeIs(72)), Field(&sim::Draw::vertices, SizeIs(30))));
  EXPECT_EQ(strip[0].format, 0x80004087);
  EXPECT_FALSE(strip[0].fromArrays);

  Immediate(GL_LINE_LOOP, Sequence(150));
  const std::vector<sim::Draw> loop = TakeDraws();
  ASSERT_THAT(loop, ElementsAre(Field(&sim::Draw::vertices, SizeIs(72)), Field(&sim::Draw::vertices, SizeIs(72)),
                                Field(&sim::Draw::vertices, SizeIs(9))));
  EXPECT_EQ(IdOf(loop[1].vertices.front()), 71);
  EXPECT_EQ(IdOf(loop[2].vertices.front()), 142);
  EXPECT_EQ(IdOf(loop[2].vertices.back()), 0);
  Immediate(GL_QUADS, Sequence(8));
  EXPECT_EQ(TakeSizes(), (Ids{4, 4}));
}

TEST_F(FastPath, APrimitiveSurvivesASwapAndALostContextInItsMiddle) {
  Start();
  glBegin(GL_TRIANGLES);
  Send(2);
  SwapBuffers(dc());
  Send(3);
  Send(4);
  glEnd();
  // The result is dropped: the test is about the vertices, and leaves open whether the
  // interruption raises an error.
  glGetError();
  glBegin(GL_LINES);
  Send(5);
  wglMakeCurrent(nullptr, nullptr);
  wglMakeCurrent(dc(), context());
  Send(6);
  glEnd();
  glGetError();
  ExpectPrimitives({{{2, 3, 4}, 4}, {{5, 6}, 6}});
}

class BothPaths : public G1DrawTest, public WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Set(gl::setting::kFastImmediatePath, GetParam());
    Start();
  }
};

INSTANTIATE_TEST_SUITE_P(G1, BothPaths, Bool());

// On the fast path a loop of 72 fills a batch exactly and its closing vertex needs another, so the
// stray vertices follow a primitive that ended just past a boundary. 200 of them would fill more
// than two batches if they were kept.
TEST_P(BothPaths, MisplacedCommandsDrawNothing) {
  Immediate(GL_LINE_LOOP, Sequence(72));
  TakeDraws();
  for (int id = 0; id < 200; ++id) Send(id);
  glEnd();
  EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
  glBegin(GL_POLYGON + 1);
  EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
  glBegin(GL_POINTS);
  // A nested glBegin is an error that leaves the first primitive open, so the vertex after it
  // still belongs to that one and is the single vertex expected below.
  glBegin(GL_POINTS);
  glVertex2s(-1, 2);
  glEnd();
  EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
  EXPECT_THAT(TakeVertices(), ElementsAre(Field(&sim::DrawVertex::position, Vector{-1, 2, 0, 1})));
}

// The first vertex inherits four colour components and a q of 4. The shorter calls that follow it,
// with three and two values, must not cut those down, and must themselves be completed with alpha
// 1 and q 1. The 2D texture's r is left out, so (1, 2, 0, 4) arrives as (1, 2, 4).
TEST_P(BothPaths, AVertexKeepsTheLongerValuesThatItInherited) {
  BindTexture();
  glColor4f(1, 0, 0, 0.5f);
  glTexCoord4f(1, 2, 0, 4);
  glBegin(GL_LINES);
  glVertex2f(0, 0);
  glColor3f(0, 1, 0);
  glTexCoord2f(5, 6);
  glVertex2f(1, 0);
  glEnd();
  const sim::Draw draw = TakeDraws().at(0);
  EXPECT_EQ(draw.vertices[0].colour, (Vector{1, 0, 0, 0.5f}));
  EXPECT_EQ(draw.vertices[0].texCoord[0], (Vector{1, 2, 4}));
  EXPECT_EQ(draw.vertices[1].colour, (Vector{0, 1, 0, 1}));
  EXPECT_EQ(draw.vertices[1].texCoord[0], (Vector{5, 6, 1}));
  EXPECT_TRUE(draw.Register(kOutputFormatRegister) & 0x4000);
}

TEST_P(BothPaths, APrimitiveThatLeavesTheEngineLosesNothingAndTheNextReturns) {
  BindTexture();
  coordinates = true;
  for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; ++mode) {
    // The texture coordinate call comes before the first vertex, inside the first batch, exactly
    // at the 72-vertex boundary and inside the second batch. 120 divides by 2, 3 and 4, so
    // separate lines, triangles and quads have no vertices left over.
    for (const int leavesAt : {0, 5, 72, 101}) {
      SCOPED_TRACE(Message() << "mode " << mode << ", at vertex " << leavesAt);
      glBegin(mode);
      for (int id = 0; id < 120; ++id) {
        if (id == leavesAt) glTexCoord3f(0, 0, 1);
        Send(id);
      }
      glEnd();
      ExpectPrimitives(Assemble(mode, Sequence(120)));
    }
  }
  glTranslatef(0.5f, 0, 0);  // Only the engine leaves the position as it was given.
  Immediate(GL_POINTS, {3});
  ExpectPrimitives({{{3}, 3}});
}

// No light is enabled and the ambient light is black, so the lit colour is the emission alone.
// That makes it plain which material each vertex was lit with.
TEST_P(BothPaths, AMaterialChangeInsideAPrimitiveReachesOnlyTheLaterVertices) {
  const Vector red{1, 0, 0, 1}, blue{0, 0, 1, 1}, black{0, 0, 0, 1};
  glEnable(GL_LIGHTING);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black.data());
  glMaterialfv(GL_FRONT, GL_EMISSION, red.data());
  glBegin(GL_LINES);
  Send(0);
  glMaterialfv(GL_FRONT, GL_EMISSION, blue.data());
  Send(1);
  glEnd();
  EXPECT_THAT(TakeVertices(), ElementsAre(Field(&sim::DrawVertex::colour, red), Field(&sim::DrawVertex::colour, blue)));
}

// GL's stipple enable stays on throughout, so the kind of primitive alone has to switch bit 0.
// Lines come first, which means that the bit must also come back for the triangles without any
// state call in between.
TEST_P(BothPaths, PolygonStippleIsOffForLinesOnly) {
  glEnable(GL_POLYGON_STIPPLE);
  PointAtArrays(3);
  for (const GLenum mode : {GL_LINE_STRIP, GL_TRIANGLES}) {
    Immediate(mode, Sequence(3));
    glDrawArrays(mode, 0, 3);
    const std::vector<sim::Draw> draws = TakeDraws();
    EXPECT_THAT(draws, SizeIs(2));
    for (const sim::Draw& draw : draws) EXPECT_EQ(draw.Register(kEnablesRegister) & 1, mode == GL_TRIANGLES);
  }
}

using Staging = G1DrawTest;

// The engine takes each vertex's weights with the coordinates of every unit. A unit that takes its positions from
// the second stream, which the engine does not read, leaves the vertices to the processor.
TEST_F(Staging, BlendedVerticesBringWeightsAndEveryUnit) {
  Start();
  for (const GLenum unit : {GL_TEXTURE2, GL_TEXTURE1}) {
    ext.glActiveTextureARB(unit);
    BindTexture(unit == GL_TEXTURE1 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
  }
  glEnable(GL_COLOR_SUM_EXT);
  glEnable(GL_VERTEX_BLEND_ARB);
  ext.glVertexBlendARB(2);
  glBegin(GL_LINE_STRIP);
  // The 80 vertices make 72 + 9 = 81, because the strip's second batch repeats vertex 71. Each
  // vertex is therefore checked against its own number and not against its place in the list.
  for (float id = 0; id < 80; ++id) {
    ext.glWeightfvARB(2, Vector{id, 1 - id}.data());
    ext.glSecondaryColor3fEXT(id, 0, 1);
    ext.glMultiTexCoord3fARB(GL_TEXTURE1, 1, 2, id);
    ext.glMultiTexCoord2fARB(GL_TEXTURE2, id, 3);
    Send(id);
  }
  glEnd();
  const std::vector<sim::DrawVertex> vertices = TakeVertices();
  ASSERT_THAT(vertices, SizeIs(81));
  for (const sim::DrawVertex& vertex : vertices) {
    const float id = IdOf(vertex);
    ASSERT_EQ(vertex.weights, (Vector{id, 1 - id}));
    ASSERT_EQ(vertex.secondaryColour, (Vector{id, 0, 1}));
    ASSERT_EQ(vertex.texCoord[1], (Vector{1, 2, id}));
    ASSERT_EQ(vertex.texCoord[2], (Vector{id, 3, 1}));
  }
}

// The software pipeline's coordinates are the reference for those that the layer generates.
TEST_F(Staging, GeneratedCoordinatesMatchTheSoftwarePipelines) {
  constexpr GLenum kEye = GL_EYE_LINEAR, kObject = GL_OBJECT_LINEAR, kSphere = GL_SPHERE_MAP;
  struct Case {
    GLenum target;
    std::array<GLenum, 4> modes;
    bool matrix;
  };
  const Case cases[] = {
      {GL_TEXTURE_2D, {kSphere, kSphere}, false},
      {GL_TEXTURE_2D, {kEye, kObject}, false},
      {GL_TEXTURE_2D, {kEye, kEye, kEye, kEye}, true},
      {GL_TEXTURE_2D, {kObject, kObject, kObject, kObject}, false},
      {GL_TEXTURE_2D, {0, GL_REFLECTION_MAP}, true},
      {GL_TEXTURE_CUBE_MAP, {GL_NORMAL_MAP, kEye, GL_REFLECTION_MAP}, false},
      {GL_TEXTURE_3D, {kObject, kEye, kObject}, true},
  };
  Start();
  // The scale differs by axis, so normals must be transformed and brought back to unit length
  // before the sphere, reflection and normal maps use them.
  glEnable(GL_NORMALIZE);
  glRotatef(20, 1, 2, 3);
  glScalef(0.5f, 0.4f, 0.6f);
  glMatrixMode(GL_TEXTURE);
  for (const Case& test : cases) {
    SCOPED_TRACE(&test - cases);
    // Brings back the texture and generation enables and the evaluator switch after each case.
    // Matrices, modes and planes are not part of it, so a case sets those that it uses again.
    glPushAttrib(GL_ENABLE_BIT);
    for (const GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
      ext.glActiveTextureARB(unit);
      if (unit == GL_TEXTURE1 && test.target == GL_TEXTURE_3D) continue;
      BindTexture(test.target);
      glLoadIdentity();
      if (test.matrix) glRotatef(30, 3, 2, 1);
      for (GLenum axis = 0; axis < 4; ++axis) {
        if (!test.modes[axis]) continue;
        // The first component differs by axis, 1 for S up to 4 for Q, so that coordinates written
        // to the wrong axis do not match.
        const Vector plane{1.0f + axis, 2, -1, 3};
        glTexGeni(GL_S + axis, GL_TEXTURE_GEN_MODE, test.modes[axis]);
        for (const GLenum which : {GL_EYE_PLANE, GL_OBJECT_PLANE}) glTexGenfv(GL_S + axis, which, plane.data());
        glEnable(GL_TEXTURE_GEN_S + axis);
      }
    }
    Immediate(GL_LINE_STRIP, Sequence(80));
    const std::vector<sim::Draw> engine = TakeDraws();
    glEnable(GL_MAP1_TEXTURE_COORD_3);  // The engine does not transform while this is on.
    PointAtArrays(80);
    glDrawArrays(GL_LINE_STRIP, 0, 80);
    const sim::Draw software = TakeDraws().at(0);
    glPopAttrib();

    // Proves that the two sides really took different routes; otherwise the comparison could pass
    // by setting a result against itself.
    ASSERT_THAT(engine, Each(Field(&sim::Draw::fromArrays, true)));
    ASSERT_FALSE(software.fromArrays);
    for (const sim::Draw& draw : engine) {
      for (const sim::DrawVertex& vertex : draw.vertices) {
        for (size_t unit = 0; unit < 3; ++unit) {
          // The software draw holds all 80 vertices in order from 0, so a vertex's number is its
          // index there. The engine's vertices are looked up by number because a strip in several
          // batches repeats some.
          const Vector& reference = software.vertices.at(IdOf(vertex)).texCoord[unit];
          ASSERT_THAT(vertex.texCoord[unit], Pointwise(FloatNear(1e-3f), reference)) << IdOf(vertex) << " " << unit;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zrv::test
