/*
 * Loads fragment program texts through the GL entry points and checks the parser's errors and
 * limits, the parsed form, the state behind parameter bindings and the effect of enabling a
 * program. LoadText() passes a text as it is and returns the GL error, Load() wraps statements in
 * a header and END, and Parse() gives access to the parsed result. They all act on the program
 * that is bound. A refused text has to leave that program as it was, which several tests check by
 * reading the text back.
 */
#include <random>

#include "opengl/base/limits.h"
#include "opengl/base/unit_counts.h"
#include "opengl/shading/fragment/parameters.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/program_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/texture/object/binding.h"
#include "tests/support/core_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using testing::ElementsAre;

constexpr GLenum kTarget = GL_FRAGMENT_PROGRAM_ARB;

// Each # becomes the number of the repetition.
std::string Repeat(std::string_view text, int count) {
  // "TEMP t#;" repeated twice gives "TEMP t0;TEMP t1;", so repeated declarations do not clash.
  std::string all;
  for (int i = 0; i < count; ++i) {
    for (char c : text) all += c == '#' ? std::to_string(i) : std::string(1, c);
  }
  return all;
}

class FragmentProgram : public GlTest {
 protected:
  // With the third generation's limits.
  FragmentProgram() {
    // The test of the limits counts on these numbers. The unit counts below bound the indices, so
    // texture[16] and fragment.texcoord[8] are the first to be refused.
    ctx().programs->fragmentLimits = {94, 96, 16, 32, 32, 32, 10, 10, 0, 0, 32, 32, 63, 31, 4, 64, 32, 4};
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits = 16;
    ctx().coordUnitCounts->MaxTextureCoordUnits = 8;
  }
  ~FragmentProgram() override {
    // A freshly made record supplies the initial counts, which are put back before the base
    // fixture is taken down.
    const UnitCounts first;
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits =
        first.MaxTextureImageUnits;
    ctx().coordUnitCounts->MaxTextureCoordUnits = first.MaxTextureCoordUnits;
  }

  // Without a terminator, so that reading past the text is noticed.
  GLenum LoadText(std::string_view text) {
    const std::vector<char> exact(text.begin(), text.end());
    glProgramStringARB(kTarget, GL_PROGRAM_FORMAT_ASCII_ARB, exact.size(), exact.data());
    return TakeError();
  }
  GLenum Load(const std::string& statements) { return LoadText("!!ARBfp1.0\n" + statements + " END"); }

  // A refused text counts as a failure and shows its message. The reference leads into the bound
  // program, so it should be used before another text is loaded.
  const ParsedFragmentProgram& Parse(const std::string& statements) {
    EXPECT_EQ(Load(statements), GL_NO_ERROR) << statements << "\n" << Message();
    return *ProgBoundFragmentProgram(ctx()).parsed;
  }

  static std::string Message() { return reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB)); }
  static GLint Position() {
    GLint position = 0;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    return position;
  }
  static std::string Text() {
    // A text may hold zero bytes, so its length is asked for first and sizes the string.
    GLint length = 0;
    glGetProgramivARB(kTarget, GL_PROGRAM_LENGTH_ARB, &length);
    std::string text(length, '\0');
    glGetProgramStringARB(kTarget, GL_PROGRAM_STRING_ARB, text.data());
    return text;
  }
};

TEST_F(FragmentProgram, ARefusedTextIsLocatedAndLeavesTheOldOne) {
  const std::string good = "!!ARBfp1.0\nEND\n";
  ASSERT_EQ(LoadText(good), GL_NO_ERROR);
  EXPECT_EQ(Position(), -1);
  EXPECT_EQ(Message(), "");

  const std::tuple<std::string, int, std::string> cases[] = {
      {"!!ARBfp1.0\nTEMP state;\nEND", 16, "line 2: reserved variable name"},
      {"!!ARBfp", 7, "line 1: invalid header"},
      {"!!ILfs1.0 x", 2, "line 1: invalid header"},
      {"!!ARBfp1.0\r\n# a ~\r\n\n\r?", 21, "line 5: invalid character"},
      {"!!ARBfp1.0 END x", 15, "line 1: unexpected token"},
      {"!!ARBfp1.0 TEMP a;\n\n", 17, "line 1: unexpected token"},
      {"!!ARBfp1.0 OPTION ARB_fog_exp; OPTION ARB_fog_linear;\nEND\n\n", 54, "line 2: more than one fog option"},
  };
  for (const auto& [text, position, message] : cases) {
    EXPECT_EQ(LoadText(text), GL_INVALID_OPERATION) << text;
    EXPECT_EQ(Position(), position) << text;
    EXPECT_EQ(Message(), message);
    EXPECT_EQ(Text(), good);
  }
}

