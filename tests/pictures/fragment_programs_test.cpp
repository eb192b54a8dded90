// Each kind of program that a third-generation board runs per fragment (ARB fragment programs, IL fragment shaders and
// fragment shaders), the fragment shaders of the second generation, and the ARB programs and fragment shaders that the
// fourth runs as pixel programs, in a grid of small cells, drawn by the card's pixel shaders, by the software pipeline,
// and by the software pipeline where the layer hands a draw to it; ARB programs also with the depths that they give.
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/pictures/il_tokens.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kCells = 6;  // Along each side.
constexpr WindowArea kGridArea = {40, 30, 180, 180};

using Cell = void (*)();

// The extension commands of the context that draws.
const gl::DispatchTable* ext = nullptr;

// Makes cell `i` of the grid the viewport and the scissor box, with the unit square mapped onto it.
void PlaceCell(int i, int size) {
  const int side = size / kCells;
  glViewport(i % kCells * side, i / kCells * side, side, side);
  glScissor(i % kCells * side, i / kCells * side, side, side);
  SpanTheViewport(1, 1);
}

// Whether the textures have a border, which no layer samples: each draw that reads them goes to the software pipeline.
// With repeated coordinates the border is never read, so the picture is the same.
bool bordered = false;

GLuint MakeTexture(GLuint name, int width, int height, bool linear, uint32_t (*texel)(int x, int y)) {
  const int border = bordered ? 1 : 0;
  std::vector<uint32_t> texels;
  for (int y = -border; y < height + border; ++y) {
    for (int x = -border; x < width + border; ++x) {
      const bool inside = x >= 0 && x < width && y >= 0 && y < height;
      texels.push_back(inside ? texel(x, y) : 0xFF00FFFFu);
    }
  }
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width + 2 * border, height + 2 * border, border, GL_RGBA, GL_UNSIGNED_BYTE,
               texels.data());
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return name;
}

// Unit 0 holds a checker of four colours, read texel by texel; unit 1 a smooth ramp, filtered. Both are enabled, so
// that a fragment shader samples them.
void BindTextures() {
  ext->glActiveTextureARB(GL_TEXTURE0_ARB);
  MakeTexture(1, 4, 4, false, [](int x, int y) {
    constexpr uint32_t kColours[] = {0xFF2040E0, 0xC0E0C020, 0x8030D090, 0xFFF0F0F0};
    return kColours[(x + 2 * y) % 4];
  });
  glEnable(GL_TEXTURE_2D);
  ext->glActiveTextureARB(GL_TEXTURE1_ARB);
  MakeTexture(2, 8, 8, true, [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(32 * x) | static_cast<uint32_t>(32 * y) << 8 | 0x80u << 16;
  });
  glEnable(GL_TEXTURE_2D);
  ext->glActiveTextureARB(GL_TEXTURE0_ARB);
}

// A square whose colours and coordinates change linearly across it, so that how it is split into triangles does not
// show: set 0 repeats the checker twice (its texel edges off the pixel centres), set 1 spans the ramp, with a q that is
// not 1 for the projected reads.
struct Corner {
  float x, y;
  float primary[4];
  float secondary[3];
};
constexpr Corner kCorners[] = {
    {0, 0, {0.8f, 0.2f, 0.1f, 0.9f}, {0.1f, 0.3f, 0.5f}},
    {1, 0, {0.2f, 0.7f, 0.2f, 0.5f}, {0.6f, 0.2f, 0.1f}},
    {1, 1, {0.1f, 0.9f, 0.9f, 0.4f}, {0.9f, 0.4f, 0.2f}},
    {0, 1, {0.7f, 0.4f, 0.8f, 0.8f}, {0.4f, 0.5f, 0.6f}},
};

// The square with its lower left corner at (x, y).
void SquareAt(float x, float y) {
  glBegin(GL_QUADS);
  for (const Corner& c : kCorners) {
    glColor4fv(c.primary);
    ext->glSecondaryColor3fvEXT(c.secondary);
    ext->glMultiTexCoord4fARB(GL_TEXTURE0_ARB, 2 * c.x + 0.01f, 2 * c.y + 0.01f, 0.5f, 1);
    ext->glMultiTexCoord4fARB(GL_TEXTURE1_ARB, c.x * 1.5f, c.y * 1.5f, 0.25f + 0.5f * c.x, 1.5f);
    ext->glMultiTexCoord4fARB(GL_TEXTURE2_ARB, c.x - 0.5f, 0.5f - c.y, 0.5f * (c.x + c.y), 1);
    glVertex2f(x + c.x, y + c.y);
  }
  glEnd();
}

void Square() { SquareAt(0, 0); }

// A board that does not offer fragment programs knows neither their target nor their capability.
bool OffersPrograms() {
  return std::string(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))).find("GL_ARB_fragment_program") !=
         std::string::npos;
}

// The fog that the fog option applies, and the parameters that the last program reads.
void SetFogAndParameters() {
  const float fog[] = {0.9f, 0.8f, 0.1f, 1.0f};
  glFogfv(GL_FOG_COLOR, fog);
  glFogf(GL_FOG_START, -0.5f);
  glFogf(GL_FOG_END, 1.0f);
  if (!OffersPrograms()) return;
  ext->glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, 0.5f, 1.0f, 0.25f, 1.0f);
  ext->glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 0.25f, 0.0f, 0.5f, 0.0f);
}

