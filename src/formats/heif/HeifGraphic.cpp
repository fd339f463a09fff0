/*
 * Turns the primary picture of a HEIF file into a 24-bit bitmap through libheif, or reports its
 * facts without decoding it. Both paths load the whole stream into memory, parse the boxes and
 * fetch the primary picture's handle. Only ReadStream goes on to decode the samples, copy them row
 * by row and convert the colours by the embedded profile. The libheif objects are held by smart
 * pointers, so an exception from Check at any step releases what was already made.
 */
#include "formats/heif/HeifGraphic.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "formats/codecs/DecodedRows.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Streams.h"
#include "formats/heif/HeifLibrary.h"

namespace kolbrix::formats {

namespace {

void Check(const heif_error& error) {
  if (error.code == heif_error_Ok) return;
  // Some of libheif's messages end with a line break of their own.
  std::string message = error.message ? error.message : "";
  // When nothing but spaces and line breaks is left, find_last_not_of gives npos, and npos + 1
  // wraps to 0: the whole text goes and "invalid file" stands in. "Bad box \n" becomes "Bad box".
  message.erase(message.find_last_not_of(" \n") + 1);
  throw Exception("HEIF: " + (message.empty() ? std::string("invalid file") : message));
}

// What libheif allocates must go back through libheif's own release functions, not delete;
// unique_ptr skips the call for null.
struct TContextDeleter {
  void operator()(heif_context* context) const { Heif().heif_context_free(context); }
};
struct THandleDeleter {
  void operator()(heif_image_handle* handle) const { Heif().heif_image_handle_release(handle); }
};
struct TImageDeleter {
  void operator()(heif_image* image) const { Heif().heif_image_release(image); }
};
struct TOptionsDeleter {
  void operator()(heif_decoding_options* options) const { Heif().heif_decoding_options_free(options); }
};

// The decoded picture as interleaved red, green, blue (and opacity) samples of its own depth.
std::unique_ptr<heif_image, TImageDeleter> Decode(heif_image_handle& handle, bool alpha, bool deep) {
  std::unique_ptr<heif_decoding_options, TOptionsDeleter> options(Heif().heif_decoding_options_alloc());
  if (!options) throw Exception("HEIF: not enough memory for the decoder");
  // Keeps samples above 8 bits at their own depth, to match the two-byte layouts chosen below;
  // CopyRows reads them as 16-bit values.
  options->convert_hdr_to_8bit = 0;
  // The layout fixes the bytes per pixel CopyRows steps through: 10-bit with opacity takes 4 x 2 =
  // 8, 8-bit without it takes 3.
  const heif_chroma chroma = deep    ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                             : alpha ? heif_chroma_interleaved_RGBA
                                     : heif_chroma_interleaved_RGB;
  heif_image* image = nullptr;
  Check(Heif().heif_decode_image(&handle, &image, heif_colorspace_RGB, chroma, options.get()));
  return std::unique_ptr<heif_image, TImageDeleter>(image);
}

bool HasIccProfile(const heif_image_handle& handle) {
  const heif_color_profile_type type = Heif().heif_image_handle_get_color_profile_type(&handle);
  return type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC;
}

// The ICC profile the picture carries, if any.
std::vector<uint8_t> ProfileOf(const heif_image_handle& handle) {
  if (!HasIccProfile(handle)) return {};
  std::vector<uint8_t> profile(Heif().heif_image_handle_get_raw_color_profile_size(&handle));
  // A profile that is empty or can't be read counts as none, so the picture still opens instead of
  // failing.
  if (profile.empty() || Heif().heif_image_handle_get_raw_color_profile(&handle, profile.data()).code != heif_error_Ok)
    return {};
  return profile;
}

void CopyRows(const heif_image& image, bool alpha, bool deep, TBitmap& bitmap) {
  int stride = 0;
  const uint8_t* plane = Heif().heif_image_get_plane_readonly(&image, heif_channel_interleaved, &stride);
  // The loop below takes its row count and width from the bitmap, so a smaller decoded plane would
  // be read past its end.
  if (!plane || Heif().heif_image_get_width(&image, heif_channel_interleaved) != bitmap.Width() ||
      Heif().heif_image_get_height(&image, heif_channel_interleaved) != bitmap.Height())
    throw Exception("HEIF: the decoded picture differs from the size the file states");
  // The bits in use per sample, such as 10, not the 16 each sample occupies in memory.
  const int depth = Heif().heif_image_get_bits_per_pixel_range(&image, heif_channel_interleaved);
  for (int y = 0; y < bitmap.Height(); ++y) {
    // The stride counts bytes and may include padding, so it can't be derived from the width. The
    // cast comes before the product because row 40000 at a stride of 60000 gives 2,400,000,000,
    // too large for int.
    const uint8_t* row = plane + static_cast<size_t>(y) * stride;
    if (deep)
      DeepRgbRowToBgr(reinterpret_cast<const uint16_t*>(row), bitmap.Width(), depth, alpha, bitmap.ScanLine(y));
    else
      RgbRowToBgr(row, bitmap.Width(), alpha, bitmap.ScanLine(y));
  }
}

// The file's boxes read, without decoding any picture; libheif keeps pointers into file.
std::unique_ptr<heif_context, TContextDeleter> ReadBoxes(const TMemoryStream& file) {
  std::unique_ptr<heif_context, TContextDeleter> heif(Heif().heif_context_alloc());
  if (!heif) throw Exception("HEIF: not enough memory for the decoder");
  Check(Heif().heif_context_read_from_memory_without_copy(heif.get(), file.Memory(), file.Bytes().size(), nullptr));
  return heif;
}

std::unique_ptr<heif_image_handle, THandleDeleter> PrimaryPicture(heif_context& heif) {
  heif_image_handle* primary = nullptr;
  Check(Heif().heif_context_get_primary_image_handle(&heif, &primary));
  return std::unique_ptr<heif_image_handle, THandleDeleter>(primary);
}

}  // namespace

const TGraphicClass& THEIFGraphic::ClassInfo() {
  static const TGraphicClass info = MakeGraphicClass<THEIFGraphic>("THEIFGraphic", TBitmap::ClassInfo());
  return info;
}

void THEIFGraphic::WriteStream(TStream&, const TWriteContext&) const {}

void THEIFGraphic::ReadStream(TStream& stream, const TReadContext& context) {
  BeginRead(context);
  // Declared before the context so that it is destroyed after it: libheif goes on reading these
  // bytes during decoding.
  TMemoryStream file;
  file.LoadFromStream(stream);
  const auto heif = ReadBoxes(file);
  const auto primary = PrimaryPicture(*heif);
  // The bitmap refuses a picture above the pixel-buffer limit before HEVC decoding allocates.
  TBitmap pixels(Heif().heif_image_handle_get_width(primary.get()), Heif().heif_image_handle_get_height(primary.get()),
                 pf24bit, context.PixelBufferLimit);
  const bool alpha = Heif().heif_image_handle_has_alpha_channel(primary.get()) != 0;
  const bool deep = Heif().heif_image_handle_get_luma_bits_per_pixel(primary.get()) > 8;
  const auto image = Decode(*primary, alpha, deep);
  CopyRows(*image, alpha, deep, pixels);
  // Decoding, copying and conversion work on a local bitmap; Assign comes last, so a failure in
  // them leaves no half-filled picture here.
  ConvertToSrgb(pixels, ProfileOf(*primary));
  Assign(pixels);
}

TImageFacts ReadHeifFacts(TStream& stream) {
  TMemoryStream file;
  file.LoadFromStream(stream);
  const auto heif = ReadBoxes(file);
  const auto primary = PrimaryPicture(*heif);
  const int width = Heif().heif_image_handle_get_width(primary.get());
  const int height = Heif().heif_image_handle_get_height(primary.get());
  CheckFactsSize(width, height);
  // An opaque 8-bit picture reports 3 x 8 = 24 bits, a 10-bit one with opacity 4 x 10 = 40.
  // libheif gives a negative depth when it is unknown, which is reported as 0.
  const int channels = Heif().heif_image_handle_has_alpha_channel(primary.get()) ? 4 : 3;
  // The pixels come out upright: libheif applies the file's transforms itself.
  return {.Width = width,
          .Height = height,
          .BitsPerPixel = channels * std::max(0, Heif().heif_image_handle_get_luma_bits_per_pixel(primary.get())),
          .Frames = std::max(1, Heif().heif_context_get_number_of_top_level_images(heif.get())),
          .Orientation = 1,
          .Profile = HasIccProfile(*primary)};
}

}  // namespace kolbrix::formats