TEST_F(FragmentProgram, EachMistakeHasItsMessage) {
  // The loop puts the declarations of r and of c, an array of four, in front of every statement.
  // So c[4] is just past the end, and s is not declared.
  const std::pair<std::string, std::string> cases[] = {
      {"OPTION ARB_fog_exp;", "invalid statement"},
      {"KIL_SAT r;", "invalid statement"},
      {"TEMP MOV;", "internal error"},
      {"TEMP a, a;", "redeclared variable name"},
      {"ALIAS a = a;", "undefined variable binding in alias"},
      {"ALIAS a = 1;", "invalid variable name"},
      {"MOV r, 1e;", "Invalid scientific notation."},
      {"MOV r, 2x;", "invalid suffix on number"},
      {"ATTRIB a = state.fog;", "invalid fragment attribute binding"},
      {"MOV r, fragment.fog;", "invalid fragment attribute binding item"},
      {"MOV r, fragment.color.xyzw;", "invalid color type"},
      {"MOV r, fragment.texcoord[8];", "invalid texture coordinate"},
      {"MOV result.fog, r;", "invalid result binding"},
      {"MOV result.color[1], r;", "unexpected token"},
      {"PARAM p[0] = {1};", "invalid parameter array size"},
      {"PARAM p[33] = {1};", "invalid parameter array size"},
      {"PARAM p[2] = {1, 2, 3};", "too many array initializers"},
      {"PARAM p[3] = {state.matrix.mvp};", "too many array initializers"},
      {"PARAM p[3] = {1, 2};", "array size and binding count mismatch"},
      {"PARAM p = r;", "invalid parameter binding"},
      {"PARAM p = -{1};", "invalid constant"},
      {"PARAM p = {1, 2, 3, 4, 5};", "unexpected token"},
      {"PARAM p = program.env[0..1];", "unexpected token"},
      {"PARAM p[] = {program.env[3..0]};", "invalid program parameter range"},
      {"MOV r, program.fog;", "invalid program parameter type"},
      {"MOV r, program.env[32];", "invalid program environment parameter number"},
      {"MOV r, program.local[4294967296];", "invalid program local parameter number"},
      {"MOV r, state.color;", "invalid state binding"},
      {"MOV r, state.material.back.half;", "invalid material property"},
      {"MOV r, state.light[8].half;", "invalid light number"},
      {"MOV r, state.light[0].emission;", "invalid light property"},
      {"MOV r, state.light[0].spot.half;", "invalid spot light property"},
      {"MOV r, state.lightmodel.front.ambient;", "invalid light model property"},
      {"MOV r, state.lightprod[0].emission;", "invalid light product property"},
      {"MOV r, state.fog.range;", "invalid fog property"},
      {"MOV r, state.depth.color;", "invalid depth property"},
      {"MOV r, state.texenv[3].color;", "invalid legacy texture unit"},
      {"MOV r, state.texenv.fog;", "invalid texenv property"},
      {"MOV r, state.matrix.color;", "invalid matrix property"},
      {"MOV r, state.matrix.mvp;", "missing matrix row selector"},
      {"MOV r, state.matrix.mvp.[0];", "invalid matrix modifier"},
      {"MOV r, state.matrix.mvp.inverse.x;", "invalid matrix row selector"},
      {"MOV r, state.matrix.mvp.row[4];", "invalid matrix row number"},
      {"PARAM p[] = {state.matrix.mvp.row[2..1]};", "invalid matrix row range"},
      {"MOV r, state.matrix.modelview[4].row[0];", "invalid modelview matrix number"},
      {"MOV r, state.matrix.program[32].row[0];", "invalid program matrix number"},
      {"MOV r, state.matrix.palette[0].row[0];", "invalid palette matrix number"},
      {"MOV 1, r;", "invalid destination register"},
      {"MOV c, r;", "invalid destination register type"},
      {"MOV r, s;", "undefined variable"},
      {"MOV r, --r;", "invalid source register"},
      {"OUTPUT o = result.depth; MOV r, o;", "invalid source register type"},
      {"MOV r, c[r];", "invalid array addressing"},
      {"MOV r, c[4];", "invalid array index"},
      {"MOV r.xyzwx, r;", "invalid writemask"},
      {"MOV r.xg, r;", "invalid writemask components"},
      {"MOV r.xx, r;", "invalid writemask order"},
      {"MOV r, r.xy;", "invalid swizzle suffix"},
      {"MOV r, r.xyzg;", "invalid swizzle suffix"},
      {"RCP r, r.xyzw;", "invalid component"},
      {"SWZ r, r, x, g, 0, 1;", "invalid extended swizzle selector"},
      {"SWZ r, r, x, y, 2, 1;", "invalid extended swizzle selector"},
      {"TEX r, r, r, 2D;", "invalid texture image unit"},
      {"TEX r, r, texture[16], 2D;", "invalid texture image unit number"},
      {"TEX r, r, texture, 2DX;", "invalid texture target"},
      {"TEX r, c[0], texture, 2D; TXP r, c[0], texture[0], CUBE;", "multiple targets on texture context"},
  };
  for (const auto& [statement, message] : cases) {
    EXPECT_EQ(Load("TEMP r; PARAM c[] = {program.env[0..3]};" + statement), GL_INVALID_OPERATION) << statement;
    EXPECT_EQ(Message(), "line 2: " + message) << statement;
  }
}

