#include "formats/jpeg/JpegCodec.h"

#include <algorithm>
#include <bitset>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "formats/codecs/ColorConversions.h"
#include "formats/codecs/ExifOrientation.h"
#include "formats/codecs/IccProfiles.h"
#include "formats/core/Bitmap.h"
#include "formats/core/CheckedMath.h"
#include "formats/core/Palettes.h"
#include "formats/core/RowReader.h"
#include "formats/core/Streams.h"

namespace kolbrix::formats {

namespace {

constexpr int kQuantisedColours = 236;
constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr int kIccMarker = JPEG_APP0 + 2;
// A progressive file may hold any number of scans; beyond this many it is taken for an attack
// on the decoder's time rather than an image.
constexpr int kMostScans = 500;

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours jumps back to
// the guard that started the library call; the guard returns false and the C++ caller raises.
// The jump only passes over libjpeg's own C frames and the guard's lambda, which hold no object
// with a destructor.
struct TErrorManager {
  jpeg_error_mgr Library;  // first: libjpeg hands back its address
  std::jmp_buf Jump;
  bool TooManyScans = false;
  // Where the data end early the library goes on as if the image ended there: what was decoded
  // is shown, the rest as the library fills it. A header cut short is still an error.
  bool HeaderRead = false;
  bool DataEndedEarly = false;
};

[[noreturn]] void ExitToGuard(j_common_ptr info) { std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1); }

// Warnings (stray bytes between markers and the like) are common in photographs and passed over;
// data that end early are remembered, and refused while the header is read.
void EmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* errors = reinterpret_cast<TErrorManager*>(info->err);
  if (info->err->msg_code == JWRN_JPEG_EOF) {
    if (!errors->HeaderRead) ExitToGuard(info);
    errors->DataEndedEarly = true;
  }
  // A scan that meets a marker (the end of image of a file cut short and ended again) before
  // its blocks are all decoded ends early just as well.
  if (info->err->msg_code == JWRN_HIT_MARKER && errors->HeaderRead) errors->DataEndedEarly = true;
  ++info->err->num_warnings;
}

void OutputNothing(j_common_ptr) {}

void LimitScans(j_common_ptr info) {
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostScans) {
    reinterpret_cast<TErrorManager*>(info->err)->TooManyScans = true;
    ExitToGuard(info);
  }
}

template <typename Step>
[[nodiscard]] bool Guarded(TErrorManager& errors, Step&& step) {
  if (setjmp(errors.Jump) != 0) return false;
  step();
  return true;
}

void InstallErrorManager(TErrorManager& errors) {
  jpeg_std_error(&errors.Library);
  errors.Library.error_exit = ExitToGuard;
  errors.Library.emit_message = EmitMessage;
  errors.Library.output_message = OutputNothing;
}

[[noreturn]] void RaiseLibraryError(const TErrorManager& errors) {
  if (errors.TooManyScans) throw EJPEG("Image JPEG incorrecte : trop de passes progressives");
  throw EJPEG(FormatText("Erreur JPEG #%d", errors.Library.msg_code));
}

// Where the entropy-coded data of a scan end: at the next marker other than a stuffed zero or a
// restart marker, or at the end of the data.
size_t EndOfScan(const uint8_t* data, size_t position, size_t size) {
  for (;;) {
    const auto* ff = static_cast<const uint8_t*>(std::memchr(data + position, 0xFF, size - position));
    if (!ff || ff + 1 >= data + size) return size;
    position = static_cast<size_t>(ff - data);
    const uint8_t next = ff[1];
    if (next != 0 && !(next >= 0xD0 && next <= 0xD7)) return position;
    position += 2;
  }
}

