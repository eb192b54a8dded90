// The second generation's colour commands: the direct entry points against the card's registers and the current
// colour read back from their packets, and the setters that only store the current value.
#include <bit>
#include <climits>

#include "opengl/kernel/device/filler_packets.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/g2/draw/color_entries.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatEq;

// Fills two dispatch tables, one whose colour calls write register packets into the command stream
// and one whose calls store the current value without a packet, and compares what both leave
// behind. The words of a call are captured with Emitted, the current colour of the packet route is
// fetched through SyncedColor, and Settle comes before a card register is read. The last test pads
// the stream so that a packet ends exactly at its limit and watches how the stream is handed on.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class ColorEntries : public G2Test {
 protected:
  // Both tables belong to the fixture, so a test picks the route by the table it calls through,
  // and the two routes can be compared on one context.
  void SetUp() override {
    G2Test::SetUp();
    G2InstallDirectColorEntries(direct);
    G2InstallDirectSecondaryColorEntries(direct);
    HwInstallCurrentColorSetters(plain);
    HwInstallCurrentSecondaryColorSetters(plain);
  }

  // The direct calls for the primary colour leave the new value in their packet, so the current
  // state has to be synced before it is read. The sync also uses up the remembered packet, after
  // which attributePackets.color is null.
  Color SyncedColor() {
    ctx->layerVertices->SyncCurrentAttributes(*ctx);
    return ctx->current->color;
  }

  // Leaves room for just `words` before the limit.
  void FillStreamUpTo(size_t words) {
    while (ctx->cursor->FreeDwords() > words) *ctx->cursor->CommandWritePointer++ = kFillerWord;
  }

  DispatchTable direct;
  DispatchTable plain;
};

