/*
 * Tests the image saver and writer. Each file is decoded again with libpng, libjpeg or by reading
 * its bytes and compared with the pixels put in. File kind comes from the name's extension,
 * whatever its case, with bitmap as the fallback. Saves either replace the destination whole or
 * leave it as it was, with no stray files; the fixture's private folder lets Entries prove that.
 * Size limits and byte counts are checked separately, without writing files.
 */
#include "tools/image_files.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tools::Image;
using tools::PixelFormat;

// Pixels are 0xAARRGGBB with full alpha, as the premultiplied and gradient tests below also read
// them.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// Each test gets a fresh folder from mkdtemp, removed with all its contents in TearDown.
class ImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kximgXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Lists every name in the folder, so a test can show that no temporary or partial file was left
  // behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

std::vector<unsigned char> ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian read; the top byte is cast first so that shifting it by 24 cannot overflow a
// signed int.
std::uint32_t Le32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint32_t Le16(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}

// A 5 x 3 picture: top row red, middle row green, bottom row blue; wide enough that bitmap rows
// need padding (15 bytes -> 16).
Image ThreeStripes(PixelFormat format = PixelFormat::RGB24) {
  // In RGB24, each row of 5 pixels takes 15 bytes, which a bitmap pads to 16.
  Image image(5, 3, format);
  for (int x = 0; x < 5; ++x) {
    image.SetPixel(x, 0, kRed);
    image.SetPixel(x, 1, kGreen);
    image.SetPixel(x, 2, kBlue);
  }
  return image;
}

struct DecodedPng {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

// The simplified libpng API converts any stored colour type to 8-bit RGBA. On failure the width
// and height stay 0, which makes the callers' size assertions fail.
DecodedPng ReadPng(const std::string& file) {
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  DecodedPng out;
  if (!png_image_begin_read_from_file(&info, file.c_str())) return out;
  info.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(info));
  if (!png_image_finish_read(&info, nullptr, out.rgba.data(), 0, nullptr)) return out;
  out.width = static_cast<int>(info.width);
  out.height = static_cast<int>(info.height);
  return out;
}

