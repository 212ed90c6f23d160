// Pictures the maker's tests drop on the page, written here byte by byte: a PNG of given RGBA pixels
// (with chunks of the test's own, such as an EXIF orientation) and a plain GIF of palette indices.
import { deflateSync } from 'node:zlib';

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// An 8-bit RGBA PNG with no colour chunks: its pixels are sRGB as they stand.
export function rgbaPng(width, height, rgba, { orientation } = {}) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) Buffer.from(rgba.subarray(y * width * 4, (y + 1) * width * 4)).copy(raw, y * (width * 4 + 1) + 1);
  const extra = [];
  if (orientation) {
    // EXIF in big-endian TIFF form: one IFD with one entry, Orientation (0x0112), a SHORT.
    const exif = Buffer.from([0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0,
                              0, 0, 0, 0]);
    extra.push(chunk('eXIf', exif));
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), ...extra,
                        chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// A GIF89a of 8-bit indices into a 256-colour table (palette: 768 bytes). The codes stay 9 bits wide:
// a clear code comes before the table would grow into 10-bit codes.
export function plainGif(width, height, indices, palette) {
  const codes = [256];
  let run = 0;
  for (const index of indices) {
    if (run === 254) {
      codes.push(256);
      run = 0;
    }
    codes.push(index);
    run++;
  }
  codes.push(257);
  const packed = [];
  let bits = 0, count = 0;
  for (const code of codes) {
    bits |= code << count;
    count += 9;
    while (count >= 8) {
      packed.push(bits & 255);
      bits >>>= 8;
      count -= 8;
    }
  }
  if (count > 0) packed.push(bits & 255);
  const blocks = [];
  for (let i = 0; i < packed.length; i += 255) {
    const part = packed.slice(i, i + 255);
    blocks.push(part.length, ...part);
  }
  const le = (v) => [v & 255, v >> 8];
  return Buffer.from([...Buffer.from('GIF89a', 'latin1'), ...le(width), ...le(height), 0xf7, 0, 0, ...palette,
                      0x2c, 0, 0, 0, 0, ...le(width), ...le(height), 0, 8, ...blocks, 0, 0x3b]);
}
