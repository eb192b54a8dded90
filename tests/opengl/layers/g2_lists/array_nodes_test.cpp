// Large geometry nodes on the second generation: glCallList points the engine's array streams into the node's video
// buffer and draws from there, and the card decodes the very vertices that the list was made of.
#include <GL/gl.h>

#include <bit>
#include <cmath>
#include <functional>
#include <vector>

#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/layers/g2/lists/constant_ring.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/validation_state.h"
#include "platform/adapter/engine/draw_engine.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using ::testing::Not;

constexpr GLuint kList = 1;
constexpr uint32_t kFormatHeader = 0x00010822;
constexpr uint32_t kLightHeader = 0x0001089A;
constexpr uint32_t kLightControl = 0x89A;  // and the light slots after it
constexpr uint32_t kLightWordHeader = 0x0000089A;
constexpr uint32_t kDrawHeader = 0xC0003400;
constexpr uint32_t kTriangles = 0x4;
constexpr uint32_t kStrip = 0x6;
constexpr uint32_t kLineStripCode = 0x3;

class ArrayNodes : public G2Test {
 protected:
  ArrayNodes() { hardwareTransform = true; }

  void SetUp() override {
    G2Test::SetUp();
    ctx->lists->optimizer.offersVetchReplay = false;
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws.push_back(draw); });
  }
  void TearDown() override {
    machine().adapter().drawEngine().Watch(nullptr);
    G2Test::TearDown();
  }

  const GeometryNode& Define(const std::function<void()>& commands) {
    glNewList(kList, GL_COMPILE);
    commands();
    glEndList();
    for (const ListRecord& record : *ctx->lists->listNamespace->lists.Find(kList)) {
      if (IsNodeOpcode(record.Opcode())) return record.As<GeometryNode>();
    }
    ADD_FAILURE() << "the list has no geometry node";
    static const GeometryNode kNone;
    return kNone;
  }
  uint32_t BufferAddress(const GeometryNode& node) { return DlNodeVideoBuffer(*ctx, node)->block.gpuAddress; }

  // The replay's packets; the card has run them and decoded its draws when this returns.
  Words Call() {
    Settle();
    draws.clear();
    const Words sent = Emitted([] { glCallList(kList); });
    glFinish();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    return sent;
  }

  std::vector<std::array<float, 3>> DecodedPositions() const {
    std::vector<std::array<float, 3>> positions;
    for (const sim::Draw& draw : draws) {
      for (const sim::DrawVertex& v : draw.vertices) positions.push_back({v.position[0], v.position[1], v.position[2]});
    }
    return positions;
  }

  // The draw packets of a stream: count and primitive code of each.
  static std::vector<std::pair<uint32_t, uint32_t>> DrawsIn(const Words& words) {
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if ((words[i] & 0xC000FF00) == kDrawHeader) found.emplace_back(words[i + 1] >> 16, words[i + 1] & 0xF);
    }
    return found;
  }
  // The address of stream `stream` in each array-pointer packet.
  static std::vector<uint32_t> StreamAddresses(const Words& words, uint32_t stream) {
    std::vector<uint32_t> found;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if ((words[i] & 0xC000FF00) == 0xC0002F00 && (words[i + 1] & 0xFFFFC000) == 0x4000) {
        found.push_back(words[i + 2 + stream / 2 * 3 + 1 + stream % 2]);
      }
    }
    return found;
  }

  std::vector<sim::Draw> draws;
};

std::vector<std::array<float, 3>> Positions(int count, float z = 0) {
  std::vector<std::array<float, 3>> positions;
  for (int i = 0; i < count; ++i) positions.push_back({float(i % 7), float(i / 7), z});
  return positions;
}

void Draw(GLenum mode, const std::vector<std::array<float, 3>>& positions) {
  glBegin(mode);
  for (const auto& p : positions) glVertex3fv(p.data());
  glEnd();
}

