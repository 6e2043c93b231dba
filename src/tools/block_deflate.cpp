/*
 * Splits the input into fixed-size blocks and deflates each one on std::async, with the 32 KB
 * before it as its dictionary. Finished blocks reach the sink strictly in the order they were
 * submitted. Write gathers bytes and submits full blocks, and waits on the oldest block once
 * most_on_the_way_ are pending. Finish submits the last block, drains the queue and appends the
 * Adler-32 trailer. Emit puts the two-byte zlib header in front of the first bytes it passes on.
 * Once failed_ is set, Write, Finish and Emit refuse all further work.
 */
#include "tools/block_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <thread>

namespace tools {
namespace {

constexpr std::size_t kWindow = 32 * 1024;  // deflate's reach back, and so a block's dictionary

}  // namespace

BlockDeflate::Block BlockDeflate::DeflateBlock(int level,
                                               const std::vector<unsigned char>& dictionary,
                                               const std::vector<unsigned char>& input,
                                               bool last) {
  Block block;
  z_stream stream{};
  // A windowBits of -15 gives raw deflate with no header or trailer of its own, because Emit
  // writes the one header and Finish the one trailer for the whole stream.
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    block.error = "the compressor could not start";
    return block;
  }
  if (!dictionary.empty() &&
      deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) !=
          Z_OK) {
    deflateEnd(&stream);
    block.error = "the compressor refused its dictionary";
    return block;
  }
  // Room for the block as deflate may at worst write it, its flush marker included.
  block.bytes.resize(deflateBound(&stream, input.size()) + 16);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  for (bool done = false; !done;) {
    // The buffer is doubled only when deflate filled it exactly. For example, 64 KB used of 64 KB
    // becomes 128 KB before the next call.
    if (stream.total_out == block.bytes.size()) block.bytes.resize(block.bytes.size() * 2);
    stream.next_out = block.bytes.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(block.bytes.size() - stream.total_out);
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A sync flush is complete when deflate leaves room unused, or has nothing more to give.
    done = last ? status == Z_STREAM_END
                : (status == Z_OK && stream.avail_out > 0) || status == Z_BUF_ERROR;
    // Z_OK without done means the output was full, so the loop grows the buffer and calls again.
    // Any other status counts as a failure.
    if (!done && status != Z_OK) {
      block.error = "the compressor failed";
      break;
    }
  }
  // A failed block carries only its error and no bytes.
  block.bytes.resize(block.error.empty() ? stream.total_out : 0);
  deflateEnd(&stream);
  return block;
}

// A block_size below 32 KB is raised to 32 KB (1000 becomes 32768). The queue limit is the core
// count plus one, and at least 3 when hardware_concurrency reports 0 or 1.
BlockDeflate::BlockDeflate(int level, Sink sink, std::size_t block_size)
    : level_(level),
      sink_(std::move(sink)),
      block_size_(std::max(block_size, kWindow)),
      // Every core deflates a block while the next one is gathered.
      most_on_the_way_(std::max(2u, std::thread::hardware_concurrency()) + 1),
      checksum_(static_cast<std::uint32_t>(adler32(0, nullptr, 0))) {
  gathering_.reserve(block_size_);
}

BlockDeflate::~BlockDeflate() {
  // Each block task owns its input, so waiting here only lets pending work end. Nothing reaches
  // the sink after destruction.
  for (auto& block : on_the_way_) block.wait();
}

bool BlockDeflate::Write(const unsigned char* data, std::size_t size) {
  while (size > 0 && !failed_) {
    // Takes just enough to fill the block. For example, with 256 KB blocks, 200 KB gathered and
    // 100 KB offered, it takes 56 KB and submits, then the remaining 44 KB start the next block.
    const std::size_t taken = std::min(size, block_size_ - gathering_.size());
    gathering_.insert(gathering_.end(), data, data + taken);
    data += taken;
    size -= taken;
    if (gathering_.size() == block_size_) {
      Submit(false);
      // Back-pressure: the writer blocks here until the queue is below its limit. A false from
      // PassOldest sets failed_, which also ends the outer loop.
      while (on_the_way_.size() >= most_on_the_way_ && PassOldest()) {
      }
    }
  }
  return !failed_;
}

