// The per-vertex commands of the direct immediate path: each writes its register packet first and looks at the limit
// afterwards, as the room behind the limit holds the largest of them.
#include <bit>
#include <cmath>
#include <cstring>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/core/vertex/selectors.h"
#include "opengl/core/vertex/weights.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/begin_end.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

using namespace g3::vertex_input;

// Stream numbers are found by subtracting this value, so the stream enums are taken to be
// consecutive.
constexpr GLenum kFirstStream = GL_VERTEX_STREAM0_ZRV;

// Data word n sits at packet[1 + n], because word 0 of a packet is its header. The bits are
// reinterpreted, not converted, since the stream holds raw IEEE floats.
float FloatAt(const uint32_t* packet, uint32_t word) { return std::bit_cast<float>(packet[1 + word]); }

// The header keeps the count less one, so a field of 2 stands for three data words.
uint32_t DataWords(uint32_t header) { return CommandPacketHeader::CountLessOne::Get(header) + 1; }

Vec3 Xyz(const Vec4& v) { return {v[kX], v[kY], v[kZ]}; }

constexpr GLubyte kOpaque = 0xFF;  // The alpha of a colour given without one.

// The first byte lands in the lowest bits: {0x11, 0x22, 0x33} with alpha 0xFF gives 0xFF332211.
// Widening to uint32_t before the shift keeps an alpha of 0x80 or more out of the sign bit of an
// int.
uint32_t PackBytes(const GLubyte* v, GLubyte alpha) {
  return v[0] | uint32_t{v[1]} << 8 | uint32_t{v[2]} << 16 | uint32_t{alpha} << 24;
}

// The number of components picks the register, so the packet carries just what the caller gave.
// Unlike the attributes, the position is not kept in the current state.
struct DirectVertex {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    static_assert(kCount >= 2 && kCount <= 4);
    GlContext& ctx = CurrentContext();
    const Vec4 p = PlainVector<kCount>(v);
    PacketWriter out = StreamWriter(ctx);
    if constexpr (kCount == 2) out.Write(kPosition2, p[kX], p[kY]);
    if constexpr (kCount == 3) out.Write(kPosition3, Xyz(p));
    if constexpr (kCount == 4) out.Write(kPosition4, p);
    G3AfterImmediatePacket(ctx);
  }
};

// Streams the colour without storing it in the current state. Only the packet's address is noted,
// and G3SyncCurrentAttributes decodes the packet when the value is wanted, which keeps the
// per-vertex cost down.
struct DirectColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    g3::ReadBackPackets& readBack = G3(ctx).readBack;
    PacketWriter out = StreamWriter(ctx);
    // Must be taken before the write, while the position is still that of the packet's header. The
    // pointer leads into the command buffer, so the value has to be synced before those words are
    // reused.
    readBack.colorPacket = out.Position();
    if constexpr (std::is_same_v<T, GLubyte>) {
      uint32_t packed = 0;
      // Four bytes already lie in the register's order on a little-endian machine, and memcpy asks
      // no alignment of the caller's pointer.
      if constexpr (kCount == 4) std::memcpy(&packed, v, sizeof packed);
      if constexpr (kCount == 3) packed = PackBytes(v, kOpaque);
      out.Write(kPackedColor, packed);
    } else {
      const Vec4 c = NormalizedVector<kCount>(v);
      if constexpr (kCount == 3) out.Write(kColor, Xyz(c));
      if constexpr (kCount == 4) out.Write(kColor, c);
    }
    G3AfterImmediatePacket(ctx);
  }
};

// Kept current at once in both copies, with alpha 0, instead of read back from the stream.
struct DirectSecondaryColor {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    static_assert(kCount == 3);
    GlContext& ctx = CurrentContext();
    const Vec4 c = NormalizedVector<kCount>(v);
    // Stored ahead of the early return below, so that the current value stays right even when no
    // packet is written.
    ctx.current->secondaryColor = ctx.current->vertexSecondaryColor = {c[kX], c[kY], c[kZ], 0.0f};
    // While the vertices carry their materials, the register is the front ambient input, and lighting reads no
    // secondary colour.
    if (G3(ctx).immediate->vertexMaterials) return;
    PacketWriter out = StreamWriter(ctx);
    if constexpr (std::is_same_v<T, GLubyte>) {
      out.Write(kPackedSecondaryColor, PackBytes(v, kOpaque));
    } else {
      out.Write(kSecondaryColor, Xyz(c));
    }
    G3AfterImmediatePacket(ctx);
  }
};

