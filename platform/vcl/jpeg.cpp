#include "platform/vcl/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/vcl/fileio.h"
#include "platform/raster/raster.h"

namespace {

// libjpeg reports errors through error_exit, which must not return: it jumps
// back to the codec function. Those functions keep only plain data between
// setjmp and the jump, so no destructor is skipped.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  bool Damaged;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->Message);
  std::longjmp(e->Jump, 1);
}

// Warnings that mean the picture is incomplete or corrupt refuse the file,
// and at once: decoding the rest of a damaged file (libjpeg fills every
// missing row) costs time for nothing.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* e = reinterpret_cast<TJpegError*>(cinfo->err);
  const int code = cinfo->err->msg_code;
  cinfo->err->num_warnings++;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
      code == JWRN_MUST_RESYNC || code == JWRN_ARITH_BAD_CODE) {
    e->Damaged = true;
    (*cinfo->err->format_message)(cinfo, e->Message);
    std::longjmp(e->Jump, 1);
  }
}

void OutputMessage(j_common_ptr) {}

void InitError(TJpegError& e) {
  jpeg_std_error(&e.Manager);
  e.Manager.error_exit = ErrorExit;
  e.Manager.emit_message = EmitMessage;
  e.Manager.output_message = OutputMessage;
  e.Damaged = false;
  e.Message[0] = 0;
}

constexpr unsigned kMaxJpegSide = 65500;

// Most pixels a file of this many bytes can describe. A sequential Huffman
// scan of every component spends at least two bits on each 8x8 block of the
// full-resolution component (its DC code and its end of block): 256 pixels a
// byte. Progressive, arithmetic and one-component-a-scan files can code
// tighter; they get a much wider bound, still far below what a few hundred
// damaged bytes could otherwise make us allocate.
std::int64_t MaxPixelsForBytes(const jpeg_decompress_struct& info, std::size_t bytes) {
  const bool sequential = !info.progressive_mode && !info.arith_code &&
                          info.comps_in_scan == info.num_components;
  return std::int64_t(bytes) * (sequential ? 256 : 16384);
}

// Plain-data state of one decode, owned by the caller.
struct TDecodeState {
  jpeg_decompress_struct Info;
  TJpegError Error;
  HBITMAP Dib;
  char Reason[JMSG_LENGTH_MAX + 64];
};

bool DecodeInto(TDecodeState* s, const std::uint8_t* data, std::size_t size) {
  s->Dib = nullptr;
  s->Reason[0] = 0;
  InitError(s->Error);
  s->Info.err = &s->Error.Manager;
  if (setjmp(s->Error.Jump)) {
    jpeg_destroy_decompress(&s->Info);
    std::snprintf(s->Reason, sizeof s->Reason, "%s", s->Error.Message);
    DeleteObject(s->Dib);
    s->Dib = nullptr;
    return false;
  }
  jpeg_create_decompress(&s->Info);
  jpeg_mem_src(&s->Info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&s->Info, TRUE);
  const unsigned w = s->Info.image_width, h = s->Info.image_height;
  const bool grey = s->Info.jpeg_color_space == JCS_GRAYSCALE;
  if (s->Info.jpeg_color_space == JCS_CMYK || s->Info.jpeg_color_space == JCS_YCCK) {
    std::snprintf(s->Reason, sizeof s->Reason, "CMYK JPEG images are not supported");
  } else if (w == 0 || h == 0 || w > kMaxJpegSide || h > kMaxJpegSide ||
             DibRowBytes(w, grey ? 8 : 24) * std::int64_t(h) > MaxDibBytes) {
    std::snprintf(s->Reason, sizeof s->Reason, "the JPEG image is too large");
  } else if (std::int64_t(w) * h > MaxPixelsForBytes(s->Info, size)) {
    std::snprintf(s->Reason, sizeof s->Reason, "the file is too short for its %ux%u pixels", w, h);
  } else {
    s->Info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    s->Dib = NewDib(int(w), -int(h), grey ? 8 : 24);
    if (!s->Dib) std::snprintf(s->Reason, sizeof s->Reason, "there is no memory for the image");
  }
  if (!s->Dib) {
    jpeg_destroy_decompress(&s->Info);
    return false;
  }
  jpeg_start_decompress(&s->Info);
  const int stride = s->Dib->Stride();
  while (s->Info.output_scanline < s->Info.output_height) {
    JSAMPROW row = s->Dib->Bits() + std::ptrdiff_t(stride) * s->Info.output_scanline;
    jpeg_read_scanlines(&s->Info, &row, 1);
  }
  jpeg_finish_decompress(&s->Info);
  jpeg_destroy_decompress(&s->Info);
  if (s->Error.Damaged) {
    std::snprintf(s->Reason, sizeof s->Reason, "%s", s->Error.Message);
    DeleteObject(s->Dib);
    s->Dib = nullptr;
    return false;
  }
  return true;
}

struct TEncodeState {
  jpeg_compress_struct Info;
  TJpegError Error;
  unsigned char* Buffer;
  unsigned long Size;
  char Reason[JMSG_LENGTH_MAX];
};

