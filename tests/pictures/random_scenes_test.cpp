// Scenes made up from a seed, drawn by each generation's card and by the
// software rasteriser: a few primitives of every kind, by immediate mode,
// vertex arrays and display lists, each under state rolled at random from what
// every card draws itself. The two pictures must agree.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr WindowArea kSceneArea = {40, 30, 128, 96};

// A small generator of our own, so that a seed makes the same scene with any
// standard library. Each roll is a statement or an initialiser of its own,
// whose order is fixed, never one of several arguments of a call.
class Dice {
 public:
  explicit Dice(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}

  uint64_t Next() {
    uint64_t z = state_ += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  float Real(float low, float high) {
    return low + (high - low) * static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24);
  }
  bool Chance(float p) { return Real(0, 1) < p; }
  template <typename T, size_t N>
  T Pick(const T (&choices)[N]) {
    return choices[Below(static_cast<int>(N))];
  }
  std::array<float, 4> Colour(float lowAlpha = 0) { return {Real(0, 1), Real(0, 1), Real(0, 1), Real(lowAlpha, 1)}; }

 private:
  uint64_t state_;
};

template <typename Pointer>
Pointer Command(const char* name) {
  return reinterpret_cast<Pointer>(wglGetProcAddress(name));
}

constexpr GLenum kFunctions[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

struct TextureKind {
  GLenum internal;
  bool hasColour;  // What a decal needs.
};
constexpr TextureKind kTextureKinds[] = {
    {GL_RGBA8, true},   {GL_RGB8, true},        {GL_RGB5, true},
    {GL_RGBA4, true},   {GL_RGB5_A1, true},     {GL_LUMINANCE8, false},
    {GL_ALPHA8, false}, {GL_INTENSITY8, false}, {GL_LUMINANCE8_ALPHA8, false},
};
constexpr int kTextures = 3;

struct Vertex {
  std::array<float, 3> position;
  std::array<float, 3> normal;
  std::array<float, 4> colour;
  std::array<float, 2> coordinate;
};

// Everything that a scene keeps from one primitive to the next.
struct Scene {
  explicit Scene(uint32_t seed) : dice(seed) {}

  Dice dice;
  GLuint textures[kTextures] = {};
  bool textureHasColour[kTextures] = {};
  PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
  PFNGLMULTITEXCOORD2FARBPROC multiTexCoord = nullptr;
};

// Smooth bands with a ripple, so that every level of a mipmap and every texel
// differs a little from the next.
std::vector<GLubyte> Texels(int side, int seed) {
  std::vector<GLubyte> texels;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float u = static_cast<float>(x) / side, v = static_cast<float>(y) / side;
      const auto wave = [](float t) { return static_cast<GLubyte>(std::lround(127.5f + 127.5f * std::sin(t))); };
      texels.insert(texels.end(), {wave(6.3f * u + seed), wave(6.3f * v + 2.0f * seed), wave(19.0f * (u + v) + seed),
                                   wave(3.1f * (u - v) + seed + 1.0f)});
    }
  }
  return texels;
}