// Draws each cell's program over the square.
template <size_t kCount>
void DrawGrid(int size, const std::array<Cell, kCount>& cells) {
  static_assert(kCount <= kCells * kCells);
  glClearColor(0.2f, 0.25f, 0.3f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  BindTextures();
  SetFogAndParameters();
  for (size_t i = 0; i < cells.size(); ++i) {
    PlaceCell(static_cast<int>(i), size);
    cells[i]();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR})
        << "cell " << i << " was refused: " << reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    Square();
    if (OffersPrograms()) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_SHADER_ZRV);
    glDisable(GL_DEPTH_TEST);
  }
}

void LoadProgram(const std::string& text) {
  ext->glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                          text.data());
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

template <const char* kBody>
void Arb() {
  LoadProgram(std::string("!!ARBfp1.0\n") + kBody + "\nEND\n");
}

constexpr char kAbs[] = "ABS result.color, -fragment.color.primary.zyxw;";
constexpr char kAdd[] = "ADD result.color, fragment.color, {0.1, 0.2, 0.3, 0.1};";
constexpr char kCmp[] =
    "TEMP t; SUB t, fragment.texcoord[1], 0.6; CMP result.color, t, fragment.color, {0.8, 0.8, 0.8, 0.8};";
constexpr char kCos[] = "COS result.color, fragment.texcoord[0].x;";
constexpr char kDp3[] = "DP3 result.color, fragment.color, {1, 0.5, 0.25, 9};";
constexpr char kDp4[] = "DP4 result.color, {0.3, 0.2, 0.1, 0.2}, fragment.texcoord[1];";
constexpr char kDph[] = "DPH result.color, fragment.texcoord[2], {0.4, 0.3, 0.2, 0.5};";
constexpr char kDst[] = "DST result.color, {9, 0.5, 0.25, 9}, fragment.color;";
constexpr char kEx2[] = "EX2 result.color, -fragment.texcoord[0].x;";
constexpr char kFlr[] = "TEMP t; FLR t, fragment.texcoord[0]; MUL result.color, t, 0.5;";
constexpr char kFrc[] = "FRC result.color, fragment.texcoord[1];";
constexpr char kLg2[] = "TEMP t; ADD t, fragment.texcoord[0].x, 1; LG2 result.color, t.x;";
constexpr char kLit[] = "TEMP t; MOV t, fragment.color; MOV t.w, 4; LIT result.color, t;";
constexpr char kLrp[] = "LRP result.color, fragment.texcoord[1], fragment.color, fragment.color.secondary;";
constexpr char kMad[] = "MAD result.color, fragment.color, 0.5, fragment.texcoord[2];";
constexpr char kMax[] = "MAX result.color, fragment.color, fragment.texcoord[1].wzyx;";
constexpr char kMin[] = "MIN result.color, fragment.color, fragment.texcoord[1].wzyx;";
constexpr char kMul[] = "MUL result.color, fragment.color.primary.zyxw, {2, 1, 0.5, 1};";
constexpr char kPow[] = "POW result.color, fragment.color.primary.x, {0.5}.x;";
constexpr char kRcp[] = "TEMP t; ADD t, fragment.texcoord[0], 1; RCP result.color, t.x;";
constexpr char kRsq[] = "TEMP t; ADD t, fragment.texcoord[0], 1; RSQ result.color, t.y;";
constexpr char kScs[] = "TEMP t; SCS t.xy, fragment.texcoord[1].x; MOV result.color, t.xyxy;";
constexpr char kSge[] = "SGE result.color, fragment.color, 0.4;";
constexpr char kSin[] = "SIN result.color, fragment.texcoord[0].y;";
constexpr char kSlt[] = "SLT result.color, fragment.color, 0.4;";
constexpr char kSub[] = "SUB result.color, {1, 1, 1, 1}, fragment.color;";
constexpr char kSwz[] = "TEMP t; SWZ t, fragment.color, -x, w, 0, 1; ADD result.color, t, {1, 0, 0.25, 0};";
constexpr char kXpd[] =
    "TEMP t; XPD t, fragment.color, fragment.texcoord[2]; MAD result.color.xyz, t, 0.5, 0.5; MOV result.color.w, 1;";
constexpr char kSat[] = "TEMP t; ADD_SAT t, 0.5, fragment.color; MUL result.color, t, 0.5;";
constexpr char kTex[] = "TEX result.color, fragment.texcoord[0], texture[0], 2D;";
constexpr char kTxp[] = "TXP result.color, fragment.texcoord[1], texture[1], 2D;";
constexpr char kTxb[] = "TXB result.color, fragment.texcoord[1], texture[1], 2D;";
constexpr char kTexMix[] =
    "TEMP a, b; TEX a, fragment.texcoord[0], texture[0], 2D; TEX b, fragment.texcoord[1], texture[1], 2D; "
    "MAD result.color, a, b, fragment.color.secondary;";
constexpr char kKil[] =
    "TEMP t; SUB t, fragment.texcoord[1], 0.75; KIL t.xyxy; MOV result.color, fragment.color.secondary;";
constexpr char kFog[] = "OPTION ARB_fog_linear; MOV result.color, fragment.color;";
constexpr char kParameters[] =
    "PARAM c = program.local[2]; PARAM e = program.env[1]; MAD result.color, fragment.color, c, e;";

