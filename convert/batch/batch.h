// convert without a screen: loads the environment file as start-up does,
// takes the settings of the command line over it, runs one action over the
// file list and answers every question from flags.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace convert {

// Exit statuses.
inline constexpr int batch_success = 0;
inline constexpr int batch_failure = 1;  // a file failed, the walk stopped, nothing matched
inline constexpr int batch_usage = 2;

// The usage text of the program and its version line, under the name it
// was called by.
void print_usage(std::FILE* stream);
void print_version();

// A wrong command line: one line saying why and where help is, on standard
// error; returns batch_usage.
int usage_error(const std::string& error);

// Runs the action; messages go to standard error without their tone byte,
// questions with the answer given, the summary line to standard output.
int run_batch(const std::vector<std::string>& arguments);

}  // namespace convert
