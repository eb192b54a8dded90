// Scenes on the second and third generations' boards, drawn directly and from a display list made of the same frame:
// the card decodes the same primitives from both, and shows the same picture, which the third generation's also
// shares with the processor's.
#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "examples/quadrics/scene.h"
#include "examples/showcase/mesh.h"
#include "platform/adapter/engine/draw_engine.h"
#include "tests/pictures/catalog.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

// What a frame needs made before it is drawn, and the frame, which may go into a list.
struct Frame {
  const char* name;
  std::function<std::shared_ptr<void>()> make;
  std::function<void(const void* made, int width, int height)> draw;
  // Back faces are culled: the card decodes them, and feedback, which counts what the frame gives, leaves them out.
  bool culls = false;
};

// A ribbon that turns half a turn along its length, so that the viewer sees its back for a while.
void Ribbon() {
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i <= 30; ++i) {
    const float angle = i * 3.14159f / 30;
    const float c = std::cos(angle), s = std::sin(angle);
    glNormal3f(0, -s, c);
    glVertex3f(-2 + i * 0.13f, 1.2f - 0.3f * c, 0.5f - 0.3f * s);
    glVertex3f(-2 + i * 0.13f, 1.2f + 0.3f * c, 0.5f + 0.3f * s);
  }
  glEnd();
}

void ColouredStrip() {
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 40; ++i) {
    glColor3f(i / 40.0f, 1 - i / 40.0f, 0.5f);
    glTexCoord2f(i / 40.0f, 0);
    glVertex3f(-2 + i * 0.1f, -1.5f, 0);
    glTexCoord2f(i / 40.0f, 1);
    glVertex3f(-2 + i * 0.1f, -1.2f, 0);
  }
  glEnd();
}

void SmallTriangle(float x) {
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  glVertex3f(x, -0.9f, 0.4f);
  glVertex3f(x + 0.2f, -0.9f, 0.4f);
  glVertex3f(x + 0.1f, -0.7f, 0.4f);
  glEnd();
}

// A cleared, depth-tested view five units in front of the eye, lit two-sided by the first light.
void OpenLitView(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  LookFrom(5);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
}

// Lists of geometry alone, made in the program's first frame and called in every frame: lit spheres and the ribbon,
// each called right after an immediate primitive, and a coloured strip after them. A whole frame for the catalogue.
void ListedShapes(int width, int height) {
  static const showcase::Mesh sphere = showcase::Mesh::Sphere(0.8f);
  constexpr GLuint kSphere = 21, kRibbon = 22, kStrip = 23;
  if (!glIsList(kSphere)) {
    glNewList(kSphere, GL_COMPILE);
    sphere.DrawVertexByVertex();
    glEndList();
    glNewList(kRibbon, GL_COMPILE);
    Ribbon();
    glEndList();
    glNewList(kStrip, GL_COMPILE);
    ColouredStrip();
    glEndList();
  }
  OpenLitView(width, height);
  glPushMatrix();
  glTranslatef(-1, 0, 0);
  SmallTriangle(0);
  glCallList(kSphere);
  glTranslatef(2, 0, 0);
  glRotatef(30, 1, 1, 0);
  SmallTriangle(0.3f);
  glCallList(kSphere);
  glPopMatrix();
  SmallTriangle(-0.5f);
  glCallList(kRibbon);
  glDisable(GL_LIGHTING);
  SmallTriangle(0.5f);
  glCallList(kStrip);
  SmallTriangle(0.8f);
}

// Lit spheres, one from arrays and one vertex by vertex, and a twisted ribbon, under two-sided lighting; and a strip
// of coloured squares in front.
void LitSpheres(const void* made, int width, int height) {
  const auto& sphere = *static_cast<const showcase::Mesh*>(made);
  OpenLitView(width, height);
  glPushMatrix();
  glTranslatef(-1, 0, 0);
  sphere.DrawFromArrays();
  glTranslatef(2, 0, 0);
  glRotatef(30, 1, 1, 0);
  sphere.DrawVertexByVertex();
  glPopMatrix();
  Ribbon();
  glDisable(GL_LIGHTING);
  ColouredStrip();
}

