/*
 * Builds the table of the settings form: where each field stands, which setting it edits, which
 * field each arrow key leads to and what runs after a change. The fields work on the session's
 * settings directly, and their change routines find the session through active_session. A change
 * to a port setting also opens the port again.
 */
#include "plot/settings_form.h"

#include <cstddef>

#include "plot/port_setup.h"
#include "plot/screen_session.h"

namespace plot {

namespace {

using textui::FormField;
using textui::no_link;

// The form passes only the changed value, which is not needed here. active_session must be set
// before the form runs, since it is used without a check.
int mark_changed(void*) {
  active_session->settings_changed = 1;
  return 1;
}

// A port setting changed: reopen the port at once, so its outcome is logged.
int mark_changed_and_set_up_port(void* value) {
  mark_changed(value);
  set_up_port(*active_session);
  return 1;
}

// Serves both COM# and LPT#: 1 and 4 are accepted, 0 and 5 refused.
int accepts_port_number(int16_t number) { return number >= 1 && number <= 4 ? 1 : 0; }

// Six bytes hold the five characters and their end byte.
constexpr char env_captions[2][6] = {"-.env", "+.env"};

// A null-ended list of the captions, as the form takes its choices.
template <std::size_t count, std::size_t length>
void list_choices(const char* (&list)[count + 1], const char (&captions)[count][length]) {
  // The list keeps pointers, not copies, so the captions must outlive the form. Two captions need
  // a list of three: two pointers and the null that ends it.
  for (std::size_t i = 0; i < count; ++i) list[i] = captions[i];
  list[count] = nullptr;
}

}  // namespace

// The links are indexes into this array, so the entries must stay in the order of the field
// numbers; the kind_none entry keeps place 5 filled, and no link leads to it.
SettingsForm::SettingsForm(TransmitSettings& settings)
    : fields{
          // kind, width, row, col, left, right, up, down, label, value, aux, on_change
          // clang-format off
          {textui::kind_text, 30, 5, 27, field_bits, field_options, no_link, field_parity, "File Name",
           settings.plot_file_name, {.text = textui::accept_always}, mark_changed},
          {textui::kind_choice, 4, 5, 1, no_link, field_port, no_link, no_link, "Baud", &settings.baud_choice,
           {.choices = baud_choices_}, mark_changed_and_set_up_port},
          {textui::kind_choice, 8, 5, 8, field_baud, field_bits, no_link, field_com, "Port", &settings.port_choice,
           {.choices = port_choices_}, mark_changed_and_set_up_port},
          {textui::kind_pairs, 15, 5, 61, field_file_name, no_link, no_link, field_lpt, "Options",
           &settings.env_choice, {.choices = env_choices_}, mark_changed},
          {textui::kind_choice, 4, 5, 19, field_port, field_file_name, no_link, field_parity, "Bits",
           &settings.bits_choice, {.choices = bits_choices_}, mark_changed_and_set_up_port},
          // clang-format on
          {textui::kind_none, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, {}, nullptr},
          // clang-format off
          {textui::kind_int, 4, 11, 10, field_baud, field_parity, field_port, no_link, "COM#", &settings.com_number,
           {.integer = accepts_port_number}, mark_changed_and_set_up_port},
          {textui::kind_choice, 6, 11, 18, field_com, field_lpt, field_bits, no_link, "Parity",
           &settings.parity_choice, {.choices = parity_choices_}, mark_changed_and_set_up_port},
          {textui::kind_int, 4, 11, 66, field_parity, no_link, field_options, no_link, "LPT#", &settings.lpt_number,
           {.integer = accepts_port_number}, mark_changed_and_set_up_port},
          // clang-format on
      } {
  // The fields above took only the addresses of these lists, so filling them now is early enough,
  // as long as it is done before the form is shown.
  list_choices(baud_choices_, baud_captions);
  list_choices(port_choices_, port_captions);
  list_choices(bits_choices_, bits_captions);
  list_choices(parity_choices_, parity_captions);
  list_choices(env_choices_, env_captions);
}

}  // namespace plot
