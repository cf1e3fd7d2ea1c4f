#include "plot/transmission_host.h"

#include "plot/plot_session.h"
#include "posix/signals.h"

namespace plot {

namespace {

class BreakFlagHost final : public TransmissionHost {
 public:
  bool poll_break() override { return posix::take_break(); }
};

}  // namespace

TransmissionHost& break_flag_host() {
  static BreakFlagHost host;
  return host;
}

int poll_session_break() { return session.host->poll_break() ? 1 : 0; }

}  // namespace plot
