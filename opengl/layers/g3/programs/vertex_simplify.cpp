// The pre-pass over a shader's recorded instructions: folds swizzles, extractions and insertions into the instructions
// around them, merges constant moves into the write masks that follow, and removes moves. A rewrite is made only where
// the shader computes the same; the rewritten list stays for later compiles.
#include <algorithm>
#include <optional>

#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/shading/vshader/table.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kNone = ~0u;

GLenum G3NegateVsSelect(GLenum select) {
  if (select >= GL_X_EXT && select <= GL_W_EXT) return select - GL_X_EXT + GL_NEGATIVE_X_EXT;
  if (select >= GL_NEGATIVE_X_EXT && select <= GL_NEGATIVE_W_EXT) return select - GL_NEGATIVE_X_EXT + GL_X_EXT;
  if (select == GL_ONE_EXT) return GL_NEGATIVE_ONE_EXT;
  if (select == GL_NEGATIVE_ONE_EXT) return GL_ONE_EXT;
  return select;
}

GLenum G3ComposeVsSelect(GLenum select, const VsSelectors& q) {
  if (select >= GL_X_EXT && select <= GL_W_EXT) return q[select - GL_X_EXT];
  if (select >= GL_NEGATIVE_X_EXT && select <= GL_NEGATIVE_W_EXT)
    return G3NegateVsSelect(q[select - GL_NEGATIVE_X_EXT]);
  return select;
}

class Simplifier {
 public:
  explicit Simplifier(VertexShaderRecord& shader) : shader_(shader), symbols_(shader.symbols) {}

  void Run() {
    FoldForward(PROG_OP_SWIZZLE);
    MergeConstantMoves();
    RetargetProducers(/*insertions=*/false);
    ForwardCopies();
    FoldForward(PROG_OP_EXTRACT_COMPONENT);
    RetargetProducers(/*insertions=*/true);
  }

 private:
  uint32_t Count() const { return shader_.instructionCount; }
  VsRecordedInstruction& At(uint32_t i) const { return shader_.instructions[i]; }
  GLenum TypeOf(const VsOperand& operand) const { return ProgGetOperandDataType(symbols_, operand); }

  static bool Writes(const VsRecordedInstruction& instruction, uint32_t symbol) {
    return instruction.result.IsSymbol() && instruction.result.index == symbol;
  }
  static bool Reads(const VsRecordedInstruction& instruction, uint32_t symbol) {
    return std::ranges::any_of(instruction.sources,
                               [&](const VsSource& source) { return source.IsSymbol() && source.index == symbol; });
  }
  static bool ReadsOperand(const VsRecordedInstruction& instruction, const VsOperand& operand) {
    if (operand.IsSymbol()) return Reads(instruction, operand.index);
    return false;  // outputs are never read
  }
  static bool WritesOperand(const VsRecordedInstruction& instruction, const VsOperand& operand) {
    return instruction.result.IsSame(operand);
  }

  // A symbol that stands alone, so that no relative read reaches it through a neighbour, and whose reads the encoder
  // takes as recorded.
  bool IsPlain(uint32_t index) const {
    const VsSymbol& symbol = symbols_[index];
    return index != 0 && symbol.groupFirstId == 0 && symbol.groupRemaining <= 1 && !symbol.IsBoundTo(VS_BIND_NORMAL) &&
           !symbol.IsBoundTo(VS_BIND_FOG_COORD);
  }

  uint32_t NextWriter(uint32_t after, uint32_t symbol) const {
    for (uint32_t k = after + 1; k < Count(); ++k) {
      if (Writes(At(k), symbol)) return k;
    }
    return kNone;
  }

  bool ReadBeforeNextWrite(uint32_t after, uint32_t symbol) const {
    for (uint32_t k = after + 1; k < Count(); ++k) {
      if (Reads(At(k), symbol)) return true;
      if (Writes(At(k), symbol)) return false;
    }
    return false;
  }

  void Remove(uint32_t i) {
    std::copy(&At(i + 1), &At(0) + Count(), &At(i));
    --shader_.instructionCount;
  }

