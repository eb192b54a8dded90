// What the text of a vertex program may hold, and what happens when it holds anything else.
#include <random>
#include <sstream>

#include "opengl/base/unit_counts.h"
#include "opengl/shading/vprogram/parser.h"
#include "tests/opengl/shading/programs/program_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using ProgramText = ProgramTest;

TEST_F(ProgramText, AFailureNamesItsLineItsTokenAndThePlaceInTheCallersString) {
  // The header and its line end take 11 characters, "TEMP a; " takes 8 and "TEMP " takes 5, so the
  // second `a` stands at 24.
  EXPECT_EQ(Load("!!ARBvp1.0\nTEMP a; TEMP a;\nEND"), GLenum{GL_INVALID_OPERATION});
  EXPECT_EQ(ErrorString(), "Error on line 2: an identifier with this name already exists (hint: 'a')");
  EXPECT_EQ(ErrorPosition(), 24);

  // Comments, line ends, spacing and aliases all change the text that the parser sees.
  const std::string text = "!!ARBvp1.0 # one\r\nALIAS p=vertex.position;\rTEMP t;#two\nADD t,p,oops;END";
  Load(text);
  EXPECT_EQ(ErrorString(), "Error on line 4: undefined source identifier (hint: 'oops')");
  EXPECT_EQ(ErrorPosition(), text.find("oops"));

  const std::string inMacro = Program("TEMP t;\nMACRO {M d} = {\nMOV d, 1;\nMOV d, 1;\nMOV d, oops; };\nM t;");
  Load(inMacro);
  EXPECT_EQ(ErrorString(), "Error on line 6: undefined source identifier (hint: 'oops')");
  EXPECT_EQ(ErrorPosition(), inMacro.find("M t;"));

  // Inside a macro, lines count from the line where its body begins; a built-in macro's body begins on the first.
  const std::pair<const char*, const char*> macroLines[] = {
      {"TEMP t;\nMACRO {M d} = {MOV d, oops; };\n\nM t;", "Error on line 3"},
      {"TEMP t;\n\nMVMULT t, oops, t;", "Error on line 1"},
  };
  for (const auto& [statements, line] : macroLines) {
    Load(Program(statements));
    EXPECT_EQ(ErrorString(), std::string(line) + ": undefined source identifier (hint: 'oops')") << statements;
  }

  // A comment may end with the text instead of a line end. The successful load also clears the
  // message and position that the failures above left behind.
  EXPECT_EQ(Load("!!ARBvp1.0 END # and no line end"), GLenum{GL_NO_ERROR});
  EXPECT_EQ(ErrorString(), "");
  EXPECT_EQ(ErrorPosition(), -1);
}

