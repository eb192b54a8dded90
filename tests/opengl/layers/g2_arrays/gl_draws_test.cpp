// What programs draw on a second-generation board, through the GL commands alone: the packets of the simplest draws,
// the layouts that validation picks, and the primitives that the card decodes from immediate mode, the array draws and
// the multi-draws, across as many streams as they fill.
#include <GL/glext.h>

#include <cmath>
#include <functional>
#include <random>

#include "opengl/layers/g2/draw/wrap.h"
#include "opengl/state/command_cursor.h"
#include "tests/opengl/layers/g2_arrays/arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::SizeIs;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// What a vertex must keep on its way to the card.
struct Seen {
  std::array<float, 4> position;
  std::array<float, 4> colour;
  // Floats are compared exactly, without a tolerance, so an expected value has to be computed just
  // as the decoded one comes out, such as a byte divided by 255.0f.
  bool operator==(const Seen&) const = default;
};
using Primitives = std::vector<std::vector<Seen>>;

// GoogleTest finds this by its name and argument type when it reports a mismatch. It leaves out w,
// blue and alpha, which the comparison does look at.
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "(" << seen.position[0] << " " << seen.position[1] << " " << seen.position[2] << " / " << seen.colour[0]
       << " " << seen.colour[1] << ")";
}

// Polygons as the fans that they are drawn as, so that one split into two parts reads as the whole. `of` takes what
// a comparison looks at from each vertex.
template <typename Of>
auto PrimitivesAs(const sim::Draw& draw, Of of) {
  using T = decltype(of(sim::DrawVertex{}));
  std::vector<std::vector<T>> primitives;
  for (const auto& each : draw.Primitives()) {
    std::vector<T> seen;
    for (const sim::DrawVertex& v : each) seen.push_back(of(v));
    if (draw.primitive == sim::Primitive::kPolygon) {
      // Five vertices become 0 1 2, 0 2 3 and 0 3 4. A polygon cut after vertex 3 gives 0 1 2 and
      // 0 2 3 from its first part and 0 3 4 from its second, hence the same list.
      for (size_t i = 2; i < seen.size(); ++i) primitives.push_back({seen[0], seen[i - 1], seen[i]});
    } else {
      primitives.push_back(std::move(seen));
    }
  }
  return primitives;
}

Primitives PrimitivesOf(const sim::Draw& draw) {
  return PrimitivesAs(draw, [](const sim::DrawVertex& v) { return Seen{v.position, v.colour}; });
}

sim::Primitive PrimitiveOf(GLenum mode) {
  // The mode has to be one of kModes, as the entry found is read directly.
  return std::ranges::find(kModes, mode, &std::pair<GLenum, sim::Primitive>::first)->second;
}

// The primitives that a mode makes of the vertices, the winding of strips included.
Primitives Expected(GLenum mode, const std::vector<Seen>& vertices) {
  // The expected side is one draw that holds all the vertices, split by the same Primitives() as
  // the decoded draws. A comparison therefore shows whether cutting the primitive into streams
  // lost, repeated or turned anything.
  sim::Draw draw{.primitive = PrimitiveOf(mode), .format = 0, .fromArrays = false};
  for (const Seen& seen : vertices) draw.vertices.push_back({.position = seen.position, .colour = seen.colour});
  return PrimitivesOf(draw);
}

// The fixture for draws made through the GL commands. Its helpers make numbered vertices, send
// them by immediate mode or by arrays, and turn what the simulated card decoded back into
// primitives, so that a test compares two lists. The order is to send, then to read once: a read
// returns what was drawn since the last one.
class GlDraws : public ArraysTest {
 protected:
  // Set in the constructor, which GoogleTest runs before SetUp.
  GlDraws() { hardwareTransform = true; }

  // Without the empty triangle that follows the end of an immediate primitive.
  template <typename Of>
  auto DrawnAs(Of of) {
    // The list's type follows from what `of` returns; the call inside decltype is not evaluated.
    decltype(PrimitivesAs(sim::Draw{}, of)) all;
    for (const sim::Draw& draw : Drawn()) {
      const auto atOrigin = [](const sim::DrawVertex& v) { return v.position == sim::DrawVertex::Vector{0, 0, 0, 1}; };
      // A draw is left out if it has three vertices and all of them are at the origin, so the
      // vertices that a test sends must not look like that. Those of VertexOf do not, since their
      // y starts at 1.
      if (draw.vertices.size() == 3 && std::ranges::all_of(draw.vertices, atOrigin)) continue;
      std::ranges::move(PrimitivesAs(draw, of), std::back_inserter(all));
    }
    return all;
  }
  Primitives DrawnPrimitives() {
    return DrawnAs([](const sim::DrawVertex& v) { return Seen{v.position, v.colour}; });
  }

  // Vertex i of a draw: its own place and colour, the colour in bytes so that it reaches the card unchanged.
  static Seen VertexOf(size_t i) {
    const float f = static_cast<float>(i);
    // Red counts from 0 to 250 and green counts the rounds, so the pair repeats only after 251 *
    // 251 = 63001 vertices. Vertex 12000 has red 203 and green 47. Both are whole bytes over 255,
    // which Byte turns back into the same bytes.
    return {{f, f * 0.5f + 1, -f, 1}, {(i % 251) / 255.0f, (i / 251 % 251) / 255.0f, 3 / 255.0f, 1}};
  }
  // Rounds instead of truncating, because a byte divided by 255 and multiplied again may land just
  // below the whole number.
  static GLubyte Byte(float channel) { return static_cast<GLubyte>(std::lround(channel * 255)); }
  static std::vector<Seen> Vertices(size_t count) {
    std::vector<Seen> vertices;
    for (size_t i = 0; i < count; ++i) vertices.push_back(VertexOf(i));
    return vertices;
  }
  static void SendImmediate(GLenum mode, const std::vector<Seen>& vertices) {
    glBegin(mode);
    for (const Seen& v : vertices) {
      // The colour goes before the position, since glVertex takes the colour in force when it is
      // called. Alpha is not sent: glColor3ub sets it to 1, which is also what VertexOf gives.
      glColor3ub(Byte(v.colour[0]), Byte(v.colour[1]), Byte(v.colour[2]));
      glVertex3f(v.position[0], v.position[1], v.position[2]);
    }
    glEnd();
  }

