// Fragment shader objects: their table, and the commands that name, bind, delete, begin and end them.
#include <algorithm>
#include <bit>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/shading/objects/fragment_shader.h"
#include "opengl/shading/objects/sharing.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {
namespace {

// The member by which the sharing helpers find a context's table, here that of the shaders and not
// of the programs.
constexpr auto kState = &GlContext::fragmentShaders;
// An index into the table, not a name. The shader there is made with the table, is named 0 and
// cannot be deleted.
constexpr uint32_t kDefaultShader = 0;
constexpr uint32_t kShadersPerGrowth = 8;

void DropCompiledForms(GlContext& ctx, FragmentShaderRecord& record) {
  ForgetCompiledForms<kState>(ctx, record.compiledForms.Span());
  // Slots are set to null as their forms are freed, so the array keeps its size for the next
  // compile and a second call frees nothing twice.
  for (CompiledFragmentForm*& form : record.compiledForms) IcdFree(std::exchange(form, nullptr));
}

// Empties the record; its name stays.
void ProgInitFragmentShaderRecord(GlContext& ctx, FragmentShaderRecord& record) {
  DropCompiledForms(ctx, record);
  FragmentShaderRecord empty;
  empty.name = record.name;
  // The slots are carried over, as their number was chosen for the contexts that use the table. A
  // new record would have none.
  empty.compiledForms = std::move(record.compiledForms);
  for (auto& pass : empty.routes) {
    // Register n starts out with the coordinates of unit n: in each pass, register 2 has
    // GL_TEXTURE2_ARB as its source.
    for (GLenum unit = GL_TEXTURE0_ARB; FragmentShaderRoute & route : pass) route.source = unit++;
  }
  record = std::move(empty);
}

void ProgFreeFragmentShaderRecord(GlContext& ctx, FragmentShaderRecord* record) {
  DropCompiledForms(ctx, *record);
  IcdDelete(record);
}

bool AddShader(GlContext& ctx, FragmentShaderTable& table, GLuint name) {
  const bool hasRoom =
      table.shaderCount < table.shaders.size() || table.shaders.Resize(table.shaderCount + kShadersPerGrowth);
  Owned<FragmentShaderRecord> record = MakeOwned<FragmentShaderRecord>();
  // A failure leaves the count as it was, and the record is freed by its owner. The GL error is
  // left to the caller.
  if (!hasRoom || !record || !record->compiledForms.Allocate(table.contextSlotCount)) return false;
  record->name = name;
  ProgInitFragmentShaderRecord(ctx, *record);
  table.shaders[table.shaderCount++] = record.release();
  return true;
}

// The number of shaders, when none has the name.
uint32_t IndexOf(const FragmentShaderTable& table, GLuint name) {
  return std::ranges::find(table.InUse(), name, &FragmentShaderRecord::name) - table.InUse().begin();
}

void LeaveTable(GlContext& ctx) {
  FragmentShaderTable* table = ctx.fragmentShaders->table;
  if (--table->refCount == 0) {
    // The layer's release comes first, while the table and its compiled forms still exist.
    CallIfSet(ctx.layerPrograms->FsRelease, ctx);
    DropCompiledForms(ctx, table->standbyShader);
    for (FragmentShaderRecord* record : table->InUse()) ProgFreeFragmentShaderRecord(ctx, record);
    IcdDelete(table);
  } else {
    DropLeavingContextsForm<kState>(ctx, table->standbyShader.compiledForms);
    for (FragmentShaderRecord* record : table->InUse()) DropLeavingContextsForm<kState>(ctx, record->compiledForms);
  }
  *ctx.fragmentShaders = {};
}

uint32_t RoutedUnits(const FragmentShaderRecord& record) {
  uint32_t units = 0;
  for (const auto& pass : std::span(record.routes).first(record.passCount)) {
    for (const FragmentShaderRoute& route : pass) {
      // For a source that is no texture unit the number falls out of range, by wrapping if the
      // source lies below GL_TEXTURE0_ARB, and the test below drops it. GL_TEXTURE3_ARB gives unit
      // 3, which adds 8 to the mask.
      const uint32_t unit = route.source - GL_TEXTURE0_ARB;
      if (route.used && unit < kTextureCoordSlots) units |= 1u << unit;
    }
  }
  return units;
}

uint32_t SampledUnits(const FragmentShaderRecord& record) {
  uint32_t units = 0;
  for (const auto& pass : std::span(record.routes).first(record.passCount)) {
    for (uint32_t reg = 0; reg < pass.size(); ++reg) {
      // The bit is the register's number, not that of its source. Register 1, sampling at the
      // coordinates of GL_TEXTURE0_ARB, sets bit 1 here but bit 0 in RoutedUnits.
      if (pass[reg].used && pass[reg].kind == RouteKind::kSampleMap) units |= 1u << reg;
    }
  }
  return units;
}

// A fragment program, when enabled, takes the shader's place.
bool IsShaderActive(const GlContext& ctx) {
  return ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShader) &&
         !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram);
}

