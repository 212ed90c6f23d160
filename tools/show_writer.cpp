// Builds show blocks from settings and GIF bytes, and appends them to a template player.
#include "tools/show_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace showwriter {

// Lays out a show block in memory, reads one back, and puts the result on disk. WriteShow passes
// the template's length to BuildBlock, so that the block's offsets count from the start of the
// finished file, then appends the block and hands the bytes to WriteFileAtomically; WriteDataFile
// does so with offset 0 and no template. ReadBlock goes the other way over the same position
// constants. PutLong and GetLong keep 32-bit values low byte first on any machine and check no
// bounds, so their callers size or test the buffer beforehand.
void PutLong(Bytes& bytes, uint32_t at, int32_t value) {
  for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)((uint32_t)value >> (8 * i));
}

// Gathers the bytes unsigned, so a high top byte is not shifted into a sign bit; 2C 01 00 00 gives
// 0x12C, which is 300.
int32_t GetLong(const Bytes& bytes, uint32_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; i++) value |= (uint32_t)bytes[at + i] << (8 * i);
  return (int32_t)value;
}

namespace {

// The setting bytes in the order they stand from kSettingsOffset.
template <typename Settings, typename Byte>
void ForEachSetting(Settings& s, Byte visit) {
  // BuildBlock and ReadBlock share this one list: const settings hand over values to store,
  // non-const ones give references to fill, so a setting added here is both written and read.
  visit(kSpriteCountAt, s.spriteCount);
  visit(kCollisionOnAt, s.collisionOn);
  visit(kScrollSpeedAt, s.scrollSpeed);
  visit(kFontFaceAt, s.fontFace);
  visit(kFontHeightAt, s.fontHeight);
  visit(kTextPlaceAt, s.textPlace);
  visit(kFontWeightAt, s.fontWeight);
  visit(kItalicAt, s.italic);
  visit(kReservedAAt, s.reservedA);
  visit(kReservedBAt, s.reservedB);
  visit(kFixedBackgroundAt, s.fixedBackground);
  visit(kBackgroundIndexAt, s.backgroundIndex);
  visit(kReservedCAt, s.reservedC);
  visit(kTextColorIndexAt, s.textColorIndex);
}

}  // namespace

Bytes BuildBlock(const ShowSettings& s, const Bytes& gif, uint32_t blockOffset) {
  Bytes block(kGifStart, 0);
  for (size_t i = 0; i < (size_t)kSignatureLength && i < s.signature.size(); i++)
    block[kSignatureAt + i] = (uint8_t)s.signature[i];
  PutLong(block, kHeaderWordAt, s.headerWord);

  // With blockOffset 1000 and a GIF of 200 bytes, record 0 points at 1000 + kGifStart and the
  // unused records 200 bytes further.
  const int32_t gifOffset = (int32_t)(blockOffset + kGifStart);
  const int32_t fileEnd = (int32_t)(blockOffset + kGifStart + gif.size());
  for (int i = 0; i < kRecordCount; i++) {
    const uint32_t at = ImageRecordOffset(i);
    const bool used = i == 0;
    PutLong(block, at + kWidthAt, used ? s.image.width : 0);
    PutLong(block, at + kHeightAt, used ? s.image.height : 0);
    PutLong(block, at + kTransparentAt, used ? s.image.transparentIndex : kNoSeeThrough);
    PutLong(block, at + kDataOffsetAt, used ? gifOffset : fileEnd);
    PutLong(block, at + kDataLengthAt, used ? (int32_t)gif.size() : 0);
    block[at + kImageTypeAt] = (uint8_t)(used ? s.image.imageType : 'g');
  }
  ForEachSetting(s, [&](uint32_t at, uint8_t value) { block[at] = value; });
  // A message of kMessageSize bytes fills its field with no zero after it, which is why ReadBlock
  // bounds its search for the end; a shorter one ends at the zeros the block began with.
  for (size_t i = 0; i < (size_t)kMessageSize && i < s.message.size(); i++)
    block[kMessageOffset + i] = (uint8_t)s.message[i];

  block.insert(block.end(), gif.begin(), gif.end());
  return block;
}

