// Scenes whose vertices a vertex program or a vertex shader makes, lit, fogged and two-sided, drawn by the second
// generation's card and by the software rasteriser: the pictures must agree, and the card must have drawn them.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "opengl/state/settings.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

// A surface of little waves in front of the eye, with normals, colours and coordinates at every vertex: its far end
// is farther off than the near one, so fog shows.
// `each` runs before every vertex, with its place on the sheet.
void WavesWith(const std::function<void(float u, float v)>& each) {
  constexpr int kSteps = 12;
  for (int row = 0; row < kSteps; ++row) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int column = 0; column <= kSteps; ++column) {
      for (int r : {row, row + 1}) {
        const float u = static_cast<float>(column) / kSteps, v = static_cast<float>(r) / kSteps;
        const float height = 0.15f * std::sin(9 * u) * std::cos(7 * v);
        const float dx = -1.35f * std::cos(9 * u) * std::cos(7 * v), dy = 1.05f * std::sin(9 * u) * std::sin(7 * v);
        glNormal3f(-dx, -dy, 1);
        glColor4f(0.3f + 0.6f * u, 0.8f - 0.5f * v, 0.4f + 0.3f * u * v, 1);
        glTexCoord2f(2 * u, 2 * v);
        if (each) each(u, v);
        glVertex3f(2 * u - 1, 2 * v - 1, height);
      }
    }
    glEnd();
  }
}

void Waves() { WavesWith({}); }

// A band that turns over on itself, so that some of its triangles face away.
void Band() {
  glBegin(GL_QUAD_STRIP);
  for (int step = 0; step <= 16; ++step) {
    const float angle = 3.3f * step / 16;
    glColor3f(0.9f, 0.5f + step / 40.0f, 0.2f);
    glNormal3f(0, 0, 1);
    glVertex3f(1.6f * step / 16 - 0.8f, 0.5f * std::cos(angle), 0.5f * std::sin(angle));
    glVertex3f(1.6f * step / 16 - 0.8f, -0.5f * std::cos(angle), -0.5f * std::sin(angle));
  }
  glEnd();
}

void Fog() {
  const GLfloat haze[] = {0.7f, 0.7f, 0.75f, 1};
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 1.8f);
  glFogf(GL_FOG_END, 4.2f);
  glFogfv(GL_FOG_COLOR, haze);
  glEnable(GL_FOG);
}

void Camera(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.15f, 0.2f, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.6, 0.6, -0.45, 0.45, 1, 8);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -2.6f);
  glRotatef(-55, 1, 0, 0);
  glRotatef(20, 0, 0, 1);
}

// Diffuse light from a direction of the eye's space, with the texture's coordinates and the eye's distance handed on.
constexpr char kLitProgram[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM mv[4] = { state.matrix.modelview };
PARAM toLight = program.env[0];
PARAM ambient = program.local[0];
TEMP normal, facing, eye;
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
DP3 normal.x, mv[0], vertex.normal;
DP3 normal.y, mv[1], vertex.normal;
DP3 normal.z, mv[2], vertex.normal;
DP3 normal.w, normal, normal;
RSQ normal.w, normal.w;
MUL normal.xyz, normal, normal.w;
DP3 facing.x, normal, toLight;
MAX facing.x, facing.x, ambient.w;
MAD result.color.xyz, vertex.color, facing.x, ambient;
MOV result.color.w, vertex.color.w;
MOV result.texcoord[0], vertex.texcoord[0];
DP4 eye.z, mv[2], vertex.position;
ABS result.fogcoord.x, eye.z;
END
)";

// Front faces in the vertex's colour, back faces in its complement.
constexpr char kTwoSidedProgram[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM one = { 1, 1, 1, 1 };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.color.front.primary, vertex.color;
SUB result.color.back.primary.xyz, one, vertex.color;
MOV result.color.back.primary.w, one;
END
)";

// A board, and whether the driver's optimisers of vertex shaders and generated programs run.
struct Board {
  operator sim::Generation() const { return generation; }

  sim::Generation generation;
  bool optimised = true;
};

std::string BoardName(const Board& board) {
  return GenerationName(board.generation) + (board.optimised ? "" : "Unoptimised");
}

class VertexPrograms : public TwoRoads, public ::testing::WithParamInterface<Board> {
 protected:
  VertexPrograms() : TwoRoads(kPictureArea, GetParam()) {
    if (GetParam().optimised) return;
    for (const gl::Setting& pass :
         {gl::setting::kShaderFrontOptimize, gl::setting::kShaderPreOptimize, gl::setting::kShaderPostOptimize}) {
      Set(pass, 0);
    }
  }

  void LoadProgram(const std::string& text) {
    GLuint name = 0;
    ext.glGenProgramsARB(1, &name);
    ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
    ext.glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                           text.data());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << text;
    glEnable(GL_VERTEX_PROGRAM_ARB);
  }

  // What the card's draw engine counted while `draw` ran; each draw is shown `also` too, when given.
  void Counted(const std::function<void()>& draw, const std::function<void(const sim::Draw&)>& also = nullptr) {
    sim::DrawEngine& engine = machine().adapter().drawEngine();
    const sim::DrawEngine::Totals before = engine.GetTotals();
    shaded_ = 0;
    // On the third generation the engine's inputs are the vertices as given, which the scenes keep within 1 of
    // the origin, when the engine runs the program; the processor hands it window coordinates.
    farthestInput_ = 0;
    lines_ = points_ = 0;
    // Through the picture's watcher, which counts the program's draws on the card.
    WatchDraws([&](const sim::Draw& drawn) {
      if (also) also(drawn);
      shaded_ += !drawn.shaded.empty();
      lines_ += drawn.primitive == sim::Primitive::kLines || drawn.primitive == sim::Primitive::kLineStrip;
      points_ += drawn.primitive == sim::Primitive::kPoints;
      if (GetParam() == sim::Generation::kG4) return WatchTheFourthGeneration(drawn);
      if (drawn.primitive == sim::Primitive::kPoints) return;  // the layer's own clear points
      for (const auto& inputs : drawn.inputs) {
        farthestInput_ = std::max({farthestInput_, std::abs(inputs[0][0]), std::abs(inputs[0][1])});
      }
    });
    draw();
    glFinish();
    WatchDraws(nullptr);
    const sim::DrawEngine::Totals after = engine.GetTotals();
    counted_ = TotalsBetween(before, after);
    draws_ = counted_.draws;
  }

  // The pictures agree, and the card drew every primitive itself, knowing the state of each, from what its vertex
  // engine made of the vertices.
  void ExpectTheCardDrawsIt(const Program& program) {
    ExpectTheRoadsAgree(program);
    EXPECT_GT(draws_, 0u);
    ExpectKnownFields(counted_);
    if (GetParam() == sim::Generation::kG2) {
      EXPECT_GT(shaded_, 0u) << "the card's engine ran no program";
    } else if (GetParam() == sim::Generation::kG3) {
      EXPECT_LE(farthestInput_, 1.01f) << "the processor transformed";
    } else {
      // The fourth generation's card is given no vertices that the processor transformed: each of its draws ran a
      // vertex program on what the streams hold.
      EXPECT_GT(shaded_, 0u) << "the card's vertex programs made none of the program's primitives";
    }
  }

  // Where the fourth generation's card cannot run a program as GL defines it, the processor draws it, and draws it as
  // the software pipeline does; elsewhere the card draws it.
  void ExpectTheCardOrOnTheFourthGenerationTheProcessorDrawsIt(const Program& program) {
    if (GetParam() != sim::Generation::kG4) return ExpectTheCardDrawsIt(program);
    ExpectTheRoadsAgreeOnTheProcessor(program);
    EXPECT_EQ(shaded_, 0u) << "the card's vertex programs drew what they cannot run";
  }

  // Relative reads outside a program's array are left undefined by the extensions: the second generation's engine
  // reads zeros there, as the software pipeline does; the third's reads the constants that lie beside the array.
  bool OutsideArraysReadZero() const { return GetParam() == sim::Generation::kG2; }
  // The third generation's math unit gives the largest float for a reciprocal of 0 where the software pipeline
  // gives an infinity, and the two treat the not-a-number of a negative root or power apart.
  bool MathOfZeroAndNegativesAgrees() const { return GetParam() == sim::Generation::kG2; }

  // A vertex shader that colours each vertex by a part of one face's material, scaled by its normal's length
  // squared, and turns it on.
  void ShadeByMaterial(GLenum face, GLenum part) {
    ext.glBeginVertexShaderEXT();
    const GLuint position = ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
    const GLuint normal = ext.glBindParameterEXT(GL_CURRENT_NORMAL);
    const GLuint material = ext.glBindMaterialParameterEXT(face, part);
    const GLuint shade = ext.glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
    ext.glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, ext.glBindParameterEXT(GL_MVP_MATRIX_EXT),
                       position);
    ext.glShaderOp2EXT(GL_OP_DOT3_EXT, shade, normal, normal);
    ext.glShaderOp2EXT(GL_OP_MUL_EXT, GL_OUTPUT_COLOR0_EXT, material, shade);
    ext.glEndVertexShaderEXT();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glEnable(GL_VERTEX_SHADER_EXT);
  }

  // Two textures of different grain, filtered, on units 0 and 1.
  void TwoTextures() {
    const auto make = [&](GLenum unit, int size, uint32_t dark, uint32_t light) {
      std::vector<uint32_t> texels;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) texels.push_back((x / 2 + y / 2) % 2 ? light : dark);
      }
      ext.glActiveTextureARB(unit);
      glBindTexture(GL_TEXTURE_2D, unit - GL_TEXTURE0_ARB + 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glEnable(GL_TEXTURE_2D);
    };
    make(GL_TEXTURE0_ARB, 8, 0xFF3060C0u, 0xFFE0F0FFu);
    make(GL_TEXTURE1_ARB, 16, 0xFF80FF80u, 0xFFFFFFFFu);
    ext.glActiveTextureARB(GL_TEXTURE0_ARB);
  }

  // Coordinate generation and a texture matrix on unit 1, neither of which applies to a program's coordinates.
  void GenerateAndScaleUnit1() {
    ext.glActiveTextureARB(GL_TEXTURE1_ARB);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_TEXTURE);
    glScalef(3, 0.5f, 1);
    glMatrixMode(GL_MODELVIEW);
    ext.glActiveTextureARB(GL_TEXTURE0_ARB);
  }

  // The layer's clears and copies are fans of four corners or rectangles; anything else is the program's.
  void WatchTheFourthGeneration(const sim::Draw& drawn) {
    const bool corners = drawn.primitive == sim::Primitive::kRectangles ||
                         (drawn.primitive == sim::Primitive::kTriangleFan && drawn.vertices.size() == 4);
    if (!corners && !drawn.exported.empty()) ++shaded_;
  }

  sim::DrawEngine::Totals counted_;
  uint64_t draws_ = 0, shaded_ = 0, lines_ = 0, points_ = 0;
  float farthestInput_ = 0;
};

