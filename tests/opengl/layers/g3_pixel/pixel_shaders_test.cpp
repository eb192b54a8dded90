// The third generation's pixel shaders on a board's context: their places in instruction memory, the register image
// of the loaded one and its packets, the choice of shader with the pattern fetch of primitive emulation, and the
// routing of the rasteriser's interpolators.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <vector>

#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/surface.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "tests/opengl/layers/g3_pixel/g3_bare_context.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A record of `alu` ALU and `tex` texture instructions in one node, each word telling its slot.
PixelShaderRecord Shader(uint32_t alu, uint32_t tex) {
  PixelShaderRecord record;
  record.nodeCount = 1;
  record.aluCount[0] = alu;
  record.texCount[0] = tex;
  // Each word names its bank in the hundreds and its slot in the low digits, so a test can tell
  // from one value which instruction arrived and where: 0x302 is the alpha instruction of slot 2.
  for (uint32_t k = 0; k < alu; ++k) {
    record.rgbInst[k] = 0x100 + k;
    record.rgbAddr[k] = 0x200 + k;
    record.alphaInst[k] = 0x300 + k;
    record.alphaAddr[k] = 0x400 + k;
  }
  for (uint32_t k = 0; k < tex; ++k) record.texInst[k] = 0x500 + k;
  G3SetPixelShaderCodeAddresses(record, true, {});
  return record;
}

// Points the context's command cursor at a vector of the test, so that the code under test writes
// its packets there and none of them reaches the card. The member ctx hides the base's ctx()
// function, which is why the base is named in full where that is wanted.
class G3PixelShaders : public G3BareTest {
 protected:
  void SetUp() override {
    G3BareTest::SetUp();
    ctx = &G3BareTest::ctx();
    // Keeps the context's own write pointer and limit; each Written call replaces both.
    saved = *ctx->cursor;
  }
  void TearDown() override {
    // The cursor goes back to the real command buffer before the base takes the context down.
    // Otherwise the context would still be writing into the test's vector.
    ctx->cursor->CommandWritePointer = saved.CommandWritePointer;
    ctx->cursor->CommandBufferLimit = saved.CommandBufferLimit;
    G3BareTest::TearDown();
  }
  // Both accessors look the state up through ctx at each call, so they follow the pointer when a
  // test opens another context.
  G3ContextState& state() { return G3(*ctx); }
  G3PixelShaderMemory& memory() { return state().pixelShaders->memory; }

  // Runs a step on an empty stream and reads back what it wrote; the words are dropped afterwards.
  template <typename Step>
  PacketLog Written(Step step) {
    // Hides the base's Written: here a step takes no pointer and writes through the cursor. The
    // stream starts over at each call, and the cursor is left in it afterwards. A step that must
    // reach the card therefore needs the saved pointers put back first.
    stream.assign(1 << 14, 0xDEADBEEF);
    ctx->cursor->CommandWritePointer = stream.data();
    ctx->cursor->CommandBufferLimit = stream.data() + stream.size();
    step();
    // The log ends at the write pointer, so the filler behind it is never parsed. PacketLog copies
    // the words, and a log stays valid when the next call refills the stream.
    const PacketLog log({stream.data(), static_cast<const uint32_t*>(ctx->cursor->CommandWritePointer)});
    EXPECT_FALSE(log.Malformed());
    return log;
  }

  // A one-unit GL_MODULATE shader of the texture environment made current.
  PixelShaderRecord& TexEnvShader() {
    G3TexEnvContext& texEnv = *state().texEnv;
    // The key and the unit's fields describe the same environment and have to be changed together.
    // With an unchanged key a second call finds the cached record again, along with whatever a
    // test has altered in it.
    texEnv.key = {};
    texEnv.key[0] = tex_env_key::EnabledUnits::Encode(1);
    texEnv.key[1] = GL_MODULATE ^ GL_RGBA;
    texEnv.units[0].textured = true;
    texEnv.units[0].baseFormat = GL_RGBA;
    texEnv.units[0].env.mode = GL_MODULATE;
    texEnv.vertexTexCoordOutputs = 4;
    // Routing reads the vertex outputs from the register shadow, so they are set to match the four
    // coordinates of unit 0 before the shader is built.
    SetVertexOutputs(texEnv.vertexColorOutputs, texEnv.vertexTexCoordOutputs);
    G3BuildTexEnvPixelShader(texEnv);
    return *texEnv.cache.currentPixelShader;
  }

  // The vertex stage's output words, which the routing reads: the colours and each unit's coordinate count.
  void SetVertexOutputs(uint32_t colorWord, uint32_t coordinates) {
    // Only the shadow changes and no packet is written. Bit 0 is set in every case, and the
    // caller's colour bits start at bit 1.
    state().registerShadow[g3::vertex_format::kOutputA] = 1 | colorWord;
    state().registerShadow[g3::vertex_format::kOutputB] = coordinates;
  }

  GlContext* ctx = nullptr;
  CommandCursor saved;
  std::vector<uint32_t> stream;
};