constexpr std::array<Cell, 36> kArbCells{
    Arb<kAbs>, Arb<kAdd>, Arb<kCmp>, Arb<kCos>, Arb<kDp3>, Arb<kDp4>, Arb<kDph>, Arb<kDst>,    Arb<kEx2>,
    Arb<kFlr>, Arb<kFrc>, Arb<kLg2>, Arb<kLit>, Arb<kLrp>, Arb<kMad>, Arb<kMax>, Arb<kMin>,    Arb<kMul>,
    Arb<kPow>, Arb<kRcp>, Arb<kRsq>, Arb<kScs>, Arb<kSge>, Arb<kSin>, Arb<kSlt>, Arb<kSub>,    Arb<kSwz>,
    Arb<kXpd>, Arb<kSat>, Arb<kTex>, Arb<kTxp>, Arb<kTxb>, Arb<kKil>, Arb<kFog>, Arb<kTexMix>, Arb<kParameters>,
};

// Programs under GL's fog, which they replace, and programs that read the fog coordinate, over a square turned away
// from the eye so that its distance changes across it; last a vertex program that hands on a distance of its own.
template <const char* kBody, bool kFogged>
void Tilted() {
  kFogged ? glEnable(GL_FOG) : glDisable(GL_FOG);
  glTranslatef(0.5f, 0, 0);
  glRotatef(50, 0, 1, 0);
  glTranslatef(-0.5f, 0, 0);
  Arb<kBody>();
}

constexpr char kReadFogCoord[] = "MAD result.color, fragment.fogcoord.x, {2.5, 1.5, 0.5, 0}, {0.05, 0.1, 0.2, 1};";
constexpr char kSampleAndReadFogCoord[] =
    "TEMP t; TEX t, fragment.texcoord[1], texture[1], 2D; MAD result.color, fragment.fogcoord.x, {2, 2, 2, 0}, t;";
// With the first set sampled, the distance travels in another set than the first.
constexpr char kSampleFirstAndReadFogCoord[] =
    "TEMP t; TEX t, fragment.texcoord[0], texture[0], 2D; MAD result.color, fragment.fogcoord.x, {2, 2, 2, 0}, t;";
constexpr char kSampleFirstUnderFog[] =
    "OPTION ARB_fog_linear; TEX result.color, fragment.texcoord[0], texture[0], 2D;";
constexpr char kPlain[] = "MOV result.color, fragment.color;";
constexpr char kDistanceProgram[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM mv[4] = { state.matrix.modelview };
TEMP eye;
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.color, vertex.color;
DP4 eye.z, mv[2], vertex.position;
MUL result.fogcoord.x, eye.z, -1.5;
END
)";

void WithADistanceProgram() {
  Tilted<kReadFogCoord, true>();
  GLuint name = 0;
  ext->glGenProgramsARB(1, &name);
  ext->glBindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
  ext->glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof kDistanceProgram - 1,
                          kDistanceProgram);
  glEnable(GL_VERTEX_PROGRAM_ARB);
}

constexpr std::array<Cell, 9> kFogCells{
    Tilted<kPlain, true>,
    Tilted<kReadFogCoord, false>,
    Tilted<kReadFogCoord, true>,
    Tilted<kFog, true>,
    Tilted<kFog, false>,
    Tilted<kSampleAndReadFogCoord, true>,
    Tilted<kSampleFirstAndReadFogCoord, true>,
    Tilted<kSampleFirstUnderFog, false>,
    WithADistanceProgram,
};

// Programs that give the depth or read the window position, over a grey square at depth one half that the depth
// test keeps where the program's depth is not nearer.
template <const char* kBody>
void OverDepth() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClear(GL_DEPTH_BUFFER_BIT);
  glColor3f(0.5f, 0.5f, 0.5f);
  glRectf(0, 0, 1, 1);
  Arb<kBody>();
}

constexpr char kDepthFromCoordinate[] = "MOV result.color, fragment.color; MOV result.depth.z, fragment.texcoord[2].z;";
constexpr char kComputedDepth[] =
    "TEMP t; DP3 t, fragment.texcoord[1], {0.3, 0.3, 0, 0}; MOV result.depth.z, t.x; "
    "MOV result.color, fragment.color.secondary;";
constexpr char kKilledDepth[] =
    "TEMP t; SUB t, fragment.texcoord[1], 0.5; KIL t; MOV result.depth.z, 0.25; MOV result.color, fragment.color;";
constexpr char kPosition[] = "MUL result.color, fragment.position, {0.005, 0.01, 1, 1};";
constexpr char kDepthAndSample[] =
    "TEMP a; TEX a, fragment.texcoord[0], texture[0], 2D; MOV result.color, a; MUL result.depth.z, a.y, 0.6;";

constexpr std::array<Cell, 5> kDepthCells{OverDepth<kDepthFromCoordinate>, OverDepth<kComputedDepth>,
                                          OverDepth<kKilledDepth>, OverDepth<kPosition>, OverDepth<kDepthAndSample>};

using Tokens = IlTokens;

