/*
 * Checks that OpenGL commands compiled into a display list act as they do when called directly.
 * Several tests run a command immediately, define list 1 with it, call the list and compare what
 * can be observed or which error results. Observers read a piece of state, an object's parameters
 * or the picture, and return floats so that unlike things compare alike. Other tests look at which
 * commands are not compiled at all, at errors that wait for the call, and at the records that a
 * list holds.
 */
#include <set>
#include <string>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/frontend/dispatch.h"
#include "opengl/state/current_state.h"
#include "opengl/state/pixel_state.h"
#include "tests/opengl/dlist/lists/list_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Observer = std::function<std::vector<float>()>;

class ListCompile : public ListTest {
 protected:
  // Immediately, from a list, and while compiling: all leave the same to be seen, and it is not what was there.
  void ExpectSameOnEveryRoad(
      const Commands& commands, const Observer& observe, const Commands& setUp = [] {}) {
    const auto start = [&] { Restart(2), setUp(); };
    start();
    const std::vector<float> before = observe();
    commands();
    const std::vector<float> expected = observe();
    // A command without a visible effect would make the comparisons below prove nothing.
    EXPECT_NE(expected, before);

    start();
    Define(1, commands);
    EXPECT_EQ(observe(), before);
    // The unpacking state changes between compiling and calling. A list that read its pixels by
    // the state at the call would give another image.
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1), glPixelStorei(GL_UNPACK_ROW_LENGTH, 5);
    glCallList(1);
    EXPECT_EQ(observe(), expected);

    start();
    // In this mode the definition itself has to show the effect; the list is not called.
    Define(1, commands, GL_COMPILE_AND_EXECUTE);
    EXPECT_EQ(observe(), expected);
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  }

  static Observer State(GLenum pname) {
    return [=] { return Get(pname, 16); };
  }

  template <typename T, typename... Parameters, typename... Arguments>
  static Observer Query(void (*get)(Parameters...), Arguments... arguments) {
    // Captures by value, because the observer runs after Query has returned.
    return [=] {
      // The getter is not told how much room there is. The largest answer asked for here is the
      // 128 bytes of a polygon stipple.
      std::vector<T> values(1024);
      get(arguments..., values.data());
      return std::vector<float>(values.begin(), values.end());
    };
  }

  static std::vector<float> Picture() {
    std::vector<float> values(4 * kSize * kSize);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, values.data());
    return values;
  }

  static std::vector<GLubyte> Noise() {
    std::vector<GLubyte> bytes(4096);
    // The same bytes come out on each call, so all roads get the same image. For i = 3 the sum is
    // 279 + 1 + 77 = 357, stored as 101.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<GLubyte>(i * i * 31 + i / 3 + 77);
    return bytes;
  }
};

