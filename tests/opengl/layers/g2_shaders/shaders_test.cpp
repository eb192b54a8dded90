// Vertex shaders and programs on a second-generation board: their values, what the engine is given, when the engine
// declines, and the attribute entries while a shader holds the attributes' registers.
#include <algorithm>
#include <span>

#include "opengl/core/state/validate.h"
#include "opengl/layers/g2/programs/vertex_engine/array_formats.h"
#include "opengl/layers/g2/programs/vertex_engine/compiled.h"
#include "opengl/layers/g2/programs/vertex_engine/validate.h"
#include "opengl/layers/g2/state/tcl_transform.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/array_state.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/settings.h"
#include "opengl/state/validation_state.h"
#include "tests/opengl/layers/g2_shaders/shader_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

auto Near(const Vec4& expected) { return Pointwise(FloatNear(1e-5f), expected); }

GLuint Symbol(GLenum storage, GLenum dataType = GL_VECTOR_EXT) {
  return glGenSymbolsEXT(dataType, storage, GL_FULL_RANGE_EXT, 1);
}
GLuint Constant(const Vec4& values) {
  const GLuint id = Symbol(GL_LOCAL_CONSTANT_EXT);
  glSetLocalConstantEXT(id, GL_FLOAT, values.data());
  return id;
}

// Enables a shader that passes the position on and then does what `body` records.
void Define(const std::function<void()>& body) {
  glBeginVertexShaderEXT();
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  body();
  glEndVertexShaderEXT();
  glEnable(GL_VERTEX_SHADER_EXT);
}

constexpr GLuint kResult = GL_OUTPUT_TEXTURE_COORD0_EXT;

class Shaders : public G2ShaderTest {
 protected:
  // The texture coordinates of unit 0 of each point, on the card and through the interpreter.
  std::vector<Vec4> CardResults(const std::function<void()>& draw) {
    std::vector<Vec4> results;
    for (const sim::Draw& each : CardDraws(draw)) {
      for (const sim::g2::VertexOutputs& outputs : each.shaded) results.push_back(outputs.texCoords[0].value);
    }
    return results;
  }
  static std::vector<Vec4> InterpretedResults(const std::function<void()>& draw) {
    std::vector<float> words(64 * 13);
    glFeedbackBuffer(static_cast<GLsizei>(words.size()), GL_4D_COLOR_TEXTURE, words.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    std::vector<Vec4> results(std::max(glRenderMode(GL_RENDER), 0) / 13);
    for (size_t i = 0; i < results.size(); ++i) std::copy_n(&words[(i + 1) * 13 - 4], 4, results[i].begin());
    return results;
  }
  // Both roads give `expected`, in the order of the points.
  void ExpectOnBothRoads(const std::function<void()>& draw, const std::vector<Vec4>& expected) {
    const std::vector<Vec4> card = CardResults(draw);
    const std::vector<Vec4> interpreted = InterpretedResults(draw);
    ASSERT_EQ(card.size(), expected.size());
    ASSERT_EQ(interpreted.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_THAT(card[i], Near(expected[i])) << "point " << i << " on the card";
      EXPECT_THAT(interpreted[i], Near(expected[i])) << "point " << i << " in the interpreter";
    }
  }
};

TEST_F(Shaders, EachVertexTakesTheVariantValuesGivenBeforeIt) {
  const GLuint variant = Symbol(GL_VARIANT_EXT);
  const GLuint scalar = Symbol(GL_VARIANT_EXT, GL_SCALAR_EXT);
  const GLuint invariant = Symbol(GL_INVARIANT_EXT);
  const Vec4 two{2, 2, 2, 2};
  glSetInvariantEXT(invariant, GL_FLOAT, two.data());
  Define([&] {
    const GLuint product = glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
    glShaderOp2EXT(GL_OP_MUL_EXT, product, variant, invariant);
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, product, scalar);
  });
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  const auto draw = [&] {
    glBegin(GL_POINTS);
    for (float i : {1.0f, 2.0f, 3.0f}) {
      const Vec4 value{i, -i, 0.5f * i, 10};
      const float offset = 100 * i;
      glVariantfvEXT(variant, value.data());
      glVariantfvEXT(scalar, &offset);
      glVertex2f(0, 0);
    }
    glEnd();
  };
  ExpectOnBothRoads(draw, {{102, 98, 101, 120}, {204, 196, 202, 220}, {306, 294, 303, 320}});
}

