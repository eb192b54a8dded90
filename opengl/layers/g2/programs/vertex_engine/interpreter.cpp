#include "opengl/layers/g2/programs/vertex_engine/interpreter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g2/programs/vertex_engine/software_inputs.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

using Vector = G2VsVector;

// Outside all six planes at once.
constexpr Vec4 kNowhere{0.0f, 0.0f, 0.0f, -1.0f};
constexpr float kLightExponentLimit = 128.0f;

// Each lane is computed in double precision and rounded once.
Vector Lanes(auto lane) {
  return {static_cast<float>(lane(0)), static_cast<float>(lane(1)), static_cast<float>(lane(2)),
          static_cast<float>(lane(3))};
}
Vector All(double value) {
  return Lanes([=](int) { return value; });
}

Vector ExpParts(double s) {
  const double whole = std::floor(s);
  return Lanes([&](int lane) {
    switch (lane) {
      case 0: return std::exp2(whole);
      case 1: return s - whole;
      case 2: return std::exp2(s);
      default: return 1.0;
    }
  });
}

Vector LogParts(double s) {
  if (s == 0) return {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
  const double a = std::abs(s);
  const double l = std::log(a) / std::log(2.0);
  const double e = std::floor(l);
  return Lanes([&](int lane) {
    switch (lane) {
      case 0: return e;
      case 1: return a / std::exp2(e);
      case 2: return l;
      default: return 1.0;
    }
  });
}

Vector LightCoefficients(const Vector& a) {
  const double x = a[0], y = a[1], w = a[3];
  const double power = w >= kLightExponentLimit      ? kLightExponentLimit
                       : !(w > -kLightExponentLimit) ? -kLightExponentLimit
                                                     : w;
  const double diffuse = x > 0 ? x : 0.0;
  const double specular = x > 0 && y > 0 ? std::pow(y, power) : 0.0;
  return Lanes([&](int lane) { return lane == 1 ? diffuse : lane == 2 ? specular : 1.0; });
}

// The dot product's four products, summed w, z, x, y and rounded once.
double Dot(const Vector& a, const Vector& b) {
  const auto product = [&](int i) { return static_cast<double>(a[i]) * b[i]; };
  return product(3) + product(2) + product(0) + product(1);
}

void Store(uint32_t mask, const Vector& result, float* target, uint32_t lanes) {
  for (uint32_t lane = 0; lane < lanes; ++lane) {
    if (mask >> lane & 1) target[lane] = result[lane];
  }
}

// The register that a relative word names: the offset comes from vertex data, so a read outside the file gives zeros.
uint32_t RegisterIndex(const G2VsRegisterFiles& files, uint32_t word, size_t fileSize) {
  const uint32_t index = VeSrcIndex::Get(word);
  if (!VeSrcRelative::Get(word)) return index;
  const double at = index + std::trunc(double{files.address[VeRelativeComponent::Get(word)]});
  return at >= 0 && at < static_cast<double>(fileSize) ? static_cast<uint32_t>(at) : UINT32_MAX;
}

}  // namespace

G2VsVector G2VsFetchOperand(const G2VsRegisterFiles& files, uint32_t word) {
  const Vector* source = nullptr;
  switch (VeSrcType::Get(word)) {
    case kVeSrcTemporary:
      if (const uint32_t index = VeSrcIndex::Get(word); index < files.temporaries.size()) {
        source = &files.temporaries[index];
      }
      break;
    // An array of variants lies in consecutive inputs, as one of invariants does in constants.
    case kVeSrcInput:
      if (const uint32_t index = RegisterIndex(files, word, files.inputs.size()); index < files.inputs.size()) {
        source = &files.inputs[index];
      }
      break;
    case kVeSrcConstant:
      if (const uint32_t index = RegisterIndex(files, word, files.constants.size()); index < files.constants.size()) {
        source = &files.constants[index];
      }
      break;
    case G2_DST_ADDRESS: source = &files.address; break;
    default: return {};
  }
  const Vector value = source ? *source : Vector{};
  Vector operand{};
  const uint32_t negate = VeNegateMask::Get(word);
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const uint32_t select = VeSelect(word, lane);
    if (select > kVeSelectOne) continue;  // reads +0.0 whatever its negation
    const float picked = select < 4 ? value[select] : select == kVeSelectZero ? 0.0f : 1.0f;
    operand[lane] = negate >> lane & 1 ? -picked : picked;
  }
  return operand;
}

