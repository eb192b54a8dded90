/*
 * Interprets a shader token stream on the host, word by word, and fails the running test at the
 * first thing that is malformed or undefined. Each instruction is decoded by Execute, which offers
 * it to Branch and Looping first, then reads its operands, computes in double precision and hands
 * the result to Store. Code that does not run is still decoded, since only decoding shows where
 * the next instruction starts; Store then drops its result. The first failure sets a flag that
 * ends the main loop and silences later reports.
 */
#include "tests/support/il_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace zrv::test {
namespace {

using Vector = IlEvaluator::Vector;
using Register = IlEvaluator::Register;

// Components never written stay NaN, which spreads through arithmetic and so shows up in a test's
// comparison. Reading a register that was never written at all fails outright in Fetch.
constexpr Vector kUnwritten{NAN, NAN, NAN, NAN};

// Register types, as they stand in bits 16 to 21 of an operand word.
enum Type : uint32_t {
  kConstant = 1,
  kIntegerConstant = 2,
  kAddress = 3,
  kTemporary = 4,
  kInput = 5,
  kTexCoord = 12,
  kFog = 11,
  kColor0 = 20,
  kColor1 = 21,
};

// Takes `count` bits from `low` upwards. For 0x00050003, bits 16 to 21 give 5, an input, and bits
// 0 to 15 give register 3. The count must stay below 32, or the shift is undefined.
uint32_t Bits(uint32_t word, int low, int count) { return word >> low & ((1u << count) - 1); }

// The one place where most results are rounded to float; a lane that yields a bool becomes 1 or 0.
Vector Lanes(auto lane) { return {float(lane(0)), float(lane(1)), float(lane(2)), float(lane(3))}; }
Vector All(double value) {
  return Lanes([=](int) { return value; });
}

struct Source {
  uint32_t type = 0, number = 0;
  // Four bits per component, x lowest: the low three select what it reads and the fourth negates
  // it. 0x3210 reads x, y, z and w in place, with no sign changed.
  uint32_t modifier = 0x3210;
  bool relative = false;
  uint32_t relativeWord = 0;
};

struct Destination {
  uint32_t type = 0, number = 0;
  // Two bits per component, x lowest, where 1 means written: 0x55 writes all four.
  uint32_t modifier = 0x55;
};

// The state of one execution. Nothing is reset, so an object serves for a single Execute, and the
// evaluator and the stream must outlive it.
class Run {
 public:
  Run(const IlEvaluator& evaluator, std::span<const uint32_t> stream) : evaluator_(evaluator), stream_(stream) {}

  IlEvaluator::Result Execute() {
    if (stream_.size() < 3 || stream_[0] != 1) {
      ADD_FAILURE() << "not a stream";
      return {};
    }
    result_.version = stream_[1];
    // Bits 16 to 23 of the version tell the kinds apart: 1 is a pixel program, anything else is
    // treated as a vertex program. This decides which registers may be read and written.
    pixel_ = Bits(result_.version, 16, 8) == 1;
    next_ = 2;
    while (!failed_) {
      if (next_ >= stream_.size()) return Fail("no END"), result_;
      const uint32_t word = stream_[next_++];
      // The whole word is compared, so an END with control bits set is not taken for one and fails
      // later as an unknown opcode.
      if (word == 32) break;
      Execute(word);
    }
    if (!branches_.empty()) Fail("an if left open");
    if (!loops_.empty()) Fail("a loop left open");
    return result_;
  }

 private:
  void Fail(const std::string& why) {
    // The number is the position of the next word to read, thus one past the word last taken.
    if (!failed_) ADD_FAILURE() << why << " at word " << next_;
    failed_ = true;
  }

  uint32_t Next() {
    if (next_ >= stream_.size()) {
      Fail("the stream ends inside an instruction");
      // Callers go on decoding this zero until they next check `failed_`, which is why Execute
      // checks it before it evaluates operands.
      return 0;
    }
    return stream_[next_++];
  }

