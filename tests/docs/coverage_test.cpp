// docs/coverage.md says, feature by feature, whether each board's layer hands a draw to the card or leaves it to the
// processor. The table is read from the document and each of its rows is drawn here on every board's card road, where
// the card's draws are counted: a row that the card should draw must give it draws, and one left to the processor
// none, though the processor's pixels must show. A row that the table names and this program does not, or the other
// way round, fails too, so the document and the layers cannot drift apart.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/blitter.h"
#include "tests/pictures/primitive_tally.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr int kSize = 64;

// Where a board draws a row. kAbsent: the board does not offer the row's extension at all.
enum class Road { kCard, kProcessor, kAbsent };

std::optional<Road> RoadNamed(std::string_view text) {
  if (text == "card") return Road::kCard;
  if (text == "processor") return Road::kProcessor;
  if (text == "-") return Road::kAbsent;
  return std::nullopt;
}

std::string_view NameOf(Road road) {
  switch (road) {
    case Road::kCard: return "card";
    case Road::kProcessor: return "processor";
    case Road::kAbsent: return "-";
  }
  return "";
}

// One row of the document's table: the feature and where each of the four boards draws it.
struct TableRow {
  std::string feature;
  std::array<Road, 4> roads;
};

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::vector<std::string> CellsOf(std::string_view line) {
  std::vector<std::string> cells;
  line.remove_prefix(1);
  for (size_t bar; (bar = line.find('|')) != std::string_view::npos; line.remove_prefix(bar + 1)) {
    cells.push_back(Trimmed(line.substr(0, bar)));
  }
  return cells;
}

// The table that follows the header line "| Feature | g1 | g2 | g3 | g4 |", up to the first line that is not one of
// its rows. A malformed row fails the test that reads it.
std::vector<TableRow> ReadTable(const std::string& text) {
  std::vector<TableRow> rows;
  std::istringstream lines(text);
  bool inTable = false;
  for (std::string line; std::getline(lines, line);) {
    if (!inTable) {
      inTable = line.starts_with("| Feature | g1 | g2 | g3 | g4 |");
      if (inTable) std::getline(lines, line);  // the rule under the header
      continue;
    }
    if (!line.starts_with("|")) break;
    const std::vector<std::string> cells = CellsOf(line);
    EXPECT_GE(cells.size(), 5u) << line;
    if (cells.size() < 5) continue;
    TableRow row{cells[0], {}};
    for (size_t board = 0; board < 4; ++board) {
      const std::optional<Road> road = RoadNamed(cells[board + 1]);
      EXPECT_TRUE(road.has_value()) << "\"" << cells[board + 1] << "\" in " << line;
      row.roads[board] = road.value_or(Road::kAbsent);
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<TableRow> DocumentTable() {
  std::ifstream file(ZRV_DOCS_FOLDER "/coverage.md");
  std::stringstream text;
  text << file.rdbuf();
  return ReadTable(text.str());
}

// The rows' drawings. Each sets the state that it needs and leaves none behind (the fixture pushes and pops every
// attribute around it), and draws inside the 64 by 64 window, whose coordinates its vertices count in.
using Draw = void (*)(const gl::DispatchTable& ext);

void Quad(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(x0, y0);
  glTexCoord2f(1, 0), glVertex2f(x1, y0);
  glTexCoord2f(1, 1), glVertex2f(x1, y1);
  glTexCoord2f(0, 1), glVertex2f(x0, y1);
  glEnd();
}

void ColouredTriangles() {
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0.2f, 0.1f), glVertex2f(4, 4);
  glColor3f(0.1f, 1, 0.2f), glVertex2f(60, 8);
  glColor3f(0.2f, 0.1f, 1), glVertex2f(30, 60);
  glEnd();
}

// The same from arrays, which carry no edge flags.
void ColouredTrianglesFromArrays() {
  constexpr GLfloat kCorners[] = {4, 4, 60, 8, 30, 60};
  constexpr GLfloat kColours[] = {1, 0.2f, 0.1f, 0.1f, 1, 0.2f, 0.2f, 0.1f, 1};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, kCorners);
  glColorPointer(3, GL_FLOAT, 0, kColours);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void Light(const GLfloat (&position)[4]) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
}

void LitQuad() {
  glNormal3f(0, 0, 1);
  Quad(6, 6, 58, 58);
}

// A 4 by 4 texture of two colours in a checker, sampled by the nearest texel.
GLuint CheckerTexture(GLenum target = GL_TEXTURE_2D, int border = 0) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(target, name);
  constexpr int kTexels = 4;
  const int side = kTexels + 2 * border;
  std::vector<uint32_t> texels(static_cast<size_t>(side * side));
  for (int i = 0; i < side * side; ++i) texels[i] = ((i % side + i / side) % 2 == 0) ? 0xFF2080F0u : 0xFFF0A020u;
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  if (target == GL_TEXTURE_2D) {
    glTexImage2D(target, 0, GL_RGBA8, side, side, border, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  } else {
    for (GLenum face = 0; face < 6; ++face) {
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA8, side, side, border, GL_RGBA,
                   GL_UNSIGNED_BYTE, texels.data());
    }
  }
  glEnable(target);
  return name;
}