// What the third generation's card transforms, in nodes of every kind: a lit sphere of several indexed strips-worth of
// triangles, strips of byte and float colours, a fan, a loop, and triangles too small for a copy of their own.
void ColouredShapes(const void* made, int width, int height) {
  const auto& sphere = *static_cast<const showcase::Mesh*>(made);
  glViewport(0, 0, width, height);
  glClearColor(0.2f, 0.1f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  LookFrom(5);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glColor3f(0.9f, 0.6f, 0.2f);
  glPushMatrix();
  glTranslatef(-1, 0.3f, 0);
  sphere.DrawVertexByVertex();
  glPopMatrix();
  glDisable(GL_LIGHTING);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 40; ++i) {
    glColor4ub(static_cast<GLubyte>(i * 6), static_cast<GLubyte>(255 - i * 6), 128, 255);
    glVertex3f(-2 + i * 0.1f, -1.5f, 0);
    glVertex3f(-2 + i * 0.1f, -1.2f, 0);
  }
  glEnd();
  glBegin(GL_TRIANGLE_FAN);
  glColor3f(1, 1, 1);
  glVertex3f(1, 0.5f, 0);
  for (int i = 0; i <= 30; ++i) {
    const float angle = i * 6.2832f / 30;
    glColor3f(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle), 0.3f);
    glVertex3f(1 + 0.6f * std::cos(angle), 0.5f + 0.6f * std::sin(angle), 0);
  }
  glEnd();
  glColor3f(0.2f, 1, 0.4f);
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 40; ++i) glVertex3f(1 + 0.8f * std::cos(i * 0.157f), -0.6f + 0.3f * std::sin(i * 0.157f), 0.2f);
  glEnd();
  for (int t = 0; t < 6; ++t) {
    glBegin(GL_TRIANGLES);
    glColor4f(0.1f * t, 0.2f, 1 - 0.1f * t, 1);
    glVertex3f(-2 + t * 0.3f, 1.0f, 0.3f);
    glVertex3f(-1.8f + t * 0.3f, 1.0f, 0.3f);
    glVertex3f(-1.9f + t * 0.3f, 1.3f, 0.3f);
    glEnd();
  }
}

const Frame kFrames[] = {
    {"LitSpheres", [] { return std::shared_ptr<void>(std::make_shared<showcase::Mesh>(showcase::Mesh::Sphere(0.8f))); },
     LitSpheres},
    {"Quadrics", [] { return std::shared_ptr<void>(std::make_shared<quadrics::Scene>()); },
     [](const void* made, int width, int height) { static_cast<const quadrics::Scene*>(made)->Draw(width, height); },
     true},
};

// The positions of each point, line and triangle, without the triangle that draws nothing at the end of a primitive.
using Primitives = std::vector<std::vector<std::array<float, 4>>>;

struct Seen {
  Primitives primitives;
  size_t fromBuffers = 0;  // Draws whose vertices the engine fetched from video memory.
  PrimitiveTally tally;
  sim::Image picture;
};

class ListsOnTheCard : public WglTest, public ::testing::WithParamInterface<Frame> {
 protected:
  explicit ListsOnTheCard(sim::Generation generation = sim::Generation::kG2) {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = generation;
  }

  Seen Draw(bool inList, bool software = false) {
    Set(gl::setting::kForceSoftware, software ? 1 : 0);
    Start(kPictureArea);
    const Frame& frame = GetParam();
    const std::shared_ptr<void> made = frame.make();
    Seen seen;
    if (inList) {
      glNewList(1, GL_COMPILE);
      frame.draw(made.get(), kPictureArea.width, kPictureArea.height);
      glEndList();
    }
    glFinish();
    machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
      seen.fromBuffers += draw.fromArrays;
      seen.tally += TallyOf(draw);
      for (const auto& primitive : draw.Primitives()) {
        auto& positions = seen.primitives.emplace_back();
        for (const sim::DrawVertex& vertex : primitive) positions.push_back(vertex.position);
      }
    });
    inList ? glCallList(1) : frame.draw(made.get(), kPictureArea.width, kPictureArea.height);
    glFinish();
    machine().adapter().drawEngine().Watch(nullptr);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(SwapBuffers(dc()));
    seen.picture = WindowImage();
    if (!software) ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
    ShutDown();
    std::erase_if(seen.primitives, [](const auto& positions) {
      return std::ranges::all_of(positions, [](const auto& p) { return p == std::array{0.0f, 0.0f, 0.0f, 1.0f}; });
    });
    return seen;
  }

  // What the frame gives, counted on the software road.
  PrimitiveTally Given() {
    Set(gl::setting::kForceSoftware, 1);
    Start(kPictureArea);
    const std::shared_ptr<void> made = GetParam().make();
    const PrimitiveTally given =
        FedBackPrimitives([&] { GetParam().draw(made.get(), kPictureArea.width, kPictureArea.height); });
    ShutDown();
    return given;
  }
};

