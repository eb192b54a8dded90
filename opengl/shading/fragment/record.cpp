/*
 * Loads, binds and frees fragment programs and stores their parameters. A load parses and compiles
 * the text into a separate candidate record, then swaps it with the bound record, so a failure on
 * the way leaves the bound program untouched. Records sit in a program table that contexts may
 * share, while the binding and the env parameters belong to one context. After a load, sharing
 * contexts that have the same program bound compile it for themselves. When the bound text is not
 * valid, the table's fallback entry runs in its place.
 */
#include "opengl/shading/fragment/record.h"

#include <algorithm>

#include "opengl/base/call_if_set.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/sharing_contexts.h"
#include "opengl/shading/fragment/il_usage.h"
#include "opengl/shading/fragment/parse.h"
#include "opengl/shading/objects/program_objects.h"
#include "opengl/shading/objects/sharing.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {
namespace {

constexpr std::string_view kIlHeader = "!!ILfs1.0\n";
constexpr std::string_view kEmptyProgram = "!!ARBfp1.0\nEND\n";

// A layer without fragment programs has no limits of its own to exceed.
bool Compile(GlContext& ctx, FragmentProgramRecord& program) {
  return !ctx.layerPrograms->CompileFragmentProgram || ctx.layerPrograms->CompileFragmentProgram(ctx, program, true);
}

// On failure the candidate may be partly filled and still has to be freed by the caller. The
// failures after the parse put the error position at the end of the text, as no single token is to
// blame.
bool PrepareCandidate(GlContext& ctx, FragmentProgramRecord& candidate, std::string_view text) {
  if (!ProgInitFragmentProgram(ctx, candidate)) return false;
  ParsedFragmentProgram& parsed = *candidate.parsed;
  if (text.starts_with(kIlHeader)) {
    // Tokens that no pixel program may be are refused here, as a layer that assembles them would refuse them.
    if (!ProgDescribeIlFragmentProgram(text.substr(kIlHeader.size()), parsed.usage)) {
      ctx.programs->ProgramErrorPosition = static_cast<int32_t>(text.size());
      IcdSetGlError(GL_INVALID_OPERATION);
      return false;
    }
    parsed.isIlText = parsed.valid = true;
  } else {
    ProgParseFragmentProgram(ctx, parsed, text);
    if (!parsed.valid) return false;
  }
  parsed.text = text;
  // Local parameters belong to the program object and not to its text, so they carry over to the
  // new record.
  candidate.localParameters = ProgBoundFragmentProgram(ctx).localParameters;

  if (!Compile(ctx, candidate)) {
    ctx.programs->ProgramErrorPosition = static_cast<int32_t>(text.size());
    IcdSetGlError(GL_INVALID_OPERATION);
    return false;
  }
  candidate.usage = parsed.usage;
  return true;
}

void NoteProgramChanged(GlContext& ctx, Flags<FragmentProgramPart> parts = FragmentProgramPart::kAll) {
  ProgUpdateFragmentProgramState(ctx, parts);
  ctx.fragmentProgram->programChanged = true;
}

// Runs after the swap, so the other contexts find the new record through the shared table. If this
// context and another have entry 5 bound and a third has entry 6, a load here recompiles in the
// second and leaves the third alone.
void RecompileInSharingContexts(GlContext& ctx) {
  const ProgramState& programs = *ctx.programs;
  if (!ctx.SharesObjects || programs.table->refCount == 1) return;
  IcdNotifySharingContexts(ctx, [&](GlContext& other) {
    if (other.programs->table != programs.table) return;
    if (other.programs->currentFragmentProgram != programs.currentFragmentProgram) return;
    Compile(other, ProgFragmentProgramThatRuns(other));
    NoteProgramChanged(other);
  });
}

// `limit` is what the context reports and the span is what is stored; an index must be within
// both. std::cmp_less compares by value, so a negative limit admits nothing and index 0xFFFFFFFF
// is not taken for -1.
Vec4* FindParameter(std::span<Vec4> parameters, int32_t limit, GLuint index) {
  if (std::cmp_less(index, limit) && index < parameters.size()) return &parameters[index];
  IcdSetGlError(GL_INVALID_VALUE);
  return nullptr;
}

Vec4* FindEnvParameter(GlContext& ctx, GLuint index) {
  return FindParameter(ctx.fragmentProgram->envParameters, ctx.programs->fragmentLimits.envParameters, index);
}

Vec4* FindLocalParameter(GlContext& ctx, GLuint index) {
  return FindParameter(ProgBoundFragmentProgram(ctx).localParameters, ctx.programs->fragmentLimits.localParameters,
                       index);
}

// A null parameter means that the error is already recorded. Storing an equal value marks nothing,
// which spares the constants a reload.
void SetParameter(GlContext& ctx, Vec4* parameter, const Vec4& value) {
  if (parameter && StoreIfChanged(*parameter, value)) CoreMarkFragmentProgramParameters(ctx);
}

bool GetParameter(const Vec4* parameter, Vec4& value) {
  if (parameter) value = *parameter;
  return parameter != nullptr;
}

}  // namespace

