// Shader objects, symbols, values and arrays, as the commands and queries show them.
#include <numeric>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/limits.h"
#include "opengl/shading/software/state_fetch.h"
#include "opengl/state/shader_settings.h"
#include "tests/opengl/shading/vshader/shader_fixture.h"

namespace zrv::test {
namespace {

using testing::Each;
using testing::ElementsAre;

// The helpers record shaders that copy one symbol to kResult, so a test can read a symbol's value
// back by drawing with the shader.
class ShaderCommands : public VertexShaderTest {
 protected:
  // Shader n gives n in all four components, so a result names the shader that made it. The shader
  // stays bound afterwards.
  static void DefineConstant(GLuint name, float value) {
    glBindVertexShaderEXT(name);
    Define([=] { Move(kResult, Constant({value})); });
  }

  // Records into the shader that is bound at the time. The variant is made outside the recording,
  // and its range decides how the values given to it later are converted.
  static GLuint DefineVariantReader(GLenum range = GL_FULL_RANGE_EXT) {
    const GLuint variant = glGenSymbolsEXT(GL_VECTOR_EXT, GL_VARIANT_EXT, range, 1);
    Define([=] { Move(kResult, variant); });
    return variant;
  }

  // Both positions are zero, since the vertices matter only as elements 0 and 1 of the arrays that
  // are enabled. The positions are static because GL keeps the pointer and the array stays enabled
  // after the return.
  static void DrawTwoFromArrays() {
    static constexpr float kPositions[4] = {};
    glVertexPointer(2, GL_FLOAT, 0, kPositions);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_POINTS, 0, 2);
  }
};

TEST_F(ShaderCommands, NamesSkipThoseInUseAndDeletionKeepsTheOthers) {
  for (GLuint name = 2; name < 20; ++name) DefineConstant(name, static_cast<float>(name));
  // Names 2 to 19 are taken, so a run of three starts at 20. Asking for none returns the next free
  // name, 23, without reserving it, and so the next request gets 23 as well.
  EXPECT_EQ(glGenVertexShadersEXT(3), 20u);
  EXPECT_EQ(glGenVertexShadersEXT(0), 23u);
  EXPECT_EQ(glGenVertexShadersEXT(1), 23u);

  glDeleteVertexShaderEXT(5);
  // Shader 19 was defined last and is still bound, and the deletion of another shader must not
  // disturb it.
  EXPECT_THAT(Result(), Each(19));
  glBindVertexShaderEXT(6);
  EXPECT_THAT(Result(), Each(6));
  // Deleting the bound shader sets the binding back to zero, and drawing then gives no results at
  // all.
  glDeleteVertexShaderEXT(6);
  EXPECT_EQ(Integer(GL_VERTEX_SHADER_BINDING_EXT), 0);
  EXPECT_THAT(Results(), testing::IsEmpty());
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glDeleteVertexShaderEXT(6));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glDeleteVertexShaderEXT(0));
}

