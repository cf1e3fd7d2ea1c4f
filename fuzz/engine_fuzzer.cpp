// The conversion engine on arbitrary input bytes, with the settings of the
// run drawn from the front of the fuzz input: every format, option bit,
// rotation class, scale, arc mode and action. Bytes before a first "\f\f"
// are the input's aperture table. Files live in memory; the picture of the
// plot is kept and written as an SVG.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/picture_svg.h"

namespace {

using convert::Environment;

// Answers the block-error question from the bits of one byte of the input,
// so that both ignoring and giving up are explored.
class FuzzHost : public convert::EngineHost {
 public:
  explicit FuzzHost(uint32_t answers) : answers_(answers) {}
  convert::ErrorAnswer ask_not_yes(const char* text) override {
    keep(text);
    const bool refusal =
        std::string(text).find(convert::error_message(convert::ErrorCode::parameter_refused)) !=
        std::string::npos;
    if (refusal) ++refusals;
    const int answer = static_cast<int>(answers_ & 1);
    answers_ = (answers_ >> 1) | (static_cast<uint32_t>(answer) << 31);
    if (answer == 0 && refusal) ++refusals_ignored;
    return answer == 0 ? convert::ErrorAnswer::ignore : convert::ErrorAnswer::give_up;
  }
  convert::YesNo ask_yes_no(const char*) override { return convert::YesNo::yes; }
  void post_message(const char* text) override { keep(text); }
  // Said of what an output loses: Inspect writes none, so it is not compared.
  void post_warning(const char*) override {}
  void post_status(const char*) override {}
  void show_message_line(const char*) override {}
  bool poll_break() override { return false; }

  std::vector<std::string> said;  // questions and messages, the first 64
  int refusals = 0;               // parameters refused
  int refusals_ignored = 0;       // of them answered "ignore": written as they came

 private:
  void keep(const char* text) {
    if (said.size() < 64) said.emplace_back(text);
  }
  uint32_t answers_;
};

constexpr const char* table_name = "table.apt";

// One input file, its aperture table, outputs and the report, all in memory. An output takes
// at most a megabyte; past it the engine meets a full disk.
constexpr size_t output_limit = 1 << 20;

// A text read from its start.
class MemoryInput : public convert::InputFile {
 public:
  explicit MemoryInput(std::string text) : text_(std::move(text)) {}
  ssize_t read(void* buffer, size_t size) override {
    const ssize_t n = read_at(buffer, size, position_);
    position_ += n;
    return n;
  }
  ssize_t read_at(void* buffer, size_t size, off_t offset) override {
    if (offset < 0 || static_cast<size_t>(offset) >= text_.size()) return 0;
    const size_t n = std::min(size, text_.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, text_.data() + offset, n);
    return static_cast<ssize_t>(n);
  }
  bool seek(off_t offset) override {
    position_ = offset;
    return offset >= 0;
  }
  bool seekable() const override { return true; }
  bool plain_file() const override { return true; }
  // The files have no names: none is ever renamed over.
  bool changed() const override { return false; }

 private:
  std::string text_;
  off_t position_ = 0;
};

// Text written into a string of at most output_limit bytes (none kept for
// the null device), copied to closed when it is closed.
class MemoryOutput : public convert::OutputFile {
 public:
  MemoryOutput(std::string* text, std::string* closed) : text_(text), closed_(closed) {}
  bool write(const char* data, size_t size) override {
    if (text_ == nullptr) return true;
    if (size > output_limit - text_->size()) {
      text_->append(data, output_limit - text_->size());
      return false;
    }
    text_->append(data, size);
    return true;
  }
  bool readable() const override { return text_ != nullptr; }
  std::unique_ptr<convert::InputFile> read_back() override {
    return text_ != nullptr ? std::make_unique<MemoryInput>(*text_) : nullptr;
  }
  bool close(convert::ErrorCode) override {
    if (closed_ != nullptr) *closed_ = text_ != nullptr ? *text_ : std::string();
    text_ = nullptr;
    closed_ = nullptr;
    return true;
  }
  std::string keep() override {
    close(convert::ErrorCode::not_verified);
    return "out";
  }

 private:
  std::string* text_;
  std::string* closed_;
};

class MemoryReport : public convert::ReportFile {
 public:
  bool write(const char* data, size_t size) override {
    if (size > output_limit - text_.size()) return false;
    text_.append(data, size);
    return true;
  }
  bool close() override { return true; }

