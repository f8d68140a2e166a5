/*
 * Seeds the engine once, at construction, from std::random_device.
 */
#include "platform/Random.h"

namespace platform {

RandomSource::RandomSource() : engine_(std::random_device{}()) {}

}  // namespace platform
