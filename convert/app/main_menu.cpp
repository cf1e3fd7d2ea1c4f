/*
 * Describes the main menu as a table of fields and runs it as a form. A row joins a place on the
 * screen, the address of a setting in the session's environment and the four fields the arrows
 * lead to. Links are row numbers taken from MainMenuField, so a row moved here must move in that
 * enum too, or links and settings go to the wrong field. main_menu_screen draws the fixed texts
 * and then passes the table to the form, together with the current field kept in the session.
 */
#include "convert/app/main_menu.h"

#include "convert/app/convert_session.h"
#include "convert/app/titles.h"
#include "textui/screen.h"

namespace convert {

namespace {

using textui::FormField;
using textui::kind_choice;
using textui::kind_flags;
using textui::kind_pairs;
using textui::kind_text;

// Stands in a link where an arrow has nowhere to go, as to the left of the input file name.
constexpr std::uint8_t none = textui::no_link;

// This list and those below end with nullptr because their lengths differ, from two entries to
// eight, and a row passes no count along.
constexpr const char* const action_choices[] = {"Convert", "Inspect", "Split", nullptr};
constexpr const char* const in_zero_choices[] = {"Trailing", "Leading", nullptr};
// The output has one entry more than the input list above, so the two sides cannot share a list as
// they do for digits, units, block ends and modes.
constexpr const char* const out_zero_choices[] = {"Trailing", "Leading", "All", nullptr};
// Six entries, 0 to 5, against seven for the decimals below; both sides of the menu use the same
// pair of lists.
constexpr const char* const int_digit_choices[] = {"0", "1", "2", "3", "4", "5", nullptr};
constexpr const char* const dec_digit_choices[] = {"0", "1", "2", "3", "4", "5", "6", nullptr};
constexpr const char* const unit_choices[] = {"Inch", "MM", nullptr};
// Belongs to a kind_flags field: the entries are switched one by one and do not exclude each
// other. The help text explains them under these same short names, so a name changed here must
// change there as well.
constexpr const char* const option_choices[] = {"D", "G",  "G54",  "LF",   "XY",
                                                "%", "Sh", "Arcs", nullptr};
constexpr const char* const block_end_choices[] = {"*", "$", "CR", "LF", nullptr};
constexpr const char* const mode_choices[] = {"Incremental", "Absolute", nullptr};
constexpr const char* const arc_choices[] = {"Quadrant", "360", nullptr};
// The one list used with kind_pairs, for the D03 field.
constexpr const char* const d03_choices[] = {"No", "Yes", nullptr};

// Every row of the table uses this, so no field of this menu has a change routine of its own.
constexpr textui::ChangeRoutine unchanged = textui::accept_always;

// Fills the choices member of a row's extra data. The two file-name rows fill the text member
// instead, with their validator, so the member set has to suit the row's kind.
constexpr textui::FieldAux choices(textui::ChoiceTable table) { return {.choices = table}; }

}  // namespace

// Gives 1 to accept and 0 to refuse. The scan runs to the end of the text, so a blank in last
// place counts too: "PLATE.GBR" gives 1, while "MY PLATE.GBR" and "PLATE.GBR " give 0. Blank means
// a space or a tab here; other characters pass.
int accept_file_name(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == ' ' || *c == '\t') return 0;
  }
  return 1;
}

// Kind, width, row, column, links left, right, up, down; label, value,
// choices or validator, change routine.
const FormField main_menu_fields[main_menu_field_count] = {
    // clang-format off
    {kind_text, 30, 10, 1, none, field_action, field_in_zeros, field_in_int_digits,
     nullptr, session.environment.in_file_name, {.text = accept_file_name}, unchanged},
    {kind_text, 30, 10, 46, field_action, none, field_out_zeros, field_out_int_digits,
     nullptr, session.environment.out_file_name, {.text = accept_file_name}, unchanged},
    {kind_choice, 7, 9, 35, field_in_file, field_out_file, field_in_units, field_options,
     nullptr, &session.environment.action, choices(action_choices), unchanged},
    {kind_choice, 8, 5, 1, none, field_in_mode, none, field_in_file,
     nullptr, &session.environment.in_format.zero_suppression, choices(in_zero_choices), unchanged},
    {kind_choice, 8, 5, 47, field_in_units, field_out_mode, none, field_out_file,
     nullptr, &session.environment.out_format.zero_suppression, choices(out_zero_choices), unchanged},
    // clang-format on
    // The digit columns start a row higher than the other choices, so the
    // six of the decimals ends above the message line.
    {kind_choice, 3, 15, 1, none, field_in_dec_digits, field_in_file, none, "m",
     &session.environment.in_format.int_digits, choices(int_digit_choices), unchanged},
    {kind_choice, 3, 15, 6, field_in_int_digits, field_in_eob, field_in_file, none, "n",
     &session.environment.in_format.dec_digits, choices(dec_digit_choices), unchanged},
    {kind_choice, 3, 15, 68, field_out_eob, field_out_dec_digits, field_out_file, none, "m",
     &session.environment.out_format.int_digits, choices(int_digit_choices), unchanged},
    {kind_choice, 3, 15, 73, field_out_int_digits, none, field_out_file, none, "n",
     &session.environment.out_format.dec_digits, choices(dec_digit_choices), unchanged},
    {kind_choice, 4, 5, 26, field_in_mode, field_out_zeros, none, field_in_file, nullptr,
     &session.environment.in_format.units, choices(unit_choices), unchanged},
    {kind_flags, 7, 14, 35, field_arcs, field_out_eob, field_action, none, nullptr,
     &session.environment.output_options, choices(option_choices), unchanged},
    {kind_choice, 3, 18, 15, field_in_dec_digits, field_arcs, field_in_file, none, "EOB",
     &session.environment.in_block_end, choices(block_end_choices), unchanged},
    {kind_choice, 3, 18, 60, field_options, field_out_int_digits, field_out_file, none, "EOB",
     &session.environment.out_block_end, choices(block_end_choices), unchanged},
    {kind_choice, 11, 5, 58, field_out_zeros, field_out_units, none, field_out_file, nullptr,
     &session.environment.out_format.coordinate_mode, choices(mode_choices), unchanged},
    {kind_choice, 11, 5, 12, field_in_zeros, field_in_units, none, field_in_file, nullptr,
     &session.environment.in_format.coordinate_mode, choices(mode_choices), unchanged},
    {kind_choice, 4, 5, 72, field_out_mode, none, none, field_out_file, nullptr,
     &session.environment.out_format.units, choices(unit_choices), unchanged},
    {kind_choice, 8, 15, 21, field_in_eob, field_options, field_in_file, field_d03_modal, "Arcs",
     &session.environment.arc_mode, choices(arc_choices), unchanged},
    {kind_pairs, 9, 21, 21, field_in_eob, field_options, field_arcs, none, "D03 Modal",
     &session.environment.d03_modal, choices(d03_choices), unchanged},
};

// The headings go out before run_form because that call keeps control while the user is in the
// menu. The current field lives in the session and not in a local variable, so it outlasts this
// call.
int main_menu_screen() {
  textui::write_heading(1, title_text().c_str());
  // The captions stand in row 3, over the input fields on the left and the output fields on the
  // right, whose first row is 5.
  textui::write_text(3, 13, textui::role_caption, "I N P U T");
  textui::write_text(3, 58, textui::role_caption, "O U T P U T");
  // The text behind c_str() lasts until this statement ends, which covers the whole run of the
  // form.
  return textui::run_form(banner_text().c_str(), main_menu_fields, &session.main_menu_current,
                          main_menu_field_count);
}

}  // namespace convert