TEST_F(FragmentProgram, EachLimitCanBeReachedButNotPassed) {
  // Each row gives a start, a statement, how often it fits after that start, and the message for
  // one more. The start may use up part of a limit: linear fog leaves 63 - 2 = 61 instructions and
  // the squared exponential 63 - 4 = 59. Naming the same fog option twice costs one temporary, not
  // two.
  const std::tuple<std::string, std::string, int, std::string> cases[] = {
      {"", "TEMP t#;", 16, "too many temporaries"},
      {"OPTION ARB_fog_exp; OPTION ARB_fog_exp;", "TEMP t#;", 15, "too many temporaries"},
      {"TEMP r;", "MOV r, r;", 63, "too many ALU instructions"},
      {"OPTION ARB_fog_linear; TEMP r;", "MOV r, r;", 61, "too many ALU instructions"},
      {"OPTION ARB_fog_exp2; TEMP r;" + Repeat("KIL r;", 31), "MOV r, r;", 59, "too many ALU instructions"},
      {"", "KIL 1;", 31, "too many texture instructions"},
      {"", "PARAM p# = #;", 32, "too many constants"},
      {"OPTION ARB_fog_exp;", "PARAM p# = program.env[#];", 30, "too many program parameters"},
      {"KIL fragment.color; KIL fragment.position; KIL fragment.fogcoord;", "KIL fragment.texcoord[#];", 7,
       "too many fragment attributes"},
      {"TEMP r;", "TEX r, r, texture, 2D;", 4, "too many indirections"},
      {"TEMP r, s;", "MOV s, r; TEX r, 1, texture, 2D;", 3, "too many indirections"},
  };
  for (const auto& [start, statement, limit, message] : cases) {
    EXPECT_EQ(Load(start + Repeat(statement, limit)), GL_NO_ERROR) << statement << Message();
    // In the attribute row the eighth statement names texcoord[7], which is still a valid set, so
    // it is the count that refuses it.
    EXPECT_EQ(Load(start + Repeat(statement, limit + 1)), GL_INVALID_OPERATION) << statement;
    EXPECT_EQ(Message(), "line 2: " + message);
  }
}

