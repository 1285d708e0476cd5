// The power-status library and the backlight library over folder trees of
// the tests' own in place of sysfs: mains and battery, a charge that cannot
// be told, a charging cycle, and a machine with neither.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

typedef int32_t (*PowerFn)(SYSTEM_POWER_STATUS_EX* status, BOOL update);
typedef int32_t (*GetBrightnessFn)(int32_t* value);
typedef int32_t (*SetBrightnessFn)(int32_t value);

class Sysfs {
 public:
  Sysfs() { Platform_SetSysfsRoot(root_.dir().c_str()); }
  ~Sysfs() { Platform_SetSysfsRoot(nullptr); }
  void Write(const std::string& path, const std::string& text) {
    const fs::path file = root_.Host(path);
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  std::string Read(const std::string& path) {
    std::ifstream in(root_.Host(path));
    std::string line;
    std::getline(in, line);
    return line;
  }
  void Remove(const std::string& path) { fs::remove_all(root_.Host(path)); }

 private:
  test::DeviceRoot root_;
};

template <class Fn>
Fn Export(const char16_t* library, const char* name) {
  HMODULE module = LoadLibraryW(library);
  return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

TEST(Battery, MainsAndBatteryAreReadAndAChargingCycleFillsUp) {
  Sysfs sys;
  auto read = Export<PowerFn>(u"RoavelBattery_A_Dll", "Roavel_GetSystemPowerStatusEx");
  ASSERT_NE(read, nullptr);
  sys.Write("class/power_supply/AC/type", "Mains");
  sys.Write("class/power_supply/AC/online", "1");
  sys.Write("class/power_supply/BAT0/type", "Battery");
  sys.Write("class/power_supply/BAT0/status", "Charging");
  SYSTEM_POWER_STATUS_EX s{};
  int last = -1;
  for (int capacity = 10; capacity <= 100; capacity += 30) {
    sys.Write("class/power_supply/BAT0/capacity", std::to_string(capacity));
    ASSERT_EQ(read(&s, TRUE), 1);
    EXPECT_EQ(s.ACLineStatus, AC_LINE_ONLINE);
    EXPECT_EQ(s.BatteryLifePercent, capacity);
    EXPECT_TRUE(s.BatteryFlag & BATTERY_FLAG_CHARGING);
    EXPECT_GT(static_cast<int>(s.BatteryLifePercent), last);
    last = s.BatteryLifePercent;
  }
  // Unplugged: on battery, discharging.
  sys.Write("class/power_supply/AC/online", "0");
  sys.Write("class/power_supply/BAT0/status", "Discharging");
  ASSERT_EQ(read(&s, TRUE), 1);
  EXPECT_EQ(s.ACLineStatus, AC_LINE_OFFLINE);
  EXPECT_FALSE(s.BatteryFlag & BATTERY_FLAG_CHARGING);
  // A battery that does not tell its charge stays unknown.
  sys.Write("class/power_supply/BAT0/capacity", "");
  ASSERT_EQ(read(&s, TRUE), 1);
  EXPECT_EQ(s.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
}

// The kernel's capacity is 0 to 100; a gauge that reads over 100 at the
// end of a charge has a full battery (100), and the record's 255 stays the
// word for a charge that cannot be told (a negative or unreadable one).
TEST(Battery, AChargeOverAHundredIsFullAndOnlyAnUntoldOneIsUnknown) {
  Sysfs sys;
  auto read = Export<PowerFn>(u"RoavelBattery_A_Dll", "Roavel_GetSystemPowerStatusEx");
  ASSERT_NE(read, nullptr);
  sys.Write("class/power_supply/BAT0/type", "Battery");
  sys.Write("class/power_supply/BAT0/status", "Charging");
  const struct {
    const char* capacity;
    int percent;
  } cases[] = {{"0", 0},     {"100", 100}, {"101", 100},  {"255", 100},
               {"-1", BATTERY_PERCENTAGE_UNKNOWN}, {"full", BATTERY_PERCENTAGE_UNKNOWN}};
  for (const auto& c : cases) {
    sys.Write("class/power_supply/BAT0/capacity", c.capacity);
    SYSTEM_POWER_STATUS_EX s{};
    ASSERT_EQ(read(&s, TRUE), 1) << c.capacity;
    EXPECT_EQ(s.BatteryLifePercent, c.percent) << c.capacity;
  }
}

TEST(Battery, AMachineWithoutPowerSuppliesSaysUnknownOrFails) {
  Sysfs sys;
  auto read = Export<PowerFn>(u"RoavelBattery_A_Dll", "Roavel_GetSystemPowerStatusEx");
  ASSERT_NE(read, nullptr);
  SYSTEM_POWER_STATUS_EX s{};
  EXPECT_EQ(read(&s, TRUE), 0);  // no power-supply class at all
  sys.Write("class/power_supply/README", "");
  sys.Remove("class/power_supply/README");
  ASSERT_EQ(read(&s, TRUE), 1);
  EXPECT_EQ(s.ACLineStatus, AC_LINE_UNKNOWN);
  EXPECT_EQ(s.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
  EXPECT_EQ(read(nullptr, TRUE), 0);
}

TEST(Backlight, BrightnessStepsGoThroughTheBacklightClass) {
  Sysfs sys;
  auto get = Export<GetBrightnessFn>(u"BL.dll", "GetBrightnessValue");
  auto set = Export<SetBrightnessFn>(u"BL.dll", "SetBrightnessValue");
  ASSERT_NE(get, nullptr);
  ASSERT_NE(set, nullptr);
  int32_t value = -7;
  EXPECT_EQ(get(&value), 0);  // no backlight: nothing made up
  EXPECT_EQ(value, -7);
  EXPECT_EQ(set(5), 0);
  sys.Write("class/backlight/panel0/max_brightness", "255");
  sys.Write("class/backlight/panel0/brightness", "128");
  ASSERT_EQ(get(&value), 1);
  EXPECT_EQ(value, 5);
  ASSERT_EQ(set(8), 1);
  EXPECT_EQ(sys.Read("class/backlight/panel0/brightness"), "204");
  ASSERT_EQ(set(99), 1);  // kept to the top step
  EXPECT_EQ(sys.Read("class/backlight/panel0/brightness"), "255");
  sys.Write("class/backlight/panel0/max_brightness", "0");
  EXPECT_EQ(get(&value), 0);
}

}  // namespace
