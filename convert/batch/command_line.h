// The options of convert --batch: one table of rows, each an option with its
// value, its line in --help, how it reads its value and how --show-settings
// writes the setting back in the same words.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "convert/engine/environment.h"

namespace convert {

// A setting read from the command line, applied over the environment file.
using Setting = std::function<void(Environment&)>;

struct CommandLine {
  bool yes = false;            // answers the overwrite question
  bool ignore_errors = false;  // answers the block-error question
  bool quiet = false;          // only errors, questions and the summary
  bool no_verify = false;      // outputs are not read back
  bool show_settings = false;
  bool save = false;
  std::string save_name;
  std::string svg_name;  // empty: no picture of the plot
  bool help = false;
  bool version = false;
  std::string environment_name = "CONVERT";

  // Row index and setting, in the order given.
  std::vector<std::pair<std::size_t, Setting>> settings;

  // The settings over environment: row by row in table order (a later
  // option of the same row wins), then the values derived from them.
  void apply(Environment& environment) const;
  // True when the setting option (such as "--options") was given.
  bool gives(const char* option) const;
};

struct OptionRow {
  const char* name;   // "--rotate"
  const char* value;  // "DEG"; null for a flag
  const char* help;   // the rest of its line in --help
  // A setting row reads its value into a Setting; false when the value is
  // wrong (the message then says what the option takes, or error if set).
  bool (*read)(const std::string& value, Setting& setting, std::string& error);
  // A program row sets the command line itself instead.
  bool (*take)(const std::string& value, CommandLine& line, std::string& error);
  // What the value must be, for the refusal; null when read sets error.
  const char* takes;
  // The setting's line for --show-settings ("" when the row shows nothing).
  std::string (*show)(const Environment& environment);
};

std::span<const OptionRow> option_rows();

// The arguments after "--batch". False with the reason in error when they
// are not a valid command line.
bool parse_command_line(const std::vector<std::string>& arguments, CommandLine& line,
                        std::string& error);

// What the whole command line asks for: help or the version (wherever
// --help or --version stands), a batch run with the other arguments, or the
// screen with the environment file name given, if any. Wrong, with the
// reason in error, for an option or a second name without --batch.
struct Invocation {
  enum class Mode { screen, batch, help, version, wrong };
  Mode mode = Mode::screen;
  std::vector<std::string> arguments;  // batch: all but --batch; screen: the name, if any
};
Invocation read_invocation(const std::vector<std::string>& arguments, std::string& error);

// One line for each option, for --help.
void print_option_lines(std::FILE* stream);

// The settings in force, one line each, as options.
std::vector<std::string> settings_lines(const Environment& environment);

}  // namespace convert
