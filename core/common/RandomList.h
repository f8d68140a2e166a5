#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace parvonel {

// A shuffled copy in which the input's first element always ends up last and
// the others come first in a uniform random order: the same orders, equally
// likely, as inserting each further element at a random place before the
// first one, but in linear time (a Fisher-Yates shuffle of the rest), so a
// long playlist cannot hold up the start or a playlist edit.
template <class T>
std::vector<T> randomList(const std::vector<T>& list) {
    if (list.empty())
        return {};
    std::vector<T> result(list.begin() + 1, list.end());
    result.push_back(list.front());
    auto& random = platform::current().random();
    const std::size_t rest = result.size() - 1;
    for (std::size_t i = rest; i > 1; --i) {
        const std::size_t j = random.next32() % i;
        using std::swap;
        swap(result[i - 1], result[j]);
    }
    return result;
}

}  // namespace parvonel