  // The word holds the register number in bits 0 to 15, the type in 16 to 21, and in bit 22
  // whether a modifier word follows: 0x00040002 is temporary 2 with the default modifier. In the
  // modifier, bits 0 to 7 control the components, bit 8 clamps and bits 9 to 11 scale.
  Destination ReadDestination() {
    const uint32_t word = Next();
    if (Bits(word, 23, 9)) Fail("reserved bits in a destination");
    Destination to{Bits(word, 16, 6), Bits(word, 0, 16)};
    if (Bits(word, 22, 1)) to.modifier = Next();
    if (Bits(to.modifier, 12, 20)) Fail("reserved bits in a destination modifier");
    return to;
  }

  Source ReadSource() {
    const uint32_t word = Next();
    if (Bits(word, 24, 8)) Fail("reserved bits in a source");
    Source from{Bits(word, 16, 6), Bits(word, 0, 16)};
    if (Bits(word, 22, 1)) from.modifier = Next();
    // The relative word comes after the modifier word when both are there, so the two reads must
    // keep this order.
    if (Bits(word, 23, 1)) from.relative = true, from.relativeWord = Next();
    if (Bits(from.modifier, 24, 8)) Fail("reserved bits in a source modifier");
    return from;
  }

  // Finds a register's raw value, under rules that depend on the type. Temporaries and address
  // registers must have been written by the stream, and constants must be supplied by the test. A
  // vertex program reads only inputs that it declared; a pixel program reads texture coordinates,
  // fog and the two colours without a declaration.
  Vector Fetch(uint32_t type, uint32_t number) {
    const Register key{type, number};
    if (type == kTemporary || type == kAddress) {
      const auto found = temporaries_.find(key);
      if (found == temporaries_.end()) return Fail("a read of an unwritten register"), kUnwritten;
      return found->second;
    }
    if (type == kConstant) {
      const auto found = evaluator_.constants.find(number);
      if (found == evaluator_.constants.end()) return Fail("a read of an absent constant"), kUnwritten;
      return found->second;
    }
    const bool input =
        pixel_ ? (type == kTexCoord || type == kFog || type == kColor0 || type == kColor1) : type == kInput;
    if (!input) return Fail("a read of an output"), kUnwritten;
    if (!pixel_ && !result_.declaredInputs.contains(number)) return Fail("a read of an undeclared input"), kUnwritten;
    const auto found = evaluator_.inputs.find(key);
    if (found == evaluator_.inputs.end()) return Fail("a read of an absent input"), kUnwritten;
    return found->second;
  }

  // Resolves relative addressing, then fetches and modifies. Bit 16 of the relative word picks the
  // innermost loop's index; otherwise bits 0 to 15 name an address register and bits 17 and 18 its
  // component.
  Vector Value(const Source& from) {
    uint32_t number = from.number;
    if (from.relative) {
      if (Bits(from.relativeWord, 16, 1)) {
        if (loops_.empty()) return Fail("a loop-relative read outside any loop"), kUnwritten;
        number += static_cast<uint32_t>(loops_.back().index);
        return Swizzled(from, Fetch(from.type, number));
      }
      const Vector address = Fetch(kAddress, Bits(from.relativeWord, 0, 16));
      // The cast drops the fraction, and a negative offset works through unsigned wrapping:
      // constant 10 with an address of 2.7 reads constant 12, and with -2 constant 8.
      number += static_cast<uint32_t>(static_cast<int32_t>(address[Bits(from.relativeWord, 17, 2)]));
    }
    return Swizzled(from, Fetch(from.type, number));
  }