  // Whether the reads of `d` after `i`, up to and including its next writer, can take `t` with other selects: no
  // reader is an array index of d or addresses components itself, and t is not rewritten before a read.
  bool CanSubstitute(uint32_t i, uint32_t d, uint32_t t) const {
    const uint32_t last = std::min(NextWriter(i, d), Count() - 1);
    bool tWritten = false;
    for (uint32_t k = i + 1; k <= last; ++k) {
      const VsRecordedInstruction& reader = At(k);
      if (Reads(reader, d)) {
        if (tWritten || reader.opcode == PROG_OP_SWIZZLE) return false;
        if (reader.opcode == GL_OP_INDEX_EXT && reader.sources[1].IsSymbol() && reader.sources[1].index == d)
          return false;
      }
      tWritten |= Writes(reader, t);
    }
    return true;
  }

  void Substitute(uint32_t i, uint32_t d, uint32_t t, const VsSelectors& q) {
    const uint32_t last = std::min(NextWriter(i, d), Count() - 1);
    for (uint32_t k = i + 1; k <= last; ++k) {
      for (VsSource& source : At(k).sources) {
        if (!source.IsSymbol() || source.index != d) continue;
        source.index = t;
        for (GLenum& select : source.selectors) select = G3ComposeVsSelect(select, q);
      }
    }
  }

  // A swizzle or an extraction into d, whose reads can take its source instead.
  void FoldForward(GLenum opcode) {
    for (uint32_t i = Count(); i-- > 0;) {
      const VsRecordedInstruction& candidate = At(i);
      const VsSource& source = candidate.sources[0];
      if (candidate.opcode != opcode || !candidate.result.IsSymbol() || !source.IsSymbol()) continue;
      const uint32_t d = candidate.result.index, t = source.index;
      if (!IsPlain(d) || !IsPlain(t) || TypeOf(source) != GL_VECTOR_EXT || d == t) continue;
      VsSelectors q = source.selectors;
      if (opcode == PROG_OP_SWIZZLE) {
        if (TypeOf(candidate.result) != GL_VECTOR_EXT || candidate.result.writeMask != kAllComponents) continue;
      } else {
        const uint32_t n = candidate.Component();
        if (n > 3) continue;
        q.fill(q[n]);
      }
      const uint32_t next = NextWriter(i, d);
      if (next != kNone && At(next).result.writeMask != kAllComponents) continue;
      if (!CanSubstitute(i, d, t)) continue;
      Substitute(i, d, t, q);
      Remove(i);
    }
  }

  std::optional<GLenum> ConstantSelect(float value) const {
    if (value == 0) return GL_ZERO_EXT;
    if (value == 1) return GL_ONE_EXT;
    if (value == -1) return GL_NEGATIVE_ONE_EXT;
    return std::nullopt;
  }

  // A move of a constant into d, then a write mask into d: the constant's components of 0, 1 and -1 become selects.
  void MergeConstantMoves() {
    for (uint32_t i = 0; i < Count(); ++i) {
      const VsRecordedInstruction& candidate = At(i);
      const VsSource& source = candidate.sources[0];
      if (candidate.opcode != GL_OP_MOV_EXT || !source.IsSymbol() || source.selectors != kIdentitySelectors ||
          !candidate.result.IsSymbol() || candidate.result.writeMask != kAllComponents) {
        continue;
      }
      const VsSymbol& constant = symbols_[source.index];
      if (constant.storage != GL_LOCAL_CONSTANT_EXT || constant.dataType != GL_VECTOR_EXT || !constant.valueLocked)
        continue;
      const std::span<const float> values = constant.Value();
      if (std::ranges::none_of(values, [&](float v) { return ConstantSelect(v).has_value(); })) continue;

      const uint32_t d = candidate.result.index;
      uint32_t k = i + 1;
      while (k < Count() && !(At(k).opcode == PROG_OP_WRITE_MASK && Writes(At(k), d)) && !Reads(At(k), d) &&
             !Writes(At(k), d)) {
        ++k;
      }
      if (k == Count() || At(k).opcode != PROG_OP_WRITE_MASK || !Writes(At(k), d) || Reads(At(k), d)) continue;
      VsRecordedInstruction& mask = At(k);
      const VsSource& from = mask.sources[0];
      if (TypeOf(from) != GL_VECTOR_EXT || (from.IsSymbol() && !IsPlain(from.index))) continue;
      bool covered = true;
      for (uint32_t c = 0; c < 4; ++c) covered &= (mask.result.writeMask >> c & 1) || ConstantSelect(values[c]);
      if (!covered) continue;
      for (uint32_t c = 0; c < 4; ++c) {
        if (mask.result.writeMask >> c & 1) continue;
        mask.result.writeMask |= 1u << c;
        mask.sources[0].selectors[c] = *ConstantSelect(values[c]);
      }
      Remove(i);
    }
  }