  // Arrays of the same vertices: positions of three floats, and colours of four bytes, or of three, which no layout
  // has.
  void PointArrays(const std::vector<Seen>& vertices, bool withLayout) {
    const int channels = withLayout ? 4 : 3;
    // The vectors are refilled in place, which may move their storage, so both pointers are given
    // to GL again after the loop.
    positions_.clear();
    colours_.clear();
    for (const Seen& v : vertices) {
      positions_.insert(positions_.end(), v.position.begin(), v.position.begin() + 3);
      for (int c = 0; c < channels; ++c) colours_.push_back(Byte(v.colour[c]));
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions_.data());
    glColorPointer(channels, GL_UNSIGNED_BYTE, 0, colours_.data());
  }

  // The number of streams submitted so far. Tests use the difference between two calls to learn
  // whether a stream ended in between.
  uint64_t Submitted() { return Submissions().size(); }

 private:
  // Members rather than locals, because GL keeps the client pointers and reads the arrays when a
  // draw is made, after PointArrays has returned.
  std::vector<float> positions_;
  std::vector<GLubyte> colours_;
};

TEST_F(GlDraws, ATriangleOfPositionsIsOneRunOfNineFloatsBetweenTheStartAndTheEnd) {
  const float positions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  Settle();
  // Fourteen words in all: two that open the primitive, one header, nine floats and two that close
  // it. The comparison is exact and leaves no room for words of state, so Settle has to come
  // before the draw.
  Words expected = {0x821, 0x244, 0xC0082D00};
  for (const float p : positions) expected.push_back(Bits(p));
  expected.insert(expected.end(), {0x927, 0});
  EXPECT_THAT(Emitted([] { glDrawArrays(GL_TRIANGLES, 0, 3); }), ElementsAreArray(expected));
  EXPECT_THAT(Drawn(), SizeIs(1));
}

// A locked range keeps every draw off the array layouts, a listed one as much as a single one.
TEST_F(GlDraws, UnderALockedRangeAMultiDrawWritesWhatItsSingleDrawsWrite) {
  const float positions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const GLubyte indices[] = {0, 1, 2, 1, 2, 3};
  const GLint firsts[] = {0, 1};
  const GLsizei counts[] = {3, 3};
  // The second list starts at the fourth index and names 1, 2, 3, the same vertices as the array
  // draw from 1, so both kinds of draw cover the same two triangles.
  const void* lists[] = {indices, indices + 3};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  Settle();
  // Taken before the lock, as a sample of what the layout's own path writes for these two draws.
  const Words fast = Emitted([&] { glMultiDrawArraysEXT(GL_TRIANGLES, firsts, counts, 2); });
  glLockArraysEXT(0, 4);
  Settle();
  const Words arrays = Emitted([] {
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDrawArrays(GL_TRIANGLES, 1, 3);
  });
  const Words elements = Emitted([&] {
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, indices);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, indices + 3);
  });
  // Without this difference the lock would not have moved the draws to another path, and the
  // equalities below would say nothing about it.
  ASSERT_NE(arrays, fast);
  EXPECT_EQ(Emitted([&] { glMultiDrawArraysEXT(GL_TRIANGLES, firsts, counts, 2); }), arrays);
  EXPECT_EQ(Emitted([&] { glMultiDrawElementsEXT(GL_TRIANGLES, counts, GL_UNSIGNED_BYTE, lists, 2); }), elements);
  glUnlockArraysEXT();
}

TEST_F(GlDraws, AByteColourIsOnePackedWordAndReadsBackAfterAWrap) {
  // Red and the alpha of 255 that three components imply are the outer bytes of the word; green
  // and blue are the zero bytes between them.
  EXPECT_THAT(Emitted([] { glColor3ub(255, 0, 0); }), ElementsAre(0x923, 0xFF0000FFu));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_THAT(colour, ElementsAre(1, 0, 0, 1));

  // The packet lies in a primitive that fills its stream and is carried into the next one.
  glBegin(GL_TRIANGLES);
  glColor3ub(255, 0, 0);
  // No room is left, so the next packet cannot go into this stream. The colour turns green behind
  // that point and red again before glEnd, so reading back 0, 1, 0, 1 would mean that the last
  // change was lost.
  FillStreamUpTo(0);
  glColor3ub(0, 255, 0);
  glVertex3f(0, 0, 0);
  glColor3ub(255, 0, 0);
  glEnd();
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_THAT(colour, ElementsAre(1, 0, 0, 1));
}

TEST_F(GlDraws, ByteColoursByIndexAndEqualNormalsOfDoublesTakeTheirLayoutsWords) {
  MakeElements(3);
  UseLayout(G2_FAST_PATH_COLOR_UBYTE4);
  Settle();
  const GLushort indices[] = {0, 1, 2};
  // Two words open the primitive, each vertex takes two of colour and four of position, and two
  // words close it: 2 + 3 * 6 + 2 = 22.
  EXPECT_THAT(Emitted([&] { glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, indices); }), SizeIs(22));

  // All three normals become the same (0, 1, 0), so the draw below may write the normal once: 2 +
  // 4 + 3 * 4 + 2 = 20 words, where one for each vertex would make 28.
  for (Element& e : elements) std::ranges::copy(std::array{0.0f, 1.0f, 0.0f}, e.normal);
  glEnable(GL_LIGHTING);
  UseLayout(G2_FAST_PATH_POSITION_DOUBLE | G2_FAST_PATH_NORMAL | G2_FAST_PATH_COLOR_FLOAT4);
  Settle();
  EXPECT_THAT(Emitted([] { glDrawArrays(GL_TRIANGLES, 0, 3); }), SizeIs(20)) << "lit, the colours are not read";
  EXPECT_EQ(Layer().fastPathFormat, G2_FAST_PATH_POSITION_DOUBLE | G2_FAST_PATH_NORMAL);
}