TEST_P(VertexPrograms, ALitFoggedProgram) {
  ExpectTheCardDrawsIt([&](int width, int height) {
    Camera(width, height);
    Fog();
    LoadProgram(kLitProgram);
    const float toLight = 1 / std::sqrt(3.0f);
    ext.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, toLight, toLight, toLight, 0);
    ext.glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.15f, 0.1f, 0.2f, 0);
    Counted(Waves);
  });
}

TEST_P(VertexPrograms, BackFacesTakeTheBackColourOnlyWhenTwoSided) {
  for (const bool twoSided : {false, true}) {
    SCOPED_TRACE(twoSided);
    // The fourth generation's card has no back colours: the processor draws a program's two sides.
    const auto expect = [&](const Program& program) {
      twoSided ? ExpectTheCardOrOnTheFourthGenerationTheProcessorDrawsIt(program) : ExpectTheCardDrawsIt(program);
    };
    expect([&](int width, int height) {
      Camera(width, height);
      glLoadIdentity();
      glTranslatef(0, 0, -2.2f);
      glRotatef(35, 0, 1, 0);
      LoadProgram(kTwoSidedProgram);
      if (twoSided) glEnable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
      Counted(Band);
    });
  }
}

// The fixed functions' own program fogged by the coordinate that each vertex gives, unlit and lit on one side or
// both: the card's input that carries the coordinate is the one the program reads it from. The other boards light and
// fog without a program of their own.
TEST_P(VertexPrograms, FixedFunctionsFoggedByEachVertexsCoordinate) {
  enum class Lit { kNo, kOneSide, kBothSides };
  for (const Lit lit : {Lit::kNo, Lit::kOneSide, Lit::kBothSides}) {
    SCOPED_TRACE(static_cast<int>(lit));
    // The fourth generation's layer leaves polygons lit on both sides to the processor.
    const auto expect = [&](const Program& program) {
      const sim::Generation generation = GetParam();
      if (generation == sim::Generation::kG3) return ExpectTheCardDrawsIt(program);
      if (generation == sim::Generation::kG4 && lit == Lit::kBothSides)
        return ExpectTheRoadsAgreeOnTheProcessor(program);
      ExpectTheRoadsAgree(program);
    };
    expect([&](int width, int height) {
      Camera(width, height);
      glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
      Fog();
      if (lit != Lit::kNo) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
      }
      glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, lit == Lit::kBothSides ? GL_TRUE : GL_FALSE);
      glMaterialfv(GL_BACK, GL_DIFFUSE, std::array{0.2f, 0.8f, 0.4f, 1.0f}.data());
      Counted([&] { WavesWith([&](float u, float v) { ext.glFogCoordfEXT(1.5f + 3 * u * v); }); });
    });
  }
}

// Patches gather each vertex's fog coordinate for their tessellation; once they end, the coordinates go to the card
// with the vertices again.
TEST_P(VertexPrograms, FogCoordinatesReachTheCardAgainOncePatchesEnd) {
  // The fourth generation's layer leaves polygons lit on both sides to the processor.
  const auto expect = [&](const Program& program) {
    switch (GetParam()) {
      case sim::Generation::kG3: return ExpectTheCardDrawsIt(program);
      case sim::Generation::kG4: return ExpectTheRoadsAgreeOnTheProcessor(program);
      default: return ExpectTheRoadsAgree(program);
    }
  };
  expect([&](int width, int height) {
    Camera(width, height);
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    Fog();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_PN_TRIANGLES_ZRV);
    ext.glPNTrianglesiZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 1);
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glVertex3f(-0.1f, -0.1f, 0);
    glVertex3f(0.1f, -0.1f, 0);
    glVertex3f(0, 0.1f, 0);
    glEnd();
    glDisable(GL_PN_TRIANGLES_ZRV);
    Counted([&] { WavesWith([&](float u, float v) { ext.glFogCoordfEXT(1.5f + 3 * u * v); }); });
  });
}

// Light from a vertex shader of the other kind, which also hands on coordinates and a fog coordinate.
TEST_P(VertexPrograms, ALitFoggedVertexShader) {
  ExpectTheCardDrawsIt([&](int width, int height) {
    Camera(width, height);
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    Fog();
    const auto symbol = [&](GLenum storage, GLenum type = GL_VECTOR_EXT) {
      return ext.glGenSymbolsEXT(type, storage, GL_FULL_RANGE_EXT, 1);
    };
    ext.glBeginVertexShaderEXT();
    const GLuint position = ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
    const GLuint normal = ext.glBindParameterEXT(GL_CURRENT_NORMAL);
    const GLuint colour = ext.glBindParameterEXT(GL_CURRENT_COLOR);
    const GLuint coordinates = ext.glBindTextureUnitParameterEXT(GL_TEXTURE0_ARB, GL_CURRENT_TEXTURE_COORDS);
    const GLuint mvp = ext.glBindParameterEXT(GL_MVP_MATRIX_EXT);
    const GLuint modelview = ext.glBindParameterEXT(GL_MODELVIEW_MATRIX);
    const GLuint toLight = symbol(GL_LOCAL_CONSTANT_EXT);
    const float direction[] = {0.6f, 0.0f, 0.8f, 0};
    ext.glSetLocalConstantEXT(toLight, GL_FLOAT, direction);
    const GLuint eyeNormal = symbol(GL_LOCAL_EXT), eyePosition = symbol(GL_LOCAL_EXT);
    const GLuint facing = symbol(GL_LOCAL_EXT), depth = symbol(GL_LOCAL_EXT, GL_SCALAR_EXT);
    ext.glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, mvp, position);
    ext.glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, eyeNormal, modelview, normal);
    ext.glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, eyePosition, modelview, position);
    ext.glShaderOp2EXT(GL_OP_DOT3_EXT, facing, eyeNormal, toLight);
    ext.glShaderOp2EXT(GL_OP_MUL_EXT, GL_OUTPUT_COLOR0_EXT, colour, facing);
    ext.glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_TEXTURE_COORD0_EXT, coordinates);
    ext.glExtractComponentEXT(depth, eyePosition, 2);
    ext.glShaderOp1EXT(GL_OP_NEGATE_EXT, GL_OUTPUT_FOG_EXT, depth);
    ext.glEndVertexShaderEXT();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glEnable(GL_VERTEX_SHADER_EXT);
    Counted(Waves);
  });
}

