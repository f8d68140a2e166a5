#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "platform/Popover.h"
#include "platform/linux/QtLayoutView.h"

namespace platform::real {

// Closes every shown popover that working the status item closes (all but
// application-defined ones).
void closeAnchoredPopovers();

}  // namespace platform::real