void MakeTextures(Scene& scene) {
  constexpr GLenum kMinify[] = {GL_NEAREST,
                                GL_LINEAR,
                                GL_NEAREST_MIPMAP_NEAREST,
                                GL_LINEAR_MIPMAP_NEAREST,
                                GL_NEAREST_MIPMAP_LINEAR,
                                GL_LINEAR_MIPMAP_LINEAR};
  // Not GL_CLAMP, which some cards leave to the border alone.
  constexpr GLenum kWraps[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
  Dice& dice = scene.dice;
  glGenTextures(kTextures, scene.textures);
  for (int t = 0; t < kTextures; ++t) {
    const TextureKind kind = dice.Pick(kTextureKinds);
    scene.textureHasColour[t] = kind.hasColour;
    glBindTexture(GL_TEXTURE_2D, scene.textures[t]);
    const GLenum minify = dice.Pick(kMinify);
    const bool mipmapped = minify != GL_NEAREST && minify != GL_LINEAR;
    const int side = 1 << dice.Between(2, 5);
    for (int level = 0, size = side; size >= 1 && (level == 0 || mipmapped); ++level, size /= 2) {
      glTexImage2D(GL_TEXTURE_2D, level, GLint(kind.internal), size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   Texels(size, t * 3 + level).data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(minify));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, dice.Chance(0.5f) ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(dice.Pick(kWraps)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(dice.Pick(kWraps)));
  }
}

void Transform(Scene& scene) {
  Dice& dice = scene.dice;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // In front of the eye in either projection: the first generation's card fogs
  // by the eye's signed depth.
  const float x = dice.Real(-0.5f, 0.5f), y = dice.Real(-0.4f, 0.4f), z = dice.Real(-4.5f, -3);
  glTranslatef(x, y, z);
  const float turn[] = {dice.Real(0, 360), dice.Real(-1, 1), dice.Real(-1, 1), dice.Real(0.1f, 1)};
  glRotatef(turn[0], turn[1], turn[2], turn[3]);
  // Normals stay of unit length: beyond it the processor holds a highlight's
  // power at 1, where the card raises it.
  const float scale = dice.Real(0.6f, 1.3f), stretch = dice.Real(0.8f, 1.25f);
  if (glIsEnabled(GL_NORMALIZE)) {
    glScalef(scale, scale * stretch, scale);
  } else if (glIsEnabled(GL_RESCALE_NORMAL)) {
    glScalef(scale, scale, scale);
  }
}

void Lighting(Dice& dice) {
  if (!dice.Chance(0.45f)) {
    glDisable(GL_LIGHTING);
    return;
  }
  glEnable(GL_LIGHTING);
  const int lights = dice.Between(1, 3);
  for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
  for (int i = 0; i < lights; ++i) {
    const GLenum light = GL_LIGHT0 + dice.Below(8);
    glEnable(light);
    const auto ambient = dice.Colour(), diffuse = dice.Colour(), specular = dice.Colour();
    const GLfloat dim[] = {0.3f * ambient[0], 0.3f * ambient[1], 0.3f * ambient[2], 1};
    glLightfv(light, GL_AMBIENT, dim);
    glLightfv(light, GL_DIFFUSE, diffuse.data());
    glLightfv(light, GL_SPECULAR, specular.data());
    const int kind = dice.Below(3);  // at infinity, a point, a spot
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const GLfloat position[] = {dice.Real(-2, 2), dice.Real(-2, 2), dice.Real(0.5f, 3), kind == 0 ? 0.0f : 1.0f};
    glLightfv(light, GL_POSITION, position);
    const GLfloat direction[] = {-position[0] + dice.Real(-0.5f, 0.5f), -position[1], -position[2] - 2};
    glLightfv(light, GL_SPOT_DIRECTION, direction);
    glPopMatrix();
    glLightf(light, GL_SPOT_CUTOFF, kind == 2 ? dice.Real(15, 70) : 180);
    glLightf(light, GL_SPOT_EXPONENT, kind == 2 ? dice.Real(0, 10) : 0);
    glLightf(light, GL_CONSTANT_ATTENUATION, kind == 0 ? 1 : dice.Real(0.6f, 1.2f));
    glLightf(light, GL_LINEAR_ATTENUATION, kind == 0 ? 0 : dice.Real(0, 0.3f));
    glLightf(light, GL_QUADRATIC_ATTENUATION, kind == 0 ? 0 : dice.Real(0, 0.1f));
  }
  const GLfloat modelAmbient[] = {dice.Real(0, 0.3f), dice.Real(0, 0.3f), dice.Real(0, 0.3f), 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, dice.Chance(0.4f));
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, dice.Chance(0.3f));
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, dice.Chance(0.3f) ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
  for (const GLenum face : {GL_FRONT, GL_BACK}) {
    const auto colour = dice.Colour(0.3f), specular = dice.Colour(), emission = dice.Colour();
    const GLfloat faint[] = {0.2f * emission[0], 0.2f * emission[1], 0.2f * emission[2], 1};
    glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, colour.data());
    glMaterialfv(face, GL_SPECULAR, specular.data());
    glMaterialfv(face, GL_EMISSION, faint);
    glMaterialf(face, GL_SHININESS, dice.Real(1, 80));
  }
  constexpr GLenum kFaces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
  constexpr GLenum kParameters[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_AMBIENT_AND_DIFFUSE};
  if (dice.Chance(0.4f)) {
    const GLenum face = dice.Pick(kFaces), parameter = dice.Pick(kParameters);
    glColorMaterial(face, parameter);
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisable(GL_COLOR_MATERIAL);
  }
  const int normals = dice.Below(3);
  (normals == 1 ? glEnable : glDisable)(GL_NORMALIZE);
  (normals == 2 ? glEnable : glDisable)(GL_RESCALE_NORMAL);
}