// Eight vector variants given before each vertex of long strips: more words between two vertices than the stream
// keeps free behind its limit, so the streams fill up between vertices of open primitives again and again.
TEST_P(VertexPrograms, VariantsGivenBetweenTheVerticesOfLongStrips) {
  constexpr int kRows = 40, kColumns = 60;
  size_t triangles = 0;  // Decoded on the road drawn last, the card's.
  ExpectTheCardDrawsIt([&](int width, int height) {
    Camera(width, height);
    constexpr GLuint kVariants = 8;
    const GLuint variants = ext.glGenSymbolsEXT(GL_VECTOR_EXT, GL_VARIANT_EXT, GL_FULL_RANGE_EXT, kVariants);
    ext.glBeginVertexShaderEXT();
    const GLuint eighth = ext.glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_CONSTANT_EXT, GL_FULL_RANGE_EXT, 1);
    const GLuint sum = ext.glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
    const float share[] = {0.125f, 0.125f, 0.125f, 0.125f};
    ext.glSetLocalConstantEXT(eighth, GL_FLOAT, share);
    ext.glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, ext.glBindParameterEXT(GL_MVP_MATRIX_EXT),
                       ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    ext.glShaderOp1EXT(GL_OP_MOV_EXT, sum, variants);
    for (GLuint i = 1; i < kVariants; ++i) ext.glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, variants + i);
    ext.glShaderOp2EXT(GL_OP_MUL_EXT, GL_OUTPUT_COLOR0_EXT, sum, eighth);
    ext.glEndVertexShaderEXT();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glEnable(GL_VERTEX_SHADER_EXT);
    triangles = 0;
    // The second generation's clears are strips too, which its engine does not shade.
    const bool clearsAreStrips = GetParam() == sim::Generation::kG2;
    const auto count = [&](const sim::Draw& drawn) {
      if (drawn.primitive != sim::Primitive::kTriangleStrip || (clearsAreStrips && drawn.shaded.empty())) return;
      triangles += drawn.Primitives().size();
    };
    Counted(
        [&] {
          for (int row = 0; row < kRows; ++row) {
            glBegin(GL_TRIANGLE_STRIP);
            for (int column = 0; column <= kColumns; ++column) {
              for (int r : {row, row + 1}) {
                const float u = static_cast<float>(column) / kColumns, v = static_cast<float>(r) / kRows;
                for (GLuint i = 0; i < kVariants; ++i) {
                  // Each variant adds its own share; together they make a colour that changes across the sheet.
                  const float k = static_cast<float>(i) / kVariants;
                  const float value[] = {u * (1 + k) * 0.6f, v * (1.5f - k), 0.5f * (u + v) * k + 0.2f, 1};
                  ext.glVariantfvEXT(variants + i, value);
                }
                glVertex3f(2 * u - 1, 2 * v - 1, 0.1f * std::sin(6 * u + 5 * v));
              }
            }
            glEnd();
          }
        },
        count);
    glDisable(GL_VERTEX_SHADER_EXT);
  });
  // Each row's strip is decoded once, whole, however the streams were cut.
  EXPECT_EQ(triangles, size_t{2 * kRows * kColumns});
}

// The waves as client arrays: positions, normals, colours and coordinates of each row's strip, one element a vertex.
struct WaveArrays {
  static constexpr int kSteps = 12;
  static constexpr int kRowVertices = 2 * (kSteps + 1);

  WaveArrays() {
    for (int row = 0; row < kSteps; ++row) {
      for (int column = 0; column <= kSteps; ++column) {
        for (int r : {row, row + 1}) {
          const float u = static_cast<float>(column) / kSteps, v = static_cast<float>(r) / kSteps;
          const float height = 0.15f * std::sin(9 * u) * std::cos(7 * v);
          const float dx = -1.35f * std::cos(9 * u) * std::cos(7 * v), dy = 1.05f * std::sin(9 * u) * std::sin(7 * v);
          positions.insert(positions.end(), {2 * u - 1, 2 * v - 1, height});
          normals.insert(normals.end(), {-dx, -dy, 1});
          colours.insert(colours.end(), {0.3f + 0.6f * u, 0.8f - 0.5f * v, 0.4f + 0.3f * u * v, 1});
          coordinates.insert(coordinates.end(), {2 * u, 2 * v});
        }
      }
    }
  }

  // Which arrays the draw takes; the others are disabled and their current values hold.
  void Point(bool normal, bool colour, bool texture) const {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    const auto take = [](bool on, GLenum array) { on ? glEnableClientState(array) : glDisableClientState(array); };
    take(normal, GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals.data());
    take(colour, GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, colours.data());
    take(texture, GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
  }

  // Half the rows by glDrawArrays, the rest by glDrawElements.
  void Draw() const {
    std::vector<GLushort> indices(kRowVertices);
    for (int row = 0; row < kSteps; ++row) {
      if (row % 2 == 0) {
        glDrawArrays(GL_TRIANGLE_STRIP, row * kRowVertices, kRowVertices);
        continue;
      }
      for (int i = 0; i < kRowVertices; ++i) indices[i] = static_cast<GLushort>(row * kRowVertices + i);
      glDrawElements(GL_TRIANGLE_STRIP, kRowVertices, GL_UNSIGNED_SHORT, indices.data());
    }
  }

  std::vector<float> positions, normals, colours, coordinates;
};

// Shading from arrays: every array the lit program reads; positions with normals, and positions alone with the
// current normal, which go to the card as runs of vertices; a program that reads no normal at all.
TEST_P(VertexPrograms, ArrayDrawsFeedTheProgramsInputs) {
  const WaveArrays waves;
  struct Case {
    const char* name;
    bool normal, colour, texture;
  };
  for (const Case& each : {Case{"every array", true, true, true}, Case{"normals", true, false, false},
                           Case{"positions", false, false, false}, Case{"colours", false, true, false}}) {
    SCOPED_TRACE(each.name);
    ExpectTheCardDrawsIt([&](int width, int height) {
      Camera(width, height);
      Fog();
      LoadProgram(kLitProgram);
      const float toLight = 1 / std::sqrt(3.0f);
      ext.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, toLight, toLight, toLight, 0);
      ext.glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.15f, 0.1f, 0.2f, 0);
      glColor4f(0.7f, 0.4f, 0.9f, 1);
      glNormal3f(0.2f, 0.3f, 0.9f);
      waves.Point(each.normal, each.colour, each.texture);
      Counted([&] { waves.Draw(); });
    });
  }
}

// The fourth generation's card fogs by the fog coordinate that a program writes: under GL's fog the processor draws a
// program that writes none.
TEST_P(VertexPrograms, AnArrayDrawOfAProgramWithoutFogOutput) {
  const WaveArrays waves;
  ExpectTheCardOrOnTheFourthGenerationTheProcessorDrawsIt([&](int width, int height) {
    Camera(width, height);
    Fog();
    LoadProgram(kTwoSidedProgram);
    waves.Point(false, true, false);
    Counted([&] { waves.Draw(); });
  });
}

// A program that computes what the fixed functions would of a lit, fogged tube, part of which the near plane cuts
// away: drawn by glBegin, from interleaved arrays and from a display list.
constexpr char kMimicProgram[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM normalMatrix[] = { state.matrix.modelview.invtrans.row[0..2] };
TEMP normal, terms, color;
MVMULT result.position, mvp, vertex.position;
DP4 result.fogcoord.x, -state.matrix.modelview.row[2], vertex.position;
DP3 normal.x, normalMatrix[0], vertex.normal;
DP3 normal.y, normalMatrix[1], vertex.normal;
DP3 normal.z, normalMatrix[2], vertex.normal;
DP3 terms.x, normal, state.light[0].position;
DP3 terms.y, normal, state.light[0].half;
MOV terms.w, state.material.shininess.x;
LIT terms, terms;
MAD color, terms.y, state.lightprod[0].diffuse, state.lightmodel.scenecolor;
MAD result.color.xyz, terms.z, state.lightprod[0].specular, color;
MOV result.color.w, state.material.diffuse;
END
)";

