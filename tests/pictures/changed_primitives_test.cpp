// Fifty filled quads drawn under one state, and one primitive of another kind, on each board's card road. A state
// that the card cannot draw as GL does sends to the processor only the primitives that it changes: the card decodes
// each of the others once, and the picture agrees with the software road's.
#include <GL/glext.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kSize = 64;
// The window rows that the quads take; the other primitive lies above them.
constexpr int kQuadRows = 34;

// Which of a drawing's primitives a board leaves to the processor.
enum class Leaves { kNothing, kQuads, kOther, kBoth };

enum class Other { kTriangle, kPoint, kLine };

// A state, the primitive drawn beside the quads, and what each board leaves to the processor under it. Where the
// state changes the quads, the other primitive is of a kind that it leaves alone, and the other way round, so that
// a board that hands over more than the state changes shows it. A board is drawn where its column has an entry.
struct Row {
  std::string_view name;
  void (*set)(const gl::DispatchTable& ext);
  Other other;
  std::array<std::optional<Leaves>, 4> leaves;  // the first to the fourth generation
  // Where a board leaves other primitives when they are drawn from arrays.
  std::array<std::optional<Leaves>, 4> fromArrays{};
  GLenum otherMode = GL_FILL;  // the polygon mode of the other primitive's faces
  int samples = 0;             // of the window's pixels, where it is multisampled
  bool smooths = false;        // the state smooths the other primitive
};

constexpr auto kN = Leaves::kNothing, kQ = Leaves::kQuads, kO = Leaves::kOther, kB = Leaves::kBoth;

void Blend() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void LightBothFaces(bool twoSided) {
  const GLfloat position[] = {0.3f, 0.4f, 1, 0};
  const GLfloat front[] = {0.9f, 0.5f, 0.2f, 1};
  const GLfloat back[] = {0.2f, 0.4f, 0.9f, 1};
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, front);
  glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, back);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided ? GL_TRUE : GL_FALSE);
}