  // A move (or insertion) of s into d, where the instruction that computed s can write d itself.
  void RetargetProducers(bool insertions) {
    for (uint32_t i = Count(); i-- > 1;) {
      const VsRecordedInstruction& candidate = At(i);
      const VsSource& source = candidate.sources[0];
      const bool eligible = insertions ? candidate.opcode == PROG_OP_INSERT_COMPONENT
                                       : candidate.opcode == GL_OP_MOV_EXT || candidate.opcode == PROG_OP_WRITE_MASK;
      if (!eligible || !source.IsSymbol() || !IsPlain(source.index)) continue;
      const uint32_t s = source.index;
      if (insertions) {
        if (TypeOf(source) != GL_SCALAR_EXT || TypeOf(candidate.result) != GL_VECTOR_EXT) continue;
      } else if (source.selectors != kIdentitySelectors || TypeOf(source) != TypeOf(candidate.result)) {
        continue;
      }
      if (candidate.result.IsSymbol() && !IsPlain(candidate.result.index)) continue;
      if (ReadBeforeNextWrite(i, s)) continue;

      uint32_t p = i;
      while (p-- > 0 && !Reads(At(p), s) && !Writes(At(p), s)) {
      }
      if (p == kNone || Reads(At(p), s)) continue;
      const VsRecordedInstruction& producer = At(p);
      const bool partial =
          producer.result.writeMask != kAllComponents || (insertions && producer.opcode == PROG_OP_WRITE_MASK);
      if (partial || producer.opcode == PROG_OP_INSERT_COMPONENT) continue;
      // A shader's three-component dot product leaves w as it was, and a swizzle gives lanes of its own.
      if (producer.opcode == GL_OP_DOT3_EXT && !shader_.ownedByProgram) continue;
      if (insertions && producer.opcode == PROG_OP_SWIZZLE) continue;
      const VsOperand& d = candidate.result;
      bool touched = false;
      for (uint32_t k = p + 1; k < i; ++k) touched |= ReadsOperand(At(k), d) || WritesOperand(At(k), d);
      if (touched) continue;
      At(p).result = candidate.result;
      Remove(i);
    }
  }

  // A whole copy of t into d, whose reads can take t itself.
  void ForwardCopies() {
    for (uint32_t i = 0; i < Count(); ++i) {
      const VsRecordedInstruction& candidate = At(i);
      const VsSource& source = candidate.sources[0];
      if ((candidate.opcode != GL_OP_MOV_EXT && candidate.opcode != PROG_OP_WRITE_MASK) || !source.IsSymbol() ||
          !candidate.result.IsSymbol() || candidate.result.writeMask != kAllComponents) {
        continue;
      }
      const uint32_t d = candidate.result.index, t = source.index;
      const GLenum type = TypeOf(source);
      if (d == t || !IsPlain(d) || !IsPlain(t) || type != TypeOf(candidate.result) || type == GL_MATRIX_EXT) continue;
      if (type == GL_SCALAR_EXT && source.selectors != kIdentitySelectors) continue;
      const uint32_t next = NextWriter(i, d);
      if (!ReadBeforeNextWrite(i, d) || (next != kNone && At(next).result.writeMask != kAllComponents)) continue;
      if (!CanSubstitute(i, d, t)) continue;
      Substitute(i, d, t, source.selectors);
      Remove(i);
    }
  }

  VertexShaderRecord& shader_;
  const VsSymbolList& symbols_;
};

}  // namespace

void G3SimplifyVertexShader(GlContext&, VertexShaderRecord& shader) { Simplifier(shader).Run(); }

}  // namespace zrv::gl
