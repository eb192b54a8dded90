/*
 * Appends a processor name, chosen from the context's feature bits, to its renderer string.
 */
#include "opengl/services/context_strings.h"

#include <cstdint>
#include <string_view>

#include "common/fixed_text.h"
#include "opengl/base/cpu_features.h"
#include "opengl/context/context.h"

namespace zrv::gl {
namespace {

std::string_view ProcessorSuffix(uint32_t features) {
  if (features & kCpu3dNow) return " Athlon (3DNow!)";
  // SSE2 processors report SSE too, so the wider feature must be tested first.
  if (features & kCpuSse2) return " Pentium 4 (SSE2)";
  if (features & kCpuSse) return " Pentium III (SSE)";
  return "";
}

}  // namespace

void IcdAppendProcessorSuffix(GlContext& ctx) { ctx.rendererString->Append(ProcessorSuffix(ctx.CpuFeatures)); }

}  // namespace zrv::gl