TEST_F(ArrayNodes, ThirtyVerticesAreDrawnFromTheBufferByOnePointerAndOneDrawPacket) {
  const auto positions = Positions(30);
  const GeometryNode& node = Define([&] { Draw(GL_TRIANGLES, positions); });
  const Words sent = Call();
  const uint32_t address = BufferAddress(node);
  EXPECT_THAT(sent, IsSupersetOf({kFormatHeader, 1u, 0u}));
  const Words expected = {0xC0022F00, 0x4001, 0x0303, address, kDrawHeader, 0x001E0264};
  EXPECT_NE(std::search(sent.begin(), sent.end(), expected.begin(), expected.end()), sent.end());
  EXPECT_EQ(sent.end()[-3], kFormatHeader);  // The saved words again.
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive, sim::Primitive::kTriangles);
  EXPECT_EQ(DecodedPositions(), positions);
}

// Lit, the draws read their colours from the streams between two lighting pairs; the second hands the engine back
// the colours of the lit immediate path (bit 11 clear, bits 12 to 14 set, the light slots in order), whatever the
// pair said before the node.
TEST_F(ArrayNodes, LitDrawsAreFramedByTwoLightingPairs) {
  glEnable(GL_LIGHTING);
  Define([] { Draw(GL_TRIANGLES, Positions(30)); });
  Settle();
  const uint32_t before = 0x1A5F | 1u << 11;
  Layer().shadow.tcl.lightControl = {before, 0x12345678};
  const Words sent = Call();
  std::vector<std::array<uint32_t, 2>> pairs;
  for (size_t i = 0; i + 2 < sent.size(); ++i) {
    if (sent[i] == kLightHeader) pairs.push_back({sent[i + 1], sent[i + 2]});
  }
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0][0], (before & ~0x5800u) | 0x2000);
  EXPECT_EQ(pairs[0][1], Layer().tclLighting);
  EXPECT_THAT(pairs[1], ElementsAre((before & ~0x800u) | 0x7000, 0x98765432u));
  EXPECT_THAT(Layer().shadow.tcl.lightControl, ElementsAre(pairs[1][0], pairs[1][1]));
  EXPECT_EQ(CardRegister(kLightControl), pairs[1][0]);
}

// A node brings its own colours whatever the state asks for; the chain's normal and colour that it lacks are the
// current values, fetched from the constant ring with a stride of 0.
TEST_F(ArrayNodes, AttributesComeFromTheNodeOrAsConstantsOfTheCurrentValues) {
  const GeometryNode& coloured = Define([] {
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < 30; ++i) glColor3f(i / 30.0f, 0.5f, 1.0f), glVertex3f(float(i), 0, 0);
    glEnd();
  });
  ASSERT_TRUE(coloured.layout.ColorKind() == NodeColor::kRgb);
  EXPECT_THAT(Call(), IsSupersetOf({kFormatHeader, 0x1001u, 0u}));
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertices[29].colour, (sim::DrawVertex::Vector{29 / 30.0f, 0.5f, 1.0f, 1.0f}));
  std::array<float, 4> current{};
  glGetFloatv(GL_CURRENT_COLOR, current.data());  // The list's last colour is the current one.
  EXPECT_EQ(current, (std::array{29 / 30.0f, 0.5f, 1.0f, 1.0f}));

  glDeleteLists(kList, 1);
  Define([] { Draw(GL_TRIANGLES, Positions(30)); });
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glNormal3f(0, 0.6f, 0.8f);
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  // What validation gave the engine's two lighting words for this state, on the card.
  Settle();
  const uint32_t lit[] = {CardRegister(kLightControl), CardRegister(kLightControl + 1)};
  const Words sent = Call();
  EXPECT_THAT(sent, IsSupersetOf({kFormatHeader, 0x1841u, 0u}));
  ASSERT_EQ(draws.size(), 1u);
  for (const sim::DrawVertex& v : draws[0].vertices) {
    EXPECT_EQ(v.normal, (sim::DrawVertex::Vector{0, 0.6f, 0.8f, 0}));
    EXPECT_EQ(v.colour, (sim::DrawVertex::Vector{0.25f, 0.5f, 0.75f, 1.0f}));
  }
  // Lit draws are framed by two lighting packets, the second giving the engine back the words that it had before.
  const Words closing = {kLightHeader, lit[0], lit[1]};
  EXPECT_NE(std::search(sent.begin(), sent.end(), closing.begin(), closing.end()), sent.end());
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kLightHeader), 2);
  EXPECT_EQ(CardRegister(kLightControl), lit[0]);
  EXPECT_EQ(CardRegister(kLightControl + 1), lit[1]);
}