TEST_F(FragmentProgram, TheParsedFormSharesSlotsAndRecordsWhatIsUsed) {
  const ParsedFragmentProgram& program = Parse(
      "OPTION ZRV_draw_buffers; TEMP color, t; ALIAS u = t;"
      "MAD_SAT u.xz, -2.0, fragment.color.secondary.bgra, {.5, -1.e1};"
      "PARAM c[] = {program.env[2..3], 2}; ATTRIB unread = fragment.position;"
      "SWZ color, c[2], x, -y, 0, -1;"
      "TXP_SAT result.color[2], fragment.texcoord[5], texture[9], RECT;"
      "XPD_SAT result.depth.z, c[1].w, program.env[3];"
      "KIL u;");

  const auto code = program.instructions;
  ASSERT_EQ(code.size(), 5u);
  // An end mark stands right behind the counted instructions, so index 5 is within the storage.
  EXPECT_EQ(code.data()[5].opcode, FP_OP_END);
  // The literal -2.0 and the 2 in c[2] share one constant, with the sign kept in the operand. A
  // vector of two numbers is completed with z = 0 and w = 1.
  EXPECT_THAT(program.constants, ElementsAre(Vec4{2, 2, 2, 2}, Vec4{0.5f, -10, 0, 1}));
  EXPECT_EQ(program.parameters.size(), 4u);  // the declared three, then the vector
  EXPECT_EQ(program.attributes[0].item, FP_ITEM_POSITION);

  const auto source = [&](int i, int n) {
    const FragmentProgramOperand& operand = code[i].sources[n];
    return std::tuple(operand.kind, operand.index, operand.swizzle, operand.negate);
  };
  EXPECT_EQ(std::tuple(code[0].opcode, code[0].destinationIndex, code[0].writeMask), std::tuple(47u, 1, 0b0101u));
  // Declared parameters come first, so the literal is found at c[2] although it is used before c
  // is declared.
  EXPECT_EQ(source(0, 0), std::tuple(FP_REG_PARAM, 2, FpSwizzle{0, 1, 2, 3}, true));
  EXPECT_EQ(source(0, 1), std::tuple(FP_REG_ATTRIB, 1, FpSwizzle{2, 1, 0, 3}, false));
  // SWZ keeps the sign in each selector and leaves negate false: x is 0, -y is 7, 0 is 4 and -1 is
  // 10.
  EXPECT_EQ(source(1, 0), std::tuple(FP_REG_PARAM, 2, FpSwizzle{0, 7, 4, 10}, false));
  EXPECT_EQ(std::tuple(code[2].TextureUnit(), code[2].TextureTarget()), std::tuple(9u, FpTarget::kRectangle));
  EXPECT_EQ(program.colorOutputs[2], 2);
  EXPECT_EQ(code[3].opcode, 64u);
  EXPECT_EQ(source(3, 0), std::tuple(FP_REG_PARAM, 1, FpSwizzle{3, 3, 3, 3}, false));
  // program.env[3] is already c[1], so both operands point at parameter 1.
  EXPECT_EQ(code[3].sources[1].index, 1);

  const FragmentProgramUsage& usage = program.usage;
  EXPECT_TRUE(usage.readsSecondaryColor && usage.containsKil && usage.writesDepth);
  // The position is declared as an attribute, but no instruction reads it, and only reads count
  // here.
  EXPECT_FALSE(usage.readsPosition || usage.usesFog);
  EXPECT_EQ(std::tuple(usage.texCoordMask, usage.textureUnitMask), std::tuple(1u << 5, 1u << 9));
  // KIL counts as a texture instruction. It reads a temporary that MAD wrote, which starts the
  // second indirection.
  EXPECT_EQ(std::tuple(program.aluInstructionCount, program.textureInstructionCount, program.indirectionCount),
            std::tuple(3, 2, 2));
}