TEST_F(GlDraws, ValidationPicksTheLayoutOfTheArraysThatTheStateReads) {
  MakeElements(4);
  struct Case {
    const char* name;
    std::function<void()> set;
    G2FastPathFormat layout;
  };
  const Element& e = elements.front();
  constexpr GLsizei kStride = sizeof(Element);
  // The cases build on each other: each `set` changes the state that the one before it left, so
  // they cannot be reordered or run alone. Colour material, for example, brings the colours back
  // because the case before it turned the lighting on.
  const Case cases[] = {
      {"positions", [] {}, 0},
      {"colours of three floats", [&] { glEnableClientState(GL_COLOR_ARRAY); }, G2_FAST_PATH_COLOR_FLOAT3},
      {"normals unlit are not read", [&] { glEnableClientState(GL_NORMAL_ARRAY); }, G2_FAST_PATH_COLOR_FLOAT3},
      {"lit, colours are not read", [] { glEnable(GL_LIGHTING); }, G2_FAST_PATH_NORMAL},
      {"unless they are the material", [] { glEnable(GL_COLOR_MATERIAL); },
       G2_FAST_PATH_NORMAL | G2_FAST_PATH_COLOR_FLOAT3},
      {"coordinates of a textured unit",
       [] {
         glEnableClientState(GL_TEXTURE_COORD_ARRAY);
         glEnable(GL_TEXTURE_2D);
       },
       G2_FAST_PATH_NORMAL | G2_FAST_PATH_COLOR_FLOAT3 | G2_FAST_PATH_TEXCOORD0},
      {"generated coordinates", [] { glEnable(GL_TEXTURE_GEN_S); }, G2_FAST_PATH_NORMAL | G2_FAST_PATH_COLOR_FLOAT3},
      {"doubles", [&] { glVertexPointer(3, GL_DOUBLE, kStride, e.positionDouble); },
       G2_FAST_PATH_POSITION_DOUBLE | G2_FAST_PATH_NORMAL | G2_FAST_PATH_COLOR_FLOAT3},
      {"a fog-coordinate array", [] { glEnableClientState(GL_FOG_COORDINATE_ARRAY_EXT); }, G2_FAST_PATH_NONE},
      {"colours of shorts",
       [&] {
         // The fog-coordinate array goes off first; otherwise it would still rule out a layout and
         // the shorts would not be what is tested.
         glDisableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
         glColorPointer(4, GL_SHORT, kStride, e.bytes);
       },
       G2_FAST_PATH_NONE},
      {"positions of two",
       [&] {
         // The colours go back to a form that has a layout, which leaves the two-component
         // positions as the reason for having none. The case after this one relies on it too.
         glColorPointer(4, GL_UNSIGNED_BYTE, kStride, e.bytes);
         glVertexPointer(2, GL_FLOAT, kStride, e.position);
       },
       G2_FAST_PATH_NONE},
      {"positions of ints", [&] { glVertexPointer(3, GL_INT, kStride, e.position); }, G2_FAST_PATH_NONE},
  };
  // All the pointers are set here while only the positions are enabled, so that most cases need no
  // more than a switch. Nothing is drawn in this test.
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, kStride, e.position);
  glColorPointer(3, GL_FLOAT, kStride, e.color);
  glNormalPointer(GL_FLOAT, kStride, e.normal);
  glTexCoordPointer(2, GL_FLOAT, kStride, e.texCoord);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.set();
    // The layout is read after Settle, so that it is the one picked for the state that the case
    // has just set.
    Settle();
    EXPECT_EQ(Layer().fastPathFormat, each.layout);
  }
}

TEST_F(GlDraws, LongStripsAndFansKeepEachTriangleOnceAcrossStreams) {
  // At six words for each vertex, two of colour and four of position, this comes to about 120000
  // words, which takes several streams.
  constexpr size_t kVertices = 20000;
  const std::vector<Seen> vertices = Vertices(kVertices);
  for (const GLenum mode : {GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN}) {
    SCOPED_TRACE(mode);
    const uint64_t before = Submitted();
    SendImmediate(mode, vertices);
    const Primitives drawn = DrawnPrimitives();
    // Makes sure that the primitive was really cut; in a single stream the comparison below would
    // prove nothing about carried vertices.
    EXPECT_GT(Submitted() - before, 2u);
    // A strip or a fan of n vertices has n - 2 triangles. A greater number here means that a cut
    // drew one twice, a smaller one that a triangle was lost.
    EXPECT_THAT(drawn, SizeIs(kVertices - 2));
    EXPECT_EQ(drawn, Expected(mode, vertices));
  }
}

// Sizes that cross several streams, and some that fill one to within a vertex. Each mode is a test of its own, so that
// they run side by side.
class EveryMode : public GlDraws, public ::testing::WithParamInterface<std::pair<GLenum, sim::Primitive>> {};

