/*
 * Checks the registry wrapper PageRegKey over each route it can take: directly, through the
 * registry service's pipe, through a service that leaves out value types, and through a pipe that
 * nobody serves. AdapterState().usePipe chooses the route, and every fixture sets it on
 * construction and clears it on destruction. Where a test stores or checks values through the
 * machine's own registry, it goes around the wrapper, so an error in the wrapper cannot hide
 * itself.
 */
#include "controlpanel/shared/registry.h"

#include <gmock/gmock.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "controlpanel/shared/adapter_state.h"
#include "platform/win32/win32.h"

namespace zrv::page {
namespace {

constexpr char kKey[] = R"(SOFTWARE\DENTROVA\PageTest)";

// A subkey of the test's key, appended in place: the optimiser's bounds check misreads a chain of `+` on strings.
std::string Subkey(std::string_view name) {
  std::string path(kKey);
  path += '\\';
  path += name;
  return path;
}

// Directly as an administrator, or through the registry service as a user who may not write below
// HKEY_LOCAL_MACHINE.
class RegistryLayer : public testing::TestWithParam<bool> {
 protected:
  RegistryLayer() { AdapterState().usePipe = UsesPipe(); }
  // The flag lies outside the fixture and would otherwise carry over into the next test.
  ~RegistryLayer() override { AdapterState().usePipe = false; }

  bool UsesPipe() const { return GetParam(); }
  // The pipe's user is no administrator, so a write that went around the service would be refused
  // and the test would fail. The service runs in both modes.
  static sim::MachineConfig Config(bool pipe) {
    sim::MachineConfig config{.stage = sim::BootStage::kHardware};
    config.administrator = !pipe;
    config.registryService = true;
    return config;
  }
  sim::Registry& registry() { return machine_.registry(); }