const float kFloats[16] = {0.5f, 0.25f, 0.75f, 0.125f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const double kDoubles[16] = {0.3, 0.2, 0.7, 0.1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Read as colours these are about 0.5, 0.25, 0 and 0.125.
const GLint kInts[4] = {1 << 30, 1 << 29, 3, 1 << 28};

TEST_F(ListCompile, ExactlyTheCommandsThatListsHoldHaveCompileFunctions) {
  // Collects the commands whose entry is the same in both tables. These run at once even while a
  // list is being compiled.
  std::set<std::string> immediate;
#define ZRV_COMMAND(result, name, parameters, arguments) \
  if (CompileDispatchTable().name == ImmediateDispatchTable().name) immediate.insert(#name);
#include "opengl/state/commands.inc"
  // The shading front end has compile functions of its own.
  std::erase_if(immediate, [](const std::string& name) {
    return name == "glProgramStringARB" || name == "glSetInvariantEXT" ||
           (name.starts_with("glVariant") && name.ends_with("vEXT"));
  });
  // The exact number makes a new command without a compile function show up here, as well as one
  // that gains such a function.
  EXPECT_EQ(immediate.size(), 217u);
  EXPECT_THAT(immediate, ::testing::IsSupersetOf({"glPixelStorei", "glReadPixels", "glGenTextures", "glFlush"}));
}

TEST_F(ListCompile, StateCommandsActAsTheyDoImmediately) {
  // Each command must leave something other than the state after a restart, as
  // ExpectSameOnEveryRoad requires. Where two commands stand together, the list has to keep their
  // order: glMultTransposeMatrixdARB and glScaled give another matrix the other way round.
  const std::pair<Commands, Observer> cases[] = {
      {[] { glColor3b(0, -128, 127); }, State(GL_CURRENT_COLOR)},
      {[] { glColor4ub(255, 0, 128, 9); }, State(GL_CURRENT_COLOR)},
      {[] { glNormal3s(1, -300, 7); }, State(GL_CURRENT_NORMAL)},
      {[] { glMultiTexCoord3dARB(GL_TEXTURE0, 1, 2, 3); }, State(GL_CURRENT_TEXTURE_COORDS)},
      {[] { glMultiTexCoord2iARB(GL_TEXTURE1, 4, 5), glActiveTextureARB(GL_TEXTURE1); },
       State(GL_CURRENT_TEXTURE_COORDS)},
      {[] { glEdgeFlag(GL_FALSE); }, State(GL_EDGE_FLAG)},
      {[] { glRasterPos3d(0.5, 0.25, 0); }, State(GL_CURRENT_RASTER_POSITION)},
      {[] { glColorMask(1, 0, 1, 0); }, State(GL_COLOR_WRITEMASK)},
      {[] { glLineStipple(3, 0xF0F1); }, State(GL_LINE_STIPPLE_PATTERN)},
      {[] { glEnable(GL_FOG), glFrustum(-1, 2, -3, 4, 5, 60); }, State(GL_MODELVIEW_MATRIX)},
      {[] { glMultTransposeMatrixdARB(kDoubles), glScaled(2, 3, 4); }, State(GL_MODELVIEW_MATRIX)},
      {[] { glPixelTransferi(GL_INDEX_OFFSET, 7); }, State(GL_INDEX_OFFSET)},
      {[] { glMapGrid2d(3, 0, 0.5, 4, 1, 2); }, State(GL_MAP2_GRID_DOMAIN)},
      {[] { glFogi(GL_FOG_MODE, GL_LINEAR); }, State(GL_FOG_MODE)},
      {[] { glFogiv(GL_FOG_COLOR, kInts); }, State(GL_FOG_COLOR)},
      {[] { glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kFloats); }, State(GL_LIGHT_MODEL_AMBIENT)},
      {[] { glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR); },
       State(GL_LIGHT_MODEL_COLOR_CONTROL)},
      {[] { glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION, kFloats); }, State(GL_POINT_DISTANCE_ATTENUATION)},
      {[] { glWeightdvARB(3, kDoubles); }, [this] { return std::vector{ctx().current->weights[2]}; }},
      {[] { glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, kFloats); },
       Query<float>(glGetLightfv, GL_LIGHT1, GL_SPOT_DIRECTION)},
      {[] { glMaterialiv(GL_BACK, GL_EMISSION, kInts); }, Query<float>(glGetMaterialfv, GL_BACK, GL_EMISSION)},
      {[] { glClipPlane(GL_CLIP_PLANE1, kDoubles); }, Query<double>(glGetClipPlane, GL_CLIP_PLANE1)},
      {[] { glTexGendv(GL_T, GL_EYE_PLANE, kDoubles); }, Query<float>(glGetTexGenfv, GL_T, GL_EYE_PLANE)},
      {[this] { ctx().limits->maxTextureLodBias = 4, glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 2); },
       Query<float>(glGetTexEnvfv, GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS)},
      {[] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_GEQUAL); },
       Query<float>(glGetTexParameterfv, GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC)},
      {[] {
         // Names and priorities run in parallel, so texture 4, the second, gets 0.25. The array of
         // names is gone once the statement ends, so the list has to hold a copy.
         glBindTexture(GL_TEXTURE_2D, 4), glPrioritizeTextures(2, std::array{9u, 4u}.data(), kFloats);
       },
       Query<float>(glGetTexParameterfv, GL_TEXTURE_2D, GL_TEXTURE_PRIORITY)},
      {[] {
         glPixelMapusv(GL_PIXEL_MAP_R_TO_R, 3, std::array<GLushort, 3>{9, 900, 9000}.data());
       },
       Query<float>(glGetPixelMapfv, GL_PIXEL_MAP_R_TO_R)},
      {[] { glMap1d(GL_MAP1_VERTEX_3, 0, 1, 4, 4, kDoubles); }, Query<float>(glGetMapfv, GL_MAP1_VERTEX_3, GL_COEFF)},
      {[] { glMap2f(GL_MAP2_NORMAL, 0, 1, 3, 2, 0, 1, 7, 2, kFloats); },
       Query<float>(glGetMapfv, GL_MAP2_NORMAL, GL_COEFF)},
      {[] { glRectd(-0.5, -0.25, 0.25, 0.75); }, Picture},
  };
  for (int number = 0; const auto& [commands, observe] : cases) {
    // The pairs have no names, so this number, counted from 0, tells which one failed.
    SCOPED_TRACE(number++);
    ExpectSameOnEveryRoad(commands, observe);
  }
}

