/*
 * Checks the registry calls and the pipe through which a service writes for users who may not. One
 * fixture is an administrator on a machine without the service, the other a plain user on a
 * machine with it; both start from the same keys. Direct tests call the Reg functions, while pipe
 * tests send a whole PipeRecord, read a whole one back and carry the key number from an open or
 * create reply into later requests.
 */
#include <gmock/gmock.h>
#include <windows.h>

#include <cstring>

#include "platform/win32/win32.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;

constexpr const char* kPackageKey = R"(SOFTWARE\DENTROVA)";

// The request and reply of the registry pipe, as the pages send them.
struct PipeRecord {
  // Six numbers, the name, its length, the data and two more numbers give 24 + 2048 + 4 + 2048 + 8
  // = 4132 bytes. A changed field alters the pipe's message size.
  uint32_t op, result, key, index, type, access;
  char name[2048];
  uint32_t nameLength;
  uint8_t data[2048];
  uint32_t dataLength, disposition;
};
static_assert(sizeof(PipeRecord) == 4132);

class Registry : public testing::Test {
 protected:
  // The QVLZEHOOKS key set here turns up in the enumeration test and is the existing key that the
  // pipe tests open.
  static sim::MachineConfig UserConfig(bool administrator, bool service) {
    sim::MachineConfig config{.stage = sim::BootStage::kHardware};
    config.registry = {{R"(SYSTEM\CurrentControlSet)", {{"Start", sim::RegistryValue::Dword(1)}}},
                       {R"(SOFTWARE\DENTROVA\QVLZEHOOKS)", {{"Windows", sim::RegistryValue::Dword(1)}}}};
    config.administrator = administrator;
    config.registryService = service;
    return config;
  }

  static std::vector<std::string> SubKeys(HKEY key) {
    std::vector<std::string> names;
    char name[64];
    // Any error ends the loop, not just the end of the list, so a name of 64 or more characters
    // would cut the result short.
    for (DWORD index = 0; RegEnumKeyA(key, index, name, sizeof name) == ERROR_SUCCESS; ++index) names.push_back(name);
    return names;
  }

  static PipeRecord Call(PipeRecord request) {
    PipeRecord reply{};
    DWORD size = 0;
    EXPECT_TRUE(CallNamedPipeA(R"(\\.\pipe\KORB_qvlzeRegistry)", &request, sizeof request, &reply, sizeof reply, &size,
                               NMPWAIT_WAIT_FOREVER));
    // A refused request is also answered with a full record; the failure is in its result field.
    EXPECT_EQ(size, sizeof reply);
    return reply;
  }

  static PipeRecord Request(uint32_t op, uint32_t key, const char* name) {
    PipeRecord request{};
    request.op = op;
    request.key = key;
    // The name must fit 2048 bytes with its terminator. Fields not set here stay zero.
    std::strcpy(request.name, name);
    return request;
  }
};

class AdministratorRegistry : public Registry {
 protected:
  // The order of these members matters: the process is made by the machine, and the thread needs
  // the process.
  sim::Machine machine{UserConfig(true, false)};
  sim::Process& process = machine.CreateProcess("panel.exe");
  sim::Thread thread{process};
};

class UserRegistry : public Registry {
 protected:
  sim::Machine machine{UserConfig(false, true)};
  sim::Process& process = machine.CreateProcess("panel.exe");
  sim::Thread thread{process};
};

