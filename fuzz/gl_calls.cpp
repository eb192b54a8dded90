// Runs of GL calls with enumerants, sizes and floats drawn from the input, on the board of fuzz/boards.h that its first
// byte names: each generation's, or one of the third generation's double boards. Every client buffer that a call reads
// or writes has exactly the size that its arguments promise, so a read or write past it is caught.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "fuzz/board.h"
#include "fuzz/boards.h"
#include "fuzz/gl_input.h"
#include "opengl/frontend/entry_stubs.h"

using namespace zrv::gl;
using zrv::fuzz::EnumRange;
using zrv::fuzz::GlInput;

namespace {

// Each pair is a first value and a count, so {0x0B00, 0x100} gives 0x0B00 to 0x0BFF. GlInput::Enum
// turns to these ranges when its choice byte is odd and below 0xF0: 0x31 picks from here, 0x30
// from the caller's own list, and 0xF5 takes any 32-bit number.
constexpr EnumRange kCoreEnums[] = {{0x0B00, 0x100}, {0x0C00, 0x80},  {0x0D00, 0x100}, {0x1200, 0x30},
                                    {0x2600, 0x10},  {0x8000, 0x200}, {0x8600, 0x80},  {0x84C0, 0x40}};
constexpr uint32_t kCapabilities[] = {
    GL_LIGHTING,
    GL_LIGHT0,
    GL_LIGHT1,
    GL_TEXTURE_2D,
    GL_TEXTURE_1D,
    GL_BLEND,
    GL_DEPTH_TEST,
    GL_STENCIL_TEST,
    GL_ALPHA_TEST,
    GL_FOG,
    GL_CULL_FACE,
    GL_NORMALIZE,
    GL_COLOR_MATERIAL,
    GL_LINE_STIPPLE,
    GL_POLYGON_STIPPLE,
    GL_TEXTURE_GEN_S,
    GL_TEXTURE_GEN_T,
    GL_CLIP_PLANE0,
    GL_POLYGON_OFFSET_FILL,
    GL_SCISSOR_TEST,
    GL_LINE_SMOOTH,
    GL_POINT_SMOOTH,
    GL_POLYGON_SMOOTH,
    GL_DITHER,
    GL_COLOR_LOGIC_OP,
    GL_AUTO_NORMAL,
    GL_MAP1_VERTEX_3,
    GL_RESCALE_NORMAL,
    GL_TEXTURE_3D,
    GL_TEXTURE_CUBE_MAP_ARB,
};
constexpr uint32_t kPrimitives[] = {GL_POINTS,         GL_LINES,        GL_LINE_LOOP, GL_LINE_STRIP, GL_TRIANGLES,
                                    GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS,     GL_QUAD_STRIP, GL_POLYGON};

// The types of arrays and images, with the bytes of one value.
struct Type {
  GLenum type;
  // Buffer sizes are computed from this, so a figure too small would let GL run past a buffer.
  uint32_t bytes;
};
// The order matters: DrawArrays draws position types from the first four entries only, the ones
// that glVertexPointer accepts, and colour types from all eight.
constexpr Type kArrayTypes[] = {{GL_FLOAT, 4},          {GL_SHORT, 2},         {GL_INT, 4},
                                {GL_DOUBLE, 8},         {GL_UNSIGNED_BYTE, 1}, {GL_BYTE, 1},
                                {GL_UNSIGNED_SHORT, 2}, {GL_UNSIGNED_INT, 4}};

// Formats and types of pixel rectangles, with the bytes of one pixel.
struct PixelForm {
  GLenum format;
  GLenum type;
  // For a packed type this is the whole pixel, not one component: 5_6_5 holds its three components
  // in 2 bytes, while RGBA of floats takes 4 * 4 = 16.
  uint32_t bytes;
};
constexpr PixelForm kPixelForms[] = {
    {GL_RGBA, GL_UNSIGNED_BYTE, 4},           {GL_RGB, GL_UNSIGNED_BYTE, 3},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},      {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    {GL_ALPHA, GL_UNSIGNED_BYTE, 1},          {GL_RGBA, GL_FLOAT, 16},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},     {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
    {GL_BGRA_EXT, GL_UNSIGNED_BYTE, 4},       {GL_RED, GL_SHORT, 2},
    {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4}, {GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, 1},
    {GL_COLOR_INDEX, GL_UNSIGNED_SHORT, 2},   {GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, 4},
};

// Larger pictures than this go without data, which GL allows.
constexpr size_t kMostPixelBytes = 1 << 18;

// Turns the input into a sequence of GL calls. Run repeats Step, which picks one group of
// commands, and that group draws its own arguments from the shared input, so the bytes used by one
// call decide where the next begins. GL state carries over from step to step, and so do an open
// glBegin and an open display list, which the two flags track.
class Calls {
 public:
  explicit Calls(GlInput& input) : in_(input) {}

