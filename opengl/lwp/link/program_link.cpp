/*
 * Builds the link record of a state set: its register, literal, fetch-constant and code blocks.
 * LwpLinkStateSet creates a record with default register values, gets the code from the direct
 * translator or the compiler, and then fills in what follows from the state words. A block starts
 * with a dword holding its payload length, which is why payload accesses add one. The linker
 * carries shared state: its allocator is swapped for the length of a link, and its translator
 * fields shape new records. A failed link frees its record and returns null, and
 * linker.outOfMemory then tells whether memory was the reason.
 */
#include "opengl/lwp/link/program_link.h"

#include <cstring>

#include "opengl/lwp/compiler/compiler.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/direct_translator.h"
#include "opengl/lwp/link/fetch_constants.h"
#include "opengl/lwp/link/program_group.h"
#include "opengl/lwp/link/register_translation.h"
#include "opengl/lwp/link/word_bits.h"
#include "opengl/lwp/microcode/listing.h"

namespace zrv::gl {
namespace {

// The length dword and room for 32 payload dwords.
constexpr uint32_t kRegisterBlockDwords = 33;
constexpr uint32_t kProgramControlBlock = 3;
constexpr uint32_t kCompiledStreams = 16;
constexpr uint32_t kPixelGprLimit = 32;  // The pixel program's highest GPR has five bits.

// `word` counts from the start of the payload, so word 0 lies just after the length dword.
struct RegisterDefault {
  uint32_t block;
  uint32_t word;
  uint32_t value;
};

// Written into each new record before any program is linked. The row for block 3, word 0 is
// replaced when the linker has translated programs.
constexpr RegisterDefault kRegisterDefaults[] = {
    {0, 0, 0x04000500},
    {0, 1, 0xF0020000},
    {0, 2, 0x00080604},
    {0, 13, 0x20002000},
    {1, 2, 0x20002000},
    {1, 5, 0x20002000},
    {1, 7, 0x20002000},
    {1, 9, 0x20002000},
    {1, 11, 0x20002000},
    {1, 3, 0x0000FFFF},
    {2, 0, 0x00FFFFFF},
    {2, 4, 0x0000000F},
    {3, 0, kLwpProgramControlDefault},
    {3, 2, 0x0000FFFF},
    {4, 1, 0x40014001},
    {4, 2, 0x00CC0007},
    {4, 4, 0x00010000},
    {4, 5, 0x01800000},
    {6, 7, 0x000FF100},
    {6, 8, 0x000DF020},
    {6, 11, 0xFFFFFFFF},
    {6, 18, 0xFFFFFFFF},
    {6, 22, 0x0000000E},
    {6, 23, 0x00000010},
};

// Stream words within a stream's group of ten.
constexpr uint32_t kStreamOffset = 2;
constexpr uint32_t kStreamType = 4;
constexpr uint32_t kStreamComponents = 5;
constexpr uint32_t kStreamSigned = 6;
constexpr uint32_t kStreamNormalized = 7;
// Word 8 of the group, which the vertex fetch constants read as the stream's size, has no place in
// the stream record; word 9 moves into its position.
constexpr uint32_t kStreamSkippedWord = 8;

// `payload` is the length the block states and `room` the dwords allocated after it. They differ
// for register blocks, which share one allocation size, and the stated length must not exceed the
// room.
uint32_t* NewBlock(const LwpMemory& memory, uint32_t payload, uint32_t room) {
  auto* block = memory.NewArray<uint32_t>(1 + room);
  if (block != nullptr) block[0] = payload;
  return block;
}

uint32_t& RegisterWord(LwpLinkRecord& record, uint32_t block, uint32_t word) { return record.blocks[block][1 + word]; }

// An absent program becomes an empty span, which is what the linking code tests for.
std::span<const uint32_t> ProgramWords(const LwpProgramEntry* entry) {
  return entry == nullptr ? std::span<const uint32_t>{} : std::span<const uint32_t>(entry->program, entry->dwords);
}

// The literal vectors that one program of the link stores into the record's literal block.
struct LiteralWrites {
  LwpLinkRecord* record;
  // Bit v is set once vector v is written.
  uint32_t vectors = 0;
};

// The emitter's literal callback; `data` is the LiteralWrites of the program being emitted. A
// vector past the limit is neither stored nor noted.
void SetLiteral(void* data, uint32_t vector, uint32_t component, uint32_t value) {
  auto& writes = *static_cast<LiteralWrites*>(data);
  LwpSetLiteralConstant(*writes.record, vector, component, value);
  if (vector < kLwpLiteralVectors) writes.vectors |= 1u << vector;
}

void PrintNothing(void*, const char*, ...) {}

// The library's listings go to a sink that writes nothing.
void ListCode(const LwpLinker& linker, const uint32_t* block, const char* title) {
  if (!linker.listing || block == nullptr || block[0] == 0) return;
  const microcode::ListingSink sink{PrintNothing, nullptr};
  sink.print(sink.device, title);
  // block[0] counts dwords while the listing takes bytes: a length of 12 gives 48 bytes.
  microcode::ListProgram(std::as_bytes(std::span(block + 1, block[0])), sink);
}

// Describes all 16 streams without looking at their enable words.
std::array<microcode::VertexStream, kCompiledStreams> StreamsOf(const uint32_t* words) {
  std::array<microcode::VertexStream, kCompiledStreams> streams{};
  for (uint32_t k = 0; k < kCompiledStreams; ++k) {
    const std::array<uint32_t, kLwpStreamRecordDwords> r = LwpStreamRecord(words, k);
    streams[k] = {.byteOffset = r[kStreamOffset],
                  .byteStride = r[lwp_stream_word::kStride],
                  .dataType = r[kStreamType],
                  .isSigned = r[kStreamSigned] != 0,
                  .normalized = r[kStreamNormalized] != 0,
                  .components = r[kStreamComponents]};
  }
  return streams;
}

// Replaces single fields of the control word and keeps the bits between them, so the record's
// defaults must already be in place.
void WriteProgramControl(LwpLinkRecord& record, const LwpCompiledProgram& vertex, const LwpCompiledProgram& pixel) {
  uint32_t& control = RegisterWord(record, kProgramControlBlock, 0);
  link::SetBits(control, 0, 6, vertex.highestGpr);
  // Five bits hold values up to 31, which CompilePrograms has checked before this call.
  link::SetBits(control, 8, 5, pixel.highestGpr);
  link::SetBits(control, 16, 1, vertex.firstFetch ? 1 : 0);
  link::SetBits(control, 17, 1, pixel.firstFetch ? 1 : 0);
  link::SetBits(control, 19, 1, 0);
  // The field holds the count less one: 5 interpolants are stored as 4. Zero is caught first,
  // because the unsigned subtraction would wrap and fill the field with ones.
  link::SetBits(control, 20, 4, vertex.interpolantCount == 0 ? 0 : vertex.interpolantCount - 1);
  link::SetBits(control, 24, 3, 0);
  link::SetBits(control, 27, 4, 2);
  link::SetBits(control, 31, 1, 1);
  link::SetBits(RegisterWord(record, kProgramControlBlock, 1), 8, 8, 0);
}

// Both programs are compiled before either is laid out, so that the pixel program finds the vertex program's
// interpolator slots.
bool CompilePrograms(LwpLinker& linker, const LwpStateSet& set, LwpLinkRecord& record, std::span<const uint32_t> vertex,
                     std::span<const uint32_t> pixel, bool schedule) {
  const IrMemory memory{linker.memory};
  LwpProgramGroup* group = LwpCreateLinkedPair(memory, vertex, pixel);
  if (group == nullptr) return false;
  InterpolatorMap shared{};
  std::array<LwpCompileStep*, 2> steps{};
  bool compiled = true;
  // Stops at the first failure and leaves the later step null, which LwpDestroyCompileStep
  // accepts.
  for (uint32_t i = 0; i < 2 && compiled; ++i) {
    steps[i] = LwpCreateCompileStep(memory, group->Program(i), shared, set, schedule);
    compiled = steps[i] != nullptr && steps[i]->compiler != nullptr;
    if (compiled) LwpHandOverInterpolators(steps[i]->compiler->program->interpolators, shared);
  }
  const std::array<microcode::VertexStream, kCompiledStreams> streams = StreamsOf(set.words);
  std::array<LwpCompiledProgram, 2> programs{};
  std::array<bool, 2> emitted{};
  // Both programs write to the same literal block, but each keeps its own mask so that an overlap
  // can be detected.
  std::array<LiteralWrites, 2> literals{LiteralWrites{&record}, LiteralWrites{&record}};
  for (uint32_t i = 0; i < 2 && compiled; ++i) {
    emitted[i] = LwpEmitCompiledProgram(memory, *steps[i]->compiler, streams, {&literals[i], SetLiteral}, programs[i]);
    compiled = emitted[i];
  }
  // The vertex program numbers its literals from the block's low end and the pixel program from its high end: where
  // the two meet, one program's values would replace the other's.
  compiled = compiled && (literals[0].vectors & literals[1].vectors) == 0;
  // The steps had to last until here, because emission reads their compilers. The group and steps
  // are released on failure too.
  for (LwpCompileStep* step : steps) LwpDestroyCompileStep(memory, step);
  LwpDestroyProgramGroup(memory, group);

  compiled = compiled && programs[1].highestGpr < kPixelGprLimit;
  for (uint32_t i = 0; i < 2 && compiled; ++i) {
    const microcode::MicrocodeImage& image = programs[i].image;
    // A reference into the record, so a stored block belongs to the record at once; if the second
    // one fails, the caller's LwpFreeLinkRecord releases the first.
    uint32_t*& block = record.blocks[i == 0 ? kLwpVertexCodeBlock : kLwpPixelCodeBlock];
    block = LwpNewCodeBlock(linker.memory, image.bytes, image.Words());
    compiled = block != nullptr;
  }
  for (uint32_t i = 0; i < 2; ++i) {
    // Goes by `emitted` and not `compiled`, since an image that was emitted must be freed even
    // when a later step failed. The code blocks hold copies of the bytes.
    if (emitted[i]) linker.memory.Free(programs[i].image.bytes);
  }
  if (!compiled) return false;
  ListCode(linker, record.blocks[kLwpVertexCodeBlock], "---- Vertex Shader\n");
  ListCode(linker, record.blocks[kLwpPixelCodeBlock], "---- Pixel Shader\n");
  WriteProgramControl(record, programs[0], programs[1]);
  return true;
}

// For one link, the linker's allocations go through a watch that notes whether one found no memory, so that a link
// that failed for want of memory is told from one whose programs do not fit. Every block keeps coming from, and going
// back to, the client's allocator.
class MemoryWatch {
 public:
  // client_ copies the client's allocator before the body overwrites linker.memory. The linker
  // then holds this object's address, so the watch must stay in place while it is installed.
  explicit MemoryWatch(LwpLinker& linker) : linker_(linker), client_(linker.memory) {
    linker.outOfMemory = false;
    linker.memory = {this, Allocate, Free};
  }
  // Restores the allocator on every way out of the link; outOfMemory stays set for the caller to
  // read.
  ~MemoryWatch() { linker_.memory = client_; }
  // A copy would put the client's allocator back when it was destroyed, ending the watch early.
  MemoryWatch(const MemoryWatch&) = delete;
  MemoryWatch& operator=(const MemoryWatch&) = delete;