TEST_F(G3PixelShaders, FreshShadersAreOptimisedWhenTheSettingSaysSo) {
  for (const int32_t setting : {0, 1}) {
    ctx->cursor->CommandWritePointer = saved.CommandWritePointer;
    ctx->cursor->CommandBufferLimit = saved.CommandBufferLimit;
    // The setting is changed before the context is opened, so each round needs a context of its
    // own.
    SetSetting(gl::setting::kShaderPostOptimize.name, static_cast<uint32_t>(setting));
    OpenBoardContext();
    ctx = &G3BareTest::ctx();
    // The cursor is saved anew, or TearDown would give the new context the pointers of the old
    // one.
    saved = *ctx->cursor;
    // Only the optimiser lists the units that a shader reads.
    EXPECT_EQ(TexEnvShader().texUnitCount, setting ? 1u : 0u) << setting;
  }
}

// Each colour buffer drawn has the output format of its surface; the others are marked absent.
TEST_F(G3PixelShaders, TheOutputFormatsFollowTheBuffersDrawn) {
  const PacketLog log = Written([&] {
    // The surface is settled first, as the output formats loaded with the shader come from it.
    G3UpdateDrawSurface(*ctx);
    G3ActivatePixelShader(*ctx, &TexEnvShader(), true);
    G3EmitPixelShaderSetup(*ctx);
  });
  const std::array<uint32_t, 4>& formats = state().pixelShaders->loaded.outputFormat;
  // The absent mark 0x1B0F has 0xF in its low five bits, so any other value there means a real
  // format.
  EXPECT_NE(formats[0] & 0x1F, 0xFu);
  EXPECT_THAT(std::span(formats).subspan(1), ::testing::Each(0x1B0Fu));
  EXPECT_EQ(log.Last(0x11A9), formats[0]);
}

TEST_F(G3PixelShaders, AShaderIsPlacedBehindTheOthersUntilItNoLongerFits) {
  struct Row {
    uint32_t aluUsed, texUsed, alu, tex;
    uint32_t aluAt, texAt;
  };
  for (const Row& row :
       {Row{60, 0, 4, 0, 0, 0}, Row{60, 0, 3, 0, 60, 0}, Row{10, 30, 1, 2, 0, 0}, Row{10, 29, 1, 2, 10, 29}}) {
    // The memory holds 64 ALU and 32 texture slots, and a shader has to end below the limit. 60 +
    // 4 = 64 starts over at slot 0, while 60 + 3 = 63 goes behind. In the third row only the
    // textures run out, 30 + 2 = 32, yet the ALU part moves to 0 as well, because both parts
    // restart together.
    memory().aluSlotsUsed = row.aluUsed;
    memory().texSlotsUsed = row.texUsed;
    PixelShaderRecord record = Shader(row.alu, row.tex);
    const PacketLog log = Written([&] { G3PlacePixelShader(*ctx, record); });
    EXPECT_TRUE(record.resident);
    // The code offset packs the place of the shader: the first ALU slot in bits 0 to 5, the ALU
    // count less one from bit 6 and the first texture slot from bit 13.
    EXPECT_EQ(record.codeOffset & 0x3F, row.aluAt) << row.aluUsed << "+" << row.alu;
    EXPECT_EQ(record.codeOffset >> 13 & 0x1F, row.texAt) << row.texUsed << "+" << row.tex;
    EXPECT_EQ(record.codeOffset >> 6 & 0x7F, row.alu - 1);
    EXPECT_EQ(memory().aluSlotsUsed, row.aluAt + row.alu);
    EXPECT_EQ(memory().texSlotsUsed, row.texAt + row.tex);
    EXPECT_EQ(state().pixelShaders->loaded.codeOffset, record.codeOffset);
    // Each kind of word has a bank with one register per slot. The four ALU banks lie 64 registers
    // apart, at 0x11B0, 0x11F0, 0x1230 and 0x1270, and the texture bank starts at 0x1188.
    EXPECT_EQ(log.Run(0x1230 + row.aluAt, 1), std::vector<uint32_t>{0x100});
    EXPECT_EQ(log.Last(0x11B0 + row.aluAt + row.alu - 1), 0x200 + row.alu - 1);
    EXPECT_EQ(log.Last(0x1270 + row.aluAt), 0x300u);
    EXPECT_EQ(log.Last(0x11F0 + row.aluAt), 0x400u);
    // Four words per ALU slot and one per texture slot, and no other register: the second row
    // writes 4 * 3 + 0 = 12.
    EXPECT_EQ(log.Writes().size(), 4 * row.alu + row.tex);
    EXPECT_EQ(memory().rgbInst[row.aluAt], 0x100u) << "The shadow holds what the chip holds";
    // Without texture instructions there is no word to look for. The other rows have two, so slot
    // texAt + 1 holds the last.
    if (row.tex == 0) continue;
    EXPECT_EQ(log.Last(0x1188 + row.texAt + 1), 0x501u);
    EXPECT_EQ(memory().texInst[row.texAt], 0x500u);
  }
}

