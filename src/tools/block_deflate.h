// One zlib stream (RFC 1950) deflated in blocks on the machine's cores. Each block is deflated on
// its own thread with the 32 KB before it as its dictionary and ends on a byte boundary (a sync
// flush), so the blocks join into one stream that any inflater reads in one piece, hardly larger
// than one deflated whole. Memory stays bounded: only a few blocks are on their way at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace tools {

class BlockDeflate {
 public:
  // The stream's bytes, in order; false stops the stream (the sink's own failure).
  using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;

  // level: zlib's 1 … 9.
  BlockDeflate(int level, Sink sink, std::size_t block_size = 256 * 1024);
  ~BlockDeflate();  // waits for the blocks still being deflated
  BlockDeflate(const BlockDeflate&) = delete;
  BlockDeflate& operator=(const BlockDeflate&) = delete;

  // Adds bytes to the stream; false once the stream has failed (see Error).
  bool Write(const unsigned char* data, std::size_t size);
  // Deflates what is left and ends the stream with its checksum; false when it failed.
  bool Finish();
  // Why the stream failed: zlib's reason, or "" when the sink refused the bytes.
  const std::string& Error() const { return error_; }

 private:
  struct Block {
    std::vector<unsigned char> bytes;
    std::string error;
  };
  // One block as raw deflate data, primed with the dictionary and ended with a sync flush, or
  // as the stream's final block.
  static Block DeflateBlock(int level, const std::vector<unsigned char>& dictionary,
                            const std::vector<unsigned char>& input, bool last);
  // Sends the block gathered so far to be deflated, after the dictionary it follows.
  void Submit(bool last);
  // Waits for the oldest block on its way and passes its bytes to the sink.
  bool PassOldest();
  bool Emit(const unsigned char* data, std::size_t size);

  int level_;
  Sink sink_;
  std::size_t block_size_;
  std::size_t most_on_the_way_;
  std::vector<unsigned char> gathering_;
  std::vector<unsigned char> dictionary_;  // the last 32 KB of the input submitted so far
  std::deque<std::future<Block>> on_the_way_;
  std::uint32_t checksum_;
  bool header_written_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace tools
