/*
 * Checks a form's links and the moves next_field makes, and returns what is wrong as lines of
 * text, empty when nothing is. Both checks loop over one table that ties an arrow key to its link
 * in FormField, its expected target in FieldMoves and its direction on the screen.
 */
#include "tests/support/form_links.h"

#include <cstdint>
#include <set>

#include "textui/keyboard.h"

namespace test_support {

using namespace textui;  // the back-ends stand in for the library's own

namespace {

struct Arrow {
  const char* name;
  std::uint16_t key;
  std::uint8_t FormField::*link;
  int FieldMoves::*expected;
  // True when `to` lies the way of the key from `from`.
  bool (*points_its_way)(const FormField& from, const FormField& to);
};

// The comparisons are strict and look at one coordinate: Right from column 10 to column 30 passes
// whatever the rows, while a link to the same column fails for both Left and Right.
const Arrow arrows[] = {
    {"Left", key_left, &FormField::left, &FieldMoves::left,
     [](const FormField& from, const FormField& to) { return to.col < from.col; }},
    {"Right", key_right, &FormField::right, &FieldMoves::right,
     [](const FormField& from, const FormField& to) { return to.col > from.col; }},
    {"Up", key_up, &FormField::up, &FieldMoves::up,
     [](const FormField& from, const FormField& to) { return to.row < from.row; }},
    {"Down", key_down, &FormField::down, &FieldMoves::down,
     [](const FormField& from, const FormField& to) { return to.row > from.row; }},
};

std::string where(int field, const Arrow& arrow) {
  return arrow.name + std::string(" from field ") + std::to_string(field);
}

}  // namespace

std::vector<std::string> link_faults(const FormField* fields, int count) {
  std::vector<std::string> faults;
  for (int i = 0; i < count; ++i) {
    for (const Arrow& arrow : arrows) {
      const int link = fields[i].*arrow.link;
      if (link == no_link) continue;
      const std::string link_text = " leads to field " + std::to_string(link);
      // The range check comes first because the later branches use the link as an index. The chain
      // also limits a link to one line, the first fault that applies.
      if (link >= count) {
        faults.push_back(where(i, arrow) + link_text + ", beyond the form");
      } else if (next_field(fields, count, i, arrow.key) != link) {
        faults.push_back(where(i, arrow) + link_text + ", which cannot be entered");
      } else if (!arrow.points_its_way(fields[i], fields[link])) {
        faults.push_back(where(i, arrow) + link_text + ", the other way on the screen");
      }
    }
  }
  return faults;
}

std::vector<std::string> move_faults(const FormField* fields, int count,
                                     const std::vector<FieldMoves>& moves) {
  std::vector<std::string> faults;
  std::set<int> seen;
  for (const FieldMoves& move : moves) {
    seen.insert(move.field);
    if (move.field < 0 || move.field >= count) {
      faults.push_back("field " + std::to_string(move.field) + " is not in the form");
      // An index outside the form must not reach next_field.
      continue;
    }
    for (const Arrow& arrow : arrows) {
      const int expected = move.*arrow.expected;
      const int actual = next_field(fields, count, move.field, arrow.key);
      if (actual != expected) {
        faults.push_back(where(move.field, arrow) + " goes to field " + std::to_string(actual) +
                         ", not " + std::to_string(expected));
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    // Fields are looked up by number, so the order of moves does not matter and a repeated field
    // is checked again but counts once here.
    if (seen.count(i) == 0) faults.push_back("field " + std::to_string(i) + " has no moves");
  }
  return faults;
}

}  // namespace test_support
