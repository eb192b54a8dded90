/*
 * Renders an animated frame from a number that turns the knot and the orbits. The constructor
 * builds meshes, display lists and texture, and sets the ambient light, blending and fog that Draw
 * relies on. Draw paints sky, floor and pool in order without depth testing between them, then
 * clears the depth and draws the solid models with it. DrawModels runs twice a frame, first
 * mirrored inside the pool's stencil mark and then upright, so both views always match.
 */
#include "scene.h"

#include <array>
#include <cmath>
#include <vector>

#include "caption.h"

namespace showcase {
namespace {

using Rgba = std::array<GLfloat, 4>;

constexpr float kTurn = 6.2831853f;
constexpr float kPoolRadius = 3.9f;
constexpr float kKnotHeight = 1.8f;
constexpr float kColumnHeight = 3.2f;
// Serves as both the fog colour and the lower sky, so the far floor fades into the horizon without
// an edge.
constexpr Rgba kHaze = {0.93f, 0.62f, 0.47f, 1};

// The list keeps its own copy of the vertices, so a temporary mesh will do. It holds no material,
// so each call can be given another.
GLuint Compile(const Mesh& mesh) {
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  mesh.DrawVertexByVertex();
  glEndList();
  return list;
}

// Four slabs of veined stone, two light and two dark.
Rgba StoneAt(float u, float v) {
  // Moving u or v by 1 adds whole turns to every sine, so the texture repeats without a seam.
  const float vein = std::sin(kTurn * (3 * u + 2 * v) + 2.5f * std::sin(kTurn * 2 * v) + std::sin(kTurn * 5 * u));
  // Joints take the first 0.012 of each half: of 256 texels, columns 0 to 3 and 128 to 131.
  const bool joint = std::fmod(u, 0.5f) < 0.012f || std::fmod(v, 0.5f) < 0.012f;
  const float shade = joint ? 0.4f : 1 - 0.16f * std::pow(vein, 8.0f);
  // A slab is light where u and v lie in like halves, so (0.2, 0.7) is dark. The fourth component
  // is left zero here and set to 1 below.
  const Rgba stone = (u < 0.5f) == (v < 0.5f) ? Rgba{0.72f, 0.62f, 0.58f} : Rgba{0.20f, 0.19f, 0.30f};
  return {stone[0] * shade, stone[1] * shade, stone[2] * shade, 1};
}

std::vector<Rgba> Halve(const std::vector<Rgba>& image, int size) {
  std::vector<Rgba> half(image.size() / 4);
  for (int i = 0; i < size * size; ++i) {
    // Halves row and column separately, so four texels add a quarter each to one sum, which starts
    // at zero. With size 4, texel 7 is row 1, column 3, and goes to texel 1.
    Rgba& sum = half[i / size / 2 * (size / 2) + i % size / 2];
    for (size_t channel = 0; channel < sum.size(); ++channel) sum[channel] += image[i][channel] / 4;
  }
  return half;
}

GLuint MakeTiles() {
  constexpr int kSize = 256;
  std::vector<Rgba> image;
  for (int i = 0; i < kSize * kSize; ++i)
    image.push_back(StoneAt(1.0f * (i % kSize) / kSize, 1.0f * (i / kSize) / kSize));

  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // The mipmap filter needs every level down to a single texel: 256 to 1 makes levels 0 to 8.
  for (int level = 0, size = kSize; size > 0; ++level, size /= 2) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_FLOAT, image.data());
    if (size > 1) image = Halve(image, size);
  }
  // The texture stays bound, and DrawFloor relies on that, as it binds none itself.
  return texture;
}

