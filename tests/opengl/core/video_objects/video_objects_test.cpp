// The objects that live in video memory, on the whole stack. The fixture reports any block that they leak.
#include <gmock/gmock.h>

#include <numeric>

#include "common/numeric.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/core/objects/mem_description.h"
#include "opengl/core/objects/object_buffer.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/array_state.h"
#include "opengl/state/object_state.h"
#include "opengl/state/submission_settings.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::mem_enum;

class VideoObjects : public WglTest {
 protected:
  void SetUp() override { Start(); }

  // Reading clears the error, so each check covers only the calls since the one before.
  static GLenum TakeError() { return std::exchange(CurrentContext().PendingGlError, GL_NO_ERROR); }
};

class ObjectBuffers : public VideoObjects {
 protected:
  GLuint NewBuffer(GLsizei size, const void* data = nullptr) {
    return ext.glNewObjectBufferZRV(size, data, GL_STATIC_ZRV);
  }

  GLint VertexArrayProperty(GLenum property) {
    GLint value = -1;
    ext.glGetArrayObjectivZRV(GL_VERTEX_ARRAY, property, &value);
    return value;
  }

  // Reads through the pointer that the current array record holds, so it shows whether that
  // pointer still leads to the right memory.
  static float FirstCoordinate() {
    return LoadUnaligned<float>(CurrentContext().arrays->ArrayRecords[kVertexArray].pointer);
  }
};

TEST_F(ObjectBuffers, AreWholePagesThatUpdatesMustStayWithin) {
  CurrentContext().objects->shadowObjectBuffers = true;
  std::array<uint8_t, 97> data;
  std::iota(data.begin(), data.end(), 1);
  // One byte is asked for and a page of 4096 is given. That byte is data[0], which holds 1.
  const GLuint buffer = NewBuffer(1, data.data());
  GLint size = 0;
  ext.glGetObjectBufferivZRV(buffer, GL_OBJECT_BUFFER_SIZE_ZRV, &size);
  EXPECT_EQ(size, 4096);

  // 4000 + 96 ends exactly at the end of the page. The last byte written is data[95], which holds
  // 96.
  ext.glUpdateObjectBufferZRV(buffer, 4000, 96, data.data(), GL_PRESERVE_ZRV);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  // In turn: one byte past the end, an end that wraps round to 16 in 32 bits, and a negative size.
  for (const auto& [offset, bytes] : {std::pair{4000u, 97}, {0xFFFFFFF0u, 32}, {0u, -1}}) {
    ext.glUpdateObjectBufferZRV(buffer, offset, bytes, data.data(), GL_PRESERVE_ZRV);
    EXPECT_EQ(TakeError(), GLenum{GL_INVALID_VALUE});
  }
  const auto* mapped = static_cast<const uint8_t*>(ext.glMapObjectBufferZRV(buffer));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped[0], 1);
  EXPECT_EQ(mapped[4095], 96);
}

TEST_F(ObjectBuffers, KeepToAQuarterOfTheMemoryAndGiveItBack) {
  CurrentContext().submissionSettings->agpObjectBuffers = false;
  const GLsizei quarter = CurrentContext().drawable->adapter->memorySize / 4;
  EXPECT_EQ(NewBuffer(quarter + 1), 0u);
  EXPECT_EQ(TakeError(), GLenum{GL_OUT_OF_MEMORY});
  // Six quarters exceed the whole memory, so the later rounds succeed only if each free returns
  // its space.
  for (int round = 0; round < 6; ++round) {
    const GLuint buffer = NewBuffer(quarter);
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(NewBuffer(1), 0u);
    ext.glFreeObjectBufferZRV(buffer);
    EXPECT_FALSE(ext.glIsObjectBufferZRV(buffer));
  }
}