TEST_F(ProgramText, TheFrameIsAHeaderStatementsAndEnd) {
  using namespace std::string_literals;
  // A lone semicolon after END is refused while a block statement there is accepted, and a zero
  // character ends the text. That case needs the `s` suffix, since a plain literal would be cut at
  // the zero. A name of 254 characters is the longest that still loads.
  const std::pair<std::string, std::string> cases[] = {
      {"!!ARBvp1.0", "Error on line 1: unexpected end of program"},
      {"!!ARB", "Error on line 1: unexpected end of program (hint: '!!ARB')"},
      {" !!ARBvp1.0 END", "Error on line 1: missing or invalid version token (hint: '!!ARBvp1.0')"},
      {"!!ARBvp1.0 END;", "Error on line 1: unexpected instruction (hint: ';')"},
      {"!!ARBvp1.0 END BLOCK START;", ""},
      {"!!ARBvp1.0 END\0 rubbish"s, ""},
      {"!!ARBvp1.0 TEMP " + Repeat("n", 254) + "; END", ""},
      {"!!ARBvp1.0 TEMP " + Repeat("n", 255) + "; END", "Error on line 1: unexpected end of program"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(Load(text), GLenum(message.empty() ? GL_NO_ERROR : GL_INVALID_OPERATION)) << text;
    EXPECT_EQ(ErrorString(), message);
  }
}

TEST_F(ProgramText, EachMistakeHasItsMessage) {
  // Each statement follows the declarations of t, ts, a and c in the loop below, so new names such
  // as u, b, p and M are free unless the case declares them. For the limits these declarations
  // count too: t and ts take 3 temporaries, so u[253] makes 256 against a limit of 255, and c with
  // 254 more parameters also makes 256. The 128 ADDs that read two attributes go over a limit
  // although 128 instructions alone would not.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"missing semicolon", {"PARAM p;", "ATTRIB b = vertex.normal TEMP u;", "BLOCK START TEMP u;"}},
      {"unrecognised instruction", {"temp u;", "BLOCK START; MACRO {M d} = { }; BLOCK END; M t;"}},
      {"unrecognised block parameter", {"BLOCK OPEN;", "BLOCK END;", "MACRO {M d} = { BLOCK END; }; M t;"}},
      {"malformed declaration",
       {"ATTRIB b vertex.normal;", "ATTRIB b = vertex.colour;", "OUTPUT o = result.normal;", "PARAM p = {1,2,3,4,5};",
        "PARAM p[3] = { state.matrix.mvp };", "PARAM p = state.matrix.mvp;", "PARAM p = state.matrix.mvp.row[4];",
        "PARAM p = state.lightprod[0].emission;", "PARAM p[] = { program.env[0], 1 };", "PARAM p = infinity;",
        "ALIAS b c;", "MACRO M"}},
      {"malformed array specifier",
       {"PARAM p = program.env[0..1];", "PARAM p[] = { state.matrix.mvp.row[1] };", "MOV t, c[2];", "MOV ts[-1], t;",
        "PARAM p[] = { program.env[3..1] };", "PARAM p = state.light.half;", "MOV t, c[a.x - 1];"}},
      {"unexpected end of program", {"ATTRIB b = vertex.texcoord[x];", "ALIAS b = c", "MVMULT t, c, t"}},
      {"unrecognised texture coordinate plane", {"PARAM p = state.texgen[0].eye.x;"}},
      {"undefined destination identifier", {"MOV u, v;", "ARL u.x, t;", "BLOCK START; MOV t, 1;"}},
      {"malformed destination mask", {"MOV t.xx, t;", "MOV t.xq, t;"}},
      {"undefined source identifier", {"MOV t, c[b.x];", "MACRO {M d} = { TEMP d; }; M u; MOV t, u;"}},
      {"malformed source swizzle", {"MOV t, t.xy;", "MOV t, a;", "MOV c, t;", "ARL t, t;", "MOV t, c[a.y];"}},
      {"incorrect argument count for macro", {"MVMULT t, c;", "MVMULT t, c, t, t;"}},
      {"identifier not an array", {"MOV t[0], t;", "MOV t, t[0];"}},
      {"missing comma", {"MOV t t;", "MOV t, t, t;", "TEMP u v;", "MACRO {M} = { };"}},
      {"invalid identifier name", {"TEMP u[n];"}},
      {":  (hint", {"SWZ t, t, x, y, 2, w;", "SWZ t, t, x, y, z;"}},
      {"unexpected option", {"OPTION other;", "MACRO {M d} = { OPTION d; }; M ARB_position_invariant;"}},
      {"only parameter arrays", {"MOV t, ts[a.x];"}},
      {"relative offset lies outside", {"MOV t, c[a.x -1];", "MOV t, c[a.x +2];"}},
      {"out of range",
       {"TEMP u[0];", "TEMP u[256];", "TEMP u[1e999];", "MOV t, program.env[256];", "MOV t, program.local[-1];",
        "PARAM p[] = { program.env[0..4000000000] };", "MOV t, state.light[8].half;", "MOV t, state.clip[6].plane;",
        "MOV t, state.lightprod[8].ambient;", "MOV t, state.texgen[3].eye.s;", "MOV t, vertex.texcoord[3];",
        "MOV result.texcoord[3], t;", "MOV t, vertex.attrib[32];", "MOV t, state.matrix.modelview[4].row[0];",
        "MOV t, state.matrix.texture[3].row[0];", "MOV t, state.matrix.program[32].row[0];", "MOV t, c[a.x +128];"}},
      {"exceeds a limit",
       {"TEMP u[253];", "PARAM p[] = { program.env[0..253] };", Repeat("MOV t, t;", 256), Repeat("BLOCK START;", 100),
        Repeat("ADD t, vertex.normal, vertex.color;", 128), Repeat("MACRO {M d} = { };", 300),
        "MVMULT t, c, " + Repeat("t ", 200) + ";", "MACRO {M " + Repeat("d,", 100) + "d} = { };"}},
      {"expand too far",
       {"ALIAS b = b; MOV t, b;", "ALIAS b = t b; MVMULT b;", "MACRO {M d} = { M d; }; M t;",
        "MACRO {A d} = { }; MACRO {B d} = {" + Repeat("A d;", 99) + "}; MACRO {C d} = {" + Repeat("B d;", 99) +
            "}; MACRO {D d} = {" + Repeat("C d;", 99) + "};" + Repeat("D t;", 99)}},
  };
  // Spacing matters in some cases: "a.x - 1" is malformed, while "a.x -1" is read as an offset and
  // refused for its value. The nested macros A to D would make 99 to the fourth power, about 96
  // million, calls of A, so expansion has to stop on a limit and not on running out of work.
  for (const auto& [message, statements] : cases) {
    for (const std::string& statement : statements) {
      SCOPED_TRACE(statement.substr(0, 80));
      EXPECT_EQ(Load(Program("TEMP t, ts[2]; ADDRESS a; PARAM c[] = { program.env[0..1] };" + statement)),
                GLenum{GL_INVALID_OPERATION});
      // Only part of the message is compared, since the line and the hint differ between
      // statements of one group.
      EXPECT_THAT(ErrorString(), HasSubstr(message));
    }
  }

  // The second statement writes the position through a built-in macro, which shows that the ban
  // also holds for expanded text.
  for (const char* statement : {"OUTPUT o = result.position;", "MVMULT result.position, m, m[0];"}) {
    // The option stands first because after the shared declarations it would be refused as
    // unexpected, before the position is looked at.
    Load(Program("OPTION ARB_position_invariant; PARAM m[] = { state.matrix.mvp };" + std::string(statement)));
    EXPECT_THAT(ErrorString(), HasSubstr("use of result.position illegal with ARB_position_invariant"));
  }
}

