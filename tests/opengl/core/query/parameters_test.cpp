/*
 * Checks the queries for lights, materials, clip planes, texture environments, texture images,
 * pixel maps and the polygon stipple. All tests but the last set values through the ordinary calls
 * and compare what is read back, including where the two differ through eye space, integer
 * conversion or bit order. Counting makes recognisable data, and TexImage and LevelParameter read
 * level 0 of a texture. The last test passes null results, since each of its calls has to be
 * refused before anything is written.
 */
#include <numeric>

#include "tests/opengl/core/query/query_fixture.h"

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/state/texture_settings.h"

namespace zrv::gl {
namespace {

using namespace test;
using Parameters = GlTest;
using Bytes = std::vector<GLubyte>;

// Starts at 1, so the bytes cannot be mistaken for the zeros of a fresh buffer; from 256 bytes on,
// the values would wrap round to 0.
Bytes Counting(size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), 1);
  return bytes;
}

// The size is in bytes and has to cover the whole level in this format, together with skipped
// pixels. Bytes that the query does not write stay 0, which the tests rely on.
Bytes TexImage(GLenum target, GLenum format, size_t size) {
  Bytes bytes(size);
  glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, bytes.data());
  return bytes;
}

Ints LevelParameter(GLenum target, GLenum name) { return Ask<GLint>(glGetTexLevelParameteriv, target, 0, name); }

TEST_F(Parameters, LightsAndPlanesAreAnsweredInEyeSpace) {
  // Has to come first: position and plane are transformed by the modelview matrix at the moment
  // they are set. The light moves from x = 1 to 11, and the plane x = 0 becomes x - 10 = 0 in eye
  // space.
  glTranslatef(10, 0, 0);
  glLightfv(GL_LIGHT1, GL_POSITION, Vec4{1, 2, 3, 1}.data());
  glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 22.5f);
  glClipPlane(GL_CLIP_PLANE1, std::array{1.0, 0.0, 0.0, 0.0}.data());
  glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, Vec3{1, 2, 3}.data());

  EXPECT_EQ(Ask<GLint>(glGetLightiv, GL_LIGHT1, GL_POSITION), (Ints{11, 2, 3, 1}));
  EXPECT_EQ(Ask<GLint>(glGetLightiv, GL_LIGHT1, GL_SPOT_DIRECTION), (Ints{0, 0, -1}));
  EXPECT_EQ(Ask<GLint>(glGetLightiv, GL_LIGHT1, GL_SPOT_CUTOFF), Ints{23});
  EXPECT_EQ(Ask<GLint>(glGetLightiv, GL_LIGHT0, GL_DIFFUSE), Ints(4, 2147482496));
  EXPECT_THAT(Ask<GLdouble>(glGetClipPlane, GL_CLIP_PLANE1), testing::ElementsAre(1, 0, 0, -10));
  EXPECT_EQ(Ask<GLint>(glGetMaterialiv, GL_FRONT, GL_COLOR_INDEXES), (Ints{1, 2, 3}));
  EXPECT_EQ(Ask<GLint>(glGetMaterialiv, GL_BACK, GL_COLOR_INDEXES), (Ints{0, 1, 1}));
}

TEST_F(Parameters, TheTextureEnvironmentAnswersAllThatItTakes) {
  ctx().limits->maxTextureLodBias = 4;
  glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 1.75f);
  glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, Color{1, 0.5f, 0, 1}.data());

  EXPECT_EQ(Ask<GLfloat>(glGetTexEnvfv, GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS), Floats{1.75f});
  // Set through one target and read through another. As an integer the bias loses its fraction,
  // 1.75 to 1, while the spot cutoff of 22.5 is rounded to 23.
  EXPECT_EQ(Ask<GLint>(glGetTexEnviv, GL_TEXTURE_ENV, GL_TEXTURE_LOD_BIAS), Ints{1});
  EXPECT_EQ(Ask<GLint>(glGetTexEnviv, GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB), Ints{1});
  EXPECT_EQ(Ask<GLfloat>(glGetTexEnvfv, GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR), (Floats{1, 0.5f, 0, 1}));
  EXPECT_EQ(Ask<GLint>(glGetTexEnviv, GL_TEXTURE_ENV, GL_SOURCE1_ALPHA), Ints{GL_PREVIOUS});
  EXPECT_EQ(Ask<GLint>(glGetTexParameteriv, GL_TEXTURE_2D, GL_TEXTURE_PRIORITY), Ints{2147482496});
}