// While the processor runs the shader, the values given reach its inputs and the card takes them when it runs the
// shader again; the card then has each vertex's own variant once more.
TEST_F(Shaders, ValuesGivenWhileTheProcessorRunsTheShaderReachTheCardAfterwards) {
  const GLuint variant = Symbol(GL_VARIANT_EXT);
  const GLuint invariant = Symbol(GL_INVARIANT_EXT);
  glSetInvariantEXT(invariant, GL_FLOAT, Vec4{1, 1, 1, 1}.data());
  Define([&] { glShaderOp2EXT(GL_OP_MUL_EXT, kResult, variant, invariant); });
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  const auto point = [&](const Vec4& value) {
    glVariantfvEXT(variant, value.data());
    glVertex2f(0, 0);
  };

  std::vector<float> words(2 * 13);
  glFeedbackBuffer(static_cast<GLsizei>(words.size()), GL_4D_COLOR_TEXTURE, words.data());
  glRenderMode(GL_FEEDBACK);
  glBegin(GL_POINTS);
  point({1, 1, 1, 1});
  glEnd();
  ASSERT_TRUE(ctx->path->SoftwareTransformActive);
  glSetInvariantEXT(invariant, GL_FLOAT, Vec4{2, 2, 2, 2}.data());
  glBegin(GL_POINTS);
  point({1, 2, 3, 4});
  glEnd();
  ASSERT_EQ(glRenderMode(GL_RENDER), 2 * 13);
  EXPECT_THAT(std::span(words).subspan(13 + 9, 4), Near({2, 4, 6, 8})) << "in the interpreter";

  const std::vector<Vec4> card = CardResults([&] {
    glBegin(GL_POINTS);
    point({1, 2, 3, 4});
    point({-1, 0, 0.5f, 1});
    glEnd();
  });
  ASSERT_FALSE(ctx->path->SoftwareTransformActive);
  ASSERT_EQ(card.size(), 2u);
  EXPECT_THAT(card[0], Near({2, 4, 6, 8}));
  EXPECT_THAT(card[1], Near({-2, 0, 1, 2}));
}

TEST_F(Shaders, BoundStateIsFetchedAgainAfterItChanges) {
  Define([&] {
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, kResult, glBindParameterEXT(GL_MODELVIEW_MATRIX),
                   glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  });
  const auto draw = [] {
    glBegin(GL_POINTS);
    glVertex3f(0.25f, 0.5f, 0.75f);
    glEnd();
  };
  glTranslatef(10, 20, 30);
  ExpectOnBothRoads(draw, {{10.25f, 20.5f, 30.75f, 1}});
  glScalef(2, 2, 2);
  ExpectOnBothRoads(draw, {{10.5f, 21, 31.5f, 1}});
}

