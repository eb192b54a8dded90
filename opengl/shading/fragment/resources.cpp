// The last step of a parse: slots for the registers, the program's limits, and the tables that the layers read.
#include <algorithm>
#include <bit>
#include <memory>

#include "common/flags.h"
#include "opengl/shading/fragment/parser.h"

namespace zrv::gl::fp {
namespace {

using Parser = FragmentProgramParser;
using Binding = FragmentProgramBinding;

// What a fog option keeps free for the code that the layer appends.
struct FogReserve {
  // 0 means that no fog option was given.
  GLenum mode = 0;
  int32_t instructions = 0;
  int32_t temporaries = 0;
  int32_t attributes = 0;
  int32_t parameters = 0;
};

// In the order of the fields: exponential fog keeps 3 instructions, 1 temporary, 1 attribute and 2
// parameters free. With linear fog and a limit of 64 ALU instructions, the program itself may have
// 62.
constexpr std::pair<Option, FogReserve> kFogOptions[] = {
    {Option::kFogExp, {GL_EXP, 3, 1, 1, 2}},
    {Option::kFogExp2, {GL_EXP2, 4, 1, 1, 2}},
    {Option::kFogLinear, {GL_LINEAR, 2, 1, 1, 2}},
};

// Gathered apart from the parsed program, which is filled from it once the checks have passed.
struct Resources {
  FogReserve fog;
  int32_t temporaries = 0;
  int32_t indirections = 1;
  BoundedList<Binding, kFpAttributeSlots> attributes;
  BoundedList<Binding, kFpParameterSlots> parameters;
  FragmentProgramUsage usage;
};

// A mode that is already set reveals a second fog option. The text has been read to its end by
// now, so errors found from here on are placed there.
FogReserve CheckOptions(Parser& parser) {
  FogReserve fog;
  for (const auto& [option, reserve] : kFogOptions) {
    if (!parser.HasOption(option)) continue;
    if (fog.mode) ProgFpSyntaxError(parser, "more than one fog option");
    fog = reserve;
  }
  if (parser.HasOption(Option::kFastest) && parser.HasOption(Option::kNicest)) {
    ProgFpSyntaxError(parser, "more than one precision hint option");
  }
  return fog;
}

// Bindings of the same thing share a slot.
template <size_t kCapacity>
bool FindSlot(BoundedList<Binding, kCapacity>& table, int32_t limit, Binding& binding) {
  // The kind is not compared, because each table holds bindings of a single kind.
  const auto same = [&](const Binding& other) {
    return other.item == binding.item && other.index == binding.index && other.modifier == binding.modifier;
  };
  const auto found = std::ranges::find_if(table, same);
  // Without a match `found` is the end, so the slot is the table's size, the next free one. It is
  // set before the append so that the table's copy carries it too. The limit stops new bindings
  // only: with a limit of 2 and two entries, a third binding would get slot 2 and is refused,
  // while a repeat of either still passes.
  binding.slot = static_cast<int32_t>(found - table.begin());
  return found != table.end() || (binding.slot < limit && table.Append(binding));
}

// Temporaries are not shared, so each register takes a new slot. Results match no branch and keep
// the slot they were parsed with.
void AssignSlot(Parser& parser, Resources& resources, Binding& binding) {
  const ProgramLimits& limits = parser.limits;
  const FogReserve& fog = resources.fog;
  if (binding.kind == FP_REG_TEMP) {
    binding.slot = resources.temporaries++;
    // With 32 temporaries and 1 kept for fog, slots 0 to 30 pass. Slots must stay below 32,
    // because CountIndirections uses them as bit numbers in a 32-bit mask.
    if (binding.slot >= std::min<int32_t>(limits.temporaries, kFpTemporarySlots) - fog.temporaries) {
      ProgFpSyntaxError(parser, "too many temporaries");
    }
  } else if (binding.kind == FP_REG_ATTRIB) {
    if (!FindSlot(resources.attributes, limits.attributes - fog.attributes, binding)) {
      ProgFpSyntaxError(parser, "too many fragment attributes");
    }
  } else if (binding.kind == FP_REG_PARAM) {
    if (!FindSlot(resources.parameters, limits.parameters - fog.parameters, binding)) {
      ProgFpSyntaxError(parser, "too many program parameters");
    }
  }
}

// Two passes over the same list. If an instruction spells out one attribute and a later ATTRIB
// declares a different one, the declared one still gets slot 0 and the other slot 1. The entries
// are taken by reference, so instructions see the slots through their register ids.
void AssignSlots(Parser& parser, Resources& resources) {
  for (const bool declared : {true, false}) {
    for (Register& entry : parser.registers) {
      if (entry.declared == declared) AssignSlot(parser, resources, entry.binding);
    }
  }
}

// The order picks the message, as only the first error is kept. With limits of 96 in total and 64
// ALU and 3 kept for fog, 61 ALU and 34 texture instructions pass the first two tests, but 95
// exceeds 93 in the last.
void CheckInstructionCounts(Parser& parser, const FogReserve& fog) {
  const ProgramLimits& limits = parser.limits;
  const int32_t total = parser.aluCount + parser.textureCount;
  if (total > limits.instructions) ProgFpSyntaxError(parser, "too many total instructions");
  if (parser.aluCount > limits.aluInstructions - fog.instructions) {
    ProgFpSyntaxError(parser, "too many ALU instructions");
  }
  if (total > limits.instructions - fog.instructions) ProgFpSyntaxError(parser, "too many total instructions");
}

// A unit may be sampled many times, but with one target throughout. Sampling unit 3 sets bit 3,
// which is 8, in the mask.
void NoteTargets(Parser& parser, FragmentProgramUsage& usage) {
  for (const Instruction& instruction : parser.instructions) {
    if (!SamplesTexture(instruction.opcode)) continue;
    FpTarget& target = usage.unitTargets[instruction.textureUnit];
    if (target != FpTarget::kNone && target != instruction.target) {
      ProgFpSyntaxError(parser, "multiple targets on texture context");
    }
    target = instruction.target;
    usage.textureUnitMask |= 1u << instruction.textureUnit;
  }
}

// A phase runs all of its texture instructions before its ALU instructions. A new one is needed where that order
// would read a coordinate too early or overwrite a value that is still in use.
int32_t CountIndirections(const Parser& parser) {
  // Registers other than temporaries give 0, so a texture coordinate read straight from an
  // attribute does not start a phase. Slots must have been assigned before this.
  const auto temporaryBit = [&](std::optional<RegisterId> id) -> uint32_t {
    if (!id) return 0;
    const Binding& binding = parser.registers[*id].binding;
    return binding.kind == FP_REG_TEMP ? 1u << binding.slot : 0;
  };

  int32_t phases = 1;
  uint32_t written = 0;
  uint32_t usedByAlu = 0;
  for (const Instruction& instruction : parser.instructions) {
    const uint32_t destination = temporaryBit(instruction.destination);
    uint32_t sources = 0;
    for (const Source& source : instruction.sources) sources |= temporaryBit(source.id);

    if (!SamplesTexture(instruction.opcode) && instruction.opcode != FP_OP_KIL) {
      // What ALU instructions write counts as used as well: a later texture write to the same
      // temporary would otherwise run ahead of them and its value would be lost.
      usedByAlu |= sources | destination;
    } else if ((sources & written) || (destination & usedByAlu)) {
      ++phases;
      written = usedByAlu = 0;
    }
    // Comes after the test and the reset. A first TEX that reads and writes the same temporary
    // therefore starts no new phase, and the destination of an instruction that opens a phase
    // counts towards that phase.
    written |= destination;
  }
  return phases;
}

// Called for sources of instructions, so an attribute that is declared but not read leaves no
// trace here. The flags accumulate, and `usesFog` may already be set by a fog option.
void NoteAttribute(FragmentProgramUsage& usage, const Binding& attribute) {
  usage.readsSecondaryColor |= attribute.item == FP_ITEM_COLOR && attribute.index == 1;
  usage.usesFog |= attribute.item == FP_ITEM_FOGCOORD;
  usage.readsPosition |= attribute.item == FP_ITEM_POSITION;
  if (attribute.item == FP_ITEM_TEXCOORD) usage.texCoordMask |= 1u << attribute.index;
}

void AssembleInstruction(const Parser& parser, size_t index, ParsedFragmentProgram& parsed) {
  const Instruction& instruction = parser.instructions[index];
  FragmentProgramInstruction& out = parsed.instructions[index];
  out.opcode = instruction.opcode;
  out.writeMask = instruction.writeMask;
  parsed.usage.containsKil |= instruction.opcode == FP_OP_KIL;

  if (instruction.destination) {
    const Binding& destination = parser.registers[*instruction.destination].binding;
    out.destinationKind = destination.kind;
    out.destinationIndex = destination.slot;
    if (destination.kind == FP_REG_RESULT) {
      parsed.usage.writesDepth |= destination.slot == kFpDepthResult;
      // Indexed by instruction, like `parsed.instructions`. The slot tells which sort of result is
      // written, the index which color output.
      parsed.colorOutputs[index] = static_cast<uint8_t>(destination.index);
      if (destination.slot == kFpColorResult) parsed.usage.colorOutputMask |= 1u << destination.index;
    }
  }

  for (size_t i = 0; i < instruction.sources.size(); ++i) {
    const Source& source = instruction.sources[i];
    const Binding& binding = parser.registers[source.id].binding;
    out.sources[i] = {binding.kind, binding.slot, source.swizzle, source.negate};
    if (binding.kind == FP_REG_ATTRIB) NoteAttribute(parsed.usage, binding);
  }
  // The texture unit and target travel in spare fields of the second and third operands. They are
  // stored after the loop, because the loop assigns whole operands and would overwrite them.
  out.sources[1].extra = instruction.textureUnit;
  out.sources[2].extra = ToUnderlying(instruction.target);
}

// Hands out consecutive pieces of a block. All of the tables have the same alignment.
class TableCarver {
 public:
  // Neither owns the block nor checks its end, so the block must be as large as the sum of the
  // pieces taken.
  explicit TableCarver(std::byte* block) : next_(block) {}

