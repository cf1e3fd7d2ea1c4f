// Benchmark of convert --batch beside a plain byte-stream converter (the
// stand-in) on one generated file in 2.4 (written in 2.3): Convert with the
// default settings over an existing output (its final sync included), Convert
// with rotation 45, mirror, scale 1.5 and arcs as chords, and Inspect. Each
// round runs the stand-in and then convert for every case, so that both meet
// the same load of the machine; the best of the rounds is kept for the wall
// time and for the CPU time (user and system) alike, and the ratios are
// convert's throughput over the stand-in's.
//
//   bench_convert CONVERT MAKE_PHOTOPLOT STANDIN [MEGABYTES [ROUNDS]]
//
// Without the stand-in (a build without its source) convert runs alone and
// no ratios are printed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  double wall_seconds = 0.0;
  double cpu_seconds = 0.0;
  long peak_kb = 0;
};

double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs the program in dir with its standard output going to out (the log
// when empty) and its standard error to log, and measures it.
Outcome run(const std::string& dir, const std::vector<std::string>& argv, const std::string& log,
            const std::string& out = std::string()) {
  Outcome outcome;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out_fd = out.empty() ? log_fd : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log_fd < 0 || out_fd < 0) _exit(127);
    dup2(out_fd, 1);
    dup2(log_fd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return outcome;
  outcome.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.peak_kb = usage.ru_maxrss;
  return outcome;
}

// The best wall time and the best CPU time of a program's runs in one case.
struct Best {
  int status = 0;
  int runs = 0;
  double wall_seconds = 0.0;
  double cpu_seconds = 0.0;
  long peak_kb = 0;
  std::string log;

  void add(const Outcome& o) {
    if (status != 0) return;
    if (o.status != 0) {
      status = o.status;
      return;
    }
    wall_seconds = runs == 0 ? o.wall_seconds : std::min(wall_seconds, o.wall_seconds);
    cpu_seconds = runs == 0 ? o.cpu_seconds : std::min(cpu_seconds, o.cpu_seconds);
    peak_kb = std::max(peak_kb, o.peak_kb);
    ++runs;
  }
};

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Input 2.4 and output 2.3, both absolute with leading zeros omitted.
std::string environment(const char* transform_lines) {
  return std::string("[Convert Environment V2\r\n2 4 3 big.pho\r\n2 3 3 out.pho\r\n") +
         transform_lines + "0 0\r\n0\r\n";
}

double file_megabytes(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0.0;
  return static_cast<double>(info.st_size) / 1e6;
}

bool generate(const std::string& generator, const std::string& dir, const std::string& size,
              const std::string& path) {
  return run(dir, {generator, size, path, "4"}, dir + "/generate.log").status == 0;
}

struct Case {
  const char* title;
  std::vector<std::string> arguments;
  double wall_target;  // the ratio convert is to reach, 0 for none
  double cpu_target;
};

// "wall 1.0x met", or nothing without a target.
std::string verdict(const char* what, double ratio, double target) {
  if (target <= 0.0) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "  %s %.1fx %s", what, target,
                ratio >= target ? "met" : "MISSED");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: bench_convert CONVERT MAKE_PHOTOPLOT STANDIN [MEGABYTES [ROUNDS]]\n");
    return 2;
  }
  const std::string convert = std::filesystem::absolute(argv[1]).string();
  const std::string generator = std::filesystem::absolute(argv[2]).string();
  const std::string standin = std::filesystem::absolute(argv[3]).string();
  const bool with_standin = access(standin.c_str(), X_OK) == 0;
  if (!with_standin) std::printf("no stand-in at %s: convert alone, no ratios\n", argv[3]);
  const std::string megabytes = argc > 4 ? argv[4] : "32";
  const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;

  char name[] = "/tmp/photoplot-bench-XXXXXX";
  if (mkdtemp(name) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = name;
  const std::string input = dir + "/big.pho";
  // A file an eighth of the size shows whether the memory grows with it.
  const std::string small_input = dir + "/small.pho";
  const long small_kb = std::max(1000L, std::atol(megabytes.c_str()) * 1000 / 8);
  if (!generate(generator, dir, megabytes, input) ||
      !generate(generator, dir, std::to_string(small_kb) + "k", small_input)) {
    std::fprintf(stderr, "generating the input in %s failed\n", dir.c_str());
    return 1;
  }
  const double input_mb = file_megabytes(input);

  write_text(dir + "/PLAIN.CNV", environment("0.000000 0.000000 0\r\n"
                                             "1.000000 1.000000 0 0 0\r\n"
                                             "0 0 0 0.000000 10.000000\r\n"));
  write_text(dir + "/TURNED.CNV", environment("0.000000 0.000000 128\r\n"
                                              "1.500000 1.500000 4 1 0\r\n"
                                              "0 0 0 45.000000 10.000000\r\n"));
  // convert always finds its output there, so every run replaces it.
  write_text(dir + "/out.pho", "old output\n");

  const Case cases[] = {
      {"Convert, default settings (read back), over an existing output",
       {"--batch", "--yes", "PLAIN"},
       0.0,
       1.0},
      {"Convert, default settings, --no-verify, over an existing output",
       {"--batch", "--yes", "--no-verify", "PLAIN"},
       1.0,
       1.5},
      {"Convert, rotate 45, mirror, scale 1.5, arcs as chords, --no-verify",
       {"--batch", "--yes", "--no-verify", "TURNED"},
       0.0,
       1.0},
      {"Inspect", {"--batch", "--action", "inspect", "PLAIN"}, 0.0, 2.0},
  };
  constexpr int case_count = sizeof cases / sizeof cases[0];
  std::vector<Best> standin_best(case_count);
  std::vector<Best> convert_best(case_count);
  const std::vector<std::string> standin_argv{standin, "-i", "4", "-o", "3", "big.pho"};
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < case_count; ++k) {
      if (with_standin) {
        standin_best[k].log = dir + "/standin-" + std::to_string(k) + ".log";
        standin_best[k].add(run(dir, standin_argv, standin_best[k].log, dir + "/standin.pho"));
      }
      std::vector<std::string> argv_run{convert};
      argv_run.insert(argv_run.end(), cases[k].arguments.begin(), cases[k].arguments.end());
      convert_best[k].log = dir + "/convert-" + std::to_string(k) + ".log";
      convert_best[k].add(run(dir, argv_run, convert_best[k].log));
    }
  }

  std::printf("input: %.1f MB generated by make_photoplot (2.4 in, 2.3 out), best of %d runs\n\n",
              input_mb, rounds);
  std::printf("%-68s %-9s %9s %9s %8s\n", "case", "program", "wall MB/s", "CPU MB/s", "peak MB");
  int failures = 0;
  const auto print_row = [&](const char* title, const char* program, const Best& b) {
    if (b.status != 0 || b.runs == 0) {
      std::printf("%-68s %-9s failed with status %d (see %s)\n", title, program, b.status,
                  b.log.c_str());
      ++failures;
      return false;
    }
    std::printf("%-68s %-9s %9.1f %9.1f %8.1f\n", title, program, input_mb / b.wall_seconds,
                input_mb / b.cpu_seconds, static_cast<double>(b.peak_kb) / 1024.0);
    return true;
  };
  for (int k = 0; k < case_count; ++k) {
    const bool standin_ok = with_standin && print_row(cases[k].title, "stand-in", standin_best[k]);
    const bool convert_ok =
        print_row(with_standin ? "" : cases[k].title, "convert", convert_best[k]);
    if (standin_ok && convert_ok) {
      const double wall = standin_best[k].wall_seconds / convert_best[k].wall_seconds;
      const double cpu = standin_best[k].cpu_seconds / convert_best[k].cpu_seconds;
      std::printf("%-68s %-9s %8.2fx %8.2fx          target:%s%s\n", "", "ratio", wall, cpu,
                  verdict("wall", wall, cases[k].wall_target).c_str(),
                  verdict("CPU", cpu, cases[k].cpu_target).c_str());
    }
  }

  // Peak memory of the default conversion at two sizes of input.
  std::vector<std::string> small_run{convert, "--batch", "--yes", "--in", "small.pho", "PLAIN"};
  const Outcome small = run(dir, small_run, dir + "/convert-small.log");
  if (small.status != 0) {
    std::printf("Convert of %.1f MB failed with status %d\n", file_megabytes(small_input),
                small.status);
    ++failures;
  } else if (convert_best[0].runs > 0) {
    const double small_peak = static_cast<double>(small.peak_kb) / 1024.0;
    const double peak = static_cast<double>(convert_best[0].peak_kb) / 1024.0;
    std::printf(
        "\npeak memory of Convert: %.1f MB for %.1f MB of input, %.1f MB for %.1f MB"
        "  target: flat below 16 MB %s\n",
        small_peak, file_megabytes(small_input), peak, input_mb,
        peak < 16.0 && peak <= small_peak + 0.5 ? "met" : "MISSED");
  }
  if (failures == 0) std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
