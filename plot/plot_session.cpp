#include "plot/plot_session.h"

namespace plot {

PlotSession session;

}  // namespace plot
