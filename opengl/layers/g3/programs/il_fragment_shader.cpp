// The compile of an IL fragment shader: register allocation, the position prologue, the two passes over the tokens
// and what the program reports.
#include <bit>
#include <cstring>

#include "opengl/base/allocation.h"
#include "opengl/context/gl_error.h"
#include "opengl/layers/g3/programs/il_decode.h"
#include "opengl/layers/g3/programs/il_shader_finish.h"
#include "opengl/layers/g3/programs/il_translate.h"

namespace zrv::gl {

using namespace g3il;

namespace {

constexpr uint32_t kIlMaxTemporaries = 19;

// The unit targets that the program reports, by sampler kind.
FpTarget TargetOf(uint32_t kind, bool rectangle) {
  switch (kind) {
    case 1: return FpTarget::k1D;
    case 2: return rectangle ? FpTarget::kRectangle : FpTarget::k2D;
    case 3: return FpTarget::k3D;
    case 4: return FpTarget::kCube;
    default: return FpTarget::kNone;
  }
}

IlAluInstruction Alu(uint32_t opcode, uint32_t dest, std::array<uint32_t, 4> mask, uint32_t operandCount) {
  IlAluInstruction in;
  in.opcode = opcode;
  in.dest = dest;
  in.writeMask = mask;
  in.operandCount = operandCount;
  return in;
}

IlAluOperand Whole(uint32_t reg) { return {reg, {0, 1, 2, 3}, false, false, false}; }

bool Ended(const IlDecodeState& decode) { return decode.ended || decode.result != kIlSuccess; }

// The constants that the driver adds after the program's own; returns how many constants there are in all.
uint32_t AllocateDriverConstants(IlDecodeState& decode, IlEmitState& emit) {
  uint32_t constants = decode.constantCount;
  auto constant = [&] { return kPixelConstantBit + constants++; };
  if (decode.positionRead) {
    emit.viewportScale = constant();
    emit.viewportOffset = constant();
  }
  if (decode.usesInternalConstant[0]) emit.k1 = constant();
  if (decode.usesInternalConstant[1]) emit.k2 = constant();
  if (decode.usesInternalConstant[2]) emit.k3 = constant();
  // A constant, which the refresh loads from the bound texture, scales each rectangle sampler's coordinates; they
  // are numbered by unit, as the refresh finds them.
  emit.firstRectangleConstant = kPixelConstantBit + constants;
  uint32_t rectangles = 0;
  for (uint32_t u = 0; u < kIlSamplers; ++u) {
    if (decode.rectangle[u]) decode.rectangleIndex[u] = rectangles++;
  }
  constants += rectangles;

  return constants;
}

// The temporaries that the translation adds after the program's own; returns how many there are in all.
uint32_t AllocateDriverTemporaries(const IlDecodeState& decode, IlEmitState& emit) {
  uint32_t temporaries = decode.temporaryCount;
  auto temporary = [&](uint32_t count) {
    const uint32_t first = kIlFirstTemporary + temporaries;
    temporaries += count;
    return first;
  };
  if (decode.needsDivide) emit.divideTemp = temporary(1);
  emit.firstPrepTemp = temporary(decode.preparations);
  emit.firstTexTemp = emit.nextTexTemp = temporary(decode.maxNodeCoordinates);
  if (decode.needsT1) emit.t1 = temporary(1);
  if (decode.needsT2) emit.t2 = temporary(1);
  return temporaries;
}

// The interpolated slots of the inputs that the shader reads.
void PlaceInterpolatedInputs(IlDecodeState& decode, IlEmitState& emit) {
  // Texture coordinate n keeps slot 2 + n; the others take the free slots in turn.
  bool fogPlaced = !decode.fogRead, positionPlaced = !decode.positionRead;
  uint32_t inputAOpen = decode.inputAUsed, inputBOpen = decode.inputBUsed;
  for (uint32_t r = kIlFirstInterpolated; r < kIlFirstInterpolated + kIlInterpolatedSlots; ++r) {
    const uint32_t set = r - kIlFirstInterpolated;
    if ((decode.texCoordUsed & 1u << set) != 0) {
      decode.texCoordSlot[set] = r;
      emit.route[set] = true;
    } else if (!fogPlaced) {
      decode.fogSlot = r;
      fogPlaced = true;
    } else if (!positionPlaced) {
      decode.positionSlot = r;
      positionPlaced = true;
    } else if (inputAOpen != 0) {
      const uint32_t n = std::countr_zero(inputAOpen);
      inputAOpen &= inputAOpen - 1;
      decode.inputASlot[n] = r;
      emit.route[set] = true;
    } else if (inputBOpen != 0) {
      const uint32_t n = std::countr_zero(inputBOpen);
      inputBOpen &= inputBOpen - 1;
      decode.inputBSlot[n] = r;
    }
  }
}

}  // namespace

uint32_t G3AllocateIlRegisters(IlDecodeState& decode, IlEmitState& emit) {
  const uint32_t inputs = std::popcount(decode.texCoordUsed) + std::popcount(decode.inputAUsed) +
                          std::popcount(decode.inputBUsed) + (decode.fogRead ? 1 : 0) + (decode.positionRead ? 1 : 0);
  if (inputs > kIlInterpolatedSlots) return kIlResourcesExceeded;
  const uint32_t constants = AllocateDriverConstants(decode, emit);
  const uint32_t temporaries = AllocateDriverTemporaries(decode, emit);
  if (temporaries > kIlMaxTemporaries || constants > kIlConstants) return kIlResourcesExceeded;
  PixelSizeHighestTemporary::Set(emit.record->pixelSize, kIlFirstTemporary - 1 + temporaries);
  PlaceInterpolatedInputs(decode, emit);
  return kIlSuccess;
}

uint32_t G3EmitIlPositionPrologue(IlDecodeState& decode, IlEmitState& emit) {
  // The reciprocal of w stays in the position's own w: a scratch temporary would be one of the shader's, which a
  // texture instruction of the same node may already have written.
  const uint32_t p = decode.positionSlot;
  IlAluInstruction rcp = Alu(g3il::IL_RCP, p, {0, 0, 0, 1}, 1);
  rcp.operands[0] = {p, {3, 3, 3, 3}, false, false, false};
  IlAluInstruction divide = Alu(g3il::IL_MUL, p, {1, 1, 1, 0}, 2);
  divide.operands = {Whole(p), IlAluOperand{p, {3, 3, 3, 3}, false, false, false}, {}};
  IlAluInstruction window = Alu(g3il::IL_MAD, p, {1, 1, 1, 0}, 3);
  window.operands = {Whole(p), Whole(emit.viewportScale), Whole(emit.viewportOffset)};
  for (const IlAluInstruction& in : {rcp, divide, window}) {
    if (const uint32_t r = G3EncodeAluInstruction(emit, decode, in)) return r;
  }
  emit.positionPending = true;
  return kIlSuccess;
}

namespace {

void ResetRecord(PixelShaderRecord& record) {
  record.rsEmulationKind = record.emulationKind = record.driverConstFlags = record.paramBase = 0;
  record.compileStamp = 0;
  record.resident = 0;
  record.changed = 1;
  record.aluCount = {};
  record.texCount = {};
}

// The second pass over the stream: each instruction decoded again and translated.
uint32_t TranslateInstructions(IlDecodeState& decode, IlEmitState& emit, const uint32_t* tokens) {
  decode.cursor = tokens;
  decode.item = 0;
  decode.declaring = true;
  decode.ended = false;
  decode.samplersDeclared = 0;
  decode.declaredNumbers = 0;
  while (!decode.ended) {
    G3DecodeIlInstruction(decode, false);
    if (decode.result != kIlSuccess) return decode.result;
    G3TranslateIlInstruction(decode, emit);
    if (decode.result != kIlSuccess) return decode.result;
  }
  return kIlSuccess;
}

// The interpolated slots that the shader reads, and where its fog and position come in.
G3FragmentRouting RoutingOf(const IlDecodeState& decode) {
  G3FragmentRouting routing;
  for (uint32_t r = kIlFirstInterpolated; r < kIlFirstInterpolated + kIlInterpolatedSlots; ++r) {
    const uint32_t set = r - kIlFirstInterpolated;
    bool used = (decode.fogRead && decode.fogSlot == r) || (decode.positionRead && decode.positionSlot == r);
    for (uint32_t n = 0; n < kIlInputs; ++n) {
      used = used || ((decode.texCoordUsed >> n & 1) != 0 && decode.texCoordSlot[n] == r) ||
             ((decode.inputAUsed >> n & 1) != 0 && decode.inputASlot[n] == r) ||
             ((decode.inputBUsed >> n & 1) != 0 && decode.inputBSlot[n] == r);
    }
    if (used) routing.route[set] = kG3RouteInterpolated;
  }
  if (decode.fogRead) routing.fogSlot = decode.fogSlot - kIlFirstInterpolated;
  if (decode.positionRead) routing.positionSlot = decode.positionSlot - kIlFirstInterpolated;
  routing.readsSecondaryColor = decode.secondaryRead;
  return routing;
}

// The constants that follow state: the local parameters, the viewport's and the rectangles' scales.
void MapStateConstants(const IlDecodeState& decode, const IlEmitState& emit, PixelShaderRecord& record) {
  // A constant that the stream gives no value reads the program's local parameter of its number, loaded with the
  // other constants that follow state.
  record.ilLocalOfConstant.fill(kNoLocal);
  for (uint32_t n = 0; n < kIlConstants; ++n) {
    if (!decode.constantMapped[n] || decode.literals[n].defined) continue;
    const uint32_t k = decode.constantRegister[n] - kPixelConstantBit;
    record.ilLocalOfConstant[k] = static_cast<uint8_t>(n);
    record.constantMask |= 1u << k;
  }
  if (decode.positionRead) {
    // Loaded with the viewport whenever the shader is refreshed.
    record.viewportConstant = emit.viewportScale - kPixelConstantBit;
    record.driverConstFlags |= 3u << kG3ViewportScaleConstant;
    record.constantMask |= 3u << record.viewportConstant;
  }
  record.rectangleConstant = emit.firstRectangleConstant - kPixelConstantBit;
  for (uint32_t u = 0; u < kIlSamplers; ++u) {
    if (!decode.rectangle[u]) continue;
    const uint32_t k = record.rectangleConstant + decode.rectangleIndex[u];
    record.driverConstFlags |= 1u << (kG3FirstRectangleFlag + u);
    record.constRed[k] = record.constGreen[k] = record.constBlue[k] = record.constAlpha[k] =
        G3FloatToFp24(std::bit_cast<uint32_t>(1.0f));
    record.constantMask |= 1u << k;
  }
}

}  // namespace

uint32_t G3TranslateIlFragmentShader(const G3IlFragmentTarget& target, IlDecodeState& decode, IlEmitState& emit,
                                     const uint32_t* tokens, const uint32_t* end, PixelShaderRecord& record,
                                     G3FragmentRouting& routing) {
  decode = IlDecodeState{};
  decode.boundDimension = target.boundDimension;
  decode.tokens = decode.cursor = tokens;
  decode.end = end;
  while (!Ended(decode)) G3DecodeIlInstruction(decode, true);
  if (decode.result != kIlSuccess) return decode.result;

  ResetRecord(record);
  emit = IlEmitState{};
  emit.record = &record;
  if (const uint32_t r = G3AllocateIlRegisters(decode, emit)) return r;
  if (decode.dataBlock) return kIlNotSupported;
  if (decode.positionRead) {
    if (const uint32_t r = G3EmitIlPositionPrologue(decode, emit)) return r;
  }
  if (const uint32_t r = TranslateInstructions(decode, emit, tokens)) return r;
  if (const uint32_t r = G3FinishIlShader(emit, decode)) return r;

  routing = RoutingOf(decode);
  G3LoadIlInternalConstants(decode, emit);
  MapStateConstants(decode, emit, record);
  G3SetPixelShaderCodeAddresses(record, false, target.outputs);
  return kIlSuccess;
}

bool G3CompileIlFragmentShader(const G3IlFragmentTarget& target, std::string_view text, PixelShaderRecord& record,
                               G3FragmentRouting& routing, FragmentProgramUsage& usage,
                               FragmentProgramNativeCounts& native) {
  usage.texCoordMask = usage.textureUnitMask = 0;
  native.underNativeLimits = false;
  if (!text.starts_with(kIlFragmentHeader)) return false;
  const std::string_view body = text.substr(kIlFragmentHeader.size());
  OwnedArray<uint32_t> tokens;
  const size_t count = body.size() / sizeof(uint32_t);
  if (count == 0) return false;
  if (!tokens.Allocate(count)) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return false;
  }
  std::memcpy(tokens.data(), body.data(), count * sizeof(uint32_t));
  if constexpr (std::endian::native == std::endian::big) {
    for (uint32_t& token : tokens) token = __builtin_bswap32(token);
  }

