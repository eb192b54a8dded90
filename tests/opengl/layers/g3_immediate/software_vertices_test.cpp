// Vertices that the software pipeline finished, as the engine reads them from the draw packets: one primitive to a
// packet, and whole batches cut into packets that each hold complete primitives.
#include <gmock/gmock.h>

#include <numeric>

#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/draw/vertex_emit.h"
#include "opengl/layers/g3/software/batches.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/material_record.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_buffer.h"
#include "tests/opengl/layers/g3_immediate/g3_immediate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One draw packet as the engine reads it, given the size of a vertex.
struct DrawPacket {
  // The low four bits of the control word, which say what kind of primitive the vertices form.
  uint32_t code = 0;
  std::vector<Words> vertices;
};

// Walks each buffer from header to header and keeps only the draw packets; other packets are
// stepped over by their length. The size of a vertex must be that of the layout in use, since the
// packet itself gives only the number of vertices. For example, 0xC0083500 followed by 0x00010031
// is a draw of code 1 with one vertex of 8 words.
std::vector<DrawPacket> DrawPackets(const std::vector<Words>& buffers, uint32_t words) {
  std::vector<DrawPacket> packets;
  for (const Words& buffer : buffers) {
    for (size_t at = 0; at < buffer.size();) {
      const uint32_t header = buffer[at];
      const uint32_t kind = header >> 30;
      // A packet of this kind is its header alone, with no count to read.
      if (kind == 2) {
        ++at;
        continue;
      }
      // Kind 1 has two data words. The others store their number of data words less one in 14
      // bits.
      const uint32_t count = kind == 1 ? 2 : ((header >> 16) & 0x3FFF) + 1;
      if (kind == 3 && ((header >> 8) & 0xFF) == 0x35) {
        const uint32_t control = buffer[at + 1];
        DrawPacket packet{control & 0xF, {}};
        EXPECT_EQ(control >> 4 & 3, 3u);
        const uint32_t n = control >> 16;
        EXPECT_EQ(count, 1 + n * words) << "the header counts the control word and the vertices";
        for (uint32_t k = 0; k < n; ++k) {
          // The vertices start after the header and the control word.
          const size_t from = at + 2 + k * words;
          packet.vertices.emplace_back(buffer.begin() + from, buffer.begin() + from + words);
        }
        packets.push_back(packet);
      }
      at += 1 + count;
    }
  }
  return packets;
}

// A vertex whose words say which it is: x is its number, the colour says whose colours it carries.
SwVertex Numbered(uint32_t number) {
  // Each field gets a value that can be told apart in the packet: back colours are the negated
  // front ones, and the second component of a texture coordinate is its unit. A field sent from
  // the wrong place therefore shows up in the comparison.
  SwVertex v{};
  const auto f = static_cast<float>(number);
  v.clip = {f, 2 * f, 0.5f, 1};
  v.frontColor = {f, 0.25f, 0.5f, 1};
  v.backColor = {-f, 0, 0, 1};
  v.frontSecondary = {0.125f, f, 0, 0};
  v.backSecondary = {0, -f, 0, 0};
  v.pointSize = 3;
  v.fogFactor = 0.75f;
  v.colorSet = kFrontFace;
  for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) v.texCoord[unit] = {f, static_cast<float>(unit), 0, 1};
  return v;
}

// Position comes first in each layout tested here, so this holds for the smallest and the largest.
float Number(const Words& vertex) { return FloatOf(vertex[0]); }
// Valid only for layout 0, where the colour follows the position directly. In layout 143 word 4 is
// the point size.
float ColorNumber(const Words& vertex) { return FloatOf(vertex[4]); }

class SoftwareVertices : public G3Immediate {
 protected:
  // As validation chooses it when the processor transforms: the vertex engine is told the layout too, so that the
  // card reads the vertices that follow at their size.
  void UseLayout(uint32_t index, std::array<int32_t, 8> units = {0, 1, 2, 3, 4, 5, 6, 7}) {
    // The index and the units have to be in place before the program is bound, because the binding
    // is what carries them into the software layout; the assertion checks that it did.
    Layer().paths->vertexLayoutIndex = index;
    Layer().paths->texCoordUnits = units;
    G3BindPassThroughVertexProgram(ctx());
    ASSERT_EQ(Layer().softwareLayout.index, index);
  }

