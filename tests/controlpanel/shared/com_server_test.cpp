/*
 * Calls a page library as a COM client would, from its exported functions through the class
 * factory to the extension and the property page it adds. Reference counts run through all of it:
 * DllCanUnloadNow answers S_FALSE while an object is alive, so a test can tell whether a refused
 * call left something behind. The last test stands apart and checks how a language chooses the
 * name of a resource library.
 */
#include "controlpanel/shared/com_server.h"

#include <gmock/gmock.h>

#include <vector>

#include "platform/win32/shell/display_panel.h"
#include "platform/win32/shell/package_data.h"
#include "platform/win32/win32.h"

namespace zrv::page {
namespace {

// The Direct3D page's library, loaded as the display panel loads it.
class ComServer : public testing::Test {
 protected:
  // The package data is installed before the library is loaded. A missing export would leave its
  // pointer null, which the first test asserts for the class object function before calling it.
  ComServer() {
    sim::InstallPackageData(machine_);
    const HMODULE library = LoadLibraryA("zrvp3d");
    getClassObject_ = reinterpret_cast<DllGetClassObjectProc>(GetProcAddress(library, "DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<DllCanUnloadNowProc>(GetProcAddress(library, "DllCanUnloadNow"));
  }

  // The caller owns the one reference that comes back and has to release it, or the library never
  // reports that it can be unloaded.
  IClassFactory* Factory() {
    void* factory = nullptr;
    EXPECT_EQ(getClassObject_(CLSID_Direct3DPage, IID_IClassFactory, &factory), S_OK);
    return static_cast<IClassFactory*>(factory);
  }

  static sim::MachineConfig Config() {
    sim::MachineConfig config;
    config.adapter.generation = sim::Generation::kG1;
    return config;
  }

  // Machine, process and thread are built before the constructor's body runs, so the library is
  // loaded into a process that exists.
  sim::Machine machine_{Config()};
  sim::Process& process_ = machine_.CreateProcess("control.exe");
  sim::Thread thread_{process_};
  DllGetClassObjectProc getClassObject_ = nullptr;
  DllCanUnloadNowProc canUnloadNow_ = nullptr;
};

TEST_F(ComServer, ServesOnlyItsOwnClassAndUnloadsWhenEveryObjectIsGone) {
  ASSERT_NE(getClassObject_, nullptr);
  // Starts as a pointer that is not null, so that finding null afterwards proves that the failed
  // call cleared it.
  void* result = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject_(CLSID_MonitorPage, IID_IClassFactory, &result), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(canUnloadNow_(), S_OK);

  IClassFactory* factory = Factory();
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  void* object = reinterpret_cast<void*>(1);
  // A non-null outer object asks for aggregation; the factory merely serves as one that is at
  // hand.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IShellExtInit, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDataObject, &object), E_NOINTERFACE);
  EXPECT_EQ(factory->QueryInterface(IID_IDataObject, &object), E_NOINTERFACE);
  // Reaching zero at once shows that the refused calls above took no reference on the factory.
  EXPECT_EQ(factory->Release(), 0u);
  // Neither the refused extension nor the factory is left alive.
  EXPECT_EQ(canUnloadNow_(), S_OK);
  // The class is right but the interface is not, so a factory made for this request must be gone
  // again by the next line.
  EXPECT_EQ(getClassObject_(CLSID_Direct3DPage, IID_IDataObject, &result), E_NOINTERFACE);
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(ComServer, TheExtensionIsOneObjectBehindBothInterfaces) {
  IClassFactory* factory = Factory();
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, &object), S_OK);
  auto* initialiser = static_cast<IShellExtInit*>(object);
  ASSERT_EQ(initialiser->QueryInterface(IID_IShellPropSheetExt, &object), S_OK);
  auto* pages = static_cast<IShellPropSheetExt*>(object);
  // CreateInstance gave the first reference and QueryInterface the second, so this makes three.
  // The releases count down from there through either pointer, because both lead to the same
  // object.
  EXPECT_EQ(pages->AddRef(), 3u);
  EXPECT_EQ(initialiser->Release(), 2u);
  EXPECT_EQ(pages->ReplacePage(0, nullptr, 0), E_FAIL);
  EXPECT_EQ(pages->Release(), 1u);
  // The last reference goes here, after which neither pointer may be used; the factory still keeps
  // the library loaded.
  EXPECT_EQ(pages->Release(), 0u);
  factory->Release();
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(ComServer, InitialiseTakesTheDeviceAndAddPagesAddsOnePage) {
  IClassFactory* factory = Factory();
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, &object), S_OK);
  auto* initialiser = static_cast<IShellExtInit*>(object);
  ASSERT_EQ(initialiser->QueryInterface(IID_IShellPropSheetExt, &object), S_OK);
  auto* pages = static_cast<IShellPropSheetExt*>(object);

