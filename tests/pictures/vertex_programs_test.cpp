// Scenes whose vertices a vertex program or a vertex shader makes, lit, fogged and two-sided, drawn by the second
// generation's card and by the software rasteriser: the pictures must agree, and the card must have drawn them.
#include <GL/glext.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

// A surface of little waves in front of the eye, with normals, colours and coordinates at every vertex: its far end
// is farther off than the near one, so fog shows.
void Waves() {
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
        glVertex3f(2 * u - 1, 2 * v - 1, height);
      }
    }
    glEnd();
  }
}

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

class VertexPrograms : public TwoRoads {
 protected:
  VertexPrograms() : TwoRoads(kPictureArea, sim::Generation::kG2) {}

  void LoadProgram(const std::string& text) {
    GLuint name = 0;
    ext.glGenProgramsARB(1, &name);
    ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
    ext.glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                           text.data());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << text;
    glEnable(GL_VERTEX_PROGRAM_ARB);
  }

  // What the card's draw engine counted while `draw` ran.
  void Counted(const std::function<void()>& draw) {
    const sim::DrawEngine::Totals before = machine().adapter().drawEngine().GetTotals();
    draw();
    glFinish();
    const sim::DrawEngine::Totals after = machine().adapter().drawEngine().GetTotals();
    draws_ = after.draws - before.draws;
    unknown_ = after.unknownState - before.unknownState;
  }

  // The pictures agree, and the card drew every primitive itself, knowing the state of each.
  void ExpectTheCardDrawsIt(const Program& program) {
    ExpectTheRoadsAgree(program);
    EXPECT_GT(draws_, 0u);
    EXPECT_EQ(unknown_, 0u);
  }

  uint64_t draws_ = 0, unknown_ = 0;
};

TEST_F(VertexPrograms, ALitFoggedProgram) {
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

TEST_F(VertexPrograms, BackFacesTakeTheBackColourOnlyWhenTwoSided) {
  for (const bool twoSided : {false, true}) {
    SCOPED_TRACE(twoSided);
    ExpectTheCardDrawsIt([&](int width, int height) {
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

// Light from a vertex shader of the other kind, which also hands on coordinates and a fog coordinate.
TEST_F(VertexPrograms, ALitFoggedVertexShader) {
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

}  // namespace
}  // namespace zrv::test