TEST_P(VertexPrograms, AProgramMimickingTheFixedFunctionsThroughEveryDrawPath) {
  std::vector<float> tube;  // s, t, normal, position
  for (int step = 0; step <= 48; ++step) {
    const float x = std::sin(step * 0.13f), z = std::cos(step * 0.13f);
    for (float y : {1.0f, -1.0f}) tube.insert(tube.end(), {step / 8.0f, y, x, 0, z, x, y, z});
  }
  const GLsizei vertices = static_cast<GLsizei>(tube.size() / 8);
  const auto immediate = [&] {
    glBegin(GL_TRIANGLE_STRIP);
    for (size_t i = 0; i < tube.size(); i += 8) {
      glTexCoord2fv(&tube[i]);
      glNormal3fv(&tube[i + 2]);
      glVertex3fv(&tube[i + 5]);
    }
    glEnd();
  };
  const std::pair<const char*, std::function<void()>> paths[] = {
      {"immediate", immediate},
      {"arrays",
       [&] {
         glInterleavedArrays(GL_T2F_N3F_V3F, 0, tube.data());
         glDrawArrays(GL_TRIANGLE_STRIP, 0, vertices);
       }},
      {"list",
       [&] {
         glNewList(1, GL_COMPILE);
         immediate();
         glEndList();
         glCallList(1);
       }},
  };
  for (const auto& [name, draw] : paths) {
    SCOPED_TRACE(name);
    ExpectTheCardDrawsIt([&](int width, int height) {
      glViewport(0, 0, width, height);
      glClearColor(0.1f, 0.15f, 0.2f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glMatrixMode(GL_PROJECTION);
      glFrustum(-1, 1, -0.75, 0.75, 2, 10);
      glMatrixMode(GL_MODELVIEW);
      glLightfv(GL_LIGHT0, GL_POSITION, std::array{0.6f, 0.0f, 0.8f, 0.0f}.data());
      glMaterialfv(GL_FRONT, GL_DIFFUSE, std::array{0.7f, 0.4f, 0.2f, 1.0f}.data());
      glMaterialfv(GL_FRONT, GL_SPECULAR, std::array{0.2f, 0.3f, 0.6f, 1.0f}.data());
      glMaterialf(GL_FRONT, GL_SHININESS, 4);
      glTranslatef(0, 0, -3.2f);
      glRotatef(35, 1, 0, 0.3f);
      glFogi(GL_FOG_MODE, GL_LINEAR);
      glFogf(GL_FOG_END, 8);
      glFogfv(GL_FOG_COLOR, std::array{0.0f, 0.5f, 0.5f, 1.0f}.data());
      for (GLenum capability : {GL_LIGHT0, GL_FOG, GL_DEPTH_TEST}) glEnable(capability);
      LoadProgram(kMimicProgram);
      Counted(draw);
    });
  }
}

// Relative addressing by a value that varies over the surface, in and out of the array where outside reads zeros. The
// fourth generation's programs read no register by an index: there the processor runs it.
TEST_P(VertexPrograms, RelativeAddressingByEachVertexsOwnValue) {
  // From -2 to 4, or from -1 to 2 where only the array's own elements may be read. The third generation's
  // compile does not keep the environment parameter beside the literal elements, so a relative read does not reach it.
  const std::string offset = OutsideArraysReadZero() ? "MAD offset, vertex.texcoord[0], 3, -1.5;\n"
                                                     : "MAD offset, vertex.texcoord[0], 1.99, -1;\n";
  ExpectTheCardOrOnTheFourthGenerationTheProcessorDrawsIt([&](int width, int height) {
    Camera(width, height);
    LoadProgram(R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM c[] = { {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, program.env[3] };
ADDRESS a;
TEMP offset;
)" + offset + R"(ARL a.x, offset.x;
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
ADD result.color, c[a.x + 1], vertex.color;
END
)");
    ext.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 3, 0.5f, 0, 0.5f, 1);
    Counted(Waves);
  });
}

// A shader that moves components in place, indexes an array of constants by a scalar that each vertex gives from a
// variant array (in and, where that reads zeros, out of the array), and adds a variant array of per-vertex colours.
TEST_P(VertexPrograms, ComponentsIndicesAndVariantArraysOfAVertexShader) {
  // The fourth generation's card reads no register by an index: there the shader does without.
  const bool indexed = GetParam() != sim::Generation::kG4;
  const WaveArrays waves;
  ExpectTheCardDrawsIt([&](int width, int height) {
    Camera(width, height);
    const auto symbol = [&](GLenum storage, GLenum type = GL_VECTOR_EXT, GLuint count = 1) {
      return ext.glGenSymbolsEXT(type, storage, GL_FULL_RANGE_EXT, count);
    };
    const auto constant = [&](std::array<float, 4> value, GLenum type = GL_VECTOR_EXT) {
      const GLuint id = symbol(GL_LOCAL_CONSTANT_EXT, type);
      ext.glSetLocalConstantEXT(id, GL_FLOAT, value.data());
      return id;
    };
    const GLuint index = symbol(GL_VARIANT_EXT, GL_SCALAR_EXT);
    const GLuint tint = symbol(GL_VARIANT_EXT);
    ext.glBeginVertexShaderEXT();
    const GLuint elements = symbol(GL_LOCAL_CONSTANT_EXT, GL_VECTOR_EXT, 3);
    for (GLuint i = 0; i < 3; ++i) {
      const std::array<float, 4> element = {0.3f * i, 0.2f, 0.5f - 0.2f * i, 1};
      ext.glSetLocalConstantEXT(elements + i, GL_FLOAT, element.data());
    }
    const GLuint position = ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
    const GLuint colour = ext.glBindParameterEXT(GL_CURRENT_COLOR);
    ext.glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, ext.glBindParameterEXT(GL_MVP_MATRIX_EXT),
                       position);
    const GLuint v = symbol(GL_LOCAL_EXT), s = symbol(GL_LOCAL_EXT, GL_SCALAR_EXT), picked = symbol(GL_LOCAL_EXT);
    ext.glSwizzleEXT(v, colour, GL_Z_EXT, GL_NEGATIVE_X_EXT, GL_ONE_EXT, GL_Y_EXT);
    ext.glExtractComponentEXT(s, v, 3);
    ext.glInsertComponentEXT(v, s, 1);
    ext.glWriteMaskEXT(v, constant({0, 0.5f, 0, 0}), GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (indexed) {
      ext.glShaderOp2EXT(GL_OP_INDEX_EXT, picked, index, elements);
      ext.glShaderOp2EXT(GL_OP_ADD_EXT, v, v, picked);
    }
    ext.glShaderOp3EXT(GL_OP_MADD_EXT, GL_OUTPUT_COLOR0_EXT, v, constant({0.5f, 0.5f, 0.5f, 0.5f}), tint);
    ext.glEndVertexShaderEXT();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glEnable(GL_VERTEX_SHADER_EXT);
    std::vector<float> indices, tints;
    for (size_t i = 0; i < waves.colours.size() / 4; ++i) {
      // -1 and 3 are outside.
      indices.push_back(OutsideArraysReadZero() ? static_cast<float>(i % 5) - 1.0f : static_cast<float>(i % 3));
      tints.insert(tints.end(), {waves.colours[4 * i + 2], 0.1f, waves.colours[4 * i], 0});
    }
    ext.glVariantPointerEXT(index, GL_FLOAT, 0, indices.data());
    ext.glEnableVariantClientStateEXT(index);
    ext.glVariantPointerEXT(tint, GL_FLOAT, 0, tints.data());
    ext.glEnableVariantClientStateEXT(tint);
    waves.Point(false, true, false);
    Counted([&] { waves.Draw(); });
  });
}

// A shader that reads the front emission, which comes in where the colour does, under a scene that gives a colour
// at every vertex: the colours must not take the emission's place.
TEST_P(VertexPrograms, AShaderOfTheFrontEmissionIgnoresTheColours) {
  ExpectTheCardDrawsIt([&](int width, int height) {
    Camera(width, height);
    glMaterialfv(GL_FRONT, GL_EMISSION, std::array{0.2f, 0.6f, 0.3f, 1.0f}.data());
    ShadeByMaterial(GL_FRONT, GL_EMISSION);
    Counted(Waves);
  });
}

// The back specular colour is the last colour-class input, which a register vertex hands in beside the fog
// coordinate's: the shader reads the material, not the fog coordinate.
TEST_P(VertexPrograms, AShaderOfTheBackSpecularColourReadsTheMaterial) {
  ExpectTheCardDrawsIt([&](int width, int height) {
    Camera(width, height);
    glMaterialfv(GL_BACK, GL_SPECULAR, std::array{0.7f, 0.2f, 0.5f, 1.0f}.data());
    ShadeByMaterial(GL_BACK, GL_SPECULAR);
    Counted([&] { WavesWith([&](float u, float v) { ext.glFogCoordfEXT(0.25f + u * v); }); });
  });
}

// The cells of a grid, each drawn by its own program: the waves by glBegin in even cells and from arrays in odd ones.
void DrawCells(int width, int height, size_t count, const std::function<void(size_t)>& load) {
  const WaveArrays waves;
  constexpr int kColumns = 6;
  const int rows = static_cast<int>((count + kColumns - 1) / kColumns);
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.15f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(0.9f, 0.9f, 1);
  for (size_t cell = 0; cell < count; ++cell) {
    const int column = static_cast<int>(cell) % kColumns, row = static_cast<int>(cell) / kColumns;
    glViewport(column * width / kColumns, row * height / rows, width / kColumns, height / rows);
    load(cell);
    if (cell % 2 == 0) {
      Waves();
    } else {
      waves.Point(true, true, true);
      waves.Draw();
      glDisableClientState(GL_VERTEX_ARRAY);
    }
  }
}

// The instructions of the programs that the shading tests compute, each on inputs that vary over its cell: a from
// the colour, b from the coordinates; what they give is seen as the colour.
TEST_P(VertexPrograms, EveryInstructionOnTheCard) {
  static constexpr std::array<const char*, 30> kStatements = {"MOV out, -a.wzyx;",
                                                              "LIT out, a;",
                                                              "LIT out, {0.5, 2, 0, 3};",
                                                              "RCP out, a.x;",
                                                              "RSQ out, b.y;",
                                                              "EX2 out, a.z;",
                                                              "EXP out, a.x;",
                                                              "LG2 out, b.x;",
                                                              "LOG out, b.y;",
                                                              "FRC out, a;",
                                                              "FLR out, b;",
                                                              "ABS out, a;",
                                                              "MUL out, a, b;",
                                                              "ADD out, a, b.x;",
                                                              "SUB out, a.x, b.y;",
                                                              "DP3 out, a, b;",
                                                              "DP4 out, a, b;",
                                                              "DPH out, a, b;",
                                                              "DST out, a, b;",
                                                              "MIN out, a, b;",
                                                              "MAX out, a, b;",
                                                              "SLT out, a, b;",
                                                              "SGE out, a, b;",
                                                              "MOV t, a; XPD t.xyz, t, b; MOV out, t;",
                                                              "POW out, b.x, a.y;",
                                                              "MAD out, -a, b.x, a.wzyx;",
                                                              "SWZ out, a.yxzw, -x, 0, +1, -1;",
                                                              "MOV out, a; MOV out.wx, b;",
                                                              "MOV t, a; MOV t, t.yzwx; ADD t.y, t.x, t.z; MOV out, t;",
                                                              "MVMULT out, m, a;"};
  // Each statement between the same opening and close.
  static constexpr std::string_view kHead =
      "!!ARBvp1.0\n"
      "PARAM mvp[4] = { state.matrix.mvp };\n"
      "PARAM m[] = { {1, 0.5, 0, 0}, {0, 1, -0.5, 0}, {0.25, 0, 1, 0}, {0, 0, 0, 1} };\n"
      "TEMP a, b, t, out;\n"
      "MAD a, vertex.color, 4, -2;\n"
      "MAD b, vertex.texcoord[0], {1.5, 1.5, 1, 1}, {0.1, -1.2, 0.5, 2};\n"
      "MOV out, 0;\n";
  static constexpr std::string_view kTail =
      "\nDP4 result.position.x, mvp[0], vertex.position;\n"
      "DP4 result.position.y, mvp[1], vertex.position;\n"
      "DP4 result.position.z, mvp[2], vertex.position;\n"
      "DP4 result.position.w, mvp[3], vertex.position;\n"
      "MAD result.color, out, 0.25, 0.5;\nEND\n";
  std::array<GLuint, kStatements.size()> names{};
  ExpectTheCardDrawsIt([&](int width, int height) {
    ext.glGenProgramsARB(static_cast<GLsizei>(names.size()), names.data());
    for (size_t i = 0; i < kStatements.size(); ++i) {
      std::string text(kHead);
      text += kStatements[i];
      text += kTail;
      ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, names[i]);
      ext.glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                             text.data());
      EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << kStatements[i];
    }
    glEnable(GL_VERTEX_PROGRAM_ARB);
    Counted([&] {
      DrawCells(width, height, kStatements.size(),
                [&](size_t cell) { ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, names[cell]); });
    });
  });
}

