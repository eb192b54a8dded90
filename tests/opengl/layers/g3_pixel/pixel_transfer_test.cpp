// The pixel shaders of image draws: which one the transfer state picks, its instructions, constants and outputs.
#include <gmock/gmock.h>

#include <bit>

#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/pixel/pixel_transfer.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/state/draw_buffer_state.h"
#include "tests/opengl/layers/g3_pixel/g3_bare_context.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;
using ::testing::ElementsAre;

// Pins down the register writes that image draws make for a given pixel transfer state. Each test
// sets GL state first, then has an emitter write its packets through Written and looks registers
// up in the resulting PacketLog. That order matters: the log holds what the state asked for at the
// call, so a later glPixelTransfer shows only in a new log. Expected shader constants go through
// Fp24, which hands the float's raw bits to the driver's own converter.
uint32_t Fp24(float value) { return G3FloatToFp24(std::bit_cast<uint32_t>(value)); }

class PixelTransfer : public G3BareTest {
 protected:
  PacketLog Shader(GLenum format, GLenum type, uint32_t flags = 0) {
    return Written([&](uint32_t* p) { return G3EmitPixelTransferShader(ctx(), p, format, type, flags); });
  }
  // How many ALU instructions the shader writes.
  static size_t Instructions(const PacketLog& log) {
    size_t count = 0;
    // Each of the 64 registers from 0x1230 stands for one instruction; comparing with 0 counts a
    // register once even if it is written twice.
    for (uint32_t n = 0; n < 64; ++n) count += log.Count(0x1230 + n) != 0;
    return count;
  }
};

TEST_F(PixelTransfer, DefaultTransferIsOneInstructionThroughScaleAndBias) {
  const PacketLog log = Shader(GL_RGBA, GL_UNSIGNED_BYTE);
  EXPECT_EQ(Instructions(log), 1u);
  EXPECT_EQ(log.Last(0x11B0), 0x21800u | 0x1C000000u);
  EXPECT_EQ(log.Last(0x11F0), 0x21800u | 0x01000000u);
  EXPECT_EQ(log.Last(0x1181), 0u);
  EXPECT_EQ(log.Last(0x1182), 0u);
  EXPECT_EQ(log.Last(0x1187), 0x400000u);
  EXPECT_THAT(log.Run(0x1300, 8), ElementsAre(Fp24(1), Fp24(1), Fp24(1), Fp24(1), 0, 0, 0, 0));
  EXPECT_EQ(log.Count(0x1308), 0u) << "No matrix constants";
  EXPECT_EQ(log.Last(0x11A9), 0x1B01u) << "An 8888 buffer";
  EXPECT_EQ(log.Last(0x11AC), 0x1B0Fu) << "No fourth binding";
}

TEST_F(PixelTransfer, AColourMatrixAddsFiveInstructionsAndItsRowsAsConstants) {
  // The matrix mode stays GL_COLOR to the end of the test, so glLoadIdentity below resets this
  // same matrix.
  glMatrixMode(GL_COLOR);
  // GL takes matrices by column but the constants hold rows: elements 0, 4, 8 and 12 make the
  // first row, 0, 1, 0, 0.25, at 0x1308, and the second, 1, 0, 0, 0, follows at 0x130C.
  const float m[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1};  // Swaps red and green.
  glLoadMatrixf(m);
  glPixelTransferf(GL_RED_SCALE, 2.0f);
  const PacketLog log = Shader(GL_RGBA, GL_UNSIGNED_BYTE);
  EXPECT_EQ(Instructions(log), 6u);
  EXPECT_EQ(log.Last(0x1181), 1u);
  EXPECT_THAT(log.Run(0x1308, 4), ElementsAre(Fp24(0), Fp24(1), Fp24(0), Fp24(0.25f))) << "First row";
  EXPECT_THAT(log.Run(0x130C, 4), ElementsAre(Fp24(1), Fp24(0), Fp24(0), Fp24(0)));
  EXPECT_THAT(log.Run(0x1318, 4), ElementsAre(Fp24(1), Fp24(1), Fp24(1), Fp24(1))) << "Post-matrix scale";
  EXPECT_EQ(log.Last(0x1300), Fp24(2.0f));
  EXPECT_EQ(log.Last(0x11B5), 0x27981u | 0x1C000000u) << "The output reads the matrix's result";
  // The field from bit 6 holds the instruction count less one, so six instructions give 5.
  EXPECT_EQ(log.Last(0x1187), 0x400000u | 5u << 6);

  glLoadIdentity();
  // With the matrix back at identity, this bias alone calls for the five extra instructions; the
  // red scale still in force only changes the constant at 0x1300.
  glPixelTransferf(GL_POST_COLOR_MATRIX_GREEN_BIAS, 0.5f);
  EXPECT_EQ(Instructions(Shader(GL_RGBA, GL_UNSIGNED_BYTE)), 6u) << "A post-matrix bias needs the stage too";
}

