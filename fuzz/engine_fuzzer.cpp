// The conversion engine on arbitrary input bytes, with the settings of the
// run drawn from the front of the fuzz input: every format, option bit,
// rotation class, scale, arc mode and action. Files live in memory.
#include <fcntl.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "fuzz/fuzz_support.h"

namespace {

using convert::Environment;

// Answers the block-error question from the bits of one byte of the input,
// so that both ignoring and giving up are explored.
class FuzzHost : public convert::EngineHost {
 public:
  explicit FuzzHost(uint32_t answers) : answers_(answers) {}
  int ask_not_yes(const char*) override {
    const int answer = static_cast<int>(answers_ & 1);
    answers_ = (answers_ >> 1) | (answer << 31);
    return answer;
  }
  int ask_yes_no(const char*) override { return 1; }
  void post_message(const char*) override {}
  void post_status(const char*) override {}
  void show_message_line(const char*) override {}
  bool poll_break() override { return false; }

 private:
  uint32_t answers_;
};

// One input file, outputs and the report, all in memory. An output takes
// at most a megabyte; past it the engine meets a full disk.
constexpr long output_limit = 1 << 20;

class MemoryFiles : public convert::FileService {
 public:
  explicit MemoryFiles(const std::string& input) : input_(input) {}

  int walk_file_list(const PerFile& per_file, const char* pattern, const char* out_name,
                     int) override {
    return per_file(pattern, out_name, 0, 0);
  }
  int open_input(const char*) override { return fuzz_support::memory_file(input_); }
  int open_output(const char* path) override {
    close_output(path, 0);
    output_ = std::string(path) == "NUL" ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                                          : fuzz_support::bounded_memory_file(output_limit);
    return output_;
  }
  bool close_output(const char*, int) override {
    const bool ok = output_ < 0 || ::close(output_) == 0;
    output_ = -1;
    return ok;
  }
  int create_report(const char*) override {
    return fuzz_support::bounded_memory_file(output_limit);
  }
  std::string numbered_name(const char* path, int n) override {
    return std::string(path) + "." + std::to_string(n);
  }
  std::string timestamp_text() override { return "Tue Jan 01 00:00:00 1970\n"; }

 private:
  std::string input_;
  int output_ = -1;
};

// A double the settings may hold: a few telling values or any finite one.
double pick_real(FuzzedDataProvider& data, const std::vector<double>& telling, double low,
                 double high) {
  if (data.ConsumeBool()) return telling[data.ConsumeIntegralInRange<size_t>(0, telling.size() - 1)];
  return data.ConsumeFloatingPointInRange(low, high);
}

void draw_environment(FuzzedDataProvider& data, Environment& e) {
  e.in_int_digits = data.ConsumeIntegralInRange<uint8_t>(0, 5);
  e.in_dec_digits = data.ConsumeIntegralInRange<uint8_t>(0, 5);
  e.in_zero_suppression = data.ConsumeIntegralInRange<uint8_t>(0, 1);
  e.in_coordinate_mode = data.ConsumeIntegralInRange<uint8_t>(0, 1);
  e.in_units = data.ConsumeIntegralInRange<uint8_t>(0, 1);
  e.in_block_end = data.ConsumeIntegralInRange<uint8_t>(0, 3);
  e.action = data.ConsumeIntegralInRange<uint8_t>(0, 2);
  e.out_int_digits = data.ConsumeIntegralInRange<uint8_t>(0, 5);
  e.out_dec_digits = data.ConsumeIntegralInRange<uint8_t>(0, 5);
  // Inspect walks the steps of a long incremental move without writing
  // them, one loop turn per step: with fewer than five output digits a file
  // of long moves takes minutes, so those formats are left out for it.
  if (e.action == convert::action_inspect && e.out_int_digits + e.out_dec_digits < 5) {
    e.out_int_digits = 5;
  }
  e.out_zero_suppression = data.ConsumeIntegralInRange<uint8_t>(0, 2);
  e.out_coordinate_mode = data.ConsumeIntegralInRange<uint8_t>(0, 1);
  e.out_units = data.ConsumeIntegralInRange<uint8_t>(0, 1);
  e.out_block_end = data.ConsumeIntegralInRange<uint8_t>(0, 3);
  e.output_options = data.ConsumeIntegral<uint8_t>();
  e.arc_mode = data.ConsumeIntegralInRange<uint8_t>(0, 1);
  e.d03_modal = data.ConsumeIntegralInRange<uint8_t>(0, 1);
  e.mirror = data.ConsumeIntegralInRange<uint8_t>(0, 1);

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  Environment environment;
  draw_environment(data, environment);
  FuzzHost host(data.ConsumeIntegral<uint32_t>());
  MemoryFiles files(data.ConsumeRemainingBytesAsString());
  convert::Engine engine(environment, host, files);
  engine.run_action();
  return 0;
}