// What the marker segments of a file tell before it is decoded.
struct TSegmentLayout {
  // Where the data end if the file is cut inside a marker segment: at the start of that marker.
  // libjpeg would read on past the end into a table or scan header and fail; cut there, it ends
  // the image after the scans it has. Files cut elsewhere, and whole files, keep their size.
  size_t WholeSegmentsEnd = 0;
  // The entropy-coded bytes of all scans; where the layout is lost, all bytes from there on.
  uint64_t ScanBytes = 0;
  // The identifiers of the components that some scan holds.
  std::bitset<256> ScanComponents;
};

TSegmentLayout ReadSegmentLayout(const uint8_t* data, size_t size) {
  TSegmentLayout layout{size, 0, {}};
  size_t position = 2;  // past the start of image
  while (position < size) {
    if (size - position < 2) {
      layout.WholeSegmentsEnd = position;
      break;
    }
    if (data[position] != 0xFF) {
      layout.ScanBytes += size - position;
      break;
    }
    const uint8_t marker = data[position + 1];
    if (marker == 0xFF) {
      ++position;  // fill byte
      continue;
    }
    if (marker == 0xD9) break;
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
      position += 2;
      continue;
    }
    const size_t segment = size - position < 4 ? SIZE_MAX : 2 + (size_t{data[position + 2]} << 8 | data[position + 3]);
    if (segment > size - position) {
      layout.WholeSegmentsEnd = position;
      break;
    }
    if (marker == 0xDA)
      for (size_t i = 0; segment >= 5 && i < data[position + 4] && 6 + 2 * i <= segment; ++i)
        layout.ScanComponents.set(data[position + 5 + 2 * i]);
    position += segment;
    if (marker != 0xDA) continue;
    const size_t scanStart = position;
    position = EndOfScan(data, position, size);
    layout.ScanBytes += position - scanStart;
  }
  return layout;
}

// Grey levels as the library makes them from colours, with the weights of ITU-R BT.601.
void GreyFromBgr(TBitmap& bitmap) {
  TBitmap grey(bitmap.Width(), bitmap.Height(), pf8bit);
  grey.SetPalette(GreyPalette(256));
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* bgr = bitmap.ScanLine(y);
    uint8_t* out = grey.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, bgr += 3)
      out[x] = static_cast<uint8_t>((7471 * bgr[0] + 38470 * bgr[1] + 19595 * bgr[2] + 32768) >> 16);
  }
  bitmap.Assign(grey);
}

// The pixels a file's scans can fill at the most. Huffman-coded data give every 8 x 8 block at
// least one bit, the code of its DC difference: the end-of-band runs of a progressive file pass
// over many blocks at once, but only in the AC scans that follow the DC scans those blocks needed
// first. A block of the component sampled least covers the most pixels: 8 x 8 times the ratios of
// the largest sampling factors to its own. Arithmetic coding packs uniform blocks into far less
// than a bit, so of its data only their presence is asked; a file with no scan data is empty.
uint64_t MostJpegPixels(const jpeg_decompress_struct& info, uint64_t scanBytes) {
  if (scanBytes == 0) return 0;
  if (info.arith_code) return UINT64_MAX;
  uint64_t pixelsPerBlock = 64;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    const uint64_t across = (info.max_h_samp_factor + component.h_samp_factor - 1) / component.h_samp_factor;
    const uint64_t down = (info.max_v_samp_factor + component.v_samp_factor - 1) / component.v_samp_factor;
    pixelsPerBlock = std::max(pixelsPerBlock, 64 * across * down);
  }
  return CheckedMul(CheckedMul(scanBytes, 8), pixelsPerBlock);
}

// What libjpeg allocates beside the whole image's coefficients: tables, markers, working rows.
constexpr uint64_t kLibraryWorkingBytes = uint64_t{64} << 20;

// libjpeg may hold twice the pixels as coefficients for a progressive file.
unsigned long LibraryMemoryLimit(uint64_t pixelBufferLimit) {
  return static_cast<unsigned long>(CheckedAdd(CheckedMul(pixelBufferLimit, 2), kLibraryWorkingBytes));
}

