// glMaterial while the recorder runs. Both forms check the call and store the values as the immediate entry would;
// the record form writes what loads the material into the recording, and the compare form, on a match, notes which
// values a left-out range took with it. A value goes to the material registers, or, where the card lights by a
// fixed-function program that keeps it in a constant, to that constant (with the scene colour that the emission and
// the ambient make). A call that changes nothing (glMaterialf and glMaterialfv only) is neither written nor compared.
// The word is the hash of the words the call writes, so any changed value, and any other constant placement, tells.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/state_change.h"
#include "opengl/layers/common/material_staging.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/record_entries.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/vetch_state.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/constants.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/lighting_state.h"

namespace zrv::gl {
namespace {

using namespace g3::material_input;

constexpr uint32_t kMaterialTag = 0xA7700007;
// The most a call writes: a constant load and a scene-colour load for the ambient of both faces, a constant load for
// their diffuse.
constexpr uint32_t kMostWords = 2 * (9 + 7) + 2 * 9;
// The room that a call asks for before it is checked: what the widest call of its command writes.
constexpr uint32_t kScalarRoom = 2 * 9;
constexpr uint32_t kVectorRoom = 2 * (9 + 7);

enum Part : uint32_t { kEmissionPart, kAmbientPart, kDiffusePart, kSpecularPart, kScenePart, kParts };

// Where each value lies in a face's registers and constants, and which pending slot a matched change marks.
struct Property {
  MaterialName name;
  Part part;  // colour registers from the face's first, and the constant it may have
  uint32_t components;
  uint32_t pending;
};
constexpr Property kEmission{MaterialName::kEmission, kEmissionPart, 3, 3};
constexpr Property kAmbient{MaterialName::kAmbient, kAmbientPart, 3, 0};
constexpr Property kDiffuse{MaterialName::kDiffuse, kDiffusePart, 4, 1};
constexpr Property kSpecular{MaterialName::kSpecular, kSpecularPart, 3, 2};
constexpr Property kShininess{MaterialName::kShininess, kEmissionPart, 1, 4};
// By pending slot.
constexpr std::array<Property, 5> kPending{kAmbient, kDiffuse, kSpecular, kEmission, kShininess};

const Color& ValueOf(const MaterialRecord& material, MaterialName name) {
  switch (name) {
    case MaterialName::kEmission: return material.emission;
    case MaterialName::kAmbient: return material.ambient;
    case MaterialName::kDiffuse: return material.diffuse;
    default: return material.specular;
  }
}
Color& ValueOf(MaterialRecord& material, MaterialName name) {
  return const_cast<Color&>(ValueOf(std::as_const(material), name));
}

// The constants of the current fixed-function program that hold the material: each face's colours and scene colour,
// and its shininess; kVpAbsent where the program has none, or where no such program lights.
struct MaterialConstants {
  PerFace<std::array<int32_t, kParts>> colors;
  PerFace<int32_t> shininess;
};

MaterialConstants MaterialConstantsOf(const GlContext& ctx) {
  MaterialConstants slots{};
  for (const Face face : {kFrontFace, kBackFace}) {
    slots.colors[face].fill(kVpAbsent);
    slots.shininess[face] = kVpAbsent;
  }
  // The program's constant map does not change once it is made; the entry lives while the cache holds it.
  const FixedFunctionCacheLock lock;
  if (!G3MaterialReadFromConstants(ctx)) return slots;
  const FixedFunctionCacheEntry* entry = ProgCurrentFixedFunctionProgram(ctx, lock);
  if (entry == nullptr || entry->program == nullptr || entry->fixedMatrixOnly) return slots;
  const ConstantMap& map = entry->program->constants;
  // The patch code's constants follow the program's: only these lie in the program's own.
  const auto slotOf = [&](ConstantKind kind, Face face) {
    const int32_t slot = map[ProgConstantSlot({kind, static_cast<uint32_t>(face)})];
    return slot >= 0 && static_cast<uint32_t>(slot) < entry->constantCount ? slot : kVpAbsent;
  };
  static constexpr std::array<ConstantKind, kParts> kKinds{ConstantKind::kEmission, ConstantKind::kAmbient,
                                                           ConstantKind::kDiffuse, ConstantKind::kSpecular,
                                                           ConstantKind::kSceneColor};
  for (const Face face : {kFrontFace, kBackFace}) {
    for (uint32_t part = 0; part < kParts; ++part) slots.colors[face][part] = slotOf(kKinds[part], face);
    slots.shininess[face] = slotOf(ConstantKind::kShininess, face);
  }
  return slots;
}

// The words that load what a call gave, its hash word and the pending slots it touches.
struct MaterialCall {
  std::array<uint32_t, kMostWords> words{};
  uint32_t count = 0;
  uint32_t word = 0;
  std::array<uint32_t, 2> pending{};
  uint32_t pendingCount = 0;

