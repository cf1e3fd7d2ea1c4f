// Checks of a form's links for the tests of each program's forms: the
// links lead to fields that can be entered and point the way their keys
// do, and the arrows move the cursor as the screen says they should.
#pragma once

#include <string>
#include <vector>

#include "textui/form.h"

namespace test_support {

// Where the four arrows lead from one field; the field itself where a key
// leads nowhere.
struct FieldMoves {
  int field;
  int left, right, up, down;
};

// One line per link that leads beyond the form, onto a field that cannot be
// entered, or against its key on the screen (Right to a field that does not
// start further right, Up to one that does not start higher up, ...).
std::vector<std::string> link_faults(const textui::FormField* fields, int count);

// One line per arrow whose field next_field gives differs from `moves`, and
// per field of the form that `moves` leaves out.
std::vector<std::string> move_faults(const textui::FormField* fields, int count,
                                     const std::vector<FieldMoves>& moves);

}  // namespace test_support