// The bytes libjpeg holds for the whole image: the coefficients of a file of several scans (a
// progressive file, or one whose components come in scans of their own), a block of 64 two-byte
// coefficients for every 8 x 8 samples of each component in whole sampling units; and the decoded
// samples that colours quantised in two passes wait in, strips of at most 64 rows rounded up.
uint64_t LibraryImageBytes(j_decompress_ptr info) {
  const auto RoundUp = [](uint64_t count, uint64_t unit) { return (count + unit - 1) / unit * unit; };
  uint64_t bytes = 0;
  if (jpeg_has_multiple_scans(info)) {
    for (int c = 0; c < info->num_components; ++c) {
      const jpeg_component_info& component = info->comp_info[c];
      const uint64_t blocks = CheckedMul(RoundUp(component.width_in_blocks, component.h_samp_factor),
                                         RoundUp(component.height_in_blocks, component.v_samp_factor));
      bytes = CheckedAdd(bytes, CheckedMul(blocks, sizeof(JBLOCK)));
    }
  }
  if (info->quantize_colors && info->two_pass_quantize) {
    const uint64_t rowBytes = CheckedMul(info->output_width, static_cast<uint64_t>(info->out_color_components));
    bytes = CheckedAdd(bytes, CheckedMul(rowBytes, RoundUp(info->output_height, 64)));
  }
  return bytes;
}

// The library's objects, destroyed whatever state an error left them in (destroying one that
// was never created is harmless: it is all zeros).
struct TDecompressObject {
  jpeg_decompress_struct Info{};
  ~TDecompressObject() { jpeg_destroy_decompress(&Info); }
};

struct TCompressObject {
  jpeg_compress_struct Info{};
  ~TCompressObject() { jpeg_destroy_compress(&Info); }
};

class TDecompressor {
 public:
  TDecompressor(const uint8_t* data, size_t size, TPixelBufferLimit pixelBufferLimit)
      : layout_(ReadSegmentLayout(data, size)),
        size_(layout_.WholeSegmentsEnd),
        pixelBufferLimit_(std::move(pixelBufferLimit)) {
    info_.err = &errors_.Library;
    InstallErrorManager(errors_);
    progress_.progress_monitor = LimitScans;
    Run([&] {
      jpeg_create_decompress(&info_);
      info_.mem->max_memory_to_use = LibraryMemoryLimit(pixelBufferLimit);
      info_.progress = &progress_;
      jpeg_mem_src(&info_, data, static_cast<unsigned long>(size_));
      jpeg_save_markers(&info_, kExifMarker, 0xFFFF);
      jpeg_save_markers(&info_, kIccMarker, 0xFFFF);
      jpeg_read_header(&info_, TRUE);
    });
    errors_.HeaderRead = true;
  }

  TJpegHeader Header() const {
    return {static_cast<int>(info_.image_width), static_cast<int>(info_.image_height),
            info_.jpeg_color_space == JCS_GRAYSCALE, info_.progressive_mode != 0, Orientation()};
  }

