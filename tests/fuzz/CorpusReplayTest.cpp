// Replays every fuzz target over its regression corpus (tests/fuzz/corpus/<target>/: the inputs
// that once found a fault), under the test build's address and undefined-behaviour checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "FuzzTarget.h"
#include "support/TestSupport.h"

namespace kolbrix::fuzz {

namespace {

std::map<std::string, TFuzzTarget>& Targets() {
  static std::map<std::string, TFuzzTarget> targets;
  return targets;
}

}  // namespace

bool RegisterFuzzTarget(const char* name, TFuzzTarget target) {
  Targets()[name] = target;
  return true;
}

namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpus, EveryTargetSurvivesItsCorpus) {
  ASSERT_FALSE(Targets().empty());
  int replayed = 0;
  for (const auto& folder : fs::directory_iterator(KOLBRIX_FUZZ_CORPUS)) {
    const std::string name = folder.path().filename().string();
    SCOPED_TRACE(name);
    const auto target = Targets().find(name);
    ASSERT_NE(target, Targets().end()) << "no fuzz target is named " << name;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      SCOPED_TRACE(file.path().filename().string());
      const std::vector<uint8_t> bytes = test::ReadFile(file.path().string());
      EXPECT_EQ(target->second(bytes.data(), bytes.size()), 0);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

// Inputs too small to keep as files: an empty one, and a byte of each value, for every target.
TEST(FuzzCorpus, EveryTargetTakesTheSmallestInputs) {
  for (const auto& [name, target] : Targets()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(target(nullptr, 0), 0);
    for (int value = 0; value < 256; ++value) {
      const auto byte = static_cast<uint8_t>(value);
      EXPECT_EQ(target(&byte, 1), 0);
    }
  }
}

}  // namespace
}  // namespace kolbrix::fuzz