// The operations of the other kind of vertex shader, on a from the colour and b from the coordinates, likewise.
TEST_P(VertexPrograms, EveryShaderOperationOnTheCard) {
  // The last two take scalars: a's x, and b's y.
  enum Operands { kA, kAB, kABA, kScalarA, kScalarAB };
  struct Operation {
    GLenum op;
    Operands operands;
  };
  static constexpr std::array<Operation, 21> kOperations = {{
      {GL_OP_NEGATE_EXT, kA},
      {GL_OP_FRAC_EXT, kA},
      {GL_OP_FLOOR_EXT, kA},
      {GL_OP_ROUND_EXT, kA},
      {GL_OP_MUL_EXT, kAB},
      {GL_OP_ADD_EXT, kAB},
      {GL_OP_SUB_EXT, kAB},
      {GL_OP_MAX_EXT, kAB},
      {GL_OP_MIN_EXT, kAB},
      {GL_OP_SET_GE_EXT, kAB},
      {GL_OP_SET_LT_EXT, kAB},
      {GL_OP_MADD_EXT, kABA},
      {GL_OP_CLAMP_EXT, kABA},
      {GL_OP_DOT3_EXT, kAB},
      {GL_OP_DOT4_EXT, kAB},
      {GL_OP_CROSS_PRODUCT_EXT, kAB},
      {GL_OP_EXP_BASE_2_EXT, kScalarA},
      {GL_OP_LOG_BASE_2_EXT, kScalarA},
      {GL_OP_POWER_EXT, kScalarAB},
      {GL_OP_RECIP_EXT, kScalarA},
      {GL_OP_RECIP_SQRT_EXT, kScalarA},
  }};
  std::array<GLuint, kOperations.size()> shaders{};
  ExpectTheCardDrawsIt([&](int width, int height) {
    const auto symbol = [&](GLenum storage, GLenum type = GL_VECTOR_EXT) {
      return ext.glGenSymbolsEXT(type, storage, GL_FULL_RANGE_EXT, 1);
    };
    const auto constant = [&](std::array<float, 4> value, GLenum type = GL_VECTOR_EXT) {
      const GLuint id = symbol(GL_LOCAL_CONSTANT_EXT, type);
      ext.glSetLocalConstantEXT(id, GL_FLOAT, value.data());
      return id;
    };
    for (size_t i = 0; i < kOperations.size(); ++i) {
      shaders[i] = ext.glGenVertexShadersEXT(1);
      ext.glBindVertexShaderEXT(shaders[i]);
      ext.glBeginVertexShaderEXT();
      const GLuint position = ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
      const GLuint colour = ext.glBindParameterEXT(GL_CURRENT_COLOR);
      const GLuint coordinates = ext.glBindTextureUnitParameterEXT(GL_TEXTURE0_ARB, GL_CURRENT_TEXTURE_COORDS);
      const GLuint mvp = ext.glBindParameterEXT(GL_MVP_MATRIX_EXT);
      const GLuint a = symbol(GL_LOCAL_EXT), b = symbol(GL_LOCAL_EXT), out = symbol(GL_LOCAL_EXT);
      const GLuint four = constant({4, 4, 4, 4}), offset = constant({-2, -2, -2, -2});
      const GLuint scale = constant({1.5f, 1.5f, 1, 1}), shift = constant({0.1f, -1.2f, 0.5f, 2});
      const GLuint quarter = constant({0.25f, 0.25f, 0.25f, 0.25f}), half = constant({0.5f, 0.5f, 0.5f, 0.5f});
      ext.glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, mvp, position);
      ext.glShaderOp3EXT(GL_OP_MADD_EXT, a, colour, four, offset);
      ext.glShaderOp3EXT(GL_OP_MADD_EXT, b, coordinates, scale, shift);
      const Operation& operation = kOperations[i];
      switch (operation.operands) {
        case kA: ext.glShaderOp1EXT(operation.op, out, a); break;
        case kAB: ext.glShaderOp2EXT(operation.op, out, a, b); break;
        case kABA: ext.glShaderOp3EXT(operation.op, out, a, b, a); break;
        case kScalarA:
        case kScalarAB: {
          const GLuint x = symbol(GL_LOCAL_EXT, GL_SCALAR_EXT), y = symbol(GL_LOCAL_EXT, GL_SCALAR_EXT);
          const GLuint result = symbol(GL_LOCAL_EXT, GL_SCALAR_EXT);
          ext.glExtractComponentEXT(x, a, 0);
          ext.glExtractComponentEXT(y, b, 1);
          if (!MathOfZeroAndNegativesAgrees()) {
            // |x| + 0.25: the reciprocals, roots and powers of 0 and of negative values stay out of the cell.
            const GLuint negated = symbol(GL_LOCAL_EXT, GL_SCALAR_EXT);
            ext.glShaderOp1EXT(GL_OP_NEGATE_EXT, negated, x);
            ext.glShaderOp2EXT(GL_OP_MAX_EXT, x, x, negated);
            ext.glShaderOp2EXT(GL_OP_ADD_EXT, x, x, constant({0.25f, 0, 0, 0}, GL_SCALAR_EXT));
          }
          operation.operands == kScalarA ? ext.glShaderOp1EXT(operation.op, result, x)
                                         : ext.glShaderOp2EXT(operation.op, result, x, y);
          ext.glShaderOp1EXT(GL_OP_MOV_EXT, out, b);
          ext.glInsertComponentEXT(out, result, 0);
          ext.glInsertComponentEXT(out, result, 2);
          break;
        }
      }
      ext.glShaderOp3EXT(GL_OP_MADD_EXT, GL_OUTPUT_COLOR0_EXT, out, quarter, half);
      ext.glEndVertexShaderEXT();
      EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << i;
    }
    glEnable(GL_VERTEX_SHADER_EXT);
    Counted([&] {
      DrawCells(width, height, kOperations.size(), [&](size_t cell) { ext.glBindVertexShaderEXT(shaders[cell]); });
    });
  });
}

