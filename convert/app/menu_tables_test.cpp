// The field tables of the main and transformation menus: each field name is
// the row of its setting, every link leads to a field that can be entered
// the way its key points, and each arrow moves the cursor to the field
// beside it on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/app/convert_session.h"
#include "convert/app/main_menu.h"
#include "convert/app/transform_menu.h"
#include "tests/support/form_links.h"

namespace convert {
namespace {

using Faults = std::vector<std::string>;

// Where an arrow leaves the cursor in the field it was in.
constexpr int stays = -1;

// A field, the setting its row edits, then where Left, Right, Up and Down lead.
struct Row {
  // Index into the menu's field table. It is a plain int so that the enumerators of both menus
  // fit, and so does the -1 of stays.
  int field;
  // Address of the setting, untyped because the settings have different types; null for a field
  // that edits none, such as the save button.
  const void* value;
  // Each is a field's index, or stays where the arrow must not move the cursor.
  int left, right, up, down;
};

// One menu's real field table, borrowed by pointer and count, beside the rows it is expected to
// match. The name labels failures, as both menus go through the same tests.
struct Menu {
  const char* name;
  const textui::FormField* fields;
  int count;
  std::vector<Row> rows;

  // Turns the rows into the form move_faults takes, in which an arrow that does not move has the
  // field itself as its target.
  std::vector<test_support::FieldMoves> moves() const {
    std::vector<test_support::FieldMoves> all;
    for (const Row& r : rows) {
      // For field_in_file, number 0, the row says stays, field_action, field_in_zeros,
      // field_in_int_digits; out come 0, 2, 3 and 5. The -1 cannot be mistaken for a field, since
      // they count from 0.
      const auto to = [&r](int field) { return field == stays ? r.field : field; };
      all.push_back({r.field, to(r.left), to(r.right), to(r.up), to(r.down)});
    }
    return all;
  }
};

// Has to be a reference: the tests compare addresses, and a copy of the environment would have
// other addresses than the ones in the field tables.
const Environment& e = session.environment;

// The expected moves are written out by hand and not read from main_menu_fields, so a wrong link
// there shows up as a difference. Moves need not be reversible: Down from the input zeros, mode
// and units all leads to field_in_file, but Up from there leads to the zeros alone.
Menu main_menu() {
  return {
      "main menu",
      main_menu_fields,
      main_menu_field_count,
      {
          {field_in_file, e.in_file_name, stays, field_action, field_in_zeros, field_in_int_digits},
          {field_out_file, e.out_file_name, field_action, stays, field_out_zeros,
           field_out_int_digits},
          {field_action, &e.action, field_in_file, field_out_file, field_in_units, field_options},
          {field_in_zeros, &e.in_format.zero_suppression, stays, field_in_mode, stays,
           field_in_file},
          {field_out_zeros, &e.out_format.zero_suppression, field_in_units, field_out_mode, stays,
           field_out_file},
          {field_in_int_digits, &e.in_format.int_digits, stays, field_in_dec_digits, field_in_file,
           stays},
          {field_in_dec_digits, &e.in_format.dec_digits, field_in_int_digits, field_in_eob,
           field_in_file, stays},
          {field_out_int_digits, &e.out_format.int_digits, field_out_eob, field_out_dec_digits,
           field_out_file, stays},
          {field_out_dec_digits, &e.out_format.dec_digits, field_out_int_digits, stays,
           field_out_file, stays},
          {field_in_units, &e.in_format.units, field_in_mode, field_out_zeros, stays,
           field_in_file},
          {field_options, &e.output_options, field_arcs, field_out_eob, field_action, stays},
          {field_in_eob, &e.in_block_end, field_in_dec_digits, field_arcs, field_in_file, stays},
          {field_out_eob, &e.out_block_end, field_options, field_out_int_digits, field_out_file,
           stays},
          {field_out_mode, &e.out_format.coordinate_mode, field_out_zeros, field_out_units, stays,
           field_out_file},
          {field_in_mode, &e.in_format.coordinate_mode, field_in_zeros, field_in_units, stays,
           field_in_file},
          {field_out_units, &e.out_format.units, field_out_mode, stays, stays, field_out_file},
          {field_arcs, &e.arc_mode, field_in_eob, field_options, field_in_file, field_d03_modal},
          {field_d03_modal, &e.d03_modal, field_in_eob, field_options, field_arcs, stays},
      }};
}

// Same layout for the transformation menu. The chord angle and the aperture table have nothing
// beside them, so both Left and Right stay.
Menu transform_menu() {
  return {
      "transformation menu",
      transform_fields,
      transform_field_count,
      {
          {field_x_offset, &e.x_offset, stays, field_y_offset, stays, field_save_button},
          {field_y_offset, &e.y_offset, field_x_offset, field_scale_x, stays, field_rotation},
          {field_rotation, &e.rotation.degrees, field_save_button, field_mirror, field_y_offset,
           field_chord_angle},
          {field_mirror, &e.mirror, field_rotation, stays, field_scale_x, stays},
          {field_scale_x, &e.scale_x, field_y_offset, field_scale_y, stays, field_mirror},
          {field_scale_y, &e.scale_y, field_scale_x, stays, stays, field_mirror},
          {field_save_button, nullptr, stays, field_rotation, field_x_offset, field_aperture_table},
          {field_chord_angle, &e.chord_angle.degrees, stays, stays, field_rotation,
           field_aperture_table},
          {field_aperture_table, e.aperture_table, stays, stays, field_chord_angle, stays},
      }};
}

// Built before the tests start. It takes addresses from the session without reading any setting,
// so the values held there do not matter. It must stay below e, which both functions use.
const Menu menus[] = {main_menu(), transform_menu()};

// Catches an enum and a table that have come apart: if two rows change places, the name of one
// finds the address of the other's setting.
TEST(MenuTables, EachFieldNameIsTheRowOfItsSetting) {
  for (const Menu& menu : menus) {
    SCOPED_TRACE(menu.name);
    // A field added to a table without a row here fails at this point. ASSERT ends the whole test,
    // so the menus after this one are not looked at.
    ASSERT_EQ(menu.rows.size(), static_cast<std::size_t>(menu.count));
    for (const Row& row : menu.rows) {
      // Compares pointers, not the values of the settings.
      EXPECT_EQ(menu.fields[row.field].value, row.value) << "field " << row.field;
    }
  }
}

// Checks a table against itself, with no use of the expected rows.
TEST(MenuTables, EveryLinkLeadsToAFieldThatCanBeEnteredTheWayItsKeyPoints) {
  for (const Menu& menu : menus) {
    // Comparing with an empty list, and not just testing for one, makes a failure print the faults
    // found.
    EXPECT_EQ(test_support::link_faults(menu.fields, menu.count), Faults{}) << menu.name;
  }
}

// Checks the tables against the hand-written moves, so a link that is valid in itself but leads to
// the wrong neighbour fails here.
TEST(MenuTables, EachArrowMovesToTheFieldBesideIt) {
  for (const Menu& menu : menus) {
    // EXPECT lets the loop go on, so one run reports the faults of both menus.
    EXPECT_EQ(test_support::move_faults(menu.fields, menu.count, menu.moves()), Faults{})
        << menu.name;
  }
}

// Ties together three things kept apart in the code: the field the menu starts on, that field's
// kind and the routine it calls.
TEST(MenuTables, TheTransformationMenuOpensOnItsButtonThatSaves) {
  EXPECT_EQ(transform_first_field, field_save_button);
  EXPECT_EQ(transform_fields[field_save_button].kind, textui::kind_button);
  EXPECT_EQ(transform_fields[field_save_button].on_change, &save_environment_pressed);
}

}  // namespace
}  // namespace convert
