// Draws numbered vertices through the whole stack, and looks at what the simulated engine made of the packets.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "platform/adapter/engine/draw.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {

using Vector = sim::DrawVertex::Vector;
using Ids = std::vector<int>;

// Every attribute of a numbered vertex tells its number. All positions lie inside the clip volume.
Vector PositionOf(int id);
Vector ColorOf(int id);
Vector NormalOf(int id);
Vector CoordinatesOf(int id);
int IdOf(const sim::DrawVertex& vertex);
Ids IdsOf(const std::vector<sim::DrawVertex>& vertices);
Ids Sequence(int count);

// A point, line or polygon as GL defines it.
struct GlPrimitive {
  Ids corners;
  int provoking;
};
std::vector<GlPrimitive> Assemble(GLenum mode, const Ids& ids);

inline constexpr uint32_t kEnablesRegister = 0x70E;
inline constexpr uint32_t kSetupRegister = 0x713;
inline constexpr uint32_t kOutputFormatRegister = 0x895;

class G1DrawTest : public WglTest {
 protected:
  void Start();
  // The draws since the last call.
  std::vector<sim::Draw> TakeDraws();
  std::vector<sim::DrawVertex> TakeVertices();
  Ids TakeSizes();

  void BindTexture(GLenum target = GL_TEXTURE_2D);
  void Send(int id);
  void Immediate(GLenum mode, const Ids& ids);
  // Enables arrays that hold that many numbered vertices.
  void PointAtArrays(int count);
  void Elements(GLenum mode, const Ids& ids) { glDrawElements(mode, ids.size(), GL_UNSIGNED_INT, ids.data()); }

  // The draws since the last call are those primitives, each once and in order, with winding and attributes.
  void ExpectPrimitives(const std::vector<GlPrimitive>& expected);

  // What ExpectPrimitives looks at beside the position.
  bool flat = false;
  bool colors = true;
  bool normals = false;
  bool coordinates = false;

  std::vector<std::array<Vector, 4>> arrays;

 private:
  bool HasAttributes(const sim::Draw& draw, const std::vector<sim::DrawVertex>& corners, int provoking) const;

  std::vector<sim::Draw> draws_;
};

}  // namespace zrv::test