TEST_F(G3PixelShaders, ActivationWritesOnlyWhatTheChipLacks) {
  G3TexEnvPool& pool = state().texEnv->cache.pool;
  // The reference to the first record is used after the second Add, so the pool must not move its
  // records when it grows.
  PixelShaderRecord& a = pool.Add();
  a = Shader(2, 1);
  PixelShaderRecord& b = pool.Add();
  b = Shader(3, 0);
  // A constant counts only with its bit in the mask, so the bit and the value are set together.
  a.constantMask = 1u << 9;
  a.constRed[9] = 0x3F0000;

  PacketLog log = Written([&] { G3ActivatePixelShader(*ctx, &a, false); });
  EXPECT_EQ(log.Count(0x1230), 1u) << "Placed";
  EXPECT_EQ(state().pixelShaders->loadedPixelShader, &a);
  EXPECT_EQ(state().pixelShaders->loaded.constants[9][0], 0x3F0000u);
  EXPECT_TRUE(state().layerDirty & G3_DIRTY_PIXEL_SHADER);
  // Loading takes note of the record's changes and clears the mark, so the next activation finds
  // nothing to do.
  EXPECT_EQ(a.changed, 0u);

  EXPECT_TRUE(Written([&] { G3ActivatePixelShader(*ctx, &a, false); }).Words().empty()) << "Already loaded";
  // The second shader goes behind the first instead of over it, which lets the first come back
  // without a single packet.
  Written([&] { G3ActivatePixelShader(*ctx, &b, false); });
  log = Written([&] { G3ActivatePixelShader(*ctx, &a, false); });
  EXPECT_TRUE(log.Words().empty()) << "Resident: only its registers are loaded";
  EXPECT_EQ(state().pixelShaders->loadedPixelShader, &a);

  const uint32_t aluAt = a.codeOffset & 0x3F;
  log = Written([&] { G3ActivatePixelShader(*ctx, &a, true); });
  // The first shader took slots 0 and 1 and the second slots 2 to 4, so the forced copy starts at
  // 2 + 3 = 5.
  EXPECT_EQ(log.Count(0x1230 + 5), 1u) << "Forced: placed again behind both";
  EXPECT_NE(a.codeOffset & 0x3F, aluAt);

  // Eviction forgets the loaded shader and clears the resident mark of the pool's records, the
  // default one included. A mark left behind would make a later activation skip the upload and run
  // whatever the memory holds by then.
  G3EvictPixelShaders(*ctx);
  EXPECT_EQ(state().pixelShaders->loadedPixelShader, nullptr);
  EXPECT_FALSE(a.resident);
  EXPECT_FALSE(state().texEnv->cache.pool[0].resident);
  log = Written([&] { G3ActivatePixelShader(*ctx, &a, false); });
  EXPECT_EQ(log.Count(0x1230), 1u) << "Placed at slot 0 again";
  EXPECT_EQ(a.codeOffset & 0x3F, 0u);
}

TEST_F(G3PixelShaders, TheDefaultShaderWritesUpToTheHighestDrawBuffer) {
  // Bit 2 is the highest buffer, and the outputs below it are written too, which makes three
  // instructions. The count less one, 2, also appears in the node's address word.
  ctx->drawBuffers->DrawBufferMask = 0b100;
  // A null shader asks for the default one, which lives in record 0 of the pool and is rebuilt
  // there when the mask of draw buffers changes.
  Written([&] { G3ActivatePixelShader(*ctx, nullptr, false); });
  PixelShaderRecord& record = state().texEnv->cache.pool[0];
  EXPECT_EQ(record.aluCount[0], 3u);
  EXPECT_EQ(record.key[0] >> 6 & 0xFFFF, 0b100u);
  EXPECT_EQ(record.nodeAddress[3] >> 6 & 0x3F, 2u);
  EXPECT_EQ(state().pixelShaders->loadedPixelShader, &record);

  ctx->drawBuffers->DrawBufferMask = 0;
  Written([&] { G3ActivatePixelShader(*ctx, nullptr, false); });
  EXPECT_EQ(record.aluCount[0], 1u) << "No buffer still writes one output";
}

TEST_F(G3PixelShaders, TheSetupWritesConstantsInRunsAndOnlyAProgramsLowOnes) {
  PixelShaderRecord record = Shader(1, 0);
  // Constants 0, 1, 3 and 31 are used, so the gaps split them into three runs. Each red value is
  // its index plus one, which tells the constants apart in the packets.
  record.constantMask = 0b1011 | 1u << 31;
  for (uint32_t k = 0; k < 32; ++k) record.constRed[k] = k + 1;
  record.rsInstUsed = 2;
  record.rsInst = {0x4000, 0x48};
  record.rsCount = 0x84;
  record.rsInterp[1] = 0x123;

  for (const bool program : {true, false}) {
    ctx->fragmentProgramEnables->flags = program ? Flags<FragmentProgramEnable>{FragmentProgramEnable::kFragmentShading,
                                                                                FragmentProgramEnable::kFragmentProgram}
                                                 : Flags<FragmentProgramEnable>{};
    // Loading fills the register image without writing packets; the emit step below then sends
    // that image.
    G3LoadPixelShaderState(*ctx, record);
    const PacketLog log = Written([&] { G3EmitPixelShaderSetup(*ctx); });
    std::vector<uint32_t> headers;
    // A header holds its word count less one in bits 16 to 29, so the next header is 1 + field + 1
    // words further on.
    for (size_t i = 0; i < log.Words().size(); i += 1 + (log.Words()[i] >> 16 & 0x3FFF) + 1) {
      headers.push_back(log.Words()[i]);
    }
    if (program) {
      // A constant takes four registers from 0x1300. Header 0x00071300 sends eight words for
      // constants 0 and 1, 0x0003130C four for constant 3, and 0x0003137C four for constant 31 at
      // 0x1300 + 31 * 4.
      EXPECT_THAT(headers, ElementsAre(0x00021180u, 0x000011ADu, 0x00031184u, 0x000311A9u, 0x00071300u, 0x0003130Cu,
                                       0x0003137Cu, 0x000110C0u, 0x000110CCu, 0x000710C4u));
      EXPECT_EQ(log.Last(0x1300), 1u);
      EXPECT_EQ(log.Last(0x130C), 4u);
    } else {
      // With the program off the runs for constants 0, 1 and 3 are gone and the one for constant
      // 31 stays.
      EXPECT_THAT(headers, ElementsAre(0x00021180u, 0x000011ADu, 0x00031184u, 0x000311A9u, 0x0003137Cu, 0x000110C0u,
                                       0x000110CCu, 0x000710C4u));
    }
    EXPECT_EQ(log.Last(0x137C), 32u);
    EXPECT_EQ(log.Last(0x10C0), 0x84u);
    // Two rasteriser instructions are in use, so the packet at 0x10CC carries two words and the
    // second lands here.
    EXPECT_EQ(log.Last(0x10CD), 0x48u);
    EXPECT_EQ(log.Last(0x10C5), 0x123u);
  }
}

