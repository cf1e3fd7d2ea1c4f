#include "tests/support/engine_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/test_support.h"

namespace convert::testing {

ErrorAnswer ScriptedHost::ask_not_yes(const char* text) {
  questions.emplace_back(text);
  int answer = default_answer;
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  return answer == 0 ? ErrorAnswer::ignore : ErrorAnswer::give_up;
}

YesNo ScriptedHost::ask_yes_no(const char* text) {
  questions.emplace_back(text);
  return YesNo::yes;
}

bool ScriptedHost::poll_break() {
  if (breaks.empty()) return false;
  const bool pending = breaks.front();
  breaks.pop_front();
  return pending;
}

int TempFileService::walk_file_list(const PerFile& per_file, const char* pattern,
                                    const char* out_name, int) {
  return per_file(pattern, out_name, 0, 0);
}

int TempFileService::open_input(const char* name) {
  const int fd = ::open(path(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && host) host->post_message(("\aCan't read file '" + std::string(name) + "'").c_str());
  return fd;
}

int TempFileService::open_output(const char* name) {
  open_output_.clear();
  if (std::string(name) == "NUL") return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (disk_full) return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  open_output_ = path(name);
  return ::open(open_output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool TempFileService::close_output(const char* name, ErrorCode result) {
  open_output_.clear();
  closed.push_back(std::string(name) + ":" + std::to_string(static_cast<int>(result)));
  return true;
}

std::string TempFileService::keep_output() {
  const std::string name = open_output_.substr(open_output_.rfind('/') + 1);
  open_output_.clear();
  kept.push_back(name);
  return name;
}

int TempFileService::create_report(const char* name) {
  if (report_refused) return -1;
  return FileService::create_report(path(name).c_str());
}

std::string TempFileService::numbered_name(const char* name, int n) {
  std::string base(name);
  const size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  char number[16];
  std::snprintf(number, sizeof number, ".%02d", n);
  return base + number;
}

void TempFileService::write(const std::string& name, const std::string& text) const {
  test_support::write_file(path(name), text);
}

std::string TempFileService::read(const std::string& name) const {
  return test_support::read_file(path(name));
}

bool TempFileService::exists(const std::string& name) const {
  struct stat st;
  return ::stat(path(name).c_str(), &st) == 0;
}

EngineFixture::EngineFixture() { files.host = &host; }

std::string EngineFixture::convert(const std::string& text) {
  files.write("in.pho", text);
  engine = std::make_unique<Engine>(env, host, files);
  engine->writer.picture = picture;
  engine->write_nothing = write_nothing;
  engine->verify_outputs = verify;
  result = engine->run_action();
  return files.read("out.pho");
}

void EngineFixture::feed(const std::string& text) {
  files.write("in.pho", text);
  engine = std::make_unique<Engine>(env, host, files);
  engine->prepare_action();
  engine->reader.begin(files.open_input("in.pho"));
  engine->writer.stream.begin(files.open_output("out.pho"), false);
}

std::string EngineFixture::written() {
  engine->writer.stream.flush();
  return files.read("out.pho");
}

}  // namespace convert::testing