void MarkShaderDirty(GlContext& ctx, FragmentProgramPart parts = FragmentProgramPart::kAll) {
  if (IsShaderActive(ctx)) CoreMarkFragmentProgram(ctx, parts);
}

// Tells the vertex stage what the current shader reads.
void UpdateShaderInputs(GlContext& ctx) {
  FragmentShaderState& state = *ctx.fragmentShaders;
  Flags<FragmentProgramEnable>& flags = ctx.fragmentProgramEnables->flags;

  state.textureUnitMask = RoutedUnits(state.Current());
  state.sampledUnitMask = SampledUnits(state.Current());
  // The units whose coordinates the shader reads count among those in use, enabled or not, as a program's do: the
  // vertex stage hands on the coordinates of no unit beyond them.
  if (state.textureUnitMask != 0) {
    // One past the highest unit: units 0 and 3 make the mask 0b1001 and the limit 4. The limit is
    // raised but not lowered here, so units that count for other reasons stay in.
    const uint32_t limit = static_cast<uint32_t>(std::bit_width(state.textureUnitMask));
    ctx.features->EnabledUnitLimit = std::max(ctx.features->EnabledUnitLimit, limit);
  }
  const bool readsSecondaryColor =
      flags.Has(FragmentProgramEnable::kFragmentShader) && state.Current().usesSecondaryInterpolator;
  flags.Set(FragmentProgramEnable::kFragmentShaderValid, readsSecondaryColor);
  // With a fragment program enabled, what follows is not the shader's to set. The masks and the
  // flag above are kept up to date all the same.
  if (flags.Has(FragmentProgramEnable::kFragmentProgram)) return;

  // StoreIfChanged has to stand first: the mask is stored even when the shader is not active, and
  // just the dirty mark depends on that.
  if (StoreIfChanged(ctx.features->fragmentTexCoordUnits, state.textureUnitMask) && IsShaderActive(ctx)) {
    CoreMarkDirty(ctx, DirtyBitA::kGeneral);
  }
  Flags<FragmentInputEnable>& inputs = ctx.fragmentInputEnables->flags;
  if (inputs.Has(FragmentInputEnable::kFragmentShaderInForce) != readsSecondaryColor) {
    inputs.Set(FragmentInputEnable::kFragmentShaderInForce, readsSecondaryColor);
    CoreMarkDirty(ctx, DirtyBitA::kLighting);
  }
}

// Takes an index, not a name. The inputs and the dirty marks are renewed even when the index stays
// the same.
void MakeCurrent(GlContext& ctx, uint32_t index) {
  FragmentShaderState& state = *ctx.fragmentShaders;
  if (StoreIfChanged(state.currentShader, index)) state.shaderChanged = true;
  UpdateShaderInputs(ctx);
  MarkShaderDirty(ctx);
}

// A layer without fragment shaders has nothing to object to.
bool CompileCurrentShader(GlContext& ctx) {
  ctx.fragmentShaders->shaderChanged = true;
  UpdateShaderInputs(ctx);
  MarkShaderDirty(ctx);
  // The layer is called last, once the inputs of the current shader have been worked out.
  return !ctx.layerPrograms->CompileFragmentShader || ctx.layerPrograms->CompileFragmentShader(ctx);
}

