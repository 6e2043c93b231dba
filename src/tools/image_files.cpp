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

namespace tools {

// ---------------------------------------------------------------------------------------------
// Image

Image::Image(int width, int height, PixelFormat format) : format_(format) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  stride_ = width * 4;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFFFFFFFFu);
}

Image Image::FromData(const unsigned char* data, int width, int height, int stride,
                      PixelFormat format) {
  Image image(width, height, format);
  if (image.Empty() || data == nullptr || stride < width * 4) return Image();
  for (int y = 0; y < height; ++y)
    std::memcpy(image.Row(y), data + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(width) * 4);
  return image;
}

std::uint32_t* Image::Row(int y) {
  return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

const std::uint32_t* Image::Row(int y) const {
  return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
}

ImageFileKind ImageFileKindForName(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t dot = file.find_last_of('.');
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
  return static_cast<unsigned char>(std::min(255u, (c * 255u + a / 2) / a));
}

// Straight (not premultiplied) colour and alpha of one pixel.
Rgba StraightPixel(std::uint32_t p, PixelFormat format) {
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
  ~PendingFile() {
    stream_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  bool Open(std::string* error) {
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
    std::FILE* f = stream_.release();
    errno = 0;
    int code = 0;
    if (std::fflush(f) != 0 || std::ferror(f)) code = errno ? errno : EIO;
    if (std::fclose(f) != 0 && code == 0) code = errno ? errno : EIO;
    if (code != 0) {
      *error = "Could not write " + target_ + ": " + SystemReason(code);
      return false;
    }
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
// PNG through libpng. The error handler jumps back to the setjmp in WritePngBody, whose frame
// holds no object with a destructor; everything owned lives in the caller.

struct PngErrorState {
  char message[200];
};

void PngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "PNG error");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

struct PngWriteHolder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriteHolder() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

bool WritePngBody(png_structp png, png_infop info, std::FILE* file, const Image& image,
                  unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  const bool alpha = image.Format() == PixelFormat::ARGB32;
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
               static_cast<png_uint_32>(image.Height()), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint32_t* src = image.Row(y);
    unsigned char* out = row;
    for (int x = 0; x < image.Width(); ++x) {
      const Rgba p = StraightPixel(src[x], image.Format());
      *out++ = p.r;
      *out++ = p.g;
      *out++ = p.b;
      if (alpha) *out++ = p.a;
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

bool WritePng(const Image& image, std::FILE* file, std::string* error) {
  PngErrorState state{};
  PngWriteHolder holder;
  holder.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
  if (holder.png) holder.info = png_create_info_struct(holder.png);
  if (!holder.png || !holder.info) {
    *error = "Could not start the PNG encoder";
    return false;
  }
  std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 4);
  if (!WritePngBody(holder.png, holder.info, file, image, row.data())) {
    *error = std::string("PNG encoder: ") + state.message;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// JPEG through libjpeg, with the same setjmp discipline as PNG.

struct JpegErrorState {
  jpeg_error_mgr manager;  // first, so the library's pointer converts back
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, state->message);
  std::longjmp(state->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// Destroying a compress struct that was never created (zeroed, no memory manager) is harmless.
struct JpegCompressHolder {
  jpeg_compress_struct cinfo{};
  ~JpegCompressHolder() { jpeg_destroy_compress(&cinfo); }
};

bool WriteJpegBody(jpeg_compress_struct* cinfo, JpegErrorState* state, std::FILE* file,
                   const Image& image, unsigned char* row) {
  if (setjmp(state->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_stdio_dest(cinfo, file);
  cinfo->image_width = static_cast<JDIMENSION>(image.Width());
  cinfo->image_height = static_cast<JDIMENSION>(image.Height());
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, 90, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  JSAMPROW rows[1] = {row};
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint32_t* src = image.Row(y);
    unsigned char* out = row;
    for (int x = 0; x < image.Width(); ++x) {
      const Rgba p = OpaquePixel(src[x], image.Format());
      *out++ = p.r;
      *out++ = p.g;
      *out++ = p.b;
    }
    jpeg_write_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

bool WriteJpeg(const Image& image, std::FILE* file, std::string* error) {
  if (image.Width() > JPEG_MAX_DIMENSION || image.Height() > JPEG_MAX_DIMENSION) {
    *error = "The image is too large for a JPEG file (at most " +
             std::to_string(JPEG_MAX_DIMENSION) + " pixels a side)";
    return false;
  }
  JpegErrorState state{};
  JpegCompressHolder holder;
  holder.cinfo.err = jpeg_std_error(&state.manager);
  state.manager.error_exit = JpegErrorExit;
  state.manager.output_message = JpegOutputMessage;
  std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 3);
  if (!WriteJpegBody(&holder.cinfo, &state, file, image, row.data())) {
    *error = std::string("JPEG encoder: ") + state.message;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Windows bitmap: BITMAPFILEHEADER + BITMAPINFOHEADER, 24 bits, rows bottom-up padded to 4 bytes,
// every field little-endian.

void PutLe16(unsigned char* at, std::uint32_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(unsigned char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool WriteBitmap(const Image& image, std::FILE* file, std::string* error) {
  constexpr std::uint32_t kHeaderSize = 14 + 40;
  const std::uint64_t rowSize = (static_cast<std::uint64_t>(image.Width()) * 3 + 3) & ~3ull;
  const std::uint64_t dataSize = rowSize * static_cast<std::uint64_t>(image.Height());
  if (dataSize + kHeaderSize > std::numeric_limits<std::int32_t>::max()) {
    *error = "The image is too large for a bitmap file";
    return false;
  }
  unsigned char header[kHeaderSize] = {};
  header[0] = 'B';
  header[1] = 'M';
  PutLe32(header + 2, static_cast<std::uint32_t>(kHeaderSize + dataSize));  // bfSize
  PutLe32(header + 10, kHeaderSize);                                        // bfOffBits
  PutLe32(header + 14, 40);                                                 // biSize
  PutLe32(header + 18, static_cast<std::uint32_t>(image.Width()));          // biWidth
  PutLe32(header + 22, static_cast<std::uint32_t>(image.Height()));  // biHeight > 0: bottom-up
  PutLe16(header + 26, 1);                                           // biPlanes
  PutLe16(header + 28, 24);                                          // biBitCount
  PutLe32(header + 30, 0);                                           // biCompression = BI_RGB
  PutLe32(header + 34, static_cast<std::uint32_t>(dataSize));        // biSizeImage
  PutLe32(header + 38, 2835);                                        // 72 dpi
  PutLe32(header + 42, 2835);
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
    *error = "Could not write the bitmap: " + SystemReason(errno);
    return false;
  }
  std::vector<unsigned char> row(rowSize, 0);
  for (int y = image.Height() - 1; y >= 0; --y) {
    const std::uint32_t* src = image.Row(y);
    unsigned char* out = row.data();
    for (int x = 0; x < image.Width(); ++x) {
      const Rgba p = OpaquePixel(src[x], image.Format());
      *out++ = p.b;
      *out++ = p.g;
      *out++ = p.r;
    }
    if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) {
      *error = "Could not write the bitmap: " + SystemReason(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

bool SaveImageByName(const Image& image, const std::string& file, std::string* error) {
  std::string reason;
  const bool saved = [&] {
    if (file.empty()) {
      reason = "No file name for the image";
      return false;
    }
    if (image.Empty()) {
      reason = "The image is empty";
      return false;
    }
    PendingFile pending(file);
    if (!pending.Open(&reason)) return false;
    bool written = false;
    switch (ImageFileKindForName(file)) {
      case ImageFileKind::Jpeg: written = WriteJpeg(image, pending.Stream(), &reason); break;
      case ImageFileKind::Png: written = WritePng(image, pending.Stream(), &reason); break;
      case ImageFileKind::Bitmap: written = WriteBitmap(image, pending.Stream(), &reason); break;
    }
    return written && pending.Commit(&reason);
  }();
  if (!saved && error) *error = reason;
  return saved;
}

}  // namespace tools