TEST_F(ProgramText, TheLargestProgramLoads) {
  // Every count reaches 255: the position MOV, 252 ADDs and 2 MOVs; t[255]; and 254 environment
  // parameters with one constant. The last register and the last parameter are both used, and the
  // answer comes from p[254] alone, so the values that the ADDs leave do not matter.
  EXPECT_THAT(Compute("TEMP t[255]; PARAM p[] = { program.env[2..255], {1,2,3,4} };" +
                      Repeat("ADD t[254], t[0], p[254];", 252) + "MOV t[1], p[254]; MOV out, t[1];"),
              Is({1, 2, 3, 4}));
  for (GLenum count : {GL_PROGRAM_INSTRUCTIONS_ARB, GL_PROGRAM_TEMPORARIES_ARB, GL_PROGRAM_PARAMETERS_ARB}) {
    EXPECT_EQ(Query(count), 255);
  }
}

TEST_F(ProgramText, TheSerialisedFormIsHeadersSectionsPaddingAndConstants) {
  const auto parsed = std::make_unique<ParsedVertexProgram>();
  VpParseFailure failure;
  // The unit counts come from the live context, since the parser takes the ranges of its unit
  // indices from its caller.
  ASSERT_TRUE(ProgParseVertexProgram(
      Program("TEMP t, u[2]; ADDRESS a;"
              "PARAM p[] = { {2}, state.matrix.texture[1].inverse.row[2..2] };"
              "MAD u[1].wx, -vertex.texcoord[2].y, p[a.x -1], t;"
              "SWZ result.color.back.secondary, t, -x, 0, 1, -1;"),
      UnitCounts{*ctx().coordUnitCounts, *ctx().textureUnitCounts, *ctx().vertexUnitCounts, *ctx().drawBufferCounts},
      *parsed, failure));
  const OwnedArray<uint32_t> words = ProgSerializeVertexProgram(*parsed);
  // The comparison is word for word, so a change to the layout has to be made here too. The last
  // four words are {2} as a full vector, 2, 0, 0, 1: a constant's missing y and z become 0 and its
  // missing w becomes 1.
  EXPECT_THAT(std::vector(words.begin(), words.end()),
              ElementsAre(0x10030000, 0x10010008, 0x10020009, 0x1001000B, 0x1001000C, 0x1000000D, 0x1002000D,
                          0x10010018, 0x20007002, 0x300D0000, 0x301CA401, 0x40005001, 0x50001000,  // bindings
                          0x61840902, 0x70015500, 0x8FF81B00, 0x70041B00,                          // MAD
                          0x619C0F00, 0x70041B00, 0x0409080A,                                      // SWZ
                          0, 0x90000000, 0x90000000, 0x90000000, 0x40000000, 0, 0, 0x3F800000));
}

