/*
 * Both functions combine a component stack with an optional IL operand; they leave the stack
 * empty, and a null operand stands for plain xyzw.
 */
#include "opengl/lwp/compiler/operand_fields.h"

namespace zrv::gl {
namespace {

// IL selectors as source selects; selectors 6 and 7 read y and x.
constexpr std::array<uint32_t, 8> kSelectOf{0, 1, 2, 3, kSelectZero, kSelectOne, 1, 0};

}  // namespace

void LwpApplySourceSelect(IlComponentStack* stack, const IlOperand* source, uint32_t operand,
                          IrInstruction* instruction) {
  std::array<uint32_t, 4> selects{0, 1, 2, 3};
  if (source != nullptr) {
    for (uint32_t c = 0; c < 4; ++c) selects[c] = source->Select(c);
    if (source->NegatesAll()) instruction->ToggleNegate(operand);
    if (source->TakesAbsolute()) instruction->ToggleAbsolute(operand);
  }
  std::array<uint32_t, 4> choice{0, 1, 2, 3};
  if (stack != nullptr && !stack->Empty()) {
    // With fewer than four entries the low components keep their own place: a lone 2 gives x, y,
    // z, z.
    for (uint32_t c = 4; c-- > 0 && !stack->Empty();) choice[c] = stack->Pop();
    stack->Clear();
  }
  // The stack's choice picks among the IL selects: selects 3, 2, 1, 0 with 0 pushed four times
  // read w everywhere. A select must stay below 8, the size of kSelectOf.
  for (uint32_t c = 0; c < 4; ++c) instruction->SetSourceComponent(operand, c, kSelectOf[selects[choice[c]]]);
}

void LwpApplyWriteMask(IlComponentStack* stack, const IlOperand* destination, IrInstruction* instruction) {
  if (destination != nullptr && destination->Clamps()) instruction->SetClamp(true);
  std::array<bool, 4> excluded{};
  while (stack != nullptr && !stack->Empty()) excluded[stack->Pop()] = true;
  for (uint32_t c = 0; c < 4; ++c) {
    const uint32_t mode = destination != nullptr ? destination->WriteMode(c) : kIlWrite;
    // The stack is tested first, so it masks even a component marked 0.0 or 1.0.
    if (excluded[c] || mode == kIlSkip) {
      instruction->SetDestinationComponent(0, c, kMasked);
    } else if (mode == kIlWrite) {
      instruction->SetDestinationComponent(0, c, kWritten);
    }
  }
}

}  // namespace zrv::gl