  // Returns whether the data ended before the image did.
  bool Decode(const TJpegDecodeSettings& settings, TBitmap& bitmap) {
    RefuseUnfilledPicture();
    const TOutput output = Configure(settings);
    const std::vector<uint8_t> profile = ProfileOfOutput(output);
    Run([&] { jpeg_calc_output_dimensions(&info_); });
    // The bitmap refuses a size above its limit before the library allocates for it.
    TBitmap result(static_cast<int>(info_.output_width), static_cast<int>(info_.output_height),
                   output == otQuantised || output == otGrey ? pf8bit : pf24bit, pixelBufferLimit_);
    if (output == otGrey) result.SetPalette(GreyPalette(256));
    // The library's whole-image buffers take their part of the memory the pictures read at once
    // share, and the library no more than that beside its working memory.
    const uint64_t imageBytes = LibraryImageBytes(&info_);
    const TMemoryReservation libraryImage = ReserveLargeBuffer(pixelBufferLimit_.Budget, imageBytes);
    info_.mem->max_memory_to_use =
        std::min(info_.mem->max_memory_to_use, static_cast<long>(CheckedAdd(imageBytes, kLibraryWorkingBytes)));
    std::vector<JSAMPROW> rows(info_.output_height);
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = result.ScanLine(static_cast<int>(y));
    // Ink values arrive one row at a time and become colours in the bitmap's row.
    std::vector<uint8_t> inks(output == otInks ? static_cast<size_t>(info_.output_width) * 4 : 0);

    if (info_.buffered_image) {
      DecodeScanByScan(settings, result, rows.data(), inks);
    } else {
      Run([&] { jpeg_start_decompress(&info_); });
      if (output == otQuantised) result.SetPalette(QuantisedPalette());
      ReadRows(rows.data(), inks);
    }
    if (ScansMissing()) errors_.DataEndedEarly = true;
    Run([&] { jpeg_finish_decompress(&info_); });
    if (output == otInks) {
      ReduceInkColours(settings, result);
    } else {
      ConvertToSrgb(result, profile);
    }
    bitmap.Assign(result);
    return errors_.DataEndedEarly;
  }

 private:
  // What the library delivers: blue, green, red; palette indices; grey levels; or four inks
  // (CMYK, also for YCCK files) that are turned into colours here.
  enum TOutput { otBgr, otQuantised, otGrey, otInks };

  // The ICC profile the APP2 segments hold together, if any; read while the header is current.
  std::vector<uint8_t> Profile() {
    JOCTET* data = nullptr;
    unsigned int size = 0;
    bool found = false;
    Run([&] { found = jpeg_read_icc_profile(&info_, &data, &size); });
    if (!found) return {};
    const std::unique_ptr<JOCTET, void (*)(void*)> owned(data, std::free);
    return std::vector<uint8_t>(data, data + size);
  }

  // The profile that describes the colours the library delivers: none for grey levels the library
  // made from colours. Inks are converted through theirs as they arrive.
  std::vector<uint8_t> ProfileOfOutput(TOutput output) {
    if (output == otGrey && info_.jpeg_color_space != JCS_GRAYSCALE) return {};
    std::vector<uint8_t> profile = Profile();
    // An Adobe marker means the inks are stored inverted (255 = no ink), as Adobe's programs write them.
    if (output == otInks) inkConverter_ = TInkConverter(profile, {.Inverted = info_.saw_Adobe_marker != 0});
    return profile;
  }

  // From the first EXIF segment; cameras write one.
  int Orientation() const {
    for (jpeg_saved_marker_ptr marker = info_.marker_list; marker; marker = marker->next)
      if (marker->marker == kExifMarker && marker->data_length >= 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0)
        return ExifOrientation(marker->data, marker->data_length);
    return 1;
  }

  template <typename Step>
  void Run(Step&& step) {
    if (!Guarded(errors_, step)) RaiseLibraryError(errors_);
  }

  // Whether scans the picture needs never came, as in a file cut short after whole scans and
  // given an end marker again: a component that no scan holds, or, in a progressive file, a
  // coefficient whose refinement was begun and not finished (the library keeps each one's last
  // refinement until the image is finished). Coefficients never sent are no sign: a progressive
  // file may leave bands out.
  bool ScansMissing() const {
    for (int c = 0; c < info_.num_components; ++c) {
      if (!layout_.ScanComponents.test(info_.comp_info[c].component_id)) return true;
      if (!info_.progressive_mode || !info_.coef_bits) continue;
      for (int k = 0; k < DCTSIZE2; ++k)
        if (info_.coef_bits[c][k] > 0) return true;
    }
    return false;
  }

