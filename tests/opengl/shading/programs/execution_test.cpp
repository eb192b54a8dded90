// What vertex programs compute in the software pipeline.
#include <cmath>

#include "opengl/base/vector.h"
#include "tests/opengl/shading/programs/program_fixture.h"

namespace zrv::test {
namespace {

// Program object 1 stays bound from the constructor on, so each text a test loads replaces the
// previous one in the same object.
class VertexProgram : public ProgramTest {
 protected:
  VertexProgram() { glBindProgramARB(kVertex, 1); }

  // Each case becomes a program of its own, the prelude followed by its statements, so no
  // temporary carries over from one row to the next. The statements are printed on failure because
  // a row has no other label.
  void ExpectResults(const std::string& prelude, std::initializer_list<std::pair<const char*, Vec4>> cases) {
    for (const auto& [statements, expected] : cases)
      EXPECT_THAT(Compute(prelude + statements), Is(expected)) << statements;
  }
};

// With these inputs DP3 gives 6 + 4 - 3 = 7, DP4 adds -0.25 * 2 for 6.5, and DPH adds b.w alone
// for 9. RSQ works on the absolute value, so -0.25 gives 2. EXP splits 2.5 into 2^2 and the
// fraction 0.5; LOG splits 10 into exponent 3 and mantissa 1.25.
TEST_F(VertexProgram, EveryInstructionComputesItsFunction) {
  SetEnv(0, {1.5f, -2, 3, -0.25f});
  SetEnv(1, {4, -2, -1, 2});
  // XPD writes the register it reads, so its sources must be fetched whole before a component is
  // stored, and t.w keeps -0.25. In the last row the swizzle makes t (-2, 3, -0.25, 1.5), and the
  // masked ADD then changes y alone, to -2 - 0.25 = -2.25.
  ExpectResults("PARAM a = program.env[0]; PARAM b = program.env[1]; TEMP t;",
                {
                    {"MOV out, -a.wzyx;", {0.25f, -3, 2, -1.5f}},
                    {"LIT out, {0.5, 2, 0, 3};", {1, 0.5f, 8, 1}},
                    {"RCP out, a.w;", {-4, -4, -4, -4}},
                    {"RSQ out, a.w;", {2, 2, 2, 2}},
                    {"EX2 out, a.z;", {8, 8, 8, 8}},
                    {"EXP out, 2.5;", {4, 0.5f, 5.656854f, 1}},
                    {"LG2 out, b.x;", {2, 2, 2, 2}},
                    {"LOG out, 10;", {3, 1.25f, 3.321928f, 1}},
                    {"FRC out, a;", {0.5f, 0, 0, 0.75f}},
                    {"FLR out, a;", {1, -2, 3, -1}},
                    {"ABS out, a;", {1.5f, 2, 3, 0.25f}},
                    {"MUL out, a, b;", {6, 4, -3, -0.5f}},
                    {"ADD out, a, b.x;", {5.5f, 2, 7, 3.75f}},
                    {"SUB out, a.x, b.y;", {3.5f, 3.5f, 3.5f, 3.5f}},
                    {"DP3 out, a, b;", {7, 7, 7, 7}},
                    {"DP4 out, a, b;", {6.5f, 6.5f, 6.5f, 6.5f}},
                    {"DPH out, a, b;", {9, 9, 9, 9}},
                    {"DST out, a, b;", {1, 4, 3, 2}},
                    {"MIN out, a, b;", {1.5f, -2, -1, -0.25f}},
                    {"MAX out, a, b;", {4, -2, 3, 2}},
                    {"SLT out, a, b;", {1, 0, 0, 1}},
                    {"SGE out, a, b;", {0, 1, 1, 0}},
                    {"MOV t, a; XPD t.xyz, t, b; MOV out, t;", {8, 13.5f, 5, -0.25f}},
                    {"POW out, a.z, b.w;", {9, 9, 9, 9}},
                    {"MAD out, -a, b.x, a.wzyx;", {-6.25f, 11, -14, 2.5f}},
                    {"SWZ out, a.yxzw, -x, 0, +1, -1;", {2, 0, 1, -1}},
                    {"SWZ out, a, x, y, z, w;", {1.5f, -2, 3, -0.25f}},
                    {"MOV out, a; MOV out.wx, b;", {4, -2, 3, 2}},
                    {"MOV t, a; MOV t, t.yzwx; ADD t.y, t.x, t.z; MOV out, t;", {-2, -2.25f, -0.25f, 1.5f}},
                });
}

// A bare number fills all four components, while a short list in braces is completed from (0, 0,
// 0, 1). So {1} is the row (1, 0, 0, 1), and 1e-999 underflows to 0 instead of being refused.
TEST_F(VertexProgram, ConstantsMacrosAliasesAndBlocks) {
  // TMVMULT sums the rows weighted by the vector: for (1, 2, 3, 4), x is 1 * 1 + 4 * 1 = 5. The
  // macro's own temporary must be separate in each expansion and must not clash with the later
  // TEMP own. Likewise the t inside the block hides the outer t, which still holds 3 afterwards.
  ExpectResults(
      "PARAM m[] = { {1,2,3,4}, {0,1,0,0}, {0,0,1,0}, {1} }; TEMP t;",
      {
          {"MOV out, -1.5e1;", {-15, -15, -15, -15}},
          {"MOV out, {.5, +2};", {0.5f, 2, 0, 1}},
          {"MOV out, {1e-999, 7}.yyxw;", {7, 7, 0, 1}},
          {"MVMULT out, m, 2;", {20, 2, 2, 4}},
          {"TMVMULT out, m, m[0], t;", {5, 4, 6, 8}},
          {"ALIAS first = m[0]; ALIAS v = first; MVMULT out, m, v;", {30, 2, 3, 5}},
          {"MACRO {TWICE d, s} = { TEMP own; ADD own, s, s; MOV d, own; };"
           "TWICE t, m[0]; TWICE t, t; TEMP own; MOV own, 1; ADD out, t, own;",
           {5, 9, 13, 17}},
          {"MOV t, 3; BLOCK START; TEMP t; MOV t, 4; MOV result.color, t; BLOCK END; MOV out, t;", {3, 3, 3, 3}},
      });
}

TEST_F(VertexProgram, AttributesAreTheCurrentValuesOfTheVertex) {
  glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
  glSecondaryColor3fEXT(0.5f, 0.6f, 0.7f);
  glNormal3f(1, 2, 3);
  glFogCoordfEXT(9);
  glMultiTexCoord4fARB(GL_TEXTURE2_ARB, 4, 5, 6, 7);
  glMaterialfv(GL_BACK, GL_SPECULAR, Vec4{0.9f, 0.8f, 0.7f, 0.6f}.data());
  glMaterialf(GL_FRONT, GL_SHININESS, 12);
  // Clearing out first gives w a known 0 in the rows that write only xyz. Values with a single
  // number, such as the fog coordinate and the shininess, arrive as (value, 0, 0, 1).
  ExpectResults("MOV out, 0;", {
                                   {"MOV out, vertex.color.primary.wzyx;", {0.4f, 0.3f, 0.2f, 0.1f}},
                                   {"MOV out.xyz, vertex.color.secondary;", {0.5f, 0.6f, 0.7f, 0}},
                                   {"MOV out.xyz, vertex.normal;", {1, 2, 3, 0}},
                                   {"MOV out, vertex.fogcoord;", {9, 0, 0, 1}},
                                   {"MOV out, vertex.texcoord[2];", {4, 5, 6, 7}},
                                   {"MOV out, vertex.material.back.specular;", {0.9f, 0.8f, 0.7f, 0.6f}},
                                   {"MOV out, vertex.material.shininess;", {12, 0, 0, 1}},
                                   {"ADD out, vertex.attrib[0], 1;", {1, 1, 1, 2}},
                                   {"MOV out, vertex.attrib[7];", {0, 0, 0, 1}},
                               });
  // The program from the last row is still loaded, so the new attribute value has to reach it
  // without another load. The three-component call sets w to 1.
  glVertexAttrib3fARB(7, 8, 9, 10);
  EXPECT_THAT(Result(), Is({8, 9, 10, 1}));
}

// Each program is loaded before its state changes, so a value copied into the program at load time
// would fail here.
TEST_F(VertexProgram, StateBindingsFollowTheState) {
  const Vec4 value{0.1f, 0.2f, 0.3f, 0.4f};
  const float* v = value.data();
  // Leaves the modelview matrix selected again, whichever matrix was translated. The inner lambda
  // copies mode because it runs after the outer one has returned.
  const auto inMatrix = [](GLenum mode) {
    return [mode] {
      glMatrixMode(mode);
      glTranslatef(1, 2, 3);
      glMatrixMode(GL_MODELVIEW);
    };
  };
  // The rows share one context and build on each other, so their order matters. The scene color
  // needs the emission and ambient set above it: 0.1 + 0.1 * 0.2 = 0.12 in red. Light position,
  // eye plane and clip plane come before the modelview translation, which would transform them.
  // The last row combines both translations, 1 + 1 = 2.
  const std::tuple<const char*, std::function<void()>, Vec4> cases[] = {
      {"material.back.emission", [=] { glMaterialfv(GL_BACK, GL_EMISSION, v); }, value},
      {"light[3].specular", [=] { glLightfv(GL_LIGHT3, GL_SPECULAR, v); }, value},
      {"light[2].position", [=] { glLightfv(GL_LIGHT2, GL_POSITION, v); }, value},
      {"lightmodel.ambient", [=] { glLightModelfv(GL_LIGHT_MODEL_AMBIENT, v); }, value},
      {"lightmodel.back.scenecolor", [] {}, {0.12f, 0.24f, 0.36f, 1}},
      {"lightprod[0].back.diffuse", [=] { glMaterialfv(GL_BACK, GL_DIFFUSE, v); }, value},
      {"texgen[0].object.r", [=] { glTexGenfv(GL_R, GL_OBJECT_PLANE, v); }, value},
      {"texgen[0].eye.q", [=] { glTexGenfv(GL_Q, GL_EYE_PLANE, v); }, value},
      {"fog.color", [=] { glFogfv(GL_FOG_COLOR, v); }, value},
      {"clip[5].plane",
       [] {
         glClipPlane(GL_CLIP_PLANE5, std::array{1.0, 2.0, 3.0, 4.0}.data());
       },
       {1, 2, 3, 4}},
      {"matrix.program[31].row[1]", inMatrix(GL_MATRIX0_ARB + 31), {0, 1, 0, 2}},
      {"matrix.program[30].invtrans.row[3]", inMatrix(GL_MATRIX0_ARB + 30), {-1, -2, -3, 1}},
      {"matrix.modelview.inverse.row[2]", inMatrix(GL_MODELVIEW), {0, 0, 1, -3}},
      {"matrix.projection.transpose.row[3]", inMatrix(GL_PROJECTION), {1, 2, 3, 1}},
      {"matrix.mvp.row[0]", [] {}, {1, 0, 0, 2}},
  };
  for (const auto& [binding, change, expected] : cases) {
    Compute("MOV out, state." + std::string(binding) + ";");
    change();
    EXPECT_THAT(Result(), Is(expected)) << binding;
  }
}

TEST_F(VertexProgram, EachElementOfAnIndexedArrayKeepsItsOwnValue) {
  SetEnv(6, {6, 6, 6, 6});
  SetEnv(4, {4, 4, 4, 4});
  glFogfv(GL_FOG_COLOR, Vec4{0.5f, 0.5f, 0.5f, 0.5f}.data());
  // The array mixes environment, literal, local and fog state, at elements 0 to 2, 3, 4 and 5. The
  // constant declared ahead of it would show up as 99 if indexing did not start at the array
  // itself.
  const std::string array =
      "ADDRESS a; ARL a.x, vertex.texcoord.y; PARAM before = 99;"
      "PARAM c[] = { program.env[4..6], {7,7,7,7}, program.local[2], state.fog.color };";
  // The address is the floor of the coordinate: -0.5 becomes -1, which with the offset of 1
  // selects element 0, and 1.9 becomes 1 and selects element 2.
  const auto at = [](float address) {
    glTexCoord2f(0, address);
    return Result()[0];
  };

  Use(Computing(array + "MOV out, c[a.x +1];"));
  // Elements 1 and 4 get their values only after the program is loaded, so the array has to follow
  // its sources, as it does again for element 2 below.
  SetEnv(5, {5, 5, 5, 5});
  glProgramLocalParameter4fARB(kVertex, 2, 8, 8, 8, 8);
  EXPECT_THAT((std::array{at(-0.5f), at(0), at(1.9f), at(2), at(3), at(4)}), testing::ElementsAre(4, 5, 6, 7, 8, 0.5f));
  SetEnv(6, {1, 1, 1, 1});
  EXPECT_EQ(at(1), 1);

  // The local parameter outlives the text, and an offset may start outside the array.
  Use(Computing(array + "MOV out, c[a.x -1];"));
  EXPECT_THAT((std::array{at(1), at(5)}), testing::ElementsAre(4, 8));
}

TEST_F(VertexProgram, ThePositionIsInvariantOnlyWhileTheTextSaysSo) {
  glTranslatef(0.25f, -0.5f, 0.125f);
  glRotatef(30, 1, 2, 3);
  const Vec4 position{0.1f, 0.2f, 0.3f, 1};
  // The fixed-function result, taken before this test loads a program, is the reference for the
  // two programs that follow.
  const Vec4 fixed = Shade(position).window;

  Use(Program(
      "PARAM m[4] = { state.matrix.mvp }; MVMULT result.position, m, vertex.position; MOV result.color, 0.25;"));
  EXPECT_THAT(Shade(position).window, Is(fixed));
  EXPECT_THAT(Shade(position).color, Is({0.25f, 0.25f, 0.25f, 0.25f}));

  // With the option the text writes no position, and the fixed transformation supplies it.
  Use(Program("OPTION ARB_position_invariant; MOV result.texcoord, vertex.position;"));
  EXPECT_THAT(Shade(position).window, Is(fixed));
  EXPECT_THAT(Shade(position).texCoord, Is(position));

  // Replacing the text must also drop the option. {0} is (0, 0, 0, 1), which lands in the middle
  // of the viewport at depth 0.5, whatever the matrices hold.
  Use(Program("MOV result.position, {0};"));
  EXPECT_THAT(Shade(position).window, Is({50, 50, 0.5f, 1}));
}

// A lit, textured and fogged tube, part of which the near plane cuts away.
class Mimicry : public VertexProgram {
 protected:
  static constexpr int kSize = BareContext::kDefaultSize;

