/*
 * Compares what a compiled display list does with what the same commands do in immediate mode, and
 * checks the records that compiling leaves in the list. ExpectSameAsImmediate runs a scene
 * directly in one fresh context, compiles it as list 1 in another, and compares the outcomes.
 * DrawNodesAsHardware wraps the context's node drawing slots and counts primitives and vertices in
 * globals, from which the culling tests tell how much a list left out. The slots belong to the
 * context, so the wrapper has to be installed again after each Restart.
 */
#include <random>

#include "opengl/dlist/optimise/cull_data.h"
#include "opengl/state/current_state.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/matrix.h"
#include "tests/opengl/dlist/lists/list_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The generation that joins neighbouring groups into one primitive, which is why its feedback is
// not compared.
constexpr int kJoining = 3;

// These are globals because the functions put into the layer's slots capture nothing.
int begunPrimitives;
int drawnVertices;
std::vector<bool> clippingSwitches;

class ListOptimizer : public ListTest {
 protected:
  // Vertices that differ from each other, in view.
  static void Group(GLenum mode, int count, float x = 0) {
    // The y values cycle through 0, 0.1 and 0.2, so that three successive vertices form a real
    // triangle rather than a line.
    glBegin(mode);
    for (int i = 0; i < count; ++i) glVertex2f(x + 0.001f * static_cast<float>(i), 0.1f * static_cast<float>(i % 3));
    glEnd();
  }

  // A colour for each vertex makes colour part of the vertex data. The last one, (0, 0.5, 1),
  // stays current afterwards, and a compiled list has to reproduce that too.
  static void ColoredTriangle(float x, float y, float z = 0) {
    glBegin(GL_TRIANGLES);
    glColor3f(1, 0, 0), glVertex3f(x, y, z);
    glColor3f(0, 1, 0), glVertex3f(x + 0.1f, y, z);
    glColor3f(0, 0.5f, 1), glVertex3f(x, y + 0.1f, z);
    glEnd();
  }

  // 1200 triangles over [-2, 2) x [-1.5, 1.5).
  static void Field() {
    for (int row = 0; row < 30; ++row) {
      for (int column = 0; column < 40; ++column) ColoredTriangle(0.1f * column - 2, 0.1f * row - 1.5f);
    }
  }

  // The record at the index must be a geometry node; at() only guards against a list that is too
  // short.
  const GeometryNode& Node(size_t index = 0) { return Records(1).at(index)->As<GeometryNode>(); }

  // As a layer that draws from video memory, this leaves the current attributes alone.
  void DrawNodesAsHardware() {
    // Static, so that the lambda can reach it without a capture. Call this once for each context:
    // a second call would store the wrapper itself here, and it would then call itself without
    // end.
    static DrawNodeProc replay;
    replay = ctx().layerLists->DrawListBlockKind1;
    ctx().layerLists->DrawListBlockKind1 = ctx().layerLists->DrawListBlockKind2 = ctx().layerLists->DrawListBlockKind3 =
        ctx().layerLists->DrawListBlockKind4 =
            [](GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
              // The attributes are put back after the replay, so the right final values must come
              // from other records of the list, such as a colour after the node.
              const CurrentAttributes before = *ctx.current;
              begunPrimitives += static_cast<int>(count);
              for (uint32_t i = first; i < first + count; ++i)
                drawnVertices += static_cast<int>(node.Primitive(i).vertexCount);
              replay(ctx, node, first, count);
              *ctx.current = before;
            };
  }

  // The result counts only what passes through the wrapped slots, so DrawNodesAsHardware must have
  // run in this context. drawnVertices is reset as well and can be read afterwards.
  static int PrimitivesOfList() {
    begunPrimitives = drawnVertices = 0;
    glCallList(1);
    return begunPrimitives;
  }

  struct Outcome {
    std::vector<float> feedback;
    std::vector<uint32_t> pixels;
    CurrentAttributes current;
    std::vector<float> rasterColor;
    GLenum error;
  };

  // A braced list is evaluated from left to right, so the scene runs in Feedback before the
  // attributes, raster colour and error are read. Feedback mode leaves the framebuffer alone, so
  // pixels need a second run of the scene.
  Outcome Observe(const Commands& draw, bool withPixels) {
    Outcome outcome{Feedback(draw), {}, *ctx().current, Get(GL_CURRENT_RASTER_COLOR), TakeError()};
    if (withPixels) draw(), outcome.pixels = Pixels();
    return outcome;
  }

