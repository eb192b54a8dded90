// Recording a vertex shader, for the GL commands and for the translator of vertex programs. The caller holds the
// hardware lock if the context shares objects.
//
//   OwnedVertexShader shader = ProgInitVertexShaderRecord(ctx);  // set its name and ownedByProgram
//   VsRecorder recorder(ctx, *shader);  ...
//   const GLenum error = recorder.Error() ? recorder.Error() : ProgCommitVertexShader(ctx, std::move(shader));
#pragma once

#include <span>

#include "opengl/base/vector.h"
#include "opengl/shading/vshader/table.h"

namespace zrv::gl {

// Operands are symbol ids or output codes. A call that fails records nothing, answers 0, and sets no GL error.
class VsRecorder {
 public:
  VsRecorder(GlContext& ctx, VertexShaderRecord& record) : ctx_(ctx), record_(record) {}

  // The error of the first call that failed.
  GLenum Error() const { return error_; }

  // One symbol, or the first of an array. Locals and local constants are the record's, the others the table's.
  GLuint Symbol(const VsSymbolType& type, uint32_t groupSize = 1);
  // A vector local constant.
  GLuint Constant(const Vec4& value);
  // A vector invariant of the record's own, which the back end refreshes from the state that the word names.
  GLuint StateParameter(uint32_t parameterBindingWord);
  // Makes an array for GL_OP_INDEX_EXT out of invariants and local constants of any origin, and replaces each id by its
  // element's. An element shares its value with the symbol that it stands for.
  void Array(std::span<GLuint> ids);

  // Operand types are not checked in a program's shader. There, a vector result for a scalar output gives its x.
  void Op(GLenum opcode, GLuint result, GLuint source1, GLuint source2 = 0, GLuint source3 = 0);
  void Swizzle(GLuint result, GLuint source, const VsSelectors& selectors);
  void WriteMask(GLuint result, GLuint source, uint32_t writeMask);
  void InsertComponent(GLuint result, GLuint source, uint32_t component);
  void ExtractComponent(GLuint result, GLuint source, uint32_t component);

 private:
  VsRecordedInstruction* Append(GLenum opcode, GLuint result, const std::array<GLuint, 3>& sources);
  void AppendComponentMove(GLenum opcode, GLuint result, GLuint source, uint32_t component);
  GLuint AddSymbol(VsSymbolList& list, const VsSymbolType& type, uint32_t groupSize);
  void Fail(GLenum error);

  GlContext& ctx_;
  VertexShaderRecord& record_;
  GLenum error_ = GL_NO_ERROR;
};

// Simplifies and compiles a record whose last instruction is in. False without memory.
[[nodiscard]] bool ProgFinishVertexShader(GlContext& ctx, VertexShaderRecord& record);

// Finishes a program's record and puts it in the place of the table's shader of the same name, in every context's eyes.
// On GL_OUT_OF_MEMORY the old shader stays.
[[nodiscard]] GLenum ProgCommitVertexShader(GlContext& ctx, OwnedVertexShader record);

}  // namespace zrv::gl
