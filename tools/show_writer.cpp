// Builds show blocks from settings and GIF bytes, and appends them to a template player.
#include "tools/show_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace showwriter {

void PutLong(Bytes& bytes, uint32_t at, int32_t value) {
  for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)((uint32_t)value >> (8 * i));
}

int32_t GetLong(const Bytes& bytes, uint32_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; i++) value |= (uint32_t)bytes[at + i] << (8 * i);
  return (int32_t)value;
}

Bytes BuildBlock(const ShowSettings& s, const Bytes& gif, uint32_t blockOffset) {
  Bytes block(kGifStart, 0);
  for (size_t i = 0; i < 18 && i < s.signature.size(); i++) block[i] = (uint8_t)s.signature[i];
  PutLong(block, 18, s.headerWord);

  const int32_t gifOffset = (int32_t)(blockOffset + kGifStart);
  const int32_t fileEnd = (int32_t)(blockOffset + kGifStart + gif.size());
  for (int i = 0; i < 5; i++) {
    uint32_t at = ImageRecordOffset(i);
    bool used = i == 0;
    PutLong(block, at, used ? s.image.width : 0);
    PutLong(block, at + 4, used ? s.image.height : 0);
    PutLong(block, at + 8, used ? s.image.transparentIndex : 999);
    PutLong(block, at + 12, used ? gifOffset : fileEnd);
    PutLong(block, at + 16, used ? (int32_t)gif.size() : 0);
    block[at + 20] = (uint8_t)(used ? s.image.imageType : 'g');
  }

  const uint8_t settings[] = {s.spriteCount, s.collisionOn,     s.scrollSpeed,     s.fontFace,  s.fontHeight,
                              s.textPlace,   s.fontWeight,      s.italic,          s.reservedA, s.reservedB,
                              s.fixedBackground, s.backgroundIndex, s.reservedC, s.textColorIndex};
  for (size_t i = 0; i < sizeof settings; i++) block[kSettingsOffset + i] = settings[i];
  for (size_t i = 0; i < 255 && i < s.message.size(); i++) block[kMessageOffset + i] = (uint8_t)s.message[i];

  block.insert(block.end(), gif.begin(), gif.end());
  return block;
}

bool ReadFile(const std::string& path, Bytes& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool WriteFileAtomically(const std::string& path, const Bytes& bytes, unsigned mode) {
  std::string temporary = path + ".tmp-XXXXXX";
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  bool ok = done == bytes.size() && fchmod(fd, mode & 07777) == 0;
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
  return WriteFileAtomically(outputPath, file, info.st_mode);
}

bool WriteDataFile(const std::string& outputPath, const ShowSettings& settings, const Bytes& gif) {
  return WriteFileAtomically(outputPath, BuildBlock(settings, gif, 0), 0644);
}

}  // namespace showwriter