TEST_F(PixelTransfer, ADepthDrawHasOneOutputToDepthWithFourTimesScaleAndBias) {
  // Selects more than one colour buffer, to show that a depth draw still gets a single instruction
  // and output.
  glDrawBuffer(GL_FRONT_AND_BACK);
  glPixelTransferf(GL_DEPTH_SCALE, 0.5f);
  glPixelTransferf(GL_DEPTH_BIAS, 0.25f);
  const PacketLog log = Shader(GL_DEPTH_COMPONENT, GL_FLOAT, kTransferWritesDepth);
  EXPECT_EQ(Instructions(log), 1u);
  EXPECT_EQ(log.Last(0x11B0), 0x21800u);
  EXPECT_EQ(log.Last(0x11F0), 0x21800u | 0x09000000u);
  EXPECT_EQ(log.Last(0x1187), 0x800000u);
  // 0.5 times four is 2 for the scale, and 0.25 times four is 1 for the bias.
  EXPECT_EQ(log.Last(0x1300), Fp24(2.0f));
  EXPECT_EQ(log.Last(0x1304), Fp24(1.0f));
  EXPECT_EQ(log.Last(0x11AD), 1u);
  EXPECT_THAT(log.Run(0x11AA, 3), ElementsAre(0x1B0Fu, 0x1B0Fu, 0x1B0Fu));
}

TEST_F(PixelTransfer, IndicesGoThroughThePixelMapsOnFourUnits) {
  // A made-up base address, so that the map addresses expected below are known.
  G3(ctx()).pixelMaps.address = 0x80000;
  const GLfloat ramp[4] = {0, 0.25f, 0.5f, 1};
  glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 4, ramp);
  glPixelMapfv(GL_PIXEL_MAP_I_TO_A, 2, ramp);
  glPixelTransferi(GL_INDEX_SHIFT, 1);
  glPixelTransferi(GL_INDEX_OFFSET, 2);
  const PacketLog log = Shader(GL_COLOR_INDEX, GL_UNSIGNED_BYTE);
  EXPECT_EQ(Instructions(log), 4u);
  EXPECT_EQ(log.Last(0x1182), 0x100000u | 3u << 6);
  EXPECT_EQ(log.Last(0x1187), 0x461001u + (2u << 6));
  EXPECT_EQ(log.Last(0x1041), 31u);
  // The shift by 1 doubles the index, the map has 4 entries, and 255 undoes the byte's scaling to
  // 0..1: index 1 arrives as 1/255 and becomes 0.5, which is 2 of 4.
  EXPECT_EQ(log.Last(0x1300), Fp24(2.0f / 4.0f * 255.0f));
  EXPECT_THAT(log.Run(0x1304, 4), ElementsAre(Fp24(0.5f / 4 + 2), 0, 0, Fp24(1.0f)));
  // The red map starts 0x800 past the base and the next three follow 0x400 apart, whatever sizes
  // the maps have.
  EXPECT_THAT(log.Run(0x1151, 4), ElementsAre(0x80800u, 0x80C00u, 0x81000u, 0x81400u));
  // The low bits hold the map's size less one: 3 for red's four entries, and 1 for alpha's two at
  // 0x1124.
  EXPECT_EQ(log.Last(0x1121), 3u | 0x800u);
  EXPECT_EQ(log.Last(0x1124), 1u | 0x800u);
  EXPECT_EQ(log.Last(0x1134), 0x0012401Bu);
}