// Damages a program that uses every statement. What loads must also run.
TEST_F(ProgramText, DamagedTextEitherLoadsOrLeavesTheProgramAsItWas) {
  // Nearly every token stands between spaces, so that splitting at white space gives pieces which
  // can be damaged one at a time.
  const std::string original = Program(R"(OPTION any ; ADDRESS a ; TEMP t , u [ 3 ] ; # remark
      PARAM m [ 4 ] = { state . matrix . mvp . invtrans } ; PARAM s = -2.5e1 ;
      PARAM c [ ] = { program . env [ 0 .. 2 ] , { 1 , 2 } , program . local [ 7 ] , state . light [ 1 ] . half } ;
      ATTRIB n = vertex . attrib [ 3 ] ; OUTPUT o = result . color . back ; ALIAS p = vertex . position ;
      MACRO { SQ d , v } = { MUL d , v , v ; } ; SQ t , p ; MVMULT result . position , m , p ;
      ARL a . x , n . y ; MAD u [ 2 ] . xz , - c [ a . x +1 ] . wzyx , s , vertex . material . back . shininess ;
      BLOCK START ; TEMP t ; LIT t , state . lightprod [ 2 ] . back . diffuse ; BLOCK END ;
      SWZ o , u [ 2 ] , - x , 0 , 1 , w ; POW result . fogcoord . x , t . x , state . texgen [ 1 ] . eye . q ;)");
  Use(original);
  std::vector<std::string> words;
  std::istringstream stream(original);
  // Splitting drops the line ends and the pieces are joined again with spaces. The remark
  // therefore becomes a line end, or its # would hide the rest of the program.
  for (std::string word; stream >> word;) words.push_back(word == "remark" ? "\n" : word);
  // The braces make a string of one zero character, where the literal "\0" would give an empty
  // one.
  const std::string extras[] = {"255", "-1", "1e38", "4294967296", "#", "\r", {'\0'}, "\xFF", "END", Repeat("z", 300)};

  // The seed is fixed and the generator is defined by the standard, so a failing round comes back
  // on the next run.
  std::mt19937 random(1);
  std::string loaded = original;
  int accepted = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::string> damaged = words;
    for (uint32_t edits = 1 + random() % 2; edits > 0; --edits) {
      std::string& word = damaged[random() % damaged.size()];
      switch (random() % 4) {
        case 0: word.clear(); break;
        case 1: word = words[random() % words.size()]; break;
        case 2: word += " " + words[random() % words.size()]; break;
        case 3: word = extras[random() % std::size(extras)]; break;
      }
    }
    std::string text;
    for (const std::string& word : damaged) text += word + " ";
    // Every eighth text is also cut short at a random place, keeping at least one character.
    if (round % 8 == 0) text.resize(1 + random() % text.size());

    SCOPED_TRACE(text);
    if (const GLenum error = Load(text)) {
      ASSERT_EQ(error, GLenum{GL_INVALID_OPERATION});
      ASSERT_NE(ErrorString(), "");
      // The cast turns a position of -1 into a huge number, so a failure without a position is
      // caught as well.
      ASSERT_LE(static_cast<size_t>(ErrorPosition()), text.size());
    } else {
      loaded = text;
      ++accepted;
      // A point needs 13 values, so 16 are enough. What is drawn is not checked, since a damaged
      // program may put the point anywhere.
      float feedback[16];
      glFeedbackBuffer(std::size(feedback), GL_4D_COLOR_TEXTURE, feedback);
      glRenderMode(GL_FEEDBACK);
      // In the original, n.y of attribute 3 is loaded into the address register. It runs through
      // -1e30, 0 and 1e30, so relative reads are also tried far outside the array on both sides.
      glVertexAttrib4fARB(3, 0, static_cast<float>(round % 3 - 1) * 1e30f, 0, 1);
      glBegin(GL_POINTS);
      glVertex2f(0, 0);
      glEnd();
      glRenderMode(GL_RENDER);
      // An error from the drawing must not stay pending, or the next Load would report it as its
      // own.
      TakeError();
    }
    // One check serves both outcomes: `loaded` is the new text after success and the previous one
    // after a refusal.
    ASSERT_EQ(Text(), loaded);
  }
  // If almost every text were refused, the running of loaded programs would hardly be tested.
  EXPECT_GT(accepted, 10);
}

}  // namespace
}  // namespace zrv::test
