/*
 * Supplies the apertures that an input uses but doesn't define. load() reads the table; check()
 * then runs a second, quiet Engine over an input to learn which D Codes it selects and defines,
 * and sets fills to those the table has to supply. write_table_header() depends on that:
 * header_texts() gives a definition for each code in fills, and the parameter rewriter turns it
 * into the output's terms. picture_blocks() needs only the loaded table and not fills.
 */
#include "convert/engine/aperture_table_use.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"

namespace convert {

namespace {

// The host of the reading before a conversion: it asks nothing, tells
// nothing and takes every block error as ignored, so that it sees every D
// Code the conversion can reach. Ctrl-C stops it as it stops a conversion.
class QuietHost : public EngineHost {
 public:
  explicit QuietHost(EngineHost& host) : host_(host) {}
  ErrorAnswer ask_not_yes(const char*) override { return ErrorAnswer::ignore; }
  YesNo ask_yes_no(const char*) override { return YesNo::no; }
  void post_message(const char*) override {}
  void post_status(const char*) override {}
  void show_message_line(const char*) override {}
  // check() looks at broken after run_file, so a break is remembered here as well as passed on.
  bool poll_break() override {
    if (!host_.poll_break()) return false;
    broken = true;
    return true;
  }

  bool broken = false;

 private:
  EngineHost& host_;
};

constexpr size_t report_width = 78;

}  // namespace

std::string d_code_list(const std::vector<int>& codes) {
  std::string text;
  for (const int d : codes) {
    if (!text.empty()) text += ' ';
    text += std::to_string(d);
  }
  return text;
}

std::string report_lines(const std::string& title, const std::vector<int>& codes) {
  std::string text = "  " + title;
  size_t line_start = 0;
  for (const int d : codes) {
    const std::string code = std::to_string(d);
    // The 1 is the blank before the code. A code that would pass the width moves whole to a new
    // line, and line_start then points at the indent, so its 4 blanks count in the width.
    if (text.size() - line_start + 1 + code.size() > report_width) {
      text += "\n    ";
      line_start = text.size() - 4;
    } else {
      text += ' ';
    }
    text += code;
  }
  return text + "\n";
}

bool TableApertures::load() {
  const Environment& env = env_;
  EngineHost& host = host_;
  FileService& files = files_;
  // The old table goes first, so that nothing of it is left after a failure or when no table is
  // named.
  table = ApertureTable();
  loaded = false;
  const char* name = env.aperture_table;
  // No table is no failure: only loaded, which stays false, tells this case from a table read.
  if (name[0] == '\0') return true;
  const std::unique_ptr<InputFile> file = files.open_input(name);
  if (file == nullptr) return false;  // the file service has said why
  std::string content;
  bool failed = false;
  const bool waits = file->waits();
  char buffer[8192];
  // Reading goes on until the content is over the limit, not just at it, so that
  // read_aperture_table can refuse a file that is too long. At most 8192 bytes beyond the limit
  // are held.
  while (content.size() <= aperture_table_max) {
    if (waits && !file->wait_for_data(host)) {
      host.show_message_line("Aborted");
      return false;
    }
    const ssize_t n = file->read(buffer, sizeof buffer);
    // A read that was interrupted or has no data yet is tried again. Zero is the end of the file
    // and leaves failed false.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  // What came before the failure is dropped, since a table cut short could still parse and would
  // lack apertures.
  if (failed) {
    host.post_message(format_line("\aCan't %s file '%s'", "read", name).c_str());
    return false;
  }
  TableFault fault;
  if (!read_aperture_table(content, table, fault)) {
    host.post_message(table_fault_message(name, fault).c_str());
    return false;
  }
  loaded = true;
  return true;
}

ErrorCode TableApertures::check(const char* input_name) {
  const Environment& env = env_;
  EngineHost& host = host_;
  ActionReport& report = report_;
  Environment scan_environment = env;
  scan_environment.action = Action::inspect;
  // With the name empty, load() on this environment reads nothing. The D Code map and the other
  // settings stay those of the conversion.
  scan_environment.aperture_table[0] = '\0';
  QuietHost quiet(host);
  const auto scan = std::make_unique<Engine>(scan_environment, quiet, files_);
  scan->prepare_action();
  scan->run_file(input_name, "NUL");
  // Comes before aperture_use is looked at, because a reading cut short has seen only some of the
  // codes.
  if (quiet.broken) {
    host.show_message_line("Aborted");
    return ErrorCode::aborted;
  }
  const ApertureUse& use = scan->aperture_use;
  if (!missing(use).empty()) {
    report.write_file_line(input_name, nullptr);
    report_use(use, false);
    return ErrorCode::no_aperture;
  }

  // fills belongs to one input and holds good only after ErrorCode::none: the returns above leave
  // it as it was, and the one in the loop leaves it half built.
  fills.reset();
  std::map<int, std::pair<int, ApertureDefinition>> by_output;  // output D Code: input's
  for (const auto& [d, definition] : table.apertures) {
    if (!use.selected[static_cast<size_t>(d)] || use.defined[static_cast<size_t>(d)]) continue;
    fills.set(static_cast<size_t>(d));
    ApertureDefinition shape = definition;
    // The code is cleared so that only the apertures are compared. With D10 and D11 both mapped to
    // D10, two circles of 0.01 agree, while a circle and a rectangle don't.
    shape.d_code = 0;
    const int mapped = env.d_code_map[d];
    const auto [known, added] = by_output.emplace(mapped, std::pair{d, shape});
    if (!added && known->second.second != shape) {
      const std::string text =
          format_line("\aD Codes %d and %d of '%s' both become D%d, with different apertures",
                      known->second.first, d, env.aperture_table, mapped);
      report.write_file_line(input_name, nullptr);
      report.write("  " + text.substr(1) + "\n");
      host.post_message(text.c_str());
      return ErrorCode::no_aperture;
    }
  }
  return ErrorCode::none;
}

std::vector<int> TableApertures::missing(const ApertureUse& use) const {
  std::vector<int> missing;
  // D1 to D3 are the draw, move and flash commands, not apertures. Counting up keeps the list in
  // ascending order.
  for (int d = 4; d < d_code_count; ++d) {
    const auto bit = static_cast<size_t>(d);
    if (use.selected[bit] && !use.defined[bit] && !table.apertures.contains(d)) {
      missing.push_back(d);
    }
  }
  return missing;
}

int TableApertures::report_use(const ApertureUse& use, bool with_unused) {
  const Environment& env = env_;
  EngineHost& host = host_;
  ActionReport& report = report_;
  // The qualified name is needed because the new variable hides the method of the same name.
  const std::vector<int> missing = TableApertures::missing(use);
  std::vector<int> unused;
  for (const auto& [d, definition] : table.apertures) {
    // Only selected is asked, so a code the file uses with its own definition is not listed as
    // unused.
    if (!use.selected[static_cast<size_t>(d)]) unused.push_back(d);
  }
  const std::string name = env.aperture_table;
  if (!missing.empty()) {
    const char* plural = missing.size() == 1 ? "" : "s";
    report.write(report_lines("No aperture in '" + name + "' for D Code" + plural, missing));
    host.post_message(format_line("\aNo aperture in '%s' for D Code%s %s", name.c_str(), plural,
                                  d_code_list(missing).c_str())
                          .c_str());
  }
  if (with_unused && !unused.empty()) {
    report.write(report_lines("Apertures of '" + name + "' never used:", unused));
    // With codes missing, the unused ones go to the report alone and one message is posted, not
    // two.
    if (missing.empty()) {
      host.post_message(
          format_line("Apertures of '%s' never used: %s", name.c_str(), d_code_list(unused).c_str())
              .c_str());
    }
  }
  return static_cast<int>(missing.size());
}

ParameterSetup TableApertures::setup(ParameterSetup output_setup, Units output_units) const {
  // Sizes in the table are multiplied by this: 0.254 from a mm table becomes 0.01 in an inch
  // output. The rest of output_setup stays as passed in.
  output_setup.transform.unit_factor = table.units == output_units ? 1.0
                                       : output_units == Units::mm ? INCH_MM
                                                                   : 1.0 / INCH_MM;
  return output_setup;
}

std::vector<std::string> TableApertures::header_texts() const {
  std::vector<std::string> texts = {"FSLAX00Y00*", "MOIN*"};
  std::vector<std::pair<int, int>> order;  // output D Code, input D Code
  for (const auto& [d, definition] : table.apertures) {
    if (fills[static_cast<size_t>(d)]) order.emplace_back(env_.d_code_map[d], d);
  }
  // Sorted by output code: with D10 mapped to 30 and D11 to 20, D11 comes first.
  std::sort(order.begin(), order.end());
  for (const auto& [mapped, d] : order) {
    ApertureDefinition definition = table.apertures.at(d);
    // This is the input code, not the mapped one, because the rewriter applies the map; a mapped
    // code would go through it twice.
    definition.d_code = d;
    texts.push_back(format_aperture_definition(definition));
  }
  return texts;
}

// The parameter rewriter writes the output's own format and units for any
// %FS and %MO, and carries each definition through the D Code map, from the
// table's units to the output's, turned and mirrored with the plot.
void Engine::write_table_header() {
  const ParameterSetup setup = tables.setup(
      transform_setup.parameter_setup(out_format, reader.can_reread()), out_format.units);
  std::vector<std::string> blocks;
  for (const std::string& text : tables.header_texts()) {
    ParameterResult result = parameters.rewrite(text, setup);
    if (result.error != ErrorCode::none) {
      std::snprintf(reader.block_text, block_text_kept + 1, "%%%s%%", text.c_str());
      raise_error(result.error);
    }
    for (std::string& block : result.blocks) blocks.push_back(std::move(block));
  }
  writer.write_parameter_blocks(blocks);
  run.table_header = 1;
}

// Inspect reads without knowing beforehand which codes the file uses: every
// aperture of the table goes into the picture (the first of two that meet on
// one output D Code), where a definition of the file's own replaces it.
std::vector<std::string> TableApertures::picture_blocks(const ApertureTransform& transform) const {
  std::set<int> taken;
  std::vector<std::string> blocks;
  for (const auto& [d, definition] : table.apertures) {
    const int mapped = env_.d_code_map[d];
    // An output code of 0 deletes the aperture. The table is walked in ascending input codes, so
    // the lower of two that meet wins.
    if (mapped == 0 || !taken.insert(mapped).second) continue;
    ApertureDefinition carried = definition;
    carried.d_code = mapped;
    for (std::string& block : carry_aperture_definition(carried, transform)) {
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

void drop_format_and_units(std::vector<std::string>& blocks) {
  std::vector<std::string> kept;
  for (std::string& block : blocks) {
    // Within a macro each '*' ends the name or a primitive, not a command of its own, so the block
    // is kept whole.
    if (block.starts_with("AM")) {
      kept.push_back(std::move(block));
      continue;
    }
    std::string rest;
    for (size_t start = 0; start < block.size();) {
      size_t end = block.find('*', start);
      // The end lies past the '*'; without one, the rest of the block is the last command.
      // "FSLAX24Y24*MOIN*LPD*" is cut in three and leaves "LPD*", while "MOMM*" leaves nothing.
      end = end == std::string::npos ? block.size() : end + 1;
      const std::string_view command(block.data() + start, end - start);
      if (!command.starts_with("FS") && !command.starts_with("MO")) rest += command;
      start = end;
    }
    if (!rest.empty()) kept.push_back(std::move(rest));
  }
  blocks = std::move(kept);
}

}  // namespace convert