 private:
  std::string text_;
};

class MemoryFiles : public convert::FileService {
 public:
  // null_outputs: every output is the null device, so nothing bounds it.
  MemoryFiles(const std::string& input, const std::string& table, bool null_outputs)
      : input_(input), table_(table), null_outputs_(null_outputs) {}

  int walk_file_list(const PerFile& per_file, const char* pattern, const char* out_name,
                     int) override {
    return per_file(pattern, out_name, 0, 0);
  }
  std::unique_ptr<convert::InputFile> open_input(const char* path) override {
    return std::make_unique<MemoryInput>(std::string(path) == table_name ? table_ : input_);
  }
  std::unique_ptr<convert::OutputFile> open_output(const char* path) override {
    output_.clear();
    const bool null = null_outputs_ || std::string(path) == "NUL";
    return std::make_unique<MemoryOutput>(null ? nullptr : &output_,
                                          null_outputs_ ? nullptr : &last_output);
  }
  std::unique_ptr<convert::ReportFile> create_report(const char*) override {
    return std::make_unique<MemoryReport>();
  }
  std::string numbered_name(const char* path, int n) override {
    return std::string(path) + "." + std::to_string(n);
  }
  std::string timestamp_text() override { return "Tue Jan 01 00:00:00 1970\n"; }

  std::string last_output;  // what the last output held when it was closed

 private:
  std::string input_;
  std::string table_;
  bool null_outputs_;
  std::string output_;
};

// A double the settings may hold: a few telling values or any finite one.
double pick_real(FuzzedDataProvider& data, const std::vector<double>& telling, double low,
                 double high) {
  if (data.ConsumeBool())
    return telling[data.ConsumeIntegralInRange<size_t>(0, telling.size() - 1)];
  return data.ConsumeFloatingPointInRange(low, high);
}

// A choice among the first values of its type, drawn as its number is.
template <typename Choice>
Choice pick_choice(FuzzedDataProvider& data, uint8_t highest) {
  return static_cast<Choice>(data.ConsumeIntegralInRange<uint8_t>(0, highest));
}

void draw_environment(FuzzedDataProvider& data, Environment& e) {
  e.in_format.int_digits = data.ConsumeIntegralInRange<uint8_t>(0, 5);
  e.in_format.dec_digits = data.ConsumeIntegralInRange<uint8_t>(0, convert::dec_digits_max);
  e.in_format.zero_suppression = pick_choice<convert::ZeroSuppression>(data, 1);
  e.in_format.coordinate_mode = pick_choice<convert::CoordinateMode>(data, 1);
  e.in_format.units = pick_choice<convert::Units>(data, 1);
  e.in_block_end = data.ConsumeIntegralInRange<uint8_t>(0, 3);
  e.action = pick_choice<convert::Action>(data, 2);
  e.out_format.int_digits = data.ConsumeIntegralInRange<uint8_t>(0, 5);
  e.out_format.dec_digits = data.ConsumeIntegralInRange<uint8_t>(0, convert::dec_digits_max);
  e.out_format.zero_suppression = pick_choice<convert::ZeroSuppression>(data, 2);
  e.out_format.coordinate_mode = pick_choice<convert::CoordinateMode>(data, 1);
  e.out_format.units = pick_choice<convert::Units>(data, 1);
  e.out_block_end = data.ConsumeIntegralInRange<uint8_t>(0, 3);
  e.output_options = data.ConsumeIntegral<uint8_t>();
  e.arc_mode = pick_choice<convert::ArcMode>(data, 1);
  e.d03_modal = data.ConsumeIntegralInRange<uint8_t>(0, 1);
  e.mirror = data.ConsumeIntegralInRange<uint8_t>(0, 1);
  e.in_format_from_file = data.ConsumeIntegralInRange<uint8_t>(0, 1);

  const std::vector<double> offsets = {0.0, 1.0, -2.5, 1e6, -1e9, 3.4e38};
  e.x_offset = static_cast<float>(pick_real(data, offsets, -1e7, 1e7));
  e.y_offset = static_cast<float>(pick_real(data, offsets, -1e7, 1e7));

  const std::vector<double> rotations = {0.0, 90.0, 180.0, 270.0, 45.0, 359.999};
  e.rotation.degrees = pick_real(data, rotations, 0.0, 359.999999);
  convert::classify_rotation(e);

  const std::vector<double> scales = {1.0, 2.0, 0.5, 1e-9, 1e9, 1e300};
  e.scale_x = pick_real(data, scales, 1e-12, 1e12);
  e.scale_y = data.ConsumeBool() ? e.scale_x : pick_real(data, scales, 1e-12, 1e12);

  const std::vector<double> chords = {10.0, 0.0, 90.0, 1e-3, 45.0};
  e.chord_angle.degrees = pick_real(data, chords, 0.0, 90.0);
  convert::update_angle(e.chord_angle);

  const int mapped = data.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < mapped; ++i) {
    const int d = data.ConsumeIntegralInRange(4, convert::d_code_count - 1);
    e.d_code_map[d] = data.ConsumeBool() ? 0 : data.ConsumeIntegralInRange<int16_t>(4, 999);
  }
}

