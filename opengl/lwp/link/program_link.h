// The program link: one state set becomes a link record of register blocks, code blocks, literal constants and fetch
// constants. The compiler makes the code, or, when the device's setting asks for it, the direct translator.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/containers/client_memory.h"
#include "opengl/lwp/library/link_record.h"

namespace zrv::gl {

struct LwpDevice;
struct LwpStateSet;

// The register defaults of block 3 before and after the device has translated a program.
inline constexpr uint32_t kLwpProgramControlDefault = 0x10010104;
inline constexpr uint32_t kLwpTranslatedControlBits = 0x10002400;
inline constexpr uint32_t kLwpTranslatorOutputsDefault = 0x00010024;

// What a device's links share.
struct LwpLinker {
  LwpMemory memory;
  bool listing = true;  // The listing sink writes nothing.
  bool translated = false;
  uint32_t translatorOutputs = kLwpTranslatorOutputsDefault;  // Which outputs the last translated program wrote.
  bool outOfMemory = false;  // The last link failed, or may have, because an allocation found no memory.
};

// Null when memory runs out.
LwpLinker* LwpCreateLinker(const LwpMemory& memory);
void LwpDestroyLinker(LwpLinker* linker);

// The device's link: null when memory runs out (the linker's `outOfMemory` then says so) or a program cannot be
// compiled into the shader unit.
LwpLinkRecord* LwpLinkStateSet(LwpDevice& device, const LwpStateSet& set);

// A record with every block at its defaults; null when memory runs out.
LwpLinkRecord* LwpCreateLinkRecord(const LwpMemory& memory, const LwpLinker& linker);
void LwpFreeLinkRecord(const LwpMemory& memory, LwpLinkRecord* record);

// Literal vector v (0-31), component c: the value, the vector's bit in the mask, and a tag that no state word
// refreshes.
void LwpSetLiteralConstant(LwpLinkRecord& record, uint32_t vector, uint32_t component, uint32_t value);

// Stream k (0-15) as the compiler reads it: its words 0-7 and 9, then k.
inline constexpr uint32_t kLwpStreamRecordDwords = 10;
std::array<uint32_t, kLwpStreamRecordDwords> LwpStreamRecord(const uint32_t* words, uint32_t stream);

// A code block of `words` dwords behind its length; null when memory runs out.
uint32_t* LwpNewCodeBlock(const LwpMemory& memory, const void* code, uint32_t words);

}  // namespace zrv::gl
