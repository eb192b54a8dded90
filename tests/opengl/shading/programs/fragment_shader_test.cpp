// Recording fragment shaders: what is refused, and what a layer's compiler is handed.
#include "tests/opengl/shading/programs/program_fixture.h"

#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/layer_program_slots.h"

namespace zrv::test {
namespace {

using Argument = FragmentShaderArgument;

constexpr GLenum kReg0 = GL_REG_0_ZRV;
constexpr GLenum kReg1 = GL_REG_1_ZRV;
constexpr GLenum kSecondary = GL_SECONDARY_INTERPOLATOR_ZRV;
constexpr GLenum kStr = GL_SWIZZLE_STR_ZRV;
constexpr GLenum kStq = GL_SWIZZLE_STQ_ZRV;

// By default a harmless move of register 0 onto itself, for cases where only the presence of an
// instruction matters. Alpha below does the same but has no write mask to pass.
void Color(GLenum op = GL_MOV_ZRV, Argument a = {kReg0}) {
  glColorFragmentOp1ZRV(op, kReg0, GL_NONE, GL_NONE, a.source, a.replication, a.modifier);
}

void Alpha(GLenum op = GL_MOV_ZRV, Argument a = {kReg0}) {
  glAlphaFragmentOp1ZRV(op, kReg0, GL_NONE, a.source, a.replication, a.modifier);
}

void Sample(GLenum destination, GLenum source = GL_TEXTURE0_ARB, GLenum swizzle = kStr) {
  glSampleMapZRV(destination, source, swizzle);
}

class FragmentShader : public ProgramTest {
 protected:
  // The record of the bound shader. Defining or binding again changes what it shows, so a
  // reference should not be held across either.
  const FragmentShaderRecord& Shader() { return ctx().fragmentShaders->Current(); }

