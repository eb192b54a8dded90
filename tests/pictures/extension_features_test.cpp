// What the extensions add to texture wraps, levels, filters and environments, to blending, pixel formats and the
// buffers drawn, one feature a picture, drawn by each card that advertises the extension and by the software
// rasteriser. The fourth generation's card decodes each primitive of the feature's draws once where it draws them,
// and none where the software rasteriser does.
#include <GL/glext.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

// A square over most of the window whose coordinates run from `low` to `high` on both axes.
// `dim` scales its colours.
void Square(float low = -0.5f, float high = 1.5f, float dim = 1) {
  glBegin(GL_QUADS);
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Colours that change at an even rate across the square, so that either diagonal splits it into the same shades.
  const float colours[4][4] = {{1, 1, 1, 1}, {0.8f, 0.9f, 1, 0.7f}, {0.5f, 0.9f, 0.8f, 0.7f}, {0.7f, 1, 0.8f, 1}};
  for (int c = 0; c < 4; ++c) {
    glColor4f(dim * colours[c][0], dim * colours[c][1], dim * colours[c][2], colours[c][3]);
    glTexCoord2f(low + (high - low) * corners[c][0], low + (high - low) * corners[c][1]);
    glVertex2f(-0.8f + 1.6f * corners[c][0], -0.8f + 1.6f * corners[c][1]);
  }
  glEnd();
}

// A texel of a pattern of smooth bands, different at every level of a mipmap.
uint32_t Texel(int x, int y, int size) {
  const auto wave = [](float t) { return static_cast<uint32_t>(std::lround(127.5f + 127.5f * std::sin(t))); };
  const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
  return wave(6.3f * u + size) | wave(6.3f * v) << 8 | wave(9.0f * (u + v)) << 16 | (0x80u + (x + y) % 2 * 0x7F) << 24;
}

std::vector<uint32_t> Image(int width, int height) {
  std::vector<uint32_t> texels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) texels.push_back(Texel(x, y, std::max(width, height)));
  }
  return texels;
}

// An 8 x 8 texture on unit 0, every level given when it is mipmapped, modulating the colour.
void Texture(GLenum minify = GL_LINEAR, int size = 8) {
  glBindTexture(GL_TEXTURE_2D, 1);
  int level = 0;
  for (int side = size; side >= 1 && (level == 0 || minify != GL_LINEAR); side /= 2, ++level) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, Image(side, side).data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
}

// A border of a colour of its own, or white, which a sampler may hold itself.
void Wrap(GLenum s, GLenum t, bool white) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t);
  const float coloured[] = {0.9f, 0.2f, 0.4f, 1}, opaqueWhite[] = {1, 1, 1, 1};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, white ? opaqueWhite : coloured);
}

template <GLenum kS, GLenum kT = kS, bool kWhite = false>
void Wrapped(const gl::DispatchTable&) {
  Texture();
  Wrap(kS, kT, kWhite);
  Square();
}

// A 12 x 6 rectangle read at texel coordinates, a little past its edges.
void Rectangle(const gl::DispatchTable&) {
  glBindTexture(GL_TEXTURE_RECTANGLE_NV, 2);
  glTexImage2D(GL_TEXTURE_RECTANGLE_NV, 0, GL_RGBA8, 12, 6, 0, GL_RGBA, GL_UNSIGNED_BYTE, Image(12, 6).data());
  glTexParameteri(GL_TEXTURE_RECTANGLE_NV, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_RECTANGLE_NV, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glEnable(GL_TEXTURE_RECTANGLE_NV);
  glBegin(GL_QUADS);
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& [x, y] : corners) {
    glColor3f(1, 1, 1);
    glTexCoord2f(-1 + 14 * x, -1 + 8 * y);
    glVertex2f(-0.8f + 1.6f * x, -0.8f + 1.6f * y);
  }
  glEnd();
}

// The same rectangle read by a fragment program, which names the rectangle target itself.
void RectangleInProgram(const gl::DispatchTable& ext) {
  const std::string text = "!!ARBfp1.0\nTEX result.color, fragment.texcoord[0], texture[0], RECT;\nEND\n";
  ext.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
  ext.glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                         text.data());
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  Rectangle(ext);
  glDisable(GL_TEXTURE_RECTANGLE_NV);
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

// A mipmapped texture far smaller on the screen than it is, so that the levels show.
void Minified(const gl::DispatchTable&) {
  Texture(GL_LINEAR_MIPMAP_LINEAR, 64);
  Square(-3, 5);
}