  // This ends because Step's first draw takes at least one byte while any are left. A step that
  // runs out midway finishes with zeros.
  void Run() {
    while (!in_.empty()) Step();
    // glEnd comes first, since GL refuses glEndList between glBegin and glEnd. With both closed,
    // the caller's final draw is neither nested in a primitive nor recorded in a list.
    if (inside_) glEnd();
    if (inList_) glEndList();
  }

 private:
  // Every enumerant goes through this overload or the next, so a list at a call site is only a
  // preference: the command can also get a value from kCoreEnums or any number at all.
  GLenum Enum(std::span<const uint32_t> known) { return in_.Enum(known, kCoreEnums); }
  GLenum Enum(std::initializer_list<uint32_t> known) { return in_.Enum(known, kCoreEnums); }
  GLenum Capability() { return Enum(kCapabilities); }
  float F() { return in_.Float(); }
  template <size_t N>
  std::array<float, N> Floats() {
    return in_.Floats<N>();
  }

  // Gives 1, 2, 4 or 8, the alignments that glPixelStorei accepts.
  uint32_t Alignment() { return 1u << in_.Below(4); }

  // The bytes of a picture of that size, its rows padded to `alignment`; 0 for an empty or negative one.
  static size_t PictureBytes(int32_t width, int32_t height, int32_t depth, uint32_t pixel, uint32_t alignment) {
    // GL transfers no pixels for such a size, so no bytes are needed. This stays distinct from
    // SIZE_MAX, which marks a picture too large to back with a buffer.
    if (width <= 0 || height <= 0 || depth <= 0) return 0;
    const size_t row = static_cast<size_t>(width) * pixel;
    // Rounds up to a multiple of the alignment: 3 RGB pixels are 9 bytes, and at alignment 4 that
    // gives (9 + 3) / 4 * 4 = 12.
    const size_t padded = (row + alignment - 1) / alignment * alignment;
    const size_t rows = static_cast<size_t>(height) * static_cast<size_t>(depth);
    // Both factors are tested before their product, which is then at most 2^36 and cannot wrap a
    // 64-bit size_t.
    if (rows > kMostPixelBytes || padded > kMostPixelBytes || padded * rows > kMostPixelBytes) return SIZE_MAX;
    // The last row counts without its padding, because GL does not touch the bytes after it. Two
    // rows of the 9-byte example need 12 + 9 = 21 bytes, not 24.
    return padded * (rows - 1) + row;
  }