  static void Define(const std::function<void()>& body) {
    glBeginFragmentShaderZRV();
    body();
    glEndFragmentShaderZRV();
  }
};

// Each row is one complete recording with the error it must leave. A row counts as legal only if
// neither its calls nor the closing glEndFragmentShaderZRV raise one.
TEST_F(FragmentShader, EachRuleOfRecordingHasItsError) {
  constexpr GLenum kOk = GL_NO_ERROR, kEnum = GL_INVALID_ENUM, kOperation = GL_INVALID_OPERATION;
  // Constants 0 and 1 are already used, so the argument decides whether the instruction reads a
  // third distinct constant, which is refused, or repeats one, which is allowed.
  const auto madd = [](GLenum third) {
    glColorFragmentOp3ZRV(GL_MAD_ZRV, kReg0, 0, 0, GL_CON_0_ZRV, 0, 0, GL_CON_1_ZRV, 0, 0, third, 0, 0);
  };
  // Eight color and eight alpha instructions fit in a pass, counted separately. A Sample after
  // arithmetic opens the second pass, where the count starts anew.
  const auto fill = [](int colors, int alphas) {
    while (colors-- > 0) Color();
    while (alphas-- > 0) Alpha();
  };
  // Sampling after arithmetic starts a second pass, and a third is refused. A register can be a
  // sampling source only in the second pass, and not with an STQ swizzle. One texture coordinate
  // set cannot be read through both STR and STQ, even in different passes. Dot products in alpha
  // must pair with the same operation at the same place in color, within one pass.
  const std::pair<GLenum, std::function<void()>> cases[] = {
      {kEnum, [] { Sample(GL_REG_5_ZRV + 1); }},
      {kEnum, [] { Sample(kReg0, GL_TEXTURE3_ARB); }},
      {kEnum, [] { Sample(kReg0, GL_TEXTURE0_ARB, GL_SWIZZLE_STQ_DQ_ZRV + 1); }},
      {kOperation, [] { Sample(kReg0), Sample(kReg0); }},
      {kOperation, [] { Sample(kReg0), Color(), Sample(kReg1, GL_TEXTURE0_ARB, kStq); }},
      {kOk, [] { Sample(kReg0), Sample(kReg1, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_DR_ZRV); }},
      {kOperation, [] { Sample(kReg0, kReg1); }},
      {kOk, [] { Sample(kReg0), Color(), Sample(kReg0, kReg1); }},
      {kOperation, [] { Color(), Sample(kReg0, kReg1, kStq); }},
      {kOperation, [] { Color(), Sample(kReg0), Color(), Sample(kReg1); }},
      {kOk, [&] { fill(8, 8), Sample(kReg0), fill(8, 8); }},
      {kOperation, [&] { fill(9, 0); }},
      {kOperation, [&] { fill(0, 9); }},
      {kEnum, [] { Color(GL_MOV_ZRV + 1); }},
      {kEnum, [] { Color(GL_MOV_ZRV, {GL_CON_7_ZRV + 1}); }},
      {kEnum,
       [] {
         Color(GL_MOV_ZRV, {kReg0, GL_RGB});
       }},
      {kEnum,
       [] {
         // The first bit above the four that an argument modifier may combine.
         Alpha(GL_MOV_ZRV, {kReg0, GL_NONE, 0x10});
       }},
      {kEnum, [] { glColorFragmentOp1ZRV(GL_MOV_ZRV, kReg0, 8, 0, kReg0, 0, 0); }},
      {kEnum, [] { glAlphaFragmentOp1ZRV(GL_MOV_ZRV, GL_CON_0_ZRV, 0, kReg0, 0, 0); }},
      {kEnum, [] { glAlphaFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_2X_BIT_ZRV | GL_4X_BIT_ZRV, kReg0, 0, 0); }},
      {kOk, [] { glAlphaFragmentOp1ZRV(GL_MOV_ZRV, kReg0, GL_2X_BIT_ZRV | GL_SATURATE_BIT_ZRV, kReg0, 0, 0); }},
      {kOperation, [&] { madd(GL_CON_2_ZRV); }},
      {kOk, [&] { madd(GL_CON_0_ZRV); }},
      {kOperation,
       [] {
         // The secondary color has no alpha, so reading it is refused, whether by replication, by
         // DOT4 or by an alpha instruction without replication. DOT3 needs only red, green and
         // blue, and the alpha instruction below names GL_RED.
         Color(GL_MOV_ZRV, {kSecondary, GL_ALPHA});
       }},
      {kOperation, [] { Color(GL_DOT4_ZRV, {kSecondary}); }},
      {kOperation, [] { Alpha(GL_MOV_ZRV, {kSecondary}); }},
      {kOk,
       [] {
         Color(GL_DOT3_ZRV, {kSecondary}), Alpha(GL_DOT3_ZRV, {kSecondary, GL_RED});
       }},
      {kOperation, [] { Alpha(GL_DOT2_ADD_ZRV); }},
      {kOperation, [] { Color(GL_DOT3_ZRV), Alpha(), Alpha(GL_DOT3_ZRV); }},
      {kOperation, [] { Color(GL_DOT3_ZRV), Sample(kReg0), Alpha(GL_DOT3_ZRV); }},
      {kOperation, [] { Color(GL_DOT4_ZRV), Alpha(); }},
      {kOperation, [] { Color(GL_MOV_ZRV, {GL_PRIMARY_COLOR_ARB}), Sample(kReg0); }},
      {kOk, [] { Color(), Sample(kReg0), Alpha(GL_MOV_ZRV, {GL_PRIMARY_COLOR_ARB}); }},
      {kOperation, [] { glBindFragmentShaderZRV(1); }},
      {kOperation, [] { glDeleteFragmentShaderZRV(1); }},
      {kOperation, [] { glGenFragmentShadersZRV(1); }},
      {kOperation, [] { glBeginFragmentShaderZRV(); }},
      {kEnum, [] { glSetFragmentShaderConstantZRV(kReg0, Vec4{}.data()); }},
  };
  for (int row = 0; const auto& [error, body] : cases) {
    Define(body);
    EXPECT_EQ(TakeError(), error) << "row " << row;
    ++row;
  }
  // Outside a recording, instructions and the closing call are themselves errors.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, Color());
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, Sample(kReg0));
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glEndFragmentShaderZRV());
}