// Coordinates that a program makes, for two units, sampled by the card: the first unit's from the position, the
// second's from the given coordinates turned about, with generation and a texture matrix on that unit, which a
// program's coordinates do not go through.
constexpr char kTexturingProgram[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM grain = { 1.5, 2.5, 0, 1 };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.color, vertex.color;
MAD result.texcoord[0], vertex.position.xyzz, grain.xyzw, grain.zzzw;
MOV result.texcoord[1], vertex.texcoord[0].yxzw;
END
)";

TEST_P(VertexPrograms, AProgramsCoordinatesSampleBothUnits) {
  for (const bool generating : {false, true}) {
    SCOPED_TRACE(generating);
    ExpectTheCardDrawsIt([&](int width, int height) {
      Camera(width, height);
      TwoTextures();
      if (generating) GenerateAndScaleUnit1();
      LoadProgram(kTexturingProgram);
      Counted(Waves);
    });
  }
}

// A program that writes only s and t of unit 0's set: the set's r and q are 0 and 1, not what the next set brings,
// whose q of 2 would halve unit 0's coordinates.
TEST_P(VertexPrograms, AProgramsTwoComponentCoordinatesTakeZeroAndOneForRAndQ) {
  std::string program = kTexturingProgram;
  const auto replace = [&](const std::string& from, const std::string& to) {
    program.replace(program.find(from), from.size(), to);
  };
  replace("MAD result.texcoord[0], ", "MAD result.texcoord[0].xy, ");
  replace("MOV result.texcoord[1], vertex.texcoord[0].yxzw;",
          "MUL result.texcoord[1], vertex.texcoord[0].yxww, { 2, 2, 0.5, 2 };");
  ExpectTheCardDrawsIt([&](int width, int height) {
    Camera(width, height);
    TwoTextures();
    LoadProgram(program);
    Counted(Waves);
  });
}

// A program that shows each vertex's fog coordinate as its colour: as the attribute stands, (f, 0, 0, 1), and with
// its first component in all four; the coordinates given one by one and from an array.
TEST_P(VertexPrograms, AProgramShowsTheFogCoordinateAsAColour) {
  const auto fogOf = [](float u, float v) { return 0.1f + 0.8f * u * v; };
  const WaveArrays waves;
  std::vector<float> fogCoordinates;
  for (size_t i = 0; i < waves.positions.size(); i += 3) {
    fogCoordinates.push_back(fogOf((waves.positions[i] + 1) / 2, (waves.positions[i + 1] + 1) / 2));
  }
  for (const auto& [read, fromArrays] : {std::pair{"vertex.fogcoord", false}, std::pair{"vertex.fogcoord.x", false},
                                         std::pair{"vertex.fogcoord", true}, std::pair{"vertex.fogcoord.x", true}}) {
    SCOPED_TRACE(std::string(read) + (fromArrays ? " from arrays" : ""));
    const std::string program = std::string(R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.color, )") + read + ";\nEND\n";
    ExpectTheCardDrawsIt([&](int width, int height) {
      Camera(width, height);
      LoadProgram(program);
      if (!fromArrays) {
        Counted([&] { WavesWith([&](float u, float v) { ext.glFogCoordfEXT(fogOf(u, v)); }); });
        return;
      }
      waves.Point(false, false, false);
      glEnableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
      ext.glFogCoordPointerEXT(GL_FLOAT, 0, fogCoordinates.data());
      Counted([&] { waves.Draw(); });
      glDisableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
    });
  }
}

// The same from a vertex shader, whose coordinates for unit 0 are a product of the position and a matrix, and those
// for unit 1 the given ones scaled.
TEST_P(VertexPrograms, AVertexShadersCoordinatesSampleBothUnits) {
  ExpectTheCardDrawsIt([&](int width, int height) {
    Camera(width, height);
    TwoTextures();
    ext.glBeginVertexShaderEXT();
    const GLuint position = ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
    const GLuint colour = ext.glBindParameterEXT(GL_CURRENT_COLOR);
    const GLuint coordinates = ext.glBindTextureUnitParameterEXT(GL_TEXTURE0_ARB, GL_CURRENT_TEXTURE_COORDS);
    const GLuint mvp = ext.glBindParameterEXT(GL_MVP_MATRIX_EXT);
    const GLuint modelview = ext.glBindParameterEXT(GL_MODELVIEW_MATRIX);
    const GLuint scale = ext.glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_CONSTANT_EXT, GL_FULL_RANGE_EXT, 1);
    const float factors[] = {0.75f, 1.25f, 1, 1};
    ext.glSetLocalConstantEXT(scale, GL_FLOAT, factors);
    ext.glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, mvp, position);
    ext.glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_COLOR0_EXT, colour);
    ext.glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_TEXTURE_COORD0_EXT, modelview, position);
    ext.glShaderOp2EXT(GL_OP_MUL_EXT, GL_OUTPUT_TEXTURE_COORD1_EXT, coordinates, scale);
    ext.glEndVertexShaderEXT();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glEnable(GL_VERTEX_SHADER_EXT);
    Counted(Waves);
  });
}

// Points whose size the program gives, from each one's colour, once GL lets the program size them; before that they
// take the size of the state.
TEST_P(VertexPrograms, AProgramSizesEachPoint) {
  constexpr char kSizingProgram[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM sizes = { 2, 9, 0, 0 };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.color, vertex.color;
MAD result.pointsize.x, vertex.color.x, sizes.y, sizes.x;
END
)";
  for (const bool programSizes : {false, true}) {
    SCOPED_TRACE(programSizes);
    // The fourth generation's card takes no size from a program: the processor draws the points that one sizes.
    const auto expect = [&](const Program& program) {
      programSizes ? ExpectTheCardOrOnTheFourthGenerationTheProcessorDrawsIt(program) : ExpectTheCardDrawsIt(program);
    };
    expect([&](int width, int height) {
      Camera(width, height);
      glPointSize(5);
      LoadProgram(kSizingProgram);
      if (programSizes) glEnable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
      Counted([] {
        glBegin(GL_POINTS);
        for (int i = 0; i < 12; ++i) {
          for (int j = 0; j < 9; ++j) {
            glColor3f(i / 11.0f, 0.3f + j / 16.0f, 0.8f);
            glVertex3f(i / 6.0f - 0.9f, j / 4.5f - 0.9f, 0);
          }
        }
        glEnd();
      });
    });
  }
}

// Rings of many corners, as one polygon, a fan and triangles, some of whose edges are no boundaries. The colours
// change little from corner to corner: the card and the processor step a line's colour apart.
void Rings() {
  for (const GLenum mode : {GL_POLYGON, GL_TRIANGLE_FAN, GL_TRIANGLES}) {
    glBegin(mode);
    const int corners = mode == GL_TRIANGLES ? 30 : 40;
    const float radius = mode == GL_POLYGON ? 0.9f : mode == GL_TRIANGLE_FAN ? 0.6f : 0.3f;
    for (int i = 0; i < corners; ++i) {
      const float angle = 6.2831853f * (i + 0.3f) / corners;
      glEdgeFlag(i % 7 != 3);
      glColor3f(0.6f + 0.12f * std::cos(angle), 0.5f + 0.12f * std::sin(angle), radius);
      glNormal3f(0, 0, 1);
      glVertex3f(radius * std::cos(angle), radius * std::sin(angle), 0.1f);
    }
    glEnd();
  }
  glEdgeFlag(GL_TRUE);
}

