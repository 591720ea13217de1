/*
 * Checks PlatformSettings and its scoped guards. Each guard sets one process-wide setting and puts
 * back the earlier value when it goes, so guards nest. The test also checks the defaults, and that
 * each write of the photo library folder records a new opening together with the time zone in
 * force at that moment.
 */
#include "platform/foundation/PlatformSettings.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedTimeZone.h"

namespace {

// Turns ten o'clock on one fixed wall-clock day in the zone into seconds since 1970, so comparing
// two zones gives the difference of their offsets.
double tenOClockIn(const NSTimeZone& zone) {
  return zone.dateFromWallClock({2024, 5, 1, 10, 0, 0})->timeIntervalSince1970();
}

}  // namespace

TEST(PlatformSettingsTest, NestedGuardsPutBackWhatWasThereWhenTheyGo) {
  // Saved before any guard exists, so the end of the test can check that each value came back.
  const OperatingSystemVersion version = PlatformSettings::systemVersion();
  const size_t budget = PlatformSettings::bitmapCacheByteBudget();
  const std::filesystem::path resources = PlatformSettings::mainBundleResourcePath();
  {
    ScopedSystemVersion outer({12, 0, 0});
    ScopedBitmapCacheBudget off(0);
    ScopedMainBundleResourcePath bundle("/elsewhere");
    ScopedPhotoDelivery inOrder(PhotoDelivery::InRequestOrder);
    const auto queue = std::make_shared<ManualDispatchQueue>();
    ScopedPhotoDeliveryQueue held(queue);
    // While the override lives, NSDate::date() returns 42 seconds since 1970.
    ScopedClockOverride clock([] { return NSDate::dateWithTimeIntervalSince1970(42); });
    {
      ScopedSystemVersion inner({13, 1, 0});
      EXPECT_EQ(PlatformSettings::systemVersion(), (OperatingSystemVersion{13, 1, 0}));
    }
    EXPECT_EQ(PlatformSettings::systemVersion(), (OperatingSystemVersion{12, 0, 0}));
    EXPECT_EQ(PlatformSettings::bitmapCacheByteBudget(), 0u);
    EXPECT_EQ(PlatformSettings::mainBundleResourcePath(), "/elsewhere");
    EXPECT_EQ(PlatformSettings::photoDelivery(), PhotoDelivery::InRequestOrder);
    EXPECT_EQ(PlatformSettings::photoDeliveryQueue(), queue);
    EXPECT_EQ(NSDate::date().timeIntervalSince1970(), 42);
  }
  EXPECT_EQ(PlatformSettings::systemVersion(), version);
  EXPECT_EQ(PlatformSettings::bitmapCacheByteBudget(), budget);
  EXPECT_EQ(PlatformSettings::mainBundleResourcePath(), resources);
  // Delivery and queue are checked against Concurrent and nullptr rather than saved values, so
  // they must hold those defaults when the test starts.
  EXPECT_EQ(PlatformSettings::photoDelivery(), PhotoDelivery::Concurrent);
  EXPECT_EQ(PlatformSettings::photoDeliveryQueue(), nullptr);
  EXPECT_NE(NSDate::date().timeIntervalSince1970(), 42);
}

TEST(PlatformSettingsTest, DefaultsAreTheShippedOnes) {
  EXPECT_EQ(PlatformSettings::systemVersion(), kDefaultSystemVersion);
  EXPECT_EQ(PlatformSettings::bitmapCacheByteBudget(), PlatformSettings::defaultBitmapCacheByteBudget());
  EXPECT_GE(PlatformSettings::defaultBitmapCacheByteBudget(), size_t{1} << 30);
  EXPECT_FALSE(PlatformSettings::photoLibrary().has_value());
}

// Setting the folder opens the library: it keeps the zone of that moment, and
// every write is a new opening, even of the same folder.
TEST(PlatformSettingsTest, EachWriteOfTheLibraryFolderIsANewOpeningInTheZoneOfThen) {
  // Guards are held in optionals so they can end in an order other than reverse construction: the
  // Tokyo zone ends while the folder guard stays alive.
  std::optional<ScopedTimeZone> zone;
  zone.emplace("Asia/Tokyo");
  std::optional<ScopedPhotoLibraryFolder> first;
  first.emplace("/library");
  zone.reset();
  ScopedTimeZone utc("UTC");

  const std::optional<PhotoLibrarySetting> opened = PlatformSettings::photoLibrary();
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->folder, "/library");
  // Tokyo is 9 hours ahead of UTC, so ten o'clock there comes 9 × 3600 = 32400 seconds before ten
  // o'clock in UTC, the zone now in force.
  EXPECT_EQ(tenOClockIn(opened->zoneWhenOpened), tenOClockIn(NSTimeZone::systemTimeZone()) - 9 * 3600);
  {
    ScopedPhotoLibraryFolder again("/library");
    const std::optional<PhotoLibrarySetting> reopened = PlatformSettings::photoLibrary();
    ASSERT_TRUE(reopened.has_value());
    // Same folder, yet a new opening value, because the opening follows each write, not the path.
    EXPECT_NE(reopened->opening, opened->opening);
    EXPECT_EQ(tenOClockIn(reopened->zoneWhenOpened), tenOClockIn(NSTimeZone::systemTimeZone()));
    {
      // nullopt clears the setting, so no library is open inside this scope.
      ScopedPhotoLibraryFolder none(std::nullopt);
      EXPECT_FALSE(PlatformSettings::photoLibrary().has_value());
    }
  }
  EXPECT_EQ(PlatformSettings::photoLibrary()->opening, opened->opening);  // the same opening back
  // Ending the first guard puts back what was there before it, which is no library.
  first.reset();
  EXPECT_FALSE(PlatformSettings::photoLibrary().has_value());
}