  Vector Swizzled(const Source& from, const Vector& raw) {
    Vector value;
    for (int i = 0; i < 4; ++i) {
      const uint32_t field = Bits(from.modifier, 4 * i, 4);
      const uint32_t selector = field & 7;
      // Selectors 4 and 5 stand for the constants 0 and 1, so the swizzle 0x5210 reads x, y, z and
      // 1.
      value[i] = selector < 4 ? raw[selector] : selector == 4 ? 0.0f : selector == 5 ? 1.0f : NAN;
    }
    const uint32_t divide = Bits(from.modifier, 21, 3);
    if (divide >= 4) Fail("an unknown divide");
    if (divide) {
      // Fields 1 to 3 divide by y, z or w as swizzled, not as stored. The divisor is copied
      // because the loop also divides the component it came from, which becomes 1.
      const float divisor = value[divide];
      for (float& v : value) v /= divisor;
    }
    // The modifiers apply in this fixed order, and changing it changes results: 0.75 with bits 17
    // and 18 becomes 0.25, then 0.5. Negation comes last, so together with the absolute value it
    // gives -|v|.
    for (int i = 0; i < 4; ++i) {
      float& v = value[i];
      if (Bits(from.modifier, 16, 1)) v = 1 - v;
      if (Bits(from.modifier, 17, 1)) v = v - 0.5f;
      if (Bits(from.modifier, 18, 1)) v = 2 * v;
      if (Bits(from.modifier, 19, 1)) v = 2 * v - 1;
      if (Bits(from.modifier, 20, 1)) v = std::fabs(v);
      if (Bits(from.modifier, 4 * i + 3, 1)) v = -v;
    }
    return value;
  }

  // Code in a branch not taken, or in a loop that runs no iteration, is read but has no effect.
  bool Active() const {
    return std::all_of(branches_.begin(), branches_.end(), [](bool taken) { return taken; }) &&
           std::all_of(loops_.begin(), loops_.end(), [](const Loop& loop) { return loop.active && !loop.skipping; });
  }

  // LOOP (55) opens a loop on an integer constant; ENDLOOP (34) runs its body again until the count is spent.
  bool Looping(uint32_t opcode) {
    // Here, as in Branch, true means that the opcode was dealt with, even by failing, and that
    // Execute must not decode it further.
    if (opcode == 55) {
      const Source counter = ReadSource();
      if (failed_) return true;
      if (counter.type != kIntegerConstant || counter.relative) return Fail("a loop on no integer constant"), true;
      Loop loop{.body = next_, .branches = branches_.size(), .active = Active()};
      // A loop inside code that does not run needs no constant, yet it is still pushed below so
      // that its ENDLOOP finds a partner.
      if (loop.active) {
        const auto found = evaluator_.integerConstants.find(counter.number);
        if (found == evaluator_.integerConstants.end()) return Fail("a loop on an absent constant"), true;
        loop.remaining = found->second[0];
        loop.index = found->second[1];
        loop.step = found->second[2];
        // A count of zero or less leaves the loop inactive: its body is read once, for its length
        // only.
        loop.active = loop.remaining > 0;
      }
      loops_.push_back(loop);
      return true;
    }
    // BREAK (6) leaves the rest of the innermost loop's body and its later iterations, CONTINUE (14) the rest of
    // this iteration's body; outside any loop they do nothing.
    if (opcode == 6 || opcode == 14) {
      // The rest of the body is read rather than jumped over, so that open ifs reach their ENDIF.
      // Because Active is false from here on, a CONTINUE further down cannot undo a BREAK.
      if (!loops_.empty() && Active()) {
        loops_.back().skipping = true;
        loops_.back().broken = opcode == 6;
      }
      return true;
    }
    if (opcode == 34) {
      if (loops_.empty()) return Fail("a loop closed that is not open"), true;
      Loop& loop = loops_.back();
      // The jump back leaves the branch stacks as they are, so the body has to close exactly the
      // ifs that it opened.
      if (branches_.size() != loop.branches) return Fail("an if left open in a loop"), true;
      // The constant holds count, start and step: with 3, 1 and 2 the body runs with the index at
      // 1, 3 and 5. The count then drops to 0 and the loop is popped.
      if (loop.active && !loop.broken && --loop.remaining > 0) {
        loop.index += loop.step;
        loop.skipping = false;
        next_ = loop.body;
      } else {
        loops_.pop_back();
      }
      return true;
    }
    return false;
  }

