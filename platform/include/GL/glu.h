// The OpenGL utility library as the system ships it: projections, mipmaps and image scaling, quadrics, the polygon
// tessellator and the error texts. It draws through the system OpenGL library, as a program does.
#pragma once

#include <GL/gl.h>

// Strings
#define GLU_VERSION 100800
#define GLU_EXTENSIONS 100801

// Errors
#define GLU_INVALID_ENUM 100900
// From the tessellator: an unknown winding rule, or a tolerance outside 0 to 1. The old setting
// stays.
#define GLU_INVALID_VALUE 100901
// When gluTessVertex reports this, only that vertex is lost and the contour goes on.
#define GLU_OUT_OF_MEMORY 100902
#define GLU_INCOMPATIBLE_GL_VERSION 100903
#define GLU_INVALID_OPERATION 100904

// Quadric normals
#define GLU_SMOOTH 100000
#define GLU_FLAT 100001
#define GLU_NONE 100002

// Quadric draw styles
#define GLU_POINT 100010
#define GLU_LINE 100011
#define GLU_FILL 100012
#define GLU_SILHOUETTE 100013

// Quadric orientations
#define GLU_OUTSIDE 100020
#define GLU_INSIDE 100021

// Callbacks of the tessellator, and the quadric's error callback
#define GLU_TESS_BEGIN 100100
// The older name has the same number as the newer one, so a single case in gluTessCallback serves
// both.
#define GLU_BEGIN 100100
#define GLU_TESS_VERTEX 100101
#define GLU_VERTEX 100101
#define GLU_TESS_END 100102
#define GLU_END 100102
#define GLU_TESS_ERROR 100103
#define GLU_ERROR 100103
#define GLU_TESS_EDGE_FLAG 100104
#define GLU_EDGE_FLAG 100104
#define GLU_TESS_COMBINE 100105
// The _DATA forms take the polygon's data as an extra last argument and win over the plain form
// where both are set. Each is its plain form plus 6, for example 100100 and 100106.
#define GLU_TESS_BEGIN_DATA 100106
#define GLU_TESS_VERTEX_DATA 100107
#define GLU_TESS_END_DATA 100108
#define GLU_TESS_ERROR_DATA 100109
#define GLU_TESS_EDGE_FLAG_DATA 100110
#define GLU_TESS_COMBINE_DATA 100111

// Contour types of the older polygon calls
#define GLU_CW 100120
// gluNextContour accepts these but takes no notice of them.
#define GLU_CCW 100121
#define GLU_INTERIOR 100122
#define GLU_EXTERIOR 100123
#define GLU_UNKNOWN 100124

// Tessellator properties and winding rules
#define GLU_TESS_WINDING_RULE 100140
#define GLU_TESS_BOUNDARY_ONLY 100141
#define GLU_TESS_TOLERANCE 100142
// Take two counter-clockwise squares, one inside the other: the winding is 1 between them and 2 in
// the inner one. ODD leaves the inner square as a hole, NONZERO and POSITIVE fill both regions,
// ABS_GEQ_TWO fills only the inner one, and NEGATIVE fills nothing.
#define GLU_TESS_WINDING_ODD 100130
#define GLU_TESS_WINDING_NONZERO 100131
#define GLU_TESS_WINDING_POSITIVE 100132
#define GLU_TESS_WINDING_NEGATIVE 100133
#define GLU_TESS_WINDING_ABS_GEQ_TWO 100134

// Tessellator errors
#define GLU_TESS_ERROR1 100151
#define GLU_TESS_ERROR2 100152
#define GLU_TESS_ERROR3 100153
#define GLU_TESS_ERROR4 100154
#define GLU_TESS_ERROR5 100155
#define GLU_TESS_ERROR6 100156
#define GLU_TESS_ERROR7 100157
#define GLU_TESS_ERROR8 100158
// These names are aliases of the numbered errors, so a switch cannot have a case for both.
#define GLU_TESS_MISSING_BEGIN_POLYGON GLU_TESS_ERROR1
#define GLU_TESS_MISSING_BEGIN_CONTOUR GLU_TESS_ERROR2
// Reported when a polygon is begun while another is open, not when gluTessEndPolygon is called.
#define GLU_TESS_MISSING_END_POLYGON GLU_TESS_ERROR3
#define GLU_TESS_MISSING_END_CONTOUR GLU_TESS_ERROR4
#define GLU_TESS_COORD_TOO_LARGE GLU_TESS_ERROR5
// The polygon then ends with no begin, vertex or end callbacks.
#define GLU_TESS_NEED_COMBINE_CALLBACK GLU_TESS_ERROR6

