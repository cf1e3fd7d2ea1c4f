// The field tables of the main and transformation menus: each field name is
// the row of its setting, every link leads to a field that can be entered
// the way its key points, and each arrow moves the cursor to the field
// beside it on the screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/app/convert_session.h"
#include "convert/app/main_menu.h"
#include "convert/app/transform_menu.h"
#include "textui/testing/form_links.h"

namespace convert {
namespace {

using Faults = std::vector<std::string>;

// A field, the setting its row edits, then where Left, Right, Up and Down lead.
struct Row {
  int field;
  const void* value;
  int left, right, up, down;
};

struct Menu {
  const char* name;
  const textui::FormField* fields;
  int count;
  std::vector<Row> rows;

  std::vector<textui::testing::FieldMoves> moves() const {
    std::vector<textui::testing::FieldMoves> all;
    for (const Row& r : rows) all.push_back({r.field, r.left, r.right, r.up, r.down});
    return all;
  }
};

const Environment& e = session.environment;

Menu main_menu() {
  using namespace main_menu_field;
  return {"main menu", main_menu_fields, main_menu_field_count, {
      {in_file, e.in_file_name, in_file, action, in_zeros, in_int_digits},
      {out_file, e.out_file_name, action, out_file, out_zeros, out_int_digits},
      {action, &e.action, in_file, out_file, in_units, options},
      {in_zeros, &e.in_zero_suppression, in_zeros, in_mode, in_zeros, in_file},
      {out_zeros, &e.out_zero_suppression, in_units, out_mode, out_zeros, out_file},
      {in_int_digits, &e.in_int_digits, in_int_digits, in_dec_digits, in_file, in_int_digits},
      {in_dec_digits, &e.in_dec_digits, in_int_digits, in_eob, in_file, in_dec_digits},
      {out_int_digits, &e.out_int_digits, out_eob, out_dec_digits, out_file, out_int_digits},
      {out_dec_digits, &e.out_dec_digits, out_int_digits, out_dec_digits, out_file,
       out_dec_digits},
      {in_units, &e.in_units, in_mode, out_zeros, in_units, in_file},
      {options, &e.output_options, arcs, out_eob, action, options},
      {in_eob, &e.in_block_end, in_dec_digits, arcs, in_file, in_eob},
      {out_eob, &e.out_block_end, options, out_int_digits, out_file, out_eob},
      {out_mode, &e.out_coordinate_mode, out_zeros, out_units, out_mode, out_file},
      {in_mode, &e.in_coordinate_mode, in_zeros, in_units, in_mode, in_file},
      {out_units, &e.out_units, out_mode, out_units, out_units, out_file},
      {arcs, &e.arc_mode, in_eob, options, in_file, d03_modal},
      {d03_modal, &e.d03_modal, in_eob, options, arcs, d03_modal},
  }};
}

Menu transform_menu() {
  using namespace transform_field;
  return {"transformation menu", transform_fields, transform_field_count, {
      {x_offset, &e.x_offset, x_offset, y_offset, x_offset, save_button},
      {y_offset, &e.y_offset, x_offset, scale_x, y_offset, rotation},
      {rotation, &e.rotation.degrees, save_button, mirror, y_offset, chord_angle},
      {mirror, &e.mirror, rotation, mirror, scale_x, mirror},
      {scale_x, &e.scale_x, y_offset, scale_y, scale_x, mirror},
      {scale_y, &e.scale_y, scale_x, scale_y, scale_y, mirror},
      {save_button, nullptr, save_button, rotation, x_offset, save_button},
      {chord_angle, &e.chord_angle.degrees, chord_angle, chord_angle, rotation, chord_angle},
  }};
}

const Menu menus[] = {main_menu(), transform_menu()};

TEST(MenuTables, EachFieldNameIsTheRowOfItsSetting) {
  for (const Menu& menu : menus) {
    SCOPED_TRACE(menu.name);
    ASSERT_EQ(menu.rows.size(), static_cast<std::size_t>(menu.count));
    for (const Row& row : menu.rows) {
      EXPECT_EQ(menu.fields[row.field].value, row.value) << "field " << row.field;
    }
  }
}

TEST(MenuTables, EveryLinkLeadsToAFieldThatCanBeEnteredTheWayItsKeyPoints) {
  for (const Menu& menu : menus) {
    EXPECT_EQ(textui::testing::link_faults(menu.fields, menu.count), Faults{}) << menu.name;
  }
}

TEST(MenuTables, EachArrowMovesToTheFieldBesideIt) {
  for (const Menu& menu : menus) {
    EXPECT_EQ(textui::testing::move_faults(menu.fields, menu.count, menu.moves()), Faults{})
        << menu.name;
  }
}

TEST(MenuTables, TheTransformationMenuOpensOnItsButtonThatSaves) {
  EXPECT_EQ(transform_first_field, transform_field::save_button);
  EXPECT_EQ(transform_fields[transform_field::save_button].kind, textui::kind_button);
  EXPECT_EQ(transform_fields[transform_field::save_button].on_change, &save_environment_pressed);
}

}  // namespace
}  // namespace convert