TEST_P(EveryMode, EveryCommandDecodesToItsPrimitivesOnceWithTheirWinding) {
  const GLenum mode = GetParam().first;
  // 12007 is the largest first of the single draws, 7, plus the largest count, 12000, so no range
  // runs past the end.
  const std::vector<Seen> vertices = Vertices(12007);
  const auto range = [&](size_t first, size_t count) {
    return std::vector<Seen>(vertices.begin() + first, vertices.begin() + first + count);
  };
  std::vector<GLuint> indices(vertices.size());
  // 7919 and 12007 have no common factor, so the list names every vertex once in a scattered
  // order: 0, 7919, 3831, 11750 and so on. A draw that ignored the indices would not match it.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<GLuint>((i * 7919) % indices.size());
  const auto indexed = [&](size_t count) {
    std::vector<Seen> picked;
    for (size_t i = 0; i < count; ++i) picked.push_back(vertices[indices[i]]);
    return picked;
  };
  for (const size_t count : {size_t{3}, size_t{4}, size_t{301}, size_t{5999}, size_t{12000}}) {
    SCOPED_TRACE(count);
    // The vertices that glDrawArrays and glDrawElements should use, cut down to whole primitives.
    // Of 301 vertices, triangles, quads and lines use 300 and a line strip uses them all; of 3,
    // quads use none.
    const uint32_t whole = [&] {
      const uint32_t step = mode == GL_TRIANGLES                        ? 3
                            : mode == GL_QUADS                          ? 4
                            : mode == GL_LINES || mode == GL_QUAD_STRIP ? 2
                                                                        : 1;
      return static_cast<uint32_t>(count - count % step);
    }();

    SendImmediate(mode, range(0, count));
    EXPECT_EQ(DrawnPrimitives(), Expected(mode, range(0, count))) << "immediate";

    for (const bool layout : {true, false}) {
      SCOPED_TRACE(layout ? "a layout" : "no layout");
      PointArrays(vertices, layout);
      Settle();
      // Both ways of drawing should give the same primitives, so a wrong path would not show in
      // the comparisons. This makes sure that the intended one is taken.
      ASSERT_EQ(Layer().fastPathFormat, layout ? G2_FAST_PATH_COLOR_UBYTE4 : G2_FAST_PATH_NONE);
      // Starts at 7 rather than 0, so that a first that is ignored shows up as wrong vertices.
      glDrawArrays(mode, 7, static_cast<GLsizei>(count));
      EXPECT_EQ(DrawnPrimitives(), Expected(mode, range(7, whole))) << "glDrawArrays";
      glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT, indices.data());
      EXPECT_EQ(DrawnPrimitives(), Expected(mode, indexed(whole))) << "glDrawElements";

      // Three draws of the list, one of them empty; the counts are not trimmed.
      const GLint firsts[] = {0, 5, 11};
      const GLsizei counts[] = {static_cast<GLsizei>(count), 0, static_cast<GLsizei>(count / 2)};
      const GLvoid* lists[] = {indices.data(), indices.data(), indices.data() + 11};
      glMultiDrawArraysEXT(mode, firsts, counts, 3);
      Primitives expected = Expected(mode, range(0, count));
      // The empty draw in the middle adds nothing, and the third follows the first in the order of
      // the list.
      std::ranges::move(Expected(mode, range(11, count / 2)), std::back_inserter(expected));
      EXPECT_EQ(DrawnPrimitives(), expected) << "glMultiDrawArraysEXT";
      glMultiDrawElementsEXT(mode, counts, GL_UNSIGNED_INT, lists, 3);
      expected = Expected(mode, indexed(count));
      std::vector<Seen> second;
      // The third list begins at index 11, so the last entry read is 11 + 6000 - 1, well inside
      // the 12007.
      for (size_t i = 0; i < count / 2; ++i) second.push_back(vertices[indices[11 + i]]);
      std::ranges::move(Expected(mode, second), std::back_inserter(expected));
      EXPECT_EQ(DrawnPrimitives(), expected) << "glMultiDrawElementsEXT";
      // The arrays go off before the next round refills the vectors, so that immediate mode and
      // the refill happen without an enabled array that points to them.
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_COLOR_ARRAY);
    }
  }
  // GL keeps an error until it is read, so one check at the end answers for every command of the
  // loops.
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// In the order of the modes' table.
constexpr const char* kModeNames[] = {"Points",        "Lines",       "LineLoop", "LineStrip", "Triangles",
                                      "TriangleStrip", "TriangleFan", "Quads",    "QuadStrip", "Polygon"};
// This compares the number of names alone; whoever changes kModes must keep the order here in step
// by hand.
static_assert(std::size(kModeNames) == std::size(kModes));

// The instance has no prefix, so a test ends in the name of its mode, such as Triangles.
// GoogleTest wants these names to be unique.
INSTANTIATE_TEST_SUITE_P(, EveryMode, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(kModeNames[info.index]); });

TEST_F(GlDraws, TheDrawsRefuseWhatGlRefusesAndDrawNothing) {
  const float positions[9] = {};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  Settle();
  const GLushort indices[] = {0, 1, 2};
  struct Case {
    const char* name;
    std::function<void()> draw;
    GLenum error;
  };
  const GLint negative[] = {-1};
  const GLsizei three[] = {3};
  const Case cases[] = {
      {"negative count", [] { glDrawArrays(GL_TRIANGLES, 0, -1); }, GL_INVALID_VALUE},
      {"mode", [] { glDrawArrays(GL_POLYGON + 1, 0, 3); }, GL_INVALID_ENUM},
      {"negative first", [] { glDrawArrays(GL_TRIANGLES, -1, 3); }, GL_INVALID_VALUE},
      {"too few", [] { glDrawArrays(GL_TRIANGLES, 0, 2); }, GL_NO_ERROR},
      {"index type", [&] { glDrawElements(GL_TRIANGLES, 3, GL_FLOAT, indices); }, GL_INVALID_ENUM},
      {"negative index count", [&] { glDrawElements(GL_TRIANGLES, -3, GL_UNSIGNED_SHORT, indices); }, GL_INVALID_VALUE},
      {"a listed negative first", [&] { glMultiDrawArraysEXT(GL_TRIANGLES, negative, three, 1); }, GL_INVALID_VALUE},
      {"inside glBegin",
       [] {
         // The glEnd matches its glBegin and raises nothing, so the error read afterwards comes
         // from glDrawArrays. It also leaves GL outside a primitive, as the case after it needs.
         glBegin(GL_POINTS);
         glDrawArrays(GL_TRIANGLES, 0, 3);
         glEnd();
       },
       GL_INVALID_OPERATION},
      {"glEnd alone", [] { glEnd(); }, GL_INVALID_OPERATION},
      {"glBegin of no mode", [] { glBegin(GL_POLYGON + 1); }, GL_INVALID_ENUM},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.draw();
    // Reading the error clears it, so no case sees the error of the one before.
    EXPECT_EQ(glGetError(), each.error);
    EXPECT_THAT(DrawnPrimitives(), SizeIs(0));
  }
}