  void RefuseUnfilledPicture() const {
    if (layout_.ScanBytes == 0) throw EJPEG("Image JPEG vide : le fichier ne contient aucune donnée d'image");
    const uint64_t pixels = uint64_t{info_.image_width} * info_.image_height;
    if (pixels > MostJpegPixels(info_, layout_.ScanBytes))
      throw EJPEG(FormatText("Image JPEG incorrecte : %llu octets de données ne peuvent remplir %u x %u pixels",
                             (unsigned long long)layout_.ScanBytes, info_.image_width, info_.image_height));
  }

  TOutput Configure(const TJpegDecodeSettings& settings) {
    info_.scale_num = 1;
    info_.scale_denom = 1u << settings.ScaleShift;
    info_.do_block_smoothing = settings.Smoothing;
    info_.dct_method = settings.BestSpeed ? JDCT_IFAST : JDCT_FLOAT;
    info_.buffered_image = settings.OnScanShown && jpeg_has_multiple_scans(&info_);
    if (info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK) {
      info_.out_color_space = JCS_CMYK;
      return otInks;
    }
    // Grey needs no palette of its own: the 256 levels are the palette.
    if (settings.Grey || info_.jpeg_color_space == JCS_GRAYSCALE) {
      info_.out_color_space = JCS_GRAYSCALE;
      return otGrey;
    }
    if (!settings.EightBit) {
      info_.out_color_space = JCS_EXT_BGR;
      return otBgr;
    }
    info_.out_color_space = JCS_RGB;
    info_.quantize_colors = TRUE;
    info_.desired_number_of_colors = kQuantisedColours;
    if (settings.BestSpeed) {
      info_.two_pass_quantize = FALSE;
      info_.dither_mode = JDITHER_ORDERED;
    }
    return otQuantised;
  }

  void ReadRows(JSAMPROW* rows, std::vector<uint8_t>& inks) {
    if (inks.empty()) {
      Run([&] {
        while (info_.output_scanline < info_.output_height)
          jpeg_read_scanlines(&info_, rows + info_.output_scanline, info_.output_height - info_.output_scanline);
      });
      return;
    }
    const bool inverted = info_.saw_Adobe_marker;
    JSAMPROW inkRow = inks.data();
    Run([&] {
      while (info_.output_scanline < info_.output_height) {
        const JDIMENSION y = info_.output_scanline;
        if (jpeg_read_scanlines(&info_, &inkRow, 1) != 1) continue;
        if (inkConverter_)
          inkConverter_.ToBgr(inks.data(), rows[y], info_.output_width);
        else
          InksToBgr(inks.data(), rows[y], inverted);
      }
    });
  }

  void InksToBgr(const uint8_t* inks, uint8_t* bgr, bool inverted) const {
    const int flip = inverted ? 255 : 0;
    for (JDIMENSION x = 0; x < info_.output_width; ++x, inks += 4, bgr += 3) {
      const TRgb rgb = CmykToRgb8(inks[0] ^ flip, inks[1] ^ flip, inks[2] ^ flip, inks[3] ^ flip);
      bgr[0] = rgb.Blue;
      bgr[1] = rgb.Green;
      bgr[2] = rgb.Red;
    }
  }

  // The library neither quantises nor greys inks: the colours are reduced here when asked.
  static void ReduceInkColours(const TJpegDecodeSettings& settings, TBitmap& result) {
    if (settings.Grey) {
      GreyFromBgr(result);
    } else if (settings.EightBit) {
      result.SetPixelFormat(pf8bit);
    }
  }

