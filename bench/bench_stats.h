#pragma once
// Figures every bench prints (Qt-free).
#include <algorithm>
#include <vector>

namespace bench {

// The middle of the values (the upper of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace bench