TEST_F(ShaderCommands, NoSymbolOfAnArrayIsAnOutputCode) {
  // This group ends so close below the output codes that three more names do not fit in front of
  // them. A group is not split, so the next one starts just past PROG_OUTPUT_BACK_COLOR1.
  Symbol(GL_INVARIANT_EXT, GL_SCALAR_EXT, PROG_OUTPUT_POINT_SIZE - 3);
  EXPECT_EQ(Symbol(GL_INVARIANT_EXT, GL_SCALAR_EXT, 3), PROG_OUTPUT_BACK_COLOR1 + 1);
  // A group of 0x3000 names would run into the later output codes, so it is moved as a whole to
  // just past GL_OUTPUT_FOG_EXT.
  EXPECT_EQ(Symbol(GL_INVARIANT_EXT, GL_SCALAR_EXT, 0x3000), GLuint{GL_OUTPUT_FOG_EXT + 1});
  EXPECT_GL_ERROR(GL_OUT_OF_MEMORY, EXPECT_EQ(Symbol(GL_INVARIANT_EXT, GL_MATRIX_EXT, ~0u), 0u));

  // An empty group still makes one symbol, and variants can be made between glBegin and glEnd.
  const GLuint alone = Symbol(GL_VARIANT_EXT, GL_VECTOR_EXT, 0);
  glBegin(GL_POINTS);
  EXPECT_EQ(Symbol(GL_VARIANT_EXT), alone + 1);
  glEnd();
  // The error is read after glEnd because glGetError is itself not allowed between glBegin and
  // glEnd.
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

TEST_F(ShaderCommands, RefusedRecordingCommandsRecordNothing) {
  const GLuint variant = Symbol(GL_VARIANT_EXT);
  // Outside a recording a local gets no name, but this is not reported as an error.
  EXPECT_GL_ERROR(GL_NO_ERROR, EXPECT_EQ(Local(), 0u));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, Symbol(GL_VARIANT_EXT, GL_FLOAT));
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, Move(kResult, variant));
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glEndVertexShaderEXT());
  GLuint foreign = 0;
  // Keeps the name of a local whose recording has ended, to be tried as a source in the next one.
  Define([&] { foreign = Local(); });

  // Without simplification the instruction count at the end is exactly what was recorded, so a
  // refused command that left something behind would show in it.
  ctx().shaderSettings->vertexShaderFrontOptimize = false;
  glBindVertexShaderEXT(1);
  Define([&] {
    const GLuint scalar = Local(GL_SCALAR_EXT);
    const GLuint farDownTheList = Symbol(GL_LOCAL_EXT, GL_VECTOR_EXT, 8) + 7;
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBeginVertexShaderEXT());
    // Binding the shader that is being recorded changes nothing and is allowed, whereas binding
    // another one, or deleting this one, is refused.
    EXPECT_GL_ERROR(GL_NO_ERROR, glBindVertexShaderEXT(1));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBindVertexShaderEXT(2));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glDeleteVertexShaderEXT(1));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glShaderOp1EXT(PROG_OP_LOG_PARTIAL + 1, kResult, variant));
    // A variant is an input and cannot be written.
    EXPECT_GL_ERROR(GL_INVALID_VALUE, Move(variant, variant));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, Move(kResult + ctx().coordUnitCounts->MaxTextureCoordUnits, variant));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, Move(kResult, foreign));
    // The fog output holds a scalar, so a vector does not fit it.
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, Move(GL_OUTPUT_FOG_EXT, variant));
    // An addition needs two sources and gets one here. In the next line the first source should be
    // a matrix but is a vector.
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glShaderOp1EXT(GL_OP_ADD_EXT, kResult, variant));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, kResult, variant, variant));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glShaderOp3EXT(GL_OP_CLAMP_EXT, kResult, scalar, variant, scalar));
    // GL_ONE is the blend factor; the selector for a constant one is GL_ONE_EXT. Likewise a mask
    // takes GL_TRUE or GL_FALSE and not 2, and components are numbered 0 to 3.
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glSwizzleEXT(kResult, variant, GL_X_EXT, GL_X_EXT, GL_X_EXT, GL_ONE));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glWriteMaskEXT(kResult, variant, 0, 2, 0, 0));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glExtractComponentEXT(scalar, variant, 4));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glShaderOp2EXT(PROG_OP_INSERT_COMPONENT, kResult, scalar, farDownTheList));
  });
  // The one instruction is the move of the position with which Define opens each recording.
  EXPECT_EQ(Integer(GL_VERTEX_SHADER_INSTRUCTIONS_EXT), 1);
}

TEST_F(ShaderCommands, BindingsAreMadeOnceAndCannotBeSet) {
  const GLuint plane = glBindTexGenParameterEXT(GL_TEXTURE1, GL_T, GL_OBJECT_PLANE);
  EXPECT_NE(glBindTexGenParameterEXT(GL_TEXTURE0, GL_R, GL_OBJECT_PLANE), plane);  // in the same bucket
  // The code 0x835F is taken for the same unit as GL_TEXTURE1, so it finds the binding that was
  // already made instead of adding one.
  EXPECT_EQ(glBindTexGenParameterEXT(0x835F, GL_T, GL_OBJECT_PLANE), plane);

  const Vec4 v{};
  const GLuint color = glBindParameterEXT(GL_CURRENT_COLOR);
  // The plane is an invariant and the current colour a variant. A call of the right kind fails
  // with an invalid operation because a bound symbol follows the state, while a call of the wrong
  // kind, as in the next line, fails with an invalid value.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glSetInvariantEXT(plane, GL_FLOAT, v.data()));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glSetInvariantEXT(color, GL_FLOAT, v.data()));
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glVariantfvEXT(color, v.data()));
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glEnableVariantClientStateEXT(color));
  // This is the first light past the last one there is.
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glBindLightParameterEXT(GL_LIGHT0 + kMaxLights, GL_DIFFUSE));
  // A binding reads one face, so naming both is refused. The unit in the next line has to be given
  // as an enum such as GL_TEXTURE0, not as a plain number.
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glBindMaterialParameterEXT(GL_FRONT_AND_BACK, GL_AMBIENT));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glBindTextureUnitParameterEXT(0, GL_TEXTURE_MATRIX));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glBindTextureUnitParameterEXT(GL_TEXTURE7, GL_TEXTURE_MATRIX));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glBindParameterEXT(GL_CURRENT_FOG_COORDINATE_EXT));
}