  // Shows each scan as it completes, the last one being the finished image.
  void DecodeScanByScan(const TJpegDecodeSettings& settings, TBitmap& result, JSAMPROW* rows,
                        std::vector<uint8_t>& inks) {
    Run([&] { jpeg_start_decompress(&info_); });
    bool complete = false;
    while (!complete) {
      Run([&] {
        int status;
        do status = jpeg_consume_input(&info_);
        while (status != JPEG_SUSPENDED && status != JPEG_REACHED_EOI && status != JPEG_REACHED_SOS);
        // No colormap asks the two-pass quantiser for one made from this pass's pixels.
        if (info_.two_pass_quantize) info_.colormap = nullptr;
        jpeg_start_output(&info_, info_.input_scan_number);
      });
      if (info_.quantize_colors) result.SetPalette(QuantisedPalette());
      ReadRows(rows, inks);
      Run([&] { jpeg_finish_output(&info_); });
      complete = jpeg_input_complete(&info_);
      const size_t consumed = size_ - info_.src->bytes_in_buffer;
      settings.OnScanShown(complete ? 100 : static_cast<int>(std::min<size_t>(99, 100 * consumed / size_)));
    }
  }

  TPalette QuantisedPalette() const {
    TPalette palette(static_cast<size_t>(info_.actual_number_of_colors));
    const bool grey = info_.out_color_components == 1;
    for (size_t i = 0; i < palette.size(); ++i) {
      const uint8_t r = info_.colormap[0][i];
      palette[i] = grey ? TPaletteEntry{r, r, r, 0} : TPaletteEntry{r, info_.colormap[1][i], info_.colormap[2][i], 0};
    }
    return palette;
  }

  TSegmentLayout layout_;
  size_t size_;
  TPixelBufferLimit pixelBufferLimit_;
  TInkConverter inkConverter_;
  TErrorManager errors_;
  jpeg_progress_mgr progress_{};
  TDecompressObject object_;
  jpeg_decompress_struct& info_ = object_.Info;
};

// libjpeg's destination: a buffer emptied onto a stream whenever it fills, so that the
// compressed file is never held whole. A write that fails is kept and the library stopped: the
// caller raises the stream's own error.
struct TStreamDestination {
  jpeg_destination_mgr Library{};  // first: libjpeg hands back its address
  TStream* Stream = nullptr;
  std::exception_ptr Failure;
  std::vector<JOCTET> Buffer = std::vector<JOCTET>(64 * 1024);

  static TStreamDestination& Of(j_compress_ptr info) { return *reinterpret_cast<TStreamDestination*>(info->dest); }

  static void Init(j_compress_ptr info) { Of(info).Rewind(); }

  static boolean Empty(j_compress_ptr info) {
    TStreamDestination& destination = Of(info);
    destination.Flush(info, destination.Buffer.size());
    destination.Rewind();
    return TRUE;
  }

  static void Term(j_compress_ptr info) {
    TStreamDestination& destination = Of(info);
    destination.Flush(info, destination.Buffer.size() - destination.Library.free_in_buffer);
  }

  void Rewind() {
    Library.next_output_byte = Buffer.data();
    Library.free_in_buffer = Buffer.size();
  }

  void Flush(j_compress_ptr info, size_t count) {
    try {
      Stream->WriteBuffer(Buffer.data(), static_cast<int64_t>(count));
    } catch (...) {
      Failure = std::current_exception();
    }
    if (Failure) ExitToGuard(reinterpret_cast<j_common_ptr>(info));
  }
};

// Compresses rows given from the top, in as many calls as the caller likes, onto a stream.
class TCompressor {
 public:
  explicit TCompressor(TStream& stream) {
    info_.err = &errors_.Library;
    InstallErrorManager(errors_);
    destination_.Stream = &stream;
    destination_.Library.init_destination = TStreamDestination::Init;
    destination_.Library.empty_output_buffer = TStreamDestination::Empty;
    destination_.Library.term_destination = TStreamDestination::Term;
    Run([&] { jpeg_create_compress(&info_); });
    info_.dest = &destination_.Library;
  }
  TCompressor(const TCompressor&) = delete;
  TCompressor& operator=(const TCompressor&) = delete;