struct DecodedJpeg {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// With libjpeg's standard error manager, a broken file ends the process instead of returning an
// error.
DecodedJpeg ReadJpeg(const std::string& file) {
  DecodedJpeg out;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return out;
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  // Asks for RGB output whatever colour space the file stores.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Reads straight into the scanline's own place in the packed buffer, 3 bytes per pixel.
    JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return out;
}

// Only the text after the last dot of the file name counts. A dot in a folder name, a second
// extension or a trailing dot all fall back to Bitmap.
TEST(ImageFileKindTest, ChosenByExtensionInAnyCase) {
  using tools::ImageFileKind;
  const struct {
    const char* name;
    ImageFileKind kind;
  } cases[] = {
      {"a.jpg", ImageFileKind::Jpeg},      {"a.JPG", ImageFileKind::Jpeg},
      {"a.Jpeg", ImageFileKind::Jpeg},     {"a.png", ImageFileKind::Png},
      {"dir.x/a.PNG", ImageFileKind::Png}, {"a.bmp", ImageFileKind::Bitmap},
      {"a.gif", ImageFileKind::Bitmap},    {"a", ImageFileKind::Bitmap},
      {"dir.png/a", ImageFileKind::Bitmap}, {"a.png.txt", ImageFileKind::Bitmap},
      {"a.jpg.", ImageFileKind::Bitmap},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tools::ImageFileKindForName(c.name), c.kind) << c.name;
}

TEST_F(ImageFilesTest, PngKeepsSizeAndExactPixels) {
  const std::string file = PathOf("shot.png");
  std::string error;
  ASSERT_TRUE(tools::SaveImageByName(ThreeStripes(), file, &error)) << error;
  const DecodedPng png = ReadPng(file);
  ASSERT_EQ(png.width, 5);
  ASSERT_EQ(png.height, 3);
  // One RGBA value per row, since every pixel in a row has the same colour.
  const unsigned char expected[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(png.rgba[(y * 5 + x) * 4 + c], expected[y][c]) << x << "," << y << " ch " << c;
}

TEST_F(ImageFilesTest, PngOfPremultipliedPixelsCarriesStraightAlpha) {
  Image image(2, 1, PixelFormat::ARGB32);
  // Premultiplied 0x80800000 has red equal to alpha, so once unpremultiplied the red is 255 with
  // alpha 0x80.
  image.SetPixel(0, 0, 0x80800000u);  // half-transparent red, premultiplied
  image.SetPixel(1, 0, 0x00000000u);  // fully transparent
  const std::string file = PathOf("alpha.png");
  ASSERT_TRUE(tools::SaveImageByName(image, file));
  const DecodedPng png = ReadPng(file);
  ASSERT_EQ(png.width, 2);
  EXPECT_EQ(png.rgba[0], 255);
  EXPECT_EQ(png.rgba[1], 0);
  EXPECT_EQ(png.rgba[3], 0x80);
  // Byte 7 is the second pixel's alpha. Its colour bytes are not checked, because with zero alpha
  // they carry no meaning.
  EXPECT_EQ(png.rgba[7], 0);
}

TEST_F(ImageFilesTest, JpegKeepsSizeAndApproximateColours) {
  // Blocks of 16 x 16 so that chroma subsampling does not blur the colours together.
  Image image(32, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) image.SetPixel(x, y, x < 16 ? kRed : kBlue);
  const std::string file = PathOf("shot.jpeg");
  std::string error;
  ASSERT_TRUE(tools::SaveImageByName(image, file, &error)) << error;
  const DecodedJpeg jpeg = ReadJpeg(file);
  ASSERT_EQ(jpeg.width, 32);
  ASSERT_EQ(jpeg.height, 16);
  auto at = [&](int x, int y, int c) { return static_cast<int>(jpeg.rgb[(y * 32 + x) * 3 + c]); };
  // The samples at columns 4 and 27 sit well inside each 16-pixel block, away from the edge where
  // compression blurs the colours; 12 allows for lossy rounding.
  EXPECT_NEAR(at(4, 8, 0), 255, 12);
  EXPECT_NEAR(at(4, 8, 2), 0, 12);
  EXPECT_NEAR(at(27, 8, 0), 0, 12);
  EXPECT_NEAR(at(27, 8, 2), 255, 12);
}

TEST_F(ImageFilesTest, BitmapHeaderAndBottomUpPaddedRows) {
  const std::string file = PathOf("shot.bmp");
  ASSERT_TRUE(tools::SaveImageByName(ThreeStripes(), file));
  const std::vector<unsigned char> b = ReadBytes(file);
  const std::size_t rowSize = 16;  // 5 * 3 bytes padded to a multiple of 4
  // 54 bytes of headers (14 for the file, 40 for the info), then 3 rows of 16.
  ASSERT_EQ(b.size(), 54 + rowSize * 3);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), b.size());     // file size
  EXPECT_EQ(Le32(b, 10), 54u);         // pixel data offset
  EXPECT_EQ(Le32(b, 14), 40u);         // info header size
  EXPECT_EQ(Le32(b, 18), 5u);          // width
  EXPECT_EQ(Le32(b, 22), 3u);          // height, positive: bottom-up
  EXPECT_EQ(Le16(b, 26), 1u);          // planes
  EXPECT_EQ(Le16(b, 28), 24u);         // bits per pixel
  EXPECT_EQ(Le32(b, 30), 0u);          // uncompressed
  EXPECT_EQ(Le32(b, 34), rowSize * 3);
  // The first stored row is the bottom one (blue), each pixel as B, G, R.
  EXPECT_EQ(b[54], 255);
  EXPECT_EQ(b[55], 0);
  EXPECT_EQ(b[56], 0);
  EXPECT_EQ(b[54 + 15], 0);  // padding byte
  // The last stored row is the top one (red).
  const std::size_t top = 54 + 2 * rowSize + 3 * 4;  // its fifth pixel
  EXPECT_EQ(b[top], 0);
  EXPECT_EQ(b[top + 1], 0);
  EXPECT_EQ(b[top + 2], 255);
}

TEST_F(ImageFilesTest, BitmapLaysTransparencyOverWhite) {
  Image image(1, 1, PixelFormat::ARGB32);
  image.SetPixel(0, 0, 0x00000000u);
  const std::string file = PathOf("clear.bmp");
  ASSERT_TRUE(tools::SaveImageByName(image, file));
  const std::vector<unsigned char> b = ReadBytes(file);
  ASSERT_GE(b.size(), 57u);
  // A bitmap has no alpha channel, so a fully transparent pixel is written as white: 255 in B, G
  // and R.
  EXPECT_EQ(b[54], 255);
  EXPECT_EQ(b[55], 255);
  EXPECT_EQ(b[56], 255);
}

