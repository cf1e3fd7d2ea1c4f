// The send loop: a plot file (and its plotter environment file) read chunk
// by chunk and sent over the ready port, under XON/XOFF on a serial line,
// with the progress and every outcome handed to the session's host.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

namespace plot {

struct PlotSession;

constexpr int chunk_size = 4096;

// The transmission of one file at a time. Counts are 64-bit: photoplot
// files can be larger than a 32-bit count times 100 allows.
struct Transmission {
  int64_t sent_count = 0;   // characters sent from the current file
  int64_t file_length = 0;  // length of the open file, taken when it is opened
  int file = -1;            // the open file
  const char* file_name = nullptr;
  char env_file_name[PATH_MAX + 8] = {};  // a name from the command line may be a long path
  unsigned char chunk[chunk_size] = {};
};

// Seconds on the system's clock that only goes forward.
int64_t monotonic_seconds();

// The plotter environment file of a plot file: wildcards become '_', and
// ".env" replaces the extension of the file's own name (or is appended).
char* make_env_file_name(char* env_name, std::size_t size, const char* name);

// Sends the plotter environment file first when the settings ask for it,
// then the plot file; every outcome is logged. 1 when the plot file was
// sent, 0 otherwise.
int transmit_file(PlotSession& session, const char* name);
// 1 opened, 0 not (message logged).
int open_for_sending(PlotSession& session, const char* name);
// Sends the open file over the ready port: 1 all sent, 0 failed or aborted
// (message logged).
int send_open_file(PlotSession& session);
// A run of bytes under XON/XOFF: 1 all sent, 0 aborted or line error
// (message logged).
int serial_send(PlotSession& session, const unsigned char* bytes, int length);
// The share sent so far as the status text.
void show_progress(PlotSession& session);

}  // namespace plot