TEST_F(FragmentProgram, BindingsFetchTheCurrentState) {
  glMaterialfv(GL_BACK, GL_DIFFUSE, Vec4{0.5f, 0.25f, 1, 0.75f}.data());
  glMaterialf(GL_FRONT, GL_SHININESS, 7);
  glLightfv(GL_LIGHT2, GL_DIFFUSE, Vec4{0.5f, 1, 0, 0}.data());
  // Given while the modelview is the identity, so the light lies along +x. Its half vector is then
  // (1, 0, 0) + (0, 0, 1), normalised to 0.70711 in x and z.
  glLightfv(GL_LIGHT2, GL_POSITION, Vec4{5, 0, 0, 0}.data());
  glLightf(GL_LIGHT2, GL_SPOT_EXPONENT, 3);
  glDepthRange(0.25, 0.75);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, Vec4{2, 0.5f, 0, 1}.data());
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_END, 4);
  glTranslatef(1, 2, 3);
  glRotatef(90, 0, 0, 1);
  glMatrixMode(GL_PROJECTION);
  // The zero makes the projection singular. Its inverse binding then yields the row of the matrix
  // itself, starting with 2 and not with 1/2.
  glScalef(2, 0, 1);
  glMatrixMode(GL_MATRIX5_ARB);
  glScalef(1, 1, 9);
  glProgramEnvParameter4fARB(kTarget, 31, 1, 2, 3, 4);
  glProgramLocalParameter4fARB(kTarget, 31, 5, 6, 7, 8);

  // Some components are derived. The fourth of the attenuation is the spot exponent, that of the
  // spot direction is cos 180 = -1, the scene colour is 0.2 * 0.2 = 0.04, fog ends with 1 / (4 -
  // 0) = 0.25, and the depth range adds 0.75 - 0.25 = 0.5. The 2 in the texture colour arrives
  // clamped to 1.
  const std::pair<std::string, Vec4> cases[] = {
      {"state.material.back.diffuse", {0.5f, 0.25f, 1, 0.75f}},
      {"state.material.shininess", {7, 0, 0, 1}},
      {"state.light[2].attenuation", {1, 0, 0, 3}},
      {"state.light[2].spot.direction", {0, 0, -1, -1}},
      {"state.light[2].half", {0.70711f, 0, 0.70711f, 1}},
      {"state.lightmodel.back.scenecolor", {0.04f, 0.04f, 0.04f, 0.75f}},
      {"state.lightprod[2].back.diffuse", {0.25f, 0.25f, 0, 0.75f}},
      {"state.fog.params", {1, 0, 4, 0.25f}},
      {"state.depth.range", {0.25f, 0.75f, 0.5f, 1}},
      {"state.texenv.color", {1, 0.5f, 0, 1}},
      {"state.matrix.modelview.row[0]", {0, -1, 0, 1}},
      {"state.matrix.modelview.transpose.row[3]", {1, 2, 3, 1}},
      {"state.matrix.modelview.inverse.row[0]", {0, 1, 0, -2}},
      {"state.matrix.modelview.invtrans.row[3]", {-2, 1, -3, 1}},
      {"state.matrix.projection.inverse.row[0]", {2, 0, 0, 0}},  // singular
      {"state.matrix.program[5].row[2]", {0, 0, 9, 0}},
      {"program.env[31]", {1, 2, 3, 4}},
      {"program.local[31]", {5, 6, 7, 8}},
      {"1", {-1, -1, -1, -1}},
  };
  for (const auto& [binding, expected] : cases) {
    // The fill shows whether anything was fetched: a literal is not state, so its row expects the
    // -1s untouched.
    Vec4 value{-1, -1, -1, -1};
    ProgFetchStateParameter(ctx(), Parse("KIL " + binding + ";").parameters[0], value);
    EXPECT_THAT(value, Near(expected)) << binding;
  }
  glProgramEnvParameter4fARB(kTarget, 32, 0, 0, 0, 0);
  EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
}

TEST_F(FragmentProgram, TheLayerSeesTheCandidateAndMayRefuseIt) {
  // Stands in for the layer: it gives the candidate a compiled form, stores the text's length as
  // its native instruction count and accepts IL texts only. The count later tells which
  // candidate's record was kept.
  ctx().layerPrograms->CompileFragmentProgram = [](GlContext&, FragmentProgramRecord& record, bool) {
    struct StandInForm : CompiledFragmentForm {
      uint64_t word;
    };
    bool fresh = false;
    static_cast<void>(MakeCompiledFormIn<StandInForm>(record.compiled, 0, fresh));
    record.native.instructions = record.parsed->text.size();
    return record.parsed->isIlText;
  };
  // The words of the smallest pixel program: the stream mark, the version, and the end.
  const std::string il = std::string("!!ILfs1.0\n") + std::string("\x01\0\0\0\x01\0\x01\0\x20\0\0\0", 12);
  ASSERT_EQ(LoadText(il), GL_NO_ERROR);
  EXPECT_EQ(LoadText("!!ARBfp1.0 END"), GL_INVALID_OPERATION);
  EXPECT_EQ(Position(), 14);
  EXPECT_EQ(Text(), il);
  EXPECT_EQ(ProgBoundFragmentProgram(ctx()).parsed->text, il);
  // The IL text has 10 bytes of header and 12 of words. The refused candidate would have left 14
  // here.
  EXPECT_EQ(ProgBoundFragmentProgram(ctx()).native.instructions, 22);
  // The hook accepts any IL text, so this refusal is due to the words themselves.
  EXPECT_EQ(LoadText("!!ILfs1.0\nanything"), GL_INVALID_OPERATION) << "no program has those words";
}