void StencilEachFace(const gl::DispatchTable& ext) {
  glClearStencil(0x40);
  glClear(GL_STENCIL_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  ext.glStencilFuncSeparateZRV(GL_LEQUAL, GL_GREATER, 0x40, 0xFF);
  ext.glStencilOpSeparateZRV(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR);
  ext.glStencilOpSeparateZRV(GL_BACK, GL_INVERT, GL_KEEP, GL_KEEP);
}

const Row kRows[] = {
    {"NothingTurnedOn", [](const gl::DispatchTable&) {}, Other::kTriangle, {kN, kN, kN, kN}},
    {"PointSmoothing",
     [](const gl::DispatchTable&) {
       Blend();
       glEnable(GL_POINT_SMOOTH);
       glPointSize(5);
     },
     Other::kPoint,
     {kN, kO, kN, kO},
     {},
     GL_FILL,
     0,
     true},
    // At the eye's distance of 0 the size stays 4 pixels, but the points are still those that fall off.
    {"PointsThatFallOffWithDistance",
     [](const gl::DispatchTable& ext) {
       const GLfloat attenuation[] = {1, 0.5f, 0};
       glPointSize(4);
       ext.glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION, attenuation);
     },
     Other::kPoint,
     {kN, kO, kN, kO}},
    // Sprites whose coordinates run across them; the first generation's card draws them as the processor does.
    {"PointSpritesReplacingCoordinates",
     [](const gl::DispatchTable&) {
       glPointSize(4);
       glEnable(GL_POINT_SPRITE_ARB);
       glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
     },
     Other::kPoint,
     {kN, kO, kO, kO}},
    // A sprite's coordinates run across it, from a texture whose texels all differ; the quads take its first.
    {"PointSprites",
     [](const gl::DispatchTable&) {
       const std::array<uint32_t, 4> texels{0xFF3060C0u, 0xFFE0A040u, 0xFF20E040u, 0xFFC02090u};
       glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
       glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
       glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
       glEnable(GL_TEXTURE_2D);
       glTexCoord2f(0, 0);
       glEnable(GL_POINT_SPRITE_NV);
       glTexEnvi(GL_POINT_SPRITE_NV, GL_COORD_REPLACE_NV, GL_TRUE);
       glPointSize(12);
     },
     Other::kPoint,
     {std::nullopt, std::nullopt, std::nullopt, kO}},
    {"LineSmoothing",
     [](const gl::DispatchTable&) {
       Blend();
       glEnable(GL_LINE_SMOOTH);
       glLineWidth(2);
     },
     Other::kLine,
     {kN, kN, kN, kO},
     {},
     GL_FILL,
     0,
     true},
    // The smoothed outline of a triangle, beside filled quads that line smoothing leaves as they are.
    {"LineSmoothingOfAnOutline",
     [](const gl::DispatchTable&) {
       Blend();
       glEnable(GL_LINE_SMOOTH);
       glLineWidth(2);
     },
     Other::kTriangle,
     {std::nullopt, std::nullopt, kN, kO},
     {},
     GL_LINE,
     0,
     true},
    // The smoothed corners of a triangle drawn as points, beside filled quads that point smoothing leaves alone.
    {"PointSmoothingOfCorners",
     [](const gl::DispatchTable&) {
       Blend();
       glEnable(GL_POINT_SMOOTH);
       glPointSize(5);
     },
     Other::kTriangle,
     {std::nullopt, std::nullopt, std::nullopt, kO},
     {},
     GL_POINT,
     0,
     true},
    // The first two generations' cards smooth polygons by a coverage of their own, which GL allows: their pictures
    // are not the software road's, and are held to GL's rule in the card's smoothing test instead. The third's gives a
    // polygon's edge pixels no share of their coverage but by a multisampled window's samples: elsewhere the smoothed
    // quads are the processor's.
    {"PolygonSmoothing",
     [](const gl::DispatchTable&) {
       Blend();
       glEnable(GL_POLYGON_SMOOTH);
     },
     Other::kLine,
     {std::nullopt, std::nullopt, kQ, kQ}},
    // In a multisampled window the samples cover the edges, GL ignores polygon smoothing, and the card draws
    // everything.
    {"PolygonSmoothingMultisampled",
     [](const gl::DispatchTable&) {
       Blend();
       glEnable(GL_POLYGON_SMOOTH);
     },
     Other::kLine,
     {std::nullopt, std::nullopt, kN, std::nullopt},
     {},
     GL_FILL,
     4},
    {"FogFromTheFogCoordinate",
     [](const gl::DispatchTable&) {
       const GLfloat colour[] = {0.8f, 0.8f, 0.9f, 1};
       glEnable(GL_FOG);
       glFogi(GL_FOG_MODE, GL_LINEAR);
       glFogf(GL_FOG_START, 0);
       glFogf(GL_FOG_END, 10);
       glFogfv(GL_FOG_COLOR, colour);
       glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
     },
     Other::kTriangle,
     {kN, kN, kN, kN}},
    // Points and lines take the front colours whatever the light model: only polygons change.
    {"TwoSidedLighting", [](const gl::DispatchTable&) { LightBothFaces(true); }, Other::kLine, {kN, kN, kN, kQ}},
    // With the back faces culled, every polygon drawn takes the front colours.
    {"TwoSidedLightingOfFrontFaces",
     [](const gl::DispatchTable&) {
       LightBothFaces(true);
       glEnable(GL_CULL_FACE);
     },
     Other::kLine,
     {kN, kN, kN, kN}},
    // A point has one colour however it is shaded.
    {"FlatShading", [](const gl::DispatchTable&) { glShadeModel(GL_FLAT); }, Other::kPoint, {kN, kN, kN, kQ}},
    {"PolygonStipple",
     [](const gl::DispatchTable&) {
       std::array<GLubyte, 128> pattern;
       for (size_t row = 0; row < 32; ++row) {
         for (size_t byte = 0; byte < 4; ++byte) pattern[row * 4 + byte] = row % 2 == 0 ? 0xAA : 0x55;
       }
       glPolygonStipple(pattern.data());
       glEnable(GL_POLYGON_STIPPLE);
     },
     Other::kLine,
     {kN, kN, kN, kQ}},
    // The stipple and smoothing of polygons are those of filled faces: an outline beside them is drawn as lines are.
    // Between glBegin and glEnd the fourth generation's outline is the processor's for its edge flags.
    {"PolygonStippleBesideAnOutline",
     [](const gl::DispatchTable&) {
       std::array<GLubyte, 128> pattern;
       for (size_t row = 0; row < 32; ++row) {
         for (size_t byte = 0; byte < 4; ++byte) pattern[row * 4 + byte] = row % 2 == 0 ? 0xAA : 0x55;
       }
       glPolygonStipple(pattern.data());
       glEnable(GL_POLYGON_STIPPLE);
     },
     Other::kTriangle,
     {std::nullopt, std::nullopt, std::nullopt, kB},
     {std::nullopt, std::nullopt, std::nullopt, kQ},
     GL_LINE},
    {"PolygonSmoothingBesideAnOutline",
     [](const gl::DispatchTable&) {
       Blend();
       glEnable(GL_POLYGON_SMOOTH);
     },
     Other::kTriangle,
     {std::nullopt, std::nullopt, std::nullopt, kB},
     {std::nullopt, std::nullopt, std::nullopt, kQ},
     GL_LINE},
    // Every other quad shows its back, which counts down where the fronts count up. A line is always a front face.
    {"StencilsThatDifferByFace",
     [](const gl::DispatchTable& ext) {
       glClearStencil(0x80);
       glClear(GL_STENCIL_BUFFER_BIT);
       glEnable(GL_STENCIL_TEST);
       glStencilFunc(GL_EQUAL, 0x80, 0xFF);
       ext.glStencilOpSeparateZRV(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR);
       ext.glStencilOpSeparateZRV(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR);
     },
     Other::kLine,
     {std::nullopt, std::nullopt, std::nullopt, kQ}},
    // The fourth generation's card is given no edge flags, and a flag may change at any vertex between glBegin and
    // glEnd: there its unfilled polygons are the processor's, while those drawn from arrays without flags stay.
    {"PolygonOutlines",
     [](const gl::DispatchTable&) { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
     Other::kPoint,
     {kN, kN, kN, kQ},
     {std::nullopt, std::nullopt, std::nullopt, kN}},
    // Every other quad shows its back. Each face is offset by the switch of its own mode: every primitive lies some
    // 30 steps of depth behind the depth that the buffer was cleared to, the front faces' edges come as far in front
    // of it, and only they are drawn. Drawn where the processor takes the quads: the first two generations' cards
    // draw a face's corners as triangles of their own, which the count of the quads' primitives does not read.
    {"PolygonModesOfEachFace",
     [](const gl::DispatchTable&) {
       glClearDepth(0.5);
       glClear(GL_DEPTH_BUFFER_BIT);
       glEnable(GL_DEPTH_TEST);
       glDepthFunc(GL_LESS);
       glDepthRange(0.500002, 0.500002);
       glPolygonMode(GL_FRONT, GL_LINE);
       glPolygonMode(GL_BACK, GL_POINT);
       glPointSize(2);
       glPolygonOffset(0, -64);
       glEnable(GL_POLYGON_OFFSET_LINE);
     },
     Other::kLine,
     {std::nullopt, std::nullopt, std::nullopt, kQ},
     {std::nullopt, std::nullopt, std::nullopt, kN}},
    // Multisampled, a point below the fade threshold is drawn at the threshold's size and fades; the card keeps a
    // point's alpha, so the points are the processor's.
    {"PointsFadedInAMultisampledWindow",
     [](const gl::DispatchTable& ext) {
       const GLfloat threshold = 4;
       Blend();
       glPointSize(2);
       ext.glPointParameterfvARB(GL_POINT_FADE_THRESHOLD_SIZE_EXT, &threshold);
     },
     Other::kPoint,
     {std::nullopt, std::nullopt, kO, std::nullopt},
     {},
     GL_FILL,
     4},
    // Every other quad shows its back, which the back's stencil function hides; the line faces the front, whose
    // function passes. Each face marks the stencil its own way.
    {"StencilsOfEachFace",
     [](const gl::DispatchTable& ext) { StencilEachFace(ext); },
     Other::kLine,
     {std::nullopt, std::nullopt, kN, std::nullopt}},
    // The edges of a back face drawn unfilled take the back's stencil, which the card gives only filled faces.
    {"StencilsOfEachFaceOutlined",
     [](const gl::DispatchTable& ext) {
       StencilEachFace(ext);
       glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
     },
     Other::kPoint,
     {std::nullopt, std::nullopt, kQ, std::nullopt}},
    // No card samples a texture's border: every textured primitive is the processor's.
    {"ATextureWithABorder",
     [](const gl::DispatchTable&) {
       const std::array<uint32_t, 9> texels{0xFF3060C0u, 0xFF3060C0u, 0xFF3060C0u, 0xFF3060C0u, 0xFFE0A040u,
                                            0xFF3060C0u, 0xFF3060C0u, 0xFF3060C0u, 0xFF3060C0u};
       glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 3, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
       glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
       glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
       glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
       glEnable(GL_TEXTURE_2D);
     },
     Other::kTriangle,
     {kB, kB, kB, kB}},
    // The engine of the second generation keeps no spot direction for a light at infinity: every lit primitive
    // changes.
    {"SpotLightAtInfinity",
     [](const gl::DispatchTable&) {
       LightBothFaces(false);
       glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 60);
     },
     Other::kLine,
     {kN, kB, kN, kN}},
};