// The levels made from level 0 as it is given.
void GeneratedLevels(const gl::DispatchTable&) {
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, Image(64, 64).data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glEnable(GL_TEXTURE_2D);
  Square(-3, 5);
}

void LowestLevel(const gl::DispatchTable&) {
  Texture(GL_LINEAR_MIPMAP_LINEAR, 64);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -999.0f);
  Square(-3, 5);
}

void Anisotropic(const gl::DispatchTable&) {
  Texture(GL_LINEAR_MIPMAP_LINEAR, 64);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8);
  Square(-3, 5);
}

void LevelBias(const gl::DispatchTable&) {
  Texture(GL_LINEAR_MIPMAP_LINEAR, 64);
  glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 1.5f);
  Square(-3, 5);
}

// Front faces and back faces mark the stencil each their own way; a square then shows each mark in its own colour.
void SeparateStencil(const gl::DispatchTable& ext) {
  glEnable(GL_STENCIL_TEST);
  ext.glStencilFuncSeparateZRV(GL_ALWAYS, GL_ALWAYS, 0, 0xFF);
  ext.glStencilOpSeparateZRV(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR);
  ext.glStencilOpSeparateZRV(GL_BACK, GL_KEEP, GL_KEEP, GL_INVERT);
  glBegin(GL_TRIANGLES);
  glColor3f(0.3f, 0.3f, 0.3f);
  glVertex2f(-0.9f, -0.9f), glVertex2f(0.5f, -0.9f), glVertex2f(-0.9f, 0.7f);  // front
  glVertex2f(-0.4f, -0.3f), glVertex2f(-0.5f, 0.9f), glVertex2f(0.9f, 0.8f);   // back
  glEnd();
  ext.glStencilOpSeparateZRV(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
  // Front faces pass where the mark is 1, back faces where it is not.
  ext.glStencilFuncSeparateZRV(GL_EQUAL, GL_NOTEQUAL, 1, 0xFF);
  Square();
  glBegin(GL_QUADS);
  glColor3f(0.2f, 0.6f, 1);
  glVertex2f(-0.8f, -0.8f), glVertex2f(-0.8f, 0.8f), glVertex2f(0.8f, 0.8f), glVertex2f(0.8f, -0.8f);
  glEnd();
  glDisable(GL_STENCIL_TEST);
}

// Both buffers cleared in a box and drawn at once; the swap shows the back one.
void FrontAndBack(const gl::DispatchTable&) {
  glDrawBuffer(GL_FRONT_AND_BACK);
  glEnable(GL_SCISSOR_TEST);
  glScissor(10, 10, 60, 40);
  glClearColor(0.9f, 0.6f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  Square();
  glDrawBuffer(GL_BACK);
}

// Two draw buffers named one by one, the front and the back, cleared in a box and drawn at once; part of the front is
// then copied into the back, so that the swap shows both.
void DrawBuffers(const gl::DispatchTable& ext) {
  const GLenum buffers[] = {GL_FRONT_LEFT, GL_BACK_LEFT};
  ext.glDrawBuffersZRV(2, buffers);
  glEnable(GL_SCISSOR_TEST);
  glScissor(10, 10, 60, 40);
  glClearColor(0.9f, 0.6f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  Square();
  glDrawBuffer(GL_BACK);
  glClearColor(0.1f, 0.1f, 0.4f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glReadBuffer(GL_FRONT);
  glRasterPos2f(-1, -1);
  glCopyPixels(0, 0, 120, 150, GL_COLOR);
  glReadBuffer(GL_BACK);
}

// A lit strip whose vertices are blended between two modelviews, the second unit taking its positions and normals from
// the second vertex stream.
void SecondStream(const gl::DispatchTable& ext) {
  glMatrixMode(GL_MODELVIEW1_ARB);
  glLoadIdentity();
  glRotatef(-25, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_VERTEX_BLEND_ARB);
  ext.glVertexBlendARB(2);
  ext.glVertexBlendEnviZRV(GL_VERTEX_SOURCE_ZRV, GL_VERTEX_STREAM1_ZRV);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 12; ++i) {
    const float x = -0.8f + 0.13f * static_cast<float>(i), t = static_cast<float>(i) / 12;
    const GLfloat weights[] = {1 - t, t};
    for (const float y : {-0.6f, 0.5f}) {
      ext.glWeightfvARB(2, weights);
      ext.glNormalStream3fZRV(GL_VERTEX_STREAM1_ZRV, 0.5f * y, -0.4f * x, 0.8f);
      ext.glVertexStream3fZRV(GL_VERTEX_STREAM1_ZRV, 0.8f * x, y + 0.2f * x, 0);
      glNormal3f(0.3f * x, 0, 0.95f);
      glVertex2f(x, y);
    }
  }
  glEnd();
  glDisable(GL_LIGHTING);
  ext.glVertexBlendEnviZRV(GL_VERTEX_SOURCE_ZRV, GL_VERTEX_STREAM0_ZRV);
  glDisable(GL_VERTEX_BLEND_ARB);
}

// A textured square blended over the clear by the constant colour, and one whose alpha has factors of its own.
void ConstantColour(const gl::DispatchTable& ext) {
  Texture();
  glEnable(GL_BLEND);
  ext.glBlendColorEXT(0.3f, 0.8f, 0.5f, 0.6f);
  glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA);
  Square();
  glDisable(GL_BLEND);
}

void SeparateFactors(const gl::DispatchTable& ext) {
  Texture();
  glEnable(GL_BLEND);
  ext.glBlendColorEXT(0.3f, 0.8f, 0.5f, 0.25f);
  ext.glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_CONSTANT_COLOR, GL_DST_COLOR);
  Square();
  // The alpha that the first square left decides how much of the second shows.
  ext.glBlendFuncSeparateEXT(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ZERO, GL_ONE);
  glDisable(GL_TEXTURE_2D);
  Square(0, 1);
  glDisable(GL_BLEND);
}

// Large points on a slant away from the eye, textured across each point as sprites, or sized by their distance; each
// further row lies a little below the one before.
void SlantedPoints(int rows = 1) {
  glMatrixMode(GL_PROJECTION);
  glFrustum(-0.5, 0.5, -0.5, 0.5, 1, 6);
  glMatrixMode(GL_MODELVIEW);
  glBegin(GL_POINTS);
  for (int row = 0; row < rows; ++row) {
    for (int i = 0; i < 24; ++i) {
      glColor3f(0.3f + 0.03f * i, 0.9f - 0.03f * i, 0.5f - 0.2f * row);
      glTexCoord2f(0.04f * i, 0.5f);
      glVertex3f(-1.2f + 0.1f * i, 0.8f - 0.07f * i - 0.5f * row, -1.2f - 0.18f * i);
    }
  }
  glEnd();
}

void Sprites(const gl::DispatchTable&) {
  Texture(GL_LINEAR);
  glEnable(GL_POINT_SPRITE_NV);
  glTexEnvi(GL_POINT_SPRITE_NV, GL_COORD_REPLACE_NV, GL_TRUE);
  glPointSize(16);
  SlantedPoints();
  glDisable(GL_POINT_SPRITE_NV);
}

void AttenuatedPoints(const gl::DispatchTable& ext) {
  const float attenuation[] = {0.2f, 0.3f, 0.05f};
  ext.glPointParameterfvARB(GL_DISTANCE_ATTENUATION_EXT, attenuation);
  glPointSize(14);
  // Two rows, as a card that sizes points up to 10 pixels draws them small.
  SlantedPoints(2);
}

// An unlit ball seen in perspective and turned a little, whose coordinates are made from the reflection of the eye in
// it.
void NormalSphere() {
  glMatrixMode(GL_PROJECTION);
  glFrustum(-0.4, 0.4, -0.4, 0.4, 1, 6);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0.2f, -0.1f, -2.6f);
  glRotatef(25, 1, 0.5f, 0);
  for (int band = 0; band < 8; ++band) {
    glBegin(GL_QUAD_STRIP);
    for (int step = 0; step <= 16; ++step) {
      for (int edge = 0; edge < 2; ++edge) {
        const float lat = -1.4f + 0.35f * (band + edge), lon = 0.4f * step - 3.2f;
        const float nx = std::cos(lat) * std::sin(lon), ny = std::sin(lat), nz = std::cos(lat) * std::cos(lon);
        glColor3f(1, 1, 1);
        glNormal3f(nx, ny, nz);
        glVertex3f(0.8f * nx, 0.8f * ny, 0.8f * nz);
      }
    }
    glEnd();
  }
}

