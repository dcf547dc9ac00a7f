#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace cpushow::bench {

struct Summary {
    std::size_t count = 0;
    double minimum = 0;
    double median = 0;
    double maximum = 0;
    std::size_t beyond = 0;  // values farther than the bound from 0
};

// The median of an even count is the mean of the two middle values.
inline Summary summarise(std::vector<double> values, double bound) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    const auto beyond = std::count_if(values.begin(), values.end(), [bound](double value) {
        return value > bound || value < -bound;
    });
    return {values.size(), values.front(), median, values.back(), static_cast<std::size_t>(beyond)};
}

}  // namespace cpushow::bench
