/*
 * Turns the declaration of a vertex input into fetch instructions at the program's entry. The
 * stream's format and count, read from the state words, decide how many fetches are made and which
 * components each one writes. The fetches of one input all name the same destination, and
 * RecordOperands enters each in the register table.
 */
#include "opengl/lwp/compiler/vertex_inputs.h"

#include <array>

#include "opengl/lwp/compiler/il_program.h"
#include "opengl/lwp/compiler/record_operands.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/library/state_set.h"

namespace zrv::gl {
namespace {

// Fetch destination codes: fetched x, y, z, w, or not written, 0.0 and 1.0.
constexpr uint32_t kX = 4, kY = 5, kZ = 6, kW = 7, kNo = 1, k0 = 2, k1 = 3;
using Codes = std::array<uint32_t, 4>;
constexpr Codes kWhole{kX, kY, kZ, kW};

// Each part of a split element brings its x to the next register component.
constexpr std::array<std::array<Codes, 4>, 5> kSplitCodes{{
    {},
    {},
    {{{kX, kNo, kNo, kNo}, {kNo, kX, k0, k1}}},
    {{{kX, kNo, kNo, kNo}, {kNo, kX, kNo, kNo}, {kNo, kNo, kX, k1}}},
    {{{kX, kNo, kNo, kNo}, {kNo, kX, kNo, kNo}, {kNo, kNo, kX, kNo}, {kNo, kNo, kNo, kX}}},
}};

// The codes of an element that one fetch brings whole.
Codes SingleCodes(uint32_t format, uint32_t count) {
  // Components that the format lacks become 0.0, or 1.0 for w. kLwpFormatSplitByCount comes here
  // only with a count of 1, which FetchCount makes a single fetch.
  switch (format) {
    case 0:
    case kLwpFormatSplitByCount: return {kX, k0, k0, k1};
    case 4: return {kZ, kY, kX, kW};
    case 6:
    case 9:
    case 11:
    case 13: return {kX, kY, k0, k1};
    case 15:
    case 16:
    case 22: return {kX, kY, kZ, k1};
    case 18:
    case 20: return count == 2 ? Codes{kX, kY, k0, k1} : kWhole;
    default: return kWhole;
  }
}

uint32_t FetchCount(uint32_t format, uint32_t count) {
  switch (format) {
    case kLwpFormatSplit2: return 2;
    case kLwpFormatSplit3: return 3;
    case kLwpFormatSplit4: return 4;
    case kLwpFormatSplitByCount: return count;
    default: return format < kLwpFormatCount ? 1 : 0;
  }
}

}  // namespace

bool DeclareVertexInput(IrProgram& program, const LwpStateSet& state, uint32_t stream, int32_t number,
                        uint32_t ilType) {
  if (kLwpStreamCountWord + kLwpStreamRecordWords * stream >= LWP_STATE_WORD_COUNT) return false;
  const uint32_t format = state.words[kLwpStreamFormatWord + kLwpStreamRecordWords * stream];
  const uint32_t count = state.words[kLwpStreamCountWord + kLwpStreamRecordWords * stream];
  const IrFile file = IlRegisterFile(ilType);
  const uint32_t fetches = FetchCount(format, count);
  // kSplitCodes has rows up to 4, so a larger count is refused. A result of 0 passes and yields no
  // fetch.
  if (file == kFileNone || fetches > 4) return false;

  const IrMemory& memory = program.memory;
  IrRegisterTable& table = program.registers;
  IrRegister* declared = table.FindOrCreateRegister(memory, file, number, program.interpolators);
  IrRegister* pvi = table.FindOrCreateRegister(memory, kFilePVI, 0, program.interpolators);
  // The C register with the stream's number only has to be in the table; the fetch names its
  // stream through vertexStream.
  if (declared == nullptr || pvi == nullptr ||
      table.FindOrCreateRegister(memory, kFileC, int32_t(stream), program.interpolators) == nullptr) {
    return false;
  }
  for (uint32_t i = 0; i < fetches; ++i) {
    IrInstruction* fetch = CreateInstruction(memory, program.counters, FETCHVERTEX);
    if (fetch == nullptr) return false;
    fetch->vertexStream = stream;
    fetch->elementIndex = i;
    fetch->BindRegister(0, declared);
    fetch->BindRegister(1, pvi);
    if (fetches == 1) {
      fetch->component[0] = SingleCodes(format, count);
    } else if (fetches >= 2) {
      // The last of three fetches takes kSplitCodes[3][2]: its x goes to z, w becomes 1.0, and x
      // and y are not written.
      fetch->component[0] = kSplitCodes[fetches][i];
    }
    // In the block before its operands are recorded, so that a failed compilation still releases it.
    program.entry->AppendEntryInstruction(fetch);
    // The declared register is already in the table, so even the first fetch goes through
    // RouteFurtherWrite.
    if (!RecordOperands(program, fetch)) return false;
  }
  // For a temporary, fixedDefinition makes the SSA pass load the register where a read finds no
  // definition, instead of giving it a zero-one instruction.
  declared->loaded = true;
  declared->fixedDefinition = true;
  pvi->fixedDefinition = true;
  return true;
}

}  // namespace zrv::gl
