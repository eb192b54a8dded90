// Recording on the third generation: room in the command array (and the move to a new recording, carrying an open
// primitive), the blocks of a primitive's vertices with their stream setup, glBegin and glEnd with the merge of
// independent primitives, the vertex-buffer draws of the array record entries, the primitive-mode registers and the
// bounding-box groups. The attribute, vertex and material record entries build on these.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

namespace zrv::gl {

struct GlContext;

// True when more than `words` words are free in the command array and room is left in the compare stream, perhaps
// after moving to a new recording. False when recording stopped: the caller runs its call immediately.
bool G3VetchReserve(GlContext& ctx, uint32_t words);
// Closes the open block and goes on with the primitive in a new one. False when recording stopped.
bool G3VetchSplitPrimitive(GlContext& ctx);
// 0, or 1 when the current vertex layout has a stream the block cannot describe.
uint32_t G3VetchOpenPrimitiveBlock(GlContext& ctx, GLenum mode, bool markNoPatch);
// The first vertex of a primitive: its block opens with the layout of the attributes set since glBegin, and the
// pointer entries of the calls since glBegin move to it. False when recording stopped (the primitive then goes on
// through the immediate entries, which have the attributes set so far).
bool G3VetchOpenFirstBlock(GlContext& ctx);
// Stages a vertex of the open block (its words in the block's order, its object position for the group's box).
// False when recording stopped.
bool G3VetchStageVertex(GlContext& ctx, std::span<const uint32_t> words, float x, float y, float z);

// A block of `totalWords` words in video memory for an array draw, and the draw that reads it, recorded. `out`
// receives where the caller writes the vertices. 0, 1 (the streams cannot be described) or 2 (no video memory).
// A draw whose normals are all one passes it as `sharedNormal`, which stands in for the current normal.
uint32_t G3VetchRecordVertexBufferDraw(GlContext& ctx, uint32_t*& out, GLenum mode, uint32_t count,
                                       uint32_t vertexWords, uint32_t totalWords, uint32_t formatFlags,
                                       const float* sharedNormal = nullptr);

void G3VetchRecordBegin(GLenum mode);
void G3VetchRecordEnd();
// True when done or not needed, false when the registers could not be recorded.
bool G3VetchRecordPrimitiveModeState(GlContext& ctx, GLenum mode);
// The ten words of the primitive-mode registers for `mode`, the shadows updated; false when the mode's variant
// differs from the current one's or no mode is current.
bool G3VetchModeStateWords(GlContext& ctx, GLenum mode, std::span<uint32_t, 10> words, bool& unchanged);

// A call's compare word with its pointer entry at the write position.
void G3VetchAppendWord(GlContext& ctx, uint32_t word);
// The same for a call that closes a group when the group has grown past the threshold (glEnd, array draws).
void G3VetchAppendClosingWord(GlContext& ctx, uint32_t word);
void G3VetchWidenGroup(GlContext& ctx, float x, float y, float z);

// Runs what was recorded since the last call packet and starts a new bounding box.
void G3VetchFlushRecorded(GlContext& ctx);
// Hands the current normal, colour and coordinates to the immediate entries.
void G3VetchReissueCurrentAttributes(GlContext& ctx);
// One vertex of a block, laid out as `layout` says, written as immediate mode's register packets.
void G3VetchWriteVertexPackets(GlContext& ctx, uint32_t layout, const uint32_t* vertex);
// The packets of the largest vertex: four position words, a normal, a colour and coordinates of four, each with its
// header.
inline constexpr uint32_t kG3VetchMostVertexPacketWords = 5 + 4 + 5 + 5;
// A line loop that was cut into strips goes on in immediate mode, which draws its closing edge at glEnd from this
// first vertex, laid out as `layout` says.
void G3VetchHandOverLoopFirstVertex(GlContext& ctx, uint32_t layout, const uint32_t* vertex);
// Recording ends for the frame here: the stream is closed, what was recorded runs, and an open primitive goes on as
// immediate packets.
void G3VetchStopRecording(GlContext& ctx);
// A call that is not recorded comes between recorded ones.
void G3VetchBreakRecording(GlContext& ctx, int kind);

void G3PackStreamFormatField(std::span<uint32_t> words, uint32_t stream, uint32_t strideWords, uint32_t components);

}  // namespace zrv::gl
