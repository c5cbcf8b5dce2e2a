// Numbers for people: one format for every estimate the tool shows (tree,
// picture, header), so that magnitudes can be compared by eye.
#pragma once

#include <string>

namespace qorview {

// At most four significant digits. Values below 1000 are shown as they are:
// exact integers ("999"), others with up to four significant digits
// ("330.5", "0.5"). From 1000 on a suffix K, M, G or T (powers of 1000)
// with up to three significant digits: "1K", "1.2K", "1.23M", "45.2M",
// "1.5T"; from 1000T on scientific notation ("1.5e+15"). Negative values
// carry a minus sign; a value that is no number shows as "NaN", infinity as
// "inf" or "-inf" (both come only from damaged records).
std::string formatQuantity(double value);

// A share of the plan's cost, given in percent: "70%" from 10% on, one
// decimal below ("4.2%", "0.4%"), "<0.1%" for less, and "0%" for nothing.
std::string formatShare(double percent);

}  // namespace qorview