TEST_F(AdministratorRegistry, EnumerationFollowsNameOrderIgnoringCaseAndClosesTheGapOfADeletion) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPackageKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The last name creates two levels at once, of which only Gamma is a direct sub-key.
  for (const char* name : {"beta", "Alpha", "Gamma\\Deeper"}) {
    HKEY child;
    ASSERT_EQ(RegCreateKeyExA(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_SUCCESS);
    RegCloseKey(child);
  }
  EXPECT_THAT(SubKeys(key), ElementsAre("Alpha", "beta", "Gamma", "QVLZEHOOKS"));

  // A key with sub-keys stays; one without goes, and the next one takes its index.
  EXPECT_EQ(RegDeleteKeyA(key, "gamma"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(key, "ALPHA"), ERROR_SUCCESS);
  // The key is already gone under another spelling, since names are compared without regard to
  // case.
  EXPECT_EQ(RegDeleteKeyA(key, "Alpha"), ERROR_FILE_NOT_FOUND);
  char name[64];
  ASSERT_EQ(RegEnumKeyA(key, 0, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "beta");
  // beta, Gamma and QVLZEHOOKS now hold indices 0 to 2, so 3 is past the end.
  EXPECT_EQ(RegEnumKeyA(key, 3, name, sizeof name), ERROR_NO_MORE_ITEMS);
  // "beta" needs five bytes with its terminator, one more than the room given.
  EXPECT_EQ(RegEnumKeyA(key, 0, name, 4), ERROR_MORE_DATA);

  const DWORD one = 1;
  // "b" is written before "A", so finding "A" at index 0 shows that values are ordered by name and
  // not by time of writing.
  RegSetValueExA(key, "b", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegSetValueExA(key, "A", 0, REG_SZ, reinterpret_cast<const BYTE*>("text"), 5);
  char valueName[16];
  // The lengths carry the room in and the size out. For "A" the name's length comes back as 1,
  // without the terminator, while the data's is 5, with it. That is why nameLength is set again
  // before each further call.
  DWORD nameLength = sizeof valueName, type = 0, dataLength = 16;
  BYTE data[16];
  ASSERT_EQ(RegEnumValueA(key, 0, valueName, &nameLength, nullptr, &type, data, &dataLength), ERROR_SUCCESS);
  EXPECT_STREQ(valueName, "A");
  EXPECT_EQ(nameLength, 1u);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(dataLength, 5u);
  EXPECT_STREQ(reinterpret_cast<const char*>(data), "text");
  EXPECT_EQ(RegDeleteValueA(key, "a"), ERROR_SUCCESS);
  nameLength = sizeof valueName;
  ASSERT_EQ(RegEnumValueA(key, 0, valueName, &nameLength, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(valueName, "b");
  nameLength = sizeof valueName;
  EXPECT_EQ(RegEnumValueA(key, 1, valueName, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(UserRegistry, AUserReadsBelowTheMachineRootButIsRefusedEveryWrite) {
  HKEY key;
  // The path exists, so the refusal comes from the access asked for; a sub-key opens below with
  // KEY_READ. The key is also set to null.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, R"(SOFTWARE\New)", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, R"(SOFTWARE\DENTROVA\QVLZEHOOKS)"), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, "start", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  RegCloseKey(key);

  HKEY own;
  // Below the user's own root the same user may create keys.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &own, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(own);
}

TEST_F(UserRegistry, ThePipeWritesThePackagesKeysWithTheServicesRights) {
  // The caller could not create this key directly; the service does it. The key number in the
  // reply stands for the open key in the requests that follow.
  PipeRecord created = Call(Request(2, 0x80000002, R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)"));
  ASSERT_EQ(created.result, ERROR_SUCCESS);
  EXPECT_EQ(created.disposition, static_cast<uint32_t>(REG_CREATED_NEW_KEY));

  PipeRecord set = Request(5, created.key, "DisplayGammaValueR");
  set.type = REG_DWORD;
  set.dataLength = 4;
  const uint32_t gamma = 0x40000000;
  std::memcpy(set.data, &gamma, 4);
  EXPECT_EQ(Call(set).result, ERROR_SUCCESS);
  EXPECT_EQ(machine.registry().Get(R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)", "DisplayGammaValueR"),
            sim::RegistryValue::Dword(gamma));

  PipeRecord query = Request(7, created.key, "displaygammavaluer");
  // In a request for a value, dataLength is the room the caller has; in the reply it is the size
  // of the data.
  query.dataLength = 4;
  const PipeRecord read = Call(query);
  EXPECT_EQ(read.result, ERROR_SUCCESS);
  EXPECT_EQ(read.dataLength, 4u);
  EXPECT_EQ(std::memcmp(read.data, &gamma, 4), 0);

  PipeRecord enumerate = Request(4, created.key, "");
  enumerate.nameLength = 256;
  enumerate.dataLength = 256;
  const PipeRecord value = Call(enumerate);
  EXPECT_EQ(value.result, ERROR_SUCCESS);
  EXPECT_STREQ(value.name, "DisplayGammaValueR");
  EXPECT_EQ(value.type, REG_DWORD);
  // The key holds one value, so index 1 already ends the list.
  enumerate.index = 1;
  EXPECT_EQ(Call(enumerate).result, static_cast<uint32_t>(ERROR_NO_MORE_ITEMS));

  EXPECT_EQ(Call(Request(3, created.key, "")).result, ERROR_SUCCESS);
  // The number of a closed key is refused, so nothing is written through it.
  EXPECT_EQ(Call(Request(5, created.key, "Stale")).result, static_cast<uint32_t>(ERROR_INVALID_HANDLE));
  // The deletion names the key by root and full path, as the handle is closed by now.
  EXPECT_EQ(Call(Request(9, 0x80000002, R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)")).result, ERROR_SUCCESS);
  EXPECT_FALSE(machine.registry().HasKey(R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)"));
}

TEST_F(UserRegistry, ThePipeRefusesOtherKeysAndMalformedRecords) {
  // This key exists in the starting registry, so the answer is a refusal and not a failed search.
  EXPECT_EQ(Call(Request(1, 0x80000002, R"(SYSTEM\CurrentControlSet)")).result,
            static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  // The name merely begins like the package's key; a plain prefix comparison would let it through.
  EXPECT_EQ(Call(Request(2, 0x80000002, R"(SOFTWARE\DENTROVAX)")).result, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  // The two dots are not resolved to the parent. They count as a key name, and no such key exists.
  EXPECT_EQ(Call(Request(1, 0x80000002, R"(SOFTWARE\DENTROVA\..\Other)")).result,
            static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));

  PipeRecord unterminated = Request(2, 0x80000002, "");
  // Fills all 2048 bytes, leaving no terminator within the field.
  std::memset(unterminated.name, 'A', sizeof unterminated.name);
  EXPECT_EQ(Call(unterminated).result, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));

  PipeRecord opened = Call(Request(1, 0x80000002, R"(SOFTWARE\DENTROVA\QVLZEHOOKS)"));
  ASSERT_EQ(opened.result, ERROR_SUCCESS);
  PipeRecord tooLong = Request(5, opened.key, "Big");
  tooLong.type = REG_BINARY;
  // The record itself has its proper size, but it claims 3000 bytes of data where the field holds
  // 2048. Nothing may be stored, as the last check shows.
  tooLong.dataLength = 3000;
  EXPECT_EQ(Call(tooLong).result, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(machine.registry().Get(R"(SOFTWARE\DENTROVA\QVLZEHOOKS)", "Big"));

  // A reply that would not fit the caller's room is cut and reported.
  PipeRecord query = Request(7, opened.key, "Windows");
  // The value takes four bytes, so room for two is too little.
  query.dataLength = 2;
  EXPECT_EQ(Call(query).result, static_cast<uint32_t>(ERROR_MORE_DATA));

  char small[8];
  DWORD size = 0;
  // Eight bytes are no full record, which gives a different error from a pipe that does not exist.
  EXPECT_FALSE(CallNamedPipeA(R"(\\.\pipe\KORB_qvlzeRegistry)", small, sizeof small, small, sizeof small, &size, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PIPE));
  EXPECT_FALSE(CallNamedPipeA(R"(\\.\pipe\Nobody)", small, sizeof small, small, sizeof small, &size, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(AdministratorRegistry, NoServiceAnswersThePipeUnlessTheMachineRunsIt) {
  // The buffer is exactly one record long, so the error below comes from the absent service and
  // not from a wrong size.
  char buffer[4132] = {};
  DWORD size = 0;
  EXPECT_FALSE(CallNamedPipeA(R"(\\.\pipe\KORB_qvlzeRegistry)", buffer, sizeof buffer, buffer, sizeof buffer, &size,
                              NMPWAIT_WAIT_FOREVER));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace zrv::test
