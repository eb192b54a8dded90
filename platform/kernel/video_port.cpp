/*
 * Loads the miniport, starts it on the adapter's display functions and carries calls into it.
 * Start runs the driver entry and then StartViews, which needs the callback table that Register
 * has stored in miniport_. Each view owns a device extension, whose address stands for the view in
 * calls to the miniport and is turned back into the view by ViewOf. Requests and power changes
 * hold entry_, which is recursive because the miniport can be entered again from within a call.
 */
#include "platform/kernel/video_port.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/kernel/kernel.h"

namespace sim {
namespace {

constexpr char kMiniportModule[] = "zrvmini";
constexpr char kMachineRoot[] = "\\REGISTRY\\Machine\\";
constexpr char kServiceKey[] = "System\\CurrentControlSet\\Services\\ZRVQVLZE";
constexpr char kDeviceMapKey[] = "HARDWARE\\DEVICEMAP\\VIDEO";

constexpr ULONG kStatusRevisionMismatch = 0xC0000059;
constexpr ULONG kDpmsVersion = 0x100;
constexpr ULONG kMaxChildren = 64;
constexpr uint8_t kStaleByte = 0xCD;

thread_local KPROCESSOR_MODE senderMode = KernelMode;

// With a CRT and a panel plugged in, the mask is 0x2 | 0x8 = 0xA and EBX becomes 0xA00. Other
// calls change nothing but EAX, whose AH becomes zero for success.
VP_STATUS DefaultVideoBios(const Adapter& adapter, VIDEO_X86_BIOS_ARGUMENTS& arguments) {
  constexpr ULONG kDisplaySelection = 0xA084;
  constexpr ULONG kCrt = 0x2, kTv = 0x4, kPanel = 0x8;
  if ((arguments.Eax & 0xFFFF) == kDisplaySelection) {
    const Outputs& outputs = adapter.outputs();
    const ULONG connected = (outputs.IsPlugged(Output::kCrt) ? kCrt : 0) | (outputs.HasTv() ? kTv : 0) |
                            (outputs.IsPlugged(Output::kPanel) ? kPanel : 0);
    arguments.Ebx = connected << 8;
  }
  arguments.Eax &= 0xFF;  // AH is the status.
  return NO_ERROR;
}

}  // namespace

// The extension takes its size from miniport_, so Register must have run before a view is made. It
// starts out zeroed.
View::View(VideoPort& port, int number, PciAddress function, bool isSecondaryDisplay)
    : port_(port),
      number_(number),
      function_(function),
      isSecondaryDisplay_(isSecondaryDisplay),
      extension_(port.miniport_.HwDeviceExtensionSize) {}

std::string View::KeyPathOf(int number) { return kServiceKey + ("\\Device" + std::to_string(number)); }

DWORD View::IoControl(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize, DWORD* returned,
                      KPROCESSOR_MODE sender) {
  Kernel& kernel = port_.kernel_;
  if (returned != nullptr) *returned = 0;
  if (kernel.ShouldFail(Service::kIoControl)) return ERROR_NO_SYSTEM_RESOURCES;

  // Input and output share one buffer, as long as the longer of the two. With 16 bytes in and 64
  // out, the miniport finds 48 stale bytes behind its input, and what it reports without writing
  // comes back as 0xCD.
  std::vector<uint8_t> buffer(std::max(inputSize, outputSize), kStaleByte);
  std::copy_n(static_cast<const uint8_t*>(input), inputSize, buffer.begin());
  STATUS_BLOCK status{};
  VIDEO_REQUEST_PACKET request{code, &status, buffer.data(), inputSize, buffer.data(), outputSize};
  {
    std::lock_guard lock(port_.entry_);
    // The previous mode is put back afterwards, because a request may be sent from within another
    // on the same thread.
    const KPROCESSOR_MODE outerSender = std::exchange(senderMode, sender);
    port_.miniport_.HwStartIO(Extension(), &request);
    senderMode = outerSender;
  }

  if (status.Information > outputSize) {
    kernel.Fault("request " + Hex(code) + " reported more output than its sender has room for");
    status.Information = outputSize;
  }
  std::copy_n(buffer.begin(), status.Information, static_cast<uint8_t*>(output));
  if (returned != nullptr) *returned = static_cast<DWORD>(status.Information);
  return status.Status;
}

VP_STATUS View::SetPowerState(ULONG state, ULONG id) {
  std::lock_guard lock(port_.entry_);
  VIDEO_POWER_MANAGEMENT power{sizeof power, kDpmsVersion, state};
  return port_.miniport_.HwSetPowerState(Extension(), id, &power);
}

VP_STATUS View::GetPowerState(ULONG state, ULONG id) {
  std::lock_guard lock(port_.entry_);
  VIDEO_POWER_MANAGEMENT power{sizeof power, kDpmsVersion, state};
  return port_.miniport_.HwGetPowerState(Extension(), id, &power);
}

ChildDevice View::QueryChild(ULONG index, ULONG acpiId, ULONG descriptorSize) {
  std::lock_guard lock(port_.entry_);
  VIDEO_CHILD_ENUM_INFO info{sizeof info, descriptorSize, index, acpiId, nullptr};
  ChildDevice child{NO_ERROR, Other, 0, std::vector<uint8_t>(descriptorSize)};
  // This port takes the reserved argument for the length of what the miniport put in the descriptor.
  ULONG length = descriptorSize;
  child.answer = port_.miniport_.HwGetVideoChildDescriptor(Extension(), &info, &child.type, child.descriptor.data(),
                                                           &child.id, &length);
  if (length > descriptorSize) port_.kernel_.Fault("a child descriptor is longer than its buffer");
  child.descriptor.resize(std::min(length, descriptorSize));
  return child;
}

std::vector<ChildDevice> View::EnumerateChildren() {
  std::vector<ChildDevice> children;
  // Index 0 is left out, as it asks by ACPI identifier. Any answer but VIDEO_ENUM_NO_MORE_DEVICES
  // goes on to the next index, so a missing child in the middle does not hide those behind it.
  for (ULONG index = 1; index <= kMaxChildren; ++index) {
    ChildDevice child = QueryChild(index);
    if (child.answer == VIDEO_ENUM_NO_MORE_DEVICES) return children;
    if (child.Exists()) children.push_back(std::move(child));
  }
  port_.kernel_.Fault("the miniport's list of children has no end");
  return children;
}

VP_STATUS View::QueryInterface(QUERY_INTERFACE& query) {
  std::lock_guard lock(port_.entry_);
  return port_.miniport_.HwQueryInterface(Extension(), &query);
}

bool View::ResetHardware() {
  constexpr ULONG kColumns = 80, kRows = 25;
  std::lock_guard lock(port_.entry_);
  return port_.miniport_.HwResetHw(Extension(), kColumns, kRows);
}

std::vector<uint8_t> View::CollectCrashData(ULONG bugcheckCode) {
  if (services.bugcheckCallback == nullptr || services.bugcheckCode != bugcheckCode) return {};
  std::vector<uint8_t> data(services.bugcheckDataSize, kStaleByte);
  services.bugcheckCallback(Extension(), bugcheckCode, data.data(), services.bugcheckDataSize);
  return data;
}

// The adapter is bound by reference, so the default BIOS answers with the outputs plugged in at
// the time of the call.
VideoPort::VideoPort(Kernel& kernel)
    : kernel_(kernel), videoBios_(std::bind_front(DefaultVideoBios, std::cref(kernel.machine.adapter()))) {}

KPROCESSOR_MODE VideoPort::SenderMode() { return senderMode; }

VP_STATUS VideoPort::Start(DriverEntry* entry) {
  std::lock_guard lock(entry_);
  if (!views_.empty()) throw std::logic_error("the miniport is running already");
  if (entry == nullptr) entry = module_.emplace(kMiniportModule).Find<DriverEntry>("DriverEntry");
  if (entry == nullptr) throw LoadError("the miniport has no DriverEntry");

  std::u16string registryPath = Widen(kMachineRoot + std::string(kServiceKey));
  VP_STATUS status = entry(this, registryPath.data());
  if (status == NO_ERROR) status = StartViews();
  if (status != NO_ERROR) {
    Unload();
    return status;
  }

  kernel_.ledger.MarkAllResident();
  // Reached only after a successful start, so the device map names no view of a failed one. It
  // includes secondary displays that were added along the way.
  for (const View& view : views_) {
    kernel_.machine.registry().Set(kDeviceMapKey, view.DeviceName(),
                                   RegistryValue::Text(kMachineRoot + view.KeyPath()));
  }
  return NO_ERROR;
}

ULONG VideoPort::Register(const VIDEO_HW_INITIALIZATION_DATA& miniport) {
  const bool old = kernel_.machine.config().system == SystemVersion::kWindows2000;
  const ULONG largest = old ? SIZE_OF_W2K_VIDEO_HW_INITIALIZATION_DATA : SIZE_OF_WXP_VIDEO_HW_INITIALIZATION_DATA;
  if (miniport.HwInitDataSize > largest) return kStatusRevisionMismatch;
  // A shorter structure than the system's largest is accepted. Zeroing first leaves the callbacks
  // that it lacks null, which is what the tests of HwInterrupt and HwSetPowerState rely on.
  miniport_ = {};
  std::memcpy(&miniport_, &miniport, miniport.HwInitDataSize);
  return NO_ERROR;
}

VP_STATUS VideoPort::StartViews() {
  const std::span<const PciAddress> functions = kernel_.machine.adapter().DisplayFunctions();
  // Views can be added to views_ while HwFindAdapter runs, and those must not be initialised here,
  // so the views of real functions are listed apart. The pointers stay good because a deque does
  // not move its elements when it grows at the end.
  std::vector<View*> found;
  for (const PciAddress& function : functions) {
    View& view = *found.emplace_back(&AddView(function, false));
    if (const VP_STATUS status = FindAdapter(view); status != NO_ERROR) return status;
  }
  if (miniport_.HwInterrupt != nullptr) {
    // The handler gets the first view's extension, whichever function interrupts.
    kernel_.processor.ConnectInterrupt([this] { miniport_.HwInterrupt(views_.front().Extension()); });
  }
  for (View* view : found) {
    if (!miniport_.HwInitialize(view->Extension())) return ERROR_INVALID_FUNCTION;
  }
  return NO_ERROR;
}

VP_STATUS VideoPort::FindAdapter(View& view) {
  const uint32_t interruptLine = kernel_.machine.adapter().pci().Find(view.Function())->Dword(pci::kInterrupt) & 0xFF;
  std::u16string registryPath = Widen(kMachineRoot + std::string(kServiceKey));

  VIDEO_PORT_CONFIG_INFO config{};
  config.Length = sizeof config;
  config.SystemIoBusNumber = view.Function().bus;
  config.AdapterInterfaceType = PCIBus;
  config.BusInterruptLevel = interruptLine;
  config.BusInterruptVector = interruptLine;
  config.VideoPortGetProcAddress = FindPortService;
  config.DriverRegistryPath = registryPath.data();
  config.SystemMemorySize = kernel_.machine.config().systemMemorySize;
  UCHAR again = FALSE;
  // The configuration and its registry path live only until this call returns. `again` is not
  // looked at, since StartViews makes one call for each function.
  return miniport_.HwFindAdapter(view.Extension(), nullptr, nullptr, &config, &again);
}

void VideoPort::Stop() {
  std::lock_guard lock(entry_);
  for (View& view : views_) {
    // The callback is optional. SetPowerState locks entry_ a second time on this thread.
    if (!view.IsSecondaryDisplay() && miniport_.HwSetPowerState != nullptr) view.SetPowerState(VideoPowerShutdown);
  }
  Unload();
}

void VideoPort::Unload() {
  // The order matters. The interrupt handler, timers and queued calls can point into the views and
  // the miniport's code, so they go first; the code goes last.
  kernel_.processor.Halt();
  views_.clear();
  module_.reset();
}

View& VideoPort::ViewOf(const void* extension) {
  const auto view = std::ranges::find(views_, extension, &View::Extension);
  if (view == views_.end()) throw std::logic_error("a video port service was called with a stray device extension");
  return *view;
}

View& VideoPort::AddView(PciAddress function, bool isSecondaryDisplay) {
  // The number is the count of views so far, so it equals the view's place in views_: the first is
  // 0.
  View& view = views_.emplace_back(*this, static_cast<int>(views_.size()), function, isSecondaryDisplay);
  kernel_.machine.registry().CreateKey(view.KeyPath());
  return view;
}

VP_STATUS VideoPort::CallVideoBios(VIDEO_X86_BIOS_ARGUMENTS& arguments) {
  if (!kernel_.machine.adapter().config().bootDevice) return ERROR_INVALID_PARAMETER;
  // Recorded before the call, so the list keeps the registers as they were passed in. Calls
  // refused above are not recorded.
  biosCalls_.push_back(arguments);
  return videoBios_(arguments);
}

}  // namespace sim
