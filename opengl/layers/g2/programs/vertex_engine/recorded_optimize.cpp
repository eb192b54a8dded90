/*
 * Rewrites the recorded instruction array in place, in six passes that G2OptimizeVertexShader runs
 * in a fixed order, so that fewer instructions remain. A typical pass finds an instruction whose
 * result t is a copy or rearrangement of a symbol s, checks with the scan helpers that neither is
 * overwritten or read at the wrong moment, then either points the readers of t at s or lets the
 * writer of s write the destination, and removes the instruction. The passes pass nothing to each
 * other but the shader record, whose instruction count drops with each removal.
 */
#include "opengl/layers/g2/programs/vertex_engine/recorded_optimize.h"

#include <algorithm>
#include <optional>

#include "opengl/shading/vshader/table.h"

namespace zrv::gl {
namespace {

using Instructions = std::span<VsRecordedInstruction>;

bool IsSymbol(const VsOperand& operand, uint32_t index) { return operand.IsSymbol() && operand.index == index; }
bool Writes(const VsRecordedInstruction& in, uint32_t t) { return IsSymbol(in.result, t); }
// A write that skips even one component is not full: that component keeps an older value, which an
// earlier instruction still has to supply.
bool WritesFully(const VsRecordedInstruction& in, uint32_t t) {
  return Writes(in, t) && (in.result.writeMask & kAllComponents) == kAllComponents;
}
bool Reads(const VsRecordedInstruction& in, uint32_t t) {
  return std::ranges::any_of(in.sources, [&](const VsSource& s) { return IsSymbol(s, t); });
}

// The first instruction after `position` that writes t, if any.
std::optional<size_t> NextWriter(Instructions code, size_t position, uint32_t t) {
  for (size_t i = position + 1; i < code.size(); ++i) {
    if (Writes(code[i], t)) return i;
  }
  return std::nullopt;
}

// Makes every read of t after `position`, up to and including its next writer, a read of s through `through`.
void Redirect(Instructions code, size_t position, uint32_t t, uint32_t s, const VsSelectors& through) {
  // The next writer is included because an instruction reads its sources before it stores its
  // result, so it still sees the old t. With no writer left, the range runs to the last
  // instruction.
  const size_t end = NextWriter(code, position, t).value_or(code.size() - 1);
  for (size_t i = position + 1; i <= end && i < code.size(); ++i) {
    for (VsSource& source : code[i].sources) {
      if (!IsSymbol(source, t)) continue;
      source.index = s;
      for (GLenum& selector : source.selectors) selector = G2ComposeSelector(selector, through);
    }
  }
}

// Whether an instruction strictly between `from` and `to` writes s: a redirected read of s would then see another
// value.
bool WrittenBetween(Instructions code, size_t from, size_t to, uint32_t s) {
  // The instruction at `to` is left out: it may write s itself, since its own redirected read
  // comes before that write.
  for (size_t i = from + 1; i < to && i < code.size(); ++i) {
    if (Writes(code[i], s)) return true;
  }
  return false;
}

// The last instruction whose reads of t a redirection after `position` changes.
size_t RedirectEnd(Instructions code, size_t position, uint32_t t) {
  return NextWriter(code, position, t).value_or(code.size() - 1);
}

// Whether an instruction strictly between `from` and `to` reads or writes the operand.
bool TouchedBetween(Instructions code, size_t from, size_t to, const VsOperand& operand) {
  for (size_t i = from + 1; i < to; ++i) {
    if (code[i].result.IsSame(operand)) return true;
    if (std::ranges::any_of(code[i].sources, [&](const VsSource& s) { return s.IsSame(operand); })) return true;
  }
  return false;
}

class Optimizer {
 public:
  explicit Optimizer(VertexShaderRecord& shader) : shader_(shader) {}

  Instructions Code() const { return shader_.Instructions(); }
  // Moves the later instructions down one place, so an index above `position` then names the
  // following instruction and a span fetched earlier keeps its old length. The passes therefore
  // call Code() again.
  void Remove(size_t position) {
    Instructions code = Code();
    std::copy(code.begin() + position + 1, code.end(), code.begin() + position);
    --shader_.instructionCount;
  }
  const VsSymbol& Symbol(uint32_t index) const { return shader_.symbols[index]; }
  bool IsSymbolIndex(const VsOperand& operand) const {
    return operand.IsSymbol() && operand.index < shader_.symbols.count;
  }