  // IF (44) and IF_NOT (45) compare the x of source 0 with the x of source 1 by the relation of control bits 16-18;
  // ELSE (31) turns to the other branch and ENDIF (33) closes the innermost.
  bool Branch(uint32_t opcode, uint32_t control) {
    if (opcode == 44 || opcode == 45) {
      const Source a = ReadSource(), b = ReadSource();
      if (failed_) return true;
      const bool active = Active();
      bool holds = false;
      // The operands of a skipped if are not evaluated, because they may name registers that only
      // the skipped code would have written.
      if (active) {
        const float x = Value(a)[0], y = Value(b)[0];
        switch (control & 7) {
          case 0: holds = x == y; break;
          case 1: holds = x != y; break;
          case 2: holds = x > y; break;
          case 3: holds = x >= y; break;
          case 4: holds = x <= y; break;
          case 5: holds = x < y; break;
          default: Fail("an unknown relation"); break;
        }
      }
      // IF_NOT negates the outcome, not the relation: with a NaN operand x < y does not hold, so
      // IF_NOT with that relation is taken, whereas IF with x >= y is not.
      branches_.push_back(active && (opcode == 44 ? holds : !holds));
      opened_.push_back(active);
      return true;
    }
    if (opcode == 31 || opcode == 33) {
      if (branches_.empty()) return Fail("a branch closed that is not open"), true;
      if (opcode == 31) {
        // The other branch runs only if the if itself was reached and its first branch was not
        // taken.
        branches_.back() = opened_.back() && !branches_.back();
      } else {
        branches_.pop_back();
        opened_.pop_back();
      }
      return true;
    }
    return false;
  }

  // Writes the enabled components to a temporary or an output, provided that the code around it
  // runs. Type and scale are checked only then, too.
  void Store(const Destination& to, Vector value) {
    if (!Active()) return;
    static constexpr float kScales[] = {1, 2, 4, 8, 0.5f, 0.25f, 0.125f};
    const uint32_t scale = Bits(to.modifier, 9, 3);
    if (scale > 6) return Fail("an unknown result scale");
    const bool vertexOutput = to.type == 6 || to.type == 8 || to.type == kFog || to.type == kTexCoord ||
                              to.type == kColor0 || to.type == kColor1;
    // A pixel program writes types 13 and 14, a vertex program the output types above; both write
    // temporaries and address registers.
    const bool writable =
        to.type == kTemporary || to.type == kAddress || (pixel_ ? to.type == 13 || to.type == 14 : vertexOutput);
    if (!writable) return Fail("a write to a register that cannot be written");

    // A first write creates the register with every component NaN, and a later one finds it as it
    // was, so disabled components keep their earlier value.
    Vector& stored = (to.type == kTemporary || to.type == kAddress ? temporaries_ : result_.outputs)
                         .try_emplace({to.type, to.number}, kUnwritten)
                         .first->second;
    for (int i = 0; i < 4; ++i) {
      const uint32_t control = Bits(to.modifier, 2 * i, 2);
      if (control > 1) return Fail("a component control that no writer uses");
      if (!control) continue;
      // Scaling comes before clamping: 3 at scale 4, a half, becomes 1.5 and then 1.
      float v = value[i] * kScales[scale];
      if (Bits(to.modifier, 8, 1)) v = std::clamp(v, 0.0f, 1.0f);
      stored[i] = v;
    }
  }

  // The usage in the opcode word must repeat the register number: 0x00030014 followed by
  // 0x00050003 declares input 3.
  void Declare(uint32_t word) {
    const uint32_t registerWord = Next();
    const uint32_t number = Bits(registerWord, 0, 16);
    if (Bits(registerWord, 16, 6) != kInput || Bits(registerWord, 22, 10)) return Fail("a declaration of no input");
    if (Bits(word, 16, 12) != number) Fail("a declaration whose usage is not its register");
    if (!result_.declaredInputs.insert(number).second) Fail("an input declared twice");
  }

