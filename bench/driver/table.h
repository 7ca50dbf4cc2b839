// The benchmark table: one row per figure with its value, the reference
// measured beside it in the same run, their ratio and the goal, printed
// as a Markdown table.
#pragma once

#include <string>
#include <vector>

struct Row {
    std::string id;          // "1", "2a", ...
    std::string figure;      // what was measured
    std::string value;
    std::string reference;   // what it is set against, with its value
    std::string ratio;
    std::string goal;
    std::string met;         // "yes", "NO", "-" (no goal) or "error"
};

class Table {
public:
    void add(const Row& row) { rows_.push_back(row); }
    // A figure that could not be taken: the reason stands in its value.
    void failed(const std::string& id, const std::string& figure, const std::string& why,
                const std::string& goal);
    void print() const;
    int misses() const;      // rows whose goal was missed or not measured

private:
    std::vector<Row> rows_;
};

// Formatting helpers for the cells.
std::string fmt(const char* format, double value);
std::string ratio_text(double value, double reference);
double median(std::vector<double> values);
