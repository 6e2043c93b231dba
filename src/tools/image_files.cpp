/*
 * Holds 32-bit pixels in Image and writes them as PNG, JPEG or 24-bit bitmap files, choosing the
 * format by the file name's extension. ImageFileWriter::Open checks the size against the format,
 * creates a temporary file beside the target and starts the matching encoder. WriteRows converts
 * rows top first and passes them to the encoder. Finish ends the format and renames the temporary
 * file onto the target. Any failure drops the encoder, and its PendingFile removes the temporary
 * file, so the target is replaced only by a complete file. SaveImageByName runs these three steps
 * for a whole Image.
 */
#include "tools/image_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include <jpeglib.h>
#include <png.h>

#include "tools/block_deflate.h"

namespace tools {

// ---------------------------------------------------------------------------------------------
// Image

Image::Image(int width, int height, PixelFormat format) : format_(format) {
  std::size_t bytes = 0;
  // The width limit keeps stride_ = width * 4 within int, and CheckedImageBytes keeps the total
  // within size_t. On any failure the members keep their defaults.
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4 ||
      !CheckedImageBytes(width, height, 4, bytes)) {
    return;
  }
  width_ = width;
  height_ = height;
  stride_ = width * 4;
  // One element per pixel (bytes / 4 = width * height). 0xFFFFFFFF is opaque white in both
  // formats.
  pixels_.assign(bytes / 4, 0xFFFFFFFFu);
}

Image Image::FromData(const unsigned char* data, int width, int height, int stride,
                      PixelFormat format) {
  Image image(width, height, format);
  // Returns an empty Image for bad dimensions, null data, or a source stride shorter than one row.
  // A longer stride just skips the padding at each row's end.
  if (image.Empty() || data == nullptr || stride < image.Stride()) return Image();
  for (int y = 0; y < height; ++y)
    std::memcpy(image.Row(y), data + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(width) * 4);
  return image;
}