TEST_F(ObjectBuffers, StayReadableForArraysThatOutliveTheirName) {
  std::array<float, 32> data{};
  // Element 16 lies at byte 64, the offset that the array is given below.
  data[16] = 7;
  const GLuint buffer = NewBuffer(sizeof data, data.data());
  // The 128 bytes were rounded up to 4096, so 4097 is past the end.
  ext.glArrayObjectZRV(GL_VERTEX_ARRAY, 3, GL_FLOAT, 0, buffer, 4097);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_VALUE});
  ext.glArrayObjectZRV(GL_VERTEX_ARRAY, 3, GL_FLOAT, 0, buffer, 64);
  EXPECT_EQ(VertexArrayProperty(GL_ARRAY_OBJECT_OFFSET_ZRV), 64);
  EXPECT_EQ(CurrentContext().arrays->ObjectSourcedArrays, ArrayBit(kVertexArray));

  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  // The current array moves to client memory, which leaves only the pushed state referring to the
  // buffer when its name is freed.
  glVertexPointer(3, GL_FLOAT, 0, data.data());
  EXPECT_EQ(VertexArrayProperty(GL_ARRAY_OBJECT_BUFFER_ZRV), 0);
  ext.glFreeObjectBufferZRV(buffer);
  const std::array<float, 32> zeros{};
  // Had the old memory been released, a buffer of the same size could be given it, and its zeros
  // would replace the 7.
  NewBuffer(sizeof zeros, zeros.data());
  glPopClientAttrib();
  EXPECT_EQ(FirstCoordinate(), 7);
}

TEST_F(ObjectBuffers, ArraysLeaveTheShadowWhenTheBufferIsMapped) {
  CurrentContext().objects->shadowObjectBuffers = true;
  const GLuint buffer = NewBuffer(64);
  ext.glArrayObjectZRV(GL_VERTEX_ARRAY, 3, GL_FLOAT, 0, buffer, 0);
  // This saves a record set up before the mapping. It too has to follow the buffer out of the
  // shadow, as the check after the pop shows.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);

  ext.glMapObjectBufferZRV(buffer);
  *static_cast<float*>(ext.glMapObjectBufferZRV(buffer)) = 5;
  // Two map calls on one buffer count it once.
  EXPECT_EQ(CurrentContext().objects->group->mappedCount, 1);
  ext.glUnmapObjectBufferZRV(buffer);
  EXPECT_EQ(FirstCoordinate(), 5);
  glPopClientAttrib();
  EXPECT_EQ(FirstCoordinate(), 5);
}

TEST_F(ObjectBuffers, OutliveTheContextThatSharedThem) {
  const float value = 3;
  const GLuint buffer = NewBuffer(sizeof value, &value);
  const HGLRC second = wglCreateContext(dc());
  // Sharing comes before the first context is deleted, so that the second one holds the buffer too
  // and can still read its value.
  ASSERT_TRUE(wglShareLists(context(), second));
  ASSERT_TRUE(wglDeleteContext(context()));
  ASSERT_TRUE(wglMakeCurrent(dc(), second));
  EXPECT_EQ(*static_cast<const float*>(ext.glMapObjectBufferZRV(buffer)), value);
  EXPECT_TRUE(wglDeleteContext(second));
}

TEST_F(VideoObjects, TimestampHandlesAreChecked) {
  std::array<GLuint, 2> handles{};
  for (GLuint& handle : handles) ext.glNewTimestampZRV(&handle);
  // Nothing has been sent yet, so this wait has to return by itself.
  ext.glWaitTimestampZRV(handles[0]);
  for (const GLuint handle : {handles[0], handles[0], handles[1]}) ext.glSendTimestampZRV(handle);
  ext.glWaitTimestampZRV(handles[0]);
  // The other handle is left to the teardown of the context.
  ext.glDeleteTimestampZRV(handles[0]);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  ext.glSendTimestampZRV(handles[0]);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_VALUE});
}

class MemObjects : public VideoObjects {
 protected:
  using Attributes = std::vector<std::pair<GLenum, GLint>>;

