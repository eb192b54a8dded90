/*
 * Draws a fixed, lit scene through one GLU quadric, which the constructor makes, every shape
 * shares and the destructor frees. Draw sets viewport, projection, camera and light afresh on each
 * call, so it follows any window size. It then calls the three part methods, each of which sets
 * its own material and keeps its matrix changes within a push and pop.
 */
#include "scene.h"

namespace quadrics {
namespace {

void Material(GLfloat red, GLfloat green, GLfloat blue, GLfloat shininess) {
  const GLfloat diffuse[] = {red, green, blue, 1};
  const GLfloat ambient[] = {red / 4, green / 4, blue / 4, 1};
  const GLfloat specular[] = {0.6f, 0.6f, 0.6f, 1};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}

}  // namespace

Scene::Scene() : quadric_(gluNewQuadric()) { gluQuadricNormals(quadric_, GLU_SMOOTH); }

Scene::~Scene() { gluDeleteQuadric(quadric_); }

void Scene::Draw(int width, int height) const {
  glViewport(0, 0, width, height);
  glClearColor(0.05f, 0.06f, 0.12f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A height of zero takes the ratio 1 instead of dividing by it; 640 by 480 gives 1.33.
  gluPerspective(40, height > 0 ? static_cast<GLdouble>(width) / height : 1, 1, 20);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 2.5, 7, 0, 0.5, 0, 0, 1, 0);

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat light[] = {GLfloat(kLight[0]), GLfloat(kLight[1]), GLfloat(kLight[2]), GLfloat(kLight[3])};
  // OpenGL transforms the position by the modelview matrix of this moment, so setting it after
  // gluLookAt fixes the light to the world, not to the camera.
  glLightfv(GL_LIGHT0, GL_POSITION, light);

  DrawFloor();
  DrawColumn();
  DrawBalls();
}

// The disk faces +z, so it is laid down to face up.
void Scene::DrawFloor() const {
  Material(0.35f, 0.4f, 0.5f, 8);
  glPushMatrix();
  glRotated(-90, 1, 0, 0);
  gluDisk(quadric_, 0, 3.2, 48, 4);
  glPopMatrix();
}

// The cylinder runs along +z, so it is stood up, and a disk closes its top.
void Scene::DrawColumn() const {
  Material(0.85f, 0.65f, 0.2f, 40);
  glPushMatrix();
  glTranslated(kColumn[0], kColumn[1], kColumn[2]);
  glRotated(-90, 1, 0, 0);
  gluCylinder(quadric_, 0.35, 0.35, kColumnHeight, 32, 4);
  // The local z axis points up after the rotation, so this climbs to the column's top.
  glTranslated(0, 0, kColumnHeight);
  gluDisk(quadric_, 0, 0.35, 32, 1);
  glPopMatrix();
}

void Scene::DrawBalls() const {
  constexpr GLfloat kColours[3][3] = {{0.9f, 0.15f, 0.1f}, {0.15f, 0.8f, 0.2f}, {0.15f, 0.3f, 0.95f}};
  for (int i = 0; i < 3; ++i) {
    Material(kColours[i][0], kColours[i][1], kColours[i][2], 60);
    glPushMatrix();
    // The centres lie 0.6 above the floor, which is also the radius, so each ball just touches it.
    glTranslated(kBalls[i][0], kBalls[i][1], kBalls[i][2]);
    gluSphere(quadric_, kBallRadius, 32, 24);
    glPopMatrix();
  }
}

}  // namespace quadrics