// Checks the leading signature bytes: FF D8 FF for JPEG, "BM" for bitmap and 0x89 "PNG" for PNG.
// The content follows the extension rule, even for a ".gif" name.
TEST_F(ImageFilesTest, FileKindFollowsTheNameWhateverTheExtension) {
  const struct {
    const char* name;
    std::vector<unsigned char> magic;
  } cases[] = {
      {"X.JPG", {0xFF, 0xD8, 0xFF}},
      {"page.gif", {'B', 'M'}},
      {"noextension", {'B', 'M'}},
      {"Y.Png", {0x89, 'P', 'N', 'G'}},
  };
  for (const auto& c : cases) {
    const std::string file = PathOf(c.name);
    ASSERT_TRUE(tools::SaveImageByName(ThreeStripes(), file)) << c.name;
    const std::vector<unsigned char> b = ReadBytes(file);
    ASSERT_GE(b.size(), c.magic.size()) << c.name;
    EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), b.begin())) << c.name;
  }
}

TEST_F(ImageFilesTest, ReplacesAnEarlierFileAndLeavesNoTemporaryFile) {
  const std::string file = PathOf("again.png");
  { std::ofstream(file) << "old content"; }
  ASSERT_TRUE(tools::SaveImageByName(ThreeStripes(), file));
  EXPECT_EQ(ReadPng(file).width, 5);
  // The destination is the only entry, so the earlier file was replaced and any temporary file was
  // removed.
  EXPECT_EQ(Entries(), std::vector<std::string>{"again.png"});
}

TEST_F(ImageFilesTest, SavedImagesFollowTheUmask) {
  // 0666 with umask 022 gives 0644. The old umask comes back before any assertion can end the test
  // early.
  const mode_t old = umask(022);
  const std::string file = PathOf("mode.bmp");
  const bool saved = tools::SaveImageByName(ThreeStripes(), file);
  umask(old);
  ASSERT_TRUE(saved);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ImageFilesTest, UnwritableDestinationFailsWithReasonAndLeavesNothing) {
  fs::create_directory(dir_ / "taken.png");  // a folder already holds the name
  // Missing parent folders, a name held by a folder, and a JPEG into a missing folder; each must
  // fail with a reason and leave nothing behind.
  const std::string cases[] = {
      PathOf("missing/folder/a.png"),
      PathOf("taken.png"),
      PathOf("missing/a.jpg"),
  };
  for (const std::string& file : cases) {
    std::string error;
    EXPECT_FALSE(tools::SaveImageByName(ThreeStripes(), file, &error)) << file;
    EXPECT_FALSE(error.empty()) << file;
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken.png"});
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.png"));
}

TEST_F(ImageFilesTest, FailedSaveKeepsTheEarlierFile) {
  const std::string file = PathOf("keep.png");
  { std::ofstream(file) << "old content"; }
  std::string error;
  // A default Image is empty, so the save fails before it can touch the existing file.
  EXPECT_FALSE(tools::SaveImageByName(Image(), file, &error));
  EXPECT_FALSE(error.empty());
  const std::vector<unsigned char> b = ReadBytes(file);
  EXPECT_EQ(std::string(b.begin(), b.end()), "old content");
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.png"});
}

TEST(ImageTest, FromDataHonoursTheStride) {
  // Two rows of two pixels, each row padded to 16 bytes as cairo may do.
  std::vector<std::uint32_t> data = {kRed, kGreen, 0, 0, kBlue, kRed, 0, 0};
  const Image image = Image::FromData(reinterpret_cast<const unsigned char*>(data.data()), 2, 2,
                                      16, PixelFormat::ARGB32);
  ASSERT_FALSE(image.Empty());
  EXPECT_EQ(image.Pixel(1, 0), kGreen);
  EXPECT_EQ(image.Pixel(0, 1), kBlue);
  // Four ARGB pixels need 16 bytes per row, so a stride of 8 is refused with an empty image.
  EXPECT_TRUE(Image::FromData(reinterpret_cast<const unsigned char*>(data.data()), 4, 2, 8,
                              PixelFormat::ARGB32)
                  .Empty());  // stride shorter than a row
}

// The PNG's header fields and the filter byte of every row, read from its chunks.
struct PngLayout {
  int colour_type = -1;
  std::vector<int> filters;
};

// Walks the chunks after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the
// data and a 4-byte CRC, hence the step of 12 + length. The IDAT data is gathered and inflated so
// that the filter byte opening each row can be read.
PngLayout ReadPngLayout(const std::vector<unsigned char>& b) {
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
  };
  PngLayout layout;
  std::uint32_t width = 0, height = 0;
  std::vector<unsigned char> idat;
  for (std::size_t at = 8; at + 8 <= b.size();) {
    const std::uint32_t length = be32(at);
    const std::string type(b.begin() + at + 4, b.begin() + at + 8);
    if (type == "IHDR") {
      width = be32(at + 8);
      height = be32(at + 12);
      // The colour type is byte 9 of the IHDR data, which is at + 8 + 9.
      layout.colour_type = b[at + 17];
    }
    if (type == "IDAT") idat.insert(idat.end(), b.begin() + at + 8, b.begin() + at + 8 + length);
    at += 12 + length;
  }
  // Assumes 8-bit samples: 4 per pixel for colour type 6 (RGBA) and 3 otherwise, plus one filter
  // byte per row. For the 5-wide RGB stripes that gives 1 + 15 = 16.
  const std::size_t row = 1 + width * (layout.colour_type == 6 ? 4 : 3);
  std::vector<unsigned char> raw(row * height);
  uLongf size = raw.size();
  // Data that does not inflate to exactly the expected size gives an empty layout, so the checks
  // on filters and colour type then fail.
  if (uncompress(raw.data(), &size, idat.data(), idat.size()) != Z_OK || size != raw.size()) return {};
  for (std::uint32_t y = 0; y < height; ++y) layout.filters.push_back(raw[y * row]);
  return layout;
}