// Coordinates beyond this, either way, are reported and clamped. The product of two at the limit,
// 1e300, still fits in a double, which reaches about 1.8e308.
#define GLU_TESS_MAX_COORD 1.0e150

struct GLUquadric;
// Only declared here, so programs hold a pointer and cannot depend on the layout.
struct GLUtesselator;
using GLUquadricObj = GLUquadric;
using GLUtesselatorObj = GLUtesselator;
using GLUtriangulatorObj = GLUtesselator;

#pragma GCC visibility push(default)
extern "C" {

const GLubyte* gluErrorString(GLenum error);
const GLubyte* gluGetString(GLenum name);

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top);
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ);
void gluPickMatrix(GLdouble x, GLdouble y, GLdouble width, GLdouble height, GLint viewport[4]);
// The matrices hold sixteen values column by column, as glGetDoublev returns them.
int gluProject(GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble model[16], const GLdouble projection[16],
               const GLint viewport[4], GLdouble* winX, GLdouble* winY, GLdouble* winZ);
int gluUnProject(GLdouble winX, GLdouble winY, GLdouble winZ, const GLdouble model[16], const GLdouble projection[16],
                 const GLint viewport[4], GLdouble* objX, GLdouble* objY, GLdouble* objZ);

int gluScaleImage(GLenum format, GLint widthIn, GLint heightIn, GLenum typeIn, const void* dataIn, GLint widthOut,
                  GLint heightOut, GLenum typeOut, void* dataOut);
int gluBuild1DMipmaps(GLenum target, GLint internalFormat, GLint width, GLenum format, GLenum type, const void* data);
int gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLint width, GLint height, GLenum format, GLenum type,
                      const void* data);

GLUquadric* gluNewQuadric();
void gluDeleteQuadric(GLUquadric* quadric);
void gluQuadricCallback(GLUquadric* quadric, GLenum which, void (*callback)());
void gluQuadricDrawStyle(GLUquadric* quadric, GLenum drawStyle);
void gluQuadricNormals(GLUquadric* quadric, GLenum normals);
void gluQuadricOrientation(GLUquadric* quadric, GLenum orientation);
void gluQuadricTexture(GLUquadric* quadric, GLboolean textureCoords);
void gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks);
void gluCylinder(GLUquadric* quadric, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks);
void gluDisk(GLUquadric* quadric, GLdouble inner, GLdouble outer, GLint slices, GLint loops);
void gluPartialDisk(GLUquadric* quadric, GLdouble inner, GLdouble outer, GLint slices, GLint loops, GLdouble start,
                    GLdouble sweep);

// Null when memory runs out. The caller owns the object and frees it with gluDeleteTess.
GLUtesselator* gluNewTess();
void gluDeleteTess(GLUtesselator* tess);
// The callback must be cast to this type, so the compiler cannot check that its signature suits
// `which`.
void gluTessCallback(GLUtesselator* tess, GLenum which, void (*callback)());
void gluTessProperty(GLUtesselator* tess, GLenum which, GLdouble value);
void gluGetTessProperty(GLUtesselator* tess, GLenum which, GLdouble* value);
// May be set at any time before gluTessEndPolygon, which is where it is read; zeros go back to a
// normal worked out from the contours.
void gluTessNormal(GLUtesselator* tess, GLdouble x, GLdouble y, GLdouble z);
void gluTessBeginPolygon(GLUtesselator* tess, void* polygonData);
void gluTessBeginContour(GLUtesselator* tess);
// `location` may be reused at once, but whatever `data` points to must last until the vertex
// callback has used it, during gluTessEndPolygon.
void gluTessVertex(GLUtesselator* tess, GLdouble location[3], void* data);
void gluTessEndContour(GLUtesselator* tess);
void gluTessEndPolygon(GLUtesselator* tess);
// Opens the first contour as well, so vertices can follow directly. The polygon's data is null for
// these older calls.
void gluBeginPolygon(GLUtesselator* tess);
void gluNextContour(GLUtesselator* tess, GLenum type);
void gluEndPolygon(GLUtesselator* tess);
}
#pragma GCC visibility pop
