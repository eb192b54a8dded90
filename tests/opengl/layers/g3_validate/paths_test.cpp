// What the third generation's validation chooses: the array fast path, the engine's outputs, the staging rows and
// the current attributes that the engine takes over.
#include "opengl/layers/g3/validate/paths.h"

#include <GL/glext.h>

#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/swrast/vertex/paths.h"
#include "tests/opengl/layers/g3_validate/g3_validate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAreArray;

// Sets client arrays, lighting, fog and textures through GL and checks the small numbers that
// validation derives from them. FastPath gives the index of the array fast path,
// G3ResetHardwareState fills the engine's outputs, and the later StagingRows fixture reads which
// row of the render procedure table was picked. The table-driven tests open a new context for each
// row, so that no state carries over from the row before. The attribute test instead reads the
// words that reach the stream.
class Paths : public G3ValidateTest {
 public:
  // The rows of a table reach these through the fixture.
  using G3ValidateTest::Layer;
  uint32_t FastPath() {
    G3SelectArrayFastPath(ctx());
    return Layer().paths->arrayFormatIndex;
  }
  // The storage is of doubles, so that it is large enough for either type; the choice depends on
  // type, size and enable, not on the values.
  void Positions(GLenum type = GL_FLOAT, GLint size = 3) {
    glVertexPointer(size, type, 0, positions_.data());
    glEnableClientState(GL_VERTEX_ARRAY);
  }

  std::array<double, 12> positions_{};
  std::array<float, 16> floats_{};
  std::array<GLubyte, 16> bytes_{};
};