  void FoldSwizzles() {
    // Going backwards, a removal shifts only instructions already visited. A chain also collapses:
    // the later swizzle is folded into its readers first, then the earlier one into those same
    // readers.
    for (size_t i = Code().size(); i-- > 0;) {
      const VsRecordedInstruction in = Code()[i];
      if (in.opcode != PROG_OP_SWIZZLE || !IsSymbolIndex(in.result) || !IsSymbolIndex(in.sources[0])) continue;
      const uint32_t t = in.result.index;
      // After a partial writer, some components of t still hold the swizzle's value, and reads
      // past that writer are not redirected, so the swizzle has to stay.
      if (const auto writer = NextWriter(Code(), i, t); writer && !WritesFully(Code()[*writer], t)) continue;
      if (WrittenBetween(Code(), i, RedirectEnd(Code(), i, t), in.sources[0].index)) continue;
      Redirect(Code(), i, t, in.sources[0].index, in.sources[0].selectors);
      Remove(i);
    }
  }

  void FoldConstantWriteMasks() {
    for (size_t i = 0; i < Code().size(); ++i) {
      const VsRecordedInstruction& move = Code()[i];
      if (move.opcode != GL_OP_MOV_EXT || !IsSymbolIndex(move.result) || !IsSymbolIndex(move.sources[0])) continue;
      const VsSymbol& constant = Symbol(move.sources[0].index);
      // The selectors must be the identity because the code below matches the constant's
      // components with those of the mask by position.
      if (move.sources[0].selectors != kIdentitySelectors || constant.storage != GL_LOCAL_CONSTANT_EXT ||
          constant.dataType != GL_VECTOR_EXT || !std::ranges::any_of(constant.Value(), IsSelectable)) {
        continue;
      }
      const uint32_t t = move.result.index;
      size_t mask = i + 1;
      while (mask < Code().size() && !(Code()[mask].opcode == PROG_OP_WRITE_MASK && Writes(Code()[mask], t))) ++mask;
      // A reader in between would need the constant in t, and a writer in between would change
      // what the mask leaves alone.
      if (mask == Code().size() || TouchedBetween(Code(), i, mask, move.result)) continue;
      VsRecordedInstruction& writeMask = Code()[mask];
      bool fits = true;
      // Only the components that the mask leaves unwritten come from the constant. With mask 0x7
      // and the constant {5, 5, 5, 1}, just the last one is tested, and it fits.
      for (uint32_t c = 0; c < 4; ++c) fits &= (writeMask.result.writeMask >> c & 1) || IsSelectable(constant.value[c]);
      if (!fits) continue;
      // In that example component 3 now selects GL_ONE_EXT and the mask grows from 0x7 to 0xF, so
      // the move has nothing left to supply.
      for (uint32_t c = 0; c < 4; ++c) {
        if (writeMask.result.writeMask >> c & 1) continue;
        writeMask.result.writeMask |= 1u << c;
        writeMask.sources[0].selectors[c] = SelectorOf(constant.value[c]);
      }
      Remove(i);
    }
  }

  // Passes 3 and 6: the earlier writer of s writes the result itself.
  void ForwardResults(bool inserts) {
    for (size_t i = Code().size(); i-- > 1;) {
      const VsRecordedInstruction in = Code()[i];
      const bool candidate = inserts
                                 ? in.opcode == PROG_OP_INSERT_COMPONENT && IsSymbolIndex(in.sources[0]) &&
                                       Symbol(in.sources[0].index).dataType == GL_SCALAR_EXT
                                 : (in.opcode == GL_OP_MOV_EXT || in.opcode == PROG_OP_WRITE_MASK) &&
                                       IsSymbolIndex(in.sources[0]) && in.sources[0].selectors == kIdentitySelectors;
      if (!candidate) continue;
      const uint32_t s = in.sources[0].index;
      // While anything after i still needs s, its writer has to go on writing s.
      if (ReadLater(i, s)) continue;
      for (size_t j = i; j-- > 0;) {
        VsRecordedInstruction& earlier = Code()[j];
        if (Writes(earlier, s)) {
          const bool partialMask = earlier.opcode == PROG_OP_WRITE_MASK &&
                                   (inserts || (earlier.result.writeMask & kAllComponents) != kAllComponents);
          const bool blocked = partialMask || earlier.opcode == PROG_OP_INSERT_COMPONENT;
          // The earlier result must supply every component that the forwarded one writes, and nothing in between
          // may see the destination change.
          const uint32_t supplied = inserts ? kAllComponents : earlier.result.writeMask;
          // With an earlier mask of 0x3 and a move that writes 0x7, component 0x4 is not supplied
          // and the move stays.
          const bool safe =
              (in.result.writeMask & ~supplied & kAllComponents) == 0 && !TouchedBetween(Code(), j, i, in.result);
          if (!blocked && safe) {
            // The write mask is taken over with the operand, so the earlier instruction stores
            // just what the removed one stored.
            earlier.result = in.result;
            Remove(i);
          }
          break;
        }
        // This reader would lose its value if the writer before it stored its result elsewhere, so
        // the search gives up here.
        if (Reads(earlier, s)) break;
      }
    }
  }