TEST_F(Shaders, TheEngineDeclinesAShaderThatNeedsMoreTemporariesThanItHas) {
  for (const int locals : {12, 13}) {
    Define([&] {
      std::vector<GLuint> ids;
      for (int i = 0; i < locals; ++i) {
        ids.push_back(Symbol(GL_LOCAL_EXT));
        glShaderOp2EXT(GL_OP_ADD_EXT, ids.back(), Constant({1.0f * i, 0, 0, 0}),
                       glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
      }
      for (int i = 1; i < locals; ++i) glShaderOp2EXT(GL_OP_ADD_EXT, ids[0], ids[0], ids[i]);
      glShaderOp1EXT(GL_OP_MOV_EXT, kResult, ids[0]);
    });
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    GLint reported = 0;
    glGetIntegerv(GL_VERTEX_SHADER_LOCALS_EXT, &reported);
    EXPECT_EQ(reported, locals);
    const bool fits = locals <= 12;
    GLint optimised = 0;
    glGetIntegerv(GL_VERTEX_SHADER_OPTIMIZED_EXT, &optimised);
    EXPECT_EQ(optimised != 0, fits) << locals << " locals";

    const float sum = locals * (locals - 1) / 2.0f;
    const std::vector<sim::Draw> draws = CardDraws([] {
      glBegin(GL_POINTS);
      glVertex2f(0, 0);
      glEnd();
    });
    EXPECT_EQ(ctx->path->SoftwareTransformActive, !fits) << locals << " locals";
    if (fits) {
      ASSERT_EQ(draws.size(), 1u);
      ASSERT_EQ(draws[0].shaded.size(), 1u);
      EXPECT_THAT(draws[0].shaded[0].texCoords[0].value, Near({sum, 0, 0, locals * 1.0f}));
    }
    EXPECT_THAT(Interpreted().texCoord, Near({sum, 0, 0, locals * 1.0f})) << locals << " locals";
    glDisable(GL_VERTEX_SHADER_EXT);
  }
}

// The fields of an array draw while a shader is bound, and the register fast path that sends them: a normal array
// goes with its positions, a disabled one is the current normal read once, and without positions nothing is laid out.
TEST_F(Shaders, ArrayDrawsLayTheirFieldsOutForTheShadersInputs) {
  const float positions[] = {0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0};
  const float normals[] = {1, 0, 0, 0, 1, 0, 0.5f, 0.25f, 1};
  Define([&] { glShaderOp1EXT(GL_OP_MOV_EXT, kResult, glBindParameterEXT(GL_CURRENT_NORMAL)); });
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glNormalPointer(GL_FLOAT, 0, normals);
  // An array draw leaves the current normal undefined: it is given again before each.
  const auto draw = [] {
    glNormal3f(0.25f, 0.5f, 0.75f);
    glDrawArrays(GL_POINTS, 0, 3);
  };
  struct Case {
    const char* name;
    bool positions, normals;
    uint32_t fields;
    G2FastPathFormat fastPath;
    std::vector<Vec4> results;
  };
  const Case cases[] = {
      {"both arrays", true, true, 2, G2_FAST_PATH_NORMAL, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.5f, 0.25f, 1, 0}}},
      {"current normal", true, false, 2, 0, std::vector<Vec4>(3, Vec4{0.25f, 0.5f, 0.75f, 0})},
      {"no positions", false, true, 0, G2_FAST_PATH_NONE, {}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.positions ? glEnableClientState(GL_VERTEX_ARRAY) : glDisableClientState(GL_VERTEX_ARRAY);
    each.normals ? glEnableClientState(GL_NORMAL_ARRAY) : glDisableClientState(GL_NORMAL_ARRAY);
    if (each.positions) ExpectOnBothRoads(draw, each.results);
    // Feedback runs the shader on the processor; the card's draw lays the fields out again.
    CardDraws(draw);
    const G2ShaderArrayFormat& format = Layer().shaderEngine.arrays;
    ASSERT_EQ(format.count, each.fields);
    EXPECT_EQ(Layer().fastPathFormat, each.fastPath);
    if (each.fields == 0) {
      EXPECT_FALSE(format.fastPath);
      continue;
    }
    EXPECT_EQ(format.fields[0].array, &ctx->arrays->ArrayRecords[kVertexArray]);
    const G2ShaderArrayField& normal = format.fields[1];
    EXPECT_EQ(normal.input, 1u);
    EXPECT_EQ(normal.components, 3u);
    EXPECT_EQ(normal.array != nullptr, each.normals);
    EXPECT_EQ(normal.formatWord, each.normals ? 3u | 3u << 8 : 3u);
    EXPECT_EQ(format.clientDwords + format.constantDwords, 6u);
  }
}