TEST_F(G3PixelShaders, TheFullStateCarriesEveryResidentShader) {
  PixelShaderRecord a = Shader(2, 1);
  PixelShaderRecord b = Shader(3, 2);
  // Empties the memory first, so that the two shaders take slots 0 and 1 and then 2 to 4.
  G3EvictPixelShaders(*ctx);
  Written([&] {
    G3PlacePixelShader(*ctx, a);
    G3PlacePixelShader(*ctx, b);
  });
  // No record is handed over: the words come from the shadow that placing has filled. That is why
  // the shadow has to match the chip at each placement.
  const PacketLog log = Written([&] { G3EmitPixelShaderCode(*ctx); });
  EXPECT_THAT(log.Run(0x1230, 5), ElementsAre(0x100u, 0x101u, 0x100u, 0x101u, 0x102u));
  EXPECT_THAT(log.Run(0x1188, 3), ElementsAre(0x500u, 0x500u, 0x501u));
  // Five ALU slots of four words and three texture slots make 23 writes.
  EXPECT_EQ(log.Writes().size(), 4u * 5 + 3);
}

TEST_F(G3PixelShaders, EmulationFetchesThePatternIntoACopyAndMultipliesTheAlpha) {
  state().emulationUnit = 3;
  // The layer core has a variant in use while it asks for emulation; selection only tests that there is one.
  alignas(16) static std::array<std::byte, 64> variant{};
  // Only the pointer's presence matters here. The storage behind it is no real variant, so the
  // pointer is cleared at the end of the test.
  state().paths->currentEmulationVariant = reinterpret_cast<PrimitiveEmulationVariant*>(variant.data());
  PixelShaderRecord& cached = TexEnvShader();
  // The highest register in use is 10, which makes 11 the one that the pattern gets in the checks
  // below.
  ASSERT_EQ(cached.pixelSize & 0x1F, 10u);
  const PixelShaderRecord before = cached;
  const uint32_t rsBefore = cached.rsInstUsed;

  // Patches a copy: the pattern's fetch goes in as the first texture instruction and a multiply of
  // the alpha goes in behind the last ALU instruction. The cached shader must stay as it is, since
  // drawing without emulation returns to it.
  PacketLog log = Written([&] { G3SelectPixelShader(*ctx, 3); });
  PixelShaderRecord* copy = state().texEnv->cache.currentPixelShader;
  ASSERT_NE(copy, &cached);
  EXPECT_TRUE(copy->key[0] & 0x8) << "Marked as a copy";
  EXPECT_EQ(cached.texTotal, before.texTotal) << "The cached shader is untouched";
  EXPECT_EQ(cached.aluTotal, before.aluTotal);
  EXPECT_EQ(copy->texTotal, before.texTotal + 1);
  EXPECT_EQ(copy->aluTotal, before.aluTotal + 1);
  EXPECT_EQ(copy->pixelSize & 0x1F, 11u);
  EXPECT_EQ(copy->texInst[0], 11u | 11u << 6 | 3u << 11 | 1u << 15) << "Register 11 from the emulation unit";
  const uint32_t last = copy->aluTotal - 1;
  EXPECT_EQ(copy->alphaInst[last], 0x40500u);
  EXPECT_EQ(copy->alphaAddr[last] & 0x3F, 11u);
  EXPECT_TRUE(copy->alphaAddr[last] >> 24 & 1) << "The product is the output alpha";
  // The instruction that gave the alpha now keeps it in a register: its output bit 24 is cleared
  // and its write bit 23 set. The register it writes, from bit 18, has to be the one that the
  // product reads as its second operand, from bit 6.
  EXPECT_FALSE(copy->alphaAddr[last - 1] >> 24 & 1);
  EXPECT_TRUE(copy->alphaAddr[last - 1] >> 23 & 1);
  EXPECT_EQ(copy->alphaAddr[last] >> 6 & 0x3F, copy->alphaAddr[last - 1] >> 18 & 0x1F);
  EXPECT_EQ(copy->rsInstUsed, rsBefore + 1);
  // Coordinate set 3 goes to register 11, the register that the fetch at the top reads. Without
  // this word the fetch would have no coordinate.
  EXPECT_EQ(copy->rsInst[rsBefore], 3u | 1u << 3 | 11u << 6);
  EXPECT_EQ(copy->rsInterp[3] >> 13 & 0xFFF, 0x110000u >> 13) << "s, t, the third component, q from the first";
  EXPECT_EQ(copy->emulationKind, 3u);
  EXPECT_EQ(copy->rsCount & 0x7F, 4u + 3u) << "Unit 0's four components and the pattern's three";
  EXPECT_EQ(log.Count(0x1230), 1u) << "Placed";
  EXPECT_EQ(log.Count(0x1180), 1u) << "Set up";
  EXPECT_EQ(log.Last(0x10C7), copy->rsInterp[3]);

  log = Written([&] { G3SelectPixelShader(*ctx, 3); });
  EXPECT_TRUE(log.Words().empty()) << "An unchanged request costs nothing";

  // A change of kind rewrites one selector of the same copy. Patching it a second time would add
  // another fetch and multiply the alpha twice, so the counts must stay the same.
  Written([&] { G3SelectPixelShader(*ctx, 2); });
  EXPECT_EQ(copy->rsInterp[3] >> 19 & 7, 4u) << "Only the pattern's r changes";
  EXPECT_EQ(copy->rsInstUsed, rsBefore + 1);
  EXPECT_EQ(copy->aluTotal, before.aluTotal + 1);

  // Kind 0 ends the emulation and makes the cached shader current again.
  Written([&] { G3SelectPixelShader(*ctx, 0); });
  EXPECT_EQ(state().pixelShaders->loaded.rsInstUsed, rsBefore) << "The pattern's coordinate is dropped";
  EXPECT_EQ(state().texEnv->cache.currentPixelShader, &cached) << "The environment's own shader again";
  EXPECT_EQ(state().pixelShaders->loadedPixelShader, &cached);

  // The next emulation reuses the copy.
  const uint32_t count = state().texEnv->cache.pixelShaderCount;
  Written([&] { G3SelectPixelShader(*ctx, 3); });
  EXPECT_EQ(state().texEnv->cache.currentPixelShader, copy);
  // The count does not grow, so switching emulation on and off cannot fill the pool.
  EXPECT_EQ(state().texEnv->cache.pixelShaderCount, count);
  // The storage is not a real variant, so nothing may find it through the context afterwards.
  state().paths->currentEmulationVariant = nullptr;
}

