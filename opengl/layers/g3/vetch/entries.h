// The recorder's entries of the commands that give the stream its structure (glBegin, glEnd, the array draws,
// glArrayElement, glFinish and glCallList) in their compare and record forms, the entries by which a context's own
// dispatch enters the recorder's tables, and the per-format members of the array draws.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

namespace zrv::gl {

struct DisplayList;
struct G3DrawEntries;
struct GlContext;

// The immediate glBegin while the recorder runs in the frame, and the draw handlers of the same frames.
void G3VetchEnterBegin(GLenum mode);
void G3VetchEnterDrawArrays(GLenum mode, GLint first, GLsizei count);
void G3VetchEnterDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
// The layer's draw entries with the recorder's in place.
const G3DrawEntries& G3VetchDrawEntries();

// Compare forms.
void G3VetchBegin(GLenum mode);
void G3VetchBeginQuick(GLenum mode);
void G3VetchEnd();
void G3VetchDrawArrays(GLenum mode, GLint first, GLsizei count);
void G3VetchDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void G3VetchArrayElement(GLint element);
void G3VetchFinish();
void G3VetchCallList(GLuint list);
// Record forms (glBegin and glEnd: record.h).
void G3VetchRecordDrawArrays(GLenum mode, GLint first, GLsizei count);
void G3VetchRecordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void G3VetchRecordArrayElement(GLint element);
void G3VetchRecordFinish();
void G3VetchRecordCallList(GLuint list);

// 0 when the primitive-mode registers are unchanged or matched, 1 when they cannot be compared or did not match.
uint32_t G3VetchComparePrimitiveModeState(GlContext& ctx, GLenum mode);
uint32_t G3VetchCompareStreamControl(GlContext& ctx);
// Writes the material values whose matched changes a left-out group took with it.
void G3VetchEmitPendingMaterial(GlContext& ctx);
// The layer's ReplayListBlockVetch.
void G3VetchReplayListBlock(GlContext& ctx, const DisplayList& list);

// Per-format members by the array format index: entry n compares, entry kG3VetchRecordHalf + n records. Compare
// members answer 0 when the call matched or the stream was found again. Element record members answer non-zero when
// they recorded the element; draw record members 0 when they recorded the draw, 1 when the format is not recorded as a
// vertex-buffer draw (the draw is recorded as register packets) and 2 when there was no room or memory.
inline constexpr uint32_t kG3VetchFormats = 32;
inline constexpr uint32_t kG3VetchRecordHalf = kG3VetchFormats;
using G3VetchElementMember = uint32_t (*)(GlContext& ctx, GLint element);
using G3VetchDrawArraysMember = uint32_t (*)(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
using G3VetchDrawElementsMember = uint32_t (*)(GlContext& ctx, GLenum mode, GLsizei count, GLenum type,
                                               const void* indices);
extern const std::array<G3VetchElementMember, 2 * kG3VetchFormats> G3VetchArrayElementFastPathTable;
extern const std::array<G3VetchDrawArraysMember, 2 * kG3VetchFormats> G3VetchDrawArraysFastPathTable;
extern const std::array<G3VetchDrawElementsMember, 2 * kG3VetchFormats> G3VetchDrawElementsFastPathTable;

uint32_t G3VetchCompareDrawArraysPosition(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
uint32_t G3VetchCompareDrawArraysPositionNormal(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
uint32_t G3VetchRecordDrawArraysPosition(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
uint32_t G3VetchRecordDrawArraysPositionNormal(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
uint32_t G3VetchRecordDrawArraysPositionNormalTexture(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
// Any fast-path format, as the register packets of immediate mode.
uint32_t G3VetchRecordDrawArraysImmediate(GlContext& ctx, GLenum mode, GLint first, GLsizei count);

}  // namespace zrv::gl