  // Spells out fixed-function lighting for one directional light: LIT turns the two dot products
  // and the shininess into diffuse and specular factors. The light's ambient product is left out
  // because its default is black, so giving GL_LIGHT0 an ambient color would break the match. The
  // fog coordinate is the negated eye-space z.
  static constexpr const char* kFixedFunction = R"(!!ARBvp1.0
      PARAM mvp[4] = { state.matrix.mvp };
      PARAM normalMatrix[] = { state.matrix.modelview.invtrans.row[0..2] };
      PARAM textureMatrix[] = { state.matrix.texture };
      TEMP normal, terms, color;
      MVMULT result.position, mvp, vertex.position;
      MVMULT result.texcoord, textureMatrix, vertex.texcoord;
      DP4 result.fogcoord.x, -state.matrix.modelview.row[2], vertex.position;
      DP3 normal.x, normalMatrix[0], vertex.normal;
      DP3 normal.y, normalMatrix[1], vertex.normal;
      DP3 normal.z, normalMatrix[2], vertex.normal;
      DP3 terms.x, normal, state.light[0].position;
      DP3 terms.y, normal, state.light[0].half;
      MOV terms.w, state.material.shininess.x;
      LIT terms, terms;
      MAD color, terms.y, state.lightprod[0].diffuse, state.lightmodel.scenecolor;
      MAD result.color.xyz, terms.z, state.lightprod[0].specular, color;
      MOV result.color.w, state.material.diffuse;
      END)";