  // Changes the readers of the copy, not the writer of its source. Selectors other than the
  // identity are therefore allowed, as Redirect composes them into each reader.
  void PropagateCopies() {
    for (size_t i = 0; i < Code().size(); ++i) {
      const VsRecordedInstruction in = Code()[i];
      if ((in.opcode != GL_OP_MOV_EXT && in.opcode != PROG_OP_WRITE_MASK) || !IsSymbolIndex(in.result) ||
          !IsSymbolIndex(in.sources[0]) || !WritesFully(in, in.result.index)) {
        continue;
      }
      const uint32_t t = in.result.index;
      bool used = false, rejected = false;
      for (size_t j = i + 1; j < Code().size(); ++j) {
        if (Writes(Code()[j], t)) {
          rejected = !WritesFully(Code()[j], t);
          break;
        }
        // A copy without a reader before the next writer stays, as there is nothing to redirect.
        used |= Reads(Code()[j], t);
      }
      if (!used || rejected || WrittenBetween(Code(), i, RedirectEnd(Code(), i, t), in.sources[0].index)) continue;
      Redirect(Code(), i, t, in.sources[0].index, in.sources[0].selectors);
      Remove(i);
    }
  }

  void FoldExtracts() {
    for (size_t i = Code().size(); i-- > 0;) {
      const VsRecordedInstruction in = Code()[i];
      if (in.opcode != PROG_OP_EXTRACT_COMPONENT || !IsSymbolIndex(in.result) || !IsSymbolIndex(in.sources[0]) ||
          Symbol(in.sources[0].index).dataType != GL_VECTOR_EXT || in.Component() > 3) {
        continue;
      }
      const uint32_t t = in.result.index;
      if (const auto writer = NextWriter(Code(), i, t); writer && !WritesFully(Code()[*writer], t)) continue;
      if (WrittenBetween(Code(), i, RedirectEnd(Code(), i, t), in.sources[0].index)) continue;
      // The reader must get the extracted component whichever one it names, so the selector fills
      // all four places: component 2 through identity selectors gives GL_Z_EXT four times.
      const GLenum selector = in.sources[0].selectors[in.Component()];
      Redirect(Code(), i, t, in.sources[0].index, {selector, selector, selector, selector});
      Remove(i);
    }
  }

 private:
  static bool IsSelectable(float value) { return value == 0.0f || value == 1.0f || value == -1.0f; }
  static GLenum SelectorOf(float value) {
    return value == 0.0f ? GL_ZERO_EXT : value == 1.0f ? GL_ONE_EXT : GL_NEGATIVE_ONE_EXT;
  }

  // The first later reader of s comes before any later writer that replaces it whole without reading it: a write of
  // some components leaves the others alive.
  bool ReadLater(size_t position, uint32_t s) const {
    for (size_t j = position + 1; j < Code().size(); ++j) {
      if (Reads(Code()[j], s)) return true;
      if (WritesFully(Code()[j], s)) return false;
    }
    return false;
  }

  VertexShaderRecord& shader_;
};

}  // namespace

GLenum G2NegateSelector(GLenum selector) {
  // The arithmetic relies on the four positive and the four negative enumerants each being
  // consecutive: GL_Y_EXT lies one above GL_X_EXT and becomes GL_NEGATIVE_Y_EXT.
  if (selector >= GL_X_EXT && selector <= GL_W_EXT) return selector - GL_X_EXT + GL_NEGATIVE_X_EXT;
  if (selector >= GL_NEGATIVE_X_EXT && selector <= GL_NEGATIVE_W_EXT) return selector - GL_NEGATIVE_X_EXT + GL_X_EXT;
  if (selector == GL_ONE_EXT) return GL_NEGATIVE_ONE_EXT;
  if (selector == GL_NEGATIVE_ONE_EXT) return GL_ONE_EXT;
  return selector;
}

GLenum G2ComposeSelector(GLenum selector, const VsSelectors& through) {
  if (selector >= GL_X_EXT && selector <= GL_W_EXT) return through[selector - GL_X_EXT];
  // With `through` = {W, Z, Y, X}, GL_NEGATIVE_X_EXT picks W and comes back as GL_NEGATIVE_W_EXT.
  if (selector >= GL_NEGATIVE_X_EXT && selector <= GL_NEGATIVE_W_EXT) {
    return G2NegateSelector(through[selector - GL_NEGATIVE_X_EXT]);
  }
  return selector;
}

void G2OptimizeVertexShader(GlContext&, VertexShaderRecord& shader) {
  Optimizer optimizer(shader);
  // Folding swizzles can leave moves with other than identity selectors, which ForwardResults
  // refuses and PropagateCopies accepts. Extracts are folded before the insert pass, so an insert
  // that read an extracted scalar then reads the vector itself and is no candidate there.
  optimizer.FoldSwizzles();
  optimizer.FoldConstantWriteMasks();
  optimizer.ForwardResults(/*inserts=*/false);
  optimizer.PropagateCopies();
  optimizer.FoldExtracts();
  optimizer.ForwardResults(/*inserts=*/true);
}

}  // namespace zrv::gl