  template <typename T>
  std::span<T> Take(size_t count) {
    // Equal alignment means that no padding is needed between tables, so adding up their sizes
    // gives the exact size of the block.
    static_assert(alignof(T) == alignof(uint32_t));
    T* const table = reinterpret_cast<T*>(std::exchange(next_, next_ + count * sizeof(T)));
    // Starts the lifetime of the elements and gives them their initial values, as the block is raw
    // bytes until then.
    std::uninitialized_value_construct_n(table, count);
    return {table, count};
  }

  template <typename T>
  std::span<T> Copy(std::span<const T> items) {
    const std::span<T> table = Take<T>(items.size());
    std::ranges::copy(items, table.begin());
    return table;
  }

 private:
  std::byte* next_;
};

bool Assemble(const Parser& parser, const Resources& resources, ParsedFragmentProgram& parsed) {
  const size_t count = parser.instructions.size();
  // Has to match the pieces taken below. The extra instruction stays in its initial state just
  // behind the end of the `instructions` span.
  const size_t bytes = (count + 1) * sizeof(FragmentProgramInstruction) + resources.attributes.Span().size_bytes() +
                       resources.parameters.Span().size_bytes() + parser.constants.Span().size_bytes();
  if (!parsed.block.Allocate(bytes)) return false;

  TableCarver tables(parsed.block.data());
  parsed.instructions = tables.Take<FragmentProgramInstruction>(count + 1).first(count);
  parsed.attributes = tables.Copy(resources.attributes.Span());
  parsed.parameters = tables.Copy(resources.parameters.Span());
  parsed.constants = tables.Copy(parser.constants.Span());

  // Brings in the targets and units from NoteTargets. The usage has to be in place before the
  // loop, which adds to it instruction by instruction.
  parsed.usage = resources.usage;
  parsed.usage.usesFog = resources.fog.mode != 0;
  parsed.fogMode = resources.fog.mode;
  parsed.aluInstructionCount = parser.aluCount;
  parsed.textureInstructionCount = parser.textureCount;
  parsed.indirectionCount = resources.indirections;
  parsed.temporaryCount = resources.temporaries;
  for (size_t i = 0; i < count; ++i) AssembleInstruction(parser, i, parsed);
  return true;
}

}  // namespace

// The fog reserve comes first because the slot and instruction limits are reduced by it.
bool ProgCheckFragmentProgramResources(Parser& parser, ParsedFragmentProgram& parsed) {
  Resources resources;
  resources.fog = CheckOptions(parser);
  AssignSlots(parser, resources);
  CheckInstructionCounts(parser, resources.fog);
  NoteTargets(parser, resources.usage);
  // Past this point slots are within their limits, which the shifts in CountIndirections depend
  // on.
  if (parser.error) return false;

  resources.indirections = CountIndirections(parser);
  if (resources.indirections > parser.limits.texIndirections) ProgFpSyntaxError(parser, "too many indirections");
  if (!parser.error && !Assemble(parser, resources, parsed)) parser.FailForMemory();
  return !parser.error;
}

}  // namespace zrv::gl::fp