void Fog(Dice& dice) {
  if (!dice.Chance(0.3f)) {
    glDisable(GL_FOG);
    return;
  }
  constexpr GLenum kModes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GLint(dice.Pick(kModes)));
  glFogf(GL_FOG_START, dice.Real(1.5f, 3));
  glFogf(GL_FOG_END, dice.Real(5, 6.5f));
  glFogf(GL_FOG_DENSITY, dice.Real(0.05f, 0.6f));
  glFogfv(GL_FOG_COLOR, dice.Colour().data());
}

// A logic op turns a step of rounding in what lies below into any other colour:
// it draws only over the backdrop, and never under fog, whose colour the cards
// take in whole steps of the channels.
void Fragments(Dice& dice, bool overBackdrop) {
  (dice.Chance(0.6f) ? glEnable : glDisable)(GL_DEPTH_TEST);
  glDepthFunc(dice.Chance(0.6f) ? GL_LESS : dice.Pick(kFunctions));
  glDepthMask(dice.Chance(0.8f));

  (dice.Chance(0.25f) ? glEnable : glDisable)(GL_ALPHA_TEST);
  const GLenum alphaFunction = dice.Pick(kFunctions);
  glAlphaFunc(alphaFunction, dice.Real(0, 1));

  constexpr GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
  (dice.Chance(0.3f) ? glEnable : glDisable)(GL_STENCIL_TEST);
  const GLenum stencilFunction = dice.Pick(kFunctions);
  const int reference = dice.Below(4);
  glStencilFunc(stencilFunction, reference, dice.Chance(0.7f) ? 0xFF : 0x3);
  const GLenum fail = dice.Pick(kStencilOps), depthFail = dice.Pick(kStencilOps), pass = dice.Pick(kStencilOps);
  glStencilOp(fail, depthFail, pass);
  glStencilMask(dice.Chance(0.8f) ? 0xFF : 0x1);

  constexpr GLenum kSources[] = {GL_ZERO,
                                 GL_ONE,
                                 GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_COLOR,
                                 GL_ONE_MINUS_DST_COLOR,
                                 GL_DST_ALPHA,
                                 GL_ONE_MINUS_DST_ALPHA,
                                 GL_SRC_ALPHA_SATURATE};
  constexpr GLenum kDestinations[] = {GL_ZERO,      GL_ONE,
                                      GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                      GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
  (dice.Chance(0.35f) ? glEnable : glDisable)(GL_BLEND);
  const GLenum source = dice.Pick(kSources), destination = dice.Pick(kDestinations);
  glBlendFunc(source, destination);

  (overBackdrop && dice.Chance(0.3f) && !glIsEnabled(GL_FOG) ? glEnable : glDisable)(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_CLEAR + dice.Below(16));
}

void Rasterisation(Dice& dice, int width, int height) {
  constexpr GLenum kFaces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
  (dice.Chance(0.3f) ? glEnable : glDisable)(GL_CULL_FACE);
  glCullFace(dice.Pick(kFaces));
  glFrontFace(dice.Chance(0.5f) ? GL_CCW : GL_CW);

  constexpr GLenum kModes[] = {GL_FILL, GL_FILL, GL_LINE, GL_POINT};
  const GLenum front = dice.Pick(kModes), back = dice.Pick(kModes);
  glPolygonMode(GL_FRONT, front);
  glPolygonMode(GL_BACK, back);
  // Faces drawn two ways are offset both or neither: not every card offsets one
  // face alone.
  const bool offset = dice.Chance(0.25f);
  for (const GLenum mode : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT}) {
    (offset && (front != back || dice.Chance(0.6f)) ? glEnable : glDisable)(mode);
  }
  const float factor = dice.Real(-2, 2), units = dice.Real(-4, 4);
  glPolygonOffset(factor, units);

  (dice.Chance(0.3f) ? glEnable : glDisable)(GL_SCISSOR_TEST);
  const int x = dice.Below(width / 2), y = dice.Below(height / 2);
  const int across = dice.Between(width / 4, width - x), up = dice.Between(height / 4, height - y);
  glScissor(x, y, across, up);

  glShadeModel(dice.Chance(0.3f) ? GL_FLAT : GL_SMOOTH);
  glPointSize(static_cast<float>(dice.Between(1, 4)));
  glLineWidth(static_cast<float>(dice.Between(1, 4)));
}

void ClipPlanes(Dice& dice) {
  const bool clipping = dice.Chance(0.2f);
  for (int i = 0; i < 2; ++i) {
    const GLenum plane = GL_CLIP_PLANE0 + static_cast<GLenum>(2 * i + dice.Below(2));
    glDisable(GL_CLIP_PLANE0 + 2 * i);
    glDisable(GL_CLIP_PLANE0 + 2 * i + 1);
    if (!clipping || (i == 1 && dice.Chance(0.5f))) continue;
    const GLdouble equation[] = {dice.Real(-1, 1), dice.Real(-1, 1), dice.Real(-1, 1), dice.Real(-0.3f, 0.3f)};
    glClipPlane(plane, equation);
    glEnable(plane);
  }
}

