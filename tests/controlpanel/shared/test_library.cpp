// The test program stands for a page library whose page is never made.
#include "controlpanel/shared/com_server.h"

namespace zrv::page {

const PageLibrary kPageLibrary = {CLSID_MonitorPage, "zrvrptest", [] { return true; },
                                  [] { return static_cast<pagekit::PropertyPage*>(nullptr); }};

}  // namespace zrv::page