TEST_F(ListCompile, ImagesAreUnpackedWhenTheyAreCompiled) {
  const auto texture = [](GLenum target) { return Query<float>(glGetTexImage, target, 0, GL_RGBA, GL_FLOAT); };
  using Draw = std::function<void(const GLubyte*)>;
  const std::pair<Draw, Observer> cases[] = {
      {[](auto* data) { glBitmap(10, 2, 0, 0, 0, 0, data); }, Picture},
      {[](auto* data) { glPolygonStipple(data); }, Query<GLubyte>(glGetPolygonStipple)},
      {[](auto* data) { glDrawPixels(3, 5, GL_BGR, GL_UNSIGNED_SHORT, data); }, Picture},
      {[](auto* data) { glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 8, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, data); },
       texture(GL_TEXTURE_1D)},
      {[](auto* data) { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, data); },
       texture(GL_TEXTURE_2D)},
      {[](auto* data) {
         // Defines the level without data, so that the partial update after it has something to
         // write to.
         glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
         glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, data);
       },
       texture(GL_TEXTURE_2D)},
      {[](auto* data) {
         // The update covers 1 by 2 by 2 texels from 1, 0, 1. It leaves the others as they were,
         // so a lost offset shows.
         glTexImage3DEXT(GL_TEXTURE_3D, 0, GL_RGB, 2, 2, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, data);
         glTexSubImage3DEXT(GL_TEXTURE_3D, 0, 1, 0, 1, 1, 2, 2, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
       },
       texture(GL_TEXTURE_3D)},
      {[](auto* data) { glTexImage2D(GL_TEXTURE_2D, -1, GL_RGB_S3TC, 8, 8, 0, GL_RGB_S3TC, GL_UNSIGNED_BYTE, data); },
       Query<float>(glGetTexImage, GL_TEXTURE_2D, 1, GL_RGBA, GL_FLOAT)},
      {[](auto* data) {
         // A DXT1 block of 4 by 4 texels takes 8 bytes, so 8 by 4 needs 16. The second call
         // replaces the right block with the bytes from offset 40.
         glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, 4, 0, 16, data);
         glCompressedTexSubImage2DARB(GL_TEXTURE_2D, 0, 4, 0, 4, 4, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, data + 40);
       },
       texture(GL_TEXTURE_2D)},
  };
  // The last layout fills the members by position, so it depends on their order in
  // PixelStoreState.
  const PixelStoreState layouts[] = {{}, {.skipPixels = 3}, {true, true, 37, 2, 11, 8, 3, 1}};
  for (int number = 0; const auto& [draw, observe] : cases) {
    for (const PixelStoreState& layout : layouts) {
      // With three layouts to a case, number / 3 is the case and the remainder the layout: 7 is
      // glDrawPixels with skipped pixels.
      SCOPED_TRACE(number++);
      // The noise lives only until draw returns. By the time the list is called that pointer is
      // dead, so the list must have taken the image while compiling.
      ExpectSameOnEveryRoad([&] { draw(Noise().data()); }, observe, [&] { ctx().pixel->unpack = layout; });
    }
  }
}