// The texture of the first unit, how it is combined, and where its coordinates
// come from.
void Texturing(Scene& scene) {
  Dice& dice = scene.dice;
  if (!dice.Chance(0.55f)) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  const int t = dice.Below(kTextures);
  glBindTexture(GL_TEXTURE_2D, scene.textures[t]);
  glEnable(GL_TEXTURE_2D);
  constexpr GLenum kModes[] = {GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE, GL_ADD};
  GLenum mode = dice.Pick(kModes);
  // GL leaves a decal of a texture without colour undefined.
  if (mode == GL_DECAL && !scene.textureHasColour[t]) mode = GL_MODULATE;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode));
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, dice.Colour().data());

  constexpr GLenum kGenerations[] = {GL_OBJECT_LINEAR, GL_EYE_LINEAR, GL_SPHERE_MAP};
  const bool generated = dice.Chance(0.25f);
  for (const GLenum axis : {GL_S, GL_T}) {
    const GLenum enable = axis == GL_S ? GL_TEXTURE_GEN_S : GL_TEXTURE_GEN_T;
    if (!generated || dice.Chance(0.3f)) {
      glDisable(enable);
      continue;
    }
    const GLenum how = dice.Pick(kGenerations);
    glTexGeni(axis, GL_TEXTURE_GEN_MODE, GLint(how));
    const GLfloat plane[] = {dice.Real(-1, 1), dice.Real(-1, 1), dice.Real(-1, 1), dice.Real(-0.5f, 0.5f)};
    glTexGenfv(axis, how == GL_EYE_LINEAR ? GL_EYE_PLANE : GL_OBJECT_PLANE, plane);
    glEnable(enable);
  }

  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (dice.Chance(0.25f)) {
    const float move[] = {dice.Real(-0.5f, 0.5f), dice.Real(-0.5f, 0.5f)}, turn = dice.Real(0, 360);
    const float scale[] = {dice.Real(0.5f, 2), dice.Real(0.5f, 2)};
    glTranslatef(move[0], move[1], 0);
    glRotatef(turn, 0, 0, 1);
    glScalef(scale[0], scale[1], 1);
  }
  glMatrixMode(GL_MODELVIEW);
}

// A second unit now and then, which modulates or adds its own texture over what
// the first made.
void SecondUnit(Scene& scene, bool& used) {
  Dice& dice = scene.dice;
  used = scene.activeTexture != nullptr && dice.Chance(0.2f);
  if (scene.activeTexture == nullptr) return;
  scene.activeTexture(GL_TEXTURE1_ARB);
  if (used) {
    glBindTexture(GL_TEXTURE_2D, scene.textures[dice.Below(kTextures)]);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, dice.Chance(0.5f) ? GL_MODULATE : GL_ADD);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  scene.activeTexture(GL_TEXTURE0_ARB);
}

// A flat face has one normal, and colours and coordinates that change linearly
// across it, so that how the card and the processor split it into triangles
// does not show.
void FlattenAttributes(Dice& dice, std::vector<Vertex>& vertices) {
  std::array<std::array<float, 3>, 6> planes{};  // four colour channels and two coordinates: base, along x,
                                                 // along y
  for (size_t i = 0; i < planes.size(); ++i) {
    const bool colour = i < 4;
    planes[i] = {colour ? dice.Real(0.35f, 0.65f) : dice.Real(-0.2f, 0.8f), dice.Real(-0.12f, 0.12f),
                 dice.Real(-0.12f, 0.12f)};
    if (!colour) planes[i] = {planes[i][0], 6 * planes[i][1], 6 * planes[i][2]};
  }
  for (Vertex& v : vertices) {
    const auto at = [&](size_t i) {
      return planes[i][0] + planes[i][1] * v.position[0] + planes[i][2] * v.position[1];
    };
    v.normal = vertices.front().normal;
    v.colour = {at(0), at(1), at(2), at(3)};
    v.coordinate = {at(4), at(5)};
  }
}