  // Rows come blue, green, red, or red first where redFirst is set.
  void Start(int width, int height, const TJpegEncodeSettings& settings, bool redFirst = false) {
    Run([&] {
      info_.image_width = static_cast<JDIMENSION>(width);
      info_.image_height = static_cast<JDIMENSION>(height);
      info_.input_components = 3;
      info_.in_color_space = redFirst ? JCS_EXT_RGB : JCS_EXT_BGR;
      jpeg_set_defaults(&info_);
      info_.dct_method = JDCT_FLOAT;
      jpeg_set_quality(&info_, settings.Quality, TRUE);
      if (settings.Grey) jpeg_set_colorspace(&info_, JCS_GRAYSCALE);
      if (settings.Progressive) jpeg_simple_progression(&info_);
      jpeg_start_compress(&info_, TRUE);
    });
  }

  // The next count rows of blue, green, red pixels.
  void WriteRows(JSAMPROW* rows, int count) {
    Run([&] {
      for (int written = 0; written < count;)
        written +=
            static_cast<int>(jpeg_write_scanlines(&info_, rows + written, static_cast<JDIMENSION>(count - written)));
    });
  }

  void Finish() {
    Run([&] { jpeg_finish_compress(&info_); });
  }

 private:
  template <typename Step>
  void Run(Step&& step) {
    if (Guarded(errors_, step)) return;
    if (destination_.Failure) std::rethrow_exception(destination_.Failure);
    RaiseLibraryError(errors_);
  }

  TErrorManager errors_;
  TStreamDestination destination_;
  TCompressObject object_;
  jpeg_compress_struct& info_ = object_.Info;
};

// Rows in any pixel format become the encoder's 24-bit rows as a bitmap converts its pixels, a
// strip at a time.
void CompressReaderRows(TRowReader& rows, TCompressor& compressor) {
  constexpr int kStripRows = 16;
  TBitmap strip(rows.Width(), std::min(kStripRows, rows.Height()), rows.PixelFormat());
  if (IsIndexed(rows.PixelFormat())) strip.SetPalette(rows.Palette());
  JSAMPROW pointers[kStripRows];
  for (int top = 0; top < rows.Height(); top += kStripRows) {
    const int count = std::min(kStripRows, rows.Height() - top);
    for (int y = 0; y < count; ++y) rows.ReadRow(strip.ScanLine(y));
    TBitmap converted;
    converted.Assign(strip);
    converted.SetPixelFormat(pf24bit);
    for (int y = 0; y < count; ++y) pointers[y] = const_cast<JSAMPROW>(std::as_const(converted).ScanLine(y));
    compressor.WriteRows(pointers, count);
  }
}

}  // namespace

TJpegHeader ReadJpegHeader(const uint8_t* data, size_t size) {
  return TDecompressor(data, size, kDefaultPixelBufferLimit).Header();
}

bool DecodeJpeg(const uint8_t* data, size_t size, const TJpegDecodeSettings& settings, TBitmap& bitmap) {
  return TDecompressor(data, size, settings.PixelBufferLimit).Decode(settings, bitmap);
}

void EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeSettings& settings, TStream& stream) {
  TCompressor compressor(stream);
  compressor.Start(bitmap.Width(), bitmap.Height(), settings);
  std::vector<JSAMPROW> rows(static_cast<size_t>(bitmap.Height()));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<JSAMPROW>(bitmap.ScanLine(static_cast<int>(y)));
  compressor.WriteRows(rows.data(), bitmap.Height());
  compressor.Finish();
}

std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeSettings& settings) {
  TMemoryStream stream;
  EncodeJpeg(bitmap, settings, stream);
  return stream.TakeBytes();
}

void EncodeJpegRows(TRowReader& rows, const TJpegEncodeSettings& settings, TStream& stream) {
  TCompressor compressor(stream);
  // The library turns either order into the same colours.
  compressor.Start(rows.Width(), rows.Height(), settings, rows.PixelFormat() == pf24bit && rows.DeliverRedFirst());
  CompressReaderRows(rows, compressor);
  compressor.Finish();
}

}  // namespace kolbrix::formats
