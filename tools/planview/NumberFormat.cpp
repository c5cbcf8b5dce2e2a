/*
 * Turns estimates and cost shares into short display texts. formatQuantity prints values below
 * 1000 as they are, and larger ones as a mantissa with a K, M, G or T suffix, falling back to
 * "%.3g" beyond T. formatShare rounds a percentage to one decimal below 10 and to a whole number
 * from 10 on. Both functions build their text with snprintf and then drop trailing zeros, so
 * "1.20K" becomes "1.2K".
 */
#include "NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qorview {

namespace {

// A fixed-point text without trailing zeros after the point: "1.20" -> "1.2",
// "4.0" -> "4".
std::string withoutTrailingZeros(std::string text) {
    // Only a text with a point may lose zeros: without this check "100" would become "1".
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string fixed(double value, int decimals) {
    char out[64];
    std::snprintf(out, sizeof out, "%.*f", decimals, value);
    return out;
}

// Three significant digits of a mantissa in [1, 1000).
std::string threeDigits(double mantissa) {
    // The decimals give three significant digits for any mantissa in [1, 1000): 1.234 gets 2
    // ("1.23"), 45.21 gets 1 ("45.2") and 330.4 gets 0 ("330").
    const int decimals = mantissa < 10 ? 2 : mantissa < 100 ? 1 : 0;
    return withoutTrailingZeros(fixed(mantissa, decimals));
}

std::string positive(double value) {
    if (value < 1000) {
        // An exact integer below 1000 is printed without a point, so 330 stays "330" and never
        // becomes "330.0".
        if (value == std::floor(value)) return fixed(value, 0);
        char out[64];
        std::snprintf(out, sizeof out, "%.4g", value);
        // Rounding may reach 1000 ("999.96"): then the suffix form.
        if (std::strtod(out, nullptr) < 1000) return out;
    }
    static const char kSuffixes[] = {'K', 'M', 'G', 'T'};
    double scale = 1000;
    // Each step divides by the next power of 1000. For 1234 the first mantissa is 1.234, giving
    // "1.23K". For 999600 the mantissa 999.6 rounds to "1000", so the next scale gives 0.9996,
    // which rounds to "1.00" and prints as "1M".
    for (char suffix : kSuffixes) {
        const double mantissa = value / scale;
        if (mantissa < 1000) {
            std::string digits = threeDigits(mantissa);
            // "999.6K" rounds to "1000K": that is the next suffix's "1".
            if (digits != "1000") return digits + suffix;
        }
        scale *= 1000;
    }
    // Reached when the value is at least 1000T, or when T's mantissa rounds to "1000".
    char out[64];
    std::snprintf(out, sizeof out, "%.3g", value);
    return out;
}

}  // namespace

std::string formatQuantity(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0) return "0";
    if (value < 0) return "-" + positive(-value);
    return positive(value);
}

std::string formatShare(double percent) {
    if (std::isnan(percent)) return "NaN";
    // Negative inputs and zero both print as "0%".
    if (percent <= 0) return "0%";
    if (percent < 0.05) return "<0.1%";
    const std::string oneDecimal = fixed(percent, 1);
    // The check uses the rounded text, not the input: 9.96 rounds to "10.0", so it prints as "10%"
    // rather than "10.0%".
    if (std::strtod(oneDecimal.c_str(), nullptr) >= 10) return fixed(percent, 0) + "%";
    return withoutTrailingZeros(oneDecimal) + "%";
}

}  // namespace qorview