// The engine may still be reading the ring's first words: starting over waits for it.
TEST_F(ArrayNodes, TheConstantRingStartsOverWhenAConstantWouldPassItsEnd) {
  const GeometryNode& node = Define([] { Draw(GL_TRIANGLES, Positions(30)); });
  glEnable(GL_LIGHTING);
  Call();  // The ring is made, with the normal's three words.
  g2::ConstantAttributeRing& ring = *Layer().constantRing;
  ASSERT_NE(ring.block.chunk, nullptr);
  struct Case {
    uint32_t index;
    uint32_t expected;  // Where the normal goes.
  };
  for (const Case& each : {Case{0x7FFD, 0x7FFD}, Case{0x7FFE, 0}}) {
    ring.writeIndex = each.index;
    const Words sent = Call();
    EXPECT_THAT(StreamAddresses(sent, 1), ElementsAre(ring.block.gpuAddress + 4 * each.expected));
    EXPECT_EQ(ring.writeIndex, each.expected + 3);
  }
  EXPECT_EQ(BufferAddress(node), StreamAddresses(Call(), 0).at(0));
}

TEST_F(ArrayNodes, EachPrimitiveOfARangeMovesTheStreamsToItsFirstVertex) {
  const std::vector<std::vector<std::array<float, 3>>> strips = {Positions(12), Positions(28, 1), Positions(5, 2)};
  const GeometryNode& node = Define([&] {
    for (const auto& strip : strips) Draw(GL_LINE_STRIP, strip);
  });
  ASSERT_EQ(node.primitiveCount, 3u);
  const uint32_t address = BufferAddress(node);
  const uint32_t stride = node.layout.Stride();
  const Words sent = Call();
  EXPECT_THAT(StreamAddresses(sent, 0), ElementsAre(address, address + 12 * stride, address + 40 * stride));
  EXPECT_THAT(DrawsIn(sent), ElementsAre(std::pair{12u, kLineStripCode}, std::pair{28u, kLineStripCode},
                                         std::pair{5u, kLineStripCode}));
  std::vector<std::array<float, 3>> all;
  for (const auto& strip : strips) all.insert(all.end(), strip.begin(), strip.end());
  EXPECT_EQ(DecodedPositions(), all);

  // As culling keeps the last two.
  draws.clear();
  const Words culled = Emitted([&] { ctx->layerLists->DrawListBlockKind2(*ctx, node, 1, 2); });
  glFinish();
  EXPECT_THAT(StreamAddresses(culled, 0), ElementsAre(address + 12 * stride, address + 40 * stride));
  EXPECT_EQ(draws.size(), 2u);
}

// Chunks of one draw packet's most vertices; a strip's next chunk begins with the vertex that carries it on, and a
// polygon, which cannot be cut, goes through the immediate entries.
TEST_F(ArrayNodes, APrimitiveOfMoreVerticesThanADrawTakesIsCutSoundly) {
  constexpr int kCount = 70000;
  const GeometryNode& strip = Define([] {
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < kCount; ++i) glVertex3f(float(i), float(i % 2), 0);
    glEnd();
  });
  const uint32_t address = BufferAddress(strip);
  const Words sent = Call();
  EXPECT_THAT(DrawsIn(sent), ElementsAre(std::pair{0xFFFCu, kLineStripCode},
                                         std::pair{uint32_t(kCount) - 0xFFFC + 1, kLineStripCode}));
  EXPECT_THAT(StreamAddresses(sent, 0), ElementsAre(address, address + (0xFFFC - 1) * strip.layout.Stride()));
  size_t segments = 0;
  for (const sim::Draw& draw : draws) segments += draw.Primitives().size();
  EXPECT_EQ(segments, size_t{kCount} - 1);

  glDeleteLists(kList, 1);
  Define([] {
    glBegin(GL_POLYGON);
    for (int i = 0; i < kCount; ++i) glVertex3f(std::cos(i * 1e-4f), std::sin(i * 1e-4f), 0);
    glEnd();
  });
  EXPECT_TRUE(DrawsIn(Call()).empty());
}