 private:
  static void* Allocate(void* data, size_t bytes) {
    auto& watch = *static_cast<MemoryWatch*>(data);
    void* block = watch.client_.Allocate(bytes);
    if (block == nullptr) watch.linker_.outOfMemory = true;
    return block;
  }
  // Passes the client's own data pointer on, because `data` here is the watch.
  static LwpStatus Free(void* data, void* block) {
    const LwpMemory& client = static_cast<MemoryWatch*>(data)->client_;
    return client.free(client.clientData, block);
  }

  LwpLinker& linker_;
  const LwpMemory client_;
};

}  // namespace

// The linker keeps a copy of the allocator and is later freed through it.
LwpLinker* LwpCreateLinker(const LwpMemory& memory) {
  auto* linker = memory.New<LwpLinker>();
  if (linker == nullptr) return nullptr;
  *linker = {.memory = memory};
  return linker;
}

void LwpDestroyLinker(LwpLinker* linker) {
  if (linker != nullptr) linker->memory.Free(linker);
}

// The result belongs to the caller, who frees it with LwpFreeLinkRecord and a matching allocator.
// Code blocks are added later by the link.
LwpLinkRecord* LwpCreateLinkRecord(const LwpMemory& memory, const LwpLinker& linker) {
  auto* record = memory.New<LwpLinkRecord>();
  if (record == nullptr) return nullptr;
  bool ready = true;
  for (uint32_t i = 0; i < kLwpRegisterBlocks; ++i) {
    // Once one allocation fails, `ready` short-circuits the remaining ones, here and in the steps
    // below.
    ready = ready && (record->blocks[i] = NewBlock(memory, kLwpRegisterBlockLengths[i], kRegisterBlockDwords - 1));
  }
  ready = ready && (record->blocks[kLwpLiteralBlock] = NewBlock(memory, kLwpLiteralLength, kLwpLiteralLength));
  for (uint32_t i = 0; i < kLwpFetchBlocks; ++i) {
    ready = ready && (record->blocks[kLwpFirstFetchBlock + i] = NewBlock(memory, kLwpFetchLength, kLwpFetchLength));
  }
  if (!ready) {
    LwpFreeLinkRecord(memory, record);
    return nullptr;
  }
  for (const RegisterDefault& row : kRegisterDefaults) RegisterWord(*record, row.block, row.word) = row.value;
  // After a translation, the control word comes from the outputs kept in the linker, so a new
  // record depends on the linker's earlier work as well as on the defaults.
  if (linker.translated) {
    RegisterWord(*record, kProgramControlBlock, 0) = linker.translatorOutputs | kLwpTranslatedControlBits;
  }
  return record;
}

// Frees the code blocks along with the rest, so nobody else may free a block that is stored in a
// record.
void LwpFreeLinkRecord(const LwpMemory& memory, LwpLinkRecord* record) {
  if (record == nullptr) return;
  for (uint32_t* block : record->blocks) memory.Free(block);
  memory.Free(record);
}

// Vector 3, component 2 lands at index 14 and sets bit 3 of the mask word. Out-of-range positions
// are ignored without a report.
void LwpSetLiteralConstant(LwpLinkRecord& record, uint32_t vector, uint32_t component, uint32_t value) {
  if (vector >= kLwpLiteralVectors || component >= 4) return;
  uint32_t* literals = record.blocks[kLwpLiteralBlock] + 1;
  const uint32_t index = 4 * vector + component;
  literals[index] = value;
  literals[kLwpLiteralMaskWord] |= 1u << vector;
  // The tag words run parallel to the values, one for each component; only the tag byte is cleared
  // and the other bits stay.
  literals[link::kLiteralSourceTags + index] &= ~link::kLiteralTagByte;
}

std::array<uint32_t, kLwpStreamRecordDwords> LwpStreamRecord(const uint32_t* words, uint32_t stream) {
  std::array<uint32_t, kLwpStreamRecordDwords> record{};
  const uint32_t* group = words + lwp_word::Stream(stream);
  // Copies words 0-7, 32 bytes.
  std::memcpy(record.data(), group, 4 * kStreamSkippedWord);
  record[kStreamSkippedWord] = group[kStreamSkippedWord + 1];
  record[9] = stream;
  return record;
}

// Copies the code, so the source stays with the caller. Zero words give a valid block of length 0,
// and the copy is then skipped.
uint32_t* LwpNewCodeBlock(const LwpMemory& memory, const void* code, uint32_t words) {
  uint32_t* block = NewBlock(memory, words, words);
  if (block != nullptr && words != 0) std::memcpy(block + 1, code, 4 * size_t{words});
  return block;
}

LwpLinkRecord* LwpLinkStateSet(LwpDevice& device, const LwpStateSet& set) {
  LwpLinker& linker = *device.linker;
  // Must come before the first allocation of the link. Blocks made under the watch come from the
  // client's allocator, so the record can be freed normally after the watch is gone.
  const MemoryWatch watch(linker);
  LwpLinkRecord* record = LwpCreateLinkRecord(linker.memory, linker);
  if (record == nullptr) return nullptr;
  const std::span<const uint32_t> vertex = ProgramWords(device.programs->Find(set.words[kLwpVertexProgramWord]));
  const std::span<const uint32_t> pixel = ProgramWords(device.programs->Find(set.words[kLwpPixelProgramWord]));
  bool linked = true;
  // The translator takes a missing program as an empty span, while the compiler runs only when
  // both are present. With the translator off and a program missing, the link still succeeds,
  // without code blocks.
  if (device.settings.useTranslator != 0) {
    linked = LwpTranslatePrograms(linker, set.words, *record, vertex, pixel);
  } else if (!vertex.empty() && !pixel.empty()) {
    linked = CompilePrograms(linker, set, *record, vertex, pixel, device.settings.schedule != 0);
  }
  if (!linked) {
    LwpFreeLinkRecord(linker.memory, record);
    return nullptr;
  }
  // Reached only when the programs have linked, so the record already holds its code when the
  // state words are applied.
  link::TranslateRegisters(set.words, *record);
  link::RefreshStateConstants(set.words, *record);
  link::BuildFetchConstants(set.words, *record);
  return record;
}

}  // namespace zrv::gl