bool same_statistics(const convert::PlotStatistics& a, const convert::PlotStatistics& b) {
  for (int d = 0; d < convert::statistics_size; ++d) {
    if (a.trace_count[d] != b.trace_count[d] || a.pad_count[d] != b.pad_count[d]) return false;
  }
  return std::equal(std::begin(a.line_traces), std::end(a.line_traces),
                    std::begin(b.line_traces)) &&
         a.total_traces == b.total_traces && a.total_pads == b.total_pads && a.min_x == b.min_x &&
         a.min_y == b.min_y && a.max_x == b.max_x && a.max_y == b.max_y &&
         a.file_count == b.file_count && a.highest_d_code == b.highest_d_code;
}

// Inspect counts, measures and questions a file as Convert does without
// offset, rotation, mirror, scale and arc approximation.
void check_inspect_against_convert(Environment e, uint32_t answers, const std::string& input) {
  e.x_offset = e.y_offset = 0.0f;
  e.rotation = convert::AngleSetting{};
  convert::classify_rotation(e);
  e.mirror = 0;
  e.scale_x = e.scale_y = 1.0;
  e.output_options = static_cast<uint8_t>(e.output_options & ~convert::option_arcs);
  // Convert writes every step of a long incremental move, and with fewer
  // than five output digits a file of long moves takes minutes to the null
  // device: those formats are left to the other half of the inputs.
  if (e.out_format.int_digits + e.out_format.dec_digits < 5) e.out_format.int_digits = 5;

  convert::PlotStatistics counted[2];
  std::vector<std::string> said[2];
  const convert::Action actions[2] = {convert::Action::inspect, convert::Action::convert};
  for (int i = 0; i < 2; ++i) {
    e.action = actions[i];
    FuzzHost host(answers);
    MemoryFiles files(input, "", true);
    convert::Engine engine(e, host, files);
    engine.run_action();
    counted[i] = engine.report.statistics;
    said[i] = host.said;
  }
  if (!same_statistics(counted[0], counted[1]) || said[0] != said[1]) {
    std::fprintf(stderr,
                 "Inspect and Convert differ: %lld/%lld traces, %lld/%lld pads, "
                 "%zu/%zu messages\n",
                 static_cast<long long>(counted[0].total_traces),
                 static_cast<long long>(counted[1].total_traces),
                 static_cast<long long>(counted[0].total_pads),
                 static_cast<long long>(counted[1].total_pads), said[0].size(), said[1].size());
    for (int i = 0; i < 2; ++i) {
      for (const std::string& text : said[i]) std::fprintf(stderr, "  %d: %s\n", i, text.c_str());
    }
    std::abort();
  }
}