// Like the colour, the normal is only streamed and its packet noted. It always has three words,
// which G3SyncCurrentAttributes relies on when it reads them back.
struct DirectNormal {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    static_assert(kCount == 3);
    GlContext& ctx = CurrentContext();
    PacketWriter out = StreamWriter(ctx);
    G3(ctx).readBack.normalPacket = out.Position();
    out.Write(kNormal, NormalVector(v));
    G3AfterImmediatePacket(ctx);
  }
};

template <size_t kCount>
void WriteTexCoord(PacketWriter& out, uint32_t unit, const Vec4& st) {
  const Register reg = TexCoord(unit);
  // A single coordinate is also sent as two words, with the t that PlainVector filled in. A
  // texture coordinate packet thus never has fewer than two data words, and SyncTexCoord reads the
  // first two unchecked.
  if constexpr (kCount <= 2) out.Write(reg, st[kX], st[kY]);
  if constexpr (kCount == 3) out.Write(reg, Xyz(st));
  if constexpr (kCount == 4) out.Write(reg, st);
}

// The two overloads treat the current value differently: the one without a target leaves it in the
// stream, the one with a target stores it at once.
struct DirectTexCoord {
  // The first unit's value is read back from the packet when it is needed.
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    PacketWriter out = StreamWriter(ctx);
    G3(ctx).readBack.texCoord0Packet = out.Position();
    WriteTexCoord<kCount>(out, 0, PlainVector<kCount>(v));
    G3AfterImmediatePacket(ctx);
  }
  template <size_t kCount, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    // A target that does not decode to a unit within the context's count leaves both the current
    // state and the stream untouched.
    const std::optional<uint32_t> found = DecodeTextureUnit(target, ctx.coordUnitCounts->MaxTextureCoordUnits);
    if (!found) return;
    const uint32_t unit = *found;
    const Vec4 st = PlainVector<kCount>(v);
    ctx.current->texCoords[unit] = st;
    // An older glTexCoord packet must not be read back over this value.
    if (unit == 0) G3(ctx).readBack.texCoord0Packet = nullptr;
    PacketWriter out = StreamWriter(ctx);
    WriteTexCoord<kCount>(out, unit, st);
    G3AfterImmediatePacket(ctx);
  }
};

// The first stream is the ordinary vertex: its commands go to the context's own entries of the plain commands.
template <size_t kCount, typename T>
auto PlainVertexEntry(const DispatchTable& table) {
  // The return type is deduced, so exactly one return may survive for each instantiation: three
  // components of GLfloat leave only glVertex3fv. A type outside these four would make the
  // function return void, and the call in DirectStreamVertex would not compile.
  if constexpr (kCount == 2) {
    if constexpr (std::is_same_v<T, GLshort>) return table.glVertex2sv;
    if constexpr (std::is_same_v<T, GLint>) return table.glVertex2iv;
    if constexpr (std::is_same_v<T, GLfloat>) return table.glVertex2fv;
    if constexpr (std::is_same_v<T, GLdouble>) return table.glVertex2dv;
  } else if constexpr (kCount == 3) {
    if constexpr (std::is_same_v<T, GLshort>) return table.glVertex3sv;
    if constexpr (std::is_same_v<T, GLint>) return table.glVertex3iv;
    if constexpr (std::is_same_v<T, GLfloat>) return table.glVertex3fv;
    if constexpr (std::is_same_v<T, GLdouble>) return table.glVertex3dv;
  } else {
    if constexpr (std::is_same_v<T, GLshort>) return table.glVertex4sv;
    if constexpr (std::is_same_v<T, GLint>) return table.glVertex4iv;
    if constexpr (std::is_same_v<T, GLfloat>) return table.glVertex4fv;
    if constexpr (std::is_same_v<T, GLdouble>) return table.glVertex4dv;
  }
}