// Every array draw refuses while a buffer of an enabled array is mapped, whichever path it would take, and draws
// again once the buffer is unmapped.
TEST_F(GlDraws, ArraysInAMappedBufferAreNotDrawn) {
  // The context's own entries, as the program's look-ups of the extension's commands answer them.
  const DispatchTable& ext = *ctx->immediate;
  // The first vertex is at (0, 1, 0), so DrawnPrimitives does not take this triangle for the empty
  // one and drop it.
  const std::vector<Seen> vertices = Vertices(3);
  std::vector<float> positions;
  for (const Seen& v : vertices) positions.insert(positions.end(), v.position.begin(), v.position.begin() + 3);
  const GLuint buffer =
      ext.glNewObjectBufferZRV(static_cast<GLsizei>(positions.size() * sizeof(float)), positions.data(), GL_STATIC_ZRV);
  glEnableClientState(GL_VERTEX_ARRAY);
  // The positions come from the buffer, tightly packed and from offset 0, so that mapping the
  // buffer affects the one array that is enabled.
  ext.glArrayObjectZRV(GL_VERTEX_ARRAY, 3, GL_FLOAT, 0, buffer, 0);
  Settle();
  const GLushort indices[] = {0, 1, 2};
  const GLint first[] = {0};
  const GLsizei three[] = {3};
  const void* const lists[] = {indices};
  const std::function<void()> draws[] = {
      [] { glDrawArrays(GL_TRIANGLES, 0, 3); },
      [&] { glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, indices); },
      [&] { glMultiDrawArraysEXT(GL_TRIANGLES, first, three, 1); },
      [&] { glMultiDrawElementsEXT(GL_TRIANGLES, three, GL_UNSIGNED_SHORT, lists, 1); },
  };
  // Each command runs twice, first with the buffer mapped and then with it unmapped, and leaves it
  // unmapped for the next. The first glGetError also clears the refusal, so the second one reports
  // on the repeated draw alone.
  for (size_t i = 0; i < std::size(draws); ++i) {
    SCOPED_TRACE(i);
    ext.glMapObjectBufferZRV(buffer);
    draws[i]();
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});
    EXPECT_THAT(DrawnPrimitives(), SizeIs(0));
    ext.glUnmapObjectBufferZRV(buffer);
    draws[i]();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_THAT(DrawnPrimitives(), SizeIs(1));
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Both modes need their first vertex until the end: the loop's last line returns to it and each
// triangle of the polygon starts from it. With 9000 vertices it lies in a stream long submitted
// when glEnd comes. Two and four components alternate, so the carried vertices differ in form.
TEST_F(GlDraws, LoopsAndPolygonsOfTwoAndFourComponentsCloseAcrossStreams) {
  constexpr size_t kVertices = 9000;
  for (const GLenum mode : {GL_LINE_LOOP, GL_POLYGON}) {
    SCOPED_TRACE(mode);
    std::vector<Seen> vertices;
    glBegin(mode);
    glColor4f(0.5f, 0.25f, 0, 1);  // Before the first vertex only: carried vertices keep it.
    for (size_t i = 0; i < kVertices; ++i) {
      const float f = static_cast<float>(i);
      if (i % 2 == 0) {
        glVertex2f(f, 1);
        // GL fills in z = 0 and w = 1 for two components; the four-component vertices keep their
        // own w of 4.
        vertices.push_back({{f, 1, 0, 1}, {0.5f, 0.25f, 0, 1}});
      } else {
        glVertex4f(f, 2, 3, 4);
        vertices.push_back({{f, 2, 3, 4}, {0.5f, 0.25f, 0, 1}});
      }
    }
    glEnd();
    EXPECT_EQ(DrawnPrimitives(), Expected(mode, vertices));
  }
}

TEST_F(GlDraws, VerticesCarriedIntoTheNextStreamKeepTheirOwnColours) {
  // Two colours per triangle strip vertex pair, changed only every other vertex: the carried vertices must be given
  // the colour they had, not the one in force when the stream ended.
  std::vector<Seen> vertices;
  glBegin(GL_TRIANGLE_STRIP);
  for (size_t i = 0; i < 30000; ++i) {
    const float f = static_cast<float>(i);
    // Whole division makes pairs: vertices 0 and 1 get red 0, vertices 2 and 3 get 1/256, and so
    // on up to 199/256. Multiples of 1/256 are exact in a float, so the exact comparison holds.
    const float red = static_cast<float>(i / 2 % 200) / 256;
    // The odd vertices rely on the colour still in force. If a stream ends just after an even
    // vertex, the two last vertices have different colours, which one colour for both would get
    // wrong.
    if (i % 2 == 0) glColor3f(red, 0, 1);
    glVertex3f(f, 0, 0);
    vertices.push_back({{f, 0, 0, 1}, {red, 0, 1, 1}});
  }
  glEnd();
  EXPECT_EQ(DrawnPrimitives(), Expected(GL_TRIANGLE_STRIP, vertices));
}

