// Recording the routing operations and the arithmetic of a fragment shader, with every check that can be made as they
// arrive.
#include <algorithm>
#include <bit>

#include "common/flags.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/objects/fragment_shader.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fragment_shader_state.h"

namespace zrv::gl {
namespace {

using Argument = FragmentShaderArgument;
using Instruction = FragmentShaderInstruction;

constexpr GLbitfield kArgumentModifiers = GL_2X_BIT_ZRV | GL_COMP_BIT_ZRV | GL_NEGATE_BIT_ZRV | GL_BIAS_BIT_ZRV;
constexpr GLbitfield kColorMask = GL_RED_BIT_ZRV | GL_GREEN_BIT_ZRV | GL_BLUE_BIT_ZRV;

// The subtraction is unsigned, so a name below GL_REG_0_ZRV wraps to a huge number and fails the
// same comparison that refuses names past the last register.
bool IsRegister(GLenum name) { return name - GL_REG_0_ZRV < kFragmentShaderRegisters; }
bool IsZeroOrOne(GLenum source) { return source == GL_ZERO || source == GL_ONE; }
bool IsSwizzle(GLenum swizzle) { return swizzle >= GL_SWIZZLE_STR_ZRV && swizzle <= GL_SWIZZLE_STQ_DQ_ZRV; }
bool TakesQ(GLenum swizzle) { return swizzle == GL_SWIZZLE_STQ_ZRV || swizzle == GL_SWIZZLE_STQ_DQ_ZRV; }
bool IsOperation(GLenum op) { return op == GL_MOV_ZRV || (op >= GL_ADD_ZRV && op <= GL_DOT2_ADD_ZRV); }
bool IsDotProduct(GLenum op) { return op == GL_DOT3_ZRV || op == GL_DOT4_ZRV || op == GL_DOT2_ADD_ZRV; }

// Runs `record(ctx)`, which answers a GL error, if a shader is being recorded.
template <typename Record>
void WhileRecording(Record record) {
  GlContext& ctx = CurrentContext();
  // Both refusals come before the lock is asked for, so a call at the wrong time leaves the shared
  // objects alone.
  if (IsInsidePrimitive(ctx) || !ctx.fragmentShaders->recording) return IcdSetGlError(GL_INVALID_OPERATION);
  const HardwareLock lock(ctx.SharesObjects);
  // Without the lock nothing is recorded, and no GL error is set here.
  if (!lock) return;
  if (const GLenum error = record(ctx)) IcdSetGlError(error);
}

// An interpolator has three components, so a source gives its r or its q to the whole shader.
bool ConflictsWithRoutes(const FragmentShaderRecord& record, const FragmentShaderRoute& route) {
  // The search covers the routes of every pass, as the choice between r and q holds for the whole
  // shader: a texture unit routed with GL_SWIZZLE_STR_ZRV in the first pass cannot be routed with
  // GL_SWIZZLE_STQ_ZRV in the second.
  return std::ranges::any_of(record.routes, [&](const auto& pass) {
    return std::ranges::any_of(pass, [&](const FragmentShaderRoute& earlier) {
      return earlier.used && earlier.source == route.source && TakesQ(earlier.swizzle) != TakesQ(route.swizzle);
    });
  });
}

// A route that follows arithmetic opens the next pass: with currentPass 0 and arithmeticInPass
// true, `pass` is 1. The result stays in a local until the checks are done, so a refused route
// changes neither the record nor the pass state.
GLenum ProgRecordFragmentShaderRoute(GlContext& ctx, GLenum destination, const FragmentShaderRoute& route) {
  FragmentShaderState& state = *ctx.fragmentShaders;
  const uint32_t pass = state.currentPass + state.arithmeticInPass;
  if (pass >= kFragmentShaderPasses) return GL_INVALID_OPERATION;
  if (!IsRegister(destination) || !IsSwizzle(route.swizzle)) return GL_INVALID_ENUM;
  if (IsRegister(route.source)) {
    // In the first pass no earlier pass has left a value in a register, and the swizzles with q
    // are for interpolators alone.
    if (pass == 0 || TakesQ(route.swizzle)) return GL_INVALID_OPERATION;
  } else if (route.source - GL_TEXTURE0_ARB >= ctx.coordUnitCounts->MaxTextureCoordUnits) {
    return GL_INVALID_ENUM;
  }

  FragmentShaderRoute& entry = state.Current().routes[pass][destination - GL_REG_0_ZRV];
  // A register takes one route per pass. `route` is not in the record yet, so the conflict search
  // compares it with the earlier ones alone.
  if (entry.used || ConflictsWithRoutes(state.Current(), route)) return GL_INVALID_OPERATION;
  entry = route;
  // Later routes join this pass until arithmetic sets the flag again.
  state.currentPass = pass;
  state.arithmeticInPass = false;
  return GL_NO_ERROR;
}

template <RouteKind kKind>
void Route(GLuint destination, GLuint source, GLenum swizzle) {
  WhileRecording([&](GlContext& ctx) {
    // The braces fill the route in the order used, kind, swizzle, source.
    return ProgRecordFragmentShaderRoute(ctx, destination, {true, kKind, swizzle, source});
  });
}

bool ProgCheckFragmentShaderArgument(const Argument& argument) {
  const auto [source, replication, modifier] = argument;
  const bool validSource = IsRegister(source) || IsFragmentShaderConstant(source) || IsZeroOrOne(source) ||
                           source == GL_PRIMARY_COLOR_ARB || source == GL_SECONDARY_INTERPOLATOR_ZRV;
  // GL_RED to GL_ALPHA are four consecutive values, so a range test is enough.
  const bool validReplication = replication == GL_NONE || (replication >= GL_RED && replication <= GL_ALPHA);
  return validSource && validReplication && (modifier & ~kArgumentModifiers) == 0;
}

// Works the modifiers of GL_ZERO and GL_ONE into the constant, as far as the result is again one of the two.
void FoldConstant(Argument& argument) {
  constexpr GLbitfield kExpand = GL_BIAS_BIT_ZRV | GL_2X_BIT_ZRV;
  if (!IsZeroOrOne(argument.source)) return;
  GLbitfield& modifier = argument.modifier;
  // GL_COMP_BIT_ZRV stands for 1 - x, which swaps zero and one. Comparing the two bools for
  // inequality does that swap, after which the bit must go or it would be applied twice.
  bool isOne = (argument.source == GL_ONE) != HasAllBits(modifier, GL_COMP_BIT_ZRV);
  modifier &= ~GL_COMP_BIT_ZRV;

  // Bias and doubling together give 2 * (x - 0.5): one stays one, and zero becomes minus one,
  // which is written as GL_ONE with the negation flipped. GL_ZERO with both bits and
  // GL_NEGATE_BIT_ZRV therefore ends as plain GL_ONE.
  if (HasAllBits(modifier, kExpand)) {
    modifier &= ~kExpand;
    if (!std::exchange(isOne, true)) modifier ^= GL_NEGATE_BIT_ZRV;
  } else if (!isOne && !HasAllBits(modifier, GL_BIAS_BIT_ZRV)) {
    // Zero doubled or negated is still zero. Left with their modifiers are cases such as one
    // doubled (2), one biased (0.5) and zero biased (-0.5), which neither constant can express.
    modifier = 0;
  }
  argument.source = isOne ? GL_ONE : GL_ZERO;
  // The components of these constants are all equal, so replication makes no difference.
  argument.replication = GL_NONE;
}

bool ReadsThreeConstants(const Instruction& instruction) {
  const auto& [a, b, c] = instruction.arguments;
  // What counts is the number of different constants: three arguments that name two constants
  // between them pass, and so do two constants with a register.
  const bool allConstant = std::ranges::all_of(instruction.arguments, IsFragmentShaderConstant, &Argument::source);
  return allConstant && a.source != b.source && a.source != c.source && b.source != c.source;
}

// The secondary interpolator has no alpha. `alphaByDefault` tells whether an argument without replication is read
// there.
bool ReadsSecondaryAlpha(std::span<const Argument> arguments, bool alphaByDefault) {
  return std::ranges::any_of(arguments, [&](const Argument& argument) {
    return argument.source == GL_SECONDARY_INTERPOLATOR_ZRV &&
           (argument.replication == GL_ALPHA || (alphaByDefault && argument.replication == GL_NONE));
  });
}

GLenum CheckEitherHalf(const FragmentShaderCode& code, const Instruction& instruction) {
  // Room is counted per pass and per half, since `code` is either the colour list or the alpha
  // list.
  if (code.countOfPass[instruction.pass] >= kFragmentShaderInstructionsPerPass) return GL_INVALID_OPERATION;
  if (!IsOperation(instruction.op) || !IsRegister(instruction.destination)) return GL_INVALID_ENUM;
  if (!std::ranges::all_of(instruction.arguments, ProgCheckFragmentShaderArgument)) return GL_INVALID_ENUM;
  if (ReadsThreeConstants(instruction)) return GL_INVALID_OPERATION;
  // Saturation combines with a scale, but scales exclude one another, so at most one bit may
  // remain once saturation is masked out.
  const GLbitfield scales = instruction.destinationModifier & ~GL_SATURATE_BIT_ZRV;
  return std::popcount(scales) > 1 ? GL_INVALID_ENUM : GL_NO_ERROR;
}

GLenum CheckColorHalf(const FragmentShaderRecord&, const Instruction& instruction) {
  const std::span arguments = instruction.arguments;
  if (ReadsSecondaryAlpha(arguments, false)) return GL_INVALID_OPERATION;
  // A four-component dot product takes the alpha of its first two arguments even without
  // replication. For the other colour operations only an explicit GL_ALPHA counts.
  if (instruction.op == GL_DOT4_ZRV && ReadsSecondaryAlpha(arguments.first(2), true)) return GL_INVALID_OPERATION;
  return instruction.destinationMask > kColorMask ? GL_INVALID_ENUM : GL_NO_ERROR;
}

// The operation of the colour instruction that comes directly before, in the same pass.
GLenum PairedColorOp(const FragmentShaderRecord& record, const Instruction& alpha) {
  if (record.color.instructions.empty()) return GL_NONE;
  const Instruction& color = record.color.instructions.back();
  // Both halves draw on one sequence counter, so colour instruction 4 pairs with alpha instruction
  // 5 but not with 6. The pass is compared too, because a route between the two can open a new
  // pass without taking a number.
  return color.sequence + 1 == alpha.sequence && color.pass == alpha.pass ? color.op : GL_NONE;
}

// The colour unit computes dot products for both halves, and needs the alpha unit for one of four components.
GLenum CheckAlphaHalf(const FragmentShaderRecord& record, const Instruction& instruction) {
  const GLenum colorOp = PairedColorOp(record, instruction);
  // An alpha dot product must repeat the operation of its paired colour instruction, and the
  // partner of a colour GL_DOT4_ZRV must be GL_DOT4_ZRV. A colour GL_DOT3_ZRV still leaves alpha
  // free to do, say, GL_MOV_ZRV. Without a partner colorOp is GL_NONE, which no dot product
  // equals.
  const bool mustMatch = IsDotProduct(instruction.op) || colorOp == GL_DOT4_ZRV;
  if (mustMatch && instruction.op != colorOp) return GL_INVALID_OPERATION;
  return ReadsSecondaryAlpha(instruction.arguments, true) ? GL_INVALID_OPERATION : GL_NO_ERROR;
}

using HalfCheck = GLenum (*)(const FragmentShaderRecord&, const Instruction&);

// `half` picks the list to append to and `check` the rules special to it. The instruction comes by
// value because its sequence and pass are filled in, and its arguments folded, before it is
// stored.
void RecordArithmetic(FragmentShaderCode FragmentShaderRecord::*half, HalfCheck check, Instruction instruction) {
  WhileRecording([&](GlContext& ctx) -> GLenum {
    FragmentShaderState& state = *ctx.fragmentShaders;
    FragmentShaderRecord& record = state.Current();
    FragmentShaderCode& code = record.*half;
    // This is set ahead of the checks, so even a refused instruction makes the next route open a
    // new pass.
    state.arithmeticInPass = true;
    instruction.sequence = record.sequenceCounter;
    instruction.pass = state.currentPass;
    if (const GLenum error = CheckEitherHalf(code, instruction)) return error;
    if (const GLenum error = check(record, instruction)) return error;

    // Folding waits until the checks have seen the arguments as the caller gave them.
    std::ranges::for_each(instruction.arguments, FoldConstant);
    code.instructions.Append(instruction);
    ++code.countOfPass[instruction.pass];
    // The counter moves only for accepted instructions, so a refused one leaves no gap that would
    // part a colour instruction from its alpha partner.
    ++record.sequenceCounter;
    record.usesSecondaryInterpolator |= instruction.Reads(GL_SECONDARY_INTERPOLATOR_ZRV);
    return GL_NO_ERROR;
  });
}

// `words` are the source, the replication and the modifier of one argument after another.
template <typename... Words>
std::array<Argument, 3> ArgumentsOf(Words... words) {
  // The words run on through the fields of the nested arguments: six of them fill two arguments
  // and leave the third with its initial value.
  return {words...};
}

template <typename... Words>
void ProgRecordColorFragmentOp(GLenum op, GLuint destination, GLuint mask, GLuint modifier, Words... words) {
  RecordArithmetic(&FragmentShaderRecord::color, CheckColorHalf,
                   {op, destination, mask, modifier, ArgumentsOf(words...)});
}

template <typename... Words>
void ProgRecordAlphaFragmentOp(GLenum op, GLuint destination, GLuint modifier, Words... words) {
  RecordArithmetic(&FragmentShaderRecord::alpha, CheckAlphaHalf, {op, destination, 0, modifier, ArgumentsOf(words...)});
}

}  // namespace

void ProgInstallFragmentOpEntries(DispatchTable& table) {
  table.glPassTexCoordZRV = Route<RouteKind::kPassTexCoord>;
  table.glSampleMapZRV = Route<RouteKind::kSampleMap>;
  // The type of the table entry decides how many words the template takes: three for one argument,
  // six for two, nine for three.
  table.glColorFragmentOp1ZRV = ProgRecordColorFragmentOp;
  table.glColorFragmentOp2ZRV = ProgRecordColorFragmentOp;
  table.glColorFragmentOp3ZRV = ProgRecordColorFragmentOp;
  table.glAlphaFragmentOp1ZRV = ProgRecordAlphaFragmentOp;
  table.glAlphaFragmentOp2ZRV = ProgRecordAlphaFragmentOp;
  table.glAlphaFragmentOp3ZRV = ProgRecordAlphaFragmentOp;
}

}  // namespace zrv::gl
