// A run of the fragment shader commands, with registers, constants, operations, masks and modifiers drawn from the
// input, on a board of the generation that its first byte names, then a draw with whatever shader is left bound.
#include <array>
#include <cstdint>

#include "fuzz/board.h"
#include "fuzz/gl_input.h"
#include "opengl/frontend/entry_stubs.h"

using namespace zrv::gl;
using zrv::fuzz::EnumRange;
using zrv::fuzz::GlInput;

namespace {

constexpr EnumRange kShaderEnums[] = {{GL_FRAGMENT_SHADER_ZRV, 0x60}, {GL_TEXTURE0_ARB, 8}};
constexpr uint32_t kSources[] = {GL_REG_0_ZRV,         GL_REG_5_ZRV, GL_CON_0_ZRV, GL_CON_7_ZRV,
                                 GL_PRIMARY_COLOR_ARB, GL_ZERO,      GL_ONE,       GL_SECONDARY_INTERPOLATOR_ZRV,
                                 GL_TEXTURE0_ARB,      GL_NONE};
constexpr uint32_t kBits[] = {0, 1, 2, 4, 8, 0x10, 0x20, 0x40, 0x7F};

class Shader {
 public:
  explicit Shader(GlInput& input) : in_(input) {}

  void Run() {
    while (!in_.empty()) Step();
  }

 private:
  GLenum Enum() { return in_.Enum(kSources, kShaderEnums); }
  GLuint Bits() { return in_.Enum(kBits); }

  // An operation's values are drawn into these first, in the order that the input gives them: a call's arguments are
  // evaluated in an order that C++ leaves to the compiler. A braced list is evaluated in its order.
  struct ColorDestination {
    GLenum op, destination;
    GLuint mask, modifier;
  };
  struct AlphaDestination {
    GLenum op, destination;
    GLuint modifier;
  };
  struct Argument {
    GLenum source, replicate;
    GLuint modifier;
  };

  ColorDestination Color() { return {Enum(), Enum(), Bits(), Bits()}; }
  AlphaDestination Alpha() { return {Enum(), Enum(), Bits()}; }
  Argument Arg() { return {Enum(), Enum(), Bits()}; }

  void ColorOp(int arguments) {
    const ColorDestination d = Color();
    const Argument a = Arg();
    if (arguments == 1) {
      glColorFragmentOp1ZRV(d.op, d.destination, d.mask, d.modifier, a.source, a.replicate, a.modifier);
      return;
    }
    const Argument b = Arg();
    if (arguments == 2) {
      glColorFragmentOp2ZRV(d.op, d.destination, d.mask, d.modifier, a.source, a.replicate, a.modifier, b.source,
                            b.replicate, b.modifier);
      return;
    }
    const Argument c = Arg();
    glColorFragmentOp3ZRV(d.op, d.destination, d.mask, d.modifier, a.source, a.replicate, a.modifier, b.source,
                          b.replicate, b.modifier, c.source, c.replicate, c.modifier);
  }

  void AlphaOp(int arguments) {
    const AlphaDestination d = Alpha();
    const Argument a = Arg();
    if (arguments == 1) {
      glAlphaFragmentOp1ZRV(d.op, d.destination, d.modifier, a.source, a.replicate, a.modifier);
      return;
    }
    const Argument b = Arg();
    if (arguments == 2) {
      glAlphaFragmentOp2ZRV(d.op, d.destination, d.modifier, a.source, a.replicate, a.modifier, b.source, b.replicate,
                            b.modifier);
      return;
    }
    const Argument c = Arg();
    glAlphaFragmentOp3ZRV(d.op, d.destination, d.modifier, a.source, a.replicate, a.modifier, b.source, b.replicate,
                          b.modifier, c.source, c.replicate, c.modifier);
  }

  // A pass or a sample: a destination, a source and a swizzle.
  void Route(decltype(glPassTexCoordZRV)* command) {
    const GLenum destination = Enum(), source = Enum(), swizzle = Enum();
    command(destination, source, swizzle);
  }

  void Step() {
    switch (in_.Below(12)) {
      case 0: glBeginFragmentShaderZRV(); break;
      case 1: glEndFragmentShaderZRV(); break;
      case 2: Route(glPassTexCoordZRV); break;
      case 3: Route(glSampleMapZRV); break;
      case 4: ColorOp(1); break;
      case 5: ColorOp(2); break;
      case 6: ColorOp(3); break;
      case 7: AlphaOp(1); break;
      case 8: AlphaOp(2); break;
      case 9: AlphaOp(3); break;
      case 10: {
        const std::array<float, 4> values = in_.Floats<4>();
        glSetFragmentShaderConstantZRV(Enum(), values.data());
        break;
      }
      default:
        switch (in_.Below(4)) {
          case 0: glBindFragmentShaderZRV(in_.Below(3) == 0 ? in_.Take<uint8_t>() : glGenFragmentShadersZRV(1)); break;
          case 1: glDeleteFragmentShaderZRV(in_.Take<uint8_t>()); break;
          case 2: (in_.Below(2) ? glEnable : glDisable)(GL_FRAGMENT_SHADER_ZRV); break;
          default: zrv::fuzz::DrawSomething(); break;
        }
        break;
    }
  }

  GlInput& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!zrv::fuzz::UseBoard(zrv::fuzz::GenerationOf(data[0]))) return 0;
  GlInput input(data + 1, size - 1);
  Shader(input).Run();
  glEnable(GL_FRAGMENT_SHADER_ZRV);
  zrv::fuzz::DrawSomething();
  return 0;
}
