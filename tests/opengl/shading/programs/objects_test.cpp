// Program objects: their names, bindings, parameters and queries, within a context and between contexts.
#include "tests/opengl/shading/programs/program_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;

class ProgramObjects : public ProgramTest {
 protected:
  // A program whose result is its name.
  void Define(GLuint name) {
    // The program writes its own name to every component of the result, so Result()[0] tells which
    // program ran. Define(0) gives the default object a text in the same way.
    glBindProgramARB(kVertex, name);
    Use(Computing("MOV out, " + std::to_string(name) + ";"));
  }

  static void Delete(GLuint name) { glDeleteProgramsARB(1, &name); }
};

TEST_F(ProgramObjects, ANameBecomesAnObjectWhenItIsBound) {
  // Binding a name that was never generated makes it an object, so name 2 is taken and the three
  // generated names skip it: 1, 3, 4.
  glBindProgramARB(kFragment, 2);
  GLuint names[3] = {};
  glGenProgramsARB(3, names);
  EXPECT_THAT(names, ElementsAre(1, 3, 4));
  EXPECT_FALSE(glIsProgramARB(1) || glIsProgramARB(0));

  glBindProgramARB(kVertex, 1);
  EXPECT_TRUE(glIsProgramARB(1));
  // An object that was bound but never given a text answers -1 for its length, not 0. The
  // fixture's Text() clamps this before it sizes its buffer.
  EXPECT_EQ(Query(GL_PROGRAM_LENGTH_ARB), -1);
  EXPECT_EQ(Query(GL_PROGRAM_FORMAT_ARB), 0);
  // Name 2 already belongs to the fragment target, so the vertex target refuses it and both
  // bindings stay as they were.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBindProgramARB(kVertex, 2));
  EXPECT_EQ(Query(GL_PROGRAM_BINDING_ARB), 1);
  EXPECT_EQ(Query(GL_PROGRAM_BINDING_ARB, kFragment), 2);
}

TEST_F(ProgramObjects, DeletingKeepsOtherBindingsAndFallsBackOnTheDefault) {
  // The loop includes 0, which gives the default program a text of its own. Without that there
  // would be nothing to run once the bound program is deleted below.
  for (GLuint name = 0; name < 20; ++name) Define(name);
  glBindProgramARB(kFragment, 20);
  glBindProgramARB(kVertex, 10);
  // The list holds a duplicate, the default name and a name that was never used. None of them
  // raises an error, and the bound programs 10 and 20 are not in it.
  const GLuint names[] = {3, 0, 77, 15, 3};
  EXPECT_GL_ERROR(GL_NO_ERROR, glDeleteProgramsARB(5, names));
  EXPECT_EQ(Result()[0], 10);
  EXPECT_EQ(Query(GL_PROGRAM_BINDING_ARB, kFragment), 20);

  // Deleting a bound program puts its target back on name 0, for each target separately. The zeros
  // in the result come from Define(0).
  Delete(10);
  Delete(20);
  EXPECT_EQ(Query(GL_PROGRAM_BINDING_ARB), 0);
  EXPECT_EQ(Query(GL_PROGRAM_BINDING_ARB, kFragment), 0);
  EXPECT_THAT(Result(), Is({0, 0, 0, 0}));
  glBindProgramARB(kVertex, 19);
  EXPECT_EQ(Result()[0], 19);
}

TEST_F(ProgramObjects, BadArgumentsAreRefused) {
  float values[4] = {};
  GLint value = 7;
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glProgramStringARB(kVertex, 0, 1, "x"));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glProgramStringARB(0, GL_PROGRAM_FORMAT_ASCII_ARB, 1, "x"));
  // A failed load comes first, so that a message or position left over from it would show in the
  // two checks after the next call.
  Load("x");
  // With a length of 0 the wrong format is answered with GL_INVALID_OPERATION, while the same
  // format with a length of 1 gave GL_INVALID_ENUM above.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glProgramStringARB(kVertex, 0, 0, "x"));
  EXPECT_EQ(ErrorPosition(), -1);
  EXPECT_EQ(ErrorString(), "");

  EXPECT_GL_ERROR(GL_INVALID_ENUM, glBindProgramARB(0, 1));
  EXPECT_GL_ERROR(GL_NO_ERROR, glGenProgramsARB(-1, nullptr));
  EXPECT_GL_ERROR(GL_NO_ERROR, glDeleteProgramsARB(-1, nullptr));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glProgramEnvParameter4fvARB(0, 0, values));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glProgramEnvParameter4fvARB(kVertex, 65535, values));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glGetProgramEnvParameterfvARB(kVertex, 65535, values));
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glGetProgramLocalParameterfvARB(kFragment, 24, values));
  // The two queries treat a wrong target as GL_INVALID_OPERATION, unlike the commands above, and
  // only a wrong name as GL_INVALID_ENUM. A refused query writes nothing, so `value` is still 7 at
  // the end.
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glGetProgramivARB(0, GL_PROGRAM_LENGTH_ARB, &value));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetProgramivARB(kVertex, GL_PROGRAM_STRING_ARB, &value));
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glGetProgramStringARB(0, GL_PROGRAM_STRING_ARB, values));
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetProgramStringARB(kVertex, GL_PROGRAM_LENGTH_ARB, values));
  EXPECT_EQ(value, 7);

  // Between glBegin and glEnd these commands are refused for their place, not for their arguments.
  glBegin(GL_POINTS);
  EXPECT_EQ(Load(Program("")), GLenum{GL_INVALID_OPERATION});
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBindProgramARB(kVertex, 1));
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, SetEnv(0, {}));
  glEnd();
}