  void Execute(uint32_t word) {
    if (Bits(word, 28, 4)) return Fail("reserved bits in an opcode");
    const uint32_t opcode = Bits(word, 0, 16);
    const uint32_t control = Bits(word, 16, 12);
    // Counts instructions as they are met: declarations and skipped code included, a loop's body
    // once per pass, END not at all.
    ++result_.instructions;
    if (opcode == 20) return Declare(word);
    if (opcode == 19) {
      if (!pixel_) return Fail("a texture declaration in a vertex program");
      // The unit is in bits 20 to 27 and its declared kind in bits 16 to 19; a second declaration
      // of a unit replaces the first.
      result_.declaredUnits[Bits(word, 20, 8)] = Bits(word, 16, 4);
      return;
    }
    if (opcode == 66) return;
    if (Branch(opcode, control)) return;
    if (Looping(opcode)) return;
    // This opcode has no destination, so it must be handled before one is read. A single negative
    // component among the four kills the pixel; NaN compares false and does not.
    if (opcode == 48) {
      const Vector a = Value(ReadSource());
      result_.killed |= Active() && (a[0] < 0 || a[1] < 0 || a[2] < 0 || a[3] < 0);
      return;
    }
    const Destination to = ReadDestination();
    const uint32_t sources = SourceCount(opcode, control);
    // SourceCount answers 4 for an opcode or control that is not supported, which also keeps the
    // array of three from overflowing.
    if (sources > 3) return Fail("an unknown opcode " + std::to_string(opcode) + "/" + std::to_string(control));
    std::array<Source, 3> from{};
    for (uint32_t i = 0; i < sources; ++i) from[i] = ReadSource();
    if (failed_) return;
    // These three take their sources undecoded, because they read several consecutive registers or
    // use the control bits as a texture unit.
    if (opcode == 60) return Matrix(to, from[0], from[1], control);
    if (opcode == 22) return Determinant(to, from[0]);
    if (opcode == 84 || opcode == 85) return Sample(to, from[0], control, opcode == 85);

    std::array<Vector, 3> values{};
    for (uint32_t i = 0; i < sources; ++i) values[i] = Value(from[i]);
    Store(to, Compute(opcode, control, values));
  }

  // Gives the operand count, or 4 to refuse. Most opcodes must have zero control bits; 84 and 85
  // carry a unit there. A new opcode or control needs an entry both here and in Compute, or it is
  // refused in one of them.
  static uint32_t SourceCount(uint32_t opcode, uint32_t control) {
    switch (opcode) {
      case 1:
      case 16:
      case 22:
      case 36:
      case 37:
      case 38:
      case 40:
      case 41:
      case 50:
      case 53:
      case 54:
      case 62:
      case 71:
      case 74:
      case 75:
      case 78:
      case 79:
      case 84:
      case 85: return control == 0 || opcode >= 84 ? 1 : 4;
      case 3:
      case 17:
      case 26:
      case 27:
      case 28:
      case 58:
      case 59:
      case 64:
      case 69:
      case 81: return control == 0 ? 2 : 4;
      // The limit keeps the control within the five shapes that Matrix indexes.
      case 60: return control <= 4 ? 2 : 4;
      case 76: return control == 2 || control == 5 ? 2 : 4;
      case 10:
      case 25:
      case 56:
      case 57: return control == 0 ? 3 : 4;
      case 12: return control == 1 || control == 2 || control == 5 || control == 19 ? 3 : 4;
      default: return 4;
    }
  }

  // Multiplies a vector by a matrix whose rows lie in consecutive registers. Shape 1, for example,
  // has four columns and three rows, so it takes three dot products and leaves w alone.
  void Matrix(const Destination& to, const Source& vector, const Source& matrix, uint32_t shape) {
    static constexpr std::pair<int, int> kShapes[] = {{4, 4}, {4, 3}, {3, 4}, {3, 3}, {3, 2}};
    const auto [columns, rows] = kShapes[shape];
    const Vector a = Value(vector);
    Vector result = kUnwritten;
    for (int row = 0; row < rows; ++row) {
      Source line = matrix;
      // Only the number advances; the row keeps the source's swizzle and relative addressing, so
      // an address offset moves the whole matrix.
      line.number += row;
      const Vector m = Value(line);
      double sum = 0;
      for (int i = 0; i < columns; ++i) sum += double(a[i]) * m[i];
      result[row] = float(sum);
    }
    Destination written = to;
    // Components beyond the last row are taken out of the write mask: with three rows 0x55 becomes
    // 0x15, and the destination's w keeps its value.
    for (int row = rows; row < 4; ++row) written.modifier &= ~(3u << 2 * row);
    Store(written, result);
  }

