// A file stream takes blocks of bytes, such as a picture's rows, in a few system calls: what was
// written before them comes first, what is written after them follows, whatever file it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;

// More blocks than one system call takes, of assorted sizes (empty ones among them), and the
// bytes a stream holds once it has written "head", the blocks and "tail".
struct TBlocks {
  std::vector<std::vector<uint8_t>> Data;
  std::vector<std::span<const uint8_t>> Spans;
  std::vector<uint8_t> Expected;

  TBlocks() {
    for (int i = 0; i < 2 * IOV_MAX + 7; ++i) Data.emplace_back(static_cast<size_t>(i % 5 == 0 ? 0 : i % 97 + 1), i);
    Expected.assign({'h', 'e', 'a', 'd'});
    for (const std::vector<uint8_t>& block : Data) {
      Spans.emplace_back(block);
      Expected.insert(Expected.end(), block.begin(), block.end());
    }
    Expected.insert(Expected.end(), {'t', 'a', 'i', 'l'});
  }
  void WriteTo(TStream& stream) const {
    stream.WriteBuffer("head", 4);
    stream.WriteBlocks(Spans);
    stream.WriteBuffer("tail", 4);
  }
};

TEST(FileStreamTest, WritesBlocksBetweenWhatComesBeforeAndAfterThem) {
  const TBlocks blocks;
  const std::string file = TempPath("blocks.bin");
  {
    TFileStream stream(file, fmCreate);
    blocks.WriteTo(stream);
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(blocks.Expected.size()));
    stream.Close();
  }
  EXPECT_EQ(ReadFile(file), blocks.Expected);

  TMemoryStream memory;
  blocks.WriteTo(memory);
  EXPECT_EQ(memory.Bytes(), blocks.Expected);
}

TEST(FileStreamTest, WritesBlocksIntoAPipe) {
  const TBlocks blocks;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::vector<uint8_t> received;
  std::thread reader([&] {
    uint8_t buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
      received.insert(received.end(), buffer, buffer + got);
    close(ends[0]);
  });
  {
    TFileStream stream(ends[1], "pipe");
    blocks.WriteTo(stream);
    stream.Close();
  }
  reader.join();
  EXPECT_EQ(received, blocks.Expected);
}

TEST(FileStreamTest, AFullDiskStopsTheBlocksWithItsName) {
  const std::vector<uint8_t> row(1 << 16);
  const std::vector<std::span<const uint8_t>> rows(64, row);
  TFileStream stream("/dev/full", fmCreate);
  EXPECT_EQ(ErrorOf([&] { stream.WriteBlocks(rows); }),
            "Erreur d'écriture du fichier /dev/full : plus de place sur le disque");
}

}  // namespace
}  // namespace kolbrix::test
