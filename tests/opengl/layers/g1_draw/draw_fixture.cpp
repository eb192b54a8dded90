/*
 * Generates numbered vertices, sends them through GL and checks the primitives that the card
 * decodes. A vertex's id determines its attributes, and its position can be turned back into the
 * id, so results are compared as lists of ids. Start installs a watcher that collects draws, and
 * TakeDraws hands them over and empties the list. Assemble says which primitives GL defines for a
 * list of ids, and ExpectPrimitives holds the collected draws against that.
 */
#include "tests/opengl/layers/g1_draw/draw_fixture.h"

#include <cmath>
#include <numeric>
#include <set>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/draw_engine.h"

namespace zrv::test {
namespace {

// A power of two, so that the fractions below are exact in a float and attributes can be compared
// with ==.
constexpr int kGrid = 512;

float Column(int id) { return static_cast<float>(id % kGrid) / kGrid; }
float Row(int id) { return static_cast<float>(id / kGrid) / kGrid; }

// Directed edges. One that two triangles share cancels out, so the triangles of a polygon leave its outline.
class Boundary {
 public:
  void Add(const Ids& corners) {
    for (size_t i = 0; i < corners.size(); ++i) {
      const int from = corners[i], to = corners[(i + 1) % corners.size()];
      // Erasing by iterator removes one copy only. Quad 0 1 3 2 cut into 0 1 3 and 0 3 2 loses 3-0
      // against 0-3 and keeps 0-1, 1-3, 3-2, 2-0. Direction counts, so a triangle wound the wrong
      // way does not match.
      if (const auto reverse = edges_.find({to, from}); reverse != edges_.end()) {
        edges_.erase(reverse);
      } else {
        edges_.insert({from, to});
      }
    }
  }
  bool operator==(const Boundary&) const = default;

 private:
  std::multiset<std::pair<int, int>> edges_;
};

}  // namespace

Vector PositionOf(int id) { return {Column(id), Row(id), 0.25f, 1}; }
Vector ColorOf(int id) { return {Column(id), Row(id), 0.5f, 0.75f}; }
// Row and column are swapped against the colour, so that mixing up the two attributes shows.
Vector NormalOf(int id) { return {Row(id), Column(id), 1, 0}; }
// The third value is q, which stays 1 when only two coordinates are given.
Vector CoordinatesOf(int id) { return {static_cast<float>(id), 0.5f, 1, 0}; }

// Inverts PositionOf: id 1000 lies at column 488 of row 1, and 1 * 512 + 488 gives 1000 again.
int IdOf(const sim::DrawVertex& vertex) {
  return std::lround(vertex.position[1] * kGrid) * kGrid + std::lround(vertex.position[0] * kGrid);
}

Ids IdsOf(const std::vector<sim::DrawVertex>& vertices) {
  Ids ids;
  for (const sim::DrawVertex& vertex : vertices) ids.push_back(IdOf(vertex));
  return ids;
}

Ids Sequence(int count) {
  Ids ids(count);
  std::iota(ids.begin(), ids.end(), 0);
  return ids;
}

// Each primitive is added at the vertex that completes it, which is also its provoking vertex; a
// polygon takes its first instead. Trailing vertices that complete nothing are dropped.
std::vector<GlPrimitive> Assemble(GLenum mode, const Ids& v) {
  std::vector<GlPrimitive> all;
  for (size_t i = 0; i < v.size(); ++i) {
    const auto add = [&](Ids corners) { all.push_back({std::move(corners), v[i]}); };
    if (mode == GL_POINTS) add({v[i]});
    if (mode == GL_LINES && i % 2 == 1) add({v[i - 1], v[i]});
    if ((mode == GL_LINE_STRIP || mode == GL_LINE_LOOP) && i >= 1) add({v[i - 1], v[i]});
    if (mode == GL_TRIANGLES && i % 3 == 2) add({v[i - 2], v[i - 1], v[i]});
    // Odd triangles swap their first two corners to keep the winding: i = 2 gives 0 1 2, i = 3
    // gives 2 1 3.
    if (mode == GL_TRIANGLE_STRIP && i >= 2) add({v[i - 2 + i % 2], v[i - 1 - i % 2], v[i]});
    if (mode == GL_TRIANGLE_FAN && i >= 2) add({v[0], v[i - 1], v[i]});
    if (mode == GL_QUADS && i % 4 == 3) add({v[i - 3], v[i - 2], v[i - 1], v[i]});
    // The last pair is swapped so that the corners run around the outline: 0 1 3 2.
    if (mode == GL_QUAD_STRIP && i >= 3 && i % 2 == 1) add({v[i - 3], v[i - 2], v[i], v[i - 1]});
  }
  if (mode == GL_LINE_LOOP && v.size() >= 2) all.push_back({{v.back(), v[0]}, v[0]});
  if (mode == GL_POLYGON && v.size() >= 3) all.push_back({v, v[0]});
  return all;
}

void G1DrawTest::Start() {
  WglTest::Start();
  machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws_.push_back(draw); });
}

std::vector<sim::Draw> G1DrawTest::TakeDraws() {
  // Commands may still wait in a buffer; without this their draws would turn up in a later take.
  glFinish();
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
  return std::exchange(draws_, {});
}