template <typename T>
auto PlainNormalEntry(const DispatchTable& table) {
  // Normals always have three components, so the type alone selects the entry. GLbyte is accepted
  // here although the positions have no such form.
  if constexpr (std::is_same_v<T, GLbyte>) return table.glNormal3bv;
  if constexpr (std::is_same_v<T, GLshort>) return table.glNormal3sv;
  if constexpr (std::is_same_v<T, GLint>) return table.glNormal3iv;
  if constexpr (std::is_same_v<T, GLfloat>) return table.glNormal3fv;
  if constexpr (std::is_same_v<T, GLdouble>) return table.glNormal3dv;
}

// The stream's number, or none after the error is recorded.
std::optional<uint32_t> StreamOf(const GlContext& ctx, GLenum stream) {
  // The lower bound is tested first because the subtraction is unsigned: a smaller enum would wrap
  // to a huge number. With a maximum of 4, offsets 0 to 3 pass and 4 is refused.
  if (stream < kFirstStream || stream - kFirstStream >= ctx.vertexUnitCounts->MaxVertexStreams) {
    IcdSetGlError(GL_INVALID_ENUM);
    return std::nullopt;
  }
  return stream - kFirstStream;
}

// Positions of the further streams are both stored and written, so they need no read-back.
struct DirectStreamVertex {
  template <size_t kCount, typename T>
  static void Take(GLenum stream, const T* v) {
    GlContext& ctx = CurrentContext();
    const auto n = StreamOf(ctx, stream);
    if (!n) return;
    // Looked up in the context's table at each call, so stream 0 follows whatever path is
    // installed at that moment. Nothing is stored in streamPositions[0].
    if (*n == 0) return PlainVertexEntry<kCount, T>(*ctx.immediate)(v);
    const Vec4 p = PlainVector<kCount>(v);
    ctx.current->streamPositions[*n] = p;
    // The engine takes the stream's position whole from its four registers: a shorter one brings its 0 and 1.
    StreamWriter(ctx).Write(kStreamPosition, p);
    G3AfterImmediatePacket(ctx);
  }
};

struct DirectStreamNormal {
  template <size_t kCount, typename T>
  static void Take(GLenum stream, const T* v) {
    GlContext& ctx = CurrentContext();
    const auto n = StreamOf(ctx, stream);
    if (!n) return;
    // Returning here leaves normals[0] to the plain command, which may keep its value in the
    // stream until the next sync.
    if (*n == 0) return PlainNormalEntry<T>(*ctx.immediate)(v);
    const Vec3 normal = NormalVector(v);
    ctx.current->normals[*n] = normal;
    StreamWriter(ctx).Write(kStreamNormal, normal);
    G3AfterImmediatePacket(ctx);
  }
};

struct DirectWeights {
  template <typename T>
  static void Take(GLint size, const T* weights) {
    GlContext& ctx = CurrentContext();
    // Does the checking and the storing. When it refuses the call, no weight reaches the stream.
    if (!CoreStoreWeights(ctx, size, weights)) return;
    PacketWriter out = StreamWriter(ctx);
    // One packet for each weight, taken from the stored values and not from the caller's array.
    // The limit is looked at only after the last one, so the room behind it must hold all the
    // packets of a call.
    for (GLint i = 0; i < size; ++i) out.Write(Weight(i), ctx.current->weights[i]);
    G3AfterImmediatePacket(ctx);
  }
};

template <typename T>
void EdgeFlag(T flag) {
  GlContext& ctx = CurrentContext();
  // Only the low byte counts, so any nonzero GLboolean is true. The current state keeps
  // EDGE_FLAG_BIT or 0, while the register gets 1 or 0.
  const bool on = (static_cast<uint32_t>(flag) & 0xFF) != 0;
  ctx.current->edgeFlag = on ? EDGE_FLAG_BIT : 0;
  StreamWriter(ctx).Write(kEdgeFlag, uint32_t{on});
  G3AfterImmediatePacket(ctx);
}

// Writes no packet itself: the coordinate is stored as a float and handed to the layer's fog slot.
template <typename T>
void FogCoord(T value) {
  GlContext& ctx = CurrentContext();
  const auto coord = static_cast<float>(value);
  ctx.current->fogCoord = coord;
  ctx.layerVertices->ComputeVertexFog(ctx, coord);
}