TEST_F(ImageFilesTest, PngIsRgbWhenOpaqueRgbaOtherwiseAndNeverFiltersRows) {
  // A gradient, where adaptive filters would pick "sub" or "paeth" for every row.
  Image opaque(64, 8, PixelFormat::ARGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) opaque.SetPixel(x, y, 0xFF000000u | (x * 4) << 16 | (y * 30) << 8);
  Image translucent = opaque;
  translucent.SetPixel(3, 3, 0x80400000u);
  const struct {
    const char* name;
    const Image& image;
    int colour_type;
  } cases[] = {{"rgb24.png", ThreeStripes(), 2}, {"opaque.png", opaque, 2}, {"alpha.png", translucent, 6}};
  for (const auto& c : cases) {
    ASSERT_TRUE(tools::SaveImageByName(c.image, PathOf(c.name))) << c.name;
    const PngLayout layout = ReadPngLayout(ReadBytes(PathOf(c.name)));
    EXPECT_EQ(layout.colour_type, c.colour_type) << c.name;
    EXPECT_EQ(layout.filters, std::vector<int>(c.image.Height(), 0)) << c.name;
  }
  const DecodedPng png = ReadPng(PathOf("opaque.png"));
  ASSERT_EQ(png.width, 64);
  EXPECT_EQ(png.rgba[(2 * 64 + 10) * 4 + 0], 40);  // (10, 2): red 40, green 60
  EXPECT_EQ(png.rgba[(2 * 64 + 10) * 4 + 1], 60);
}

// Rows handed over in bands of any height give the same file as the whole image at once.
TEST_F(ImageFilesTest, RowsWrittenInBandsGiveTheSameFileAsTheWholeImage) {
  Image image(7, 5, PixelFormat::ARGB32);
  // Red rises with x and blue with y, so every row differs and a band boundary in the wrong place
  // would show.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) image.SetPixel(x, y, 0xFF000000u | (x * 30) << 16 | (y * 50));
  for (const char* name : {"a.png", "a.bmp", "a.jpg"}) {
    ASSERT_TRUE(tools::SaveImageByName(image, PathOf(std::string("whole-") + name)));
    for (int band : {1, 2, 5}) {
      const std::string file = PathOf(std::to_string(band) + "-" + name);
      tools::ImageFileWriter writer;
      std::string error;
      ASSERT_TRUE(writer.Open(file, 7, 5, true, &error)) << error;
      // Bands of 1, 2 and 5 rows. With 2, the last call gets min(2, 5 - 4) = 1 row.
      for (int y = 0; y < 5; y += band) {
        ASSERT_TRUE(writer.WriteRows(image.Row(y), image.Stride(), std::min(band, 5 - y),
                                     PixelFormat::ARGB32, &error))
            << error;
      }
      ASSERT_TRUE(writer.Finish(&error)) << error;
      // The output must be byte for byte identical for PNG, bitmap and JPEG alike.
      EXPECT_EQ(ReadBytes(file), ReadBytes(PathOf(std::string("whole-") + name))) << file;
    }
  }
}