TEST_F(FragmentProgram, AnEnabledProgramTakesOverFogAndTheTextureUnits) {
  glEnable(GL_FOG);
  glEnable(GL_TEXTURE_2D);
  Parse(
      "TEMP r; TEX r, fragment.texcoord[0], texture[3], CUBE; KIL fragment.texcoord[2];"
      "ADD result.depth, fragment.fogcoord, fragment.position;");
  const FogEnables& fogEnables = *ctx().fogEnables;
  constexpr Flags kRequests{FragmentInputEnable::kFragmentProgramFog, FragmentInputEnable::kFragmentProgramPosition,
                            FragmentInputEnable::kFragmentProgramDepth, FragmentInputEnable::kFragmentProgramKil};
  const auto expectProgram = [&](bool on) {
    EXPECT_EQ(ctx().fragmentInputEnables->flags & kRequests, on ? kRequests : Flags<FragmentInputEnable>{});
    EXPECT_EQ(ctx().fixedFunctionKey->state.Has(FixedFunctionBit::kPositionInterpolant), on);
    EXPECT_EQ(fogEnables.Has(FogEnable::kFixedFog), !on);
    EXPECT_EQ(TexIsUnitEnabled(ctx(), 0), !on);
    EXPECT_EQ(TexEnabledTargets(ctx(), 3).Has(UnitEnable::kTextureCubeMap), on);
    // The application's own enable still reads back as set, even while unit 0 no longer counts as
    // enabled.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  };
  // A loaded program changes nothing until its target is enabled.
  expectProgram(false);

  glEnable(kTarget);
  expectProgram(true);
  // The program uses coordinate sets 0 and 2, so the fog distance gets the first free one, 1, and
  // the position the next, 3.
  EXPECT_EQ(ctx().fragmentProgram->derived.fogInterpolator, 1u);
  EXPECT_EQ(ctx().fragmentProgram->derived.positionInterpolator, 3u);
  EXPECT_EQ(ctx().features->EnabledUnitLimit, 4u);

  // Writing the value that is already there must mark nothing as dirty; a real change marks the
  // bound state.
  ctx().dirty->DirtyFragmentProgramParts = {};
  glProgramEnvParameter4fARB(kTarget, 0, 0, 0, 0, 0);
  EXPECT_TRUE(ctx().dirty->DirtyFragmentProgramParts.Empty());
  glProgramEnvParameter4fARB(kTarget, 0, 1, 0, 0, 0);
  EXPECT_EQ(ctx().dirty->DirtyFragmentProgramParts, Flags(FragmentProgramPart::kBoundState));

  glBindProgramARB(kTarget, 1);  // has no text
  EXPECT_FALSE(ctx().fragmentInputEnables->flags.Any(kRequests) || TexIsUnitEnabled(ctx(), 3));
  glBindProgramARB(kTarget, 0);
  expectProgram(true);
  glDisable(kTarget);
  expectProgram(false);
}

TEST_F(FragmentProgram, NeitherShortageOfMemoryNorDamagedTextHarmsTheLoadedProgram) {
  const std::string text =
      "!!ARBfp1.0\nOPTION ARB_fog_exp2; TEMP a, b; PARAM m[] = {state.matrix.texture[1].invtrans.row[1..3], {1e3, "
      "-.5}};"
      "ALIAS n = m; ATTRIB t = fragment.texcoord[1]; TXB a.xy, t, texture[2], 3D; POW b, a.x, n[3].g;"
      "SWZ_SAT result.color, b, -1, r, g, 0; END";
  Parse("");
  std::string loaded = Text();
  for (int successes = 0;; ++successes) {
    // Lets that many allocations through and fails the next, so the failure moves one step on in
    // each round until the text loads. After each failure the earlier text must still read back.
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    const GLenum error = LoadText(text);
    if (error == GL_NO_ERROR) break;
    ASSERT_EQ(error, GL_OUT_OF_MEMORY);
    ASSERT_EQ(Text(), loaded);
  }
  machine().faults().Fail(sim::Service::kUserAllocation, 0, 0);

  loaded = text;
  std::mt19937 random(1);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = text;
    // Replaces up to 3 characters with up to 5 from elsewhere in the same text, so the damage is
    // often made of valid pieces. The fixed seed makes a failing round repeatable.
    damaged.replace(random() % text.size(), random() % 4, text, random() % text.size(), random() % 6);
    // Some damaged texts are still valid and become the loaded program, so the expected text has
    // to follow them.
    if (LoadText(damaged) == GL_NO_ERROR) loaded = damaged;
    ASSERT_EQ(Text(), loaded);
  }
}

}  // namespace
}  // namespace zrv::test