// A vector variant's array feeds the variant's place; the register fast path has no such field, so the elements go
// one by one through the variant's entries, on the card as in the interpreter.
TEST_F(Shaders, AVariantArrayFeedsItsPlaceOutsideTheFastPath) {
  const GLuint variant = Symbol(GL_VARIANT_EXT);
  Define([&] { glShaderOp2EXT(GL_OP_ADD_EXT, kResult, variant, glBindParameterEXT(GL_CURRENT_NORMAL)); });
  const float positions[] = {0, 0, 0, 0.5f, 0, 0};
  const float values[] = {1, 2, 3, 4, 5, 6, 7, 8};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glVariantPointerEXT(variant, GL_FLOAT, 0, values);
  glEnableVariantClientStateEXT(variant);
  glNormal3f(0.5f, 0.25f, 0.125f);
  const auto draw = [] { glDrawArrays(GL_POINTS, 0, 2); };
  ExpectOnBothRoads(draw, {{1.5f, 2.25f, 3.125f, 4}, {5.5f, 6.25f, 7.125f, 8}});
  CardDraws(draw);
  const G2ShaderArrayFormat& format = Layer().shaderEngine.arrays;
  ASSERT_EQ(format.count, 3u);
  EXPECT_EQ(format.fields[1].input, 1u);
  EXPECT_EQ(format.fields[2].array, &ctx->arrays->ArrayRecords[kGenericArray]);
  EXPECT_EQ(Layer().fastPathFormat, G2_FAST_PATH_NONE);
}

// The fog coordinate and the weights reach the engine's inputs 15 and 12 at each vertex, so a program that reads them
// runs on the card; the fog coordinate reads (f, 0, 0, 1) whatever its swizzle does with the rest.
TEST_F(Shaders, FogCoordinatesAndWeightsReachTheEngine) {
  Use(Computing("TEMP t; ADD t, vertex.fogcoord.yxxw, vertex.weight; MOV out, t;"));
  const auto draw = [] {
    glBegin(GL_POINTS);
    for (const float f : {2.0f, -3.0f}) {
      const GLfloat weights[] = {0.25f * f, 0.5f};
      glWeightfvARB(2, weights);
      glFogCoordfEXT(f);
      glVertex2f(0, 0);
    }
    glEnd();
  };
  ExpectOnBothRoads(draw, {{0.5f, 2.5f, 2, 1}, {-0.75f, -2.5f, -3, 1}});
  CardDraws(draw);
  EXPECT_FALSE(ctx->path->SoftwareTransformActive);
}

// The compiled record notes the native instructions that write the position, and whether they are the combined
// matrix times the current vertex.
TEST_F(Shaders, ThePositionIsAnalysed) {
  const auto compiled = [&] {
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glEnd();
    return G2CurrentCompiled(*ctx, CurrentVertexShader(*ctx));
  };
  glBeginVertexShaderEXT();
  glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_MVP_MATRIX_EXT),
                 glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  glEndVertexShaderEXT();
  glEnable(GL_VERTEX_SHADER_EXT);
  const G2CompiledVertexShader* product = compiled();
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->positionInstructionCount, 4u);
  EXPECT_TRUE(product->positionIsMvpTimesVertex);

  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  Define([] {
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, kResult, glBindParameterEXT(GL_MVP_MATRIX_EXT),
                   glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  });
  const G2CompiledVertexShader* moved = compiled();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->positionInstructionCount, 1u);
  EXPECT_FALSE(moved->positionIsMvpTimesVertex);
}

// A strip long enough to fill command buffers goes on in the next one with its last vertices again; those take the
// variant values in force where they were given, not the ones current when the buffer filled. The value changes
// before every third vertex only, so a carried vertex need not have its own.
TEST_F(Shaders, CarriedVerticesKeepTheirOwnVariantValues) {
  const GLuint variant = Symbol(GL_VARIANT_EXT);
  Define([&] { glShaderOp1EXT(GL_OP_MOV_EXT, kResult, variant); });
  constexpr int kVertices = 12000;
  const std::vector<sim::Draw> draws = CardDraws([&] {
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < kVertices; ++i) {
      if (i % 3 == 0) glVariantfvEXT(variant, Vec4{static_cast<float>(i), 0, 0, 1}.data());
      glVertex2f(static_cast<float>(i % 2), static_cast<float>(i / 2));
    }
    glEnd();
  });
  ASSERT_GT(draws.size(), 1u) << "the strip fitted one buffer";
  size_t checked = 0;
  for (size_t d = 0; d < draws.size(); ++d) {
    for (const sim::g2::VertexOutputs& outputs : draws[d].shaded) {
      const int vertex = 2 * static_cast<int>(outputs.position.value[1]) + static_cast<int>(outputs.position.value[0]);
      ASSERT_EQ(outputs.texCoords[0].value[0], static_cast<float>(vertex / 3 * 3))
          << "draw " << d << ", vertex " << vertex;
      ++checked;
    }
  }
  EXPECT_GT(checked, static_cast<size_t>(kVertices));
}

