#include "convert/batch/batch.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "convert/batch/command_line.h"
#include "convert/batch/environment_file.h"
#include "convert/batch/file_list.h"
#include "convert/batch/safe_replace.h"
#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"
#include "convert/engine/picture_svg.h"
#include "posix/file_names.h"
#include "posix/program_name.h"
#include "posix/signals.h"
#include "posix/text.h"

namespace convert {
namespace {

// The usage lines name the program as it was called.
constexpr const char* usage_lines =
    "usage: %s [NAME]\n"
    "  or:  %s --batch [OPTION]... [NAME]\n"
    "  or:  %s --help | --version\n";

constexpr const char* usage_head =
    "\n"
    "NAME is the environment file without its extension (default CONVERT): NAME.CNV\n"
    "is looked for in the current directory and then along PATH. With --batch the\n"
    "options below override its settings; without one the defaults apply.\n"
    "\n"
    "Options:\n"
    "  --batch              run one action without the screen, print the summary line\n";

constexpr const char* usage_tail =
    "\n"
    "FORMAT is M.N,ZEROS,MODE,UNITS: the digits before and after the decimal point\n"
    "(2.4), trailing or leading (T, L; for the output also all, A), absolute or\n"
    "incremental (A, I), inch or mm (in). An empty field keeps the saved value.\n"
    "--in-format auto reads each input's format from its own %FS and %MO.\n"
    "\n"
    "APERTURES is a table of the shapes behind the D Codes: a line \"units inch\" or\n"
    "\"units mm\", then one line a D Code (D10 C 0.004, D11 R 0.06X0.03, D12 O ...,\n"
    "D13 P ...), or a CAM350 GAP table. With one, the output starts with %FS, %MO and\n"
    "an %ADD for each D Code used; inspect lists codes without an aperture.\n"
    "\n"
    "Split (--action split) cuts each input after every M00, M01, M02 and M30\n"
    "(each written as M02; one that ends the input ends no part, and what follows\n"
    "the last one is a last part). The parts are named after the output with its\n"
    "extension replaced by .01, .02, ... (--out l13.gbr gives l13.01, l13.02), the\n"
    "numbers running on through a wildcard list. Each part is read as a file of\n"
    "its own, from G01 and D10 (a Gerber-format file: no aperture until it selects\n"
    "one). A part of a Gerber-format file after the first starts with the %FS,\n"
    "units, %IP, macros and aperture definitions written so far, the %LP, %LM, %LR\n"
    "and %LS in force and its arc mode (G74 or G75).\n"
    "\n"
    "Ctrl-C stops the action: the file under way fails with \"Aborted\" (a file\n"
    "that ends first is finished) and no further file starts; a second Ctrl-C\n"
    "ends the program at once.\n"
    "A file that would replace an existing one is written beside it first, so an\n"
    "interrupted or failed run never loses the old file.\n"
    "Each output of convert and split is read back in its own format before it\n"
    "replaces anything: one that does not read back as written fails, and what\n"
    "was written is kept under the name the message gives.\n"
    "\n"
    "Exit status: 0 when every file ended without error, 1 when a file failed, the\n"
    "action stopped, nothing matched or the report or the SVG could not be written,\n"
    "2 for a wrong command line.\n";

// Questions show at most 80 characters, as on the message line.
constexpr std::size_t question_room = 80 - (sizeof "?(Y/N): " - 1);

void print_line(std::FILE* stream, const char* text) {
  std::fprintf(stream, "%s\n", text != nullptr ? posix::without_tone(text) : "");
  std::fflush(stream);
}

// A question shows as the question and the answer given, on one line.
bool answer_question(const std::string& question, bool yes) {
  std::fprintf(stderr, "%s?(Y/N): %s\n", question.c_str(), yes ? "Y" : "N");
  std::fflush(stderr);
  return yes;
}

// The command line as the engine's surroundings: messages on standard error
// without their tone byte, the summary on standard output, questions
// answered from the flags.
class BatchHost final : public EngineHost {
 public:
  explicit BatchHost(const CommandLine& line) : line_(line) {}