// How the primitives are given: between glBegin and glEnd, each by a glDrawArrays of its own, or between glBegin and
// glEnd in a display list.
enum class Given { kImmediate, kArrays, kList };

struct Corner {
  float x, y;
};

// Each corner has a colour and a fog coordinate of its own.
void Draw(const gl::DispatchTable& ext, Given given, GLenum mode, std::initializer_list<Corner> corners) {
  const auto colour = [](Corner c) {
    return std::array{0.2f + c.x / 80, 0.9f - c.y / 80, 0.3f + (c.x + c.y) / 200, 0.8f};
  };
  const auto fog = [](Corner c) { return c.x / 8; };
  glNormal3f(0, 0, 1);
  if (given == Given::kImmediate) {
    glBegin(mode);
    for (const Corner c : corners) {
      glColor4fv(colour(c).data());
      ext.glFogCoordfEXT(fog(c));
      glVertex2f(c.x, c.y);
    }
    glEnd();
    return;
  }
  std::vector<float> positions, colours, fogs;
  for (const Corner c : corners) {
    positions.insert(positions.end(), {c.x, c.y});
    const auto rgba = colour(c);
    colours.insert(colours.end(), rgba.begin(), rgba.end());
    fogs.push_back(fog(c));
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
  glVertexPointer(2, GL_FLOAT, 0, positions.data());
  glColorPointer(4, GL_FLOAT, 0, colours.data());
  ext.glFogCoordPointerEXT(GL_FLOAT, 0, fogs.data());
  glDrawArrays(mode, 0, static_cast<GLsizei>(corners.size()));
  glDisableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Every other quad winds the other way.
void Quads(const gl::DispatchTable& ext, Given given) {
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 10; ++column) {
      const float x0 = 1.25f + 6.2f * static_cast<float>(column), y0 = 1.25f + 6.2f * static_cast<float>(row);
      const float x1 = x0 + 5.5f, y1 = y0 + 5.5f;
      if ((row + column) % 2 == 0) {
        Draw(ext, given, GL_QUADS, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
      } else {
        Draw(ext, given, GL_QUADS, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
      }
    }
  }
}

void DrawOther(const gl::DispatchTable& ext, Given given, Other other) {
  switch (other) {
    case Other::kTriangle: return Draw(ext, given, GL_TRIANGLES, {{8.25f, 36.5f}, {56.5f, 39.25f}, {30.75f, 62.5f}});
    case Other::kPoint: return Draw(ext, given, GL_POINTS, {{32.3f, 48.6f}});
    case Other::kLine: return Draw(ext, given, GL_LINES, {{6.3f, 40.2f}, {58.1f, 58.7f}});
  }
}

using Param = std::tuple<sim::Generation, const Row*, Given>;

class ChangedPrimitives : public TwoRoads, public testing::WithParamInterface<Param> {
 protected:
  ChangedPrimitives() : TwoRoads({40, 30, kSize, kSize}, std::get<0>(GetParam())) { samples = row().samples; }

  const Row& row() const { return *std::get<1>(GetParam()); }
  Given given() const { return std::get<2>(GetParam()); }

  // Draws, or compiles into list `name` between glBegin and glEnd and calls it.
  template <typename Draws>
  void InList(GLuint name, Draws drawing) {
    if (given() != Given::kList) return drawing(given());
    glNewList(name, GL_COMPILE);
    drawing(Given::kImmediate);
    glEndList();
    glCallList(name);
  }

  Leaves leaves() const {
    const size_t board = static_cast<size_t>(std::get<0>(GetParam())) - 1;
    if (given() == Given::kArrays && row().fromArrays[board]) return *row().fromArrays[board];
    return *row().leaves[board];
  }

  // The drawing. The card has decoded what it was given of the quads once glFinish returns, before the other
  // primitive: what it decodes after that is the other's.
  // Without `culled`, no face is culled whatever the row sets; with `filled`, every face is filled; with `unsmoothed`,
  // no polygon is smoothed.
  Program Drawing(bool other = true, bool culled = true, bool filled = false, bool unsmoothed = false) {
    return [this, other, culled, filled, unsmoothed](int width, int height) {
      SpanTheViewport(width, height);
      glClearColor(0.1f, 0.1f, 0.1f, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      row().set(ext);
      if (!culled) glDisable(GL_CULL_FACE);
      if (unsmoothed) glDisable(GL_POLYGON_SMOOTH);
      if (filled) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      std::array<GLint, 2> modes{};
      glGetIntegerv(GL_POLYGON_MODE, modes.data());
      quadsFilled_ = modes[0] == GL_FILL && modes[1] == GL_FILL;
      InList(1, [&](Given given) { Quads(ext, given); });
      glFinish();
      ofTheQuads_ = decoded_;
      if (row().otherMode != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, row().otherMode);
      if (other) InList(2, [&](Given given) { DrawOther(ext, given, row().other); });
    };
  }

  PrimitiveTally decoded_;
  PrimitiveTally ofTheQuads_;
  bool quadsFilled_ = true;
};

// A primitive that reached the card shows among its decoded draws, in whatever form the layer drew it in (a smooth
// point as a square, an unfilled polygon as the polygon, say); the quads, each in its own draw, each once, those of a
// culled face among them where the card culls.
TEST_P(ChangedPrimitives, AreAllThatLeaveTheCard) {
  const Leaves leaving = leaves();
  const bool quadsStay = leaving == Leaves::kNothing || leaving == Leaves::kOther;
  const bool otherStays = leaving == Leaves::kNothing || leaving == Leaves::kQuads;
  const PrimitiveTally quads = GivenPrimitives(Drawing(false));
  const PrimitiveTally unculled = GivenPrimitives(Drawing(false, false));
  const PrimitiveTally filled = GivenPrimitives(Drawing(false, false, true));
  // Where the window keeps several samples of each pixel, GL rasterises polygons by their samples whether polygon
  // smoothing is on or not, which the software road, drawing each pixel once, does only without it.
  const sim::Image software = Picture(false, Drawing(true, true, false, row().samples != 0));
  EXPECT_EQ(programDraws_, 0u) << "the card drew some of the program's draws on the software road";
  watcher_ = [this](const sim::Draw& draw) { decoded_ += ProgramTally(draw, kSize, kSize); };
  const sim::Image hardware = Picture(true, Drawing());
  if (quadsStay) {
    EXPECT_TRUE(ofTheQuads_ == quads || ofTheQuads_ == unculled || ofTheQuads_ == filled)
        << "the quads on the card: " << testing::PrintToString(ofTheQuads_) << " of " << testing::PrintToString(quads)
        << " drawn, " << testing::PrintToString(unculled) << " given and " << testing::PrintToString(filled)
        << " filled";
  } else {
    EXPECT_EQ(ofTheQuads_, PrimitiveTally{}) << "the quads on the card";
  }
  const PrimitiveTally other{decoded_.points - ofTheQuads_.points, decoded_.lines - ofTheQuads_.lines,
                             decoded_.triangles - ofTheQuads_.triangles};
  EXPECT_EQ(other != PrimitiveTally{}, otherStays)
      << "the other primitive on the card: " << testing::PrintToString(other);
  EXPECT_GT(PixelsUnlikeTheFirst(hardware), hardware.pixels.size() / 20) << "the picture is nearly empty";
  // The third generation's smoothed points and lines are judged by GL's rule, in the card's own smoothing test: here
  // the quads, below them, are held to the software road pixel by pixel where they are filled.
  const bool third = std::get<0>(GetParam()) == sim::Generation::kG3;
  if (!(third && row().smooths && otherStays)) {
    EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
  }
  if (!third || !quadsFilled_) return;
  for (int y = 0; y < kQuadRows; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const uint32_t card = hardware.At(x, kSize - 1 - y), processor = software.At(x, kSize - 1 - y);
      for (int shift : {0, 8, 16}) {
        ASSERT_NEAR(card >> shift & 0xFF, processor >> shift & 0xFF, kTolerance) << "at " << x << ", " << y;
      }
    }
  }
}

// The fourth generation's card is given no edge flags: unfilled polygons whose edges an edge-flag array or the
// current flag hides are the processor's, from arrays too.
class HiddenEdges : public TwoRoads {
 protected:
  HiddenEdges() : TwoRoads({40, 30, kSize, kSize}, sim::Generation::kG4) {}
};

TEST_F(HiddenEdges, LeaveUnfilledPolygonsToTheProcessor) {
  ExpectTheRoadsAgreeOnTheProcessor([](int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glClearColor(0.1f, 0.1f, 0.1f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    std::vector<float> corners;
    std::vector<GLboolean> flags;
    for (int i = 0; i < 8; ++i) {
      const float x0 = 2.5f + 7.5f * static_cast<float>(i), x1 = x0 + 6;
      corners.insert(corners.end(), {x0, 4.5f, x1, 4.5f, x1, 30.5f, x0, 30.5f});
      const GLboolean second = i % 2 == 0 ? GL_FALSE : GL_TRUE;
      flags.insert(flags.end(), {GL_TRUE, second, GL_TRUE, GL_FALSE});
    }
    glColor3f(0.9f, 0.6f, 0.2f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners.data());
    glEnableClientState(GL_EDGE_FLAG_ARRAY);
    glEdgeFlagPointer(0, flags.data());
    glDrawArrays(GL_QUADS, 0, 32);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    // Every edge hidden by the current flag: nothing of these is drawn.
    glTranslatef(0, 30, 0);
    glEdgeFlag(GL_FALSE);
    glDrawArrays(GL_QUADS, 0, 32);
    glEdgeFlag(GL_TRUE);
    glDisableClientState(GL_VERTEX_ARRAY);
  });
}

// Changes of fragment state, each made and undone around a draw, and a band of the window for each. Fog comes last.
struct Change {
  void (*make)();
  void (*undo)();
};

const Change kChanges[] = {
    {[] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); }, [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }},
    {[] {
       glEnable(GL_BLEND);
       glBlendFunc(GL_ONE, GL_ONE);
     },
     [] { glDisable(GL_BLEND); }},
    {[] {
       glEnable(GL_ALPHA_TEST);
       glAlphaFunc(GL_GREATER, 0.9f);
     },
     [] { glDisable(GL_ALPHA_TEST); }},
    {[] {
       glEnable(GL_COLOR_LOGIC_OP);
       glLogicOp(GL_XOR);
     },
     [] { glDisable(GL_COLOR_LOGIC_OP); }},
    // At the eye's distance of 0, all fog colour.
    {[] {
       const GLfloat colour[] = {0.9f, 0.2f, 0.9f, 1};
       glEnable(GL_FOG);
       glFogi(GL_FOG_MODE, GL_LINEAR);
       glFogf(GL_FOG_START, -1);
       glFogf(GL_FOG_END, 0);
       glFogfv(GL_FOG_COLOR, colour);
     },
     [] { glDisable(GL_FOG); }},
};

void FromArrays(GLenum mode, std::initializer_list<float> corners) {
  const std::vector<float> positions(corners);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, positions.data());
  glDrawArrays(mode, 0, static_cast<GLsizei>(positions.size() / 2));
  glDisableClientState(GL_VERTEX_ARRAY);
}