constexpr std::array<Cell, 7> kIlCells{
    [] { LoadProgram(Tokens().Op(Tokens::kMov).Reg(Tokens::kColorOut).Reg(Tokens::kPrimary).Text()); },
    [] {
      LoadProgram(Tokens()
                      .Op(Tokens::kMul)
                      .Reg(Tokens::kColorOut)
                      .Reg(Tokens::kSecondary)
                      .Modified(Tokens::kTexCoord, 1, 0x0123)
                      .Text());
    },
    [] {
      LoadProgram(Tokens()
                      .Literal(3, 0.5f, 0.25f, 0.75f, 1.0f)
                      .Op(Tokens::kMad)
                      .Reg(Tokens::kColorOut)
                      .Reg(Tokens::kPrimary)
                      .Reg(Tokens::kConstant, 3)
                      .Reg(Tokens::kTexCoord, 2)
                      .Text());
    },
    [] {
      LoadProgram(Tokens()
                      .Op(Tokens::kTex)
                      .Reg(Tokens::kTemp, 0)
                      .Reg(Tokens::kTexCoord, 0)
                      .Op(Tokens::kTex, 1)
                      .Reg(Tokens::kTemp, 1)
                      .Reg(Tokens::kTexCoord, 1)
                      .Op(Tokens::kLrp)
                      .Reg(Tokens::kColorOut)
                      .Reg(Tokens::kPrimary)
                      .Reg(Tokens::kTemp, 0)
                      .Reg(Tokens::kTemp, 1)
                      .Text());
    },
    [] {
      LoadProgram(Tokens()
                      .Op(Tokens::kDp3)
                      .Reg(Tokens::kTemp, 2)
                      .Reg(Tokens::kPrimary)
                      .Reg(Tokens::kTexCoord, 1)
                      .Op(Tokens::kAdd)
                      .Modified(Tokens::kColorOut, 0, 0x55 | 1u << 8)
                      .Reg(Tokens::kTemp, 2)
                      .Modified(Tokens::kSecondary, 0, 0x3210 | 0xF0000)
                      .Text());
    },
    [] {
      LoadProgram(Tokens()
                      .Literal(0, 0.5f, 0.5f, 0.5f, 0.5f)
                      .Op(Tokens::kFlr)
                      .Reg(Tokens::kTemp, 0)
                      .Reg(Tokens::kTexCoord, 0)
                      .Op(Tokens::kMul)
                      .Reg(Tokens::kColorOut)
                      .Reg(Tokens::kTemp, 0)
                      .Reg(Tokens::kConstant, 0)
                      .Text());
    },
    // A constant without a literal value reads the program's local parameter of its number.
    [] {
      LoadProgram(
          Tokens().Op(Tokens::kMul).Reg(Tokens::kColorOut).Reg(Tokens::kPrimary).Reg(Tokens::kConstant, 2).Text());
    },
};

// Fragment shaders: a pass of sampling and arithmetic, and a second pass that reads the first's registers.
void Shader(void (*body)()) {
  ext->glBindFragmentShaderZRV(1);
  ext->glBeginFragmentShaderZRV();
  body();
  ext->glEndFragmentShaderZRV();
  glEnable(GL_FRAGMENT_SHADER_ZRV);
}

void Color3(GLenum op, GLenum dst, GLenum a, GLenum b = GL_NONE, GLenum c = GL_NONE, GLuint dstMod = GL_NONE) {
  ext->glColorFragmentOp3ZRV(op, dst, GL_NONE, dstMod, a, GL_NONE, GL_NONE, b, GL_NONE, GL_NONE, c, GL_NONE, GL_NONE);
}
void Alpha3(GLenum op, GLenum dst, GLenum a, GLenum b = GL_NONE, GLenum c = GL_NONE) {
  ext->glAlphaFragmentOp3ZRV(op, dst, GL_NONE, a, GL_NONE, GL_NONE, b, GL_NONE, GL_NONE, c, GL_NONE, GL_NONE);
}

constexpr std::array<Cell, 6> kShaderCells{
    [] {
      Shader([] {
        ext->glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
        Color3(GL_MUL_ZRV, GL_REG_0_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB);
        Alpha3(GL_MOV_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB);
      });
    },
    [] {
      Shader([] {
        ext->glSampleMapZRV(GL_REG_1_ZRV, GL_TEXTURE1_ARB, GL_SWIZZLE_STQ_DQ_ZRV);
        ext->glPassTexCoordZRV(GL_REG_2_ZRV, GL_TEXTURE2_ARB, GL_SWIZZLE_STR_ZRV);
        Color3(GL_LERP_ZRV, GL_REG_0_ZRV, GL_REG_1_ZRV, GL_PRIMARY_COLOR_ARB, GL_SECONDARY_INTERPOLATOR_ZRV);
        Alpha3(GL_ADD_ZRV, GL_REG_0_ZRV, GL_REG_2_ZRV, GL_PRIMARY_COLOR_ARB);
      });
    },
    [] {
      Shader([] {
        const float constant[] = {0.5f, 0.25f, 0.75f, 0.5f};
        ext->glSetFragmentShaderConstantZRV(GL_CON_1_ZRV, constant);
        Color3(GL_DOT3_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB, GL_CON_1_ZRV);
        Alpha3(GL_MAD_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB, GL_CON_1_ZRV, GL_PRIMARY_COLOR_ARB);
      });
    },
    [] {
      Shader([] {
        ext->glPassTexCoordZRV(GL_REG_0_ZRV, GL_TEXTURE2_ARB, GL_SWIZZLE_STR_ZRV);
        Color3(GL_CND0_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB, GL_SECONDARY_INTERPOLATOR_ZRV, GL_REG_0_ZRV);
        Alpha3(GL_CND_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB, GL_ONE, GL_ZERO);
      });
    },
    [] {
      Shader([] {
        ext->glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
        Color3(GL_SUB_ZRV, GL_REG_0_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_2X_BIT_ZRV);
        Alpha3(GL_MUL_ZRV, GL_REG_0_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB);
      });
    },
    [] {
      Shader([] {
        // The first pass leaves coordinates in register 1, which the second pass samples unit 0 at.
        const float scale[] = {0.5f, 1.5f, 1.0f, 1.0f};
        ext->glSetFragmentShaderConstantZRV(GL_CON_1_ZRV, scale);
        ext->glPassTexCoordZRV(GL_REG_1_ZRV, GL_TEXTURE1_ARB, GL_SWIZZLE_STQ_DQ_ZRV);
        Color3(GL_MUL_ZRV, GL_REG_1_ZRV, GL_REG_1_ZRV, GL_CON_1_ZRV);
        ext->glSampleMapZRV(GL_REG_0_ZRV, GL_REG_1_ZRV, GL_SWIZZLE_STR_ZRV);
        Color3(GL_ADD_ZRV, GL_REG_0_ZRV, GL_REG_0_ZRV, GL_SECONDARY_INTERPOLATOR_ZRV);
        Alpha3(GL_MOV_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB);
      });
    },
};