  Mimicry() {
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 2, 10);
    glMatrixMode(GL_TEXTURE);
    glScalef(0.5f, 0.25f, 1);
    glMatrixMode(GL_MODELVIEW);
    // A light position is transformed by the modelview matrix of the moment, so it is set before
    // the tube's rotation. Its w of 0 makes it a direction, already of length 1.
    glLightfv(GL_LIGHT0, GL_POSITION, Vec4{0.6f, 0, 0.8f, 0}.data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, Vec4{0.7f, 0.4f, 0.2f, 1}.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, Vec4{0.2f, 0.3f, 0.6f, 1}.data());
    glMaterialf(GL_FRONT, GL_SHININESS, 4);
    // Brings the nearest point of the tube to about 1.8 from the eye, inside the near distance of
    // 2, so clipping takes part in the comparison.
    glTranslatef(0, 0, -3.2f);
    glRotatef(35, 1, 0, 0.3f);

    const uint32_t texels[] = {0xFFFFFFFF, 0xFF8080FF, 0xFF80FF80, 0xFFFF8080};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default filter needs mipmaps. With level 0 alone the texture would be incomplete and
    // would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_END, 8);
    glFogfv(GL_FOG_COLOR, Vec4{0, 0.5f, 0.5f, 1}.data());
    // Lighting is deliberately absent from this list, since FixedFunctionPicture switches it
    // itself.
    for (GLenum capability : {GL_LIGHT0, GL_TEXTURE_2D, GL_FOG, GL_DEPTH_TEST}) glEnable(capability);