  ErrorAnswer ask_not_yes(const char* text) override {
    return answer_question(posix::without_tone(text), line_.ignore_errors) ? ErrorAnswer::ignore
                                                                           : ErrorAnswer::give_up;
  }
  bool ignores_every_error() const override { return line_.ignore_errors; }
  YesNo ask_yes_no(const char* text) override {
    const std::string question = std::string(posix::without_tone(text)).substr(0, question_room);
    return answer_question(question, line_.yes) ? YesNo::yes : YesNo::no;
  }
  // Quiet keeps the errors: they sound a tone.
  void post_message(const char* text) override {
    if (text != nullptr && (!line_.quiet || posix::has_tone(text))) print_line(stderr, text);
  }
  void post_status(const char* text) override {
    if (text != nullptr && !line_.quiet) print_line(stderr, text);
  }
  void show_message_line(const char* text) override { print_line(stderr, text); }
  // Quiet or not: the output is not what the user may think it is.
  void post_warning(const char* text) override { print_line(stderr, text); }
  void show_summary(const char* text) override { print_line(stdout, text); }
  bool poll_break() override { return posix::take_break(); }

 private:
  const CommandLine& line_;
};

// The picture of the action, written beside the old file and renamed over
// it only when complete; an existing file only after the overwrite question.
bool write_svg(const Picture& picture, const std::string& name, EngineHost& host) {
  struct stat info {};
  if (stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      host.ask_yes_no(format_line("Do you want to overwrite file '%s'", name.c_str()).c_str()) ==
          YesNo::no) {
    return false;
  }
  if (replace_file_text(name, picture_svg(picture))) return true;
  host.post_message(format_line("\aCan't %s file '%s'", "write", name.c_str()).c_str());
  return false;
}

// One file under two names: the same file when both exist, else the same
// path once "." and ".." and symbolic links are resolved.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  std::error_code error_a, error_b;
  const auto path_a = std::filesystem::weakly_canonical(a, error_a);
  const auto path_b = std::filesystem::weakly_canonical(b, error_b);
  return !error_a && !error_b && path_a == path_b;
}

// The file list's surroundings while the action's names are only looked at:
// what it has to say is said again by the action itself.
class SilentHost final : public EngineHost {
 public:
  ErrorAnswer ask_not_yes(const char*) override { return ErrorAnswer::give_up; }
  YesNo ask_yes_no(const char*) override { return YesNo::no; }
  void post_message(const char*) override {}
  void post_status(const char*) override {}
  void show_message_line(const char*) override {}
  bool poll_break() override { return false; }
};

// What the picture would take the place of: an input, an output or the
// report of the action; empty when it is none of them.
std::string svg_conflict(const Environment& environment, FileListService& files,
                         const std::string& svg_name) {
  std::vector<std::string> inputs{environment.in_file_name};
  if (posix::has_wildcard(environment.in_file_name)) {
    files.expand_file_list(environment.in_file_name, inputs, file_list_max);
  }
  for (const std::string& input : inputs) {
    if (same_file(svg_name, input)) return "an input";
  }
  if (same_file(svg_name, "report.cvt")) return "the report";
  if (environment.action == Action::inspect) return "";
  std::vector<std::string> outputs;
  const bool wildcard = posix::has_wildcard(environment.in_file_name) != 0;
  if (environment.action == Action::split) {
    // Every part of every file: NAME.01, NAME.02, ...
    for (int n = 1; n < 1000; ++n) {
      outputs.push_back(files.numbered_name(environment.out_file_name, n));
    }
  } else if (!wildcard) {
    outputs.emplace_back(environment.out_file_name);
  } else {
    const bool in_place = strcasecmp(environment.in_file_name, environment.out_file_name) == 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      outputs.push_back(
          in_place ? inputs[i]
                   : files.numbered_name(environment.out_file_name, static_cast<int>(i) + 1));
    }
  }
  for (const std::string& output : outputs) {
    if (same_file(svg_name, output)) return "an output";
  }
  return "";
}

