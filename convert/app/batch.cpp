/*
 * Runs one convert action from the command line without a screen. The arguments are parsed into
 * options, the text UI library's message and question routes are pointed at plain functions, and
 * the named environment is loaded and then overridden by the options. An engine then works through
 * a host object that answers its questions from --yes and --ignore-errors. Signal handlers and UI
 * routes are plain functions, so they share file-level variables with the host, which turns an
 * interrupt into a break when the engine polls. Routes and signal actions are put back after the
 * action and the optional SVG are done.
 */
#include "convert/app/batch.h"

#include <signal.h>
#include <strings.h>

#include <csignal>
#include <cstring>

#include "convert/app/environment_file.h"
#include "convert/app/file_list.h"
#include "convert/app/safe_replace.h"
#include "convert/engine/engine.h"
#include "convert/engine/picture_svg.h"
#include "textui/messages.h"

namespace convert {
namespace {

constexpr const char* usage_text =
    "usage: convert [NAME]\n"
    "       convert --batch [--action convert|inspect|split] [--in PATTERN] [--out NAME]\n"
    "                       [--yes] [--ignore-errors] [--svg FILE] [NAME]\n"
    "       convert --help | --version\n"
    "\n"
    "NAME is the environment file without its extension (default CONVERT): NAME.CNV\n"
    "is looked for in the current directory and then along PATH.\n"
    "\n"
    "--batch           run one action without the screen, write report.cvt and print\n"
    "                  the summary line; messages go to standard error\n"
    "--action ACTION   convert (the default), inspect or split\n"
    "--in PATTERN      the input file or wildcard pattern instead of the saved one\n"
    "--out NAME        the output file instead of the saved one\n"
    "--yes             answer yes when asked to overwrite a file (default no)\n"
    "--ignore-errors   answer yes when asked to ignore an error in a block (default no)\n"
    "--svg FILE        also draw the plot into the SVG file FILE: what the output holds\n"
    "                  (with inspect, what was read), in the output's units\n"
    "\n"
    "Ctrl-C stops the action before its next file; a second Ctrl-C ends it at once.\n"
    "A file that would replace an existing one is written beside it first, so an\n"
    "interrupted or failed run never loses the old file.\n"
    "\n"
    "Exit status: 0 when every file ended without error, 1 when a file failed, the\n"
    "action stopped, nothing matched or the report or the SVG could not be written,\n"
    "2 for a wrong command line.\n";

// The answers and the break request of this run. The routes of the text UI
// library are plain functions, so they read them from here.
bool answer_yes = false;
// Both counters are written inside a signal handler, hence volatile sig_atomic_t. This one is
// cleared when the engine polls it.
volatile sig_atomic_t break_requested = 0;
// Set by the first Ctrl-C and not cleared with the break request, so a later Ctrl-C is still known
// to be the second.
volatile sig_atomic_t interrupts = 0;

// Skips one leading control character, code 7 or 6, so that it does not reach a terminal or a log;
// null becomes an empty string.
const char* without_tone(const char* text) {
  if (text == nullptr) return "";
  return text[0] == '\a' || text[0] == 6 ? text + 1 : text;
}

// Flushing after each line keeps standard output and standard error in order when both go to the
// same place.
void print_line(std::FILE* stream, const char* text) {
  std::fprintf(stream, "%s\n", without_tone(text));
  std::fflush(stream);
}

void message_to_stderr(const char* text) {
  if (text != nullptr) print_line(stderr, text);
}

// Stands in as the prompt display: answer_question prints the question together with its answer,
// so showing it here too would print it twice.
void show_nothing(const char*) {}

// A question shows as the question and the answer given, on one line.
int answer_question(const char* question, bool yes) {
  std::fprintf(stderr, "%s%s\n", without_tone(question), yes ? "Y" : "N");
  std::fflush(stderr);
  return yes ? 'Y' : 'N';
}

int answer_overwrite(const char* question) { return answer_question(question, answer_yes); }

// The first Ctrl-C stops the action before its next file (the file being
// converted is finished or given up as usual). A second one, SIGTERM or
// SIGHUP end the program at once, without leaving a temporary file behind.
void on_signal(int signal_number) {
  // Only SIGINT gets this grace; a first SIGTERM or SIGHUP goes straight to the code below.
  if (signal_number == SIGINT && interrupts == 0) {
    interrupts = 1;
    break_requested = 1;
    return;
  }
  // This has to come before the default action is restored and the signal raised, because nothing
  // runs after that.
  remove_active_temporary();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal_number, &standard, nullptr);
  // The signal is blocked while its own handler runs, so it takes effect when the handler returns.
  // The process then ends by the signal itself, and a calling shell sees that instead of an
  // ordinary exit status.
  raise(signal_number);
}

const int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Answers the engine without a user: questions are settled by the two options and echoed to
// standard error, leaving standard output for the summary line.
class BatchHost : public EngineHost {
 public:
  explicit BatchHost(bool ignore_errors) : ignore_errors_(ignore_errors) {}