// The register in the header tells the two layouts of DirectColor apart: one packed word, or three
// or four floats. Three floats get alpha 1, matching the opaque alpha of the packed form.
void SyncColor(Color& color, const uint32_t* packet) {
  if (CommandPacketHeader::FirstRegister::Get(*packet) == kPackedColor.index) {
    for (uint32_t channel = 0; channel < 4; ++channel) color[channel] = PackedChannel(packet[1], channel);
    return;
  }
  const bool alpha = DataWords(*packet) == 4;
  color = {FloatAt(packet, 0), FloatAt(packet, 1), FloatAt(packet, 2), alpha ? FloatAt(packet, 3) : 1.0f};
}

// Restores the components that a short packet left out: two words s, t become (s, t, 0, 1), and
// three become (s, t, r, 1).
void SyncTexCoord(Vec4& coords, const uint32_t* packet) {
  const uint32_t words = DataWords(*packet);
  coords = {FloatAt(packet, 0), FloatAt(packet, 1), words > 2 ? FloatAt(packet, 2) : 0.0f,
            words > 3 ? FloatAt(packet, 3) : 1.0f};
}

}  // namespace

// Brings the current colour, normal and first texture coordinate up to date from the last packets
// noted. Code that reads these from the current state has to call this first. A null pointer means
// that the stored value is already the latest.
void G3SyncCurrentAttributes(GlContext& ctx) {
  g3::ReadBackPackets& readBack = G3(ctx).readBack;
  CurrentAttributes& current = *ctx.current;
  if (readBack.colorPacket) {
    SyncColor(current.color, readBack.colorPacket);
    // Runs after the colour is decoded, since the direct colour entries do not call it themselves.
    ctx.vertexProcs->ColorProc(ctx);
  }
  if (readBack.normalPacket) {
    const uint32_t* packet = readBack.normalPacket;
    current.normals[0] = {FloatAt(packet, 0), FloatAt(packet, 1), FloatAt(packet, 2)};
  }
  if (readBack.texCoord0Packet) SyncTexCoord(current.texCoords[0], readBack.texCoord0Packet);
  // Forgetting the packets makes a second call do nothing, and keeps old packets from overwriting
  // values stored later or from being read once the buffer is reused.
  readBack.colorPacket = readBack.normalPacket = readBack.texCoord0Packet = nullptr;
}

// Only the attributes are brought up to date here; the primitive itself is left as it is.
void G3ParkOpenPrimitive(GlContext& ctx) { G3SyncCurrentAttributes(ctx); }

void G3InstallDirectImmediateEntries(DispatchTable& table) {
  table.glBegin = G3Begin;
  table.glEnd = G3End;
  InstallVertexFamily<DirectVertex>(table);
  InstallTexCoordFamily<DirectTexCoord>(table);
  // The same type serves both families: its overload with a target is the one used here.
  InstallMultiTexCoordFamily<DirectTexCoord>(table);
  InstallVertexStreamFamily<DirectStreamVertex>(table);
  InstallNormalStreamFamily<DirectStreamNormal>(table);
  InstallWeightFamily<DirectWeights>(table);
  table.glEdgeFlag = EdgeFlag<GLboolean>;
  table.glEdgeFlagv = [](const GLboolean* flag) { EdgeFlag(*flag); };
}

// Colours, normals and fog coordinates are installed apart from the other entries, so a table
// needs both functions to have the whole direct path.
void G3InstallDirectAttributeEntries(DispatchTable& table) {
  InstallColorFamily<DirectColor>(table);
  InstallSecondaryColorFamily<DirectSecondaryColor>(table);
  InstallNormalFamily<DirectNormal>(table);
  table.glFogCoordfEXT = FogCoord<GLfloat>;
  table.glFogCoorddEXT = FogCoord<GLdouble>;
  table.glFogCoordfvEXT = [](const GLfloat* v) { FogCoord(*v); };
  table.glFogCoorddvEXT = [](const GLdouble* v) { FogCoord(*v); };
}

}  // namespace zrv::gl