TEST_F(Paths, TheFastPathIsNamedByTheArraysThatCount) {
  struct Row {
    const char* what;
    void (*setUp)(Paths&);
    uint32_t index;
  };
  // The index reads as a sum: 1 for double positions, 2, 4 or 6 for the colour format, 8 for lit
  // normals and 16 for unit 0's coordinates. 32 stands for arrays that the fast path does not
  // take. Each row changes one array, and none combines two of the terms.
  const Row rows[] = {
      {"positions", [](Paths&) {}, 0},
      {"double positions", [](Paths& t) { t.Positions(GL_DOUBLE); }, 1},
      {"no position array", [](Paths&) { glDisableClientState(GL_VERTEX_ARRAY); }, 32},
      {"two-component positions", [](Paths& t) { t.Positions(GL_FLOAT, 2); }, 32},
      {"byte colours", [](Paths& t) { glColorPointer(4, GL_UNSIGNED_BYTE, 0, t.bytes_.data()); }, 2},
      {"three float colours", [](Paths& t) { glColorPointer(3, GL_FLOAT, 0, t.floats_.data()); }, 4},
      {"four float colours", [](Paths& t) { glColorPointer(4, GL_FLOAT, 0, t.floats_.data()); }, 6},
      {"three byte colours", [](Paths& t) { glColorPointer(3, GL_UNSIGNED_BYTE, 0, t.bytes_.data()); }, 32},
      {"lit, the colours unused",
       [](Paths& t) {
         glEnable(GL_LIGHTING);
         // The same array that gives 32 in the row above gives 0 here, because lighting does not
         // read the colours.
         glColorPointer(3, GL_UNSIGNED_BYTE, 0, t.bytes_.data());
       },
       0},
      {"lit normals",
       [](Paths& t) {
         glEnable(GL_LIGHTING);
         glNormalPointer(GL_FLOAT, 0, t.floats_.data());
         glEnableClientState(GL_NORMAL_ARRAY);
       },
       8},
      {"short normals",
       [](Paths& t) {
         glEnable(GL_LIGHTING);
         glNormalPointer(GL_SHORT, 0, t.floats_.data());
         glEnableClientState(GL_NORMAL_ARRAY);
       },
       32},
      {"unit 0 coordinates",
       [](Paths& t) {
         glEnable(GL_TEXTURE_2D);
         glTexCoordPointer(2, GL_FLOAT, 0, t.floats_.data());
         glEnableClientState(GL_TEXTURE_COORD_ARRAY);
       },
       16},
      {"unit 1 textured",
       [](Paths&) {
         glActiveTextureARB(GL_TEXTURE1_ARB);
         glEnable(GL_TEXTURE_2D);
       },
       32},
      {"fog coordinates",
       [](Paths& t) {
         glFogCoordPointerEXT(GL_FLOAT, 0, t.floats_.data());
         glEnableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
       },
       32},
      {"edge flags of unfilled polygons",
       [](Paths& t) {
         glEdgeFlagPointer(0, t.bytes_.data());
         glEnableClientState(GL_EDGE_FLAG_ARRAY);
         // Sets the layer's flag directly instead of going through glPolygonMode; the same edge
         // flags without it are ignored in the last row.
         t.Layer().paths->polygonModeUnfilled = true;
       },
       32},
      {"edge flags of filled polygons",
       [](Paths& t) {
         glEdgeFlagPointer(0, t.bytes_.data());
         glEnableClientState(GL_EDGE_FLAG_ARRAY);
       },
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    OpenBoardContext();
    UseOwnStream();
    Positions();
    // The colour array is switched on by the word "colours" in the row's name, so a new colour row
    // whose name lacks that word would run with the array off.
    if (std::string_view(row.what).find("colours") != std::string_view::npos) glEnableClientState(GL_COLOR_ARRAY);
    // Runs after Positions, so that a row can replace the position array or turn it off.
    row.setUp(*this);
    SwComputeTexCoordSources(ctx());
    EXPECT_EQ(FastPath(), row.index);
  }
}

TEST_F(Paths, TheEngineHandsOnWhatTheStateReads) {
  struct Row {
    const char* what;
    void (*setUp)();
    uint32_t mask;
    uint32_t color;
  };
  const Row rows[] = {
      {"plain", [] {}, 5, 3},
      {"fog", [] { glEnable(GL_FOG); }, 5, 3 | 4},
      {"colour sum", [] { glEnable(GL_COLOR_SUM_EXT); }, 5 | 8, 7},
      {"lit",
       [] {
         glEnable(GL_LIGHTING);
         glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
       },
       0x3F | 0x40000, 7},
      {"lit on both sides",
       [] {
         glEnable(GL_LIGHTING);
         glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
       },
       0x3FF | 0x40000, 3 | 0x1C},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    OpenBoardContext();
    UseOwnStream();
    row.setUp();
    // Cleared so that the comparison below sees the marks of this reset and no earlier ones.
    Layer().layerDirty = 0;
    G3ResetHardwareState(ctx());
    EXPECT_EQ(Layer().paths->outputs.outputMask, row.mask);
    EXPECT_EQ(Layer().paths->outputs.colorWord, row.color);
    EXPECT_EQ(Layer().layerDirty, G3_DIRTY_VERTEX_FORMAT) << "A fresh context has sent no outputs yet";
  }
}

TEST_F(Paths, TexturedUnitsGetOutputsAndComponents) {
  for (uint32_t unit : {0u, 2u}) {
    ctx().textureEnables->TexImageUnitEnables[unit] |= UnitEnable::kTexture2D;
    ctx().unitTextures->unitTexture[unit] = ctx().textureBindings->defaultTextures[unit][kTexture2D];
  }
  G3ResetHardwareState(ctx());
  // Unit n has output bit 10 + n, so units 0 and 2 give bits 10 and 12 on top of the plain 5.
  EXPECT_EQ(Layer().paths->outputs.outputMask, 5u | 1u << 10 | 1u << 12);
  // Three bits for each unit hold its component count: 4 for unit 0, 4 << 6 for unit 2, and 0
  // between them for unit 1.
  EXPECT_EQ(Layer().paths->outputs.textureComponents, 4u | 4u << 6);
  Layer().layerDirty = 0;
  // The second reset finds the outputs it computed before and must mark nothing, or every
  // validation would send the vertex format again.
  G3ResetHardwareState(ctx());
  EXPECT_EQ(Layer().layerDirty, 0u) << "Nothing changed";
  ctx().unitTextures->unitTexture = {};
}

TEST_F(Paths, TheEngineTakesOverEveryCurrentAttribute) {
  glNormal3f(0.0f, 1.0f, 0.0f);
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  glMultiTexCoord4fARB(GL_TEXTURE3_ARB, 1, 2, 3, 4);
  glFogCoordfEXT(-2.0f);
  glEdgeFlag(GL_FALSE);
  const Words words = Emitted([&] { G3EmitCurrentAttributes(ctx()); });
  // The count fixes the layout that the offsets below rely on: the colour's block starts at word 8
  // and the texture units' blocks of five words at word 13.
  ASSERT_EQ(words.size(), 65u);
  EXPECT_THAT(std::span(words).first(4), ElementsAreArray({0x000208C4u, Bits(0), Bits(1), Bits(0)}));
  EXPECT_THAT(std::span(words).subspan(8, 5),
              ElementsAreArray({0x00030918u, Bits(0.25f), Bits(0.5f), Bits(0.75f), Bits(1.0f)}));
  // Unit 3 is at word 13 + 3 * 5 = 28.
  EXPECT_THAT(std::span(words).subspan(13 + 3 * 5, 5),
              ElementsAreArray({0x000308F4u, Bits(1), Bits(2), Bits(3), Bits(4)}));
  // The fog coordinate of -2 arrives as 2: its sign is dropped on the way.
  EXPECT_THAT(std::span(words).last(4), ElementsAreArray({0x917u, 0u, 0x8E4u, Bits(2.0f)}));
}

class StagingRows : public G3ValidateTest {
 protected:
  void SetUp() override {
    G3ValidateTest::SetUp();
    Layer().paths->vertexBufferPathActive = true;
  }
  // The row is the distance of the chosen pointer from the table's start, which holds as long as
  // renderRow points into kG3RenderProcTable.
  ptrdiff_t Row() {
    SwComputeTexCoordSources(ctx());
    G3SelectRenderProcs(ctx());
    return Layer().paths->renderRow - kG3RenderProcTable.data();
  }
  void Texture(uint32_t unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glEnable(GL_TEXTURE_2D);
  }
};

TEST_F(StagingRows, TheRowFollowsCoordinatesColoursAndLighting) {
  EXPECT_EQ(Row(), 1);
  Texture(0);
  EXPECT_EQ(Row(), 2);
  Texture(1);
  EXPECT_EQ(Row(), 3);
  glEnable(GL_LIGHTING);
  // The row is a coordinate part of 1 to 4 plus four for each step of lighting: lit is step 2,
  // giving 3 + 8 = 11, and colour material step 3, giving 3 + 12 = 15.
  EXPECT_EQ(Row(), 3 + 4 * 2);
  glEnable(GL_COLOR_MATERIAL);
  EXPECT_EQ(Row(), 3 + 4 * 3);
  Texture(2);
  // A third unit moves the coordinate part to the general 4 and leaves the lighting part alone: 4
  // + 12 = 16.
  EXPECT_EQ(Row(), 4 + 4 * 3);
}

TEST_F(StagingRows, UnitOneAloneStillCarriesItsCoordinates) {
  Texture(1);
  // Row 3 carries units 0 and 1 together, so it does not fit unit 1 alone.
  EXPECT_EQ(Row(), 4) << "The general row, which has the coordinates of every listed unit";
  EXPECT_NE(ctx().staging->copyVertexProc, nullptr);
}

}  // namespace
}  // namespace zrv::test