  // The engine takes the host in its constructor, so the host can only learn of the engine
  // afterwards. Until then engine_ is null and no line counts as the summary.
  void attach(const Engine& engine) { engine_ = &engine; }

  // The result is inverted against ask_yes_no: yes gives 0 and no gives 1. This question follows
  // --ignore-errors, the other one --yes.
  int ask_not_yes(const char* text) override {
    std::fprintf(stderr, "%s?(Y/N): ", without_tone(text));
    return answer_question("", ignore_errors_) == 'Y' ? 0 : 1;
  }
  int ask_yes_no(const char* text) override {
    std::fprintf(stderr, "%s?(Y/N): ", without_tone(text));
    return answer_question("", answer_yes) == 'Y' ? 1 : 0;
  }
  void post_message(const char* text) override { message_to_stderr(text); }
  void post_status(const char* text) override { message_to_stderr(text); }
  // The summary of the action is the program's result: standard output.
  void show_message_line(const char* text) override {
    // The tone character is stripped before comparing, as the text may carry one that the engine's
    // summary line lacks.
    const bool summary = engine_ != nullptr && text != nullptr &&
                         engine_->summary_line() == without_tone(text);
    print_line(summary ? stdout : stderr, text);
  }
  // Reading the request also consumes it, so one Ctrl-C is reported to the engine once.
  bool poll_break() override {
    const bool requested = break_requested != 0;
    break_requested = 0;
    return requested;
  }

 private:
  bool ignore_errors_;
  const Engine* engine_ = nullptr;
};

// The picture of the action, written beside the old file and renamed over
// it only when complete.
bool write_svg(const Picture& picture, const std::string& name) {
  if (replace_file_text(name, picture_svg(picture))) return true;
  textui::report_cant_write(name.c_str());
  return false;
}

// Accepts both "--in=a.pho" and "--in a.pho". In the first form the value starts after the "=" and
// may be empty; in the second i moves on to the value, so the caller's loop does not read it as an
// argument of its own. The following argument is taken even if it begins with a dash.
bool take_value(const std::vector<std::string>& arguments, std::size_t& i,
                const std::string& option, std::string& value, std::string& error) {
  const std::string& argument = arguments[i];
  if (argument.size() > option.size() && argument[option.size()] == '=') {
    value = argument.substr(option.size() + 1);
    return true;
  }
  if (i + 1 >= arguments.size()) {
    error = option + " needs a value";
    return false;
  }
  value = arguments[++i];
  return true;
}

// The "=" is part of the prefix tested, so "--input" is not mistaken for "--in".
bool is_option(const std::string& argument, const std::string& option) {
  return argument == option || argument.rfind(option + "=", 0) == 0;
}

// The names go into fields of 30 characters.
bool check_name(const std::string& option, const std::string& name, std::string& error) {
  if (name.empty()) {
    error = option + " needs a name";
  } else if (name.size() > static_cast<std::size_t>(file_name_max)) {
    error = option + " '" + name + "' is longer than 30 characters";
  } else {
    return true;
  }
  return false;
}

}  // namespace

