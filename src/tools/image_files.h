// Image files written by name: JPEG, PNG or a Windows bitmap, chosen by the file's extension.
#pragma once

#include <cstdint>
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
  // width x height pixels, all opaque white. Non-positive sizes give an empty image.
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

// Saves the image under the file name in the kind ImageFileKindForName gives: JPEG at quality
// 90, PNG at compression level 9 (with alpha for ARGB32 images), or a 24-bit Windows bitmap.
// Transparent pixels are laid over white where the file kind has no alpha. The file is written
// beside the target under a temporary name and renamed into place, so a failed save never leaves
// a partial image under the name, and an earlier file of that name stays as it was. False on
// failure, with the reason in *error when error is given.
bool SaveImageByName(const Image& image, const std::string& file, std::string* error = nullptr);

}  // namespace tools