// The parameters of an output read back, unless a refused one was kept:
// none is refused, none conflicts. The output is read in the format its own
// %FS states where its head gives one, else in the format it was written in.
bool read_back(const Environment& written, const std::string& output, bool from_file) {
  Environment e;
  e.in_format.int_digits = written.out_format.int_digits;
  e.in_format.dec_digits = written.out_format.dec_digits;
  e.in_format.zero_suppression =
      written.out_format.zero_suppression == convert::ZeroSuppression::trailing
          ? convert::ZeroSuppression::trailing
          : convert::ZeroSuppression::leading;
  e.in_format.coordinate_mode = written.out_format.coordinate_mode;
  e.in_format.units = e.out_format.units = written.out_format.units;
  e.in_block_end = e.out_block_end = written.out_block_end;
  e.in_format_from_file = from_file ? 1 : 0;
  e.output_options = convert::option_comments;
  e.d03_modal = written.d03_modal;
  e.arc_mode = written.arc_mode;
  e.action = convert::Action::inspect;
  FuzzHost host(0);  // every question answered: ignore
  MemoryFiles files(output, "", true);
  convert::Engine engine(e, host, files);
  engine.run_action();
  for (const std::string& text : host.said) {
    if (from_file && text.find("Can't read the format") != std::string::npos) return false;
    for (convert::ErrorCode code :
         {convert::ErrorCode::bad_parameter, convert::ErrorCode::aperture_conflict,
          convert::ErrorCode::parameter_refused}) {
      if (text.find(convert::error_message(code)) != std::string::npos) {
        std::fprintf(stderr,
                     "A written parameter does not read back: %s\nThe output: ", text.c_str());
        std::fwrite(output.data(), 1, std::min<size_t>(output.size(), 300), stderr);
        std::fprintf(stderr, "\n");
        std::abort();
      }
    }
  }
  return true;
}

void check_parameters_read_back(const Environment& written, const std::string& output) {
  if (!read_back(written, output, true)) read_back(written, output, false);
}

// A number with more digits than the output format has: the writer puts
// it out, and the read-back rightly refuses it.
bool has_number_too_long(const Environment& e, const std::string& output) {
  const int total = e.out_format.int_digits + e.out_format.dec_digits;
  int digits = 0;
  bool in_number = false;
  for (const char c : output) {
    if (c >= '0' && c <= '9' && in_number) {
      if (++digits > total) return true;
    } else {
      in_number = c == 'X' || c == 'Y' || c == 'I' || c == 'J' || (c == '-' && in_number);
      if (c != '-') digits = 0;
    }
  }
  return false;
}

// Every output that converts reads back as it was written.
void check_read_back(const Environment& e, const std::vector<std::string>& said,
                     const std::string& output) {
  for (const std::string& text : said) {
    // The message itself, not an input's text quoted in another one.
    if (text.rfind("\aOutput does not read back as written", 0) != 0) continue;
    if (has_number_too_long(e, output)) return;
    std::fprintf(stderr, "A conversion does not read back:\n");
    for (const std::string& line : said) std::fprintf(stderr, "  %s\n", line.c_str());
    std::fprintf(stderr, "The output:\n");
    std::fwrite(output.data(), 1, std::min<size_t>(output.size(), 2000), stderr);
    std::fprintf(stderr, "\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  Environment environment;
  draw_environment(data, environment);
  const uint32_t answers = data.ConsumeIntegral<uint32_t>();
  const bool compare_actions = data.ConsumeBool();
  std::string input = data.ConsumeRemainingBytesAsString();
  std::string table;
  if (const size_t cut = input.find("\f\f"); cut != std::string::npos) {
    table = input.substr(0, cut);
    input.erase(0, cut + 2);
    std::snprintf(environment.aperture_table, sizeof environment.aperture_table, "%s", table_name);
  }
  // A table makes Convert check the file before it starts, and Inspect
  // report on it after: the two are compared without one.
  if (compare_actions && table.empty()) {
    check_inspect_against_convert(environment, answers, input);
    return 0;
  }
  FuzzHost host(answers);
  MemoryFiles files(input, table, false);
  convert::Engine engine(environment, host, files);
  // A small cap, so that the picture's end is met as well.
  convert::Picture picture(4096);
  engine.writer.picture = &picture;
  const convert::ActionResult result = engine.run_action();
  if (convert::picture_svg(picture).rfind("<?xml", 0) != 0) std::abort();
  // Every file that converts reads back, whatever block errors were let
  // through, but one: a refused parameter let through is copied as it came,
  // and a reader may take from the copy what the writer never meant (a mode
  // it never took). The file then fails with the message, as the output
  // would mislead any reader.
  if (host.refusals_ignored == 0) check_read_back(environment, host.said, files.last_output);
  if (result.files_ok && host.refusals == 0 && environment.action == convert::Action::convert &&
      (environment.output_options & convert::option_comments)) {
    check_parameters_read_back(environment, files.last_output);
  }
  return 0;
}
