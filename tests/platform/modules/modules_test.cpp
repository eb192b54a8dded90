#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/machine/machine.h"
#include "platform/machine/module.h"

namespace zrv::test {
namespace {

using CountUp = int();

// The places where the host maps files whose name holds the module's.
std::vector<std::string> MappingsOf(const std::string& name) {
  std::vector<std::string> found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(name) != std::string::npos) found.push_back(line);
  }
  return found;
}

int CountUpIn(const sim::Module& module) { return module.Find<CountUp>("CountUp")(); }

class ModuleLoads : public testing::TestWithParam<bool> {
 protected:
  // The module by its bare name, as the system's own are loaded, or by its path, as a program of the host's is.
  std::string Name() const {
    return GetParam() ? sim::Module::Locate("counting_module").string() : std::string("counting_module");
  }
};

TEST_P(ModuleLoads, ModulesLoadedTogetherHaveTheirOwnGlobals) {
  const sim::Module first(Name());
  const sim::Module second(Name());
  EXPECT_NE(first.Base(), second.Base());
  EXPECT_EQ(CountUpIn(first), 1);
  EXPECT_EQ(CountUpIn(first), 2);
  EXPECT_EQ(CountUpIn(second), 1);
}

TEST_P(ModuleLoads, AModuleLoadedAgainStartsAfreshAndLeavesNoMappingBehind) {
  const std::vector<std::string> before = MappingsOf("counting_module");
  for (int round = 0; round < 3; ++round) {
    const sim::Module module(Name());
    EXPECT_NE(MappingsOf("counting_module"), before);
    EXPECT_EQ(CountUpIn(module), 1);
    EXPECT_EQ(CountUpIn(module), 2);
  }
  EXPECT_EQ(MappingsOf("counting_module"), before);
}

// Should the host's loader keep a module after it was closed, its globals must not come back in the next one.
TEST_P(ModuleLoads, AModuleThatTheHostKeptIsNotOpenedAgain) {
  void* kept = nullptr;
  {
    const sim::Module module(Name());
    EXPECT_EQ(CountUpIn(module), 1);
    Dl_info info;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(module.Find<CountUp>("CountUp")), &info), 0);
    kept = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(kept, nullptr);
  }
  const sim::Module next(Name());
  EXPECT_EQ(CountUpIn(next), 1);
  EXPECT_EQ(reinterpret_cast<CountUp*>(dlsym(kept, "CountUp"))(), 2);
  dlclose(kept);
}

// With the setting, every copy is a file that a profiler can read after the run, and still has globals of its own.
TEST_P(ModuleLoads, CopiesAreFilesInTheSettingsFolder) {
  const std::filesystem::path folder = testing::TempDir() + "module_copies_" + (GetParam() ? "by_path" : "by_name");
  std::filesystem::remove_all(folder);
  ASSERT_EQ(setenv("ZRV_MODULE_FOLDER", folder.c_str(), 1), 0);
  std::vector<std::string> mapped;
  {
    const sim::Module first(Name());
    const sim::Module second(Name());
    EXPECT_EQ(CountUpIn(first), 1);
    EXPECT_EQ(CountUpIn(second), 1);
    EXPECT_EQ(CountUpIn(second), 2);
    mapped = MappingsOf("counting_module");
  }
  unsetenv("ZRV_MODULE_FOLDER");
  ASSERT_FALSE(mapped.empty());
  std::set<std::string> files;
  for (const std::string& line : mapped) {
    EXPECT_EQ(line.find("memfd:"), std::string::npos) << line;
    const std::string file = line.substr(line.find('/'));
    EXPECT_TRUE(std::filesystem::exists(file)) << line;
    files.insert(file);
  }
  // Two modules, two files: the module's own for one of them where it was free, and copies in the folder.
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(std::ranges::any_of(files, [&](const std::string& file) { return file.starts_with(folder.string()); }));
  std::filesystem::remove_all(folder);
}

// Each process of a machine has its own module, and a machine booted after another starts with fresh ones.
TEST(MachineModules, EveryProcessOfEveryMachineCountsFromOne) {
  for (int machineNumber = 0; machineNumber < 2; ++machineNumber) {
    sim::Machine machine({.stage = sim::BootStage::kHardware});
    sim::Process& first = machine.CreateProcess("first.exe");
    sim::Process& second = machine.CreateProcess("second.exe");
    EXPECT_EQ(CountUpIn(first.Load("counting_module")), 1);
    EXPECT_EQ(CountUpIn(first.Load("COUNTING_MODULE.DLL")), 2);
    EXPECT_EQ(CountUpIn(second.Load("counting_module")), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(ByNameAndByPath, ModuleLoads, testing::Bool(),
                         [](const auto& info) { return info.param ? "ByPath" : "ByName"; });

}  // namespace
}  // namespace zrv::test