std::vector<sim::DrawVertex> G1DrawTest::TakeVertices() {
  std::vector<sim::DrawVertex> vertices;
  for (const sim::Draw& draw : TakeDraws()) vertices.insert(vertices.end(), draw.vertices.begin(), draw.vertices.end());
  return vertices;
}

// Vertices per draw, which shows where a long run was split; TakeVertices joins the draws and
// hides that.
Ids G1DrawTest::TakeSizes() {
  Ids sizes;
  for (const sim::Draw& draw : TakeDraws()) sizes.push_back(draw.vertices.size());
  return sizes;
}

void G1DrawTest::BindTexture(GLenum target) {
  const std::vector<GLuint> texels(8 * 8 * 8, 0xFF00FF00);
  // The default filter needs mipmaps. With level 0 alone the texture would be incomplete and
  // texturing would have no effect.
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  if (target == GL_TEXTURE_3D) {
    ext.glTexImage3DEXT(target, 0, GL_RGBA8, 8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  } else {
    const bool cube = target == GL_TEXTURE_CUBE_MAP;
    for (GLenum face = 0; face < (cube ? 6 : 1); ++face) {
      glTexImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target, 0, GL_RGBA8, 8, 8, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, texels.data());
    }
  }
  glEnable(target);
}

void G1DrawTest::Send(int id) {
  glColor4fv(ColorOf(id).data());
  glNormal3fv(NormalOf(id).data());
  glTexCoord2fv(CoordinatesOf(id).data());
  // The position goes last because it emits the vertex with the attributes current at that moment.
  glVertex3fv(PositionOf(id).data());
}

void G1DrawTest::Immediate(GLenum mode, const Ids& ids) {
  glBegin(mode);
  for (const int id : ids) Send(id);
  glEnd();
}

// GL keeps pointers into `arrays`, so they are set after the vector has stopped growing, and count
// must be at least 1. Later changes to an element in place are visible to GL.
void G1DrawTest::PointAtArrays(int count) {
  arrays.clear();
  for (int id = 0; id < count; ++id) arrays.push_back({PositionOf(id), ColorOf(id), NormalOf(id), CoordinatesOf(id)});
  glVertexPointer(3, GL_FLOAT, sizeof arrays[0], &arrays[0][0]);
  glColorPointer(4, GL_FLOAT, sizeof arrays[0], &arrays[0][1]);
  glNormalPointer(GL_FLOAT, sizeof arrays[0], &arrays[0][2]);
  glTexCoordPointer(2, GL_FLOAT, sizeof arrays[0], &arrays[0][3]);
  for (const GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
    glEnableClientState(array);
  }
}

bool G1DrawTest::HasAttributes(const sim::Draw& draw, const std::vector<sim::DrawVertex>& corners,
                               int provoking) const {
  const auto shadedAs = [&](const sim::DrawVertex& vertex, int id) {
    return (!colors || vertex.colour == ColorOf(id)) && (!normals || vertex.normal == NormalOf(id));
  };
  const bool firstProvokes = (draw.Register(kSetupRegister) & 0xC0) == 0;
  // With flat shading only the provoking corner's colour and normal count. They must be those of
  // the primitive's provoking id even where that corner lies elsewhere, as in a triangle cut from
  // a polygon.
  if (flat && !shadedAs(firstProvokes ? corners.front() : corners.back(), provoking)) return false;
  return std::ranges::all_of(corners, [&](const sim::DrawVertex& vertex) {
    const int id = IdOf(vertex);
    return vertex.position == PositionOf(id) && (flat || shadedAs(vertex, id)) &&
           (!coordinates || vertex.texCoord[0] == CoordinatesOf(id));
  });
}

void G1DrawTest::ExpectPrimitives(const std::vector<GlPrimitive>& expected) {
  auto wanted = expected.begin();
  // Kept across draws, so a polygon whose triangles fall into two draws is still put together.
  Boundary drawn;
  size_t triangles = 0;
  for (const sim::Draw& draw : TakeDraws()) {
    for (const std::vector<sim::DrawVertex>& corners : draw.Primitives()) {
      const Ids ids = IdsOf(corners);
      if (ids.size() == 2 && ids[0] == ids[1]) continue;  // An array's line loop is closed twice.
      ASSERT_TRUE(wanted != expected.end()) << "one too many: " << testing::PrintToString(ids);
      ASSERT_TRUE(HasAttributes(draw, corners, wanted->provoking)) << testing::PrintToString(ids);
      if (wanted->corners.size() < 3) {
        ASSERT_EQ(ids, wanted++->corners);
        continue;
      }
      drawn.Add(ids);
      // A polygon of n corners takes n - 2 triangles. For a quad the first gives 1 + 2 < 4 and
      // waits; the second gives 4 and the outline is compared, however the quad was cut.
      if (++triangles + 2 < wanted->corners.size()) continue;
      Boundary outline;
      outline.Add(wanted->corners);
      ASSERT_TRUE(std::exchange(drawn, {}) == outline) << testing::PrintToString(wanted->corners);
      triangles = 0;
      ++wanted;
    }
  }
  // A polygon that lacks triangles is also counted here, since `wanted` moves on only when one is
  // complete.
  EXPECT_EQ(expected.end() - wanted, 0) << "primitives were lost";
}

}  // namespace zrv::test
