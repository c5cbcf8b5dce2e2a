// The colour scale of an operator's share of the plan's cost, for every
// picture and page: white for the cheap, then yellow through orange to dark
// red, so that the costliest operators stand out.
#pragma once

namespace qorview {

struct ShareClass {
    double from;       // percent: the class holds shares from here to the next class
    const char* fill;  // background colour, "#rrggbb"
    const char* font;  // text colour readable on it
    const char* text;  // for a legend
};

inline constexpr ShareClass kShareClasses[] = {
    {0, "#ffffff", "black", "under 1%"},      {1, "#ffffcc", "black", "1% to 2.5%"},
    {2.5, "#ffeda0", "black", "2.5% to 5%"},  {5, "#fed976", "black", "5% to 10%"},
    {10, "#feb24c", "black", "10% to 20%"},   {20, "#fd8d3c", "black", "20% to 40%"},
    {40, "#e31a1c", "white", "40% to 70%"},   {70, "#800026", "white", "70% and more"},
};

// Operators from this share on are drawn heavier still.
inline constexpr double kStandOutShare = 20;

inline const ShareClass& shareClass(double share) {
    const ShareClass* found = &kShareClasses[0];
    for (const ShareClass& c : kShareClasses) {
        if (share >= c.from) found = &c;
    }
    return *found;
}

}  // namespace qorview
