#include "formats/core/MemoryBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "formats/core/Bitmap.h"
#include "formats/core/Exceptions.h"
#include "formats/core/PixelBufferLimit.h"

namespace kolbrix::formats {
namespace {

using namespace std::chrono_literals;

// 40 x 50 pixels of one byte: rows of 40 bytes, 2000 bytes in all.
std::unique_ptr<TBitmap> TwoThousandBytes(const TPixelBufferLimit& limit) {
  return std::make_unique<TBitmap>(40, 50, pf8bit, limit);
}

TEST(MemoryBudgetTest, APictureWaitsUntilTheOthersLeaveRoomForIt) {
  const TPixelBufferLimit limit(3000, std::make_shared<TMemoryBudget>(3000));
  auto first = TwoThousandBytes(limit);
  EXPECT_EQ(limit.Budget->Held(), 2000u);
  std::atomic<bool> made{false};
  auto second = std::async(std::launch::async, [&] {
    const auto bitmap = TwoThousandBytes(limit);
    made = true;
    return limit.Budget->Held();
  });
  EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
  EXPECT_FALSE(made);
  first.reset();
  EXPECT_EQ(second.get(), 2000u);
  EXPECT_EQ(limit.Budget->Held(), 0u);
}

// Two reads that each hold a buffer and each want a second one that does not fit beside the
// other's: one of them goes on, and the other once it is done, instead of both waiting forever.
TEST(MemoryBudgetTest, ReadsNeverWaitOnEachOtherInACircle) {
  const auto budget = std::make_shared<TMemoryBudget>(1000);
  std::promise<void> bothHold;
  std::shared_future<void> held = bothHold.get_future().share();
  std::atomic<int> holding{0};
  const auto read = [&] {
    const TMemoryReservation first = budget->Reserve(400);
    if (++holding == 2) bothHold.set_value();
    held.wait();
    const TMemoryReservation second = budget->Reserve(700);
    return second.Bytes();
  };
  auto one = std::async(std::launch::async, read);
  auto other = std::async(std::launch::async, read);
  EXPECT_EQ(one.get(), 700u);
  EXPECT_EQ(other.get(), 700u);
  EXPECT_EQ(budget->Held(), 0u);
}

TEST(MemoryBudgetTest, AReservationAboveTheWholeBudgetIsRefused) {
  const auto budget = std::make_shared<TMemoryBudget>(1000);
  EXPECT_THROW(budget->Reserve(1001), Exception);
  EXPECT_EQ(budget->Reserve(1000).Bytes(), 1000u);
}

TEST(PixelBufferLimitTest, ByteCountsTakeBinarySuffixes) {
  const struct {
    const char* Text;
    bool Valid;
    uint64_t Bytes;
  } cases[] = {
      {"1", true, 1},
      {"4096", true, 4096},
      {"2K", true, 2048},
      {"512M", true, 512u << 20},
      {"1G", true, 1u << 30},
      {"16g", true, uint64_t{16} << 30},
      {"0", false, 0},
      {"", false, 0},
      {"G", false, 0},
      {"1T", false, 0},
      {"-5", false, 0},
      {"1.5G", false, 0},
      {"1 G", false, 0},
      {"17179869184G", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    uint64_t bytes = 0;
    EXPECT_EQ(ReadByteCount(c.Text, bytes), c.Valid) << c.Text;
    if (c.Valid) {
      EXPECT_EQ(bytes, c.Bytes) << c.Text;
    }
  }
}

// A large buffer beside the pixels takes its bytes, or the whole budget when it is larger; small
// buffers and reads without a budget take nothing.
TEST(MemoryBudgetTest, LargeBuffersBesideThePixelsReserveTheirBytes) {
  const auto budget = std::make_shared<TMemoryBudget>(uint64_t{64} << 20);
  const struct {
    const char* Name;
    std::shared_ptr<TMemoryBudget> Budget;
    uint64_t Bytes;
    uint64_t Held;
  } cases[] = {
      {"no budget", nullptr, uint64_t{32} << 20, 0},
      {"small", budget, kLargeBufferBytes - 1, 0},
      {"large", budget, kLargeBufferBytes, kLargeBufferBytes},
      {"above the budget", budget, uint64_t{100} << 20, uint64_t{64} << 20},
  };
  for (const auto& c : cases) {
    const TMemoryReservation reservation = ReserveLargeBuffer(c.Budget, c.Bytes);
    EXPECT_EQ(reservation.Bytes(), c.Held) << c.Name;
    EXPECT_EQ(budget->Held(), c.Budget ? c.Held : 0) << c.Name;
  }
  EXPECT_EQ(budget->Held(), 0u);
}

}  // namespace
}  // namespace kolbrix::formats