  // Vertices are numbered from 0, so a test can tell from a packet which part of the batch it
  // holds. The flags say whether the batch continues an earlier one or goes on in a later one.
  std::vector<DrawPacket> DrawBatch(GLenum mode, uint32_t count, uint32_t flags = 0) {
    std::vector<SwVertex> vertices(count);
    for (uint32_t i = 0; i < count; ++i) vertices[i] = Numbered(i);
    SwVertexBuffer buffer{};
    buffer.vertices = vertices.data();
    buffer.count = static_cast<int32_t>(count);
    buffer.flushCount = static_cast<int32_t>(count);
    buffer.passFlags = flags;
    captured.clear();
    // The rows are indexed by the primitive mode itself, from GL_POINTS, which is 0, to
    // GL_POLYGON.
    G3SoftwareBatchRows().renderProcs[mode](ctx(), buffer);
    return DrawPackets(Flushed(), G3CurrentVertexLayout(ctx()).words);
  }
};

TEST_F(SoftwareVertices, TheSmallestAndLargestLayouts) {
  UseLayout(0);
  SwVertex v = Numbered(7);
  // Four words of position and four of colour make the 8 in the header's count field, which is one
  // less than the data words because the control word is counted too.
  EXPECT_THAT(Emitted([&] { G3EmitPoint(ctx(), v); }),
              ElementsAre(0xC0083500, 0x00010031, Bits(7), Bits(14), Bits(0.5f), Bits(1), Bits(7), Bits(0.25f),
                          Bits(0.5f), Bits(1)));

  // The reversed list shows that units are sent in the order given: the first coordinate in the
  // packet is unit 7's.
  UseLayout(143, {7, 6, 5, 4, 3, 2, 1, 0});
  SwVertex a = Numbered(1), b = Numbered(2), c = Numbered(3);
  const Words words = Emitted([&] { G3EmitTriangle(ctx(), a, b, c); });
  // A vertex has 20 words before its texture coordinates and 8 units of 4 words, which makes 52.
  // Three vertices are 156 words, or 0x9C in the header, and the header and control word add two.
  ASSERT_EQ(words.size(), 2u + 156u);
  EXPECT_EQ(words[0], 0xC09C3500u);
  EXPECT_EQ(words[1], 0x00030034u);
  // Position, point size, front colour, secondary, fog, back colour and secondary, then the units as listed.
  EXPECT_THAT(Words(words.begin() + 2, words.begin() + 2 + 24),
              ElementsAre(Bits(1), Bits(2), Bits(0.5f), Bits(1), Bits(3), Bits(1), Bits(0.25f), Bits(0.5f), Bits(1),
                          Bits(0.125f), Bits(1), 0, Bits(0.75f), Bits(-1), 0, 0, Bits(1), 0, Bits(-1), 0, Bits(1),
                          Bits(7), 0, Bits(1)));
}

TEST_F(SoftwareVertices, EachLayoutHasTheSizeOfWhatItCarries) {
  using namespace g3::vertex_layout;
  EXPECT_EQ(kG3VertexLayouts[0].words, 8u);
  EXPECT_EQ(kG3VertexLayouts[143].words, 52u);
  uint32_t emitters = 0;
  for (uint32_t index = 0; index < kCount; ++index) {
    const uint32_t bits = index % kPerUnit;
    // Fog travels in the word after the front secondary colour's three, and back colours include a
    // secondary one, so neither has a layout without the secondary colour. Such an index has no
    // emitter and must be skipped before anything is emitted through it.
    const bool defined = (bits & kSecondary) != 0 || (bits & (kFog | kBackColors)) == 0;
    emitters += kG3VertexLayouts[index].emit != nullptr;
    EXPECT_EQ(kG3VertexLayouts[index].emit != nullptr, defined) << index;
    if (!defined) continue;
    SwVertex v = Numbered(1);
    UseLayout(index);
    const Words words = Emitted([&] { G3EmitPoint(ctx(), v); });
    EXPECT_EQ(words.size(), 2 + kG3VertexLayouts[index].words) << index;
  }
  // Ten usable combinations of the optional parts for each of nine unit counts, 0 to 8.
  EXPECT_EQ(emitters, 90u);
}

