#pragma once

#include <string>
#include <vector>

#include "library/storage/OssError.h"

namespace parvonel {

// The error of a storage answer outside 200 to 299, from its error document.
// Only a code of letters and a short printable message are kept, and never a
// message that repeats any of `sent` (the request's date, authorization and
// string to sign, which the service may echo).
OssError ossServiceError(long status, const std::string& body,
                         const std::vector<std::string>& sent);

}  // namespace parvonel