// A 16 by 16 checker with all its levels, sampled between them.
GLuint MipmappedTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  for (int level = 0, side = 16; side >= 1; ++level, side /= 2) {
    std::vector<uint32_t> texels(static_cast<size_t>(side * side));
    for (int i = 0; i < side * side; ++i) texels[i] = ((i % side + i / side) % 2 == 0) ? 0xFF2080F0u : 0xFFF0A020u;
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glEnable(GL_TEXTURE_2D);
  return name;
}

void DropTexture(GLuint name) { glDeleteTextures(1, &name); }

void TexturedQuad(GLuint name) {
  Quad(6, 6, 58, 58);
  DropTexture(name);
}

const struct Feature {
  std::string_view name;
  const char* extension;  // What a board must advertise to offer the row; null for GL's own.
  Draw draw;
  // Run before the counted drawings, to give the row something to act on.
  Draw prepare = nullptr;
} kFeatures[] = {
    {"Smooth-shaded triangles", nullptr, [](const gl::DispatchTable&) { ColouredTriangles(); }},
    {"Flat shading", nullptr,
     [](const gl::DispatchTable&) {
       glShadeModel(GL_FLAT);
       ColouredTriangles();
     }},
    {"Lighting", nullptr,
     [](const gl::DispatchTable&) {
       Light({0.3f, 0.4f, 1, 0});
       LitQuad();
     }},
    {"Two-sided lighting", nullptr,
     [](const gl::DispatchTable&) {
       Light({0.3f, 0.4f, 1, 0});
       glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
       LitQuad();
     }},
    {"A spot light at infinity", nullptr,
     [](const gl::DispatchTable&) {
       Light({0, 0, 1, 0});
       glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 60);
       LitQuad();
     }},
    {"Fog", nullptr,
     [](const gl::DispatchTable&) {
       glEnable(GL_FOG);
       glFogi(GL_FOG_MODE, GL_LINEAR);
       glFogf(GL_FOG_START, 0);
       glFogf(GL_FOG_END, 2);
       ColouredTriangles();
     }},
    {"Fog coordinates", "GL_EXT_fog_coord",
     [](const gl::DispatchTable& ext) {
       glEnable(GL_FOG);
       glFogi(GL_FOG_MODE, GL_LINEAR);
       glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
       glBegin(GL_TRIANGLES);
       ext.glFogCoordfEXT(0), glVertex2f(4, 4);
       ext.glFogCoordfEXT(0.5f), glVertex2f(60, 8);
       ext.glFogCoordfEXT(1), glVertex2f(30, 60);
       glEnd();
     }},
    {"Blending, depth and stencil tests", nullptr,
     [](const gl::DispatchTable&) {
       glEnable(GL_BLEND);
       glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
       glEnable(GL_DEPTH_TEST);
       glEnable(GL_STENCIL_TEST);
       glStencilFunc(GL_ALWAYS, 1, 0xFF);
       glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
       glColor4f(0.9f, 0.5f, 0.2f, 0.6f);
       Quad(6, 6, 58, 58);
     }},
    {"A constant blend colour", "GL_EXT_blend_color",
     [](const gl::DispatchTable& ext) {
       glEnable(GL_BLEND);
       ext.glBlendColorEXT(0.5f, 0.5f, 0.5f, 0.5f);
       glBlendFunc(GL_CONSTANT_COLOR_EXT, GL_ZERO);
       glColor3f(0.9f, 0.6f, 0.3f);
       Quad(6, 6, 58, 58);
     }},
    {"Stencils that differ by face", "GL_ZRV_separate_stencil",
     [](const gl::DispatchTable& ext) {
       glEnable(GL_STENCIL_TEST);
       ext.glStencilOpSeparateZRV(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR);
       ext.glStencilOpSeparateZRV(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR);
       ColouredTriangles();
     }},
    {"Wide points", nullptr,
     [](const gl::DispatchTable&) {
       glPointSize(6);
       glBegin(GL_POINTS);
       for (int i = 0; i < 5; ++i) glVertex2f(8.5f + 11 * i, 32.5f);
       glEnd();
     }},
    {"Smooth points", nullptr,
     [](const gl::DispatchTable&) {
       glEnable(GL_POINT_SMOOTH);
       glEnable(GL_BLEND);
       glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
       glPointSize(6);
       glBegin(GL_POINTS);
       for (int i = 0; i < 5; ++i) glVertex2f(8 + 11 * i, 32);
       glEnd();
     }},
    {"Point sprites", "GL_NV_point_sprite",
     [](const gl::DispatchTable&) {
       const GLuint texture = CheckerTexture();
       glEnable(GL_POINT_SPRITE_NV);
       glTexEnvi(GL_POINT_SPRITE_NV, GL_COORD_REPLACE_NV, GL_TRUE);
       glPointSize(12);
       glBegin(GL_POINTS);
       glVertex2f(16, 32), glVertex2f(48, 32);
       glEnd();
       DropTexture(texture);
     }},
    {"Wide lines", nullptr,
     [](const gl::DispatchTable&) {
       glLineWidth(3);
       glBegin(GL_LINES);
       glVertex2f(4, 10), glVertex2f(60, 50);
       glVertex2f(4, 50), glVertex2f(60, 14);
       glEnd();
     }},
    {"Smooth lines", nullptr,
     [](const gl::DispatchTable&) {
       glEnable(GL_LINE_SMOOTH);
       glEnable(GL_BLEND);
       glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
       glBegin(GL_LINES);
       glVertex2f(4, 10), glVertex2f(60, 50);
       glEnd();
     }},
    {"Stippled lines", nullptr,
     [](const gl::DispatchTable&) {
       glEnable(GL_LINE_STIPPLE);
       glLineStipple(2, 0x33FF);
       glBegin(GL_LINES);
       glVertex2f(4, 10), glVertex2f(60, 50);
       glEnd();
     }},
    {"Stippled triangle outlines", nullptr,
     [](const gl::DispatchTable&) {
       glEnable(GL_LINE_STIPPLE);
       glLineStipple(1, 0x0F0F);
       glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
       ColouredTriangles();
     }},
    {"Polygon outlines", nullptr,
     [](const gl::DispatchTable&) {
       glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
       ColouredTriangles();
     }},
    {"Polygon outlines from arrays", nullptr,
     [](const gl::DispatchTable&) {
       glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
       ColouredTrianglesFromArrays();
     }},
    {"Stippled polygons", nullptr,
     [](const gl::DispatchTable&) {
       std::array<GLubyte, 128> pattern;
       for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = (i / 4) % 2 == 0 ? 0xAA : 0x55;
       glEnable(GL_POLYGON_STIPPLE);
       glPolygonStipple(pattern.data());
       ColouredTriangles();
     }},
    {"Smooth polygons", nullptr,
     [](const gl::DispatchTable&) {
       glEnable(GL_POLYGON_SMOOTH);
       glEnable(GL_BLEND);
       glBlendFunc(GL_SRC_ALPHA_SATURATE, GL_ONE);
       ColouredTriangles();
     }},
    {"Textures", nullptr, [](const gl::DispatchTable&) { TexturedQuad(CheckerTexture()); }},
    {"Mipmapped textures", nullptr, [](const gl::DispatchTable&) { TexturedQuad(MipmappedTexture()); }},
    {"Textures with a border", nullptr,
     [](const gl::DispatchTable&) { TexturedQuad(CheckerTexture(GL_TEXTURE_2D, 1)); }},
    {"Cube maps", "GL_ARB_texture_cube_map",
     [](const gl::DispatchTable&) {
       const GLuint texture = CheckerTexture(GL_TEXTURE_CUBE_MAP_ARB);
       glBegin(GL_QUADS);
       glTexCoord3f(1, -0.5f, -0.5f), glVertex2f(6, 6);
       glTexCoord3f(1, 0.5f, -0.5f), glVertex2f(58, 6);
       glTexCoord3f(1, 0.5f, 0.5f), glVertex2f(58, 58);
       glTexCoord3f(1, -0.5f, 0.5f), glVertex2f(6, 58);
       glEnd();
       DropTexture(texture);
     }},
    {"Volume textures", "GL_EXT_texture3D",
     [](const gl::DispatchTable& ext) {
       GLuint texture = 0;
       glGenTextures(1, &texture);
       glBindTexture(GL_TEXTURE_3D, texture);
       std::array<uint32_t, 8> texels{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF,
                                      0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00, 0xFF808080};
       glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
       glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
       ext.glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
       glEnable(GL_TEXTURE_3D);
       glBegin(GL_QUADS);
       glTexCoord3f(0, 0, 0.25f), glVertex2f(6, 6);
       glTexCoord3f(1, 0, 0.75f), glVertex2f(58, 6);
       glTexCoord3f(1, 1, 0.75f), glVertex2f(58, 58);
       glTexCoord3f(0, 1, 0.25f), glVertex2f(6, 58);
       glEnd();
       DropTexture(texture);
     }},
    {"Block-compressed textures", "GL_EXT_texture_compression_s3tc",
     [](const gl::DispatchTable& ext) {
       GLuint texture = 0;
       glGenTextures(1, &texture);
       glBindTexture(GL_TEXTURE_2D, texture);
       // One block: red and blue ends, the texels alternating between them.
       const std::array<uint8_t, 8> block{0x00, 0xF8, 0x1F, 0x00, 0x44, 0x44, 0x44, 0x44};
       glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
       glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
       ext.glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 4, 4, 0, 8, block.data());
       glEnable(GL_TEXTURE_2D);
       TexturedQuad(texture);
     }},
    {"Depth textures", "GL_ARB_depth_texture",
     [](const gl::DispatchTable&) {
       GLuint texture = 0;
       glGenTextures(1, &texture);
       glBindTexture(GL_TEXTURE_2D, texture);
       const std::array<float, 4> depths{0.2f, 0.4f, 0.6f, 0.8f};
       glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
       glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
       glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 2, 2, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
       glEnable(GL_TEXTURE_2D);
       TexturedQuad(texture);
     }},
    {"Anisotropic filtering", "GL_EXT_texture_filter_anisotropic",
     [](const gl::DispatchTable&) {
       const GLuint texture = MipmappedTexture();
       glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4);
       TexturedQuad(texture);
     }},
    {"A level-of-detail bias", "GL_EXT_texture_lod_bias",
     [](const gl::DispatchTable&) {
       const GLuint texture = MipmappedTexture();
       glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.5f);
       TexturedQuad(texture);
     }},
    {"Vertex arrays", nullptr,
     [](const gl::DispatchTable&) {
       const GLfloat positions[] = {6, 6, 58, 6, 58, 58, 6, 58};
       const GLfloat colours[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0};
       const GLushort indices[] = {0, 1, 2, 0, 2, 3};
       glEnableClientState(GL_VERTEX_ARRAY);
       glEnableClientState(GL_COLOR_ARRAY);
       glVertexPointer(2, GL_FLOAT, 0, positions);
       glColorPointer(3, GL_FLOAT, 0, colours);
       glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
     }},
    {"Display lists", nullptr,
     [](const gl::DispatchTable&) {
       const GLuint list = glGenLists(1);
       glNewList(list, GL_COMPILE);
       ColouredTriangles();
       glEndList();
       glCallList(list);
       glDeleteLists(list, 1);
     }},
    {"Vertex blending", "GL_ARB_vertex_blend",
     [](const gl::DispatchTable& ext) {
       glMatrixMode(GL_MODELVIEW1_ARB);
       glLoadIdentity();
       glTranslatef(4, 4, 0);
       glMatrixMode(GL_MODELVIEW);
       glEnable(GL_VERTEX_BLEND_ARB);
       ext.glVertexBlendARB(2);
       const GLfloat half[] = {0.5f, 0.5f};
       glBegin(GL_TRIANGLES);
       ext.glWeightfvARB(2, half), glVertex2f(4, 4);
       ext.glWeightfvARB(2, half), glVertex2f(56, 8);
       ext.glWeightfvARB(2, half), glVertex2f(28, 56);
       glEnd();
     }},
    {"Vertex programs", "GL_ARB_vertex_program",
     [](const gl::DispatchTable& ext) {
       constexpr std::string_view kText =
           "!!ARBvp1.0\n"
           "DP4 result.position.x, state.matrix.mvp.row[0], vertex.position;\n"
           "DP4 result.position.y, state.matrix.mvp.row[1], vertex.position;\n"
           "DP4 result.position.z, state.matrix.mvp.row[2], vertex.position;\n"
           "DP4 result.position.w, state.matrix.mvp.row[3], vertex.position;\n"
           "MOV result.color, vertex.color;\n"
           "END\n";
       GLuint program = 0;
       ext.glGenProgramsARB(1, &program);
       ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
       ext.glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, kText.size(), kText.data());
       glEnable(GL_VERTEX_PROGRAM_ARB);
       ColouredTriangles();
       glDisable(GL_VERTEX_PROGRAM_ARB);
       ext.glDeleteProgramsARB(1, &program);
     }},
    {"Fragment programs", "GL_ARB_fragment_program",
     [](const gl::DispatchTable& ext) {
       constexpr std::string_view kText =
           "!!ARBfp1.0\n"
           "MUL result.color, fragment.color, {0.5, 1, 0.75, 1};\n"
           "END\n";
       GLuint program = 0;
       ext.glGenProgramsARB(1, &program);
       ext.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, program);
       ext.glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, kText.size(), kText.data());
       glEnable(GL_FRAGMENT_PROGRAM_ARB);
       ColouredTriangles();
       glDisable(GL_FRAGMENT_PROGRAM_ARB);
       ext.glDeleteProgramsARB(1, &program);
     }},
    {"Occlusion queries", "GL_NV_occlusion_query",
     [](const gl::DispatchTable& ext) {
       GLuint query = 0;
       ext.glGenOcclusionQueriesNV(1, &query);
       ext.glBeginOcclusionQueryNV(query);
       ColouredTriangles();
       ext.glEndOcclusionQueryNV();
       GLuint pixels = 0;
       ext.glGetOcclusionQueryuivNV(query, GL_PIXEL_COUNT_NV, &pixels);
       EXPECT_GT(pixels, 0u);
       ext.glDeleteOcclusionQueriesNV(1, &query);
     }},
    {"Drawn pixels", nullptr,
     [](const gl::DispatchTable&) {
       std::vector<uint32_t> pixels(32 * 32, 0xFF3080E0u);
       glRasterPos2i(16, 16);
       glDrawPixels(32, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
     }},
    {"Drawn pixels with a pixel transfer", nullptr,
     [](const gl::DispatchTable&) {
       std::vector<uint32_t> pixels(32 * 32, 0xFF3080E0u);
       glPixelTransferf(GL_RED_SCALE, 0.5f);
       glRasterPos2i(16, 16);
       glDrawPixels(32, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
     }},
    {"Colour-index images", nullptr,
     [](const gl::DispatchTable&) {
       std::vector<uint8_t> indices(32 * 32, 1);
       const GLfloat ones[] = {0, 1};
       glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 2, ones);
       glPixelMapfv(GL_PIXEL_MAP_I_TO_G, 2, ones);
       glRasterPos2i(16, 16);
       glDrawPixels(32, 32, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, indices.data());
     }},
    {"Bitmaps", nullptr,
     [](const gl::DispatchTable&) {
       std::array<GLubyte, 4 * 32> bits;
       bits.fill(0xF0);
       glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
       glColor3f(0.9f, 0.8f, 0.1f);
       glRasterPos2i(16, 16);
       glBitmap(32, 32, 0, 0, 0, 0, bits.data());
     }},
    {"Accumulation by negative values", nullptr,
     [](const gl::DispatchTable&) {
       glAccum(GL_ADD, -0.125f);
       glAccum(GL_ACCUM, -0.25f);
     },
     [](const gl::DispatchTable&) {
       ColouredTriangles();
       glAccum(GL_LOAD, 1.0f);
       glAccum(GL_RETURN, 1.0f);
     }},
    {"Copied pixels", nullptr,
     [](const gl::DispatchTable&) {
       glRasterPos2i(32, 32);
       glCopyPixels(0, 0, 24, 24, GL_COLOR);
     },
     [](const gl::DispatchTable&) { ColouredTriangles(); }},
};

