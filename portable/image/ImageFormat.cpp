/*
 * Picks a format from the file name and vets the size a PNG or JPEG header declares, first against
 * the pixel limit and later with the caller's own check.
 */
#include "image/ImageFormat.h"

#include "image/image.h"

#include <strings.h>

#include <cstring>

namespace image {
namespace detail {

IMAGE_FORMAT FormatOfName(const char* fileName) {
  // Only the last dot counts: "a.png/b" gives the extension "png/b", which matches nothing.
  const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
  if (!dot) return format_none;
  const char* ext = dot + 1;
  if (!strcasecmp(ext, "pgm")) return format_pgm;
  if (!strcasecmp(ext, "ppm")) return format_ppm;
  if (!strcasecmp(ext, "pnm")) return format_pnm;
  if (!strcasecmp(ext, "png")) return format_png;
  if (!strcasecmp(ext, "jpg") || !strcasecmp(ext, "jpeg")) return format_jpeg;
  return format_none;
}

bool CompressedImageSizeFits(std::uint64_t width, std::uint64_t height, std::string& reason) {
  // The decoders pass 32-bit sizes, so this 64-bit product cannot wrap.
  if (width * height <= std::uint64_t(kMaxCompressedImagePixels)) return true;
  reason = "too many pixels: " + SizeText(width, height) + " (at most " +
           std::to_string(kMaxCompressedImagePixels) + ")";
  return false;
}

bool SizeAccepted(const SIZE_CHECK& check, std::int64_t width, std::int64_t height, std::int32_t channels,
                  std::string& reason) {
  if (!check || check(std::int32_t(width), std::int32_t(height), channels)) return true;
  // Drops any earlier text, because an empty reason tells a refusal by the check from a bad file.
  reason.clear();
  return false;
}

std::string SizeText(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace detail
}  // namespace image