  // Joining changes the primitives, though not the picture.
  void ExpectSameAsImmediate(
      const Commands& scene, const Commands& view = [] {}, int generation = 1, uint32_t capabilities = 0,
      bool withPixels = false) {
    // The view is set before the scene runs but after the list is compiled, so the compiler cannot
    // build on the matrices or clip planes in force at drawing time. The reference run has no
    // capabilities. Without withPixels both pixel vectors are empty and compare equal. The second
    // context stays current with list 1 defined, and callers go on to inspect it.
    Restart(generation), view();
    const Outcome expected = Observe(scene, withPixels);
    Restart(generation, capabilities), DrawNodesAsHardware();
    Define(1, scene);
    view();
    const Outcome actual = Observe([] { glCallList(1); }, withPixels);
    EXPECT_TRUE(generation == kJoining || actual.feedback == expected.feedback);
    EXPECT_TRUE(actual.pixels == expected.pixels);
    EXPECT_TRUE(actual.current == expected.current);
    EXPECT_EQ(actual.rasterColor, expected.rasterColor);
    EXPECT_EQ(actual.error, expected.error);
  }
};

// The same commands each time that it is called.
struct RandomScene {
  void operator()() const {
    // Seeding anew in each call makes the immediate run and the compilation issue identical
    // commands.
    std::mt19937 random(seed);
    const auto chance = [&](int oneIn) { return random() % oneIn == 0; };
    // Multiples of 1/8 from 0 to 1 are exact in a float, and with nine of them repeated vertices
    // and attributes are common.
    const auto value = [&] { return static_cast<float>(random() % 9) / 8; };
    // The variant picks the form of each command. Variant 6, for example, gives glColor4fv (6 % 2
    // = 0), glTexCoord3fv (6 % 4 = 2) and glVertex3fv (6 / 4 = 1).
    const auto attribute = [&](uint32_t kind, uint32_t variant) {
      const float v[] = {value(), value(), value(), 1};
      if (kind == 0) (variant % 2 ? glColor3fv : glColor4fv)(v);
      if (kind == 1) glNormal3f(0, static_cast<float>(random() % 8 == 0), 1);
      if (kind == 2) std::array{glTexCoord1fv, glTexCoord2fv, glTexCoord3fv, glTexCoord4fv}[variant % 4](v);
    };
    // Even seeds leave out materials, raster positions, rotations and attribute pushes, so that
    // longer runs of groups stand next to each other.
    const bool geometryOnly = seed % 2 == 0;
    uint32_t kinds = 0, variant = 0;
    GLenum mode = GL_TRIANGLES;
    for (int group = 0; group < 70; ++group) {
      // Kinds is a mask of three bits for colour, normal and texture coordinate. Variants from 8
      // up, which select glVertex4fv, occur only when the seed is a multiple of 5.
      if (chance(3)) kinds = random() % 8, variant = random() % (seed % 5 ? 8 : 12);
      if (chance(2)) mode = modes[random() % modes.size()];
      glBegin(mode);
      if (chance(6)) attribute(0, 0);
      if (!geometryOnly && chance(12)) glMaterialf(GL_FRONT, GL_SHININESS, value());
      // From 0 to 8 vertices, so empty groups and incomplete primitives are covered.
      for (uint32_t count = random() % 9; count > 0; --count) {
        for (uint32_t kind = 0; kind < 3; ++kind) {
          // A vertex usually sets just the attributes in the mask. One time in 60 the choice is
          // reversed, so that an attribute is missing or turns up in the middle of a group.
          if (HasBit(kinds, kind) != chance(60)) attribute(kind, variant);
        }
        const float v[] = {value() - 0.5f, value() - 0.5f, value() - 0.5f, 1};
        std::array{glVertex2fv, glVertex3fv, glVertex4fv}[variant / 4](v);
      }
      glEnd();
      if (chance(5)) attribute(random() % 3, 0);
      if (chance(20)) glRectf(-0.2f, 0.3f, value(), -0.1f);
      if (geometryOnly) continue;
      if (chance(10)) glRasterPos2f(0, 0);
      if (chance(20)) glRotatef(30, 0, 0, 1);
      if (chance(10)) glPushAttrib(GL_CURRENT_BIT), attribute(1, 0), glPopAttrib();
    }
  }

  uint32_t seed;
  // The values 0 to 9 are the primitive modes from GL_POINTS to GL_POLYGON.
  std::vector<GLenum> modes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
};