TEST_F(Parameters, ImagesComeBackAsTheyWereSent) {
  const Bytes sent = Counting(64);
  const auto first = [&](size_t size) { return Bytes(sent.begin(), sent.begin() + size); };
  // The width of 4 counts a border texel at each end, and all four texels come back.
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, sent.data());
  EXPECT_EQ(TexImage(GL_TEXTURE_1D, GL_RGBA, 16), first(16));
  EXPECT_EQ(LevelParameter(GL_TEXTURE_1D, GL_TEXTURE_WIDTH), Ints{4});
  EXPECT_EQ(LevelParameter(GL_TEXTURE_1D, GL_TEXTURE_HEIGHT), Ints{1});

  glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGBA8, 2, 2, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, sent.data());
  EXPECT_EQ(TexImage(GL_TEXTURE_3D, GL_RGBA, 64), sent);

  glTexImage2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &sent[0]);
  glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &sent[4]);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 1);
  // One skipped pixel leaves three bytes at 0, then the face's 1, 2, 3 arrive in the order blue,
  // green, red.
  EXPECT_EQ(TexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_BGR, 6), (Bytes{0, 0, 0, 3, 2, 1}));
  EXPECT_EQ(TexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_RGBA, 8), Bytes(8)) << "an empty level";
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(Parameters, ACompressedLevelNamesItsFormatAndIsDecoded) {
  ctx().textureSettings->textureCompression = true;
  Bytes sent;
  // Every third texel is black and the rest are magenta. One 4 by 4 block of DXT1, 8 bytes, holds
  // two such colours exactly, so decoding gives back the same bytes.
  for (int i = 0; i < 16; ++i) sent.insert(sent.end(), {GLubyte(i % 3 ? 255 : 0), 0, GLubyte(i % 3 ? 255 : 0)});
  glTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, sent.data());

  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT), Ints{GL_COMPRESSED_RGB_S3TC_DXT1_EXT});
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB), Ints{8});
  EXPECT_EQ(TexImage(GL_TEXTURE_2D, GL_RGB, 48), sent);
  machine().faults().Fail(sim::Service::kUserAllocation);
  EXPECT_EQ(TexImage(GL_TEXTURE_2D, GL_RGB, 48), Bytes(48));
  EXPECT_EQ(glGetError(), GL_OUT_OF_MEMORY);
}

TEST_F(Parameters, PixelMapsAndTheStippleComeBackAsTheyWereSet) {
  const std::vector<GLushort> components{0, 1, 0xC000, 0xFFFF};
  glPixelMapusv(GL_PIXEL_MAP_I_TO_R, 4, components.data());
  EXPECT_EQ(Ask<GLushort>(glGetPixelMapusv, GL_PIXEL_MAP_I_TO_R), components);
  glPixelMapfv(GL_PIXEL_MAP_G_TO_G, 1, Floats{0.75f}.data());
  EXPECT_NEAR(Ask<GLuint>(glGetPixelMapuiv, GL_PIXEL_MAP_G_TO_G).at(0), 0xC0000000, 0x1000);
  glPixelMapuiv(GL_PIXEL_MAP_S_TO_S, 1, std::array{0x12345u}.data());
  // This map holds indices, not components: they are not scaled, and a short keeps the low 16 bits
  // of 0x12345.
  EXPECT_EQ(Ask<GLushort>(glGetPixelMapusv, GL_PIXEL_MAP_S_TO_S).at(0), 0x2345);

  Bytes stipple(128);
  glPolygonStipple(Counting(128).data());
  // The index offset must not reach the stipple, whose bytes come back unchanged.
  glPixelTransferi(GL_INDEX_OFFSET, 1);
  glGetPolygonStipple(stipple.data());
  EXPECT_EQ(stipple, Counting(128));
  glPixelStorei(GL_PACK_LSB_FIRST, GL_TRUE);
  glGetPolygonStipple(stipple.data());
  // The first byte is 1; with its bits in the opposite order it reads 0x80.
  EXPECT_EQ(stipple[0], 0x80);
}

TEST_F(Parameters, BadArgumentsAreRefused) {
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetClipPlane(GL_CLIP_PLANE0 + 6, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetLightfv(GL_LIGHT0 - 1, GL_AMBIENT, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetMapfv(GL_MAP2_VERTEX_4 + 1, GL_ORDER, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetPixelMapfv(GL_PIXEL_MAP_A_TO_A + 1, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_ENV_MODE, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetTexGenfv(GL_Q + 1, GL_EYE_PLANE, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetTexParameterfv(GL_TEXTURE_ENV, GL_TEXTURE_WRAP_S, nullptr));
  // The largest size, 2048, is 2^11, so levels run from 0 to 11.
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glGetTexLevelParameterfv(GL_TEXTURE_2D, 12, GL_TEXTURE_WIDTH, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetTexImage(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glGetTexImage(GL_TEXTURE_2D, -1, GL_RGBA, GL_FLOAT, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, 0, nullptr));
  // The packed type holds three components and GL_RGBA has four.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, nullptr));
}

}  // namespace
}  // namespace zrv::gl