void SphereMap(const gl::DispatchTable&) {
  Texture();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  NormalSphere();
}

void ReflectionCube(const gl::DispatchTable&) {
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 3);
  for (int face = 0; face < 6; ++face) {
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 Image(8 + face, 8).data());
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glEnable(GL_TEXTURE_CUBE_MAP_ARB);
  for (const GLenum axis : {GL_S, GL_T, GL_R}) glTexGeni(axis, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_GEN_R);
  NormalSphere();
}

// The texture added to a dim colour.
void Added(const gl::DispatchTable&) {
  Texture();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  Square(-0.5f, 1.5f, 0.4f);
}

// A combiner of three arguments: the texture, the colour and the constant.
template <GLenum kRgb, GLenum kAlpha>
void ThreeArguments(const gl::DispatchTable&) {
  Texture();
  const float constant[] = {0.3f, 0.6f, 0.2f, 0.4f};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, kRgb);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, kAlpha);
  const GLenum sources[] = {GL_TEXTURE, GL_PRIMARY_COLOR, GL_CONSTANT};
  for (int i = 0; i < 3; ++i) {
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB + i, sources[i]);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA + i, sources[i]);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, i == 1 ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + i, GL_SRC_ALPHA);
  }
  Square(-0.5f, 1.5f, 0.6f);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// The dot product of the texture and the colour, both read as signed vectors.