TEST_F(ShaderCommands, ValuesAreConvertedByTheirRange) {
  const GLuint variant = DefineVariantReader(GL_NORMALIZED_RANGE_EXT);
  // A signed value c of n bits becomes (2c + 1) / (2^n - 1), so that both ends reach one exactly:
  // -128 gives -255/255 and 127 gives 255/255. Zero therefore does not stay zero, as the short
  // below shows with 1/65535.
  glVariantbvEXT(variant, std::array<GLbyte, 4>{-128, 127, -128, 127}.data());
  EXPECT_THAT(Result(), ElementsAre(-1, 1, -1, 1));
  glVariantsvEXT(variant, std::array<GLshort, 4>{0, 32767, -32768, 0}.data());
  EXPECT_THAT(Result(), ElementsAre(1.0f / 65535, 1, -1, 1.0f / 65535));
  // The result is slightly above one, by four units in the last place, and is kept that way: whole
  // numbers are not clamped after scaling.
  glVariantuivEXT(variant, std::array{~0u, ~0u, ~0u, ~0u}.data());
  EXPECT_THAT(Result(), Each(std::bit_cast<float>(0x3F800004)));
  // The scale is the float 0x2F800004, a little over 2^-32. Zero gives 2 * 0 + 1 = 1 times the
  // scale and -1 gives minus the scale, while the extremes come to about 2^32 times the scale,
  // which is 0x3F800004 with either sign.
  glVariantivEXT(variant, std::array{INT32_MIN, INT32_MAX, 0, -1}.data());
  EXPECT_THAT(Result(), ElementsAre(std::bit_cast<float>(0xBF800004), std::bit_cast<float>(0x3F800004),
                                    std::bit_cast<float>(0x2F800004), -std::bit_cast<float>(0x2F800004)));
  // Floating-point values are clamped to -1 and 1 instead of being scaled.
  glVariantdvEXT(variant, std::array{1e300, -3.0, 0.5, 1.5}.data());
  EXPECT_THAT(Result(), ElementsAre(1, -1, 0.5f, 1));
  // NaN passes through the clamp. Near is used here because ElementsAre compares with ==, which
  // NaN fails even against itself.
  glVariantfvEXT(variant, Vec4{NAN, 1.5f, -1, 0.25f}.data());
  EXPECT_THAT(Result(), Near({NAN, 1, -1, 0.25f}));

  // A value that was given before the shader was recorded counts too.
  const GLuint full = Symbol(GL_VARIANT_EXT);
  glVariantusvEXT(full, std::array<GLushort, 4>{300, 65535, 0, 1}.data());
  EXPECT_THAT(Evaluate([=] { Move(kResult, full); }), ElementsAre(300, 65535, 0, 1));

  // A matrix keeps the order in which its values come, and a full range keeps values beyond one.
  const GLuint matrix = Symbol(GL_VARIANT_EXT, GL_MATRIX_EXT);
  std::array<double, 16> values{};
  std::iota(values.begin(), values.end(), 1.5);
  glVariantdvEXT(matrix, values.data());
  // The sixteen values run from 1.5 to 16.5 by columns, so row 2 takes the values at 2, 6, 10 and
  // 14.
  EXPECT_THAT(Evaluate([=] { glExtractComponentEXT(kResult, matrix, 2); }), ElementsAre(3.5f, 7.5f, 11.5f, 15.5f));
}