const Feature* FindFeature(std::string_view name) {
  const auto found = std::ranges::find(kFeatures, name, &Feature::name);
  return found == std::end(kFeatures) ? nullptr : &*found;
}

TEST(CoverageTable, NamesEachFeatureOfThisProgramOnce) {
  const std::vector<TableRow> table = DocumentTable();
  ASSERT_FALSE(table.empty()) << "no table in docs/coverage.md";
  std::map<std::string, int> times;
  for (const TableRow& row : table) {
    ++times[row.feature];
    EXPECT_NE(FindFeature(row.feature), nullptr) << "the table's \"" << row.feature << "\" is drawn nowhere here";
  }
  for (const Feature& feature : kFeatures) {
    EXPECT_EQ(times[std::string(feature.name)], 1) << "\"" << feature.name << "\" in the table";
  }
}

class Coverage : public WglTest, public testing::WithParamInterface<sim::Generation> {
 protected:
  Coverage() {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = GetParam();
    Set(gl::setting::kForceSoftware, 0);
    // An accumulation buffer too, for the rows that work it.
    PIXELFORMATDESCRIPTOR format = UsualPixelFormat();
    format.cAccumBits = 64;
    Start({40, 30, kSize, kSize}, format);
    // Every rectangle goes to the rasteriser too, and so to the watcher: a layer's own strip over the window, which
    // the card would otherwise paint at once, is then told apart from the row's draws.
    machine().adapter().drawEngine().PaintPlainRectangles(false);
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { cardDraws_ += IsRowDraw(draw); });
  }

  // The card's pictures are not compared here, only where the draws went, so a field that the rasteriser does not
  // know fails nothing: the rectangles that the card would paint at once meet some (the first generation's strip over
  // the window carries a depth-control bit that only the painter of plain rectangles takes).
  void TearDown() override {
    machine().adapter().drawEngine().Watch(nullptr);
    WglTest::TearDown();
  }

  // A draw of the row's own: of its primitives, or a rectangle of its pixels. The strip over the whole window that a
  // layer draws of its own accord (the first generation's at every draw that the processor rasterises) is none.
  static bool IsRowDraw(const sim::Draw& draw) {
    if (IsWholeWindowStrip(draw, kSize, kSize)) return false;
    return draw.inWindow || TallyOf(draw) != PrimitiveTally{};
  }

  static bool Advertises(const char* extension) {
    const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return (" " + all + " ").find(" " + std::string(extension) + " ") != std::string::npos;
  }

  // The 2D engine's copies count too. Its uploads do not: their pixels are the processor's.
  uint64_t CardDraws() {
    const sim::Blitter& blitter = machine().adapter().chip().Get<sim::Blitter>();
    return cardDraws_ + blitter.RegisterCopies() + blitter.PacketCopies();
  }

  // Where the board drew the feature: the second of two drawings is counted, so that the first may take the layer
  // onto its road, which may hand the card's pixels over with draws of its own.
  Road DrawnBy(const Feature& feature) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (feature.prepare != nullptr) Run(feature.prepare);
    Run(feature.draw);
    glFinish();
    const uint64_t before = CardDraws();
    Run(feature.draw);
    glFinish();
    const uint64_t drawn = CardDraws() - before;
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << feature.name;
    EXPECT_TRUE(ShowsSomething()) << feature.name << ": nothing was drawn";
    return drawn != 0 ? Road::kCard : Road::kProcessor;
  }

  void Run(Draw draw) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    draw(ext);
    glPopClientAttrib();
    glPopAttrib();
  }

  static bool ShowsSomething() {
    std::vector<uint32_t> pixels(kSize * kSize);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return std::ranges::any_of(pixels, [](uint32_t pixel) { return (pixel & 0xFFFFFF) != 0; });
  }

  uint64_t cardDraws_ = 0;
};