template <GLenum kDot>
void DotProduct(const gl::DispatchTable&) {
  Texture();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, kDot);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  Square(-0.5f, 1.5f, 0.8f);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// A triangle over the left or the right half of the window.
void Half(bool right, float red, float green, float blue) {
  const float x = right ? 0.9f : -0.9f;
  glBegin(GL_TRIANGLES);
  glColor3f(red, green, blue);
  glVertex2f(0, -0.9f);
  glColor3f(green, blue, red);
  glVertex2f(x, 0);
  glColor3f(blue, red, green);
  glVertex2f(0, 0.9f);
  glEnd();
}

// Over a textured square, the smallest of each channel on the left and the largest on the right.
void SmallestAndLargest(const gl::DispatchTable& ext) {
  Texture();
  Square();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  ext.glBlendEquationEXT(GL_MIN_EXT);
  Half(false, 0.9f, 0.5f, 0.1f);
  ext.glBlendEquationEXT(GL_MAX_EXT);
  Half(true, 0.2f, 0.6f, 0.9f);
  ext.glBlendEquationEXT(GL_FUNC_ADD_EXT);
  glDisable(GL_BLEND);
}

// Over a textured square, a difference each way, each by its own factors.
void Subtracted(const gl::DispatchTable& ext) {
  Texture();
  Square();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  ext.glBlendEquationEXT(GL_FUNC_SUBTRACT_EXT);
  Half(false, 0.5f, 0.3f, 0.1f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  ext.glBlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT_EXT);
  Half(true, 0.9f, 0.6f, 0.8f);
  ext.glBlendEquationEXT(GL_FUNC_ADD_EXT);
  glDisable(GL_BLEND);
}

// Rectangles of pixels in the order alpha, blue, green, red, and in packed formats, at their raster positions.
void AbgrPixels(const gl::DispatchTable&) {
  std::vector<uint8_t> bytes;
  for (const uint32_t texel : Image(40, 30)) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(texel >> shift));
  }
  glRasterPos2f(-0.8f, -0.7f);
  glDrawPixels(40, 30, GL_ABGR_EXT, GL_UNSIGNED_BYTE, bytes.data());
  glPixelZoom(1.5f, 2);
  glRasterPos2f(0.1f, -0.2f);
  glDrawPixels(40, 30, GL_ABGR_EXT, GL_UNSIGNED_BYTE, bytes.data());
  glPixelZoom(1, 1);
}

template <typename Packed>
std::vector<Packed> PackedImage(int width, int height, int bits) {
  std::vector<Packed> packed;
  for (const uint32_t texel : Image(width, height)) {
    packed.push_back(static_cast<Packed>((texel * 2654435761u) >> (32 - bits)));
  }
  return packed;
}

