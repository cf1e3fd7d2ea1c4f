/*
 * Turns the words of the command line into a CommandLine and lays its choices over the settings of
 * one run. One table of options drives the lookup of words, the values named in error messages and
 * the --help lines, so a new option needs a row there and a case in take_option. Parsing touches
 * no settings and reports a mistake as Action::wrong with its text. Applying changes the settings
 * and, for a device's path, the environment too, so it has to run before the port is opened.
 */
#include "plot/command_line.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "posix/program_name.h"
#include "posix/text.h"

namespace plot {

namespace {

// The options by what they store; each is taken in take_option.
enum class OptionId : uint8_t { batch, env, port, baud, bits, parity, stop, help, version };

// Texts in place, not pointers: the table is read-only data as it stands.
struct Option {
  char name[12];
  char value[32];  // the value's form for --help; empty: takes none
  char help[48];
  OptionId id;
};

// The index of a word is what the settings store, so the order is fixed: "9600" is choice 4. The
// second bound is the longest word with its zero byte, 6 for "19200".
constexpr char baud_words[6][6] = {"300", "1200", "2400", "4800", "9600", "19200"};
constexpr char bits_words[2][2] = {"7", "8"};
constexpr char parity_words[3][5] = {"none", "even", "odd"};

// Stores the index of `value` in `words`; false when it is none of them.
template <std::size_t count, std::size_t length>
bool take_choice(int* choice, const char (&words)[count][length], const char* value) {
  *choice = -1;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strcmp(words[i], value) == 0) *choice = static_cast<int>(i);
  }
  return *choice >= 0;
}

constexpr Option options[] = {
    {"--batch", "FILE", "send FILE with the saved settings", OptionId::batch},
    {"--env", "", "send its plotter environment file first", OptionId::env},
    {"--port", "COM1..COM4|LPT1..LPT4|DEVICE", "the port, or a serial device's path",
     OptionId::port},
    {"--baud", "300|1200|2400|4800|9600|19200", "the serial line's speed", OptionId::baud},
    {"--bits", "7|8", "data bits", OptionId::bits},
    {"--parity", "none|even|odd", "parity", OptionId::parity},
    {"--stop", "1|2", "stop bits", OptionId::stop},
    {"--help", "", "show this help", OptionId::help},
    {"--version", "", "show the version", OptionId::version},
};

bool takes_value(const Option& option) { return option.value[0] != '\0'; }

// Stores the option's value; false when it is not one the option takes.
bool take_option(CommandLine& line, OptionId id, const char* value) {
  switch (id) {
    case OptionId::batch:
      line.action = CommandLine::Action::batch;
      line.file = value;
      return value[0] != '\0';
    // An assignment, not a comparison: it sets the flag and returns true.
    case OptionId::env: return line.env = true;
    case OptionId::port: line.port = value; return value[0] != '\0';
    case OptionId::baud: return take_choice(&line.baud_choice, baud_words, value);
    case OptionId::bits: return take_choice(&line.bits_choice, bits_words, value);
    case OptionId::parity: return take_choice(&line.parity_choice, parity_words, value);
    case OptionId::stop:
      line.stop_bits = std::strcmp(value, "1") == 0 ? 1 : std::strcmp(value, "2") == 0 ? 2 : 0;
      return line.stop_bits != 0;
    case OptionId::help: line.action = CommandLine::Action::help; return true;
    case OptionId::version: line.action = CommandLine::Action::version; return true;
  }
  return false;
}

const Option* find_option(const char* word) {
  // The whole word has to match, so --baud=9600 and --bau are both unknown. The pointer stays
  // valid, as the table is static.
  for (const Option& option : options) {
    if (std::strcmp(option.name, word) == 0) return &option;
  }
  return nullptr;
}

// Starts from a fresh CommandLine, so no option taken before the mistake reaches the caller.
CommandLine wrong(const std::string& why) {
  CommandLine line;
  line.action = CommandLine::Action::wrong;
  line.error = why;
  return line;
}

// "COM3" -> 3 for the kind, 0 for anything else.
int port_number(const std::string& port, const char* kind) {
  // Exactly four characters, in either case: "com3" gives 3, while "COM0", "COM5" and "COM10" give
  // 0.
  if (port.size() != 4 || strncasecmp(port.c_str(), kind, 3) != 0) return 0;
  return port[3] >= '1' && port[3] <= '4' ? port[3] - '0' : 0;
}