void UseMaterial(const Rgba& colour, float gloss, float shininess) {
  const Rgba specular = {gloss, gloss, gloss, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular.data());
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

void PlaceLight(GLenum light, const Rgba& direction, const Rgba& colour) {
  // The modelview matrix of the moment applies to the direction, so lights placed during the
  // mirrored pass are mirrored along with the models.
  glLightfv(light, GL_POSITION, direction.data());
  glLightfv(light, GL_DIFFUSE, colour.data());
  glLightfv(light, GL_SPECULAR, colour.data());
  glEnable(light);
}

void UseWindowCoordinates(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void UseCamera(int width, int height) {
  const double aspect = height > 0 ? static_cast<double>(width) / height : 1;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.42 * aspect, 0.42 * aspect, -0.42, 0.42, 1, 120);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Transforms act on vertices in reverse order: the world is tilted by 15 degrees first, then
  // moved 9.6 away from the eye.
  glTranslatef(0, -0.3f, -9.6f);
  glRotatef(15, 1, 0, 0);
}

void DrawSky() {
  struct Band {
    float y;
    Rgba colour;
  };
  constexpr Band kBands[] = {
      {0, kHaze}, {0.81f, kHaze}, {0.9f, {0.58f, 0.36f, 0.50f, 1}}, {1, {0.15f, 0.15f, 0.36f, 1}}};
  UseWindowCoordinates(1, 1);
  glBegin(GL_QUAD_STRIP);
  for (const Band& band : kBands) {
    glColor4fv(band.colour.data());
    glVertex2f(0, band.y);
    glVertex2f(1, band.y);
  }
  glEnd();
}

void DrawCircle(GLenum mode, float radius) {
  constexpr int kSegments = 96;
  glBegin(mode);
  for (int i = 0; i < kSegments; ++i) {
    glVertex3f(radius * std::sin(kTurn * i / kSegments), 0, radius * std::cos(kTurn * i / kSegments));
  }
  glEnd();
}

void DrawOrbits(int frame) {
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  // The lines are hidden by nearer models but leave no depth of their own, so their blended edges
  // do not cut into one another.
  glDepthMask(GL_FALSE);
  glLineWidth(1.5f);
  glColor4f(0.85f, 0.97f, 1, 0.85f);
  for (int i = 0; i < 3; ++i) {
    glPushMatrix();
    glTranslatef(0, kKnotHeight, 0);
    glRotatef(120.0f * i + frame, 0, 1, 0);
    glRotatef(24, 0, 0, 1);
    DrawCircle(GL_LINE_LOOP, 2.15f + 0.12f * i);
    glPopMatrix();
  }
  glPopAttrib();
}

void DrawTitle(int width, int height) {
  UseWindowCoordinates(width, height);
  glColor3f(1, 0.93f, 0.82f);
  // The raster position takes the current colour along, so the colour is set before it.
  glRasterPos2i(28, 92);
  DrawCaption("TESSEL", 4);
  glRasterPos2i(28, 68);
  DrawCaption("WORKSTATION GRAPHICS", 2);
}

}  // namespace

Scene::Scene()
    : knot_(Mesh::Knot(0.26f)),
      column_(Compile(Mesh::Column(0.24f, kColumnHeight))),
      sphere_(Compile(Mesh::Sphere(0.42f))),
      tiles_(MakeTiles()) {
  constexpr Rgba kAmbient = {0.30f, 0.25f, 0.33f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kAmbient.data());
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // At distance 10 about 88 per cent of a colour remains, at 60 about 1 per cent.
  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogf(GL_FOG_DENSITY, 0.036f);
  glFogfv(GL_FOG_COLOR, kHaze.data());
  glHint(GL_FOG_HINT, GL_NICEST);
}

Scene::~Scene() {
  glDeleteLists(column_, 1);
  glDeleteLists(sphere_, 1);
  glDeleteTextures(1, &tiles_);
}

void Scene::Draw(int width, int height, int frame) const {
  glViewport(0, 0, width, height);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  DrawSky();

  UseCamera(width, height);
  glPushAttrib(GL_ENABLE_BIT);
  glEnable(GL_FOG);
  DrawFloor();
  DrawPool(frame);
  // Drops the depths that the mirrored models left behind, which could otherwise hide parts of the
  // real ones.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  DrawModels(frame);
  DrawOrbits(frame);
  glPopAttrib();

  DrawTitle(width, height);
}

