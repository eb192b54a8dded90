// A run of the fragment shader commands, with registers, constants, operations, masks and modifiers drawn from the
// input, on a board of the generation that its first byte names, then a draw with whatever shader is left bound.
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

  void Step() {
    switch (in_.Below(12)) {
      case 0: glBeginFragmentShaderZRV(); break;
      case 1: glEndFragmentShaderZRV(); break;
      case 2: glPassTexCoordZRV(Enum(), Enum(), Enum()); break;
      case 3: glSampleMapZRV(Enum(), Enum(), Enum()); break;
      case 4: glColorFragmentOp1ZRV(Enum(), Enum(), Bits(), Bits(), Enum(), Enum(), Bits()); break;
      case 5:
        glColorFragmentOp2ZRV(Enum(), Enum(), Bits(), Bits(), Enum(), Enum(), Bits(), Enum(), Enum(), Bits());
        break;
      case 6:
        glColorFragmentOp3ZRV(Enum(), Enum(), Bits(), Bits(), Enum(), Enum(), Bits(), Enum(), Enum(), Bits(), Enum(),
                              Enum(), Bits());
        break;
      case 7: glAlphaFragmentOp1ZRV(Enum(), Enum(), Bits(), Enum(), Enum(), Bits()); break;
      case 8: glAlphaFragmentOp2ZRV(Enum(), Enum(), Bits(), Enum(), Enum(), Bits(), Enum(), Enum(), Bits()); break;
      case 9:
        glAlphaFragmentOp3ZRV(Enum(), Enum(), Bits(), Enum(), Enum(), Bits(), Enum(), Enum(), Bits(), Enum(), Enum(),
                              Bits());
        break;
      case 10: {
        const float values[4] = {in_.Float(), in_.Float(), in_.Float(), in_.Float()};
        glSetFragmentShaderConstantZRV(Enum(), values);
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