bool ReadBlock(const Bytes& file, uint64_t offset, BlockFields& out) {
  // The offset is tested first because the unsigned subtraction would wrap past the end: 100 - 120
  // would look like plenty of room. The signature itself is not compared here.
  if (offset > file.size() || file.size() - offset < kBlockHeaderSize) return false;
  const uint32_t at = (uint32_t)offset;
  ShowSettings& s = out.settings;
  s.signature.assign(file.begin() + at + kSignatureAt, file.begin() + at + kSignatureAt + kSignatureLength);
  s.headerWord = GetLong(file, at + kHeaderWordAt);
  for (int i = 0; i < kRecordCount; i++) {
    const uint32_t r = at + ImageRecordOffset(i);
    RecordFields& record = out.records[i];
    record.width = GetLong(file, r + kWidthAt);
    record.height = GetLong(file, r + kHeightAt);
    record.transparentIndex = GetLong(file, r + kTransparentAt);
    record.dataOffset = GetLong(file, r + kDataOffsetAt);
    record.dataLength = GetLong(file, r + kDataLengthAt);
    record.imageType = (char)file[r + kImageTypeAt];
  }
  s.image.width = out.records[0].width;
  s.image.height = out.records[0].height;
  s.image.transparentIndex = out.records[0].transparentIndex;
  s.image.imageType = out.records[0].imageType;
  ForEachSetting(s, [&](uint32_t field, uint8_t& value) { value = file[at + field]; });
  const char* message = (const char*)&file[at + kMessageOffset];
  s.message.assign(message, strnlen(message, kMessageSize));
  return true;
}

std::string OwnFolder() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string path(self, (size_t)n);
  return path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
}

bool ReadFile(const std::string& path, Bytes& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  // fread gives 0 both at the end and on an error, and ferror tells them apart; after a failure
  // out may hold part of the file.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool WriteFileAtomically(const std::string& path, const Bytes& bytes, unsigned mode) {
  std::string temporary = path + ".tmp-XXXXXX";
  // The temporary file lies in the target's folder because rename cannot cross file systems.
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) return false;
  size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from done; an error leaves done
  // short and ok false.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  bool ok = done == bytes.size();
  // Another user's file replaced stays theirs, owner and mode: root writing through a link into someone's
  // file must not take it over, and a user who cannot give the new file the old owner does not replace it.
  // The group is kept where this user may give it (a group of theirs).
  struct stat old;
  if (ok && stat(path.c_str(), &old) == 0) {
    if (old.st_uid != geteuid()) {
      ok = fchown(fd, old.st_uid, old.st_gid) == 0;
      mode = old.st_mode & 0777;
    }
    if (ok && old.st_gid != getegid() && fchown(fd, (uid_t)-1, old.st_gid) != 0) {
    }
  }
  ok = ok && fchmod(fd, mode & 07777) == 0;  // after the owner: a change of owner clears the set-id bits
  // close stands first so that fd is closed even when ok is already false; an error it reports
  // still prevents the rename.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

bool WriteShow(const std::string& templatePath, const std::string& outputPath, const ShowSettings& settings,
               const Bytes& gif) {
  Bytes file;
  struct stat info;
  if (stat(templatePath.c_str(), &info) != 0 || !ReadFile(templatePath, file)) return false;
  Bytes block = BuildBlock(settings, gif, (uint32_t)file.size());
  file.insert(file.end(), block.begin(), block.end());
  // The template's mode carries its execute bits over to the show.
  return WriteFileAtomically(outputPath, file, info.st_mode);
}

bool WriteDataFile(const std::string& outputPath, const ShowSettings& settings, const Bytes& gif) {
  return WriteFileAtomically(outputPath, BuildBlock(settings, gif, 0), 0644);
}

}  // namespace showwriter