// Unfilled polygons go to the card as lines or points, in batches that wrap many times: their edges and corners
// shaded by a program, fogged or not, and by the fixed functions.
TEST_P(VertexPrograms, UnfilledPolygonsAreDrawnByTheCardAsEdgesOrCorners) {
  struct Case {
    GLenum mode;
    bool fog, program;
  };
  for (const Case& c : {Case{GL_LINE, false, true}, Case{GL_LINE, true, true}, Case{GL_POINT, true, true},
                        Case{GL_LINE, true, false}, Case{GL_POINT, false, false}}) {
    SCOPED_TRACE(testing::Message() << (c.mode == GL_LINE ? "edges" : "corners") << " fog " << c.fog << " program "
                                    << c.program);
    const auto scene = [&](int width, int height) {
      Camera(width, height);
      if (c.fog) Fog();
      if (c.program) {
        LoadProgram(kLitProgram);
        const float toLight = 1 / std::sqrt(3.0f);
        ext.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, toLight, toLight, toLight, 0);
        ext.glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.15f, 0.1f, 0.2f, 0);
      }
      glPolygonMode(GL_FRONT_AND_BACK, c.mode);
      glPointSize(3);
      // The waves' many edges would be mostly the pixels where two rasterisers may round a line apart.
      // The band comes from a list, whose geometry the card could replay filled.
      const GLuint band = glGenLists(1);
      glNewList(band, GL_COMPILE);
      Band();
      glEndList();
      Counted([&] {
        if (c.mode == GL_POINT) Waves();
        Rings();
        glCallList(band);
      });
    };
    // The fourth generation's layer sends unfilled polygons given between glBegin and glEnd to the processor.
    if (GetParam() == sim::Generation::kG4) {
      ExpectTheRoadsAgreeOnTheProcessor(scene);
    } else if (c.program) {
      ExpectTheCardDrawsIt(scene);
    } else {
      ExpectTheRoadsAgree(scene);
    }
    // The third generation's engine draws unfilled polygons itself.
    if (GetParam() != sim::Generation::kG2) continue;
    EXPECT_GT(c.mode == GL_LINE ? lines_ : points_, 3u) << "the card drew no edges or corners of its own";
    ExpectKnownFields(counted_);
  }
}

// A program that colours each vertex by a generic attribute, and a grid whose every corner is given its own value of
// it inside glBegin/glEnd, and a colour that the program does not read.
constexpr char kGenericColourProgram[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
ATTRIB tint = vertex.attrib[6];
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.color, tint;
END
)";

void TintedGrid(const gl::DispatchTable& ext) {
  constexpr int kSteps = 7;
  for (int row = 0; row < kSteps; ++row) {
    glBegin(GL_QUAD_STRIP);
    for (int column = 0; column <= kSteps; ++column) {
      for (const int r : {row, row + 1}) {
        const float u = static_cast<float>(column) / kSteps, v = static_cast<float>(r) / kSteps;
        ext.glVertexAttrib4fARB(6, u, 1 - v, 0.5f + 0.5f * u * v, 1);
        // The program reads no colour, whose input may hold the attribute.
        glColor3f(1 - u, v, 0);
        glVertex3f(2 * u - 1, 2 * v - 1, 0.1f * std::sin(4 * u));
      }
    }
    glEnd();
  }
}

// Outlined and cornered polygons take the second generation's vertex buffer; each vertex keeps the attribute that
// was given before it, however many more are given before the batch goes to the card. On the third generation a
// program's attribute of its own travels with each vertex in the register that the compile placed it in, filled
// polygons' too.
TEST_P(VertexPrograms, EachOutlinedVertexTakesItsOwnGenericAttribute) {
  for (const GLenum mode : {GLenum{GL_FILL}, GLenum{GL_LINE}, GLenum{GL_POINT}}) {
    SCOPED_TRACE(mode == GL_LINE ? "edges" : mode == GL_FILL ? "filled" : "corners");
    const auto scene = [&](int width, int height) {
      Camera(width, height);
      LoadProgram(kGenericColourProgram);
      glPolygonMode(GL_FRONT_AND_BACK, mode);
      glPointSize(6);
      Counted([&] { TintedGrid(ext); });
    };
    // The fourth generation's layer sends unfilled polygons given between glBegin and glEnd to the processor.
    if (GetParam() != sim::Generation::kG4) {
      ExpectTheCardDrawsIt(scene);
    } else if (mode == GL_FILL) {
      ExpectTheRoadsAgree(scene);
    } else {
      ExpectTheRoadsAgreeOnTheProcessor(scene);
    }
  }
}

// A fan of a few large triangles that lean far back from the eye, whose every corner has a colour, a generic
// attribute and texture coordinates of its own, so that values taken across the window and values taken across the
// surface part widely.
// The fixed functions' colour changes from corner to corner only when `colourful`.
void LeaningFan(const gl::DispatchTable& ext, bool colourful) {
  constexpr int kCorners = 6;
  glBegin(GL_TRIANGLE_FAN);
  ext.glVertexAttrib4fARB(6, 1, 1, 1, 1);
  glColor3f(1, 1, 1);
  glTexCoord2f(0.5f, 0.5f);
  glVertex3f(0, 0, 0.4f);
  for (int i = 0; i <= kCorners; ++i) {
    const float angle = 6.2831853f * static_cast<float>(i % kCorners) / kCorners;
    const float red = i % 3 == 0, green = i % 3 == 1, blue = i % 3 == 2;
    ext.glVertexAttrib4fARB(6, red, green, blue, 1);
    if (colourful) glColor3f(red, green, blue);
    glTexCoord2f(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle));
    glVertex3f(std::cos(angle), std::sin(angle), 0);
  }
  glEnd();
}

// Seen through the camera, the fan's colour from a program's generic attribute, the fixed functions' colour and its
// texture coordinates are taken across it as the software rasteriser takes them: the colours as they are across the
// window, the coordinates corrected for perspective.
// The fourth generation's interpolators are not told which of them carry colours, so it corrects them all and its
// colours part from the software's under perspective; only its coordinates are compared.
TEST_P(VertexPrograms, ALeaningFanIsColouredAndTexturedAsTheSoftwareDrawsIt) {
  enum class Source { kGenericAttribute, kFixedColour, kTextureCoordinates };
  for (const Source source : {Source::kGenericAttribute, Source::kFixedColour, Source::kTextureCoordinates}) {
    SCOPED_TRACE(static_cast<int>(source));
    if (GetParam() == sim::Generation::kG4 && source != Source::kTextureCoordinates) continue;
    const auto scene = [&](int width, int height) {
      Camera(width, height);
      if (source == Source::kGenericAttribute) LoadProgram(kGenericColourProgram);
      if (source == Source::kTextureCoordinates) {
        TwoTextures();
        ext.glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        ext.glActiveTextureARB(GL_TEXTURE0_ARB);
      }
      Counted([&] { LeaningFan(ext, source == Source::kFixedColour); });
    };
    source == Source::kGenericAttribute ? ExpectTheCardDrawsIt(scene) : ExpectTheRoadsAgree(scene);
  }
}

// A generic attribute of one or two integers is widened as GL does: 0 for the missing y and z, and 1 for w. The
// program makes the attribute its colour, whose alpha the blend shows.
TEST_P(VertexPrograms, GenericArraysOfOneOrTwoIntegersTakeWOne) {
  static const float kPositions[] = {-0.8f, -0.7f, 0, 0.9f, -0.8f, 0, -0.9f, 0.6f, 0, 0.7f, 0.8f, 0};
  static const int8_t kBytes[] = {110, 20, 40, 100, 90, 60, 30, 120};
  static const uint8_t kUnsignedBytes[] = {230, 40, 80, 200, 180, 120, 60, 250};
  static const int16_t kShorts[] = {30000, 6000, 12000, 27000, 24000, 15000, 8000, 32000};
  static const uint16_t kUnsignedShorts[] = {60000, 12000, 24000, 54000, 48000, 30000, 16000, 64000};
  struct Case {
    const char* name;
    GLenum type;
    const void* values;
  };
  for (const Case& each :
       {Case{"bytes", GL_BYTE, kBytes}, Case{"unsigned bytes", GL_UNSIGNED_BYTE, kUnsignedBytes},
        Case{"shorts", GL_SHORT, kShorts}, Case{"unsigned shorts", GL_UNSIGNED_SHORT, kUnsignedShorts}}) {
    for (const GLint size : {1, 2}) {
      SCOPED_TRACE(std::string(each.name) + (size == 1 ? ", one" : ", two"));
      ExpectTheCardDrawsIt([&](int width, int height) {
        glViewport(0, 0, width, height);
        glClearColor(0.1f, 0.15f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        LoadProgram(kGenericColourProgram);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, kPositions);
        ext.glEnableVertexAttribArrayARB(6);
        ext.glVertexAttribPointerARB(6, size, each.type, GL_TRUE, 0, each.values);
        Counted([] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); });
        ext.glDisableVertexAttribArrayARB(6);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_BLEND);
      });
    }
  }
}

// What the card is sent of an outlined primitive of many vertices, across the batches that it takes: each edge of
// the primitive once, and none that is not one.
// Only the second generation draws outlines and projective corners from a vertex buffer of its own.
class VertexBufferPath : public VertexPrograms {};