std::uint32_t* Image::Row(int y) {
  // Rows are packed, so row y begins y * width elements in. y is not checked against the height.
  return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

const std::uint32_t* Image::Row(int y) const {
  return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

bool CheckedImageBytes(std::size_t width, std::size_t height, std::size_t bytes_per_pixel,
                       std::size_t& bytes) {
  std::size_t row = 0;
  // Each builtin returns true on overflow, so the result is true only when both products fit. For
  // example, with a 32-bit size_t, 40000 * 4 * 40000 fails.
  return !__builtin_mul_overflow(width, bytes_per_pixel, &row) &&
         !__builtin_mul_overflow(row, height, &bytes);
}

ImageFileKind ImageFileKindForName(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t dot = file.find_last_of('.');
  // A dot before the last slash is not an extension, so "dir.v/file" counts as a bitmap.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return ImageFileKind::Bitmap;
  std::string ext = file.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  if (ext == ".jpg" || ext == ".jpeg") return ImageFileKind::Jpeg;
  if (ext == ".png") return ImageFileKind::Png;
  return ImageFileKind::Bitmap;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Pixel conversion

struct Rgba {
  unsigned char r, g, b, a;
};

unsigned char Unpremultiply(unsigned int c, unsigned int a) {
  // Division rounded to nearest, for example c = 64 and a = 128 give (16320 + 64) / 128 = 128. The
  // min clamps malformed pixels whose colour exceeds their alpha. StraightPixel never calls this
  // with a = 0.
  return static_cast<unsigned char>(std::min(255u, (c * 255u + a / 2) / a));
}

// Straight (not premultiplied) colour and alpha of one pixel.
Rgba StraightPixel(std::uint32_t p, PixelFormat format) {
  // Pixel layout: alpha in the top byte, then red, green and blue. For RGB24 the top byte is
  // ignored.
  const unsigned int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  if (format == PixelFormat::RGB24) return {static_cast<unsigned char>(r),
                                            static_cast<unsigned char>(g),
                                            static_cast<unsigned char>(b), 255};
  const unsigned int a = p >> 24;
  if (a == 0) return {0, 0, 0, 0};
  if (a == 255) return {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                        static_cast<unsigned char>(b), 255};
  return {Unpremultiply(r, a), Unpremultiply(g, a), Unpremultiply(b, a),
          static_cast<unsigned char>(a)};
}

// The pixel laid over white, for files without alpha.
Rgba OpaquePixel(std::uint32_t p, PixelFormat format) {
  const unsigned int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  if (format == PixelFormat::RGB24) return {static_cast<unsigned char>(r),
                                            static_cast<unsigned char>(g),
                                            static_cast<unsigned char>(b), 255};
  // Premultiplied colour over white: c + (255 - a), kept in range for malformed pixels.
  const unsigned int white = 255 - (p >> 24);
  return {static_cast<unsigned char>(std::min(255u, r + white)),
          static_cast<unsigned char>(std::min(255u, g + white)),
          static_cast<unsigned char>(std::min(255u, b + white)), 255};
}

// ---------------------------------------------------------------------------------------------
// Temporary file beside the target

std::string SystemReason(int code) { return std::strerror(code); }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A file under a temporary name beside the target; removed again unless committed.
class PendingFile {
 public:
  explicit PendingFile(const std::string& target) : target_(target) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // The stream is closed before the unlink. Commit clears temp_, so a committed file survives.
  ~PendingFile() {
    stream_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  bool Open(std::string* error) {
    // The atomic counter is shared by every PendingFile in the process, and the pid separates
    // processes. O_EXCL refuses an existing name, and EEXIST moves on to the next number, up to
    // 100 tries.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = target_ + ".tmp" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter.fetch_add(1));
      // 0666 and the process's umask: image files are ordinary documents.
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        *error = "Could not create " + name + ": " + SystemReason(errno);
        return false;
      }
      // On success the FILE owns fd. On failure fd is closed by hand and the empty file is
      // removed.
      std::FILE* f = ::fdopen(fd, "wb");
      if (f == nullptr) {
        const int code = errno;
        ::close(fd);
        ::unlink(name.c_str());
        *error = "Could not open " + name + ": " + SystemReason(code);
        return false;
      }
      temp_ = std::move(name);
      stream_.reset(f);
      return true;
    }
    *error = "Could not find a free temporary name beside " + target_;
    return false;
  }

  std::FILE* Stream() const { return stream_.get(); }

  // Closes the stream and renames the file to the target.
  bool Commit(std::string* error) {
    // Released so the stream is closed exactly once, here. On failure temp_ is still set, so the
    // destructor removes the file.
    std::FILE* f = stream_.release();
    // errno is cleared so that a failure which sets no errno is reported as EIO.
    errno = 0;
    int code = 0;
    if (std::fflush(f) != 0 || std::ferror(f)) code = errno ? errno : EIO;
    if (std::fclose(f) != 0 && code == 0) code = errno ? errno : EIO;
    if (code != 0) {
      *error = "Could not write " + target_ + ": " + SystemReason(code);
      return false;
    }
    // The temporary file sits beside the target, so the rename stays within one folder and
    // replaces the target in one step.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
      *error = "Could not save " + target_ + ": " + SystemReason(errno);
      return false;
    }
    temp_.clear();
    return true;
  }

 private:
  std::string target_;
  std::string temp_;
  FilePtr stream_;
};

// ---------------------------------------------------------------------------------------------
// Bitmap sizes: BITMAPFILEHEADER + BITMAPINFOHEADER, 24 bits, rows padded to 4 bytes; the file
// size is a signed 32-bit field.

constexpr std::uint32_t kBitmapHeaderSize = 14 + 40;

std::uint64_t BitmapRowSize(int width) {
  // 3 bytes per pixel, rounded up to a multiple of 4: width 5 gives 15, then 16.
  return (static_cast<std::uint64_t>(width) * 3 + 3) & ~3ull;
}

std::string Size(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

std::string ImageSizeProblem(ImageFileKind kind, int width, int height) {
  // Returns "" when the size suits the format, otherwise a sentence for the user.
  if (width <= 0 || height <= 0) return "The image " + Size(width, height) + " is empty";
  switch (kind) {
    case ImageFileKind::Jpeg:
      if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        return "The image " + Size(width, height) + " is too large for a JPEG file (at most " +
               std::to_string(JPEG_MAX_DIMENSION) + " pixels a side)";
      }
      break;
    case ImageFileKind::Bitmap:
      // Computed in 64 bits so the product cannot wrap. For example, 32768 x 32768 needs 98304 *
      // 32768 = 3221225472 bytes, which is above 2^31 - 1.
      if (BitmapRowSize(width) * static_cast<std::uint64_t>(height) + kBitmapHeaderSize >
          static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return "The image " + Size(width, height) + " is too large for a bitmap file (at most 2 GiB)";
      }
      break;
    case ImageFileKind::Png:
      break;  // up to 2^31 - 1 a side: every positive int
  }
  return "";
}

namespace {

// ---------------------------------------------------------------------------------------------
// Encoders

}  // namespace

// pending is created but not opened by the constructor. Open must open it before calling Start.
// rows_written is counted by WriteRows, and the bitmap encoder uses it to place each row.
struct ImageFileWriter::Encoder {
  Encoder(const std::string& file, int width, int height) : pending(file), width(width), height(height) {}
  virtual ~Encoder() = default;
  virtual bool Start(bool opaque, std::string* error) = 0;
  // One row of width pixels.
  virtual bool Row(const std::uint32_t* pixels, PixelFormat format, std::string* error) = 0;
  virtual bool End(std::string* error) = 0;

  PendingFile pending;
  int width;
  int height;
  int rows_written = 0;
};

namespace {

// ---------------------------------------------------------------------------------------------
// PNG through libpng. The error handler jumps back to the setjmp of the body function running,
// whose frame holds no object with a destructor; everything owned lives in the encoder.

struct PngErrorState {
  char message[200];
};

// Copies the message into the encoder's state, then jumps to the setjmp of the body function that
// called libpng; it never returns.
void PngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "PNG error");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

bool PngStartBody(png_structp png, png_infop info, std::FILE* file, int width, int height,
                  bool alpha) {
  // Each body function sets its own jump point, so an error lands in the frame that made the
  // failing call.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // The format's own limit, not libpng's default guard of a million pixels a side.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Writes the PNG signature and the IHDR chunk to the file.
  png_write_info(png, info);
  return true;
}

bool PngChunkBody(png_structp png, const char* name, const unsigned char* data, std::size_t size) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data, size);
  return true;
}

