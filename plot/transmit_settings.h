// plot's settings record, kept inside its own program file: its layout,
// its defaults, its mending after a read and its save.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace plot {

struct PlotSession;

// plot's settings, kept inside its own program file: the build records the
// record's file offset in its first field, and Esc after a change writes
// the record back there. The layout is a file format: 48 bytes,
// little-endian.
struct TransmitSettings {
  uint32_t file_offset;     // offset of this record in the program file, or unrecorded_marker
  uint8_t reserved[4];      // written back unchanged
  int16_t com_number;       // 1..4
  int16_t lpt_number;       // 1..4
  char plot_file_name[31];  // at most 30 characters and a NUL
  uint8_t env_choice;       // bit 0: "+.env", send the plotter environment file first
  uint8_t port_choice;      // 0 "Serial", 1 "Parallel"
  uint8_t bits_choice;      // 0 "7", 1 "8" data bits
  uint8_t parity_choice;    // 0 "No", 1 "Even", 2 "Odd"
  uint8_t baud_choice;      // 0..5: "300", "1200", "2400", "4800", "9600", "19.2"
};

static_assert(std::endian::native == std::endian::little, "the record is stored little-endian");
static_assert(sizeof(TransmitSettings) == 48);
static_assert(offsetof(TransmitSettings, reserved) == 4);
static_assert(offsetof(TransmitSettings, com_number) == 8);
static_assert(offsetof(TransmitSettings, lpt_number) == 10);
static_assert(offsetof(TransmitSettings, plot_file_name) == 12);
static_assert(offsetof(TransmitSettings, env_choice) == 43);
static_assert(offsetof(TransmitSettings, port_choice) == 44);
static_assert(offsetof(TransmitSettings, bits_choice) == 45);
static_assert(offsetof(TransmitSettings, parity_choice) == 46);
static_assert(offsetof(TransmitSettings, baud_choice) == 47);

// The first field of a record whose offset has not been recorded yet
// (the bytes "PLTS"); such a record is never written back.
inline constexpr uint32_t unrecorded_marker = 0x53544C50;

constexpr TransmitSettings default_transmit_settings() {
  return TransmitSettings{unrecorded_marker, {0, 0, 0, 0}, 1, 1, "15986-05", 0, 0, 1, 0, 4};
}

// The record as the program file holds it, in the program's initialised
// data; every session starts from a copy.
extern TransmitSettings settings_record;

// A record read from the program file may be damaged: every field outside
// its range takes its default, and the name gets its end byte.
void mend_settings(TransmitSettings& settings);

// Finds the program's own file (/proc/self/exe) and keeps it in the session.
void find_program_file_name(PlotSession& session);

// After a change, writes the record back into the program file. A running
// program cannot open its own file for writing, so a patched copy is made
// beside it with the original's owner, group and mode, and renamed over
// it; only a file its user may write is saved. Every failure is silent and
// leaves the file as it was. Only after a change in the session
// (settings_changed, which it clears).
void save_settings(PlotSession& session, const TransmitSettings* record, std::size_t size);

}  // namespace plot
