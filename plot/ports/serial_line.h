// The system side of a serial port, and the termios back-end the program
// uses for it.
#pragma once

#include <cstdint>
#include <memory>

namespace plot {

// Line-control bits, as the UART's line control register holds them.
constexpr uint8_t lcr_word_length = 0x03;  // 0b10 seven data bits, 0b11 eight
constexpr uint8_t lcr_two_stop = 0x04;
constexpr uint8_t lcr_parity_enable = 0x08;
constexpr uint8_t lcr_even_parity = 0x10;
constexpr uint8_t lcr_framing =
    lcr_word_length | lcr_two_stop | lcr_parity_enable | lcr_even_parity;

enum class WaitFor { time, room, input };

// What a device made of a setting: taken, refused as a setting it cannot
// do (the device itself works), or failed.
enum class ProgramResult { programmed, refused, failed };

// The system side of a serial port: a terminal device that the serial
// driver programs, feeds a few bytes at a time and reads without blocking.
class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // False when the device cannot be opened or is not a terminal.
  virtual bool open(const char* path) = 0;
  virtual void close() = 0;
  // DTR and RTS on. False only when the device refuses it.
  virtual bool raise_modem_lines() = 0;
  // Raw mode, the given speed and the framing of a line-control value; no
  // flow control by the system, line errors marked in the input.
  virtual ProgramResult program(int baud, uint8_t line_control) = 0;
  // Speed and framing the device holds now.
  virtual bool read_back(int* baud, uint8_t* line_control) = 0;
  // What has arrived, without waiting: the byte count, 0 for nothing, -1
  // when the device failed or went away. A character received with a
  // parity or framing error arrives as 0xFF 0x00 c, a break as 0xFF 0x00
  // 0x00, and a data byte 0xFF as 0xFF 0xFF.
  virtual int read(unsigned char* buffer, int size) = 0;
  // Writes what the device takes of `size` bytes without waiting: the
  // count taken, 0 for no room just now, -1 when the device failed.
  virtual int write(const unsigned char* bytes, int size) = 0;
  // Bytes still waiting in the system's output queue, -1 on failure. A
  // pseudo-terminal (and some USB adapters) always say 0: there only the
  // sender's own pacing bounds what is on its way.
  virtual int queued_output() = 0;
  // Waits until the device has sent what the system still holds for it;
  // only called once the queue reads empty, so it is short. False on failure.
  virtual bool drain() = 0;
  // Microseconds on a clock that only goes forward.
  virtual int64_t now_us() = 0;
  // Sleeps up to `microseconds`; with WaitFor::room or WaitFor::input it
  // wakes as soon as the device can take a byte or has input.
  virtual void wait(int microseconds, WaitFor what) = 0;
};

// The termios back-end the program uses, closed until opened.
std::unique_ptr<SerialLine> make_termios_line();

}  // namespace plot
