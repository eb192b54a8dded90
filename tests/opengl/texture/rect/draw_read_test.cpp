/*
 * Draws, reads and copies pixel rectangles and compares the window's contents with exact values or
 * with the same picture made another way. The raster position and the zoom place an image, the
 * transfer state changes its values, and the store state lays out client memory; these settings
 * persist inside a test, so loops set what they need for each case. Read-backs pass through the
 * transfer state too, so a test that reads while a scale or map is set has to expect that or reset
 * it first.
 */
#include <cmath>

#include "opengl/base/current_context.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pixel_state.h"
#include "opengl/texture/span/pixel_types.h"
#include "tests/opengl/texture/rect/pixel_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using DrawAndRead = PixelTest;

TEST_F(DrawAndRead, TheFirstRowIsTheBottomOneInMemoryToo) {
  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
  MoveTo(2, 0);
  glDrawPixels(1, 2, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  // GL rows count upwards, while the surface's memory begins with the top row: y = 0 is row kSize
  // - 1 in memory, and y = 1 the one before it.
  const auto* words = reinterpret_cast<const uint32_t*>(drawable().backLeft->address);
  EXPECT_EQ(words[(kSize - 1) * kSize + 2], 0xFF010203);
  EXPECT_EQ(words[(kSize - 2) * kSize + 2], 0xFF040506);
  EXPECT_THAT(ReadRed({2, 0, 1, 3}), ElementsAre(1, 4, 0));
}

// What is read, drawn and read again comes out the same. The buffer ends with the image's last byte, begins off the
// alignment of its type, and its rows are longer than a span.
TEST_F(DrawAndRead, EveryFormatAndTypeSurvivesTheRoundTrip) {
  constexpr int kWidth = 261, kHeight = 2, kRowLength = kWidth + 3;
  Restart(UsualFormat(), kWidth);
  const Bytes picture = Pattern(kWidth * kHeight * 4);
  const auto setStore = [](bool on, bool swap) {
    // The pack names follow the unpack names at one fixed distance, so adding the gap between the
    // two alignment names turns an unpack setting into its pack counterpart.
    for (const GLenum side : {0, GL_PACK_ALIGNMENT - GL_UNPACK_ALIGNMENT}) {
      glPixelStorei(GL_UNPACK_ROW_LENGTH + side, on ? kRowLength : 0);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS + side, on ? 3 : 0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS + side, on);
      glPixelStorei(GL_UNPACK_ALIGNMENT + side, on ? 8 : 1);
      glPixelStorei(GL_UNPACK_SWAP_BYTES + side, swap);
    }
  };

  bool swap = false;
  for (const GLenum format : {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_RGB, GL_BGR, GL_RGBA, GL_BGRA, GL_ABGR_EXT}) {
    for (const GLenum type :
         {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT, GL_FLOAT,
          GL_UNSIGNED_BYTE_3_3_2, GL_UNSIGNED_BYTE_2_3_3_REV, GL_UNSIGNED_SHORT_5_6_5, GL_UNSIGNED_SHORT_5_6_5_REV,
          GL_UNSIGNED_SHORT_4_4_4_4, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_UNSIGNED_SHORT_5_5_5_1,
          GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_UNSIGNED_INT_8_8_8_8, GL_UNSIGNED_INT_8_8_8_8_REV,
          GL_UNSIGNED_INT_10_10_10_2, GL_UNSIGNED_INT_2_10_10_10_REV}) {
      const int fields = gl::PixPackedFieldCount(type);
      // A packed type has a fixed number of fields and fits formats with as many components: 5_6_5
      // goes with three, not with RGBA. Zero fields means an ordinary type, which goes with all
      // the formats listed.
      if (fields && fields != gl::PixComponentCount(format, GL_FLOAT)) continue;
      setStore(false, false);
      glDrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());

      setStore(true, swap = !swap);
      const int rowBytes = kRowLength * gl::PixComponentCount(format, type) * gl::PixTypeSize(type);
      // One byte puts the data off its alignment, then come the skipped row and the first image
      // row at their padded size, and the last row without padding. For GL_RGB in bytes a row of
      // 264 pixels is 792 bytes, so the buffer has 1 + 2 * 792 + 792 = 2377.
      Bytes first(1 + kHeight * ((rowBytes + 7) / 8 * 8) + rowBytes), second = first;
      glReadPixels(0, 0, kWidth, kHeight, format, type, &first[1]);
      ASSERT_NE(first, second);
      glClear(GL_COLOR_BUFFER_BIT);
      glDrawPixels(kWidth, kHeight, format, type, &first[1]);
      // The second reading is compared with the first and not with the picture, since a narrow
      // type such as 3_3_2 has lost bits by then, and formats such as GL_RED lack channels.
      glReadPixels(0, 0, kWidth, kHeight, format, type, &second[1]);
      ASSERT_TRUE(first == second) << std::hex << format << " " << type;
    }
  }
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
}