  GLuint Allocate(GLenum format, std::array<GLsizei, 3> size, Attributes attributes) {
    std::vector<GLenum> keys{kSizePolicy};
    std::vector<GLint> values{GL_NEAREST};
    for (const auto& [key, value] : attributes) {
      keys.push_back(key);
      values.push_back(value);
    }
    return ext.glAllocMem3DZRV(format, size[0], size[1], size[2], keys.size(), keys.data(), values.data());
  }
};

TEST_F(MemObjects, EveryMemberAndGroupHasAHandle) {
  // 256 halves down to 1 in 9 levels, and two buffers make 18 images. Handles run in order: the
  // object, 18 images, 9 level groups, 2 buffer groups. That is 30, so after an object at 2 the
  // next one is 32.
  const GLuint image = Allocate(GL_RGBA, {256, 256, 1}, {{kImage, 1}, {kMipmap, 1}, {kBuffers, 2}});
  ASSERT_EQ(image, 2u);
  EXPECT_EQ(ext.glGetMemPropertyZRV(image, kLevels), 9u);
  EXPECT_EQ(Allocate(GL_RGBA, {4, 1, 1}, {}), 32u);

  const GLuint level3 = ext.glGetChildMemZRV(image, kMipmap, 3);
  const GLuint buffer1 = ext.glGetChildMemZRV(image, kBuffers, 1);
  // The images lie buffer by buffer, so level 3 of buffer 1 is number 1 * 9 + 3. Choosing the
  // buffer first leads to the same handle.
  const GLuint leaf = ext.glGetChildMemZRV(level3, kBuffers, 1);
  EXPECT_EQ(level3, image + 1 + 18 + 3);
  EXPECT_EQ(buffer1, image + 1 + 18 + 9 + 1);
  EXPECT_EQ(leaf, image + 1 + 9 + 3);
  EXPECT_EQ(ext.glGetChildMemZRV(buffer1, kMipmap, 3), leaf);
  EXPECT_EQ(ext.glGetMemPropertyZRV(leaf, kWidth), 32u);
  EXPECT_EQ(ext.glGetMemPropertyZRV(level3, kLevels), 0u);
  EXPECT_EQ(ext.glGetParentMemZRV(leaf), image);
  ext.glBindMemZRV(GL_TEXTURE_2D, buffer1);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});

  // A member cannot be deleted by itself. Deleting the object ends the handles of its members, so
  // the copy fails although object 32 still exists.
  ext.glDeleteMemZRV(leaf);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  ext.glDeleteMemZRV(image);
  ext.glMemCopy1DZRV(32, 0, 0, leaf, 0);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
}

TEST_F(MemObjects, RequestsAreCheckedAndTestsRecordNothing) {
  // With mipmaps the size inside the border has to be a power of two: 130 is refused as it is, but
  // a border of 1 leaves 130 - 2 = 128.
  const struct {
    GLenum format;
    std::array<GLsizei, 3> size;
    Attributes attributes;
    GLenum error;
  } cases[] = {
      {GL_RGB, {8, 8, 1}, {}, GL_INVALID_VALUE},
      {GL_RGB, {8, 8, 1}, {{kColorPolicy, kAtLeast}}, GL_NO_ERROR},
      {0, {8, 8, 1}, {}, GL_INVALID_ENUM},
      {GL_RGBA, {8, 8, 1}, {{kSlice, 1}}, GL_INVALID_ENUM},
      {GL_RGBA, {0, 8, 1}, {}, GL_INVALID_VALUE},
      {GL_RGBA, {8, 8, 2}, {}, GL_INVALID_VALUE},
      {GL_RGBA, {130, 130, 1}, {{kImage, 1}, {kMipmap, 1}}, GL_INVALID_VALUE},
      {GL_RGBA, {130, 130, 1}, {{kImage, 1}, {kMipmap, 1}, {kBorder, 1}}, GL_NO_ERROR},
      {GL_RGBA, {8, 8, 1}, {{kFluxTarget, 1}, {kBuffers, 2}}, GL_INVALID_VALUE},
  };
  for (auto request : cases) {
    SCOPED_TRACE(::testing::PrintToString(request.attributes));
    EXPECT_EQ(Allocate(request.format, request.size, request.attributes) != 0, request.error == GL_NO_ERROR);
    EXPECT_EQ(TakeError(), request.error);
    // Asked only to test, the same request answers 1 or 0 and leaves no error, even when it is a
    // bad one.
    request.attributes.emplace_back(kTestOnly, 1);
    EXPECT_EQ(Allocate(request.format, request.size, request.attributes), request.error == GL_NO_ERROR);
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  }
  // Six faces times 0x2AAAAAAB is 2^32 + 2, which would wrap to 2 in 32 bits. The request has to
  // fail instead.
  EXPECT_EQ(Allocate(GL_RGBA, {8, 8, 1}, {{kImage, 1}, {kCubeMap, 1}, {kBuffers, 0x2AAAAAAB}}), 0u);
  EXPECT_EQ(TakeError(), GLenum{GL_OUT_OF_MEMORY});
}

