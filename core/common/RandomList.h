#pragma once

#include <cstddef>
#include <vector>

#include "platform/Platform.h"

namespace parvonel {

// A shuffled copy: the first element is appended, each further one inserted at
// a random position before the last, so the input's first element always ends
// up last.
template <class T>
std::vector<T> randomList(const std::vector<T>& list) {
    std::vector<T> result;
    result.reserve(list.size());
    for (const T& item : list) {
        if (result.empty()) {
            result.push_back(item);
            continue;
        }
        const std::size_t at = platform::current().random().next32() % result.size();
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), item);
    }
    return result;
}

}  // namespace parvonel
