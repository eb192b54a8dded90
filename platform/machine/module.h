// A private copy of a shared object: loading one file twice gives two sets of its globals, and a file loaded again
// after it was unloaded starts with fresh ones. Inside the copy, the object's own definitions come before those of
// every other object. A section named ".shared", which must fill whole pages, is the exception: every copy of the
// file sees the same one, for as long as any copy is loaded.
//
// A module is loaded from its own file while the host's loader holds no other module of it, and otherwise from a copy
// in memory, which profilers cannot read symbols from. With ZRV_MODULE_FOLDER set to a folder in the environment, each
// copy is a file of its own there instead, named for the module, which stays when the run ends (scripts/profile).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// A range of addresses, first byte and one past the last.
using AddressRange = std::pair<uintptr_t, uintptr_t>;

// Whether [address, address + size) lies inside one of the ranges.
bool AnyHolds(const std::vector<AddressRange>& ranges, const void* address, size_t size);

class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Module {
 public:
  // A bare name such as "zrvogl", "zrvogl.dll" or "zrvrpmon.enu" (zrvrpmon.enu.so) is a module installed beside the
  // platform library, found whatever the case of its letters; a name with a slash is a file of the host, in any
  // case too (HostPath). Throws LoadError.
  explicit Module(const std::string& name);
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();

  static std::filesystem::path Locate(const std::string& name);

  const std::filesystem::path& Path() const { return path_; }
  // Where the host's loader placed the copy: an address in it less the same address in the file.
  uintptr_t Base() const { return base_; }
  bool HoldsCode(const void* address) const;

  // Whether the range lies in the module's own writable data: its globals and what it keeps beside them.
  bool HoldsData(const void* address, size_t size) const { return AnyHolds(data_, address, size); }

  // The writable data of the host's program, which every process runs from.
  static const std::vector<AddressRange>& ProgramData();

  // Null if the module has no such export.
  template <typename Function>
  Function* Find(const char* symbol) const {
    return reinterpret_cast<Function*>(FindAddress(symbol));
  }

 private:
  // What the host's loader maps for one module: the file itself, or a copy of it in memory, that no loaded module
  // uses. The next module of the file may take it once this one has been unloaded.
  class Image {
   public:
    Image(const std::filesystem::path& file, bool bindOwnSymbolsFirst);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    int Descriptor() const;
    // The name to open it by; the host's loader also knows its module by this name.
    std::string LoaderName() const;

   private:
    struct Entry;
    Entry* entry_;
  };

  struct Unloader {
    void operator()(void* handle) const;
  };

  // Points the loaded copy's references to the replaced C library functions at their replacements.
  void ReplaceImports() const;
  void ShareSection();
  void* FindAddress(const char* symbol) const;

  std::filesystem::path path_;
  // Given back only after the handle has been closed.
  Image image_;
  std::unique_ptr<void, Unloader> handle_;
  std::vector<AddressRange> data_;
  uintptr_t base_ = 0;
  bool sharesSection_ = false;
};

}  // namespace sim
