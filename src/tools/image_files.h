// Image files written by name: JPEG, PNG or a Windows bitmap, chosen by the file's extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tools {

// How the 32-bit pixels of an Image are read. Both are cairo's layouts: one native-endian
// 32-bit word per pixel, 0xAARRGGBB. RGB24 ignores the top byte; ARGB32 carries alpha with the
// colours premultiplied by it.
enum class PixelFormat { RGB24, ARGB32 };

// A picture in memory, laid out like a cairo image surface so that snapshots copy straight in.
class Image {
 public:
  Image() = default;
  // width x height pixels, all opaque white. Non-positive sizes, and sizes whose bytes cannot be
  // counted (a row of more than INT_MAX bytes), give an empty image.
  Image(int width, int height, PixelFormat format = PixelFormat::RGB24);

  // A copy of pixel data in cairo's layout (stride in bytes, at least 4 * width).
  static Image FromData(const unsigned char* data, int width, int height, int stride,
                        PixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  PixelFormat Format() const { return format_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  // The row's first pixel; y must lie inside the image.
  std::uint32_t* Row(int y);
  const std::uint32_t* Row(int y) const;

  std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  void SetPixel(int x, int y, std::uint32_t argb) { Row(y)[x] = argb; }

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  PixelFormat format_ = PixelFormat::RGB24;
  std::vector<std::uint32_t> pixels_;
};

// The kind of file a name asks for.
enum class ImageFileKind { Jpeg, Png, Bitmap };

// By the name's extension in any letter case: ".jpg" and ".jpeg" give JPEG, ".png" gives PNG,
// anything else (another extension or none) a Windows bitmap.
ImageFileKind ImageFileKindForName(const std::string& file);

// Why an image of width x height pixels cannot be written as a file of that kind (a message for
// the user), or nothing when it can. JPEG holds at most 65500 pixels a side, a bitmap file at
// most 2 GiB, PNG any width and height up to 2^31 - 1.
std::string ImageSizeProblem(ImageFileKind kind, int width, int height);

// width * height * bytes_per_pixel in size_t, or nothing when that does not fit.
bool CheckedImageBytes(std::size_t width, std::size_t height, std::size_t bytes_per_pixel,
                       std::size_t& bytes);

// An image file written row by row from the top, so that a large picture never has to be in
// memory whole. The kind follows the name as for SaveImageByName, and the file appears under its
// name only when Finish succeeds (it is written under a temporary name beside it until then);
// an unfinished writer removes its temporary file. PNG is written at compression level 9 without
// row filters (filtering costs much time and gains nothing on page pictures), deflated in blocks
// on all cores, as RGB when the picture is declared opaque, else as RGBA with straight alpha.
class ImageFileWriter {
 public:
  ImageFileWriter();
  ~ImageFileWriter();
  ImageFileWriter(const ImageFileWriter&) = delete;
  ImageFileWriter& operator=(const ImageFileWriter&) = delete;

  // Starts the file; false with the reason when the size is one the kind cannot hold or the file
  // cannot be created. opaque: every pixel will have full alpha (or is to be laid over white).
  bool Open(const std::string& file, int width, int height, bool opaque, std::string* error);
  // The next rows, top first: rows of width pixels in cairo's layout, stride bytes apart.
  bool WriteRows(const std::uint32_t* pixels, std::size_t stride, int rows, PixelFormat format,
                 std::string* error);
  // Ends the file (all rows must have been written) and gives it its name.
  bool Finish(std::string* error);

  struct Encoder;  // one per file kind

 private:
  std::unique_ptr<Encoder> encoder_;
};

// Saves the image under the file name in the kind ImageFileKindForName gives: JPEG at quality
// 90, PNG at compression level 9 (with alpha for ARGB32 images that have a pixel that is not
// opaque, else RGB), or a 24-bit Windows bitmap.
// Transparent pixels are laid over white where the file kind has no alpha. The file is written
// beside the target under a temporary name and renamed into place, so a failed save never leaves
// a partial image under the name, and an earlier file of that name stays as it was. False on
// failure, with the reason in *error when error is given.
bool SaveImageByName(const Image& image, const std::string& file, std::string* error = nullptr);

}  // namespace tools