void PackedPixels(const gl::DispatchTable&) {
  struct Format {
    GLenum format, type;
    int bytes;
  };
  const Format kFormats[] = {{GL_RGB, GL_UNSIGNED_BYTE_3_3_2, 1},
                             {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
                             {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
                             {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
                             {GL_BGRA_EXT, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
                             {GL_BGRA_EXT, GL_UNSIGNED_INT_8_8_8_8_REV, 4}};
  const auto bytesOf = [](const Format& f, int width, int height) {
    std::vector<uint8_t> out;
    for (const uint32_t word : PackedImage<uint32_t>(width, height, 8 * f.bytes)) {
      for (int b = 0; b < f.bytes; ++b) out.push_back(static_cast<uint8_t>(word >> (8 * b)));
    }
    return out;
  };
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    const Format& f = kFormats[i];
    glRasterPos2f(-0.9f + 0.6f * static_cast<float>(i % 3), -0.8f + 0.8f * static_cast<float>(i / 3));
    glDrawPixels(30, 20, f.format, f.type, bytesOf(f, 30, 20).data());
  }
  // Texels of a packed format, on a square above the rectangles.
  glBindTexture(GL_TEXTURE_2D, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5, 32, 16, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
               bytesOf(kFormats[1], 32, 16).data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(-0.9f, 0.3f);
  glTexCoord2f(1, 0), glVertex2f(0.9f, 0.3f);
  glTexCoord2f(1, 1), glVertex2f(0.9f, 0.9f);
  glTexCoord2f(0, 1), glVertex2f(-0.9f, 0.9f);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// An 8 x 8 texture of four blocks of three colours and a clear texel (a block whose first end point is not above its
// second), blended over the background: the clear texels let it show.
void TransparentBlocks(const gl::DispatchTable& ext) {
  std::vector<uint8_t> blocks;
  for (uint32_t b = 0; b < 4; ++b) {
    const uint16_t first = static_cast<uint16_t>(0x001F + 0x0840 * b),
                   second = static_cast<uint16_t>(0xF800 | 0x20 * b);
    // Each row of texels takes the four indices in turn, from a place of its own in each block.
    const uint32_t indices = std::rotl(0xE4E4E4E4u, static_cast<int>(6 * b));
    for (const uint32_t word : {uint32_t{first} | uint32_t{second} << 16, indices}) {
      for (int byte = 0; byte < 4; ++byte) blocks.push_back(static_cast<uint8_t>(word >> (8 * byte)));
    }
  }
  glBindTexture(GL_TEXTURE_2D, 5);
  ext.glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, 8, 0,
                                static_cast<GLsizei>(blocks.size()), blocks.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Square();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

constexpr unsigned kEveryCard = 0xF, kFromTheSecond = 0xE, kFromTheThird = 0xC, kFourth = 0x8;

struct Row {
  const char* name;
  void (*draw)(const gl::DispatchTable& ext);
  // That the fourth generation's card decodes from the feature's draws: none where the software rasteriser draws
  // them.
  size_t primitives;
  // The cards on which the feature is drawn as the software rasteriser draws it, one bit for each generation from
  // the first: those that advertise what it needs, less any whose layer does not yet draw it so (the table of cells
  // lists those as open).
  unsigned cards = kEveryCard;
};

constexpr Row kRows[] = {
    {"MirroredRepeat", Wrapped<GL_MIRRORED_REPEAT>, 1},
    {"MirrorOnceToEdge", Wrapped<GL_MIRROR_CLAMP_TO_EDGE_ZRV>, 1},
    // Both stop at the texture's edge, where a linear sample takes half of the border. The card's sampler holds a
    // white border or a clear black one, and mixes in no other colour for these wraps. The first and second
    // generations' layers leave these to the processor, whose sampler has such a clamp.
    {"MirrorOnce", Wrapped<GL_MIRROR_CLAMP_ZRV, GL_MIRROR_CLAMP_ZRV, true>, 1},
    {"MirrorOnceOnOneAxis", Wrapped<GL_MIRROR_CLAMP_ZRV, GL_REPEAT, true>, 1},
    {"Clamp", Wrapped<GL_CLAMP, GL_CLAMP, true>, 1},
    {"MirrorOnceInColour", Wrapped<GL_MIRROR_CLAMP_ZRV>, 0},
    {"ClampInColour", Wrapped<GL_CLAMP, GL_REPEAT>, 0},
    {"BorderOnBothAxes", Wrapped<GL_CLAMP_TO_BORDER>, 1},
    {"WhiteBorder", Wrapped<GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, true>, 1},
    {"BorderOnOneAxis", Wrapped<GL_CLAMP_TO_BORDER, GL_REPEAT>, 0},
    {"EdgeClamp", Wrapped<GL_CLAMP_TO_EDGE>, 1},
    {"Rectangle", Rectangle, 1},
    // A fragment program reads the rectangle in texels, which the card's samplers do not.
    {"RectangleInProgram", RectangleInProgram, 0, kFromTheThird},
    {"Minified", Minified, 1},
    {"GeneratedLevels", GeneratedLevels, 1},
    {"LowestLevelClamped", LowestLevel, 0},
    // The first and second generations' layers leave anisotropic filtering, which the processor does not do, to the
    // processor.
    {"Anisotropic", Anisotropic, 0},
    {"LevelBias", LevelBias, 0},
    {"SphereMap", SphereMap, 128},
    {"ReflectionCube", ReflectionCube, 128},
    {"ConstantColour", ConstantColour, 1, kFromTheSecond},
    {"SeparateFactors", SeparateFactors, 2, kFromTheSecond},
    // The fourth generation's point word holds one size, and no coordinates that run across a point; the third's
    // engine gives each pixel the coordinates of its centre, where the software gives those of its low corner.
    {"PointSprites", Sprites, 0, kFromTheSecond},
    {"AttenuatedPoints", AttenuatedPoints, 0},
    // The third generation's card tests each face by its own stencil words; the fourth's words are those of one face,
    // and the processor draws faces whose stencils part there.
    {"SeparateStencil", SeparateStencil, 0, kFromTheThird},
    // The card clears each buffer, but its two targets share one pitch, which a window's front buffer on the screen
    // and its back buffer do not.
    {"FrontAndBack", FrontAndBack, 0},
    {"DrawBuffers", DrawBuffers, 1, kFromTheThird},
    // The fourth generation's vertices carry no second stream: the processor transforms and draws them.
    {"SecondStream", SecondStream, 0, kFromTheSecond},
    {"AddedTexture", Added, 1},
    {"ModulateAdd", ThreeArguments<GL_MODULATE_ADD_ZRV, GL_MODULATE_SIGNED_ADD_ZRV>, 1},
    {"ModulateSubtract", ThreeArguments<GL_MODULATE_SUBTRACT_ZRV, GL_MODULATE_ADD_ZRV>, 1},
    {"DotProduct", DotProduct<GL_DOT3_RGB_EXT>, 1},
    {"DotProductIntoAlpha", DotProduct<GL_DOT3_RGBA_EXT>, 1},
    {"SignedDotProduct", DotProduct<GL_DOT3_RGB_ARB>, 1},
    {"SignedDotProductIntoAlpha", DotProduct<GL_DOT3_RGBA_ARB>, 1},
    {"SmallestAndLargest", SmallestAndLargest, 3, kFromTheSecond},
    {"Subtracted", Subtracted, 3, kFromTheSecond},
    {"AbgrPixels", AbgrPixels, 0},
    {"PackedPixels", PackedPixels, 1},
    // The fourth generation's card decodes no blocks: the processor draws them there.
    {"TransparentBlocks", TransparentBlocks, 0},
};

struct Case {
  Row row;
  sim::Generation generation;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const sim::Generation generation : kDrawingGenerations) {
    for (const Row& row : kRows) {
      if (row.cards >> (static_cast<int>(generation) - 1) & 1) cases.push_back({row, generation});
    }
  }
  return cases;
}

class ExtensionFeatures : public TwoRoads, public ::testing::WithParamInterface<Case> {
 protected:
  ExtensionFeatures() : TwoRoads(kPictureArea, GetParam().generation) {
    // The layer's clears and copies are fans of four corners; no feature draws one.
    watcher_ = [this](const sim::Draw& draw) {
      const bool corners = draw.primitive == sim::Primitive::kTriangleFan && draw.vertices.size() == 4;
      if (counting_ && !corners) primitives_ += draw.Primitives().size();
    };
  }

  // The feature's draws, after a clear, which the card has done by the time they start.
  void Frame(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.25f, 0.3f, 0.5f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glFinish();
    counting_ = true;
    GetParam().row.draw(ext);
    glFinish();
    counting_ = false;
  }

  bool counting_ = false;
  size_t primitives_ = 0;  // that the card decoded from the feature's draws
};

TEST_P(ExtensionFeatures, LookTheSameOnBothRoads) {
  const Program frame = [this](int width, int height) { Frame(width, height); };
  const sim::Image software = Picture(false, frame);
  primitives_ = 0;
  const sim::Image hardware = Picture(true, frame);
  EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
  EXPECT_GT(PixelsUnlikeTheFirst(hardware), hardware.pixels.size() / 20) << "the picture is nearly empty";
  if (GetParam().generation == sim::Generation::kG4) {
    EXPECT_EQ(primitives_, GetParam().row.primitives);
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, ExtensionFeatures, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(info.param.row.name) + "On" + GenerationName(info.param.generation);
});

}  // namespace
}  // namespace zrv::test