// `parsed` is made only once the compiled slots exist, so a null `parsed` stands for the failure
// of either allocation.
bool ProgInitFragmentProgram(GlContext& ctx, FragmentProgramRecord& record) {
  record = {};
  if (record.compiled.Allocate(ctx.programs->table->contextSlotCount)) {
    record.parsed = MakeOwned<ParsedFragmentProgram>();
  }
  if (!record.parsed) IcdSetGlError(GL_OUT_OF_MEMORY);
  return record.parsed != nullptr;
}

// Also takes a record whose preparation failed halfway. The compiled forms are forgotten while
// their pointers are still valid, then freed one by one, because clearing the record releases just
// the array that holds them.
void ProgFreeFragmentProgram(GlContext& ctx, FragmentProgramRecord& record) {
  if (ctx.programs->table != nullptr) ForgetCompiledForms<&GlContext::programs>(ctx, record.compiled.Span());
  std::ranges::for_each(record.compiled, IcdFree);
  record = {};
}

bool ProgGrowFragmentCompiledSlots(FragmentProgramRecord& record, uint32_t contextSlots) {
  return record.compiled.Reserve(contextSlots);
}

bool ProgInitDefaultFragmentProgram(GlContext& ctx) {
  ctx.programs->currentFragmentProgram = kDefaultFragmentProgram;
  ctx.fragmentProgram->programChanged = true;
  // The fallback is parsed here but not compiled.
  ParsedFragmentProgram& fallback = *ctx.programs->table->entries[kFallbackFragmentProgram].fragmentRecord->parsed;
  ProgParseFragmentProgram(ctx, fallback, kEmptyProgram);
  return fallback.valid;
}

void ProgCallFpRelease(GlContext& ctx) { CallIfSet(ctx.layerPrograms->FpRelease, ctx); }

void ProgLoadFragmentProgram(GlContext& ctx, GLenum format, std::string_view text) {
  // Everything that can fail comes before the first change.
  OwnedArray<char> copy;
  if (!copy.Allocate(text.size())) return IcdSetGlError(GL_OUT_OF_MEMORY);
  std::ranges::copy(text, copy.begin());

  FragmentProgramRecord candidate;
  // The candidate is built from the private copy, which then moves to the table entry, so nothing
  // depends on the caller's buffer after the load.
  if (PrepareCandidate(ctx, candidate, {copy.data(), copy.size()})) {
    std::swap(ProgBoundFragmentProgram(ctx), candidate);
    ProgStoreProgramText(ctx.programs->FragmentEntry(), format, std::move(copy));
    NoteProgramChanged(ctx);
    RecompileInSharingContexts(ctx);
  }
  // After a successful swap `candidate` holds the old program, otherwise the refused one. Either
  // way it is what has to go.
  ProgFreeFragmentProgram(ctx, candidate);
}

void ProgBindFragmentProgram(GlContext& ctx, uint32_t entryIndex) {
  if (StoreIfChanged(ctx.programs->currentFragmentProgram, entryIndex)) {
    NoteProgramChanged(ctx, FragmentProgramPart::kBinding);
  }
}

// The bound entry must have a record; there is no check for null.
FragmentProgramRecord& ProgBoundFragmentProgram(const GlContext& ctx) {
  return *ctx.programs->FragmentEntry().fragmentRecord;
}

FragmentProgramRecord& ProgFragmentProgramThatRuns(const GlContext& ctx) {
  FragmentProgramRecord& bound = ProgBoundFragmentProgram(ctx);
  if (bound.parsed && bound.parsed->valid) return bound;
  return *ctx.programs->table->entries[kFallbackFragmentProgram].fragmentRecord;
}

void ProgSetFragmentEnvParameter(GlContext& ctx, GLuint index, const Vec4& value) {
  SetParameter(ctx, FindEnvParameter(ctx, index), value);
}

void ProgSetFragmentLocalParameter(GlContext& ctx, GLuint index, const Vec4& value) {
  Vec4* parameter = FindLocalParameter(ctx, index);
  // Compared before SetParameter stores the value, after which the two would be equal. Setting the
  // same new value twice raises the version once.
  if (parameter && *parameter != value) ++ProgBoundFragmentProgram(ctx).parametersVersion;
  SetParameter(ctx, parameter, value);
}

bool ProgGetFragmentEnvParameter(GlContext& ctx, GLuint index, Vec4& value) {
  return GetParameter(FindEnvParameter(ctx, index), value);
}

bool ProgGetFragmentLocalParameter(GlContext& ctx, GLuint index, Vec4& value) {
  return GetParameter(FindLocalParameter(ctx, index), value);
}

}  // namespace zrv::gl