// Vertices fit for `mode`: quads, quad strips and polygons lie flat and convex,
// so that however the card and the processor split them, they cover the same
// pixels.
std::vector<Vertex> Vertices(Dice& dice, GLenum mode) {
  int count = 0;
  switch (mode) {
    case GL_POINTS: count = dice.Between(4, 14); break;
    case GL_LINES: count = 2 * dice.Between(2, 6); break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP: count = dice.Between(3, 9); break;
    case GL_TRIANGLES: count = 3 * dice.Between(1, 4); break;
    case GL_QUADS: count = 4 * dice.Between(1, 3); break;
    case GL_QUAD_STRIP: count = 2 * dice.Between(2, 6); break;
    default: count = dice.Between(3, 9); break;
  }
  std::vector<Vertex> vertices(static_cast<size_t>(count));
  const float depth = dice.Real(-0.7f, 0.7f);
  const float centreX = dice.Real(-0.4f, 0.4f), centreY = dice.Real(-0.4f, 0.4f);
  const float radiusX = dice.Real(0.3f, 0.9f), radiusY = dice.Real(0.3f, 0.9f);
  std::vector<float> angles(vertices.size());
  for (float& angle : angles) angle = dice.Real(0, 6.2831853f);
  std::ranges::sort(angles);
  for (size_t i = 0; i < vertices.size(); ++i) {
    Vertex& v = vertices[i];
    switch (mode) {
      case GL_POLYGON:
        v.position = {centreX + radiusX * std::cos(angles[i]), centreY + radiusY * std::sin(angles[i]), depth};
        break;
      case GL_QUADS: {
        // Each quad a convex four of its own, in a plane of its own: where two
        // met in one plane, which of them shows would be left to rounding.
        const float corner = 1.5707963f * static_cast<float>(i % 4) + dice.Real(0.1f, 1.4f);
        const auto quad = static_cast<float>(i / 4);
        v.position = {centreX + dice.Real(-0.4f, 0.4f) * quad + radiusX * std::cos(corner),
                      centreY + radiusY * std::sin(corner), depth + 0.2f * quad};
        break;
      }
      case GL_QUAD_STRIP: {
        const float step = 1.6f / static_cast<float>(count / 2);
        v.position = {-0.8f + step * static_cast<float>(i / 2) + dice.Real(0, 0.3f * step),
                      (i % 2 ? radiusY : -radiusY) + dice.Real(-0.1f, 0.1f), depth};
        break;
      }
      default: v.position = {dice.Real(-1, 1), dice.Real(-1, 1), dice.Real(-0.8f, 0.8f)};
    }
    const float nx = dice.Real(-1, 1), ny = dice.Real(-1, 1), nz = dice.Real(0.2f, 1);
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    v.normal = {nx / length, ny / length, nz / length};
    v.colour = dice.Colour(0.2f);
    v.coordinate = {dice.Real(-0.5f, 1.5f), dice.Real(-0.5f, 1.5f)};
  }
  if (mode == GL_QUADS || mode == GL_QUAD_STRIP || mode == GL_POLYGON) FlattenAttributes(dice, vertices);
  return vertices;
}

void Immediately(GLenum mode, std::span<const Vertex> vertices, bool secondUnit, const Scene& scene) {
  glBegin(mode);
  for (const Vertex& v : vertices) {
    glColor4fv(v.colour.data());
    glNormal3fv(v.normal.data());
    glTexCoord2fv(v.coordinate.data());
    if (secondUnit) scene.multiTexCoord(GL_TEXTURE1_ARB, v.coordinate[1], v.coordinate[0]);
    glVertex3fv(v.position.data());
  }
  glEnd();
}

// From interleaved arrays, by glDrawArrays, glDrawElements or glArrayElement.
void FromArrays(Dice& dice, GLenum mode, std::span<const Vertex> vertices) {
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glVertexPointer(3, GL_FLOAT, stride, vertices[0].position.data());
  glNormalPointer(GL_FLOAT, stride, vertices[0].normal.data());
  glColorPointer(4, GL_FLOAT, stride, vertices[0].colour.data());
  glTexCoordPointer(2, GL_FLOAT, stride, vertices[0].coordinate.data());
  for (const GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
    glEnableClientState(array);
  }
  const auto count = static_cast<GLsizei>(vertices.size());
  std::vector<GLushort> indices(vertices.size());
  std::iota(indices.begin(), indices.end(), GLushort{0});
  switch (dice.Below(3)) {
    case 0: glDrawArrays(mode, 0, count); break;
    case 1: glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices.data()); break;
    default:
      glBegin(mode);
      for (GLint i = 0; i < count; ++i) glArrayElement(i);
      glEnd();
  }
  for (const GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
    glDisableClientState(array);
  }
  // GL leaves the current colour, normal and coordinates undefined after
  // glDrawArrays and glDrawElements, and a material that follows the colour
  // takes the current one when what it tracks changes: give them the last
  // vertex's values, as glArrayElement leaves them.
  glColor4fv(vertices.back().colour.data());
  glNormal3fv(vertices.back().normal.data());
  glTexCoord2fv(vertices.back().coordinate.data());
}