// The second and third units' coordinates, given before glBegin and first changed inside the primitive as the stream
// fills: the vertices carried into the next stream keep the values that they were given, not the ones in force when
// the stream ended; so do those of a primitive that moves whole.
TEST_F(GlDraws, CarriedVerticesKeepTheLaterUnitsCoordinates) {
  using Units = std::array<std::array<float, 2>, 2>;
  constexpr Units kBefore{{{1, 2}, {3, 4}}};
  constexpr Units kAfter{{{5, 6}, {7, 8}}};
  const auto change = [](const Units& to) {
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, to[0][0], to[0][1]);
    glMultiTexCoord2fARB(GL_TEXTURE2_ARB, to[1][0], to[1][1]);
  };
  std::vector<Units> given;
  const auto vertex = [&](const Units& units) {
    // The x of a vertex is its index in `given`, read before the vertex is added. The check below
    // uses it to find what a decoded vertex was given.
    glVertex3f(static_cast<float>(given.size()), 0, 0);
    given.push_back(units);
  };
  struct Case {
    const char* name;
    GLenum mode;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"a strip whose last vertices are carried", GL_TRIANGLE_STRIP,
       [&] {
         while (ctx->cursor->FreeDwords() >= 12) vertex(kBefore);
         // Fewer than 12 words are free here and the six vertices that follow need four each, so
         // the stream ends among them. By then the new coordinates are in force, while the last
         // vertices before the change still need the old ones.
         change(kAfter);
         for (int i = 0; i < 6; ++i) vertex(kAfter);
       }},
      {"two vertices of a triangle, moved whole", GL_TRIANGLES,
       [&] {
         vertex(kBefore);
         vertex(kBefore);
         // With two vertices given and no triangle complete, the coordinates are changed until a
         // stream is submitted. The unfinished triangle has to go on in the new stream with the
         // old coordinates on its first two vertices.
         const uint64_t before = Submitted();
         while (Submitted() == before) change(kAfter);
         vertex(kAfter);
       }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    given.clear();
    change(kBefore);
    Settle();
    FillStreamUpTo(2000);
    // Counted after the filling, which may submit streams of its own, so that the difference
    // stands for the primitive alone.
    const uint64_t before = Submitted();
    glBegin(each.mode);
    each.draw();
    glEnd();
    EXPECT_GT(Submitted(), before) << "the primitive went on in another stream";
    size_t triangles = 0;
    for (const sim::Draw& draw : Drawn()) {
      const auto atOrigin = [](const sim::DrawVertex& v) { return v.position == sim::DrawVertex::Vector{0, 0, 0, 1}; };
      // The same empty triangle that DrawnAs leaves out. Vertex 0 is at the origin as well, but
      // the others have an x above 0, so no real triangle is skipped.
      if (draw.vertices.size() == 3 && std::ranges::all_of(draw.vertices, atOrigin)) continue;
      for (const auto& triangle : draw.Primitives()) {
        ++triangles;
        for (const sim::DrawVertex& v : triangle) {
          const auto index = static_cast<size_t>(v.position[0]);
          // Stops the test before a wrongly decoded x is used as an index.
          ASSERT_LT(index, given.size());
          const Units units{{{v.texCoord[1][0], v.texCoord[1][1]}, {v.texCoord[2][0], v.texCoord[2][1]}}};
          EXPECT_EQ(units, given[index]) << "vertex " << index << " of " << given.size();
        }
      }
    }
    // One triangle from the three separate vertices, and n - 2 from a strip of n. The checks above
    // look only at triangles that arrived, so this one finds those lost or drawn twice.
    EXPECT_EQ(triangles, each.mode == GL_TRIANGLES ? 1 : given.size() - 2);
  }
}

// Everything that a vertex of the random primitives below is given.
struct Given {
  std::array<float, 4> position;
  std::array<float, 4> colour;
  std::array<float, 3> normal;
  // Index 0 holds the second unit and index 1 the third. The first unit is not part of the
  // comparison.
  std::array<std::array<float, 2>, 2> laterUnits;
  bool operator==(const Given&) const = default;
};

// Prints part of each attribute to keep a failure readable. The x of the position is the vertex's
// index, which tells where in the primitive the mismatch lies.
void PrintTo(const Given& given, std::ostream* out) {
  *out << "(vertex " << given.position[0] << ", colour " << given.colour[0] << " " << given.colour[3] << ", normal "
       << given.normal[0] << ", units " << given.laterUnits[0][0] << " " << given.laterUnits[1][1] << ")";
}

// Used on the expected and the decoded vertices alike, so what it drops, such as the third texture
// coordinate, plays no part in the result.
Given GivenOf(const sim::DrawVertex& v) {
  return {v.position,
          v.colour,
          {v.normal[0], v.normal[1], v.normal[2]},
          {{{v.texCoord[1][0], v.texCoord[1][1]}, {v.texCoord[2][0], v.texCoord[2][1]}}}};
}