  // In every component, the determinant of the four rows from the source's register.
  void Determinant(const Destination& to, const Source& first) {
    double m[4][4];
    for (int row = 0; row < 4; ++row) {
      Source line = first;
      line.number += row;
      const Vector v = Value(line);
      for (int c = 0; c < 4; ++c) m[row][c] = v[c];
    }
    double det = 1;
    for (int c = 0; c < 4; ++c) {  // elimination with partial pivoting
      int pivot = c;
      for (int r = c + 1; r < 4; ++r) {
        if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
      }
      // The pivot is the largest entry left in the column, so a zero here means a singular matrix;
      // returning now also avoids dividing by it.
      if (m[pivot][c] == 0) return Store(to, All(0));
      if (pivot != c) {
        std::swap(m[pivot], m[c]);
        // Each exchange of rows flips the sign: the identity with its first two rows swapped gives
        // -1.
        det = -det;
      }
      det *= m[c][c];
      for (int r = c + 1; r < 4; ++r) {
        const double f = m[r][c] / m[c][c];
        for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
      }
    }
    Store(to, All(det));
  }

  // The unit comes from the opcode's control bits. With `biased`, the w of the coordinates is
  // passed on as the bias, otherwise 0. The callback is called before Store decides whether the
  // result counts, so it also runs for skipped code.
  void Sample(const Destination& to, const Source& from, uint32_t unit, bool biased) {
    if (!pixel_) return Fail("a sample in a vertex program");
    // A stream that declares its units declares each one that it samples.
    if (!result_.declaredUnits.empty() && !result_.declaredUnits.contains(unit)) {
      return Fail("a sample of an undeclared unit");
    }
    if (!evaluator_.sample) return Fail("nothing to sample");
    const Vector coordinates = Value(from);
    Store(to, evaluator_.sample(unit, coordinates, biased ? coordinates[3] : 0.0f));
  }