bool RefusedWhileRecording(GlContext& ctx) {
  if (RefusedInsidePrimitive(ctx)) return true;
  // Binding, deleting and beginning are refused until the recording ends, so the shader being
  // recorded stays the current one.
  if (ctx.fragmentShaders->recording) IcdSetGlError(GL_INVALID_OPERATION);
  return ctx.fragmentShaders->recording;
}

// The first name of the lowest unused range from the table's next name on. It may lie beyond what a name can hold.
uint64_t FindUnusedNames(const FragmentShaderTable& table, GLuint range) {
  // A taken name moves the start just past itself, so the start keeps growing and the search ends
  // beyond the highest name at the latest. With a next name of 5, a range of 3 and a shader named
  // 6, the start moves to 7 and the names are 7 to 9.
  for (uint64_t first = table.nextName;;) {
    // The difference is taken in 64 bits without a sign, so a name below the start wraps to a huge
    // number and does not count as taken.
    const auto taken =
        std::ranges::find_if(table.InUse(), [&](const auto* shader) { return shader->name - first < range; });
    if (taken == table.InUse().end()) return first;
    first = uint64_t{(*taken)->name} + 1;
  }
}

GLuint ProgGenFragmentShadersZRV(GLuint range) {
  GlContext& ctx = CurrentContext();
  // Inside a primitive an empty range is left to the next check, whose error then comes first.
  if (range == 0 && !IsInsidePrimitive(ctx)) {
    IcdSetGlError(GL_INVALID_VALUE);
    return 0;
  }
  if (RefusedWhileRecording(ctx)) return 0;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return 0;

  FragmentShaderTable& table = *ctx.fragmentShaders->table;
  const uint64_t first = FindUnusedNames(table, range);
  // In 64 bits the sum cannot overflow. The bound also makes nextName, one past the last name
  // given, fit a GLuint.
  if (first + range > std::numeric_limits<GLuint>::max()) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return 0;
  }
  // Moving the counter is all that reserves the names; a shader is made when its name is first
  // bound.
  table.nextName = static_cast<GLuint>(first + range);
  return static_cast<GLuint>(first);
}

void ProgBindFragmentShaderZRV(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedWhileRecording(ctx)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  FragmentShaderTable& table = *ctx.fragmentShaders->table;
  const uint32_t index = IndexOf(table, name);
  // AddShader appends, so the index that meant "not found" is now that of the new shader.
  if (index == table.shaderCount && !AddShader(ctx, table, name)) return IcdSetGlError(GL_OUT_OF_MEMORY);
  MakeCurrent(ctx, index);
}

// The caller has made sure that its own context is not recording. Another one may be, and a
// deletion would take away the record that it is filling.
bool IsRecordedElsewhere(GlContext& ctx, uint32_t index) {
  bool found = false;
  ForOtherTableUsers<kState>(ctx, [&](const GlContext& other) {
    found |= other.fragmentShaders->recording && other.fragmentShaders->currentShader == index;
  });
  return found;
}

void ProgDeleteFragmentShaderZRV(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedWhileRecording(ctx) || name == 0) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  FragmentShaderTable& table = *ctx.fragmentShaders->table;
  const uint32_t index = IndexOf(table, name);
  if (index == table.shaderCount) return;
  if (IsRecordedElsewhere(ctx, index)) return IcdSetGlError(GL_INVALID_OPERATION);

  // The users are corrected before the record goes. With shaders named 0, 4, 7 and 9, deleting 4
  // removes index 1: a context at index 3 moves to 2, where 9 will be after the shift. One at
  // index 1 falls back on 0, which the second test leaves alone, as the index is at least 1 here.
  ForAllTableUsers<kState>(ctx, [index](GlContext& user) {
    uint32_t& current = user.fragmentShaders->currentShader;
    if (current == index) MakeCurrent(user, kDefaultShader);
    if (current > index) --current;
  });
  ProgFreeFragmentShaderRecord(ctx, table.shaders[index]);
  // Keeps the order, as the corrected indices assume. The slot left over at the end is outside
  // InUse once the count drops, and AddShader overwrites it.
  std::shift_left(table.InUse().begin() + index, table.InUse().end(), 1);
  --table.shaderCount;
}