// The second generation's card divides a plain sample by q, which unit 1's coordinates here do not make 1: its grid
// takes the second of these cells only, and a dot product of unit 0's sample in place of the first.
constexpr std::array<Cell, 2> kMoreShaderCells{
    [] {
      Shader([] {
        // A dot product whose alpha goes to a register of its own, which the colour then reads.
        const float constant[] = {0.5f, 0.25f, 0.75f, 0.5f};
        ext->glSetFragmentShaderConstantZRV(GL_CON_2_ZRV, constant);
        ext->glSampleMapZRV(GL_REG_1_ZRV, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
        Color3(GL_DOT3_ZRV, GL_REG_2_ZRV, GL_REG_1_ZRV, GL_CON_2_ZRV);
        Alpha3(GL_DOT3_ZRV, GL_REG_3_ZRV, GL_REG_1_ZRV, GL_CON_2_ZRV);
        ext->glColorFragmentOp2ZRV(GL_MUL_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_REG_2_ZRV, GL_NONE, GL_NONE,
                                   GL_REG_3_ZRV, GL_ALPHA, GL_NONE);
        ext->glColorFragmentOp2ZRV(GL_MUL_ZRV, GL_REG_0_ZRV, GL_RED_BIT_ZRV, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE,
                                   GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
      });
    },
    [] {
      Shader([] {
        // The second pass moves register 3 as the first pass left it, though it samples into it, and divides
        // register 2 in place.
        const float scale[] = {0.75f, 1.25f, 1.0f, 1.0f};
        ext->glSetFragmentShaderConstantZRV(GL_CON_1_ZRV, scale);
        ext->glPassTexCoordZRV(GL_REG_3_ZRV, GL_TEXTURE2_ARB, GL_SWIZZLE_STR_ZRV);
        ext->glPassTexCoordZRV(GL_REG_2_ZRV, GL_TEXTURE1_ARB, GL_SWIZZLE_STQ_ZRV);
        Color3(GL_MUL_ZRV, GL_REG_3_ZRV, GL_REG_3_ZRV, GL_CON_1_ZRV);
        ext->glPassTexCoordZRV(GL_REG_1_ZRV, GL_REG_3_ZRV, GL_SWIZZLE_STR_ZRV);
        ext->glPassTexCoordZRV(GL_REG_2_ZRV, GL_REG_2_ZRV, GL_SWIZZLE_STR_DR_ZRV);
        ext->glSampleMapZRV(GL_REG_3_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
        Color3(GL_MAD_ZRV, GL_REG_0_ZRV, GL_REG_1_ZRV, GL_REG_3_ZRV, GL_REG_2_ZRV, GL_HALF_BIT_ZRV);
        Alpha3(GL_MOV_ZRV, GL_REG_0_ZRV, GL_PRIMARY_COLOR_ARB);
      });
    },
};

template <size_t kFirst, size_t kSecond>
constexpr std::array<Cell, kFirst + kSecond> Joined(const std::array<Cell, kFirst>& first,
                                                    const std::array<Cell, kSecond>& second) {
  std::array<Cell, kFirst + kSecond> joined{};
  std::copy(first.begin(), first.end(), joined.begin());
  std::copy(second.begin(), second.end(), joined.begin() + kFirst);
  return joined;
}
constexpr auto kAllShaderCells = Joined(kShaderCells, kMoreShaderCells);

// A dot product whose alpha goes to a register of its own and under its own scale, of unit 0's sample, whose q is 1.
constexpr std::array<Cell, 1> kPairedDotCells{
    [] {
      Shader([] {
        const float constant[] = {0.5f, 0.25f, 0.75f, 0.5f};
        ext->glSetFragmentShaderConstantZRV(GL_CON_2_ZRV, constant);
        ext->glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
        Color3(GL_DOT3_ZRV, GL_REG_2_ZRV, GL_REG_0_ZRV, GL_CON_2_ZRV);
        ext->glAlphaFragmentOp2ZRV(GL_DOT3_ZRV, GL_REG_3_ZRV, GL_HALF_BIT_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE,
                                   GL_CON_2_ZRV, GL_NONE, GL_NONE);
        ext->glColorFragmentOp2ZRV(GL_MUL_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_REG_2_ZRV, GL_NONE, GL_NONE,
                                   GL_REG_3_ZRV, GL_ALPHA, GL_NONE);
        ext->glColorFragmentOp2ZRV(GL_ADD_ZRV, GL_REG_0_ZRV, GL_RED_BIT_ZRV, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE,
                                   GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
      });
    },
};
constexpr auto kSecondGenerationShaderCells =
    Joined(Joined(kShaderCells, kPairedDotCells), std::array<Cell, 1>{kMoreShaderCells[1]});

struct Grid {
  const char* name;
  sim::Generation generation;
  Program program;
  size_t cells;           // That the card draws.
  int unchecked = -1;     // A cell that this board draws otherwise, if there is one.
  bool optimised = true;  // Whether the pixel-shader optimiser finishes what the compilers give.
};

const Grid kGrids[] = {
    {"ArbPrograms", sim::Generation::kG3, [](int, int size) { DrawGrid(size, kArbCells); }, kArbCells.size()},
    {"IlShaders", sim::Generation::kG3, [](int, int size) { DrawGrid(size, kIlCells); }, kIlCells.size()},
    {"FragmentShaders", sim::Generation::kG3, [](int, int size) { DrawGrid(size, kAllShaderCells); },
     kAllShaderCells.size()},
    {"ProgramDepths", sim::Generation::kG3, [](int, int size) { DrawGrid(size, kDepthCells); }, kDepthCells.size()},
    {"UnoptimisedArbPrograms", sim::Generation::kG3, [](int, int size) { DrawGrid(size, kArbCells); }, kArbCells.size(),
     -1, false},
    {"UnoptimisedIlShaders", sim::Generation::kG3, [](int, int size) { DrawGrid(size, kIlCells); }, kIlCells.size(), -1,
     false},
    {"UnoptimisedProgramDepths", sim::Generation::kG3, [](int, int size) { DrawGrid(size, kDepthCells); },
     kDepthCells.size(), -1, false},
    {"FourthGenerationArbPrograms", sim::Generation::kG4, [](int, int size) { DrawGrid(size, kArbCells); },
     kArbCells.size()},
    {"FourthGenerationIlShaders", sim::Generation::kG4, [](int, int size) { DrawGrid(size, kIlCells); },
     kIlCells.size()},
    {"FourthGenerationProgramDepths", sim::Generation::kG4, [](int, int size) { DrawGrid(size, kDepthCells); },
     kDepthCells.size()},
    {"FourthGenerationFragmentShaders", sim::Generation::kG4, [](int, int size) { DrawGrid(size, kAllShaderCells); },
     kAllShaderCells.size()},
    // The card's vertex programs write no fog distance for a fragment program: the processor draws the last cell.
    {"FourthGenerationFoggedPrograms", sim::Generation::kG4, [](int, int size) { DrawGrid(size, kFogCells); },
     kFogCells.size() - 1},
    // The second generation's card runs the one-pass shaders that sample each unit at its own coordinates: the
    // processor draws the others.
    {"SecondGenerationShaders", sim::Generation::kG2,
     [](int, int size) { DrawGrid(size, kSecondGenerationShaderCells); }, 4},
};

// Whether the card was given the square's corners as the program gave them, each with its colour: the processor,
// had it transformed them, would have handed on clip coordinates.
bool SquareAsGiven(const sim::Draw& draw) {
  if (draw.vertices.empty()) return false;
  return std::ranges::all_of(draw.vertices, [](const sim::DrawVertex& vertex) {
    return std::ranges::any_of(kCorners, [&](const Corner& corner) {
      bool same = vertex.position[0] == corner.x && vertex.position[1] == corner.y;
      for (int i = 0; i < 4; ++i) same = same && std::abs(vertex.colour[i] - corner.primary[i]) < 1.0f / 255;
      return same;
    });
  });
}

class FragmentPrograms : public TwoRoads, public ::testing::WithParamInterface<Grid> {
 protected:
  FragmentPrograms() : TwoRoads(kGridArea, GetParam().generation) {
    test::ext = &this->ext;
    Set(gl::setting::kShaderPostOptimize, GetParam().optimised ? 1 : 0);
    watcher_ = [this](const sim::Draw& draw) { squaresOnTheEngine_ += SquareAsGiven(draw); };
  }

  // The third generation's vertex engine transforms what every cell draws: a grid whose squares the processor
  // transformed would show nothing of the programs that the engine runs beside them.
  void ExpectTheEngineTransformedEveryCell() {
    if (GetParam().generation != sim::Generation::kG3) return;
    EXPECT_GE(squaresOnTheEngine_, GetParam().cells) << "the processor transformed a square";
  }

  size_t squaresOnTheEngine_ = 0;
};

// The cells that differ are named, so that a fault shows where it is.
void ExpectEveryCellAlike(const sim::Image& hardware, const sim::Image& software, int unchecked = -1) {
  const int side = kGridArea.width / kCells;
  for (int cell = 0; cell < kCells * kCells; ++cell) {
    if (cell == unchecked) continue;
    size_t differing = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        // The image's rows run from the top.
        const size_t at = static_cast<size_t>((kGridArea.height - 1 - (cell / kCells * side + y)) * kGridArea.width +
                                              cell % kCells * side + x);
        const auto apart = [&](int shift) {
          return std::abs(int(hardware.pixels[at] >> shift & 0xFF) - int(software.pixels.at(at) >> shift & 0xFF));
        };
        differing += std::max({apart(0), apart(8), apart(16)}) > kTolerance;
      }
    }
    EXPECT_LE(differing, static_cast<size_t>(side * side * kMostDiffering)) << "cell " << cell;
  }
}

// The card draws every cell's square.
TEST_P(FragmentPrograms, LookTheSameOnBothRoads) {
  const Program& program = GetParam().program;
  const sim::Image software = Picture(false, program);
  const sim::Image hardware = Picture(true, program);
  EXPECT_GE(programDraws_, GetParam().cells) << "the card did not draw every cell";
  ExpectTheEngineTransformedEveryCell();
  ExpectEveryCellAlike(hardware, software, GetParam().unchecked);
}

// The cells that sample a texture with a border are handed to the software pipeline by the layer that draws the
// others: their pixels are the card's.
TEST_P(FragmentPrograms, TheLayersFallBackDrawsAsTheCardDoes) {
  const Program& program = GetParam().program;
  const sim::Image hardware = Picture(true, program);
  const uint64_t hardwareDraws = programDraws_;
  bordered = true;
  const sim::Image fallBack = Picture(true, program);
  bordered = false;
  EXPECT_LT(programDraws_, hardwareDraws) << "no cell was handed to the software pipeline";
  EXPECT_LE(ShareDiffering(hardware, fallBack), kMostDiffering);
}

INSTANTIATE_TEST_SUITE_P(Boards, FragmentPrograms, ::testing::ValuesIn(kGrids),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// A program samples its units whatever their enables say: unit 0's 2D target is not enabled here, in a frame where
// only the program textures, with the pixel-shader optimiser on and off.
struct SampledCase {
  sim::Generation generation;
  bool optimised;
};

class ProgramSamples : public TwoRoads, public ::testing::WithParamInterface<SampledCase> {
 protected:
  ProgramSamples() : TwoRoads(kPictureArea, GetParam().generation) {
    test::ext = &this->ext;
    Set(gl::setting::kShaderPostOptimize, GetParam().optimised ? 1 : 0);
  }
};

TEST_P(ProgramSamples, AUnitWhoseTargetIsNotEnabled) {
  ExpectTheRoadsAgree([](int, int) {
    std::array<uint32_t, 16 * 16> texels;
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF400000u | (i % 16) * 16 | (i / 16) * 16 << 8;
    glBindTexture(GL_TEXTURE_2D, 3);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    LoadProgram("!!ARBfp1.0\nTEX result.color, fragment.texcoord[0], texture[0], 2D;\nEND\n");
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
      glTexCoord2f((x + 1) / 2, (y + 1) / 2);
      glVertex2f(x, y);
    }
    glEnd();
  });
}

INSTANTIATE_TEST_SUITE_P(Boards, ProgramSamples,
                         ::testing::Values(SampledCase{sim::Generation::kG3, true},
                                           SampledCase{sim::Generation::kG3, false},
                                           SampledCase{sim::Generation::kG4, true}),
                         [](const auto& info) {
                           return GenerationName(info.param.generation) +
                                  (info.param.optimised ? "Optimised" : "Unoptimised");
                         });

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// A draw under a fragment program or shader on the third generation, whose vertices the engine transforms as it does
// those of a draw without one: the card is handed the vertices as the program gave them, and draws what the
// processor draws.
struct EngineCase {
  const char* name;
  void (*load)();
};

// Four samples of unit 0, at four coordinate sets, mixed with a parameter and the colour; unit 0's target is not
// enabled, as a program needs no enable.
void LoadFourSamples() {
  const std::string text =
      "!!ARBfp1.0\nTEMP r0, r1, r2, r3;\n"
      "TEX r0, fragment.texcoord[0], texture[0], 2D;\nTEX r1, fragment.texcoord[1], texture[0], 2D;\n"
      "TEX r2, fragment.texcoord[2], texture[0], 2D;\nTEX r3, fragment.texcoord[3], texture[0], 2D;\n"
      "MAD r0, r0, program.local[0], r1;\nMUL r2, r2, r3;\nLRP result.color, fragment.color, r0, r2;\nEND\n";
  ext->glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 0.5f, 0.75f, 0.25f, 1.0f);
  LoadProgram(text);
}

// The coordinates of unit 2 as the colour, with no unit enabled or selected above unit 0.
void LoadThirdUnitsCoordinates() {
  ext->glBindFragmentShaderZRV(1);
  ext->glBeginFragmentShaderZRV();
  ext->glPassTexCoordZRV(GL_REG_0_ZRV, GL_TEXTURE2_ARB, GL_SWIZZLE_STR_ZRV);
  ext->glColorFragmentOp1ZRV(GL_MOV_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE);
  ext->glAlphaFragmentOp1ZRV(GL_MOV_ZRV, GL_REG_0_ZRV, GL_NONE, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
  ext->glEndFragmentShaderZRV();
  glEnable(GL_FRAGMENT_SHADER_ZRV);
}

class TheEngineTransforms : public TwoRoads, public ::testing::WithParamInterface<EngineCase> {
 protected:
  TheEngineTransforms() : TwoRoads(kPictureArea, sim::Generation::kG3) {
    test::ext = &this->ext;
    watcher_ = [this](const sim::Draw& draw) {
      asGiven_ += !draw.vertices.empty() && std::ranges::all_of(draw.vertices, [](const sim::DrawVertex& vertex) {
        return std::ranges::any_of(kTriangle, [&](const std::array<float, 2>& corner) {
          return vertex.position[0] == corner[0] && vertex.position[1] == corner[1];
        });
      });
    };
  }

  // In the window's pixels, so that the processor's clip coordinates could not be taken for them.
  static constexpr std::array<std::array<float, 2>, 3> kTriangle{{{10, 10}, {190, 20}, {30, 140}}};
  size_t asGiven_ = 0;
};

TEST_P(TheEngineTransforms, AndTheCardDrawsWhatTheProcessorDraws) {
  ExpectTheRoadsAgree([](int width, int height) {
    std::array<uint32_t, 8 * 8> texels;
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i % 8) * 32 | (i / 8) * 32 << 8 | 0x600000;
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    GetParam().load();
    glBegin(GL_TRIANGLES);
    for (const auto& [x, y] : kTriangle) {
      const float s = x / width, t = y / height;
      glColor4f(s, t, 1 - s, 1);
      for (GLenum unit = 0; unit < 4; ++unit) {
        test::ext->glMultiTexCoord2fARB(GL_TEXTURE0_ARB + unit, s * (1 + unit) - 0.1f * unit, t * (2 - 0.25f * unit));
      }
      glVertex2f(x, y);
    }
    glEnd();
  });
  EXPECT_GT(asGiven_, 0u) << "the processor transformed the vertices";
}

INSTANTIATE_TEST_SUITE_P(Programs, TheEngineTransforms,
                         ::testing::Values(EngineCase{"FourSamplesOfAnArbProgram", LoadFourSamples},
                                           EngineCase{"TheThirdUnitInAFragmentShader", LoadThirdUnitsCoordinates}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Programs bound in turn while the stage stays enabled, a cell each. Those that read the same coordinates and units
// follow one another with nothing else derived again, so each cell shows whether the card ran the program just
// bound, with its own constants, and the texture now in its unit: after binds alone, a parameter set, a texture bound
// in a unit's place, a texture's image given again, a program that reads other units, and an environment parameter
// set while it stays bound.
GLuint programNames[4] = {};

void DefineProgram(int k, const char* body) {
  ext->glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, programNames[k]);
  const std::string text = std::string("!!ARBfp1.0\nTEMP a, b;\n") + body + "\nEND\n";
  ext->glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                          text.data());
}

void Bind(int k) { ext->glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, programNames[k]); }

