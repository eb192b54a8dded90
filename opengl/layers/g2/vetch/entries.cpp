// The recorder's attribute, vertex and material entries. Recording writes the packet that the layer's own entry would
// write, into the recording, with the hash of its words as the compare word; replay builds the same packet, hashes it
// and only compares. Both keep the current values as the layer's entries do.
#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/vetch/hash.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/material_entries.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/vetch/vetch.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kQUnitsShift = 16;
// The room a material call reserves: the specular cut-off of every light and the most that the packets of the
// scalar or the vector form may take.
constexpr uint32_t kScalarMaterialWords = kMaxLights + 21;
constexpr uint32_t kVectorMaterialWords = kMaxLights + 35;
constexpr uint32_t kMaterialWords = std::max(kScalarMaterialWords, kVectorMaterialWords);

enum class Attribute { kColor, kNormal, kTexCoord, kVertex };

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// The values that a command gives, as the layer's entry converts them.
template <Attribute kWhat, size_t kCount, typename T>
struct Converted {
  explicit Converted(const T* v) {
    if constexpr (kWhat == Attribute::kColor) {
      if constexpr (std::is_same_v<T, GLubyte>) {
        packed = PackedBytes<kCount>(v);
      } else {
        for (size_t i = 0; i < kCount; ++i) values[i] = ConvertComponent<Conversion::kNormalized>(v[i]);
      }
    } else if constexpr (kWhat == Attribute::kNormal) {
      const Vec3 normal = NormalVector(v);
      values = {normal[0], normal[1], normal[2], 0.0f};
    } else {
      values = PlainVector<kCount>(v);
    }
  }

  // The packet's first register and data words; a command's header is the same on every call.
  static constexpr Register First() {
    if constexpr (kWhat == Attribute::kColor) return std::is_same_v<T, GLubyte> ? kPackedColor : kColor;
    if constexpr (kWhat == Attribute::kNormal) return kNormal;
    if constexpr (kWhat == Attribute::kTexCoord) return kTexCoord0;
    if constexpr (kWhat == Attribute::kVertex) return kCount == 2 ? kPosition2 : kCount == 3 ? kPosition : kPosition4;
  }
  static constexpr size_t kWords = kWhat == Attribute::kColor && std::is_same_v<T, GLubyte> ? 1
                                   : kWhat == Attribute::kNormal                            ? 3
                                   : kWhat == Attribute::kTexCoord && kCount == 1           ? 2
                                                                                            : kCount;
  static constexpr uint32_t kHeader = RegistersHeader(First(), kWords);

  std::array<uint32_t, kWords> Data() const {
    std::array<uint32_t, kWords> data;
    if constexpr (kWhat == Attribute::kColor && std::is_same_v<T, GLubyte>) {
      data[0] = packed;
    } else {
      for (size_t i = 0; i < kWords; ++i) data[i] = Bits(values[i]);
    }
    return data;
  }

  VetchPacket Packet() const {
    VetchPacket packet{.count = kWords + 1};
    packet.words[0] = kHeader;
    std::ranges::copy(Data(), packet.words.begin() + 1);
    return packet;
  }

  // The hash of Packet()'s words, with the header's step taken once for the command.
  uint32_t Hash() const {
    static constexpr VetchHasher kAfterHeader = [] {
      VetchHasher hasher;
      hasher.Add(kHeader);
      return hasher;
    }();
    VetchHasher hasher = kAfterHeader;
    const std::array<uint32_t, kWords> data = Data();
#pragma GCC unroll 4
    for (uint32_t word : data) hasher.Add(word);
    return hasher.Word();
  }

  // What the layer's entry keeps of the call.
  void Apply(GlContext& ctx) const {
    G2State& state = G2(ctx);
    if constexpr (kWhat == Attribute::kColor) {
      state.attributePackets.color = nullptr;
      if constexpr (std::is_same_v<T, GLubyte>) {
        ctx.current->color = UnpackedBytes(packed);
      } else {
        ctx.current->color = {values[0], values[1], values[2], kCount == 4 ? values[3] : 1.0f};
      }
    } else if constexpr (kWhat == Attribute::kNormal) {
      state.attributePackets.normal = nullptr;
      ctx.current->normals[0] = {values[0], values[1], values[2]};
    } else if constexpr (kWhat == Attribute::kTexCoord) {
      state.attributePackets.texCoord0 = nullptr;
      ctx.current->texCoords[0] = values;
    }
  }