// "COM7" or "lpt0": a port name with a number out of range, not a device.
bool looks_like_port_name(const std::string& port) {
  // Asked once port_number has given 0 for both kinds. "COM10" and "lpt0" are true here and become
  // an error; "COM" has no digit and "COM3x" ends in a letter, so both count as a path.
  if (port.size() < 4 ||
      (strncasecmp(port.c_str(), "COM", 3) != 0 && strncasecmp(port.c_str(), "LPT", 3) != 0)) {
    return false;
  }
  return std::all_of(port.begin() + 3, port.end(), [](char c) { return posix::is_digit(c); });
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  // --help and --version win wherever they stand, whatever else is wrong.
  for (int i = 1; i < argc; ++i) {
    // Values are looked at here too: "--batch --help" shows the help instead of naming a file.
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) {
      line.action = argv[i][2] == 'h' ? CommandLine::Action::help : CommandLine::Action::version;
      return line;
    }
  }
  // Plain words are skipped up to the first option and refused after it: in "old --batch A.PLT
  // new" the word "old" passes and "new" is an error. One dash, as in "-x", still makes a plain
  // word.
  bool options_seen = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strncmp(word, "--", 2) != 0) {
      // A plain word keeps its old meaning: it is not looked at.
      if (!options_seen) continue;
      return wrong(std::string("unexpected word '") + word + "'");
    }
    options_seen = true;
    const Option* option = find_option(word);
    if (option == nullptr) return wrong(std::string("unknown option '") + word + "'");
    const char* value = "";
    if (takes_value(*option)) {
      if (i + 1 >= argc) return wrong(std::string(word) + " needs " + option->value);
      // The next word is the value whatever it looks like, and the loop steps over it: "--batch
      // --env" names a file "--env".
      value = argv[++i];
    }
    if (!take_option(line, option->id, value))
      return wrong(std::string(word) + " takes " + option->value + ", not '" + value + "'");
  }
  // --batch may stand anywhere among the options, so its absence is known only after the loop.
  if (line.action == CommandLine::Action::screen && options_seen)
    return wrong("the options need --batch FILE");
  return line;
}

bool apply_command_line(const CommandLine& line, TransmitSettings& settings, std::string* error) {
  std::snprintf(settings.plot_file_name, sizeof settings.plot_file_name, "%s", line.file.c_str());
  if (line.env) settings.env_choice = 1;
  // -1 means the option was not given and the saved choice stays. The casts fit, as the highest
  // index is 5.
  if (line.baud_choice >= 0) settings.baud_choice = static_cast<uint8_t>(line.baud_choice);
  if (line.bits_choice >= 0) settings.bits_choice = static_cast<uint8_t>(line.bits_choice);
  if (line.parity_choice >= 0) settings.parity_choice = static_cast<uint8_t>(line.parity_choice);
  if (line.port.empty()) return true;
  // port_number gives 0 for all but 1 to 4, so the tests fall through from COM to LPT to a path. A
  // false return comes after the choices above are stored, so the caller must not send with these
  // settings.
  if (int com = port_number(line.port, "COM")) {
    settings.port_choice = 0;
    settings.com_number = static_cast<int16_t>(com);
  } else if (int lpt = port_number(line.port, "LPT")) {
    settings.port_choice = 1;
    settings.lpt_number = static_cast<int16_t>(lpt);
  } else if (!looks_like_port_name(line.port)) {
    // A device's path, absolute or relative, stands in for COM1.
    if (setenv("PLOT_COM1", line.port.c_str(), 1) != 0) {
      *error = "cannot use the device " + line.port;
      return false;
    }
    // PLOT_COM1 now names the path, in place of any value it had, so COM1 must be the port chosen.
    settings.port_choice = 0;
    settings.com_number = 1;
  } else {
    *error = "--port takes COM1..COM4, LPT1..LPT4 or a device's path, not '" + line.port + "'";
    return false;
  }
  return true;
}

int usage_error(const std::string& error) {
  const char* name = posix::program_name();
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name, error.c_str(), name);
  return 2;
}

void print_usage(std::FILE* out) {
  const char* name = posix::program_name();
  std::fprintf(out,
               "usage: %s\n"
               "       %s --batch FILE [options]\n"
               "Sends a plot file, optionally preceded by its plotter environment file, to a\n"
               "photoplotter. COM n is /dev/ttyS(n-1) unless PLOT_COMn names another device;\n"
               "LPT n is /dev/parport(n-1) unless PLOT_LPTn does. Settings are kept in the\n"
               "program file itself.\n"
               "\n",
               name, name);
  for (const Option& option : options) {
    std::string left = option.name;
    // The longest left part, --baud and its value, has 6 + 1 + 29 = 36 characters, just the width
    // of the column below; a longer one would push its text out of line.
    if (takes_value(option)) left = left + " " + option.value;
    // Two blanks at least between an option and its text, for help2man.
    std::fprintf(out, "  %-36s  %s\n", left.c_str(), option.help);
  }
  std::fprintf(out,
               "\n"
               "The options after --batch FILE change the saved settings for this run only.\n"
               "--batch prints the messages of the message log (errors on standard error)\n"
               "and the progress on standard error when it is a terminal; Ctrl-C aborts.\n"
               "Exit status: 0 sent, 1 an error or abort, 2 a wrong command line.\n");
}

}  // namespace plot