int run_action(Environment& environment, BatchHost& host, const CommandLine& line) {
  const std::string& svg_name = line.svg_name;
  // The first Ctrl-C stops the action: the engine gives up the file under
  // way at its next look and starts no further file. A second one, SIGTERM
  // or SIGHUP end the program at once, without leaving a temporary file
  // behind.
  posix::install_ending_signal_handlers();
  posix::install_break_signal(posix::SecondBreak::ends_program);
  // A file size limit is a disk write error, not the end of the program.
  const posix::SizeLimitFailsWrites size_limit_fails_the_write;

  FileListService files(host);
  files.register_extensions({environment_extension});
  Engine engine(environment, host, files);
  Picture picture;
  if (!svg_name.empty()) engine.writer.picture = &picture;
  engine.verify_outputs = !line.no_verify;
  const ActionResult result = engine.run_action();
  if (!line.quiet && result.files_verified > 0) {
    print_line(stderr,
               format_line("%d file(s) read back and verified", result.files_verified).c_str());
  }
  // An action that stopped before its first file has no picture to give.
  const bool svg_written =
      svg_name.empty() || (result.file_begun && write_svg(picture, svg_name, host));

  posix::restore_break_signal();
  return result.files_ok && result.report_written && svg_written ? batch_success : batch_failure;
}

}  // namespace

void print_usage(std::FILE* stream) {
  const char* name = posix::program_name();
  std::fprintf(stream, usage_lines, name, name, name);
  std::fputs(usage_head, stream);
  print_option_lines(stream);
  std::fputs(usage_tail, stream);
}

void print_version() { std::printf("%s %s\n", posix::program_name(), PHOTOPLOT_VERSION); }

int usage_error(const std::string& error) {
  const char* name = posix::program_name();
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name, error.c_str(), name);
  return batch_usage;
}

int run_batch(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(arguments, line, error)) return usage_error(error);
  if (line.help) {
    print_usage(stdout);
    return batch_success;
  }
  if (line.version) {
    print_version();
    return batch_success;
  }
  Environment probe;  // an environment file never holds auto
  line.apply(probe);
  if (line.save && probe.in_format_from_file) {
    return usage_error("--save keeps a fixed input format: give --in-format M.N,...");
  }

  BatchHost host(line);
  Environment environment;
  std::string environment_path;
  load_environment(environment, environment_path, line.environment_name.c_str(), host);
  line.apply(environment);
  // Each input in its own format, and no output format asked for anywhere:
  // the output keeps the input's.
  if (environment.in_format_from_file && !line.gives("--out-format") &&
      access(environment_path.c_str(), F_OK) != 0) {
    environment.out_format_from_input = 1;
  }

  if (line.show_settings) {
    for (const std::string& setting : settings_lines(environment)) {
      std::printf("%s\n", setting.c_str());
    }
  }
  if (line.save) {
    if (const std::string name = name_too_long_to_save(environment); !name.empty()) {
      return usage_error("--save: " + name + " is longer than the " +
                         std::to_string(file_name_max) + " characters an environment file keeps");
    }
    const std::string path = environment_file_to_save(line.save_name.c_str());
    return save_environment(environment, path, host) ? batch_success : batch_failure;
  }
  if (line.show_settings) return batch_success;
  if (!line.svg_name.empty()) {
    SilentHost silent;
    FileListService files(silent);
    files.register_extensions({environment_extension});
    const std::string conflict = svg_conflict(environment, files, line.svg_name);
    if (!conflict.empty()) {
      std::fprintf(stderr, "convert: --svg '%s' is %s of the action\n", line.svg_name.c_str(),
                   conflict.c_str());
      return batch_usage;
    }
  }
  return run_action(environment, host, line);
}

}  // namespace convert
