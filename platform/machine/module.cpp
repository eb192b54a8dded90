#include "platform/machine/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {
namespace {

std::filesystem::path InstallationFolder() {
  Dl_info self;
  dladdr(reinterpret_cast<void*>(&InstallationFolder), &self);
  return std::filesystem::path(self.dli_fname).parent_path();
}

// The host's loader starts its messages with the path of the copy, which means nothing to a reader.
std::string LoaderMessage(const std::string& copyPath) {
  const std::string message = dlerror();
  return message.starts_with(copyPath) ? message.substr(copyPath.size()) : ": " + message;
}

}  // namespace

Module::Descriptor::~Descriptor() {
  if (number_ >= 0) close(number_);
}

void Module::Unloader::operator()(void* handle) const { dlclose(handle); }

Module::Module(const std::string& name)
    : path_(Locate(name)), image_(memfd_create(path_.filename().c_str(), MFD_CLOEXEC)) {
  CopyImage();
  const std::string copyPath = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(image_.Number());
  handle_.reset(dlopen(copyPath.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle_) throw LoadError(path_.string() + LoaderMessage(copyPath));
}

std::filesystem::path Module::Locate(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return (InstallationFolder() / name).replace_extension(".so");
}

void Module::CopyImage() const {
  constexpr size_t kChunk = 64 << 20;
  const Descriptor file(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  ssize_t copied = file.Number() < 0 ? -1 : 1;
  while (copied > 0) copied = sendfile(image_.Number(), file.Number(), nullptr, kChunk);
  if (copied < 0) throw LoadError(path_.string() + ": " + std::strerror(errno));
}

void* Module::FindAddress(const char* symbol) const { return dlsym(handle_.get(), symbol); }

}  // namespace sim