TEST_F(SoftwareVertices, APacketIsWrittenOnlyWhereItFits) {
  UseLayout(143);
  SwVertex a = Numbered(1), b = Numbered(2), c = Numbered(3);
  // Exactly the size of the packet: 2 + 3 * 52 words. The second half leaves one word less.
  FillStreamUpTo(158);
  const uint32_t* start = ctx().cursor->CommandWritePointer;
  G3EmitTriangle(ctx(), a, b, c);
  EXPECT_EQ(ctx().cursor->CommandWritePointer, start + 158) << "158 words are enough";
  FillStreamUpTo(157);
  // Read again, because filling the stream moves the write pointer.
  start = ctx().cursor->CommandWritePointer;
  G3EmitTriangle(ctx(), a, b, c);
  EXPECT_NE(ctx().cursor->CommandWritePointer, start + 158) << "157 are not: a fresh buffer";
}

TEST_F(SoftwareVertices, AFlatTriangleTakesTheProvokingVertexsColoursAndALineItsOwn) {
  UseLayout(0);
  SwVertex a = Numbered(1), b = Numbered(2), c = Numbered(3);
  ctx().lighting->shadeModel = GL_FLAT;
  // The emitters are called directly here, so the test names the provoking vertex itself. It stays
  // set for the line too, which must ignore it and keep colours 2 and 3.
  ctx().pipeline->provokingVertex = &a;
  std::vector<DrawPacket> packets;
  captured.clear();
  G3EmitTriangle(ctx(), a, b, c);
  G3EmitLine(ctx(), b, c);
  packets = DrawPackets(Flushed(), 8);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].code, 4u);
  for (const Words& vertex : packets[0].vertices) EXPECT_EQ(ColorNumber(vertex), 1.0f);
  EXPECT_EQ(ColorNumber(packets[1].vertices[0]), 2.0f);
  EXPECT_EQ(ColorNumber(packets[1].vertices[1]), 3.0f);
}

std::vector<size_t> Sizes(const std::vector<DrawPacket>& packets) {
  std::vector<size_t> sizes;
  for (const DrawPacket& packet : packets) sizes.push_back(packet.vertices.size());
  return sizes;
}

TEST_F(SoftwareVertices, BatchesAreCutIntoPacketsOfWholePrimitives) {
  UseLayout(0);
  const auto triangles = DrawBatch(GL_TRIANGLES, 1000);
  // 1000 vertices hold 333 triangles. The first packet takes 192 of them, the second the other
  // 141, and the last vertex is dropped.
  EXPECT_THAT(Sizes(triangles), ElementsAre(576, 423));

  const auto strip = DrawBatch(GL_LINE_STRIP, 1000);
  ASSERT_THAT(Sizes(strip), ElementsAre(576, 425));
  // The second packet repeats vertex 575 so that the line from 575 to 576 is not lost: 575 to 999
  // are 425 vertices.
  EXPECT_EQ(Number(strip[1].vertices[0]), 575.0f);

  const auto fan = DrawBatch(GL_TRIANGLE_FAN, 1000);
  // The centre and 576 vertices of the rim come first. The next packet needs the centre again and
  // the last rim vertex, then 577 to 999: 2 + 423 = 425.
  ASSERT_THAT(Sizes(fan), ElementsAre(577, 425));
  EXPECT_EQ(fan[0].code, 5u);
  EXPECT_EQ(Number(fan[1].vertices[0]), 0.0f);
  EXPECT_EQ(Number(fan[1].vertices[1]), 576.0f) << "the first packet's last vertex of the rim";

  const auto loop = DrawBatch(GL_LINE_LOOP, 4);
  // A loop is sent as a strip with its first vertex repeated at the end.
  ASSERT_THAT(Sizes(loop), ElementsAre(5));
  EXPECT_EQ(loop[0].code, 3u);
  EXPECT_EQ(Number(loop[0].vertices[4]), 0.0f);
  // A loop that goes on in a later batch must not be closed yet, so the first vertex is not
  // repeated.
  EXPECT_THAT(Sizes(DrawBatch(GL_LINE_LOOP, 4, kBatchContinuesLater)), ElementsAre(4));
  EXPECT_THAT(Sizes(DrawBatch(GL_LINE_LOOP, 2, kBatchContinued)), IsEmpty());

  EXPECT_THAT(DrawBatch(GL_POINTS, 0), IsEmpty());
}