  Vector Compute(uint32_t opcode, uint32_t control, const std::array<Vector, 3>& v) {
    const Vector &a = v[0], &b = v[1], &c = v[2];
    // Scalar operations read the w of their first source, so a stream has to swizzle the component
    // it wants into that place.
    const double w = a[3];
    const auto each = [&](auto f) { return Lanes([&](int i) { return f(double(a[i]), double(b[i]), double(c[i])); }); };
    switch (opcode) {
      case 1: return each([](double x, double, double) { return std::abs(x); });
      case 3: return each([](double x, double y, double) { return x + y; });
      // The upper bound is applied last and wins if the bounds are crossed.
      case 10: return each([](double x, double lo, double hi) { return std::min(std::max(x, lo), hi); });
      case 12:
        return each([control](double x, double y, double z) {
          switch (control) {
            case 1: return x == 0 ? y : z;
            case 2: return x >= 0 ? y : z;
            case 5: return x < 0 ? y : z;
            // Stands for control 19 alone, since SourceCount has refused the others.
            default: return x > 0.5 ? y : z;
          }
        });
      case 16: return All(std::cos(w));
      case 17:
        return {float(double(a[1]) * b[2] - double(a[2]) * b[1]), float(double(a[2]) * b[0] - double(a[0]) * b[2]),
                float(double(a[0]) * b[1] - double(a[1]) * b[0]), 1.0f};
      case 25: return All(double(a[0]) * b[0] + double(a[1]) * b[1] + c[1]);
      case 26: return All(double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]);
      case 27: return All(double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2] + double(a[3]) * b[3]);
      // Builds a distance vector: for a distance of 2, sources with 4 in a's y and z and 0.5 in
      // b's y and w give 1, 2, 4 and 0.5.
      case 28: return {1.0f, float(double(a[1]) * b[1]), a[2], b[3]};
      case 36: return All(std::exp(w));
      case 37: return All(std::exp2(w));
      // Splits the power into whole and fraction: 2.5 gives 4, 0.5, about 5.657 and 1.
      case 38: return {float(std::exp2(std::floor(w))), float(w - std::floor(w)), float(std::exp2(w)), 1.0f};
      case 40: return each([](double x, double, double) { return std::floor(x); });
      case 41: return each([](double x, double, double) { return x - std::floor(x); });
      case 50: return LightCoefficients(a);
      case 53: return All(w == 0 ? -INFINITY : std::log2(std::abs(w)));
      case 54: return LogarithmParts(w);
      case 56: return each([](double t, double x, double y) { return t * x + (1 - t) * y; });
      case 57: return each([](double x, double y, double z) { return x * y + z; });
      case 58: return each([](double x, double y, double) { return std::max(x, y); });
      case 59: return each([](double x, double y, double) { return std::min(x, y); });
      case 62: return a;
      case 64: return each([](double x, double y, double) { return x * y; });
      case 69: return All(std::pow(w, double(b[3])));
      case 71: return All(1 / w);
      // Follows the host's rounding mode; by default halves go to the even neighbour, so 2.5
      // becomes 2.
      case 74: return each([](double x, double, double) { return std::nearbyint(x); });
      case 75: return All(1 / std::sqrt(std::abs(w)));
      case 76: return each([control](double x, double y, double) { return control == 2 ? x >= y : x < y; });
      case 78: return All(std::sin(w));
      // Only x and y are defined; NaN in the others exposes a program that relies on them.
      case 79: return {float(std::cos(w)), float(std::sin(w)), NAN, NAN};
      case 81: return each([](double x, double y, double) { return x - y; });
    }
    Fail("an opcode without an operation");
    return kUnwritten;
  }

  // Takes N·L in x, N·H in y and the exponent in w, limited to 128 either way: 0.5, 0.5 and 2 give
  // a diffuse of 0.5 and a specular of 0.25.
  static Vector LightCoefficients(const Vector& a) {
    const double nDotL = a[0], nDotH = a[1], exponent = std::clamp(double(a[3]), -128.0, 128.0);
    // No highlight without light, nor where the half-angle faces away, whatever the exponent.
    const double specular = nDotL > 0 && nDotH > 0 ? std::pow(nDotH, exponent) : 0;
    return {1.0f, float(std::max(nDotL, 0.0)), float(specular), 1.0f};
  }

  // Splits a magnitude into exponent and mantissa, the sign being ignored: 10 gives 3, 1.25 and
  // about 3.32. Zero gives the lowest finite float, not the minus infinity of opcode 53.
  static Vector LogarithmParts(double value) {
    if (value == 0) return {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
    const double logarithm = std::log2(std::abs(value));
    const double exponent = std::floor(logarithm);
    return {float(exponent), float(std::abs(value) / std::exp2(exponent)), float(logarithm), 1.0f};
  }

  const IlEvaluator& evaluator_;
  std::span<const uint32_t> stream_;
  size_t next_ = 0;
  bool pixel_ = false;
  bool failed_ = false;
  // Holds the address registers as well; the type in the key keeps the two apart.
  IlEvaluator::Registers temporaries_;
  IlEvaluator::Result result_;
  std::vector<bool> branches_;  // Whether each open if runs the branch being read.
  std::vector<bool> opened_;    // Whether the code around each open if runs.
  struct Loop {
    size_t body = 0;      // the word after the LOOP's operand
    size_t branches = 0;  // the ifs open around it
    int32_t remaining = 0;
    int32_t index = 0;
    int32_t step = 0;
    bool active = false;
    bool skipping = false;  // after a break or continue, up to the end of the body
    bool broken = false;
  };
  // The innermost loop is last.
  std::vector<Loop> loops_;
};

}  // namespace

IlEvaluator::Result IlEvaluator::Run(std::span<const uint32_t> stream) const {
  // The qualified name reaches the class above, as a plain Run would find this method. A new
  // object each time means that no temporary survives from one run to the next.
  return zrv::test::Run(*this, stream).Execute();
}

}  // namespace zrv::test