// 'rows' holds height pointers to rows of 'components' bytes per pixel in
// the colour space given (BGR or grey).
bool EncodeInto(TEncodeState* s, std::uint8_t** rows, int width, int height, bool grey,
                int quality) {
  s->Buffer = nullptr;
  s->Size = 0;
  s->Reason[0] = 0;
  InitError(s->Error);
  s->Info.err = &s->Error.Manager;
  if (setjmp(s->Error.Jump)) {
    jpeg_destroy_compress(&s->Info);
    std::snprintf(s->Reason, sizeof s->Reason, "%s", s->Error.Message);
    std::free(s->Buffer);
    s->Buffer = nullptr;
    return false;
  }
  jpeg_create_compress(&s->Info);
  jpeg_mem_dest(&s->Info, &s->Buffer, &s->Size);
  s->Info.image_width = JDIMENSION(width);
  s->Info.image_height = JDIMENSION(height);
  s->Info.input_components = grey ? 1 : 3;
  s->Info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&s->Info);
  jpeg_set_quality(&s->Info, quality, TRUE);
  jpeg_start_compress(&s->Info, TRUE);
  while (s->Info.next_scanline < s->Info.image_height)
    jpeg_write_scanlines(&s->Info, rows + s->Info.next_scanline, 1);
  jpeg_finish_compress(&s->Info);
  jpeg_destroy_compress(&s->Info);
  return true;
}

constexpr std::size_t kMaxJpegFile = std::size_t(256) << 20;

}  // namespace

HBITMAP DecodeJpeg(const std::uint8_t* data, std::size_t size, std::string* error) {
  if (!data || size == 0) {
    if (error) *error = "the file is empty";
    return nullptr;
  }
  // A file whose only loss is its end marker has every pixel: give it the
  // marker, so that running out of data means missing pixels.
  std::vector<std::uint8_t> completed;
  if (size < 2 || data[size - 2] != 0xFF || data[size - 1] != 0xD9) {
    completed.reserve(size + 2);
    completed.assign(data, data + size);
    completed.push_back(0xFF);
    completed.push_back(0xD9);
    data = completed.data();
    size = completed.size();
  }
  auto state = std::make_unique<TDecodeState>();
  if (!DecodeInto(state.get(), data, size)) {
    if (error) *error = state->Reason;
    return nullptr;
  }
  return state->Dib;
}

bool EncodeJpeg(HBITMAP dib, int quality, std::vector<std::uint8_t>* out, std::string* error) {
  if (!dib || !out) {
    if (error) *error = "there is no picture to save";
    return false;
  }
  const TRasterView view = dib->View();
  const bool grey = view.BitCount == 8 && view.GreyColors;
  // 24-bit rows go to the encoder as they are; other formats are converted.
  std::vector<std::uint8_t> converted;
  std::vector<std::uint8_t*> rows(std::size_t(view.Height));
  if (view.BitCount == 24 || grey) {
    for (int y = 0; y < view.Height; ++y) rows[std::size_t(y)] = view.Row(y);
  } else {
    const std::size_t rowBytes = std::size_t(view.Width) * 3;
    converted.resize(rowBytes * std::size_t(view.Height));
    TRasterView bgr;
    bgr.Bits = converted.data();
    bgr.Step = std::ptrdiff_t(rowBytes);
    bgr.Width = view.Width;
    bgr.Height = view.Height;
    bgr.BitCount = 24;
    StretchBlit(bgr, TRect(0, 0, view.Width, view.Height), 0, 0, view.Width, view.Height, view, 0,
                0, view.Width, view.Height);
    for (int y = 0; y < view.Height; ++y) rows[std::size_t(y)] = bgr.Row(y);
  }
  auto state = std::make_unique<TEncodeState>();
  const int q = std::clamp(quality, 1, 100);
  if (!EncodeInto(state.get(), rows.data(), view.Width, view.Height, grey, q)) {
    if (error) *error = state->Reason;
    return false;
  }
  out->assign(state->Buffer, state->Buffer + state->Size);
  std::free(state->Buffer);
  return true;
}

TJPEGImage::TJPEGImage() : FBitmap(std::make_unique<TBitmap>()) {}
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(const TGraphic* source) {
  if (source == this) return;
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(source)) {
    FBitmap->Assign(jpeg->FBitmap.get());
    CompressionQuality = jpeg->CompressionQuality;
    return;
  }
  if (source && !dynamic_cast<const TBitmap*>(source))
    throw EInvalidGraphicOperation("Cannot assign this graphic to a TJPEGImage");
  FBitmap->Assign(source);
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect) { FBitmap->Draw(canvas, rect); }

void TJPEGImage::LoadFromFile(const std::string& fileName) {
  const std::vector<std::uint8_t> data = ReadWholeFile(fileName, kMaxJpegFile);
  std::string why;
  HBITMAP dib = DecodeJpeg(data.data(), data.size(), &why);
  if (!dib) throw EInvalidGraphic("JPEG image is not valid: " + why + " (\"" + fileName + "\")");
  FBitmap->SetHandle(dib);
}

void TJPEGImage::SaveToFile(const std::string& fileName) {
  if (FBitmap->Empty()) throw EInvalidGraphic("Cannot save an empty JPEG image to \"" + fileName + "\"");
  std::vector<std::uint8_t> data;
  std::string why;
  if (!EncodeJpeg(FBitmap->Handle(), CompressionQuality, &data, &why))
    throw EInvalidGraphic("Cannot encode JPEG image \"" + fileName + "\": " + why);
  WriteFileReplacing(fileName, data.data(), data.size());
}

std::unique_ptr<TGraphic> TJPEGImage::Clone() const {
  auto copy = std::make_unique<TJPEGImage>();
  copy->Assign(this);
  return copy;
}