  // The call as the immediate table would have taken it.
  void RunImmediately(GlContext& ctx) const {
    DispatchTable& table = *ctx.immediate;
    if constexpr (kWhat == Attribute::kColor) {
      if constexpr (std::is_same_v<T, GLubyte>) {
        GLubyte bytes[4];
        std::memcpy(bytes, &packed, sizeof bytes);
        kCount == 3 ? table.glColor3ubv(bytes) : table.glColor4ubv(bytes);
      } else {
        kCount == 3 ? table.glColor3fv(values.data()) : table.glColor4fv(values.data());
      }
    } else if constexpr (kWhat == Attribute::kNormal) {
      table.glNormal3fv(values.data());
    } else if constexpr (kWhat == Attribute::kTexCoord) {
      if constexpr (kCount == 1) table.glTexCoord1fv(values.data());
      if constexpr (kCount == 2) table.glTexCoord2fv(values.data());
      if constexpr (kCount == 3) table.glTexCoord3fv(values.data());
      if constexpr (kCount == 4) table.glTexCoord4fv(values.data());
    } else {
      if constexpr (kCount == 2) table.glVertex2fv(values.data());
      if constexpr (kCount == 3) table.glVertex3fv(values.data());
      if constexpr (kCount == 4) table.glVertex4fv(values.data());
    }
  }

  Vec4 values{};
  uint32_t packed = 0;
};

// The first unit's coordinate bookkeeping of the preamble, as the layer's entry keeps it.
template <size_t kCount>
void NoteTexCoord(GlContext& ctx) {
  G2(ctx).immediate.coordinateFlags |= kCount == 4 ? 1u << kQUnitsShift : 1u;
}

// A matched call takes no frame and copies nothing: everything else, the miss with its search and the call that the
// immediate table makes of it, goes out of line with the application's own arguments.
template <Attribute kWhat>
struct Compare {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    VetchContextState& vetch = Vetch(ctx);
    const Converted<kWhat, kCount, T> call(v);
    const uint32_t word = call.Hash();
    if (vetch.compareCursor.Take() != word) [[unlikely]]
      return Missed<kCount>(ctx, word, v);
    Matched<kCount>(ctx, vetch);
  }

  // The matched call's values are the recorded packet's: only where its word lies is kept, and the layer makes them
  // current when something reads them (VetchSettleAttributes).
  template <size_t kCount>
  [[gnu::always_inline]] static void Matched(GlContext& ctx, VetchContextState& vetch) {
    if constexpr (kWhat == Attribute::kTexCoord) NoteTexCoord<kCount>(ctx);
    if constexpr (kWhat == Attribute::kColor) vetch.heldAttributes[kVetchHeldColor] = vetch.compareCursor.Last();
    if constexpr (kWhat == Attribute::kNormal) vetch.heldAttributes[kVetchHeldNormal] = vetch.compareCursor.Last();
    if constexpr (kWhat == Attribute::kTexCoord) vetch.heldAttributes[kVetchHeldTexCoord] = vetch.compareCursor.Last();
  }

  template <size_t kCount, typename T>
  [[gnu::noinline, gnu::cold]] static void Missed(GlContext& ctx, uint32_t word, const T* v) {
    const Converted<kWhat, kCount, T> call(v);
    if (VetchHandleMiss(ctx, word) == 0) return Matched<kCount>(ctx, Vetch(ctx));
    call.RunImmediately(ctx);
  }
};

void WidenGroup(VetchContextState& vetch, float x, float y, float z) {
  VetchRecording& recording = vetch.Current();
  recording.groups[recording.groupsUsed].Widen(x, y, z);
}