// In many squares, since fog is exact only at the vertices.
void Scene::DrawFloor() const {
  constexpr int kExtent = 90;
  constexpr int kSquare = 3;
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  // The last strip starts at z = 6 and ends at 9.
  for (int z = -kExtent; z < 3 * kSquare; z += kSquare) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int x = -kExtent; x <= kExtent; x += kSquare) {
      for (int edge : {z, z + kSquare}) {
        // Sum and difference of x and z lay the tiles diagonally across the floor.
        glTexCoord2f(1.0f * (x + edge) / 4, 1.0f * (x - edge) / 4);
        glVertex3i(x, 0, edge);
      }
    }
    glEnd();
  }
  glDisable(GL_TEXTURE_2D);
}

// The stencil marks the water; the models are drawn upside down into it, and its tint is blended over them.
void Scene::DrawPool(int frame) const {
  glColor3f(0.86f, 0.76f, 0.68f);
  DrawCircle(GL_POLYGON, kPoolRadius + 0.18f);

  glPushAttrib(GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_POLYGON_BIT);
  glEnable(GL_STENCIL_TEST);
  // Writes 1 wherever the water is drawn; the rest keeps the 0 from the clear in Draw.
  glStencilFunc(GL_ALWAYS, 1, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColor3f(0.20f, 0.20f, 0.42f);
  DrawCircle(GL_POLYGON, kPoolRadius);

  // From here on drawing passes only where the mark is 1. The replace operation stays in force but
  // writes 1 over 1.
  glStencilFunc(GL_EQUAL, 1, 1);
  // Floor and water were drawn with the test off, which also writes no depth, so they cannot hide
  // the models below them.
  glEnable(GL_DEPTH_TEST);
  // Mirroring reverses the winding of every triangle; without this, culling would remove the front
  // faces.
  glFrontFace(GL_CW);
  glPushMatrix();
  glScalef(1, -1, 1);
  DrawModels(frame);
  glPopMatrix();

  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // DrawModels has restored its enables, so lighting is off again and this colour takes effect.
  glColor4f(0.05f, 0.16f, 0.28f, 0.35f);
  DrawCircle(GL_POLYGON, kPoolRadius);
  glPopAttrib();
}

void Scene::DrawModels(int frame) const {
  glPushAttrib(GL_ENABLE_BIT);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  PlaceLight(GL_LIGHT0, {-0.6f, 0.7f, 0.6f, 0}, {0.95f, 0.85f, 0.72f, 1});
  PlaceLight(GL_LIGHT1, {0.9f, 0.2f, -0.2f, 0}, {0.30f, 0.42f, 0.75f, 1});

  glPushMatrix();
  glTranslatef(0, kKnotHeight, 0);
  glRotatef(18.0f + frame, 0, 1, 0);
  UseMaterial({0.95f, 0.60f, 0.13f, 1}, 0.9f, 40);
  knot_.DrawFromArrays();
  glPopMatrix();

  constexpr Rgba kJewels[] = {{0.80f, 0.10f, 0.20f, 1}, {0.05f, 0.60f, 0.60f, 1}, {0.35f, 0.25f, 0.85f, 1}};
  for (int i = 0; i < 5; ++i) {
    for (float side : {-1.0f, 1.0f}) {
      glPushMatrix();
      glTranslatef(side * 4.6f, 0, -1.6f - 4.6f * i);
      UseMaterial({0.82f, 0.78f, 0.76f, 1}, 0.1f, 8);
      glCallList(column_);
      // The sphere's radius is 0.42, so it sinks 0.08 into the column's head.
      glTranslatef(0, kColumnHeight + 0.34f, 0);
      UseMaterial(kJewels[i % 3], 1, 30);
      glCallList(sphere_);
      glPopMatrix();
    }
  }
  glPopAttrib();
}

}  // namespace showcase