struct PngEncoder : ImageFileWriter::Encoder {
  using Encoder::Encoder;
  ~PngEncoder() override {
    // The info struct is destroyed with it when it exists.
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }

  bool Start(bool opaque, std::string* error) override {
    alpha = !opaque;
    // &state becomes the error pointer through which PngError finds the message buffer.
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (png) info = png_create_info_struct(png);
    if (!png || !info) {
      *error = "Could not start the PNG encoder";
      return false;
    }
    // 1 + 3 or 4 bytes a pixel. Nothing rewrites row[0], so every row keeps filter type 0.
    row.resize(1 + static_cast<std::size_t>(width) * (alpha ? 4 : 3));
    row[0] = 0;  // the row's filter: none
    // The rows never pass through libpng's compressor. BlockDeflate's zlib stream at level 9 goes
    // straight into IDAT chunks through AddImageData.
    deflate = std::make_unique<BlockDeflate>(
        9, [this](const unsigned char* data, std::size_t size) { return AddImageData(data, size); });
    return Check(PngStartBody(png, info, pending.Stream(), width, height, alpha), error);
  }

  bool Row(const std::uint32_t* src, PixelFormat format, std::string* error) override {
    unsigned char* out = row.data() + 1;
    if (alpha) {
      for (int x = 0; x < width; ++x) {
        const Rgba p = StraightPixel(src[x], format);
        *out++ = p.r;
        *out++ = p.g;
        *out++ = p.b;
        *out++ = p.a;
      }
    } else {
      for (int x = 0; x < width; ++x) {
        const Rgba p = OpaquePixel(src[x], format);
        *out++ = p.r;
        *out++ = p.g;
        *out++ = p.b;
      }
    }
    return Deflated(deflate->Write(row.data(), row.size()), error);
  }