// Scalar variants take components of inputs 12 and 15, where the back material and the fog coordinate also go.
TEST_F(Shaders, AScalarVariantTakesNoComponentThatABoundValueHolds) {
  const GLfloat ambient[] = {0.25f, 0.5f, 0.75f, 1};
  glMaterialfv(GL_BACK, GL_AMBIENT, ambient);
  const GLuint scalar = Symbol(GL_VARIANT_EXT, GL_SCALAR_EXT);
  Define([&] { glShaderOp2EXT(GL_OP_ADD_EXT, kResult, glBindMaterialParameterEXT(GL_BACK, GL_AMBIENT), scalar); });
  const GLfloat ten = 10;
  glVariantfvEXT(scalar, &ten);
  const auto draw = [] {
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glEnd();
  };
  ExpectOnBothRoads(draw, {{10.25f, 10.5f, 10.75f, 11}});
}

// The colour and the front emission both come in on input 2; the engine cannot have both.
TEST_F(Shaders, TwoValuesOfOneInputLeaveTheShaderToTheInterpreter) {
  const GLfloat emission[] = {0.125f, 0.25f, 0.375f, 0.5f};
  glMaterialfv(GL_FRONT, GL_EMISSION, emission);
  Define([&] {
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, glBindParameterEXT(GL_CURRENT_COLOR),
                   glBindMaterialParameterEXT(GL_FRONT, GL_EMISSION));
  });
  glColor4f(0.5f, 0.25f, 0, 0.25f);
  EXPECT_THAT(Interpreted().texCoord, Near({0.625f, 0.5f, 0.375f, 0.75f}));
  CardDraws([] {
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glEnd();
  });
  EXPECT_TRUE(ctx->path->SoftwareTransformActive);
}

TEST_F(Shaders, AProgramsAttributesAreTheCurrentValuesOfTheVertex) {
  Use(Computing("ADD out, vertex.texcoord[1], vertex.color; ADD out.w, vertex.texcoord[0].x, vertex.normal.z;"));
  const auto draw = [] {
    glBegin(GL_POINTS);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    glNormal3f(0, 0, 3);
    glTexCoord2f(4, 5);
    glMultiTexCoord4fARB(GL_TEXTURE1_ARB, 1, 2, 3, 4);
    glVertex2f(0, 0);
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 10, 20);
    glVertex2f(0, 0);
    glEnd();
  };
  ExpectOnBothRoads(draw, {{1.25f, 2.5f, 3.75f, 7}, {10.25f, 20.5f, 0.75f, 7}});
}

// Six vector variants take the places of inputs 2 to 7, which are also the registers of the secondary colour and of
// the coordinates of units 0 and 1.
TEST_F(Shaders, AnAttributeLeavesTheRegisterOfAVariantAlone) {
  std::vector<GLuint> variants;
  for (int i = 0; i < 6; ++i) variants.push_back(Symbol(GL_VARIANT_EXT));
  Define([&] {
    const GLuint sum = Symbol(GL_LOCAL_EXT);
    glShaderOp2EXT(GL_OP_ADD_EXT, sum, variants[1], variants[4]);
    glShaderOp2EXT(GL_OP_ADD_EXT, kResult, sum, variants[5]);
    for (int i : {0, 2, 3}) glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, variants[i]);
  });
  for (int i = 0; i < 6; ++i) {
    const Vec4 value{0, 0, 0, 0};
    glVariantfvEXT(variants[i], value.data());
  }
  const Vec4 one{1, 2, 3, 4}, four{10, 20, 30, 40}, five{100, 200, 300, 400};
  glVariantfvEXT(variants[1], one.data());
  glVariantfvEXT(variants[4], four.data());
  glVariantfvEXT(variants[5], five.data());
  const auto draw = [] {
    glBegin(GL_POINTS);
    glSecondaryColor3fEXT(0.5f, 0.5f, 0.5f);
    glTexCoord4f(7, 7, 7, 7);
    glMultiTexCoord4fARB(GL_TEXTURE1_ARB, 9, 9, 9, 9);
    glVertex2f(0, 0);
    glEnd();
  };
  const std::vector<Vec4> card = CardResults(draw);
  ASSERT_EQ(card.size(), 1u);
  EXPECT_THAT(card[0], Near({111, 222, 333, 444}));
  EXPECT_THAT(ctx->current->texCoords[0], Near({7, 7, 7, 7}));
  EXPECT_THAT(ctx->current->texCoords[1], Near({9, 9, 9, 9}));
}