TEST_F(ArrayNodes, WithTheProcessorsTransformTheNodeGoesThroughTheImmediateEntries) {
  Define([] { Draw(GL_TRIANGLES, Positions(30)); });
  glEnable(GL_VERTEX_BLEND_ARB);  // Which the engine does not do.
  const Words sent = Call();
  EXPECT_TRUE(DrawsIn(sent).empty());
  EXPECT_THAT(sent, Not(Contains(kFormatHeader)));
}

ContextProc validateBefore;
int validations;

// On the processor's road the slots hold the generic replays, which first ask for a validation left pending.
TEST_F(ArrayNodes, TheProcessorsRoadAsksForAPendingValidationBeforeTheNode) {
  Define([] { Draw(GL_TRIANGLES, Positions(30)); });
  glEnable(GL_VERTEX_BLEND_ARB);
  Settle();
  EXPECT_EQ(ctx->layerLists->DrawListBlockKind1, KifReplayBlockForm1);
  EXPECT_EQ(ctx->layerLists->DrawListBlockKind7, KifReplayBlockForm3);
  validations = 0;
  validateBefore = ctx->validation->ValidateProc;
  ctx->validation->ValidateProc = [](GlContext& ctx) {
    ++validations;
    validateBefore(ctx);
  };
  glCallList(kList);
  EXPECT_EQ(validations, 0);
  ctx->validation->PendingNodeRevalidation = 1;
  glCallList(kList);
  EXPECT_EQ(validations, 1);
  EXPECT_EQ(ctx->validation->PendingNodeRevalidation, 0u);
  ctx->validation->ValidateProc = validateBefore;
  glDisable(GL_VERTEX_BLEND_ARB);
  Settle();
  EXPECT_EQ(ctx->layerLists->DrawListBlockKind1, G2ReplayForm0);
}

// Two-sided lighting: the engine lights the front, and each run that faces away goes with its normals reversed.
class TwoSidedNodes : public ArrayNodes {
 protected:
  void SetUp() override {
    ArrayNodes::SetUp();
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  }

  // The lighting-control words written alone, in order.
  static std::vector<uint32_t> LightWords(const Words& words) {
    std::vector<uint32_t> found;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == kLightWordHeader) found.push_back(words[i + 1]);
    }
    return found;
  }
  // Whether the word in force at each draw reverses the normals.
  static std::vector<bool> BackAtEachDraw(const Words& words) {
    std::vector<bool> found;
    bool back = false;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == kLightWordHeader || words[i] == kLightHeader) back = (words[i + 1] & 0x10) != 0;
      if ((words[i] & 0xC000FF00) == kDrawHeader) found.push_back(back);
    }
    return found;
  }
};

// Thirty vertices: ten triangles, of which the middle four are wound the other way.
void TwoFacedTriangles() {
  glBegin(GL_TRIANGLES);
  for (int t = 0; t < 10; ++t) {
    const float x = float(t);
    const bool away = t >= 3 && t < 7;
    glVertex3f(x, 0, 0);
    away ? glVertex3f(x, 1, 0) : glVertex3f(x + 1, 0, 0);
    away ? glVertex3f(x + 1, 0, 0) : glVertex3f(x, 1, 0);
  }
  glEnd();
}

TEST_F(TwoSidedNodes, RunsThatFaceAwayAreDrawnWithTheBackBitSet) {
  Define(TwoFacedTriangles);
  EXPECT_TRUE(G2TwoSidedReplayFits(*ctx));
  for (GLenum front : {GLenum{GL_CCW}, GLenum{GL_CW}}) {
    SCOPED_TRACE(front);
    glFrontFace(front);
    const Words sent = Call();
    EXPECT_THAT(DrawsIn(sent),
                ElementsAre(std::pair{9u, kTriangles}, std::pair{12u, kTriangles}, std::pair{9u, kTriangles}));
    const bool cw = front == GL_CW;
    EXPECT_THAT(BackAtEachDraw(sent), ElementsAre(cw, !cw, cw));
    EXPECT_EQ(LightWords(sent).at(0) & 0x18400, 0x18000u);  // Fast lighting on, the engine's two sides off.
    EXPECT_EQ(DecodedPositions().size(), 30u);
  }
  // A user clip plane keeps the fast lighting off; bit 16 changes only behind a write of 0x8A1.
  glFrontFace(GL_CCW);
  const double plane[] = {0, 0, 1, 10};
  glClipPlane(GL_CLIP_PLANE0, plane);
  glEnable(GL_CLIP_PLANE0);
  const Words sent = Call();
  EXPECT_EQ(LightWords(sent).at(0) & 0x18000, 0u);
}