void ProgBeginFragmentShaderZRV() {
  GlContext& ctx = CurrentContext();
  if (RefusedWhileRecording(ctx)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  FragmentShaderState& state = *ctx.fragmentShaders;
  state.recording = true;
  // Recording starts from an empty record, so nothing of an earlier definition, its local
  // constants included, carries over.
  ProgInitFragmentShaderRecord(ctx, state.Current());
  // Whoever has the shader bound has just lost its compiled form.
  ForAllTableUsers<kState>(ctx, [&](GlContext& user) {
    if (user.fragmentShaders->currentShader != state.currentShader) return;
    user.fragmentShaders->shaderChanged = true;
    MarkShaderDirty(user);
  });
}

// The interpolated colours reach only the last pass.
bool ReadsColorsInFirstPass(const FragmentShaderCode& code) {
  return std::ranges::any_of(code.instructions, [](const FragmentShaderInstruction& instruction) {
    return instruction.pass == 0 &&
           (instruction.Reads(GL_PRIMARY_COLOR_ARB) || instruction.Reads(GL_SECONDARY_INTERPOLATOR_ZRV));
  });
}

void ProgEndFragmentShaderZRV() {
  GlContext& ctx = CurrentContext();
  FragmentShaderState& state = *ctx.fragmentShaders;
  if (IsInsidePrimitive(ctx) || !state.recording) return IcdSetGlError(GL_INVALID_OPERATION);
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  FragmentShaderRecord& record = state.Current();
  // Passes count from 0: a recording that ends in pass 1 has two.
  record.passCount = state.currentPass + 1;
  // In a shader of one pass the first is also the last, so it may read the colours. One of two
  // passes that does so is cut down to its first, and is still compiled below although the error
  // is recorded.
  if (record.passCount > 1 && (ReadsColorsInFirstPass(record.color) || ReadsColorsInFirstPass(record.alpha))) {
    record.passCount = 1;
    IcdSetGlError(GL_INVALID_OPERATION);
  }
  // The pass is reset here because glBeginFragmentShaderZRV does not do it.
  state.recording = state.arithmeticInPass = false;
  state.currentPass = 0;

  if (!CompileCurrentShader(ctx)) IcdSetGlError(GL_INVALID_OPERATION);
  // Compiled forms belong to one context, so the others that have this shader current compile
  // their own. A failure there records no error in this context.
  ForOtherTableUsers<kState>(ctx, [&](GlContext& other) {
    if (other.fragmentShaders->currentShader == state.currentShader) CompileCurrentShader(other);
    CoreMarkDirty(other, DirtyBitA::kLighting);
    MarkShaderDirty(other);
  });
}

void ProgSetFragmentShaderConstantZRV(GLuint constant, const GLfloat* value) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!IsFragmentShaderConstant(constant)) return IcdSetGlError(GL_INVALID_ENUM);
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  FragmentShaderState& state = *ctx.fragmentShaders;
  // Between begin and end the constant belongs to the shader, and the next begin wipes it.
  // Outside, it goes to the table and does not depend on which shader is current.
  FragmentShaderConstants& constants = state.recording ? state.Current().localConstants : state.table->globalConstants;
  // IsFragmentShaderConstant has vouched for the range; the constant three after GL_CON_0_ZRV goes
  // to index 3.
  constants[constant - GL_CON_0_ZRV] = {true, {value[kRed], value[kGreen], value[kBlue], value[kAlpha]}};
  MarkShaderDirty(ctx, FragmentProgramPart::kBoundState);
}

}  // namespace

