#ifndef QUARROW_TESTS_SUPPORT_RUNFIXTURES_H
#define QUARROW_TESTS_SUPPORT_RUNFIXTURES_H

// Inputs and output readers for tests of whole pyramid builds: small synthetic
// images, the bundled samples and the parser of the progress line that every
// new level prints.

#include <regex>
#include <string>
#include <vector>

#include "image/image.h"
#include "support/Files.h"

namespace runfixtures {

/// An 8-bit image held as its interleaved samples.
struct CImageFixture {
  std::string name;  // file name, with the extension that fits the kind
  long width = 0;
  long height = 0;
  long pixelDimension = 1;  // 1 grey, 3 colour
  std::vector<unsigned char> pixels;

  /// The binary anymap (P5 or P6, maximum 255) of the image.
  std::string Pnm() const {
    std::string s = (pixelDimension == 3 ? "P6\n" : "P5\n") + std::to_string(width) + " " +
                    std::to_string(height) + "\n255\n";
    s.append(pixels.begin(), pixels.end());
    return s;
  }
  /// "ppm" or "pgm".
  std::string Extension() const { return name.substr(name.rfind('.') + 1); }
};

/// A colour image, black in the left half and white in the right half. The
/// colour distance between the halves (441.67) exceeds the contrast allowance
/// of K = 300, while the weights inside a half stay below 1.
inline CImageFixture TwoHalves(long width, long height) {
  CImageFixture image{"halves.ppm", width, height, 3, {}};
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) image.pixels.insert(image.pixels.end(), 3, x < width / 2 ? 0 : 255);
  }
  return image;
}

/// A grey image with a ramp, a bright block and a fixed pattern of noise, so
/// that the weights vary and regions grow over several steps.
inline CImageFixture NoisyGrey(long width, long height) {
  CImageFixture image{"noisy.pgm", width, height, 1, {}};
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      const long block = (x >= width / 3 && x < 2 * width / 3 && y >= height / 3) ? 120 : 0;
      const long noise = (x * 37 + y * 91 + (x * y) % 7 * 13) % 23;
      image.pixels.push_back(static_cast<unsigned char>((10 * x + 4 * y + block + noise) % 256));
    }
  }
  return image;
}

/// A colour image of three colour bands with a fixed pattern of noise per channel.
inline CImageFixture NoisyColour(long width, long height) {
  CImageFixture image{"bands.ppm", width, height, 3, {}};
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      const long band = 3 * x / width;
      const long noise = (x * 53 + y * 29 + x * y) % 17;
      image.pixels.push_back(static_cast<unsigned char>(band == 0 ? 200 + noise : 30 + noise));
      image.pixels.push_back(static_cast<unsigned char>(band == 1 ? 180 + noise : 40 + 2 * noise));
      image.pixels.push_back(static_cast<unsigned char>(band == 2 ? 220 - noise : 60 + noise));
    }
  }
  return image;
}

/// The path of a bundled sample image.
inline std::string SamplePath(const std::string& name) {
  return std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/" + name;
}

/// A bundled sample image; an image without pixels when it cannot be read.
inline CImageFixture Sample(const std::string& name) {
  CImageFixture fixture{name, 0, 0, 1, {}};
  image::TImage<unsigned char> loaded;
  if (!image::LoadImage(SamplePath(name).c_str(), loaded)) return fixture;
  fixture.width = loaded.Width();
  fixture.height = loaded.Height();
  fixture.pixelDimension = loaded.PixelDimension();
  fixture.pixels.assign(loaded.Data(), loaded.Data() + loaded.Width() * loaded.Height() * loaded.PixelDimension());
  return fixture;
}

/// The small bundled samples, quick enough for every test run.
inline const std::vector<std::string>& SmallSamples() {
  static const std::vector<std::string> names = {"chelsea_48x32.ppm", "coffee_60x40.ppm", "rocket_64x43.ppm",
                                                 "camera_48x48.pgm", "clock_64x48.pgm"};
  return names;
}

/// One progress line of a new level, such as
/// " Level 3:  MIS 0.01s, Kernel 0.04s, Total 0.07s , Faces left 812".
struct CLevelLine {
  long level = 0;
  std::string label;  // "MIS", "MIES" or "D3P"
  long facesLeft = 0;

  /// The line with its three times replaced by "<t>".
  std::string Masked() const {
    return " Level " + std::to_string(level) + ":  " + label + " <t>s, Kernel <t>s, Total <t>s , Faces left " +
           std::to_string(facesLeft);
  }
};

/// Reads a progress line; false when the line does not have that form. Times
/// are non-negative numbers in the stream's default format (0.35, 7e-05).
inline bool ParseLevelLine(const std::string& line, CLevelLine& parsed) {
  static const std::string time = "[0-9]+(?:\\.[0-9]+)?(?:e[-+][0-9]+)?s";
  static const std::regex form("^ Level ([1-9][0-9]*):  (MIS|MIES|D3P) " + time + ", Kernel " + time +
                               ", Total " + time + " , Faces left ([0-9]+)$");
  std::smatch m;
  if (!std::regex_match(line, m, form)) return false;
  parsed.level = std::stol(m[1]);
  parsed.label = m[2];
  parsed.facesLeft = std::stol(m[3]);
  return true;
}

/// A run's standard output with the times masked: the progress lines as
/// CLevelLine::Masked gives them and the total time as "<t>s", line by line.
inline std::string MaskedTimes(const std::string& out) {
  static const std::regex totalTime(" Total time:  [0-9.e+-]+s ");
  std::string masked;
  for (const std::string& line : testsupport::Lines(out)) {
    CLevelLine level;
    if (ParseLevelLine(line, level))
      masked += level.Masked();
    else if (std::regex_match(line, totalTime))
      masked += " Total time:  <t>s ";
    else
      masked += line;
    masked += "\n";
  }
  return masked;
}

}  // namespace runfixtures

#endif