// The fixed functions keep their materials in registers that are also inputs of a program: the front ambient colour
// in the secondary colour's, the back emission in the last unit's coordinates'. A program that reads the attribute
// finds it there again when it comes back, without the attribute being given again.
TEST_F(Shaders, AProgramGetsItsAttributesBackAfterTheFixedFunctionsUsedTheirRegisters) {
  const struct {
    const char* attribute;
    std::function<void()> give;
    Vec4 value;
  } kCases[] = {
      {"color", [] { glColor4f(0.25f, 0.5f, 0.75f, 0.5f); }, {0.25f, 0.5f, 0.75f, 0.5f}},
      {"color.secondary", [] { glSecondaryColor3fEXT(0.25f, 0.5f, 0.75f); }, {0.25f, 0.5f, 0.75f, 0}},
      {"texcoord[5]", [] { glMultiTexCoord4fARB(GL_TEXTURE5_ARB, 0.25f, 0.5f, 0.75f, 2); }, {0.25f, 0.5f, 0.75f, 2}},
  };
  const GLfloat material[] = {0.9f, 0.8f, 0.7f, 1};
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.attribute);
    Use(Computing(std::string("MOV out, vertex.") + each.attribute + ";"));
    each.give();
    EXPECT_THAT(OnCard().texCoords[0].value, Near(each.value));

    glDisable(GL_VERTEX_PROGRAM_ARB);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, material);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    EXPECT_FALSE(CardDraws([] {
                   glBegin(GL_POINTS);
                   glVertex2f(0, 0);
                   glEnd();
                 }).empty());
    glDisable(GL_LIGHTING);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    EXPECT_THAT(OnCard().texCoords[0].value, Near(each.value));
    EXPECT_THAT(Interpreted().texCoord, Near(each.value));
  }
}

TEST_F(Shaders, AMultiTexCoordTargetIsAUnitOfAnyOfTheThreeEnumerationsOrAPlainNumber) {
  Use(Computing("MOV out, vertex.texcoord[1];"));
  CoreValidateIfPending(*ctx);
  glMultiTexCoord1fARB(1, 6);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_THAT(ctx->current->texCoords[1], Near({6, 0, 0, 1}));
  glMultiTexCoord1fARB(0x8400, 7);
  EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
  EXPECT_THAT(ctx->current->texCoords[1], Near({6, 0, 0, 1}));
}

TEST_F(Shaders, TogglingTwoSidedProgramsSwitchesBetweenTwoCompiledRecords) {
  Use("!!ARBvp1.0\nMOV result.position, vertex.position; MOV result.color.back.primary, vertex.color;"
      "MOV result.texcoord, vertex.color;\nEND");
  const auto current = [&] {
    CoreValidateIfPending(*ctx);
    return G2CurrentCompiled(*ctx, CurrentVertexShader(*ctx));
  };
  const G2CompiledVertexShader* oneSided = current();
  ASSERT_NE(oneSided, nullptr);
  EXPECT_FALSE(oneSided->outputWritten[G2_OUT_BACK_COLOR0]);
  glEnable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
  const G2CompiledVertexShader* twoSided = current();
  ASSERT_NE(twoSided, nullptr);
  EXPECT_NE(twoSided, oneSided);
  EXPECT_TRUE(twoSided->outputWritten[G2_OUT_BACK_COLOR0]);
  glDisable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
  EXPECT_EQ(current(), oneSided);
  glEnable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
  EXPECT_EQ(current(), twoSided);
  EXPECT_EQ(G2CacheOf(*ctx, CurrentVertexShader(*ctx))->cachedCount, 2u);
}