TEST_P(Coverage, EachRowIsDrawnWhereTheTableSays) {
  glViewport(0, 0, kSize, kSize);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, kSize, 0, kSize, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  const size_t board = static_cast<size_t>(GetParam()) - 1;
  const std::vector<TableRow> table = DocumentTable();
  ASSERT_FALSE(table.empty());
  for (const TableRow& row : table) {
    const Feature* feature = FindFeature(row.feature);
    if (feature == nullptr) continue;
    const Road listed = row.roads[board];
    const bool offered = feature->extension == nullptr || Advertises(feature->extension);
    if (!offered || listed == Road::kAbsent) {
      const char* extension = feature->extension != nullptr ? feature->extension : "GL's own feature";
      EXPECT_EQ(offered, listed != Road::kAbsent)
          << row.feature << " on g" << board + 1 << ": " << extension << (offered ? " is offered" : " is not offered");
      continue;
    }
    const Road drawn = DrawnBy(*feature);
    EXPECT_EQ(NameOf(drawn), NameOf(listed)) << row.feature << " on g" << board + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, Coverage,
                         testing::Values(sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3,
                                         sim::Generation::kG4),
                         [](const auto& info) { return "G" + std::to_string(static_cast<int>(info.param)); });

}  // namespace
}  // namespace zrv::test