TEST_P(ListsOnTheCard, AFrameInAListGivesTheCardTheSamePrimitivesAndPicture) {
  const Seen direct = Draw(false);
  const Seen listed = Draw(true);
  ASSERT_FALSE(direct.primitives.empty());
  EXPECT_EQ(listed.primitives.size(), direct.primitives.size());
  EXPECT_GT(listed.fromBuffers, 0u);  // The list's large nodes were drawn from their buffers.
  EXPECT_TRUE(listed.primitives == direct.primitives);
  if (!GetParam().culls) {
    EXPECT_EQ(listed.tally, Given()) << "primitives dropped or decoded more than once";
  }
  EXPECT_EQ(ShareDiffering(listed.picture, direct.picture), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ListsOnTheCard, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

class ThirdGenerationListsOnTheCard : public ListsOnTheCard {
 protected:
  ThirdGenerationListsOnTheCard() : ListsOnTheCard(sim::Generation::kG3) {}
};

// The card transforms the nodes that it fetches from video memory as it does the immediate vertices.
TEST_P(ThirdGenerationListsOnTheCard, AFrameInAListLooksAsOnTheProcessor) {
  const Seen direct = Draw(false);
  const Seen listed = Draw(true);
  const Seen software = Draw(true, true);
  ASSERT_FALSE(direct.primitives.empty());
  EXPECT_GT(listed.fromBuffers, 0u);
  EXPECT_EQ(listed.primitives.size(), direct.primitives.size());
  EXPECT_TRUE(listed.primitives == direct.primitives);
  if (!GetParam().culls) {
    EXPECT_EQ(listed.tally, Given()) << "primitives dropped or decoded more than once";
  }
  EXPECT_LE(ShareDiffering(listed.picture, direct.picture), kMostDiffering);
  EXPECT_LE(ShareDiffering(listed.picture, software.picture), kMostDiffering);
}

const Frame kThirdGenerationFrames[] = {
    {"ColouredShapes",
     [] { return std::shared_ptr<void>(std::make_shared<showcase::Mesh>(showcase::Mesh::Sphere(0.8f))); },
     ColouredShapes},
    kFrames[1],
};

INSTANTIATE_TEST_SUITE_P(Scenes, ThirdGenerationListsOnTheCard, ::testing::ValuesIn(kThirdGenerationFrames),
                         [](const auto& info) { return std::string(info.param.name); });

// A lit strip in a list, seen from both sides: it turns over on an odd triangle, where the run that faces away
// begins, and the card lights each run as the processor lights its triangles, once from the buffer and once more
// under a flat shade.
void StripTurningOverOnAnOddTriangle(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  LookFrom(5);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat place[] = {0.5f, 1, 2, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, place);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  if (!glIsList(1)) {
    glNewList(1, GL_COMPILE);
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < 26; ++i) {
      const bool right = (i >= 13 ? 1 - i % 2 : i % 2) != 0;
      glNormal3f(0.1f * static_cast<float>(i % 3), 0.2f, 1);
      glVertex3f(right ? 0.8f : -0.8f, -1.3f + 0.1f * static_cast<float>(i / 2 * 2), 0.1f * (i % 2));
    }
    glEnd();
    glEndList();
  }
  glPushMatrix();
  glTranslatef(-0.9f, 0, 0);
  glCallList(1);
  glTranslatef(1.8f, 0, 0);
  glShadeModel(GL_FLAT);
  glCallList(1);
  glShadeModel(GL_SMOOTH);
  glPopMatrix();
}

class SecondGenerationTwoSidedLists : public TwoRoads {
 protected:
  SecondGenerationTwoSidedLists() : TwoRoads(kPictureArea, sim::Generation::kG2) {}
};

TEST_F(SecondGenerationTwoSidedLists, AStripThatTurnsOverOnAnOddTriangleLooksAsOnTheProcessor) {
  size_t fromBuffers = 0;
  WatchDraws([&](const sim::Draw& draw) { fromBuffers += draw.fromArrays; });
  ExpectTheRoadsAgree(StripTurningOverOnAnOddTriangle);
  EXPECT_GT(fromBuffers, 0u) << "the node was not drawn from its buffer";
}

// A list leaves its last colour as the current colour, and a material that follows the colour takes it as it goes:
// once the colour material moves on to the emission, the diffuse colour keeps what the list left. A node small enough
// for the card to run its recorded packets, and one that it fetches from video memory, each before a lit square.
void MaterialsAfterColouredLists(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SpanTheViewport(width, height);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glNormal3f(0, 0, 1);
  for (const int corners : {3, 30}) {
    const float left = corners == 3 ? 10.0f : 105.0f;
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glColor3f(0.1f, 0.2f, 0.9f);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < corners; ++i) {
      glColor3f(0.9f, 0.4f + 0.01f * i, 0.1f);
      glVertex2f(left + 80.0f * (i / 2) / (corners / 2), i % 2 == 0 ? 10.0f : 50.0f);
    }
    glEnd();
    glEndList();
    glCallList(list);
    glDeleteLists(list, 1);
    glColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
    glColor3f(0, 0, 0);
    glRectf(left, 70, left + 80, 140);
  }
}

class ListGenerations : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  ListGenerations() : TwoRoads(kPictureArea, GetParam()) {}
};

TEST_P(ListGenerations, AMaterialThatFollowsTheColourTakesTheColourThatAListLeaves) {
  ExpectTheRoadsAgree(MaterialsAfterColouredLists);
}

INSTANTIATE_TEST_SUITE_P(Cards, ListGenerations, ::testing::Values(sim::Generation::kG2, sim::Generation::kG3),
                         [](const auto& info) { return GenerationName(info.param); });

[[maybe_unused]] const bool kCatalogued = Catalogue({{"ListedShapes", ListedShapes}});

}  // namespace
}  // namespace zrv::test
