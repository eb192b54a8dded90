#include <windows.h>

#include <restable.h>

namespace {
constexpr ResourceTable kTable = {};
}

extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() { return &kTable; }