// Parsing goes on after --help and --version, so "--help --foo" is still a wrong command line. On
// failure error holds the reason and options may be partly filled.
bool parse_batch_arguments(const std::vector<std::string>& arguments, BatchOptions& options,
                           std::string& error) {
  options = BatchOptions{};
  bool name_given = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string value;
    // A lone "-" and an empty argument count as names, and so does everything after "--": "-- -x"
    // selects the environment "-x".
    if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
      if (name_given) {
        error = "only one environment file name may be given";
        return false;
      }
      options.environment_name = argument;
      name_given = true;
    } else if (argument == "--") {
      options_ended = true;
    } else if (is_option(argument, "--action")) {
      if (!take_value(arguments, i, "--action", value, error)) return false;
      if (strcasecmp(value.c_str(), "convert") == 0) {
        options.action = action_convert;
      } else if (strcasecmp(value.c_str(), "inspect") == 0) {
        options.action = action_inspect;
      } else if (strcasecmp(value.c_str(), "split") == 0) {
        options.action = action_split;
      } else {
        error = "unknown action '" + value + "' (convert, inspect or split)";
        return false;
      }
    } else if (is_option(argument, "--in")) {
      if (!take_value(arguments, i, "--in", options.in_pattern, error) ||
          !check_name("--in", options.in_pattern, error)) {
        return false;
      }
      options.in_given = true;
    } else if (is_option(argument, "--out")) {
      if (!take_value(arguments, i, "--out", options.out_name, error) ||
          !check_name("--out", options.out_name, error)) {
        return false;
      }
      options.out_given = true;
    } else if (is_option(argument, "--svg")) {
      // No length check here, since this name stays a string and is not copied into a fixed field
      // of the environment.
      if (!take_value(arguments, i, "--svg", options.svg_name, error)) return false;
      if (options.svg_name.empty()) {
        error = "--svg needs a name";
        return false;
      }
    } else if (argument == "--yes") {
      options.yes = true;
    } else if (argument == "--ignore-errors") {
      options.ignore_errors = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else {
      error = "unknown option '" + argument + "'";
      return false;
    }
  }
  return true;
}

void print_usage(std::FILE* stream) { std::fputs(usage_text, stream); }

int run_batch(const std::vector<std::string>& arguments) {
  BatchOptions options;
  std::string error;
  if (!parse_batch_arguments(arguments, options, error)) {
    std::fprintf(stderr, "convert: %s\n", error.c_str());
    print_usage(stderr);
    return batch_usage;
  }
  if (options.help) {
    print_usage(stdout);
    return batch_success;
  }
  if (options.version) {
    std::printf("convert %s\n", PHOTOPLOT_VERSION);
    return batch_success;
  }

  // The routes are set before the environment is loaded, so that whatever is reported through them
  // from here on reaches standard error.
  textui::message_routine = message_to_stderr;
  textui::status_routine = message_to_stderr;
  textui::prompt_display = show_nothing;
  textui::prompt_restore = nullptr;
  textui::answer_routine = answer_overwrite;
  answer_yes = options.yes;

  struct sigaction handler {};
  handler.sa_handler = on_signal;
  // System calls interrupted by the first Ctrl-C are resumed where the system allows it, so the
  // file in progress can be finished.
  handler.sa_flags = SA_RESTART;
  sigemptyset(&handler.sa_mask);
  for (int signal_number : handled_signals) sigaction(signal_number, &handler, nullptr);

  FileListService files;
  static const char* const application_extensions[] = {"CNV", nullptr};
  files.register_extensions(application_extensions);

  Environment environment;
  std::string environment_path;
  load_environment(environment, environment_path, options.environment_name.c_str());
  // The command line wins over the saved names, but only where an option was given; check_name has
  // already limited the length.
  if (options.in_given) {
    std::snprintf(environment.in_file_name, sizeof environment.in_file_name, "%s",
                  options.in_pattern.c_str());
  }
  if (options.out_given) {
    std::snprintf(environment.out_file_name, sizeof environment.out_file_name, "%s",
                  options.out_name.c_str());
  }
  // Unlike the names, the action is replaced unconditionally, so one saved in the environment file
  // has no effect here.
  environment.action = options.action;

  BatchHost host(options.ignore_errors);
  Engine engine(environment, host, files);
  host.attach(engine);
  Picture picture;
  // The engine is given a picture only when an SVG was asked for; it points at the local object,
  // which has to stay alive through run_action.
  if (!options.svg_name.empty()) engine.picture = &picture;
  const ActionResult result = engine.run_action();
  // Without --svg this counts as written. The SVG is attempted whatever the action's result, and
  // before the routes are reset, so that a failure to write is still reported on standard error.
  const bool svg_written = options.svg_name.empty() || write_svg(picture, options.svg_name);

  textui::reset_message_routes();
  for (int signal_number : handled_signals) signal(signal_number, SIG_DFL);
  return result.files_ok && result.report_written && svg_written ? batch_success
                                                                 : batch_failure;
}

}  // namespace convert
