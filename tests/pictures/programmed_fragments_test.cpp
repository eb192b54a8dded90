// The primitives that a layer may draw in a way of its own (stippled, smoothed or wide points, lines and polygons)
// and the pixel rectangles (glDrawPixels, glCopyPixels, glBitmap), each while a fragment shader, an ARB fragment
// program or an IL fragment shader colours the fragments, on every board that advertises the extension: the card's
// picture must be the software rasteriser's.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/pictures/il_tokens.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kCells = 3;  // Along each side.
constexpr WindowArea kGridArea = {40, 30, 150, 150};

// The extension commands of the context that draws.
const gl::DispatchTable* ext = nullptr;

void Cell(int i, int size) {
  const int side = size / kCells;
  glViewport(i % kCells * side, i / kCells * side, side, side);
  SpanTheViewport(1, 1);
}

// A checker on unit 0, which both kinds of program sample: a stage that loses the program shows in its pattern.
void BindChecker() {
  std::array<uint32_t, 8 * 8> texels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) texels[y * 8 + x] = (x / 2 + y / 2) % 2 != 0 ? 0xFF2060C0u : 0xFFE0F0A0u;
  }
  ext->glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, 7);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glEnable(GL_TEXTURE_2D);
}

// Each stage gives the fragment 0.6, 0.9 and 0.5 of the primary colour's red, green and blue and the rest of unit 0's
// sample, and the primary colour's alpha.
struct Stage {
  const char* name;
  const char* extension;
  void (*load)();
  void (*unload)();
  bool optimised = true;  // Whether the pixel-shader optimiser finishes what the compiler gives.
};