  // Draws one set of arguments and hands it to one of five upload commands. The target is drawn
  // apart from the command, so the two often disagree and GL's error paths run as well.
  void Image() {
    const PixelForm& form = kPixelForms[in_.Below(std::size(kPixelForms))];
    const uint32_t alignment = Alignment();
    // GL must hold the same alignment that PictureBytes is given below, or it would step through
    // the rows differently from how the buffer was sized.
    glPixelStorei(GL_UNPACK_ALIGNMENT, static_cast<GLint>(alignment));
    const GLenum target = Enum({GL_TEXTURE_2D, GL_TEXTURE_1D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB,
                                GL_TEXTURE_RECTANGLE_NV, GL_PROXY_TEXTURE_2D});
    const GLint level = in_.Size(3);
    // The bare 4, 3 and 1 are the component counts that GL 1.0 took as internal formats.
    const GLint internal = static_cast<GLint>(
        Enum({GL_RGBA, GL_RGB, GL_LUMINANCE, GL_ALPHA8, GL_RGB5, 4, 3, 1, GL_DEPTH_COMPONENT, GL_INTENSITY, GL_RGBA4}));
    const GLsizei width = in_.Size(9), height = in_.Size(9), depth = in_.Size(3);
    // A border needs no extra bytes in the size below, because GL counts it within the width and
    // height.
    const GLint border = in_.Below(8) == 0 ? 1 : 0;
    const uint32_t kind = in_.Below(5);
    // Only the dimensions that the chosen command reads are counted: a 1D image is one row
    // whatever the height drawn, and depth matters for the 3D command alone.
    const size_t bytes = PictureBytes(width, kind == 1 ? 1 : height, kind == 2 ? depth : 1, form.bytes, alignment);
    std::vector<uint8_t> pixels = in_.Bytes(bytes == SIZE_MAX ? 0 : bytes);
    // Bytes returns fewer than asked near the end of the input, and the resize fills the rest with
    // zeros up to the promised size.
    pixels.resize(bytes == SIZE_MAX ? 0 : bytes);
    const void* data = bytes == SIZE_MAX ? nullptr : pixels.data();
    switch (kind) {
      case 0: glTexImage2D(target, level, internal, width, height, border, form.format, form.type, data); break;
      case 1: glTexImage1D(target, level, internal, width, border, form.format, form.type, data); break;
      case 2:
        glTexImage3DEXT(target, level, static_cast<GLenum>(internal), width, height, depth, border, form.format,
                        form.type, data);
        break;
      case 3:
        // A null pointer means "no data" only to the glTexImage commands. Here, and for
        // glDrawPixels below, an oversized picture is skipped instead.
        if (data != nullptr) {
          const GLint x = in_.Size(4), y = in_.Size(4);
          glTexSubImage2D(target, level, x, y, width, height, form.format, form.type, data);
        }
        break;
      default:
        if (bytes != SIZE_MAX) glDrawPixels(width, height, form.format, form.type, data);
        break;
    }
  }