TEST_F(SoftwareVertices, FlatQuadsTakeTheColoursOfTheirLastVertex) {
  UseLayout(0);
  ctx().lighting->shadeModel = GL_FLAT;
  // Seven vertices make one quad, coloured by vertex 3. A second quad from the three left over
  // would bring in another colour.
  const auto quads = DrawBatch(GL_QUADS, 7);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].code, 0xDu);
  std::vector<float> colors;
  for (const Words& vertex : quads[0].vertices) colors.push_back(ColorNumber(vertex));
  EXPECT_THAT(colors, Each(3.0f));

  const auto strip = DrawBatch(GL_QUAD_STRIP, 6);
  ASSERT_EQ(strip.size(), 1u);
  colors.clear();
  for (const Words& vertex : strip[0].vertices) colors.push_back(ColorNumber(vertex));
  // The quads are 0 to 3 and 2 to 5. Vertices 2 and 3 belong to both but are sent once, with the
  // first quad's colour; the second quad's colour comes with its last two vertices.
  EXPECT_THAT(colors, ElementsAre(3, 3, 3, 3, 5, 5));

  const auto polygon = DrawBatch(GL_POLYGON, 5);
  ASSERT_EQ(polygon.size(), 1u);
  colors.clear();
  for (const Words& vertex : polygon[0].vertices) colors.push_back(ColorNumber(vertex));
  // A polygon is the exception: its first vertex gives the colour.
  EXPECT_THAT(colors, Each(0.0f));
}

// The largest vertices do not fit 576 to a packet: the packets are cut to what the header counts and the buffer
// holds, and every triangle is still sent once.
TEST_F(SoftwareVertices, LargeVerticesAreCutToWhatAPacketHolds) {
  UseLayout(143);
  const auto packets = DrawBatch(GL_TRIANGLES, 999);
  size_t total = 0;
  std::vector<float> numbers;
  for (const DrawPacket& packet : packets) {
    EXPECT_EQ(packet.vertices.size() % 3, 0u);
    // 16383 is the largest value of the 14-bit count field. At 52 words a vertex that allows 315
    // vertices, whereas 576 would need 29952 words. Only the limit is checked, because the room in
    // the buffer may cut a packet shorter.
    EXPECT_LE(packet.vertices.size() * 52, 16383u);
    total += packet.vertices.size();
    for (const Words& vertex : packet.vertices) numbers.push_back(Number(vertex));
  }
  EXPECT_EQ(total, 999u);
  std::vector<float> wanted(999);
  std::iota(wanted.begin(), wanted.end(), 0.0f);
  // Equality with 0 to 998 in order rules out a triangle that is lost, repeated or moved at a cut.
  EXPECT_EQ(numbers, wanted);

  const auto strip = DrawBatch(GL_TRIANGLE_STRIP, 999);
  ASSERT_GE(strip.size(), 2u);
  for (size_t k = 1; k < strip.size(); ++k) {
    EXPECT_EQ(strip[k - 1].vertices.size() % 2, 0u) << "an even packet keeps the winding of the next";
    // The last two vertices of a packet open the next, so the triangle that spans the cut is
    // drawn, and drawn once.
    EXPECT_EQ(Number(strip[k].vertices[0]), Number(strip[k - 1].vertices[strip[k - 1].vertices.size() - 2]));
  }
}

}  // namespace
}  // namespace zrv::test
