// plot's command line: what it asks for, its use on the settings of one
// run, and the --help text.
#pragma once

#include <cstdio>
#include <string>

#include "plot/transmit_settings.h"

namespace plot {

// What the command line asks for.
struct CommandLine {
  enum class Action { screen, batch, help, version, wrong };
  Action action = Action::screen;
  std::string error;     // why the command line is wrong
  std::string file;      // --batch: the plot file
  bool env = false;      // --env: the plotter environment file first
  std::string port;      // --port: COM1..COM4, LPT1..LPT4 or a serial device's path
  int baud_choice = -1;  // -1: as saved
  int bits_choice = -1;
  int parity_choice = -1;
  int stop_bits = 1;
};

CommandLine parse_command_line(int argc, const char* const* argv);

// Applies the options to the settings of this run. A device path is used
// as COM1. False with `error` set when --port names no port.
bool apply_command_line(const CommandLine& line, TransmitSettings& settings, std::string* error);

// One line for each option, under the name the program was called by.
void print_usage(std::FILE* out);

// A wrong command line: one line saying why and where help is, on standard
// error; returns the exit status 2.
int usage_error(const std::string& error);

}  // namespace plot