template <Attribute kWhat>
struct Record {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    VetchContextState& vetch = Vetch(ctx);
    const Converted<kWhat, kCount, T> call(v);
    const VetchPacket packet = call.Packet();
    if (vetch.copyLimit - vetch.copyWrite < packet.count && !VetchReserveStream(ctx, packet.count)) {
      return call.RunImmediately(ctx);
    }
    if constexpr (kWhat == Attribute::kVertex) {
      if constexpr (kCount == 4) {
        vetch.groupsAllowed = false;  // A box of w-divided positions is not known here.
      } else {
        WidenGroup(vetch, call.values[0], call.values[1], kCount == 3 ? call.values[2] : 0.0f);
      }
      vetch.primitive.vertices += 1;
    }
    if constexpr (kWhat == Attribute::kTexCoord) NoteTexCoord<kCount>(ctx);
    VetchAppendCall(ctx, packet.Words(), VetchHash(packet.Words()));
    call.Apply(ctx);
  }
};

// The material calls. What they write depends on the material as it stands, so replay writes the packets aside from a
// copy of it and keeps the change only when they match.
struct MaterialSnapshot {
  explicit MaterialSnapshot(const GlContext& ctx)
      : materials(ctx.faceMaterials->materials), cutoff(G2(ctx).specularCutoff), written(G2(ctx).materialWritten) {}
  void Restore(GlContext& ctx) const {
    ctx.faceMaterials->materials = materials;
    G2(ctx).specularCutoff = cutoff;
    G2(ctx).materialWritten = written;
  }
  PerFace<MaterialRecord> materials;
  float cutoff;
  bool written;
};

uint32_t MaterialSlot(GLenum name) {
  switch (name) {
    case GL_AMBIENT: return 0;
    case GL_DIFFUSE: return 1;
    case GL_SPECULAR: return 2;
    case GL_EMISSION: return 3;
    default: return 4;
  }
}

void NoteMatchedMaterial(VetchContextState& vetch, GLenum face, GLenum name) {
  if (name == GL_AMBIENT_AND_DIFFUSE) {
    vetch.pendingMaterialFaces[MaterialSlot(GL_AMBIENT)] = vetch.pendingMaterialFaces[MaterialSlot(GL_DIFFUSE)] = face;
  } else {
    vetch.pendingMaterialFaces[MaterialSlot(name)] = face;
  }
}

template <typename T>
void CompareMaterial(GLenum face, GLenum name, const T* values, void (*immediate)(GLenum, GLenum, const T*)) {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Vetch(ctx);
  VetchSettleAttributes(ctx);  // What the material writes may follow the current colour.
  const MaterialSnapshot before(ctx);
  std::array<uint32_t, kMaterialWords> aside{};
  uint32_t* at = aside.data();
  const MaterialWrite written = G2WriteRecordedMaterial(ctx, at, face, name, values);
  if (written != MaterialWrite::kWritten) return;  // Refused, or nothing to write: neither took a compare word.
  const uint32_t word = VetchHash(std::span<const uint32_t>(aside.data(), at));
  const uint32_t expected = vetch.compareCursor.Take();
  if (expected == word || VetchHandleMiss(ctx, word) == 0) return NoteMatchedMaterial(vetch, face, name);
  before.Restore(ctx);
  immediate(face, name, values);
}

template <typename T>
void RecordMaterial(GLenum face, GLenum name, const T* values, uint32_t room,
                    void (*immediate)(GLenum, GLenum, const T*)) {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Vetch(ctx);
  vetch.primitive.lastEndCompare = kVetchNoPosition;  // No merge across a material change.
  if (vetch.copyLimit - vetch.copyWrite < room && !VetchReserveStream(ctx, room)) {
    return immediate(face, name, values);
  }
  uint32_t* const start = vetch.Current().CopyWord(vetch.copyWrite);
  uint32_t* at = start;
  if (G2WriteRecordedMaterial(ctx, at, face, name, values) != MaterialWrite::kWritten) return;
  const std::span<const uint32_t> words(start, at);
  VetchAppendCall(ctx, words, VetchHash(words));
}