TEST_F(ListOptimizer, RandomScenesComeOutAsInImmediateMode) {
  for (uint32_t seed = 0; seed < 30; ++seed) {
    SCOPED_TRACE(seed);
    // The shift goes from 0 to 2.4, so some scenes lie wholly in view and others partly or wholly
    // outside.
    const auto view = [=] {
      if (seed % 3 == 0) glEnable(GL_LIGHTING), glEnable(GL_LIGHT0);
      glTranslatef(0.4f * static_cast<float>(seed % 7), 0, 0), glRotatef(11.0f * static_cast<float>(seed), 1, 2, 3);
    };
    // The last entry is a subset of the bits that varies with the seed, as * binds more tightly
    // than &. Pixels are compared only when no bit or every bit of the mask is set.
    for (const uint32_t capabilities : {0u, kCapsFactorNormals, kCapsListPassesOff, seed * 37 & kCapsListPassesOff}) {
      const bool allOrNone = capabilities == 0 || capabilities == kCapsListPassesOff;
      ExpectSameAsImmediate(RandomScene{seed}, view, 1, capabilities, allOrNone);
    }
    const std::vector<GLenum> joined{GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
    ExpectSameAsImmediate(RandomScene{seed, joined}, view, kJoining, 0, true);
  }
}

TEST_F(ListOptimizer, UnusualGroupsKeepTheirEffect) {
  // As the view, this runs after list 1 is compiled, so list 2 does not exist yet when the call to
  // it is recorded.
  const auto inner = [] { glNewList(2, GL_COMPILE), glVertex2f(0, 0), glEndList(); };
  // Among these are groups whose vertices come from a called list, an invalid mode, a triangle
  // with a single vertex, and a glEnd without a glBegin.
  const Commands scenes[] = {
      [] { glBegin(GL_POINTS), glCallList(2), glEnd(), ColoredTriangle(0, 0); },
      [] { glBegin(GL_POINTS), glCallList(2), glColor3f(1, 0, 0), glVertex2f(0, 0), glVertex2f(0, 1), glEnd(); },
      [] { Group(static_cast<GLenum>(-1), 3), Group(GL_TRIANGLES, 3); },
      [] { glBegin(GL_TRIANGLES), glColor3f(0, 1, 0), glVertex2f(0, 0), glEnd(); },
      [] { glPushAttrib(GL_CURRENT_BIT), ColoredTriangle(0, 0), glPopAttrib(); },
      [] { ColoredTriangle(0, 0), glRasterPos2f(0, 0); },
      [] { glEnd(); },
  };
  for (int number = 0; const Commands& scene : scenes) {
    SCOPED_TRACE(number++);
    for (const uint32_t capabilities : {0u, kCapsListPassesOff}) ExpectSameAsImmediate(scene, inner, 1, capabilities);
  }
}

TEST_F(ListOptimizer, GenerationsWithoutNodeSlotsReplayTheNodes) {
  for (const int generation : {2, 4}) {
    for (uint32_t seed = 0; seed < 6; ++seed) {
      SCOPED_TRACE(testing::Message() << generation << " " << seed);
      ExpectSameAsImmediate(
          RandomScene{seed}, [] { glRotatef(30, 1, 1, 0); }, generation, 0, true);
      // Makes sure that the comparison went through nodes and not just through a list of plain
      // commands.
      EXPECT_TRUE(std::ranges::any_of(Opcodes(1), IsNodeOpcode));
    }
  }
}

TEST_F(ListOptimizer, GroupsBecomeIndexedAndMergedNodes) {
  Define(1, [] { ColoredTriangle(0, 0); });
  // The colour record after the node leaves the last vertex's colour current, which drawing the
  // node need not do.
  EXPECT_THAT(Opcodes(1), ElementsAre(DL_OP_GEOMETRY_FORM1, DL_OP_COLOR3));
  EXPECT_EQ(Records(1)[0]->PayloadBytes(), 104u);
  EXPECT_EQ(Node().layout.number, 8u);
  EXPECT_EQ(space().lists.Find(1)->vetchReplayWord, 0x88888888);

  // The strip, the triangles and the lines end up in one node and the quads in a second. The last
  // two vertices, cut off by glEnable, stay plain commands.
  Define(1, [] {
    glBegin(GL_TRIANGLE_STRIP), glColor3f(1, 0, 0);
    for (const int x : {0, 1, 0, 2, 3, 4, 5, 6, 1, 0}) glVertex2i(x, 0);
    glEnd();
    Group(GL_TRIANGLES, 3), Group(GL_LINES, 2), Group(GL_QUADS, 4), glEnable(GL_FOG), Group(GL_LINES, 2);
  });
  EXPECT_THAT(Opcodes(1), ElementsAre(DL_OP_COLOR3, DL_OP_GEOMETRY_FORM3, DL_OP_GEOMETRY_FORM0, DL_OP_ENABLE,
                                      DL_OP_BEGIN, DL_OP_VERTEX2, DL_OP_VERTEX2, DL_OP_END));
  const GeometryNode& merged = Node(1);
  // A repeated vertex takes the index of its first occurrence, so the second x = 1, at position 8,
  // becomes 1. The last x = 0, nine places after the first, is stored again as 9. The triangles
  // then count from 0 again.
  EXPECT_THAT(std::vector(merged.Indices(), merged.Indices() + 13), ElementsAre(0, 1, 0, 3, 4, 5, 6, 7, 1, 9, 0, 1, 2));
  // The lines start at index 13, after the 10 of the strip and the 3 of the triangles.
  EXPECT_THAT(merged.Primitive(2), ::testing::FieldsAre(GL_LINES, 13, 2, 14));
  EXPECT_EQ(space().lists.Find(1)->vetchReplayWord, 0u);
}

TEST_F(ListOptimizer, TheThirdGenerationJoinsSmallNeighbours) {
  struct Case {
    GLenum firstMode, secondMode;
    int first, second;
    uint32_t primitives, vertices;
  };
  Restart(kJoining);
  // Strips of 4 and 5 need two linking vertices, 4 + 5 + 2 = 11; an odd first strip needs a third
  // to keep the winding, 5 + 4 + 3 = 12. Five triangle vertices lose their incomplete last two, 3
  // + 3 = 6. Line strips of 10 and 3 become separate lines, 2 * 9 + 2 * 2 = 22. First groups of 66
  // and 64 vertices stay on their own.
  for (const Case& c :
       {Case{GL_TRIANGLE_STRIP, GL_TRIANGLE_STRIP, 4, 5, 1, 11},
        Case{GL_TRIANGLE_STRIP, GL_TRIANGLE_STRIP, 5, 4, 1, 12}, Case{GL_TRIANGLES, GL_TRIANGLES, 5, 3, 1, 6},
        Case{GL_TRIANGLES, GL_TRIANGLES, 66, 3, 2, 69}, Case{GL_LINE_STRIP, GL_LINE_STRIP, 10, 3, 1, 22},
        Case{GL_LINE_STRIP, GL_LINES, 64, 2, 2, 66}}) {
    Define(1, [&] { Group(c.firstMode, c.first), Group(c.secondMode, c.second); });
    EXPECT_EQ(std::pair(Node().primitiveCount, Node().vertexCount), std::pair(c.primitives, c.vertices));
  }
}

TEST_F(ListOptimizer, AListOutOfSightDrawsNothingButLeavesItsAttributes) {
  Restart(2);  // which has vertex programs and shaders
  DrawNodesAsHardware();
  ctx().layerLists->SetHardwareClipping = [](GlContext&, bool on) { clippingSwitches.push_back(on); };
  clippingSwitches.clear();
  Define(1, [] { Group(GL_POINTS, 300), Group(GL_LINES, 300), Group(GL_POINTS, 100), glColor3f(0, 1, 0); });
  // The colour stands on both sides of the join, and it must be current after the call whether or
  // not the geometry was drawn.
  EXPECT_THAT(Opcodes(1),
              ElementsAre(DL_OP_CULL_BRANCH, DL_OP_CULL_BOX, DL_OP_GEOMETRY_FORM0, DL_OP_GEOMETRY_FORM1, DL_OP_CULL_BOX,
                          DL_OP_GEOMETRY_FORM0, DL_OP_COLOR3, DL_OP_CULL_JOIN, DL_OP_COLOR3));
  // With no projection the view ends at z = 1, so geometry at z = 0 moves out of it.
  glTranslatef(0, 0, 1.5f);
  EXPECT_EQ(PrimitivesOfList(), 0);
  EXPECT_THAT(Get(GL_CURRENT_COLOR), ElementsAre(0, 1, 0, 1));
  // What moves the vertices leaves the boxes without meaning.
  for (const GLenum mover : {GL_VERTEX_BLEND_ARB, GL_VERTEX_PROGRAM_ARB, GL_VERTEX_SHADER_EXT}) {
    // The list is still out of view by its matrix, yet its three primitives must be drawn, as the
    // vertices may end up elsewhere.
    glEnable(mover);
    EXPECT_EQ(PrimitivesOfList(), 3) << mover;
    glDisable(mover);
  }
  glLoadIdentity();

  // Drops the switches that the earlier calls recorded. A list wholly in view turns clipping off
  // and then on again.
  clippingSwitches.clear();
  EXPECT_EQ(PrimitivesOfList(), 3);
  EXPECT_EQ(drawnVertices, 700);
  EXPECT_THAT(clippingSwitches, ElementsAre(false, true));

  // The corner of the box is in front of this plane; that of the octagon is not.
  Define(1, [] {
    for (int i = 0; i < 100; ++i) ColoredTriangle(0.005f * i, -0.005f * i);
  });
  // The plane keeps x + y >= 0.2. The triangles run down a diagonal where x + y is at most 0.1,
  // but the corner of their box, near (0.6, 0.1), reaches about 0.7. Only bounds along the
  // diagonals show that nothing is visible.
  glClipPlane(GL_CLIP_PLANE2, std::array{1.0, 1.0, 0.0, -0.2}.data());
  glEnable(GL_CLIP_PLANE2);
  EXPECT_EQ(PrimitivesOfList(), 0);
}

TEST_F(ListOptimizer, ATreeLeavesOutMostOfWhatCannotBeSeen) {
  for (const float shift : {0.0f, 2.4f, -1.3f}) {
    ExpectSameAsImmediate(Field, [=] { glTranslatef(shift, shift / 2, 0), glRotatef(20 * shift, 0, 0, 1); });
    // This calls the list in the context that ExpectSameAsImmediate left behind, with the view
    // still set; drawing the whole field would take 1200 primitives.
    EXPECT_LT(PrimitivesOfList(), 900) << shift;
  }
  // An assertion, because Node(2) reads the record as a node whatever its opcode is.
  ASSERT_EQ(Opcodes(1)[2], DL_OP_GEOMETRY_FORM5);
  EXPECT_EQ(CullTree::Of(Node(2)).capacity, 31u);
  // The head, 31 slots, two slot numbers for each primitive and a byte for each slot's class.
  const GeometryNode& node = Node(2);
  // A slot takes 36 bytes and a slot number 4, and the 31 class bytes are filled up to 32.
  EXPECT_EQ(Records(1)[2]->PayloadBytes(), node.Bytes() + 12 + 31 * 36 + 8 * node.primitiveCount + 32);
}

TEST_F(ListOptimizer, ABoxDoesNotOutlastWhatMovesTheGeometry) {
  // Each change brings the field into view in the middle of the list: the first two undo the
  // translation, the others lift or replace a plane that rejects everything. A verdict kept from
  // the points before it would drop the field.
  const Commands changes[] = {
      [] { glLoadIdentity(); },
      [] { glLoadTransposeMatrixfARB(kIdentityElements.data()); },
      [] { glDisable(GL_CLIP_PLANE0); },
      [] {
        glClipPlane(GL_CLIP_PLANE0, std::array{0.0, 0.0, 0.0, 1.0}.data());
      },
  };
  for (int number = 0; const Commands& change : changes) {
    const bool byMatrix = number++ < 2;
    ExpectSameAsImmediate(
        [&] { Group(GL_POINTS, 201), change(), Field(); },
        [=] {
          if (byMatrix) return glTranslatef(9, 0, 0);
          // With the equation (0, 0, 0, -1) the distance is -1 for every vertex, so the plane
          // hides everything.
          glClipPlane(GL_CLIP_PLANE0, std::array{0.0, 0.0, 0.0, -1.0}.data()), glEnable(GL_CLIP_PLANE0);
        });
    EXPECT_THAT(Opcodes(1), Contains(DL_OP_CULL_RESET).Times(2));
  }
}

TEST_F(ListOptimizer, AMaterialAmongTheGeometryRulesOutTheBranch) {
  // The shininess set between the groups has to take effect even when the geometry is out of view,
  // so the list cannot be skipped as a whole.
  Define(1, [] { Group(GL_POINTS, 200), glMaterialf(GL_FRONT, GL_SHININESS, 3), Group(GL_POINTS, 3); });
  EXPECT_THAT(Opcodes(1), Not(Contains(DL_OP_CULL_BRANCH)));
}

TEST_F(ListOptimizer, APassWithoutMemoryLeavesTheListCorrect) {
  const std::vector<float> expected = Feedback(Field);
  for (uint64_t successes = 1; successes < 8; ++successes) {
    Restart();
    glNewList(1, GL_COMPILE), Field();
    // The fault is set once the field is recorded, so it strikes the work of glEndList. Each round
    // lets one more allocation succeed and so breaks off at a later point.
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    glEndList();
    machine().faults().Fail(sim::Service::kUserAllocation, 0, 0);
    EXPECT_TRUE(Feedback([] { glCallList(1); }) == expected) << successes;
  }
}

}  // namespace
}  // namespace zrv::test