TEST_F(G3PixelShaders, AfterThePoolIsEmptiedARecordAtTheSameAddressIsPlacedAndLoadedAnew) {
  PixelShaderRecord& first = TexEnvShader();
  Written([&] {
    G3SelectPixelShader(*ctx, 0);
    G3ActivatePixelShader(*ctx, &first, false);
  });
  ASSERT_EQ(state().pixelShaders->loadedPixelShader, &first);

  // The next miss finds the pool full: it is emptied and the new shader takes the first free record again.
  G3TexEnvContext& texEnv = *state().texEnv;
  // Sets the count to the limit instead of building that many shaders.
  texEnv.cache.pixelShaderCount = kG3TexEnvPoolLimit;
  // A new key is needed for a miss; with the old one the lookup would find the first shader and
  // the pool would stay as it is.
  texEnv.key[1] = GL_REPLACE ^ GL_RGBA;
  texEnv.units[0].env.mode = GL_REPLACE;
  G3BuildTexEnvPixelShader(texEnv);
  PixelShaderRecord* second = texEnv.cache.currentPixelShader;
  ASSERT_EQ(second, &first) << "The same address holds another shader";

  // The activation is not forced, and the record's address equals that of the loaded shader.
  // Comparing pointers alone would skip the upload and leave the old code running, so emptying the
  // pool has to forget the loaded shader too.
  const PacketLog log = Written([&] { G3ActivatePixelShader(*ctx, second, false); });
  EXPECT_EQ(log.Count(0x1230), 1u) << "Placed, though the record at that address was loaded";
  EXPECT_EQ(second->codeOffset & 0x3F, 0u) << "into an emptied memory";
  EXPECT_EQ(state().pixelShaders->loaded.codeOffset, second->codeOffset);
  // The default shader shares the pool and is lost with it, so it has to be built again in record
  // 0.
  EXPECT_EQ(texEnv.cache.pool[0].rsInstUsed, 1u) << "The default shader has its rasteriser words again";
}