TEST_P(VertexBufferPath, AnOutlinedPrimitiveReachesTheCardAsEachOfItsEdgesOnce) {
  using Edge = std::pair<std::pair<float, float>, std::pair<float, float>>;
  // The ends are copied before the pairs that std::minmax refers to are gone.
  const auto edge = [](float x0, float y0, float x1, float y1) -> Edge {
    return std::minmax(std::pair{x0, y0}, std::pair{x1, y1});
  };
  struct Case {
    GLenum mode;
    int vertices;
  };
  for (const Case& c : {Case{GL_POLYGON, 61}, Case{GL_TRIANGLE_STRIP, 50}, Case{GL_TRIANGLE_FAN, 45},
                        Case{GL_QUAD_STRIP, 52}, Case{GL_TRIANGLES, 60}, Case{GL_LINE_LOOP, 50}}) {
    SCOPED_TRACE(c.mode);
    Set(gl::setting::kForceSoftware, 0);
    Start(kPictureArea);
    const auto corner = [&](int i) {
      const float angle = 6.2831853f * i / c.vertices;
      const float radius = c.mode == GL_POLYGON || c.mode == GL_LINE_LOOP ? 0.8f : 0.3f + 0.5f * (i % 2);
      return std::pair{radius * std::cos(angle), radius * std::sin(angle)};
    };
    std::multiset<Edge> expected;
    const auto expect = [&](int a, int b) {
      expected.insert(edge(corner(a).first, corner(a).second, corner(b).first, corner(b).second));
    };
    const int n = c.vertices;
    switch (c.mode) {
      case GL_POLYGON:
      case GL_LINE_LOOP:
        for (int i = 0; i < n; ++i) {
          if (c.mode == GL_LINE_LOOP || i % 5 != 2) expect(i, (i + 1) % n);
        }
        break;
      case GL_TRIANGLE_STRIP:
        expect(0, 1);
        for (int i = 2; i < n; ++i) expect(i - 2, i), expect(i - 1, i);
        break;
      case GL_TRIANGLE_FAN:
        expect(0, 1);
        for (int i = 2; i < n; ++i) expect(i - 1, i), expect(0, i);
        break;
      case GL_QUAD_STRIP:
        expect(0, 1);
        for (int i = 2; i + 1 < n; i += 2) expect(i - 2, i), expect(i - 1, i + 1), expect(i, i + 1);
        break;
      default:
        for (int i = 0; i < n; i += 3) {
          for (int k = 0; k < 3; ++k) {
            if ((i + k) % 5 != 2) expect(i + k, i + (k + 1) % 3);
          }
        }
        break;
    }
    std::multiset<Edge> sent;
    machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
      if (draw.primitive != sim::Primitive::kLines && draw.primitive != sim::Primitive::kLineStrip) return;
      for (const auto& line : draw.Primitives()) {
        sent.insert(edge(line[0].position[0], line[0].position[1], line[1].position[0], line[1].position[1]));
      }
    });
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBegin(c.mode);
    for (int i = 0; i < n; ++i) {
      glEdgeFlag(i % 5 != 2);
      glVertex2f(corner(i).first, corner(i).second);
    }
    glEnd();
    glEdgeFlag(GL_TRUE);
    glFinish();
    machine().adapter().drawEngine().Watch(nullptr);
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    ShutDown();
  }
}

// Lists of a few triangles, which the card could run in place from their recordings: while polygons are outlined
// each goes through the vertex buffer as its edges, as the same triangles given directly do.
TEST_P(VertexBufferPath, ListsOfAFewTrianglesAreOutlinedToo) {
  constexpr GLuint kLists = 24;
  ExpectTheRoadsAgree([&](int width, int height) {
    Camera(width, height);
    const GLuint first = glGenLists(kLists);
    for (GLuint i = 0; i < kLists; ++i) {
      glNewList(first + i, GL_COMPILE);
      glBegin(GL_TRIANGLES);
      const float x = -1 + 0.33f * (i % 6), y = -1 + 0.5f * (i / 6);
      glColor3f(0.9f, 0.3f + 0.02f * i, 0.2f + 0.03f * (i % 6));
      glVertex3f(x, y, 0);
      glVertex3f(x + 0.3f, y + 0.05f, 0.1f);
      glVertex3f(x + 0.1f, y + 0.45f, 0.2f);
      glEnd();
      glEndList();
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    Counted([&] {
      for (GLuint i = 0; i < kLists; ++i) glCallList(first + i);
    });
  });
  EXPECT_GT(lines_, 0u) << "the card drew no edges";
}

// Corners of a grid drawn as wide points, each with what it was given of its own inside the primitive: coordinates
// whose q is other than 1, and a shininess that changes from corner to corner.
TEST_P(VertexPrograms, CornersKeepTheirOwnDivisorAndShininess) {
  enum class Given { kDivisor, kShininess };
  for (const Given given : {Given::kDivisor, Given::kShininess}) {
    SCOPED_TRACE(given == Given::kDivisor ? "divisor" : "shininess");
    // The fourth generation's layer sends unfilled polygons given between glBegin and glEnd to the processor.
    const auto expect = [&](const Program& program) {
      GetParam() == sim::Generation::kG4 ? ExpectTheRoadsAgreeOnTheProcessor(program) : ExpectTheRoadsAgree(program);
    };
    expect([&](int width, int height) {
      Camera(width, height);
      if (given == Given::kDivisor) {
        TwoTextures();
        ext.glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        ext.glActiveTextureARB(GL_TEXTURE0_ARB);
      } else {
        const GLfloat white[] = {1, 1, 1, 1}, dim[] = {0.2f, 0.2f, 0.2f, 1}, toLight[] = {0.3f, 0.4f, 1, 0};
        glLightfv(GL_LIGHT0, GL_SPECULAR, white);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, dim);
        glLightfv(GL_LIGHT0, GL_POSITION, toLight);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
      }
      glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
      glPointSize(6);
      Counted([&] {
        constexpr int kSteps = 14;
        glBegin(GL_QUADS);
        for (int row = 0; row < kSteps; ++row) {
          for (int column = 0; column < kSteps; ++column) {
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
              const float u = static_cast<float>(column + dx) / kSteps, v = static_cast<float>(row + dy) / kSteps;
              if (given == Given::kDivisor) {
                const float q = 0.4f + 2.2f * u * (1 - v);
                glTexCoord4f(3 * u * q, 3 * v * q, 0, q);
              } else {
                glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1 + 60 * u * v);
              }
              glNormal3f(0.4f * (u - 0.5f), 0.4f * (v - 0.5f), 1);
              glColor3f(0.5f, 0.4f + 0.3f * u, 0.6f);
              glVertex3f(2 * u - 1, 2 * v - 1, 0.1f * std::sin(5 * u));
            }
          }
        }
        glEnd();
      });
    });
    if (GetParam() != sim::Generation::kG2) continue;
    EXPECT_GT(points_, 3u) << "the card drew no corners of its own";
    ExpectKnownFields(counted_);
  }
}

// The card's first unit divides a staged corner's coordinates by their q only when its switch says so: the switch is
// set for a primitive whose q is other than 1, and cleared again for the next one that has none.
TEST_P(VertexBufferPath, AStagedPrimitiveSetsTheUnitsDivisionByQ) {
  constexpr uint32_t kFirstUnitSwitch = 0xB02, kDividesByQ = 0x30000;
  Set(gl::setting::kForceSoftware, 0);
  Start(kPictureArea);
  TwoTextures();
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  std::vector<bool> divides;
  const sim::Chip& chip = machine().adapter().chip();
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
    if (draw.primitive == sim::Primitive::kPoints)
      divides.push_back((chip.Stored(kFirstUnitSwitch) & kDividesByQ) == kDividesByQ);
  });
  for (const float q : {2.0f, 1.0f}) {
    glBegin(GL_TRIANGLES);
    for (const auto& [x, y] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}}) {
      glTexCoord4f(x * q, y * q, 0, q);
      glVertex2f(x, y);
    }
    glEnd();
  }
  glFinish();
  machine().adapter().drawEngine().Watch(nullptr);
  EXPECT_EQ(divides, (std::vector<bool>{true, false}));
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  ShutDown();
}

// Under a program the processor's pipeline draws patches as their plain triangles, which the card then draws too.
TEST_P(VertexPrograms, PatchesUnderAProgramAreItsPlainTriangles) {
  ExpectTheCardDrawsIt([&](int width, int height) {
    Camera(width, height);
    LoadProgram(kLitProgram);
    const float toLight = 1 / std::sqrt(3.0f);
    ext.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, toLight, toLight, toLight, 0);
    ext.glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 0.15f, 0.1f, 0.2f, 0);
    glEnable(GL_PN_TRIANGLES_ZRV);
    Counted(Waves);
  });
}

INSTANTIATE_TEST_SUITE_P(SecondGeneration, VertexBufferPath, ::testing::Values(Board{sim::Generation::kG2}),
                         [](const auto& info) { return BoardName(info.param); });
// The third generation also with the code as its compilers and the generator first write it.
INSTANTIATE_TEST_SUITE_P(Boards, VertexPrograms,
                         ::testing::Values(Board{sim::Generation::kG2}, Board{sim::Generation::kG3},
                                           Board{sim::Generation::kG3, false}, Board{sim::Generation::kG4}),
                         [](const auto& info) { return BoardName(info.param); });

}  // namespace
}  // namespace zrv::test
