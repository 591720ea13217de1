/*
 * Checks that NSNumber keeps the kind it was made as (integer, double or bool) in its Value form
 * and description, and that equality needs both kind and value to match, so 1.0 and 1 differ.
 */
#include "platform/foundation/NSNumber.h"

#include <gtest/gtest.h>

TEST(NSNumberTest, KeepsTheKindItWasMadeAs) {
  // This value needs more than 32 bits, so the round trip through int64_t also checks that nothing
  // narrows it.
  const NSNumber integer = NSNumber::numberWithLong(9999999999);
  EXPECT_EQ(integer.kind(), NSNumber::Kind::Integer);
  EXPECT_TRUE(integer.toValue().is_number_integer());
  EXPECT_EQ(integer.toValue().get<int64_t>(), 9999999999);
  EXPECT_EQ(integer.description(), "9999999999");

  const NSNumber real = NSNumber::numberWithDouble(1.0e8);
  EXPECT_EQ(real.kind(), NSNumber::Kind::Double);
  EXPECT_TRUE(real.toValue().is_number_float());
  EXPECT_EQ(real.doubleValue(), 1.0e8);

  const NSNumber flag = NSNumber::numberWithBool(true);
  EXPECT_TRUE(flag.toValue().is_boolean());
  EXPECT_TRUE(flag.boolValue());
}

TEST(NSNumberTest, EqualityComparesKindAndValue) {
  EXPECT_EQ(NSNumber::numberWithDouble(2.5), NSNumber::numberWithDouble(2.5));
  EXPECT_NE(NSNumber::numberWithDouble(1.0), NSNumber::numberWithLong(1));
}