// A node of one primitive of triangles: 0x8A1 where bit 16 is to turn, the factor that reverses the normals, then
// the input format and the lighting pair, which carries the runs' word already; behind the draws 0x8A1 again, the
// factor as it was, and the saved words. A node of lines goes with neither the runs' word nor the factor.
TEST_F(TwoSidedNodes, OnePrimitiveSetsTheRunsWordBeforeItsFraming) {
  constexpr uint32_t kSelectHeader = 0x000008A1, kVectorIndexHeader = 0x00000880, kEyeVector = 0x5E;
  const auto position = [](const Words& words, uint32_t word, size_t from = 0) {
    return static_cast<size_t>(std::find(words.begin() + from, words.end(), word) - words.begin());
  };
  Define(TwoFacedTriangles);
  Settle();
  const std::array<uint32_t, 2> saved = Layer().shadow.tcl.lightControl;
  ASSERT_EQ(saved[0] & 0x18000, 0u);
  const Words sent = Call();
  const size_t select = position(sent, kSelectHeader), vector = position(sent, kVectorIndexHeader);
  const size_t format = position(sent, kFormatHeader), pair = position(sent, kLightHeader);
  ASSERT_LT(pair, sent.size());
  EXPECT_LT(select, vector);
  EXPECT_LT(vector, format);
  EXPECT_EQ(format + 3, pair);
  EXPECT_EQ(sent[vector + 1], 0x10000u | kEyeVector);
  EXPECT_EQ(std::bit_cast<float>(sent[vector + 6]), -1.0f);
  const uint32_t runs = sent[pair + 1];
  EXPECT_EQ(runs & (0x18000 | 0x10 | 0x400 | 0x5800 | 0x2000), 0x18000u | 0x2000);
  EXPECT_EQ(runs & ~(0x18000u | 0x10 | 0x400 | 0x5800 | 0x2000),
            saved[0] & ~(0x18000u | 0x10 | 0x400 | 0x5800 | 0x2000));
  EXPECT_THAT(LightWords(sent), ElementsAre(runs | 0x10, runs)) << "only the runs that face away change it";
  const size_t lastDraw = [&] {
    size_t last = 0;
    for (size_t i = 0; i < sent.size(); ++i) last = (sent[i] & 0xC000FF00) == kDrawHeader ? i : last;
    return last;
  }();
  const size_t closingSelect = position(sent, kSelectHeader, lastDraw);
  const size_t closingVector = position(sent, kVectorIndexHeader, lastDraw);
  const size_t closingPair = position(sent, kLightHeader, lastDraw);
  EXPECT_LT(closingSelect, closingVector);
  EXPECT_LT(closingVector, closingPair);
  ASSERT_LT(closingPair + 2, sent.size());
  EXPECT_EQ(std::bit_cast<float>(sent[closingVector + 6]), 1.0f);
  EXPECT_THAT(std::vector(sent.begin() + closingPair + 1, sent.begin() + closingPair + 3),
              ElementsAre(saved[0], saved[1]));

  glDeleteLists(kList, 1);
  Define([] { Draw(GL_LINE_STRIP, Positions(30)); });
  const Words lines = Call();
  EXPECT_EQ(position(lines, kSelectHeader), lines.size());
  EXPECT_EQ(position(lines, kVectorIndexHeader), lines.size());
  EXPECT_THAT(DrawsIn(lines), ElementsAre(std::pair{30u, kLineStripCode}));
}

// A flat strip facing the viewer is one run, its odd triangles being wound the other way round. This one turns over
// at its fourteenth vertex: the run that faces away begins on an odd triangle and goes as a strip from there, which
// winds each of its triangles the other way round; the engine lights them alike either way while its two sides are
// off.
void StripTurningOver(bool turns) {
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 26; ++i) {
    const int x = turns && i >= 13 ? 1 - i % 2 : i % 2;
    glVertex3f(float(x), float(i / 2), 0);
  }
  glEnd();
}