// The processor's path turns the engine's clipping off, its vertices being clipped already; a program's vertices on
// the engine are clipped again, also when a later state change writes the register from its shadow.
TEST_F(Shaders, TheEngineClipsAProgramsVerticesAfterTheProcessorsPath) {
  Use(Computing("MOV out, vertex.color;"));
  EXPECT_EQ(OnCard().texCoords[0].written, 0xFu);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  CardDraws([] {
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0), glVertex2f(0.5f, 0), glVertex2f(0, 0.5f);
    glEnd();
  });
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_FOG);
  EXPECT_EQ(OnCard().texCoords[0].written, 0xFu);
  EXPECT_EQ(CardRegister(0x8B0) & 0x800, 0u);
}

TEST_F(Shaders, LeavingTheProgramsGivesTheVerticesBackToTheFixedFunctions) {
  Use(Computing("MOV out, vertex.color;"));
  EXPECT_EQ(OnCard().texCoords[0].written, 0xFu);
  glDisable(GL_VERTEX_PROGRAM_ARB);
  const std::vector<sim::Draw> draws = CardDraws([] {
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glEnd();
  });
  ASSERT_FALSE(draws.empty());
  for (const sim::Draw& each : draws) EXPECT_TRUE(each.shaded.empty());
  EXPECT_EQ(CardRegister(0x820) & 0x14, 0u);
  EXPECT_EQ(ctx->validation->ValidateProc, &gl::G2ValidateState);
}

// The words of the program's upload, with the optimiser of native code off.
class Upload : public Shaders {
 protected:
  void SetUp() override {
    Start();
    SetSetting(setting::kFastTcl.name, 1);
    SetSetting(setting::kShaderPostOptimize.name, 0);
    SetSetting(setting::kShaderPreOptimize.name, 0);
    Open();
  }

  Words Validated() {
    return Emitted([&] { CoreValidateIfPending(*ctx); });
  }

  static bool Holds(const Words& words, const Words& run) {
    return std::ranges::search(words, run).begin() != words.end();
  }
};

TEST_F(Upload, AMoveOfTheVertexIsOneInstructionAtTheStartOfTheFirstBank) {
  Use("!!ARBvp1.0\nMOV result.position, vertex.position;\nEND");
  const Words words = Validated();
  EXPECT_TRUE(Holds(words, {0x880, 0x10080, 0x00038881, 0x00F00403, 0x00D10001, 0x01248001, 0x01248001}));
  OnCard();
  EXPECT_EQ(CardRegister(0x825), 0x20000u);
  EXPECT_EQ(CardRegister(0x8B4), 0u);
}

TEST_F(Upload, AProgramLongerThanABankRunsOnIntoTheSecond) {
  Use(Computing("TEMP t; PARAM one = {1, 1, 1, 1}; MOV t, vertex.position;" + Repeat("ADD t, t, one;", 67) +
                "MOV out, t;"));
  const Words words = Validated();
  EXPECT_TRUE(Holds(words, {0x880, 0x10080, 0x00FF8881}));
  EXPECT_TRUE(Holds(words, {0x880, 0x10180, 0x00178881}));
  const sim::g2::VertexOutputs outputs = OnCard();
  EXPECT_EQ(CardRegister(0x8B4) >> 20, 69u);
  EXPECT_THAT(outputs.texCoords[0].value, Near({67, 67, 67, 68}));
  EXPECT_THAT(Interpreted().texCoord, Near({67, 67, 67, 68}));
}

