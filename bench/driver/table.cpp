// Printing the table and the small number helpers of the cells.
#include "bench/driver/table.h"

#include <algorithm>
#include <cstdio>

// The row keeps the figure's id and goal, and its "error" mark makes misses() count it like a
// missed goal.
void Table::failed(const std::string& id, const std::string& figure, const std::string& why,
                   const std::string& goal) {
    add({id, figure, "not measured: " + why, "-", "-", goal, "error"});
}

void Table::print() const {
    std::printf("| # | Figure | Value | Reference (same run) | Ratio | Goal | Met |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows_)
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", r.id.c_str(), r.figure.c_str(),
                    r.value.c_str(), r.reference.c_str(), r.ratio.c_str(), r.goal.c_str(), r.met.c_str());
}

int Table::misses() const {
    int n = 0;
    for (const Row& r : rows_)
        if (r.met == "NO" || r.met == "error") n++;
    return n;
}

// The format must take exactly one double. Text longer than 63 characters is cut to fit the
// buffer.
std::string fmt(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string ratio_text(double value, double reference) {
    if (reference <= 0) return "-";
    return fmt("%.2f", value / reference);
}

// Sorts its own copy, so the caller's samples keep their order. An even count takes the mean of
// the middle two: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