TEST_F(ListCompile, ListsTakeEveryParameterThatTheImmediateCommandsTake) {
  using Setter = std::function<void(GLenum pname)>;
  // The fixed values suit some names and not others. That does no harm, since only agreement
  // between the two ways is tested.
  const std::pair<const char*, Setter> commands[] = {
      {"fog", [](GLenum pname) { glFogfv(pname, kFloats); }},
      {"fog integer", [](GLenum pname) { glFogiv(pname, kInts); }},
      {"light", [](GLenum pname) { glLightfv(GL_LIGHT0, pname, kFloats); }},
      {"light model", [](GLenum pname) { glLightModeliv(pname, kInts); }},
      {"material", [](GLenum pname) { glMaterialfv(GL_FRONT, pname, kFloats); }},
      {"texture", [](GLenum pname) { glTexParameterfv(GL_TEXTURE_2D, pname, kFloats); }},
      {"texture integer", [](GLenum pname) { glTexParameteri(GL_TEXTURE_2D, pname, GL_LINEAR); }},
      {"environment", [](GLenum pname) { glTexEnvfv(GL_TEXTURE_ENV, pname, kFloats); }},
      {"filter control", [](GLenum pname) { glTexEnvf(GL_TEXTURE_FILTER_CONTROL, pname, 0.5f); }},
      {"point sprite", [](GLenum pname) { glTexEnvi(GL_POINT_SPRITE_ARB, pname, GL_TRUE); }},
      {"coordinates", [](GLenum pname) { glTexGendv(GL_S, pname, kDoubles); }},
      {"points", [](GLenum pname) { glPointParameterfvARB(pname, kFloats); }},
      {"bump", [](GLenum pname) { glTexBumpParameterfvZRV(pname, kFloats); }},
  };
  // Where the parameter names of these commands lie, and much around them.
  constexpr std::pair<GLenum, GLenum> kNameRanges[] = {
      {0x0B00, 0x0C00}, {0x1000, 0x1010}, {0x1200, 0x1210}, {0x1600, 0x1610}, {0x2100, 0x2110},
      {0x2200, 0x2210}, {0x2300, 0x2310}, {0x2500, 0x2510}, {0x2800, 0x2810}, {0x8000, 0x8900},
  };
  std::vector<GLenum> pnames;
  for (const auto& [first, last] : kNameRanges) {
    // The upper end of a range is excluded. Together the ranges give 2688 names.
    for (GLenum pname = first; pname < last; ++pname) pnames.push_back(pname);
  }
  for (const auto& [name, set] : commands) {
    SCOPED_TRACE(name);
    int accepted = 0;
    for (const GLenum pname : pnames) {
      set(pname);
      // Taking the error also clears it, so the check below sees only what defining and calling
      // the list produce.
      const bool acceptedImmediately = TakeError() == GL_NO_ERROR;
      Define(1, [&] { set(pname); });
      glCallList(1);
      ASSERT_EQ(TakeError() == GL_NO_ERROR, acceptedImmediately) << std::hex << pname;
      accepted += acceptedImmediately;
    }
    // If a command refused all the names, the two ways would agree without proving anything.
    EXPECT_GT(accepted, 0);
  }
}

TEST_F(ListCompile, ImagesFromAListAreRefusedInsideAPrimitiveAsImmediately) {
  const std::vector<GLubyte> data = Noise();
  const Commands cases[] = {
      [&] { glBitmap(10, 2, 0, 0, 0, 0, data.data()); },
      [&] { glPolygonStipple(data.data()); },
      [&] { glDrawPixels(3, 5, GL_RGB, GL_UNSIGNED_BYTE, data.data()); },
      [&] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, data.data()); },
      [&] { glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, data.data()); },
      [&] { glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 2, kFloats); },
      [&] { glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 4, 4, 0, 8, data.data()); },
  };
  for (int number = 0; const Commands& c : cases) {
    SCOPED_TRACE(number++);
    Restart(2);
    glBegin(GL_POINTS), c(), glEnd();
    const GLenum expected = TakeError();
    // The list is defined outside the primitive and only called inside it, so the refusal has to
    // come when the recorded image is replayed.
    Define(1, c);
    glBegin(GL_POINTS), glCallList(1), glEnd();
    EXPECT_EQ(TakeError(), expected);
    // Agreement alone would also hold if neither way reported an error.
    EXPECT_EQ(expected, GLenum{GL_INVALID_OPERATION});
  }
}

