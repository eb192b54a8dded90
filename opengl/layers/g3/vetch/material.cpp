// glMaterial while the recorder runs. Both forms check the call and store the values as the immediate entry would;
// the record form writes the material registers into the recording, and the compare form, on a match, notes which
// values a left-out range took with it. A call that changes nothing (glMaterialf and glMaterialfv only) is neither
// written nor compared. The word is the hash of the registers the call writes, so any changed value tells.
#include <array>
#include <optional>
#include <span>

#include "opengl/base/current_context.h"
#include "opengl/base/errors.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/material_staging.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_regs.h"
#include "opengl/layers/g3/immediate/material.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/record_entries.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/face_materials.h"

namespace zrv::gl {
namespace {

using namespace g3::material_input;

constexpr uint32_t kMaterialTag = 0xA7700007;
// The most a call writes: ambient and diffuse of both faces.
constexpr uint32_t kMostWords = 2 * (4 + 5);

// Where each value lies in a face's registers, and which pending slot a matched change marks.
struct Property {
  MaterialName name;
  uint32_t part;  // colour registers from the face's first
  uint32_t components;
  uint32_t pending;
};
constexpr Property kEmission{MaterialName::kEmission, 0, 3, 3};
constexpr Property kAmbient{MaterialName::kAmbient, 1, 3, 0};
constexpr Property kDiffuse{MaterialName::kDiffuse, 2, 4, 1};
constexpr Property kSpecular{MaterialName::kSpecular, 3, 3, 2};
constexpr Property kShininess{MaterialName::kShininess, 0, 1, 4};

Color& ValueOf(MaterialRecord& material, MaterialName name) {
  switch (name) {
    case MaterialName::kEmission: return material.emission;
    case MaterialName::kAmbient: return material.ambient;
    case MaterialName::kDiffuse: return material.diffuse;
    default: return material.specular;
  }
}

std::span<const Face> FacesOf(GLenum face) {
  static constexpr Face kBoth[] = {kFrontFace, kBackFace};
  switch (face) {
    case GL_FRONT: return std::span(kBoth).first(1);
    case GL_BACK: return std::span(kBoth).last(1);
    case GL_FRONT_AND_BACK: return kBoth;
    default: return {};
  }
}

// A call that passed its checks: the registers it writes, its word and the pending slots it touches.
struct MaterialCall {
  std::array<uint32_t, kMostWords> words{};
  uint32_t count = 0;
  uint32_t word = 0;
  std::array<uint32_t, 2> pending{};
  uint32_t pendingCount = 0;

  void Put(uint32_t w) { words[count++] = w; }
  std::span<const uint32_t> Words() const { return {words.data(), count}; }
};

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
  PerFace<MaterialRecord>& materials = ctx.faceMaterials->materials;
  MaterialCall call;
  if (*name == MaterialName::kShininess) {
    bool changed = !kSkipsUnchanged;
    for (Face each : faces) changed |= !(materials[each].shininess == shininess);
    if (!changed) return std::nullopt;
    for (Face each : faces) {
      materials[each].shininess = shininess;
      call.Put(RegistersHeader(each == kFrontFace ? kFrontShininess : kBackShininess, 1));
      call.Put(std::bit_cast<uint32_t>(shininess));
    }
    call.pending[call.pendingCount++] = kShininess.pending;
  } else {
    const Color color = HwMaterialColorOf(params);
    std::array<Property, 2> properties{};
    uint32_t n = 0;
    switch (*name) {
      case MaterialName::kEmission: properties[n++] = kEmission; break;
      case MaterialName::kAmbient: properties[n++] = kAmbient; break;
      case MaterialName::kDiffuse: properties[n++] = kDiffuse; break;
      case MaterialName::kSpecular: properties[n++] = kSpecular; break;
      default: properties[n++] = kAmbient, properties[n++] = kDiffuse; break;
    }
    for (uint32_t p = 0; p < n; ++p) {
      const Property& property = properties[p];
      bool changed = !kSkipsUnchanged;
      for (Face each : faces) changed |= !(ValueOf(materials[each], property.name) == color);
      if (!changed) continue;
      for (Face each : faces) {
        Color& value = ValueOf(materials[each], property.name);
        value = color;
        const uint32_t first = kFirst + (each == kBackFace ? kFaceWords : 0) + property.part * kColorWords;
        call.Put(RegistersHeader(Register{first}, property.components));
        for (uint32_t c = 0; c < property.components; ++c) call.Put(std::bit_cast<uint32_t>(value[c]));
      }
      call.pending[call.pendingCount++] = property.pending;
    }
    if (call.count == 0) return std::nullopt;
  }
  G3VetchWordHasher hasher;
  hasher.Add(kMaterialTag);
  hasher.Add(face);
  hasher.Add(call.Words());
  call.word = hasher.Word();
  return call;
}

template <typename T, typename Immediate>
void RecordMaterial(GLenum face, GLenum pname, const T* params, bool scalar, Immediate immediate) {
  GlContext& ctx = CurrentContext();
  if (!G3VetchRecording(ctx)) return immediate(ctx);
  G3VetchState& own = G3(ctx).vetchState;
  // A primitive's block is filled with its vertices when it closes: the material could not lie between them. Nor can
  // a recording carry a material to the card's fixed-function programs, which read it from their constants.
  if (own.openPrimitive != kG3VetchNone || G3MaterialReadFromConstants(ctx)) {
    G3VetchStopRecording(ctx);
    return immediate(ctx);
  }
  own.lastEnd = kG3VetchNone;
  if (!G3VetchReserve(ctx, kMostWords)) return immediate(ctx);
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
  const uint32_t recorded = vetch.Current().compare[vetch.compareCursor++];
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
