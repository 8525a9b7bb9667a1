/*
 * Turns a pyramid of regions into one string of bytes and back, refusing bytes that break the
 * hierarchy's rules. The encoder takes the levels from the bottom up, and each call appends a
 * block: a level header, the zlib-packed face numbers of the elements below, then the colours and
 * altitudes that cannot be had from the level below. The file's header stands in front but is made
 * last, as it holds the level count. The decoder runs Begin, then Next once a level, then End,
 * moving one read position along; each level is checked against the one below and partly filled
 * from it.
 */
#include "hierarchy/HierarchyFile.h"

#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "common/Assert.h"
#include "common/InputFile.h"

namespace hierarchy {

namespace {

/// No zlib stream unpacks to more than this many bytes per packed byte.
constexpr std::uint64_t kMaxPackingRatio = 1032;
/// A face's number differs from the previous element's by less than 2^31,
/// so its zigzag code fits 32 bits: at most five bytes of seven bits.
constexpr int kMaxCodeBytes = 5;
/// The codes are packed in pieces of about this many bytes.
constexpr std::size_t kPieceBytes = 1 << 14;

// Lowest byte first whatever the machine's own byte order, so that files can be exchanged:
// 0x01020304 is stored as 04 03 02 01.
void PutU32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutU64(unsigned char* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t GetU32(const unsigned char* at) {
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// Copies the bit pattern, so a stored ffffffff comes back as -1 and the callers' range checks can
// refuse it as negative.
std::int32_t GetI32(const unsigned char* at) {
  const std::uint32_t value = GetU32(at);
  std::int32_t result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

std::uint64_t GetU64(const unsigned char* at) {
  return std::uint64_t(GetU32(at)) | std::uint64_t(GetU32(at + 4)) << 32;
}

/// The difference of two face numbers as an unsigned code: 0, -1, 1, -2, ... give 0, 1, 2, 3, ...
std::uint64_t Zigzag(std::int64_t delta) {
  // The shift of a negative number by 63 gives all ones, which flips the doubled value: -2 gives
  // 3, while 2 gives 4. Small steps either way thus get small codes, and those fit one byte.
  return (static_cast<std::uint64_t>(delta) << 1) ^ static_cast<std::uint64_t>(delta >> 63);
}

// The inverse of Zigzag: the low bit tells whether to flip the halved code. Code 3 gives 1 ^ -1 =
// -2, code 4 gives 2 ^ 0 = 2.
std::int64_t Unzigzag(std::uint64_t code) {
  return static_cast<std::int64_t>(code >> 1) ^ -static_cast<std::int64_t>(code & 1);
}

/// Seven bits a byte, lowest first; the high bit says that more follow.
unsigned char* PutCode(unsigned char* out, std::uint64_t code) {
  // The cast to a byte keeps the low seven bits plus the marker. Code 300 goes out as ac 02: its
  // low bits 2c with the high bit set, then 300 >> 7 = 2. Code 0 still takes one byte, which is
  // why Next may demand at least one byte an element.
  while (code >= 0x80) {
    *out++ = static_cast<unsigned char>(code | 0x80);
    code >>= 7;
  }
  *out++ = static_cast<unsigned char>(code);
  return out;
}

// Stores the double's bits rather than a rounded text, so a value comes back exactly. The levels'
// scales go through this pair of functions too.
void PutAltitude(unsigned char* at, double altitude) {
  std::uint64_t bits;
  std::memcpy(&bits, &altitude, sizeof bits);
  PutU64(at, bits);
}

double GetAltitude(const unsigned char* at) {
  const std::uint64_t bits = GetU64(at);
  double altitude;
  std::memcpy(&altitude, &bits, sizeof altitude);
  return altitude;
}

/// A packed colour (bits 0-7 red or grey, 8-15 green, 16-23 blue) from the
/// file's channel bytes; a grey value stands in all three.
INDEX ColourFrom(const unsigned char* at, INDEX channels) {
  // The grey value 0x80 becomes 0x808080, the only form that EncodeLevel accepts for a grey image.
  if (channels == 1) return INDEX(at[0]) * 0x010101;
  return INDEX(at[0]) | INDEX(at[1]) << 8 | INDEX(at[2]) << 16;
}

template <class NUMBER>
std::string Number(NUMBER n) {
  return std::to_string(n);
}

/// Packs what it is fed, in pieces, as one zlib stream appended to a byte
/// vector, which grows as the stream does. Matches are only runs of one
/// repeated byte: the faces' differences come in long runs of the same
/// code, and a search for longer matches would cost more than it saves.
class CPacker {
 public:
  // The vector may already hold earlier levels and this level's header; the start is kept so that
  // Bytes counts this stream alone. The packer holds a reference, so the vector must outlive it.
  explicit CPacker(std::vector<unsigned char>& out) : mOut(out), mStart(out.size()) {
    const int init = deflateInit2(&mStream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE);
    if (init == Z_MEM_ERROR) throw std::bad_alloc();
    Q_ASSERT(init == Z_OK);
  }
  // Frees zlib's state also when growing the vector throws halfway through a stream.
  ~CPacker() { deflateEnd(&mStream); }
  // A copy would share the zlib state, which would then be freed twice.
  CPacker(const CPacker&) = delete;
  CPacker& operator=(const CPacker&) = delete;

  /// Packs `size` bytes (at most a few kilobytes at a time); the last piece with `last`.
  void Feed(const unsigned char* bytes, std::size_t size, bool last) {
    mStream.next_in = const_cast<unsigned char*>(bytes);
    mStream.avail_in = static_cast<uInt>(size);
    // One call of deflate may fill the room before it is done, so this repeats with fresh room.
    // Each turn adds room at the end, lets zlib write there and cuts the vector back to what was
    // written.
    for (;;) {
      const std::size_t used = mOut.size();
      const std::size_t room = size + kRoom;
      mOut.resize(used + room);
      // Taken anew each turn, because the resize may have moved the vector's memory.
      mStream.next_out = mOut.data() + used;
      mStream.avail_out = static_cast<uInt>(room);
      const int status = deflate(&mStream, last ? Z_FINISH : Z_NO_FLUSH);
      // Z_BUF_ERROR only means that there was nothing left to do: it comes when the turn before
      // took the last input and exactly filled the room.
      Q_ASSERT(status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR);
      mOut.resize(used + (room - mStream.avail_out));
      // The last piece is done only when zlib has written the stream's end. For the others, room
      // left over shows that zlib has no more output waiting; a full buffer would leave that open.
      if (last ? status == Z_STREAM_END : mStream.avail_in == 0 && mStream.avail_out > 0) return;
    }
  }

  /// The length of the stream so far.
  std::size_t Bytes() const { return mOut.size() - mStart; }

 private:
  /// Room beyond the piece's length for what zlib adds or holds back.
  static constexpr std::size_t kRoom = 1 << 10;
  std::vector<unsigned char>& mOut;
  std::size_t mStart;
  // Zeroed, as zlib reads the allocator fields at the start and takes null there to mean its own
  // defaults.
  z_stream mStream{};
};

}  // namespace

// --------------------------------------------------------------- encoding

CHierarchyEncoder::CHierarchyEncoder(INDEX width, INDEX height, INDEX channels, bool scales)
    : mWidth(width), mHeight(height), mChannels(channels), mScales(scales), mBelowCount(std::int64_t(width) * height) {
  // Multiplied in 64 bits, as two 32-bit sides can overflow 32 bits before the limit is compared.
  Q_ASSERT(width > 0 && height > 0 && std::int64_t(width) * height <= kMaxHierarchyPixels);
  Q_ASSERT(channels == 1 || channels == 3);
}

// Appends the header to what the vector holds. It writes the number of levels encoded so far, so
// it is to be called after the last EncodeLevel.
void CHierarchyEncoder::Header(std::vector<unsigned char>& bytes) const {
  const std::size_t start = bytes.size();
  bytes.resize(start + kHierarchyHeaderBytes);
  unsigned char* at = bytes.data() + start;
  PutU32(at, kHierarchyMagic);
  PutU32(at + 4, mScales ? kHierarchyVersion : kHierarchyVersionWithoutScales);
  PutU32(at + 8, static_cast<std::uint32_t>(mWidth));
  PutU32(at + 12, static_cast<std::uint32_t>(mHeight));
  PutU32(at + 16, static_cast<std::uint32_t>(mChannels));
  PutU32(at + 20, static_cast<std::uint32_t>(mLevelCount));
}

// The faces of the elements below as differences of consecutive numbers,
// packed with zlib a piece at a time; then, as they are, the colours and
// altitudes of the faces that are not one part unchanged.
void CHierarchyEncoder::EncodeLevel(const std::vector<INDEX>& up, const CLevel& level,
                                    std::vector<unsigned char>& block) {
  // Level 1 differs throughout: its elements below are pixels, which have no background among them
  // and no colours or altitudes to inherit, so each of its regions stores its own.
  const bool first = mLevelCount == 0;
  Q_ASSERT(static_cast<std::int64_t>(up.size()) == mBelowCount);
  const INDEX faces = level.mFaceCount;
  const INDEX background = level.mBackground;
  Q_ASSERT(faces >= 2 && background >= 0 && background < faces);
  Q_ASSERT(level.mColour.size() == static_cast<std::size_t>(faces));
  Q_ASSERT(level.mAltitude.size() == static_cast<std::size_t>(faces));

  const std::size_t headerBytes = mScales ? kLevelHeaderBytes : kLevelHeaderBytesWithoutScale;
  // The decoder refuses a scale that falls from one level to the next, so such a level must not be
  // written.
  if (mScales) {
    Q_ASSERT_MSG(std::isfinite(level.mScale) && (first || level.mScale >= mLastScale),
                 "a level's scale is finite and never below the one before");
  }

  // Parts of every face: 0, 1, or 2 for two or more.
  mParts.assign(static_cast<std::size_t>(faces), 0);
  const std::size_t start = block.size();
  // Holds the header's place; its fields are filled in at the end, when the lengths and the count
  // of stored faces are known.
  block.resize(start + headerBytes);
  std::uint64_t codeBytes = 0;
  {
    CPacker packer(block);
    // A piece is fed as soon as it reaches kPieceBytes, so at most kPieceBytes - 1 bytes are in it
    // when a code is added, and the spare bytes take the longest code.
    unsigned char piece[kPieceBytes + kMaxCodeBytes];
    unsigned char* out = piece;
    std::int64_t previous = 0;
    for (std::size_t e = 0; e < up.size(); ++e) {
      const INDEX face = up[e];
      Q_ASSERT(face >= 0 && face < faces);
      // Stops at two, since a one-byte count would wrap to 0 at 256 parts and the face would look
      // empty. Only none, one and more matter here.
      if (mParts[face] < 2) ++mParts[face];
      // Neighbouring elements often share a face, which gives runs of zeros for zlib. Faces 5, 5,
      // 6, 4 have the differences 5, 0, 1, -2 and so the codes 10, 0, 2, 3.
      out = PutCode(out, Zigzag(std::int64_t(face) - previous));
      previous = face;
      if (out - piece >= static_cast<long>(kPieceBytes)) {
        packer.Feed(piece, static_cast<std::size_t>(out - piece), false);
        codeBytes += static_cast<std::uint64_t>(out - piece);
        out = piece;
      }
    }
    // The remaining piece may be empty, but it must be fed all the same: only a call with `last`
    // ends the stream.
    packer.Feed(piece, static_cast<std::size_t>(out - piece), true);
    codeBytes += static_cast<std::uint64_t>(out - piece);
  }
  const std::size_t packedBytes = block.size() - start - headerBytes;
  if (first) {
    Q_ASSERT_MSG(mParts[background] == 0, "no pixel lies in the background");
  } else {
    // The first test sends the background below to this background; a count of one then leaves no
    // place for a region beside it.
    Q_ASSERT_MSG(up[mBelowBackground] == background && mParts[background] == 1,
                 "the background and nothing else goes into the background");
  }

  // Colours first, then altitudes, each in face order.
  INDEX dataCount = 0;
  // Counts the faces whose data must be stored. With a background and five regions below, of which
  // two merge, this level has five faces and stores one: the other three regions are carried up
  // unchanged.
  for (INDEX f = 0; f < faces; ++f) {
    if (f == background) continue;
    Q_ASSERT_MSG(mParts[f] > 0, "every face but the background holds a part");
    if (first || mParts[f] > 1) ++dataCount;
  }
  const std::size_t at = block.size();
  // Each stored face takes one byte a channel and eight for the altitude: two faces of a colour
  // image take 2 * (3 + 8) = 22 bytes. The block must not grow after this, as `out` points into
  // it.
  block.resize(at + static_cast<std::size_t>(dataCount) * (static_cast<std::size_t>(mChannels) + 8));
  unsigned char* out = block.data() + at;
  for (INDEX f = 0; f < faces; ++f) {
    // A face of one part is left out because Next copies both values from that part. It must
    // therefore have the same colour and altitude as the part; this is not compared here.
    if (f == background || (!first && mParts[f] == 1)) continue;
    const INDEX colour = level.mColour[f];
    // No bits above the 24 of colour, which also rules out negative values; for a grey image all
    // three bytes must agree, as only the lowest is stored.
    Q_ASSERT_MSG((colour & ~0xffffff) == 0 && (mChannels == 3 || colour == (colour & 0xff) * 0x010101),
                 "a colour of the image's channels");
    *out++ = static_cast<unsigned char>(colour);
    if (mChannels == 3) {
      *out++ = static_cast<unsigned char>(colour >> 8);
      *out++ = static_cast<unsigned char>(colour >> 16);
    }
  }
  for (INDEX f = 0; f < faces; ++f) {
    if (f == background || (!first && mParts[f] == 1)) continue;
    const double altitude = level.mAltitude[f];
    Q_ASSERT_MSG(std::isfinite(altitude) && altitude >= 0.0, "an altitude is a weight");
    PutAltitude(out, altitude);
    out += 8;
  }
  Q_ASSERT(out == block.data() + block.size());
  // Pointed to only now, since packing and the resize for the colours may each have moved the
  // block's memory.
  unsigned char* header = block.data() + start;
  PutU32(header, static_cast<std::uint32_t>(faces));
  PutU32(header + 4, static_cast<std::uint32_t>(background));
  PutU32(header + 8, static_cast<std::uint32_t>(dataCount));
  PutU64(header + 12, codeBytes);
  PutU64(header + 20, packedBytes);
  if (mScales) {
    PutAltitude(header + 28, level.mScale);
    mLastScale = level.mScale;
  }

  // What the next call checks its elements against: its `up` must have one entry for each face of
  // this level.
  ++mLevelCount;
  mBelowCount = faces;
  mBelowBackground = background;
  // Level 1's counts, one a face of level 1, are more than the levels above need.
  if (first) std::vector<unsigned char>().swap(mParts);
}

// --------------------------------------------------------------- decoding

bool CHierarchyDecoder::Begin(const unsigned char* bytes, std::size_t size, std::string& reason) {
  // Keeps the pointer without copying the bytes, so they must stay in place and unchanged until
  // the last call of Next.
  mBytes = bytes;
  mSize = size;
  mAt = kHierarchyHeaderBytes;
  mDecoded = 0;
  // Zeroed before any check, so after a refusal the level count is 0 and PeekFaceCount gives -1
  // rather than reading on.
  mWidth = mHeight = mChannels = mLevelCount = 0;
  if (size < kHierarchyHeaderBytes) {
    reason = "not a hierarchy file: shorter than its header (" + Number(size) + " of " +
             Number(kHierarchyHeaderBytes) + " bytes)";
    return false;
  }
  if (GetU32(bytes) != kHierarchyMagic) {
    reason = "not a hierarchy file: it does not begin with QTRE";
    return false;
  }
  const std::uint32_t version = GetU32(bytes + 4);
  if (version != kHierarchyVersion && version != kHierarchyVersionWithoutScales) {
    reason = "a hierarchy file of version " + Number(version) + ", not " + Number(kHierarchyVersionWithoutScales) +
             " or " + Number(kHierarchyVersion);
    return false;
  }
  mScales = version == kHierarchyVersion;
  // Must be settled before the level count is checked, as the two versions' level headers differ
  // in length and that check divides by it.
  mLevelHeader = mScales ? kLevelHeaderBytes : kLevelHeaderBytesWithoutScale;
  const std::int64_t width = GetI32(bytes + 8), height = GetI32(bytes + 12);
  if (width <= 0 || height <= 0 || width * height > kMaxHierarchyPixels) {
    reason = "a bad image size, " + Number(width) + " x " + Number(height) + " (at most " +
             Number(kMaxHierarchyPixels) + " pixels)";
    return false;
  }
  const std::int64_t channels = GetI32(bytes + 16);
  if (channels != 1 && channels != 3) {
    reason = Number(channels) + " channels: 1 (grey) or 3 (colour)";
    return false;
  }
  const std::int64_t levels = GetI32(bytes + 20);
  // Every level takes at least its header, so this bounds the count by the file's real length.
  // DecodeHierarchy reserves its levels from the count and relies on this.
  const std::int64_t room = static_cast<std::int64_t>((size - kHierarchyHeaderBytes) / mLevelHeader);
  if (levels < 0) {
    reason = "a level count of " + Number(levels);
    return false;
  }
  if (levels > room) {
    reason = "the file's " + Number(size) + " bytes cannot hold its " + Number(levels) + " levels (truncated)";
    return false;
  }
  mWidth = static_cast<INDEX>(width);
  mHeight = static_cast<INDEX>(height);
  mChannels = static_cast<INDEX>(channels);
  mLevelCount = static_cast<INDEX>(levels);
  return true;
}

// Reads the next level's face count without moving on; -1 if no level is left or its header is cut
// short. The number is as the file has it: only Next checks its range.
INDEX CHierarchyDecoder::PeekFaceCount() const {
  if (mDecoded >= mLevelCount || mSize - mAt < mLevelHeader) return -1;
  return GetI32(mBytes + mAt);
}

// Every count is checked against the bytes that could hold it before a
// buffer is sized from it: the faces against the level below, the unpacked
// length against the elements and faces it must hold and against what the
// packed bytes can unpack to, the packed length against the file.
bool CHierarchyDecoder::Next(std::vector<INDEX>& up, const CLevel* below, CLevel& level, std::string& reason) {
  // `below` must be the level that the previous call filled, and null for level 1. If a level is
  // refused, `up` and `level` may be partly written, while the read position stays where it was.
  const bool first = mDecoded == 0;
  Q_ASSERT(mDecoded < mLevelCount);
  Q_ASSERT((below == nullptr) == first);
  const std::string name = "level " + Number(mDecoded + 1) + ": ";
  const auto refuse = [&](const std::string& why) {
    reason = name + why;
    return false;
  };
  const std::int64_t pixels = std::int64_t(mWidth) * mHeight;
  const std::int64_t belowCount = first ? pixels : below->mFaceCount;
  const char* const partsName = first ? "pixel" : "face of the level below";
  const auto element = [first](std::int64_t e) {
    return first ? "pixel " + Number(e) : "face " + Number(e) + " of the level below";
  };

  if (mSize - mAt < mLevelHeader) return refuse("the file ends within the level's header (truncated)");
  const unsigned char* header = mBytes + mAt;
  const std::int64_t faces = GetI32(header), background = GetI32(header + 4), dataCount = GetI32(header + 8);
  const std::uint64_t rawBytes = GetU64(header + 12), packedBytes = GetU64(header + 20);
  const double scale = mScales ? GetAltitude(header + 28) : 0.0;
  // Without scales the value is 0 at every level, so both checks pass.
  if (!std::isfinite(scale)) return refuse("its scale is not a number");
  if (!first && scale < below->mScale)
    return refuse("its scale " + Number(scale) + " is below the scale " + Number(below->mScale) +
                  " of the level below");
  // Each face but the background needs a part. In level 1 every pixel may be a region of its own,
  // so a 2 x 2 image allows 4 + 1 = 5 faces; higher up the background has its part too, so there
  // are no more faces than below.
  const std::int64_t mostFaces = first ? pixels + 1 : belowCount;
  if (faces < 2 || faces > mostFaces)
    return refuse(Number(faces) + " faces do not fit: a level holds from 2 to " + Number(mostFaces) +
                  " (the background and its regions, no more than the level below)");
  if (background < 0 || background >= faces)
    return refuse("the background face " + Number(background) + " is not one of its faces 0 .. " +
                  Number(faces - 1));
  if (dataCount < 0 || dataCount > faces - 1 || (first && dataCount != faces - 1))
    return refuse(Number(dataCount) + " faces with colours do not fit " + Number(faces) + " faces");
  const std::uint64_t left = mSize - mAt - mLevelHeader;
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(dataCount) * (static_cast<std::uint64_t>(mChannels) + 8);
  // Compared by subtraction: the packed length is any 64-bit number from the file, and adding to
  // it could wrap round to a small sum that passes.
  if (packedBytes > left || dataBytes > left - packedBytes)
    return refuse("its " + Number(packedBytes) + " packed bytes and " + Number(dataBytes) +
                  " bytes of colours run past the end of the file (" + Number(left) + " bytes left; truncated)");
  const std::uint64_t least = static_cast<std::uint64_t>(belowCount);
  const std::uint64_t most = static_cast<std::uint64_t>(belowCount) * kMaxCodeBytes;
  if (rawBytes < least || rawBytes > most)
    return refuse(Number(rawBytes) +
                  " bytes cannot hold the faces of " + Number(belowCount) + (first ? " pixels" : " faces below") +
                  " (" + Number(least) + " to " + Number(most) + " bytes)");
  // Keeps a short file from asking for a huge buffer: 100 packed bytes allow at most 103200
  // unpacked ones. The packed length is already known to lie within the file.
  if (rawBytes > packedBytes * kMaxPackingRatio)
    return refuse(Number(rawBytes) + " bytes cannot come from " + Number(packedBytes) + " packed bytes");

  mRaw.resize(rawBytes);
  uLongf unpacked = static_cast<uLongf>(rawBytes);
  uLong consumed = static_cast<uLong>(packedBytes);
  // Writes back how much it unpacked and how much it read, so a stream that ends early or has
  // bytes after it is noticed below.
  const int status = uncompress2(mRaw.data(), &unpacked, header + mLevelHeader, &consumed);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK || unpacked != rawBytes || consumed != packedBytes)
    return refuse("its packed data does not unpack to its " + Number(rawBytes) + " bytes (damaged)");

  // The face of every element below, each the previous one's plus a difference.
  up.resize(static_cast<std::size_t>(belowCount));
  mParts.assign(static_cast<std::size_t>(faces), 0);
  // Not cleared: an entry is read only where a face has exactly one part, and then this level has
  // set it.
  mOnlyPart.resize(static_cast<std::size_t>(faces));
  const unsigned char* in = mRaw.data();
  const unsigned char* const codesEnd = mRaw.data() + rawBytes;
  std::int64_t face = 0;
  for (std::int64_t e = 0; e < belowCount; ++e) {
    std::uint64_t code = 0;
    for (int shift = 0;; shift += 7) {
      // Tested before every byte, as a damaged code may ask for more bytes to the very end of the
      // buffer.
      if (in == codesEnd) return refuse(first ? "its faces of the pixels end early" : "its faces of the faces below end early");
      const unsigned char byte = *in++;
      // The fifth byte starts at bit 28, leaving room for four bits. The test also refuses its
      // high bit, so the loop cannot go on to a sixth byte.
      if (shift == 7 * (kMaxCodeBytes - 1) && byte > 0x0f)
        return refuse("the face of " + element(e) + " is coded in more than 32 bits");
      code |= std::uint64_t(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) break;
    }
    face += Unzigzag(code);
    // Checked at each element before it is used as an index. It also keeps the running sum small:
    // a valid face plus one 32-bit step cannot overflow 64 bits.
    if (face < 0 || face >= faces)
      return refuse(element(e) + " goes into face " + Number(face) +
                    ", not one of its faces 0 .. " + Number(faces - 1));
    up[static_cast<std::size_t>(e)] = static_cast<INDEX>(face);
    ++mParts[static_cast<std::size_t>(face)];
    mOnlyPart[static_cast<std::size_t>(face)] = static_cast<INDEX>(e);
  }
  if (in != codesEnd) return refuse(Number(codesEnd - in) + " bytes after its faces");

  if (first) {
    if (mParts[background] != 0) return refuse("a pixel lies in the background face " + Number(background));
  } else {
    if (up[below->mBackground] != background)
      return refuse("the background of the level below goes into face " + Number(up[below->mBackground]) +
                    ", not into the background " + Number(background));
    if (mParts[background] != 1)
      return refuse("a region of the level below goes into the background face " + Number(background));
  }
  // Counts again, from the decoded faces, those that need stored values. It has to agree with the
  // header before the colours are read, since the altitudes' place and the next level's both
  // follow from the header's count.
  std::int64_t merged = 0;
  for (INDEX f = 0; f < faces; ++f) {
    if (f == background) continue;
    if (mParts[f] == 0) return refuse("face " + Number(f) + " holds no " + partsName);
    if (first || mParts[f] > 1) ++merged;
  }
  if (merged != dataCount)
    return refuse(Number(dataCount) + " faces with colours, but " + Number(merged) + " faces that need them");

  // Sizes add up; a face of one part is that part unchanged, the others
  // have their colours and altitudes here.
  level.mFaceCount = static_cast<INDEX>(faces);
  level.mBackground = static_cast<INDEX>(background);
  level.mScale = scale;
  level.mSize.assign(static_cast<std::size_t>(faces), 0);
  level.mColour.assign(static_cast<std::size_t>(faces), 0);
  level.mAltitude.assign(static_cast<std::size_t>(faces), 0.0);
  if (first) {
    for (INDEX f = 0; f < faces; ++f) level.mSize[f] = mParts[f];
  } else {
    // A face is as large as its parts together: parts of 3 and 4 pixels make one of 7. The
    // background gets only the 0 of the background below.
    for (std::int64_t e = 0; e < belowCount; ++e) level.mSize[up[e]] += below->mSize[e];
  }
  // All colours come first and then all altitudes, so two pointers move side by side: with two
  // stored faces of three channels the altitudes begin 6 bytes after the colours.
  const unsigned char* colourAt = header + mLevelHeader + packedBytes;
  const unsigned char* altitudeAt = colourAt + static_cast<std::size_t>(dataCount) * mChannels;
  for (INDEX f = 0; f < faces; ++f) {
    if (f == background) continue;
    if (!first && mParts[f] == 1) {
      level.mColour[f] = below->mColour[mOnlyPart[f]];
      level.mAltitude[f] = below->mAltitude[mOnlyPart[f]];
      continue;
    }
    level.mColour[f] = ColourFrom(colourAt, mChannels);
    colourAt += mChannels;
    const double altitude = GetAltitude(altitudeAt);
    altitudeAt += 8;
    if (!std::isfinite(altitude) || !(altitude >= 0.0))
      return refuse("the altitude of face " + Number(f) + " is not a number of 0 or more");
    level.mAltitude[f] = altitude;
  }
  // An altitude never falls on the way up. This can only be tested once every face has its value,
  // whether copied or read.
  if (!first) {
    for (std::int64_t e = 0; e < belowCount; ++e) {
      if (e == below->mBackground) continue;
      if (level.mAltitude[up[e]] < below->mAltitude[e])
        return refuse("the altitude of face " + Number(up[e]) + " is below that of its part " + Number(e));
    }
  }

  // Moves on only when the whole level has passed. The sum stays within the file by the check of
  // the lengths above.
  mAt += mLevelHeader + static_cast<std::size_t>(packedBytes + dataBytes);
  ++mDecoded;
  return true;
}

// To be called once every level is decoded. Bytes left over make the file invalid, so what is
// appended to a good file is not silently ignored.
bool CHierarchyDecoder::End(std::string& reason) const {
  Q_ASSERT(mDecoded == mLevelCount);
  if (mAt == mSize) return true;
  reason = Number(mSize - mAt) + " bytes follow the last level";
  return false;
}

// --------------------------------------------------------------- whole files

bool IsHierarchyFileName(const std::string& path) {
  // The length is tested first, as the subtraction would wrap for a shorter name. Case does not
  // matter, so a name ending in .QTREE counts as well.
  return path.size() >= 6 && strcasecmp(path.c_str() + path.size() - 6, ".qtree") == 0;
}

// Replaces what `bytes` held. The blocks are gathered apart because the header in front of them
// needs the final level count; without levels the result is the header alone.
void EncodeHierarchy(const CHierarchy& hierarchy, std::vector<unsigned char>& bytes) {
  CHierarchyEncoder encoder(hierarchy.mWidth, hierarchy.mHeight, hierarchy.mChannels, hierarchy.mScales);
  std::vector<unsigned char> blocks;
  for (std::size_t l = 0; l < hierarchy.mLevels.size(); ++l) {
    const std::vector<INDEX>& up = l == 0 ? hierarchy.mPixelRegion : hierarchy.mLevels[l - 1].mParent;
    encoder.EncodeLevel(up, hierarchy.mLevels[l], blocks);
  }
  bytes.clear();
  encoder.Header(bytes);
  bytes.insert(bytes.end(), blocks.begin(), blocks.end());
}

// Decodes into a hierarchy of its own and hands it over at the very end, so on failure the
// caller's is left as it was.
bool DecodeHierarchy(const unsigned char* bytes, std::size_t size, CHierarchy& hierarchy, std::string& reason) {
  CHierarchyDecoder decoder;
  if (!decoder.Begin(bytes, size, reason)) return false;
  CHierarchy decoded;
  decoded.mWidth = decoder.Width();
  decoded.mHeight = decoder.Height();
  decoded.mChannels = decoder.Channels();
  decoded.mScales = decoder.Scales();
  // The level count was checked against the file's length; the levels
  // are not moved once made, so each can name the one below.
  decoded.mLevels.reserve(static_cast<std::size_t>(decoder.LevelCount()));
  for (INDEX l = 0; l < decoder.LevelCount(); ++l) {
    decoded.mLevels.emplace_back();
    CLevel* below = l == 0 ? nullptr : &decoded.mLevels[l - 1];
    // A level's block tells where the elements below go, so it fills the parents of the level
    // before, or the pixels' regions for level 1. The top level's parents thus stay empty, as
    // CLevel requires.
    std::vector<INDEX>& up = l == 0 ? decoded.mPixelRegion : below->mParent;
    if (!decoder.Next(up, below, decoded.mLevels[l], reason)) return false;
  }
  if (!decoder.End(reason)) return false;
  hierarchy = std::move(decoded);
  return true;
}

// False with the reason, whether the file cannot be read or its content is refused; the hierarchy
// is unchanged in both cases.
bool ReadHierarchyFile(const std::string& path, CHierarchy& hierarchy, std::string& reason) {
  std::vector<unsigned char> bytes;
  if (!quarrow::ReadRegularFile(path.c_str(), bytes, reason)) return false;
  return DecodeHierarchy(bytes.data(), bytes.size(), hierarchy, reason);
}

}  // namespace hierarchy