// Between two draws a matrix changes: a program that binds it is sent again with the new matrix, one that binds none
// is left as it is, and nothing of the fixed functions goes to the engine's memory in its place.
TEST_F(Upload, AMatrixChangeSendsTheProgramAgainOnlyWhenItBindsAMatrix) {
  struct Case {
    const char* name;
    std::string program;
    bool sentAgain;
    Vec4 result;  // Of the point (1, 0, 0) after a quarter turn about z.
  };
  const Case cases[] = {
      {"bound",
       Computing("PARAM mv[4] = { state.matrix.modelview };"
                 "DP4 out.x, mv[0], vertex.position; DP4 out.y, mv[1], vertex.position;"
                 "DP4 out.z, mv[2], vertex.position; DP4 out.w, mv[3], vertex.position;"),
       true,
       {0, 1, 0, 1}},
      {"unbound", Computing("MOV out, vertex.position;"), false, {1, 0, 0, 1}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Use(each.program);
    OnCard({1, 0, 0, 1});
    glRotatef(90, 0, 0, 1);
    const Words words = Validated();
    EXPECT_EQ(Holds(words, {0x880, 0x10080}), each.sentAgain);
    if (!each.sentAgain) {
      EXPECT_EQ(std::ranges::count(words, 0x880u), 0);
    }
    EXPECT_THAT(OnCard({1, 0, 0, 1}).texCoords[0].value, Near(each.result));
    EXPECT_THAT(Interpreted({1, 0, 0, 1}).texCoord, Near(each.result));
  }
}

// Disabling one kind of program leaves the other in force; disabling both gives the engine back to the fixed
// functions, with the register writes that stop the program, and the ordinary procedures.
TEST_F(Upload, TheShaderModeEndsWhenBothKindsAreDisabled) {
  Define([] {});
  Use(Computing("MOV out, vertex.color;"));
  OnCard();
  glDisable(GL_VERTEX_SHADER_EXT);
  EXPECT_EQ(OnCard().texCoords[0].written, 0xFu);
  EXPECT_EQ(ctx->validation->ValidateProc, &gl::G2ValidateVertexShaderState);

  glDisable(GL_VERTEX_PROGRAM_ARB);
  const Words words = Validated();
  const auto stop = std::ranges::search(words, Words{0x8A1, 0, 0x820});
  ASSERT_FALSE(stop.empty());
  ASSERT_NE(stop.end(), words.end());
  EXPECT_EQ(*stop.end() & 0x14, 0u);
  EXPECT_EQ(ctx->validation->ValidateProc, &gl::G2ValidateState);
  EXPECT_EQ(ctx->layerValidation->SetupArrayFormats, &gl::G2SetupArrayFormats);
  EXPECT_TRUE(ctx->dirty->DirtyA.Empty());
}

// The engine samples a texture clamped to its border in both directions, so the program stays on the card; clamped
// in one only, with a narrowed range of levels or with a border, the texture and the program go to the processor,
// and come back once the texture is plain again.
TEST_F(Shaders, ATextureThatTheEngineCannotSampleTakesTheProgramOffTheCard) {
  const std::vector<uint32_t> texels(9, 0xFFFFFFFF);
  const auto plain = [&] {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -1000);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, 1000);
  };
  const struct {
    const char* name;
    std::function<void()> change;
    bool onCard;
  } kCases[] = {
      {"plain", [] {}, true},
      {"clamped to the border both ways",
       [] {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
       },
       true},
      {"clamped to the border in s only", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER); },
       false},
      {"a nearer finest level", [] { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -2); }, false},
      {"a nearer coarsest level", [] { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, 3); }, false},
      {"a border", [&] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 3, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels.data()); },
       false},
  };
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  Use(Computing("MOV out, vertex.color;"));
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    for (const bool changed : {true, false}) {
      plain();
      if (changed) each.change();
      ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
      const std::vector<sim::Draw> draws = CardDraws([] {
        glBegin(GL_POINTS);
        glVertex2f(0, 0);
        glEnd();
      });
      ASSERT_EQ(draws.size(), 1u);
      EXPECT_EQ(draws[0].shaded.empty(), changed && !each.onCard) << (changed ? "changed" : "plain again");
    }
  }
}

// While a program runs, patches are drawn as their plain triangles, as the processor's pipeline draws them: the engine
// runs the program and does not tessellate.
TEST_F(Shaders, NPatchesUnderAProgramAreDrawnByTheEngineUntessellated) {
  glEnable(GL_PN_TRIANGLES_ZRV);
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  Use(Computing("MOV out, vertex.color;"));
  const std::vector<sim::Draw> draws = CardDraws([] {
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glVertex2f(0, 0);
    glVertex2f(0.5f, 0);
    glVertex2f(0, 0.5f);
    glEnd();
  });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].shaded.size(), 3u);
  EXPECT_EQ(CardRegister(0x820) & 0x2, 0u);
  EXPECT_EQ(ctx->validation->ValidateProc, &gl::G2ValidateVertexShaderState);
}

}  // namespace
}  // namespace zrv::test
