// The dispatch of a context whose vertices the software pipeline transforms: the pipeline's own begin, end and vertex
// entries, the core's current-value entries and array draws, and the core's validation.
#pragma once

namespace zrv::gl {

struct GlContext;

// Fills the immediate table and the validation slots for the software pipeline. A layer adds the entries of its own
// extensions after it; the caller hands the table over.
void HwInstallSoftwarePipeline(GlContext& ctx);

}  // namespace zrv::gl
