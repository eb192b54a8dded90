// The host libraries' few functions that a graphics driver calls: matrix inversion and the core interface.
#include <maxsdk.h>

#include <map>
#include <mutex>

namespace {

std::mutex coreMutex;
std::map<DWORD, HostCore*> cores;  // By process.

}  // namespace

Matrix3 Inverse(const Matrix3& matrix) {
  const auto& m = matrix.m;
  const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const float determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  if (determinant == 0) return Matrix3{};
  const float d = 1 / determinant;
  Matrix3 inverse;
  inverse.flags = matrix.flags;
  auto& r = inverse.m;
  r[0][0] = c00 * d;
  r[1][0] = c01 * d;
  r[2][0] = c02 * d;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * d;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * d;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * d;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * d;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * d;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * d;
  for (int column = 0; column < 3; ++column) {
    r[3][column] = -(m[3][0] * r[0][column] + m[3][1] * r[1][column] + m[3][2] * r[2][column]);
  }
  return inverse;
}

HostCore* GetCOREInterface() {
  std::lock_guard lock(coreMutex);
  const auto found = cores.find(GetCurrentProcessId());
  return found != cores.end() ? found->second : nullptr;
}

void SetCOREInterface(HostCore* core) {
  std::lock_guard lock(coreMutex);
  if (core != nullptr) {
    cores[GetCurrentProcessId()] = core;
  } else {
    cores.erase(GetCurrentProcessId());
  }
}