// Each modifier is applied in turn: complement, bias, scale, negation.
TEST_F(FragmentShader, FoldingModifiersIntoZeroAndOneKeepsTheValue) {
  // Works out what an argument yields, as a reference independent of the folding. GL_ZERO with all
  // four modifiers goes 0, 1, 0.5, 1, -1, which is the same as GL_ONE with negation alone.
  const auto valueOf = [](const Argument& argument) {
    float value = argument.source == GL_ONE;
    if (argument.modifier & GL_COMP_BIT_ZRV) value = 1 - value;
    if (argument.modifier & GL_BIAS_BIT_ZRV) value -= 0.5f;
    if (argument.modifier & GL_2X_BIT_ZRV) value *= 2;
    return argument.modifier & GL_NEGATE_BIT_ZRV ? -value : value;
  };
  for (GLenum source : {GL_ZERO, GL_ONE}) {
    for (GLbitfield modifier = 0; modifier < 16; ++modifier) {
      const Argument given{source, GL_RED, modifier};
      Define([&] { Color(GL_MOV_ZRV, given); });
      // The recorded argument may differ from the given one in source and modifiers, so the two
      // are compared by value.
      const Argument& folded = Shader().color.instructions[0].arguments[0];
      EXPECT_EQ(valueOf(folded), valueOf(given)) << source << " " << modifier;
      EXPECT_EQ(folded.replication, GLenum{GL_NONE});
      // Complement can be folded away by exchanging zero and one. Bias with doubling maps 1 to 1
      // and 0 to -1, so that pair is never needed either.
      EXPECT_FALSE(folded.modifier & GL_COMP_BIT_ZRV);
      EXPECT_FALSE(HasAllBits(folded.modifier, GL_BIAS_BIT_ZRV | GL_2X_BIT_ZRV));
    }
  }
}

TEST_F(FragmentShader, TheLayerCompilesTheFinishedRecord) {
  // Static so that the hook can write it without a capture.
  static uint32_t compiledPasses;
  ctx().layerPrograms->CompileFragmentShader = [](GlContext& context) {
    compiledPasses = context.fragmentShaders->InForce().passCount;
    struct StandInForm : CompiledFragmentForm {
      uint32_t word;
    };
    // Each compilation must get a newly made form. Finding an old one here would mean that the
    // previous definition's form had survived.
    bool fresh = false;
    EXPECT_NE(MakeCompiledFormIn<StandInForm>(context.fragmentShaders->InForce().compiledForms,
                                              context.fragmentShaders->contextSlot, fresh),
              nullptr);
    EXPECT_TRUE(fresh);
    // Accepts only a shader of two passes, such as the one defined below.
    return compiledPasses == 2;
  };
  // Set outside a recording, a constant is global. The one set inside Define belongs to that
  // shader alone.
  glSetFragmentShaderConstantZRV(GL_CON_1_ZRV, Vec4{1, 2, 3, 4}.data());
  glBindFragmentShaderZRV(4);
  Define([] {
    glPassTexCoordZRV(kReg1, GL_TEXTURE2_ARB, kStq);
    glSetFragmentShaderConstantZRV(GL_CON_2_ZRV, Vec4{5, 6, 7, 8}.data());
    Color();
    // Follows arithmetic, so this and the alpha instruction after it fall into the second pass.
    Sample(kReg0);
    glAlphaFragmentOp2ZRV(GL_ADD_ZRV, kReg1, GL_HALF_BIT_ZRV, kReg0, 0, 0, GL_CON_2_ZRV, GL_BLUE, GL_NEGATE_BIT_ZRV);
  });
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(compiledPasses, 2u);
  // Routes are indexed by pass, then by register. An untouched entry, as the next line shows for
  // register 2, is inactive and names the texture unit of its own number.
  EXPECT_THAT(Shader().routes[0][1], testing::FieldsAre(true, RouteKind::kPassTexCoord, kStq, GL_TEXTURE2_ARB));
  EXPECT_THAT(Shader().routes[1][2], testing::FieldsAre(false, RouteKind::kSampleMap, 0, GL_TEXTURE2_ARB));
  // The argument list has a fixed length of three, and the place that a two-argument operation
  // does not use holds a plain GL_ZERO.
  const auto arguments = testing::ElementsAre(testing::FieldsAre(kReg0, GL_NONE, 0),
                                              testing::FieldsAre(GL_CON_2_ZRV, GL_BLUE, GL_NEGATE_BIT_ZRV),
                                              testing::FieldsAre(GL_ZERO, GL_NONE, 0));
  EXPECT_THAT(Shader().alpha.instructions[0],
              testing::FieldsAre(GL_ADD_ZRV, kReg1, 0, GL_HALF_BIT_ZRV, arguments, 1, 1));
  const FragmentShaderConstants& globals = ctx().fragmentShaders->table->globalConstants;
  EXPECT_THAT(Shader().localConstants[2].value, Is({5, 6, 7, 8}));
  EXPECT_THAT(globals[1].value, Is({1, 2, 3, 4}));
  // Neither constant may leak into the other table.
  EXPECT_FALSE(Shader().localConstants[1].isSet || globals[2].isSet);

  // A failed definition keeps the name bound but not the earlier instructions.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, Define([] {}));
  EXPECT_EQ(Shader().name, 4u);
  EXPECT_TRUE(Shader().alpha.instructions.empty());
}

