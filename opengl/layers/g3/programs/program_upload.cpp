/*
 * Loads a vertex program by merging its fields into the shadowed control words, then sending those
 * words and the instructions in a single packet reservation.
 */
#include "opengl/layers/g3/programs/program_upload.h"

#include <cstdint>
#include <span>

#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {

void G3VpUploadCode(GlContext& ctx, const G3VertexProgramCode& program) {
  using namespace g3;
  using namespace vertex_program;
  const auto n = static_cast<uint32_t>(program.code.size());
  // An empty program must stop here, since n - 1 below would wrap around.
  if (n < 1) return;
  G3(ctx).immediate->passThroughProgram = kG3NoPassThroughProgram;  // whoever uploaded it says so afterwards
  // The three control words lie together in the shadow and go out as one packet.
  RegisterShadow& shadow = G3(ctx).registerShadow;
  // The span aliases the shadow, so bits outside the masks keep their values and the shadow
  // matches what is sent.
  std::span<uint32_t, 3> control(&shadow[kControl], 3);
  control[0] &= ~(FirstField::kMask | LastInstruction::kMask | LowField::kMask);
  control[0] |= FirstField::Encode(program.firstField) | LastInstruction::Encode(n - 1);
  LowField::Set(control[2], program.lowField);
  control[1] &= ~(LowByte::kMask | ThirdByte::kMask);
  control[1] |= ThirdByte::Encode(program.byteField);

  // Four words per instruction: 5 instructions give 20 code words and a last-instruction index of
  // 4. The reservation has to cover exactly the packets written below.
  const uint32_t codeWords = 4 * n;
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2) + PacketWords(3) + PacketWords(codeWords));
  out.Write(kReg08A1, uint32_t{0});
  out.Put(RegistersHeader(kControl, 3));
  out.PutWords(control);
  // The index goes back to zero before the code words go through the data port.
  out.Write(vertex_constants::kIndex, uint32_t{0});
  out.Put(PortHeader(vertex_constants::kData, codeWords));
  ctx.procs->CopyMemoryBlock(out.Skip(codeWords), program.code.data(), program.code.size_bytes());
}

}  // namespace zrv::gl