    // The 49 steps reach 6.24 radians, just short of a full turn, and give 98 vertices. Each is
    // stored as s, t, normal, position; the normal (x, 0, z) has unit length because x and z are a
    // sine and a cosine.
    for (int step = 0; step <= 48; ++step) {
      const float x = std::sin(step * 0.13f);
      const float z = std::cos(step * 0.13f);
      for (float y : {1.0f, -1.0f}) vertices_.insert(vertices_.end(), {step / 8.0f, y, x, 0, z, x, y, z});
    }
  }

  void DrawVertices() const {
    glBegin(GL_TRIANGLE_STRIP);
    for (size_t i = 0; i < vertices_.size(); i += kStride) {
      glTexCoord2fv(&vertices_[i]);
      glNormal3fv(&vertices_[i + 2]);
      glVertex3fv(&vertices_[i + 5]);
    }
    glEnd();
  }

  void DrawArrays() const {
    // The format's order matches the layout of vertices_, and a stride of 0 means tightly packed.
    // GL keeps the pointer, so the vector must not be resized before the draw.
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, vertices_.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices_.size() / kStride));
  }

  std::vector<uint8_t> Picture(const std::function<void()>& draw) {
    // Depth has to be cleared too, or a second drawing of the same tube would fail the depth test
    // against the first.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    return pixels;
  }

  // Leaves lighting off. If a program were then ignored, the unlit picture would appear, and the
  // check below has shown that it differs from the lit one in more than a quarter of the bytes.
  std::vector<uint8_t> FixedFunctionPicture() {
    glEnable(GL_LIGHTING);
    std::vector<uint8_t> picture = Picture([&] { DrawVertices(); });
    glDisable(GL_LIGHTING);
    EXPECT_GT(CountDifferences(picture, Picture([&] { DrawVertices(); })), kSize * kSize);
    return picture;
  }

  // The two roads round differently.
  static int CountDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int count = 0;
    // Counts color bytes, not pixels. A difference of 2 passes and 3 counts; the bytes are
    // promoted to int, so the subtraction cannot wrap.
    for (size_t i = 0; i < a.size(); ++i) count += std::abs(a[i] - b[i]) > 2;
    return count;
  }

 private:
  // Floats per vertex: 2 texture coordinates, 3 for the normal, 3 for the position.
  static constexpr size_t kStride = 8;

  std::vector<float> vertices_;
};

