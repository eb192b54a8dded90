// Appending records to the list that is being compiled. A compile function has this shape:
//
//   if (the arguments cannot be recorded) return DlSaveError(GL_INVALID_VALUE);
//   DlAppendWithData(ctx, DL_OP_PROGRAM_STRING, string, length, target, format, length);
//   if (DlAlsoExecutes(ctx)) ctx.immediate->glProgramStringARB(target, format, length, string);
//
// When memory runs out the list is closed, and further records are dropped.
#pragma once

#include <cstring>
#include <optional>

#include "opengl/context/context.h"
#include "opengl/dlist/store/record.h"
#include "opengl/state/list_state.h"

namespace zrv::gl {

// This much is free after every record, so that one of up to this size needs no test before it is written.
inline constexpr uint32_t kListHeadroom = 84;

// Stands among a record's fields ahead of doubles, which begin at a multiple of 8 in the payload.
inline constexpr uint32_t kPaddingWord = 0;

// Makes room in the open list. On failure it raises GL_OUT_OF_MEMORY and closes the list.
bool DlReserveListSpace(GlContext& ctx, size_t bytes);

// The error is raised whenever the list runs, and not now, whatever the list mode.
void DlSaveError(GLenum error);

inline bool DlAlsoExecutes(const GlContext& ctx) { return ctx.lists->listMode == GL_COMPILE_AND_EXECUTE; }

// The product of counts and sizes, unless one of them is negative or it is more than a record holds.
template <std::integral... Factors>
constexpr std::optional<size_t> DlDataBytes(Factors... factors) {
  constexpr int32_t kLargest = INT32_MAX - (ListRecord::kWordBytes - 1);
  if (((static_cast<int64_t>(factors) < 0) || ...)) return std::nullopt;
  if (((factors == 0) || ...)) return 0;
  const std::optional<int32_t> bytes = CheckedProduct<int32_t>(factors...);
  return bytes && *bytes <= kLargest ? std::optional<size_t>(*bytes) : std::nullopt;
}

// The payload is the fields without gaps, then `dataBytes` that `fill(std::byte*)` writes, then zeros up to a word.
template <typename Fill, typename... Fields>
void DlAppendFilled(GlContext& ctx, ListOpcode opcode, size_t dataBytes, Fill fill, const Fields&... fields) {
  const size_t filledBytes = (sizeof(Fields) + ... + dataBytes);
  const size_t payloadBytes = AlignUp<size_t>(filledBytes, ListRecord::kWordBytes);
  const size_t size = ListRecord::SizeFor(opcode, payloadBytes);
  DisplayList* list = ctx.lists->compilingList;
  if (!list || (size > kListHeadroom && !DlReserveListSpace(ctx, size))) return;

  ListBlock& block = *list->currentBlock;
  std::byte* next = ListRecord::Frame(block.Take(size), opcode, payloadBytes).Payload();
  ((StoreUnaligned(next, fields), next += sizeof fields), ...);
  if (dataBytes != 0) fill(next);
  std::memset(next + dataBytes, 0, payloadBytes - filledBytes);
  if (block.FreeBytes() < kListHeadroom) DlReserveListSpace(ctx, kListHeadroom);
}

// Null data are recorded as zeros.
inline void DlCopyOrClear(std::byte* area, const void* data, size_t bytes) {
  data ? std::memcpy(area, data, bytes) : std::memset(area, 0, bytes);
}

template <typename... Fields>
void DlAppendWithData(GlContext& ctx, ListOpcode opcode, const void* data, size_t dataBytes, const Fields&... fields) {
  const auto copy = [=](std::byte* area) { DlCopyOrClear(area, data, dataBytes); };
  DlAppendFilled(ctx, opcode, dataBytes, copy, fields...);
}

template <typename... Fields>
void DlAppend(GlContext& ctx, ListOpcode opcode, const Fields&... fields) {
  DlAppendWithData(ctx, opcode, nullptr, 0, fields...);
}

}  // namespace zrv::gl
