// The corpus of real photoplot files that some tests read. It lies outside
// the project: PHOTOPLOT_SAMPLES in the environment names it, else the
// folder the build was configured with (cmake -DPHOTOPLOT_SAMPLES=DIR).
// Without it those tests are skipped, saying how to run them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

inline std::string samples_setting() {
  const char* named = std::getenv("PHOTOPLOT_SAMPLES");
  return named != nullptr && *named != '\0' ? named : SAMPLES_DIR;
}

// The corpus folder; "" when there is none.
inline std::string samples_dir() {
  const std::string dir = samples_setting();
  std::error_code ignored;
  return !dir.empty() && std::filesystem::is_directory(dir, ignored) ? dir : "";
}

inline std::string sample_path(const std::string& name) { return samples_dir() + "/" + name; }

inline std::string samples_missing() {
  const std::string dir = samples_setting();
  return (dir.empty() ? std::string("no sample corpus is set")
                      : "the sample corpus '" + dir + "' is not there") +
         ": set PHOTOPLOT_SAMPLES=DIR (in the environment, or cmake -DPHOTOPLOT_SAMPLES=DIR) "
         "to a folder of the real sample files to run this test";
}

}  // namespace test_support

// Ends the test as skipped when the corpus is missing.
#define SKIP_WITHOUT_SAMPLES()                         \
  do {                                                 \
    if (test_support::samples_dir().empty()) {         \
      GTEST_SKIP() << test_support::samples_missing(); \
    }                                                  \
  } while (0)
