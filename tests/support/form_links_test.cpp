// The form-link checks find each kind of miswired link and wrong move.
#include "tests/support/form_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_support {
namespace {

using namespace textui;

using Faults = std::vector<std::string>;

char text[6] = "";

// 0 | 1 on row 5, 2 below them on row 9, 3 an empty record.
FormField form[] = {
    {kind_text, 5, 5, 10, no_link, 1, no_link, 2, nullptr, text, {}, nullptr},
    {kind_text, 5, 5, 30, 0, no_link, no_link, 2, nullptr, text, {}, nullptr},
    {kind_text, 5, 9, 20, 0, 1, 0, no_link, nullptr, text, {}, nullptr},
    {kind_none, 0, 0, 0, no_link, no_link, no_link, no_link, nullptr, nullptr, {}, nullptr},
};

// Columns are field, left, right, up, down. An arrow without a link repeats the field's own
// number, as right and up do for field 1, and all four for the empty record 3.
const std::vector<FieldMoves> form_moves = {
    {0, 0, 1, 0, 2},
    {1, 0, 1, 1, 2},
    {2, 0, 1, 0, 2},
    {3, 3, 3, 3, 3},
};

TEST(FormLinks, AWellWiredFormHasNoFaults) {
  EXPECT_EQ(link_faults(form, 4), Faults{});
  EXPECT_EQ(move_faults(form, 4, form_moves), Faults{});
}

TEST(FormLinks, EachMiswiredLinkIsNamed) {
  // The last two cases sit on the edge of the strict comparison: field 2 is not above itself, and
  // fields 0 and 1 share row 5, so neither is below the other.
  struct Case {
    int field;
    std::uint8_t FormField::*link;
    std::uint8_t to;
    const char* fault;
  } cases[] = {
      {0, &FormField::right, 7, "Right from field 0 leads to field 7, beyond the form"},
      {0, &FormField::down, 3, "Down from field 0 leads to field 3, which cannot be entered"},
      {2, &FormField::right, 0, "Right from field 2 leads to field 0, the other way on the screen"},
      {2, &FormField::up, 2, "Up from field 2 leads to field 2, the other way on the screen"},
      {0, &FormField::down, 1, "Down from field 0 leads to field 1, the other way on the screen"},
  };
  for (const Case& c : cases) {
    // A fresh copy per case leaves one link miswired at a time, so the exact comparison also shows
    // that no other link is reported.
    FormField fields[4] = {form[0], form[1], form[2], form[3]};
    fields[c.field].*c.link = c.to;
    EXPECT_EQ(link_faults(fields, 4), Faults{c.fault});
  }
}

TEST(FormLinks, MovesThatDifferOrAreMissingAreNamed) {
  std::vector<FieldMoves> moves = form_moves;
  // The form leads down from 1 to 2, so expecting 0 gives the first line. Dropping the last entry
  // leaves field 3 without moves, which is reported after the faults found in the list itself.
  moves[1].down = 0;
  moves.pop_back();
  moves.push_back({9, 0, 0, 0, 0});
  EXPECT_EQ(move_faults(form, 4, moves),
            (Faults{"Down from field 1 goes to field 2, not 0", "field 9 is not in the form",
                    "field 3 has no moves"}));
}

}  // namespace
}  // namespace test_support