// Without the triangle that draws nothing, which closes an immediate-mode primitive.
std::vector<std::vector<std::array<float, 3>>> Triangles(const std::vector<sim::Draw>& draws) {
  std::vector<std::vector<std::array<float, 3>>> triangles;
  for (const sim::Draw& draw : draws) {
    if (std::ranges::all_of(draw.vertices,
                            [](const sim::DrawVertex& v) { return v.position == sim::DrawVertex{}.position; })) {
      continue;
    }
    for (const auto& primitive : draw.Primitives()) {
      auto& triangle = triangles.emplace_back();
      for (const sim::DrawVertex& v : primitive) triangle.push_back({v.position[0], v.position[1], v.position[2]});
    }
  }
  return triangles;
}

// Each triangle's corners, the first two in either order: the last, which gives a flat triangle its colour, stays.
std::vector<std::vector<std::array<float, 3>>> Unwound(std::vector<std::vector<std::array<float, 3>>> triangles) {
  for (auto& triangle : triangles) {
    if (triangle.size() == 3 && triangle[1] < triangle[0]) std::swap(triangle[0], triangle[1]);
  }
  return triangles;
}

TEST_F(TwoSidedNodes, AStripIsCutIntoRunsThatKeepItsTriangles) {
  for (bool turns : {false, true}) {
    SCOPED_TRACE(turns);
    Define([&] { StripTurningOver(turns); });
    const Words sent = Call();
    const auto replayed = Triangles(draws);
    draws.clear();
    Emitted([&] { StripTurningOver(turns); });
    glFinish();
    const auto immediate = Triangles(draws);
    EXPECT_EQ(Unwound(replayed), Unwound(immediate));
    if (turns) {
      EXPECT_THAT(DrawsIn(sent), ElementsAre(std::pair{15u, kStrip}, std::pair{13u, kStrip}));
      EXPECT_THAT(BackAtEachDraw(sent), ElementsAre(false, true));
      ASSERT_EQ(replayed.size(), immediate.size());
      EXPECT_EQ(std::vector(replayed.begin(), replayed.begin() + 13),
                std::vector(immediate.begin(), immediate.begin() + 13));
      EXPECT_NE(replayed[13], immediate[13]) << "the run that begins on triangle 13 winds it the other way round";
    } else {
      EXPECT_THAT(DrawsIn(sent), ElementsAre(std::pair{26u, kStrip}));
    }
    glDeleteLists(kList, 1);
  }
}

TEST_F(TwoSidedNodes, TheFacingDataFollowsTheKindOfProjection) {
  const GeometryNode& node = Define(TwoFacedTriangles);
  Call();
  const ListVideoBuffer& buffer = *DlNodeVideoBuffer(*ctx, node);
  EXPECT_EQ(buffer.layerMode, 2u);  // Orthographic
  glMatrixMode(GL_PROJECTION);
  glFrustum(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(-5, 0, -20);
  const Words sent = Call();
  EXPECT_EQ(buffer.layerMode, 1u);
  EXPECT_EQ(DrawsIn(sent).size(), 3u);
  // Mixed primitives share the empty record; their triangles are drawn whole.
  glDeleteLists(kList, 1);
  const GeometryNode& mixed = Define([] {
    Draw(GL_LINES, Positions(12));
    TwoFacedTriangles();
  });
  EXPECT_THAT(DrawsIn(Call()), ElementsAre(std::pair{12u, 2u}, std::pair{30u, kTriangles}));
  EXPECT_EQ(DlNodeVideoBuffer(*ctx, mixed)->primitiveArray, &emptyPrimitiveArray);
}

TEST_F(TwoSidedNodes, DifferentMaterialsOnTheTwoSidesKeepThePlainReplay) {
  Define(TwoFacedTriangles);
  const float red[] = {1, 0, 0, 1};
  glMaterialfv(GL_BACK, GL_DIFFUSE, red);
  const Words sent = Call();
  EXPECT_FALSE(G2TwoSidedReplayFits(*ctx));
  EXPECT_THAT(DrawsIn(sent), ElementsAre(std::pair{30u, kTriangles}));
}

}  // namespace
}  // namespace zrv::test