  bool End(std::string* error) override {
    // In order: Finish pushes the last blocks and the trailer through AddImageData, then the
    // leftover buffer becomes the last IDAT, then IEND follows. The first failure stops the chain.
    return Deflated(deflate->Finish(), error) && Check(WriteImageData(), error) &&
           Check(PngChunkBody(png, "IEND", nullptr, 0), error);
  }

  // The compressed image data goes into the file in IDAT chunks of up to kChunkBytes.
  bool AddImageData(const unsigned char* data, std::size_t size) {
    image_data.insert(image_data.end(), data, data + size);
    // The buffer is written as one IDAT whenever it reaches kChunkBytes. A single large sink call
    // therefore makes one chunk of that size, and End writes what remains.
    return image_data.size() < kChunkBytes || WriteImageData();
  }
  bool WriteImageData() {
    if (image_data.empty()) return true;
    const bool written = PngChunkBody(png, "IDAT", image_data.data(), image_data.size());
    image_data.clear();
    return written;
  }

  bool Check(bool ok, std::string* error) const {
    if (!ok) *error = std::string("PNG encoder: ") + state.message;
    return ok;
  }
  // A failed stream is the compressor's fault, or the file's when it refused the data.
  bool Deflated(bool ok, std::string* error) const {
    if (ok) return true;
    // An empty Error() means the sink refused the bytes. That refusal comes from WriteImageData,
    // whose libpng message is in state.
    if (deflate->Error().empty()) return Check(false, error);
    *error = "PNG encoder: " + deflate->Error();
    return false;
  }

  static constexpr std::size_t kChunkBytes = 256 * 1024;
  PngErrorState state{};
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool alpha = false;
  std::vector<unsigned char> row;  // the filter byte, then the pixels
  std::vector<unsigned char> image_data;
  std::unique_ptr<BlockDeflate> deflate;
};

// ---------------------------------------------------------------------------------------------
// JPEG through libjpeg, with the same setjmp discipline as PNG.

struct JpegErrorState {
  jpeg_error_mgr manager;  // first, so the library's pointer converts back
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  // cinfo->err points at state.manager, the first member, so the cast gives back the whole state.
  auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, state->message);
  // format_message fills the buffer before the jump to the running body function's setjmp.
  std::longjmp(state->jump, 1);
}

// Messages and warnings are dropped; only fatal errors reach JpegErrorExit.
void JpegOutputMessage(j_common_ptr) {}