  IlDecodeState decode;
  IlEmitState emit;
  const uint32_t result =
      G3TranslateIlFragmentShader(target, decode, emit, tokens.data(), tokens.data() + count, record, routing);

  native.instructions = native.aluInstructions + native.textureInstructions;
  native.indirections = static_cast<int32_t>(pixel_config::NodesMinus1::Get(record.config)) + 1;
  native.temporaries = static_cast<int32_t>(PixelSizeHighestTemporary::Get(record.pixelSize)) + 3;
  if (result != kIlSuccess) return false;

  usage.readsSecondaryColor = decode.secondaryRead;
  usage.usesFog = decode.fogRead;
  usage.readsPosition = decode.positionRead;
  usage.containsKil = decode.kills;
  usage.writesDepth = decode.depthWritten;
  for (uint32_t set = 0; set < kIlInterpolatedSlots; ++set) {
    if (emit.route[set]) usage.texCoordMask |= 1u << set;
  }
  for (uint32_t u = 0; u < kIlSamplers; ++u) {
    if ((decode.samplersUsed & 1u << u) == 0) continue;
    usage.textureUnitMask |= 1u << u;
    if (u < usage.unitTargets.size()) usage.unitTargets[u] = TargetOf(decode.samplerKind[u], decode.rectangle[u]);
  }
  native.underNativeLimits = true;
  return true;
}

}  // namespace zrv::gl