TEST_F(DrawAndRead, ZoomedIndicesComeBackPackedAndSwapped) {
  // Index 0 becomes green and index 1 red, as the two maps run against each other; blue keeps its
  // initial map, a single 0. In 5_6_5 that is 0x07E0 and 0xF800, each two pixels wide and high
  // under the zoom of 2.
  const float rising[] = {0, 1}, falling[] = {1, 0};
  glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 2, rising);
  glPixelMapfv(GL_PIXEL_MAP_I_TO_G, 2, falling);
  glPixelZoom(2, 2);
  const uint8_t indices[] = {0, 1};
  glDrawPixels(2, 1, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, indices);
  EXPECT_THAT(Read<uint16_t>({0, 0, 4, 2}, GL_RGB, GL_UNSIGNED_SHORT_5_6_5),
              ElementsAre(0x07E0, 0x07E0, 0xF800, 0xF800, 0x07E0, 0x07E0, 0xF800, 0xF800));
  glPixelStorei(GL_PACK_SWAP_BYTES, 1);
  EXPECT_THAT(Read<uint16_t>({0, 0, 4, 1}, GL_RGB, GL_UNSIGNED_SHORT_5_6_5),
              ElementsAre(0xE007, 0xE007, 0x00F8, 0x00F8));
}

TEST_F(DrawAndRead, ZoomsAndClipsAlikeAlongBothAxes) {
  const uint8_t image[] = {1, 2, 3, 4};
  // A pixel takes the element whose zoomed span holds the pixel's centre. From 1.25 by 0.5 the
  // elements span 1.25 to 1.75, 1.75 to 2.25, 2.25 to 2.75 and 2.75 to 3.25: centres 1.5 and 2.5
  // fall in the first and third, so 1 and 3 are drawn while 2 and 4 vanish. A zoom of 0 or NaN
  // draws nothing.
  const struct {
    float start;
    float zoom;
    Bytes expected;
  } cases[] = {
      {-1, 1, {2, 3, 4, 0, 0, 0, 0, 0}},
      {6, 1, {0, 0, 0, 0, 0, 0, 1, 2}},
      {9, -1, {0, 0, 0, 0, 0, 4, 3, 2}},
      {-3, 2, {2, 3, 3, 4, 4, 0, 0, 0}},
      {5, -2, {3, 2, 2, 1, 1, 0, 0, 0}},
      {1.25f, 0.5f, {0, 1, 3, 0, 0, 0, 0, 0}},
      {0.25f, 1.5f, {1, 1, 2, 3, 3, 4, 0, 0}},
      {-5, 1e9f, Bytes(kSize, 1)},
      {1, 0, Bytes(kSize)},
      {1, NAN, Bytes(kSize)},
      {1e20f, 1, Bytes(kSize)},
      {-4, 1, Bytes(kSize)},
  };
  for (const auto& [start, zoom, expected] : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    MoveTo(start, 0);
    glPixelZoom(zoom, 1);
    glDrawPixels(4, 1, GL_RED, GL_UNSIGNED_BYTE, image);
    EXPECT_EQ(ReadRed({0, 0, kSize, 1}), expected) << "across from " << start << " by " << zoom;

    glClear(GL_COLOR_BUFFER_BIT);
    MoveTo(0, start);
    glPixelZoom(1, zoom);
    glDrawPixels(1, 4, GL_RED, GL_UNSIGNED_BYTE, image);
    EXPECT_EQ(ReadRed({0, 0, 1, kSize}), expected) << "up from " << start << " by " << zoom;
  }
}

