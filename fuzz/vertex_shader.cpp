// A run of the vertex shader commands, with symbols, operations, swizzles, constants and variants drawn from the
// input, on a board of the generation that its first byte names, then a draw with whatever shader is left bound.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/board.h"
#include "fuzz/gl_input.h"
#include "opengl/frontend/entry_stubs.h"

using namespace zrv::gl;
using zrv::fuzz::EnumRange;
using zrv::fuzz::GlInput;

namespace {

constexpr EnumRange kShaderEnums[] = {{GL_VERTEX_SHADER_EXT, 0x70}};
constexpr uint32_t kTypes[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT,
                               GL_INT,  GL_UNSIGNED_INT,  GL_FLOAT, GL_DOUBLE};
constexpr uint32_t kLightsAndFaces[] = {GL_LIGHT0,         GL_LIGHT7,   GL_FRONT,    GL_BACK,
                                        GL_FRONT_AND_BACK, GL_AMBIENT,  GL_DIFFUSE,  GL_SPECULAR,
                                        GL_POSITION,       GL_EMISSION, GL_SHININESS};
constexpr uint32_t kUnits[] = {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_TEXTURE7_ARB,  GL_S, GL_T, GL_R, GL_Q,
                               GL_EYE_PLANE,    GL_OBJECT_PLANE, GL_TEXTURE_MATRIX};

class Shader {
 public:
  explicit Shader(GlInput& input) : in_(input) {}

  void Run() {
    while (!in_.empty()) Step();
  }

 private:
  // A symbol that an earlier command handed out, an output or bound value, or any number.
  GLuint Id() {
    const uint8_t choice = in_.Take<uint8_t>();
    if (choice < 0xC0 && !ids_.empty()) return ids_[choice % ids_.size()];
    if (choice < 0xE0) return in_.Enum({}, kShaderEnums);
    return in_.Take<uint8_t>();
  }

  GLenum Enum() { return in_.Enum({}, kShaderEnums); }

  // Several symbols, or several enumerants of one list, in the order that the input gives them: a call's arguments are
  // evaluated in an order that C++ leaves to the compiler.
  template <size_t N>
  std::array<GLuint, N> Ids() {
    std::array<GLuint, N> ids;
    for (GLuint& id : ids) id = Id();
    return ids;
  }

  template <size_t N>
  std::array<GLenum, N> Enums(std::span<const uint32_t> known = {}) {
    std::array<GLenum, N> values;
    for (GLenum& value : values) value = known.empty() ? Enum() : in_.Enum(known);
    return values;
  }

  void Keep(GLuint id) {
    if (id != 0) ids_.push_back(id);
  }

  // Room for the most values a command may read or write, a matrix of doubles.
  static constexpr size_t kMostBytes = 16 * sizeof(double);