void ImmediateMaterialfv(GLenum face, GLenum name, const GLfloat* values) {
  CurrentContext().immediate->glMaterialfv(face, name, values);
}
void ImmediateMaterialiv(GLenum face, GLenum name, const GLint* values) {
  CurrentContext().immediate->glMaterialiv(face, name, values);
}

}  // namespace

void VetchAppendCall(GlContext& ctx, std::span<const uint32_t> words, uint32_t compareWord) {
  VetchContextState& vetch = Vetch(ctx);
  VetchRecording& recording = vetch.Current();
  uint32_t* const at = recording.CopyWord(vetch.copyWrite);
  if (at != words.data()) std::memmove(at, words.data(), words.size_bytes());
  vetch.copyWrite += static_cast<uint32_t>(words.size());
  recording.compare[vetch.compareCursor++] = compareWord;
  recording.pointers[vetch.compareCursor] = vetch.copyWrite;
}

void VetchResendAttributes(GlContext& ctx) {
  constexpr uint32_t kWords = 5 + 4 + 5;
  PacketWriter out = ReservePackets(ctx, kWords);
  out.Write(kColor, ctx.current->color);
  out.Write(kNormal, ctx.current->normals[0]);
  out.Write(kTexCoord0, ctx.current->texCoords[0]);
}

void VetchInstallAttributeEntries(DispatchTable& compare, DispatchTable& emit) {
  InstallColorFamily<Compare<Attribute::kColor>>(compare);
  InstallNormalFamily<Compare<Attribute::kNormal>>(compare);
  InstallTexCoordFamily<Compare<Attribute::kTexCoord>>(compare);
  InstallVertexFamily<Compare<Attribute::kVertex>>(compare);
  InstallColorFamily<Record<Attribute::kColor>>(emit);
  InstallNormalFamily<Record<Attribute::kNormal>>(emit);
  InstallTexCoordFamily<Record<Attribute::kTexCoord>>(emit);
  InstallVertexFamily<Record<Attribute::kVertex>>(emit);
}

void VetchInstallMaterialEntries(DispatchTable& compare, DispatchTable& emit) {
  compare.glMaterialfv = [](GLenum face, GLenum name, const GLfloat* v) {
    CompareMaterial(face, name, v, ImmediateMaterialfv);
  };
  compare.glMaterialiv = [](GLenum face, GLenum name, const GLint* v) {
    CompareMaterial(face, name, v, ImmediateMaterialiv);
  };
  compare.glMaterialf = [](GLenum face, GLenum name, GLfloat value) {
    if (name != GL_SHININESS) return IcdSetGlError(GL_INVALID_ENUM);
    CompareMaterial(face, name, &value, ImmediateMaterialfv);
  };
  compare.glMateriali = [](GLenum face, GLenum name, GLint value) {
    if (name != GL_SHININESS) return IcdSetGlError(GL_INVALID_ENUM);
    CompareMaterial(face, name, &value, ImmediateMaterialiv);
  };
  emit.glMaterialfv = [](GLenum face, GLenum name, const GLfloat* v) {
    RecordMaterial(face, name, v, kVectorMaterialWords, ImmediateMaterialfv);
  };
  emit.glMaterialiv = [](GLenum face, GLenum name, const GLint* v) {
    RecordMaterial(face, name, v, kVectorMaterialWords, ImmediateMaterialiv);
  };
  emit.glMaterialf = [](GLenum face, GLenum name, GLfloat value) {
    if (name != GL_SHININESS) return IcdSetGlError(GL_INVALID_ENUM);
    RecordMaterial(face, name, &value, kScalarMaterialWords, ImmediateMaterialfv);
  };
  emit.glMateriali = [](GLenum face, GLenum name, GLint value) {
    if (name != GL_SHININESS) return IcdSetGlError(GL_INVALID_ENUM);
    RecordMaterial(face, name, &value, kScalarMaterialWords, ImmediateMaterialiv);
  };
}

}  // namespace zrv::gl