void LoadFragmentShader() {
  const float share[] = {0.6f, 0.9f, 0.5f, 1.0f};
  ext->glSetFragmentShaderConstantZRV(GL_CON_0_ZRV, share);
  ext->glBindFragmentShaderZRV(1);
  ext->glBeginFragmentShaderZRV();
  ext->glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
  ext->glColorFragmentOp3ZRV(GL_LERP_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_CON_0_ZRV, GL_NONE, GL_NONE,
                             GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE);
  ext->glAlphaFragmentOp1ZRV(GL_MOV_ZRV, GL_REG_0_ZRV, GL_NONE, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
  ext->glEndFragmentShaderZRV();
  glEnable(GL_FRAGMENT_SHADER_ZRV);
}

void LoadFragmentProgram() {
  constexpr char kText[] =
      "!!ARBfp1.0\nTEMP t;\nTEX t, fragment.texcoord[0], texture[0], 2D;\n"
      "LRP result.color, {0.6, 0.9, 0.5, 1}, fragment.color, t;\nEND\n";
  ext->glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof kText - 1, kText);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

// The same through unit 7, whose target is not enabled: a program samples a unit whatever its enables say.
void LoadFragmentProgramOfUnit7() {
  ext->glActiveTextureARB(GL_TEXTURE7_ARB);
  glBindTexture(GL_TEXTURE_2D, 7);
  ext->glActiveTextureARB(GL_TEXTURE0_ARB);
  constexpr char kText[] =
      "!!ARBfp1.0\nTEMP t;\nTEX t, fragment.texcoord[0], texture[7], 2D;\n"
      "LRP result.color, {0.6, 0.9, 0.5, 1}, fragment.color, t;\nEND\n";
  ext->glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof kText - 1, kText);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

// Stages that also sample a unit that holds no texture.
void LoadFragmentShaderOfAnEmptyUnit() {
  ext->glBindFragmentShaderZRV(2);
  ext->glBeginFragmentShaderZRV();
  ext->glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
  ext->glSampleMapZRV(GL_REG_1_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
  ext->glColorFragmentOp3ZRV(GL_MAD_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_REG_1_ZRV, GL_NONE, GL_NONE,
                             GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE);
  ext->glAlphaFragmentOp1ZRV(GL_MOV_ZRV, GL_REG_0_ZRV, GL_NONE, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
  ext->glEndFragmentShaderZRV();
  glEnable(GL_FRAGMENT_SHADER_ZRV);
}

void LoadFragmentProgramOfAnEmptyUnit() {
  constexpr char kText[] =
      "!!ARBfp1.0\nTEMP t, u;\nTEX t, fragment.texcoord[0], texture[0], 2D;\n"
      "TEX u, fragment.texcoord[0], texture[3], 2D;\nMAD result.color, u, fragment.color, t;\nEND\n";
  ext->glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof kText - 1, kText);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

void LoadIlShader(const std::string& text) {
  ext->glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                          text.data());
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

// The same as an IL shader, through unit 0 or, with its target not enabled, unit 7.
template <uint32_t kUnit>
void LoadIlShaderOfUnit() {
  ext->glActiveTextureARB(GL_TEXTURE0_ARB + kUnit);
  glBindTexture(GL_TEXTURE_2D, 7);
  ext->glActiveTextureARB(GL_TEXTURE0_ARB);
  using T = IlTokens;
  LoadIlShader(T().Literal(0, 0.6f, 0.9f, 0.5f, 1)
                   .Op(T::kTex, kUnit)
                   .Reg(T::kTemp, 0)
                   .Reg(T::kTexCoord, 0)
                   .Op(T::kLrp)
                   .Reg(T::kColorOut)
                   .Reg(T::kConstant, 0)
                   .Reg(T::kPrimary)
                   .Reg(T::kTemp, 0)
                   .Text());
}

// An IL shader that keeps as many temporaries alive as one may have and also gives the depth, unoptimised: the
// pattern takes the last register of the card's pixel shader, and the alpha that it multiplies has none of its own.
// Its colour is the primary colour, summed from nineteen shares.
void LoadIlShaderThatFillsTheCard() {
  using T = IlTokens;
  constexpr uint32_t kTemporaries = 19;
  T tokens;
  for (uint32_t i = 0; i < kTemporaries; ++i) {
    const float share = static_cast<float>(i + 1) / (kTemporaries * (kTemporaries + 1) / 2);
    tokens.Literal(i, share, share, share, share);
  }
  for (uint32_t i = 0; i < kTemporaries; ++i) tokens.Op(T::kMul).Reg(T::kTemp, i).Reg(T::kPrimary).Reg(T::kConstant, i);
  for (uint32_t i = 1; i < kTemporaries; ++i) tokens.Op(T::kAdd).Reg(T::kTemp, 0).Reg(T::kTemp, 0).Reg(T::kTemp, i);
  tokens.Op(T::kMov).Reg(T::kDepthOut).Reg(T::kTemp, 0).Op(T::kMov).Reg(T::kColorOut).Reg(T::kTemp, 0);
  LoadIlShader(tokens.Text());
}

// A fragment shader that samples unit 5, whose target is not enabled, while units 6 and 7 are textured for nothing:
// the pattern may take neither.
void LoadFragmentShaderOfUnit5() {
  for (const GLenum unit : {GL_TEXTURE5_ARB, GL_TEXTURE6_ARB, GL_TEXTURE7_ARB}) {
    ext->glActiveTextureARB(unit);
    glBindTexture(GL_TEXTURE_2D, 7);
    if (unit != GL_TEXTURE5_ARB) glEnable(GL_TEXTURE_2D);
  }
  ext->glActiveTextureARB(GL_TEXTURE0_ARB);
  const float share[] = {0.6f, 0.9f, 0.5f, 1.0f};
  ext->glSetFragmentShaderConstantZRV(GL_CON_0_ZRV, share);
  ext->glBindFragmentShaderZRV(3);
  ext->glBeginFragmentShaderZRV();
  ext->glSampleMapZRV(GL_REG_5_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
  ext->glColorFragmentOp3ZRV(GL_LERP_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_CON_0_ZRV, GL_NONE, GL_NONE,
                             GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE, GL_REG_5_ZRV, GL_NONE, GL_NONE);
  ext->glAlphaFragmentOp1ZRV(GL_MOV_ZRV, GL_REG_0_ZRV, GL_NONE, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
  ext->glEndFragmentShaderZRV();
  glEnable(GL_FRAGMENT_SHADER_ZRV);
}

constexpr Stage kFragmentShader{"FragmentShader", "GL_ZRV_fragment_shader", LoadFragmentShader,
                                [] { glDisable(GL_FRAGMENT_SHADER_ZRV); }};
constexpr Stage kFragmentProgram{"FragmentProgram", "GL_ARB_fragment_program", LoadFragmentProgram,
                                 [] { glDisable(GL_FRAGMENT_PROGRAM_ARB); }};
constexpr Stage kFragmentShaderOfAnEmptyUnit{"FragmentShaderOfAnEmptyUnit", "GL_ZRV_fragment_shader",
                                             LoadFragmentShaderOfAnEmptyUnit,
                                             [] { glDisable(GL_FRAGMENT_SHADER_ZRV); }};
constexpr Stage kFragmentProgramOfAnEmptyUnit{"FragmentProgramOfAnEmptyUnit", "GL_ARB_fragment_program",
                                              LoadFragmentProgramOfAnEmptyUnit,
                                              [] { glDisable(GL_FRAGMENT_PROGRAM_ARB); }};
constexpr Stage kIlShader{"IlShader", "GL_ARB_fragment_program", LoadIlShaderOfUnit<0>,
                          [] { glDisable(GL_FRAGMENT_PROGRAM_ARB); }};
constexpr Stage kIlShaderOfUnit7{"IlShaderOfUnit7", "GL_ARB_fragment_program", LoadIlShaderOfUnit<7>,
                                 [] { glDisable(GL_FRAGMENT_PROGRAM_ARB); }};
constexpr Stage kIlShaderThatFillsTheCard{"IlShaderThatFillsTheCard", "GL_ARB_fragment_program",
                                          LoadIlShaderThatFillsTheCard, [] { glDisable(GL_FRAGMENT_PROGRAM_ARB); },
                                          false};
constexpr Stage kFragmentShaderOfUnit5{"FragmentShaderOfUnit5", "GL_ZRV_fragment_shader", LoadFragmentShaderOfUnit5,
                                       [] { glDisable(GL_FRAGMENT_SHADER_ZRV); }};
constexpr Stage kFragmentProgramOfUnit7{"FragmentProgramOfUnit7", "GL_ARB_fragment_program", LoadFragmentProgramOfUnit7,
                                        [] { glDisable(GL_FRAGMENT_PROGRAM_ARB); }};

void Clear() {
  glClearColor(0.15f, 0.2f, 0.3f, 1);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Blend() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// A vertex whose coordinates on unit 0 run across the cell.
void Vertex(float x, float y) {
  glTexCoord2f(x * 2, y * 2);
  glVertex2f(x, y);
}

// A fan of segments in every direction, by each line mode.
void Fan(GLenum mode, float turn = 0) {
  glBegin(mode);
  for (int i = 0; i < 9; ++i) {
    const float angle = 0.7f * static_cast<float>(i) + 0.2f + turn;
    glColor4f(1 - static_cast<float>(i) / 9, static_cast<float>(i) / 9, 0.7f, 1);
    Vertex(0.5f + 0.42f * std::cos(angle), 0.5f + 0.42f * std::sin(angle * 1.7f));
  }
  glEnd();
}

constexpr GLenum kLineModes[] = {GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP};

// Five points across the cell, each of another colour.
void Points() {
  glBegin(GL_POINTS);
  for (int k = 0; k < 5; ++k) {
    glColor4f(1 - static_cast<float>(k) * 0.2f, 0.3f + static_cast<float>(k) * 0.1f, 0.8f, 1);
    Vertex(0.17f + 0.16f * static_cast<float>(k), 0.2f + 0.13f * static_cast<float>(k));
  }
  glEnd();
}

void PolygonStipples(int size) {
  std::array<GLubyte, 128> pattern;
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<GLubyte>(i * 37 ^ (i >> 2) * 11);
  glPolygonStipple(pattern.data());
  glEnable(GL_POLYGON_STIPPLE);
  constexpr GLenum kModes[] = {GL_TRIANGLES, GL_TRIANGLE_FAN, GL_QUADS, GL_POLYGON};
  for (int i = 0; i < 4; ++i) {
    Cell(i, size);
    glBegin(kModes[i]);
    for (int k = 0; k < 6; ++k) {
      const float angle = 1.047f * static_cast<float>(k);
      const float x = 0.5f + 0.45f * std::cos(angle), y = 0.5f + 0.45f * std::sin(angle);
      glColor3f(x, y, 1 - x);
      Vertex(x, y);
    }
    glEnd();
  }
  glDisable(GL_POLYGON_STIPPLE);
}

// Hexagons about the cell's centre, one inside the other, counter-clockwise or clockwise.
void Hexagons(GLenum mode, bool clockwise = false) {
  for (const float radius : {0.45f, 0.32f, 0.19f}) {
    glBegin(mode);
    for (int k = 0; k < 6; ++k) {
      const float angle = (clockwise ? -1.047f : 1.047f) * static_cast<float>(k);
      const float x = 0.5f + radius * std::cos(angle), y = 0.5f + radius * std::sin(angle);
      glColor3f(x, y, 1 - x);
      Vertex(x, y);
    }
    glEnd();
  }
}

// Polygons drawn by their edges, which the line stipple stipples: along a polygon's whole outline, and afresh at each
// triangle of a fan and each quad. Beside them, filled faces take the polygon stipple alone.
void StippledOutlines(int size) {
  std::array<GLubyte, 128> pattern;
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<GLubyte>(i % 8 < 4 ? 0xCC : 0x33);
  glPolygonStipple(pattern.data());
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(2, 0x1F3F);
  glLineWidth(2);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  constexpr GLenum kModes[] = {GL_POLYGON, GL_TRIANGLE_FAN, GL_QUADS};
  for (int i = 0; i < 3; ++i) {
    Cell(i, size);
    Hexagons(kModes[i]);
  }
  // The filled front of the largest, and the outlined backs of the others over it.
  Cell(3, size);
  glPolygonMode(GL_FRONT, GL_FILL);
  glEnable(GL_POLYGON_STIPPLE);
  glBegin(GL_POLYGON);
  for (int k = 0; k < 6; ++k) {
    const float angle = 1.047f * static_cast<float>(k);
    glColor3f(0.9f, 0.8f, 0.2f);
    Vertex(0.5f + 0.48f * std::cos(angle), 0.5f + 0.48f * std::sin(angle));
  }
  glEnd();
  Hexagons(GL_POLYGON, true);
  glDisable(GL_POLYGON_STIPPLE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glLineWidth(1);
  glDisable(GL_LINE_STIPPLE);
}

void LineStipples(int size) {
  glEnable(GL_LINE_STIPPLE);
  constexpr GLushort kPatterns[] = {0xF0F3, 0x00FF, 0x1C47, 0x3F3F};
  for (int i = 0; i < 4; ++i) {
    Cell(i, size);
    glLineStipple(1 + i % 2, kPatterns[i]);
    glLineWidth(i < 2 ? 1.0f : 2.0f);
    for (float turn : {0.0f, 1.1f}) Fan(kLineModes[i % 3], turn);
  }
  glLineWidth(1);
  glDisable(GL_LINE_STIPPLE);
}

void SmoothPoints(int size) {
  Blend();
  glEnable(GL_POINT_SMOOTH);
  constexpr float kSizes[] = {2.5f, 4, 7, 11};
  for (int i = 0; i < 4; ++i) {
    Cell(i, size);
    glPointSize(kSizes[i]);
    Points();
  }
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_BLEND);
}

void SmoothLines(int size) {
  Blend();
  glEnable(GL_LINE_SMOOTH);
  for (int i = 0; i < 3; ++i) {
    Cell(i, size);
    glLineWidth(1.0f + static_cast<float>(i));
    Fan(kLineModes[i]);
  }
  glLineWidth(1);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
}

// Square points and lines wider than a pixel, and the corners and edges of unfilled polygons.
void WidePointsAndLines(int size) {
  Cell(0, size);
  glPointSize(5);
  Points();
  Cell(1, size);
  glLineWidth(3);
  Fan(GL_LINE_STRIP);
  Cell(2, size);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glBegin(GL_TRIANGLES);
  glColor3f(0.9f, 0.9f, 0.2f);
  Vertex(0.1f, 0.1f);
  Vertex(0.9f, 0.3f);
  Vertex(0.4f, 0.9f);
  glEnd();
  Cell(3, size);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  glBegin(GL_QUADS);
  glColor3f(0.2f, 0.9f, 0.9f);
  Vertex(0.2f, 0.2f);
  Vertex(0.8f, 0.2f);
  Vertex(0.8f, 0.8f);
  Vertex(0.2f, 0.8f);
  glEnd();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPointSize(1);
  glLineWidth(1);
}

// The window in pixels, with a shaded quad in the lower left that the copy takes.
void PixelFrame(int size) {
  glViewport(0, 0, size, size);
  SpanTheViewport(size, size);
  glBegin(GL_QUADS);
  glColor3f(1, 0.2f, 0.2f);
  glVertex2f(4, 4);
  glColor3f(0.2f, 1, 0.2f);
  glVertex2f(60, 4);
  glColor3f(0.2f, 0.2f, 1);
  glVertex2f(60, 60);
  glColor3f(1, 1, 1);
  glVertex2f(4, 60);
  glEnd();
}

constexpr int kImage = 40;

void DrawnPixels(int size) {
  std::vector<uint8_t> ramp;
  for (int y = 0; y < kImage; ++y) {
    for (int x = 0; x < kImage; ++x) {
      for (const int c : {x * 6, y * 6, 200, 255}) ramp.push_back(static_cast<uint8_t>(c));
    }
  }
  PixelFrame(size);
  // Two images at two coordinates of the checker, the second one zoomed.
  glTexCoord2f(0.3f, 0.6f);
  glRasterPos2i(80, 10);
  glDrawPixels(kImage, kImage, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
  glTexCoord2f(0.1f, 0.1f);
  glRasterPos2i(20, 80);
  glPixelZoom(1.5f, 1.25f);
  glDrawPixels(kImage, kImage, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
  glPixelZoom(1, 1);
}

// Depths and stencil indices are fragments too, and depths take the raster position's colour: a depth test that
// each half of the image passes or fails shows the depths, and the stencil test the indices.
void DrawnDepthsAndIndices(int size) {
  std::vector<float> depths;
  std::vector<uint8_t> indices;
  for (int y = 0; y < kImage; ++y) {
    for (int x = 0; x < kImage; ++x) {
      depths.push_back(x < kImage / 2 ? 0.25f : 0.75f);
      indices.push_back(static_cast<uint8_t>(y < kImage / 2 ? 1 : 2));
    }
  }
  PixelFrame(size);
  glColor4f(0.9f, 0.3f, 0.6f, 1);
  glTexCoord2f(0.3f, 0.6f);
  glRasterPos2i(80, 10);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDrawPixels(kImage, kImage, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  glDepthFunc(GL_LESS);
  glColor4f(0.2f, 0.8f, 0.4f, 1);
  glRasterPos2f(80, 10);
  glDrawPixels(kImage, kImage, GL_DEPTH_COMPONENT, GL_FLOAT, std::vector<float>(depths.size(), 0.5f).data());
  glDisable(GL_DEPTH_TEST);
  glTexCoord2f(0.1f, 0.1f);
  glRasterPos2i(20, 80);
  glDrawPixels(kImage, kImage, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, indices.data());
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 2, 0xFF);
  glRectf(10, 70, 80, 130);
  glDisable(GL_STENCIL_TEST);
  // Copied depths are coloured as drawn ones.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glColor4f(0.7f, 0.7f, 0.1f, 1);
  glRasterPos2i(100, 60);
  glCopyPixels(80, 10, 40, 40, GL_DEPTH);
  glDisable(GL_DEPTH_TEST);
}

void CopiedPixels(int size) {
  PixelFrame(size);
  glTexCoord2f(0.3f, 0.6f);
  glRasterPos2i(80, 10);
  glCopyPixels(4, 4, 56, 56, GL_COLOR);
  glTexCoord2f(0.1f, 0.1f);
  glRasterPos2i(20, 80);
  glCopyPixels(10, 10, 40, 40, GL_COLOR);
}

void Bitmaps(int size) {
  std::vector<GLubyte> bits;
  for (int row = 0; row < kImage; ++row) {
    for (int byte = 0; byte < kImage / 8; ++byte) bits.push_back(static_cast<GLubyte>(row % 3 == 0 ? 0xFF : 0xA5));
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  PixelFrame(size);
  glColor4f(0.9f, 0.8f, 0.1f, 1);
  glTexCoord2f(0.3f, 0.6f);
  glRasterPos2i(80, 10);
  glBitmap(kImage, kImage, 0, 0, 0, 0, bits.data());
  glColor4f(0.2f, 0.9f, 0.6f, 1);
  glTexCoord2f(0.1f, 0.1f);
  glRasterPos2i(20, 80);
  glBitmap(kImage, kImage, 0, 0, 0, 0, bits.data());
}

struct Feature {
  const char* name;
  void (*draw)(int size);
  // Whether the third generation's card draws it under a program too, through the pattern that it adds to the
  // program's pixel shader.
  bool patternedOnTheThird = false;
  // Whether the pattern smooths it there: its ramps give the share of each edge pixel in a way of their own, so more
  // of the pixels along the edges part from the processor's than elsewhere (the shares themselves are held to GL's
  // rule by the card's smoothing test).
  bool smoothedOnTheThird = false;
};

// The share of pixels that may part where the third generation's card smooths: the edge pixels of the cells' lines.
constexpr double kMostDifferingWhereSmoothed = 0.03;

constexpr Feature kFeatures[] = {
    {"PolygonStipples", PolygonStipples, true},
    {"LineStipples", LineStipples, true},
    {"SmoothPoints", SmoothPoints, true, true},
    {"SmoothLines", SmoothLines, true, true},
    {"WidePointsAndLines", WidePointsAndLines},
    {"DrawnPixels", DrawnPixels},
    {"DrawnDepthsAndIndices", DrawnDepthsAndIndices},
    {"CopiedPixels", CopiedPixels},
    {"Bitmaps", Bitmaps},
    {"StippledOutlines", StippledOutlines, true},
};

using Case = std::tuple<sim::Generation, Stage, Feature>;

void PrintTo(const Stage& stage, std::ostream* out) { *out << stage.name; }
void PrintTo(const Feature& feature, std::ostream* out) { *out << feature.name; }

bool Advertises(const char* extension) {
  const std::string all = std::string(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))) + " ";
  return all.find(std::string(extension) + " ") != std::string::npos;
}

class ProgrammedFragments : public TwoRoads, public ::testing::WithParamInterface<Case> {
 protected:
  ProgrammedFragments() : TwoRoads(kGridArea, std::get<0>(GetParam())) {
    Set(gl::setting::kShaderPostOptimize, std::get<1>(GetParam()).optimised ? 1 : 0);
  }

  Program Drawn() {
    return [this](int, int height) {
      test::ext = &this->ext;
      const auto& [generation, stage, feature] = GetParam();
      ASSERT_TRUE(Advertises(stage.extension)) << GenerationName(generation) << " does not advertise it";
      Clear();
      BindChecker();
      stage.load();
      ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
      feature.draw(height);
      stage.unload();
    };
  }
};

// The cells whose pictures still differ, and why. Each is held to its difference, so that a mended cell shows.
struct CellThatDiffers {
  std::string_view cell;  // As NameOf gives it.
  std::string_view reason;
};
// None differs now; a cell that comes to differ for a known reason is named here with it.
constexpr std::array<CellThatDiffers, 0> kCellsThatDiffer{};

std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
  const auto& [generation, stage, feature] = info.param;
  return GenerationName(generation) + stage.name + feature.name;
}

TEST_P(ProgrammedFragments, LookTheSameOnBothRoads) {
  const sim::Image software = Picture(false, Drawn());
  const sim::Image hardware = Picture(true, Drawn());
  const auto& [generation, stage, feature] = GetParam();
  if (generation == sim::Generation::kG3 && feature.patternedOnTheThird) {
    EXPECT_GT(programDraws_, 0u) << "the card drew none of the feature's primitives";
  }
  const std::string cell = GenerationName(generation) + stage.name + feature.name;
  const auto listed = std::ranges::find(kCellsThatDiffer, cell, &CellThatDiffers::cell);
  if (listed != std::end(kCellsThatDiffer)) {
    EXPECT_GT(ShareDiffering(hardware, software), kMostDiffering) << cell << " is mended: take it off the list";
    return;
  }
  const bool smoothed = generation == sim::Generation::kG3 && feature.smoothedOnTheThird;
  EXPECT_LE(ShareDiffering(hardware, software), smoothed ? kMostDifferingWhereSmoothed : kMostDiffering);
  EXPECT_GT(PixelsUnlikeTheFirst(software), software.pixels.size() / 50) << "the picture is nearly empty";
}

INSTANTIATE_TEST_SUITE_P(FragmentShaders, ProgrammedFragments,
                         ::testing::Combine(::testing::Values(sim::Generation::kG2, sim::Generation::kG3,
                                                              sim::Generation::kG4),
                                            ::testing::Values(kFragmentShader), ::testing::ValuesIn(kFeatures)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(FragmentShadersOfUnit5, ProgrammedFragments,
                         ::testing::Combine(::testing::Values(sim::Generation::kG3),
                                            ::testing::Values(kFragmentShaderOfUnit5), ::testing::ValuesIn(kFeatures)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(FragmentPrograms, ProgrammedFragments,
                         ::testing::Combine(::testing::Values(sim::Generation::kG3, sim::Generation::kG4),
                                            ::testing::Values(kFragmentProgram, kFragmentProgramOfUnit7),
                                            ::testing::ValuesIn(kFeatures)),
                         NameOf);

// A unit without a texture is sampled as the software pipeline samples it, whatever the primitive.
constexpr Feature kSomeFeatures[] = {kFeatures[0], kFeatures[4], kFeatures[5]};

INSTANTIATE_TEST_SUITE_P(
    EmptyUnitShaders, ProgrammedFragments,
    ::testing::Combine(::testing::Values(sim::Generation::kG2, sim::Generation::kG3, sim::Generation::kG4),
                       ::testing::Values(kFragmentShaderOfAnEmptyUnit), ::testing::ValuesIn(kSomeFeatures)),
    NameOf);
INSTANTIATE_TEST_SUITE_P(EmptyUnitPrograms, ProgrammedFragments,
                         ::testing::Combine(::testing::Values(sim::Generation::kG3, sim::Generation::kG4),
                                            ::testing::Values(kFragmentProgramOfAnEmptyUnit),
                                            ::testing::ValuesIn(kSomeFeatures)),
                         NameOf);

INSTANTIATE_TEST_SUITE_P(IlShaders, ProgrammedFragments,
                         ::testing::Combine(::testing::Values(sim::Generation::kG3),
                                            ::testing::Values(kIlShader, kIlShaderOfUnit7, kIlShaderThatFillsTheCard),
                                            ::testing::ValuesIn(kFeatures)),
                         NameOf);

}  // namespace
}  // namespace zrv::test