class BufferRegions : public VideoObjects {
 protected:
  // With GL's origin.
  static uint32_t& Pixel(const DrawableBuffer& buffer, int x, int y) {
    // Rows are stored from the top, so y = 0 is the last one.
    const int row = drawable().height - 1 - y;
    return reinterpret_cast<uint32_t*>(buffer.address + row * buffer.pitchBytes)[x];
  }

  static Drawable& drawable() { return *CurrentContext().drawable; }
};

TEST_F(BufferRegions, ComeBackElsewhereAsFarAsTheDrawableReaches) {
  const DrawableBuffer& back = *drawable().backLeft;
  Pixel(back, 62, 61) = 0x11223344;
  Pixel(back, 63, 63) = 0x55667788;
  const GLuint region = ext.glNewBufferRegion(GL_KTX_BACK_REGION);
  // The region starts at 60, 60, so the two pixels lie at 2, 1 and 3, 3 within it.
  ext.glReadBufferRegion(region, 60, 60, 10, 10);

  // From 2, 1 a size of 2 by 3 just includes 3, 3, which lands one right of and two above 5, 6.
  ext.glDrawBufferRegion(region, 2, 1, 2, 3, 5, 6);
  ext.glDrawBufferRegion(region, 2, 1, 8, 9, 63, 62);
  // Added to 2, this width exceeds an int. The pixel must still not appear at 0, 0.
  ext.glDrawBufferRegion(region, 2, 1, INT32_MAX, 1, 0, 0);
  // The pixels are read straight from the buffer's memory, so the drawing has to be complete
  // first.
  glFinish();
  EXPECT_EQ(Pixel(back, 5, 6), 0x11223344u);
  EXPECT_EQ(Pixel(back, 6, 8), 0x55667788u);
  EXPECT_EQ(Pixel(back, 63, 62), 0x11223344u);
  EXPECT_NE(Pixel(back, 0, 0), 0x11223344u);
}

TEST_F(BufferRegions, DepthAndStencilAreDrawnBackSeparately) {
  const DrawableBuffer& depth = *drawable().depth;
  // Stencil is the top byte and depth the other 24 bits. Each type restores its own part of
  // 0x11223344 and leaves the rest of 0xAABBCCDD.
  for (const auto& [type, expected] : {std::pair{GL_KTX_Z_REGION, 0xAA223344u}, {GL_KTX_STENCIL_REGION, 0x11BBCCDDu}}) {
    const GLuint region = ext.glNewBufferRegion(type);
    Pixel(depth, 1, 2) = 0x11223344;
    ext.glReadBufferRegion(region, 0, 0, 4, 4);
    Pixel(depth, 1, 2) = 0xAABBCCDD;
    ext.glDrawBufferRegion(region, 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(Pixel(depth, 1, 2), expected);
    ext.glDeleteBufferRegion(region);
  }
}

}  // namespace
}  // namespace zrv::test