// Long primitives of every mode, each vertex with attributes changed at random in every form that the stream
// carries, or with only a new normal for most vertices, as lit meshes are drawn: whatever vertices a stream's end
// carries into the next keep the attributes that they were given, and each primitive is drawn once.
TEST_F(GlDraws, RandomAttributesStayWithTheirVerticesAcrossStreams) {
  // A fixed seed, so that a failure comes back on the next run.
  std::mt19937 random(20261229);
  // Multiples of 1/8 below 128, which a float holds exactly, so they can be compared without a
  // tolerance.
  const auto value = [&] { return static_cast<float>(random() % 1024) / 8; };
  const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  for (const auto& [mode, primitive] : kModes) {
    for (const bool mesh : {true, false}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << (mesh ? ", a mesh" : ", all forms"));
      const double change = mesh ? 0.01 : 0.3;
      // Mirrors the current state of GL and has to start out equal to the four calls below. From
      // then on every change is made to both.
      Given current{{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 1}, {{{0, 0}, {0, 0}}}};
      glColor4f(1, 1, 1, 1);
      glNormal3f(0, 0, 1);
      glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0, 0);
      glMultiTexCoord2fARB(GL_TEXTURE2_ARB, 0, 0);
      Settle();
      // The result is dropped on purpose: it clears away earlier draws, so that the comparison
      // sees this primitive alone.
      Drawn();
      std::vector<Given> given;
      // Three streams, and as far into the next as chance has it.
      const size_t extra = random() % 2000;
      const uint64_t before = Submitted();
      size_t count = SIZE_MAX;
      glBegin(mode);
      for (size_t i = 0; i < count; ++i) {
        // The length is open until three streams have gone out, which is looked at every 256
        // vertices and settled once. If that shows at vertex 5120 and `extra` is 100, the loop
        // stops after vertex 5219; with an `extra` of 0 the current vertex is still sent.
        if (count == SIZE_MAX && i % 256 == 0 && Submitted() - before >= 3) count = i + extra;
        if (chance(change)) {
          const GLubyte bytes[] = {static_cast<GLubyte>(random()), static_cast<GLubyte>(random()), 7};
          glColor3ubv(bytes);
          current.colour = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, 1};
        } else if (chance(change)) {
          // Dividing by 128 gives multiples of 1/1024 from 0 up to 1023/1024: within the range of
          // a colour and exact in a float.
          current.colour = {value() / 128, value() / 128, value() / 128, value() / 128};
          glColor4fv(current.colour.data());
        }
        if (mesh || chance(change)) {
          // The elements of a braced list are evaluated from left to right, unlike the arguments
          // of a call, so the order of the random values does not depend on the compiler.
          current.normal = {value(), value(), value()};
          glNormal3fv(current.normal.data());
        }
        for (const uint32_t unit : {0u, 1u}) {
          if (!chance(change)) continue;
          current.laterUnits[unit] = {value(), value()};
          glMultiTexCoord2fvARB(GL_TEXTURE1_ARB + unit, current.laterUnits[unit].data());
        }
        const float x = static_cast<float>(i);
        const float y = value();
        // A mesh always sends three components. Otherwise about 70 in 100 vertices have three, and
        // the rest are shared evenly between two and four.
        const int form = mesh || !chance(change) ? 3 : chance(0.5) ? 2 : 4;
        current.position = {x, y, form == 2 ? 0 : -x, 1};
        if (form == 2) glVertex2f(x, y);
        if (form == 3) glVertex3f(x, y, -x);
        if (form == 4) glVertex4f(x, y, -x, 1);
        // The copy is taken at the moment of the vertex and holds every attribute then in force,
        // including those last changed many vertices earlier.
        given.push_back(current);
      }
      glEnd();

      sim::Draw expected{.primitive = primitive, .format = 0, .fromArrays = false};
      for (const Given& g : given) {
        sim::DrawVertex v{
            .position = g.position, .normal = {g.normal[0], g.normal[1], g.normal[2], 0}, .colour = g.colour};
        v.texCoord[1] = {g.laterUnits[0][0], g.laterUnits[0][1], 1};
        v.texCoord[2] = {g.laterUnits[1][0], g.laterUnits[1][1], 1};
        expected.vertices.push_back(v);
      }
      EXPECT_EQ(DrawnAs(GivenOf), PrimitivesAs(expected, GivenOf));
    }
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// Random positions and normals, packed, interleaved or with strides of their own, and random lists of each index type:
// each index is its element's normal and position, behind their headers, between the primitive's start and end.
TEST_F(GlDraws, RandomIndexedDrawsOfNormalsAndPositionsWriteEachElementBehindItsHeaders) {
  std::mt19937 random(1229);
  // More than 256, so that the wider index types also name elements that a byte cannot reach.
  constexpr size_t kElements = 300;
  glEnable(GL_LIGHTING);  // Else the normals are not needed.
  enum class Arrays { kPacked, kInterleaved, kStridesApart };
  for (const Arrays arrays : {Arrays::kPacked, Arrays::kInterleaved, Arrays::kStridesApart}) {
    SCOPED_TRACE(static_cast<int>(arrays));
    // Nine words for each element suit the widest arrangement: with strides apart, the positions
    // fill the first 900 words and the normals, at a step of 6, the other 1800.
    std::vector<uint32_t> words(kElements * 9);
    // Random floats of every sign and many mantissa bits, small enough for the card to rasterise.
    for (uint32_t& word : words) word = Bits(static_cast<float>(static_cast<int>(random() % 65536) - 32768) / 512);
    const bool interleaved = arrays == Arrays::kInterleaved;
    // The steps count words, as the pointers below do; GL takes bytes, hence the factor 4.
    // Interleaved, each element is three words of normal and three of position, a stride of 24
    // bytes.
    const size_t positionStep = interleaved ? 6 : 3;
    const size_t normalStep = arrays == Arrays::kPacked ? 3 : 6;
    const uint32_t* positions = words.data() + (interleaved ? 3 : 0);
    const uint32_t* normals = words.data() + (interleaved ? 0 : 3 * kElements);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(4 * positionStep), positions);
    glNormalPointer(GL_FLOAT, static_cast<GLsizei>(4 * normalStep), normals);
    Settle();
    ASSERT_EQ(Layer().fastPathFormat, G2_FAST_PATH_NORMAL);
    for (const GLenum type : {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT}) {
      SCOPED_TRACE(type);
      // Whole triangles, from 3 to 600 indices, so that nothing is trimmed from the list.
      const size_t count = 3 * (1 + random() % 200);
      std::vector<uint32_t> indices(count);
      for (uint32_t& index : indices)
        index = static_cast<uint32_t>(random() % (type == GL_UNSIGNED_BYTE ? 256 : kElements));
      std::vector<uint8_t> bytes;
      std::vector<uint16_t> shorts;
      for (const uint32_t index : indices) {
        // Cutting an index to a byte loses nothing when the type is GL_UNSIGNED_BYTE, as those
        // stay below 256. For the other types this copy is not the list that is drawn.
        bytes.push_back(static_cast<uint8_t>(index));
        shorts.push_back(static_cast<uint16_t>(index));
      }
      const void* list = type == GL_UNSIGNED_BYTE    ? static_cast<const void*>(bytes.data())
                         : type == GL_UNSIGNED_SHORT ? static_cast<const void*>(shorts.data())
                                                     : static_cast<const void*>(indices.data());
      // Eight words for each index between the opening and closing pairs, so 3 indices make 28
      // words. An index that occurs twice is expected to be written twice.
      Words expected = {0x821, 0x244};
      for (const uint32_t index : indices) {
        expected.push_back(0x208C4);
        expected.insert(expected.end(), normals + index * normalStep, normals + index * normalStep + 3);
        expected.push_back(0x20924);
        expected.insert(expected.end(), positions + index * positionStep, positions + index * positionStep + 3);
      }
      expected.insert(expected.end(), {0x927, 0});
      EXPECT_EQ(Emitted([&] { glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), type, list); }), expected);
      Settle();
    }
  }
}

