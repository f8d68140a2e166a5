// Mains or battery from the kernel's power_supply class: one folder per supply
// with plain one-line files (type, online, scope, status, energy_now...).
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/linux/DesktopServices.h"

namespace platform::real {

namespace {

// A missing or unreadable file gives an empty string, so callers can compare attributes without
// checking that they exist.
std::string readLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Gives 0 for a missing, empty or non-numeric file, which lets absent attributes be added without
// effect.
double readNumber(const std::filesystem::path& file) {
    const std::string text = readLine(file);
    if (text.empty())
        return 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0 : value;
}

class SysfsPowerSource : public PowerSource {
  public:
    explicit SysfsPowerSource(std::filesystem::path root) : root_(std::move(root)) {}

    // Seconds of battery left, read afresh from the folder on each call.
    double timeRemainingEstimate() override {
        bool supplyOnline = false;
        bool systemBattery = false;
        bool discharging = false;
        double energy = 0;  // µWh (or µAh with charge_now)
        double power = 0;   // µW (or µA with current_now)
        std::error_code ec;
        // The error_code forms do not throw: if the root folder is missing the loop is skipped and
        // the result is "unlimited".
        for (std::filesystem::directory_iterator it(root_, ec), end; !ec && it != end;
             it.increment(ec)) {
            const auto& dir = it->path();
            const std::string type = readLine(dir / "type");
            if (type == "Mains" || type == "USB") {
                if (readLine(dir / "online") == "1")
                    supplyOnline = true;
            } else if (type == "Battery" && readLine(dir / "scope") != "Device") {
                // Batteries of a mouse or a headset say scope Device.
                systemBattery = true;
                if (readLine(dir / "status") == "Discharging") {
                    discharging = true;
                    // A battery normally reports either energy or charge; the absent one counts as
                    // 0. Several discharging batteries are summed.
                    energy += readNumber(dir / "energy_now") + readNumber(dir / "charge_now");
                    power += readNumber(dir / "power_now") + readNumber(dir / "current_now");
                }
            }
        }
        // Tested before the figures, so a plugged-in machine never yields "unknown"; a battery
        // that is full or charging also counts as unlimited.
        if (supplyOnline || !systemBattery || !discharging)
            return kTimeRemainingUnlimited;
        // Also keeps the division below from a zero divisor.
        if (energy <= 0 || power <= 0)
            return kTimeRemainingUnknown;
        // Hours to seconds: 30,000,000 µWh at 10,000,000 µW is 3 hours, so 10800.
        return energy / power * 3600.0;
    }

  private:
    std::filesystem::path root_;
};

}  // namespace

std::unique_ptr<PowerSource> makeSysfsPowerSource(std::filesystem::path root) {
    return std::make_unique<SysfsPowerSource>(std::move(root));
}

std::filesystem::path defaultPowerSupplyRoot() {
    // A variable that is set but empty falls through to the kernel's folder.
    if (const char* root = std::getenv("PARVONEL_POWER_SUPPLY_ROOT"); root != nullptr && *root)
        return root;
    return "/sys/class/power_supply";
}

}  // namespace platform::real