  sim::Machine machine_{Config(GetParam())};
  sim::Process& process_ = machine_.CreateProcess("control.exe");
  sim::Thread thread_{process_};
};

// The pipe's record carries 2048 bytes of data and names shorter than that; what does not fit is refused, never cut.
TEST_P(RegistryLayer, DataIsWrittenWholeOrNotAtAll) {
  PageRegKey key;
  // Create returns 0 on failure, while Open returns an error code in which 0 is success.
  ASSERT_NE(key.Create(kKey), 0u);
  const std::vector<uint8_t> data(3000, 7);
  if (UsesPipe()) {
    // 3000 bytes are more than the record's 2048, and the value must not appear even in part.
    EXPECT_EQ(key.SetBinary("Large", data.data(), 3000), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(registry().Get(kKey, "Large"));
    // One character too long: a name has to stay below 2048. The same limit holds for the path
    // that Open is given.
    const std::string longName(2048, 'n');
    EXPECT_EQ(key.SetDword(longName.c_str(), 1), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(PageRegKey().Open(Subkey(longName).c_str(), KEY_READ), ERROR_INVALID_PARAMETER);
  } else {
    EXPECT_EQ(key.SetBinary("Large", data.data(), 3000), ERROR_SUCCESS);
    EXPECT_EQ(registry().Get(kKey, "Large")->data, data);
  }
  // Exactly 2048 bytes is the largest size that both routes accept.
  EXPECT_EQ(key.SetBinary("Fits", data.data(), 2048), ERROR_SUCCESS);
  EXPECT_EQ(registry().Get(kKey, "Fits")->data.size(), 2048u);
}

TEST_P(RegistryLayer, ReadsRefuseValuesOfTheWrongTypeOrSize) {
  // The bytes would make a proper text, but the type is binary, so GetString gives an empty
  // string. An empty result therefore does not tell a refused value from an empty text.
  registry().Set(kKey, "Binary", sim::RegistryValue{REG_BINARY, {'a', 'b', 0}});
  registry().Set(kKey, "Short", sim::RegistryValue{REG_BINARY, {1, 2}});
  registry().Set(kKey, "Number", sim::RegistryValue::Dword(7));
  registry().Set(kKey, "Text", sim::RegistryValue::Text("seven"));
  PageRegKey key;
  ASSERT_EQ(key.Open(kKey, KEY_READ), ERROR_SUCCESS);
  DWORD value = 0;
  EXPECT_FALSE(key.GetDword("Short", value));
  EXPECT_FALSE(key.GetDword("Text", value));
  EXPECT_TRUE(key.GetDword("Number", value));
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(key.GetString("Binary"), "");
  EXPECT_EQ(key.GetString("Text"), "seven");
  // The key has no subkeys, and an empty name marks the end of the enumeration.
  EXPECT_EQ(key.EnumSubKey(0), "");
}

TEST_P(RegistryLayer, AKeyThatIsNotOpenWritesNothing) {
  PageRegKey key;
  EXPECT_NE(key.Open(R"(SOFTWARE\DENTROVA\Missing)", KEY_READ), ERROR_SUCCESS);
  // Writing through a key that failed to open reports the error and does not create the key, as
  // the last check confirms.
  EXPECT_EQ(key.SetString("Name", "text"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(key.SetDword("Name", 1), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(key.DeleteValue("Name"));
  EXPECT_FALSE(registry().HasKey(R"(SOFTWARE\DENTROVA\Missing)"));
}

TEST_P(RegistryLayer, DeletesAndCopiesWholeTrees) {
  const std::string source = Subkey("Source");
  const std::string target = Subkey("Target");
  const std::vector<uint8_t> large(600, 9);
  registry().Set(source, "Large", sim::RegistryValue{REG_BINARY, large});
  registry().Set(source, "Small", sim::RegistryValue::Dword(1));
  registry().Set(source + R"(\Child\Grandchild)", "Deep", sim::RegistryValue::Text("deep"));
  // What the target held before must vanish: the copy replaces the tree and does not merge into
  // it.
  registry().Set(target, "Old", sim::RegistryValue::Dword(2));
  registry().Set(target + R"(\OldChild)", "Old", sim::RegistryValue::Dword(3));

  // Never opened: CopyTree and DeleteTree work from the full paths they are given. Both return 1
  // for success.
  PageRegKey key;
  EXPECT_EQ(key.CopyTree(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(registry().Get(target, "Large")->data, large);
  EXPECT_EQ(registry().Get(target, "Small"), sim::RegistryValue::Dword(1));
  EXPECT_EQ(registry().Get(target + R"(\Child\Grandchild)", "Deep"), sim::RegistryValue::Text("deep"));
  EXPECT_FALSE(registry().Get(target, "Old"));
  EXPECT_FALSE(registry().HasKey(target + R"(\OldChild)"));

  EXPECT_EQ(key.DeleteTree(target.c_str()), 1);
  EXPECT_FALSE(registry().HasKey(target));
  EXPECT_TRUE(registry().HasKey(source + R"(\Child\Grandchild)"));
}

TEST_P(RegistryLayer, ACopyThatCannotTakeAValueWholeFails) {
  const std::string source = Subkey("Source");
  const std::string target = Subkey("Target");
  const std::vector<uint8_t> huge(3000, 1);
  registry().Set(source, "Huge", sim::RegistryValue{REG_BINARY, huge});
  // Directly, values of any size are copied; the pipe cannot carry this one.
  EXPECT_EQ(PageRegKey().CopyTree(source.c_str(), target.c_str()), UsesPipe() ? 0 : 1);
  // Through the pipe only the result of 0 is checked; the test says nothing about what a failed
  // copy leaves in the target.
  if (!UsesPipe()) {
    EXPECT_EQ(registry().Get(target, "Huge")->data, huge);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RegistryLayer, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughThePipe" : "Direct"; });

// A registry service that answers a value query with result, data and length alone, as the record's reply names them,
// and leaves the type zero.
class ServiceWithoutTypes : public testing::Test {
 protected:
  ServiceWithoutTypes() {
    AdapterState().usePipe = true;
    // Wraps the ordinary service and blanks the type in its replies to value queries, leaving
    // result, data and length as they were.
    machine_.win32().pipes().Serve(
        sim::kRegistryPipeName,
        [service = sim::RegistryService()](std::span<const uint8_t> request) -> std::optional<std::vector<uint8_t>> {
          auto reply = service(request);
          RegistryPipeRecord asked;
          // A missing reply or one of another size is passed on unchanged, because the copy and
          // the offset below need a whole record on both sides.
          if (!reply || request.size() != sizeof asked || reply->size() != sizeof asked) return reply;
          std::memcpy(&asked, request.data(), sizeof asked);
          // The operation is read from the request, since that is what tells which kind of reply
          // this is.
          if (asked.op == REGPIPE_OP_QUERY_VALUE) {
            std::memset(reply->data() + offsetof(RegistryPipeRecord, type), 0, sizeof asked.type);
          }
          return reply;
        });
  }
  ~ServiceWithoutTypes() override { AdapterState().usePipe = false; }

  sim::Machine machine_{
      sim::MachineConfig{.stage = sim::BootStage::kHardware, .administrator = false, .registryService = true}};
  sim::Process& process_ = machine_.CreateProcess("control.exe");
  sim::Thread thread_{process_};
};

TEST_F(ServiceWithoutTypes, TypedReadsTakeWhatTheServiceReads) {
  machine_.registry().Set(kKey, "Number", sim::RegistryValue::Dword(7));
  machine_.registry().Set(kKey, "Text", sim::RegistryValue::Text("seven"));
  PageRegKey key;
  ASSERT_EQ(key.Open(kKey, KEY_READ), ERROR_SUCCESS);
  DWORD value = 0;
  // With the type zero, the four bytes of data are enough for the number to be accepted.
  EXPECT_TRUE(key.GetDword("Number", value));
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(key.GetString("Text"), "seven");
  // True although the service left the type zero, so a value that exists is still told from one
  // that is missing.
  EXPECT_TRUE(key.ValueType("Text"));
  EXPECT_FALSE(key.ValueType("Missing"));
  // The size still tells a text from a number.
  EXPECT_FALSE(key.GetDword("Text", value));
}

// The pipe is chosen but no registry service is configured, so each request goes unanswered.
class NoService : public testing::Test {
 protected:
  NoService() { AdapterState().usePipe = true; }
  ~NoService() override { AdapterState().usePipe = false; }

  sim::Machine machine_{sim::MachineConfig{.stage = sim::BootStage::kHardware, .administrator = false}};
  sim::Process& process_ = machine_.CreateProcess("control.exe");
  sim::Thread thread_{process_};
};

TEST_F(NoService, CallsReportFailureAndLeaveTheKeyClosed) {
  PageRegKey key;
  EXPECT_EQ(key.Create(kKey), 0u);
  EXPECT_FALSE(key.IsOpen());
  // A failed read must leave the caller's variable alone, so the 5 has to survive.
  DWORD value = 5;
  EXPECT_FALSE(key.GetDword("Value", value));
  EXPECT_EQ(value, 5u);
  // Starts non-null to show that the failed open clears it. PageRegOpenKey reports this failure as
  // 1.
  HKEY handle = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(PageRegOpenKey(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &handle), 1);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
}  // namespace zrv::page
