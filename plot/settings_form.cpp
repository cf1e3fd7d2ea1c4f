#include "plot/settings_form.h"

#include "plot/plot_session.h"
#include "plot/port_setup.h"

namespace plot {

namespace {

using textui::FormField;
using textui::no_link;

int mark_changed(void*) {
  session.settings_changed = 1;
  return 1;
}

// A port setting changed: reopen the port at once, so its outcome is logged.
int mark_changed_and_set_up_port(void* value) {
  mark_changed(value);
  set_up_port();
  return 1;
}

int accepts_port_number(int16_t number) { return number >= 1 && number <= 4 ? 1 : 0; }

const char* const env_captions[] = {"-.env", "+.env", nullptr};

}  // namespace

const FormField settings_form[settings_field_count] = {
    // kind, width, row, col, left, right, up, down, label, value, aux, on_change
    {textui::kind_text, 30, 5, 27, field_bits, field_options, no_link, field_parity, "File Name",
     session.settings.plot_file_name, {.text = textui::accept_always}, mark_changed},
    {textui::kind_choice, 4, 5, 1, no_link, field_port, no_link, no_link, "Baud", &session.settings.baud_choice,
     {.choices = baud_captions}, mark_changed_and_set_up_port},
    {textui::kind_choice, 8, 5, 8, field_baud, field_bits, no_link, field_com, "Port", &session.settings.port_choice,
     {.choices = port_captions}, mark_changed_and_set_up_port},
    {textui::kind_pairs, 15, 5, 61, field_file_name, no_link, no_link, field_lpt, "Options", &session.settings.env_choice,
     {.choices = env_captions}, mark_changed},
    {textui::kind_choice, 4, 5, 19, field_port, field_file_name, no_link, field_parity, "Bits",
     &session.settings.bits_choice, {.choices = bits_captions}, mark_changed_and_set_up_port},
    {textui::kind_none, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, {}, nullptr},
    {textui::kind_int, 4, 11, 10, field_baud, field_parity, field_port, no_link, "COM#", &session.settings.com_number,
     {.integer = accepts_port_number}, mark_changed_and_set_up_port},
    {textui::kind_choice, 6, 11, 18, field_com, field_lpt, field_bits, no_link, "Parity", &session.settings.parity_choice,
     {.choices = parity_captions}, mark_changed_and_set_up_port},
    {textui::kind_int, 4, 11, 66, field_parity, no_link, field_options, no_link, "LPT#", &session.settings.lpt_number,
     {.integer = accepts_port_number}, mark_changed_and_set_up_port},
};

}  // namespace plot