  void Step() {
    std::vector<uint8_t> bytes;
    switch (in_.Below(24)) {
      case 0: glBeginVertexShaderEXT(); break;
      case 1: glEndVertexShaderEXT(); break;
      case 2: {
        const GLenum dataType = Enum(), storage = Enum(), range = Enum();
        Keep(glGenSymbolsEXT(dataType, storage, range, in_.Below(4) == 0 ? in_.Take<uint32_t>() : 1));
        break;
      }
      case 3: {
        const GLenum op = Enum();
        const auto [result, a] = Ids<2>();
        glShaderOp1EXT(op, result, a);
        break;
      }
      case 4: {
        const GLenum op = Enum();
        const auto [result, a, b] = Ids<3>();
        glShaderOp2EXT(op, result, a, b);
        break;
      }
      case 5: {
        const GLenum op = Enum();
        const auto [result, a, b, c] = Ids<4>();
        glShaderOp3EXT(op, result, a, b, c);
        break;
      }
      case 6: {
        const auto [result, source] = Ids<2>();
        const auto [x, y, z, w] = Enums<4>();
        glSwizzleEXT(result, source, x, y, z, w);
        break;
      }
      case 7: {
        static constexpr uint32_t kFlags[] = {GL_TRUE, GL_FALSE};
        const auto [result, source] = Ids<2>();
        const auto [x, y, z, w] = Enums<4>(kFlags);
        glWriteMaskEXT(result, source, x, y, z, w);
        break;
      }
      case 8: {
        const auto [result, source] = Ids<2>();
        glInsertComponentEXT(result, source, in_.Take<uint8_t>() % 6);
        break;
      }
      case 9: {
        const auto [result, source] = Ids<2>();
        glExtractComponentEXT(result, source, in_.Take<uint8_t>() % 6);
        break;
      }
      case 10:
      case 11: {
        const GLuint id = Id();
        const GLenum type = in_.Enum(kTypes);
        bytes = in_.Bytes(kMostBytes);
        bytes.resize(kMostBytes);
        (in_.Below(2) ? glSetInvariantEXT : glSetLocalConstantEXT)(id, type, bytes.data());
        break;
      }
      case 12: {
        std::vector<float> values(16);
        for (float& value : values) value = in_.Float();
        glVariantfvEXT(Id(), values.data());
        break;
      }
      case 13: Keep(glBindParameterEXT(Enum())); break;
      case 14: {
        const auto [light, value] = Enums<2>(kLightsAndFaces);
        Keep(glBindLightParameterEXT(light, value));
        break;
      }
      case 15: {
        const auto [face, value] = Enums<2>(kLightsAndFaces);
        Keep(glBindMaterialParameterEXT(face, value));
        break;
      }
      case 16: {
        const auto [unit, coordinate, value] = Enums<3>(kUnits);
        Keep(glBindTexGenParameterEXT(unit, coordinate, value));
        break;
      }
      case 17: {
        const auto [unit, value] = Enums<2>(kUnits);
        Keep(glBindTextureUnitParameterEXT(unit, value));
        break;
      }
      case 18: {
        const GLuint shader = glGenVertexShadersEXT(in_.Below(3));
        glBindVertexShaderEXT(in_.Below(4) == 0 ? in_.Take<uint8_t>() : shader);
        break;
      }
      case 19: glDeleteVertexShaderEXT(in_.Take<uint8_t>()); break;
      case 20: (in_.Below(2) ? glEnable : glDisable)(GL_VERTEX_SHADER_EXT); break;
      case 21: {
        float values[16] = {};
        GLboolean flags[16] = {};
        const GLuint id = Id();
        const GLenum value = Enum();
        switch (in_.Below(4)) {
          case 0: glGetVariantFloatvEXT(id, value, values); break;
          case 1: glGetInvariantFloatvEXT(id, value, values); break;
          case 2: glGetLocalConstantFloatvEXT(id, value, values); break;
          default: glGetVariantBooleanvEXT(id, value, flags); break;
        }
        break;
      }
      case 22: DrawVariantArray(); break;
      default: zrv::fuzz::DrawSomething(); break;
    }
  }

  // Points whose variant comes from an array that ends where the draw's last read may end: the variant's kind is not
  // known here, so a matrix's sixteen values are allowed for.
  void DrawVariantArray() {
    static constexpr uint32_t kSizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    const GLuint id = Id();
    const uint32_t typeIndex = in_.Below(std::size(kTypes));
    const GLuint stride = in_.Below(4) == 0 ? in_.Take<uint8_t>() : 0;
    const GLsizei count = static_cast<GLsizei>(in_.Below(8));
    const size_t element = 16 * kSizes[typeIndex];
    const size_t step = stride != 0 ? stride : element;
    std::vector<uint8_t> array = in_.Bytes(count == 0 ? 0 : step * (count - 1) + element);
    array.resize(count == 0 ? 0 : step * (count - 1) + element);
    const std::vector<float> positions(3 * static_cast<size_t>(count), 0.25f);
    // A refused pointer leaves the variant's earlier one, whose array is gone by now.
    glGetError();
    glVariantPointerEXT(id, kTypes[typeIndex], stride, array.data());
    if (glGetError() != GL_NO_ERROR) return;
    glEnableVariantClientStateEXT(id);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_POINTS, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableVariantClientStateEXT(id);
  }

  GlInput& in_;
  std::vector<GLuint> ids_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!zrv::fuzz::UseBoard(zrv::fuzz::GenerationOf(data[0]))) return 0;
  GlInput input(data + 1, size - 1);
  Shader(input).Run();
  zrv::fuzz::DrawSomething();
  return 0;
}