TEST_F(ShaderCommands, QueriesSeeTheSymbolsOfTheBoundShader) {
  const GLuint unused = Symbol(GL_INVARIANT_EXT);
  GLuint constant = 0;
  Define([&] { Move(kResult, constant = Constant({2.5f, -2.5f, -0.4f, 0})); });
  // Once the recording has ended, the value of a local constant can no longer be changed.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glSetLocalConstantEXT(constant, GL_FLOAT, Vec4{}.data()));

  std::array<GLint, 4> integers{};
  glGetLocalConstantIntegervEXT(constant, GL_LOCAL_CONSTANT_VALUE_EXT, integers.data());
  // Conversion to integers rounds to the nearest and takes halves upwards: 2.5 becomes 3 and -2.5
  // becomes -2.
  EXPECT_THAT(integers, ElementsAre(3, -2, 0, 0));
  std::array<GLboolean, 4> booleans{};
  glGetLocalConstantBooleanvEXT(constant, GL_LOCAL_CONSTANT_VALUE_EXT, booleans.data());
  // Any value other than zero counts as true, even -0.4, which is 0 as an integer.
  EXPECT_THAT(booleans, ElementsAre(1, 1, 1, 0));
  float number = 0;
  glGetLocalConstantFloatvEXT(constant, GL_LOCAL_CONSTANT_DATATYPE_EXT, &number);
  EXPECT_EQ(number, GL_VECTOR_EXT);
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetLocalConstantFloatvEXT(constant, GL_VARIANT_ARRAY_TYPE_EXT, &number));
  // The constant is not an invariant, and the unused symbol is one that the bound shader never
  // reads. Both queries are refused in the same way.
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glGetInvariantFloatvEXT(constant, GL_INVARIANT_DATATYPE_EXT, &number));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glGetInvariantFloatvEXT(unused, GL_INVARIANT_DATATYPE_EXT, &number));
}

TEST_F(ShaderCommands, ArraysFeedVariantsWhileEnabled) {
  const GLuint matrix = Symbol(GL_VARIANT_EXT, GL_MATRIX_EXT);
  Define([=] { glExtractComponentEXT(kResult, matrix, 1); });
  GLint number = -1;
  // The array has no pointer yet, so these queries are refused and must leave the number as it
  // was.
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glGetVariantIntegervEXT(matrix, GL_VARIANT_ARRAY_STRIDE_EXT, &number));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glGetVariantArrayObjectivZRV(matrix, GL_ARRAY_OBJECT_BUFFER_ZRV, &number));
  EXPECT_EQ(number, -1);
  // Enabling an array that was never given a pointer must not read through it; the variant gives
  // zeros instead.
  glEnableVariantClientStateEXT(matrix);
  EXPECT_THAT(Results(DrawTwoFromArrays), ElementsAre(Vec4{}, Vec4{}));

  // Sixteen shorts make one matrix, so these serve two vertices. Row 1 is elements 1, 5, 9 and 13
  // for the first vertex and the same plus sixteen for the second.
  std::array<GLshort, 32> elements{};
  std::iota(elements.begin(), elements.end(), 0);
  glVariantPointerEXT(matrix, GL_SHORT, 0, elements.data());
  // The refused call must leave the array as it was, so the draw below still reads the shorts.
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glVariantPointerEXT(matrix, GL_2_BYTES, 0, nullptr));
  EXPECT_THAT(Results(DrawTwoFromArrays), ElementsAre(Vec4{1, 5, 9, 13}, Vec4{17, 21, 25, 29}));
  glGetVariantIntegervEXT(matrix, GL_VARIANT_ARRAY_STRIDE_EXT, &number);
  EXPECT_EQ(number, 0);  // as it was given
  glGetVariantArrayObjectivZRV(matrix, GL_ARRAY_OBJECT_BUFFER_ZRV, &number);
  EXPECT_EQ(number, 0);
  EXPECT_GL_ERROR(GL_INVALID_ENUM, EXPECT_FALSE(glIsVariantEnabledEXT(matrix, GL_VARIANT_VALUE_EXT)));

  GLint type = 0;
  void* pointer = nullptr;
  glGetVariantIntegervEXT(matrix, GL_VARIANT_ARRAY_TYPE_EXT, &type);
  glGetVariantPointervEXT(matrix, GL_VARIANT_ARRAY_POINTER_EXT, &pointer);
  EXPECT_EQ(type, GL_SHORT);
  EXPECT_EQ(pointer, elements.data());
  EXPECT_TRUE(glIsVariantEnabledEXT(matrix, GL_VARIANT_ARRAY_EXT));

  const GLuint others = Symbol(GL_VARIANT_EXT, GL_SCALAR_EXT, 32);
  // Together with the matrix these make 32 enabled arrays, which is the limit. The next one is
  // refused until the matrix gives up its place.
  for (GLuint i = 0; i < 31; ++i) glEnableVariantClientStateEXT(others + i);
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glEnableVariantClientStateEXT(others + 31));
  glDisableVariantClientStateEXT(matrix);
  EXPECT_GL_ERROR(GL_NO_ERROR, glEnableVariantClientStateEXT(others + 31));
  // With its array off, the variant keeps the last element that the earlier draw fetched, so both
  // vertices now read the second matrix.
  EXPECT_THAT(Results(DrawTwoFromArrays), Each(Vec4{17, 21, 25, 29}));
}

