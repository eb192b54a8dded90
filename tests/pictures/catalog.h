// The picture programs that draw a whole frame alone, gathered by name from the files that define them, so that a test
// can run every one of them on another road.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {

struct CataloguedProgram {
  std::string name;
  void (*program)(int width, int height) = nullptr;
  WindowArea area = kPictureArea;
};

inline void PrintTo(const CataloguedProgram& program, std::ostream* out) { *out << program.name; }

inline std::vector<CataloguedProgram>& PictureCatalog() {
  static std::vector<CataloguedProgram> programs;
  return programs;
}

// At static initialisation, before the tests are made.
inline bool Catalogue(std::initializer_list<CataloguedProgram> programs) {
  PictureCatalog().insert(PictureCatalog().end(), programs);
  return true;
}

}  // namespace zrv::test