TEST_F(ProgramObjects, EnvironmentParametersAreTheContextsAndLocalOnesTheProgramsOwn) {
  // The text names locals 1 and 9. The second is declared but used by no instruction, and it must
  // still count as one the program has.
  const std::string text = Computing("ADD out, program.env[3], program.local[1]; PARAM unused = program.local[9];");
  glProgramEnvParameter4dARB(kVertex, 3, 1, 2, 3, 4);
  for (GLuint name : {1, 2}) {
    glBindProgramARB(kVertex, name);
    Use(text);
    // Local 1 holds 10 in program 1 and 20 in program 2, while env[3] is set once for both. The x
    // results are therefore 1 + 20 = 21 and 1 + 10 = 11.
    glProgramLocalParameter4fARB(kVertex, 1, 10.0f * name, 0, 0, 0);
  }
  EXPECT_THAT(Result(), Is({21, 2, 3, 4}));
  glBindProgramARB(kVertex, 1);
  EXPECT_THAT(Result(), Is({11, 2, 3, 4}));

  const double given[4] = {5, 6, 7, 8};
  double read[4];
  // A vertex program accepts only locals that its text names, so 0 is refused here and 9 accepted
  // below. The fragment target takes 9 with no text loaded.
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glProgramLocalParameter4dvARB(kVertex, 0, given));
  for (GLenum target : {kVertex, kFragment}) {
    glProgramLocalParameter4dvARB(target, 9, given);
    glGetProgramLocalParameterdvARB(target, 9, read);
    EXPECT_THAT(read, ElementsAre(5, 6, 7, 8));
    EXPECT_GL_ERROR(GL_NO_ERROR, glGetProgramEnvParameterdvARB(target, 2, read));
    EXPECT_THAT(read, ElementsAre(0, 0, 0, 0));
  }
}

TEST_F(ProgramObjects, ARefusedTextLeavesTheProgramAndItsCounts) {
  // The current colour is 1 in each component, so the result is (1 + 1) * 3 = 6. The counts
  // include the MOV that Computing adds (3 instructions), a and both elements of b (3
  // temporaries), the constants 1 and 3 (2 parameters), and position and colour (2 attributes).
  const std::string text = Computing("TEMP a, b[2]; ADD a, vertex.color, 1; MUL out, a, 3;");
  Use(text);
  EXPECT_EQ(Load(Program("MOV")), GLenum{GL_INVALID_OPERATION});
  EXPECT_EQ(Load(Program("ADDRESS a; PARAM p[] = { program.local[0] }; MOV result.color, p[a.x +1];")),
            GLenum{GL_INVALID_OPERATION});
  // Only the refused text names local 0. Had any of it been kept, this call would succeed.
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glProgramLocalParameter4fARB(kVertex, 0, 0, 0, 0, 0));

  EXPECT_EQ(Text(), text);
  EXPECT_THAT(Result(), Is({6, 6, 6, 6}));
  const std::pair<GLenum, GLint> answers[] = {
      {GL_PROGRAM_FORMAT_ARB, GL_PROGRAM_FORMAT_ASCII_ARB},
      {GL_PROGRAM_INSTRUCTIONS_ARB, 3},
      {GL_PROGRAM_TEMPORARIES_ARB, 3},
      {GL_PROGRAM_PARAMETERS_ARB, 2},
      {GL_PROGRAM_ATTRIBS_ARB, 2},
      {GL_PROGRAM_NATIVE_PARAMETERS_ARB, 2},
      {GL_PROGRAM_NATIVE_ATTRIBS_ARB, 2},
      {GL_PROGRAM_ALU_INSTRUCTIONS_ARB, 0},
      {GL_MAX_PROGRAM_ATTRIBS_ARB, 32},
      {GL_MAX_PROGRAM_TEX_INDIRECTIONS_ARB, 0},
      {GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, 65535},
  };
  for (const auto& [name, expected] : answers) EXPECT_EQ(Query(name), expected) << std::hex << name;
  EXPECT_EQ(Query(GL_MAX_PROGRAM_TEX_INDIRECTIONS_ARB, kFragment), 4);
}