// A logic operation that copies changes nothing but the road.
TEST_F(DrawAndRead, DirectWritersAgreeWithFragments) {
  const Bytes image = Pattern(5 * 5 * 4);
  glEnable(GL_SCISSOR_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  for (const GLenum format : {GL_RGB, GL_RGBA, GL_BGRA, GL_ABGR_EXT}) {
    for (const float zoom : {1.0f, -1.0f}) {
      const auto draw = [&](void (*logicOp)(GLenum)) {
        // glClear obeys the scissor, so the box is opened to the whole window before clearing and
        // narrowed for the drawing.
        glScissor(0, 0, kSize, kSize);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(1, 2, 4, 5);
        (zoom > 0 ? glEnable : glDisable)(GL_ALPHA_TEST);
        logicOp(GL_COLOR_LOGIC_OP);
        // Both starts make the image cross the box, which spans x 1 to 4 and y 2 to 6. Forwards it
        // covers x 0 to 4 and y 1 to 5, losing its left column and bottom row; mirrored it covers
        // x 1 to 5 and y 3 to 7, losing the right column and top row.
        MoveTo(zoom > 0 ? 0 : 6, zoom > 0 ? 1 : 8);
        glPixelZoom(zoom, zoom);
        glDrawPixels(5, 5, format, GL_UNSIGNED_BYTE, image.data());
        return ReadAll();
      };
      const Words direct = draw(glDisable);
      EXPECT_NE(direct, Words(direct.size()));
      EXPECT_EQ(direct, draw(glEnable)) << format << " " << zoom;
    }
  }
}

TEST_F(DrawAndRead, SixteenBitBuffersTruncateOrDitherAroundTheValue) {
  Restart(Rgb565());
  Bytes image;
  for (int i = 0; i < 16; ++i) image.insert(image.end(), {103, 200, 0});
  const auto draw = [&] {
    glDrawPixels(4, 4, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    return Read<uint16_t>({0, 0, 4, 4}, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
  };
  double red = 0;
  for (const uint16_t word : draw()) red += (word >> 11) / 16.0;
  // 103 of 255 is 12.52 of 31. Dithering spreads neighbouring levels over the 4 by 4 square so
  // that their mean comes within 0.1 of it; without dithering the low bits are dropped, giving 12
  // from 103 and 50 from 200.
  EXPECT_NEAR(red, 103 * 31 / 255.0, 0.1);
  glDisable(GL_DITHER);
  EXPECT_THAT(draw(), Each(12 << 11 | 50 << 5));
}

TEST_F(DrawAndRead, IndexBuffersMaskWhatIsDrawnAndMapWhatIsRead) {
  Restart({gl::ColorModeFormat{.colorIndex = true, .indexBits = 8}, gl::ChannelFormat{.colorBits = 8}});
  const uint16_t wide = 300;
  const uint8_t narrow = 45;
  glDrawPixels(1, 1, GL_COLOR_INDEX, GL_UNSIGNED_SHORT, &wide);
  MoveTo(1, 0);
  glDrawPixels(1, 1, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, &narrow);
  EXPECT_THAT(Read<uint8_t>({0, 0, 2, 1}, GL_COLOR_INDEX, GL_UNSIGNED_BYTE), ElementsAre(44, 45));

  const float reds[] = {0.2f, 1};
  glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 2, reds);
  // An index is masked to the size of the map: with two entries, 44 finds entry 0 and 45 entry 1,
  // so 0.2 is read as 51 and 1 as 255.
  EXPECT_THAT(ReadRed({0, 0, 2, 1}), ElementsAre(51, 255));
  glDrawPixels(1, 1, GL_RED, GL_UNSIGNED_BYTE, &narrow);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
}

// Bytes go through tables and floats through the stages. Every change of the state has to reach the tables.
TEST_F(DrawAndRead, TablesAgreeWithTheStagesAfterEveryChangeOfTheTransfer) {
  const Bytes bytes = Pattern(kSize * kSize * 4);
  const auto expectAgreement = [&](std::initializer_list<GLenum> formats, GLenum readFormat, const char* state) {
    for (const GLenum format : formats) {
      std::vector<float> floats(bytes.begin(), bytes.end());
      for (float& value : floats) value *= gl::IsIndexFormat(format) ? 1.0f : 1.0f / 255;
      const auto draw = [&](GLenum type, const void* pixels) {
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDrawPixels(kSize, kSize, format, type, pixels);
        // The read-back would run through the transfer state a second time, so the default state
        // is swapped in around it. The state is written here without a GL call, hence
        // ForgetSummary after the swap and again after the original is put back.
        const gl::PixelTransferState transfer = std::exchange(ctx().pixel->transfer, {});
        ctx().pixel->ForgetSummary();
        const auto drawn = Read<uint8_t>({0, 0, kSize, kSize}, readFormat, GL_UNSIGNED_BYTE, 4);
        ctx().pixel->transfer = transfer;
        ctx().pixel->ForgetSummary();
        return drawn;
      };
      EXPECT_EQ(draw(GL_UNSIGNED_BYTE, bytes.data()), draw(GL_FLOAT, floats.data())) << state << " " << format;
    }
  };
  const float ramp[] = {0.1f, 0.9f, 0.4f, 1.0f};
  const auto changeState = [&](std::initializer_list<GLenum> formats, GLenum readFormat) {
    glPixelZoom(1.5f, 1);
    expectAgreement(formats, readFormat, "initial");
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelTransferf(GL_RED_SCALE, 1.5f);
    glPixelTransferf(GL_ALPHA_BIAS, -0.25f);
    glPixelTransferi(GL_INDEX_SHIFT, -1);
    expectAgreement(formats, readFormat, "arithmetic");
    glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
    expectAgreement(formats, readFormat, "empty maps");
    // Relies on the map names being consecutive. Four entries also meet GL's rule that maps looked
    // up by index have a power of two as their size.
    for (GLenum map = GL_PIXEL_MAP_I_TO_I; map <= GL_PIXEL_MAP_A_TO_A; ++map) glPixelMapfv(map, 4, ramp);
    expectAgreement(formats, readFormat, "maps");
    glPopAttrib();
    expectAgreement(formats, readFormat, "popped");
    glPixelTransferf(GL_POST_COLOR_MATRIX_GREEN_BIAS, 0.5f);
    expectAgreement(formats, readFormat, "matrix");
  };

  changeState({GL_RGB, GL_RGBA, GL_COLOR_INDEX}, GL_RGBA);
  changeState({GL_STENCIL_INDEX}, GL_STENCIL_INDEX);
  Restart({gl::ColorModeFormat{.colorIndex = true, .indexBits = 8}, gl::ChannelFormat{.colorBits = 8}});
  changeState({GL_COLOR_INDEX}, GL_COLOR_INDEX);
}

TEST_F(DrawAndRead, FragmentsAreFoggedAndTestedOnceForBothBuffers) {
  glClear(GL_DEPTH_BUFFER_BIT);
  glDrawBuffer(GL_FRONT_AND_BACK);
  glEnable(GL_DEPTH_TEST);
  const uint8_t nearer[] = {10, 0, 0}, farther[] = {20, 0, 0};
  MoveTo(0, 0, 0.25f);
  glDrawPixels(1, 1, GL_RGB, GL_UNSIGNED_BYTE, nearer);
  MoveTo(0, 0, 0.5f);
  glDrawPixels(1, 1, GL_RGB, GL_UNSIGNED_BYTE, farther);
  // The farther pixel fails the depth test. Had the nearer one been tested once for each buffer,
  // its own depth, written for the first, would have rejected it for the second, as the initial
  // GL_LESS refuses equal depths.
  EXPECT_THAT(ReadRed({0, 0, 1, 1}), ElementsAre(10));
  EXPECT_THAT(Read<float>({0, 0, 1, 1}, GL_DEPTH_COMPONENT, GL_FLOAT), ElementsAre(FloatNear(0.25f, 1e-6f)));

  glDisable(GL_DEPTH_TEST);
  glDrawBuffer(GL_BACK);
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  // The fog ends at its initial 1, so with a start of -1 a fragment at distance 0 keeps (1 - 0) /
  // (1 + 1) = 0.5 of its colour; the rest is black fog, and 60 becomes 30.
  glFogf(GL_FOG_START, -1.0f);
  glDrawPixels(1, 1, GL_RGB, GL_UNSIGNED_BYTE, Bytes{60, 0, 0}.data());
  EXPECT_THAT(ReadRed({0, 0, 1, 1}), ElementsAre(30));
  glReadBuffer(GL_LEFT);
  EXPECT_THAT(ReadRed({0, 0, 1, 1}), ElementsAre(10));
}

TEST_F(DrawAndRead, FragmentsAreTexturedByUnitsAboveTheFirst) {
  const uint8_t grey = 51, rgb[] = {200, 0, 0};
  gl::glActiveTextureARB(GL_TEXTURE1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 1, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, &grey);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glDrawPixels(1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  // The luminance 51 is 0.2, which the initial GL_MODULATE multiplies with the fragment: 200 * 0.2
  // = 40.
  EXPECT_THAT(ReadRed({0, 0, 1, 1}), ElementsAre(40));
}

TEST_F(DrawAndRead, IntegerDepthsKeepEveryBitOfTheBuffer) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  // The buffer keeps the upper 24 bits. 0xFFFFFEFF tells integer arithmetic from a detour through
  // float, which would round it up to 0xFFFFFF00.
  const uint32_t depths[] = {0xFFFFFEFF, 0x12345678};
  glDrawPixels(2, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depths);
  MoveTo(1, 0);
  glCopyPixels(0, 0, 2, 1, GL_DEPTH);
  EXPECT_THAT(Read<uint32_t>({0, 0, 3, 1}, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT),
              ElementsAre(0xFFFFFE00, 0xFFFFFE00, 0x12345600));

  glPixelTransferf(GL_DEPTH_SCALE, 2.0f);
  glPixelTransferf(GL_DEPTH_BIAS, -0.5f);
  // The transfer also runs on the way out, and its result is clamped: nearly 1 becomes about 1.5
  // and reads as 1, while 0x123456 is about 0.07, becomes about -0.36 and reads as 0.
  EXPECT_THAT(Read<float>({1, 0, 2, 1}, GL_DEPTH_COMPONENT, GL_FLOAT), ElementsAre(1.0f, 0.0f));
}

TEST_F(DrawAndRead, StencilValuesPassTheWriteMaskAndTravelAsBitmaps) {
  const uint16_t value = 0x1FF;
  glStencilMask(0xFD);
  glDrawPixels(1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_SHORT, &value);
  // Bitmaps start at the highest bit. One bit is skipped, and 1, 0, 1 doubled by the zoom fill x 1
  // to 6 with 1, 1, 0, 0, 1, 1.
  const uint8_t bits = 0b0'101'0000;
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
  glPixelZoom(2, 1);
  MoveTo(1, 0);
  glDrawPixels(3, 1, GL_STENCIL_INDEX, GL_BITMAP, &bits);
  EXPECT_THAT(Read<uint8_t>({0, 0, 8, 1}, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE), ElementsAre(0xFD, 1, 1, 0, 0, 1, 1, 0));

  Bytes packed(1);
  glReadPixels(0, 0, 8, 1, GL_STENCIL_INDEX, GL_BITMAP, packed.data());
  EXPECT_THAT(packed, ElementsAre(0b11100110));
}

TEST_F(DrawAndRead, LuminanceIsReadAsTheSumOfTheChannels) {
  const uint8_t rgb[] = {10, 20, 30, 200, 200, 200};
  glDrawPixels(2, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  EXPECT_THAT(Read<uint8_t>({0, 0, 2, 1}, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2), ElementsAre(60, 255, 255, 255));
}

TEST_F(DrawAndRead, PixelsOutsideTheWindowAreLeftUnread) {
  glClearColor(1, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_THAT(ReadRed({-1, -1, 2, 2}), ElementsAre(0, 0, 0, 255));
  EXPECT_THAT(ReadRed({kSize - 1, kSize - 1, 2, 2}), ElementsAre(255, 0, 0, 0));
  // The region's right edge, x + 2, does not fit in an int here, so clipping must not wrap round
  // into the window.
  EXPECT_THAT(ReadRed({INT32_MAX, 0, 2, 2}), Each(0));
  EXPECT_THAT(ReadRed({0, INT32_MIN, 2, 2}), Each(0));
}

TEST_F(DrawAndRead, ReadsAndCopiesComeFromTheReadDrawable) {
  BareContext other(BareContext::UsualDescription(), 2 * kSize, 2 * kSize);
  const uint8_t red = 77;
  // Column 12 and row 10 exist in the larger window but not in the fixture's own, so a read that
  // used the wrong drawable would not find the value.
  gl::CoreWindowPos2(other.context(), 12, 10);
  glDrawPixels(1, 1, GL_RED, GL_UNSIGNED_BYTE, &red);
  glDrawPixels(1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &red);

  gl::IcdSetCurrentContext(&ctx());
  ctx().readDrawable = &other.drawable();
  EXPECT_THAT(ReadRed({12, 10, 1, 1}), ElementsAre(red));
  EXPECT_THAT(Read<uint8_t>({12, 10, 1, 1}, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE), ElementsAre(red));
  glCopyPixels(11, 10, 2, 1, GL_COLOR);
  ctx().readDrawable = &drawable();
  EXPECT_THAT(ReadRed({0, 0, 2, 1}), ElementsAre(0, red));
}

TEST_F(DrawAndRead, ACopyOntoItselfEqualsOneThroughMemory) {
  // The source is x 1 to 4 and y 2 to 5, and the targets overlap it from different sides. Copied
  // to y 4 from the bottom row up, row 2 would overwrite row 4 before row 4 had been read; the
  // picture held in spare cannot suffer from that.
  const struct {
    float x, y, zoomX, zoomY;
  } cases[] = {{1, 4, 1, 1}, {1, 0, 1, 1}, {2, 2, 1, 1},    {5, 6, -1, -1}, {-1, -2, 2, 3}, {4, 3, -0.5f, 0.5f},
               {5, 6, 1, 1}, {1, 3, 1, 2}, {1, 1, 1, 0.5f}, {1, 6, 1, -1},  {1, 5, 1, -2},  {1, 1, 1, 1.5f}};
  for (const auto& [x, y, zoomX, zoomY] : cases) {
    DrawPattern();
    const Bytes spare = Read<uint8_t>({1, 2, 4, 4}, GL_RGBA, GL_UNSIGNED_BYTE, 4);
    MoveTo(x, y);
    glPixelZoom(zoomX, zoomY);
    glDrawPixels(4, 4, GL_RGBA, GL_UNSIGNED_BYTE, spare.data());
    const Words expected = ReadAll();

    DrawPattern();
    MoveTo(x, y);
    glPixelZoom(zoomX, zoomY);
    glCopyPixels(1, 2, 4, 4, GL_COLOR);
    EXPECT_EQ(ReadAll(), expected) << x << ", " << y;
  }
}

TEST_F(DrawAndRead, ACopyFromPartlyOutsideLandsInPlaceAndIsTransferredOnce) {
  const uint8_t red = 200;
  glDrawPixels(1, 1, GL_RED, GL_UNSIGNED_BYTE, &red);
  MoveTo(4, 4);
  glPixelTransferf(GL_RED_SCALE, 0.5f);
  glCopyPixels(-1, -1, 2, 2, GL_COLOR);
  glPixelTransferf(GL_RED_SCALE, 1.0f);
  // Of the source, window pixel (0, 0) alone exists, and it must land at (5, 5), its place in the
  // 2 by 2 block. 200 halved once is 100; a second pass would leave 50.
  EXPECT_THAT(ReadRed({4, 4, 2, 2}), ElementsAre(0, 0, 0, 100));
}

TEST_F(DrawAndRead, TheLayerBlendsACopyWithoutTheClientsStoreState) {
  // The hooks are given lambdas without captures, which report through statics. These are set by
  // hand because a static keeps its value when the test is repeated, and -1 differs from the
  // expected 0.
  static int skipWhileRead;
  static bool drawnPacked;
  skipWhileRead = -1;
  drawnPacked = false;
  ctx().layerSurfaces->ReadPixels = [](gl::GlContext& ctx, int, int, int, int, GLenum, GLenum, void*) {
    skipWhileRead = ctx.pixel->pack.skipRows;
    return true;
  };
  ctx().layerSurfaces->DrawPixels = [](gl::GlContext&, int, int, GLenum, GLenum, const void*, bool packed) {
    return drawnPacked = packed;
  };
  glEnable(GL_BLEND);
  glPixelStorei(GL_PACK_SKIP_ROWS, 100);
  glCopyPixels(4, 4, 2, 2, GL_COLOR);
  EXPECT_EQ(skipWhileRead, 0);
  EXPECT_TRUE(drawnPacked);
  EXPECT_EQ(ctx().pixel->pack.skipRows, 100);
}

TEST_F(DrawAndRead, CommandsCheckTheirArguments) {
  Restart(Rgb565());
  static uint32_t pixel[4];
  // Under this 5_6_5 format reading depth is an error but drawing it is not, and stencil can be
  // neither drawn nor copied.
  const std::pair<void (*)(), GLenum> cases[] = {
      {[] { glDrawPixels(-1, 1, GL_RGB, GL_FLOAT, pixel); }, GL_INVALID_VALUE},
      {[] { glDrawPixels(1, 1, GL_INTENSITY, GL_FLOAT, pixel); }, GL_INVALID_ENUM},
      {[] { glDrawPixels(1, 1, GL_RGB, gl::kTypeRgb565, pixel); }, GL_INVALID_ENUM},
      {[] { glDrawPixels(1, 1, GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, pixel); }, GL_INVALID_OPERATION},
      {[] { glDrawPixels(1, 1, GL_RGBA, GL_BITMAP, pixel); }, GL_INVALID_ENUM},
      {[] { glDrawPixels(1, 1, GL_STENCIL_INDEX, GL_BYTE, pixel); }, GL_INVALID_OPERATION},
      {[] { glDrawPixels(1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, pixel); }, GL_NO_ERROR},
      {[] { glReadPixels(0, 0, 1, 1, GL_RGBA, GL_BITMAP, pixel); }, GL_INVALID_OPERATION},
      {[] { glReadPixels(0, 0, 1, 1, GL_COLOR_INDEX, GL_BYTE, pixel); }, GL_INVALID_OPERATION},
      {[] { glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, pixel); }, GL_INVALID_OPERATION},
      {[] { glCopyPixels(0, 0, 1, 1, GL_STENCIL); }, GL_INVALID_OPERATION},
      {[] { glCopyPixels(0, 0, 1, 1, GL_RGBA); }, GL_INVALID_ENUM},
  };
  for (const auto& row : cases) {
    row.first();
    EXPECT_EQ(TakeError(), row.second) << &row - cases;
  }
}

}  // namespace
}  // namespace zrv::test