TEST_F(G3PixelShaders, AShaderWithoutRoomIgnoresTheRequestAndSaysSo) {
  struct Row {
    const char* what;
    void (*fill)(PixelShaderRecord&);
  };
  const Row rows[] = {
      {"every texture slot", [](PixelShaderRecord& r) { r.texTotal = 32; }},
      {"every ALU slot", [](PixelShaderRecord& r) { r.aluTotal = 64; }},
      {"every register", [](PixelShaderRecord& r) { r.pixelSize = 31; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PixelShaderRecord& cached = TexEnvShader();
    const PixelShaderRecord before = cached;
    // Checked before the record is filled, so the refusal that follows can only come from the
    // row's change.
    EXPECT_TRUE(G3PixelShaderTakesPattern(*ctx));
    row.fill(cached);
    EXPECT_FALSE(G3PixelShaderTakesPattern(*ctx)) << "The raster path is told";
    const PacketLog log = Written([&] { G3SelectPixelShader(*ctx, 3); });
    EXPECT_TRUE(log.Words().empty());
    PixelShaderRecord* copy = state().texEnv->cache.currentPixelShader;
    // The kind stays 0, since recording it would make the next request look unchanged and the
    // pattern would never be tried again.
    EXPECT_EQ(copy->emulationKind, 0u) << "Tried again next time";
    EXPECT_EQ(copy->texInst, before.texInst);
    // The cache returns this same record in the next round, so the filled-up count has to be
    // undone.
    cached = before;
  }
  // Sixteen rasteriser instructions leave none for the pattern's coordinate: the fetch would read nothing.
  PixelShaderRecord& cached = TexEnvShader();
  // The shader needs one rasteriser instruction more for the pattern, and sixteen is the limit.
  cached.rsInstUsed = 16;
  EXPECT_FALSE(G3PixelShaderTakesPattern(*ctx));
}

TEST_F(G3PixelShaders, APatternInTheLastRegisterTakesTheAlphaOfANodeThatAlsoGivesTheDepth) {
  state().emulationUnit = 3;
  alignas(16) static std::array<std::byte, 64> variant{};
  state().paths->currentEmulationVariant = reinterpret_cast<PrimitiveEmulationVariant*>(variant.data());
  PixelShaderRecord& cached = TexEnvShader();
  uint32_t& lastNode = cached.nodeAddress[3];
  lastNode |= 1u << 23;  // the depth as well as the colour
  // With a single node this last instruction is the one that the patch has to redirect.
  const uint32_t writer = cached.aluTotal - 1;
  ASSERT_TRUE(cached.alphaAddr[writer] >> 24 & 1) << "The last instruction gives the alpha";
  struct Row {
    uint32_t highest;
    uint32_t pattern;
    uint32_t alpha;  // the register that the node's alpha goes to
  };
  // With 20 as the highest register the pattern takes 21 and the alpha moves to 22. With 30 the
  // pattern takes 31 and no register is left, so both share 31. That works because the product
  // reads the pattern from the red component and the node's value from the alpha.
  for (const Row& row : {Row{20, 21, 22}, Row{30, 31, 31}}) {
    SCOPED_TRACE(row.highest);
    // Only the record's highest register is changed; its instructions still use the low ones.
    cached.pixelSize = row.highest;
    ASSERT_TRUE(G3PixelShaderTakesPattern(*ctx));
    Written([&] { G3SelectPixelShader(*ctx, 3); });
    const PixelShaderRecord& copy = *state().texEnv->cache.currentPixelShader;
    ASSERT_EQ(copy.emulationKind, 3u);
    EXPECT_EQ(copy.pixelSize & 0x1F, row.alpha);
    EXPECT_EQ(copy.texInst[0] & 0x3F, row.pattern) << "fetched into";
    EXPECT_EQ(copy.alphaAddr[writer] >> 18 & 0x1F, row.alpha);
    EXPECT_TRUE(copy.alphaAddr[writer] >> 23 & 1) << "written, no longer given";
    EXPECT_FALSE(copy.alphaAddr[writer] >> 24 & 1);
    // The product is the last instruction of the copy, one behind the redirected writer.
    const uint32_t product = copy.aluTotal - 1;
    EXPECT_EQ(copy.alphaAddr[product] & 0x3F, row.pattern) << "the pattern's red";
    EXPECT_EQ(copy.alphaAddr[product] >> 6 & 0x3F, row.alpha) << "times the node's alpha";
    EXPECT_EQ(copy.alphaInst[product], 0x40500u);
    // Ends the emulation in each round. The next request for kind 3 is then a change and builds
    // the copy again from the altered shader.
    Written([&] { G3SelectPixelShader(*ctx, 0); });
  }
  state().paths->currentEmulationVariant = nullptr;
}

TEST_F(G3PixelShaders, RoutingOffsetsTheSetsAndPicksTheColourSlots) {
  TexEnvShader();
  G3TexEnvContext& texEnv = *state().texEnv;
  // Lets the routing cover four units, as the coordinate word below describes units 0 to 3.
  texEnv.unitCount = 4;
  // Three bits per unit give its number of coordinates: 2 for unit 0, 4 for unit 1, none for unit
  // 2 and 3 for unit 3.
  constexpr uint32_t kCoordinates = 2 | 4 << 3 | 3 << 9;
  struct Row {
    uint32_t colorWord;
    std::array<uint32_t, 4> slots;
    uint32_t colors;
  };
  for (const Row& row : {Row{0x2, {0, 1, 2, 3}, 1}, Row{0x6, {0, 1, 2, 3}, 2}, Row{0x4, {1, 0, 2, 3}, 1},
                         Row{0x8, {2, 3, 0, 1}, 1}, Row{0x10, {3, 0, 1, 2}, 1}, Row{0x1E, {0, 1, 2, 3}, 2}}) {
    // Bits 1 to 4 of the colour word switch on colours 0 to 3. With 0x8 only colour 2 is there, so
    // the first interpolator takes slot 2. All four bits, 0x1E, still count as two colours.
    SetVertexOutputs(row.colorWord, kCoordinates);
    G3RouteInterpolators(*ctx);
    const PixelShaderRecord& record = *texEnv.cache.currentPixelShader;
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(record.rsInterp[i] >> 6 & 7, row.slots[i]) << row.colorWord;
    EXPECT_EQ(record.rsCount >> 7 & 0xF, row.colors) << row.colorWord;
  }
  const PixelShaderRecord& record = *texEnv.cache.currentPixelShader;
  // Each offset is the sum of the coordinates before it: 0, 2, 2 + 4 = 6, and 6 again since unit 2
  // has none. The total, 6 + 3 = 9, goes in the low bits of the count word.
  EXPECT_THAT((std::vector<uint32_t>{record.rsInterp[0] & 0x3F, record.rsInterp[1] & 0x3F, record.rsInterp[2] & 0x3F,
                                     record.rsInterp[3] & 0x3F}),
              ElementsAre(0u, 2u, 6u, 6u));
  EXPECT_EQ(record.rsCount & 0x7F, 9u);
  // Routing changes the loaded image as well as the record. If only the record changed, the next
  // setup would send the old routing.
  EXPECT_EQ(state().pixelShaders->loaded.rsInterp, record.rsInterp);
  EXPECT_EQ(state().pixelShaders->loaded.rsCount, record.rsCount);

  SetVertexOutputs(0, 0);
  G3RouteInterpolators(*ctx);
  EXPECT_EQ(record.rsCount >> 7 & 0xF, 1u) << "Nothing interpolated still counts one colour";
}

TEST_F(G3PixelShaders, ACompiledShaderGetsOneRasterWordPerSetWithThePrimaryColourInTheFirst) {
  struct Row {
    std::array<uint32_t, 8> route, projective;
    bool secondary;
    std::vector<uint32_t> words;
    uint32_t colors;
  };
  const std::vector<Row> rows = {
      {{}, {}, false, {0x4000}, 1},
      {{2, 0, 0, 1}, {0, 0, 0, 1}, false, {0x4000 | 0 | 8 | 2 << 6, 3 | 8 | 5 << 6}, 1},
      {{0, 0, 0, 0, 0, 1}, {}, true, {0x4000 | 5 | 8 | 7 << 6, 1 << 11 | 1 << 14 | 1 << 17}, 2},
  };
  for (const Row& row : rows) {
    PixelShaderRecord record;
    // A routed set goes to the register two above its number, set 0 to 2, set 3 to 5 and set 5 to
    // 7, because registers 0 and 1 are for the two colours. The primary colour shares the first
    // word with the first set, and the secondary colour sits in the upper fields of the second
    // word.
    G3BuildRasterizerInstructions(*ctx, record, row.route, row.projective, row.secondary);
    EXPECT_EQ(record.rsInstUsed, row.words.size());
    // The register takes the number of instructions less one, so at least one must exist even when
    // nothing is routed.
    EXPECT_EQ(record.rsInstCount & 0xF, row.words.size() - 1);
    EXPECT_THAT(std::vector<uint32_t>(record.rsInst.begin(), record.rsInst.begin() + row.words.size()),
                ElementsAreArray(row.words));
    EXPECT_EQ(record.rsCount >> 7 & 0xF, row.colors);
    for (uint32_t k = 0; k < 8; ++k) {
      // Sets without a route have no selectors to compare.
      if (row.route[k] == 0) continue;
      const uint32_t selectors = record.rsInterp[k] >> 13 & 0xFFF;
      // Four selectors of three bits each, the first component lowest. 0x688 passes all four
      // components straight through, 0x6C8 puts the fourth in the third place as well, and 0x488
      // puts the third in the fourth place.
      const uint32_t expected = row.route[k] == 2 ? 0x688 : row.projective[k] ? 0x6C8 : 0x488;
      EXPECT_EQ(selectors, expected) << "set " << k;
    }
  }

  PixelShaderRecord record;
  // Both the lighting flag and the two-sided switch are set for this case, and no secondary colour
  // is asked for.
  ctx->lightingEnables->flags.Set(LightingEnable::kLighting);
  ctx->lighting->TwoSidedLighting = true;
  G3BuildRasterizerInstructions(*ctx, record, {}, {}, false);
  EXPECT_EQ(record.rsCount >> 7 & 0xF, 2u) << "Two-sided lighting counts two colours";
  EXPECT_EQ(record.rsInstUsed, 1u) << "without a second word";
}

TEST_F(G3PixelShaders, TheContextStartsWithTheDefaultShaderAndPatternSelectionIsInstalled) {
  const PixelShaderRecord& record = state().texEnv->cache.pool[0];
  EXPECT_EQ(record.aluCount[0], 1u);
  EXPECT_EQ(record.rsInstUsed, 1u);
  EXPECT_EQ(record.rsInst[0], 0x4000u) << "The primary colour into temporary 0";
  // One colour, counted from bit 7, and no coordinate components.
  EXPECT_EQ(record.rsCount, 0x80u);
  EXPECT_EQ(state().texEnv->cache.currentPixelShader, &record);
  // The default shader is built with the context but takes no slot until a shader is first placed.
  EXPECT_EQ(memory().aluSlotsUsed, 0u);
  for (const PixelShaderRecord& builtin : state().pixelShaders->builtins) EXPECT_GE(builtin.aluTotal, 1u);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

using namespace gl;

// G3FloatToFp24 takes the bits of a float, so the value is reinterpreted; a plain conversion would
// pass 0 for 0.25.
uint32_t Fp24Of(float value) { return G3FloatToFp24(std::bit_cast<uint32_t>(value)); }

TEST_F(G3PixelShaders, AFillDrawsTheClearColourThroughItsShaderAndGivesTheStateItsOwnBack) {
  PixelShaderRecord& environment = TexEnvShader();
  Written([&] { G3SelectPixelShader(*ctx, 3); });
  Written([&] { G3SelectPixelShader(*ctx, 0); });
  // The check at the end, that the environment's shader is back, means something only if it was
  // the loaded one before the fill.
  ASSERT_EQ(state().pixelShaders->loadedPixelShader, &environment);
  ctx->colorBuffer->clearColor = {0.25f, 0.5f, 0.75f, 1.0f};
  // Two draw buffers make the fill shader write two outputs.
  ctx->drawBuffers->DrawBufferMask = 0b11;
  ASSERT_NE(drawable().backLeft, nullptr);

  // The fill submits what came before it and its own packets go to the card.
  ctx->cursor->CommandWritePointer = saved.CommandWritePointer;
  // Written has left the cursor in the test's own vector, which the card never runs. Both pointers
  // go back so that the fill's packets land in the real command buffer.
  ctx->cursor->CommandBufferLimit = saved.CommandBufferLimit;
  const PacketLog log = Submitted([&] {
    ctx->layerSurfaces->FillBufferRect(*ctx, *drawable().backLeft, drawable(), {0, 0, 16, 16}, 0);
  });
  // The submission closes with a command packet of its own; one rectangle is drawn.
  constexpr uint32_t kDrawOpcode = 0x35;
  const auto isDraw = [](const PacketLog::Draw& packet) { return (packet.header >> 8 & 0xFF) == kDrawOpcode; };
  ASSERT_EQ(std::ranges::count_if(log.Draws(), isDraw), 1);
  // AtDraw counts each packet of that kind and not just rectangles, so index 0 below is right only
  // if the rectangle comes first.
  ASSERT_TRUE(isDraw(log.Draws()[0]));
  // The clear colour is constant 18, as 0x1300 + 18 * 4 = 0x1348. AtDraw is used because Last
  // would give the values written after the draw, when the state gets its own shader back.
  EXPECT_THAT((std::array{log.AtDraw(0, 0x1348), log.AtDraw(0, 0x1349), log.AtDraw(0, 0x134A), log.AtDraw(0, 0x134B)}),
              ElementsAre(Fp24Of(0.25f), Fp24Of(0.5f), Fp24Of(0.75f), Fp24Of(1.0f)));
  const PixelShaderRecord& fill = state().pixelShaders->builtins[kG3FillShader];
  EXPECT_EQ(fill.aluCount[0], 2u) << "Both draw buffers written";
  EXPECT_EQ(log.AtDraw(0, 0x1182), fill.codeOffset);
  const uint32_t at = fill.codeOffset & 0x3F;
  // The low six bits, 0x32, are 32 + 18 and name constant 18. The two words differ only in bit 29,
  // which turns output 0 into output 1.
  EXPECT_EQ(log.AtDraw(0, 0x11B0 + at), 0x1C000032u) << "Constant 18 to output 0";
  EXPECT_EQ(log.AtDraw(0, 0x11B0 + at + 1), 0x3C000032u) << "and to output 1";
  EXPECT_EQ(log.AtDraw(0, 0x1230 + at), 0x00050A80u);

  EXPECT_EQ(state().pixelShaders->loadedPixelShader, &environment) << "The environment's shader again";
  // Last looks behind the draw: the packets sent after the rectangle put the environment's offset
  // and node back on the chip, not just in the driver's image.
  EXPECT_EQ(log.Last(0x1182), environment.codeOffset);
  EXPECT_EQ(log.Last(0x1184 + 3), environment.nodeAddress[3]);
  EXPECT_EQ(tex_env_key::Forced::Get(state().texEnv->key[0]), false);
}

// Needs no context, as each function only fills a record.
TEST(G3BuiltinShaders, EachReadsTheConstantAndItsFetches) {
  struct Row {
    void (*init)(PixelShaderRecord&);
    uint32_t rgbInst, alphaInst;
    std::vector<uint32_t> fetches;
  };
  for (const Row& row : {Row{G3InitBuiltinShader0, 0x00050A80, 0x00040889, {}},
                         Row{G3InitBuiltinShader1, 0x40050280, 0x40040189, {0x8000}},
                         Row{G3InitBuiltinShader2, 0x00010480, 0x00028309, {0x8000, 0x8841}},
                         Row{G3InitBuiltinShader3, 0x00050280, 0x00040189, {0x8000}},
                         Row{G3InitBuiltinShader4, 0x00014A80, 0x0000C889, {0x8000}},
                         Row{G3InitBuiltinShader5, 0x00050280, 0x00040189, {0x8000}}}) {
    PixelShaderRecord record;
    row.init(record);
    EXPECT_EQ(record.rgbInst[0], row.rgbInst);
    EXPECT_EQ(record.alphaInst[0], row.alphaInst);
    EXPECT_EQ(record.texCount[0], row.fetches.size());
    EXPECT_EQ(std::vector<uint32_t>(record.texInst.begin(), record.texInst.begin() + row.fetches.size()), row.fetches);
    // The one constant that these shaders read is 18, the same that the fill writes at 0x1348.
    EXPECT_EQ(record.constantMask, 1u << 18);
    // The shader without a fetch still has one rasteriser instruction, since the count is stored
    // less one and cannot express none.
    EXPECT_EQ(record.rsInstUsed, std::max<size_t>(row.fetches.size(), 1));
    // Two fetches take 2 * 4 = 8 components, and the shader without a fetch takes none.
    EXPECT_EQ(record.rsCount & 0x7F, 4 * row.fetches.size()) << "Four components a fetch";
  }
}

}  // namespace
}  // namespace zrv::test