TEST_F(ListCompile, WhatCannotBeRecordedIsAnErrorEachTimeTheListRuns) {
  // Some of these sizes wrap in 32 bits: 2^30 integers of 4 bytes and 65536 * 65536 pixels both
  // come to 0. The two orders of -2 for glMap2f multiply to 4, so their product does not reveal
  // that they are negative.
  const std::pair<GLenum, Commands> cases[] = {
      {GL_INVALID_ENUM, [] { glLightf(GL_LIGHT1, GL_AMBIENT, 1); }},
      {GL_INVALID_ENUM, [] { glTexEnvf(GL_TEXTURE_ENV, GL_OPERAND2_RGB + 1, 1); }},
      {GL_INVALID_ENUM, [] { glCallLists(1, GL_DOUBLE, kInts); }},
      {GL_INVALID_VALUE, [] { glCallLists(1 << 30, GL_INT, kInts); }},
      {GL_INVALID_VALUE, [] { glPixelMapfv(GL_PIXEL_MAP_R_TO_R, -1, kFloats); }},
      {GL_INVALID_VALUE, [] { glPrioritizeTextures(1 << 29, nullptr, kFloats); }},
      {GL_INVALID_VALUE, [] { glDrawPixels(65536, 65536, GL_RED, GL_BYTE, kInts); }},
      {GL_INVALID_ENUM, [] { glDrawPixels(1, 1, GL_RGB, GL_BITMAP, kInts); }},
      {GL_INVALID_VALUE, [] { glBitmap(-1, 0, 0, 0, 0, 0, nullptr); }},
      {GL_INVALID_VALUE, [] { glTexImage1D(GL_TEXTURE_1D, 0, 3, 4, 2, GL_RGB, GL_BYTE, kInts); }},
      {GL_INVALID_VALUE, [] { glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, 3, 4, 4, 0, -1, kInts); }},
      {GL_INVALID_VALUE, [] { glMap2f(GL_MAP2_INDEX, 0, 1, 1, -2, 0, 1, 1, -2, kFloats); }},
      {GL_INVALID_VALUE, [] { glMap1f(GL_MAP1_INDEX, 0, 1, -100, 2, kFloats); }},
      {GL_INVALID_ENUM, [] { glMap1f(GL_MAP2_INDEX, 0, 1, 1, 2, kFloats); }},
      {GL_INVALID_VALUE, [] { glWeightfvARB(5, kFloats); }},
      {GL_INVALID_VALUE, [] { glWeightfvARB(1 << 20, kFloats); }},
  };
  for (int number = 0; const auto& [error, commands] : cases) {
    SCOPED_TRACE(number++);
    Define(1, commands, GL_COMPILE_AND_EXECUTE);
    // Even the mode that also executes reports nothing while defining; the error waits for the
    // call.
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    glCallList(1);
    EXPECT_EQ(TakeError(), error);
  }
}

TEST_F(ListCompile, ProxiesAndMismatchedPackedTypesActAtOnce) {
  Define(1, [] {
    glTexImage2D(GL_PROXY_TEXTURE_CUBE_MAP, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_BYTE, nullptr);
    // GL_RGB has three components and this type packs four, which gives the error expected below.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, kInts);
  });
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  // The list is never called, so a width of 8 shows that the proxy was handled during the
  // definition.
  EXPECT_EQ(Query<float>(glGetTexLevelParameterfv, GL_PROXY_TEXTURE_CUBE_MAP, 0, GL_TEXTURE_WIDTH)()[0], 8);
  EXPECT_THAT(Records(1), IsEmpty());
}

TEST_F(ListCompile, APixelMapTooLargeForAShortRecordLeavesTheListWhole) {
  // 16384 floats take 65536 bytes, one more than 16 bits can count.
  const std::vector<float> map(16384, 0.5f);
  Define(1, [&] { glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 16384, map.data()), glColor4ui(~0u, 0, 0, 0); });
  // The colour is found behind the map only if the length of the large record is right.
  ASSERT_THAT(Opcodes(1), ElementsAre(DL_OP_PIXEL_MAPF, DL_OP_COLOR4));
  // 0x3F800004 is about 1.0000005, so the record holds the colour already converted to floats, not
  // the integers that were passed.
  EXPECT_EQ(Records(1)[1]->As<uint32_t>(), 0x3F800004u);
  glCallList(1);
  EXPECT_EQ(Get(GL_PIXEL_MAP_I_TO_R_SIZE)[0], 16384);
}

TEST_F(ListCompile, NullPixelsAreReplayedAsZeros) {
  // Puts noise into a list that is then deleted. If the null image were recorded without being
  // filled, leftovers in reused memory could show up as pixels.
  Define(1, [] { glDrawPixels(8, 8, GL_RGBA, GL_UNSIGNED_BYTE, Noise().data()); });
  Define(2, [] {});
  glDeleteLists(1, 1);
  Define(1, [] { glDrawPixels(8, 8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr); });
  glCallList(1);
  EXPECT_THAT(Pixels(), Each(0u));
}

}  // namespace
}  // namespace zrv::test