// What the processor draws of a state that the card draws in part, or not at all.
class FourthGenerationHandOvers : public TwoRoads {
 protected:
  FourthGenerationHandOvers() : TwoRoads({40, 30, kSize, kSize}, sim::Generation::kG4) {}

  static void Clear(int width, int height) {
    SpanTheViewport(width, height);
    glClearColor(0.1f, 0.1f, 0.1f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

// After a line between glBegin and glEnd, which the processor takes under flat shading, the state changes and array
// draws follow: a line, which the processor draws under the state as it now is, and a point, which the card draws.
TEST_F(FourthGenerationHandOvers, ArrayDrawsAfterAPrimitiveTakenOverGoByTheirKindUnderTheStateAsItIs) {
  PrimitiveTally decoded;
  watcher_ = [&](const sim::Draw& draw) { decoded += ProgramTally(draw, kSize, kSize); };
  ExpectTheRoadsAgree([&](int width, int height) {
    Clear(width, height);
    glShadeModel(GL_FLAT);
    glLineWidth(3);
    glPointSize(4);
    float y = 4;
    for (const Change& change : kChanges) {
      glColor4f(0.9f, 0.7f, 0.3f, 0.5f);
      glBegin(GL_LINES);
      glVertex2f(4, y);
      glVertex2f(60, y);
      glEnd();
      change.make();
      FromArrays(GL_LINES, {4, y + 4, 44, y + 4});
      FromArrays(GL_POINTS, {54, y + 4});
      change.undo();
      y += 12;
    }
  });
  EXPECT_EQ(decoded, (PrimitiveTally{std::size(kChanges), 0, 0})) << "only the points reach the card";
}

// A vertex program that leaves the fog coordinate unwritten under GL's fog is the processor's to run, so its
// vertices and what it rasterises from them: through every change of the fragment state but fog's.
TEST_F(FourthGenerationHandOvers, AProgramsVerticesAreRasterisedUnderTheStateAsItIs) {
  ExpectTheRoadsAgreeOnTheProcessor([&](int width, int height) {
    Clear(width, height);
    const std::string text =
        "!!ARBvp1.0\nPARAM mvp[4] = {state.matrix.mvp};\nDP4 result.position.x, mvp[0], vertex.position;\n"
        "DP4 result.position.y, mvp[1], vertex.position;\nDP4 result.position.z, mvp[2], vertex.position;\n"
        "DP4 result.position.w, mvp[3], vertex.position;\nMOV result.color, vertex.color;\nEND\n";
    GLuint program = 0;
    ext.glGenProgramsARB(1, &program);
    ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
    ext.glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                           text.data());
    glEnable(GL_VERTEX_PROGRAM_ARB);
    // Fog that changes nothing.
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 0);
    float y = 4;
    for (const Change& change : std::span(kChanges).first(std::size(kChanges) - 1)) {
      glColor4f(0.9f, 0.7f, 0.3f, 0.5f);
      FromArrays(GL_QUADS, {4, y, 60, y, 60, y + 3, 4, y + 3});
      change.make();
      FromArrays(GL_QUADS, {4, y + 4, 60, y + 4, 60, y + 7, 4, y + 7});
      change.undo();
      y += 12;
    }
    glDisable(GL_VERTEX_PROGRAM_ARB);
    ext.glDeleteProgramsARB(1, &program);
  });
}

// Lines lit on both sides take the front colours, on the card, beside every coordinate set and fog that they have.
TEST_F(FourthGenerationHandOvers, LinesLitOnBothSidesStayOnTheCardWithTheirTexturesAndFog) {
  ExpectTheRoadsAgree([&](int width, int height) {
    Clear(width, height);
    std::array<uint32_t, 16> texels;
    for (size_t i = 0; i < texels.size(); ++i) {
      texels[i] = std::array{0xFF3060C0u, 0xFFE0A040u, 0xFF20E040u}[i % 3];
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    LightBothFaces(true);
    glLineWidth(3);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, -1);
    glFogf(GL_FOG_END, 2);
    glNormal3f(0, 0, 1);
    glBegin(GL_LINES);
    for (int i = 0; i < 6; ++i) {
      glTexCoord2f(0, 0.1f * i);
      glVertex2f(4, 4 + 10 * i);
      glTexCoord2f(1, 0.1f * i + 0.5f);
      glVertex2f(60, 8 + 10 * i);
    }
    glEnd();
  });
}

std::vector<Param> Params() {
  std::vector<Param> params;
  for (const sim::Generation generation :
       {sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3, sim::Generation::kG4}) {
    for (const Row& row : kRows) {
      if (!row.leaves[static_cast<size_t>(generation) - 1]) continue;
      for (const Given given : {Given::kImmediate, Given::kArrays, Given::kList})
        params.emplace_back(generation, &row, given);
    }
  }
  return params;
}

std::string NameOf(const testing::TestParamInfo<Param>& info) {
  constexpr const char* kGiven[] = {"", "FromArrays", "FromAList"};
  const char* given = kGiven[static_cast<size_t>(std::get<2>(info.param))];
  return std::string(std::get<1>(info.param)->name) + given + "On" + GenerationName(std::get<0>(info.param));
}

INSTANTIATE_TEST_SUITE_P(States, ChangedPrimitives, testing::ValuesIn(Params()), NameOf);

}  // namespace
}  // namespace zrv::test
