// convert without a screen: loads the environment file as start-up does,
// runs one action over the file list and answers every question from flags.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "convert/engine/environment.h"

namespace convert {

struct BatchOptions {
  uint8_t action = action_convert;
  bool in_given = false;
  std::string in_pattern;
  bool out_given = false;
  std::string out_name;
  bool yes = false;            // answers the overwrite question
  bool ignore_errors = false;  // answers the block-error question
  std::string svg_name;        // empty: no picture
  bool help = false;
  bool version = false;
  std::string environment_name = "CONVERT";
};

// Exit statuses.
inline constexpr int batch_success = 0;
inline constexpr int batch_failure = 1;  // a file failed, the walk stopped, nothing matched
inline constexpr int batch_usage = 2;

// The arguments after "--batch". False with the reason in error when they
// are not a valid command line.
bool parse_batch_arguments(const std::vector<std::string>& arguments, BatchOptions& options,
                           std::string& error);

// The usage text of the program.
void print_usage(std::FILE* stream);

// Runs the action; messages go to standard error without their tone byte,
// questions with the answer given, the summary line to standard output.
int run_batch(const std::vector<std::string>& arguments);

}  // namespace convert