  void Put(uint32_t w) { words[count++] = w; }
  void PutVector(const Color& values) {
    for (const float value : values) Put(std::bit_cast<uint32_t>(value));
  }
  // A constant of the program, behind the write that lets the engine finish the vertices before it with the old
  // values; the scene colour's load, which follows another, needs none of its own.
  void PutConstant(int32_t slot, const Color& values, bool flush) {
    if (flush) Put(RegistersHeader(g3::vertex_program::kReg08A1, 1)), Put(0);
    Put(RegistersHeader(g3::vertex_constants::kIndex, 1));
    Put(g3::vertex_constants::kFirstProgramConstant + static_cast<uint32_t>(slot));
    Put(PortHeader(g3::vertex_constants::kData, 4));
    PutVector(values);
  }
  std::span<const uint32_t> Words() const { return {words.data(), count}; }
};

// Writes what loads one value of one face from the face's material as it stands.
void PutProperty(MaterialCall& call, const MaterialConstants& slots, const LightingState& lighting, Face face,
                 const Property& property, const MaterialRecord& material) {
  if (property.name == MaterialName::kShininess) {
    const float s = material.shininess;
    if (slots.shininess[face] == kVpAbsent) {
      call.Put(RegistersHeader(face == kFrontFace ? kFrontShininess : kBackShininess, 1));
      return call.Put(std::bit_cast<uint32_t>(s));
    }
    return call.PutConstant(slots.shininess[face], Color{s, s, s, s}, true);
  }
  const Color& color = ValueOf(material, property.name);
  const int32_t slot = slots.colors[face][property.part];
  if (slot == kVpAbsent) {
    const uint32_t first = kFirst + (face == kBackFace ? kFaceWords : 0) + property.part * kColorWords;
    call.Put(RegistersHeader(Register{first}, property.components));
    for (uint32_t c = 0; c < property.components; ++c) call.Put(std::bit_cast<uint32_t>(color[c]));
    return;
  }
  call.PutConstant(slot, color, true);
  const int32_t scene = slots.colors[face][kScenePart];
  if ((property.part != kEmissionPart && property.part != kAmbientPart) || scene == kVpAbsent) return;
  Color sceneColor;
  for (size_t c = 0; c < sceneColor.size(); ++c) {
    sceneColor[c] = lighting.LightModelAmbient[c] * material.ambient[c] + material.emission[c];
  }
  call.PutConstant(scene, sceneColor, false);
}

// Stores the shininess in each face and puts it in the call. False when the call would change nothing.
bool StoreShininess(GlContext& ctx, std::span<const Face> faces, float shininess, bool skipsUnchanged,
                    const MaterialConstants& slots, MaterialCall& call) {
  PerFace<MaterialRecord>& materials = ctx.faceMaterials->materials;
  bool changed = !skipsUnchanged;
  for (Face each : faces) changed |= !(materials[each].shininess == shininess);
  if (!changed) return false;
  for (Face each : faces) {
    materials[each].shininess = shininess;
    PutProperty(call, slots, *ctx.lighting, each, kShininess, materials[each]);
  }
  call.pending[call.pendingCount++] = kShininess.pending;
  return true;
}

// The same for the colours that the name sets, GL_AMBIENT_AND_DIFFUSE's two included.
bool StoreColor(GlContext& ctx, std::span<const Face> faces, MaterialName name, const Color& color, bool skipsUnchanged,
                const MaterialConstants& slots, MaterialCall& call) {
  PerFace<MaterialRecord>& materials = ctx.faceMaterials->materials;
  std::array<Property, 2> properties{};
  uint32_t n = 0;
  switch (name) {
    case MaterialName::kEmission: properties[n++] = kEmission; break;
    case MaterialName::kAmbient: properties[n++] = kAmbient; break;
    case MaterialName::kDiffuse: properties[n++] = kDiffuse; break;
    case MaterialName::kSpecular: properties[n++] = kSpecular; break;
    default: properties[n++] = kAmbient, properties[n++] = kDiffuse; break;
  }
  for (uint32_t p = 0; p < n; ++p) {
    const Property& property = properties[p];
    bool changed = !skipsUnchanged;
    for (Face each : faces) changed |= !(ValueOf(materials[each], property.name) == color);
    if (!changed) continue;
    for (Face each : faces) {
      ValueOf(materials[each], property.name) = color;
      PutProperty(call, slots, *ctx.lighting, each, property, materials[each]);
    }
    call.pending[call.pendingCount++] = property.pending;
  }
  return call.count != 0;
}

// Checks the call and stores its values; nullopt when it ends here (an error, GL_COLOR_INDEXES, or nothing changed).
template <typename T>
std::optional<MaterialCall> Prepare(GlContext& ctx, GLenum face, GLenum pname, const T* params, bool scalar) {
  const std::span<const Face> faces = FacesOf(face);
  if (faces.empty()) return IcdSetGlError(GL_INVALID_ENUM), std::nullopt;
  const std::optional<MaterialName> name = HwMaterialNameOf(pname);
  if (scalar && pname != GL_SHININESS) return IcdSetGlError(GL_INVALID_ENUM), std::nullopt;
  if (!name) return IcdSetGlError(GL_INVALID_ENUM), std::nullopt;
  if (*name == MaterialName::kColorIndexes) return std::nullopt;
  const auto shininess = static_cast<float>(params[0]);
  // A NaN lies in no range.
  if (*name == MaterialName::kShininess && !(shininess >= 0 && shininess <= kLargestShininess)) {
    return IcdSetGlError(GL_INVALID_VALUE), std::nullopt;
  }
  constexpr bool kSkipsUnchanged = std::is_floating_point_v<T>;
  const MaterialConstants slots = MaterialConstantsOf(ctx);
  MaterialCall call;
  const bool stored = *name == MaterialName::kShininess
                          ? StoreShininess(ctx, faces, shininess, kSkipsUnchanged, slots, call)
                          : StoreColor(ctx, faces, *name, HwMaterialColorOf(params), kSkipsUnchanged, slots, call);
  if (!stored) return std::nullopt;
  G3VetchWordHasher hasher;
  hasher.Add(kMaterialTag);
  hasher.Add(face);
  hasher.Add(call.Words());
  call.word = hasher.Word();
  return call;
}

uint32_t RoomOf(GLenum face, GLenum pname, bool scalar) {
  if (scalar) return kScalarRoom;
  return pname == GL_AMBIENT_AND_DIFFUSE && face == GL_FRONT_AND_BACK ? kMostWords : kVectorRoom;
}

template <typename T, typename Immediate>
void RecordMaterial(GLenum face, GLenum pname, const T* params, bool scalar, Immediate immediate) {
  GlContext& ctx = CurrentContext();
  if (!G3VetchRecording(ctx)) return immediate(ctx);
  G3VetchState& own = *G3(ctx).vetchState;
  // A primitive's block is filled with its vertices when it closes: the material could not lie between them.
  if (own.openPrimitive != kG3VetchNone) {
    G3VetchStopRecording(ctx);
    return immediate(ctx);
  }
  own.lastEnd = kG3VetchNone;
  if (!G3VetchReserve(ctx, RoomOf(face, pname, scalar))) return immediate(ctx);
  const std::optional<MaterialCall> call = Prepare(ctx, face, pname, params, scalar);
  if (!call) return;
  VetchContextState& vetch = Vetch(ctx);
  std::ranges::copy(call->Words(), vetch.Current().CopyWord(vetch.copyWrite));
  vetch.copyWrite += call->count;
  G3VetchAppendWord(ctx, call->word);
}

template <typename T, typename Immediate>
void CompareMaterial(GLenum face, GLenum pname, const T* params, bool scalar, Immediate immediate) {
  GlContext& ctx = CurrentContext();
  if (!G3VetchComparing(ctx)) return immediate(ctx);
  const std::optional<MaterialCall> call = Prepare(ctx, face, pname, params, scalar);
  if (!call) return;
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t recorded = vetch.compareCursor.Take();
  if (recorded == call->word) {
    for (uint32_t i = 0; i < call->pendingCount; ++i) vetch.pendingMaterialFaces[call->pending[i]] = face;
    return;
  }
  if (G3VetchHandleMiss(ctx, call->word) != 0) immediate(ctx);
}

void G3VetchRecordMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  RecordMaterial(face, pname, params, false, [&](GlContext& ctx) { ctx.immediate->glMaterialfv(face, pname, params); });
}
void G3VetchRecordMaterialiv(GLenum face, GLenum pname, const GLint* params) {
  RecordMaterial(face, pname, params, false, [&](GlContext& ctx) { ctx.immediate->glMaterialiv(face, pname, params); });
}
void G3VetchRecordMaterialf(GLenum face, GLenum pname, GLfloat param) {
  RecordMaterial(face, pname, &param, true, [&](GlContext& ctx) { ctx.immediate->glMaterialf(face, pname, param); });
}
void G3VetchRecordMateriali(GLenum face, GLenum pname, GLint param) {
  RecordMaterial(face, pname, &param, true, [&](GlContext& ctx) { ctx.immediate->glMateriali(face, pname, param); });
}
void G3VetchMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  CompareMaterial(face, pname, params, false,
                  [&](GlContext& ctx) { ctx.immediate->glMaterialfv(face, pname, params); });
}
void G3VetchMaterialiv(GLenum face, GLenum pname, const GLint* params) {
  CompareMaterial(face, pname, params, false,
                  [&](GlContext& ctx) { ctx.immediate->glMaterialiv(face, pname, params); });
}
void G3VetchMaterialf(GLenum face, GLenum pname, GLfloat param) {
  CompareMaterial(face, pname, &param, true, [&](GlContext& ctx) { ctx.immediate->glMaterialf(face, pname, param); });
}
void G3VetchMateriali(GLenum face, GLenum pname, GLint param) {
  CompareMaterial(face, pname, &param, true, [&](GlContext& ctx) { ctx.immediate->glMateriali(face, pname, param); });
}

}  // namespace