  void ReadPixels() {
    const PixelForm& form = kPixelForms[in_.Below(std::size(kPixelForms))];
    const uint32_t alignment = Alignment();
    glPixelStorei(GL_PACK_ALIGNMENT, static_cast<GLint>(alignment));
    const GLint x = in_.Size(80) - 10, y = in_.Size(80) - 10;
    const GLsizei width = in_.Size(20), height = in_.Size(20);
    const size_t bytes = PictureBytes(width, height, 1, form.bytes, alignment);
    // Unlike an upload, a read needs real memory, so an oversized rectangle ends the step, the
    // texture read below included.
    if (bytes == SIZE_MAX) return;
    std::vector<uint8_t> pixels(bytes);
    glReadPixels(x, y, width, height, form.format, form.type, pixels.data());

    // The level that the texture has, into exactly its room: of a target whose levels have no depth.
    static constexpr GLenum kFlatTargets[] = {GL_TEXTURE_2D, GL_TEXTURE_1D};
    const GLenum target = kFlatTargets[in_.Below(2)];
    const GLint level = in_.Size(2);
    // Zeros stand if a query fails and writes nothing.
    GLint levelWidth = 0, levelHeight = 0;
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &levelWidth);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &levelHeight);
    const size_t levelBytes = PictureBytes(levelWidth, levelHeight, 1, form.bytes, alignment);
    // The level's size counts only if the queries succeeded. An error still pending from an
    // earlier call also stops here, since glGetError reports whatever was recorded first.
    if (glGetError() != GL_NO_ERROR || levelBytes == SIZE_MAX) return;
    std::vector<uint8_t> texels(levelBytes);
    glGetTexImage(target, level, form.format, form.type, texels.data());
  }

  void Bitmap() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, static_cast<GLint>(Alignment()));
    // The size below follows the alignment that GL reports, not the one just requested. The 4 is
    // GL's initial value and stands if the query writes nothing.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    const GLsizei width = in_.Size(40), height = in_.Size(20);
    // A bitmap has one bit per pixel, so the row is passed as whole bytes of pixel size 1. A width
    // of 10 gives 17 / 8 = 2 bytes; with height 3 and alignment 4 that makes 4 * 2 + 2 = 10.
    const size_t bytes = PictureBytes((width + 7) / 8, height, 1, 1, static_cast<uint32_t>(alignment));
    if (bytes == SIZE_MAX) return;
    std::vector<uint8_t> bits = in_.Bytes(bytes);
    bits.resize(bytes);
    const auto [x, y, z, w] = Floats<4>();
    glRasterPos4f(x, y, z, w);
    const auto [originX, originY, moveX, moveY] = Floats<4>();
    glBitmap(width, height, originX, originY, moveX, moveY, bits.data());
  }

  // Arrays of exactly the vertices that the draw's indices reach.
  void DrawArrays() {
    // From 1 to 12, never 0: the code below computes `vertices - 1` and takes indices modulo this
    // count.
    const uint32_t vertices = in_.Below(12) + 1;
    const Type& positionType = kArrayTypes[in_.Below(4)];
    const GLint positionSize = static_cast<GLint>(2 + in_.Below(3));
    const Type& colorType = kArrayTypes[in_.Below(std::size(kArrayTypes))];
    const GLint colorSize = static_cast<GLint>(3 + in_.Below(2));
    // One time in three a stride of 0 to 63 is drawn. It may be smaller than the element, in which
    // case neighbouring vertices overlap; 0 means tightly packed.
    const GLsizei positionStride = in_.Below(3) == 0 ? static_cast<GLsizei>(in_.Below(64)) : 0;
    const auto arrayOf = [&](uint32_t element, GLsizei stride) {
      const size_t step = stride != 0 ? static_cast<size_t>(stride) : element;
      // The last vertex needs only its own element, not a full stride: 3 vertices of two shorts at
      // stride 10 take 10 * 2 + 4 = 24 bytes.
      const size_t size = step * (vertices - 1) + element;
      std::vector<uint8_t> array = in_.Bytes(size);
      array.resize(size);
      return array;
    };
    // GL keeps the bare pointers to these four buffers and reads them at the draw, so they must
    // live, without being resized, until the arrays are disabled at the end.
    const std::vector<uint8_t> positions = arrayOf(positionSize * positionType.bytes, positionStride);
    const std::vector<uint8_t> colors = arrayOf(colorSize * colorType.bytes, 0);
    const std::vector<uint8_t> normals = arrayOf(3 * 4, 0);
    const std::vector<uint8_t> coords = arrayOf(2 * 4, 0);
    glVertexPointer(positionSize, positionType.type, positionStride, positions.data());
    glColorPointer(colorSize, colorType.type, 0, colors.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coords.data());
    // A refused pointer command leaves the previous pointer in place, perhaps one from an earlier
    // step whose buffer is gone. Returning before any array is enabled keeps a draw from reading
    // it.
    if (glGetError() != GL_NO_ERROR) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    if (in_.Below(2)) glEnableClientState(GL_COLOR_ARRAY);
    if (in_.Below(2)) glEnableClientState(GL_NORMAL_ARRAY);
    if (in_.Below(2)) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const GLenum mode = Enum(kPrimitives);
    switch (in_.Below(4)) {
      case 0: {
        const GLint first = static_cast<GLint>(in_.Below(vertices));
        // The count stops at the last vertex: with 5 vertices and first 3, Below(3) gives 0 to 2,
        // so vertex 4 is the furthest reached.
        glDrawArrays(mode, first, static_cast<GLsizei>(in_.Below(vertices - first + 1)));
        break;
      }
      case 1:
        // The locked range is exactly the vertices that exist, as GL may read all of it at once.
        // The unlock follows in the same step, before the buffers are freed.
        glLockArraysEXT(0, static_cast<GLsizei>(vertices));
        glDrawArrays(mode, 0, static_cast<GLsizei>(vertices));
        glUnlockArraysEXT();
        break;
      default: {
        const uint32_t count = in_.Below(40);
        const uint32_t kind = in_.Below(3);
        std::vector<uint8_t> indices;
        for (uint32_t i = 0; i < count; ++i) {
          // The modulo keeps each index inside the arrays, which also makes the range 0 to
          // `vertices - 1` given to glDrawRangeElements true.
          const uint32_t index = in_.Take<uint8_t>() % vertices;
          // Writes an index of 1, 2 or 4 bytes, low byte first. Indices stay below 12, so the
          // upper bytes are zero: 7 at kind 2 becomes 7, 0, 0, 0.
          for (uint32_t byte = 0; byte < (1u << kind); ++byte) indices.push_back(byte == 0 ? index : 0);
        }
        const GLenum type = kind == 0 ? GL_UNSIGNED_BYTE : kind == 1 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        if (in_.Below(2)) {
          glDrawElements(mode, static_cast<GLsizei>(count), type, indices.data());
        } else {
          glDrawRangeElements(mode, 0, vertices - 1, static_cast<GLsizei>(count), type, indices.data());
        }
        break;
      }
    }
    // The buffers die on return, so no array may stay enabled for a later draw to read.
    for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
      glDisableClientState(array);
    }
  }

  // A primitive may stay open across steps: later steps then issue their commands between glBegin
  // and glEnd, where GL allows only a few, and a later call here adds vertices to the same
  // primitive.
  void Immediate() {
    if (!inside_) {
      glBegin(Enum(kPrimitives));
      inside_ = true;
    }
    for (uint32_t n = in_.Below(8); n > 0; --n) Attribute();
    if (in_.Below(2)) {
      glEnd();
      inside_ = false;
    }
  }

  // Values go into locals before each call, so the input gives the same call whatever order a
  // compiler evaluates arguments in.
  void Attribute() {
    switch (in_.Below(8)) {
      case 0: {
        const auto [r, g, b, a] = Floats<4>();
        glColor4f(r, g, b, a);
        break;
      }
      case 1: {
        const auto [x, y, z] = Floats<3>();
        glNormal3f(x, y, z);
        break;
      }
      case 2: {
        const auto [s, t, r, q] = Floats<4>();
        glTexCoord4f(s, t, r, q);
        break;
      }
      case 3: {
        const GLenum unit = Enum({GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_TEXTURE3_ARB});
        const auto [s, t] = Floats<2>();
        glMultiTexCoord2fARB(unit, s, t);
        break;
      }
      case 4: glEdgeFlag(in_.Below(2)); break;
      case 5: {
        const auto [x, y, z, w] = Floats<4>();
        glVertex4f(x, y, z, w);
        break;
      }
      case 6: {
        const auto [r, g, b] = Floats<3>();
        glSecondaryColor3fEXT(r, g, b);
        break;
      }
      default: {
        const auto [x, y, z] = Floats<3>();
        glVertex3f(x, y, z);
        break;
      }
    }
  }

  void State() {
    // Drawn before the case is chosen, so every case starts after the same draws. Four is the most
    // that the vector commands below read; for a scalar parameter GL looks at the first alone.
    const float values[4] = {F(), F(), F(), F()};
    // The first may be any number; the others are mostly 0 to 8.
    const GLint integers[4] = {static_cast<GLint>(in_.Take<uint32_t>()), in_.Size(8), in_.Size(8), in_.Size(8)};
    switch (in_.Below(22)) {
      case 0: glEnable(Capability()); break;
      case 1: glDisable(Capability()); break;
      case 2: {
        const GLenum light = Enum({GL_LIGHT0, GL_LIGHT1, GL_LIGHT7});
        const GLenum name =
            Enum({GL_POSITION, GL_DIFFUSE, GL_SPOT_DIRECTION, GL_SPOT_CUTOFF, GL_SPOT_EXPONENT, GL_SPECULAR});
        glLightfv(light, name, values);
        break;
      }
      case 3: {
        const GLenum face = Enum({GL_FRONT, GL_BACK, GL_FRONT_AND_BACK});
        const GLenum name = Enum({GL_AMBIENT_AND_DIFFUSE, GL_SHININESS, GL_EMISSION, GL_COLOR_INDEXES});
        glMaterialfv(face, name, values);
        break;
      }
      case 4: {
        const GLenum target = Enum({GL_TEXTURE_2D, GL_TEXTURE_1D});
        const GLenum name = Enum({GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_BORDER_COLOR,
                                  GL_TEXTURE_MAX_LEVEL, GL_TEXTURE_MAX_ANISOTROPY_EXT, GL_GENERATE_MIPMAP_SGIS});
        glTexParameterfv(target, name, values);
        break;
      }
      // The float form above seldom hits a valid filter, since usual floats lie between -8 and
      // 7.9375. This case names real ones, so mipmapped and plain sampling are both reached.
      case 5: {
        const GLenum target = Enum({GL_TEXTURE_2D});
        const GLenum name = Enum({GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER});
        const GLenum filter = Enum({GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_LINEAR});
        glTexParameteri(target, name, static_cast<GLint>(filter));
        break;
      }
      case 6: {
        const GLenum target = Enum({GL_TEXTURE_ENV});
        const GLenum name = Enum({GL_TEXTURE_ENV_MODE, GL_TEXTURE_ENV_COLOR, GL_COMBINE_RGB_EXT});
        glTexEnvfv(target, name, values);
        break;
      }
      case 7: glFogfv(Enum({GL_FOG_MODE, GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END, GL_FOG_COLOR}), values); break;
      case 8: {
        const GLenum source = Enum({GL_ONE, GL_SRC_ALPHA, GL_ZERO});
        const GLenum destination = Enum({GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR});
        glBlendFunc(source, destination);
        break;
      }
      case 9:
        glDepthFunc(Enum({GL_LESS, GL_ALWAYS}));
        glAlphaFunc(Enum({GL_GREATER}), values[0]);
        break;
      case 10: {
        glStencilFunc(Enum({GL_EQUAL}), integers[0], integers[1]);
        const GLenum fail = Enum({GL_INCR});
        const GLenum depthFail = Enum({GL_KEEP});
        const GLenum pass = Enum({GL_INVERT});
        glStencilOp(fail, depthFail, pass);
        break;
      }
      case 11:
        glPointSize(values[0]);
        glLineWidth(values[1]);
        break;
      case 12: {
        const GLsizei width = in_.Size(200), height = in_.Size(200);
        glViewport(integers[1] - 4, integers[2] - 4, width, height);
        break;
      }
      case 13: {
        const GLsizei width = in_.Size(80), height = in_.Size(80);
        glScissor(integers[1], integers[2], width, height);
        break;
      }
      case 14: {
        float matrix[16];
        for (float& value : matrix) value = F();
        // The mode outlasts this case, so the pushes and pops of the next one act on whichever
        // stack was chosen last.
        glMatrixMode(Enum({GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}));
        (in_.Below(2) ? glLoadMatrixf : glMultMatrixf)(matrix);
        break;
      }
      // Pushes and pops are not paired, so the stack can reach its overflow and underflow errors.
      case 15: (in_.Below(2) ? glPushMatrix : glPopMatrix)(); break;
      case 16: {
        const GLenum face = Enum({GL_FRONT_AND_BACK, GL_FRONT});
        const GLenum mode = Enum({GL_LINE, GL_POINT, GL_FILL});
        glPolygonMode(face, mode);
        break;
      }
      case 17: glLineStipple(integers[1], static_cast<GLushort>(integers[0])); break;
      case 18: {
        const GLenum coordinate = Enum({GL_S, GL_T, GL_R, GL_Q});
        const GLenum name = Enum({GL_TEXTURE_GEN_MODE, GL_OBJECT_PLANE, GL_EYE_PLANE});
        glTexGenfv(coordinate, name, values);
        break;
      }
      case 19:
        glPolygonOffset(values[0], values[1]);
        glDepthRange(values[2], values[3]);
        break;
      case 20: {
        const GLenum target = Enum({GL_TEXTURE_2D, GL_TEXTURE_1D, GL_TEXTURE_CUBE_MAP_ARB});
        // Only names 0 to 3, so that binds, uploads and draws from different steps keep meeting on
        // the same textures. Name 0 is the target's default texture.
        const GLuint texture = in_.Take<uint8_t>() % 4;
        glBindTexture(target, texture);
        break;
      }
      default: {
        const GLenum face = Enum({GL_FRONT});
        const GLenum mode = Enum({GL_AMBIENT_AND_DIFFUSE, GL_DIFFUSE});
        glColorMaterial(face, mode);
        break;
      }
    }
  }

  void Other() {
    switch (in_.Below(9)) {
      case 0:
        // Other bits are masked off, because glClear rejects a mask with an unknown bit and clears
        // nothing.
        glClear(in_.Take<uint32_t>() &
                (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | 0x100));
        break;
      case 1: {
        const GLenum operation = Enum({GL_ACCUM, GL_LOAD, GL_RETURN, GL_MULT, GL_ADD});
        glAccum(operation, F());
        break;
      }
      case 2:
        // The list stays open after this step, so the commands of later steps are compiled into it
        // until this case comes up again or Run closes it.
        if (inList_) {
          glEndList();
        } else {
          const GLuint list = in_.Take<uint8_t>() % 4;
          glNewList(list, Enum({GL_COMPILE, GL_COMPILE_AND_EXECUTE}));
        }
        inList_ = !inList_;
        break;
      case 3: {
        static constexpr Type kListTypes[] = {{GL_UNSIGNED_BYTE, 1}, {GL_SHORT, 2},   {GL_INT, 4},    {GL_FLOAT, 4},
                                              {GL_2_BYTES, 2},       {GL_3_BYTES, 3}, {GL_4_BYTES, 4}};
        const Type& type = kListTypes[in_.Below(std::size(kListTypes))];
        const uint32_t count = in_.Below(6);
        // The size follows the width of one name: five names of GL_3_BYTES need 15 bytes.
        std::vector<uint8_t> names = in_.Bytes(count * type.bytes);
        names.resize(count * type.bytes);
        // GL adds this base to each name in the array, so small names land on or near the lists
        // compiled above.
        glListBase(in_.Take<uint8_t>() % 4);
        glCallLists(static_cast<GLsizei>(count), type.type, names.data());
        break;
      }
      // Gives 0 to 4, one past the names compiled above; calling a list that does not exist has no
      // effect.
      case 4: glCallList(in_.Take<uint8_t>() % 5); break;
      case 5: {
        // The most values that a query answers, a matrix.
        float values[16];
        const GLenum name = Enum({GL_MODELVIEW_MATRIX, GL_VIEWPORT, GL_CURRENT_COLOR, GL_MAX_TEXTURE_SIZE});
        // Enum can return names outside its list. This one answers with a value for each
        // compressed format, a number that the implementation sets and that may exceed the 16
        // floats here.
        if (name == GL_COMPRESSED_TEXTURE_FORMATS_ARB) break;
        glGetFloatv(name, values);
        break;
      }
      case 6: {
        // Four floats hold the longest answer of glGetLightfv, a colour or a position; a level
        // query writes one.
        float values[4];
        const GLenum target = Enum({GL_TEXTURE_2D});
        const GLint level = in_.Size(3);
        const GLenum name = Enum({GL_TEXTURE_WIDTH});
        glGetTexLevelParameterfv(target, level, name, values);
        const GLenum light = Enum({GL_LIGHT0});
        glGetLightfv(light, Enum({GL_POSITION}), values);
        break;
      }
      case 7: glFlush(); break;
      default: zrv::fuzz::DrawSomething(); break;
    }
  }

  // State has two of the eight numbers, so state changes come up twice as often as any other
  // group.
  void Step() {
    switch (in_.Below(8)) {
      case 0: Image(); break;
      case 1: ReadPixels(); break;
      case 2: Bitmap(); break;
      case 3: DrawArrays(); break;
      case 4: Immediate(); break;
      case 5:
      case 6: State(); break;
      default: Other(); break;
    }
  }

  // Held by reference, so the input must outlive this object, and every draw moves the caller's
  // own position forward.
  GlInput& in_;
  // Set when glBegin is called, not when GL accepts it. After a refused mode the matching glEnd
  // merely raises an error.
  bool inside_ = false;
  bool inList_ = false;
};

}  // namespace

// The first byte picks the board and the rest feeds the calls, so the same calls can be replayed
// on another board by changing that byte alone. An empty input has no such byte, and one whose
// board cannot be used is dropped. The draw after Run uses whatever state the calls left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!zrv::fuzz::UseBoardAt(zrv::fuzz::BoardOf(data[0]))) return 0;
  GlInput input(data + 1, size - 1);
  Calls(input).Run();
  zrv::fuzz::DrawSomething();
  zrv::fuzz::EndInput();
  return 0;
}
