// The variable names of the data statistics.
#include "core/numerics/DataStats.hpp"

namespace lumetrax::DataStats {

const std::vector<std::string>& names() {
    static const std::vector<std::string> list{"xmin",   "xmax",  "ymin",    "ymax",      "xmean", "ymean",  "xrange",
                                               "yrange", "xpeak", "xvalley", "xfirst",    "xlast", "yfirst", "ylast",
                                               "fwhm",   "xhalf", "slope",   "intercept", "n"};
    return list;
}

}  // namespace lumetrax::DataStats