namespace {

void PerLane(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c, auto f) {
  result = Lanes([&](int i) { return f(double{a[i]}, double{b[i]}, double{c[i]}); });
}

}  // namespace

void G2VsOpDotProduct(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector&) {
  result = All(Dot(a, b));
}
void G2VsOpMultiply(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x * y; });
}
void G2VsOpAdd(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x + y; });
}
void G2VsOpMultiplyAdd(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double z) { return x * y + z; });
}
void G2VsOpDistance(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector&) {
  result = {1.0f, static_cast<float>(double{a[1]} * b[1]), a[2], b[3]};
}
void G2VsOpFraction(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double, double) { return x - std::floor(x); });
}
void G2VsOpMaximum(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x > y ? x : y; });
}
void G2VsOpMin(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x < y ? x : y; });
}
void G2VsOpSetGreaterEqual(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x >= y ? 1.0 : 0.0; });
}
void G2VsOpSetLessThan(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x < y ? 1.0 : 0.0; });
}
void G2VsOpDoubleMulAdd(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double z) { return 2 * x * y + z; });
}
void G2VsOpMultiplyClamp(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  const double w = double{a[3]} * b[3], x = double{a[0]} * b[0];
  result = All(w > c[3] ? c[3] : x <= c[0] ? c[0] : x);
}
void G2VsOpFloor(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double, double) { return std::floor(x); });
}
void G2VsOpRound(G2VsVector& result, const G2VsVector& a, const G2VsVector& b, const G2VsVector& c) {
  PerLane(result, a, b, c, [](double x, double, double) { return std::floor(x + 0.5); });
}
void G2VsOpExpPartial(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = ExpParts(a[3]);
}
void G2VsOpLogParts(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = LogParts(a[3]);
}
void G2VsOpExp(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = All(std::exp2(double{a[0]} * std::log2(std::exp(1.0))));
}
void G2VsOpLighting(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = LightCoefficients(a);
}
void G2VsOpPower(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = All(std::pow(double{a[0]}, double{a[2]}));
}
void G2VsOpRecipW(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = All(a[3] == 0 ? FLT_MAX : 1.0 / a[3]);
}
// Oddly, the reciprocal of zero is zero here and the largest float where the w lane is read.
void G2VsOpRecipX(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = All(a[0] == 0 ? 0.0 : 1.0 / a[0]);
}
void G2VsOpRecipSqrtW(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = All(a[3] == 0 ? FLT_MAX : 1.0 / std::sqrt(double{a[3]}));
}
void G2VsOpRecipSqrtX(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = All(a[0] == 0 ? 0.0 : 1.0 / std::sqrt(double{a[0]}));
}
void G2VsOpMulXY(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = All(double{a[0]} * a[1]);
}
void G2VsOpExp2W(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = All(std::exp2(double{a[3]}));
}
void G2VsOpLog2(G2VsVector& result, const G2VsVector& a, const G2VsVector&, const G2VsVector&) {
  result = All(a[3] == 0 ? -FLT_MAX : std::log(double{a[3]}) / std::log(2.0));
}
// The no-ops leave what the last instruction made.
void G2VsOpNone(G2VsVector&, const G2VsVector&, const G2VsVector&, const G2VsVector&) {}