TEST_F(ImageFilesTest, AnUnfinishedOrOverfullWriterLeavesNoFile) {
  const Image image = ThreeStripes();
  {
    // The writer goes out of scope after 2 of its 3 rows, and that must remove the partial file.
    tools::ImageFileWriter writer;  // abandoned after two of three rows
    ASSERT_TRUE(writer.Open(PathOf("short.png"), 5, 3, true, nullptr));
    ASSERT_TRUE(writer.WriteRows(image.Row(0), image.Stride(), 2, PixelFormat::RGB24, nullptr));
  }
  tools::ImageFileWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(PathOf("long.bmp"), 5, 2, true, &error));
  // Three rows for a 2-row file are refused before any is kept, and Finish then fails as well.
  EXPECT_FALSE(writer.WriteRows(image.Row(0), image.Stride(), 3, PixelFormat::RGB24, &error));
  EXPECT_NE(error.find("More rows"), std::string::npos) << error;
  EXPECT_FALSE(writer.Finish(&error));
  // The same writer opens again after a failure. Finishing with no rows written fails and reports
  // the count.
  ASSERT_TRUE(writer.Open(PathOf("missing.jpg"), 5, 3, true, &error));
  EXPECT_FALSE(writer.Finish(&error));
  EXPECT_NE(error.find("only 0 were written"), std::string::npos) << error;
  // None of the three destinations exists at the end.
  EXPECT_TRUE(Entries().empty());
}

TEST(ImageSizeTest, SizesTheFileKindsCannotHoldAreRefusedWithAReason) {
  using tools::ImageFileKind;
  const struct {
    ImageFileKind kind;
    int width, height;
    const char* problem;  // nullptr: the kind holds it
  } cases[] = {
      {ImageFileKind::Png, 536870912, 1, nullptr},  // 2 GiB of ARGB in one row
      {ImageFileKind::Png, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), nullptr},
      {ImageFileKind::Jpeg, 65500, 65500, nullptr},
      {ImageFileKind::Jpeg, 65501, 1, "too large for a JPEG file"},
      {ImageFileKind::Jpeg, 1, 536870912, "too large for a JPEG file"},
      {ImageFileKind::Bitmap, 536870912, 1, nullptr},  // 1.5 GiB of rows
      {ImageFileKind::Bitmap, 536870912, 2, "too large for a bitmap file"},
      {ImageFileKind::Bitmap, 30000, 30000, "too large for a bitmap file"},
      {ImageFileKind::Png, 0, 10, "is empty"},
      {ImageFileKind::Bitmap, 10, -1, "is empty"},
  };
  for (const auto& c : cases) {
    const std::string problem = tools::ImageSizeProblem(c.kind, c.width, c.height);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, "") << c.width << " x " << c.height;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      EXPECT_NE(problem.find(std::to_string(c.width) + " x " + std::to_string(c.height)),
                std::string::npos)
          << problem;
    }
  }
}

TEST(ImageSizeTest, ByteCountsAreCheckedAndHugeImagesAreEmptyNotOverflowed) {
  std::size_t bytes = 0;
  // 536870912 × 1 × 4 = 2^31 bytes, one past INT_MAX, which must still be counted exactly.
  ASSERT_TRUE(tools::CheckedImageBytes(536870912, 1, 4, bytes));
  EXPECT_EQ(bytes, std::size_t{1} << 31);  // past INT_MAX, counted right
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  // Both products pass the largest size_t, so they are refused rather than wrapped.
  EXPECT_FALSE(tools::CheckedImageBytes(most / 2, 3, 1, bytes));
  EXPECT_FALSE(tools::CheckedImageBytes(most / 8, 1, 16, bytes));
  // A row of more than INT_MAX bytes cannot be laid out: no image rather than a wrong stride.
  EXPECT_TRUE(Image(std::numeric_limits<int>::max() / 4 + 1, 1).Empty());
  // Three 4-byte pixels give a stride of 12, with no padding added for the default format.
  EXPECT_EQ(Image(3, 2).Stride(), 12);
}

}  // namespace