// The low part of a header names the first register and the bits from 16 up hold the word count
// less one: 0x20910 is three words from 0x910, and 0x30910 is four.
TEST_F(ColorEntries, EachFormWritesItsPacketAndTheColourReadsBackFromIt) {
  struct Case {
    const char* name;
    void (*call)(const DispatchTable&);
    std::vector<uint32_t> packet;
    Color synced;
  };
  // Byte forms pack into one word with red lowest: {0, 51, 255, 102} becomes 0x66FF3300 and reads
  // back as 0, 0.2, 1, 0.4. Three-component forms read back with alpha 1, and the float 2.0 stays
  // unclamped.
  const Case cases[] = {
      {"three bytes", [](const DispatchTable& t) { t.glColor3ub(255, 0, 0); }, {0x923, 0xFF0000FF}, {1, 0, 0, 1}},
      {"four bytes from memory",
       [](const DispatchTable& t) {
         const GLubyte v[] = {0, 51, 255, 102};
         t.glColor4ubv(v);
       },
       {0x923, 0x66FF3300},
       {0, 0.2f, 1, 0.4f}},
      {"three floats",
       [](const DispatchTable& t) { t.glColor3f(0.25f, 0.5f, 2.0f); },
       {0x20910, Bits(0.25f), Bits(0.5f), Bits(2.0f)},
       {0.25f, 0.5f, 2.0f, 1}},
      {"four doubles",
       [](const DispatchTable& t) { t.glColor4d(0.1, 0.2, 0.3, 0.4); },
       {0x30910, Bits(0.1f), Bits(0.2f), Bits(0.3f), Bits(0.4f)},
       {0.1f, 0.2f, 0.3f, 0.4f}},
      {"unsigned shorts",
       [](const DispatchTable& t) { t.glColor3us(65535, 0, 65535); },
       {0x20910, Bits(1.0f), Bits(0.0f), Bits(1.0f)},
       {1, 0, 1, 1}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_THAT(Emitted([&] { each.call(direct); }), ElementsAreArray(each.packet));
    EXPECT_THAT(SyncedColor(), ElementsAreArray(each.synced));
    EXPECT_EQ(Layer().attributePackets.color, nullptr);  // The sync reads a packet once.
  }
}

// The byte and float forms go to different registers, so the first call's 0xFF030201 is still in
// 0x923 after the second. The synced colour must come from the later packet, not from whichever
// register holds a value.
TEST_F(ColorEntries, TheCardTakesTheColourOfTheLastCall) {
  direct.glColor3ub(1, 2, 3);
  direct.glColor4f(0.5f, 0.25f, 0.125f, 1.0f);
  Settle();
  EXPECT_EQ(CardRegister(0x923), 0xFF030201u);
  EXPECT_EQ(CardFloat(0x910), 0.5f);
  EXPECT_EQ(CardFloat(0x913), 1.0f);
  EXPECT_THAT(SyncedColor(), ElementsAre(0.5f, 0.25f, 0.125f, 1.0f));
}

// The integer forms map their whole range onto [-1, 1] or [0, 1], the largest int a little beyond 1.
TEST_F(ColorEntries, IntegerComponentsConvertAsTheCardExpects) {
  struct Case {
    const char* name;
    void (*call)(const DispatchTable&);
    float red, green;
  };
  // The comparison allows for float rounding, since the exact quotient for INT_MAX, (2 *
  // 2147483647 + 1) / (2^32 - 1), is 1.
  const Case cases[] = {
      {"int", [](const DispatchTable& t) { t.glColor3i(INT_MAX, INT_MIN, 0); }, 1.0000005f, -1.0000005f},
      {"short", [](const DispatchTable& t) { t.glColor3s(-32768, 32767, 0); }, -1.0f, 1.0f},
      {"signed byte", [](const DispatchTable& t) { t.glColor3b(-128, 127, 0); }, -1.0f, 1.0f},
      {"unsigned int", [](const DispatchTable& t) { t.glColor4ui(UINT_MAX, 0, 0, 0); }, 1.0000005f, 0.0f},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    for (const DispatchTable* table : {&direct, &plain}) {
      each.call(*table);
      // A direct call has to be synced first, while a plain call has already stored its colour.
      const Color color = table == &direct ? SyncedColor() : ctx->current->color;
      EXPECT_FLOAT_EQ(color[kRed], each.red);
      EXPECT_FLOAT_EQ(color[kGreen], each.green);
    }
  }
}

// Unlike the primary colour, this one is in the current state without a sync. The packed word
// carries 0xFF in its top byte, yet the stored alpha is 0.
TEST_F(ColorEntries, ADirectSecondaryColourIsStoredAtOnceWithAlphaZero) {
  EXPECT_THAT(Emitted([&] { direct.glSecondaryColor3fEXT(0.5f, 0.25f, 1.0f); }),
              ElementsAre(0x208CC, Bits(0.5f), Bits(0.25f), Bits(1.0f)));
  EXPECT_THAT(ctx->current->secondaryColor, ElementsAre(0.5f, 0.25f, 1.0f, 0.0f));
  EXPECT_THAT(ctx->current->vertexSecondaryColor, ElementsAre(0.5f, 0.25f, 1.0f, 0.0f));

  EXPECT_THAT(Emitted([&] { direct.glSecondaryColor3ubEXT(255, 0, 51); }), ElementsAre(0x919, 0xFF3300FF));
  EXPECT_THAT(ctx->current->secondaryColor, ElementsAre(1.0f, 0.0f, FloatEq(0.2f), 0.0f));
  EXPECT_EQ(Layer().attributePackets.color, nullptr);  // It is no colour packet.

  // Copied before the plain call, which changes secondaryColor, with alpha 1 this time, but must
  // leave vertexSecondaryColor as the direct calls set it.
  const Color vertexSecondary = ctx->current->vertexSecondaryColor;
  EXPECT_TRUE(Emitted([&] { plain.glSecondaryColor3fEXT(0.5f, 0.25f, 1.0f); }).empty());
  EXPECT_THAT(ctx->current->secondaryColor, ElementsAre(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(ctx->current->vertexSecondaryColor, vertexSecondary);
}

TEST_F(ColorEntries, ThePlainSettersStoreTheCurrentColourAndWriteNothing) {
  EXPECT_TRUE(Emitted([&] { plain.glColor3b(-128, 127, 0); }).empty());
  // A signed component c of n bits converts as (2c + 1) / (2^n - 1), so zero does not stay zero: a
  // byte 0 gives 1/255 = 0.003921569, and a short 0 gives 1/65535.
  EXPECT_THAT(ctx->current->color, ElementsAre(-1.0f, 1.0f, 0.003921569f, 1.0f));
  plain.glColor4s(32767, 0, 0, -32768);
  EXPECT_THAT(ctx->current->color, ElementsAre(1.0f, 0.000015259022f, 0.000015259022f, -1.0f));
  const GLushort half[] = {0, 65535, 0};
  plain.glSecondaryColor3usvEXT(half);
  EXPECT_THAT(ctx->current->secondaryColor, ElementsAre(0.0f, 1.0f, 0.0f, 1.0f));
}

// A packet that reaches the limit is followed by a flush outside a primitive, and inside by the carrying of the open
// primitive into a new stream.
TEST_F(ColorEntries, APacketThatReachesTheLimitHandsTheStreamOn) {
  // Static, so that the hook below can count without capturing anything.
  static int wraps = 0;
  Layer().wrapImmediatePrimitive = [](GlContext& ctx) {
    ++wraps;
    KifFlushCommandBuffer(ctx);
  };

  // The byte packet is a header and one word, so two free words are used up exactly and the limit
  // is reached.
  FillStreamUpTo(2);
  const uint32_t* full = ctx->cursor->CommandWritePointer;
  direct.glColor3ub(255, 0, 0);
  EXPECT_NE(ctx->cursor->CommandWritePointer, full + 2);  // A new stream.
  EXPECT_EQ(wraps, 0);
  EXPECT_THAT(SyncedColor(), ElementsAre(1.0f, 0.0f, 0.0f, 1.0f));  // The flush leaves the packet where it was.

  glBegin(GL_TRIANGLES);
  // A four-float packet takes five words: with five free it reaches the limit and the hook runs,
  // with six free one word is left over and the count stays at 1.
  FillStreamUpTo(5);
  direct.glColor4f(0, 0, 0, 0);
  EXPECT_EQ(wraps, 1);
  FillStreamUpTo(6);
  direct.glColor4f(0, 0, 0, 0);  // One word short of the limit.
  EXPECT_EQ(wraps, 1);
  Layer().wrapImmediatePrimitive = nullptr;
  glEnd();
}

}  // namespace
}  // namespace zrv::test