TEST_F(ShaderCommands, AListGivesValuesWhenItRuns) {
  const GLuint variant = Symbol(GL_VARIANT_EXT);
  const GLuint invariant = Symbol(GL_INVARIANT_EXT, GL_SCALAR_EXT);
  Define([=] { glShaderOp2EXT(GL_OP_MUL_EXT, kResult, variant, invariant); });
  const auto factor = std::make_unique<GLubyte>(2);  // one byte, and no more may be read
  // Names are handed out in order, so this predicts the next one. The list uses it before the
  // symbol exists.
  const GLuint notYetMade = Symbol(GL_INVARIANT_EXT) + 1;

  glNewList(1, GL_COMPILE);
  glSetInvariantEXT(invariant, GL_UNSIGNED_BYTE, factor.get());
  glBegin(GL_POINTS);
  glVariantdvEXT(variant, std::array{1.0, 2.0, 3.0, 4.0}.data());
  glVertex2f(0, 0);
  glVariantbvEXT(variant, std::array<GLbyte, 4>{-1, -2, -3, -4}.data());
  glVertex2f(0, 0);
  glEnd();
  glVariantubvEXT(notYetMade, factor.get());
  glEndList();
  // GL_COMPILE stores the commands without running them, so both factors are still zero.
  EXPECT_THAT(Result(), Each(0));

  // By the time the list runs, the predicted name belongs to a matrix of sixteen values, although
  // one byte was given for it. The list must still run without an error.
  ASSERT_EQ(Symbol(GL_VARIANT_EXT, GL_MATRIX_EXT), notYetMade);
  // The invariant is 2 for both vertices, while the variant changes between them within one
  // glBegin.
  EXPECT_THAT(Results([] { glCallList(1); }), ElementsAre(Vec4{2, 4, 6, 8}, Vec4{-2, -4, -6, -8}));
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

TEST_F(ShaderCommands, EachVariantOfAGroupHasAnArrayAndAValueOfItsOwn) {
  const GLuint first = Symbol(GL_VARIANT_EXT, GL_VECTOR_EXT, 3);
  const GLuint second = first + 1;
  const GLuint third = first + 2;
  Define([=] {
    // An addition takes two sources, so the three variants are summed in two steps through a
    // local.
    const GLuint sum = Local();
    glShaderOp2EXT(GL_OP_ADD_EXT, sum, first, second);
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, sum, third);
  });
  constexpr std::array<float, 8> kOnes{1, 2, 3, 4, 5, 6, 7, 8};
  constexpr std::array<float, 8> kTens{10, 20, 30, 40, 50, 60, 70, 80};
  glVariantPointerEXT(first, GL_FLOAT, 0, kOnes.data());
  glVariantPointerEXT(second, GL_FLOAT, 0, kTens.data());
  glVariantfvEXT(third, Vec4{100, 100, 100, 100}.data());
  glEnableVariantClientStateEXT(first);
  glEnableVariantClientStateEXT(second);
  // The first two variants advance with the vertex and the third stays: 1 + 10 + 100 = 111 for the
  // first vertex and 5 + 50 + 100 = 155 for the second.
  EXPECT_THAT(Results(DrawTwoFromArrays), ElementsAre(Vec4{111, 122, 133, 144}, Vec4{155, 166, 177, 188}));

  glDisableVariantClientStateEXT(first);
  // Given after the array is off, since drawing from an array overwrites the variant's own value.
  // The first vertex now gives 1000 + 10 + 100 = 1110.
  glVariantfvEXT(first, Vec4{1000, 1000, 1000, 1000}.data());
  EXPECT_THAT(Results(DrawTwoFromArrays), ElementsAre(Vec4{1110, 1120, 1130, 1140}, Vec4{1150, 1160, 1170, 1180}));
  void* pointer = nullptr;
  glGetVariantPointervEXT(second, GL_VARIANT_ARRAY_POINTER_EXT, &pointer);
  EXPECT_EQ(pointer, kTens.data());
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

TEST_F(ShaderCommands, AFailedAllocationIsReportedOrHarmless) {
  // Each pass lets one more allocation succeed before one fails, until a pass meets no failure. A
  // failure along the way must either be reported as out of memory or leave the result correct.
  for (uint64_t successes = 0;; ++successes) {
    // A fresh context for each pass keeps the damage of one failure out of the next.
    Recreate(BareContext::UsualDescription());
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    glBindVertexShaderEXT(1);
    const GLuint variant = DefineVariantReader();
    glVariantfvEXT(variant, Vec4{1, 2, 3, 4}.data());
    // Drawing comes before the fault is lifted, so the allocations made while drawing are put to
    // the test as well.
    const auto results = Results();
    const bool starved = machine().faults().Heal(sim::Service::kUserAllocation) != 0;
    // Validation can do without some of what it allocates.
    if (starved && TakeError() == GL_OUT_OF_MEMORY) continue;
    ASSERT_THAT(results, ElementsAre(Vec4{1, 2, 3, 4})) << successes;
    if (!starved) break;
  }
}

TEST_F(ShaderCommands, ProgramParametersComeFromTheState) {
  glLightfv(GL_LIGHT2, GL_DIFFUSE, Vec4{1, 2, 3, 4}.data());
  // The fourth component is zero, so this is a direction along x. Added to the viewer's (0, 0, 1)
  // and normalised, it gives the half vector (0.7071, 0, 0.7071).
  glLightfv(GL_LIGHT2, GL_POSITION, Vec4{5, 0, 0, 0}.data());
  // Light products multiply the colours but take their alpha from this material: 1 * 0.5, 2 * 0.5
  // and 3 * 1, then 0.25. The scene colour has the same alpha, and its 0.04 is the default 0.2 of
  // the light model times the default 0.2 of the material.
  glMaterialfv(GL_BACK, GL_DIFFUSE, Vec4{0.5f, 0.5f, 1, 0.25f}.data());
  // The end of 4 also sets the last fog parameter, 1 / (4 - 0) = 0.25.
  glFogf(GL_FOG_END, 4);
  glTranslatef(1, 2, 3);
  glMatrixMode(GL_TEXTURE);
  glTranslatef(4, 0, 0);
  // The zero scale leaves the texture matrix without an inverse. The table expects row 0 of the
  // matrix itself, (0, 0, 0, 4), in its place.
  glScalef(0, 1, 1);
  const std::pair<ParameterBindingWord, Vec4> kCases[] = {
      {0x31002, {1, 2, 3, 4}},                  // light 2 diffuse
      {0x36002, {0.707107f, 0, 0.707107f, 1}},  // its half vector, although it is off
      {0xF3002, {0.5f, 1, 3, 0.25f}},           // its product with the back diffuse
      {0xE5001, {0.04f, 0.04f, 0.04f, 0.25f}},  // back scene colour
      {0x80000, {1, 0, 4, 0.25f}},              // fog parameters
      {0x51000, {0, 1, 0, 0}},                  // object plane t
      {0xC2300, {0, 0, 1, 3}},                  // modelview row 2
      {0xC7300, {1, 2, 3, 1}},                  // transposed, row 3
      {0xCF300, {-1, -2, -3, 1}},               // inverted and transposed, row 3
      {0xC8400, {0, 0, 0, 4}},                  // the inverse of a singular texture matrix, row 0
      {0x310FF, {}},                            // no such light
      {0xC04FF, {}},                            // no such matrix
  };
  for (const auto& [word, expected] : kCases)
    EXPECT_THAT(ProgFetchStateBinding(ctx(), word), Near(expected)) << std::hex << word;
}

}  // namespace
}  // namespace zrv::test