TEST_F(ProgramObjects, ShortageOfMemoryChangesNothing) {
  Define(1);
  const std::string old = Text();
  const auto checkUnchanged = [&] {
    EXPECT_EQ(Text(), old);
    EXPECT_EQ(Result()[0], 1);
  };
  // The text combines an address register, an alias, a macro and an array of mixed parameters, so
  // that many kinds of allocation get their turn to fail. Nothing sets attribute 2, so its x is 0
  // and p[0] gives the 5 expected below.
  const std::string text = Computing(
      "ADDRESS a; ALIAS n = vertex.attrib[2]; MACRO {M d} = { ARL a.x, d; }; M n;"
      "PARAM p[] = { {5}, program.env[1], program.local[1], state.fog.color }; MOV out, p[a.x];");
  // The command is called directly because Load would take the error that ForEachFailedAllocation
  // itself has to see.
  ForEachFailedAllocation(
      [&] { glProgramStringARB(kVertex, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data()); },
      checkUnchanged);
  EXPECT_EQ(Result()[0], 5);

  for (GLenum target : {kVertex, kFragment}) {
    // The target's own value serves as a name that is new in each round. An existing object would
    // not show whether a failed bind had created one.
    ForEachFailedAllocation([=] { glBindProgramARB(target, target); }, [=] { EXPECT_FALSE(glIsProgramARB(target)); });
  }
  ForEachFailedAllocation([] { SetEnv(200, {}); }, [] {});
}

TEST_F(ProgramObjects, ProgramsLeaveTheApplicationsVertexShaderAlone) {
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  // A program is defined while the application's shader is still open, and the shader's last
  // instruction is recorded after it. The shader must come out whole.
  Define(5);
  glDisable(kVertex);
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_TEXTURE_COORD0_EXT, glBindParameterEXT(GL_CURRENT_COLOR));
  EXPECT_GL_ERROR(GL_NO_ERROR, glEndVertexShaderEXT());

  glEnable(GL_VERTEX_SHADER_EXT);
  EXPECT_EQ(Result()[0], 1);
  // With both enabled the program wins over the shader. Disabling the program brings back the
  // shader, which answers 1 from the current colour.
  Define(6);
  EXPECT_EQ(Result()[0], 6);
  glBindProgramARB(kVertex, 5);
  EXPECT_EQ(Result()[0], 5);
  glDisable(kVertex);
  EXPECT_EQ(Result()[0], 1);
}

TEST_F(ProgramObjects, AListKeepsItsOwnCopyOfAText) {
  glNewList(1, GL_COMPILE_AND_EXECUTE);
  Define(3);
  // A text of length 0 raises no error, either here or when the list is called, and program 3
  // keeps the text it had.
  EXPECT_GL_ERROR(GL_NO_ERROR, glProgramStringARB(kVertex, GL_PROGRAM_FORMAT_ASCII_ARB, 0, ""));
  glEndList();
  EXPECT_EQ(Result()[0], 3);
  // Load's buffer is long gone and the program is deleted, so the list can restore program 3 only
  // from a copy of the text.
  Delete(3);
  EXPECT_GL_ERROR(GL_NO_ERROR, glCallList(1));
  EXPECT_EQ(Result()[0], 3);

  glNewList(2, GL_COMPILE);
  // While a list is only being compiled, an unusable text raises nothing. The error comes when the
  // list is called.
  EXPECT_GL_ERROR(GL_NO_ERROR, glProgramStringARB(kVertex, GL_PROGRAM_FORMAT_ASCII_ARB, 100, nullptr));
  glEndList();
  EXPECT_GL_ERROR(GL_INVALID_OPERATION, glCallList(2));

  glNewList(3, GL_COMPILE);
  EXPECT_GL_ERROR(GL_NO_ERROR, glProgramStringARB(kVertex, GL_PROGRAM_FORMAT_ASCII_ARB, INT32_MAX, ""));
  glEndList();
  EXPECT_GL_ERROR(GL_INVALID_VALUE, glCallList(3));
}

}  // namespace
}  // namespace zrv::test