TEST_F(PixelTransfer, TwoDrawBuffersGiveTheLookupSevenInstructions) {
  // Set straight in the state, so two buffers count as drawn without a glDrawBuffer call.
  ctx().drawBuffers->DrawBufferMask = 0b11;
  const PacketLog log = Shader(GL_COLOR_INDEX, GL_UNSIGNED_SHORT);
  EXPECT_EQ(Instructions(log), 7u);
  // Again the count less one from bit 6: 6 << 6 is 0x180, against 3 << 6 for the four instructions
  // of a single buffer.
  EXPECT_EQ(log.Last(0x1182), 0x100180u);
  EXPECT_EQ(log.Last(0x11B2), 0x04000001u | 1u << 29);
  EXPECT_EQ(log.Last(0x11F6), 0x01021804u | 1u << 25);
}

TEST_F(PixelTransfer, MapColourSendsStencilThroughTheLookupAndColourThroughNone) {
  glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
  EXPECT_EQ(Instructions(Shader(GL_STENCIL_INDEX, GL_UNSIGNED_BYTE)), 4u);
  const PacketLog colour = Shader(GL_RGBA, GL_UNSIGNED_BYTE);
  EXPECT_EQ(Instructions(colour), 0u);
  EXPECT_EQ(colour.Last(0x11A9), 0x1B01u) << "The outputs are still set";
}

TEST_F(PixelTransfer, StencilWithoutMapsScalesIndicesToTheMapAndByTheirWidth) {
  glPixelTransferi(GL_INDEX_OFFSET, 3);
  EXPECT_EQ(Shader(GL_STENCIL_INDEX, GL_UNSIGNED_BYTE).Last(0x1300), Fp24(4.0f));
  EXPECT_EQ(Shader(GL_STENCIL_INDEX, GL_UNSIGNED_SHORT).Last(0x1300), Fp24(4.0f * 256));
  const PacketLog log = Shader(GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
  // The offset takes the same factor of four as the scale: 3 * 4 = 12.
  EXPECT_EQ(log.Last(0x1304), Fp24(12.0f));
  EXPECT_EQ(log.Last(0x11A9) & 0xFF00, 0x1B00u) << "Written to the depth buffer's format";
}

TEST_F(PixelTransfer, ReadsIntoMemoryUseTheWideOutputs) {
  // Same format and type as the default draw, which gives 0x1B01 here, so the flag alone makes the
  // difference.
  EXPECT_EQ(Shader(GL_RGBA, GL_UNSIGNED_BYTE, kTransferWideOutputs).Last(0x11A9), 0x3901u);
}

TEST_F(PixelTransfer, TheDrawStateOfAnImage) {
  const PacketLog colour = Written([&](uint32_t* p) { return G3EmitPixelDrawState(ctx(), p, false); });
  EXPECT_EQ(colour.Last(0x13C5), 1u);
  EXPECT_EQ(colour.Last(0x12F6), 0u);
  EXPECT_EQ(colour.Last(0x0854), 0x26010001u);
  const PacketLog depth = Written([&](uint32_t* p) { return G3EmitPixelDrawState(ctx(), p, true); });
  EXPECT_EQ(depth.Last(0x13C5), 0u);
  EXPECT_EQ(depth.Last(0x12F6), 1u);
}

}  // namespace
}  // namespace zrv::test
