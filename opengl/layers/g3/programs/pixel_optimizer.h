// The optimiser that every compiler of third-generation pixel shaders runs on its result: it reads the record's
// rasteriser, texture and ALU words into one entry per instruction, moves outputs onto the instructions that compute
// them, pairs colour-only with alpha-only instructions, removes what nothing reads, hands out the temporaries anew,
// splits the program into nodes again and writes everything back into the record.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/g3/programs/pixel_shader_record.h"

namespace zrv::gl {

// Results of the optimiser. On any but kG3OptimizeDone the record keeps its instruction words.
inline constexpr uint32_t kG3OptimizeDone = 0;
inline constexpr uint32_t kG3OptimizeNoMemory = 0x80000001;
inline constexpr uint32_t kG3OptimizeTooLarge = 0x80000002;  // more registers, slots or nodes than the chip has
inline constexpr uint32_t kG3OptimizeNothingLeft = 0x80000004;

// Pass flags; callers pass kG3OptimizeAllPasses. With none the optimiser only computes the record's counts.
inline constexpr uint32_t kG3PassPairing = 1u << 1;
inline constexpr uint32_t kG3PassForwarding = 1u << 2;
inline constexpr uint32_t kG3OptimizeAllPasses = 0xFFFF;

inline constexpr uint16_t kG3NoRegister = 255;
inline constexpr uint16_t kG3FirstConstantRegister = 128;  // constant k is 128 + k
inline constexpr uint32_t kG3FormRegisters = 128;

enum class G3EntryKind : uint32_t { kRasterizer, kTexture, kAlu };

// Half 0 is the colour (x, y, z) half, half 1 the alpha (w) half. Channel masks hold x, y, z, w in bits 0-3.
struct G3PixelHalf {
  uint16_t outputIndex = 0;
  uint16_t outputMask = 0;  // colour channels written to the output; bit 3 alpha output, bit 4 depth output
  uint16_t dest = 0;
  uint16_t writeMask = 0;
  // The instruction word of an ALU half; the interpolator of a rasteriser half.
  uint32_t inst = 0;
  std::array<uint16_t, 6> reads{};  // channels that this half needs of each source slot
};

inline constexpr uint16_t kG3AlphaOutput = 1u << 3;
inline constexpr uint16_t kG3DepthOutput = 1u << 4;

struct alignas(16) G3PixelEntry {
  std::array<G3PixelHalf, 2> half;
  // Colour address sources 0-2, then alpha address sources 0-2: 0-127 temporaries, 128 + k constant k.
  std::array<uint16_t, 6> src{kG3NoRegister, kG3NoRegister, kG3NoRegister, kG3NoRegister, kG3NoRegister, kG3NoRegister};
  G3EntryKind kind = G3EntryKind::kAlu;
  uint32_t index = 0;  // in the arrays that it was read from
  uint32_t node = 0;   // node word
  uint32_t extra = 0;  // bits of a texture or rasteriser word that the optimiser keeps as it found them
  bool kills = false;  // an effect besides the writes
  // Per half: it reads through the other half's address word or takes the other half's arguments or result.
  std::array<bool, 2> crosses{};
};

// The intermediate form of one shader, in one block of entries.
struct G3PixelShaderForm {
  G3PixelEntry* entries = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  uint32_t registerCount = 0;  // after an allocation
  struct Workspace* workspace = nullptr;
};

// Optimises `record` in place with the passes that `passFlags` selects, then stores its counts (`nodeCount`,
// `rsInstTotal`, `texTotal`, `aluTotal`, `texUnitCount`, `texUnits`) from the words that it holds in either case.
uint32_t G3FinishPixelShader(uint32_t passFlags, PixelShaderRecord& record);

// Fills one entry from the words at `index` of `record` (a rasteriser word, a texture word or an ALU slot).
void G3DecodePixelShaderInstruction(G3PixelEntry& entry, G3EntryKind kind, const PixelShaderRecord& record,
                                    uint32_t index);
// Derives the channels that each half reads of each source slot, and which half reaches into the other.
void G3ComputeInstructionUsage(G3PixelEntry& entry);
// Lets the arguments of an ALU entry that read source slot `slot` read `reg` instead, where the slot's register holds
// `modifier` applied to `reg`. False, changing nothing, when an argument reads the slot through the pre-subtract or
// beside another slot.
bool G3ForwardModifiedSource(G3PixelEntry& entry, uint32_t slot, uint16_t reg, pixel_inst::Modifier modifier);
// Lets reads of a register that holds a plain copy of another read the other; answers whether any read changed.
bool G3ForwardPixelShaderCopies(G3PixelShaderForm& form);
// Exchanges source slots `first` and `second` of address word `half` (0 colour, 1 alpha) of an ALU entry, with every
// select of either half that reads them. False, changing nothing, when a select reads one of them through the
// pre-subtract or together with a slot of the other address word.
bool G3SwapInstructionSources(G3PixelEntry& entry, uint32_t half, uint32_t first, uint32_t second);
// Puts the source slots of address word `half` in ascending (`direction` 0) or descending (1) register order, as far
// as the swaps allow; answers whether anything moved.
bool G3OrderInstructionSources(G3PixelEntry& entry, uint32_t half, uint32_t direction);
// Puts the multiply-adds of an entry into their plainest form (a zero product becomes a move) and its sources in
// ascending order; answers whether it changed the entry.
bool G3SimplifyPixelShaderInstruction(G3PixelEntry& entry);
// Gives each colour output channel to the instruction that computes its value where only a copy stood between;
// answers whether anything moved.
bool G3ForwardPixelShaderOutputs(G3PixelShaderForm& form);
// Merges neighbouring ALU entries of which one uses only its colour half and the other only its alpha half; answers
// whether anything moved.
bool G3PairPixelShaderInstructions(G3PixelShaderForm& form);
// Liveness, removal of dead entries and register assignment. With a record the temporaries are handed out anew from
// the chip's 32 and the entries are written back into it; without one the numbering stays.
uint32_t G3AllocatePixelShaderRegisters(G3PixelShaderForm& form, PixelShaderRecord* record);
// Writes the entries back into the record: the rasteriser words, then node by node the texture words and ALU slots,
// and the node words and configuration that describe them; the entries take their new node numbers.
// kG3OptimizeTooLarge when they do not fit.
uint32_t G3EncodePixelShaderInstructions(G3PixelShaderForm& form, PixelShaderRecord& record);

}  // namespace zrv::gl