void G3VetchEmitPendingMaterial(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  if (std::ranges::none_of(vetch.pendingMaterialFaces, [](uint32_t face) { return face != 0; })) return;
  const MaterialConstants slots = MaterialConstantsOf(ctx);
  const PerFace<MaterialRecord>& materials = ctx.faceMaterials->materials;
  for (uint32_t index = 0; index < kPending.size(); ++index) {
    const auto face = static_cast<GLenum>(std::exchange(vetch.pendingMaterialFaces[index], 0));
    MaterialCall call;
    for (const Face each : FacesOf(face))
      PutProperty(call, slots, *ctx.lighting, each, kPending[index], materials[each]);
    if (call.count != 0) ReservePackets(ctx, call.count).PutWords(call.Words());
  }
}

void G3VetchInstallMaterialEntries(DispatchTable& compare, DispatchTable& emit) {
  compare.glMaterialfv = G3VetchMaterialfv;
  compare.glMaterialiv = G3VetchMaterialiv;
  compare.glMaterialf = G3VetchMaterialf;
  compare.glMateriali = G3VetchMateriali;
  emit.glMaterialfv = G3VetchRecordMaterialfv;
  emit.glMaterialiv = G3VetchRecordMaterialiv;
  emit.glMaterialf = G3VetchRecordMaterialf;
  emit.glMateriali = G3VetchRecordMateriali;
}

}  // namespace zrv::gl