  EXPECT_EQ(initialiser->Initialize(nullptr, nullptr, nullptr), E_FAIL);
  IDataObject* longName = sim::NewDisplayDeviceData(R"(\\.\DISPLAY1)" + std::string(200, 'X'));
  EXPECT_EQ(initialiser->Initialize(nullptr, longName, nullptr), CLASS_E_CLASSNOTAVAILABLE);
  longName->Release();
  // Only the first 127 characters count: the number after them names no display.
  IDataObject* cutName = sim::NewDisplayDeviceData(R"(\\.\DISPLAY)" + std::string(116, 'X') + "1");
  // The prefix has 11 characters and the filling 116, which makes 127, so the 1 is the 128th and
  // is cut off.
  EXPECT_EQ(initialiser->Initialize(nullptr, cutName, nullptr), CLASS_E_CLASSNOTAVAILABLE);
  cutName->Release();
  IDataObject* data = sim::NewDisplayDeviceData(R"(\\.\DISPLAY1)");
  // The refused attempts before do not spoil the object: it still takes a valid device.
  EXPECT_EQ(initialiser->Initialize(nullptr, data, nullptr), S_OK);
  data->Release();

  EXPECT_EQ(pages->AddPages(nullptr, 0), E_FAIL);
  std::vector<HPROPSHEETPAGE> added;
  // The callback cannot capture anything, so the list it fills travels as the LPARAM.
  const auto keep = [](HPROPSHEETPAGE page, LPARAM list) {
    reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(list)->push_back(page);
    return TRUE;
  };
  // Notes the page before refusing it, so the test can count the offer. The handle is dead once
  // AddPages returns, and only the list's size is used.
  const auto refuse = [](HPROPSHEETPAGE page, LPARAM list) {
    reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(list)->push_back(page);
    return FALSE;
  };
  std::vector<HPROPSHEETPAGE> refused;
  // A refusal by the caller is not a failure of AddPages.
  EXPECT_EQ(pages->AddPages(refuse, reinterpret_cast<LPARAM>(&refused)), S_OK);
  EXPECT_EQ(refused.size(), 1u);
  EXPECT_EQ(pages->AddPages(keep, reinterpret_cast<LPARAM>(&added)), S_OK);
  ASSERT_EQ(added.size(), 1u);
  // The refused page was destroyed by the extension; the kept one is the caller's to destroy.
  EXPECT_TRUE(DestroyPropertySheetPage(added.front()));

  pages->Release();
  initialiser->Release();
  factory->Release();
}

TEST(PageResourceLibrary, IsNamedForTheFirstGroupThatHoldsTheLanguage) {
  struct Case {
    const char* language;
    const char* library;
  };
  // Related languages share a library, as ENA does with enu. A language without a group, such as
  // PTB, and an empty one fall back to enu, and deu shows that case does not matter.
  const Case cases[] = {{"ENA", "zrvrpmon.enu"}, {"CHS", "zrvrpmon.sch"}, {"ESU", "zrvrpmon.esp"},
                        {"PTB", "zrvrpmon.enu"}, {"deu", "zrvrpmon.deu"}, {"", "zrvrpmon.enu"}};
  for (const Case& each : cases) EXPECT_EQ(PageResourceLibraryName("zrvrpmon", each.language), each.library);
}

}  // namespace
}  // namespace zrv::page
