// The zlib stream deflated in blocks on several threads: any inflater reads it as one stream, the
// blocks see the data before them, and a refusing sink stops it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "tools/block_deflate.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A random pattern of `period` bytes, repeated up to `size` bytes.
Bytes Repeating(std::size_t size, std::size_t period) {
  std::mt19937 random(7);
  Bytes pattern(period);
  for (auto& byte : pattern) byte = static_cast<unsigned char>(random());
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = pattern[i % period];
  return data;
}

// Deflates data in blocks of block_size, handed over write_size bytes at a time.
Bytes Deflated(const Bytes& data, std::size_t block_size, std::size_t write_size) {
  Bytes stream;
  tools::BlockDeflate deflate(
      9,
      [&](const unsigned char* bytes, std::size_t size) {
        stream.insert(stream.end(), bytes, bytes + size);
        return true;
      },
      block_size);
  for (std::size_t at = 0; at < data.size(); at += write_size) {
    EXPECT_TRUE(deflate.Write(data.data() + at, std::min(write_size, data.size() - at)));
  }
  EXPECT_TRUE(deflate.Finish()) << deflate.Error();
  return stream;
}

Bytes Inflated(const Bytes& stream, std::size_t size) {
  Bytes data(size + 1);  // one more: a longer result would show
  uLongf length = data.size();
  if (uncompress(data.data(), &length, stream.data(), stream.size()) != Z_OK) return {0xEE};
  data.resize(length);
  return data;
}

TEST(BlockDeflate, ManyBlocksInflateAsOneStream) {
  const struct {
    std::size_t size, block, write;
  } cases[] = {
      {0, 32 * 1024, 1},                     // nothing at all
      {1, 32 * 1024, 1},                     // less than a block
      {64 * 1024, 32 * 1024, 64 * 1024},     // whole blocks only
      {1000003, 32 * 1024, 777},             // many blocks and a rest, in odd pieces
      {1000003, 256 * 1024, 1000003},        // the default block size, in one piece
  };
  for (const auto& c : cases) {
    const Bytes data = Repeating(c.size, 5000);
    EXPECT_TRUE(Inflated(Deflated(data, c.block, c.write), c.size) == data) << c.size;
  }
}

TEST(BlockDeflate, EachBlockReachesBackIntoTheBlockBeforeIt) {
  // A 20 KB random pattern over ten 32 KB blocks: only blocks that see the data before them
  // compress it to about one copy of the pattern.
  const Bytes data = Repeating(320 * 1024, 20 * 1024);
  const Bytes blocks = Deflated(data, 32 * 1024, data.size());
  Bytes whole(compressBound(data.size()));
  uLongf whole_size = whole.size();
  ASSERT_EQ(compress2(whole.data(), &whole_size, data.data(), data.size(), 9), Z_OK);
  EXPECT_LT(blocks.size(), whole_size + 1024);
  EXPECT_TRUE(Inflated(blocks, data.size()) == data);
}

TEST(BlockDeflate, ASinkThatRefusesStopsTheStream) {
  const Bytes data = Repeating(200 * 1024, 3);
  tools::BlockDeflate deflate(9, [](const unsigned char*, std::size_t) { return false; },
                              32 * 1024);
  bool written = true;
  for (std::size_t at = 0; at < data.size() && written; at += 32 * 1024) {
    written = deflate.Write(data.data() + at, 32 * 1024);
  }
  EXPECT_FALSE(written && deflate.Finish());
  EXPECT_EQ(deflate.Error(), "");  // the sink's own failure, not the compressor's
}

}  // namespace
