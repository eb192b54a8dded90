// The newer builds' viewport frame on each family board against the processor's, and the boards outside the family.
#include <gmock/gmock.h>

#include "tests/maxplugin/card_frame.h"

namespace zrv::test {
namespace {

using Cards = CardRoads<HostGraphicsWindow>;

TEST_P(Cards, TheCardsFrameIsTheSoftwaresWithItsReadBackAndHits) {
  const CardFrame software = Draw(false);
  ExpectTheRoadsAgree(software, Draw(true));
}

// The boards whose renderer names the product's family.
INSTANTIATE_TEST_SUITE_P(Family, Cards,
                         ::testing::Combine(::testing::Values("zrvmaxgl5", "zrvmaxgl4"),
                                            ::testing::Values(sim::Generation::kG2, sim::Generation::kG3)),
                         BuildOnBoardName);

class OtherBoards : public Cards {};

// Their renderer names another family, on the card and on the processor alike.
TEST_P(OtherBoards, HandTheHostToItsOwnDriver) {
  for (const bool card : {true, false}) {
    EXPECT_FALSE(Open(card)) << "a renderer outside the family is not the plug-in's";
    EXPECT_THAT(File(kHostIni), ::testing::HasSubstr("GFXDevice=GDI6.hdi"));
    ShutDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Outside, OtherBoards,
                         ::testing::Combine(::testing::Values("zrvmaxgl5"),
                                            ::testing::Values(sim::Generation::kG1, sim::Generation::kG4)),
                         BuildOnBoardName);

}  // namespace
}  // namespace zrv::test