TEST_F(FragmentShader, TheVertexStageLearnsWhatTheShaderInForceReads) {
  // Pairs the flag for a shader in force with a bit mask of the texture units it reads: unit 2
  // alone is 0b100.
  const auto inputs = [&] {
    return std::pair(ctx().fragmentInputEnables->Has(FragmentInputEnable::kFragmentShaderInForce),
                     ctx().features->fragmentTexCoordUnits);
  };
  glBindFragmentShaderZRV(1);
  Define([] { Sample(kReg0, GL_TEXTURE2_ARB), Color(GL_MOV_ZRV, {kSecondary}); });
  EXPECT_FALSE(inputs().first);
  glEnable(GL_FRAGMENT_SHADER_ZRV);
  EXPECT_EQ(inputs(), std::pair(true, 0b100u));

  // An enabled fragment program takes precedence over the shader, and disabling it brings the
  // shader's inputs back.
  glEnable(kFragment);
  EXPECT_EQ(inputs(), std::pair(false, 0u));
  glDisable(kFragment);
  EXPECT_EQ(inputs(), std::pair(true, 0b100u));

  // The saved group covers the enable but not the binding. After the pop the shader stage is
  // enabled with shader 2 still bound, and its failed definition must not count as in force.
  glPushAttrib(GL_ENABLE_BIT);
  glBindFragmentShaderZRV(2);
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, Define([] { Alpha(GL_MOV_ZRV, {kSecondary}); }));
  glPopAttrib();
  EXPECT_EQ(inputs(), std::pair(false, 0u));
}

TEST_F(FragmentShader, NamesAndDeletion) {
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glGenFragmentShadersZRV(0));
  // Generating reserves the whole range 1 to 3, although none of these names has been bound.
  EXPECT_EQ(glGenFragmentShadersZRV(3), 1u);
  // These names are bound without being generated first. When memory runs out during a bind, the
  // new name must not become current.
  for (GLuint name : {20, 19, 18, 17, 16, 15, 14, 9, 6}) {
    ForEachFailedAllocation([=] { glBindFragmentShaderZRV(name); }, [&] { EXPECT_NE(Shader().name, name); });
  }
  // The gaps 4 to 5 and 7 to 8 are too short for four names in a row, so the first fit is 10 to
  // 13.
  EXPECT_EQ(glGenFragmentShadersZRV(4), 10u);
  EXPECT_GL_ERROR(GL_OUT_OF_MEMORY, glGenFragmentShadersZRV(UINT32_MAX));

  // Deleting zero, a shader that is not bound or an unknown name leaves the current binding alone.
  // Deleting the bound one, as below, falls back to shader 0.
  for (GLuint name : {0, 20, 99}) glDeleteFragmentShaderZRV(name);
  EXPECT_EQ(Shader().name, 6u);
  EXPECT_GL_ERROR(GL_NO_ERROR, glDeleteFragmentShaderZRV(6));
  EXPECT_EQ(Shader().name, 0u);
}

}  // namespace
}  // namespace zrv::test