void Primitive(Scene& scene, bool secondUnit) {
  constexpr GLenum kModes[] = {GL_POINTS,         GL_LINES,        GL_LINE_STRIP, GL_LINE_LOOP,  GL_TRIANGLES,
                               GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS,      GL_QUAD_STRIP, GL_POLYGON};
  Dice& dice = scene.dice;
  const GLenum mode = dice.Pick(kModes);
  const std::vector<Vertex> vertices = Vertices(dice, mode);
  // Arrays give the second unit no coordinates of their own: those go by
  // immediate mode and lists.
  const int road = secondUnit ? 2 * dice.Below(2) : dice.Below(3);
  if (road == 0) {
    Immediately(mode, vertices, secondUnit, scene);
  } else if (road == 1) {
    FromArrays(dice, mode, vertices);
  } else {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    Immediately(mode, vertices, secondUnit, scene);
    glEndList();
    glCallList(list);
    glDeleteLists(list, 1);
  }
}

// Smooth bands of colour and alpha over the whole view, for the primitives to
// blend with, mask and test against.
void Backdrop(Dice& dice) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_TRIANGLE_STRIP);
  for (int step = 0; step <= 4; ++step) {
    for (const float y : {-1.0f, 1.0f}) {
      glColor4fv(dice.Colour().data());
      glVertex3f(-1.0f + 0.5f * static_cast<float>(step), y, dice.Real(-0.2f, 0.9f));
    }
  }
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// The whole scene of `seed`: a clear, a view, a few textures, then primitives
// each under state of its own, some of it kept from the one before. Only the
// first `most` of its primitives are drawn, to find the one at which two
// pictures part.
void RandomScene(uint32_t seed, int width, int height, int most) {
  Scene scene(seed);
  Dice& dice = scene.dice;
  scene.activeTexture = Command<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
  scene.multiTexCoord = Command<PFNGLMULTITEXCOORD2FARBPROC>("glMultiTexCoord2fARB");
  if (scene.multiTexCoord == nullptr) scene.activeTexture = nullptr;

  glViewport(0, 0, width, height);
  const auto background = dice.Colour();
  glClearColor(background[0], background[1], background[2], background[3]);
  glClearDepth(1);
  glClearStencil(dice.Below(4));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // The cards fog each fragment by its own distance, which GL asks for only as
  // the nicest fog; otherwise the processor mixes the shares of the vertices,
  // which part from it by many steps where a vertex lies outside the fog's range.
  glHint(GL_FOG_HINT, GL_NICEST);
  const bool perspective = dice.Chance(0.6f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double aspect = static_cast<double>(width) / height;
  if (perspective) {
    glFrustum(-0.4 * aspect, 0.4 * aspect, -0.4, 0.4, 1.5, 8);
  } else {
    glOrtho(-1.2 * aspect, 1.2 * aspect, -1.2, 1.2, 1.5, 8);
  }
  MakeTextures(scene);
  Backdrop(dice);

  const int primitives = std::min(dice.Between(6, 10), most);
  bool secondUnit = false;
  for (int p = 0; p < primitives; ++p) {
    // Each group of state is rolled again, or now and then kept as the last
    // primitive left it.
    const auto roll = [&] { return p == 0 || dice.Chance(0.7f); };
    if (roll()) Lighting(dice);
    if (roll()) Fog(dice);
    if (roll()) Fragments(dice, p == 0);
    if (p > 0) glDisable(GL_COLOR_LOGIC_OP);
    if (roll()) Rasterisation(dice, width, height);
    if (roll()) ClipPlanes(dice);
    if (roll()) Texturing(scene);
    if (roll()) SecondUnit(scene, secondUnit);
    Transform(scene);
    Primitive(scene, secondUnit);
  }
  glDeleteTextures(kTextures, scene.textures);
}

class RandomScenes : public TwoRoads, public ::testing::WithParamInterface<std::tuple<uint32_t, sim::Generation>> {
 protected:
  RandomScenes() : TwoRoads(kSceneArea, std::get<1>(GetParam())) {}
};

// SCENE_PRIMITIVES=N in the environment draws only the first N primitives of
// each scene: a scene that draws apart is drawn again with fewer until the
// primitive at fault is found.
int MostPrimitives() {
  const char* most = std::getenv("SCENE_PRIMITIVES");
  return most != nullptr ? std::atoi(most) : std::numeric_limits<int>::max();
}

TEST_P(RandomScenes, LookTheSameOnBothRoads) {
  const uint32_t seed = std::get<0>(GetParam());
  const int most = MostPrimitives();
  ExpectTheRoadsAgree([seed, most](int width, int height) { RandomScene(seed, width, height, most); });
}

std::string NameOf(const ::testing::TestParamInfo<std::tuple<uint32_t, sim::Generation>>& info) {
  return "Seed" + std::to_string(std::get<0>(info.param)) + "On" + GenerationName(std::get<1>(info.param));
}

// Seeds whose scenes drew apart on a card before it was mended: 1005, 1009, 1010 and 1013 on the first generation,
// whose engine took r's row of a texture matrix for q of immediate vertices, and 1005 and 1010 on the second, whose
// card read the coordinate count of its input arrays, which draw a list's vertices, as the units' coordinate
// sources; 1025 on the first, whose card sampled a mipmapped line at its base level whatever its length; 1129 on the
// second, whose layer asked the engine for the eye vector of a sphere map left on for a unit whose texturing was off,
// and so had its highlights lit as for a viewer close by; 1102 and 1132 on the first, whose card shaded a flat line
// that the view volume cut by the colours of the point where it was cut. 1012, 1027 and 1033 drew apart on the first
// generation, and 1033 on the third, where the scene asked for what GL leaves open: a logic op over fog (1012), a
// colour material that took the current colour after glDrawArrays (1027), and fog shared out by vertex where a vertex
// lay nearer than the fog's start (1033). 1000 and 1039 drew apart on the second and third for the same current colour
// after an array draw (a two-sided lit polygon took the back emission that GL_COLOR_MATERIAL had tracked through the
// draw before it), and for the edges that a clip plane makes across an outlined polygon, which the third generation's
// card did not draw and the second's engine cannot. 1366 drew apart on the fourth, whose card took the alpha test's
// reference, a number, in 256ths and the fragment's alpha rounded to them, so that an alpha just below the reference
// passed it. 2662 and 2948 drew apart on the third generation, where the processor left unrescaled the normals that a
// sphere map read with lighting off: it kept the factor of GL_RESCALE_NORMAL only while lighting was on. 6961 drew
// apart on the first and third generations, in wide lit lines under linear fog that the bottom of the view cuts: the
// vertex that the cut made took a mix of its ends' fog factors, which are clamped at the fog's start, where the
// processor fogs each fragment by its own distance. On the third generation it is left out (below).
//
// 1077 and 1078 (and 1368 on the first three generations) drew apart where a smooth triangle cut by the
// view volume becomes a polygon whose corners' colours do not lie in one plane across the window: the card's clipper
// began each plane's walk at the first corner and the processor's at the cut on the closing edge, so the two split it
// into triangles from different corners.
//
// Left out as both pictures are what GL allows, on the third generation: 1243 and 1314, where the card takes a
// texture's level of detail from the pixels to the right and below and the processor from the pixels on either side.
// 1516 is left out for the same reason on the first three generations: its ninth primitive, a strip whose t is
// generated from the eye plane and whose s comes from each vertex, is minified across the levels of a mipmap, and
// its picture is the same whether its vertices come from arrays or from immediate mode. Taking the level of detail
// from the pixels to the right and below in the processor too, the two roads agree there. On the fourth it is left
// out for the perspective correction of its smooth colours (below): drawn flat, the strip agrees.
constexpr uint32_t kSeeds[] = {1000, 1005, 1009, 1010, 1012, 1027, 1039, 1077, 1078, 1129, 1366, 2662, 2948};

INSTANTIATE_TEST_SUITE_P(Seeds, RandomScenes,
                         ::testing::Combine(::testing::ValuesIn(kSeeds), ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);

// Seeds whose scenes agree on some generations only, with those generations.
//
// Left out on the fourth generation, as both pictures are what GL allows: 1074, 1157, 1323 and 1328, whose smooth
// colours change across faces and lines that lean far back from the eye. The software rasteriser takes colours
// across the window as they are and corrects only texture coordinates for perspective; the fourth generation's card
// is not told which of its interpolators carry colours, and corrects every one (its texture coordinates must be).
// 1368 is left out on the fourth generation for the same perspective correction of its colours, in the smooth fan that
// the view volume cuts first, and 1447, 1448, 1703, 1704, 1729, 1765, 1780, 1781, 1789, 1793 and 1822 for the same
// correction in smooth faces and strips that lean back: drawn flat, their scenes agree. So are 1013, and 1025, 1102
// and 1132, whose rolls are one sequence begun at other places and which draw the same line, for the smooth wide
// lines that lean back, which the card draws beside unfilled faces: with the colours taken across the window on both
// roads, they agree; and 1033 for that and for fog, as 6961 below, in the smooth wide lines of its seventh primitive.
// 1370 is left out on the first three generations, as both pictures are what GL allows: its sixth primitive, a strip,
// is minified across the levels of a mipmap, and its level of detail differs by the pixels it is taken from (as for
// 1243 above) and because the processor works the scale out every eighth fragment of a span and takes it in a straight
// line between, where the card works it out for each fragment. With both taken as the card takes them the roads
// agree there exactly, and without the mipmap they agree as they are.
// 6961 is left out on the third and fourth generations, as both pictures are what GL allows: the fixed functions'
// programs of its layer work out each vertex's fog factor, clamped at the fog's start, and its card clips after them,
// so the vertex that the bottom of the view makes on a wide fogged line takes a mix of its ends' factors. GL lets the
// factor be worked out at the vertices and interpolated as their other values are, and the nicest fog is only a hint;
// the processor, asked for it, fogs each fragment by its own distance. Without fog the scene agrees. The fourth
// generation's programs work the factor out at the vertices too, and its card takes it across lines that lean back
// corrected for perspective: without fog, and with colours taken across the window, the scene agrees there.
struct SeedOn {
  uint32_t seed;
  std::array<bool, 5> on;  // By generation.
};
constexpr std::array<bool, 5> kFirstThree = {false, true, true, true, false};
constexpr SeedOn kSeedsOnSome[] = {
    {1013, kFirstThree},
    {1025, kFirstThree},
    {1033, kFirstThree},
    {1074, kFirstThree},
    {1102, kFirstThree},
    {1132, kFirstThree},
    {1157, kFirstThree},
    {1323, kFirstThree},
    {1328, kFirstThree},
    {1368, kFirstThree},
    {1370, {false, false, false, false, true}},
    {1447, kFirstThree},
    {1448, kFirstThree},
    {1703, kFirstThree},
    {1704, kFirstThree},
    {1729, kFirstThree},
    {1765, kFirstThree},
    {1780, kFirstThree},
    {1781, kFirstThree},
    {1789, kFirstThree},
    {1793, kFirstThree},
    {1822, kFirstThree},
    {6961, {false, true, true, false, false}},
};

std::vector<std::tuple<uint32_t, sim::Generation>> SeedsOnTheirGenerations() {
  std::vector<std::tuple<uint32_t, sim::Generation>> cells;
  for (const SeedOn& seed : kSeedsOnSome) {
    for (const sim::Generation generation : kDrawingGenerations) {
      if (seed.on.at(static_cast<size_t>(generation))) cells.emplace_back(seed.seed, generation);
    }
  }
  return cells;
}

INSTANTIATE_TEST_SUITE_P(SomeSeeds, RandomScenes, ::testing::ValuesIn(SeedsOnTheirGenerations()), NameOf);

// The seeds of the many-seeds run, given as SCENE_SEEDS=FIRST-LAST in the environment (1000-1599 is the range that
// has been searched), so that a search can be shared out without editing this file. Without it there are none: every
// picture test starts this program, and registering thousands of disabled tests would cost each of them.
std::vector<uint32_t> ManySeeds() {
  const char* given = std::getenv("SCENE_SEEDS");
  if (given == nullptr) return {};
  char* end = nullptr;
  const unsigned long first = std::strtoul(given, &end, 10);
  if (end == given || *end != '-') return {};
  const char* rest = end + 1;
  const unsigned long last = std::strtoul(rest, &end, 10);
  if (end == rest || *end != '\0' || first > last || last >= std::numeric_limits<uint32_t>::max()) return {};
  std::vector<uint32_t> seeds(last - first + 1);
  std::iota(seeds.begin(), seeds.end(), static_cast<uint32_t>(first));
  return seeds;
}

// Many more seeds, for looking for faults: run with SCENE_SEEDS=1000-1599 and
// --gtest_also_run_disabled_tests.
INSTANTIATE_TEST_SUITE_P(DISABLED_ManySeeds, RandomScenes,
                         ::testing::Combine(::testing::ValuesIn(ManySeeds()), ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);

}  // namespace
}  // namespace zrv::test