void ProgFollowFragmentShaderEnable(GlContext& ctx) {
  Flags<FragmentProgramEnable>& flags = ctx.fragmentProgramEnables->flags;
  flags.Set(FragmentProgramEnable::kFragmentShading,
            flags.Any({FragmentProgramEnable::kFragmentProgram, FragmentProgramEnable::kFragmentShader}));
  // The enables are the context's own and were changed without the lock. The current shader is
  // read from a table that may be shared, and needs it.
  const HardwareLock lock(ctx.SharesObjects);
  if (lock) UpdateShaderInputs(ctx);
}

void ProgFollowFragmentEnables(GlContext& ctx) {
  ProgFollowFragmentShaderEnable(ctx);
  // The call above has given up its lock by now, so it is taken a second time, not nested.
  const HardwareLock lock(ctx.SharesObjects);
  if (lock) ProgUpdateFragmentProgramState(ctx);
}

void ProgInstallEnableProcs(GlContext& ctx) {
  ctx.procs->SelectCurrentShader = ProgSelectCurrentShader;
  ctx.procs->FollowFragmentShaderEnable = ProgFollowFragmentShaderEnable;
  ctx.procs->FollowFragmentEnables = ProgFollowFragmentEnables;
}

bool ProgCreateFragmentShaderTable(GlContext& ctx) {
  // The table goes into the context before the steps that can fail, so that
  // ProgFreeFragmentShaderTable can find it after a false answer.
  FragmentShaderTable* table = ctx.fragmentShaders->table = IcdNew<FragmentShaderTable>();
  if (!table || !table->standbyShader.compiledForms.Allocate(table->contextSlotCount)) return false;
  ProgInitFragmentShaderRecord(ctx, table->standbyShader);
  // The first shader to be added, which gives it the index kDefaultShader.
  if (!AddShader(ctx, *table, 0)) return false;
  CallIfSet(ctx.layerPrograms->FsInit, ctx);
  return true;
}

void ProgFreeFragmentShaderTable(GlContext& ctx) {
  if (ctx.fragmentShaders->table) LeaveTable(ctx);
}

bool ProgPrepareFragmentShaderSharing(GlContext& source) {
  FragmentShaderTable& table = *source.fragmentShaders->table;
  const uint32_t slots = FreeContextSlot<kState>(source) + 1;
  const auto grow = [&](FragmentShaderRecord* record) { return record->compiledForms.Reserve(slots); };
  // The standby shader is not among those in use, so it has to be grown by itself, here as
  // wherever the compiled forms are handled.
  return grow(&table.standbyShader) && std::ranges::all_of(table.InUse(), grow);
}

void ProgShareFragmentShaderTable(GlContext& ctx, GlContext& other) {
  FragmentShaderState& state = *ctx.fragmentShaders;
  if (state.table == other.fragmentShaders->table) return;
  // Resets the context's whole shader state, so the slot and the table must be set after it.
  LeaveTable(ctx);
  const uint32_t slot = FreeContextSlot<kState>(other);
  state.table = other.fragmentShaders->table;
  state.contextSlot = slot;
  // A slot equal to the count is a new one. Raising the count gives shaders that are added later a
  // slot for this context too.
  if (slot == state.table->contextSlotCount) ++state.table->contextSlotCount;
  ++state.table->refCount;
  // The default shader has the same index in whichever table the context joins.
  MakeCurrent(ctx, kDefaultShader);
}

void ProgInstallFragmentShaderEntries(DispatchTable& table) {
  table.glGenFragmentShadersZRV = ProgGenFragmentShadersZRV;
  table.glBindFragmentShaderZRV = ProgBindFragmentShaderZRV;
  table.glDeleteFragmentShaderZRV = ProgDeleteFragmentShaderZRV;
  table.glBeginFragmentShaderZRV = ProgBeginFragmentShaderZRV;
  table.glEndFragmentShaderZRV = ProgEndFragmentShaderZRV;
  table.glSetFragmentShaderConstantZRV = ProgSetFragmentShaderConstantZRV;
  ProgInstallFragmentOpEntries(table);
}

}  // namespace zrv::gl