bool BlockDeflate::Finish() {
  if (failed_) return false;
  // The final block is submitted even when nothing is gathered, so the stream always ends with a
  // Z_FINISH block.
  Submit(true);
  while (!on_the_way_.empty() && PassOldest()) {
  }
  if (failed_) return false;
  // Adler-32 of the whole input, most significant byte first, as RFC 1950 requires.
  const unsigned char trailer[4] = {
      static_cast<unsigned char>(checksum_ >> 24), static_cast<unsigned char>(checksum_ >> 16),
      static_cast<unsigned char>(checksum_ >> 8), static_cast<unsigned char>(checksum_)};
  return Emit(trailer, sizeof trailer);
}

void BlockDeflate::Submit(bool last) {
  // Blocks are submitted in input order, so the running checksum covers the input in order.
  checksum_ = static_cast<std::uint32_t>(
      adler32(checksum_, gathering_.data(), static_cast<uInt>(gathering_.size())));
  // The next block's dictionary: the last 32 KB of everything submitted.
  std::vector<unsigned char> next = dictionary_;
  // The new dictionary is the old one plus the tail of this block, trimmed to 32 KB. For example,
  // 32 KB plus 32 KB keeps the last 32 KB, and a first block of only 10 KB gives a 10 KB
  // dictionary.
  next.insert(next.end(), gathering_.end() - static_cast<std::ptrdiff_t>(
                                                 std::min(kWindow, gathering_.size())),
              gathering_.end());
  if (next.size() > kWindow) next.erase(next.begin(), next.end() - kWindow);
  // std::async deflates on this thread instead when no thread can be started.
  on_the_way_.push_back(std::async(
      [level = level_, last](const std::vector<unsigned char>& before,
                             const std::vector<unsigned char>& input) {
        return DeflateBlock(level, before, input, last);
      },
      std::move(dictionary_), std::move(gathering_)));
  dictionary_ = std::move(next);
  gathering_ = {};
  gathering_.reserve(block_size_);
}

bool BlockDeflate::PassOldest() {
  // get() blocks until the front task ends. Taking blocks only from the front keeps the output in
  // input order, even when later blocks finish first.
  Block block = on_the_way_.front().get();
  on_the_way_.pop_front();
  if (!block.error.empty()) {
    failed_ = true;
    error_ = block.error;
    return false;
  }
  return Emit(block.bytes.data(), block.bytes.size());
}

bool BlockDeflate::Emit(const unsigned char* data, std::size_t size) {
  if (failed_) return false;
  if (!header_written_) {
    // CMF: deflate with a 32 KB window; FLG: the level's class, and a check that makes the pair
    // a multiple of 31.
    const unsigned cmf = 0x78;
    // FLEVEL: levels 0 and 1 give 0, levels 2 to 5 give 1, level 6 gives 2, and 7 to 9 give 3.
    const unsigned flevel = level_ < 2 ? 0 : level_ < 6 ? 1 : level_ == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    // For level 9, flg = 0xC0 and 0x78C0 = 30912 leaves remainder 5 mod 31, so 26 is added, giving
    // 0xDA and the header 78 DA.
    flg += (31 - (cmf * 256 + flg) % 31) % 31;
    const unsigned char header[2] = {static_cast<unsigned char>(cmf),
                                     static_cast<unsigned char>(flg)};
    // Marked before the sink call, so the header is attempted only once, even when the sink
    // refuses it.
    header_written_ = true;
    if (!sink_(header, sizeof header)) failed_ = true;
  }
  if (!failed_ && size > 0 && !sink_(data, size)) failed_ = true;
  return !failed_;
}

}  // namespace tools
