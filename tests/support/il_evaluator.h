// Runs an IL token stream, vertex or pixel, on one vertex or one pixel. It is written from the stream's format and
// shares nothing with the driver, so that a mistake there cannot cancel itself out.
//
// Operations that the format names without a formula: scalar operations (RCP, RSQ, EXP, EXPE, LOG, POW, SIN, COS,
// SCS) read the w of each swizzled source and write all four components; EXPP and LOGP give the four-component
// results (2^floor a, fraction, 2^a, 1) and (floor log2 a, mantissa, log2 a, 1); CROSS leaves w at 1; DP2ADD adds the y
// of its third source, whose swizzle a caller sets so that y holds the value to add; source modifiers apply after the
// swizzle as invert, bias, times 2, sign (the sign function: -1, 0 or 1), the divide, and then the absolute value
// (bit 20) and the negation; LIT has no highlight (z 0) unless both x and y are
// positive. Outputs are the IL's own values: the clamping of colour outputs belongs to the chip's export, not to the
// IL, so a caller comparing with compiled code clamps the colours. IF and IF_NOT compare the x components of their
// two sources. LOOP reads an integer constant: x iterations (none when not positive), the loop index's first value in
// y and its step in z; a source addressed relative to the loop adds the innermost loop's index to its number. BREAK
// leaves the innermost loop; CONTINUE goes on with its next iteration.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <utility>

namespace zrv::test {

struct IlEvaluator {
  using Vector = std::array<float, 4>;
  using Register = std::pair<uint32_t, uint32_t>;  // type, number
  using Registers = std::map<Register, Vector>;

  struct Result {
    uint32_t version = 0;
    Registers outputs;  // every register written that is not a temporary or an address register
    std::set<uint32_t> declaredInputs;
    std::map<uint32_t, uint32_t> declaredUnits;  // unit, kind
    bool killed = false;
    uint32_t instructions = 0;  // declarations included
  };

  // A malformed stream, a read of a register that holds nothing, or an undeclared input fails the test. Components
  // that nothing has written are NaN.
  Result Run(std::span<const uint32_t> stream) const;

  Registers inputs;  // vertex inputs as type 5; pixel inputs by their own types
  std::map<uint32_t, Vector> constants;
  std::map<uint32_t, std::array<int32_t, 4>> integerConstants;
  // Samples unit `unit` at the coordinates; `bias` is the level-of-detail bias.
  std::function<Vector(uint32_t unit, const Vector& coordinates, float bias)> sample;
};

}  // namespace zrv::test
