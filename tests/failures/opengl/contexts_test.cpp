// Creating a context, making it current and deleting it, with each call of a service failing once.
#include "tests/failures/opengl/gl_scenarios.h"

namespace zrv::test {
namespace {

class ContextLife : public ProgramWindow {
 public:
  using ProgramWindow::ProgramWindow;

  bool Run() {
    const HGLRC context = wglCreateContext(dc());
    if (context == nullptr) return false;
    bool current = wglMakeCurrent(dc(), context);
    if (current) {
      glClearColor(0, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glFinish();
      current = TakeErrors("clear") && wglMakeCurrent(nullptr, nullptr);
      EXPECT_EQ(wglGetCurrentContext(), current ? nullptr : context);
      if (!current) wglMakeCurrent(nullptr, nullptr);
    } else {
      EXPECT_EQ(wglGetCurrentContext(), nullptr) << "a failed make-current leaves a context current";
    }
    // A context that was made must go, failure or not: what it held is counted at shut-down.
    EXPECT_TRUE(wglDeleteContext(context));
    return current;
  }
};

class Contexts : public ::testing::TestWithParam<GlCase> {};

TEST_P(Contexts, AreRefusedOrMadeAndGoWithoutATrace) {
  SweepFailures<ContextLife>(DesktopOf(GetParam().generation), {GetParam().service, GetParam().part, GetParam().parts});
}

INSTANTIATE_TEST_SUITE_P(, Contexts,
                         ::testing::ValuesIn(InParts(EveryBoardAndService(),
                                                     [](const GlCase& each) {
                                                       return UserAllocationParts(each, 8, 2);
                                                     })),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
}  // namespace zrv::test