void Local(float r, float g, float b) { ext->glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, r, g, b, 1); }

void GiveStripes(GLuint name, uint32_t colour) {
  std::array<uint32_t, 4 * 4> texels;
  for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = (i / 4) % 2 == 0 ? colour : 0xFF202020u;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void DrawProgramsInTurn(int size) {
  glClearColor(0.2f, 0.25f, 0.3f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  BindTextures();
  ext->glGenProgramsARB(4, programNames);
  constexpr const char* kSamples =
      "TEX a, fragment.texcoord[0], texture[0], 2D;\nTEX b, fragment.texcoord[1], texture[1], 2D;\n";
  DefineProgram(0, (std::string(kSamples) + "MAD result.color, a, program.local[0], b;").c_str());
  Local(0.5f, 0.25f, 0.75f);
  DefineProgram(1, (std::string(kSamples) + "SUB a, a, b;\nMUL result.color, a, program.local[0];").c_str());
  Local(1.0f, 0.5f, 0.125f);
  DefineProgram(2, (std::string(kSamples) + "LRP result.color, program.local[0], a, b;").c_str());
  Local(0.25f, 0.75f, 0.5f);
  DefineProgram(3, "TEX b, fragment.texcoord[1], texture[1], 2D;\nMUL result.color, b, program.env[2];");
  ext->glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, 0.75f, 1.0f, 0.5f, 1.0f);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  GiveStripes(3, 0xFF30C0F0u);

  const std::function<void()> steps[] = {
      [] { Bind(0); },
      [] { Bind(1); },
      [] { Bind(2); },
      [] { Bind(0); },
      [] {
        Bind(1);
        Local(0.25f, 1.0f, 1.0f);
      },
      [] { Bind(2); },
      [] { Bind(1); },
      [] {
        Bind(0);
        glBindTexture(GL_TEXTURE_2D, 3);  // unit 0's texture in place of the checker
      },
      [] { Bind(2); },
      [] {
        GiveStripes(3, 0xFFF03060u);
        Bind(0);
      },
      [] { Bind(3); },
      [] { Bind(2); },
      [] {
        Bind(1);
        glBindTexture(GL_TEXTURE_2D, 1);
      },
      [] { Bind(0); },
      [] { Bind(3); },
      [] { ext->glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, 0.25f, 0.5f, 1.0f, 1.0f); },
  };
  // One viewport for the grid, and each cell's square placed by its vertices: nothing but the steps changes state.
  const int side = size / kCells;
  glViewport(0, 0, side * kCells, side * kCells);
  glDisable(GL_SCISSOR_TEST);
  SpanTheViewport(kCells, kCells);
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    SquareAt(static_cast<float>(i % kCells), static_cast<float>(i / kCells));
  }
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

class ProgramsInTurn : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  ProgramsInTurn() : TwoRoads(kGridArea, GetParam()) { test::ext = &this->ext; }
};

TEST_P(ProgramsInTurn, EachCellShowsTheProgramJustBound) {
  const Program program = [](int, int size) { DrawProgramsInTurn(size); };
  const sim::Image software = Picture(false, program);
  const sim::Image hardware = Picture(true, program);
  EXPECT_GE(programDraws_, 16u) << "the card did not draw every cell";
  ExpectEveryCellAlike(hardware, software);
  EXPECT_GT(PixelsUnlikeTheFirst(hardware), hardware.pixels.size() / 10) << "the picture is nearly empty";
}

INSTANTIATE_TEST_SUITE_P(Boards, ProgramsInTurn, ::testing::Values(sim::Generation::kG3, sim::Generation::kG4),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
