#include "convert/engine/part_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace convert {
namespace {

std::string joined(const PartHead& head) {
  std::string text;
  for (const std::string& block : head.blocks()) text += block + "|";
  return text;
}

// The head keeps what a reader needs, in the order it needs it: format,
// units and image polarity once (the last), macros and apertures once each
// in the order written, the object parameters in force last.
TEST(PartHead, KeepsWhatAPartNeeds) {
  struct Case {
    std::vector<const char*> noted;  // "G70"-like entries are units codes
    const char* head;
  };
  const Case cases[] = {
      {{}, ""},
      {{"FSLAX25Y25*MOIN*"}, "%FSLAX25Y25*%|%MOIN*%|"},
      {{"ADD10C,0.01*", "FSLAX23Y23*", "IPPOS*", "MOMM*"},
       "%FSLAX23Y23*%|%MOMM*%|%IPPOS*%|%ADD10C,0.01*%|"},
      {{"FSLAX23Y23*", "G70"}, "%FSLAX23Y23*%|G70|"},
      {{"FSLAX23Y23*", "AMBOX*21,1,$1,$2,0,0,0*", "ADD11BOX,1X2*", "AMBOX*21,1,$1,$2,0,0,0*",
        "ADD11BOX,1X2*"},
       "%FSLAX23Y23*%|%AMBOX*21,1,$1,$2,0,0,0*%|%ADD11BOX,1X2*%|"},
      {{"FSLAX23Y23*", "LPC*", "LNTOP*", "LPD*", "LMX*", "TF.FileFunction,Copper*", "LPC*"},
       "%FSLAX23Y23*%|%LMX*%|%LPC*%|"},
  };
  for (const Case& c : cases) {
    PartHead head;
    for (const char* n : c.noted) {
      if (n[0] == 'G') {
        head.note_units_code(n);
      } else {
        head.note_parameter(n);
      }
    }
    EXPECT_EQ(joined(head), c.head);
  }
}

TEST(PartHead, WithoutAFormatItIsEmpty) {
  PartHead head;
  head.note_parameter("ADD10C,0.01*");
  EXPECT_TRUE(head.empty());
  head.note_parameter("FSLAX23Y23*");
  EXPECT_FALSE(head.empty());
  head.reset();
  EXPECT_TRUE(head.empty());
  EXPECT_EQ(joined(head), "");
}

}  // namespace
}  // namespace convert