const std::array<G2VsOperation, kG2VsOpcodes> kG2VsOperations = [] {
  std::array<G2VsOperation, kG2VsOpcodes> table{};
  table[VECTOR_NO_OP] = table[MATH_NO_OP] = G2VsOpNone;
  table[VE_DOT_PRODUCT] = G2VsOpDotProduct;
  table[VE_MULTIPLY] = G2VsOpMultiply;
  table[VE_ADD] = G2VsOpAdd;
  table[VE_MULTIPLY_ADD] = table[MACRO_2CLK_MADD] = G2VsOpMultiplyAdd;
  table[VE_DISTANCE_VECTOR] = G2VsOpDistance;
  table[VE_FRACTION] = G2VsOpFraction;
  table[VE_MAXIMUM] = G2VsOpMaximum;
  table[VE_MINIMUM] = G2VsOpMin;
  table[VE_SET_GE] = G2VsOpSetGreaterEqual;
  table[VE_SET_LT] = G2VsOpSetLessThan;
  table[VE_MULTIPLYX2_ADD] = G2VsOpDoubleMulAdd;
  table[VE_MULTIPLY_CLAMP] = G2VsOpMultiplyClamp;
  table[VE_FLT2FIX_DX] = G2VsOpFloor;
  table[VE_FLT2FIX_DX_RND] = G2VsOpRound;
  table[ME_EXP_BASE2_DX] = G2VsOpExpPartial;
  table[ME_LOG_BASE2_DX] = G2VsOpLogParts;
  table[ME_EXP_BASEE_FF] = G2VsOpExp;
  table[ME_LIGHT_COEFF_DX] = G2VsOpLighting;
  table[ME_POWER_FUNC_FF] = G2VsOpPower;
  table[ME_RECIP_DX] = G2VsOpRecipW;
  table[ME_RECIP_FF] = G2VsOpRecipX;
  table[ME_RECIP_SQRT_DX] = G2VsOpRecipSqrtW;
  table[ME_RECIP_SQRT_FF] = G2VsOpRecipSqrtX;
  table[ME_MULTIPLY] = G2VsOpMulXY;
  table[ME_EXP_BASE2_FULL_DX] = G2VsOpExp2W;
  table[ME_LOG_BASE2_FULL_DX] = G2VsOpLog2;
  return table;
}();

void G2VsRunProgram(std::span<const VertexEngineInstruction> program, G2VsRegisterFiles& files) {
  Vector result{};
  for (const VertexEngineInstruction& instruction : program) {
    const Vector a = G2VsFetchOperand(files, instruction.sources[0]);
    const Vector b = G2VsFetchOperand(files, instruction.sources[1]);
    const Vector c = G2VsFetchOperand(files, instruction.sources[2]);
    // An opcode that the engine lacks leaves the result as it was and still stores it.
    const uint32_t opcode = instruction.Opcode();
    if (const G2VsOperation operation = opcode < kG2VsOpcodes ? kG2VsOperations[opcode] : nullptr) {
      operation(result, a, b, c);
    }

    const uint32_t index = VeDstIndex::Get(instruction.control);
    const uint32_t mask = VeWriteMask::Get(instruction.control);
    switch (VeDstType::Get(instruction.control)) {
      case G2_DST_TEMPORARY:
        if (index < files.temporaries.size()) Store(mask, result, files.temporaries[index].data(), 4);
        break;
      case G2_DST_ADDRESS: Store(mask, result, files.address.data(), 4); break;
      case G2_DST_POSITION: Store(mask, result, files.position.data(), 4); break;
      case G2_DST_COLOR:
        if (index < files.colours.size()) Store(mask, result, files.colours[index].data(), 4);
        break;
      case G2_DST_TEXCOORD:
        if (index < files.texCoords.size()) Store(mask, result, files.texCoords[index].data(), 4);
        break;
      case G2_DST_FOG: Store(mask, result, &files.fog, 1); break;
      case G2_DST_POINT_SIZE: Store(mask, result, &files.pointSize, 1); break;
      default: break;
    }
  }
}

void G2VsShadeVertex(GlContext& ctx, SwVertex& vertex) {
  const HardwareLock lock(ctx.SharesObjects);
  const VertexShaderRecord& shader = CurrentVertexShader(ctx);
  G2CompiledVertexShader* compiled = lock ? G2CurrentCompiled(ctx, shader) : nullptr;
  G2VsRunScratch scratch;
  if (!compiled || !scratch.Prepare(*compiled)) {
    if (compiled) IcdSetGlError(GL_OUT_OF_MEMORY);
    vertex.clip = kNowhere;
    return;
  }
  G2VsLoadInputs(ctx, shader, vertex, scratch.inputs);
  G2VsRegisterFiles files{.inputs = scratch.inputs,
                          .temporaries = scratch.temporaries,
                          .constants = {compiled->constantBuffer.data(), compiled->constantBuffer.size()}};
  G2VsRunProgram({compiled->instructions.data(), compiled->instructionCount}, files);
  G2VsStoreOutputs(*compiled, files, vertex);
}

}  // namespace zrv::gl