// A stream that ends just behind a vertex that came without a normal, after a long run of vertices that each had their
// own: the vertex goes on in the next stream with the normal of the one before it.
TEST_F(GlDraws, AVertexCarriedFromTheEndOfARunOfNormalsKeepsTheNormalBeforeIt) {
  // 64 whole triangles, so the vertex without a normal, number 192, is the first of a new one. The
  // run takes 192 * 8 = 1536 words and that vertex four more.
  constexpr size_t kRun = 192;
  constexpr size_t kPairWords = 8;
  constexpr size_t kPositionWords = 4;
  // The two rooms differ by one word, which gives an even and an odd number of spare words, so
  // that the five-word colour packet is used in one of them.
  for (const size_t room : {size_t{1700}, size_t{1701}}) {
    SCOPED_TRACE(room);
    glColor4f(1, 1, 1, 1);
    Settle();
    Drawn();
    FillStreamUpTo(room);
    const uint64_t before = Submitted();
    glBegin(GL_TRIANGLES);
    // Colour packets of two and five words take up the room that the vertices leave, so that the stream's end falls
    // on the last position.
    size_t spare = ctx->cursor->FreeDwords() - (kRun * kPairWords + kPositionWords);
    // Packets of two and five words can make up every even number and every odd one from 5, but
    // not 1 or 3.
    ASSERT_TRUE(spare % 2 == 0 || spare >= 5) << spare;
    Given current{{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0}, {{{0, 0}, {0, 0}}}};
    // An odd rest takes one packet of five and is even from then on: 161 becomes 156, which 78
    // packets of two bring to exactly 0.
    for (; spare > 0; spare -= spare % 2 == 1 ? 5 : 2) {
      const GLubyte bytes[] = {static_cast<GLubyte>(spare), 1, 2};
      current.colour = {bytes[0] / 255.0f, 1 / 255.0f, 2 / 255.0f, spare % 2 == 1 ? 0.5f : 1.0f};
      if (spare % 2 == 1) glColor4fv(current.colour.data());
      if (spare % 2 == 0) glColor3ubv(bytes);
    }
    std::vector<Given> given;
    for (size_t i = 0; i < kRun + 3; ++i) {
      const float f = static_cast<float>(i);
      // After the run no normal is sent and `current` keeps the last one, (191, 1, 0), which the
      // three remaining vertices should have.
      if (i < kRun) {
        current.normal = {f, 1, 0};
        glNormal3f(f, 1, 0);
      }
      current.position = {f, 2 * f, 0, 1};
      glVertex3f(f, 2 * f, 0);
      given.push_back(current);
      // These two checks pin down where the stream ends: not yet after vertex 191, and exactly
      // once by the time vertex 192 is written. Without them the test could pass with the end
      // elsewhere.
      if (i + 1 == kRun) {
        ASSERT_EQ(Submitted(), before) << "the stream ended before this vertex";
      }
      if (i == kRun) {
        EXPECT_EQ(Submitted() - before, 1u) << "the stream ended on this vertex";
      }
    }
    glEnd();
    sim::Draw expected{.primitive = sim::Primitive::kTriangles, .format = 0, .fromArrays = false};
    for (const Given& g : given) {
      expected.vertices.push_back(
          {.position = g.position, .normal = {g.normal[0], g.normal[1], g.normal[2], 0}, .colour = g.colour});
    }
    EXPECT_EQ(DrawnAs(GivenOf), PrimitivesAs(expected, GivenOf));
  }
}

TEST_F(GlDraws, AUnitGivenQInsideAPrimitiveIsSwitchedToProjectiveCoordinatesBeforeIt) {
  glEnable(GL_TEXTURE_2D);
  Settle();
  const auto primitive = [](bool projective) {
    glBegin(GL_TRIANGLES);
    projective ? glTexCoord4f(1, 2, 3, 4) : glTexCoord2f(1, 2);
    for (int i = 0; i < 3; ++i) glVertex3f(1, 2, 3);
    glEnd();
  };
  // The first twelve words are six pairs of a header and a value, with headers 0xB02, 0xB0A and so
  // on up to 0xB2A. Two bits of each value are kept for comparison, and word 12 must open the
  // primitive, which proves that the switch comes before it.
  const auto switches = [](const Words& words) {
    EXPECT_EQ(words.at(12), 0x821u) << "the opening packet follows the twelve words";
    Words found;
    for (size_t at = 0; at < 12; at += 2) {
      EXPECT_EQ(words[at], 0xB02 + 4 * at);
      found.push_back(words[at + 1] & 0x30000);
    }
    return found;
  };
  // Only the first pair has the bits set, as the first unit is the one given a q.
  EXPECT_THAT(switches(Emitted([&] { primitive(true); })), ElementsAre(0x30000, 0, 0, 0, 0, 0));
  EXPECT_THAT(switches(Emitted([&] { primitive(false); })), ElementsAre(0, 0, 0, 0, 0, 0))
      << "the next primitive switches the unit back";
  EXPECT_THAT(DrawnPrimitives(), SizeIs(2));
}

TEST_F(GlDraws, ARegisterWriteFlushesOnlyWhenItsPacketWouldPassTheLimit) {
  const uint32_t values[] = {1, 2, 3, 4};
  // The packet is a header and four values. Five free words hold it exactly, so nothing is
  // flushed; with four the stream has to go out first.
  for (const size_t room : {size_t{5}, size_t{4}}) {
    SCOPED_TRACE(room);
    FillStreamUpTo(room);
    const uint64_t before = Submitted();
    const uint32_t* start = ctx->cursor->CommandWritePointer;
    G2EmitRegisterWrite4(0x308CC, values);
    EXPECT_EQ(Submitted() - before, room == 4 ? 1u : 0u) << "flushed before the packet";
    // The packet is found backwards from the write pointer, since a flush may have moved it. It
    // starts at the old position exactly when there was room, and its words are the same either
    // way.
    const uint32_t* packet = ctx->cursor->CommandWritePointer - 5;
    EXPECT_EQ(packet == start, room == 5);
    EXPECT_THAT(std::span(packet, 5), ElementsAre(0x308CC, 1, 2, 3, 4));
    Settle();
  }
}

}  // namespace
}  // namespace zrv::test