bool JpegStartBody(jpeg_compress_struct* cinfo, JpegErrorState* state, std::FILE* file, int width,
                   int height) {
  if (setjmp(state->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_stdio_dest(cinfo, file);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  // Quality 90. TRUE limits the quantization tables to baseline values.
  jpeg_set_quality(cinfo, 90, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  return true;
}

bool JpegRowBody(jpeg_compress_struct* cinfo, JpegErrorState* state, unsigned char* row) {
  if (setjmp(state->jump)) return false;
  JSAMPROW rows[1] = {row};
  jpeg_write_scanlines(cinfo, rows, 1);
  return true;
}

bool JpegEndBody(jpeg_compress_struct* cinfo, JpegErrorState* state) {
  if (setjmp(state->jump)) return false;
  jpeg_finish_compress(cinfo);
  return true;
}

// Destroying a compress struct that was never created (zeroed, no memory manager) is harmless.
struct JpegEncoder : ImageFileWriter::Encoder {
  using Encoder::Encoder;
  ~JpegEncoder() override { jpeg_destroy_compress(&cinfo); }

  bool Start(bool, std::string* error) override {
    // Installed before JpegStartBody calls jpeg_create_compress, so failures from the very first
    // call already jump back.
    cinfo.err = jpeg_std_error(&state.manager);
    state.manager.error_exit = JpegErrorExit;
    state.manager.output_message = JpegOutputMessage;
    // 3 bytes a pixel, RGB, with each pixel laid over white.
    row.resize(static_cast<std::size_t>(width) * 3);
    return Check(JpegStartBody(&cinfo, &state, pending.Stream(), width, height), error);
  }

  bool Row(const std::uint32_t* src, PixelFormat format, std::string* error) override {
    unsigned char* out = row.data();
    for (int x = 0; x < width; ++x) {
      const Rgba p = OpaquePixel(src[x], format);
      *out++ = p.r;
      *out++ = p.g;
      *out++ = p.b;
    }
    return Check(JpegRowBody(&cinfo, &state, row.data()), error);
  }

  bool End(std::string* error) override { return Check(JpegEndBody(&cinfo, &state), error); }

  bool Check(bool ok, std::string* error) const {
    if (!ok) *error = std::string("JPEG encoder: ") + state.message;
    return ok;
  }

  JpegErrorState state{};
  jpeg_compress_struct cinfo{};
  std::vector<unsigned char> row;
};

// ---------------------------------------------------------------------------------------------
// Windows bitmap: rows bottom-up, every field little-endian. Rows arrive top first, so each goes
// to its place counted from the end of the file.

void PutLe16(unsigned char* at, std::uint32_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(unsigned char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

struct BitmapEncoder : ImageFileWriter::Encoder {
  using Encoder::Encoder;

  bool Start(bool, std::string* error) override {
    // For example, width 5 and height 2 give rows of 16 bytes, 32 bytes of data and a file size of
    // 86.
    const std::uint64_t row_size = BitmapRowSize(width);
    const std::uint64_t data_size = row_size * static_cast<std::uint64_t>(height);
    unsigned char header[kBitmapHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutLe32(header + 2, static_cast<std::uint32_t>(kBitmapHeaderSize + data_size));  // bfSize
    PutLe32(header + 10, kBitmapHeaderSize);                                         // bfOffBits
    PutLe32(header + 14, 40);                                                        // biSize
    PutLe32(header + 18, static_cast<std::uint32_t>(width));                         // biWidth
    PutLe32(header + 22, static_cast<std::uint32_t>(height));  // biHeight > 0: bottom-up
    PutLe16(header + 26, 1);                                   // biPlanes
    PutLe16(header + 28, 24);                                  // biBitCount
    PutLe32(header + 30, 0);                                   // biCompression = BI_RGB
    PutLe32(header + 34, static_cast<std::uint32_t>(data_size));  // biSizeImage
    PutLe32(header + 38, 2835);                                   // 72 dpi
    PutLe32(header + 42, 2835);
    // Only width * 3 bytes are rewritten for each row, so the padding bytes stay zero.
    row.assign(row_size, 0);
    if (std::fwrite(header, 1, sizeof header, pending.Stream()) != sizeof header) {
      *error = "Could not write the bitmap: " + SystemReason(errno);
      return false;
    }
    return true;
  }

  bool Row(const std::uint32_t* src, PixelFormat format, std::string* error) override {
    unsigned char* out = row.data();
    for (int x = 0; x < width; ++x) {
      const Rgba p = OpaquePixel(src[x], format);
      *out++ = p.b;
      *out++ = p.g;
      *out++ = p.r;
    }
    // The bottom row comes first in the file. With height 2, the first row given (rows_written 0)
    // goes to 54 + 16 = 70 and the second goes to 54.
    const std::uint64_t at = kBitmapHeaderSize +
                             static_cast<std::uint64_t>(height - 1 - rows_written) * row.size();
    std::FILE* file = pending.Stream();
    // A seek before every row lets each one land in its bottom-up place while rows arrive top
    // first.
    if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0 ||
        std::fwrite(row.data(), 1, row.size(), file) != row.size()) {
      *error = "Could not write the bitmap: " + SystemReason(errno);
      return false;
    }
    return true;
  }

  // All rows are already in place, so there is nothing left to write.
  bool End(std::string*) override { return true; }

  std::vector<unsigned char> row;
};

// RGB24 counts as opaque without a scan. Otherwise any alpha below 255 gives false. The result
// decides whether PNG gets an alpha channel; the other formats ignore it.
bool AllOpaque(const Image& image) {
  if (image.Format() == PixelFormat::RGB24) return true;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint32_t* row = image.Row(y);
    for (int x = 0; x < image.Width(); ++x) {
      if ((row[x] >> 24) != 0xFF) return false;
    }
  }
  return true;
}

}  // namespace

ImageFileWriter::ImageFileWriter() = default;
ImageFileWriter::~ImageFileWriter() = default;

bool ImageFileWriter::Open(const std::string& file, int width, int height, bool opaque,
                           std::string* error) {
  // Reopening drops the earlier encoder and removes its temporary file.
  encoder_.reset();
  std::string reason;
  if (file.empty()) {
    reason = "No file name for the image";
  } else {
    const ImageFileKind kind = ImageFileKindForName(file);
    reason = ImageSizeProblem(kind, width, height);
    if (reason.empty()) {
      std::unique_ptr<Encoder> encoder;
      switch (kind) {
        case ImageFileKind::Jpeg: encoder = std::make_unique<JpegEncoder>(file, width, height); break;
        case ImageFileKind::Png: encoder = std::make_unique<PngEncoder>(file, width, height); break;
        case ImageFileKind::Bitmap: encoder = std::make_unique<BitmapEncoder>(file, width, height); break;
      }
      // On failure the local encoder is destroyed at the end of its scope, which removes the
      // temporary file.
      if (encoder->pending.Open(&reason) && encoder->Start(opaque, &reason)) {
        encoder_ = std::move(encoder);
        return true;
      }
    }
  }
  if (error) *error = reason;
  return false;
}

bool ImageFileWriter::WriteRows(const std::uint32_t* pixels, std::size_t stride, int rows,
                                PixelFormat format, std::string* error) {
  std::string reason;
  bool ok = encoder_ != nullptr;
  if (!ok) reason = "The image file is not open";
  // A request for more rows than remain is refused before any row is written.
  if (ok && (rows < 0 || rows > encoder_->height - encoder_->rows_written)) {
    ok = false;
    reason = "More rows than the image has";
  }
  for (int y = 0; ok && y < rows; ++y) {
    // stride counts bytes, not pixels.
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const unsigned char*>(pixels) + static_cast<std::size_t>(y) * stride);
    ok = encoder_->Row(row, format, &reason);
    if (ok) ++encoder_->rows_written;
  }
  if (!ok) {
    encoder_.reset();  // the temporary file goes
    if (error) *error = reason;
  }
  return ok;
}

bool ImageFileWriter::Finish(std::string* error) {
  std::string reason;
  bool ok = encoder_ != nullptr;
  if (!ok) reason = "The image file is not open";
  // Finishing with rows missing fails and discards the file.
  if (ok && encoder_->rows_written != encoder_->height) {
    ok = false;
    reason = "The image has " + std::to_string(encoder_->height) + " rows but only " +
             std::to_string(encoder_->rows_written) + " were written";
  }
  // Commit runs only after End succeeded. Either way the encoder is reset. After a commit nothing
  // is left to unlink, because temp_ was cleared.
  ok = ok && encoder_->End(&reason) && encoder_->pending.Commit(&reason);
  encoder_.reset();
  if (!ok && error) *error = reason;
  return ok;
}

bool SaveImageByName(const Image& image, const std::string& file, std::string* error) {
  // An empty image with an empty file name goes on to Open, which reports the missing name.
  if (image.Empty() && !file.empty()) {
    if (error) *error = "The image is empty";
    return false;
  }
  ImageFileWriter writer;
  // The Image's rows are packed, so its stride is exactly width * 4 bytes.
  return writer.Open(file, image.Width(), image.Height(), AllOpaque(image), error) &&
         writer.WriteRows(image.Row(0), static_cast<std::size_t>(image.Stride()), image.Height(),
                          image.Format(), error) &&
         writer.Finish(error);
}

}  // namespace tools