TEST_F(Mimicry, AProgramDrawsWhatTheFixedFunctionsDraw) {
  const std::vector<uint8_t> expected = FixedFunctionPicture();
  Use(kFixedFunction);
  EXPECT_EQ(CountDifferences(Picture([&] { DrawVertices(); }), expected), 0);
  // The same program must also be fed correctly from client arrays, not just from immediate mode.
  EXPECT_EQ(CountDifferences(Picture([&] { DrawArrays(); }), expected), 0);
}

TEST_F(Mimicry, AlsoWhenAListLoadsItAndDraws) {
  const std::vector<uint8_t> expected = FixedFunctionPicture();
  glNewList(1, GL_COMPILE);
  glBindProgramARB(kVertex, 2);
  Use(kFixedFunction);
  DrawVertices();
  // Recorded as well, so calling the list ends with the program switched off.
  glDisable(kVertex);
  glEndList();

  // GL_COMPILE only records: had the bind been carried out, program 2 would exist by now.
  EXPECT_FALSE(glIsProgramARB(2));
  EXPECT_EQ(CountDifferences(Picture([] { glCallList(1); }), expected), 0);
  // Calling the list has bound program 2 and loaded its text, which must come back character for
  // character.
  EXPECT_EQ(Text(), kFixedFunction);
}

}  // namespace
}  // namespace zrv::test
